#include "ProcessedSampleStream.h"

#include "Constants.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
    // Click guards of a played sample, in samples at 44100 Hz.
    constexpr int PLAYING_FADE_LENGTH = 128;

    /** A stored envelope value as a fraction of the sample: files can hold anything. */
    float envelopeFraction (float value) noexcept
    {
        return value >= 0.0f ? juce::jmin (value, 1.0f) : 0.0f; // NaN and negatives give 0
    }

    /** A cut-off that the bilinear transform can place: below the host's Nyquist frequency. */
    float playableCutoff (float frequency, double sampleRate) noexcept
    {
        return juce::jmin (frequency, (float) (sampleRate * 0.499));
    }

    /** What the framework's buffer gain does to a buffer with samples in it. */
    void applyBufferGain (float* samples, int numSamples, float gain) noexcept
    {
        if (gain == 1.0f)
            return;

        if (gain == 0.0f)
            std::fill (samples, samples + numSamples, 0.0f);
        else
            for (int i = 0; i < numSamples; ++i)
                samples[i] *= gain;
    }
}

//==============================================================================
ProcessedSampleStream::Plan ProcessedSampleStream::Plan::make (int n, const Pad::ProcessingSettings& settings) noexcept
{
    Plan plan;
    const float start = envelopeFraction (settings.envelope[Pad::SAMPLE_START]);
    const float fadeIn = envelopeFraction (settings.envelope[Pad::FADE_IN]);
    const float fadeOut = envelopeFraction (settings.envelope[Pad::FADE_OUT]);
    const float end = envelopeFraction (settings.envelope[Pad::SAMPLE_END]);

    // Trim. Values out of order give an empty or shortened segment, never one that
    // reaches outside the sample.
    plan.first = juce::jlimit (0, n, (int) (start * (float) n));
    plan.count = juce::jlimit (0, n - plan.first, (int) ((end - start) * (float) n));

    // Fades: the envelope's, and when playing the click guards at both ends.
    const int fadeInLength = (int) juce::jmax (fadeIn * (float) n, settings.forExport ? 0.0f : (float) PLAYING_FADE_LENGTH);
    plan.fadeIn = { 0, fadeInLength, 0.0f, 1.0f };

    if (fadeOut > 0.0f)
        plan.fadeOut = { (int) ((float) plan.count - fadeOut * (float) n), (int) (fadeOut * (float) n), 1.0f, 0.0f };

    if (! settings.forExport)
        plan.clickGuard = { plan.count - PLAYING_FADE_LENGTH, PLAYING_FADE_LENGTH, 1.0f, 0.0f };

    // Pitch and the conversion to the host rate.
    const float semitones = settings.bypass ? 0.0f : settings.pitch + settings.masterPitch;
    plan.ratio = (float) ((velmora::PAD_SAMPLE_RATE / settings.sampleRate) * (double) std::pow (2.0f, semitones / 12.0f));
    const float resultLength = plan.ratio > 0.0f ? (float) plan.count / plan.ratio : 0.0f;
    plan.length = resultLength < (float) std::numeric_limits<int>::max() ? juce::jmax (0, (int) resultLength) : 0;

    plan.effects = ! settings.bypass;
    plan.applyGain = settings.gainDecibels != 0.0f;
    plan.gain = juce::Decibels::decibelsToGain (settings.gainDecibels); // 0 at -100 dB and below
    plan.applyVolume = settings.masterVolume != 1.0f;
    plan.volume = settings.masterVolume;
    plan.lowCut = settings.lowCut > 20.0f;
    plan.highCut = settings.highCut < 20000.0f;

    using Coefficients = juce::dsp::IIR::ArrayCoefficients<float>;

    if (plan.effects && plan.lowCut)
        plan.lowCutCoefficients = Coefficients::makeHighPass (settings.sampleRate, playableCutoff (settings.lowCut, settings.sampleRate));

    if (plan.effects && plan.highCut)
        plan.highCutCoefficients = Coefficients::makeLowPass (settings.sampleRate, playableCutoff (settings.highCut, settings.sampleRate));

    return plan;
}

//==============================================================================
void ProcessedSampleStream::RampState::begin (const Ramp& ramp) noexcept
{
    from = ramp.from;
    end = ramp.length >= 1 ? ramp.from + ramp.length : ramp.from;
    gain = ramp.startGain;
    increment = ramp.length >= 1 ? ramp.increment() : 0.0f;
    next = from;

    // A ramp that begins before the segment has taken its first steps outside it.
    for (; next < 0 && next < end; ++next)
        gain += increment;
}

