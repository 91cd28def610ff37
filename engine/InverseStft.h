#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    Turns a generator's short-time spectrum back into audio: 64 frames at hop 256,
    each the normalised inverse real transform of an N-point spectrum (bin 0 zero,
    bins 1 to N/2 given), weighted by the periodic Hann window, overlap-added and
    divided by the summed squared window.

    Any thread; allocates its working storage and the transform's configuration per
    call, and shares nothing between calls.
*/
class InverseStft
{
public:
    static constexpr int HOP = 256;
    static constexpr int NUM_FRAMES = 64;

    /** Length of the result for an N-point transform: N + 16128 samples. */
    static constexpr int outputLength (int fftSize) noexcept { return fftSize + HOP * (NUM_FRAMES - 1); }

    /** spectrum holds 2 x N/2 x 64 floats, contiguous: [0][f][t] is the real and
        [1][f][t] the imaginary part of bin f + 1 of frame t, at the scale of an
        unnormalised forward transform. The output buffer becomes one channel of
        outputLength (fftSize) samples; it is reallocated only when its size differs. */
    static void synthesise (const float* spectrum, int fftSize, juce::AudioBuffer<float>& output);
};
