#include "PadSamples.h"
#include "ProcessorFixture.h"

#include "engine/Profile.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
    // About 11.6 ms at 44100 Hz. It is far shorter than the fixture's shortest sample of 4000, so
    // a voice started in one block is still there to inspect after it.
    constexpr int BLOCK = 512;

    /** A host that is stopped at 120 beats per minute. */
    struct StubPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setIsPlaying (false);
            info.setPpqPosition (0.0);
            return info;
        }
    };

    // Blends linearly between full level and velocity / 127. Sensitivity 0 gives 1 at any
    // velocity, 100 gives velocity / 127, and 50 at velocity 1 gives 0.5 + 0.5 / 127, about 0.504.
    // Results are compared exactly with the output, so even a reordering of these float operations
    // could fail a test.
    float velocityGain (float sensitivity, int velocity)
    {
        return (1.0f - sensitivity / 100.0f) + (sensitivity / 100.0f) * (float) velocity / 127.0f;
    }

    // Maps pan -100..100 onto 0..pi/2, so the centre is pi/4. The sum is done in double and
    // rounded to float once, at the end.
    float panAngle (int pan)
    {
        return (float) ((pan + 100.0) * (juce::MathConstants<double>::pi / 2.0) / 200.0);
    }
}

class Playback : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the lines below already use processor.
        ProcessorFixture::SetUp();
        processor->setPlayHead (&playHead);
        processor->prepareToPlay (44100.0, BLOCK);

        // Pad 0 gets 4000 samples, pad 1 gets 5000, and so on up to 11000 for pad 7. No two
        // lengths are equal, which lets tests identify a voice by its length.
        for (int i = 0; i < velmora::NUM_PADS; ++i)
            PadSamples::makeLive (pad (i), PadSamples::hit (4000 + 1000 * i));
    }

    void TearDown() override
    {
        // The processor belongs to the base class and outlives this class's members, so it must
        // let go of the play head before the play head is destroyed.
        processor->setPlayHead (nullptr);
        ProcessorFixture::TearDown();
    }

    // Counts from zero: pad (0) is the one that the PAD1 parameters set and that note 36 plays.
    Pad& pad (int i) { return processor->getPad (i); }

    /** One block through the audio callback; the buffer starts out full of noise, which
        the callback must replace. */
    juce::AudioBuffer<float> process (juce::MidiBuffer& midi, int numSamples = BLOCK)
    {
        // The channel count follows the buses that are enabled: 18 in the default layout, 2 once
        // the non-main buses are off.
        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), numSamples);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, 0.25f);

        processor->processBlock (buffer, midi);
        return buffer;
    }

    // A block without notes only lets the voices that are already sounding run on.
    juce::AudioBuffer<float> process()
    {
        juce::MidiBuffer none;
        return process (none);
    }

    // Builds a buffer from pairs of message and sample offset. Events at the same offset keep the
    // order in which they are listed.
    static juce::MidiBuffer notes (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
    {
        juce::MidiBuffer midi;

        for (auto& [message, offset] : events)
            midi.addEvent (message, offset);

        return midi;
    }

    static juce::MidiMessage noteOn (int note, int velocity = 127, int channel = 1)
    {
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
    }

    /** Pad 1 alone on bus 3, holding a level of 0.5, as the oldest voice; 255 hits of
        pad 2 on "Master" after it fill the list. */
    void fillTheListToTheCap()
    {
        PadSamples::makeLive (pad (0), std::vector<float> (20000, 0.5f));
        PadSamples::makeLive (pad (1), std::vector<float> (20000, 0.25f));
        pad (0).setBus (3);

        juce::MidiBuffer full;
        full.addEvent (noteOn (36), 0);

        for (int k = 1; k < Core::MAX_VOICES; ++k)
            full.addEvent (noteOn (37), 0);

        process (full);
    }

    /** What channel (left or right) of a single voice of pad i must hold, sample by
        sample, when it was triggered at offset with that gain and pan angle. */
    std::vector<float> expectedSide (int i, int offset, float gain, float angle, bool left, int numSamples = BLOCK)
    {
        // Read when this is called, not when the note was triggered, so a test must not change the
        // pad's settings between the hit and this call.
        const auto played = PadSamples::channel (pad (i).getProcessedSample (false));
        // Cosine feeds the left and sine the right: angle 0 is all left, and pi/4 gives each side
        // about 0.7071.
        const float side = left ? std::cos (angle) : std::sin (angle);
        std::vector<float> expected ((size_t) numSamples, 0.0f);

        // Samples before the offset stay 0, and the copy stops at the end of the block or of the
        // sample, whichever comes first. With offset 100 and 512 samples, played[0] to played[411]
        // are used. The product runs from left to right because rounding depends on the order.
        for (int k = offset; k < numSamples && k - offset < (int) played.size(); ++k)
            expected[(size_t) k] = played[(size_t) (k - offset)] * gain * 1.0f * side;

        return expected;
    }

    /** What a voice plays from where it stands to its end: the pad's build ahead, or
        what the voice renders itself. */
    static std::vector<float> played (Voice& voice)
    {
        if (voice.built != nullptr)
        {
            const auto* samples = voice.built->samples.getReadPointer (0);
            return { samples + voice.position, samples + voice.length };
        }

        // The callback's floating-point mode, which the stream renders in.
        const juce::ScopedNoDenormals noDenormals;
        std::vector<float> samples ((size_t) (voice.length - voice.position));
        voice.sound.render (samples.data(), (int) samples.size());
        return samples;
    }

    /** Equal down to the bits, as the output holds them: the mix starts each sample
        at +0, which a zero of either sign leaves +0. */
    static bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
    {
        if (a.size() != b.size())
            return false;

        for (size_t i = 0; i < a.size(); ++i)
        {
            const float x = 0.0f + a[i], y = 0.0f + b[i];

            // Compares bit patterns, so there is no tolerance at all, and two NaNs with the same
            // bits count as equal, which == would deny.
            if (std::memcmp (&x, &y, sizeof (float)) != 0)
                return false;
        }

        return true;
    }

    // The smallest and the largest sample must both be 0, as in a default Range, so one nonzero
    // sample anywhere is enough to fail.
    static bool isSilent (const juce::AudioBuffer<float>& buffer, int channel)
    {
        return buffer.findMinMax (channel, 0, buffer.getNumSamples()) == juce::Range<float>();
    }

    StubPlayHead playHead;
};

