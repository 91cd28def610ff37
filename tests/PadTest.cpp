/*
 * Exercises a pad's life around its sample: generating on the pad's own thread, stepping through
 * the history and redo lists, auditions, copying, swapping, and how changes are announced from
 * different threads. Most tests generate, wait until the pad is idle and its thread has ended,
 * then compare the pad's fields and the processor's live voices with values read beforehand. To
 * act while a pad is busy, a test puts a slow or failing scripted module in place of an
 * instrument's own and waits until it has been called once. Voices pile up during a test, so
 * auditions are judged by the difference in their number and not by the total.
 */
#include "PadSamples.h"
#include "ProcessorFixture.h"
#include "ScriptedModules.h"
#include "TestHome.h"

#include "engine/SampleGenerator.h"

#include <functional>
#include <thread>

namespace
{
    // About 0.709. It holds only while the pad's velocity sensitivity is 100, so each test that
    // compares with it sets that parameter first.
    constexpr float AUDITION_GAIN = 90.0f / 127.0f; // velocity 90 at full velocity sensitivity

    // Returns the samples by value, so a test can keep one and compare it after the pad has moved
    // on to another.
    std::vector<float> live (const Pad& pad)
    {
        return PadSamples::channel (pad.liveSample());
    }

    /** A Kick generator that takes a while, so that a test can act while the pad is busy. */
    torch::jit::Module slowKickGenerator()
    {
        // The term multiplied by 0.0 adds nothing to a finite value, so the result is the fixed
        // spectrum of the hit whatever input the module is given.
        return scripted::slowModule ("self.value + a.sum() * 0.0", scripted::spectrumOf (scripted::hit (2048, 0.5f), 2048));
    }
}

// Adds the waiting and voice counting that the pad tests share. The voice checks belong after
// waitForPad, because a generation's audition comes from the pad's thread.
class PadTest : public ModelFixture
{
protected:
    // A fatal assertion in a helper returns from the helper only: after a timeout the second wait
    // is skipped and the calling test goes on.
    void waitForPad (Pad& pad)
    {
        ASSERT_TRUE (waitUntil ([&] { return ! pad.isBusy(); }));

        // The pad is idle a moment before its thread auditions what it made (or tells
        // its viewers): wait for the thread's end too.
        pad.waitForGeneration();
    }

    // Runs one generation from start to end, so that the caller may read the sample, latent and
    // history without racing the pad's thread.
    void generate (Pad& pad, bool audition = false)
    {
        pad.generate (audition);
        waitForPad (pad);
    }

    size_t voiceCount()
    {
        return (size_t) liveVoices (*processor).size();
    }

    // The newest voice is taken to be at the back. With no voices the result is -1, which no
    // audition gain equals, so a comparison fails where back() on an empty container would be
    // undefined.
    float lastVoiceGain()
    {
        auto& voices = liveVoices (*processor);
        return voices.empty() ? -1.0f : voices.back().gain;
    }

    /** Checks that the step added one voice of velocity 90 for the pad. */
    void expectAudition (size_t voicesBefore)
    {
        // An exact count catches a doubled audition as well as a missing one.
        EXPECT_EQ (voiceCount(), voicesBefore + 1) << "one audition";
        EXPECT_FLOAT_EQ (lastVoiceGain(), AUDITION_GAIN) << "at velocity 90";
    }
};

//==============================================================================
TEST_F (PadTest, TheHistoryKeepsFiftyStepsAndDropsTheOldest)
{
    auto& pad = processor->getPad (0);
    // A push records nothing for a pad without a sample, so the pad needs one before the loop.
    PadSamples::makeLive (pad, PadSamples::hit());

    // The bound is inclusive: i runs from 0 to 50, which makes 51 pushes, one more than the
    // history holds. Snapshot 0 falls out and 1 to 50 stay.
    for (int i = 0; i <= Pad::MAX_HISTORY; ++i)
    {
        pad.sampleFile = "snapshot " + juce::String (i);
        pad.push();
    }

    ASSERT_EQ (pad.history.size(), 50u);
    EXPECT_EQ (pad.history.front().sampleFile, "snapshot 1") << "the 51st push dropped the oldest";
    EXPECT_EQ (pad.history.back().sampleFile, "snapshot 50");

    // Each step takes the newest snapshot off the history and puts the pad's present state on the
    // redo list, so the fiftieth step ends on snapshot 1 with 50 entries to redo.
    for (int step = 0; step < 50; ++step)
        pad.previousSample();

    EXPECT_TRUE (pad.history.empty());
    EXPECT_EQ (pad.redo.size(), 50u);
    EXPECT_EQ (pad.sampleFile, "snapshot 1");

    // Counted only now, because the fifty steps above may have added voices of their own.
    const auto voicesBefore = voiceCount();
    pad.previousSample();
    EXPECT_EQ (pad.redo.size(), 50u) << "a 51st step back does nothing";
    EXPECT_EQ (voiceCount(), voicesBefore) << "and plays nothing";
}

