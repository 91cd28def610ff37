/*
 * Drives the sample browser as a user would, by searching, choosing folders, renaming, deleting
 * and clicking rows, and compares its rows with the files on disk, the engine's library and the
 * pads. The first fixture saves samples through the engine, builds a panel on the same processor
 * and reads its rows and cells directly. Much of the panel's work is finished by the message loop,
 * so the tests pump messages or wait before they check. The last test uses the editor's own panel
 * to cover the slide and the backdrop.
 */
#include "EditorFixture.h"
#include "PadSamples.h"
#include "ProcessorFixture.h"

#include "engine/Constants.h"
#include "ui/Button.h"
#include "ui/PadSamplePanel.h"
#include "ui/TreeViewItem.h"

#include <gtest/gtest.h>

namespace juce
{
    // googletest finds this through argument-dependent lookup, so it has to sit in the namespace
    // of StringArray. A failed comparison of names then prints as { a, b }.
    void PrintTo (const StringArray& strings, std::ostream* out)
    {
        *out << "{ " << strings.joinIntoString (", ").toStdString() << " }";
    }
}

namespace
{
    // JUCE table column ids must not be 0, hence the start at 1; NAME is 2 and DELETE is 3.
    enum Column { OVERVIEW = 1, NAME, DELETE };

    // Indexes into Pad::INSTRUMENT_NAMES (checked by the layout test).
    constexpr int KICK = 0;
    constexpr int SNARE = 1;
    constexpr int CLAP = 4;

    // Null when nothing is modal, and also when the modal component is not an alert window.
    juce::AlertWindow* modalAlert()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    /** Waits for the alert window, checks its buttons, answers it and lets its callback run. */
    void answerAlert (int numButtons, int result)
    {
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_TRUE (waitUntil ([] { return modalAlert() != nullptr; }, 5000));
        EXPECT_EQ (modalAlert()->getNumButtons(), numButtons);
        // The result stands for the button: in the two-button delete question, 0 keeps the sample
        // and 1 deletes it.
        modalAlert()->exitModalState (result);
        ASSERT_TRUE (waitUntil ([] { return modalAlert() == nullptr; }, 5000));
        // JUCE delivers the result from a later message, so the window can stop being modal before
        // its callback has run. This pump closes that gap.
        pumpMessages();
    }

    // Builds a single, undragged press at the component's origin with no modifiers. It is meant to
    // be passed straight to a mouseDown handler, so no real pointer is involved.
    juce::MouseEvent mouseDownOn (juce::Component& component)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &component, &component, now, {}, now, 1, false };
    }
}

/** A processor whose sample library holds samples written by the engine; the browser stands alone. */
class SampleBrowser : public ProcessorFixture
{
protected:
    // The panel was built on *processor, so it has to go before the base fixture's teardown, after
    // which the processor may no longer exist.
    void TearDown() override
    {
        panel.reset();
        ProcessorFixture::TearDown();
    }

    Parameters& parameters() { return processor->parameters; }

    /** Saves pad 1 as a sample of that instrument under that name; returns its file. */
    juce::File saveSample (int instrument, const juce::String& name)
    {
        // Pad 0 is the source of every sample saved here and keeps the last instrument given.
        // Tests that watch a pad load a sample therefore use pad 3.
        auto& pad = processor->getPad (0);
        pad.instrument = instrument;
        PadSamples::makeLive (pad, PadSamples::hit());
        EXPECT_TRUE (parameters().saveSample (pad));
        // The newest sample stands at the front of the library. Saving takes no name, so the
        // rename follows, and the front is read again below because the first path is then out of
        // date.
        const auto file = parameters().samples.front().file;
        EXPECT_TRUE (parameters().renameSample (file, name));
        return parameters().samples.front().file;
    }

    /** Starts the program again in the same home: the library and its folders are listed anew. */
    void restart()
    {
        // Reset comes first because a plain assignment would build the new processor while the old
        // one was still alive. Call this before makePanel, which hands the panel whichever
        // processor exists at that moment.
        processor.reset();
        processor = std::make_unique<VelmoraAudioProcessor>();
    }

    /** An open browser, as the pad panel's browse button leaves it. */
    PadSamplePanel& makePanel()
    {
        // The open flag must be set before update(), which leaves the list as it is while the
        // browser is closed.
        panel = std::make_unique<PadSamplePanel> (*processor);
        parameters().sampleBrowserOpen = true;
        panel->update();
        pumpMessages();
        return *panel;
    }

