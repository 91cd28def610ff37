/*
 * Fills a table with copies of the engine's preset lists and loads the preset whose row is
 * selected. A choice in the tree reaches changeListenerCallback, filterList copies the matching
 * list into presets, and sortList orders it and refreshes the table, which draws its rows and
 * builds its row buttons from that copy. Selecting a row loads it through selectedRowsChanged,
 * except while syncing is set, so that sync can mark the current preset without loading it again.
 * Code that replaces presets clears the row selection first, because the table remembers rows by
 * number.
 */
#include "PresetLoadPanel.h"

#include "LookAndFeel.h"
#include "PluginEditor.h"
#include "ToggleButton.h"
#include "TreeViewItem.h"
#include "FolderTreeViewItem.h"
#include "engine/Constants.h"

#include <Resources.h>

#include <algorithm>

// The order is fixed by use: a name's index is its position under the tree's root and also the
// category number that filterList takes, so 1 has to stay the favourites.
const juce::StringArray PresetLoadPanel::CATEGORY_NAMES { "Factory Presets", "Factory Favorites", "User Presets" };

namespace
{
    // JUCE takes column id 0 as "no column", so the ids start at 1. NAME to DATE must stay
    // adjacent, since paintCell and sortList test for the text columns as one range.
    enum Column { PLAY = 1, NAME, BPM, DATE, ACTION };

    constexpr int HEADER_HEIGHT = 45;
    constexpr int TREE_COLUMN_WIDTH = 183;
    // The five columns add up to 436 pixels (46 + 207 + 77 + 67 + 39); the other 5 hold the
    // vertical scroll bar.
    constexpr int TABLE_WIDTH = 441;
    constexpr int LABEL_HEIGHT = 48;
    constexpr int PREVIEW_HEIGHT = 210;

    const juce::Colour PANEL_COLOUR { 0xff292a2c };
    const juce::Colour SELECTED_ROW_COLOUR { 0xff515257 };
    const juce::Colour SEPARATOR_COLOUR { 0xff303235 };
    const juce::Colour TEXT_COLOUR { 0xffb6b6bd };

    juce::Image image (const void* data, int size)
    {
        return juce::ImageCache::getFromMemory (data, size);
    }

    juce::String bpmText (const Parameters::Preset& preset)
    {
        return "Bpm " + juce::String (preset.bpm);
    }

    /** A cut off a rectangle's edge takes what is asked or what is left. */
    juce::Rectangle<int> cutLeft (juce::Rectangle<int>& area, int width)
    {
        return area.removeFromLeft (std::min (width, area.getWidth()));
    }
}

PresetLoadPanel::PresetLoadPanel (Core& engine, juce::AudioProcessorValueTreeState& tree_)
    : core (engine),
      apvts (tree_),
      background (image (resource::panel_presets_png, resource::panel_presets_pngSize)),
      preview (engine.sequencer, false)
{
    addAndMakeVisible (titleLabel);
    titleLabel.setText ("PRESET BROWSER", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);

    addAndMakeVisible (collapseButton);
    collapseButton.image = image (resource::icon_collapse_big_png, resource::icon_collapse_big_pngSize);
    collapseButton.onClick = [this] { sendChangeMessage(); };

    addAndMakeVisible (tree);
    tree.setDefaultOpenness (true);
    // A TreeView does not own its root item, so this one lives until the destructor deletes it.
    auto* root = new TreeViewItem ({}, this);
    tree.setRootItem (root);
    tree.setRootItemVisible (false);
    root->addSubItem (new TreeViewItem (CATEGORY_NAMES[0], this));
    root->addSubItem (new TreeViewItem (CATEGORY_NAMES[1], this));
    root->addSubItem (new FolderTreeViewItem (CATEGORY_NAMES[2], velmora::USER_PRESET_DIRECTORY, this));

    // Added in the order of factoryCategories, because filterList turns the item's index back into
    // a name from that list.
    for (auto& category : core.parameters.factoryCategories)
        root->getSubItem (0)->addSubItem (new TreeViewItem (category, this));

    tree.getViewport()->setScrollBarThickness (5);
    // With a notification JUCE calls the item's itemSelectionChanged; sync selects a category
    // without one, since it calls filterList itself.
    root->getSubItem (0)->setSelected (true, true, juce::sendNotification);

    addAndMakeVisible (table);
    auto& header = table.getHeader();
    table.setHeaderHeight (43);
    const int fixed = juce::TableHeaderComponent::visible;
    const int sortable = fixed | juce::TableHeaderComponent::sortable;
    header.addColumn ("", PLAY, 46, 30, -1, fixed);
    header.addColumn ("Name", NAME, 207, 30, -1, sortable);
    header.addColumn ("Bpm", BPM, 77, 30, -1, sortable);
    header.addColumn ("Date", DATE, 67, 30, -1, sortable);
    header.addColumn ("", ACTION, 39, 30, -1, fixed);
    sortedColumn = NAME;
    header.setSortColumnId (sortedColumn, sortedForwards);
    table.setRowHeight (30);
    table.getViewport()->setScrollBarThickness (5);
    table.setModel (this);
    table.updateContent();

    addAndMakeVisible (nameLabel);
    addAndMakeVisible (bpmLabel);
    bpmLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x47));
    bpmLabel.setJustificationType (juce::Justification::centredRight);

    addAndMakeVisible (preview);

    setSize (979, 314);
}