TEST_F (PadTest, APushWithoutASampleRecordsNothing)
{
    auto& pad = processor->getPad (1);
    // An entry planted by hand: a push that cleared the redo list although it had nothing to
    // record would show up below.
    pad.redo.push_back ({});
    pad.sampleFile = "/library/kept.sample";

    pad.push();

    EXPECT_TRUE (pad.history.empty());
    EXPECT_EQ (pad.redo.size(), 1u);
    EXPECT_EQ (pad.sampleFile, "/library/kept.sample");
}

TEST_F (PadTest, GeneratePreviousAndNextAuditionAtNinetyAndFollowTheSnapshots)
{
    auto& pad = processor->getPad (2);
    // The constant names pad 1's parameter, and forPad turns it into that of the pad at index 2.
    setParameter (Parameters::forPad (Parameters::PAD1_VELSENS, 2), 100.0f);

    auto voices = voiceCount();
    generate (pad, true);
    expectAudition (voices);
    const auto first = live (pad);
    const auto firstLatent = pad.latent;
    // Only the name is set and no file is written. The next generation must take the name into its
    // snapshot, which the step back then proves.
    pad.sampleFile = "/library/first.sample"; // saved to the library

    voices = voiceCount();
    generate (pad, true);
    expectAudition (voices);
    const auto second = live (pad);
    // If both generations gave the same samples, the comparisons after the steps would prove
    // nothing.
    ASSERT_NE (first, second);
    EXPECT_TRUE (pad.sampleFile.isEmpty()) << "a new sample is not in the library";

    voices = voiceCount();
    pad.previousSample();
    expectAudition (voices);
    EXPECT_EQ (live (pad), first);
    // The latent has to come back with the sample, or the pad would describe a sound other than
    // the one it plays.
    EXPECT_EQ (pad.latent, firstLatent);
    EXPECT_EQ (pad.sampleFile, "/library/first.sample");
    EXPECT_EQ (pad.redo.size(), 1u);

    voices = voiceCount();
    pad.nextSample();
    expectAudition (voices);
    EXPECT_EQ (live (pad), second);
    EXPECT_TRUE (pad.sampleFile.isEmpty());
    EXPECT_TRUE (pad.redo.empty());

    voices = voiceCount();
    pad.nextSample();
    EXPECT_EQ (voiceCount(), voices) << "nothing to redo, nothing played";
}

TEST_F (PadTest, ANewGenerationAfterAStepBackClearsTheRedoList)
{
    auto& pad = processor->getPad (3);
    generate (pad);
    generate (pad);
    // The first generation found an empty pad and recorded nothing, and the second recorded the
    // first. This step back therefore empties the history and leaves the second sample as the one
    // redo entry.
    pad.previousSample();
    ASSERT_EQ (pad.redo.size(), 1u);

    generate (pad);

    EXPECT_TRUE (pad.redo.empty());
    // The one entry is the first sample, which was live again when the third generation began.
    EXPECT_EQ (pad.history.size(), 1u);
}

