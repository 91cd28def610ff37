/*
 * Makes test signals as plain float vectors, measures them, and swaps them into a pad without a
 * generation. Signals come from a per-index function, and the measures take half-open ranges of
 * the same vectors, so a rendered buffer goes through channel first. The profile guard at the end
 * writes its key on construction and removes it on destruction.
 */
#include "PadSamples.h"

#include "engine/Core.h"

namespace PadSamples
{
    void makeLive (Pad& pad, const std::vector<float>& samples)
    {
        // The flag stays up from before the back buffer is touched until after the flip.
        pad.generating.store (true);
        auto& back = pad.backSample();
        back.setSize (1, (int) samples.size());

        // An empty vector leaves a buffer of length 0, and its data pointer may be null.
        if (! samples.empty())
            back.copyFrom (0, 0, samples.data(), (int) samples.size());

        pad.flip();
        pad.generating.store (false);
    }

    std::vector<float> make (int length, const std::function<float (int)>& generator)
    {
        std::vector<float> samples ((size_t) length);

        for (int i = 0; i < length; ++i)
            samples[(size_t) i] = generator (i);

        return samples;
    }

    std::vector<float> hit (int length)
    {
        return make (length, [] (int i)
        {
            // The envelope falls from 0.9 to about 0.01 over the default 16384 samples (0.37 s).
            const double t = i / 44100.0;
            return (float) (0.9 * std::exp (-t * 12.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 200.0 * t));
        });
    }

    int zeroCrossings (const std::vector<float>& samples, int from, int to)
    {
        int crossings = 0;

        // Zero counts as positive, so 0.5, 0, -0.5 is one crossing.
        for (int i = from + 1; i < to; ++i)
            if ((samples[(size_t) i - 1] < 0.0f) != (samples[(size_t) i] < 0.0f))
                ++crossings;

        return crossings;
    }

    float rms (const std::vector<float>& samples, int from, int to)
    {
        double sum = 0.0;

        for (int i = from; i < to; ++i)
            sum += samples[(size_t) i] * samples[(size_t) i];

        // The range must hold at least one sample, or this is 0 / 0.
        return (float) std::sqrt (sum / (to - from));
    }

    std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int channelIndex)
    {
        const auto* data = buffer.getReadPointer (channelIndex);
        return { data, data + buffer.getNumSamples() };
    }
}

ScopedProfileValue::ScopedProfileValue (const juce::String& keyToSet, const juce::var& value)
    : key (keyToSet)
{
    Core::getProfile().setValue (key, value);
}

ScopedProfileValue::~ScopedProfileValue()
{
    Core::getProfile().removeValue (key);
}
