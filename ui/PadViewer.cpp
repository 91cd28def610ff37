#include "PadViewer.h"

PadViewer::PadViewer (Pad& tilePad, juce::AudioProcessorValueTreeState&)
    : pad (tilePad)
{
    setSize (118, 91);
}

PadViewer::~PadViewer() = default;

bool PadViewer::isInterestedInDragSource (const SourceDetails&)              { return false; }
void PadViewer::itemDropped (const SourceDetails&)                           {}
bool PadViewer::isInterestedInFileDrag (const juce::StringArray&)            { return false; }
void PadViewer::filesDropped (const juce::StringArray&, int, int)            {}
void PadViewer::update()                                                     {}
void PadViewer::changeListenerCallback (juce::ChangeBroadcaster*)            {}
