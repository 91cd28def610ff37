/*
 * Works the preset browser through its own tree, table and buttons, then checks its lists and
 * labels, the processor's parameters and the files on disk. The fixture installs the factory
 * presets before the processor is set up, and each test then makes its panel. User presets are
 * mostly saved before that, and a sync with the current preset brings their rows into view. Clicks
 * act through the message queue, so the helpers pump messages before a result is read. The last
 * test repeats a deletion inside the whole editor, where a backdrop must appear behind the
 * question.
 */
#include "EditorFixture.h"
#include "ProcessorFixture.h"
#include "TestHome.h"

#include "engine/Constants.h"
#include "ui/Button.h"
#include "ui/PresetLoadPanel.h"
#include "ui/ToggleButton.h"
#include "ui/TreeViewItem.h"

#include <gtest/gtest.h>

namespace juce
{
    // GoogleTest finds this by the argument's namespace, so it must stand in juce for failed
    // comparisons to print the names.
    void PrintTo (const StringArray& strings, std::ostream* out)
    {
        *out << "{ " << strings.joinIntoString (", ").toStdString() << " }";
    }
}

namespace
{
    // The ids that the table gives its columns. They start at 1 because JUCE does not allow 0 as a
    // column id.
    enum Column { PLAY = 1, NAME, BPM, DATE, ACTION };

    // Keeps the order of the list, since the sorting tests compare order as well as content.
    juce::StringArray namesOf (const std::vector<Parameters::Preset>& presets)
    {
        juce::StringArray names;

        for (auto& preset : presets)
            names.add (preset.name);

        return names;
    }

    /** The one alert window that is modal at the moment, or null. */
    juce::AlertWindow* modalAlert()
    {
        // The cast gives null both when nothing is modal and when the modal component is something
        // other than an alert.
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    /** Waits for the confirmation box, answers it and lets its callback run. */
    void answerAlert (int result)
    {
        // A failed assertion here leaves only this helper; the calling test goes on and fails at
        // its own checks.
        ASSERT_TRUE (waitUntil ([] { return modalAlert() != nullptr; }, 5000));
        modalAlert()->exitModalState (result);
        ASSERT_TRUE (waitUntil ([] { return modalAlert() == nullptr; }, 5000));
        pumpMessages();
    }
}

/** A processor with the built factory presets installed; the browser stands alone, without an editor. */
class PresetBrowser : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        // The presets must be on disk before the base sets up the processor. If this fails,
        // GoogleTest skips the test's body.
        ASSERT_TRUE (TestHome::installFactoryPresets());
        ProcessorFixture::SetUp();
    }

    void TearDown() override
    {
        // The panel was built with references into the processor, so it has to go first.
        panel.reset();
        ProcessorFixture::TearDown();
    }

    Parameters& parameters() { return processor->parameters; }

    /** A browser as the editor makes it: built, synced, and its first messages delivered. */
    PresetLoadPanel& makePanel()
    {
        // A second call replaces the panel, after which references to the earlier one or to its
        // children are no longer valid.
        panel = std::make_unique<PresetLoadPanel> (*processor, processor->apvts);
        panel->sync (true);
        pumpMessages();
        return *panel;
    }

    /** Saves the kit as a new user preset with this name and tempo; it becomes current. */
    Parameters::Preset saveUserPreset (const juce::String& name, int bpm)
    {
        parameters().current.name = name;
        parameters().current.bpm = bpm;
        parameters().saveState (*processor, processor->apvts, true, true);
        // Returned by value, so the caller keeps this preset's file name even after another save
        // has changed current.
        return parameters().current;
    }

    // Index 0 is the factory presets, 1 the favourites and 2 the user presets. Needs a panel, so
    // makePanel comes first.
    juce::TreeViewItem& category (int index) { return *panel->tree.getRootItem()->getSubItem (index); }

    void chooseCategory (juce::TreeViewItem& item)
    {
        // The second argument deselects the other items, so exactly one category is chosen, as
        // with a plain mouse click.
        item.setSelected (true, true, juce::sendNotification);
        pumpMessages();
    }

    template <typename ComponentType>
    ComponentType* cell (int column, int row)
    {
        // Null also when the cell holds another type, which tests use to tell a delete button from
        // a favourite toggle.
        return dynamic_cast<ComponentType*> (panel->table.getCellComponent (column, row));
    }

    /** Clicks a cell's button and lets its action run. */
    void click (int column, int row)
    {
        // Cast to the common base class, so that both plain buttons and toggles can be clicked.
        auto* button = dynamic_cast<juce::Button*> (panel->table.getCellComponent (column, row));
        ASSERT_NE (button, nullptr);
        // Only posts the click; without the pumping that follows, the action would not have run
        // when the test looks.
        button->triggerClick();
        pumpMessages();
    }

    std::unique_ptr<PresetLoadPanel> panel;
};