TEST_F (PadTest, NoAuditionWhileTheSequencerPlaysButStepsAreAlwaysHeard)
{
    auto& pad = processor->getPad (0);
    setParameter (Parameters::PAD1_VELSENS, 100.0f);
    // Gives the pad an earlier sample, so that the step back further down has somewhere to go.
    generate (pad);
    processor->sequencer.turnOn (true);

    // A slow generation, so that the message of its start is delivered before it ends.
    const auto slow = slowKickGenerator();
    // The index is that of the instrument, not the pad: 0 is the Kick, which pad 0 uses here. The
    // replacement lasts for the scope.
    scripted::ScopedModule replaced (0, slow);
    ChangeCounter changes (pad);
    auto voices = voiceCount();
    pad.generate (true);
    ASSERT_TRUE (waitUntil ([&] { return scripted::calls (slow) == 1; })) << "the generation is under way";
    const int atStart = changes.delivered();
    // Checked after atStart was read: a pad that is still busy here proves that the count holds no
    // message from the end.
    ASSERT_TRUE (pad.isBusy()) << "its end is still to come";
    EXPECT_EQ (atStart, 1) << "the start is announced";

    EXPECT_TRUE (waitUntil ([&] { return changes.delivered() > atStart; })) << "a change message at the end";
    waitForPad (pad);
    EXPECT_EQ (voiceCount(), voices) << "in place of an audition, while the sequencer plays";

    voices = voiceCount();
    // Steps are auditioned although the sequencer is still on, unlike the generation above.
    pad.previousSample();
    expectAudition (voices);

    voices = voiceCount();
    pad.nextSample();
    expectAudition (voices);

    processor->sequencer.turnOff();
}

TEST_F (PadTest, ABusyPadStartsNothingElse)
{
    auto& pad = processor->getPad (0);
    generate (pad);
    generate (pad);
    // Leaves an empty history and one redo entry, so that the slow generation below has something
    // to clear.
    pad.previousSample();

    const auto slow = slowKickGenerator();
    scripted::ScopedModule replaced (0, slow);
    const auto historyBefore = pad.history.size();

    pad.generate (false);
    // Waits until the module itself has been entered, so that the calls below meet a generation
    // that is really running.
    ASSERT_TRUE (waitUntil ([&] { return scripted::calls (slow) == 1; })) << "the generation is under way";
    ASSERT_TRUE (pad.isBusy());
    pad.generate (false);
    // On a busy pad this stores the choice but starts no generation, as the single call counted
    // below shows.
    pad.selectInstrument (4, 0);
    // Read before the end of the generation: 0 shows that the redo list is cleared at the start,
    // not once a new sample has arrived.
    const auto redoWhileBusy = pad.redo.size();
    pad.previousSample();
    pad.nextSample();
    EXPECT_FALSE (processor->copyPad (0, 5)) << "a refused copy says so";
    EXPECT_FALSE (processor->swapPads (0, 6)) << "a refused swap says so";
    // Pad 5 is idle here, so the refusal can only come from the busy target.
    EXPECT_FALSE (processor->copyPad (5, 0)) << "nor onto a busy pad";
    waitForPad (pad);

    EXPECT_EQ (scripted::calls (slow), 1) << "one generation";
    // The one extra entry is the running generation's own snapshot. The refused calls neither
    // added to the history nor took from it.
    EXPECT_EQ (pad.history.size(), historyBefore + 1);
    EXPECT_EQ (redoWhileBusy, 0u);
    EXPECT_EQ (pad.instrument, 4) << "the choice is kept for the next generation";
    // Pads 5 and 6 had no sample to begin with, so a length of 0 shows that nothing reached them.
    EXPECT_EQ (processor->getPad (5).liveSample().getNumSamples(), 0) << "no copy from a busy pad";
    EXPECT_EQ (processor->getPad (6).liveSample().getNumSamples(), 0) << "no swap with a busy pad";
}

TEST_F (PadTest, AFailedGenerationKeepsWhatTheMessageThreadSetMeanwhile)
{
    auto& pad = processor->getPad (0);
    generate (pad);
    pad.sampleFile = "/library/before.sample";
    const auto historyBefore = pad.history.size();
    const auto latentBefore = pad.latent;

    // Slow, and then a result of the wrong shape: the generation fails.
    const auto failing = scripted::slowModule ("torch.zeros(4) + a.sum() * 0.0");
    scripted::ScopedModule replaced (0, failing);

    pad.generate (false);
    ASSERT_TRUE (waitUntil ([&] { return scripted::calls (failing) == 1; })) << "the generation is under way";
    // This choice and the file name below are set after the generation took its snapshot. Putting
    // the whole snapshot back on failure would overwrite both.
    pad.selectInstrument (4, 0);
    pad.sampleFile = "/library/loaded meanwhile.sample";
    waitForPad (pad);

    // The snapshot pushed at the start is taken out again; otherwise a step back would lead to the
    // sample that is already live.
    EXPECT_EQ (pad.history.size(), historyBefore) << "its own snapshot goes";
    EXPECT_EQ (pad.latent, latentBefore);
    EXPECT_EQ (pad.instrument, 4) << "the choice made meanwhile stays";
    EXPECT_EQ (pad.sampleFile, "/library/loaded meanwhile.sample") << "and so does the file loaded meanwhile";

    // With nothing set in between, the failed generation's own choice goes back.
    scripted::ScopedModule missing (6, std::nullopt);
    // Instrument 6 has no module in this scope, so the generation fails. Nobody changes the choice
    // meanwhile, so the pad returns from 6 and 2 to instrument 4 and genre 0.
    pad.selectInstrument (6, 2);
    waitForPad (pad);
    EXPECT_EQ (pad.instrument, 4);
    EXPECT_EQ (pad.genre, 0);
}

