/*
 * Lists the sample library in a table beside a folder tree, and loads, renames or deletes its
 * entries. A change of search text, instrument or folder ends in update, which copies the matching
 * entries into rows, from which the table fills its cells. A click on a name travels as the
 * Label's change message through changeListenerCallback to the table's selection, and
 * selectedRowsChanged then loads the file into the selected pad. closeAction flips the shared
 * sampleBrowserOpen flag before it calls update, because update does nothing while the flag is
 * off.
 */
#include "PadSamplePanel.h"

#include "LookAndFeel.h"
#include "FolderTreeViewItem.h"
#include "PluginEditor.h"
#include "TreeViewItem.h"
#include "engine/Constants.h"
#include "engine/Pad.h"

#include <Resources.h>

#include <mutex>

namespace
{
    // Table column ids must not be 0 in JUCE, so they start at 1.
    enum Column { OVERVIEW = 1, NAME, DELETE };

    constexpr int OPEN_Y = 148;   // the browser's top in the editor while open
    constexpr int SLIDE_MILLISECONDS = 150;

    const juce::Colour SELECTED_ROW_COLOUR { 0xff515257 };
    const juce::Colour ROW_COLOUR { 0xff292a2c };
    const juce::Colour ROW_LINE_COLOUR { 0xff1c1d1e };
    const juce::Colour WAVE_BACKGROUND_COLOUR { 0xff111213 };
    const juce::Colour WAVE_COLOUR { 0xff42b29e };
    const juce::Colour TEXT_COLOUR { 0xffb6b6bd };

    // The cache keys the decoded picture by its memory address, so repeated calls share one image
    // instead of decoding again.
    juce::Image image (const void* data, int size)
    {
        return juce::ImageCache::getFromMemory (data, size);
    }
}

//==============================================================================
PadSamplePanel::Label::~Label() = default;

void PadSamplePanel::Label::mouseDown (const juce::MouseEvent&)
{
    // The message is delivered later from the message loop, so the row is selected after this
    // mouse event has been handled.
    sendChangeMessage();
}

//==============================================================================
PadSamplePanel::PadSamplePanel (Core& engine)
    : core (engine),
      background (image (resource::panel_sample_png, resource::panel_sample_pngSize))
{
    addAndMakeVisible (titleLabel);
    titleLabel.setFont (LookAndFeel::montserrat (13.5f));
    titleLabel.setText ("Sample Browser", juce::dontSendNotification);

    addAndMakeVisible (searchEditor);
    searchEditor.setIndents (15, 3);
    searchEditor.onTextChange = [this] { update(); };

    addAndMakeVisible (searchIcon);
    searchIcon.setImage (image (resource::icon_search_png, resource::icon_search_pngSize));

    addAndMakeVisible (instrumentLabel);
    instrumentLabel.setFont (LookAndFeel::montserrat (13.5f));
    instrumentLabel.setText ("Instrument", juce::dontSendNotification);

    // Item ids must not be 0 either. "All" sits at index 0 and instrument n at index n + 1, an
    // offset that passesFilters relies on.
    instrumentBox.addItem ("All", 1);
    instrumentBox.addItemList (Pad::INSTRUMENT_NAMES, 2);
    // The notification is asynchronous, so it arrives after onChange has been set below and causes
    // a first update once the constructor is done.
    instrumentBox.setSelectedItemIndex (0, juce::sendNotificationAsync);
    instrumentBox.onChange = [this] { update(); };
    addAndMakeVisible (instrumentBox);

    closeButton.image = image (resource::icon_collapse_small_png, resource::icon_collapse_small_pngSize);
    closeButton.onClick = [this] { closeAction(); };
    addAndMakeVisible (closeButton);

    addAndMakeVisible (tree);
    tree.setDefaultOpenness (true);
    // A TreeView does not own its root item, so the destructor has to delete it; sub-items belong
    // to their parent item.
    auto* root = new TreeViewItem ({}, this);
    tree.setRootItem (root);
    tree.setRootItemVisible (false);
    auto* userSamples = new FolderTreeViewItem ("User Samples", velmora::USER_SAMPLE_DIRECTORY, this);
    root->addSubItem (userSamples);
    userSamples->setSelected (true, true, juce::sendNotification);

    // One item per folder, in the order of sampleFolders: selectedFolderPath uses an item's
    // position among its siblings as the index into that list.
    for (auto& folder : core.parameters.sampleFolders)
        userSamples->addSubItem (new TreeViewItem (folder.getFileName(), this));

    addAndMakeVisible (table);
    table.setHeaderHeight (0);
    auto& header = table.getHeader();
    const int columnFlags = juce::TableHeaderComponent::visible;
    // The widths add up to 54 + 171 + 24 = 249 pixels, which with the 5 pixel scroll bar fills the
    // table's 254.
    header.addColumn ({}, OVERVIEW, 54, 30, -1, columnFlags);
    header.addColumn ({}, NAME, 171, 30, -1, columnFlags);
    header.addColumn ({}, DELETE, 24, 30, -1, columnFlags);
    table.setRowHeight (37);
    table.getViewport()->setScrollBarThickness (5);
    table.setModel (this);

    setSize (410, 334);
}