TEST_F (PresetBrowser, LaysOutItsChildren)
{
    auto& browser = makePanel();

    // Bounds are relative to the browser. The tempo and name labels share their left edge, top and
    // height, so the name lies over the first 260 pixels of the tempo label.
    const std::pair<juce::Component*, juce::Rectangle<int>> cases[] = {
        { &browser.titleLabel,     { 0, 0, 979, 45 } },
        { &browser.collapseButton, { 950, 8, 13, 29 } },
        { &browser.tree,           { 4, 50, 175, 259 } },
        { &browser.table,          { 187, 50, 441, 255 } },
        { &browser.bpmLabel,       { 635, 47, 338, 48 } },
        { &browser.nameLabel,      { 635, 47, 260, 48 } },
        { &browser.preview,        { 639, 93, 330, 210 } },
    };

    EXPECT_EQ (browser.getBounds(), juce::Rectangle<int> (0, 0, 979, 314));

    for (auto& [child, bounds] : cases)
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();
}

TEST_F (PresetBrowser, SortsByCodePointsAndKeepsEqualKeysInOrder)
{
    saveUserPreset ("apple", 120);
    saveUserPreset ("Banana", 100);
    saveUserPreset ("cherry", 100);
    auto& browser = makePanel();
    auto& header = browser.table.getHeader();

    // Lists the user presets, the category with index 2.
    browser.filterList (2, -1);
    // Capital B is code 66 and small a is 97, so Banana comes before apple; a sort that ignores
    // case would put apple first.
    EXPECT_EQ (namesOf (browser.presets), juce::StringArray ({ "Banana", "apple", "cherry" }));

    // As a click on the header: sort by tempo, then reverse; equal tempos keep their order.
    header.setSortColumnId (BPM, true);
    // The header reports a new sort order by a message, so the list is unchanged until it is
    // delivered.
    pumpMessages();
    EXPECT_EQ (namesOf (browser.presets), juce::StringArray ({ "Banana", "cherry", "apple" }));

    header.setSortColumnId (BPM, false);
    pumpMessages();
    // Not a plain reversal: apple with 120 moves to the front, but Banana and cherry, both at 100,
    // stay in the order they had.
    EXPECT_EQ (namesOf (browser.presets), juce::StringArray ({ "apple", "Banana", "cherry" }));
}