PresetLoadPanel::~PresetLoadPanel()
{
    removeAllChildren();

    TreeViewItem::deleteRootOf (tree);
}

//==============================================================================
void PresetLoadPanel::paint (juce::Graphics& g)
{
    g.setColour (PANEL_COLOUR);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.5f);
    g.drawImage (background, getLocalBounds().toFloat());
}

// Cuts the area from left to right and clamps the sizes at zero, so a panel that is too small
// gives empty children rather than negative sizes. At 979 by 314 the header takes 45 and leaves a
// body of 269; the table then lies at x 187, y 50 and is 441 by 255.
void PresetLoadPanel::resized()
{
    auto area = getLocalBounds();
    auto headerStrip = area.removeFromTop (std::min (area.getHeight(), HEADER_HEIGHT));
    const int h0 = headerStrip.getHeight();
    const int bodyHeight = area.getHeight();

    titleLabel.setBounds (headerStrip);
    collapseButton.setBounds (headerStrip.getRight() - 16 - 13, 8, 13, std::max (0, h0 - 16));

    auto treeColumn = cutLeft (area, TREE_COLUMN_WIDTH);
    tree.setBounds (treeColumn.getX() + 4, h0 + 5, std::max (0, treeColumn.getWidth() - 8), std::max (0, bodyHeight - 10));

    cutLeft (area, 4);
    auto tableColumn = cutLeft (area, TABLE_WIDTH);
    table.setBounds (tableColumn.getX(), h0 + 5, tableColumn.getWidth(), std::max (0, bodyHeight - 14));

    cutLeft (area, 7);
    area.removeFromRight (std::min (6, area.getWidth()));
    const int labelHeight = std::min (bodyHeight, LABEL_HEIGHT);
    bpmLabel.setBounds (area.getX(), h0 + 2, area.getWidth(), labelHeight);
    nameLabel.setBounds (area.getX(), h0 + 2, std::min (area.getWidth(), 260), labelHeight);
    preview.setBounds (area.getX() + 4, h0 + LABEL_HEIGHT, std::max (0, area.getWidth() - 8),
                       std::max (0, std::min (bodyHeight - LABEL_HEIGHT, PREVIEW_HEIGHT)));
}

//==============================================================================
int PresetLoadPanel::getNumRows()
{
    return (int) presets.size();
}

void PresetLoadPanel::paintRowBackground (juce::Graphics& g, int, int width, int height, bool selected)
{
    if (selected)
    {
        g.setColour (SELECTED_ROW_COLOUR);
        g.fillRect (0, 0, width - 4, height);
    }
    else if (width >= 25)
    {
        // The line starts 20 pixels in and stops 4 short of the right edge, so a row under 25
        // pixels has no room for it.
        g.setColour (SEPARATOR_COLOUR);
        g.fillRect (20, height - 1, width - 4 - 20, 1);
    }
}

void PresetLoadPanel::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    // The table may ask for a row beyond the list, and the first and last columns hold components
    // from refreshComponentForCell instead of text.
    if (! juce::isPositiveAndBelow (row, (int) presets.size()) || column < NAME || column > DATE)
        return;

    const auto& preset = presets[(size_t) row];
    g.setFont (LookAndFeel::montserrat (13.5f));
    g.setColour (TEXT_COLOUR);

    if (column == NAME)
        g.drawText (preset.name, 0, 0, width, height, juce::Justification::centredLeft, true);
    else if (column == BPM)
        g.drawText (juce::String (preset.bpm), 0, 0, 31, height, juce::Justification::centredRight, true);
    else
        g.drawText (preset.date, 0, 0, width, height, juce::Justification::centredLeft, true);
}

