#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A text button drawn from a three-row sprite (normal, mouse over, pressed or
    disabled) or, without one, as a flat rounded box with text. Message thread.
*/
class Button : public juce::TextButton
{
public:
    Button();
    ~Button() override;

    /** Enables or disables the button and shows the pointing hand only when enabled. */
    void setEnabled (bool shouldBeEnabled);

    /** Rows of the sprite, each an equal share of its height. */
    static constexpr int SPRITE_ROWS = 3;

    /** Three-row sprite; a null image selects the flat look. */
    juce::Image image;

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Button)
};
