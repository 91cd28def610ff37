#include "SliderBox.h"

SliderBox::SliderBox (const juce::String& helpText)
{
    setHelpText (helpText);
    setSliderStyle (juce::Slider::LinearBarVertical);
    setSliderSnapsToMousePosition (false);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

SliderBox::~SliderBox() = default;

double SliderBox::snapValue (double attemptedValue, DragMode dragMode)
{
    // Dragged values move in whole numbers; typed ones keep their fraction.
    if (dragMode == absoluteDrag && isEnabled())
        return std::round (attemptedValue);

    return attemptedValue;
}
