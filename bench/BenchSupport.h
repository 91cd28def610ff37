#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

class Core;
class VelmoraAudioProcessor;

#include <chrono>
#include <functional>
#include <vector>

/** Small helpers shared by the benchmark programs. */
namespace bench
{
    /** The longest sound a generation makes: a Kick, from a 2048-point transform. */
    constexpr int GENERATED_LENGTH = 18176;

    /** Seconds taken by one call of the function, the best of the given runs. */
    double bestSeconds (const std::function<void()>& work, int runs);

    /** Prints one figure: a label, seconds, and the share of a budget in percent. */
    void printFigure (const juce::String& label, double seconds, double budgetSeconds);

    /** Prints the median, the 95th percentile and the worst of the times, each as a
        figure with its share of the budget; sorts the times. */
    void printSpread (const juce::String& label, std::vector<double>& times, double budgetSeconds);

    /** Seconds that one call of the audio callback takes. */
    double timeBlock (VelmoraAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Pad p's decaying tone of the given length at 44100 Hz, each pad its own pitch,
        as a generation would leave it: channel 0 of buffer, sized to fit. */
    void makePadSound (int p, int length, juce::AudioBuffer<float>& buffer);

    /** Gives every pad its makePadSound of the given length. */
    void giveEveryPadASound (Core& core, int length);

    /** Sets a parameter as the host would. */
    void setParameter (VelmoraAudioProcessor& processor, int id, float plainValue);

    /** Pitch, pan and both cut filters on every pad, so that a processed sample costs
        all its work; with ownBuses pad i plays on bus i + 1. */
    void shapeEveryPad (VelmoraAudioProcessor& processor, bool ownBuses);
}
