/*
 * Builds the plug-in window and keeps it in step with the engine: a toolbar, a row of pad tiles,
 * panels that slide in and out, and dialogs over a dimmed backdrop. Lasting state sits in the
 * processor's parameters and the profile; clicks write there, and a 16 ms timer copies engine
 * state back into the widgets. The view and browser flags decide both where a slide ends and where
 * a fresh layout puts a panel, so the two have to agree. A background thread checks for updates
 * and reaches the widgets through the message manager, and the destructor cancels its request and
 * waits for it before members go.
 */
#include "PluginEditor.h"

#include "ExportCustomComponent.h"
#include "PadResetPanel.h"
#include "PresetSavePanel.h"
#include "UpdateAnswer.h"
#include "engine/EditorFactory.h"
#include "engine/Model.h"
#include "engine/Profile.h"

#include <Resources.h>

#ifndef VELMORA_UPDATE_SERVER
 // A build can define either address itself; the literal here applies when the macro is not
 // already defined.
 #define VELMORA_UPDATE_SERVER "https://tarnwick.example"
#endif

#ifndef VELMORA_WEBSITE
 #define VELMORA_WEBSITE "https://tarnwick.example"
#endif

// Made with new and returned as the base type, so ownership passes to the caller.
juce::AudioProcessorEditor* createVelmoraEditor (VelmoraAudioProcessor& processor)
{
    return new VelmoraAudioProcessorEditor (processor);
}

// Both flags are shared by the windows of the process: one window's check serves those opened
// later. They are atomic because the update thread writes them while the message thread reads
// availability for the settings menu.
std::atomic<bool> VelmoraAudioProcessorEditor::updateChecked { false };
std::atomic<bool> VelmoraAudioProcessorEditor::updateAvailable { false };
// Filled from functions that return literals, so their start values do not depend on the order in
// which static objects are constructed.
juce::String VelmoraAudioProcessorEditor::updateServer { defaultUpdateServer() };
juce::String VelmoraAudioProcessorEditor::website { defaultWebsite() };

juce::String VelmoraAudioProcessorEditor::defaultUpdateServer() { return VELMORA_UPDATE_SERVER; }
juce::String VelmoraAudioProcessorEditor::defaultWebsite()      { return VELMORA_WEBSITE; }

namespace
{
    // Positions are in unscaled pixels of the 1000 by 512 window. Display scaling is applied on
    // top by setScaleFactor, so none of these numbers change with it.
    constexpr int TOOLBAR_HEIGHT = 47;
    constexpr int TOOLBAR_LEFT = 217;
    constexpr int PANEL_X = 10;
    constexpr int PANEL_Y = 158;
    constexpr int SAMPLE_BROWSER_Y = 148;
    constexpr int TILE_Y = 57;
    constexpr int TILE_GAP = 5;
    constexpr int HINT_HEIGHT = 30;
    // Counted in timer ticks of 16 ms: 14 ticks are about 224 ms of resting on one component.
    constexpr int HINT_TICKS = 14;
    constexpr int VIEW_SLIDE_MS = 150;
    constexpr int BROWSER_SLIDE_MS = 100;
    constexpr int BACKDROP_FADE_MS = 100;
    constexpr int UPDATE_TIMEOUT_MS = 3000;

    juce::Image image (const char* data, int size)
    {
        // The cache goes by the address of the data, so asking again for the same resource, as the
        // view switches do, normally gives the shared decoded image instead of decoding it once
        // more.
        return juce::ImageCache::getFromMemory (data, size);
    }

    /** A cut of the toolbar row shrunk at top and bottom (never below zero height). */
    juce::Rectangle<int> inset (juce::Rectangle<int> cell, int amount)
    {
        // In the full 47 pixel row an amount of 9 leaves a cell 29 high, and 18 leaves 11.
        return cell.reduced (0, amount);
    }

    juce::PropertiesFile& profile()
    {
        return Core::getProfile();
    }

    /** The windows open in this process, oldest first. Message thread. */
    juce::Array<VelmoraAudioProcessorEditor*>& openEditors()
    {
        // Holds plain pointers and owns nothing. A window adds itself in its constructor and takes
        // itself out in its destructor; a pointer left behind would be used when another window
        // hands over its look.
        static juce::Array<VelmoraAudioProcessorEditor*> editors;
        return editors;
    }

    // The display scalings the settings menu offers, in percent.
    constexpr int MIN_SCALING = 75;
    // With the step below, these limits give 75, 100, 125, 150, 175 and 200. The menu loop and the
    // check in storedScaling share them, so an offered value also passes the check.
    constexpr int MAX_SCALING = 200;
    constexpr int SCALING_STEP = 25;

    /** The stored display scaling in percent. A value the menu does not offer (0, a
        negative number, text) would give a zero or mirrored window: it counts as 100. */
    int storedScaling()
    {
        // 125 is in range and divides by 25, so it stands. 110 fails the division and 225 the
        // range, and text reads as 0, which is below the minimum; these three give 100.
        const int percent = profile().getIntValue (Profile::SCALING, 100);
        const bool offered = percent >= MIN_SCALING && percent <= MAX_SCALING && percent % SCALING_STEP == 0;
        return offered ? percent : 100;
    }

    // Without a stored value the window keeps the factor it has. A stored value that is not
    // offered still sets a factor, namely 1.0.
    void applyScaling (juce::AudioProcessorEditor& editor)
    {
        if (profile().containsKey (Profile::SCALING))
            editor.setScaleFactor ((float) storedScaling() / 100.0f);
    }
}

