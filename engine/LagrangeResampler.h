#pragma once

/**
    The framework's five-point Lagrange interpolator (juce::LagrangeInterpolator, fresh
    and fed one continuous stream), rebuilt so that its results are the same to the bit
    while each output sample costs much less:

    - its sub-sample position is stepped once, not once to count the input and again
      to interpolate. For ratios from 2^-8 to 2^16 every double-precision step the
      framework takes is exact (the ratio is a float, so every position is a multiple
      of its last bit, 2^-31 or more), so output i of a chunk lies at exactly
      start + i * ratio, worked out for several outputs at a time. Smaller ratios take
      the framework's steps one by one;
    - the interpolation runs on four output samples at a time (eight where the processor
      has AVX), each with the framework's operations in the framework's order.

    A chunk goes: prepare() says how many output samples the next input samples make;
    the caller puts that much new input into a window after HISTORY free samples;
    process() makes the output samples and keeps the last five input samples.

    Denormals must be flushed (juce::ScopedNoDenormals) whenever the framework's
    results are to be matched, as the framework's callers do. No allocation, lock or
    throw: any thread, one at a time per object.
*/
class LagrangeResampler
{
public:
    static constexpr int HISTORY = 5;

    /** A fresh interpolator for this many input samples per output sample: above 0, and
        at most the room of a chunk's input less two. */
    void reset (float ratio) noexcept;

    /** Plans the next chunk: up to maxOutputs output samples that take no more than
        maxInputs new input samples. Returns how many; inputsTaken tells the input they
        take. At least one when maxInputs is more than the ratio plus one. */
    int prepare (int maxOutputs, int maxInputs, int& inputsTaken) noexcept;

    /** Makes the planned chunk's output samples from window: HISTORY samples that this
        call fills, then the chunk's new input. */
    void process (float* window, float* destination) noexcept;

private:
    float lastInputs[HISTORY] {};
    double ratio = 1.0;
    double subSamplePosition = 1.0;     ///< the framework's: where the next output lies past the input taken
    bool exactSteps = true;             ///< a ratio whose positions are all reached exactly in one step
    int inputsOfLimit = -1;             ///< the last input limit of a chunk, and the outputs within it
    int outputsWithinLimit = 0;

    // The planned chunk.
    double chunkStart = 1.0;
    int chunkOutputs = 0;
    int chunkInputs = 0;
};
