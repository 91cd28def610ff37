#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The modal save dialog: proposes a name, refuses an empty one, and leaves its
    modal state with 0 (cancel), 1 (save or overwrite) or 2 (save as new), having
    written the chosen name into the string it was given. Message thread.
*/
class PresetSavePanel : public juce::Component
{
public:
    PresetSavePanel (juce::String& name, bool isFactory);
    ~PresetSavePanel() override;

    /** The common action of the two save buttons. */
    void finish (int result);

private:
    juce::String& name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSavePanel)
};
