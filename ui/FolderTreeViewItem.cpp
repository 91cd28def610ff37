#include "FolderTreeViewItem.h"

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
    return true;
}

FolderTreeViewItem::ItemComponent::ItemComponent (juce::String, juce::File) {}
FolderTreeViewItem::ItemComponent::~ItemComponent() = default;
void FolderTreeViewItem::ItemComponent::resized() {}
