#pragma once

#include "PadSampleEditor.h"
#include "Slider.h"
#include "engine/Pad.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class PadSamplePanel;

/**
    The panel of the selected pad: solo and mute, instrument and genre, the sample
    editor, six sound knobs, history, favourite, variation, generate, choke group and
    output bus. Built anew for each selected pad. Message thread.
*/
class PadPanel : public juce::Component,
                 public juce::ChangeListener
{
public:
    PadPanel (Pad& pad, juce::AudioProcessorValueTreeState& apvts, PadSamplePanel& samplePanel);
    ~PadPanel() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    Pad& pad;
    PadSamplePanel& samplePanel;

    // The editor's tick enables and disables these by the "bypass" setting.
    juce::Label gainLabel, velSensLabel, panLabel, pitchLabel, lowCutLabel, highCutLabel;
    PadSampleEditor sampleEditor;
    Slider gainSlider, velSensSlider, panSlider, pitchSlider, lowCutSlider, highCutSlider;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadPanel)
};
