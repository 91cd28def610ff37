// The window: layout, the view it opens with, the backdrop, the 16 ms tick and the
// change messages of the tiles and the preset browser.

#include "EditorFixture.h"
#include "LayoutTable.h"
#include "TestHome.h"
#include "engine/Model.h"
#include "engine/Profile.h"

using Bounds = juce::Rectangle<int>;

using EditorWindow = EditorFixture;

//==============================================================================
// First in this program, so that it also runs, and does not skip, when the whole
// program runs as one process: the networks load once per process.
using WindowAndNetworks = ProcessorFixture;

// Three windows are opened in turn: the first finds nothing to load and makes the model warn, the
// second loads the networks, the third must find them loaded. The order matters, because the model
// is one object for the whole process and nothing here unloads it again.
TEST_F (WindowAndNetworks, OpeningTheWindowStartsLoadingThemUntilALoadSucceeds)
{
    auto& model = Model::getInstance();

    if (model.loaded.load())
        GTEST_SKIP() << "the networks were loaded earlier in this process";

    VelmoraAudioProcessorEditor::updateChecked = true;
    // Shared, so that a failed assertion leaves no dangling reference behind.
    auto warnings = std::make_shared<int> (0);
    model.showWarning = [warnings] (const juce::String&) { ++*warnings; };

    const auto openWindow = [this]
    {
        return std::unique_ptr<juce::AudioProcessorEditor> (processor->createEditor());
    };

    // The engine alone loads nothing.
    pumpMessages();
    EXPECT_FALSE (model.isThreadRunning());
    EXPECT_FALSE (model.loaded.load());

    // No container installed yet: the window tries, and the model warns.
    auto first = openWindow();
    EXPECT_TRUE (waitUntil ([warnings] { return *warnings == 1; }, 10000)) << "a load was tried";
    EXPECT_FALSE (model.loaded.load());
    first.reset();

    // The next window tries again, and this time the networks load.
    ASSERT_TRUE (TestHome::installModel());
    auto second = openWindow();
    // This waits without a time limit and runs no messages meanwhile, so the next check holds only
    // if the loading thread sets the flag itself before it ends.
    model.waitForThreadToExit (-1);
    EXPECT_TRUE (model.loaded.load());
    second.reset();

    // A window opened after that starts no load of its own.
    auto third = openWindow();
    EXPECT_FALSE (model.isThreadRunning());
    third.reset();

    pumpMessages();
    EXPECT_EQ (*warnings, 1);
    // The model outlives this test. A handler that does nothing replaces the counting one, so
    // later warnings do not reach this counter.
    model.showWarning = [] (const juce::String&) {};
}

TEST_F (EditorWindow, LaysOutTheToolbarAndBarsAt1000x512)
{
    auto& e = *editor;
    ASSERT_EQ (e.getBounds(), Bounds (0, 0, 1000, 512));

    // Closed parts are parked just outside the 1000 x 512 window: the sequencer panel at x = 1000,
    // both browsers at y = 512. The generate button lies on the right end of the kit view button,
    // as both end at 282 + 27 = 217 + 92 = 309.
    expectLayout ({
        { "kit view",     &e.kitViewButton,       { 217, 9, 92, 29 } },
        { "generate kit", &e.generateKitButton,   { 282, 9, 27, 29 } },
        { "sequencer",    &e.sequencerViewButton, { 334, 9, 92, 29 } },
        { "play",         &e.playButton,          { 439, 9, 29, 29 } },
        { "bpm",          &e.bpmSlider,           { 481, 9, 54, 29 } },
        { "sync",         &e.syncButton,          { 548, 9, 49, 29 } },
        { "previous",     &e.prevPresetButton,    { 631, 18, 12, 11 } },
        { "next",         &e.nextPresetButton,    { 643, 18, 12, 11 } },
        { "preset name",  &e.presetNameButton,    { 655, 9, 223, 29 } },
        { "settings",     &e.settingsButton,      { 963, 15, 15, 17 } },
        { "export",       &e.exportButton,        { 924, 15, 14, 17 } },
        { "save",         &e.savePresetButton,    { 878, 17, 11, 13 } }, // 13 asked, 11 left
        { "pad panel",    e.padPanel.get(),       { 10, 158, 979, 314 } },
        { "seq panel",    &e.seqPanel,            { 1000, 158, 979, 314 } },
        { "presets",      &e.presetLoadPanel,     { 10, 512, 979, 314 } },
        { "samples",      &e.padSamplePanel,      { 590, 512, 410, 334 } },
        { "hint bar",     &e.hintLabel,           { 0, 482, 1000, 30 } },
        { "backdrop",     &e.backDrop,            { 0, 0, 1000, 512 } },
    });

    ASSERT_EQ (e.padViewers.size(), 8);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (e.padViewers[i]->getPosition(), juce::Point<int> (10 + 123 * i, 57)) << "tile " << i;
}

