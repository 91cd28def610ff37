#pragma once

#include "Button.h"
#include "LookAndFeel.h"
#include "PadPanel.h"
#include "PadSamplePanel.h"
#include "PadViewer.h"
#include "PresetLoadPanel.h"
#include "SeqPanel.h"
#include "SliderBox.h"
#include "ToggleButton.h"
#include "engine/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The plug-in's window: toolbar, eight pad tiles, the pad panel of the selected
    pad, the sequencer panel, the preset and sample browsers, the hint bar and the
    backdrop of modal dialogs. It keeps no view state of its own: that lives in the
    engine's Parameters, so a new window shows what the last one showed.

    Threads: message thread, except run (the update check's own thread), and
    showBackDrop / hideBackDrop, which take the message-manager lock.
*/
class VelmoraAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::DragAndDropContainer,
                                    public juce::ChangeListener,
                                    private juce::Timer,
                                    private juce::Thread
{
public:
    explicit VelmoraAudioProcessorEditor (VelmoraAudioProcessor& processor);
    ~VelmoraAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Fades in the translucent backdrop behind a modal dialog. */
    void showBackDrop();
    void hideBackDrop();

    /** The one entry of every audio import from the window: asks about resetting the
        pad's parameters unless an answer is stored, then imports. */
    void importSample (Pad& pad, juce::File file);

    VelmoraAudioProcessor& audioProcessor;
    Parameters& parameters;
    LookAndFeel lookAndFeel;

    juce::ComponentAnimator animator;

private:
    void timerCallback() override;
    void run() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraAudioProcessorEditor)
};
