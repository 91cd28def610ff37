/*
 * Shows one pad and turns clicks on its controls into calls on that pad. Sliders, solo, mute and
 * choke are tied to parameters by attachments and need no handler here. Instrument, output,
 * history and star act on the pad itself, and changeListenerCallback brings them up to date when
 * the pad reports a change. That refresh sets selections without notification, so showing the
 * pad's state does not run the handlers that would change it. Importing and sliding the browser go
 * through the parent editor, looked up at the moment of use.
 */
#include "PadPanel.h"

#include "ExportCustomComponent.h"
#include "PadSamplePanel.h"
#include "PluginEditor.h"
#include "engine/Constants.h"
#include "engine/Core.h"

#include <Resources.h>

namespace
{
    // Top edge of the open sample browser in the editor; the closed browser rests at the editor's
    // full height, just below its visible area.
    constexpr int BROWSER_OPEN_Y = 148;
    constexpr int BROWSER_SLIDE_MILLISECONDS = 150;
    constexpr int EXPORT_MENU_MIN_WIDTH = 172;
    constexpr int NUM_OUTPUT_BUSES = 9;   // "Master" and buses 1 to 8
    constexpr int IMPORTED_VARIATION_STEP = 10;

    const juce::Colour PANEL_COLOUR { 0xff292a2c };
    const juce::Colour STAR_OUTLINE_COLOUR { 0xffcecfd3 };

    // Takes the parameter of pad 1 as the name of a block, lets forPad find the same parameter for
    // the given pad, and returns its text ID, the form in which the attachments look parameters
    // up.
    juce::String idOf (Parameters::ParamID firstOfBlock, int padIndex)
    {
        return Parameters::PARAM_IDS[Parameters::forPad (firstOfBlock, padIndex)];
    }

    juce::Colour colourOf (const Pad& pad)
    {
        return velmora::PAD_COLOURS[pad.index % velmora::NUM_PADS];
    }

    /** The hover colour: each channel c becomes 255 - (255 - c) / 1.2, a sixth of the way to white. */
    juce::Colour brighter (juce::Colour colour)
    {
        // The result runs from 42 (c = 0: 255 - 212.5 = 42.5, cut to 42) to 255, so the narrowing
        // cast cannot overflow. A channel of 135 gives 255 - 120 / 1.2 = 155.
        const auto channel = [] (juce::uint8 c) { return (juce::uint8) (int) (255.0 - (255.0 - c) / 1.2); };
        return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()), colour.getAlpha());
    }

    // The cache recognises a picture by the address of its data, so repeated requests for one
    // resource, as at each opening of the export menu, can share a decoded image while the cache
    // still holds it.
    juce::Image image (const char* data, int size)
    {
        return juce::ImageCache::getFromMemory (data, size);
    }

    /** The genre name stored with the box's selection; empty for a genre out of range. */
    juce::String genreName (int genre)
    {
        return juce::isPositiveAndBelow (genre, Pad::GENRE_NAMES.size()) ? Pad::GENRE_NAMES[genre] : juce::String();
    }
}

// Each attachment takes a reference to its control and sets it from the parameter at once, so the
// controls must be declared ahead of their attachments in the class. The choke attachment is the
// exception: it is made in setUpChildren, once its box has items.
PadPanel::PadPanel (Pad& shownPad, juce::AudioProcessorValueTreeState& apvts, PadSamplePanel& browser)
    : pad (shownPad),
      samplePanel (browser),
      background (image (resource::panel_drum_png, resource::panel_drum_pngSize)),
      soloAttachment (apvts, idOf (Parameters::PAD1_SOLO, shownPad.index), soloButton),
      muteAttachment (apvts, idOf (Parameters::PAD1_MUTE, shownPad.index), muteButton),
      sampleEditor (shownPad),
      gainAttachment (apvts, idOf (Parameters::PAD1_GAIN, shownPad.index), gainSlider),
      velSensAttachment (apvts, idOf (Parameters::PAD1_VELSENS, shownPad.index), velSensSlider),
      panAttachment (apvts, idOf (Parameters::PAD1_PAN, shownPad.index), panSlider),
      pitchAttachment (apvts, idOf (Parameters::PAD1_PITCH, shownPad.index), pitchSlider),
      lowCutAttachment (apvts, idOf (Parameters::PAD1_LOW, shownPad.index), lowCutSlider),
      highCutAttachment (apvts, idOf (Parameters::PAD1_HIGH, shownPad.index), highCutSlider),
      favoriteButton ("Favorite", juce::DrawableButton::ImageFitted),
      variationAttachment (apvts, idOf (Parameters::PAD1_VAR, shownPad.index), variationSlider),
      generateButton ("Generate", colourOf (shownPad), brighter (colourOf (shownPad)), colourOf (shownPad))
{
    generateButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    pad.addChangeListener (this);
    setUpChildren (apvts);
    // Triggers resized(), whose coordinates are written for exactly this size: the last knob label
    // ends at 923 + 56 = 979 and the bottom labels at 269 + 45 = 314.
    setSize (979, 314);
}