//==============================================================================
VelmoraAudioProcessorEditor::VelmoraAudioProcessorEditor (VelmoraAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      juce::Thread ("update check"),
      audioProcessor (owner),
      parameters (owner.parameters),
      // Installed before any widget exists, so that everything made afterwards in the
      // process (children, menus, alert windows) draws with it.
      headerImage ((juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel),
                    image (resource::header_png, resource::header_pngSize))),
      logoImage (image (resource::logo_png, resource::logo_pngSize)),
      bpmSlider ("BPM - click to edit precisely"),
      seqPanel (owner, owner.apvts),
      presetLoadPanel (owner, owner.apvts),
      padSamplePanel (owner)
{
    // From here on a closing window may make this one's look the process default, which works
    // because lookAndFeel is already constructed.
    openEditors().add (this);

    setUpToolbar();
    addPadViewers();
    setUpPanels();
    setUpLabels();

    // The tick reads padPanel without a null check, so the panels have to exist before it first
    // runs. Timer callbacks arrive through the message loop and so cannot interrupt this
    // constructor.
    startTimer (16);
    // Calls resized at once, which spaces the tiles and aligns the sample browser by the widths
    // they already have. It therefore has to follow the set-up calls.
    setSize (1000, 512);
    applyStoredScaling();

    // The window starts loading the networks (and retries a load that failed).
    audioProcessor.model->startLoading();

    // Started last because the thread may show the backdrop and post messages to this window,
    // which must be fully built by then.
    startThread (juce::Thread::Priority::normal);
}

VelmoraAudioProcessorEditor::~VelmoraAudioProcessorEditor()
{
    // A dialog of this window that is still open must not stay modal without it;
    // its callback finds the window gone and does nothing.
    for (auto* child : getChildren())
        if (child->isCurrentlyModal (false))
            child->exitModalState (0);

    // Runs from the back, so a removal does not shift the indices still to come.
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent (i);

    // Has to happen while lookAndFeel still exists, which is the case in the destructor's body but
    // no longer once the members are destroyed.
    handOverLookAndFeel();
    // The flag is raised before the request is looked up. fetchUpdateAnswer tests the flag and
    // registers its request under the same lock, so it either sees the flag and gives up or has a
    // request here to cancel.
    signalThreadShouldExit();

    {
        const juce::ScopedLock lock (requestLock);

        if (activeRequest != nullptr)
            activeRequest->cancel();
    }

    // Waits without a time limit, since the thread uses members of this window. The wait cannot
    // lock up against showBackDrop on that thread: its wait for the message thread ends once the
    // exit flag is set.
    stopThread (-1);
}

void VelmoraAudioProcessorEditor::handOverLookAndFeel()
{
    // Taken out first, so that getLast below cannot return the window that is closing.
    openEditors().removeFirstMatchingValue (this);

    // The framework holds its default look only weakly: once this window's look is gone
    // it would fall back to its stock one, and the menus and message boxes of the other
    // windows, which take the default, with it. Another open window lends its own.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel && ! openEditors().isEmpty())
        juce::LookAndFeel::setDefaultLookAndFeel (&openEditors().getLast()->lookAndFeel);
}

//==============================================================================
void VelmoraAudioProcessorEditor::setUpToolbar()
{
    const auto kitView = parameters.kitView;

    addAndMakeVisible (kitViewButton);
    kitViewButton.image = image (resource::button_drum_kit_png, resource::button_drum_kit_pngSize);
    // Shares its group with the sequencer button, so switching one on switches the other off. A
    // click on the view already shown leaves its button on but still runs onClick, and that closes
    // the preset browser.
    kitViewButton.setRadioGroupId (1);
    kitViewButton.setClickingTogglesState (true);
    kitViewButton.setToggleState (kitView, juce::dontSendNotification);
    kitViewButton.onClick = [this] { showKitView(); };

    // Lies over the right end of the kit view button and is added after it, so it is in front and
    // gets the clicks there.
    addAndMakeVisible (generateKitButton);
    generateKitButton.image = kitView ? image (resource::button_refresh_active_png, resource::button_refresh_active_pngSize)
                                      : image (resource::button_refresh_passive_png, resource::button_refresh_passive_pngSize);
    generateKitButton.onClick = [this] { generateKit(); };
    generateKitButton.setHelpText ("Generate a whole new drum kit");

    addAndMakeVisible (sequencerViewButton);
    sequencerViewButton.setButtonText ("Sequencer");
    sequencerViewButton.setRadioGroupId (1);
    sequencerViewButton.setClickingTogglesState (true);
    sequencerViewButton.setToggleState (! kitView, juce::dontSendNotification);
    sequencerViewButton.onClick = [this] { showSequencerView(); };

    addAndMakeVisible (playButton);
    playButton.image = image (resource::button_play_png, resource::button_play_pngSize);
    playButton.setToggleState (false, juce::dontSendNotification);
    playButton.onClick = [this] { playOrStop(); };

    addAndMakeVisible (bpmSlider);
    bpmSlider.setRange (10.0, 999.0, 0.1);
    // Runs for the user's edits: the tick refreshes the box without notification, so the tempo
    // shown while synced is not written into the current preset.
    bpmSlider.onValueChange = [this] { parameters.current.bpm = (int) bpmSlider.getValue(); };

    addAndMakeVisible (syncButton);
    syncButton.setButtonText ("Sync");
    syncButton.setToggleState (audioProcessor.sequencer.hostSync.load(), juce::dontSendNotification);
    syncButton.onClick = [this] { audioProcessor.sequencer.setHostSync (syncButton.getToggleState()); };
    syncButton.setHelpText ("Host Sync");

    addAndMakeVisible (prevPresetButton);
    prevPresetButton.image = image (resource::icon_left_png, resource::icon_left_pngSize);
    prevPresetButton.onClick = [this] { previousPreset(); };
    prevPresetButton.setHelpText ("Load previous preset");

    addAndMakeVisible (nextPresetButton);
    nextPresetButton.image = image (resource::icon_right_png, resource::icon_right_pngSize);
    nextPresetButton.onClick = [this] { nextPreset(); };
    nextPresetButton.setHelpText ("Load next preset");

    // Drawn as plain text: transparent body and outline, grey text, white when on or hovered.
    addAndMakeVisible (presetNameButton);
    presetNameButton.setButtonText (parameters.current.name);
    presetNameButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00ffffff));
    presetNameButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00ffffff));
    presetNameButton.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    presetNameButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff82828b));
    // This button's toggle state is the browser's open state. closePresetBrowser and the browser's
    // own change message switch it off with notification, which runs the same onClick as a click
    // does.
    presetNameButton.setClickingTogglesState (true);
    // Set silently, because resized places an open or closed browser directly and no slide is
    // wanted at start.
    presetNameButton.setToggleState (parameters.presetBrowserOpen, juce::dontSendNotification);
    presetNameButton.onClick = [this] { togglePresetBrowser(); };
    presetNameButton.setHelpText ("Open/Close Preset Browser");

    addAndMakeVisible (savePresetButton);
    savePresetButton.image = image (resource::icon_save_png, resource::icon_save_pngSize);
    savePresetButton.onClick = [this] { savePreset(); };
    savePresetButton.setHelpText ("Save preset");

    addAndMakeVisible (exportButton);
    exportButton.image = image (resource::icon_upload_png, resource::icon_upload_pngSize);
    exportButton.onClick = [this] { showExportMenu(); };
    exportButton.setHelpText ("Export drum kit & pattern");

    addAndMakeVisible (settingsButton);
    settingsButton.image = image (resource::setting_png, resource::setting_pngSize);
    settingsButton.onClick = [this] { showSettingsMenu(); };
}

