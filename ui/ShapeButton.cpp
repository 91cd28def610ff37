#include "ShapeButton.h"

ShapeButton::ShapeButton (const juce::String& name, juce::Colour normalColour, juce::Colour overColour, juce::Colour downColour)
    : juce::ShapeButton (name, normalColour, overColour, downColour)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ShapeButton::~ShapeButton() = default;

void ShapeButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    juce::ShapeButton::paintButton (g, isHighlighted, isDown);
}
