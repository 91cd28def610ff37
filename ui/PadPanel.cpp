#include "PadPanel.h"

PadPanel::PadPanel (Pad& shownPad, juce::AudioProcessorValueTreeState&, PadSamplePanel& browser)
    : pad (shownPad), samplePanel (browser), sampleEditor (shownPad)
{
    setSize (979, 314);
}

PadPanel::~PadPanel() = default;

void PadPanel::changeListenerCallback (juce::ChangeBroadcaster*) {}