TEST_F (PresetBrowser, SubFolderListsEveryPathThatContainsItsName)
{
    // "Hop" is part of "Hip Hop": choosing it lists both folders' presets.
    const auto factory = velmora::FACTORY_PRESET_DIRECTORY;
    ASSERT_TRUE (factory.getChildFile ("Hop").createDirectory());
    ASSERT_TRUE (factory.getChildFile ("Hip Hop/Boom Bap.velmora").copyFileTo (factory.getChildFile ("Hop/Short.velmora")));
    // The copied file is unknown to the parameters until they read the folder again, so this has
    // to come before the panel is made.
    parameters().refreshPresets (true);

    auto& browser = makePanel();
    auto& factoryItem = category (0);
    std::map<juce::String, juce::TreeViewItem*> folders;

    // Looks the folders up by their text, so the test does not depend on their order in the tree.
    for (int i = 0; i < factoryItem.getNumSubItems(); ++i)
        folders[dynamic_cast<TreeViewItem*> (factoryItem.getSubItem (i))->text] = factoryItem.getSubItem (i);

    // Checked before the lookups below, because operator[] on a map would quietly insert a null
    // item for a missing folder.
    ASSERT_EQ (folders.count ("Hop"), 1u);
    ASSERT_EQ (folders.count ("Hip Hop"), 1u);

    auto filesListed = [&browser]
    {
        juce::StringArray files;

        for (auto& preset : browser.presets)
            files.add (preset.file);

        // Sorted here, with case respected, so that only the set of files matters and not the
        // browser's own order.
        files.sort (false);
        return files;
    };

    chooseCategory (*folders["Hop"]);
    // The match is on part of the path: Hop is contained in Hip Hop/Trap Lab.velmora, while Hip
    // Hop is not contained in Hop/Short.velmora.
    EXPECT_EQ (filesListed(), juce::StringArray ({ "Hip Hop/Boom Bap.velmora", "Hip Hop/Trap Lab.velmora", "Hop/Short.velmora" }));

    chooseCategory (*folders["Hip Hop"]);
    EXPECT_EQ (filesListed(), juce::StringArray ({ "Hip Hop/Boom Bap.velmora", "Hip Hop/Trap Lab.velmora" }));

    chooseCategory (category (0));
    EXPECT_EQ (browser.presets.size(), parameters().factoryPresets.size());
}

TEST_F (PresetBrowser, UnmarkingAFavouriteRemovesItsRowOnlyUnderFavourites)
{
    auto& browser = makePanel();
    ASSERT_FALSE (browser.presets.empty());
    // A copy, because the clicks below may rebuild the list it comes from.
    const auto file = browser.presets[0].file;

    // For a factory row the action column holds the favourite toggle; for a user row it holds the
    // delete button.
    click (ACTION, 0);
    EXPECT_TRUE (browser.presets[0].isFavorite);
    ASSERT_EQ (parameters().favoritePresets.size(), 1u);
    EXPECT_EQ (velmora::FAVORITE_FILE.loadFileAsString(), file);

    // Under "Factory Presets" unmarking only clears the toggle.
    click (ACTION, 0);
    EXPECT_EQ (browser.presets[0].file, file);
    EXPECT_FALSE (browser.presets[0].isFavorite);
    EXPECT_FALSE (cell<ToggleButton> (ACTION, 0)->getToggleState());
    EXPECT_TRUE (parameters().favoritePresets.empty());

    click (ACTION, 0);
    // The preset was marked again just before, so the favourites list has exactly one row to
    // remove.
    chooseCategory (category (1));
    ASSERT_EQ (browser.presets.size(), 1u);
    EXPECT_TRUE (cell<ToggleButton> (ACTION, 0)->getToggleState());

    click (ACTION, 0);
    EXPECT_TRUE (browser.presets.empty());
    EXPECT_EQ (browser.table.getNumRows(), 0);
    EXPECT_EQ (velmora::FAVORITE_FILE.loadFileAsString(), "");
}

TEST_F (PresetBrowser, SyncAfterSavingAFactoryPresetSelectsTheNewUserRow)
{
    // A second user preset, so that sync has to find the right row and cannot succeed by taking
    // the only one.
    saveUserPreset ("Older", 90);
    auto& browser = makePanel();
    browser.filterList (0, -1);
    const auto defaultRow = std::find_if (browser.presets.begin(), browser.presets.end(),
                                          [] (const Parameters::Preset& p) { return p.file == "Default.velmora"; });
    ASSERT_NE (defaultRow, browser.presets.end());
    // Selecting the row loads the preset, which makes a factory preset the current one, as the
    // save below requires.
    browser.table.selectRow ((int) (defaultRow - browser.presets.begin()));
    ASSERT_TRUE (parameters().current.isFactory);
    chooseCategory (category (0));

    // Saving a factory preset writes a new user preset; the save action then syncs.
    parameters().current.name = "Mine";
    parameters().saveState (*processor, processor->apvts, true, false);
    browser.sync (true);

    // The factory category was chosen just before, so sync must move the selection in the tree as
    // well as in the table.
    EXPECT_TRUE (category (2).isSelected());
    EXPECT_FALSE (category (0).isSelected());
    ASSERT_EQ (browser.presets.size(), 2u);
    ASSERT_EQ (browser.table.getNumSelectedRows(), 1);
    // Table rows and the presets list share their index, so a row number can be used directly.
    const auto& selected = browser.presets[(size_t) browser.table.getSelectedRow()];
    EXPECT_EQ (selected.name, "Mine");
    EXPECT_EQ (selected.file, parameters().current.file);
    EXPECT_EQ (browser.nameLabel.getText(), "Mine");
    // Only the name was changed before saving; the tempo is the one that came with the Default
    // preset.
    EXPECT_EQ (browser.bpmLabel.getText(), "Bpm 120");
}