//==============================================================================
TEST_F (Playback, NoteSoundsFromItsOffsetOnItsBusPairOnly)
{
    // Each bus is a stereo pair, so bus 3 comes out on channels 6 and 7. Note 38 is pad 2,
    // counting up from 36.
    pad (2).setBus (3);
    auto midi = notes ({ { noteOn (38), 100 } });
    const auto out = process (midi);

    ASSERT_EQ (out.getNumChannels(), 18);
    EXPECT_EQ (PadSamples::channel (out, 6), expectedSide (2, 100, 1.0f, panAngle (0), true));
    EXPECT_EQ (PadSamples::channel (out, 7), expectedSide (2, 100, 1.0f, panAngle (0), false));
    EXPECT_EQ (out.getSample (6, 99), 0.0f);
    EXPECT_NE (out.getSample (6, 101), 0.0f);

    for (int c = 0; c < 18; ++c)
        EXPECT_TRUE (c == 6 || c == 7 || isSilent (out, c)) << "channel " << c;
}

TEST_F (Playback, PanLawSendsConstantPower)
{
    struct Case { int pan; float left; float right; };

    for (const auto& c : { Case { -100, 1.0f, 0.0f }, Case { 0, 0.70710677f, 0.70710677f }, Case { 100, 0.0f, 1.0f } })
    {
        setParameter (Parameters::PAD1_PAN, (float) c.pan);
        processor->noteOn (pad (0), 127, false);
        auto& voices = liveVoices (*processor);
        ASSERT_EQ (voices.size(), 1);
        EXPECT_NEAR (voices[0].leftGain, c.left, 1e-6f) << "pan " << c.pan;
        EXPECT_NEAR (voices[0].rightGain, c.right, 1e-6f) << "pan " << c.pan;
        EXPECT_FLOAT_EQ (voices[0].panAngle, panAngle (c.pan));
        voices.clear();
    }

    // Fully left: the right channel stays silent through the callback.
    setParameter (Parameters::PAD1_PAN, -100.0f);
    auto midi = notes ({ { noteOn (36), 0 } });
    const auto out = process (midi);
    EXPECT_EQ (PadSamples::channel (out, 0), expectedSide (0, 0, 1.0f, panAngle (-100), true));
    EXPECT_TRUE (isSilent (out, 1));
}

TEST_F (Playback, VelocitySensitivityScalesTheHit)
{
    struct Case { float sensitivity; int velocity; float gain; };

    for (const auto& c : { Case { 100, 127, 1.0f }, Case { 100, 64, 64.0f / 127.0f }, Case { 0, 1, 1.0f },
                           Case { 0, 127, 1.0f }, Case { 50, 1, velocityGain (50, 1) } })
    {
        setParameter (Parameters::PAD2_VELSENS, c.sensitivity);
        auto midi = notes ({ { noteOn (37, c.velocity), 10 } });
        const auto out = process (midi);

        EXPECT_EQ (PadSamples::channel (out, 0), expectedSide (1, 10, velocityGain (c.sensitivity, c.velocity), panAngle (0), true))
            << "sensitivity " << c.sensitivity << ", velocity " << c.velocity;
        // The line above trusts the helper, so its result is also held against the gain listed in
        // the case.
        EXPECT_NEAR (velocityGain (c.sensitivity, c.velocity), c.gain, 1e-6f);
        // Pad 1's sample is 5000 long and would otherwise sound on into the next case's block.
        processor->voices.clear();
    }
}

TEST_F (Playback, VelocitiesOutsideTheMidiRangeAreClamped)
{
    processor->noteOn (pad (0), 500, false);
    processor->noteOn (pad (0), -3, false);
    auto& voices = liveVoices (*processor);
    ASSERT_EQ (voices.size(), 2);
    EXPECT_FLOAT_EQ (voices[0].gain, 1.0f);
    EXPECT_FLOAT_EQ (voices[1].gain, 1.0f / 127.0f);
}

