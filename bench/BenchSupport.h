#pragma once

#include <juce_core/juce_core.h>

class Core;
class VelmoraAudioProcessor;

#include <chrono>
#include <functional>

/** Small helpers shared by the benchmark programs. */
namespace bench
{
    /** Seconds taken by one call of the function, the best of the given runs. */
    double bestSeconds (const std::function<void()>& work, int runs);

    /** Prints one figure: a label, seconds, and the share of a budget in percent. */
    void printFigure (const juce::String& label, double seconds, double budgetSeconds);

    /** Gives every pad a decaying tone of the given length at 44100 Hz, each pad its
        own pitch, as a generation would leave it. */
    void giveEveryPadASound (Core& core, int length);

    /** Sets a parameter as the host would. */
    void setParameter (VelmoraAudioProcessor& processor, int id, float plainValue);

    /** Pitch, pan and both cut filters on every pad, so that a processed sample costs
        all its work; with ownBuses pad i plays on bus i + 1. */
    void shapeEveryPad (VelmoraAudioProcessor& processor, bool ownBuses);
}
