#pragma once

#include "Button.h"
#include "engine/Core.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    The sample browser: the user's sample library filtered by search text,
    instrument and folder; a click on a row loads the sample into the selected pad,
    a double-click on a name renames the file, and a delete button removes it after
    a confirmation.

    The rows are copies of the library entries, taken by update while the browser
    is open (under Parameters::libraryLock, which the overview scan also takes), so
    the library may change behind a closed browser.

    Threads: message thread only.
*/
class PadSamplePanel : public juce::Component,
                       public juce::TableListBoxModel,
                       public juce::ChangeListener
{
public:
    /** The name cell of a row: a click on it announces itself so that the browser
        selects its row, which the label would otherwise keep from the table. */
    class Label : public juce::Label,
                  public juce::ChangeBroadcaster
    {
    public:
        Label() = default;
        ~Label() override;

        void mouseDown (const juce::MouseEvent& event) override;

        int row = 0;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Label)
    };

    explicit PadSamplePanel (Core& core);
    ~PadSamplePanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int column, bool isRowSelected,
                                              juce::Component* existing) override;
    void selectedRowsChanged (int lastRowSelected) override;

    /** A name label's click selects its row; a folder item's selection refilters. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Rebuilds the list from the library and the filters while the browser is open. */
    void update();

    Core& core;
    juce::TableListBox table;
    juce::TreeView tree;
    std::vector<Parameters::Sample> rows;
    juce::Image background;
    juce::Label titleLabel;
    juce::TextEditor searchEditor;
    juce::ImageComponent searchIcon;
    juce::Label instrumentLabel;
    juce::ComboBox instrumentBox;
    Button closeButton;

private:
    juce::String selectedFolderPath();
    bool passesFilters (const Parameters::Sample& entry, const juce::StringArray& tokens, const juce::String& folder);

    void renameAction (Label& label);
    void deleteAction (const juce::File& file);
    void closeAction();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadSamplePanel)
};
