#pragma once

#include "Button.h"
#include "ToggleButton.h"
#include "engine/Pad.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The small card of one pad in the row of eight tiles: waveform, icon and label;
    selects and auditions the pad, swaps or copies pads by drag and takes dropped
    audio files. Message thread.
*/
class PadViewer : public juce::Component,
                  public juce::ChangeBroadcaster,
                  public juce::DragAndDropTarget,
                  public juce::FileDragAndDropTarget,
                  private juce::ChangeListener
{
public:
    PadViewer (Pad& pad, juce::AudioProcessorValueTreeState& apvts);
    ~PadViewer() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** One animation step, every editor tick. */
    void update();

    Pad& pad;

    /** The tile shows the selected pad; the tile sets it, the editor clears it. */
    bool selected = false;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadViewer)
};