TEST_F (PadTest, ARenameInTheLibraryWhileThePadGeneratesReachesWhatTheGenerationLeaves)
{
    auto& pad = processor->getPad (0);
    generate (pad);

    // Hands its input back as the result, which does not pass as a generated sample, so the
    // generation ends in failure.
    const auto slowFailure = scripted::slowModule ("a");

    // Copies of a torch::jit::Module share one underlying object, so calls made through the
    // installed module can be counted on the generator kept here.
    struct Case { const char* what; torch::jit::Module generator; bool succeeds; };

    for (const auto& c : { Case { "a generation that succeeds", slowKickGenerator(), true },
                           Case { "one that fails and puts the old name back", slowFailure, false } })
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (processor->parameters.saveSample (pad));
        // Kept before the generation starts, because a successful one empties the pad's
        // sampleFile.
        const juce::File saved (pad.sampleFile);
        scripted::ScopedModule replaced (0, c.generator);

        pad.generate (false);
        ASSERT_TRUE (waitUntil ([&] { return scripted::calls (c.generator) == 1; }));
        ASSERT_TRUE (pad.isBusy());
        // A name of the case's own: both saves may fall within one second, and then the
        // second is given the name that the first file had before its rename.
        ASSERT_TRUE (processor->parameters.renameSample (saved, c.what));
        const auto renamed = saved.getSiblingFile (juce::String (c.what) + ".sample").getFullPathName();

        // No waitForPad is needed before this check: the rename returns only once the generation
        // is over, and so it can correct the name wherever that generation left it.
        EXPECT_FALSE (pad.isBusy()) << "the rename waited for the generation";

        // A new sample leaves the old one, with its file, in the history; a failure
        // takes that snapshot back and gives the pad its file again.
        EXPECT_EQ (c.succeeds ? pad.history.back().sampleFile : pad.sampleFile, renamed);

        if (c.succeeds)
        {
            EXPECT_TRUE (pad.sampleFile.isEmpty());
        }
    }
}

TEST_F (PadTest, SelectingAnInstrumentKeepsTheOldOneInTheHistoryAndPlaysTheNew)
{
    auto& pad = processor->getPad (0);
    setParameter (Parameters::forPad (Parameters::PAD1_VELSENS, 0), 100.0f);
    generate (pad);
    // Kept to compare with the history entry later, when the pad plays another instrument.
    const auto kick = live (pad);

    ChangeCounter changes (pad);
    const auto voices = voiceCount();
    pad.selectInstrument (1, 2);
    // Unlike generate, which announces its start, a selection stays quiet until it has a result.
    EXPECT_EQ (changes.delivered(), 0) << "no change message at the start";
    waitForPad (pad);

    expectAudition (voices);
    EXPECT_EQ (pad.instrument, 1);
    EXPECT_EQ (pad.genre, 2);
    EXPECT_EQ (pad.liveSample().getNumSamples(), 17152);
    ASSERT_EQ (pad.history.size(), 1u);
    // The snapshot holds the instrument and genre from before the choice, so a step back restores
    // them together with the sample.
    EXPECT_EQ (pad.history.back().instrument, 0);
    EXPECT_EQ (pad.history.back().genre, 0);
    EXPECT_EQ (PadSamples::channel (pad.history.back().sample), kick);

    pad.selectInstrument (6, -1);
    waitForPad (pad);
    EXPECT_EQ (pad.genre, -1) << "an unknown genre is stored as it is";
    EXPECT_EQ (pad.instrument, 6);
}

//==============================================================================
namespace
{
    // The IDs are those of pad 1 and go through forPad for other pads. The order matters:
    // makeSound pairs these entries with its values by position.
    constexpr Parameters::ParamID SOUND_PARAMETERS[] = {
        Parameters::PAD1_GAIN, Parameters::PAD1_VELSENS, Parameters::PAD1_PAN, Parameters::PAD1_PITCH,
        Parameters::PAD1_LOW, Parameters::PAD1_HIGH, Parameters::PAD1_VAR
    };

