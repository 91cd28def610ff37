#pragma once

#include <cstdint>

/**
    The framework's five-point Lagrange interpolator (juce::LagrangeInterpolator, fresh
    and fed a continuous stream), rebuilt so that its results are the same to the bit
    while the work per output sample is much smaller:

    - its sub-sample position is stepped once, by the caller's plan of a chunk, not
      once to count the input and again to interpolate. For every ratio of 2^-8 or more
      the framework's double-precision steps are exact (the ratio is a float, so every
      position is a multiple of its last bit), and the position is stepped as an integer;
      smaller ratios step in doubles, as the framework does;
    - the interpolation runs on four output samples at a time (eight where the processor
      has AVX2), each with the framework's operations in the framework's order. Scaling
      by a power of two is exact, so where a factor is a half or a quarter of a
      difference, that difference is taken from the halved or quartered offset, which
      gives the same bits with one multiplication fewer.

    A chunk goes: step() finds how many output samples the next input samples make and
    where each one's five samples lie; the caller puts the five samples of history
    (history()) and then that much new input into a window; interpolate() makes the
    output samples; keepHistory() keeps the window's last five samples.

    Denormals must be flushed (juce::ScopedNoDenormals) whenever the framework's
    results are to be matched, as the framework's callers do. No allocation, lock or
    throw: any thread, one at a time per object.
*/
class LagrangeResampler
{
public:
    static constexpr int HISTORY = 5;

    /** A fresh interpolator for this many input samples per output sample (above 0). */
    void reset (float ratio) noexcept;

    /** Plans up to maxOutputs output samples that take no more than maxInputs new input
        samples: for output i, firstInput[i] is where its oldest sample lies in the window
        and offset[i] its sub-sample position. Returns the outputs planned, at least one
        when maxInputs covers one output; inputsTaken tells how much new input they take. */
    int step (int maxOutputs, int maxInputs, int* firstInput, float* offset, int& inputsTaken) noexcept;

    /** The five input samples before this chunk's new ones, oldest first. */
    const float* history() const noexcept { return lastInputs; }

    /** Makes numOutputs output samples from a window of history and new input. */
    void interpolate (const float* window, const int* firstInput, const float* offset,
                      float* destination, int numOutputs) const noexcept;

    /** Keeps the last five samples of a window that held inputsTaken new samples. */
    void keepHistory (const float* window, int inputsTaken) noexcept;

    /** The interpolation of one output sample in plain code: what every vector path
        must equal, and the path for the last few samples of a chunk. */
    static float valueAt (const float* oldestOfFive, float offset) noexcept;

private:
    float lastInputs[HISTORY] {};

    // Exact integer stepping: positions in units of 2^-shift, the position of the next
    // output counted from the stream's start (so its integer part is the input taken).
    bool integerSteps = true;
    int shift = 23;
    std::int64_t increment = 0;
    std::int64_t nextPosition = 0;
    std::int64_t inputTaken = 0;

    // Double stepping, the framework's own, for ratios below 2^-8.
    double ratio = 1.0;
    double subSamplePosition = 1.0;
};