    // Reads the panel's rows in display order, not the text of the table's cells. File extensions
    // are dropped.
    juce::StringArray listed()
    {
        juce::StringArray names;

        for (auto& row : panel->rows)
            names.add (row.file.getFileNameWithoutExtension());

        return names;
    }

    // Null if the row has no cell on screen or the cell is of another type. Tests ask for the
    // label anew after a change, since a table refresh may replace its cells.
    PadSamplePanel::Label* nameLabel (int row)
    {
        return dynamic_cast<PadSamplePanel::Label*> (panel->table.getCellComponent (NAME, row));
    }

    /** Edits a row's name as a double-click, typing and return would. */
    void editName (int row, const juce::String& text)
    {
        auto* label = nameLabel (row);
        ASSERT_NE (label, nullptr);
        label->showEditor();
        ASSERT_NE (label->getCurrentTextEditor(), nullptr);
        label->getCurrentTextEditor()->setText (text, false);
        // False keeps the typed text, as return does; true would throw it away, as escape does.
        label->hideEditor (false);
    }

    /** The browser's own painting, without its children. */
    juce::Image paintedPanel()
    {
        // The image starts out cleared, so pixels that paint() leaves alone are equal in any two
        // pictures.
        juce::Image image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
        juce::Graphics g (image);
        panel->paint (g);
        return image;
    }

    // Null until makePanel; listed, nameLabel, editName and paintedPanel all need it set.
    std::unique_ptr<PadSamplePanel> panel;
};

TEST_F (SampleBrowser, LaysOutItsChildren)
{
    auto& browser = makePanel();

    // Bounds are relative to the panel. The table reaches its right and bottom edges, 156 + 254 =
    // 410 and 42 + 292 = 334, and the search icon lies inside the search field.
    const std::pair<juce::Component*, juce::Rectangle<int>> cases[] = {
        { &browser.titleLabel,      { 8, 10, 103, 22 } },
        { &browser.searchEditor,    { 111, 10, 97, 22 } },
        { &browser.searchIcon,      { 117, 17, 8, 8 } },
        { &browser.instrumentLabel, { 210, 10, 75, 22 } },
        { &browser.instrumentBox,   { 285, 10, 93, 22 } },
        { &browser.closeButton,     { 383, 11, 20, 22 } },
        { &browser.tree,            { 5, 46, 148, 284 } },
        { &browser.table,           { 156, 42, 254, 292 } },
    };

    EXPECT_EQ (browser.getBounds(), juce::Rectangle<int> (0, 0, 410, 334));

    for (auto& [child, bounds] : cases)
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();

    // "All" takes index 0, so each instrument stands one place after its own index: CLAP, 4, is
    // item 5. With 15 items, index 14 is the last.
    EXPECT_EQ (browser.instrumentBox.getNumItems(), 15);
    EXPECT_EQ (browser.instrumentBox.getText(), "All");
    EXPECT_EQ (browser.instrumentBox.getItemText (14), "Imported");
    EXPECT_EQ (browser.instrumentBox.getItemText (KICK + 1), "Kick");
    EXPECT_EQ (browser.instrumentBox.getItemText (SNARE + 1), "Snare");
    EXPECT_EQ (browser.instrumentBox.getItemText (CLAP + 1), "Clap");
}

TEST_F (SampleBrowser, FiltersBySearchWordsAndInstrument)
{
    // The list shows the newest sample first, so the expected names run in the reverse of this
    // order.
    saveSample (KICK, "Deep Kick One");
    saveSample (KICK, "bright");
    saveSample (SNARE, "Deep Snare");
    // Stored as a clap but named after a snare, so the Snare filter can find it only by its name.
    // "Body" below is the opposite case, found only by its stored instrument.
    saveSample (CLAP, "snare layer");
    saveSample (SNARE, "Body");
    auto& browser = makePanel();

    struct Case { const char* search; const char* instrument; juce::StringArray expected; };

    // Words match in any order and case, and all of them must occur: "kick DEEP" finds "Deep Kick
    // One", while "deep nothing" finds no sample. A search of blanks counts as no search.
    const Case cases[] = {
        { "",            "All",   { "Body", "snare layer", "Deep Snare", "bright", "Deep Kick One" } },
        { " \t ",        "All",   { "Body", "snare layer", "Deep Snare", "bright", "Deep Kick One" } },
        { "kick DEEP",   "All",   { "Deep Kick One" } },
        { "deep",        "All",   { "Deep Snare", "Deep Kick One" } },
        { "deep nothing", "All",  {} },
        // The stored instrument or the instrument's name in the file name.
        { "",            "Snare", { "Body", "snare layer", "Deep Snare" } },
        { "",            "Kick",  { "bright", "Deep Kick One" } },
        { "deep",        "Snare", { "Deep Snare" } },
        { "",            "Tom",   {} },
    };

    for (auto& c : cases)
    {
        // Both filters are set in every round because the browser still holds those of the case
        // before.
        browser.instrumentBox.setText (c.instrument, juce::sendNotificationSync);
        browser.searchEditor.setText (c.search, true);
        pumpMessages();
        EXPECT_EQ (listed(), c.expected) << "search \"" << c.search << "\", instrument " << c.instrument;
        // Selecting a row loads its sample into a pad, so filtering must not leave a selection
        // behind.
        EXPECT_EQ (browser.table.getNumSelectedRows(), 0);
    }
}

