#include "SampleGenerator.h"

#include "Core.h"
#include "Finite.h"
#include "ImportedVariation.h"
#include "InverseStft.h"
#include "ModelModules.h"

#include <algorithm>

namespace
{
    constexpr int KICK = 0;
    constexpr int SNARE = 1;
    constexpr int LAST_GENERATED_INSTRUMENT = 12;
    constexpr int NUM_GENRES = 3;

    // Results this quiet at variation amounts below 5 are made again.
    constexpr double RETRY_BELOW_AMOUNT = 0.05;
    constexpr float QUIET_PEAK = 0.03f;

    torch::Tensor toTensor (const std::vector<float>& values)
    {
        return torch::from_blob (const_cast<float*> (values.data()), { 1, (int64_t) values.size() },
                                 torch::dtype (torch::kFloat)).clone();
    }

    std::vector<float> toValues (const torch::Tensor& tensor)
    {
        const auto flat = tensor.reshape ({ -1 }).contiguous();
        const auto* data = flat.data_ptr<float>();
        return { data, data + flat.numel() };
    }

    /** A latent from a damaged file may hold vectors of another size, or NaN and
        infinity, which every later mixture would keep (NaN times 0 is NaN); the
        generators cannot use either, so such a pad starts again from fresh noise. */
    void dropMalformedLatent (Pad::Latent& latent)
    {
        for (auto& vector : latent)
            if ((int) vector.size() != SampleGenerator::LATENT_SIZE || ! velmora::allFinite (vector.data(), vector.size()))
            {
                latent.clear();
                return;
            }
    }

    /** Step 1-2 of an attempt: fresh noise mixed into the last latent tensor by a. */
    void mixNoiseIntoLatent (Pad::Latent& latent, float a)
    {
        const auto noise = torch::randn ({ 1, SampleGenerator::LATENT_SIZE }, torch::dtype (torch::kFloat));

        if (latent.empty())
        {
            latent.push_back (toValues (noise));
            return;
        }

        // A new tensor: snapshots that share the old values keep them.
        const auto last = toTensor (latent.back());
        const auto mixed = last * (double) (1.0f - a) + noise * (double) a;
        latent.back() = toValues (mixed);
    }

    /** The generator's spectrum as 2 x N/2 x 64 contiguous floats; throws on a result
        of the wrong type, rank or size. */
    torch::Tensor callGenerator (torch::jit::Module& generator, const Pad::Latent& latent, int fftSize)
    {
        std::vector<torch::jit::IValue> inputs;

        for (auto& vector : latent)
            inputs.emplace_back (toTensor (vector));

        const auto result = generator.forward (inputs).toTensor();
        const int numBins = fftSize / 2;

        if (result.scalar_type() != torch::kFloat || result.dim() != 4
            || result.size (0) < 1 || result.size (1) < 2 || result.size (2) < numBins || result.size (3) < InverseStft::NUM_FRAMES)
            throw std::runtime_error ("generator result has the wrong shape");

        return result[0].narrow (0, 0, 2).narrow (1, 0, numBins).narrow (2, 0, InverseStft::NUM_FRAMES).contiguous();
    }

    bool generateNew (Model& model, Pad& pad, juce::AudioBuffer<float>& back, int instrument, int genre, int v)
    {
        const int slot = SampleGenerator::generatorSlot (instrument, genre);

        if (slot < 0)
            return false;

        auto& generator = model.getModules().modules[slot];

        if (! generator.has_value())
            return false;

        const int fftSize = SampleGenerator::fftSizeOf (slot);
        const float a = (float) v / 100.0f;
        dropMalformedLatent (pad.latent);

        for (int attempt = 1;; ++attempt)
        {
            mixNoiseIntoLatent (pad.latent, a);
            const auto spectrum = callGenerator (*generator, pad.latent, fftSize);

            // Nothing that is not finite may become a sound: it would reach the buses.
            if (! velmora::allFinite (spectrum.data_ptr<float>(), (size_t) spectrum.numel()))
                return false;

            const auto peak = SampleGenerator::render (spectrum.data_ptr<float>(), fftSize, back);

            if (! peak.has_value())
                return false;

            const bool quiet = (double) a < RETRY_BELOW_AMOUNT && *peak < QUIET_PEAK;

            if (! quiet || attempt >= SampleGenerator::MAX_ATTEMPTS)
                return true;
        }
    }
}

bool SampleGenerator::generate (Core& core, Pad& pad)
{
    // Only a sample that was made changes the kit; a failure leaves the pad as it was,
    // and the flag as the edits made meanwhile left it.
    const auto markModifiedIfMade = [&core] (bool made)
    {
        if (made)
            core.parameters.dirty.store (true);

        return made;
    };

    try
    {
        auto& back = pad.backSample();
        const auto* amount = core.getParam (Parameters::forPad (Parameters::PAD1_VAR, pad.index));

        if (amount == nullptr || core.model == nullptr)
            return false;

        const int v = juce::jlimit (1, 100, juce::roundToInt (amount->load()));

        core.model->waitForThreadToExit (-1);

        // The choices the job was started with, not what the pad shows by now.
        const auto& job = pad.job();

        if (job.instrument == Pad::IMPORTED)
            return markModifiedIfMade (ImportedVariation::vary (*core.model, back, v));

        return markModifiedIfMade (generateNew (*core.model, pad, back, job.instrument, job.genre, v));
    }
    catch (...)
    {
        return false;
    }
}

int SampleGenerator::generatorSlot (int instrument, int genre) noexcept
{
    if (instrument < 0 || instrument > LAST_GENERATED_INSTRUMENT)
        return -1;

    if ((instrument == KICK || instrument == SNARE) && genre > 0 && genre < NUM_GENRES)
        return 13 + 2 * instrument + genre;

    return instrument;
}

int SampleGenerator::fftSizeOf (int slot) noexcept
{
    return slot == 0 || slot == 14 || slot == 15 ? 2048 : 1024;
}

std::optional<float> SampleGenerator::render (const float* spectrum, int fftSize, juce::AudioBuffer<float>& output)
{
    InverseStft::synthesise (spectrum, fftSize, output);

    if (! trimFadeAndLimit (output, fftSize))
        return std::nullopt;

    return output.getMagnitude (0, 0, output.getNumSamples());
}

bool SampleGenerator::trimFadeAndLimit (juce::AudioBuffer<float>& buffer, int fftSize)
{
    auto* y = buffer.getWritePointer (0);
    const int length = buffer.getNumSamples();
    const int onset = fftSize / 2 + 512;

    // The generators' hits start this far in; keep the sound from there.
    std::memmove (y, y + onset, sizeof (float) * (size_t) SOUND_LENGTH);
    std::fill (y + SOUND_LENGTH, y + length, 0.0f);

    // Finite bins can still overlap-add to infinity (or NaN): the limit below would
    // turn an infinite peak into a gain of zero and the whole sound into silence.
    if (! velmora::allFinite (y, (size_t) SOUND_LENGTH))
        return false;

    for (int j = 0; j < FADE_LENGTH; ++j)
        y[SOUND_LENGTH - FADE_LENGTH + j] *= 1.0f - (float) j / (float) FADE_LENGTH;

    const float peak = buffer.getMagnitude (0, 0, length);

    if (peak > 1.0f)
        buffer.applyGain (1.0f / peak);

    return true;
}
