#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A one-line text item of the browsers' category trees that announces its
    selection with a change message. Message thread.
*/
class TreeViewItem : public juce::TreeViewItem,
                     public juce::ChangeBroadcaster
{
public:
    TreeViewItem (juce::String text, juce::ChangeListener* listener);
    ~TreeViewItem() override;

    bool mightContainSubItems() override;
    int getItemHeight() const override;
    void paintItem (juce::Graphics& g, int width, int height) override;
    void itemSelectionChanged (bool isNowSelected) override;

    /** Clears a tree whose root item its owner created, and deletes that root. */
    static void deleteRootOf (juce::TreeView& tree);

    juce::String text;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TreeViewItem)
};
