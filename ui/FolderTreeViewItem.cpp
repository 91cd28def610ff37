/*
 * Shows a folder as a tree row: the item keeps name and path, and builds a label and a reveal
 * button from them whenever the tree asks for a component.
 */
#include "FolderTreeViewItem.h"

#include "LookAndFeel.h"

#include <Resources.h>

FolderTreeViewItem::FolderTreeViewItem (juce::String itemName, juce::File itemFolder, juce::ChangeListener* listener)
    : TreeViewItem ({}, listener), name (std::move (itemName)), folder (std::move (itemFolder))
{
}

FolderTreeViewItem::~FolderTreeViewItem() = default;

std::unique_ptr<juce::Component> FolderTreeViewItem::createItemComponent()
{
    return std::make_unique<ItemComponent> (name, folder);
}

bool FolderTreeViewItem::customComponentUsesTreeViewMouseHandler() const
{
    // The tree view then handles mouse events on the row, so a click can still select it.
    return true;
}

FolderTreeViewItem::ItemComponent::ItemComponent (juce::String name, juce::File folder)
{
    addAndMakeVisible (label);
    label.setFont (LookAndFeel::montserrat (13.5f));
    label.setColour (juce::Label::textColourId, juce::Colour (0xffb6b6bd));
    label.setText (name, juce::dontSendNotification);

    addAndMakeVisible (folderButton);
    folderButton.image = juce::ImageCache::getFromMemory (resource::icon_folder_png, resource::icon_folder_pngSize);
    // The lambda holds its own copy of the folder and does not depend on the tree item.
    folderButton.onClick = [folder] { folder.revealToUser(); };
}

FolderTreeViewItem::ItemComponent::~ItemComponent() = default;

void FolderTreeViewItem::ItemComponent::resized()
{
    // The label runs beneath the button, which was added later and so lies on top.
    label.setBounds (1, 0, getWidth() - 1, getHeight());
    folderButton.setBounds (getWidth() - 30, 0, 20, getHeight());
}