PadPanel::~PadPanel()
{
    // Comes first so that a change message cannot call back into a panel whose children are being
    // taken apart.
    pad.removeChangeListener (this);
    removeAllChildren();
    fileChooser.reset();
}

//==============================================================================
void PadPanel::setUpChildren (juce::AudioProcessorValueTreeState& apvts)
{
    addAndMakeVisible (soloButton);
    soloButton.setButtonText ("S");
    soloButton.setHelpText ("Solo drum pad");

    addAndMakeVisible (muteButton);
    muteButton.setButtonText ("M");
    muteButton.setHelpText ("Mute drum pad");

    addAndMakeVisible (padLabel);
    padLabel.setText ("Pad " + juce::String (pad.index + 1), juce::dontSendNotification);

    addAndMakeVisible (instrumentBox);
    // Must come before showInstrument(), which selects by item id and finds nothing in an empty
    // menu.
    buildInstrumentMenu();
    showInstrument();
    instrumentBox.onChange = [this] { instrumentChanged(); };

    addAndMakeVisible (browseButton);
    browseButton.image = image (resource::button_browse_sample_png, resource::button_browse_sample_pngSize);
    browseButton.setHelpText ("Open/Close Sample Browser");
    browseButton.onClick = [this] { browse(); };

    addAndMakeVisible (importButton);
    importButton.image = image (resource::button_import_sample_png, resource::button_import_sample_pngSize);
    importButton.setHelpText ("Drag & drop samples to the editor below for direct import. "
                              "Click Generate button for variations of imported samples afterwards.");
    importButton.onClick = [this] { import(); };

    addAndMakeVisible (exportButton);
    exportButton.image = image (resource::button_export_sample_png, resource::button_export_sample_pngSize);
    exportButton.onClick = [this] { showExportMenu(); };

    const std::pair<juce::Label*, const char*> knobLabels[] {
        { &gainLabel, "Gain" }, { &velSensLabel, "VelSens" }, { &panLabel, "Pan" },
        { &pitchLabel, "Pitch" }, { &lowCutLabel, "Lo-Cut" }, { &highCutLabel, "Hi-Cut" }
    };

    for (auto& [label, text] : knobLabels)
    {
        addAndMakeVisible (*label);
        label->setText (text, juce::dontSendNotification);
    }

    addAndMakeVisible (sampleEditor);

    setUpSlider (gainSlider, " dB", "Gain change in decibels");
    setUpSlider (velSensSlider, "%", "Velocity Sensitivity - determines how much velocity will affect gain");
    setUpSlider (panSlider, {}, "Pan - negative to left, positive to right");
    setUpSlider (pitchSlider, " st", "Pitch change in semitones");
    setUpSlider (lowCutSlider, " Hz", "Low Cut Filter");
    setUpSlider (highCutSlider, " Hz", "High Cut Filter");

    addAndMakeVisible (prevButton);
    prevButton.image = image (resource::icon_left_png, resource::icon_left_pngSize);
    prevButton.setHelpText ("Previous sample");
    prevButton.setEnabled (! pad.history.empty());
    prevButton.onClick = [this] { stepHistory (true); };

    addAndMakeVisible (nextButton);
    nextButton.image = image (resource::icon_right_png, resource::icon_right_pngSize);
    nextButton.setHelpText ("Next sample");
    nextButton.setEnabled (! pad.redo.empty());
    nextButton.onClick = [this] { stepHistory (false); };

    addAndMakeVisible (favoriteButton);
    buildFavoriteImages();
    favoriteButton.setHelpText ("Favorite sample");
    favoriteButton.setClickingTogglesState (true);
    favoriteButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    favoriteButton.setToggleState (hasStoredSample(), juce::dontSendNotification);
    favoriteButton.onClick = [this] { favoriteToggled(); };

    addAndMakeVisible (variationLabel);
    variationLabel.setText ("Variation", juce::dontSendNotification);

    setUpSlider (variationSlider, "%", "Lower variation will generate more similar samples while higher varation will generate more random samples");
    variationSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    // Relies on the variation attachment having already given the slider the parameter's range,
    // because only the step is replaced here.
    showVariationStep();

    addAndMakeVisible (generateButton);
    generateButton.setButtonText ("Generate");
    generateButton.image = image (resource::icon_refresh_png, resource::icon_refresh_pngSize);
    generateButton.setHelpText ("Genearate new sample");
    juce::Path shape;
    // The outline has the 291 by 33 pixels that resized() gives the button; change both together,
    // as the shape is fitted without keeping its proportions.
    shape.addRoundedRectangle (0.0f, 0.0f, 291.0f, 33.0f, 14.5f);
    generateButton.setShape (shape, false, false, true);
    generateButton.onClick = [this] { pad.generate (true); };

    addAndMakeVisible (chokeLabel);
    chokeLabel.setText ("Choke", juce::dontSendNotification);

    addAndMakeVisible (chokeBox);
    const auto chokeId = idOf (Parameters::PAD1_CHOKE, pad.index);
    chokeBox.addItemList (apvts.getParameter (chokeId)->getAllValueStrings(), 1);
    chokeBox.setHelpText ("Add two or more pads to any of the 4 Choke Groups to make them mute each other. "
                          "Example: Closed Hat mutes Open Hat");
    // The attachment selects the current group as soon as it is made, which works only once the
    // box holds its items; hence it follows addItemList.
    chokeAttachment = std::make_unique<ComboBoxAttachment> (apvts, chokeId, chokeBox);

    addAndMakeVisible (outputLabel);
    outputLabel.setText ("Output", juce::dontSendNotification);

    addAndMakeVisible (outputBox);
    // An item's index is its bus number and its id is one more: "Bus 3" has index 3 and id 4. The
    // selection from pad.bus and the reading in outputChanged() both depend on this, so the two
    // commands must stay behind the buses.
    outputBox.addItem ("Master", 1);

    for (int bus = 1; bus < NUM_OUTPUT_BUSES; ++bus)
        outputBox.addItem ("Bus " + juce::String (bus), bus + 1);

    outputBox.addSeparator();
    outputBox.addItem ("Sequential All", SEQUENTIAL_ALL_ITEM);
    outputBox.addItem ("Reset All", RESET_ALL_ITEM);
    outputBox.setHelpText ("Output Bus");
    outputBox.setSelectedItemIndex (pad.bus, juce::dontSendNotification);
    outputBox.onChange = [this] { outputChanged(); };
}

