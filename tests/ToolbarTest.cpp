// What the toolbar's controls do: view slides, generate kit, play, tempo, sync,
// previous and next preset, the preset browser, saving and the export menu.

#include "EditorFixture.h"
#include "ui/ExportCustomComponent.h"
#include "ui/PresetSavePanel.h"
#include "engine/Constants.h"

#include <Resources.h>

namespace
{
    // JUCE's image cache hands out the same shared image for the same data, and Image's ==
    // compares that shared pixel data. A button's image therefore equals this one only if it came
    // from the same resource.
    juce::Image cached (const char* data, int size)
    {
        return juce::ImageCache::getFromMemory (data, size);
    }

    // triggerClick posts a message instead of acting at once, so the click takes effect while the
    // messages are pumped.
    void click (juce::Button& button)
    {
        button.triggerClick();
        pumpMessages (5);
    }

    // Sets the fields these tests look at and leaves the others at their defaults. It makes no
    // file on disk.
    Parameters::Preset preset (const juce::String& name, const juce::String& file, bool factory)
    {
        Parameters::Preset p;
        p.name = name;
        p.file = file;
        p.isFactory = factory;
        return p;
    }
}

using Toolbar = EditorFixture;

// Goes to the sequencer view and back, checking the state, the panels' places and the generate
// button's image both ways.
TEST_F (Toolbar, ViewTogglesSlideThePanelsAndSwapTheGenerateImage)
{
    auto& e = *editor;

    click (e.sequencerViewButton);
    // Checked before finishAnimations, while the slide is still under way; afterwards only the
    // final bounds can be seen.
    EXPECT_TRUE (e.animator.isAnimating (e.padPanel.get()));
    EXPECT_TRUE (e.animator.isAnimating (&e.seqPanel));
    finishAnimations();

    EXPECT_FALSE (processor->parameters.kitView);
    EXPECT_FALSE (e.kitViewButton.getToggleState());
    // The pad panel's right edge ends at -1000 + 979 = -21, left of the editor's visible area,
    // while the sequencer panel takes over the place at x = 10.
    EXPECT_EQ (e.padPanel->getBounds(), juce::Rectangle<int> (-1000, 158, 979, 314));
    EXPECT_EQ (e.seqPanel.getBounds(), juce::Rectangle<int> (10, 158, 979, 314));
    EXPECT_EQ (e.generateKitButton.image, cached (resource::button_refresh_passive_png, resource::button_refresh_passive_pngSize));

    click (e.kitViewButton);
    finishAnimations();

    EXPECT_TRUE (processor->parameters.kitView);
    EXPECT_FALSE (e.sequencerViewButton.getToggleState());
    EXPECT_EQ (e.padPanel->getPosition(), juce::Point<int> (10, 158));
    EXPECT_EQ (e.seqPanel.getPosition(), juce::Point<int> (1000, 158));
    EXPECT_EQ (e.generateKitButton.image, cached (resource::button_refresh_active_png, resource::button_refresh_active_pngSize));
}

// The kit view is already showing, so a click on its own button has no panel to slide. The browser
// is opened first to give the click something to close.
TEST_F (Toolbar, TheShownViewsToggleOnlyClosesTheBrowser)
{
    auto& e = *editor;
    click (e.presetNameButton);
    finishAnimations();
    ASSERT_TRUE (processor->parameters.presetBrowserOpen);

    click (e.kitViewButton);
    // Has to be read before the animations finish, since a slide to the same place would leave no
    // trace in the final bounds.
    EXPECT_FALSE (e.animator.isAnimating (e.padPanel.get()));
    EXPECT_FALSE (e.animator.isAnimating (&e.seqPanel));
    finishAnimations();

    EXPECT_TRUE (processor->parameters.kitView);
    EXPECT_FALSE (e.presetNameButton.getToggleState());
    EXPECT_FALSE (processor->parameters.presetBrowserOpen);
    // Closed, the browser is parked at y = 512, below the bottom edge of the shown panels at 158 +
    // 314 = 472.
    EXPECT_EQ (e.presetLoadPanel.getPosition(), juce::Point<int> (10, 512));
}

