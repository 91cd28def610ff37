#pragma once

#include "Button.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The modal prompt that asks whether an import resets the pad's parameters. It
    leaves its modal state with the answer in bit 0 (1 = reset) and "store the
    answer" in bit 1: 0 "No", 1 "Yes", 2 "No" and 3 "Yes" with "Don't ask again" on.
    Message thread.
*/
class PadResetPanel : public juce::Component
{
public:
    PadResetPanel();
    ~PadResetPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label textLabel;
    juce::ToggleButton dontAskButton;
    Button yesButton;
    Button noButton;

private:
    void answer (bool reset);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadResetPanel)
};
