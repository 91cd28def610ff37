/*
 * Drives the pad panel through its real controls and checks the effect on the pad, the parameters
 * and the sample library. Most tests build a standalone panel beside a browser of their own, while
 * those that need a window around the panel build the whole editor and use the panel inside it.
 * Clicks, menu choices and change messages travel through the JUCE message queue, so a test acts,
 * pumps messages or waits for a condition, and then reads state. Pad state that the panel shows at
 * once is set before the panel is built. Tests that need real generation use a second fixture that
 * loads the networks first.
 */
#include "PadSamples.h"
#include "ProcessorFixture.h"
#include "TestHome.h"
#include "engine/Model.h"
#include "engine/StateCoding.h"
#include "ui/ExportCustomComponent.h"
#include "ui/PadPanel.h"
#include "ui/PadSamplePanel.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
    // Zero-based, so the same pad appears as "Pad 3" in the panel's label and as PAD3 in the
    // parameter names.
    constexpr int SHOWN_PAD = 2;

    /** Chooses an item of the instrument box as the framework does for a menu choice:
        the box opens (and numbers its genre items), the box takes the chosen item's
        number as its selection, then the item's own action runs. */
    void choose (SubComboBox& box, const juce::String& entry, const juce::String& genre = {})
    {
        // Opening the box numbers its genre items, so this must come before an item ID is read.
        // The menu is closed again at once, because the choice is made below without a mouse.
        box.showPopup();
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (10);

        const juce::PopupMenu::Item* chosen = nullptr;

        // The iterator stays on the top level; genres are reached through the submenu of the
        // matching entry. A genre asked of an entry without a submenu leaves chosen null.
        for (juce::PopupMenu::MenuItemIterator top (*box.getRootMenu()); top.next();)
        {
            auto& item = top.getItem();

            if (item.text != entry)
                continue;

            if (genre.isEmpty())
                chosen = &item;
            else if (item.subMenu != nullptr)
                for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                    if (sub.getItem().text == genre)
                        chosen = &sub.getItem();
        }

        // A fatal assertion in a helper returns from the helper alone. The test is marked as
        // failed, but its body runs on after the call.
        ASSERT_NE (chosen, nullptr) << entry << " " << genre;

        // ID and action are copied out of the item, so the queued callbacks do not depend on the
        // menu staying as it is.
        const int result = chosen->itemID;
        const auto action = chosen->action;
        // Posted before the action, and the queue keeps that order, so the selection has changed
        // by the time the action runs. The box is captured by reference and has to live until the
        // pumping below is done.
        juce::MessageManager::callAsync ([&box, result] { box.setSelectedId (result); });

        // Entries without an action of their own are chosen by the selection alone.
        if (action != nullptr)
            juce::MessageManager::callAsync (action);

        pumpMessages (20);
    }

    /** The modal component of a class, once it is up. */
    template <typename ComponentClass>
    ComponentClass* waitForModal()
    {
        // Reassigned on each poll: a modal component of another class gives null and the wait goes
        // on. On timeout the caller gets null and has to check for it.
        ComponentClass* found = nullptr;
        waitUntil ([&found]
        {
            found = dynamic_cast<ComponentClass*> (juce::Component::getCurrentlyModalComponent());
            return found != nullptr;
        }, 5000);
        return found;
    }

    // Walks the tree depth first and appends in child order, so the items come out in the order in
    // which the menu holds them. The list is added to, not cleared.
    void collectExportItems (juce::Component& parent, std::vector<ExportCustomComponent*>& items)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* item = dynamic_cast<ExportCustomComponent*> (child))
                items.push_back (item);

            collectExportItems (*child, items);
        }
    }

    // Searches subfolders too. Tests compare the count before and after an action, so samples that
    // are already in the folder do no harm.
    juce::Array<juce::File> sampleFiles()
    {
        return velmora::USER_SAMPLE_DIRECTORY.findChildFiles (juce::File::findFiles, true, "*.sample");
    }
}

