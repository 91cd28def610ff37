/*
 * Makes a new sound from an imported one by noising and denoising its spectrogram. vary wraps
 * varyOrThrow, which has padAndLevel and analyse turn the fitted input into 32 by 128 values and
 * then works on those in place, inside the tensor the denoiser reads. numSteps decides how many
 * entries at the end of the Model's timestep list are run. The caller's buffer is written only
 * after the last check on the vocoder's audio.
 */
#include "ImportedVariation.h"

#include "Finite.h"
#include "ModelModules.h"

#include <kissfft/kiss_fftr.h>

#include <cmath>
#include <memory>
#include <random>

namespace
{
    constexpr double MEL_OFFSET = 6.025;
    constexpr double MEL_SCALE = 3.667;
    constexpr float MEL_FLOOR = 1.0e-5f;
    constexpr double PEAK_TARGET = 0.95;
    // Added to the peak so that silence does not divide by zero: 0.95 / 1.1754944e-38 is still a
    // finite float, and zero samples stay zero.
    constexpr double SMALLEST_NORMAL_FLOAT = 1.1754944e-38;
    constexpr int MEL_SIZE = ImportedVariation::NUM_FRAMES * ImportedVariation::NUM_BANDS;

    struct FftConfigDeleter
    {
        void operator() (kiss_fftr_cfg config) const noexcept { kiss_fftr_free (config); }
    };

    /** The imported sound as exactly LENGTH samples of its first channel. */
    std::vector<float> fittedInput (const juce::AudioBuffer<float>& buffer)
    {
        std::vector<float> input ((size_t) ImportedVariation::LENGTH, 0.0f);
        const int available = std::min (buffer.getNumSamples(), ImportedVariation::LENGTH);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + available, input.begin());
        return input;
    }

    /** A generator seeded from the system's random device, fresh for each use. */
    std::mt19937 freshGenerator()
    {
        std::random_device device ("/dev/urandom");
        return std::mt19937 (device());
    }

    // Throws unless the value is a float tensor of this rank whose axes, in order, have at least
    // the listed sizes. Larger axes pass, so callers narrow the result; vary turns the exception
    // into false.
    torch::Tensor checkedResult (const torch::jit::IValue& value, int rank, std::initializer_list<int64_t> atLeast)
    {
        const auto result = value.toTensor();

        if (result.scalar_type() != torch::kFloat || result.dim() != rank)
            throw std::runtime_error ("network result has the wrong type or rank");

        int axis = 0;

        for (auto size : atLeast)
            if (result.size (axis++) < size)
                throw std::runtime_error ("network result is too small");

        return result;
    }

}

int ImportedVariation::numSteps (int variationAmount) noexcept
{
    // Truncation rounds a tenth of the amount up: 10 gives 1.9 and so 1, 11 gives 2, 100 gives
    // 10.9 and so 10. varyOrThrow needs at least one step.
    return (int) ((float) (variationAmount + 9) / 10.0f);
}

std::vector<float> ImportedVariation::padAndLevel (const float* input)
{
    // These 17920 samples are just what analyse reads: its last frame starts at 31 * 512 = 15872
    // and spans 2048.
    std::vector<float> padded ((size_t) (LENGTH + 2 * PADDING), 0.0f);
    std::copy (input, input + LENGTH, padded.begin() + PADDING);

    // The left padding mirrors the start of the sound around its first sample.
    std::copy (input, input + PADDING, padded.begin());
    // The extra element in the range puts input[0] back at index 768, with input[1] just before it
    // at 767.
    std::reverse (padded.begin(), padded.begin() + PADDING + 1);

    float largest = 0.0f, largestMagnitude = 0.0f;

    for (auto sample : padded)
    {
        largest = std::max (largest, sample);
        largestMagnitude = std::max (largestMagnitude, std::abs (sample));
    }

    // A sound without a positive sample is levelled by its largest magnitude;
    // its largest value (zero) would ask for a gain of about 8e37.
    const float reference = largest > 0.0f ? largest : largestMagnitude;
    // Only the positive peak is levelled, so a peak of 0.5 with a trough of -0.8 gets a gain of
    // 1.9 and a trough of -1.52.
    const auto gain = (float) (PEAK_TARGET / ((double) reference + SMALLEST_NORMAL_FLOAT));

    for (auto& sample : padded)
        sample *= gain;

    return padded;
}

void ImportedVariation::analyse (const std::vector<float>& padded, float* melOut)
{
    std::unique_ptr<kiss_fftr_state, FftConfigDeleter> config (kiss_fftr_alloc (FFT_SIZE, 0, nullptr, nullptr));

    if (config == nullptr)
        throw std::bad_alloc();

    std::vector<float> window ((size_t) FFT_SIZE), frame ((size_t) FFT_SIZE), magnitude ((size_t) FFT_SIZE / 2 + 1);
    std::vector<kiss_fft_cpx> bins ((size_t) FFT_SIZE / 2 + 1);

    for (int k = 0; k < FFT_SIZE; ++k)
        window[(size_t) k] = (float) (0.5 * (1.0 - std::cos (2.0 * juce::MathConstants<double>::pi * k / FFT_SIZE)));

    for (int f = 0; f < NUM_FRAMES; ++f)
    {
        for (int k = 0; k < FFT_SIZE; ++k)
            frame[(size_t) k] = padded[(size_t) (HOP * f + k)] * window[(size_t) k];

        kiss_fftr (config.get(), frame.data(), bins.data());

        // Bin 0 is left out because column b of MEL_BASIS belongs to bin b + 1.
        for (size_t b = 1; b < bins.size(); ++b)
            magnitude[b] = std::sqrt (bins[b].r * bins[b].r + bins[b].i * bins[b].i);

        for (int m = 0; m < NUM_BANDS; ++m)
        {
            float sum = 0.0f;

            for (int b = 0; b < Model::NUM_MEL_BINS; ++b)
                sum += Model::MEL_BASIS[m][b] * magnitude[(size_t) b + 1];

            // The floor keeps the logarithm finite: a silent band becomes (-11.513 + 6.025) /
            // 3.667, about -1.497.
            melOut[f * NUM_BANDS + m] = (float) ((std::log ((double) std::max (sum, MEL_FLOOR)) + MEL_OFFSET) / MEL_SCALE);
        }
    }
}

