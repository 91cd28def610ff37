#include "PadSamplePanel.h"

PadSamplePanel::PadSamplePanel (Core& engine)
    : core (engine)
{
    setSize (410, 334);
}

PadSamplePanel::~PadSamplePanel() = default;

int PadSamplePanel::getNumRows()                                                        { return 0; }
void PadSamplePanel::paintRowBackground (juce::Graphics&, int, int, int, bool)          {}
void PadSamplePanel::paintCell (juce::Graphics&, int, int, int, int, bool)              {}
void PadSamplePanel::changeListenerCallback (juce::ChangeBroadcaster*)                  {}
void PadSamplePanel::update()                                                           {}