void VelmoraAudioProcessorEditor::addPadViewers()
{
    for (int i = 0; i < velmora::NUM_PADS; ++i)
    {
        // The tile's place in the array is its pad's index. changeListenerCallback relies on that
        // when it turns a tile back into a pad number.
        auto* tile = padViewers.add (new PadViewer (audioProcessor.getPad (i), audioProcessor.apvts));
        addAndMakeVisible (tile);
        tile->addChangeListener (this);
    }

    // The array returns null for an index outside it, hence the check before the tile is marked.
    auto* selectedTile = padViewers[parameters.selectedPad];

    if (selectedTile != nullptr)
    {
        selectedTile->selected = true;
        selectedTile->repaint();
    }
}

void VelmoraAudioProcessorEditor::setUpPanels()
{
    // A PadPanel is bound to one pad when it is constructed, so selectPad makes a new one for a
    // new selection. It borrows the sample browser, which belongs to the window and stays.
    padPanel = std::make_unique<PadPanel> (audioProcessor.getPad (parameters.selectedPad), audioProcessor.apvts, padSamplePanel);
    addAndMakeVisible (*padPanel);

    addAndMakeVisible (seqPanel);

    addAndMakeVisible (presetLoadPanel);
    presetLoadPanel.addChangeListener (this);
    presetLoadPanel.sync (true);

    addAndMakeVisible (padSamplePanel);
    // selectPad adds its new panel in front of the existing children; without this flag that panel
    // would cover an open sample browser.
    padSamplePanel.setAlwaysOnTop (true);
}

void VelmoraAudioProcessorEditor::setUpLabels()
{
    addAndMakeVisible (hintLabel);
    hintLabel.setFont (LookAndFeel::montserrat (13.5f));
    hintLabel.setJustificationType (juce::Justification::centred);
    hintLabel.setColour (juce::Label::textColourId, juce::Colour (0xa1b6b6bd));
    hintLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xff151617));
    hintLabel.setAlwaysOnTop (true);

    // Added hidden; showBackDrop makes it visible and starts its fade.
    addChildComponent (backDrop);
    backDrop.setColour (juce::Label::backgroundColourId, juce::Colour (0x80000000));
}

void VelmoraAudioProcessorEditor::applyStoredScaling()
{
    applyScaling (*this);
}

//==============================================================================
void VelmoraAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff212224));

    // Header and logo are drawn at half their pixel height, which leaves detail in reserve for
    // display scalings above 100 percent. The header is also fitted to the window's width.
    g.drawImage (headerImage, 0, 0, getWidth(), headerImage.getHeight() / 2,
                 0, 0, headerImage.getWidth(), headerImage.getHeight());
    g.drawImage (logoImage, 18, 10, logoImage.getWidth() / 2, logoImage.getHeight() / 2,
                 0, 0, logoImage.getWidth(), logoImage.getHeight());

    g.setFont (juce::Font ("Roboto", "Regular", 10.0f));
    g.setColour (juce::Colour (0xffcecfd3));
    g.drawText (juce::String ("v") + VERSION, juce::Rectangle<int> (165, 24, 27, 10),
                juce::Justification::centredLeft, true);
}

