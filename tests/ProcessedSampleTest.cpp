/*
 * Checks how a pad's sample is turned into what is heard or exported, from trim, pitch, gain and
 * filters down to single bits. The first tests set parameters or a settings struct and compare the
 * finished buffer with the known input. Pad::processSample then becomes the yardstick: streams
 * rendered in pieces, alone or many at once, must match its output bit for bit. The builder tests
 * hit a pad and watch the background thread through Linux's /proc counters, and the last test
 * holds the resampler to JUCE's own Lagrange interpolator.
 */
#include "PadSamples.h"
#include "ProcessorFixture.h"

#include "engine/LagrangeResampler.h"
#include "engine/ProcessedSampleStream.h"
#include "engine/Profile.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>

namespace
{
    constexpr int LENGTH = 16384;

    std::vector<float> sine (double frequency, int length = LENGTH)
    {
        // Half amplitude leaves headroom and gives an RMS of 0.5 / sqrt (2), about 0.354, which
        // the filter tests expect of a tone that passes untouched. The frequency holds at 44100
        // Hz, whatever rate the processor is prepared for.
        return PadSamples::make (length, [frequency] (int i)
        {
            return (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / 44100.0));
        });
    }

}

class ProcessedSample : public ProcessorFixture
{
protected:
    // The base SetUp has to come first, since pad() reaches into the processor. The same vector is
    // kept in source, so that the tests can compare the output with the input sample by sample.
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        source = PadSamples::hit (LENGTH);
        PadSamples::makeLive (pad(), source);
    }

    Pad& pad() { return processor->getPad (0); }

    // Goes through the pad's current settings, so parameters, envelopes and the prepared rate set
    // just before the call all count. With forExport true the click guards at both ends are left
    // out, which is why most tests here use it to compare against the bare source.
    std::vector<float> processed (bool forExport) { return PadSamples::channel (pad().getProcessedSample (forExport)); }

    std::vector<float> source;
};

//==============================================================================
TEST_F (ProcessedSample, DefaultExportIsTheSampleItself)
{
    EXPECT_EQ (processed (true), source);
}

TEST_F (ProcessedSample, PlayingAddsShortFadesAtBothEnds)
{
    const auto played = processed (false);
    ASSERT_EQ (played.size(), source.size());

    // The guard ramps over 128 samples, so sample 64 stands at 64 / 128 = 0.5 of its level, and
    // the same holds 64 samples before the end.
    EXPECT_EQ (played[0], 0.0f);
    EXPECT_FLOAT_EQ (played[64], source[64] * 0.5f);
    EXPECT_FLOAT_EQ (played[LENGTH - 64], source[LENGTH - 64] * 0.5f);

    // Between the two guards the comparison is exact, not approximate: at the pad's own rate and
    // with default settings no arithmetic may touch the samples.
    for (int i = 128; i < LENGTH - 128; ++i)
        ASSERT_EQ (played[(size_t) i], source[(size_t) i]) << i;
}

TEST_F (ProcessedSample, LengthFollowsTheHostRateAndThePitch)
{
    struct Case { double hostRate; float pitch; float masterPitch; int length; };

    // The length is the source length divided by the ratio 44100 / host rate * 2^(semitones / 12),
    // cut to a whole number. At 48000 Hz that is 16384 / 0.91875 = 17832.9, so 17832 samples;
    // pitches of 5 and 7 add up to an octave and halve the length to 8192. The last case has the
    // ratio 0.459375 * 2, again 0.91875.
    for (const auto& c : { Case { 44100.0, 0.0f, 0.0f, LENGTH },
                           Case { 48000.0, 0.0f, 0.0f, (int) ((float) LENGTH / 0.91875f) },
                           Case { 44100.0, 12.0f, 0.0f, LENGTH / 2 },
                           Case { 44100.0, -12.0f, 0.0f, LENGTH * 2 },
                           Case { 44100.0, 5.0f, 7.0f, LENGTH / 2 },
                           Case { 96000.0, 12.0f, 0.0f, (int) ((float) LENGTH / (float) (44100.0 / 96000.0 * 2.0)) } })
    {
        processor->prepareToPlay (c.hostRate, 512);
        setParameter (Parameters::PAD1_PITCH, c.pitch);
        setParameter (Parameters::MASTER_PITCH, c.masterPitch);

        EXPECT_EQ ((int) processed (true).size(), c.length) << c.hostRate << " Hz, " << c.pitch << " + " << c.masterPitch;
    }
}

