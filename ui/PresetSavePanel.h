#pragma once

#include "Button.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The modal save dialog: proposes a name, refuses an empty one, and leaves its
    modal state with 0 (cancel), 1 (save or overwrite) or 2 (save as new), having
    written the chosen name, trimmed, into the string it was given (only with 1 or 2).
    Message thread.
*/
class PresetSavePanel : public juce::Component
{
public:
    /** For a factory preset the name is proposed with " (edit)" and there is no
        "Save as new"; the caller sizes, places and shows the dialog. */
    PresetSavePanel (juce::String& name, bool isFactory);
    ~PresetSavePanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The common action of the two save buttons: closes with result when the name
        holds more than white space, else shows the warning and stays open. */
    void finish (int result);

    juce::Label titleLabel;
    juce::Label nameLabel;
    juce::TextEditor nameEditor;
    juce::Label warningLabel;
    Button saveButton;
    Button cancelButton;
    Button saveAsNewButton;

    static constexpr int WARNING_HEIGHT = 155;

private:
    juce::String& name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSavePanel)
};