TEST_F (EditorWindow, LaterToolbarCutsGetWhatIsLeftOnANarrowWindow)
{
    // The name button still starts at 655 but wants 223 pixels, which would end at 878. It gets
    // 700 - 655 = 45, and nothing is left for the settings and save buttons. The hint bar keeps
    // its 30 pixels at the bottom, 40 - 30 = 10, and the sequencer panel is parked at the new
    // width of 700, not at a fixed 1000.
    editor->setSize (700, 40);

    EXPECT_EQ (editor->presetNameButton.getBounds(), Bounds (655, 9, 45, 22));
    EXPECT_EQ (editor->settingsButton.getWidth(), 0);
    EXPECT_EQ (editor->savePresetButton.getWidth(), 0);
    EXPECT_EQ (editor->hintLabel.getBounds(), Bounds (0, 10, 700, 30));
    EXPECT_EQ (editor->padPanel->getPosition(), juce::Point<int> (10, 158));
    EXPECT_EQ (editor->seqPanel.getPosition(), juce::Point<int> (700, 158));
}

TEST_F (EditorWindow, OpensWithTheViewTheEngineKept)
{
    // The view is kept in the processor's parameters, which outlive a window. The fixture's first
    // window is already open here, so openEditor() has to come after these lines to build a window
    // from the new values.
    auto& parameters = processor->parameters;
    parameters.kitView = false;
    parameters.presetBrowserOpen = true;
    parameters.sampleBrowserOpen = true;
    parameters.selectedPad = 3;
    openEditor();

    EXPECT_FALSE (editor->kitViewButton.getToggleState());
    EXPECT_TRUE (editor->sequencerViewButton.getToggleState());
    EXPECT_TRUE (editor->presetNameButton.getToggleState());
    EXPECT_EQ (editor->padPanel->getPosition(), juce::Point<int> (-1000, 158));
    EXPECT_EQ (editor->seqPanel.getPosition(), juce::Point<int> (10, 158));
    EXPECT_EQ (editor->presetLoadPanel.getPosition(), juce::Point<int> (10, 158));
    // The open sample browser ends at 148 + 334 = 482, exactly where the hint bar begins.
    EXPECT_EQ (editor->padSamplePanel.getPosition(), juce::Point<int> (590, 148));

    // Addresses are compared because the panel has to refer to the engine's own pad; a copy with
    // equal content would not do.
    EXPECT_EQ (&editor->padPanel->pad, &processor->getPad (3));

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (editor->padViewers[i]->selected, i == 3) << "tile " << i;
}

TEST_F (EditorWindow, OpensWithTheDefaultViewAndToggles)
{
    EXPECT_TRUE (editor->kitViewButton.getToggleState());
    EXPECT_FALSE (editor->sequencerViewButton.getToggleState());
    EXPECT_FALSE (editor->presetNameButton.getToggleState());
    EXPECT_FALSE (editor->playButton.getToggleState());
    EXPECT_FALSE (editor->syncButton.getToggleState());
    EXPECT_TRUE (editor->padViewers[0]->selected);
    EXPECT_FALSE (editor->backDrop.isVisible());

    processor->sequencer.setHostSync (true);
    openEditor();
    EXPECT_TRUE (editor->syncButton.getToggleState());
}

TEST_F (EditorWindow, KeepsTheBrowserAndHintBarInFrontAndTheBackdropBelowThem)
{
    auto& e = *editor;
    EXPECT_TRUE (e.padSamplePanel.isAlwaysOnTop());
    EXPECT_TRUE (e.hintLabel.isAlwaysOnTop());

    e.showBackDrop();
    // A higher child index lies nearer to the front. The backdrop therefore covers the pad panel
    // and the preset browser, while the sample browser and the hint bar stay above it.
    const int backDropIndex = e.getIndexOfChildComponent (&e.backDrop);

    EXPECT_TRUE (e.backDrop.isVisible());
    EXPECT_GT (backDropIndex, e.getIndexOfChildComponent (e.padPanel.get()));
    EXPECT_GT (backDropIndex, e.getIndexOfChildComponent (&e.presetLoadPanel));
    EXPECT_LT (backDropIndex, e.getIndexOfChildComponent (&e.padSamplePanel));
    EXPECT_LT (backDropIndex, e.getIndexOfChildComponent (&e.hintLabel));
}