TEST_F (ProcessedSample, PitchUpAnOctaveDoublesTheFrequency)
{
    PadSamples::makeLive (pad(), sine (441.0));
    setParameter (Parameters::PAD1_PITCH, 12.0f);

    // Twice the speed also means half the length: the 16384 samples hold about 164 periods, and
    // all of them are now packed into 8192 samples. Each period crosses zero twice, hence the
    // expected 328 crossings.
    const auto up = processed (true);
    ASSERT_EQ ((int) up.size(), LENGTH / 2);

    // 441 Hz over 8192 samples is about 82 periods; an octave up, 164.
    EXPECT_NEAR (PadSamples::zeroCrossings (up, 10, LENGTH / 2), 2 * 164, 2);
}

TEST_F (ProcessedSample, GainSkipsZeroAndSilencesAtMinusOneHundred)
{
    // Taking the settings once and changing only the gain keeps every other stage neutral, so any
    // difference from the source comes from the gain step. At its default the output must equal
    // the source exactly, not just closely.
    auto settings = pad().getProcessingSettings (true);
    const auto unity = PadSamples::channel (Pad::processSample (pad().liveSample(), settings));
    EXPECT_EQ (unity, source);

    struct Case { float decibels; float factor; };

    // -100 dB is the floor where the factor becomes exactly 0, and -150 shows that values below it
    // are silent too. Above the floor the usual 10^(dB / 20) applies: 6 dB gives about 1.995 and
    // -6 dB about 0.501.
    for (const auto& c : { Case { -100.0f, 0.0f }, Case { -150.0f, 0.0f }, Case { 6.0f, std::pow (10.0f, 6.0f / 20.0f) },
                           Case { -6.0f, std::pow (10.0f, -6.0f / 20.0f) } })
    {
        settings.gainDecibels = c.decibels;
        const auto scaled = PadSamples::channel (Pad::processSample (pad().liveSample(), settings));

        // A stride of 97 samples the whole length without checking every index; being odd, it
        // doesn't fall in step with power-of-two block sizes.
        for (int i = 0; i < LENGTH; i += 97)
            ASSERT_NEAR (scaled[(size_t) i], source[(size_t) i] * c.factor, 1e-6f) << c.decibels << " dB at " << i;
    }
}

TEST_F (ProcessedSample, PadGainAndMasterVolumeMultiply)
{
    setParameter (Parameters::PAD1_GAIN, -6.0f);
    setParameter (Parameters::MASTER_VOLUME, 0.5f);
    const auto scaled = processed (true);
    // The two stages multiply as plain factors: -6 dB is about 0.501, times the volume 0.5 gives
    // about 0.251. The master volume is linear, not in decibels.
    const float factor = juce::Decibels::decibelsToGain (-6.0f) * 0.5f;

    for (int i = 0; i < LENGTH; i += 97)
        ASSERT_NEAR (scaled[(size_t) i], source[(size_t) i] * factor, 1e-6f) << i;
}

TEST_F (ProcessedSample, CutFiltersRunOnlyInsideTheirRanges)
{
    // At the ends of their ranges the filters are off.
    setParameter (Parameters::PAD1_LOW, 20.0f);
    setParameter (Parameters::PAD1_HIGH, 20000.0f);
    EXPECT_EQ (processed (true), source);

    // A low cut at 2 kHz takes most of a 100 Hz tone away and keeps a 10 kHz one.
    PadSamples::makeLive (pad(), sine (100.0));
    setParameter (Parameters::PAD1_LOW, 2000.0f);
    // Measuring from sample 4000 leaves out the filter's response to the tone's sudden start,
    // which would otherwise add energy at frequencies the tone itself doesn't have.
    EXPECT_LT (PadSamples::rms (processed (true), 4000, LENGTH), 0.01f);

    // Only the sample changes here; the 2 kHz low cut from the step before still applies. The
    // later steps build on each other in the same way, so their order matters.
    PadSamples::makeLive (pad(), sine (10000.0));
    EXPECT_NEAR (PadSamples::rms (processed (true), 4000, LENGTH), 0.5f / std::sqrt (2.0f), 0.02f);

    // A high cut at 500 Hz does the opposite.
    setParameter (Parameters::PAD1_LOW, 20.0f);
    setParameter (Parameters::PAD1_HIGH, 500.0f);
    EXPECT_LT (PadSamples::rms (processed (true), 4000, LENGTH), 0.01f);

    PadSamples::makeLive (pad(), sine (100.0));
    EXPECT_NEAR (PadSamples::rms (processed (true), 4000, LENGTH), 0.5f / std::sqrt (2.0f), 0.02f);

    // Just inside the range a filter runs.
    auto settings = pad().getProcessingSettings (true);
    // The upper limit itself means "off", so 19999 and 20000 must give different samples even for
    // a 100 Hz tone, which the filter hardly changes to the ear. This is why the check is for
    // inequality and not for a level.
    settings.highCut = 19999.0f;
    const auto filtered = PadSamples::channel (Pad::processSample (pad().liveSample(), settings));
    settings.highCut = 20000.0f;
    EXPECT_NE (filtered, PadSamples::channel (Pad::processSample (pad().liveSample(), settings)));
    settings.lowCut = 20.01f;
    EXPECT_NE (filtered, PadSamples::channel (Pad::processSample (pad().liveSample(), settings)));
}