// Gives each test a pad with a known sound, instrument 0, genre 0 and no library file. A test then
// picks a standalone panel or one inside an editor.
class PadPanelTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        // Needs the processor, which is there once the base SetUp has run.
        PadSamples::makeLive (pad(), PadSamples::hit());
        pad().instrument = 0;
        pad().genre = 0;
        pad().sampleFile.clear();
        // A standalone panel is handed this browser in place of the one that an editor would own.
        browser = std::make_unique<PadSamplePanel> (*processor);
        browser->setSize (410, 334);
    }

    void TearDown() override
    {
        // Users go before what they use: the panel before the browser it was built with, and all
        // three before the fixture's own teardown.
        panel.reset();
        editor.reset();
        browser.reset();
        ProcessorFixture::TearDown();
    }

    Pad& pad() { return processor->getPad (SHOWN_PAD); }

    PadPanel& makePanel()
    {
        // A second call builds the new panel and then destroys the old one, so a reference from an
        // earlier call must not be used afterwards.
        panel = std::make_unique<PadPanel> (pad(), processor->apvts, *browser);
        return *panel;
    }

    /** The window's own pad panel for the shown pad; the panel finds the window as its parent. */
    PadPanel& makePanelInEditor()
    {
        VelmoraAudioProcessorEditor::updateChecked = true; // no network in tests
        // Replaces the warning callback with one that does nothing, so that no message box can
        // interrupt a test.
        Model::getInstance().showWarning = [] (const juce::String&) {};
        // Has to be set before the editor is built, because the editor's panel is then made for
        // this pad. The returned reference lasts until the editor swaps its panel, as it does when
        // another pad is selected.
        processor->parameters.selectedPad = SHOWN_PAD;
        editor = std::make_unique<VelmoraAudioProcessorEditor> (*processor);
        return *editor->padPanel;
    }

    // With an editor open, the browser that slides is the editor's own, not the one made in SetUp.
    PadSamplePanel& samplePanel() { return editor != nullptr ? editor->padSamplePanel : *browser; }

    void changePad()
    {
        // A change message is normally delivered later from the queue. Dispatching it here means
        // the listeners have run when this returns, so a test can check the panel without pumping.
        pad().sendChangeMessage();
        pad().dispatchPendingMessages();
    }

    // Declared in this order so that automatic destruction, which runs backwards, would also take
    // the panel first and the browser last.
    std::unique_ptr<PadSamplePanel> browser;
    std::unique_ptr<VelmoraAudioProcessorEditor> editor;
    std::unique_ptr<PadPanel> panel;
};

/** A panel whose pad can generate: the stand-in networks are loaded. */
class PadPanelGenerationTest : public PadPanelTest
{
protected:
    void SetUp() override
    {
        PadPanelTest::SetUp();
        // The model files are put in place before the load that reads them. A fatal failure here
        // makes GoogleTest skip the test body.
        ASSERT_TRUE (TestHome::installModel());
        ASSERT_TRUE (Model::getInstance().load());
    }

    /** Waits for the generation that the last action started; returns the number of
        generations so far (each leaves one undo snapshot). */
    size_t generations()
    {
        // With no generation running the wait ends at once, so the same call also serves to show
        // that a choice added nothing.
        EXPECT_TRUE (waitUntil ([this] { return ! pad().generating.load(); }));
        return pad().history.size();
    }
};

