/*
 * Paints one line of text per tree row and reports selection to the listener given at
 * construction, if there is one.
 */
#include "TreeViewItem.h"

#include "LookAndFeel.h"

TreeViewItem::TreeViewItem (juce::String itemText, juce::ChangeListener* listener)
    : text (std::move (itemText))
{
    setDrawsInLeftMargin (true);

    if (listener != nullptr)
        addChangeListener (listener);
}

TreeViewItem::~TreeViewItem() = default;

bool TreeViewItem::mightContainSubItems()                    { return getNumSubItems() > 0; }
int TreeViewItem::getItemHeight() const                      { return 25; }

void TreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    // The tree fills a selected row's background itself.
    g.setFont (LookAndFeel::montserrat (13.5f));
    g.setColour (juce::Colour (0xffb6b6bd));
    g.drawText (text, 6, 0, width - 6, height, juce::Justification::centredLeft, true);
}

void TreeViewItem::itemSelectionChanged (bool isNowSelected)
{
    // Deselection stays silent, so moving between two rows sends one message, not two. Delivery is
    // asynchronous, after this call returns.
    if (isNowSelected)
        sendChangeMessage();
}

void TreeViewItem::deleteRootOf (juce::TreeView& tree)
{
    if (auto* root = tree.getRootItem())
    {
        // The tree does not own its root: detach it before deleting, or the tree would keep a
        // dangling pointer.
        root->clearSubItems();
        tree.setRootItem (nullptr);
        delete root;
    }
}