TEST_F (ProcessedSample, BypassKeepsOnlyTrimFadesAndRate)
{
    // The profile is shared by the whole process, so the value is scoped to this test and doesn't
    // carry over into later ones.
    ScopedProfileValue bypass (Profile::BYPASS, true);

    setParameter (Parameters::PAD1_PITCH, 7.0f);
    setParameter (Parameters::PAD1_GAIN, -12.0f);
    setParameter (Parameters::MASTER_VOLUME, 0.3f);
    setParameter (Parameters::PAD1_LOW, 5000.0f);
    setParameter (Parameters::PAD1_HIGH, 100.0f);
    EXPECT_EQ (processed (true), source);

    // Trim and fades survive the bypass. An end at 0.5 leaves 8192 samples, and a fade-in of 0.01
    // of the whole sample lasts about 163, so sample 1000 lies past it and must be unchanged.
    pad().setEnvelope (Pad::SAMPLE_END, 0.5f);
    pad().setEnvelope (Pad::FADE_IN, 0.01f);
    const auto trimmed = processed (true);
    ASSERT_EQ ((int) trimmed.size(), LENGTH / 2);
    EXPECT_EQ (trimmed[0], 0.0f);
    EXPECT_EQ (trimmed[1000], source[1000]);

    processor->prepareToPlay (48000.0, 512);
    // The rate conversion survives as well, while the pitch of 7 still set above doesn't count:
    // 8192 / 0.91875 = 8916.5, so 8916 samples.
    EXPECT_EQ ((int) processed (true).size(), (int) ((float) (LENGTH / 2) / 0.91875f));
}

TEST_F (ProcessedSample, EnvelopeTrimsAndFades)
{
    pad().setEnvelope (Pad::SAMPLE_START, 0.25f);
    pad().setEnvelope (Pad::FADE_IN, 0.125f);
    pad().setEnvelope (Pad::FADE_OUT, 0.125f);
    pad().setEnvelope (Pad::SAMPLE_END, 0.75f);

    const auto shaped = processed (true);
    ASSERT_EQ ((int) shaped.size(), LENGTH / 2);

    // The envelope values are fractions of the whole sample, fades included, not of the trimmed
    // segment. Start 0.25 and end 0.75 keep samples 4096 to 12287, and a fade of 0.125 lasts 2048.
    // Its midpoint, output 1024, is therefore source sample 5120 at half level, and output 4096
    // lies beyond both fades.
    const int first = LENGTH / 4;
    const int fade = LENGTH / 8;
    EXPECT_EQ (shaped[0], 0.0f);
    EXPECT_FLOAT_EQ (shaped[(size_t) fade / 2], source[(size_t) (first + fade / 2)] * 0.5f);
    EXPECT_EQ (shaped[(size_t) fade * 2], source[(size_t) (first + fade * 2)]);
    EXPECT_FLOAT_EQ (shaped[(size_t) (LENGTH / 2 - fade / 2)], source[(size_t) (first + LENGTH / 2 - fade / 2)] * 0.5f);
}