TEST_F (SampleBrowser, FolderItemsListPathsThatContainTheirFolder)
{
    const auto root = velmora::USER_SAMPLE_DIRECTORY;

    saveSample (KICK, "top");
    const std::pair<const char*, const char*> filed[] = {
        { "Drums", "drum" }, { "Drums/Deep", "deep drum" }, { "Drums Extra", "extra" }, { "Loops", "loop" }
    };

    for (auto& [folder, name] : filed)
    {
        const auto file = saveSample (KICK, name);
        const auto target = root.getChildFile (folder);
        ASSERT_TRUE (target.createDirectory());
        ASSERT_TRUE (file.moveFileTo (target.getChildFile (file.getFileName())));
    }

    // The files were moved directly on disk, so the running library still holds their old paths.
    restart();
    auto& browser = makePanel();
    auto* userSamples = browser.tree.getRootItem()->getSubItem (0);
    // Drums, Drums Extra and Loops; Drums/Deep belongs below Drums and is not counted here.
    ASSERT_EQ (userSamples->getNumSubItems(), 3);
    std::map<juce::String, juce::TreeViewItem*> items;

    for (int i = 0; i < userSamples->getNumSubItems(); ++i)
        items[dynamic_cast<TreeViewItem*> (userSamples->getSubItem (i))->text] = userSamples->getSubItem (i);

    // After a restart the order no longer follows from the order of saving, so the names are
    // sorted before they are compared.
    auto listedSorted = [this] { auto names = listed(); names.sort (false); return names; };

    ASSERT_TRUE (userSamples->isSelected());
    EXPECT_EQ (listedSorted(), juce::StringArray ({ "deep drum", "drum", "extra", "loop", "top" }));

    ASSERT_EQ (items.count ("Drums"), 1u);
    // The second argument deselects the other items, so one folder at a time decides the list.
    items["Drums"]->setSelected (true, true, juce::sendNotification);
    pumpMessages();
    // The match is on the text of the path: that of "extra" contains ".../Drums" because its
    // folder is "Drums Extra", so it is listed beside the nested "deep drum". "loop" and "top" are
    // not.
    EXPECT_EQ (listedSorted(), juce::StringArray ({ "deep drum", "drum", "extra" }));

    items["Loops"]->setSelected (true, true, juce::sendNotification);
    pumpMessages();
    EXPECT_EQ (listedSorted(), juce::StringArray ({ "loop" }));

    userSamples->setSelected (true, true, juce::sendNotification);
    pumpMessages();
    EXPECT_EQ (listed().size(), 5);
}

TEST_F (SampleBrowser, RefusedRenameShowsTheMessageAndKeepsTheName)
{
    const auto taken = saveSample (KICK, "taken");
    const auto mine = saveSample (KICK, "mine");
    auto& browser = makePanel();
    ASSERT_EQ (listed(), juce::StringArray ({ "mine", "taken" }));

    // A name already in use, an empty one and one of blanks only: each brings up an alert with a
    // single button, and the row, the file and the label must stay as they were.
    for (auto* text : { "taken", "", "   " })
    {
        editName (0, text);
        answerAlert (1, 0);
        EXPECT_EQ (nameLabel (0)->getText(), "mine") << "renamed to \"" << text << "\"";
        EXPECT_TRUE (mine.existsAsFile());
        EXPECT_EQ (browser.rows[0].file, mine);
    }

    EXPECT_TRUE (taken.existsAsFile());

    // A slash cannot stand in a file name: it is dropped before the move.
    editName (0, " new/name ");
    EXPECT_EQ (modalAlert(), nullptr);
    // The outer spaces are dropped along with the slash, so " new/name " becomes "newname".
    const auto renamed = mine.getSiblingFile ("newname.sample");
    EXPECT_TRUE (renamed.existsAsFile());
    EXPECT_FALSE (mine.exists());
    // Row and library must both take over the new path, or a later delete or load would reach for
    // a file that has moved.
    EXPECT_EQ (browser.rows[0].file, renamed);
    EXPECT_EQ (parameters().samples.front().file, renamed);
    EXPECT_EQ (nameLabel (0)->getText(), "newname");
}

