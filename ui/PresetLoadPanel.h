#pragma once

#include "Button.h"
#include "engine/Core.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The preset browser: categories, a sortable table of presets that loads the
    selected one, favourites, deletion and a preview of the pattern. Sends a change
    message when its collapse button is clicked. Message thread.
*/
class PresetLoadPanel : public juce::Component,
                        public juce::ChangeBroadcaster,
                        public juce::TableListBoxModel,
                        private juce::ChangeListener
{
public:
    PresetLoadPanel (Core& core, juce::AudioProcessorValueTreeState& apvts);
    ~PresetLoadPanel() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected) override;

    /** Shows the current preset; with selectCategory also its category. */
    void sync (bool selectCategory);

    static const juce::StringArray CATEGORY_NAMES;

    Core& core;
    juce::AudioProcessorValueTreeState& apvts;
    Button collapseButton;
    juce::TableListBox table;
    std::vector<Parameters::Preset> presets;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLoadPanel)
};