void VelmoraAudioProcessorEditor::resized()
{
    const int width = getWidth();
    const int height = getHeight();

    // The layout is the order of these statements: each call cuts a piece off what is left of the
    // row, so changing one width moves the controls cut after it on that side. The kit button
    // spans x 217 to 309, and after a gap of 25 the sequencer button starts at 334.
    auto row = getLocalBounds().removeFromTop (juce::jmin (TOOLBAR_HEIGHT, height));
    row.removeFromLeft (TOOLBAR_LEFT);

    const auto fromLeft = [&row] (int amount, int rowInset) { return inset (row.removeFromLeft (amount), rowInset); };
    const auto fromRight = [&row] (int amount, int rowInset) { return inset (row.removeFromRight (amount), rowInset); };

    const auto kitBounds = fromLeft (92, 9);
    kitViewButton.setBounds (kitBounds);
    // Cut from a copy, so the kit button keeps its full width and the generate button covers its
    // last 27 pixels, x 282 to 309.
    generateKitButton.setBounds (juce::Rectangle<int> (kitBounds).removeFromRight (27));
    row.removeFromLeft (25);
    sequencerViewButton.setBounds (fromLeft (92, 9));
    row.removeFromLeft (13);
    playButton.setBounds (fromLeft (29, 9));
    row.removeFromLeft (13);
    bpmSlider.setBounds (fromLeft (54, 9));
    row.removeFromLeft (13);
    syncButton.setBounds (fromLeft (49, 9));
    row.removeFromLeft (34);
    prevPresetButton.setBounds (fromLeft (12, 18));
    nextPresetButton.setBounds (fromLeft (12, 18));
    presetNameButton.setBounds (fromLeft (223, 9));

    row.removeFromRight (22);
    settingsButton.setBounds (fromRight (15, 15));
    row.removeFromRight (25);
    exportButton.setBounds (fromRight (14, 15));
    row.removeFromRight (35);
    savePresetButton.setBounds (fromRight (13, 17));

    for (int i = 0; i < padViewers.size(); ++i)
    {
        auto* tile = padViewers[i];
        // Moves the tile without sizing it; the spacing comes from the width the tile already has.
        tile->setTopLeftPosition (PANEL_X + i * (tile->getWidth() + TILE_GAP), TILE_Y);
    }

    placePadPanel();
    // A hidden panel is parked just outside the window: the sequencer at the right edge, the pad
    // panel to the left and both browsers below. The slides for the views and the preset browser
    // end at these same points, so a layout after a slide does not make a panel jump.
    seqPanel.setTopLeftPosition (parameters.kitView ? width : PANEL_X, PANEL_Y);
    presetLoadPanel.setTopLeftPosition (PANEL_X, parameters.presetBrowserOpen ? PANEL_Y : height);
    padSamplePanel.setTopLeftPosition (width - padSamplePanel.getWidth(),
                                       parameters.sampleBrowserOpen ? SAMPLE_BROWSER_Y : height);

    hintLabel.setBounds (getLocalBounds().removeFromBottom (juce::jmin (HINT_HEIGHT, height)));
    backDrop.setBounds (getLocalBounds());
}

// Used by resized and by selectPad, so a newly made pad panel appears directly where the current
// view wants it, without a slide. In the sequencer view of a 1000 pixel window that is x -1000.
void VelmoraAudioProcessorEditor::placePadPanel()
{
    if (padPanel != nullptr)
        padPanel->setTopLeftPosition (parameters.kitView ? PANEL_X : -getWidth(), PANEL_Y);
}

//==============================================================================
void VelmoraAudioProcessorEditor::showBackDrop()
{
    // Called from a juce::Thread, the lock gives up once that thread is asked to exit.
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    // Gives up when the calling thread is being stopped. checkForUpdate therefore tests its exit
    // flag again afterwards.
    if (! lock.lockWasGained())
        return;

    // A backdrop that is hidden or not fully opaque starts its fade from zero. One that is fully
    // shown is left as it is and just brought forward, so a second request does not flicker.
    if (! backDrop.isVisible() || backDrop.getAlpha() != 1.0f)
    {
        backDrop.setAlpha (0.0f);
        backDrop.setVisible (true);
        animator.animateComponent (&backDrop, backDrop.getBounds(), 1.0f, BACKDROP_FADE_MS, false, 1.0, 1.0);
    }

    // Takes no keyboard focus. Always-on-top children stay above it, and a dialog added afterwards
    // lands in front of it.
    backDrop.toFront (false);
}

void VelmoraAudioProcessorEditor::hideBackDrop()
{
    // On the message thread itself the lock is gained at once, so dialog callbacks can call this
    // directly.
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    if (! lock.lockWasGained())
        return;

    // The true lets the animator fade a snapshot in place of the label. That is why the label
    // itself can be hidden right below without cutting the fade short.
    if (backDrop.isShowing())
        animator.animateComponent (&backDrop, backDrop.getBounds(), 0.0f, BACKDROP_FADE_MS, true, 1.0, 1.0);

    backDrop.setVisible (false);
}

// Returns at once; the answer arrives later on the message thread. OK gives 1 and Cancel 0, so
// onOk runs after OK and only if the asking component still exists.
void VelmoraAudioProcessorEditor::confirmOverBackDrop (juce::Component& asker, const juce::String& question, std::function<void()> onOk)
{
    // Both pointers turn null when their component is deleted, which can happen while the box is
    // open. An asker outside an editor window gives null from the start, and the question then
    // appears without a backdrop.
    juce::Component::SafePointer<VelmoraAudioProcessorEditor> editor (asker.findParentComponentOfClass<VelmoraAudioProcessorEditor>());
    juce::Component::SafePointer<juce::Component> askerStillThere (&asker);

    if (editor != nullptr)
        editor->showBackDrop();

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, {}, question, "OK", "Cancel", editor.getComponent(),
                                        juce::ModalCallbackFunction::create ([editor, askerStillThere, onOk = std::move (onOk)] (int result)
    {
        if (editor != nullptr)
            editor->hideBackDrop();

        if (askerStillThere != nullptr && result >= 1)
            onOk();
    }));
}

// The counterpart of confirmOverBackDrop for a plain message: there is no answer to act on, so the
// callback just takes the backdrop away.
void VelmoraAudioProcessorEditor::tellOverBackDrop (juce::Component& asker, const juce::String& message)
{
    juce::Component::SafePointer<VelmoraAudioProcessorEditor> editor (asker.findParentComponentOfClass<VelmoraAudioProcessorEditor>());

    if (editor != nullptr)
        editor->showBackDrop();

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, {}, message, {}, editor.getComponent(),
                                            juce::ModalCallbackFunction::create ([editor] (int)
    {
        if (editor != nullptr)
            editor->hideBackDrop();
    }));
}

