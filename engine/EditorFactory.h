#pragma once

namespace juce { class AudioProcessorEditor; }
class VelmoraAudioProcessor;

/** Makes the processor's window. The user interface defines it; the engine only
    declares it, so that engine code never depends on user-interface code. */
juce::AudioProcessorEditor* createVelmoraEditor (VelmoraAudioProcessor& processor);
