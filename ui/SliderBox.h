#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The tempo box of the toolbar: a bar-style slider that snaps to whole numbers
    while dragged. Message thread.
*/
class SliderBox : public juce::Slider
{
public:
    explicit SliderBox (const juce::String& helpText);
    ~SliderBox() override;

    double snapValue (double attemptedValue, DragMode dragMode) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderBox)
};