TEST_F (ProcessedSample, EnvelopesOutOfOrderStayInsideTheSample)
{
    struct Case { float start, fadeIn, fadeOut, end; int length; };

    // NaN compares false with everything, so a simple range check can let it through; the
    // finite-sample check below would then catch it in the output.
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // Lengths follow from the limits after clamping to 0..1: 0.001 of 16384 is 16.4, so 16
    // samples, and -1 to 5 becomes the whole sample. An end before the start gives an empty buffer
    // rather than a negative length.
    for (const auto& c : { Case { 0.8f, 0.0f, 0.0f, 0.2f, 0 },          // end before start
                           Case { 0.5f, 0.9f, 0.9f, 0.501f, 16 },       // fades far longer than the segment
                           Case { 0.0f, 0.0f, 0.0f, 0.001f, 16 },       // shorter than the click guards
                           Case { -1.0f, 2.0f, nan, 5.0f, LENGTH },     // out of range, as a file may hold
                           Case { 0.999f, 1.0f, 1.0f, 1.0f, 16 } })
    {
        for (bool forExport : { false, true })
        {
            Pad::ProcessingSettings settings;
            // Filling the struct directly hands the raw values to processSample, without going
            // through setEnvelope. The slots run start, fade-in, fade-out, end.
            settings.envelope[0] = c.start;
            settings.envelope[1] = c.fadeIn;
            settings.envelope[2] = c.fadeOut;
            settings.envelope[3] = c.end;
            settings.forExport = forExport;

            const auto result = PadSamples::channel (Pad::processSample (pad().liveSample(), settings));
            EXPECT_EQ ((int) result.size(), c.length) << c.start << " " << c.end;

            // Overlapping fades may only lower a sample. A negative or zero-length ramp would show
            // up here as a level above 1, an infinity or a NaN.
            for (auto sample : result)
                ASSERT_TRUE (std::isfinite (sample) && std::abs (sample) <= 1.0f);
        }
    }
}

TEST_F (ProcessedSample, SampleMarkedClearGivesSilence)
{
    pad().generating.store (true);
    // clear() zeroes the data and also sets the JUCE buffer's own "cleared" mark, which
    // getWritePointer would drop again. Sizing therefore comes first and nothing is written before
    // the flip.
    pad().backSample().setSize (1, 1000);
    pad().backSample().clear();
    pad().flip();
    pad().generating.store (false);

    const auto result = processed (false);
    ASSERT_EQ (result.size(), 1000u);
    EXPECT_EQ (result, std::vector<float> (1000, 0.0f));
}

//==============================================================================
namespace
{
    /** The stream's whole sample, rendered in chunks whose sizes cycle through the list. */
    std::vector<float> streamed (const juce::AudioBuffer<float>& source, const Pad::ProcessingSettings& settings,
                                 std::initializer_list<int> chunkSizes)
    {
        // The audio callback's floating-point mode, which render expects of its caller.
        const juce::ScopedNoDenormals noDenormals;
        // JUCE's buffer copy keeps the cleared mark, so a silent source reaches the stream still
        // marked as such. The shared pointer keeps the data alive for as long as the stream may
        // read it.
        auto shared = std::make_shared<const juce::AudioBuffer<float>> (source);
        ProcessedSampleStream stream;
        stream.start (shared, settings);

        std::vector<float> samples ((size_t) stream.getLength());
        const std::vector<int> sizes (chunkSizes);

        for (int done = 0, k = 0; done < stream.getLength(); ++k)
        {
            // The last chunk is clipped to what is left. The list { 7, 300, 1, 5000 } renders at
            // offsets 0, 7, 307, 308 and then 5308 with 7 again. The list must not be empty and
            // its sizes must be positive, or the loop could not advance.
            const int n = std::min (sizes[(size_t) k % sizes.size()], stream.getLength() - done);
            stream.render (samples.data() + done, n);
            done += n;
        }

        return samples;
    }

    /** Equal down to the bits, so that a zero of the other sign or a changed NaN counts. */
    bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
    {
        // The empty case is decided before memcmp, as data() of an empty vector may be null.
        return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), sizeof (float) * a.size()) == 0);
    }
}

