#pragma once

#include "Button.h"
#include "SeqMap.h"
#include "Slider.h"
#include "SliderPopup.h"
#include "ToggleButton.h"
#include "engine/Core.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The sequencer view: edit mode, step rate, length, swing and clear along the top,
    solo, mute and icon of each pad on the left (pad 8 at the top), and the editable
    step grid. The rate and length toggles follow the sequencer's change messages.

    Message thread only; the actions change the sequencer through its own operations.
*/
class SeqPanel : public juce::Component,
                 private juce::ChangeListener
{
public:
    SeqPanel (Core& core, juce::AudioProcessorValueTreeState& apvts);
    ~SeqPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    Core& core;
    Sequencer& sequencer;

    juce::Image background;
    ToggleButton modeButtons[3];
    Slider swingSlider;
    juce::AudioProcessorValueTreeState::SliderAttachment swingAttachment;
    SliderPopup swingPopup;   ///< the swing value, shown while dragged and 2 s after
    juce::Label rateLabel;
    ToggleButton rateButtons[2];
    juce::Label lengthLabel;
    ToggleButton lengthButtons[3];
    juce::Label swingLabel;
    Button clearButton;
    ToggleButton soloButtons[8];
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> soloAttachments;
    ToggleButton muteButtons[8];
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> muteAttachments;
    SeqMap seqMap;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void setUpModeButtons();
    void setUpRateButtons();
    void setUpLengthButtons();
    void setUpSwingSlider();
    void setUpPadButtons (juce::AudioProcessorValueTreeState& apvts);

    /** Turns on, without notification, the rate and length toggles the sequencer shows. */
    void syncRateButtons();
    void syncLengthButtons();

    void modeChanged();
    void rateChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeqPanel)
};