void ProcessedSampleStream::RampState::apply (float* segment, int start, int numSamples, int available) noexcept
{
    const int stop = std::min ({ start + numSamples, end, available });

    for (int i = std::max (next, start); i < stop; ++i)
    {
        segment[i - start] *= gain;
        gain += increment;
        next = i + 1;
    }
}

//==============================================================================
void ProcessedSampleStream::start (Pad::SharedSample newSource, const Pad::ProcessingSettings& settings) noexcept
{
    sample = std::move (newSource);
    const bool readable = sample != nullptr && sample->getNumChannels() > 0;

    plan = Plan::make (readable ? sample->getNumSamples() : 0, settings);

    if (! (plan.ratio <= MAX_RATIO))
        plan.length = 0;

    source = readable && ! sample->hasBeenCleared() ? sample->getReadPointer (0) : nullptr;
    nextTrimmed = 0;
    ramps[0].begin (plan.fadeIn);
    ramps[1].begin (plan.fadeOut);
    ramps[2].begin (plan.clickGuard);
    resampler.reset (plan.ratio);
    lowCut.begin (plan.lowCutCoefficients);
    highCut.begin (plan.highCutCoefficients);
}

void ProcessedSampleStream::render (float* destination, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    renderUnfiltered (destination, numSamples);
    Biquad::processChannel (filterChannel (destination), numSamples);
}

void ProcessedSampleStream::renderTogether (ProcessedSampleStream* const* streams, float* const* destinations,
                                            int numStreams, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // Everything up to the filters, one stream after the other; then the filters of the
    // streams that have them, side by side in as many lanes as the processor offers.
    Biquad::Channel filtered[Biquad::MAX_SIDE_BY_SIDE];
    int waiting = 0;

    for (int i = 0; i < numStreams; ++i)
    {
        streams[i]->renderUnfiltered (destinations[i], numSamples);
        const auto channel = streams[i]->filterChannel (destinations[i]);

        if (channel.first == nullptr && channel.second == nullptr)
            continue;

        filtered[waiting++] = channel;

        if (waiting == Biquad::MAX_SIDE_BY_SIDE)
        {
            Biquad::processSideBySide (filtered, waiting, numSamples);
            waiting = 0;
        }
    }

    Biquad::processSideBySide (filtered, waiting, numSamples);
}

void ProcessedSampleStream::renderUnfiltered (float* destination, int numSamples) noexcept
{
    if (plan.ratio == 1.0f)
        readTrimmed (destination, numSamples);
    else
        resample (destination, numSamples);

    if (plan.effects && plan.applyGain)
        applyBufferGain (destination, numSamples, plan.gain);

    if (plan.effects && plan.applyVolume)
        applyBufferGain (destination, numSamples, plan.volume);
}

Biquad::Channel ProcessedSampleStream::filterChannel (float* samples) noexcept
{
    return { samples,
             plan.effects && plan.lowCut ? &lowCut : nullptr,
             plan.effects && plan.highCut ? &highCut : nullptr };
}

void ProcessedSampleStream::readTrimmed (float* destination, int numSamples) noexcept
{
    const int start = nextTrimmed;
    const int inSegment = juce::jlimit (0, numSamples, plan.count - start);

    if (source != nullptr && inSegment > 0)
        std::memcpy (destination, source + plan.first + start, sizeof (float) * (size_t) inSegment);
    else
        std::fill (destination, destination + inSegment, 0.0f);

    // Past its end the interpolator is fed silence, as a whole-buffer call feeds it.
    std::fill (destination + inSegment, destination + numSamples, 0.0f);

    // Each ramp as its own multiplication, in the order of the whole-buffer passes.
    for (auto& ramp : ramps)
        ramp.apply (destination, start, inSegment, plan.count);

    nextTrimmed += numSamples;
}

void ProcessedSampleStream::resample (float* destination, int numSamples) noexcept
{
    // The window holds the interpolator's five samples of history, then the new input
    // of one chunk: exactly what the chunk's output samples take, or the fades would run
    // ahead of them.
    float window[LagrangeResampler::HISTORY + MAX_INPUT_PER_CHUNK];

    for (int done = 0; done < numSamples;)
    {
        int inputs = 0;
        const int outputs = resampler.prepare (juce::jmin (numSamples - done, OUTPUTS_PER_CHUNK), MAX_INPUT_PER_CHUNK, inputs);

        if (outputs <= 0) // no ratio that start() lets through
        {
            std::fill (destination + done, destination + numSamples, 0.0f);
            break;
        }

        readTrimmed (window + LagrangeResampler::HISTORY, inputs);
        resampler.process (window, destination + done);
        done += outputs;
    }
}