    /** What travels with a pad's sound, for comparing pads before and after. */
    struct Sound
    {
        // The members are filled in this order by the braces in soundOf, so a reordering must be
        // made in both places. Genre, sampleFile and the history are left out, since copying and
        // swapping treat them differently from the sound; the tests check them one by one.
        std::vector<float> sample, imported;
        Pad::Latent latent;
        int instrument, bus;
        std::vector<float> envelope, parameters;
        std::vector<int> cellsOn;
        std::vector<int> velocities;

        // Floats are compared exactly, since a copied or swapped pad must give the very same
        // values. A member added above counts only once it is listed here too.
        bool operator== (const Sound& other) const
        {
            return sample == other.sample && imported == other.imported && latent == other.latent
                && instrument == other.instrument && bus == other.bus && envelope == other.envelope
                && parameters == other.parameters && cellsOn == other.cellsOn && velocities == other.velocities;
        }
    };
}

// Builds recognisable sounds and reads them back as plain values, so that a copy or swap can be
// judged by comparing before with after.
class PadSounds : public PadTest
{
protected:
    Sound soundOf (int index)
    {
        auto& pad = processor->getPad (index);
        const auto envelope = pad.getEnvelope();
        // The last three braces leave parameters, cellsOn and velocities empty; the loops below
        // fill them.
        Sound sound { live (pad), PadSamples::channel (pad.imported), pad.latent, pad.instrument, pad.bus,
                      { envelope.begin(), envelope.end() }, {}, {}, {} };

        for (auto id : SOUND_PARAMETERS)
            sound.parameters.push_back (param (Parameters::forPad (id, index)));

        // Goes over every step up to MAX_STEPS and not just the pattern's length, so that a test
        // can see what happens to the cells beyond it.
        for (int s = 0; s < Sequencer::MAX_STEPS; ++s)
        {
            sound.cellsOn.push_back (processor->sequencer.steps[(size_t) s][(size_t) index].on ? 1 : 0);
            sound.velocities.push_back (processor->sequencer.steps[(size_t) s][(size_t) index].velocity);
        }

        return sound;
    }

    /** Gives a pad a sound of its own, different for every seed. */
    void makeSound (int index, int seed)
    {
        auto& pad = processor->getPad (index);
        pad.instrument = seed % 13;
        // The instrument has to be set before this call, as it decides which module runs, and
        // sampleFile after it, as a successful generation empties that name.
        generate (pad);
        pad.imported.setSize (1, 16384);
        // setSize does not promise silent contents, so the buffer is cleared before its one marked
        // sample is set. For seed 2 that sample is 0.2.
        pad.imported.clear();
        pad.imported.setSample (0, 10, 0.1f * (float) seed);
        pad.bus = seed % 9;
        pad.genre = seed % 3;
        pad.sampleFile = "/library/" + juce::String (seed) + ".sample";

        for (int point = 0; point < 4; ++point)
            pad.setEnvelope ((Pad::Envelope) point, 0.1f * (float) (point + seed % 3));

        // In the order of SOUND_PARAMETERS. Seed 2 gives a gain of -1, velocity sensitivity 20,
        // pan -38, pitch 4, low 200, high 5002 and variation 12.
        const float values[] = { -3.0f + (float) seed, 10.0f * (float) seed, -40.0f + (float) seed, 2.0f + (float) seed,
                                 100.0f * (float) seed, 5000.0f + (float) seed, 10.0f + (float) seed };

        for (size_t i = 0; i < 7; ++i)
            setParameter (Parameters::forPad (SOUND_PARAMETERS[i], index), values[i]);

        for (int s = 0; s < Sequencer::MAX_STEPS; ++s)
        {
            Sequencer::StepNote cell;
            // With seed 2 the steps 1, 4, 7 and so on are on. Velocities rise by one per step from
            // 22, so a cell that lands on the wrong step is noticed.
            cell.on = (s + seed) % 3 == 0;
            cell.velocity = 20 + seed + s;
            processor->sequencer.setNote (s, index, cell);
        }
    }
};