//==============================================================================
void VelmoraAudioProcessorEditor::timerCallback()
{
    // Pending changes are announced before the tiles are updated, then the toolbar, the hint and
    // the pad panel are refreshed. Widgets are set without notification here, otherwise a refresh
    // would act like a click or an edit.
    const juce::MessageManagerLock lock;

    // Hits and steps of the audio thread reach the tiles and the step grid here.
    audioProcessor.announcePendingChanges();

    for (auto* tile : padViewers)
        tile->update();

    updateHoverHint();
    // The engine has the last word on the button, so a start or stop that did not come from it
    // shows up on the next tick.
    playButton.setToggleState (audioProcessor.sequencer.on.load(), juce::dontSendNotification);
    updateTempoBox();
    updatePresetName();
    pulseSampleEditor();
    applyBypass();
}

void VelmoraAudioProcessorEditor::updateHoverHint()
{
    auto* hovered = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();

    if (hovered != lastHovered)
    {
        if (hovered != nullptr && hovered != juce::Component::getCurrentlyModalComponent())
            hovered->repaint();

        // Kept for comparison with the component under the mouse on the next tick. The tick that
        // notices a change sets the count to 0, so the hint follows 14 ticks later.
        lastHovered = hovered;
        hoverCount = 0;
    }
    else if (hovered != nullptr && ! hovered->isCurrentlyBlockedByAnotherModalComponent())
    {
        // Does not count while another modal component blocks the hovered one, so a control behind
        // a dialog does not build up to a hint.
        ++hoverCount;
    }

    // With nothing under the mouse, or too short a rest, the text is empty and the strip goes
    // blank.
    const auto hint = (hovered != nullptr && hoverCount >= HINT_TICKS) ? hovered->getHelpText() : juce::String();

    if (hint != hintLabel.getText())
        hintLabel.setText (hint, juce::dontSendNotification);
}

void VelmoraAudioProcessorEditor::updateTempoBox()
{
    // The toggle decides, not the engine's flag: the box follows what the user sees.
    const bool synced = syncButton.getToggleState();

    // Rewritten on every tick, so the box shows a newly loaded preset's tempo or a changed synced
    // tempo without a message.
    bpmSlider.setValue (synced ? parameters.bpm.load() : (double) parameters.current.bpm, juce::dontSendNotification);
    bpmSlider.setEnabled (! synced);
    bpmSlider.setMouseCursor (synced ? juce::MouseCursor::ParentCursor : juce::MouseCursor::UpDownResizeCursor);
}

void VelmoraAudioProcessorEditor::updatePresetName()
{
    // The star marks unsaved changes: a preset called "Dusty" shows as "Dusty*" while the dirty
    // flag is set.
    const auto text = parameters.current.name + (parameters.dirty.load() ? "*" : "");

    if (text != presetNameButton.getButtonText())
        presetNameButton.setButtonText (text);
}

void VelmoraAudioProcessorEditor::pulseSampleEditor()
{
    // Looked up anew on each tick, because selectPad replaces the panel and the sample editor
    // inside it. A negative pulse count means idle and leaves the editor alone.
    auto& sampleEditor = padPanel->sampleEditor;

    if (sampleEditor.pulseCount >= 0)
    {
        ++sampleEditor.pulseCount;
        sampleEditor.repaint();
    }
}

void VelmoraAudioProcessorEditor::applyBypass()
{
    // Read from the profile on each tick, so a choice in the settings menu and a pad panel made by
    // a new selection are both picked up without a notification. This greys the controls out and
    // does not touch their values.
    const bool bypass = profile().getBoolValue (Profile::BYPASS, false);

    const std::initializer_list<juce::Component*> effectControls {
        &padPanel->gainLabel, &padPanel->gainSlider, &padPanel->panLabel, &padPanel->panSlider,
        &padPanel->pitchLabel, &padPanel->pitchSlider, &padPanel->lowCutLabel, &padPanel->lowCutSlider,
        &padPanel->highCutLabel, &padPanel->highCutSlider
    };

    for (auto* control : effectControls)
        control->setEnabled (! bypass);
}

//==============================================================================
void VelmoraAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    for (int i = 0; i < padViewers.size(); ++i)
    {
        // A tile broadcasts to ask for its pad to be selected. The other source is the preset
        // browser, which asks to be closed.
        if (padViewers[i] == source)
        {
            selectPad (i);
            return;
        }
    }

    // The notification runs togglePresetBrowser, so the flag and the slide follow the button.
    // Nothing happens if it is already off.
    if (source == &presetLoadPanel)
        presetNameButton.setToggleState (false, juce::sendNotification);
}

void VelmoraAudioProcessorEditor::selectPad (int index)
{
    // The tile that asked has marked itself already.
    if (parameters.selectedPad != index)
        if (auto* previous = padViewers[parameters.selectedPad])
        {
            // The tile that asks sets its own mark, so clearing the old one here is what keeps two
            // tiles from looking selected.
            previous->selected = false;
            previous->repaint();
        }

    parameters.selectedPad = index;

    // The new panel is complete before the old one is given up. After the swap the old one sits in
    // the local pointer and is destroyed on return, so padPanel is not null in between.
    auto panel = std::make_unique<PadPanel> (audioProcessor.getPad (index), audioProcessor.apvts, padSamplePanel);
    std::swap (padPanel, panel);
    addAndMakeVisible (*padPanel);
    placePadPanel();
}