PadSamplePanel::~PadSamplePanel()
{
    removeAllChildren();

    // Members are destroyed after this body, so the tree still exists while its items are deleted.
    TreeViewItem::deleteRootOf (tree);
}

//==============================================================================
void PadSamplePanel::paint (juce::Graphics& g)
{
    g.drawImage (background, getLocalBounds().toFloat());

    // The test looks at the whole library and not at rows, so a search without hits leaves the
    // list blank instead of showing this hint.
    if (core.parameters.samples.empty())
    {
        g.setFont (LookAndFeel::montserrat (16.0f));
        g.setColour (TEXT_COLOUR);
        g.drawText ("Your favorite samples appear here", 156, 41, 254, 283, juce::Justification::centred, true);
    }
}

void PadSamplePanel::resized()
{
    titleLabel.setBounds (8, 10, 103, 22);
    searchEditor.setBounds (111, 10, 97, 22);
    searchIcon.setBounds (117, 17, 8, 8);
    instrumentLabel.setBounds (210, 10, 75, 22);
    instrumentBox.setBounds (285, 10, 93, 22);
    closeButton.setBounds (383, 11, 20, 22);
    tree.setBounds (5, 46, 148, 284);
    table.setBounds (156, 42, 254, 292);
}

//==============================================================================
int PadSamplePanel::getNumRows()
{
    return (int) rows.size();
}

void PadSamplePanel::paintRowBackground (juce::Graphics& g, int, int width, int height, bool selected)
{
    g.setColour (selected ? SELECTED_ROW_COLOUR : ROW_COLOUR);
    g.fillRect (1, 0, width - 1, height);

    if (width >= 1)
    {
        g.setColour (ROW_LINE_COLOUR);
        g.fillRect (0, height - 1, width, 1);
    }
}

void PadSamplePanel::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    // The other two columns hold real components from refreshComponentForCell, so only the
    // overview is painted here.
    if (column != OVERVIEW || ! juce::isPositiveAndBelow (row, (int) rows.size()))
        return;

    g.setColour (WAVE_BACKGROUND_COLOUR);
    g.fillRect (3, 2, width - 5, height - 5);

    const auto& overview = rows[(size_t) row].rms;
    // Half the height available to the bars. In a 37 pixel row it is 17, so a value of 0.5 gives
    // top 10.5 and bottom 27.5, centred on 19. A value of 0 makes both ends equal and draws
    // nothing.
    const float span = (float) (height - 3) / 2.0f;
    g.setColour (WAVE_COLOUR);

    // One value per pixel: a 54 pixel column shows at most 49 of them, and a shorter overview
    // leaves the rest of the background empty.
    for (int i = 0; i < width - 5 && i < (int) overview.size(); ++i)
    {
        const float e = overview[(size_t) i];
        const float top = (1.0f - e) * span + 2.0f;
        const float bottom = (1.0f + e) * span + 2.0f;

        if (top < bottom)
            g.fillRect ((float) (i + 3), top, 1.0f, bottom - top);
    }
}