TEST_F (PadSounds, CopyingPadTwoOntoPadFiveCopiesItsSound)
{
    makeSound (1, 2);
    // A generation before makeSound's own leaves one entry in the history, so that the check for
    // an unchanged history has something to lose.
    generate (processor->getPad (4));
    makeSound (4, 5);
    // Both sounds are read before the copy. The target's is needed too, for what it must keep.
    const auto source = soundOf (1);
    const auto target = soundOf (4);
    auto& five = processor->getPad (4);
    const auto historyOfFive = five.history.size();

    EXPECT_TRUE (processor->copyPad (1, 4));

    EXPECT_TRUE (soundOf (1) == source) << "pad 2 stays as it was";
    EXPECT_EQ (processor->getPad (1).sampleFile, "/library/2.sample");
    const auto copied = soundOf (4);
    EXPECT_EQ (copied.sample, source.sample);
    EXPECT_EQ (copied.imported, source.imported);
    EXPECT_EQ (copied.latent, source.latent);
    EXPECT_EQ (copied.instrument, source.instrument);
    EXPECT_EQ (copied.envelope, source.envelope);
    EXPECT_EQ (copied.parameters, source.parameters);

    const int numSteps = processor->sequencer.numSteps.load();

    for (int s = 0; s < Sequencer::MAX_STEPS; ++s)
    {
        // The copy covers the steps of the pattern only; from numSteps on, the target keeps its
        // own cells.
        const auto& expected = s < numSteps ? source : target;
        EXPECT_EQ (copied.cellsOn[(size_t) s], expected.cellsOn[(size_t) s]) << "step " << s;
        EXPECT_EQ (copied.velocities[(size_t) s], expected.velocities[(size_t) s]) << "step " << s;
    }

    EXPECT_EQ (copied.bus, target.bus) << "pad 5 keeps its bus";
    EXPECT_EQ (five.genre, 5 % 3) << "and its genre";
    EXPECT_EQ (five.sampleFile, "") << "no library file: un-starring it would delete pad 2's";
    EXPECT_EQ (five.history.size(), historyOfFive);
}

TEST_F (PadSounds, SwappingTwiceRestoresBothPads)
{
    makeSound (2, 3);
    makeSound (6, 7);
    const auto three = soundOf (2);
    const auto seven = soundOf (6);
    const auto historyOfThree = processor->getPad (2).history.size();

    EXPECT_TRUE (processor->swapPads (2, 6));

    // The names follow the sound and not the pad: pad 3's sound is now read from index 6.
    auto swappedThree = soundOf (6);
    auto swappedSeven = soundOf (2);
    const int numSteps = processor->sequencer.numSteps.load();

    // Steps beyond the pattern length stay with their pad.
    for (int s = numSteps; s < Sequencer::MAX_STEPS; ++s)
    {
        // Exchanges the tails in the two values just read, not in the sequencer. Each then holds
        // the cells its sound began with, and the whole can be compared at once.
        std::swap (swappedThree.cellsOn[(size_t) s], swappedSeven.cellsOn[(size_t) s]);
        std::swap (swappedThree.velocities[(size_t) s], swappedSeven.velocities[(size_t) s]);
    }

    EXPECT_TRUE (swappedThree == three) << "pad 7 now has pad 3's sound";
    EXPECT_TRUE (swappedSeven == seven) << "pad 3 now has pad 7's sound";
    // Pad 7 was given genre 7 % 3 = 1, so the 0 here shows that the genre did not move.
    EXPECT_EQ (processor->getPad (2).genre, 3 % 3) << "genres stay";
    EXPECT_EQ (processor->getPad (2).sampleFile, "/library/7.sample") << "the library file goes with its sound";
    EXPECT_EQ (processor->getPad (6).sampleFile, "/library/3.sample");
    EXPECT_EQ (processor->getPad (2).history.size(), historyOfThree);

    processor->swapPads (2, 6);

    // No tails are exchanged this time: the cells beyond the pattern stayed in place in both
    // swaps.
    EXPECT_TRUE (soundOf (2) == three);
    EXPECT_TRUE (soundOf (6) == seven);
    EXPECT_EQ (processor->getPad (2).sampleFile, "/library/3.sample");
}

