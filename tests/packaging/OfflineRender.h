#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/**
    Plays a hosted instance offline, block by block, as a host's audio callback
    does: note-ons at given sample positions, every output channel collected.

    The caller's thread plays the role of the audio thread; the instance must not be
    used from another thread meanwhile.
*/
class OfflineRender
{
public:
    struct Note
    {
        int position;           ///< sample position from the start of the render
        int note;
        juce::uint8 velocity;
    };

    /** Prepares the instance for the rate and block size, renders numSamples and
        releases it. The result has one channel per channel the instance processes. */
    static juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, double sampleRate, int blockSize,
                                            int numSamples, const std::vector<Note>& notes);

    /** True when no sample of any channel is a NaN or infinite. */
    static bool allFinite (const juce::AudioBuffer<float>& buffer);

    /** The largest magnitude over every channel in [start, start + length). */
    static float peak (const juce::AudioBuffer<float>& buffer, int start, int length);
};