//==============================================================================
void VelmoraAudioProcessorEditor::slide (juce::Component& component, juce::Point<int> topLeft, int milliseconds)
{
    // Keeps the size and changes the position. A new slide of a component that is still moving
    // takes over from where it is, so fast switching does not make it jump.
    animator.animateComponent (&component, component.getBounds().withPosition (topLeft), 1.0f, milliseconds, false, 1.0, 1.0);
}

void VelmoraAudioProcessorEditor::closePresetBrowser()
{
    // Goes through the button instead of moving the panel itself, so toggle state, stored flag and
    // position change together.
    if (presetNameButton.getToggleState())
        presetNameButton.setToggleState (false, juce::sendNotification);
}

void VelmoraAudioProcessorEditor::showKitView()
{
    // When the kit view is already showing, the call skips the slides and just closes the preset
    // browser.
    if (! parameters.kitView)
    {
        slide (seqPanel, { getWidth(), PANEL_Y }, VIEW_SLIDE_MS);
        slide (*padPanel, { PANEL_X, PANEL_Y }, VIEW_SLIDE_MS);
        parameters.kitView = true;
        generateKitButton.image = image (resource::button_refresh_active_png, resource::button_refresh_active_pngSize);
        generateKitButton.repaint();
    }

    closePresetBrowser();
}

void VelmoraAudioProcessorEditor::showSequencerView()
{
    if (parameters.kitView)
    {
        // Mirror image of showKitView: the pad panel leaves to the left while the sequencer comes
        // in from the right.
        slide (*padPanel, { -getWidth(), PANEL_Y }, VIEW_SLIDE_MS);
        slide (seqPanel, { PANEL_X, PANEL_Y }, VIEW_SLIDE_MS);
        parameters.kitView = false;
        generateKitButton.image = image (resource::button_refresh_passive_png, resource::button_refresh_passive_pngSize);
        generateKitButton.repaint();
    }

    closePresetBrowser();
}

void VelmoraAudioProcessorEditor::generateKit()
{
    for (int i = 0; i < velmora::NUM_PADS; ++i)
    {
        // The lock is a float parameter: exactly 0 means unlocked, and a pad with another value
        // keeps its sound.
        const auto lock = audioProcessor.getParam (Parameters::forPad (Parameters::PAD1_GEN_LOCK, i))->load();

        if (lock == 0.0f)
            audioProcessor.getPad (i).generate (false);
    }
}

void VelmoraAudioProcessorEditor::playOrStop()
{
    // Reads the button as the click has left it: on means start. The next tick overwrites the
    // button with the engine's own state.
    if (playButton.getToggleState())
        audioProcessor.sequencer.turnOn (true);
    else
        audioProcessor.sequencer.turnOff();

    // Every row's play toggle shows the new state.
    presetLoadPanel.table.updateContent();
    presetLoadPanel.repaint();
}

void VelmoraAudioProcessorEditor::previousPreset()
{
    const int rows = (int) presetLoadPanel.presets.size();

    if (rows == 0)
        return;

    const int selected = presetLoadPanel.table.getSelectedRow();
    // Wraps at the top: with five presets, row 0 goes to row 4 and row 3 to row 2. No selection is
    // -1 and also goes to the last row.
    presetLoadPanel.table.selectRow (selected <= 0 ? rows - 1 : selected - 1);
}

void VelmoraAudioProcessorEditor::nextPreset()
{
    const int rows = (int) presetLoadPanel.presets.size();

    if (rows == 0)
        return;

    const int selected = presetLoadPanel.table.getSelectedRow();
    // Wraps at the bottom: with five presets, row 4 gives 5 % 5, which is row 0. With no selection
    // it starts at row 0.
    presetLoadPanel.table.selectRow (selected < 0 ? 0 : (selected + 1) % rows);
}

void VelmoraAudioProcessorEditor::togglePresetBrowser()
{
    const bool open = presetNameButton.getToggleState();

    // Stored as well as shown, so that resized, and a window opened later on the same processor,
    // put the browser in the same place.
    parameters.presetBrowserOpen = open;
    slide (presetLoadPanel, { PANEL_X, open ? PANEL_Y : getHeight() }, BROWSER_SLIDE_MS);
    presetLoadPanel.toFront (false);
}

void VelmoraAudioProcessorEditor::savePreset()
{
    showBackDrop();

    auto* dialog = new PresetSavePanel (parameters.current.name, parameters.current.isFactory);
    dialog->setSize (389, 140);
    dialog->setVisible (true);
    // In front of the always-on-top sample browser too, which would otherwise hide its buttons.
    dialog->setAlwaysOnTop (true);
    addChildComponent (dialog);
    dialog->centreWithSize (389, 140);

    // The first true gives the dialog keyboard focus, and the last one has it deleted when its
    // modal state ends, which is why nothing here keeps the pointer. The callback may run after
    // the window has gone, so it checks first.
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create ([editor = SafePointer<VelmoraAudioProcessorEditor> (this)] (int result)
                             {
                                 if (editor != nullptr)
                                     editor->presetSaveFinished (result);
                             }),
                             true);
}

void VelmoraAudioProcessorEditor::presetSaveFinished (int result)
{
    hideBackDrop();

    // Results 1 and 2 both save, and 2 also passes true as the last argument. Another result, such
    // as the 0 the destructor ends an open dialog with, saves nothing.
    if (result == 1 || result == 2)
    {
        parameters.saveState (audioProcessor, audioProcessor.apvts, true, result == 2);
        presetLoadPanel.sync (true);
    }
}