// The table owns what is returned and hands it back as existing, possibly for another row. A
// component of the right class is therefore reused with its row, text and callback set anew, and
// one of another class is deleted here before it is replaced.
juce::Component* PadSamplePanel::refreshComponentForCell (int row, int column, bool, juce::Component* existing)
{
    if (column == NAME)
    {
        auto* label = dynamic_cast<Label*> (existing);

        if (label == nullptr)
        {
            delete existing;
            label = new Label();
            label->addChangeListener (this);
            label->setFont (LookAndFeel::montserrat (13.5f));
            // A single click does not edit, a double click does, and losing the focus keeps the
            // typed text, which then counts as a rename.
            label->setEditable (false, true, false);
            label->onEditorShow = [label]
            {
                if (auto* editor = label->getCurrentTextEditor())
                    editor->setJustification (juce::Justification::centredLeft);
            };
            label->setHelpText ("Double-click to edit name");
        }

        label->row = row;
        // Without a notification, since a refresh must not run onTextChange and rename a file.
        label->setText (juce::isPositiveAndBelow (row, (int) rows.size())
                          ? rows[(size_t) row].file.getFileNameWithoutExtension() : juce::String(),
                        juce::dontSendNotification);
        label->onTextChange = [this, label] { renameAction (*label); };
        return label;
    }

    if (column == DELETE)
    {
        auto* remove = dynamic_cast<Button*> (existing);

        if (remove == nullptr)
        {
            delete existing;
            remove = new Button();
            remove->image = image (resource::icon_delete_png, resource::icon_delete_pngSize);
        }

        // The row's file as it is at the click: a rename since the refresh moved it.
        remove->onClick = [this, row]
        {
            // The row is checked at the click because update may have shortened the list since the
            // button was bound.
            if (juce::isPositiveAndBelow (row, (int) rows.size()))
                deleteAction (rows[(size_t) row].file);
        };
        return remove;
    }

    delete existing;
    return nullptr;
}

void PadSamplePanel::selectedRowsChanged (int lastRowSelected)
{
    auto& parameters = core.parameters;

    // Clearing the selection, as update does, reports row -1 and ends here, so refiltering loads
    // nothing into the pad.
    if (! juce::isPositiveAndBelow (lastRowSelected, (int) rows.size())
        || ! juce::isPositiveAndBelow (parameters.selectedPad, (int) core.pads.size()))
        return;

    Parameters::loadSample (*core.pads[(size_t) parameters.selectedPad], rows[(size_t) lastRowSelected].file);
}

void PadSamplePanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Selecting the row triggers selectedRowsChanged, which does the loading. The first flag stops
    // the list from scrolling under the mouse.
    if (auto* label = dynamic_cast<Label*> (source))
        table.selectRow (label->row, true, false);
    else
        update();
}

//==============================================================================
void PadSamplePanel::update()
{
    auto& parameters = core.parameters;

    if (! parameters.sampleBrowserOpen)
        return;

    rows.clear();

    // The folder and the search words are worked out before the lock is taken, so that it is held
    // just for the filtering and copying.
    const auto folder = selectedFolderPath();
    auto tokens = juce::StringArray::fromTokens (searchEditor.getText(), " \n\r\t", {});
    tokens.removeEmptyStrings (true);

    {
        std::lock_guard<std::mutex> guard (parameters.libraryLock);

        for (auto& entry : parameters.samples)
            if (passesFilters (entry, tokens, folder))
                rows.push_back (entry);
    }

    // Row numbers now refer to different entries, so the old selection is dropped before the table
    // reads the new row count.
    table.deselectAllRows();
    table.updateContent();
    // Repaints the panel as well, because the empty-library hint is drawn by paint and not by the
    // table.
    repaint();
}