TEST_F (PresetBrowser, NewBrowserListsFactoryPresetsNoneSelectedWhateverTheCurrentPreset)
{
    ASSERT_EQ (parameters().current.file, "Default.velmora");

    for (bool currentIsFactory : { true, false })
    {
        SCOPED_TRACE (currentIsFactory ? "factory preset" : "user preset");

        // The second round starts with a user preset as the current one, and makePanel then
        // replaces the first round's browser.
        if (! currentIsFactory)
            saveUserPreset ("Mine", 97);

        const auto current = parameters().current;
        auto& browser = makePanel();

        EXPECT_TRUE (category (currentIsFactory ? 0 : 2).isSelected());
        // Even with the user category marked in the tree, the list of a new browser holds the
        // factory presets, so no row can stand for a current user preset.
        EXPECT_EQ (browser.presets.size(), parameters().factoryPresets.size());
        EXPECT_EQ (browser.table.getNumSelectedRows(), 0);
        EXPECT_EQ (browser.nameLabel.getText(), current.name);
        EXPECT_EQ (browser.bpmLabel.getText(), "Bpm " + juce::String (current.bpm));
    }
}

TEST_F (PresetBrowser, SelectingARowLoadsItsPresetOnce)
{
    saveUserPreset ("one", 100);
    saveUserPreset ("two", 140);
    auto& browser = makePanel();
    browser.sync (true);
    ASSERT_EQ (namesOf (browser.presets), juce::StringArray ({ "one", "two" }));
    // The preset saved last is the current one, so sync selects its row, here the second.
    EXPECT_EQ (browser.table.getSelectedRow(), 1);

    browser.table.selectRow (0);
    EXPECT_EQ (parameters().current.name, "one");
    EXPECT_EQ (parameters().current.bpm, 100);
    EXPECT_EQ (browser.bpmLabel.getText(), "Bpm 100");

    // The selected row again: nothing is reloaded.
    parameters().current.name = "edited";
    // The changed name serves as a marker: loading the preset again would set it back to one.
    browser.table.selectRow (0);
    EXPECT_EQ (parameters().current.name, "edited");
}

TEST_F (PresetBrowser, PlayTogglesStartSwitchAndStop)
{
    saveUserPreset ("one", 100);
    saveUserPreset ("two", 140);
    auto& browser = makePanel();
    browser.sync (true);
    auto& sequencer = processor->sequencer;
    // The clicks below depend on this start: row 0 is another row, and row 1 is the selected one.
    ASSERT_EQ (browser.table.getSelectedRow(), 1);
    ASSERT_FALSE (sequencer.on.load());

    // Another row's toggle while stopped: start and load that preset.
    click (PLAY, 0);
    EXPECT_TRUE (sequencer.on.load());
    EXPECT_EQ (browser.table.getSelectedRow(), 0);
    EXPECT_EQ (parameters().current.name, "one");
    // Both rows are checked, since starting one preset must also leave the other row's toggle off.
    EXPECT_TRUE (cell<ToggleButton> (PLAY, 0)->getToggleState());
    EXPECT_FALSE (cell<ToggleButton> (PLAY, 1)->getToggleState());

    // Another row's toggle while playing: switch preset and keep playing.
    click (PLAY, 1);
    EXPECT_TRUE (sequencer.on.load());
    EXPECT_EQ (parameters().current.name, "two");
    EXPECT_TRUE (cell<ToggleButton> (PLAY, 1)->getToggleState());
    EXPECT_FALSE (cell<ToggleButton> (PLAY, 0)->getToggleState());

    // The selected row's toggle: stop.
    click (PLAY, 1);
    // Stopping leaves the selection alone, so the preset stays loaded.
    EXPECT_FALSE (sequencer.on.load());
    EXPECT_EQ (browser.table.getSelectedRow(), 1);
}

