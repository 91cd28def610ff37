#include "SubComboBox.h"

SubComboBox::SubComboBox()
    : juce::ComboBox (juce::String())
{
}

SubComboBox::~SubComboBox() = default;

void SubComboBox::showPopup()
{
    juce::ComboBox::showPopup();
}
