#include "SeqPanel.h"

SeqPanel::SeqPanel (Core& engine, juce::AudioProcessorValueTreeState&)
    : core (engine), sequencer (engine.sequencer)
{
    setSize (979, 314);
}

SeqPanel::~SeqPanel() = default;

void SeqPanel::changeListenerCallback (juce::ChangeBroadcaster*) {}