TEST_F (Playback, OnlyNoteOnsOfThePadNotesTrigger)
{
    auto ignored = notes ({ { noteOn (36, 0), 0 }, { juce::MidiMessage::noteOff (1, 36, (juce::uint8) 100), 1 },
                            { noteOn (35), 2 }, { noteOn (44), 3 }, { juce::MidiMessage::controllerEvent (1, 7, 100), 4 } });
    const auto silent = process (ignored);

    EXPECT_TRUE (processor->voices.empty());

    for (int c = 0; c < silent.getNumChannels(); ++c)
        EXPECT_TRUE (isSilent (silent, c));

    auto lastPad = notes ({ { noteOn (43, 127, 16), 0 } });
    const auto before = lastPad;
    process (lastPad);

    ASSERT_EQ (processor->voices.size(), 1);
    EXPECT_EQ (processor->voices[0].length, pad (7).getProcessedSample (false).getNumSamples());

    // The MIDI buffer is left as it came.
    ASSERT_EQ (lastPad.getNumEvents(), before.getNumEvents());
    EXPECT_EQ (juce::MemoryBlock ((*lastPad.begin()).data, 3), juce::MemoryBlock ((*before.begin()).data, 3));
}

TEST_F (Playback, TwoNoteOnsAtOneSampleMakeTwoVoices)
{
    auto midi = notes ({ { noteOn (36), 5 }, { noteOn (36), 5 } });
    const auto out = process (midi);

    EXPECT_EQ (processor->voices.size(), 2);
    const auto single = expectedSide (0, 5, 1.0f, panAngle (0), true);
    EXPECT_FLOAT_EQ (out.getSample (0, 300), single[300] + single[300]);
}

TEST_F (Playback, ChokeGroupFadesEarlierHits)
{
    setParameter (Parameters::PAD1_CHOKE, 1.0f);
    setParameter (Parameters::PAD2_CHOKE, 1.0f);

    // Pad 3 is in no group and is never choked.
    processor->noteOn (pad (2), 100, false);

    // Two hits of pad 1, 10 ms apart.
    auto midi = notes ({ { noteOn (36), 0 }, { noteOn (36), 441 } });
    process (midi);

    ASSERT_EQ (processor->voices.size(), 3);
    const auto& first = processor->voices[1];
    const float fadeFactor = (float) std::exp (-1.0 / (44100.0 * 0.003));
    EXPECT_FALSE (processor->voices[0].fadingOut);
    EXPECT_TRUE (first.fadingOut);
    EXPECT_FALSE (processor->voices[2].fadingOut);
    EXPECT_FLOAT_EQ (first.fadeFactor, fadeFactor);
    EXPECT_NEAR (first.fadeGain, std::pow (fadeFactor, (float) (BLOCK - 441)), 1e-5f);

    // A hit of another pad of group 1 fades the second hit too.
    processor->noteOn (pad (1), 100, false);
    EXPECT_TRUE (liveVoices (*processor)[2].fadingOut);
    EXPECT_FALSE (processor->voices[0].fadingOut);

    // After 28 ms of fading a choked hit is below -80 dB.
    juce::MidiBuffer none;
    process (none, 1235);
    ASSERT_FALSE (processor->voices.empty());
    EXPECT_LT (processor->voices[1].fadeGain, 1.0e-4f);
}

TEST_F (Playback, MutedAndUnsoloedPadsMakeNoVoiceButStillFlash)
{
    ChangeCounter changes (pad (0));
    setParameter (Parameters::PAD1_MUTE, 1.0f);
    changes.delivered();
    const int before = changes.count;

    // The audio callback posts nothing: the window's tick announces the hit.
    auto midi = notes ({ { noteOn (36), 0 } });
    process (midi);
    EXPECT_TRUE (processor->voices.empty());
    EXPECT_EQ (changes.delivered(), before);
    processor->announcePendingChanges();
    EXPECT_EQ (changes.delivered(), before + 1);

    setParameter (Parameters::PAD1_MUTE, 0.0f);
    setParameter (Parameters::PAD2_SOLO, 1.0f);
    auto both = notes ({ { noteOn (36), 0 }, { noteOn (37), 0 } });
    process (both);

    ASSERT_EQ (processor->voices.size(), 1);
    EXPECT_EQ (processor->voices[0].length, pad (1).getProcessedSample (false).getNumSamples());
}

TEST_F (Playback, EmptyPadMakesNoVoiceButStillFlashes)
{
    PadSamples::makeLive (pad (4), {});
    ChangeCounter changes (pad (4));

    processor->noteOn (pad (4), 100, false);

    EXPECT_TRUE (liveVoices (*processor).empty());
    EXPECT_EQ (changes.delivered(), 1);
}