TEST_F (PresetBrowser, DeleteAsksFirstAndCancelKeepsThePreset)
{
    // Saved first, so it is in row 0, and the copy keeps its file name after the second save.
    const auto doomed = saveUserPreset ("one", 100);
    saveUserPreset ("two", 140);
    auto& browser = makePanel();
    browser.sync (true);
    const auto file = velmora::USER_PRESET_DIRECTORY.getChildFile (doomed.file);
    ASSERT_TRUE (file.existsAsFile());
    // Under the user presets the action cell is a button and no toggle, which shows that a click
    // here deletes and does not mark a favourite.
    ASSERT_NE (cell<Button> (ACTION, 0), nullptr);
    EXPECT_EQ (cell<ToggleButton> (ACTION, 0), nullptr);

    click (ACTION, 0);
    // Result 0 means cancel: the file, the browser's row and the entry in the parameters must all
    // survive.
    answerAlert (0);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (browser.presets.size(), 2u);
    EXPECT_EQ (parameters().userPresets.size(), 2u);

    click (ACTION, 0);
    // Result 1 confirms, and then all three must be gone together.
    answerAlert (1);
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (namesOf (browser.presets), juce::StringArray ({ "two" }));
    EXPECT_EQ (parameters().userPresets.size(), 1u);
    // The remaining preset was the current one in row 1. It moves up to row 0 and must still be
    // selected there.
    EXPECT_EQ (browser.table.getSelectedRow(), 0);
}

TEST_F (PresetBrowser, EmptyUserFolderShowsAnEmptyTable)
{
    auto& browser = makePanel();
    // No user preset has been saved in this test, so the user category has nothing to list.
    chooseCategory (category (2));

    EXPECT_TRUE (browser.presets.empty());
    EXPECT_EQ (browser.table.getNumRows(), 0);
}

TEST_F (PresetBrowser, CollapseButtonSendsAChangeMessage)
{
    auto& browser = makePanel();
    // Listens from before the click, and exactly one message is expected for it.
    ChangeCounter counter (browser);

    browser.collapseButton.triggerClick();
    pumpMessages();

    EXPECT_EQ (counter.delivered(), 1);
}

/** The browser in its window: the confirmation covers the editor with its backdrop. */
class PresetBrowserInEditor : public EditorFixture {};

TEST_F (PresetBrowserInEditor, DeleteConfirmationShowsOverTheBackdrop)
{
    auto& parameters = processor->parameters;
    parameters.current.name = "doomed";
    parameters.saveState (*processor, processor->apvts, true, true);
    const auto file = velmora::USER_PRESET_DIRECTORY.getChildFile (parameters.current.file);
    auto& browser = editor->presetLoadPanel;
    pumpMessages();
    // The editor made its browser before this preset was saved, so it needs a sync to show the new
    // row.
    browser.sync (true);
    ASSERT_EQ (browser.presets.size(), 1u);

    auto* remove = dynamic_cast<Button*> (browser.table.getCellComponent (ACTION, 0));
    ASSERT_NE (remove, nullptr);
    remove->triggerClick();
    // The click is delivered later by a message, so the question is waited for rather than
    // expected at once.
    ASSERT_NE (waitForModal(), nullptr);
    EXPECT_TRUE (editor->backDrop.isVisible());

    answerModal (1);
    // The backdrop has to go with the question, or it would go on covering the editor.
    EXPECT_FALSE (editor->backDrop.isVisible());
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (browser.presets.empty());
}