void PadPanel::setUpSlider (Slider& slider, const juce::String& suffix, const juce::String& helpText)
{
    addAndMakeVisible (slider);
    slider.setColour (juce::Slider::trackColourId, colourOf (pad));
    slider.setTextValueSuffix (suffix);
    // The value bubble appears while dragging but not on hover, and is a child of this panel.
    slider.setPopupDisplayEnabled (true, false, this, 2000);
    slider.setHelpText (helpText);
}

// Gives each instrument the id instrument + 1, because a combo box uses 0 for "nothing selected".
// showInstrument() and genreChosen() add the same 1, and instrumentChanged() takes it off again.
void PadPanel::buildInstrumentMenu()
{
    auto* menu = instrumentBox.getRootMenu();

    // "Imported" (the last instrument) is reached by importing, never chosen here.
    for (int instrument = 0; instrument < Pad::IMPORTED; ++instrument)
    {
        const auto& name = Pad::INSTRUMENT_NAMES[instrument];
        const auto icon = pad.getIcon (instrument);

        if (instrument > 1)
        {
            menu->addItem (instrument + 1, name, true, false, icon);
            continue;
        }

        // Kick and Snare come in genres. The box rewrites these items' numbers each
        // time it opens, so that only the current genre is ticked.
        juce::PopupMenu genres;

        for (int genre = 0; genre < Pad::GENRE_NAMES.size(); ++genre)
        {
            juce::PopupMenu::Item item (Pad::GENRE_NAMES[genre]);
            item.itemID = -1;
            // The menu runs asynchronously, so the panel may be gone when the action is called;
            // the safe pointer then reads null. Instrument and genre are captured by value because
            // the loop variables do not live that long.
            item.action = [safe = juce::Component::SafePointer<PadPanel> (this), instrument, genre]
            {
                if (safe != nullptr)
                    safe->genreChosen (instrument, genre);
            };
            genres.addItem (std::move (item));
        }

        // The id on the parent entry lets setSelectedId() find it and show its name in the box,
        // although the choices proper lie in the submenu.
        menu->addSubMenu (name, genres, true, icon, false, instrument + 1);
    }
}

