#include "PresetSavePanel.h"

PresetSavePanel::PresetSavePanel (juce::String& presetName, bool)
    : name (presetName)
{
}

PresetSavePanel::~PresetSavePanel() = default;

void PresetSavePanel::finish (int) {}
