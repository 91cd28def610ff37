#include "ToggleButton.h"

ToggleButton::ToggleButton()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ToggleButton::~ToggleButton() = default;

void ToggleButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    juce::ToggleButton::paintButton (g, isHighlighted, isDown);
}