void PadPanel::buildFavoriteImages()
{
    juce::Path star;
    // Radii of 25 and 50 only fix the star's proportions: the button was created with ImageFitted
    // and scales the drawing to its own bounds.
    star.addStar ({}, 5, 25.0f, 50.0f);

    juce::DrawablePath normal;
    normal.setPath (star);
    normal.setFill (juce::Colours::transparentBlack);
    normal.setStrokeFill (STAR_OUTLINE_COLOUR);
    normal.setStrokeType (juce::PathStrokeType (6.0f));

    juce::DrawablePath on;
    on.setPath (star);
    on.setFill (colourOf (pad));
    on.setStrokeFill (colourOf (pad));
    on.setStrokeType (juce::PathStrokeType (6.0f));

    favoriteButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    // The button keeps copies, so the local drawables may go out of scope. States given as null
    // fall back to the normal image, and the fifth argument is the image for the toggled-on state.
    favoriteButton.setImages (&normal, nullptr, nullptr, nullptr, &on);
}

//==============================================================================
void PadPanel::paint (juce::Graphics& g)
{
    g.setColour (PANEL_COLOUR);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.5f);
    // Stretched from the picture's own size to the panel's, over the plain colour, which shows
    // wherever the picture is transparent.
    g.drawImage (background, 0, 0, getWidth(), getHeight(), 0, 0, background.getWidth(), background.getHeight());
    pad.drawIcon (g, 72, 0, 16, 45, false);
}

void PadPanel::resized()
{
    soloButton.setBounds (10, 11, 23, 23);
    muteButton.setBounds (38, 11, 23, 23);
    padLabel.setBounds (87, 0, 50, 45);
    instrumentBox.setBounds (134, 8, 98, 29);
    importButton.setBounds (245, 8, 124, 29);
    exportButton.setBounds (379, 8, 124, 29);
    browseButton.setBounds (513, 8, 124, 29);

    gainLabel.setBounds (661, 0, 43, 45);
    velSensLabel.setBounds (704, 0, 67, 45);
    panLabel.setBounds (771, 0, 50, 45);
    pitchLabel.setBounds (821, 0, 47, 45);
    lowCutLabel.setBounds (868, 0, 55, 45);
    highCutLabel.setBounds (923, 0, 56, 45);

    sampleEditor.setBounds (0, 45, 650, 224);

    // Columns of 53 pixels from x 656, each knob 17 in; from 15 above the middle band
    // (y 45) to 9 above its bottom (y 269).
    Slider* knobs[] { &gainSlider, &velSensSlider, &panSlider, &pitchSlider, &lowCutSlider, &highCutSlider };

    // For column 2, pan, x is 656 + 106 + 17 = 779; every knob starts at y 30 and is 260 - 30 =
    // 230 high. The order of the array decides the columns and must match the labels above.
    for (int column = 0; column < 6; ++column)
        knobs[column]->setBounds (656 + 53 * column + 17, 45 - 15, 19, (269 - 9) - (45 - 15));

    prevButton.setBounds (10, 286, 10, 11);
    nextButton.setBounds (22, 286, 10, 11);
    favoriteButton.setBounds (49, 280, 22, 21);
    variationLabel.setBounds (72, 269, 70, 45);
    variationSlider.setBounds (132, 279, 198, 25);
    generateButton.setBounds (342, 275, 291, 33);
    chokeLabel.setBounds (655, 269, 54, 45);
    chokeBox.setBounds (709, 277, 94, 29);
    outputLabel.setBounds (814, 269, 61, 45);
    outputBox.setBounds (875, 277, 94, 29);
}

