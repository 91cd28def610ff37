#pragma once

#include "Biquad.h"
#include "LagrangeResampler.h"
#include "Pad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/**
    A pad's processed sample, rendered as it plays: trim, fades, resampling to the host
    rate, gain, master volume and both cut filters, a few samples at a time. Its samples
    are bit for bit those of Pad::processSample for the same source and settings under
    the same floating-point mode (denormals flushed), however the rendering is split.

    start costs a fixed amount of work, whatever the sample's length (a fade that begins
    before the trimmed segment adds its skipped steps: at most 128 for the click guard,
    more only for an envelope whose fade-out is longer than its segment, which neither
    the sample editor nor the state reader makes); render costs work in proportion to
    what it renders. Neither allocates, locks or throws, so both run on the audio
    thread; render expects denormals flushed and leaves that mode to its caller. One
    stream belongs to one voice and is used by one thread at a time.
*/
class ProcessedSampleStream
{
public:
    /** A multiplication by a running gain over length samples from index from on,
        in the framework's gain-ramp arithmetic: the gain starts at startGain and grows
        by (endGain - startGain) / length per sample. */
    struct Ramp
    {
        int from = 0;
        int length = 0;
        float startGain = 0.0f;
        float endGain = 0.0f;

        float increment() const noexcept { return (endGain - startGain) / (float) length; }
    };

    /** Everything that the settings fix about a processed sample of a source of a given
        length, worked out once: where the trimmed segment lies, the ramps, the speed
        ratio, the result's length and the effect stages. */
    struct Plan
    {
        int first = 0;          ///< first source sample of the trimmed segment
        int count = 0;          ///< samples in the trimmed segment
        Ramp fadeIn, fadeOut, clickGuard;   ///< in this order; a ramp of length 0 does nothing
        float ratio = 1.0f;     ///< input samples per output sample
        int length = 0;         ///< samples of the result
        bool effects = false;   ///< false when bypassed: only trim, fades and rate
        bool applyGain = false;
        float gain = 1.0f;
        bool applyVolume = false;
        float volume = 1.0f;
        bool lowCut = false;
        bool highCut = false;
        std::array<float, 6> lowCutCoefficients {};   ///< b0, b1, b2, a0, a1, a2
        std::array<float, 6> highCutCoefficients {};

        /** Any thread; no allocation. */
        static Plan make (int sourceLength, const Pad::ProcessingSettings& settings) noexcept;
    };

    /** The largest speed ratio that a stream renders; a plan above it (a host rate far
        below any real device's, at extreme pitch) plays nothing. */
    static constexpr int MAX_INPUT_PER_CHUNK = 2048;
    static constexpr float MAX_RATIO = (float) (MAX_INPUT_PER_CHUNK - 2);

    /** Output samples resampled in one go. */
    static constexpr int OUTPUTS_PER_CHUNK = 64;

    /** Begins the processed sample of source (channel 0) with the settings read at the
        trigger. Holds the source until the stream is restarted or destroyed. */
    void start (Pad::SharedSample source, const Pad::ProcessingSettings& settings) noexcept;

    /** Samples of the whole processed sample; 0 when there is nothing to hear. */
    int getLength() const noexcept { return plan.length; }

    /** Writes the next numSamples samples of the processed sample into destination.
        The caller renders no more than getLength() samples in all, with denormals
        flushed (juce::ScopedNoDenormals, as the audio callback and every whole build
        have them): this call leaves the floating-point mode to its caller, who sets it
        once for many calls. */
    void render (float* destination, int numSamples) noexcept;

    /** What render does for each of numStreams streams, each into its own destination,
        with the same samples: but the cut filters of several streams run side by side,
        which for many voices costs much less than one render each (a filter's steps
        wait for each other; several filters' steps overlap). The same conditions as
        render, for each stream; the streams are distinct. */
    static void renderTogether (ProcessedSampleStream* const* streams, float* const* destinations,
                                int numStreams, int numSamples) noexcept;

private:
    struct RampState
    {
        int from = 0, end = 0;  ///< the ramp covers trimmed samples [from, end)
        float gain = 0.0f;      ///< the gain for the trimmed sample at index next
        float increment = 0.0f;
        int next = 0;

        void begin (const Ramp& ramp) noexcept;
        void apply (float* segment, int start, int numSamples, int available) noexcept;
    };

    /** The next numSamples trimmed and faded samples into destination; zeros past the
        end of the segment. */
    void readTrimmed (float* destination, int numSamples) noexcept;

    void resample (float* destination, int numSamples) noexcept;

    /** The next numSamples samples with everything but the cut filters. */
    void renderUnfiltered (float* destination, int numSamples) noexcept;

    /** The cut filters that this stream runs over samples; none when it has none. */
    Biquad::Channel filterChannel (float* samples) noexcept;

    Pad::SharedSample sample;
    const float* source = nullptr; ///< channel 0, or null for a source marked clear
    Plan plan;
    int nextTrimmed = 0;            ///< index in the trimmed segment of the next sample to read
    RampState ramps[3];
    LagrangeResampler resampler;
    Biquad lowCut, highCut;
};