TEST_F (Toolbar, PresetNameOpensAndClosesTheBrowserInFront)
{
    auto& e = *editor;

    click (e.presetNameButton);
    EXPECT_TRUE (e.animator.isAnimating (&e.presetLoadPanel));
    finishAnimations();
    EXPECT_TRUE (processor->parameters.presetBrowserOpen);
    EXPECT_EQ (e.presetLoadPanel.getBounds(), juce::Rectangle<int> (10, 158, 979, 314));
    // A higher child index is drawn later, so this says the browser lies in front of the pads it
    // covers.
    EXPECT_GT (e.getIndexOfChildComponent (&e.presetLoadPanel), e.getIndexOfChildComponent (e.padPanel.get()));

    click (e.presetNameButton);
    finishAnimations();
    EXPECT_FALSE (processor->parameters.presetBrowserOpen);
    EXPECT_EQ (e.presetLoadPanel.getPosition(), juce::Point<int> (10, 512));
}

// The flag is read from the sequencer itself, so the test covers the button's effect and not just
// its look.
TEST_F (Toolbar, PlayStartsAndStopsTheSequencer)
{
    click (editor->playButton);
    EXPECT_TRUE (processor->sequencer.on.load());

    click (editor->playButton);
    EXPECT_FALSE (processor->sequencer.on.load());
}

TEST_F (Toolbar, TempoBoxStoresTheWholeTempoAndSyncFollowsTheToggle)
{
    // 120.9 gives 120 and not 121, so the fraction is cut off rather than rounded. The synchronous
    // notification runs the listener before the next line reads the tempo.
    editor->bpmSlider.setValue (120.9, juce::sendNotificationSync);
    EXPECT_EQ (processor->parameters.current.bpm, 120);

    click (editor->syncButton);
    EXPECT_TRUE (processor->sequencer.hostSync.load());
    click (editor->syncButton);
    EXPECT_FALSE (processor->sequencer.hostSync.load());
}

// Walks a three-row table past both ends, then starts from no selection in either direction, then
// tries an empty table.
TEST_F (Toolbar, PreviousAndNextWalkTheBrowsersTableAndWrap)
{
    auto& browser = editor->presetLoadPanel;
    auto& table = browser.table;
    pumpMessages();     // the browser's first category message refills its rows

    // Must follow the pump above, or the pending refill would replace these rows. The table learns
    // of the new row count only through updateContent.
    browser.presets = { preset ("a", "a.velmora", false), preset ("b", "b.velmora", false), preset ("c", "c.velmora", false) };
    table.updateContent();
    table.deselectAllRows();

    click (editor->nextPresetButton);      // nothing selected: the first row
    EXPECT_EQ (table.getSelectedRow(), 0);
    click (editor->prevPresetButton);      // from the first row to the last
    EXPECT_EQ (table.getSelectedRow(), 2);
    click (editor->nextPresetButton);      // from the last row to the first
    EXPECT_EQ (table.getSelectedRow(), 0);
    click (editor->nextPresetButton);
    EXPECT_EQ (table.getSelectedRow(), 1);
    // Moving on replaces the selection instead of extending it.
    EXPECT_EQ (table.getNumSelectedRows(), 1);

    table.deselectAllRows();
    click (editor->prevPresetButton);      // nothing selected: the last row
    EXPECT_EQ (table.getSelectedRow(), 2);

    browser.presets.clear();
    table.updateContent();
    table.deselectAllRows();
    click (editor->nextPresetButton);      // an empty table: nothing
    click (editor->prevPresetButton);
    EXPECT_EQ (table.getNumSelectedRows(), 0);
}

