/*
 * Sets up a slider with relative drags and shifts the framework's value pop-up from the slider's
 * middle to its thumb. onValueChange holds a single handler, so assigning another one to such a
 * slider stops the shift on value changes.
 */
#include "Slider.h"

#include <cmath>

Slider::Slider()
{
    setSliderStyle (juce::Slider::LinearVertical);
    setSliderSnapsToMousePosition (false);   // every drag is relative
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    // The framework re-places its pop-up beside the middle of the slider on every value
    // change, just before it calls this back.
    onValueChange = [this] { adjustPopupPosition(); };
}

Slider::~Slider() = default;

void Slider::mouseDown (const juce::MouseEvent& event)
{
    juce::Slider::mouseDown (event);
    // A press need not change the value, so onValueChange alone could miss it.
    adjustPopupPosition();
}

void Slider::adjustPopupPosition()
{
    // The offset adds to the present position, so each call needs a fresh placement by the
    // framework; otherwise the shift adds up.
    if (auto* popup = getCurrentPopupDisplay())
        popup->setTopLeftPosition (popup->getPosition() + thumbOffset());
}

juce::Point<int> Slider::thumbOffset()
{
    const auto start = (float) getMinimum(), end = (float) getMaximum();
    const auto skew = (float) getSkewFactor();

    // An empty range gives 0 instead of dividing by zero.
    float p = end > start ? juce::jlimit (0.0f, 1.0f, ((float) getValue() - start) / (end - start)) : 0.0f;

    if (skew != 1.0f)
        p = std::pow (p, skew);

    const auto r = (float) getLookAndFeel().getSliderThumbRadius (*this);
    int dx = 0, dy = 0;

    switch (getSliderStyle())
    {
        case LinearHorizontal:
        case LinearBar:
        case TwoValueHorizontal:
        case ThreeValueHorizontal:
            // With p = 0.75, width 200 and radius 10, dx = 0.25 * 180 = 45.
            dx = (int) ((p - 0.5f) * ((float) getWidth() - 2.0f * r));
            break;

        case LinearVertical:
        case LinearBarVertical:
        case TwoValueVertical:
        case ThreeValueVertical:
            // The sign is reversed because y grows downwards while higher values sit higher.
            dy = (int) ((0.5f - p) * ((float) getHeight() - 2.0f * r));
            break;

        default:
            break;
    }

    return { dx, dy };
}