TEST_F (SampleBrowser, DeleteAsksFirstAndCancelKeepsTheSample)
{
    const auto keep = saveSample (KICK, "keep");
    const auto doomed = saveSample (SNARE, "doomed");
    auto& browser = makePanel();
    ASSERT_EQ (listed(), juce::StringArray ({ "doomed", "keep" }));
    auto* remove = dynamic_cast<Button*> (browser.table.getCellComponent (DELETE, 0));
    ASSERT_NE (remove, nullptr);

    // triggerClick only posts the click, so the question appears later; answerAlert waits for it.
    remove->triggerClick();
    answerAlert (2, 0);
    EXPECT_TRUE (doomed.existsAsFile());
    EXPECT_EQ (listed(), juce::StringArray ({ "doomed", "keep" }));

    // The same button serves again because cancelling left the row in place.
    remove->triggerClick();
    answerAlert (2, 1);
    EXPECT_FALSE (doomed.exists());
    EXPECT_EQ (listed(), juce::StringArray ({ "keep" }));
    EXPECT_EQ (parameters().samples.size(), 1u);
    EXPECT_TRUE (keep.existsAsFile());
}

TEST_F (SampleBrowser, DeleteAfterRenameDeletesTheRenamedFileAndThePadsForgetIt)
{
    const auto original = saveSample (KICK, "original");
    auto& browser = makePanel();
    auto& pad = processor->getPad (3);
    // Has to be set before the row is selected, since the sample goes into the pad that is
    // selected at that moment.
    parameters().selectedPad = 3;
    browser.table.selectRow (0);
    ASSERT_EQ (pad.sampleFile, original.getFullPathName());

    editName (0, "renamed");
    const auto renamed = original.getSiblingFile ("renamed.sample");
    ASSERT_TRUE (renamed.existsAsFile());
    EXPECT_EQ (pad.sampleFile, renamed.getFullPathName()) << "the pad's library file follows the rename";

    // Fetched after the rename, as the refresh may have given the row a new button.
    auto* remove = dynamic_cast<Button*> (browser.table.getCellComponent (DELETE, 0));
    ASSERT_NE (remove, nullptr);
    remove->triggerClick();
    answerAlert (2, 1);

    EXPECT_FALSE (renamed.exists()) << "the row's current file is deleted";
    EXPECT_TRUE (listed().isEmpty());
    EXPECT_TRUE (parameters().samples.empty());
    EXPECT_TRUE (pad.sampleFile.isEmpty()) << "no pad names a file that is gone";
}

TEST_F (SampleBrowser, ClickedRowLoadsIntoTheSelectedPadOnce)
{
    const auto first = saveSample (KICK, "first");
    const auto second = saveSample (SNARE, "second");
    auto& browser = makePanel();
    auto& pad = processor->getPad (3);
    parameters().selectedPad = 3;
    ASSERT_EQ (listed(), juce::StringArray ({ "second", "first" }));

    // The newest sample is on top, so row 1 is "first" and row 0 is "second".
    browser.table.selectRow (1);
    EXPECT_EQ (pad.sampleFile, first.getFullPathName());
    EXPECT_EQ (pad.instrument, KICK);

    // The selected row again loads nothing.
    pad.sampleFile = {};
    // The path was emptied by hand as a marker: a second load would fill it in again.
    browser.table.selectRow (1);
    EXPECT_TRUE (pad.sampleFile.isEmpty());

    // A click on a name selects its row on the next turn of the message loop.
    auto* label = nameLabel (0);
    ASSERT_NE (label, nullptr);
    // The label covers its cell and receives the press in place of the table, so it has to see to
    // the selection itself.
    label->mouseDown (mouseDownOn (*label));
    ASSERT_TRUE (waitUntil ([&] { return browser.table.getSelectedRow() == 0; }, 5000));
    EXPECT_EQ (pad.sampleFile, second.getFullPathName());
    EXPECT_EQ (pad.instrument, SNARE);
}

