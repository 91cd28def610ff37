#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The window's dark colours, fonts and flat rounded shapes. The editor owns the one
    instance and installs it as the process's default look-and-feel before it creates
    any widget. Message thread.
*/
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeel)
};
