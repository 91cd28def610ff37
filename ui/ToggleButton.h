#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A toggle drawn from a four-row sprite (on, off, on under the mouse, off under the
    mouse) or, without one, as a flat rounded box with text. Message thread.
*/
class ToggleButton : public juce::ToggleButton
{
public:
    ToggleButton();
    ~ToggleButton() override;

    /** Rows of the sprite, each an equal share of its height. */
    static constexpr int SPRITE_ROWS = 4;

    /** Four-row sprite; a null image selects the flat look. */
    juce::Image image;

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleButton)
};