TEST_F (ProcessedSample, StreamRendersTheSamplesOfOneWholeBuildInAnySplit)
{
    struct Case
    {
        const char* name;
        std::function<void (Pad::ProcessingSettings&)> change;
    };

    const Case cases[] = {
        { "defaults",                 [] (Pad::ProcessingSettings&) {} },
        { "for export",               [] (Pad::ProcessingSettings& s) { s.forExport = true; } },
        { "48 kHz",                   [] (Pad::ProcessingSettings& s) { s.sampleRate = 48000.0; } },
        { "pitch and both filters",   [] (Pad::ProcessingSettings& s) { s.pitch = -3.7f; s.masterPitch = 1.1f; s.lowCut = 180.0f; s.highCut = 3000.0f; } },
        { "gain and volume",          [] (Pad::ProcessingSettings& s) { s.gainDecibels = -7.5f; s.masterVolume = 1.6f; } },
        { "silenced by gain",         [] (Pad::ProcessingSettings& s) { s.gainDecibels = -100.0f; s.lowCut = 500.0f; } },
        { "volume zero",              [] (Pad::ProcessingSettings& s) { s.masterVolume = 0.0f; s.pitch = 2.0f; } },
        { "trimmed with fades",       [] (Pad::ProcessingSettings& s) { s.envelope[0] = 0.1f; s.envelope[1] = 0.2f; s.envelope[2] = 0.3f; s.envelope[3] = 0.9f; s.pitch = 5.0f; } },
        { "fade-out past the start",  [] (Pad::ProcessingSettings& s) { s.envelope[0] = 0.5f; s.envelope[2] = 0.9f; s.envelope[3] = 0.6f; } },
        { "shorter than the guards",  [] (Pad::ProcessingSettings& s) { s.envelope[3] = 0.004f; s.pitch = -12.0f; } },
        { "bypassed",                 [] (Pad::ProcessingSettings& s) { s.bypass = true; s.pitch = 7.0f; s.lowCut = 5000.0f; s.sampleRate = 88200.0; } },
        { "cut-offs at Nyquist",      [] (Pad::ProcessingSettings& s) { s.sampleRate = 22050.0; s.lowCut = 19000.0f; s.highCut = 19999.0f; } },
        { "extreme up at 96 kHz",     [] (Pad::ProcessingSettings& s) { s.sampleRate = 96000.0; s.pitch = 24.0f; s.masterPitch = 24.0f; s.lowCut = 60.0f; s.highCut = 12000.0f; } },
        { "extreme down at 96 kHz",   [] (Pad::ProcessingSettings& s) { s.sampleRate = 96000.0; s.pitch = -24.0f; s.masterPitch = -24.0f; s.lowCut = 25.0f; s.highCut = 18000.0f; } },
        { "low cut alone, pitched",   [] (Pad::ProcessingSettings& s) { s.sampleRate = 96000.0; s.pitch = 3.3f; s.lowCut = 90.0f; } },
        { "high cut alone, pitched",  [] (Pad::ProcessingSettings& s) { s.sampleRate = 96000.0; s.pitch = -5.1f; s.highCut = 4000.0f; } },
        { "an octave down exactly",   [] (Pad::ProcessingSettings& s) { s.pitch = -12.0f; s.lowCut = 50.0f; } },   // offsets of exactly 0 and 0.5
        { "more input than a chunk",  [] (Pad::ProcessingSettings& s) { s.sampleRate = 1000.0; s.pitch = 24.0f; } },      // ratio 176
        { "near the largest ratio",   [] (Pad::ProcessingSettings& s) { s.sampleRate = 22.0; } },                         // ratio 2004.5
        { "smallest ratios, stepped", [] (Pad::ProcessingSettings& s) { s.sampleRate = 768000.0; s.pitch = -24.0f; s.masterPitch = -24.0f;
                                                                        // At a ratio of 44100 / 768000 / 16, about 0.0036,
                                                                        // each input sample becomes some 279 outputs. The
                                                                        // trim to 655 input samples keeps the result near
                                                                        // 182500 samples; the whole sample would give over
                                                                        // 4.5 million, rendered once for each list of chunk
                                                                        // sizes.
                                                                        s.envelope[3] = 0.04f; s.highCut = 9000.0f; } },  // ratio below 2^-8
    };

    const auto live = pad().liveSample();

    for (const auto& c : cases)
    {
        Pad::ProcessingSettings settings;
        c.change (settings);
        const auto whole = PadSamples::channel (Pad::processSample (live, settings));

        // Each split starts a fresh stream, so what is tested is the state carried from chunk to
        // chunk within one stream: resampler position, filter memory, fades. Single samples put a
        // boundary at every place where that state could be lost.
        for (auto sizes : { std::initializer_list<int> { 64 }, { 1 }, { 7, 300, 1, 5000 }, { 65, 8, 3 } })
            EXPECT_TRUE (sameBits (streamed (live, settings, sizes), whole)) << c.name << ", first chunk " << *sizes.begin();
    }

    // A source marked clear streams silence of the right length.
    juce::AudioBuffer<float> cleared (1, 3000);
    cleared.clear();
    Pad::ProcessingSettings pitched;
    pitched.pitch = 3.0f;
    pitched.lowCut = 100.0f;
    EXPECT_EQ (streamed (cleared, pitched, { 64 }), PadSamples::channel (Pad::processSample (cleared, pitched)));
}