//==============================================================================
TEST_F (PadPanelTest, ChildrenTakeTheBoundsOfTheLayoutTable)
{
    auto& p = makePanel();
    // Bounds are relative to the panel. The columns can be checked by sum: the last label ends at
    // 923 + 56 = 979, the panel's width, and the bottom row at 269 + 45 = 314, its height. The
    // sliders stand 53 pixels apart.
    const std::pair<juce::Component*, juce::Rectangle<int>> cases[] {
        { &p.soloButton, { 10, 11, 23, 23 } },       { &p.muteButton, { 38, 11, 23, 23 } },
        { &p.padLabel, { 87, 0, 50, 45 } },          { &p.instrumentBox, { 134, 8, 98, 29 } },
        { &p.importButton, { 245, 8, 124, 29 } },    { &p.exportButton, { 379, 8, 124, 29 } },
        { &p.browseButton, { 513, 8, 124, 29 } },    { &p.gainLabel, { 661, 0, 43, 45 } },
        { &p.velSensLabel, { 704, 0, 67, 45 } },     { &p.panLabel, { 771, 0, 50, 45 } },
        { &p.pitchLabel, { 821, 0, 47, 45 } },       { &p.lowCutLabel, { 868, 0, 55, 45 } },
        { &p.highCutLabel, { 923, 0, 56, 45 } },     { &p.sampleEditor, { 0, 45, 650, 224 } },
        { &p.gainSlider, { 673, 30, 19, 230 } },     { &p.velSensSlider, { 726, 30, 19, 230 } },
        { &p.panSlider, { 779, 30, 19, 230 } },      { &p.pitchSlider, { 832, 30, 19, 230 } },
        { &p.lowCutSlider, { 885, 30, 19, 230 } },   { &p.highCutSlider, { 938, 30, 19, 230 } },
        { &p.prevButton, { 10, 286, 10, 11 } },      { &p.nextButton, { 22, 286, 10, 11 } },
        { &p.favoriteButton, { 49, 280, 22, 21 } },  { &p.variationLabel, { 72, 269, 70, 45 } },
        { &p.variationSlider, { 132, 279, 198, 25 } }, { &p.generateButton, { 342, 275, 291, 33 } },
        { &p.chokeLabel, { 655, 269, 54, 45 } },     { &p.chokeBox, { 709, 277, 94, 29 } },
        { &p.outputLabel, { 814, 269, 61, 45 } },    { &p.outputBox, { 875, 277, 94, 29 } },
    };

    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (0, 0, 979, 314));

    for (auto& [child, bounds] : cases)
    {
        EXPECT_EQ (child->getBounds(), bounds) << child->getName() << " " << bounds.toString();
        EXPECT_TRUE (child->isVisible());
        EXPECT_EQ (child->getParentComponent(), &p);
    }
}

TEST_F (PadPanelTest, ThePanelNamesItsPadAndShowsItsInstrumentAndGenre)
{
    // Set before the panel is built, which reads the pad's instrument and genre as it is made.
    pad().genre = 1;
    auto& p = makePanel();

    EXPECT_EQ (p.padLabel.getText(), "Pad 3");
    EXPECT_EQ (p.instrumentBox.getText(), "Kick");
    // Item IDs are the instrument index plus one, since JUCE keeps ID 0 for "nothing selected".
    // Instrument 0 is therefore item 1.
    EXPECT_EQ (p.instrumentBox.getSelectedId(), 1);
    EXPECT_EQ (p.instrumentBox.subItem, "House / Techno");
    EXPECT_EQ (p.variationSlider.getInterval(), 1.0);
}

TEST_F (PadPanelTest, AnImportedPadShowsImportedAndVariesInStepsOfTen)
{
    pad().instrument = Pad::IMPORTED;
    auto& p = makePanel();

    EXPECT_EQ (p.instrumentBox.getText(), "Imported");
    // "Imported" is shown as plain text with no item selected, so a later choice of any instrument
    // counts as a change.
    EXPECT_EQ (p.instrumentBox.getSelectedId(), 0);
    EXPECT_EQ (p.variationSlider.getInterval(), 10.0);
    EXPECT_EQ (p.variationSlider.getMinimum(), 1.0);
    EXPECT_EQ (p.variationSlider.getMaximum(), 100.0);

    // And back when the pad changes to a generated instrument.
    pad().instrument = 4;
    changePad();
    EXPECT_EQ (p.instrumentBox.getText(), "Clap");
    EXPECT_EQ (p.variationSlider.getInterval(), 1.0);
}

TEST_F (PadPanelTest, TheInstrumentMenuHasGenreSubMenusForKickAndSnareOnly)
{
    auto& p = makePanel();
    juce::StringArray entries;

    for (juce::PopupMenu::MenuItemIterator it (*p.instrumentBox.getRootMenu()); it.next();)
    {
        auto& item = it.getItem();
        entries.add (item.text);
        // The size is read after the entry was added, so it is the one-based position: the first
        // entry has ID 1, the fifth, Clap, ID 5 for instrument 4.
        EXPECT_EQ (item.itemID, entries.size()) << item.text;
        // True for the first two entries, Kick and Snare, and false from the third on.
        EXPECT_EQ (item.subMenu != nullptr, entries.size() <= 2) << item.text;

        if (item.subMenu != nullptr)
        {
            juce::StringArray genres;

            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                genres.add (sub.getItem().text);

            EXPECT_EQ (genres, Pad::GENRE_NAMES);
        }
    }

    auto expected = Pad::INSTRUMENT_NAMES;
    // Removed from a copy of the names: a pad becomes imported by loading a file, not by a choice
    // in this menu.
    expected.removeString ("Imported");
    EXPECT_EQ (entries, expected);
}