juce::PopupMenu VelmoraAudioProcessorEditor::createExportMenu()
{
    const auto icon = image (resource::icon_export_png, resource::icon_export_pngSize);
    // The processor and its sequencer both act as exporters. The number given to an item picks the
    // output: for the kit 0 is raw and 1 processed, for the pattern 0 is the audio loop and 1 the
    // midi file.
    FileExporter* kit = &audioProcessor;
    FileExporter* pattern = &audioProcessor.sequencer;

    juce::PopupMenu menu;
    menu.addCustomItem (1, std::make_unique<ExportCustomComponent> (icon, kit, 0), nullptr, "Drag raw kit");
    menu.addCustomItem (2, std::make_unique<ExportCustomComponent> (icon, kit, 1), nullptr, "Drag processed kit");
    menu.addCustomItem (3, std::make_unique<ExportCustomComponent> (icon, pattern, 0), nullptr, "Drag audio loop");
    menu.addCustomItem (4, std::make_unique<ExportCustomComponent> (icon, pattern, 1), nullptr, "Drag midi pattern");
    return menu;
}

void VelmoraAudioProcessorEditor::showExportMenu()
{
    // Choosing an item does nothing: the items export when they are dragged out.
    createExportMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&exportButton));
}

//==============================================================================
juce::PopupMenu VelmoraAudioProcessorEditor::createSettingsMenu()
{
    auto& store = profile();
    // The menu is shown asynchronously and can outlast the window, so its actions hold a pointer
    // that turns null, not this.
    const SafePointer<VelmoraAudioProcessorEditor> editor (this);

    // Keeps the key as a bare pointer until the item is chosen, so it must be given strings that
    // live at least as long as the menu, such as the Profile constants.
    const auto setBool = [] (const char* key, bool value) { return [key, value] { profile().setValue (key, value); }; };

    juce::PopupMenu reset;
    // The setting has three states: a missing key means ask, and a stored false or true means no
    // or yes. Choosing "Ask Every Time" therefore removes the key instead of storing a value.
    const bool resetStored = store.containsKey (Profile::RESET);
    const bool resetValue = store.getBoolValue (Profile::RESET, false);
    reset.addItem ("Ask Every Time", true, ! resetStored, [] { profile().removeValue (Profile::RESET); });
    reset.addItem ("No", true, resetStored && ! resetValue, setBool (Profile::RESET, false));
    reset.addItem ("Yes", true, resetValue, setBool (Profile::RESET, true));

    juce::PopupMenu bypass;
    const bool bypassValue = store.getBoolValue (Profile::BYPASS, false);
    bypass.addItem ("No", true, ! bypassValue, setBool (Profile::BYPASS, false));
    bypass.addItem ("Yes", true, bypassValue, setBool (Profile::BYPASS, true));

    juce::PopupMenu bitRate;
    const bool bitRateStored = store.containsKey (Profile::BIT_RATE);

    for (int bits : { 16, 24, 32 })
    {
        // With nothing stored, 16 is ticked. A stored number outside the three offered leaves them
        // all unticked.
        const bool ticked = bitRateStored ? store.getIntValue (Profile::BIT_RATE) == bits : bits == 16;
        bitRate.addItem (juce::String (bits) + " bit", true, ticked, [bits] { profile().setValue (Profile::BIT_RATE, bits); });
    }

    juce::PopupMenu scaling;
    const int scalingNow = storedScaling();

    for (int percent = MIN_SCALING; percent <= MAX_SCALING; percent += SCALING_STEP)
    {
        scaling.addItem (juce::String (percent) + "%", true, percent == scalingNow, [editor, percent]
        {
            // Rescales just this window; others that are open keep their size until they apply the
            // stored value. The choice is stored even if this window has closed.
            if (editor != nullptr)
                editor->setScaleFactor ((float) percent / 100.0f);

            profile().setValue (Profile::SCALING, percent);
        });
    }

    juce::PopupMenu menu;
    menu.addSubMenu ("Reset Pad Parameters after Sample Import", reset);
    menu.addSubMenu ("Bypass Pad Effects", bypass);
    menu.addSubMenu ("Export Bit Rate", bitRate);
    menu.addSubMenu ("Display Scaling", scaling);
    menu.addSeparator();

    // Read when the menu is built, so the entry can appear on a later opening, once the background
    // check has found a different version.
    if (updateAvailable.load())
        menu.addItem ("Update to Latest Version", [] { openDownloadPage(); });

    return menu;
}

void VelmoraAudioProcessorEditor::showSettingsMenu()
{
    createSettingsMenu().showMenuAsync (juce::PopupMenu::Options()
                                            .withTargetComponent (&settingsButton)
                                            .withStandardItemHeight (30));
}

void VelmoraAudioProcessorEditor::openDownloadPage()
{
    juce::Process::openDocument (downloadPage(), {});
}

//==============================================================================
void VelmoraAudioProcessorEditor::importSample (Pad& pad, juce::File file)
{
    auto& store = profile();

    // A stored answer settles the reset question without a prompt; importing continues below only
    // while the user wants to be asked.
    if (store.containsKey (Profile::RESET))
    {
        pad.importSampleFile (file, store.getBoolValue (Profile::RESET, false));
        return;
    }

    showBackDrop();

    auto* prompt = new PadResetPanel();
    prompt->setSize (329, 160);
    prompt->setVisible (true);
    // In front of the always-on-top sample browser too, which would otherwise hide its buttons.
    prompt->setAlwaysOnTop (true);
    addChildComponent (prompt);
    prompt->centreWithSize (329, 160);

    // The pad lives as long as the processor, which outlives this window; a prompt
    // that ends with the window imports nothing.
    prompt->enterModalState (true,
                             juce::ModalCallbackFunction::create ([editor = SafePointer<VelmoraAudioProcessorEditor> (this), &pad, file] (int result)
                             {
                                 if (editor == nullptr)
                                     return;

                                 editor->hideBackDrop();
                                 // Results 1 and 3 reset the pad's parameters, 2 and 3 also
                                 // remember the answer. So 3 resets and stores true, 2 keeps the
                                 // parameters and stores false, and 0 imports without a reset and
                                 // stores nothing.
                                 pad.importSampleFile (file, result == 1 || result == 3);

                                 if (result == 2 || result == 3)
                                 {
                                     profile().setValue (Profile::RESET, result == 3);
                                     // Writes the file now instead of leaving it to a later save.
                                     profile().save();
                                 }
                             }),
                             true);
}