//==============================================================================
class ToolbarSave : public EditorFixture
{
protected:
    // Opens the save dialog and checks how it is shown: modal, inside the editor and over the
    // visible backdrop. The reference is good only while the dialog is open, so read and edit its
    // fields before calling press.
    PresetSavePanel& openDialog()
    {
        click (editor->savePresetButton);
        auto* dialog = dynamic_cast<PresetSavePanel*> (waitForModal());
        EXPECT_NE (dialog, nullptr);
        EXPECT_TRUE (editor->backDrop.isVisible());
        EXPECT_EQ (dialog->getParentComponent(), editor.get());
        EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (306, 186, 389, 140));
        return *dialog;
    }

    // For the dialog's own buttons, which close it. It waits until no component is modal, then
    // pumps again so that work posted by the closing has run before the test looks at the results.
    void press (juce::Button& button)
    {
        button.triggerClick();
        waitUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 5000);
        pumpMessages (5);
    }

    // Looks at the folder itself and not at its subfolders.
    juce::Array<juce::File> userPresetFiles()
    {
        return velmora::USER_PRESET_DIRECTORY.findChildFiles (juce::File::findFiles, false, "*.velmora");
    }
};

// The new name goes into the preset, while the file name stays mykit.velmora: renaming doesn't
// create a second file.
TEST_F (ToolbarSave, OverwriteWritesTheCurrentFileUnderTheTrimmedName)
{
    auto& parameters = processor->parameters;
    parameters.current = preset ("My Kit", "mykit.velmora", false);
    // Set by hand, so that finding it false after the save shows that saving cleared it.
    parameters.dirty = true;

    auto& dialog = openDialog();
    EXPECT_EQ (dialog.nameEditor.getText(), "My Kit");
    dialog.nameEditor.setText ("  Night Drive  ");
    press (dialog.saveButton);

    EXPECT_FALSE (editor->backDrop.isVisible());
    EXPECT_EQ (parameters.current.name, "Night Drive");
    EXPECT_EQ (parameters.current.file, "mykit.velmora");
    EXPECT_TRUE (velmora::USER_PRESET_DIRECTORY.getChildFile ("mykit.velmora").existsAsFile());
    EXPECT_EQ (userPresetFiles().size(), 1);
    EXPECT_FALSE (parameters.dirty.load());

    // The name button catches up on the editor's tick, not during the save.
    tick();
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "Night Drive");
}

// The preset exists only in memory at the start. The old file's absence at the end therefore shows
// that the save went to the new name alone.
TEST_F (ToolbarSave, SaveAsNewWritesAnotherFile)
{
    auto& parameters = processor->parameters;
    parameters.current = preset ("My Kit", "mykit.velmora", false);

    auto& dialog = openDialog();
    press (dialog.saveAsNewButton);

    EXPECT_NE (parameters.current.file, "mykit.velmora");
    EXPECT_TRUE (velmora::USER_PRESET_DIRECTORY.getChildFile (parameters.current.file).existsAsFile());
    EXPECT_FALSE (velmora::USER_PRESET_DIRECTORY.getChildFile ("mykit.velmora").exists());
}

// With a factory preset the dialog suggests a name ending in "(edit)" and offers a single way to
// save, so the save-as-new button is never given a parent.
TEST_F (ToolbarSave, AFactoryPresetIsSavedAsAUserPreset)
{
    auto& parameters = processor->parameters;
    parameters.current = preset ("Kick Heaven", "Kick Heaven.velmora", true);

    auto& dialog = openDialog();
    EXPECT_EQ (dialog.nameEditor.getText(), "Kick Heaven (edit)");
    EXPECT_EQ (dialog.saveButton.getButtonText(), "Save");
    EXPECT_EQ (dialog.saveAsNewButton.getParentComponent(), nullptr);
    press (dialog.saveButton);

    EXPECT_EQ (parameters.current.name, "Kick Heaven (edit)");
    // The current preset has turned into a user preset, stored as the one file in the user folder.
    EXPECT_FALSE (parameters.current.isFactory);
    EXPECT_EQ (userPresetFiles().size(), 1);
}