TEST_F (PadPanelTest, AnInstrumentChosenWhileThePadGeneratesIsOnlyStored)
{
    auto& p = makePanel();
    // Raised by hand with no generation behind it, so the panel sees a busy pad for as long as the
    // test wants. Nothing else lowers the flag, hence the reset at the end.
    pad().generating.store (true);

    choose (p.instrumentBox, "Clap");
    EXPECT_EQ (pad().instrument, 4);
    EXPECT_TRUE (pad().history.empty()) << "no snapshot, no generation";

    pad().generating.store (false);
}

//==============================================================================
TEST_F (PadPanelTest, TheChokeBoxListsTheGroupsAndFollowsTheParameter)
{
    auto& p = makePanel();

    ASSERT_EQ (p.chokeBox.getNumItems(), 5);
    EXPECT_EQ (p.chokeBox.getItemText (0), "None");
    EXPECT_EQ (p.chokeBox.getItemText (4), "Group 4");
    EXPECT_EQ (p.chokeBox.getItemId (0), 1);

    // Item IDs are the group plus one: value 2 shows item 3, "Group 2", and choosing item 5 below
    // writes 4.0. "None" is item 1 and value 0.
    setParameter (Parameters::PAD3_CHOKE, 2.0f);
    EXPECT_EQ (p.chokeBox.getText(), "Group 2");

    // Notifies synchronously, so the parameter can be read on the next line.
    p.chokeBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (param (Parameters::PAD3_CHOKE), 4.0f);
}

TEST_F (PadPanelTest, TheOutputBoxSetsOneBusOrAllOfThem)
{
    pad().setBus (2);
    auto& p = makePanel();

    EXPECT_EQ (p.outputBox.getText(), "Bus 2");

    // Item 4 stands for bus 3, again with one added because ID 0 means no selection.
    p.outputBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (pad().bus, 3);

    // The two items for all pads are commands, not states. After them the box goes back to showing
    // the bus of its own pad.
    p.outputBox.setSelectedId (PadPanel::SEQUENTIAL_ALL_ITEM, juce::sendNotificationSync);
    pumpMessages (20);

    for (int i = 0; i < velmora::NUM_PADS; ++i)
        EXPECT_EQ (processor->getPad (i).bus, i + 1);

    EXPECT_EQ (p.outputBox.getText(), "Bus 3") << "pad 3 plays on bus 3";

    p.outputBox.setSelectedId (PadPanel::RESET_ALL_ITEM, juce::sendNotificationSync);
    pumpMessages (20);

    for (int i = 0; i < velmora::NUM_PADS; ++i)
        EXPECT_EQ (processor->getPad (i).bus, 0);

    // Bus 0 is displayed as "Master".
    EXPECT_EQ (p.outputBox.getText(), "Master");
}

TEST_F (PadPanelTest, TheHistoryButtonsFollowTheUndoLists)
{
    auto& p = makePanel();
    EXPECT_FALSE (p.prevButton.isEnabled());
    EXPECT_FALSE (p.nextButton.isEnabled());

    // The snapshot is taken before the new sound goes in, so the step back has the old sound to
    // return to.
    pad().push();
    PadSamples::makeLive (pad(), std::vector<float> (16384, 0.5f));
    changePad();
    EXPECT_TRUE (p.prevButton.isEnabled());
    EXPECT_FALSE (p.nextButton.isEnabled());

    // triggerClick posts the click and returns, so the result has to be waited for.
    p.prevButton.triggerClick();
    // Stepping back moves the single snapshot from one list to the other: the next button comes on
    // and the previous one goes off. The step forward below reverses this.
    EXPECT_TRUE (waitUntil ([&p] { return p.nextButton.isEnabled(); }, 5000));
    EXPECT_FALSE (p.prevButton.isEnabled());
    EXPECT_EQ (liveVoices (*processor).size(), 1) << "the step back is heard";

    p.nextButton.triggerClick();
    EXPECT_TRUE (waitUntil ([&p] { return p.prevButton.isEnabled(); }, 5000));
    EXPECT_FALSE (p.nextButton.isEnabled());
}

