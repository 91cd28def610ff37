#include "SliderBox.h"

SliderBox::SliderBox (const juce::String& helpText)
{
    setHelpText (helpText);
    setSliderStyle (juce::Slider::LinearBarVertical);
}

SliderBox::~SliderBox() = default;

double SliderBox::snapValue (double attemptedValue, DragMode)
{
    return attemptedValue;
}
