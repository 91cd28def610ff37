/*
 * Builds the save dialog, lays it out and ends its modal state. The name is held by reference, so
 * the caller's string has to outlive the dialog, and finish writes it before it calls
 * exitModalState, so that whoever handles the result finds the new name there. Cancel leaves the
 * string alone. A refused name makes the warning visible, and resized reads that visibility to
 * choose between two layouts.
 */
#include "PresetSavePanel.h"

#include "LookAndFeel.h"

PresetSavePanel::PresetSavePanel (juce::String& presetName, bool isFactory)
    : name (presetName)
{
    const juce::Font smallFont = LookAndFeel::montserrat (13.5f);

    addAndMakeVisible (titleLabel);
    titleLabel.setText ("SAVE PRESET", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);

    addAndMakeVisible (nameLabel);
    nameLabel.setText ("Name", juce::dontSendNotification);
    nameLabel.setFont (smallFont);
    nameLabel.setJustificationType (juce::Justification::centred);

    addAndMakeVisible (nameEditor);
    nameEditor.setText (isFactory ? presetName + " (edit)" : presetName, false);
    nameEditor.setIndents (10, 6);

    addChildComponent (warningLabel);
    warningLabel.setText ("Name cannot be empty", juce::dontSendNotification);
    warningLabel.setFont (smallFont);
    warningLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd6695e));

    addAndMakeVisible (saveButton);
    saveButton.setButtonText (isFactory ? "Save" : "Overwrite");
    saveButton.onClick = [this] { finish (1); };

    addAndMakeVisible (cancelButton);
    cancelButton.setButtonText ("Cancel");
    cancelButton.onClick = [this] { exitModalState (0); };

    // A factory preset is never overwritten, so it has no separate "new" choice.
    if (! isFactory)
    {
        addAndMakeVisible (saveAsNewButton);
        saveAsNewButton.setButtonText ("Save as new");
        saveAsNewButton.onClick = [this] { finish (2); };
    }
}

PresetSavePanel::~PresetSavePanel() = default;

void PresetSavePanel::finish (int result)
{
    const auto text = nameEditor.getText().trim();

    if (text.isNotEmpty())
    {
        name = text;
        exitModalState (result);
        return;
    }

    // The explicit resized below is needed: setSize lays the dialog out while the warning is still
    // hidden, and on a second refused name the size does not change at all. Showing a child
    // triggers no layout by itself.
    setSize (getWidth(), WARNING_HEIGHT);
    warningLabel.setVisible (true);
    resized();
}

void PresetSavePanel::paint (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.5f);
}

void PresetSavePanel::resized()
{
    const int width = getWidth();
    const bool warning = warningLabel.isVisible();

    auto area = getLocalBounds();
    titleLabel.setBounds (area.removeFromTop (44));

    // With the warning the name row moves up to make room for it below the editor.
    const int nameTop = warning ? titleLabel.getBottom() - 10 : titleLabel.getBottom();
    const int padding = warning ? 12 : 4;

    // The band is what the title and the buttons leave. At the warning height of 155 it is 155 -
    // 44 - 59 = 52, so the editor starts at 34 + 12 = 46 and is 28 high, and the warning, moved
    // down by 25, starts at 71.
    auto buttons = area.removeFromBottom (59);
    const int band = area.getHeight();

    nameLabel.setBounds (0, nameTop, juce::jmin (width, 60), band);
    nameEditor.setBounds (juce::jmin (width, 60), nameTop + padding,
                          juce::jmax (0, juce::jmin (width - 60, 313)), juce::jmax (0, band - 2 * padding));
    warningLabel.setBounds (nameEditor.getBounds().translated (0, 25));

    buttons.reduce (15, 15);
    saveButton.setBounds (buttons.removeFromRight (92));
    buttons.removeFromRight (7);
    cancelButton.setBounds (buttons.removeFromRight (92));
    saveAsNewButton.setBounds (buttons.removeFromLeft (92));
}
