/*
 * Builds the sequencer view and keeps it in step with the sequencer. The buttons for mode, rate,
 * length and clear call the sequencer directly, while swing, solo and mute go through parameter
 * attachments. Changes come back as change messages, on which the panel repaints and reads rate
 * and length again; the edit mode toggles take the sequencer's value only during construction. The
 * toggles are set without notification, so following the sequencer never calls back into it.
 */
#include "SeqPanel.h"

#include <Resources.h>

namespace
{
    // All these toggles are siblings in one panel, and JUCE switches off every sibling with the
    // same group id, so each group needs its own. Zero would mean no group.
    enum RadioGroup { modeGroup = 1, rateGroup = 2, lengthGroup = 3 };

    const juce::Colour panelColour (0xff292a2c);

    constexpr int rowHeight = 45;
    // Shared by paint and resized, so the pad icons and the solo and mute buttons stay on the same
    // lines.
    constexpr int padLinePitch = 30;
    constexpr int swingPopupHideMs = 2000;
}

// Members are initialised in the order the class declares them: the swing slider exists before its
// attachment and its popup, and outlives both on destruction. setSize comes last because it runs
// resized, which places the controls set up before it.
SeqPanel::SeqPanel (Core& engine, juce::AudioProcessorValueTreeState& apvts)
    : core (engine),
      sequencer (engine.sequencer),
      background (juce::ImageCache::getFromMemory (resource::panel_seq_png, resource::panel_seq_pngSize)),
      swingAttachment (apvts, Parameters::PARAM_IDS[Parameters::SEQ_SWING], swingSlider),
      swingPopup (swingSlider, *this, swingPopupHideMs),
      rateLabel ({}, "Step Rate"),
      lengthLabel ({}, "Length"),
      swingLabel ({}, "Swing"),
      seqMap (engine.sequencer, true)
{
    sequencer.addChangeListener (this);

    setUpModeButtons();
    addAndMakeVisible (rateLabel);
    setUpRateButtons();
    addAndMakeVisible (lengthLabel);
    setUpLengthButtons();
    addAndMakeVisible (swingLabel);
    setUpSwingSlider();
    setUpPadButtons (apvts);

    addAndMakeVisible (clearButton);
    clearButton.setButtonText ("Clear");
    clearButton.onClick = [this] { sequencer.clear(); };

    addAndMakeVisible (seqMap);
    setSize (979, 314);
}

SeqPanel::~SeqPanel()
{
    // Unregistering comes first, so that no change message reaches a panel whose controls are
    // being torn down.
    sequencer.removeChangeListener (this);
    removeAllChildren();
}

//==============================================================================
void SeqPanel::setUpModeButtons()
{
    for (int k = 0; k < 3; ++k)
    {
        auto& button = modeButtons[k];
        addAndMakeVisible (button);
        button.setRadioGroupId (modeGroup);
        button.setButtonText (Sequencer::MODE_TEXTS[k]);
        button.setHelpText ("Switch Edit Mode to " + Sequencer::MODE_TEXTS[k]);
        button.onClick = [this] { modeChanged(); };
    }

    const int mode = sequencer.editMode.load();

    // A mode outside 0 to 2 has no button and leaves all three toggles off, instead of indexing
    // past the array.
    if (mode >= 0 && mode < 3)
        modeButtons[mode].setToggleState (true, juce::dontSendNotification);
}

void SeqPanel::setUpRateButtons()
{
    for (int k = 0; k < 2; ++k)
    {
        auto& button = rateButtons[k];
        addAndMakeVisible (button);
        button.setRadioGroupId (rateGroup);
        button.setButtonText (Sequencer::RATE_TEXTS[k]);
        button.onClick = [this] { rateChanged(); };
    }

    syncRateButtons();
}

void SeqPanel::setUpLengthButtons()
{
    for (int k = 0; k < 3; ++k)
    {
        auto& button = lengthButtons[k];
        addAndMakeVisible (button);
        button.setRadioGroupId (lengthGroup);
        button.setButtonText (juce::String (Sequencer::NUM_STEPS[k]));

        // Clicking the length that is already set asks the sequencer again; that changes nothing.
        button.onClick = [this, k] { sequencer.setNumSteps (Sequencer::NUM_STEPS[k]); };
    }

    syncLengthButtons();
}

void SeqPanel::setUpSwingSlider()
{
    // The attachment has already given the slider its range and value in the initialiser list, so
    // only the look is set here. The horizontal style replaces the vertical one from Slider's
    // constructor, which makes the popup travel along x.
    addAndMakeVisible (swingSlider);
    swingSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    swingSlider.setTextValueSuffix ("%");
    // The value shows in swingPopup: the framework's pop-up would go at mouse-up.
}