TEST_F (Playback, BypassPlaysInTheCentre)
{
    ScopedProfileValue bypass (Profile::BYPASS, true);
    setParameter (Parameters::PAD1_PAN, -100.0f);

    auto midi = notes ({ { noteOn (36), 0 } });
    const auto out = process (midi);

    // The pan of -100 would give 1 on the left and 0 on the right. Under bypass the angle is pi/4
    // whatever the pan says, so both sides carry the same signal.
    EXPECT_EQ (PadSamples::channel (out, 0), expectedSide (0, 0, 1.0f, juce::MathConstants<float>::pi / 4.0f, true));
    EXPECT_EQ (PadSamples::channel (out, 0), PadSamples::channel (out, 1));
}

TEST_F (Playback, PadOnADisabledBusIsHeardOnMaster)
{
    // This leaves channels 0 and 1 only, so the pair of bus 3, channels 6 and 7, does not exist
    // and the pad has to fall back.
    processor->disableNonMainBuses();
    ASSERT_EQ (processor->getTotalNumOutputChannels(), 2);

    pad (2).setBus (3);
    auto midi = notes ({ { noteOn (38), 20 } });
    const auto out = process (midi);

    EXPECT_EQ (PadSamples::channel (out, 0), expectedSide (2, 20, 1.0f, panAngle (0), true));
    EXPECT_EQ (PadSamples::channel (out, 1), expectedSide (2, 20, 1.0f, panAngle (0), false));
}

TEST_F (Playback, LongRunLeavesNoFinishedVoice)
{
    processor->disableNonMainBuses();

    for (int i = 0; i < velmora::NUM_PADS; ++i)
        pad (i).setBus ((i * 3) % 9);

    juce::Random random (7);
    int mostVoices = 0;

    for (int b = 0; b < 400; ++b)
    {
        juce::MidiBuffer midi;

        for (int offset = 0; offset < BLOCK; offset += 64)
            midi.addEvent (noteOn (36 + random.nextInt (8), 1 + random.nextInt (127)), offset);

        process (midi);
        mostVoices = std::max (mostVoices, processor->voices.size());

        for (const auto& voice : processor->voices)
            ASSERT_LT (voice.position, voice.length);
    }

    // No voice outlives its data: the longest sample plays out within its own length.
    const int longest = pad (7).getProcessedSample (false).getNumSamples();

    for (int played = 0; played <= longest; played += BLOCK)
        process();

    EXPECT_GT (mostVoices, 8);
    EXPECT_TRUE (processor->voices.empty());
}

TEST_F (Playback, OfflineTriggersMixIntoOnePairWhateverTheBus)
{
    pad (0).setBus (5);
    ChangeCounter changes (pad (0));

    processor->noteOn (pad (0), 127, true);

    EXPECT_TRUE (liveVoices (*processor).empty());
    ASSERT_EQ (processor->offlineVoices.size(), 1u);
    EXPECT_EQ (changes.delivered(), 0);

    const auto left = expectedSide (0, 0, 1.0f, panAngle (0), true, 4000);
    const auto right = expectedSide (0, 0, 1.0f, panAngle (0), false, 4000);

    for (int i = 0; i < 4000; ++i)
    {
        float l = 1.0f, r = 1.0f;
        Core::mixVoices (processor->offlineVoices, l, r);
        ASSERT_EQ (l, left[(size_t) i]) << i;
        ASSERT_EQ (r, right[(size_t) i]) << i;
    }

    EXPECT_TRUE (processor->offlineVoices.empty());
}

TEST_F (Playback, EachTriggerPlaysTheSoundAsItIsAtThatMoment)
{
    // Hits before and after a change of the sound: each voice plays a fresh build of
    // what its pad was at its trigger, however the change came.
    processor->noteOn (pad (0), 127, false);
    setParameter (Parameters::PAD1_PITCH, 3.0f);
    processor->noteOn (pad (0), 127, false);
    const auto pitched = PadSamples::channel (pad (0).getProcessedSample (false));
    PadSamples::makeLive (pad (0), PadSamples::make (4000, [] (int i) { return i == 2000 ? 0.5f : 0.0f; }));
    processor->noteOn (pad (0), 127, false);
    const auto replaced = PadSamples::channel (pad (0).getProcessedSample (false));

    auto& voices = liveVoices (*processor);
    ASSERT_EQ (voices.size(), 3);
    EXPECT_EQ (played (voices[1]), pitched);
    EXPECT_EQ (played (voices[2]), replaced);
    EXPECT_NE (played (voices[0]), pitched);
}

TEST_F (Playback, AnUnchangedPadPlaysItsBuildAheadAndAChangedOneRendersItsOwn)
{
    setParameter (Parameters::PAD1_PITCH, -2.5f);
    setParameter (Parameters::PAD1_LOW, 120.0f);
    processor->noteOn (pad (0), 127, false);
    ASSERT_TRUE (waitUntil ([this] { return pad (0).hasProcessedAheadForNow(); })) << "the first hit asks for a build";

    processor->noteOn (pad (0), 127, false);
    setParameter (Parameters::PAD1_HIGH, 7000.0f);
    processor->noteOn (pad (0), 127, false);
    const auto changed = PadSamples::channel (pad (0).getProcessedSample (false));

    auto& voices = liveVoices (*processor);
    ASSERT_EQ (voices.size(), 3);
    EXPECT_NE (voices[1].built, nullptr);
    EXPECT_EQ (voices[2].built, nullptr) << "a build for other settings is not played";
    EXPECT_TRUE (sameBits (played (voices[1]), played (voices[0])));
    EXPECT_TRUE (sameBits (played (voices[2]), changed));
}

