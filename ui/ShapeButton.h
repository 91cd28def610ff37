#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The framework's shape button with a text and an optional icon drawn at half size
    right of it. Message thread.
*/
class ShapeButton : public juce::ShapeButton
{
public:
    ShapeButton (const juce::String& name, juce::Colour normalColour, juce::Colour overColour, juce::Colour downColour);
    ~ShapeButton() override;

    /** Icon drawn at half size right of the text; null for none. */
    juce::Image image;

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShapeButton)
};
