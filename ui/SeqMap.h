#pragma once

#include "engine/Sequencer.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The step grid: the pattern as eight rows by the pattern's steps, edited with the
    mouse by the sequencer's edit mode; a read-only preview shows one page of 16
    steps. Dropped MIDI files become the pattern. Message thread.
*/
class SeqMap : public juce::Component,
               private juce::ChangeListener,
               public juce::FileDragAndDropTarget
{
public:
    SeqMap (Sequencer& sequencer, bool editable);
    ~SeqMap() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    Sequencer& sequencer;
    const bool editable;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeqMap)
};