TEST_F (Playback, AHitRightAfterAnAutomatedChangeSoundsExactlyAsTheNewSettingsSay)
{
    // A first hit builds nothing that a later one could reuse wrongly.
    auto first = notes ({ { noteOn (36), 0 } });
    process (first);
    processor->voices.clear();

    // Several settings change at once, and the hit comes without any wait for a new build, as it
    // would under automation.
    setParameter (Parameters::MASTER_PITCH, -1.3f);
    setParameter (Parameters::PAD1_LOW, 250.0f);
    setParameter (Parameters::PAD1_HIGH, 6000.0f);
    setParameter (Parameters::PAD1_GAIN, -4.0f);
    pad (0).setEnvelope (Pad::FADE_OUT, 0.3f);

    auto midi = notes ({ { noteOn (36, 100), 17 } });
    const auto out = process (midi);
    // At sensitivity 100, velocity 100 gives 100 / 127, about 0.787.
    const float gain = velocityGain (100, 100);

    EXPECT_TRUE (sameBits (PadSamples::channel (out, 0), expectedSide (0, 17, gain, panAngle (0), true)));
    EXPECT_TRUE (sameBits (PadSamples::channel (out, 1), expectedSide (0, 17, gain, panAngle (0), false)));
}

TEST_F (Playback, ExtremePitchesAt96kHzPlayTheWholeBuildAcrossBlocks)
{
    processor->prepareToPlay (96000.0, BLOCK);
    setParameter (Parameters::PAD1_LOW, 90.0f);
    setParameter (Parameters::PAD1_HIGH, 9000.0f);

    // Pad and master pitch add up, so the rounds run at +48 and -48 semitones, a factor of 16 up
    // or down.
    for (float semitones : { 24.0f, -24.0f })
    {
        setParameter (Parameters::PAD1_PITCH, semitones);
        setParameter (Parameters::MASTER_PITCH, semitones);
        const auto build = PadSamples::channel (pad (0).getProcessedSample (false));
        constexpr int numBlocks = 24;

        std::vector<float> left;
        auto midi = notes ({ { noteOn (36), 3 } });

        for (int b = 0; b < numBlocks; ++b)
        {
            // Only the first block carries the note; the later ones have to continue the same
            // voice without a gap or a repeat.
            const auto out = b == 0 ? process (midi) : process();
            const auto block = PadSamples::channel (out, 0);
            left.insert (left.end(), block.begin(), block.end());
        }

        std::vector<float> expected (left.size(), 0.0f);

        // Starts at the note's offset of 3 and ends with the build or with the 12288 recorded
        // samples, whichever is shorter.
        for (size_t k = 3; k < expected.size() && k - 3 < build.size(); ++k)
            expected[k] = build[k - 3] * 1.0f * 1.0f * std::cos (panAngle (0));

        EXPECT_TRUE (sameBits (left, expected)) << semitones << " + " << semitones << " semitones";
        processor->voices.clear();
    }
}

//==============================================================================
// The cap, silent voices, and what other threads hand to the audio thread.

TEST_F (Playback, TheVoiceThatMakesRoomAtTheCapRampsOutOverAMillisecond)
{
    fillTheListToTheCap();
    ASSERT_EQ (processor->voices.soundingCount(), Core::MAX_VOICES);

    // One more hit at sample 100: the oldest, pad 1's, makes room from there.
    auto oneMore = notes ({ { noteOn (37), 100 } });
    const auto left = PadSamples::channel (process (oneMore), 6);
    const float level = 0.5f * std::cos (panAngle (0));
    const int ramp = (int) (44100.0 * 0.001);

    for (int k = 0; k < 100; ++k)
        ASSERT_EQ (left[(size_t) k], level) << k;

    for (int k = 0; k < ramp; ++k)
    {
        const float expected = 0.5f * ((float) (ramp - 1 - k) * (1.0f / (float) ramp)) * std::cos (panAngle (0));
        ASSERT_NEAR (left[(size_t) (100 + k)], expected, 1.0e-6f) << "ramp sample " << k;
    }

    EXPECT_EQ (left[(size_t) (100 + ramp - 1)], 0.0f) << "the ramp ends at exactly zero";

    for (int k = 100 + ramp; k < BLOCK; ++k)
        ASSERT_EQ (left[(size_t) k], 0.0f) << k;

    float largestStep = 0.0f;

    for (int k = 1; k < BLOCK; ++k)
        largestStep = std::max (largestStep, std::abs (left[(size_t) k] - left[(size_t) k - 1]));

    EXPECT_LE (largestStep, level / (float) ramp * 1.01f) << "no click";

    // It has left; the list holds the cap, none of it ramping any more.
    EXPECT_EQ (processor->voices.size(), Core::MAX_VOICES);
    EXPECT_EQ (processor->voices.evictingCount(), 0);
}

