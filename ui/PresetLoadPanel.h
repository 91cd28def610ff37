#pragma once

#include "Button.h"
#include "SeqMap.h"
#include "engine/Core.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    The preset browser: categories, a sortable table of presets that loads the
    selected one, favourites, deletion and a preview of the pattern. Sends a change
    message when its collapse button is clicked; the editor closes it then.

    The table shows copies of the engine's preset lists, taken by filterList, so
    engine changes show only after the next category choice or sync.

    Threads: message thread only.
*/
class PresetLoadPanel : public juce::Component,
                        public juce::ChangeBroadcaster,
                        public juce::TableListBoxModel,
                        private juce::ChangeListener
{
public:
    PresetLoadPanel (Core& core, juce::AudioProcessorValueTreeState& apvts);
    ~PresetLoadPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int column, bool isRowSelected,
                                              juce::Component* existing) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;

    /** Shows the current preset: its name and tempo, its row if listed, and with
        selectCategory first its category (factory or user). Loads nothing. */
    void sync (bool selectCategory);

    /** Lists category 0 (factory), 1 (favourites) or 2 (user), optionally only the
        presets whose path contains factory sub-folder subCategory (-1 for all). */
    void filterList (int category, int subCategory);

    /** Orders the rows by the table's sort column (stable) and refreshes the table. */
    void sortList();

    static const juce::StringArray CATEGORY_NAMES;

    Core& core;
    juce::AudioProcessorValueTreeState& apvts;
    juce::Image background;
    juce::Label titleLabel;
    Button collapseButton;
    juce::TreeView tree;
    juce::TableListBox table;
    std::vector<Parameters::Preset> presets;
    bool syncing = false;
    juce::Label nameLabel;
    juce::Label bpmLabel;
    SeqMap preview;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The sort order that the header last announced; the constructor's own, by name
        and forwards, at first. */
    int sortedColumn = 0;
    bool sortedForwards = true;

    void showPreset (const Parameters::Preset& preset);
    void playAction (int row, bool wasSelected);
    void favoriteAction (int row, const juce::String& file);
    void deleteAction (const juce::String& file);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLoadPanel)
};