TEST_F (PadPanelTest, TheStarSavesTheSoundToTheLibraryAndDeletesExactlyThatFileAgain)
{
    // Another sample in the library, which un-starring must leave alone.
    ASSERT_TRUE (processor->parameters.saveSample (processor->getPad (0)));
    // A saved sample goes to the front of the list, so the front entry is the file just written.
    const auto other = processor->parameters.samples.front().file;
    const auto entries = processor->parameters.samples.size();
    const auto files = sampleFiles().size();

    auto& p = makePanel();
    EXPECT_FALSE (p.favoriteButton.getToggleState());

    p.favoriteButton.triggerClick();
    pumpMessages (20);
    ASSERT_TRUE (p.favoriteButton.getToggleState());

    // Starring stores the path of the new file in the pad. Un-starring later uses it to find the
    // file to delete.
    const juce::File saved (pad().sampleFile);
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_EQ (saved.getParentDirectory(), velmora::USER_SAMPLE_DIRECTORY);
    EXPECT_EQ (processor->parameters.samples.front().file, saved) << "listed first";
    EXPECT_EQ (sampleFiles().size(), files + 1);

    // A panel built for the starred pad shows the star on.
    EXPECT_TRUE (makePanel().favoriteButton.getToggleState());

    // Goes through the member, because building the second panel destroyed the one that p refers
    // to.
    panel->favoriteButton.triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (panel->favoriteButton.getToggleState());
    EXPECT_FALSE (saved.exists());
    EXPECT_TRUE (pad().sampleFile.isEmpty());
    // Counts and front entry are back at their values from before the star, so exactly one file
    // and one entry went, and not the other sample's.
    EXPECT_EQ (processor->parameters.samples.size(), entries);
    EXPECT_EQ (processor->parameters.samples.front().file, other);
    EXPECT_EQ (sampleFiles().size(), files);
    EXPECT_TRUE (other.existsAsFile());
}

TEST_F (PadPanelTest, UnstarringLeavesAFileThatNoLongerHoldsThePadsSound)
{
    auto& p = makePanel();
    p.favoriteButton.triggerClick();
    pumpMessages (20);
    ASSERT_TRUE (p.favoriteButton.getToggleState());
    const juce::File saved (pad().sampleFile);
    // Counted after starring, so the entry for this file is included and has to survive the second
    // click.
    const auto entries = processor->parameters.samples.size();

    // Another program, or the same name given to another sound, replaced the file.
    auto& other = processor->getPad (0);
    PadSamples::makeLive (other, PadSamples::hit (4000));
    // Writes pad 0's sound under the starred file's path. The path stored in the pad still
    // matches, and only the content tells that the file is no longer its own.
    ASSERT_TRUE (StateCoding::writeDocument (*Parameters::createPadXml (other), saved));

    // The star goes off and the pad forgets the path, but file and list entry stay.
    p.favoriteButton.triggerClick();
    pumpMessages (20);

    EXPECT_FALSE (p.favoriteButton.getToggleState());
    EXPECT_TRUE (pad().sampleFile.isEmpty());
    EXPECT_TRUE (saved.existsAsFile()) << "another sound's file is not the pad's to delete";
    EXPECT_EQ (processor->parameters.samples.size(), entries);
}

TEST_F (PadPanelTest, TheStarIsRefusedWhileThePadGenerates)
{
    // The sound that the star would file, or whose file it would delete, is about to be replaced.
    auto& p = makePanel();
    const auto files = sampleFiles().size();

    pad().generating.store (true); // as a running generation holds it
    // First half: a click that would save. The star has to fall back to off, although a click on a
    // toggle normally flips it.
    p.favoriteButton.triggerClick();
    pumpMessages (20);
    pad().generating.store (false);

    EXPECT_FALSE (p.favoriteButton.getToggleState());
    EXPECT_TRUE (pad().sampleFile.isEmpty());
    EXPECT_EQ (sampleFiles().size(), files) << "nothing filed";

    p.favoriteButton.triggerClick();
    pumpMessages (20);
    ASSERT_TRUE (p.favoriteButton.getToggleState());
    const juce::File saved (pad().sampleFile);

    pad().generating.store (true);
    // Second half: a click that would delete. The star stays on and the pad keeps its path, so the
    // file can still be un-starred once the pad is idle.
    p.favoriteButton.triggerClick();
    pumpMessages (20);
    pad().generating.store (false);

    EXPECT_TRUE (p.favoriteButton.getToggleState());
    EXPECT_TRUE (saved.existsAsFile()) << "nothing deleted";
    EXPECT_EQ (pad().sampleFile, saved.getFullPathName());
}