TEST_F (EditorWindow, BackdropFadesInOnceAndHidesAtOnce)
{
    auto& e = *editor;

    e.showBackDrop();
    EXPECT_TRUE (e.backDrop.isVisible());
    EXPECT_TRUE (e.animator.isAnimating (&e.backDrop));
    finishAnimations();
    EXPECT_EQ (e.backDrop.getAlpha(), 1.0f);

    e.showBackDrop(); // already fully shown: no new fade
    EXPECT_FALSE (e.animator.isAnimating (&e.backDrop));

    e.hideBackDrop();
    EXPECT_FALSE (e.backDrop.isVisible());
    // Running the animator on after the hide shows that no fade is left that would bring the
    // backdrop back.
    finishAnimations();
    EXPECT_FALSE (e.backDrop.isVisible());

    e.hideBackDrop(); // not showing: only hidden
    EXPECT_FALSE (e.backDrop.isVisible());
    EXPECT_FALSE (e.animator.isAnimating());
}

TEST_F (EditorWindow, ABackdropCallFromAThreadThatIsAskedToExitGivesUp)
{
    // The window waits for its update check without a time-out while the check may be
    // waiting for the message thread to show the backdrop: that wait must end.
    struct Caller : juce::Thread
    {
        explicit Caller (VelmoraAudioProcessorEditor& e) : juce::Thread ("backdrop caller"), editor (e) {}

        // This body runs on the background thread, where showBackDrop() depends on the message
        // thread. The signal comes first, so the test knows that the thread is about to make the
        // call.
        void run() override
        {
            started.signal();
            editor.showBackDrop();
        }

        VelmoraAudioProcessorEditor& editor;
        juce::WaitableEvent started;
    };

    Caller caller (*editor);
    caller.startThread();
    ASSERT_TRUE (caller.started.wait (10000));

    // stopThread() asks the thread to exit and then waits without limit on the message thread
    // itself. If showBackDrop() ignored the request, both threads would wait for each other and
    // the test would hang here instead of failing.
    caller.stopThread (-1); // the message thread delivers nothing while it waits here
    EXPECT_FALSE (editor->backDrop.isVisible());
}

