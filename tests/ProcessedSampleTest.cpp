#include "PadSamples.h"
#include "ProcessorFixture.h"

#include "engine/ProcessedSampleCache.h"
#include "engine/Profile.h"

#include <cmath>

namespace
{
    constexpr int LENGTH = 16384;

    std::vector<float> sine (double frequency, int length = LENGTH)
    {
        return PadSamples::make (length, [frequency] (int i)
        {
            return (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / 44100.0));
        });
    }

}

class ProcessedSample : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        source = PadSamples::hit (LENGTH);
        PadSamples::makeLive (pad(), source);
    }

    Pad& pad() { return processor->getPad (0); }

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

    EXPECT_EQ (played[0], 0.0f);
    EXPECT_FLOAT_EQ (played[64], source[64] * 0.5f);
    EXPECT_FLOAT_EQ (played[LENGTH - 64], source[LENGTH - 64] * 0.5f);

    for (int i = 128; i < LENGTH - 128; ++i)
        ASSERT_EQ (played[(size_t) i], source[(size_t) i]) << i;
}

TEST_F (ProcessedSample, LengthFollowsTheHostRateAndThePitch)
{
    struct Case { double hostRate; float pitch; float masterPitch; int length; };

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

    const auto up = processed (true);
    ASSERT_EQ ((int) up.size(), LENGTH / 2);

    // 441 Hz over 8192 samples is about 82 periods; an octave up, 164.
    EXPECT_NEAR (PadSamples::zeroCrossings (up, 10, LENGTH / 2), 2 * 164, 2);
}

TEST_F (ProcessedSample, GainSkipsZeroAndSilencesAtMinusOneHundred)
{
    auto settings = pad().getProcessingSettings (true);
    const auto unity = PadSamples::channel (Pad::processSample (pad().liveSample(), settings));
    EXPECT_EQ (unity, source);

    struct Case { float decibels; float factor; };

    for (const auto& c : { Case { -100.0f, 0.0f }, Case { -150.0f, 0.0f }, Case { 6.0f, std::pow (10.0f, 6.0f / 20.0f) },
                           Case { -6.0f, std::pow (10.0f, -6.0f / 20.0f) } })
    {
        settings.gainDecibels = c.decibels;
        const auto scaled = PadSamples::channel (Pad::processSample (pad().liveSample(), settings));

        for (int i = 0; i < LENGTH; i += 97)
            ASSERT_NEAR (scaled[(size_t) i], source[(size_t) i] * c.factor, 1e-6f) << c.decibels << " dB at " << i;
    }
}

TEST_F (ProcessedSample, PadGainAndMasterVolumeMultiply)
{
    setParameter (Parameters::PAD1_GAIN, -6.0f);
    setParameter (Parameters::MASTER_VOLUME, 0.5f);
    const auto scaled = processed (true);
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
    EXPECT_LT (PadSamples::rms (processed (true), 4000, LENGTH), 0.01f);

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
    settings.highCut = 19999.0f;
    const auto filtered = PadSamples::channel (Pad::processSample (pad().liveSample(), settings));
    settings.highCut = 20000.0f;
    EXPECT_NE (filtered, PadSamples::channel (Pad::processSample (pad().liveSample(), settings)));
    settings.lowCut = 20.01f;
    EXPECT_NE (filtered, PadSamples::channel (Pad::processSample (pad().liveSample(), settings)));
}

TEST_F (ProcessedSample, BypassKeepsOnlyTrimFadesAndRate)
{
    ScopedProfileValue bypass (Profile::BYPASS, true);

    setParameter (Parameters::PAD1_PITCH, 7.0f);
    setParameter (Parameters::PAD1_GAIN, -12.0f);
    setParameter (Parameters::MASTER_VOLUME, 0.3f);
    setParameter (Parameters::PAD1_LOW, 5000.0f);
    setParameter (Parameters::PAD1_HIGH, 100.0f);
    EXPECT_EQ (processed (true), source);

    pad().setEnvelope (Pad::SAMPLE_END, 0.5f);
    pad().setEnvelope (Pad::FADE_IN, 0.01f);
    const auto trimmed = processed (true);
    ASSERT_EQ ((int) trimmed.size(), LENGTH / 2);
    EXPECT_EQ (trimmed[0], 0.0f);
    EXPECT_EQ (trimmed[1000], source[1000]);

    processor->prepareToPlay (48000.0, 512);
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

    const float nan = std::numeric_limits<float>::quiet_NaN();

    for (const auto& c : { Case { 0.8f, 0.0f, 0.0f, 0.2f, 0 },          // end before start
                           Case { 0.5f, 0.9f, 0.9f, 0.501f, 16 },       // fades far longer than the segment
                           Case { 0.0f, 0.0f, 0.0f, 0.001f, 16 },       // shorter than the click guards
                           Case { -1.0f, 2.0f, nan, 5.0f, LENGTH },     // out of range, as a file may hold
                           Case { 0.999f, 1.0f, 1.0f, 1.0f, 16 } })
    {
        for (bool forExport : { false, true })
        {
            Pad::ProcessingSettings settings;
            settings.envelope[0] = c.start;
            settings.envelope[1] = c.fadeIn;
            settings.envelope[2] = c.fadeOut;
            settings.envelope[3] = c.end;
            settings.forExport = forExport;

            const auto result = PadSamples::channel (Pad::processSample (pad().liveSample(), settings));
            EXPECT_EQ ((int) result.size(), c.length) << c.start << " " << c.end;

            for (auto sample : result)
                ASSERT_TRUE (std::isfinite (sample) && std::abs (sample) <= 1.0f);
        }
    }
}

TEST_F (ProcessedSample, SampleMarkedClearGivesSilence)
{
    pad().generating.store (true);
    pad().backSample().setSize (1, 1000);
    pad().backSample().clear();
    pad().flip();
    pad().generating.store (false);

    const auto result = processed (false);
    ASSERT_EQ (result.size(), 1000u);
    EXPECT_EQ (result, std::vector<float> (1000, 0.0f));
}

TEST_F (ProcessedSample, CacheGivesTheSameSamplesAndRebuildsOnAnyChange)
{
    ProcessedSampleCache cache;
    setParameter (Parameters::PAD1_PITCH, 3.5f);
    setParameter (Parameters::PAD1_LOW, 300.0f);
    processor->prepareToPlay (48000.0, 512);

    const auto fresh = [this] { return processed (false); };
    const auto cached = [this, &cache] { return cache.get (pad().liveSample(), pad().getProcessingSettings (false)); };

    EXPECT_EQ (cached(), fresh());
    EXPECT_EQ (cached(), fresh());

    // One sample of the same length changed.
    source[5000] = -source[5000];
    PadSamples::makeLive (pad(), source);
    EXPECT_EQ (cached(), fresh());

    for (auto change : std::initializer_list<std::function<void()>> {
             [this] { setParameter (Parameters::PAD1_GAIN, 2.0f); },
             [this] { setParameter (Parameters::MASTER_VOLUME, 0.8f); },
             [this] { setParameter (Parameters::MASTER_PITCH, -1.0f); },
             [this] { setParameter (Parameters::PAD1_HIGH, 9000.0f); },
             [this] { pad().setEnvelope (Pad::FADE_OUT, 0.2f); },
             [this] { processor->prepareToPlay (96000.0, 512); } })
    {
        const auto before = cached();
        change();
        EXPECT_NE (cached(), before);
        EXPECT_EQ (cached(), fresh());
    }

    ScopedProfileValue bypass (Profile::BYPASS, true);
    EXPECT_EQ (cached(), fresh());
}
