#include "TreeViewItem.h"

TreeViewItem::TreeViewItem (juce::String itemText, juce::ChangeListener* listener)
    : text (std::move (itemText))
{
    if (listener != nullptr)
        addChangeListener (listener);
}

TreeViewItem::~TreeViewItem() = default;

bool TreeViewItem::mightContainSubItems()                    { return getNumSubItems() > 0; }
int TreeViewItem::getItemHeight() const                      { return 25; }
void TreeViewItem::paintItem (juce::Graphics&, int, int)     {}

void TreeViewItem::itemSelectionChanged (bool isNowSelected)
{
    if (isNowSelected)
        sendChangeMessage();
}
