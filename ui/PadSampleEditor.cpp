#include "PadSampleEditor.h"

PadSampleEditor::PadSampleEditor (Pad& editedPad)
    : pad (editedPad)
{
    setSize (650, 215);
}

PadSampleEditor::~PadSampleEditor() = default;

bool PadSampleEditor::isInterestedInFileDrag (const juce::StringArray&)      { return false; }
void PadSampleEditor::filesDropped (const juce::StringArray&, int, int)      {}
void PadSampleEditor::changeListenerCallback (juce::ChangeBroadcaster*)      {}