void SeqPanel::setUpPadButtons (juce::AudioProcessorValueTreeState& apvts)
{
    using Attachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // The button arrays hold eight entries each, so NUM_PADS must not exceed 8.
    for (int i = 0; i < velmora::NUM_PADS; ++i)
    {
        const auto padNumber = juce::String (i + 1);

        auto& solo = soloButtons[i];
        addAndMakeVisible (solo);
        solo.setButtonText ("S");
        // The array owns the attachment. It is declared after the buttons, so the attachments are
        // deleted while their buttons still exist.
        soloAttachments.add (new Attachment (apvts, Parameters::PARAM_IDS[Parameters::forPad (Parameters::PAD1_SOLO, i)], solo));
        solo.setHelpText ("Solo Drum Pad " + padNumber);

        auto& mute = muteButtons[i];
        addAndMakeVisible (mute);
        mute.setButtonText ("M");
        muteAttachments.add (new Attachment (apvts, Parameters::PARAM_IDS[Parameters::forPad (Parameters::PAD1_MUTE, i)], mute));
        mute.setHelpText ("Mute Drum Pad " + padNumber);
    }
}

//==============================================================================
void SeqPanel::syncRateButtons()
{
    // Loaded once, so the range check and the index use the same value even if the rate changes in
    // between.
    const int rate = sequencer.rate.load();

    // A rate no toggle stands for leaves the toggles as they are.
    if (rate >= 0 && rate < 2)
        rateButtons[rate].setToggleState (true, juce::dontSendNotification);
}

void SeqPanel::syncLengthButtons()
{
    // The sequencer holds a step count, not a button index, so the toggle is found by value. A
    // count missing from NUM_STEPS changes no toggle.
    const int length = sequencer.numSteps.load();

    for (int k = 0; k < 3; ++k)
        if (Sequencer::NUM_STEPS[k] == length)
            lengthButtons[k].setToggleState (true, juce::dontSendNotification);
}

void SeqPanel::modeChanged()
{
    // Looks for the toggle that is on, so the result does not depend on which button of the group
    // sent the click.
    for (int k = 0; k < 3; ++k)
        if (modeButtons[k].getToggleState())
            sequencer.setEditMode (k);
}

void SeqPanel::rateChanged()
{
    for (int k = 0; k < 2; ++k)
        if (rateButtons[k].getToggleState())
            sequencer.setRate (k);
}

void SeqPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
    syncRateButtons();
    syncLengthButtons();
}

//==============================================================================
void SeqPanel::paint (juce::Graphics& g)
{
    g.setColour (panelColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.5f);
    g.drawImage (background, getLocalBounds().toFloat());

    for (int i = 0; i < velmora::NUM_PADS; ++i)
    {
        const int line = velmora::NUM_PADS - 1 - i;
        core.getPad (i).drawIcon (g, 73, 60 + padLinePitch * line, 16, padLinePitch, false);
    }
}

void SeqPanel::resized()
{
    // Each control cuts its width off the left of what remains, so changing one width or gap
    // shifts everything after it. The mode buttons start at x = 10, 109 and 208, the rate label at
    // 320 and the length label at 466.
    auto row = getLocalBounds().removeFromTop (rowHeight);
    row.removeFromLeft (10);

    for (int k = 0; k < 3; ++k)
    {
        modeButtons[k].setBounds (row.removeFromLeft (92).reduced (0, 8));
        row.removeFromLeft (7);
    }

    row.removeFromLeft (13);
    rateLabel.setBounds (row.removeFromLeft (78));

    for (auto& button : rateButtons)
    {
        button.setBounds (row.removeFromLeft (28).reduced (0, 11));
        row.removeFromLeft (5);
    }

    row.removeFromLeft (2);
    lengthLabel.setBounds (row.removeFromLeft (61));

    for (auto& button : lengthButtons)
    {
        button.setBounds (row.removeFromLeft (28).reduced (0, 11));
        row.removeFromLeft (5);
    }

    row.removeFromLeft (2);
    swingLabel.setBounds (row.removeFromLeft (48));

    // The slider's track starts just inside the label's box, close to its text.
    swingSlider.setBounds (row.removeFromLeft (195).translated (-8, 0).reduced (0, 6));
    // Only the slider's own box was moved, from x = 676 to 668. The row still goes on at 871, so
    // this gap puts Clear at 876.
    row.removeFromLeft (5);
    clearButton.setBounds (row.removeFromLeft (92).reduced (0, 8));

    for (int i = 0; i < velmora::NUM_PADS; ++i)
    {
        // Same bottom-up order as the icons in paint, 3 pixels lower: pad 0 is at y = 273, pad 7
        // at 63.
        const int y = 63 + padLinePitch * (velmora::NUM_PADS - 1 - i);
        soloButtons[i].setBounds (10, y, 23, 23);
        muteButtons[i].setBounds (38, y, 23, 23);
    }

    // Only the corner is set; the grid keeps its own size.
    seqMap.setTopLeftPosition (99, 54);
}