TEST_F (Playback, BeyondTheRoomTheOldestRampingVoiceStopsWhereItIsDropped)
{
    fillTheListToTheCap();

    // A hit at 10 makes pad 1's voice ramp out; at 20 the room's worth of hits more
    // makes room too, so that one voice too many ramps, and pad 1's, the oldest, goes.
    juce::MidiBuffer flood;
    flood.addEvent (noteOn (37), 10);

    for (int k = 0; k < VoicePool::EVICTION_ROOM; ++k)
        flood.addEvent (noteOn (37), 20);

    const auto left = PadSamples::channel (process (flood), 6);
    const float side = std::cos (panAngle (0));
    const int ramp = (int) (44100.0 * 0.001);

    for (int k = 0; k < 10; ++k)
        ASSERT_EQ (left[(size_t) k], 0.5f * side) << k;

    for (int k = 10; k < 20; ++k)
        ASSERT_NEAR (left[(size_t) k], 0.5f * ((float) (ramp - 1 - (k - 10)) * (1.0f / (float) ramp)) * side, 1.0e-6f) << k;

    for (int k = 20; k < BLOCK; ++k)
        ASSERT_EQ (left[(size_t) k], 0.0f) << k;

    EXPECT_EQ (processor->voices.soundingCount(), Core::MAX_VOICES);
}

TEST_F (Playback, AFloodOfHitsKeepsThePoolWithinItsRoom)
{
    for (int i = 0; i < velmora::NUM_PADS; ++i)
        PadSamples::makeLive (pad (i), PadSamples::hit (20000));

    for (int b = 0; b < 12; ++b)
    {
        juce::MidiBuffer flood;

        for (int k = 0; k < 600; ++k)
            flood.addEvent (noteOn (36 + k % 8, 1 + k % 127), (k * 7) % BLOCK);

        const auto out = process (flood);

        ASSERT_LE (processor->voices.size(), VoicePool::CAPACITY);
        ASSERT_LE (processor->voices.soundingCount(), Core::MAX_VOICES);
        ASSERT_LE (processor->voices.evictingCount(), VoicePool::EVICTION_ROOM);

        for (int c = 0; c < out.getNumChannels(); ++c)
            ASSERT_TRUE (std::isfinite (out.getMagnitude (c, 0, BLOCK))) << "block " << b << ", channel " << c;
    }

    // Once the flood stops, what made room is gone within a millisecond.
    process();
    EXPECT_EQ (processor->voices.evictingCount(), 0);
    EXPECT_EQ (processor->voices.size(), Core::MAX_VOICES);
}

TEST_F (Playback, AChokedVoiceLeavesWhenItsFadeIsExactlyZeroAndNotBefore)
{
    // Pad 1's two seconds on bus 2, choked at sample 200 by pad 2 (a short hit, bus 4).
    PadSamples::makeLive (pad (0), PadSamples::make (88200, [] (int i) { return 0.3f + 0.2f * (float) std::sin (i * 0.01); }));
    PadSamples::makeLive (pad (1), PadSamples::hit (300));
    pad (0).setBus (2);
    pad (1).setBus (4);
    setParameter (Parameters::PAD1_CHOKE, 1.0f);
    setParameter (Parameters::PAD2_CHOKE, 1.0f);
    const auto played = PadSamples::channel (pad (0).getProcessedSample (false));

    // What it must play, and the sample at which its fade becomes exactly zero, in the
    // callback's floating-point mode.
    const float fadeFactor = (float) std::exp (-1.0 / (44100.0 * 0.003));
    std::vector<float> expected;
    int zeroAt = -1;
    {
        const juce::ScopedNoDenormals noDenormals;
        float fadeGain = 1.0f;

        for (int k = 0; k < (int) played.size(); ++k)
        {
            if (k >= 200)
                fadeGain *= fadeFactor;

            if (fadeGain == 0.0f && zeroAt < 0)
                zeroAt = k;

            expected.push_back (played[(size_t) k] * 1.0f * fadeGain * std::cos (panAngle (0)));
        }
    }

    ASSERT_GT (zeroAt, 0);
    ASSERT_LT (zeroAt + 10 * BLOCK, (int) played.size()) << "its data would go on long after";

    auto hits = notes ({ { noteOn (36), 0 }, { noteOn (37), 200 } });
    std::vector<float> heard;
    int leftInBlock = -1;

    for (int b = 0; b * BLOCK < zeroAt + 4 * BLOCK; ++b)
    {
        const auto block = PadSamples::channel (b == 0 ? process (hits) : process(), 4);
        heard.insert (heard.end(), block.begin(), block.end());

        if (leftInBlock < 0 && processor->voices.empty())
            leftInBlock = b;
    }

    // It leaves in the block in which its fade became zero, having played all it had to.
    EXPECT_EQ (leftInBlock, zeroAt / BLOCK);
    expected.resize (heard.size());
    EXPECT_TRUE (sameBits (heard, expected));
}

