#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The vertical knob slider of the panels: no text box, relative drags, and a value
    pop-up that travels with the thumb. Message thread.
*/
class Slider : public juce::Slider
{
public:
    Slider();
    ~Slider() override;

    void mouseDown (const juce::MouseEvent& event) override;

    /** Moves the value pop-up level with the thumb; nothing while no pop-up exists. */
    void adjustPopupPosition();

    /** How far a pop-up placed beside the middle of the slider moves to stand level
        with the thumb: along the slider's axis, for the linear styles. */
    juce::Point<int> thumbOffset();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Slider)
};
