#include "PresetLoadPanel.h"

const juce::StringArray PresetLoadPanel::CATEGORY_NAMES { "Factory Presets", "Factory Favorites", "User Presets" };

PresetLoadPanel::PresetLoadPanel (Core& engine, juce::AudioProcessorValueTreeState& tree)
    : core (engine), apvts (tree)
{
    setSize (979, 314);
}

PresetLoadPanel::~PresetLoadPanel() = default;

int PresetLoadPanel::getNumRows()                                                       { return (int) presets.size(); }
void PresetLoadPanel::paintRowBackground (juce::Graphics&, int, int, int, bool)         {}
void PresetLoadPanel::paintCell (juce::Graphics&, int, int, int, int, bool)             {}
void PresetLoadPanel::sync (bool)                                                       {}
void PresetLoadPanel::changeListenerCallback (juce::ChangeBroadcaster*)                 {}