TEST_F (EditorWindow, AppliesTheStoredDisplayScaling)
{
    EXPECT_EQ (editor->getTransform().mat00, 1.0f);

    // Only the settings menu's values count; any other stored value opens at 100 %.
    struct Case { juce::var stored; float scale; };
    // Stored values are percentages, so 150 becomes 1.5. The number 90 lies between accepted
    // values and still gives 1.0, which shows that the value has to match an entry and that a
    // check of the range would not be enough.
    const Case cases[] = {
        { 150, 1.5f }, { 75, 0.75f }, { 200, 2.0f },
        { 0, 1.0f }, { -150, 1.0f }, { "large", 1.0f }, { 90, 1.0f }, { 225, 1.0f }, { 1000, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("scaling " + c.stored.toString().toStdString());
        Core::getProfile().setValue (Profile::SCALING, c.stored);
        openEditor();
        EXPECT_FLOAT_EQ (editor->getTransform().mat00, c.scale) << "as the window opens";
        EXPECT_EQ (editor->getWidth(), 1000);

        // The window's update check applies the stored scaling again, on a later pass
        // of the message loop.
        editor->setScaleFactor (1.25f);
        // None of the cases expects 1.25, so leaving that value proves that the update check has
        // set the scale, even where the result equals the one at opening.
        ASSERT_TRUE (waitUntil ([this] { return editor->getTransform().mat00 != 1.25f; }, 5000));
        EXPECT_FLOAT_EQ (editor->getTransform().mat00, c.scale) << "after the update check";
    }
}

//==============================================================================
TEST_F (EditorWindow, ShowsAHintAfterTheMouseRestsFor14Ticks)
{
    auto& e = *editor;

    // The tick that finds a new component does not count towards the 14. A hint thus needs 1 + 14
    // = 15 ticks, about 240 ms at 16 ms each.
    hover (e.savePresetButton);
    tick(); // finds the button
    tick (13);
    EXPECT_EQ (e.hintLabel.getText(), "");
    tick();
    EXPECT_EQ (e.hintLabel.getText(), "Save preset");

    // Moving to another button clears the text on the next tick and starts the count again from
    // zero, so the full 1 + 14 ticks are due once more.
    hover (e.exportButton);
    tick();
    EXPECT_EQ (e.hintLabel.getText(), "");
    tick (14);
    EXPECT_EQ (e.hintLabel.getText(), "Export drum kit & pattern");

    hover (e.settingsButton); // no help text: an empty bar
    tick (20);
    EXPECT_EQ (e.hintLabel.getText(), "");
}

TEST_F (EditorWindow, ATileTheMouseLeftIsDrawnAsNotHoveredOnItsRetainedImage)
{
    // A retained image keeps what was last painted, as the window system's does; a
    // fresh snapshot of the tile alone would paint it anew and hide the fault.
    struct Case { const char* name; bool throughTheLock; };

    for (const auto& c : { Case { "directly", false }, Case { "through the lock button", true } })
    {
        SCOPED_TRACE (c.name);
        auto& e = *editor;
        auto& tile = *e.padViewers[3];
        tile.setBufferedToImage (true);

        // The whole window is drawn at scale 1, so a window position is also a pixel position, and
        // the tile comes from its retained image. For tile 3, which starts at (379, 57), the point
        // (1, 45) is pixel (380, 102).
        const auto tilePixel = [&]
        {
            const auto at = e.getLocalPoint (&tile, juce::Point<int> (1, 45));
            return e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f).getPixelAt (at.x, at.y);
        };

        hover (tile);
        tick();
        ASSERT_EQ (tilePixel(), juce::Colour (0xff5b5c61)) << "hovered";

        // No tick runs between the lock button and the pad panel. The window's tick therefore sees
        // the mouse only after it has left both, and the tile must still be repainted.
        if (c.throughTheLock)
            hover (tile.lockButton);

        hover (*e.padPanel);
        tick();
        EXPECT_EQ (tilePixel(), juce::Colour (0xff303134));

        tile.setBufferedToImage (false);
    }
}

TEST_F (EditorWindow, HintsOfTheWindowWaitWhileADialogIsModal)
{
    auto& e = *editor;
    hover (e.savePresetButton);
    tick (15);
    ASSERT_EQ (e.hintLabel.getText(), "Save preset");

    juce::Component dialog;
    e.addAndMakeVisible (dialog);
    dialog.setBounds (0, 0, 10, 10);
    dialog.enterModalState (false);

    tick (20); // a shown hint stays
    EXPECT_EQ (e.hintLabel.getText(), "Save preset");

    // The move itself takes the old hint away, but under a modal dialog the new one must not
    // appear, although 20 ticks would be enough otherwise.
    hover (e.exportButton);
    tick (20); // blocked: its count does not grow
    EXPECT_EQ (e.hintLabel.getText(), "");

    dialog.exitModalState (0);
}

TEST_F (EditorWindow, TickMirrorsPlayStateTempoAndPresetName)
{
    auto& e = *editor;
    auto& parameters = processor->parameters;
    // The tempo of 97 in current and the 127.53 beside it differ so that the slider shows which
    // one it follows: the first while the sync toggle is off, the second while it is on. The
    // latter appears as 127.5, rounded to a tenth.
    parameters.current.name = "Kick Heaven";
    parameters.current.bpm = 97;
    parameters.bpm = 127.53;

    parameters.dirty = false;
    tick();
    EXPECT_EQ (e.presetNameButton.getButtonText(), "Kick Heaven");
    parameters.dirty = true;
    tick();
    EXPECT_EQ (e.presetNameButton.getButtonText(), "Kick Heaven*");

    EXPECT_EQ (e.bpmSlider.getValue(), 97.0);
    EXPECT_TRUE (e.bpmSlider.isEnabled());
    EXPECT_EQ (e.bpmSlider.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    e.syncButton.setToggleState (true, juce::dontSendNotification); // the toggle decides, not the engine
    tick();
    EXPECT_NEAR (e.bpmSlider.getValue(), 127.5, 1e-9);
    EXPECT_FALSE (e.bpmSlider.isEnabled());
    EXPECT_EQ (e.bpmSlider.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::ParentCursor));

    processor->sequencer.turnOn (true);
    tick();
    EXPECT_TRUE (e.playButton.getToggleState());
    processor->sequencer.turnOff();
    tick();
    EXPECT_FALSE (e.playButton.getToggleState());
}