TEST_F (Playback, AtTheCapAVoiceWhoseFadeIsExactlyZeroLeavesRoomMidBlock)
{
    // Pad 1 (bus 3) as the oldest, 253 hits of pad 2, and pad 3 cut by pad 4 (group 1)
    // at sample choke: the list is full. All four last far longer than the case.
    PadSamples::makeLive (pad (0), std::vector<float> (40000, 0.5f));
    PadSamples::makeLive (pad (1), std::vector<float> (40000, 0.25f));
    PadSamples::makeLive (pad (2), std::vector<float> (40000, 0.1f));
    PadSamples::makeLive (pad (3), std::vector<float> (40000, 0.1f));
    pad (0).setBus (3);
    setParameter (Parameters::PAD3_CHOKE, 1.0f);
    setParameter (Parameters::PAD4_CHOKE, 1.0f);

    // How many faded samples it takes until pad 3's gain is exactly zero, in the
    // callback's floating-point mode; the choke puts that in the middle of a block.
    const float fadeFactor = (float) std::exp (-1.0 / (44100.0 * 0.003));
    int zeroAfter = 0;
    {
        const juce::ScopedNoDenormals noDenormals;

        for (float gain = 1.0f; gain != 0.0f; gain *= fadeFactor)
            ++zeroAfter;
    }

    const int choke = ((BLOCK / 2 - zeroAfter) % BLOCK + BLOCK) % BLOCK;
    ASSERT_GT (choke, 0);
    const int silentFrom = choke + zeroAfter;   // its gain has reached zero before this sample
    const float level = 0.5f * std::cos (panAngle (0));
    const int ramp = (int) (44100.0 * 0.001);

    // One sample before, pad 3 still counts and pad 1 makes room; from there on, not.
    for (const int hitAt : { silentFrom - 1, silentFrom })
    {
        juce::MidiBuffer full;
        full.addEvent (noteOn (36), 0);

        for (int k = 0; k < Core::MAX_VOICES - 3; ++k)
            full.addEvent (noteOn (37), 0);

        full.addEvent (noteOn (38), 0);
        full.addEvent (noteOn (39), choke);

        const int hitBlock = hitAt / BLOCK;
        auto oneMore = notes ({ { noteOn (37), hitAt % BLOCK } });
        std::vector<float> left;

        for (int b = 0; b <= hitBlock; ++b)
            left = PadSamples::channel (b == 0 ? process (full) : b == hitBlock ? process (oneMore) : process(), 6);

        const int at = hitAt % BLOCK;
        const bool evicted = hitAt < silentFrom;
        EXPECT_EQ (left[(size_t) at - 1], level) << hitAt;
        EXPECT_EQ (left[(size_t) (at + ramp)], evicted ? 0.0f : level) << hitAt;
        EXPECT_EQ (left[(size_t) BLOCK - 1], evicted ? 0.0f : level) << hitAt;
        processor->voices.clear();
    }
}

namespace
{
    /** The hand-over's clock, which the tests move by hand. */
    std::atomic<std::int64_t> handOverNow { 0 };

    std::int64_t handOverClock() noexcept { return handOverNow.load(); }
}

