#pragma once

#include <array>

/**
    A second-order section in the framework's transposed direct form II, with the
    framework's operations in its order, so that its samples are those of a
    juce::dsp::IIR::Filter with the same coefficients. Unlike the framework's filter it
    carries its state on untouched from one call to the next (the framework zeroes a
    tiny state at the end of every call), so that any split of a run gives the samples
    of one whole pass.

    Each step of a section waits for the one before: four dependent operations per
    sample. processSideBySide runs the sections of several channels in the lanes of a
    vector, so that their chains overlap, with the same operations in every lane.

    No allocation, lock or throw: any thread, one at a time per object. Denormals must
    be flushed when the framework's results are to be matched, as its callers do.
*/
class Biquad
{
public:
    /** Takes b0, b1, b2, a0, a1, a2, normalised by a0 as the framework's coefficient
        objects are, and clears the state. */
    void begin (const std::array<float, 6>& coefficients) noexcept;

    void process (float* samples, int numSamples) noexcept;

    /** The same arithmetic as two passes, first then second, in one loop. */
    static void processInSeries (Biquad& first, Biquad& second, float* samples, int numSamples) noexcept;

    /** One channel of processSideBySide: its samples, and its two sections in series,
        either of which may be left out (null). */
    struct Channel
    {
        float* samples = nullptr;
        Biquad* first = nullptr;
        Biquad* second = nullptr;
    };

    static constexpr int MAX_SIDE_BY_SIDE = 8;

    /** Runs each channel through its sections, as process or processInSeries would,
        up to MAX_SIDE_BY_SIDE channels at a time; every channel has numSamples. */
    static void processSideBySide (const Channel* channels, int numChannels, int numSamples) noexcept;

    /** Each channel alone, through its sections. */
    static void processChannel (const Channel& channel, int numSamples) noexcept;

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float state1 = 0.0f, state2 = 0.0f;
};