//==============================================================================
void VelmoraAudioProcessorEditor::run()
{
    if (! updateChecked.load())
    {
        // Reports nothing back, so a check that failed, for instance without a network, also
        // counts as done for this process.
        checkForUpdate();

        // A check cut short by its window closing has not run. Hosts that open a window
        // only to close it at once would otherwise use up the process's one check.
        if (! threadShouldExit())
            updateChecked.store (true);
    }

    // Applies the stored scaling once more on the message thread, replacing a factor set on the
    // window since it was constructed. The window still exists when this is posted, as its
    // destructor waits for this thread; the pointer covers the time until delivery.
    juce::MessageManager::callAsync ([editor = SafePointer<VelmoraAudioProcessorEditor> (this)]
    {
        if (editor != nullptr)
            applyScaling (*editor);
    });
}

void VelmoraAudioProcessorEditor::checkForUpdate()
{
    juce::String answer;

    // A failed request or an answer that does not list this program leaves availability as it was.
    if (! fetchUpdateAnswer (answer))
        return;

    const auto listing = UpdateAnswer::parse (answer, APP_ID);

    if (! listing.listed)
        return;

    // A plain inequality with no ordering: whatever version the list names, if it is not this
    // build's it counts as available. It is set before the notice is considered, so the menu
    // offers the download even to users who switched notices off.
    updateAvailable.store (listing.version != VERSION);

    if (! updateNoticesWanted() || ! updateAvailable.load() || listing.log.isEmpty())
        return;

    // Runs on the update thread and waits for the message thread. The backdrop then stays up until
    // the answer to the notice takes it away.
    showBackDrop();

    if (threadShouldExit())
        return;

    // The box has to be created on the message thread, so the notes travel there by value.
    juce::MessageManager::callAsync ([editor = SafePointer<VelmoraAudioProcessorEditor> (this), notes = listing.log]
    {
        if (editor != nullptr)
            editor->showUpdateNotice (notes);
    });
}

bool VelmoraAudioProcessorEditor::updateNoticesWanted()
{
    // A missing entry counts as "1", so notices are on until showUpdateNotice stores "0".
    return profile().getValue (Profile::UPDATE, "1").getIntValue() != 0;
}

bool VelmoraAudioProcessorEditor::fetchUpdateAnswer (juce::String& answer)
{
    juce::WebInputStream request (juce::URL (updateAddress()), false);
    request.withConnectionTimeout (UPDATE_TIMEOUT_MS);

    {
        // The exit test and the registration share one locked section. Were they apart, the
        // destructor could look for a request in between, find none and then wait for one it had
        // not cancelled.
        const juce::ScopedLock lock (requestLock);

        if (threadShouldExit())
            return false;

        activeRequest = &request;
    }

    juce::MemoryOutputStream body;
    bool complete = request.connect (nullptr);

    // The exit flag is tested between chunks, and a read that is waiting for data can be ended by
    // the destructor's cancel.
    while (complete && ! request.isExhausted() && ! request.isError() && ! threadShouldExit())
    {
        char buffer[4096];
        const auto bytesRead = request.read (buffer, (int) sizeof (buffer));

        if (bytesRead <= 0)
            break;

        // The size is tested after appending, so the body can pass the limit by at most one chunk
        // of 4096 bytes.
        body.write (buffer, (size_t) bytesRead);

        // An answer this large is no application list.
        if (body.getDataSize() > (size_t) UpdateAnswer::MAX_BYTES)
            complete = false;
    }

    {
        // Withdrawn before the request goes out of scope, otherwise the destructor could cancel an
        // object that no longer exists. The loop above leaves by break or by its condition and
        // does not return, so this step is not skipped.
        const juce::ScopedLock lock (requestLock);
        activeRequest = nullptr;
    }

    // An oversized, broken or interrupted answer is dropped whole, and the caller's string stays
    // untouched.
    if (! complete || request.isError() || threadShouldExit())
        return false;

    answer = body.toString();
    return true;
}

void VelmoraAudioProcessorEditor::showUpdateNotice (const juce::String& notes)
{
    // The buttons answer 1, 2 and 0 in the order listed. "Ask Me Later" gives 2, which stores
    // nothing, so a later process can show the notice again.
    juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::NoIcon,
                                           "A new version of Velmora is available - would you like to download it?",
                                           notes,
                                           "Download Now",
                                           "Ask Me Later",
                                           "Don't Ask Again",
                                           this,
                                           juce::ModalCallbackFunction::create ([editor = SafePointer<VelmoraAudioProcessorEditor> (this)] (int result)
                                           {
                                               if (result == 0)
                                               {
                                                   // Turns off the notice and not the check:
                                                   // updateNoticesWanted reads this value, while the
                                                   // settings menu still offers the download.
                                                   profile().setValue (Profile::UPDATE, "0");
                                                   profile().save();
                                               }
                                               else if (result == 1)
                                               {
                                                   openDownloadPage();
                                               }

                                               // Comes after the choice is handled, because storing
                                               // the answer and opening the page do not need the
                                               // window and also work once it has closed.
                                               if (editor != nullptr)
                                                   editor->hideBackDrop();
                                           }));
}