TEST_F (ProcessedSample, StreamsRenderedTogetherGiveEachOnesSamples)
{
    using Change = std::function<void (Pad::ProcessingSettings&)>;

    // Voices as a busy block holds them: filters in every combination, some voices
    // without, at several ratios, more of them than one pass of lanes takes.
    const Change changes[] = {
        [] (Pad::ProcessingSettings& s) { s.lowCut = 60.0f; },
        [] (Pad::ProcessingSettings& s) { s.highCut = 3000.0f; s.pitch = 2.0f; },
        [] (Pad::ProcessingSettings& s) { s.lowCut = 200.0f; s.highCut = 8000.0f; s.sampleRate = 96000.0; },
        [] (Pad::ProcessingSettings&) {},
        [] (Pad::ProcessingSettings& s) { s.lowCut = 45.0f; s.highCut = 15000.0f; s.sampleRate = 48000.0; s.pitch = -3.0f; },
        [] (Pad::ProcessingSettings& s) { s.bypass = true; s.lowCut = 500.0f; },                    // no filter when bypassed
        [] (Pad::ProcessingSettings& s) { s.highCut = 1200.0f; s.gainDecibels = -6.0f; s.masterVolume = 0.7f; },
        [] (Pad::ProcessingSettings& s) { s.lowCut = 2000.0f; s.sampleRate = 96000.0; s.pitch = 7.0f; },
        [] (Pad::ProcessingSettings& s) { s.lowCut = 60.0f; },                                      // the first one's twin
        [] (Pad::ProcessingSettings& s) { s.highCut = 500.0f; s.gainDecibels = -100.0f; },          // silenced before its filter
        [] (Pad::ProcessingSettings& s) { s.lowCut = 30.0f; s.highCut = 19000.0f; s.pitch = -12.0f; },
        [] (Pad::ProcessingSettings& s) { s.lowCut = 100.0f; s.forExport = true; },
    };

    constexpr int COUNT = (int) std::size (changes);
    const auto live = pad().liveSample();
    auto shared = std::make_shared<const juce::AudioBuffer<float>> (live);
    const juce::ScopedNoDenormals noDenormals;

    std::vector<ProcessedSampleStream> streams ((size_t) COUNT);
    std::vector<std::vector<float>> wholes;
    int length = std::numeric_limits<int>::max();

    for (int i = 0; i < COUNT; ++i)
    {
        Pad::ProcessingSettings settings;
        changes[i] (settings);
        streams[(size_t) i].start (shared, settings);
        wholes.push_back (PadSamples::channel (Pad::processSample (live, settings)));
        // All voices advance by the same n, so the run stops at the shortest. That is the second
        // voice, raised two semitones at the source's own rate: 16384 / 1.1225, about 14600
        // samples.
        length = std::min (length, streams[(size_t) i].getLength());
    }

    ASSERT_GT (length, 1000);
    std::vector<std::vector<float>> rendered ((size_t) COUNT, std::vector<float> ((size_t) length));
    // The pointers are taken once all streams are started; the vector of streams must not grow
    // after this, or they would dangle.
    std::vector<ProcessedSampleStream*> pointers;

    for (auto& stream : streams)
        pointers.push_back (&stream);

    // One round of these sizes is 264 samples, so even the minimum length asserted above goes
    // through more than three rounds.
    const int sizes[] = { 64, 61, 1, 8, 130 };

    for (int done = 0, k = 0; done < length; ++k)
    {
        const int n = std::min (sizes[k % (int) std::size (sizes)], length - done);
        // Destinations are rebuilt for every block because they point at the current offset. Their
        // order must match the pointers: entry i receives voice i.
        std::vector<float*> destinations;

        for (auto& samples : rendered)
            destinations.push_back (samples.data() + done);

        ProcessedSampleStream::renderTogether (pointers.data(), destinations.data(), COUNT, n);
        done += n;
    }

    for (int i = 0; i < COUNT; ++i)
    {
        // The whole builds differ in length, so each is compared only over the common part that
        // was rendered.
        const std::vector<float> expected (wholes[(size_t) i].begin(), wholes[(size_t) i].begin() + length);
        EXPECT_TRUE (sameBits (rendered[(size_t) i], expected)) << "voice " << i;
    }
}