TEST_F (SampleBrowser, ReopenedBrowserListsANewSampleFirst)
{
    saveSample (KICK, "old");
    auto& browser = makePanel();

    // One button both closes and opens the browser, depending on its state; the same click further
    // down opens it again.
    browser.closeButton.triggerClick();
    pumpMessages();
    ASSERT_FALSE (parameters().sampleBrowserOpen);

    // Starred in the pad panel while the browser is closed: the list stays as it was.
    auto& pad = processor->getPad (0);
    // Pad 0 still holds the live sound that saveSample gave it, so there is something to store.
    ASSERT_TRUE (parameters().saveSample (pad));
    browser.update();
    EXPECT_EQ (listed(), juce::StringArray ({ "old" }));

    browser.closeButton.triggerClick();
    pumpMessages();
    ASSERT_TRUE (parameters().sampleBrowserOpen);
    ASSERT_EQ (listed().size(), 2);
    // The new sample was not given a name by the test, so it is recognised by its file.
    EXPECT_EQ (browser.rows.front().file, parameters().samples.front().file);
    EXPECT_EQ (listed()[1], "old");
}

TEST_F (SampleBrowser, EmptyLibraryShowsItsText)
{
    const juce::Rectangle<int> textArea (156, 41, 254, 283);
    auto& browser = makePanel();
    // Painted while the library is still empty, so this picture holds the text; the one taken
    // below must not.
    const auto empty = paintedPanel();

    // A library whose every entry the filter hides shows no text.
    saveSample (KICK, "something");
    browser.searchEditor.setText ("nothing matches", true);
    pumpMessages();
    ASSERT_TRUE (browser.rows.empty());
    const auto hidden = paintedPanel();

    int differentInside = 0, differentOutside = 0;

    // Both pictures have the panel's size, so one pair of coordinates serves both. The conditional
    // yields the counter itself, which lets ++ raise the one chosen.
    for (int y = 0; y < empty.getHeight(); ++y)
        for (int x = 0; x < empty.getWidth(); ++x)
            if (empty.getPixelAt (x, y) != hidden.getPixelAt (x, y))
                ++(textArea.contains (x, y) ? differentInside : differentOutside);

    // More than 100 changed pixels stand for the text, whose exact number depends on how the font
    // is drawn. None may change outside its area, so the rest of the painting does not depend on
    // the library.
    EXPECT_GT (differentInside, 100);
    EXPECT_EQ (differentOutside, 0);
}

/** The browser in its window: the editor's slides and backdrop. */
class SampleBrowserInEditor : public EditorFixture {};

TEST_F (SampleBrowserInEditor, SlidesOpenAndClosedAndAsksOverTheBackdrop)
{
    auto& browser = editor->padSamplePanel;
    auto& parameters = processor->parameters;
    auto& pad = processor->getPad (0);
    PadSamples::makeLive (pad, PadSamples::hit());
    ASSERT_TRUE (parameters.saveSample (pad));
    ASSERT_FALSE (parameters.sampleBrowserOpen);
    // Closed, the panel waits at y 512. Opening changes only y, to 148, a slide of 364 pixels; x
    // stays 590.
    EXPECT_EQ (browser.getPosition(), juce::Point<int> (590, 512));

    browser.closeButton.triggerClick();
    pumpMessages();
    // The bounds are final only once the slide has ended.
    finishAnimations();
    EXPECT_TRUE (parameters.sampleBrowserOpen);
    EXPECT_EQ (browser.getBounds(), juce::Rectangle<int> (590, 148, 410, 334));
    ASSERT_EQ (browser.rows.size(), 1u);

    auto* remove = dynamic_cast<Button*> (browser.table.getCellComponent (DELETE, 0));
    ASSERT_NE (remove, nullptr);
    remove->triggerClick();
    ASSERT_NE (waitForModal(), nullptr);
    // The backdrop is shown only while the question is open; answering 0 hides it again and keeps
    // the row.
    EXPECT_TRUE (editor->backDrop.isVisible());
    answerModal (0);
    EXPECT_FALSE (editor->backDrop.isVisible());
    EXPECT_EQ (browser.rows.size(), 1u);

    browser.closeButton.triggerClick();
    pumpMessages();
    finishAnimations();
    EXPECT_FALSE (parameters.sampleBrowserOpen);
    EXPECT_EQ (browser.getBounds(), juce::Rectangle<int> (590, 512, 410, 334));
}
