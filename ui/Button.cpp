#include "Button.h"

Button::Button()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Button::~Button() = default;

void Button::setEnabled (bool shouldBeEnabled)
{
    juce::Component::setEnabled (shouldBeEnabled);
    setMouseCursor (shouldBeEnabled ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void Button::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    juce::TextButton::paintButton (g, isHighlighted, isDown);
}
