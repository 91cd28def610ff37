#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The instrument box of the pad panel: items with genre sub-menus, of which only
    the current genre under the selected instrument is ticked. Message thread.
*/
class SubComboBox : public juce::ComboBox
{
public:
    SubComboBox();
    ~SubComboBox() override;

    void showPopup() override;

    /** The text of the sub-menu item that belongs to the current selection. */
    juce::String subItem;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubComboBox)
};
