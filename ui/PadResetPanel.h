#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The modal prompt that asks whether an import resets the pad's parameters; its
    result has the answer in bit 0 and "store the answer" in bit 1. Message thread.
*/
class PadResetPanel : public juce::Component
{
public:
    PadResetPanel();
    ~PadResetPanel() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadResetPanel)
};
