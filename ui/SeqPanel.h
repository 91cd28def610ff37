#pragma once

#include "SeqMap.h"
#include "engine/Core.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The sequencer view: edit mode, step rate, length, swing and clear along the top,
    solo, mute and icon of each pad on the left, and the editable step grid.
    Message thread.
*/
class SeqPanel : public juce::Component,
                 private juce::ChangeListener
{
public:
    SeqPanel (Core& core, juce::AudioProcessorValueTreeState& apvts);
    ~SeqPanel() override;

    Core& core;
    Sequencer& sequencer;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeqPanel)
};