// The edited name and the dirty flag are both set beforehand, so a cancel that saved or reset
// anything would show.
TEST_F (ToolbarSave, CancelChangesNothing)
{
    auto& parameters = processor->parameters;
    parameters.current = preset ("My Kit", "mykit.velmora", false);
    parameters.dirty = true;

    auto& dialog = openDialog();
    dialog.nameEditor.setText ("Other");
    press (dialog.cancelButton);

    EXPECT_FALSE (editor->backDrop.isVisible());
    EXPECT_EQ (parameters.current.name, "My Kit");
    EXPECT_TRUE (parameters.dirty.load());
    EXPECT_TRUE (userPresetFiles().isEmpty());
}

//==============================================================================
TEST_F (Toolbar, ExportMenuOffersFourDragOutItems)
{
    // Both exporters are held as FileExporter pointers, because the menu components store that
    // base type and the addresses are compared as such.
    struct Expected { int id; const char* text; FileExporter* exporter; int mode; };
    FileExporter* kit = processor.get();
    FileExporter* pattern = &processor->sequencer;
    const Expected expected[] = { { 1, "Drag raw kit", kit, 0 }, { 2, "Drag processed kit", kit, 1 },
                                  { 3, "Drag audio loop", pattern, 0 }, { 4, "Drag midi pattern", pattern, 1 } };

    auto menu = editor->createExportMenu();
    // The iterator walks the menu it was given, so the menu is kept in a variable that outlives
    // it; next() has to succeed before getItem() is used.
    juce::PopupMenu::MenuItemIterator items (menu);

    for (const auto& row : expected)
    {
        ASSERT_TRUE (items.next()) << row.text;
        const auto& item = items.getItem();
        auto* component = dynamic_cast<ExportCustomComponent*> (item.customComponent.get());
        ASSERT_NE (component, nullptr) << row.text;
        EXPECT_EQ (item.itemID, row.id);
        EXPECT_EQ (item.text, row.text);
        EXPECT_EQ (component->exporter, row.exporter) << row.text;
        EXPECT_EQ (component->mode, row.mode) << row.text;
    }

    // A fifth item would also be a failure, not only a missing one.
    EXPECT_FALSE (items.next());
}

//==============================================================================
using ToolbarWithModel = ModelEditorFixture;

// Locks two pads, generates the kit and looks at which buffers flipped, then locks all eight and
// expects no work to start.
TEST_F (ToolbarWithModel, GenerateKitSkipsLockedPads)
{
    setParameter (Parameters::PAD2_GEN_LOCK, 1.0f);
    setParameter (Parameters::PAD5_GEN_LOCK, 1.0f);

    // A generation makes its sample live by flipping the pad's double buffer.
    int before[8];

    for (int i = 0; i < 8; ++i)
        before[i] = processor->getPad (i).current.load();

    click (editor->generateKitButton);

    // True once no pad is busy. A single pad finishing is not enough, as the buffers of all eight
    // are compared next.
    const auto idle = [this]
    {
        for (int i = 0; i < 8; ++i)
            if (processor->getPad (i).isBusy())
                return false;

        return true;
    };

    ASSERT_TRUE (waitUntil (idle));

    // Both sides are booleans: the buffer must have changed exactly where the index is neither 1
    // nor 4, the zero-based places of the locked pads 2 and 5.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (processor->getPad (i).current.load() != before[i], i != 1 && i != 4) << "pad " << i + 1;

    for (int i = 0; i < 8; ++i)
        setParameter (Parameters::forPad (Parameters::PAD1_GEN_LOCK, i), 1.0f);

    click (editor->generateKitButton);

    // Checked straight after the click, without waiting, so a generation that had been started
    // would still have a chance to be seen.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE (processor->getPad (i).isBusy()) << "pad " << i + 1;
}