// The table passes in the component it has for the cell and owns whatever is returned, so each
// path either updates and returns existing or deletes it. Components are reused for other rows,
// which is why the toggle state and the handler are set anew on every call.
juce::Component* PresetLoadPanel::refreshComponentForCell (int row, int column, bool isRowSelected,
                                                           juce::Component* existing)
{
    if (column == PLAY)
    {
        auto* play = dynamic_cast<ToggleButton*> (existing);

        if (play == nullptr)
        {
            delete existing;
            play = new ToggleButton();
            play->image = image (resource::button_play_mini_png, resource::button_play_mini_pngSize);
        }

        play->setToggleState (core.sequencer.on.load() && isRowSelected, juce::dontSendNotification);
        // isRowSelected is captured as it stood at this refresh, because playAction has to know
        // whether the row was selected before the click.
        play->onClick = [this, row, isRowSelected] { playAction (row, isRowSelected); };
        return play;
    }

    if (column != ACTION || ! juce::isPositiveAndBelow (row, (int) presets.size()))
    {
        delete existing;
        return nullptr;
    }

    const auto& preset = presets[(size_t) row];

    if (preset.isFactory)
    {
        auto* like = dynamic_cast<ToggleButton*> (existing);

        if (like == nullptr)
        {
            delete existing;
            like = new ToggleButton();
            like->image = image (resource::button_like_png, resource::button_like_pngSize);
        }

        like->setToggleState (preset.isFavorite, juce::dontSendNotification);
        // The path is copied, since preset refers into presets, which can be refilled or reordered
        // before the click.
        like->onClick = [this, row, file = preset.file] { favoriteAction (row, file); };
        return like;
    }

    // A favourite toggle left by a factory row is no Button, so it is replaced here.
    auto* remove = dynamic_cast<Button*> (existing);

    if (remove == nullptr)
    {
        delete existing;
        remove = new Button();
        remove->image = image (resource::icon_delete_png, resource::icon_delete_pngSize);
    }

    remove->onClick = [this, file = preset.file] { deleteAction (file); };
    return remove;
}

void PresetLoadPanel::selectedRowsChanged (int lastRowSelected)
{
    // Clearing the selection reports -1 here, which leaves the loaded preset and the labels as
    // they are.
    if (! juce::isPositiveAndBelow (lastRowSelected, (int) presets.size()))
        return;

    const auto preset = presets[(size_t) lastRowSelected];

    if (! syncing)
        core.parameters.loadStateFromPreset (preset, core, apvts);

    showPreset (preset);
}

void PresetLoadPanel::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    // The header also announces, on a later pass of the message loop, the order the
    // constructor set; the rows have it already, and a new browser selects no row.
    if (newSortColumnId == sortedColumn && isForwards == sortedForwards)
        return;

    sortedColumn = newSortColumnId;
    sortedForwards = isForwards;
    // The table keeps its selection by row number, so after the reorder it could mark a different
    // preset; sync moves it back to the current one without loading.
    sortList();
    sync (false);
}

//==============================================================================
void PresetLoadPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* item = dynamic_cast<juce::TreeViewItem*> (source);
    auto* root = tree.getRootItem();

    if (item == nullptr || root == nullptr)
        return;

    // The depth of the item tells what was chosen: a child of the hidden root is a category, a
    // grandchild a sub-category. The third item under the factory presets gives filterList (0, 2);
    // the root itself has no parent and is ignored.
    if (auto* parent = item->getParentItem())
    {
        if (parent == root)
            filterList (item->getIndexInParent(), -1);
        else if (parent->getParentItem() == root)
            filterList (parent->getIndexInParent(), item->getIndexInParent());
    }
}

void PresetLoadPanel::filterList (int category, int subCategory)
{
    // Done while the old list is still in place; a row number kept past the copy could point at
    // another preset.
    table.deselectAllRows();

    const auto& parameters = core.parameters;
    presets = category == 1 ? parameters.favoritePresets
            : category == 2 ? parameters.userPresets
                            : parameters.factoryPresets;

    if (subCategory != -1)
    {
        const auto folder = juce::isPositiveAndBelow (subCategory, (int) parameters.factoryCategories.size())
                              ? parameters.factoryCategories[(size_t) subCategory]
                              : juce::String();

        // Keeps the presets whose path contains the folder name anywhere, with upper and lower
        // case distinct, so a match in another part of the path counts too.
        presets.erase (std::remove_if (presets.begin(), presets.end(),
                                       [&folder] (const Parameters::Preset& p) { return ! p.file.contains (folder); }),
                       presets.end());
    }

    sortList();
}