juce::String PadSamplePanel::selectedFolderPath()
{
    auto* item = tree.getSelectedItem (0);

    if (item == nullptr)
        return {};

    // The top item stands for the whole user directory. It has to be recognised before the index
    // lookup, since its own position says nothing about sampleFolders.
    if (dynamic_cast<FolderTreeViewItem*> (item) != nullptr)
        return velmora::USER_SAMPLE_DIRECTORY.getFullPathName();

    const auto& folders = core.parameters.sampleFolders;
    const int index = item->getIndexInParent();
    // The tree is filled once, in the constructor, so the index is checked against the current
    // length of the list.
    return juce::isPositiveAndBelow (index, folders.size()) ? folders[index].getFullPathName() : juce::String();
}

bool PadSamplePanel::passesFilters (const Parameters::Sample& entry, const juce::StringArray& tokens,
                                    const juce::String& folder)
{
    const auto name = entry.file.getFileNameWithoutExtension();

    // Every word has to occur in the name, in any order and ignoring case: "snare deep" finds
    // "Deep Snare 2" but not "Snare 2".
    for (auto& token : tokens)
        if (! name.containsIgnoreCase (token))
            return false;

    // A stored instrument or the instrument's name in the file name lets an entry through.
    const int instrument = instrumentBox.getSelectedItemIndex();

    // The + 1 skips "All": an entry with stored instrument 2 matches box index 3. If the numbers
    // differ, the chosen instrument's name in the file name is enough.
    if (instrument != 0 && instrument != entry.instrument + 1 && ! name.containsIgnoreCase (instrumentBox.getText()))
        return false;

    // A plain substring test: a sub-folder also lists its own sub-folders and siblings whose names begin with its name.
    return entry.file.getFullPathName().contains (folder);
}

//==============================================================================
void PadSamplePanel::renameAction (Label& label)
{
    const int row = label.row;

    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return;

    auto& entry = rows[(size_t) row];
    // A copy, because entry.file is overwritten below while the old folder is still needed.
    const auto oldFile = entry.file;

    if (core.parameters.renameSample (oldFile, label.getText()))
    {
        // The library entry moved with the file; the copy here follows it.
        entry.file = oldFile.getParentDirectory().getChildFile (
            juce::File::createLegalFileName (label.getText().trim()) + ".sample");
    }
    else
    {
        VelmoraAudioProcessorEditor::tellOverBackDrop (*this, "File name already exists or cannot be empty");
    }

    // Shows the name the row really has: the old one after a refusal, or the cleaned one after a
    // success, so " Snare? " becomes "Snare". No notification is sent, as that would start another
    // rename.
    label.setText (entry.file.getFileNameWithoutExtension(), juce::dontSendNotification);
}

void PadSamplePanel::deleteAction (const juce::File& file)
{
    // The file is captured by value: the argument refers to an element of rows, and update clears
    // that vector.
    VelmoraAudioProcessorEditor::confirmOverBackDrop (*this, "Are you sure you want to permanently delete this sample?", [this, file]
    {
        // A file that is already gone is still taken out of the library.
        core.parameters.deleteSample (file);
        update();
    });
}

void PadSamplePanel::closeAction()
{
    auto& parameters = core.parameters;
    const bool wasOpen = parameters.sampleBrowserOpen;
    parameters.sampleBrowserOpen = ! wasOpen;

    if (auto* editor = findParentComponentOfClass<VelmoraAudioProcessorEditor>())
    {
        // The panel keeps to the editor's right edge and slides vertically, up to OPEN_Y when
        // opening and to just below the window when closing.
        const juce::Rectangle<int> target (editor->getWidth() - getWidth(),
                                           wasOpen ? editor->getHeight() : OPEN_Y,
                                           getWidth(), getHeight());
        editor->animator.animateComponent (this, target, 1.0f, SLIDE_MILLISECONDS, false, 1.0, 1.0);
    }

    // When opening, this fills the list with whatever changed in the library meanwhile; when
    // closing, it returns at once.
    update();
}