//==============================================================================
void PadPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint (72, 0, 15, 45);
    prevButton.setEnabled (! pad.history.empty());
    nextButton.setEnabled (! pad.redo.empty());
    favoriteButton.setToggleState (hasStoredSample(), juce::dontSendNotification);
    showInstrument();
    outputBox.setSelectedItemIndex (pad.bus, juce::dontSendNotification);
    showVariationStep();
}

// True only while the pad's sample is a file on disk, which is what the star shows. The path is
// tested first because juce::File expects an absolute one; an empty or relative sampleFile gives
// false. The disk is asked each time, so a file deleted elsewhere turns the star off at the next
// refresh.
bool PadPanel::hasStoredSample() const
{
    return juce::File::isAbsolutePath (pad.sampleFile) && juce::File (pad.sampleFile).existsAsFile();
}

void PadPanel::showInstrument()
{
    if (pad.instrument == Pad::IMPORTED)
    {
        // No menu item has this text, so the box shows it as free text and its selected id becomes
        // 0. That is why instrumentChanged() recognises the imported state by the text and not by
        // an id.
        instrumentBox.setText ("Imported", juce::dontSendNotification);
        return;
    }

    instrumentBox.setSelectedId (pad.instrument + 1, juce::dontSendNotification);
    instrumentBox.subItem = genreName (pad.genre);
}

void PadPanel::showVariationStep()
{
    // Imported samples vary in coarse steps; the range stays the parameter's.
    variationSlider.setRange (variationSlider.getRange(), pad.instrument == Pad::IMPORTED ? IMPORTED_VARIATION_STEP : 1);
}

//==============================================================================
void PadPanel::instrumentChanged()
{
    if (instrumentBox.getText() == "Imported")
        return;

    // A genre item hands the box a provisional result of -1; its own action applies it.
    const int id = instrumentBox.getSelectedId();

    // Also drops id 0, which the box reports when nothing is selected.
    if (id < 1)
        return;

    const int instrument = id - 1;
    // A subItem that is not in the list of genres gives -1, which is passed on to the pad as the
    // genre.
    const int genre = Pad::GENRE_NAMES.indexOf (instrumentBox.subItem);

    // The box and a genre item's action may both report one choice; the pad gets it once.
    if (instrument == pad.instrument && genre == pad.genre)
        return;

    pad.selectInstrument (instrument, genre);
}

// Sets both halves of the choice before calling instrumentChanged(), which reads them back from
// the box. Genre 2 of Snare sets id 2 and the third genre's name, and the pad receives instrument
// 1 and genre 2. The selection is silent because the handler is called directly.
void PadPanel::genreChosen (int instrument, int genre)
{
    instrumentBox.setSelectedId (instrument + 1, juce::dontSendNotification);
    instrumentBox.subItem = genreName (genre);
    instrumentChanged();
}

void PadPanel::outputChanged()
{
    const int id = outputBox.getSelectedId();

    if (id == SEQUENTIAL_ALL_ITEM || id == RESET_ALL_ITEM)
    {
        // "Sequential All" sends pad index 0 to bus 1, index 1 to bus 2 and so on, leaving Master
        // free; "Reset All" puts every pad back on bus 0, the Master.
        for (int i = 0; i < velmora::NUM_PADS; ++i)
            pad.core.getPad (i).setBus (id == SEQUENTIAL_ALL_ITEM ? i + 1 : 0);

        // Moves the box from the command back to this pad's bus. Without it the command would stay
        // selected, and choosing it again would be no change and do nothing. The notification runs
        // this handler once more, now on the ordinary path below.
        outputBox.setSelectedItemIndex (pad.bus, juce::sendNotification);
        return;
    }

    const int bus = outputBox.getSelectedItemIndex();

    // The index is -1 when nothing is selected, and the check rejects that along with anything
    // past the last bus.
    if (juce::isPositiveAndBelow (bus, NUM_OUTPUT_BUSES))
        pad.setBus (bus);
}