TEST_F (EditorWindow, BypassDisablesThePadPanelsEffectControls)
{
    Core::getProfile().setValue (Profile::BYPASS, true);
    tick();

    auto check = [this] (bool bypassed)
    {
        // The panel is looked up on each call, because selecting a pad replaces it and a reference
        // kept outside would dangle.
        auto& panel = *editor->padPanel;
        const juce::Component* effects[] = { &panel.gainLabel, &panel.gainSlider, &panel.panLabel, &panel.panSlider,
                                             &panel.pitchLabel, &panel.pitchSlider, &panel.lowCutLabel, &panel.lowCutSlider,
                                             &panel.highCutLabel, &panel.highCutSlider };

        for (auto* control : effects)
            EXPECT_EQ (control->isEnabled(), ! bypassed) << control->getName();

        EXPECT_TRUE (panel.velSensLabel.isEnabled());
        EXPECT_TRUE (panel.velSensSlider.isEnabled());
    };

    check (true);

    // Also on a panel made after the setting changed.
    editor->padViewers[2]->selected = true;
    editor->changeListenerCallback (editor->padViewers[2]);
    // The bypass setting has not changed since the last tick, but the panel is new. A tick that
    // reacted only to a change of the setting would leave its controls enabled.
    tick();
    check (true);

    Core::getProfile().setValue (Profile::BYPASS, false);
    tick();
    check (false);
}

TEST_F (EditorWindow, TickAdvancesTheSampleEditorsPulseOnlyWhileItRuns)
{
    auto& sampleEditor = editor->padPanel->sampleEditor;
    // A count of -1 means that no pulse runs, and ticks leave it alone. From 0 on each tick adds
    // one, so three ticks give 3.
    sampleEditor.pulseCount = -1;
    tick (3);
    EXPECT_EQ (sampleEditor.pulseCount, -1);

    sampleEditor.pulseCount = 0;
    tick (3);
    EXPECT_EQ (sampleEditor.pulseCount, 3);
}

//==============================================================================
TEST_F (EditorWindow, ATileThatAsksGetsItsPadSelectedAndANewPanel)
{
    auto& e = *editor;
    // This pointer is only compared, never followed, since the panel behind it is replaced by the
    // callback. The comparison relies on the new panel being made before the old one is freed;
    // otherwise the same address could come back.
    auto* oldPanel = e.padPanel.get();

    e.padViewers[5]->selected = true; // the tile marks itself before it asks
    e.changeListenerCallback (e.padViewers[5]);

    EXPECT_EQ (processor->parameters.selectedPad, 5);
    EXPECT_FALSE (e.padViewers[0]->selected);
    EXPECT_TRUE (e.padViewers[5]->selected);
    EXPECT_EQ (&e.padPanel->pad, &processor->getPad (5));
    EXPECT_NE (e.padPanel.get(), oldPanel);
    EXPECT_EQ (e.padPanel->getParentComponent(), &e);
    EXPECT_EQ (e.padPanel->getPosition(), juce::Point<int> (10, 158));

    // In front of every child that is not always on top, the preset browser too.
    EXPECT_GT (e.getIndexOfChildComponent (e.padPanel.get()), e.getIndexOfChildComponent (&e.presetLoadPanel));
    EXPECT_LT (e.getIndexOfChildComponent (e.padPanel.get()), e.getIndexOfChildComponent (&e.padSamplePanel));

    // Asking again for the same pad rebuilds its panel; the tile stays marked.
    oldPanel = e.padPanel.get();
    e.changeListenerCallback (e.padViewers[5]);
    EXPECT_NE (e.padPanel.get(), oldPanel);
    EXPECT_TRUE (e.padViewers[5]->selected);
    // An old panel that stayed behind as a child would make this 27.
    EXPECT_EQ (e.getNumChildComponents(), 12 + 8 + 6); // toolbar, tiles, one pad panel and the rest
}

