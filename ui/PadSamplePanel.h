#pragma once

#include "engine/Core.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The sample browser: the user's sample library filtered by search text,
    instrument and folder; loads, renames and deletes samples. Message thread.
*/
class PadSamplePanel : public juce::Component,
                       public juce::TableListBoxModel,
                       public juce::ChangeListener
{
public:
    explicit PadSamplePanel (Core& core);
    ~PadSamplePanel() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Rebuilds the list from the library and the filters while the browser is open. */
    void update();

    Core& core;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadSamplePanel)
};