//==============================================================================
namespace
{
    /** One line's value from a thread's entry in /proc/self/task. */
    std::string taskValue (pid_t thread, const char* file, const std::string& key = {})
    {
        std::ifstream in ("/proc/self/task/" + std::to_string (thread) + "/" + file);
        std::string line;

        // Without a key the first line is the value, which suits one-line entries such as "stat".
        // With a key the match must be at the start of the line, or "voluntary_ctxt_switches"
        // would also be found inside "nonvoluntary_ctxt_switches". The rest of the line keeps its
        // leading tab, which std::stol skips.
        while (std::getline (in, line))
            if (key.empty())
                return line;
            else if (line.rfind (key + ":", 0) == 0)
                return line.substr (key.size() + 1);

        return {};
    }

    /** Every time the thread went to sleep of its own accord: each is one wake-up. */
    long voluntarySwitches (pid_t thread)
    {
        const auto value = taskValue (thread, "status", "voluntary_ctxt_switches");
        return value.empty() ? -1 : std::stol (value);
    }

    /** The kernel's state letter, after the parenthesised name. */
    bool isAsleep (pid_t thread)
    {
        const auto stat = taskValue (thread, "stat");
        // An entry looks like "123 (name) S 1 ...". The name may itself hold spaces or
        // parentheses, so the search is for the last ')'. Only S, an interruptible sleep, counts
        // as asleep.
        const auto end = stat.rfind (')');
        return end != std::string::npos && stat.compare (end, 3, ") S") == 0;
    }
}

/** The builder's thread, watched through its kernel counters. Several processors may
    live in one test program, so it is found by its own id, not by its name. */
class SampleBuilder : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        processor->prepareToPlay (44100.0, 512);
        PadSamples::makeLive (pad(), PadSamples::hit (LENGTH));
        // The id is 0 until the thread has started, and a /proc path made from 0 would not lead to
        // the builder, so no test begins before this.
        ASSERT_TRUE (waitUntil ([this] { return builder() != 0; })) << "the builder runs";
    }

    Pad& pad() { return processor->getPad (0); }
    pid_t builder() { return processor->builder.getSystemThreadId(); }

    /** The pad's note through the audio callback, as a host's MIDI hit. */
    void hitThroughTheCallback()
    {
        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, velmora::FIRST_PAD_NOTE, (juce::uint8) 127), 0);
        processor->processBlock (buffer, midi);
    }

    /** Wake-ups of the builder over half a second. Load can only delay them. */
    long wakeUpsOverHalfASecond()
    {
        const long before = voluntarySwitches (builder());
        std::this_thread::sleep_for (std::chrono::milliseconds (500));
        return voluntarySwitches (builder()) - before;
    }

    // Five in half a second means an average gap of at least 100 ms. That leaves room for a stray
    // wake-up but not for a thread that polls every few milliseconds.
    static constexpr long MOST_IDLE_WAKE_UPS = 5;
};

TEST_F (SampleBuilder, AnEngineThatWasNeverPlayedLetsItsBuilderSleep)
{
    EXPECT_EQ (taskValue (builder(), "comm"), ProcessedSampleBuilder::THREAD_NAME) << "Linux keeps names of at most 15 characters";
    EXPECT_LE (wakeUpsOverHalfASecond(), MOST_IDLE_WAKE_UPS);
}