void PresetLoadPanel::sortList()
{
    const auto& header = table.getHeader();
    const int column = header.getSortColumnId();
    const bool forwards = header.isSortedForwards();

    // String::compare orders by code points, case-sensitively, a prefix first.
    auto compare = [column] (const Parameters::Preset& a, const Parameters::Preset& b)
    {
        if (column == BPM)
            return a.bpm < b.bpm ? -1 : (a.bpm > b.bpm ? 1 : 0);

        return column == NAME ? a.name.compare (b.name) : a.date.compare (b.date);
    };

    if (column >= NAME && column <= DATE)
        std::stable_sort (presets.begin(), presets.end(), [&] (const Parameters::Preset& a, const Parameters::Preset& b)
        {
            // Equal presets answer false in both directions, as a strict ordering must, and the
            // stable sort keeps their previous order: two presets at 120 bpm do not swap when the
            // direction is reversed.
            const int order = compare (a, b);
            return forwards ? order < 0 : order > 0;
        });

    table.updateContent();
    repaint();
}

void PresetLoadPanel::sync (bool selectCategory)
{
    // Raised for the whole body, since selectRow calls selectedRowsChanged before it returns, and
    // that would load the preset.
    syncing = true;
    const auto current = core.parameters.current;
    showPreset (current);

    if (selectCategory)
    {
        const int category = current.isFactory ? 0 : 2;

        if (auto* root = tree.getRootItem())
            if (auto* item = root->getSubItem (category))
                item->setSelected (true, true, juce::dontSendNotification);

        filterList (category, -1);
    }

    table.deselectAllRows();

    // Name and path must both match. If several rows do, each selectRow drops the previous
    // selection, so the last one stays marked; without a match no row is selected.
    for (int row = 0; row < (int) presets.size(); ++row)
        if (presets[(size_t) row].name == current.name && presets[(size_t) row].file == current.file)
            table.selectRow (row);

    syncing = false;
}

void PresetLoadPanel::showPreset (const Parameters::Preset& preset)
{
    nameLabel.setText (preset.name, juce::dontSendNotification);
    bpmLabel.setText (bpmText (preset), juce::dontSendNotification);
}

//==============================================================================
void PresetLoadPanel::playAction (int row, bool wasSelected)
{
    auto& sequencer = core.sequencer;

    // While playing, a click on the selected row stops the sequencer; a click on another row keeps
    // it running and only changes the preset, through selectRow below. Selecting a row that is
    // already selected does not load it again.
    if (sequencer.on.load())
    {
        if (wasSelected)
            sequencer.turnOff();
    }
    else
    {
        sequencer.turnOn (false);
    }

    table.selectRow (row);
}

void PresetLoadPanel::favoriteAction (int row, const juce::String& file)
{
    // The row is looked up again: the list may have been refiltered since the toggle was made.
    if (! juce::isPositiveAndBelow (row, (int) presets.size()) || presets[(size_t) row].file != file)
        return;

    auto& preset = presets[(size_t) row];
    preset.isFavorite = ! preset.isFavorite;
    const auto changed = preset;
    core.parameters.setFavorite (changed, changed.isFavorite);

    auto* root = tree.getRootItem();
    auto* favourites = root != nullptr ? root->getSubItem (1) : nullptr;

    // Only a removal while the favourites category itself is selected shortens the shown list, so
    // only then is it copied again, after setFavorite has run.
    if (favourites != nullptr && favourites->isSelected() && ! changed.isFavorite)
    {
        table.deselectAllRows();
        presets = core.parameters.favoritePresets;
        sortList();
    }
}

void PresetLoadPanel::deleteAction (const juce::String& file)
{
    VelmoraAudioProcessorEditor::confirmOverBackDrop (*this, "Are you sure you want to permanently delete this preset?", [this, file]
    {
        // A file that is already gone is still taken off the list; the result is not needed.
        core.parameters.deletePreset (file);
        // sync (false) would search the old copy, which still lists the deleted preset; true
        // copies the list again and switches to the current preset's category.
        sync (true);
    });
}
