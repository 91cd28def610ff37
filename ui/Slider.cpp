#include "Slider.h"

Slider::Slider()
{
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

Slider::~Slider() = default;

void Slider::mouseDown (const juce::MouseEvent& event)
{
    juce::Slider::mouseDown (event);
}

void Slider::adjustPopupPosition() {}