TEST_F (PadPanelTest, UnstarringAPadWithoutAFileDeletesNothing)
{
    ASSERT_TRUE (processor->parameters.saveSample (processor->getPad (0)));
    const auto entries = processor->parameters.samples.size();
    const auto files = sampleFiles().size();
    auto& p = makePanel();

    // Turns the star on without running the click handler, which gives a lit star on a pad with no
    // file. The click that follows then takes the un-star path with no path to delete.
    p.favoriteButton.setToggleState (true, juce::dontSendNotification);
    p.favoriteButton.triggerClick();
    pumpMessages (20);

    EXPECT_EQ (processor->parameters.samples.size(), entries);
    EXPECT_EQ (sampleFiles().size(), files);
}

//==============================================================================
TEST_F (PadPanelTest, BrowseSlidesTheSampleBrowserInAndOut)
{
    auto& p = makePanelInEditor();
    // A known starting point, so the first click opens the browser and the second closes it.
    processor->parameters.sampleBrowserOpen = false;

    p.browseButton.triggerClick();
    // Y 148 is the open position. Closed, the top edge sits at the editor's height, just below the
    // visible area. The panel gets there over time, hence the wait.
    EXPECT_TRUE (waitUntil ([this] { return samplePanel().getY() == 148; }, 5000));
    EXPECT_TRUE (processor->parameters.sampleBrowserOpen);
    // 590 plus the width of 410 puts the right edge at 1000.
    EXPECT_EQ (samplePanel().getX(), 590);

    p.browseButton.triggerClick();
    EXPECT_TRUE (waitUntil ([this] { return samplePanel().getY() == editor->getHeight(); }, 5000));
    EXPECT_FALSE (processor->parameters.sampleBrowserOpen);
    EXPECT_EQ (samplePanel().getBounds().getWidth(), 410);
}

