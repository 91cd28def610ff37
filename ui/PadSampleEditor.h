#pragma once

#include "engine/Pad.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The waveform view of the selected pad with its four envelope handles; a click
    auditions the pad, dropped audio files are imported. Message thread.
*/
class PadSampleEditor : public juce::Component,
                        private juce::ChangeListener,
                        public juce::FileDragAndDropTarget
{
public:
    explicit PadSampleEditor (Pad& pad);
    ~PadSampleEditor() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    Pad& pad;

    /** Ticks since the pad started generating, -1 when idle; the editor's tick advances it. */
    int pulseCount = -1;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadSampleEditor)
};