TEST_F (Playback, TriggersAndAStopFromTheMessageThreadApplyInOrder)
{
    pad (1).setBus (1);
    pad (2).setBus (2);

    processor->noteOn (pad (0), 127, false);
    processor->sequencer.turnOff();
    processor->noteOn (pad (1), 127, false);
    EXPECT_TRUE (processor->voices.empty()) << "nothing reaches the voices before a block";

    // In the next block they come first, in order, before the block's own hits.
    auto midi = notes ({ { noteOn (38), 0 } });
    const auto out = process (midi);

    ASSERT_EQ (processor->voices.size(), 3);
    EXPECT_TRUE (processor->voices[0].fadingOut) << "the stop fades what came before it";
    EXPECT_FALSE (processor->voices[1].fadingOut) << "and not what came after it";
    EXPECT_FALSE (processor->voices[2].fadingOut);
    EXPECT_EQ (processor->voices[1].bus, 1);
    EXPECT_EQ (processor->voices[2].bus, 2);

    EXPECT_EQ (PadSamples::channel (out, 2), expectedSide (1, 0, 1.0f, panAngle (0), true));
    EXPECT_EQ (PadSamples::channel (out, 4), expectedSide (2, 0, 1.0f, panAngle (0), true));

    // Pad 1's hit fades from its first sample: after 400 samples (3 time constants) it is
    // down to a twentieth.
    const auto unfaded = expectedSide (0, 0, 1.0f, panAngle (0), true);
    const float unfadedTail = *std::max_element (unfaded.begin() + 400, unfaded.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    EXPECT_LT (out.getMagnitude (0, 400, BLOCK - 400), 0.06f * std::abs (unfadedTail));
}

TEST_F (Playback, TriggersHandedOverWhileNoCallbackRunsNeitherPileUpNorSoundLate)
{
    handOverNow = 0;
    processor->setHandOverClock (&handOverClock);

    // A host that stops calling: the hits of that time wait, at most a queue's worth.
    for (int k = 0; k < 3 * TriggerHandOver::CAPACITY; ++k)
        processor->noteOn (pad (k % 8), 100, false);

    EXPECT_EQ (processor->handedOverWaiting(), TriggerHandOver::CAPACITY - 1);

    // A stop still finds its place, and is not lost after a second one.
    processor->sequencer.turnOff();
    processor->sequencer.turnOff();
    EXPECT_EQ (processor->handedOverWaiting(), TriggerHandOver::CAPACITY);

    // Ten seconds later the host calls again: no burst of old hits.
    handOverNow = 10'000'000;
    auto out = process();
    EXPECT_EQ (processor->handedOverWaiting(), 0);
    EXPECT_TRUE (processor->voices.empty());

    for (int c = 0; c < out.getNumChannels(); ++c)
        EXPECT_TRUE (isSilent (out, c)) << "channel " << c;

    // A hit that waited about a block, as with a host that calls regularly, plays; so
    // does one that waited just under the limit.
    const std::int64_t limit = Core::HAND_OVER_MAX_WAIT_MS * 1000 + 2 * 1000000 * BLOCK / 44100;
    processor->noteOn (pad (0), 100, false);
    handOverNow += 12'000;
    process();
    processor->noteOn (pad (1), 100, false);
    handOverNow += limit - 1000;
    process();
    ASSERT_EQ (processor->voices.size(), 2);

    // A stop of that time fades what sounds, however late; a hit just over the limit
    // is dropped.
    processor->noteOn (pad (2), 100, false);
    processor->sequencer.turnOff();
    handOverNow += limit + 1000;
    process();
    ASSERT_EQ (processor->voices.size(), 2);
    EXPECT_TRUE (processor->voices[0].fadingOut);
    EXPECT_TRUE (processor->voices[1].fadingOut);
}

//==============================================================================
namespace
{
    /** A processor with a busy kit: choke groups, pans, buses, and a pattern with note
        repeats at a fast tempo. */
    std::unique_ptr<VelmoraAudioProcessor> busyKit()
    {
        auto processor = std::make_unique<VelmoraAudioProcessor>();
        processor->prepareToPlay (44100.0, BLOCK);

        for (int i = 0; i < velmora::NUM_PADS; ++i)
        {
            auto& pad = processor->getPad (i);
            PadSamples::makeLive (pad, PadSamples::hit (1500 + 700 * i));
            pad.setBus (i % 4);
            setHostParameter (*processor, Parameters::forPad (Parameters::PAD1_PAN, i), -90.0f + 25.0f * i);
            setHostParameter (*processor, Parameters::forPad (Parameters::PAD1_CHOKE, i), (float) (i % 3));
        }

        processor->parameters.current.bpm = 900;
        auto& sequencer = processor->sequencer;

        for (int step = 0; step < 16; ++step)
            for (int pad = 0; pad < velmora::NUM_PADS; ++pad)
                if ((step + pad) % 3 == 0)
                    sequencer.setNote (step, pad, { true, 40 + 5 * pad, 1 + (step % 4), step % 3, 0 });

        sequencer.turnOn (true);
        return processor;
    }
}

TEST (PlaybackSpans, MixingInSpansEqualsMixingSampleBySample)
{
    // 16384 samples. It must be a multiple of each block size used, since the loop below copies
    // whole blocks only.
    constexpr int LENGTH = 32 * BLOCK;

    // MIDI hits on top of the pattern, some at the same sample as a step.
    std::vector<std::pair<int, int>> hits; // sample, note

    // Steps of 997 samples wrap round at LENGTH, which scatters the hits, and steps of 5 modulo 8
    // go through all eight notes.
    for (int k = 0; k < 60; ++k)
        hits.push_back ({ (k * 997) % LENGTH, 36 + (k * 5) % 8 });

    // Both renders walk this one sorted list, so hits that share a sample reach the processor in
    // the same order.
    std::sort (hits.begin(), hits.end());

    // Builds a fresh kit for each call, so both renders start from the same state and differ in
    // block size alone.
    const auto render = [&hits] (int blockSize)
    {
        auto processor = busyKit();
        juce::AudioBuffer<float> output (18, LENGTH);
        juce::AudioBuffer<float> block (18, blockSize);

        for (int start = 0; start < LENGTH; start += blockSize)
        {
            juce::MidiBuffer midi;

            for (auto& [sample, note] : hits)
                if (sample >= start && sample < start + blockSize)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), sample - start);

            processor->processBlock (block, midi);

            for (int c = 0; c < 18; ++c)
                output.copyFrom (c, start, block, c, 0, blockSize);
        }

        return output;
    };

    const auto inSpans = render (BLOCK);
    // With one sample per block no span can be longer than one sample, which makes this the
    // reference.
    const auto sampleBySample = render (1);

    for (int c = 0; c < 18; ++c)
        ASSERT_EQ (PadSamples::channel (inSpans, c), PadSamples::channel (sampleBySample, c)) << "channel " << c;

    float loudest = 0.0f;

    // The kit uses buses 0 to 3, that is channels 0 to 7. Without this check two silent renders
    // would pass as equal.
    for (int c = 0; c < 8; ++c)
        loudest = std::max (loudest, inSpans.getMagnitude (c, 0, LENGTH));

    EXPECT_GT (loudest, 0.1f);
}
