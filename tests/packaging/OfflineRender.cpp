/*
 * Drives a plug-in instance through a whole render without an audio device and measures the
 * result. render prepares the instance, feeds it blocks with their note-ons, gathers the output
 * and releases it again. allFinite and peak then examine the returned buffer.
 */
#include "OfflineRender.h"

#include <cmath>

juce::AudioBuffer<float> OfflineRender::render (juce::AudioPluginInstance& instance, double sampleRate, int blockSize,
                                                int numSamples, const std::vector<Note>& notes)
{
    instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);

    // processBlock works in place, so the buffer needs room for the inputs or the outputs,
    // whichever are more.
    const int numChannels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> result (numChannels, numSamples);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 give 512 and then 488.
        const int length = juce::jmin (blockSize, numSamples - start);
        block.setSize (numChannels, length, false, false, true);
        // The block still holds the previous output, which the instance would otherwise receive as
        // input.
        block.clear();
        midi.clear();

        for (const auto& n : notes)
            if (n.position >= start && n.position < start + length)
                midi.addEvent (juce::MidiMessage::noteOn (1, n.note, n.velocity), n.position - start);

        instance.processBlock (block, midi);

        for (int c = 0; c < numChannels; ++c)
            result.copyFrom (c, start, block, c, 0, length);
    }

    instance.releaseResources();
    return result;
}

bool OfflineRender::allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* data = buffer.getReadPointer (c);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (data[i]))
                return false;
    }

    return true;
}

float OfflineRender::peak (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    float result = 0.0f;
    start = juce::jlimit (0, buffer.getNumSamples(), start);
    // The window is cut to the buffer: start 900 and length 200 in 1000 samples leave 100. An
    // empty window gives 0.
    length = juce::jlimit (0, buffer.getNumSamples() - start, length);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        result = juce::jmax (result, buffer.getMagnitude (c, start, length));

    return result;
}
