#pragma once

#include "Button.h"
#include "TreeViewItem.h"

/**
    A tree item for a folder on disk, with a button that shows the folder in the
    file manager. Message thread.
*/
class FolderTreeViewItem : public TreeViewItem
{
public:
    FolderTreeViewItem (juce::String name, juce::File folder, juce::ChangeListener* listener);
    ~FolderTreeViewItem() override;

    std::unique_ptr<juce::Component> createItemComponent() override;
    bool customComponentUsesTreeViewMouseHandler() const override;

    /** The row of the item: the folder's name and its reveal button. */
    class ItemComponent : public juce::Component
    {
    public:
        ItemComponent (juce::String name, juce::File folder);
        ~ItemComponent() override;

        void resized() override;

        juce::Label label;
        Button folderButton;
    };

    juce::String name;
    juce::File folder;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderTreeViewItem)
};