bool ImportedVariation::vary (Model& model, juce::AudioBuffer<float>& buffer, int variationAmount)
{
    try
    {
        return varyOrThrow (model, buffer, variationAmount);
    }
    catch (...)
    {
        return false;
    }
}

bool ImportedVariation::varyOrThrow (Model& model, juce::AudioBuffer<float>& buffer, int variationAmount)
{
    auto& denoiser = model.getModules().modules[Model::MEL_DENOISER];
    auto& vocoder = model.getModules().modules[Model::VOCODER];

    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < 1 || ! denoiser.has_value() || ! vocoder.has_value())
        return false;

    const auto input = fittedInput (buffer);
    const auto padded = padAndLevel (input.data());

    auto x = torch::zeros ({ 1, 1, NUM_FRAMES, NUM_BANDS }, torch::dtype (torch::kFloat));
    // Points into x's own storage, so what the loops write here is what the denoiser reads on its
    // next call.
    auto* state = x.data_ptr<float>();
    analyse (padded, state);

    if (! velmora::allFinite (state, MEL_SIZE))
        return false;

    // Noise up to the first timestep of the last k inference steps.
    const auto& alphas = model.alphasCumprod;
    const int k = numSteps (variationAmount);
    // The timesteps fall from 980 to 0 by 20, so amount 100 (k = 10) starts at index 40 with t0 =
    // 180, and amounts 1 to 10 start at index 49 with t0 = 0.
    const int first = model.numInferenceSteps - k;
    const int t0 = model.timesteps[(size_t) first];

    {
        auto generator = freshGenerator();
        std::normal_distribution<float> normal;
        const float signal = std::sqrt (alphas[(size_t) t0]);
        const float noise = std::sqrt (1.0f - alphas[(size_t) t0]);

        for (int i = 0; i < MEL_SIZE; ++i)
            state[i] = signal * state[i] + noise * normal (generator);
    }

    const int stride = model.numTrainTimesteps / model.numInferenceSteps;

    for (int idx = first; idx < model.numInferenceSteps; ++idx)
    {
        const int t = model.timesteps[(size_t) idx];
        // The clone is a packed copy in state's frame-major order, so index i means the same cell
        // in both even if the network returned a larger tensor.
        const auto epsilon = checkedResult (denoiser->forward ({ x, torch::full ({ 1 }, (int64_t) t, torch::dtype (torch::kLong)) }),
                                            4, { 1, 1, NUM_FRAMES, NUM_BANDS })
                                 [0][0].narrow (0, 0, NUM_FRAMES).narrow (1, 0, NUM_BANDS).contiguous().clone();
        const auto* e = epsilon.data_ptr<float>();

        const float alphaT = alphas[(size_t) t];
        const int previous = t - stride;
        // A product of 1 means no noise is left. In the step at t = 0 it makes sigma and direction
        // 0 and previousScale 1, so state ends as the clean estimate itself.
        const float alphaP = previous >= 0 ? alphas[(size_t) previous] : 1.0f;

        const float sigma = std::sqrt ((1.0f - alphaP) / (1.0f - alphaT) * (1.0f - alphaT / alphaP));
        const float direction = std::sqrt (std::max (0.0f, 1.0f - alphaP - sigma * sigma));
        const float keep = std::sqrt (1.0f - alphaT);
        const float scale = std::sqrt (alphaT);
        const float previousScale = std::sqrt (alphaP);

        auto generator = freshGenerator();
        std::normal_distribution<float> normal;

        for (int i = 0; i < MEL_SIZE; ++i)
        {
            // Solves state = scale * clean + keep * e for clean, which is then mixed again at the
            // previous, lower noise level.
            const float clean = (state[i] - keep * e[i]) / scale;
            state[i] = previousScale * clean + direction * e[i] + sigma * normal (generator);
        }
    }

    auto mel = torch::zeros ({ 1, NUM_BANDS, NUM_FRAMES }, torch::dtype (torch::kFloat));
    auto* melData = mel.data_ptr<float>();

    // Undoes the scaling from analyse and swaps the axes: state keeps a frame's bands together,
    // the vocoder's input a band's frames.
    for (int f = 0; f < NUM_FRAMES; ++f)
        for (int m = 0; m < NUM_BANDS; ++m)
            melData[m * NUM_FRAMES + f] = (float) (state[f * NUM_BANDS + m] * MEL_SCALE - MEL_OFFSET);

    const auto audio = checkedResult (vocoder->forward ({ mel }), 3, { 1, 1, LENGTH })[0][0].narrow (0, 0, LENGTH).contiguous();
    const auto* samples = audio.data_ptr<float>();

    if (! velmora::allFinite (samples, (size_t) LENGTH))
        return false;

    buffer.setSize (1, LENGTH, false, false, true);
    auto* out = buffer.getWritePointer (0);
    std::copy (samples, samples + LENGTH, out);

    // The factor falls from 1 at sample 16128 to 1/256 at the last sample, not quite to zero.
    for (int j = 0; j < FADE_LENGTH; ++j)
        out[LENGTH - FADE_LENGTH + j] *= 1.0f - (float) j / (float) FADE_LENGTH;

    return true;
}