TEST_F (SampleBuilder, AnOldBuildPinnedByTheCallbackOnlySlowsTheLooksDown)
{
    // The second hit plays the build, so that the callback's slot keeps it; the new
    // sound replaces it, and its audition asks for a build of its own.
    hitThroughTheCallback();
    // The wait matters: a second hit made before the build is in place would not play it, and
    // nothing would be pinned.
    ASSERT_TRUE (waitUntil ([this] { return pad().hasProcessedAheadForNow(); }));
    hitThroughTheCallback();
    pad().generate (true);
    ASSERT_TRUE (waitUntil ([this] { return ! pad().isBusy() && pad().hasProcessedAheadForNow(); }));
    // No further block is processed after the second hit, so the callback never lets go of the old
    // build and the release keeps reporting it as still held.
    ASSERT_TRUE (pad().releaseRetiredProcessedAhead()) << "the old build stays pinned";

    // By then the looks have grown to about a second apart.
    std::this_thread::sleep_for (std::chrono::seconds (1));
    EXPECT_LE (wakeUpsOverHalfASecond(), MOST_IDLE_WAKE_UPS);
}

TEST_F (SampleBuilder, AWishMadeWhileTheBuilderSleepsIsBuilt)
{
    struct Case { const char* from; std::function<void()> hit; };

    const Case cases[] = { { "the audio callback", [this] { hitThroughTheCallback(); } },
                           { "the message thread", [this] { processor->noteOn (pad(), 127, false); } } };
    // Lives outside the loop so that each case sets a pitch not used before, 1 and then 2. Setting
    // the same value again would leave the first case's build fit, and the second hit would have
    // nothing to ask for.
    float pitch = 0.0f;

    for (const auto& c : cases)
    {
        // A new pitch makes the build in place unfit, so that the hit wishes again.
        setParameter (Parameters::PAD1_PITCH, pitch += 1.0f);
        // Both conditions are checked before the hit: the builder is asleep and no fitting build
        // exists. A build that then appears shows that the hit itself woke the thread.
        ASSERT_TRUE (waitUntil ([this] { return isAsleep (builder()); })) << c.from;
        ASSERT_FALSE (pad().hasProcessedAheadForNow()) << c.from;

        c.hit();
        EXPECT_TRUE (waitUntil ([this] { return pad().hasProcessedAheadForNow(); })) << c.from;
    }
}

//==============================================================================
TEST (LagrangeResampler, GivesTheFrameworkInterpolatorsSamplesInAnyChunks)
{
    const juce::ScopedNoDenormals noDenormals;
    juce::Random random (20240501);
    std::vector<float> input (3000);

    for (auto& sample : input)
        sample = random.nextFloat() * 2.0f - 1.0f;

    // Exact halves and thirds, the host rates, both sides of 2^-8 (below it the steps are
    // taken one by one), ratios just off 1, more input per output than a chunk holds.
    for (float ratio : { 0.459375f, 0.5f, 1.0f / 3.0f, 2.0f, 1.0f / 256.0f, 0.0038f, 0.9999999f, 1.0f, 1.0000001f,
                         7.35f, 176.4f, 2046.0f })
    {
        // The output count ends with the input: 3000 samples give 768000 outputs at 1 / 256, 17 at
        // 176.4 and a single one at 2046.
        const int outputs = (int) ((float) input.size() / ratio);
        std::vector<float> expected ((size_t) outputs);
        juce::LagrangeInterpolator framework;
        framework.process ((double) ratio, input.data(), expected.data(), outputs, (int) input.size(), 0);

        LagrangeResampler resampler;
        resampler.reset (ratio);
        std::vector<float> made ((size_t) outputs);
        // The front holds HISTORY earlier samples, zero at first, followed by room for up to 2048
        // new ones, the same limit that is passed to prepare. The test only ever fills the part
        // after the history, so carrying old input over is the resampler's work.
        std::vector<float> window (LagrangeResampler::HISTORY + 2048);
        const int chunkSizes[] = { 64, 5, 1, 33 };
        size_t read = 0;

        for (int done = 0, k = 0; done < outputs; ++k)
        {
            int taken = 0;
            // prepare may grant fewer outputs than asked when they would need too much input. At
            // 176.4, 64 outputs would take about 11300 samples, so only about 11 fit into one
            // chunk. A result of 0 would leave the loop running forever, hence the assertion.
            const int n = resampler.prepare (std::min (chunkSizes[k % 4], outputs - done), 2048, taken);
            ASSERT_GT (n, 0) << ratio;

            // The input as the framework is fed it: silence past its end.
            for (int i = 0; i < taken; ++i, ++read)
                window[(size_t) (LagrangeResampler::HISTORY + i)] = read < input.size() ? input[read] : 0.0f;

            resampler.process (window.data(), made.data() + done);
            done += n;
        }

        EXPECT_TRUE (sameBits (made, expected)) << "ratio " << ratio;
    }
}