TEST_F (PadPanelTest, ImportOpensALoadSampleChooserAndACancelImportsNothing)
{
    auto& p = makePanelInEditor();

    p.importButton.triggerClick();
    auto* dialog = waitForModal<juce::FileChooserDialogBox>();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Load Sample");
    // The panel holds the chooser while its dialog is open, since an asynchronous chooser has to
    // outlive the call that launched it.
    EXPECT_NE (p.fileChooser, nullptr);

    // A modal result of 0 means cancelled.
    dialog->exitModalState (0);
    pumpMessages (50);
    EXPECT_EQ (pad().instrument, 0);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (PadPanelTest, ReplacingThePanelClosesAnOpenChooser)
{
    auto& p = makePanelInEditor();

    p.importButton.triggerClick();
    ASSERT_NE (waitForModal<juce::FileChooserDialogBox>(), nullptr);

    // Selecting another pad replaces the panel.
    auto& otherTile = *editor->padViewers[0];
    otherTile.selected = true;
    // The change message from a selected tile is what makes the editor switch pads.
    otherTile.sendChangeMessage();
    // Compares addresses and does not look into p, since the old panel is gone once the editor
    // holds another.
    ASSERT_TRUE (waitUntil ([this, &p] { return editor->padPanel.get() != &p; }, 5000));
    pumpMessages (50);
    // An open dialog would otherwise report back to a panel that no longer exists.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (pad().instrument, 0);
}

TEST_F (PadPanelTest, TheChooserPatternHoldsEveryRegisteredExtensionOnce)
{
    const auto patterns = juce::StringArray::fromTokens (PadPanel::audioFilePattern (processor->formatManager), ";", {});

    for (auto expected : { "*.wav", "*.aiff", "*.flac" })
        EXPECT_TRUE (patterns.contains (expected)) << expected;

    juce::StringArray unique;

    for (auto& pattern : patterns)
    {
        EXPECT_TRUE (pattern.startsWith ("*.")) << pattern;
        // A length of two would be a bare "*.", left by an empty extension.
        EXPECT_GT (pattern.length(), 2) << pattern;
        // Compares without regard to case, so "*.wav" and "*.WAV" would count as the same pattern
        // twice.
        EXPECT_TRUE (unique.addIfNotAlreadyThere (pattern, true)) << pattern;
    }
}

TEST_F (PadPanelTest, TheExportMenuOffersTheRawAndTheProcessedSampleOfThisPad)
{
    auto& p = makePanelInEditor();

    p.exportButton.triggerClick();
    // The menu window's class is private to JUCE, so any modal component is accepted here and the
    // items inside identify it.
    auto* menu = waitForModal<juce::Component>();
    ASSERT_NE (menu, nullptr);
    EXPECT_GE (menu->getWidth(), 172);

    std::vector<ExportCustomComponent*> items;
    collectExportItems (*menu, items);
    ASSERT_EQ (items.size(), 2u);

    EXPECT_EQ (items[0]->mode, 0);
    EXPECT_EQ (items[1]->mode, 1);

    for (auto* item : items)
        EXPECT_EQ (item->exporter, static_cast<FileExporter*> (&pad()));

    // A custom component knows its menu item once the menu has created its window, so this also
    // shows that the item is really in use.
    ASSERT_NE (items[0]->getItem(), nullptr);
    EXPECT_EQ (items[0]->getItem()->text, "Drag raw sample");
    EXPECT_EQ (items[1]->getItem()->text, "Drag processed sample");

    // An open menu would stay modal and get in the way of the next test.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (20);
}

//==============================================================================
TEST_F (PadPanelGenerationTest, ChoosingAnInstrumentGeneratesOnceAndChoosingItAgainNothing)
{
    auto& p = makePanel();

    choose (p.instrumentBox, "Clap");
    EXPECT_EQ (generations(), 1u);
    EXPECT_EQ (pad().instrument, 4);

    // The same entry again is no change: the flag stays down and the count stays at one.
    choose (p.instrumentBox, "Clap");
    EXPECT_FALSE (pad().generating.load());
    EXPECT_EQ (generations(), 1u);
}

TEST_F (PadPanelGenerationTest, AGenreChoiceAppliesInstrumentAndGenreOnce)
{
    auto& p = makePanel();

    // The pad already has instrument 0, so just the genre differs. The choice still arrives as two
    // callbacks, the selection and the item's action, and together they may start one generation,
    // not two.
    choose (p.instrumentBox, "Kick", "House / Techno");
    EXPECT_EQ (generations(), 1u);
    EXPECT_EQ (pad().instrument, 0);
    EXPECT_EQ (pad().genre, 1);
    EXPECT_EQ (p.instrumentBox.getText(), "Kick");
    EXPECT_EQ (p.instrumentBox.subItem, "House / Techno");

    choose (p.instrumentBox, "Kick", "House / Techno");
    EXPECT_FALSE (pad().generating.load()) << "the ticked genre changes nothing";
    EXPECT_EQ (generations(), 1u);

    // Changes instrument and genre in one choice, from 0 and 1 to 1 and 0, and again adds a single
    // generation.
    choose (p.instrumentBox, "Snare", "Default");
    EXPECT_EQ (generations(), 2u);
    EXPECT_EQ (pad().instrument, 1);
    EXPECT_EQ (pad().genre, 0);
    EXPECT_EQ (p.instrumentBox.getText(), "Snare");
}

TEST_F (PadPanelGenerationTest, AnImportedPadTakesAnyInstrumentChosen)
{
    // Set before the panel is built, so the box starts with no item selected.
    pad().instrument = Pad::IMPORTED;
    auto& p = makePanel();

    choose (p.instrumentBox, "Tom");
    EXPECT_EQ (generations(), 1u);
    EXPECT_EQ (pad().instrument, 6);
    EXPECT_EQ (p.instrumentBox.getText(), "Tom");
}

TEST_F (PadPanelGenerationTest, GenerateMakesANewSampleAndEnablesTheStepBack)
{
    auto& p = makePanel();

    p.generateButton.triggerClick();
    // The snapshot count is part of the condition because the flag is still down before the posted
    // click arrives. Waiting for the flag alone could end before the generation has begun.
    EXPECT_TRUE (waitUntil ([this] { return pad().history.size() == 1 && ! pad().generating.load(); }));
    EXPECT_TRUE (waitUntil ([&p] { return p.prevButton.isEnabled(); }, 5000));
    EXPECT_FALSE (p.favoriteButton.getToggleState()) << "a new sample has no file";
}