TEST_F (PadTest, EnvelopeValuesAreClampedToTheSample)
{
    auto& pad = processor->getPad (0);

    struct Case { Pad::Envelope point; float value, stored; };

    for (const auto c : { Case { Pad::SAMPLE_START, -0.5f, 0.0f }, Case { Pad::SAMPLE_END, 1.7f, 1.0f },
                          Case { Pad::FADE_IN, 0.25f, 0.25f }, Case { Pad::FADE_OUT, 1.0f, 1.0f } })
    {
        pad.setEnvelope (c.point, c.value);
        // Compared exactly: -0.5 is raised to 0, 1.7 is lowered to 1, and values from 0 to 1 are
        // stored unchanged.
        EXPECT_EQ (pad.getEnvelope()[c.point], c.stored) << "value " << c.value;
    }
}

TEST_F (PadTest, DestroyingTheProcessorWaitsForARunningGenerationThatStillReadsParameters)
{
    const auto slow = slowKickGenerator();
    scripted::ScopedModule replaced (0, slow);

    // With an audition the generation reads the pad's parameters after the network
    // returns, while the processor is already being destroyed.
    for (int i = 0; i < 8; ++i)
        processor->getPad (i).generate (true);

    ASSERT_TRUE (waitUntil ([&] { return scripted::calls (slow) >= 1; }));
    // Were the pad idle already, destroying the processor would have nothing to wait for.
    ASSERT_TRUE (processor->getPad (0).isBusy());

    processor.reset();
    // The module outlives the processor through the handle held here, so its count can still be
    // read.
    EXPECT_EQ (scripted::calls (slow), 1) << "the Kick pad's generation ran to its end";
}

//==============================================================================
TEST (DeferredChanges, ArePostedOnTheMessageThreadAndTheOwnThreadAndCountedOnAnother)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        // A plain int is enough, because the callbacks run inside dispatchPendingMessages on the
        // test's own thread.
        int count = 0;
    };

    /** A worker of the broadcaster's own: announces one change from its run and ends,
        as a pad's generation does, or runs without announcing until it is stopped. */
    struct OwnThread : juce::Thread
    {
        OwnThread (DeferredChangeBroadcaster& b, bool announcesAndEnds)
            : juce::Thread ("own thread"), broadcaster (b), announces (announcesAndEnds) {}

        void run() override
        {
            // Passing itself lets the broadcaster tell a call from its own thread from one made
            // elsewhere. The other branch keeps the thread alive, in waits of 10 ms, until
            // stopThread ends it.
            if (announces)
                broadcaster.announceChange (this);
            else
                while (! threadShouldExit())
                    wait (10);
        }

        DeferredChangeBroadcaster& broadcaster;
        const bool announces;
    };

    const auto fromAnotherThread = [] (DeferredChangeBroadcaster& b, OwnThread& own)
    {
        // Joining at once makes sure that the announcement is complete before the listener's count
        // is checked.
        std::thread ([&] { b.announceChange (&own); }).join();
    };

    struct Case
    {
        const char* from;
        bool ownAnnounces, ownRuns;
        std::function<void (DeferredChangeBroadcaster&, OwnThread&)> announce;
        bool posted;
    };

    // The test runs on the message thread, so the first case calls directly. In the second the
    // lambda is empty, because the thread announces from its run.
    const Case cases[] = {
        { "the message thread", false, false, [] (auto& b, auto& own) { b.announceChange (&own); }, true },
        { "the own thread", true, true, [] (auto&, auto&) {}, true },
        { "another thread", false, false, fromAnotherThread, false },
        { "another thread while the own one runs", false, true, fromAnotherThread, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from);
        DeferredChangeBroadcaster broadcaster;
        Counter counter;
        broadcaster.addChangeListener (&counter);
        // Declared after the broadcaster and so destroyed before it, as the thread keeps a
        // reference to it. When never started, it serves only as the identity to compare with.
        OwnThread own (broadcaster, c.ownAnnounces);

        if (c.ownRuns)
            own.startThread();

        c.announce (broadcaster, own);

        // The announcement comes from the thread's run, so the thread must have ended before the
        // pending messages are dispatched.
        if (c.ownAnnounces)
            own.waitForThreadToExit (-1);

        // A posted change is pending now; a counted one waits for the window's tick.
        broadcaster.dispatchPendingMessages();
        EXPECT_EQ (counter.count, c.posted ? 1 : 0) << "posted at once";

        // Sends a change that was only counted. For one already posted it must add nothing, so the
        // total is 1 in every case.
        broadcaster.sendPendingChange();
        broadcaster.dispatchPendingMessages();
        EXPECT_EQ (counter.count, 1) << "one message in all";

        own.stopThread (-1);
        broadcaster.removeChangeListener (&counter);
    }
}