TEST_F (EditorWindow, ANewPanelInTheSequencerViewWaitsOffTheLeftEdge)
{
    processor->parameters.kitView = false;
    openEditor();

    // In the sequencer view a panel at its usual x of 10 would cover the sequencer, so a rebuilt
    // one has to start at the parked position.
    editor->padViewers[1]->selected = true;
    editor->changeListenerCallback (editor->padViewers[1]);
    EXPECT_EQ (editor->padPanel->getPosition(), juce::Point<int> (-1000, 158));
}

TEST_F (EditorWindow, TheBrowsersCollapseMessageClosesItThroughThePresetNameButton)
{
    auto& e = *editor;

    e.changeListenerCallback (&e.presetLoadPanel); // closed: nothing happens
    EXPECT_FALSE (e.presetNameButton.getToggleState());
    EXPECT_FALSE (e.animator.isAnimating());

    e.presetNameButton.setToggleState (true, juce::sendNotification);
    finishAnimations();
    ASSERT_TRUE (processor->parameters.presetBrowserOpen);

    e.changeListenerCallback (&e.presetLoadPanel);
    finishAnimations();
    EXPECT_FALSE (e.presetNameButton.getToggleState());
    EXPECT_FALSE (processor->parameters.presetBrowserOpen);
    EXPECT_EQ (e.presetLoadPanel.getPosition(), juce::Point<int> (10, 512));
}

TEST_F (EditorWindow, ClosingTheWindowLeavesTheViewForTheNextOne)
{
    // triggerClick() only posts the click, so messages have to run before the view starts to
    // change.
    editor->sequencerViewButton.triggerClick();
    pumpMessages (20);
    finishAnimations();

    openEditor();
    EXPECT_TRUE (editor->sequencerViewButton.getToggleState());
    EXPECT_EQ (editor->seqPanel.getPosition(), juce::Point<int> (10, 158));
}

//==============================================================================
TEST_F (EditorWindow, TwoWindowsKeepTheLookWhenEitherCloses)
{
    const auto isVelmoraLook = [] (juce::Component& c) { return dynamic_cast<LookAndFeel*> (&c.getLookAndFeel()) != nullptr; };

    // The default look is one global pointer shared by both windows. Closing the newer window must
    // pass it to the older one, and closing the older must not take it from the newer, so both
    // orders are tried.
    for (bool closeTheNewer : { true, false })
    {
        SCOPED_TRACE (closeTheNewer ? "the newer window closes" : "the older window closes");
        openEditor();

        // A second instance in the same host, with its own window.
        VelmoraAudioProcessor otherProcessor;
        std::unique_ptr<VelmoraAudioProcessorEditor> other (dynamic_cast<VelmoraAudioProcessorEditor*> (otherProcessor.createEditor()));
        ASSERT_NE (other, nullptr);

        // These are references to the owning pointers, so closing.reset() really destroys that
        // window. In the second round this empties the fixture's own editor.
        auto& closing = closeTheNewer ? other : editor;
        auto& staying = closeTheNewer ? editor : other;
        closing.reset();
        pumpMessages();

        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &staying->lookAndFeel);
        EXPECT_TRUE (isVelmoraLook (staying->presetNameButton));
        EXPECT_EQ (staying->kitViewButton.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff3f4043u);

        // A menu has no window of its own to take the look from.
        staying->settingsButton.triggerClick();
        pumpMessages();
        auto* menu = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (menu, nullptr) << "the settings menu is open";
        EXPECT_TRUE (isVelmoraLook (*menu));
        EXPECT_EQ (menu->findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff404145u);
        juce::PopupMenu::dismissAllActiveMenus();
        // The menu closes asynchronously; were it still modal, the next step could take it for the
        // message box.
        ASSERT_TRUE (waitUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 5000));

        // Nor has the engine's message box about a file it cannot read.
        const auto unreadable = velmora::USER_DIRECTORY.getChildFile ("noise.wav");
        // The name promises audio but the content is text, so the import fails and the engine
        // warns. The pad belongs to the processor whose window is still open.
        ASSERT_TRUE (unreadable.replaceWithText ("not audio"));
        (closeTheNewer ? *processor : otherProcessor).getPad (0).importSampleFile (unreadable, false);
        auto* box = dynamic_cast<juce::AlertWindow*> (waitForModal());
        ASSERT_NE (box, nullptr) << "the engine's warning is shown";
        EXPECT_TRUE (isVelmoraLook (*box));
        EXPECT_EQ (box->findColour (juce::AlertWindow::backgroundColourId).getARGB(), 0xff292a2cu);
        answerModal (0);

        other.reset();
    }
}
