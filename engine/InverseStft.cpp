/*
 * Rebuilds a waveform from a spectrum by inverse transforms and overlap-add. Each frame is added
 * to the output while its squared window is added to windowSum at the same offset, and one
 * division at the end removes the window's weight. The last frame starts at 63 * 256 = 16128, so
 * it ends exactly at the output's length.
 */
#include "InverseStft.h"

#include <kissfft/kiss_fftr.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    struct FftConfigDeleter
    {
        void operator() (kiss_fftr_cfg config) const noexcept { kiss_fftr_free (config); }
    };

    std::vector<float> periodicHann (int size)
    {
        std::vector<float> window ((size_t) size);

        for (int k = 0; k < size; ++k)
            window[(size_t) k] = (float) (0.5 * (1.0 - std::cos (2.0 * juce::MathConstants<double>::pi * k / size)));

        return window;
    }
}

void InverseStft::synthesise (const float* spectrum, int fftSize, juce::AudioBuffer<float>& output)
{
    const int numBins = fftSize / 2;
    const int length = outputLength (fftSize);
    const auto window = periodicHann (fftSize);

    std::unique_ptr<kiss_fftr_state, FftConfigDeleter> config (kiss_fftr_alloc (fftSize, 1, nullptr, nullptr));

    if (config == nullptr)
        throw std::bad_alloc();

    std::vector<float> windowSum ((size_t) length, 0.0f);
    std::vector<float> frame ((size_t) fftSize);
    std::vector<kiss_fft_cpx> bins ((size_t) numBins + 1);

    output.setSize (1, length, false, false, true);
    output.clear();
    auto* y = output.getWritePointer (0);

    const float* real = spectrum;
    const float* imaginary = spectrum + (size_t) numBins * NUM_FRAMES;
    // The inverse transform does not divide by its length, so the bins are scaled beforehand.
    const float scale = (float) fftSize;

    for (int t = 0; t < NUM_FRAMES; ++t)
    {
        bins[0] = { 0.0f, 0.0f };

        for (int f = 0; f < numBins; ++f)
            bins[(size_t) f + 1] = { real[(size_t) f * NUM_FRAMES + (size_t) t] / scale,
                                     imaginary[(size_t) f * NUM_FRAMES + (size_t) t] / scale };

        kiss_fftri (config.get(), bins.data(), frame.data());

        auto* out = y + t * HOP;
        auto* sum = windowSum.data() + t * HOP;

        for (int j = 0; j < fftSize; ++j)
        {
            // For a frame that already carries the window, this second weighting gives the squared
            // window that sum collects.
            out[j] += frame[(size_t) j] * window[(size_t) j];
            sum[j] += window[(size_t) j] * window[(size_t) j];
        }
    }

    for (int k = 0; k < length; ++k)
        if (windowSum[(size_t) k] > 0.0f)
            y[k] /= windowSum[(size_t) k];
}
