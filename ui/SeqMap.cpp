#include "SeqMap.h"

SeqMap::SeqMap (Sequencer& shownSequencer, bool isEditable)
    : sequencer (shownSequencer), editable (isEditable)
{
    setSize (870, 250);
}

SeqMap::~SeqMap() = default;

bool SeqMap::isInterestedInFileDrag (const juce::StringArray&)      { return false; }
void SeqMap::filesDropped (const juce::StringArray&, int, int)      {}
void SeqMap::changeListenerCallback (juce::ChangeBroadcaster*)      {}