// The open state is kept in the core's parameters and flips even when the panel has no editor
// above it; only the slide is skipped then.
void PadPanel::browse()
{
    auto& parameters = pad.core.parameters;
    const bool wasOpen = parameters.sampleBrowserOpen;
    parameters.sampleBrowserOpen = ! wasOpen;

    if (auto* editor = findParentComponentOfClass<VelmoraAudioProcessorEditor>())
    {
        // Keeps the browser's size and puts its right edge on the editor's: an editor 1000 wide
        // and a browser 300 wide give x 700. Only y differs between open and closed.
        const auto target = samplePanel.getBounds().withPosition (editor->getWidth() - samplePanel.getWidth(),
                                                                  wasOpen ? editor->getHeight() : BROWSER_OPEN_Y);
        editor->animator.animateComponent (&samplePanel, target, 1.0f, BROWSER_SLIDE_MILLISECONDS, false, 1.0, 1.0);
    }

    samplePanel.update();
}

// Builds the file dialog's filter from the registered formats. Extensions may come with or without
// a dot, and repeats are dropped regardless of case: ".wav", "aif" and ".WAV" give "*.wav;*.aif".
// With no formats the result is empty.
juce::String PadPanel::audioFilePattern (juce::AudioFormatManager& formats)
{
    juce::StringArray patterns;

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        for (auto extension : formats.getKnownFormat (i)->getFileExtensions())
        {
            extension = extension.trim();

            if (extension.isNotEmpty())
                patterns.addIfNotAlreadyThere (extension.startsWithChar ('.') ? "*" + extension : "*." + extension, true);
        }
    }

    return patterns.joinIntoString (";");
}

void PadPanel::import()
{
    // launchAsync() returns at once, so a member must keep the chooser alive until the user
    // answers. A second import replaces the first chooser.
    fileChooser = std::make_unique<juce::FileChooser> ("Load Sample", juce::File(), audioFilePattern (pad.core.formatManager));

    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe = juce::Component::SafePointer<PadPanel> (this)] (const juce::FileChooser& chooser)
    {
        const auto file = chooser.getResult();

        // The panel may have been deleted while the dialog was open, and a cancelled dialog
        // returns an empty file; both end the import here.
        if (safe == nullptr || file == juce::File())
            return;

        if (auto* editor = safe->findParentComponentOfClass<VelmoraAudioProcessorEditor>())
            editor->importSample (safe->pad, file);
    });
}

void PadPanel::showExportMenu()
{
    const auto icon = image (resource::icon_export_png, resource::icon_export_pngSize);

    juce::PopupMenu menu;
    // The last constructor argument is the export mode, 0 for raw and 1 for processed. The drag
    // starts inside the item when the mouse is pressed, so the results 1 and 2 are not read. Each
    // item holds a plain pointer to the pad.
    menu.addCustomItem (1, std::make_unique<ExportCustomComponent> (icon, &pad, 0), nullptr, "Drag raw sample");
    menu.addCustomItem (2, std::make_unique<ExportCustomComponent> (icon, &pad, 1), nullptr, "Drag processed sample");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&exportButton).withMinimumWidth (EXPORT_MENU_MIN_WIDTH));
}

void PadPanel::stepHistory (bool backwards)
{
    // The pad refuses while it generates; its change message then enables the arrows.
    if (backwards)
        pad.previousSample();
    else
        pad.nextSample();

    // Brings the instrument box and the icon up to date at once; the arrows and the star wait for
    // changeListenerCallback().
    showInstrument();
    repaint();
}

void PadPanel::favoriteToggled()
{
    auto& parameters = pad.core.parameters;

    // While the pad generates, the sound that the star would file or delete is about
    // to be replaced: the star stays as it was.
    if (pad.isBusy())
    {
        favoriteButton.setToggleState (hasStoredSample(), juce::dontSendNotification);
        return;
    }

    // The button flips its state before calling onClick, so "on" here means that the user has just
    // asked to keep the sample, and "off" that the stored one should go.
    if (favoriteButton.getToggleState())
    {
        // A sample that could not be written is no favourite.
        if (! parameters.saveSample (pad))
            favoriteButton.setToggleState (false, juce::dontSendNotification);
    }
    else
    {
        parameters.deletePadSample (pad);
    }

    // Runs after a failed save too, so the browser is refreshed on every path except the busy one.
    samplePanel.update();
}
