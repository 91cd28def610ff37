#pragma once

#include "engine/Pad.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

/** Test helpers that give pads sounds without the model, and keep profile changes
    inside one test. Message thread. */
namespace PadSamples
{
    /** Writes the samples into the pad's back buffer and makes them live, as a
        generation would. */
    void makeLive (Pad& pad, const std::vector<float>& samples);

    /** length samples of generator (index). */
    std::vector<float> make (int length, const std::function<float (int)>& generator);

    /** A decaying 200 Hz tone at 44100 Hz, a drum-like hit. */
    std::vector<float> hit (int length = 16384);

    /** Sign changes of samples [from, to): twice the number of periods of a tone. */
    int zeroCrossings (const std::vector<float>& samples, int from, int to);

    /** Root mean square of samples [from, to). */
    float rms (const std::vector<float>& samples, int from, int to);

    /** Channel 0 of a buffer. */
    std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int channelIndex = 0);
}

/** Sets a profile key for the lifetime of this object, then removes it again. */
class ScopedProfileValue
{
public:
    ScopedProfileValue (const juce::String& key, const juce::var& value);
    ~ScopedProfileValue();

private:
    juce::String key;
};
