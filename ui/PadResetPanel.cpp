/*
 * Builds a prompt of fixed size whose two buttons both end the modal state through answer(), so
 * the choice and the tick box travel back together in one return value.
 */
#include "PadResetPanel.h"

PadResetPanel::PadResetPanel()
{
    textLabel.setText ("Reset pad parameters after sample import?\n"
                       "(Recommended for first time use to generate variations of imported)",
                       juce::dontSendNotification);
    addAndMakeVisible (textLabel);

    dontAskButton.setButtonText ("Don't ask again");
    addAndMakeVisible (dontAskButton);

    yesButton.setButtonText ("Yes");
    yesButton.onClick = [this] { answer (true); };
    addAndMakeVisible (yesButton);

    noButton.setButtonText ("No");
    noButton.onClick = [this] { answer (false); };
    addAndMakeVisible (noButton);

    // Comes last because setting the size runs resized() at once, which places the children set up
    // above.
    setSize (329, 160);
}

PadResetPanel::~PadResetPanel() = default;

void PadResetPanel::answer (bool reset)
{
    // The tick box is read only at this moment and counts for either button: "No" with it on gives
    // 0 | 2 = 2.
    exitModalState ((reset ? 1 : 0) | (dontAskButton.getToggleState() ? 2 : 0));
}

void PadResetPanel::paint (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.5f);
}

void PadResetPanel::resized()
{
    // The margin leaves 299 by 130: 62 for the text, 30 for the tick box, 13 spare and 25 for the
    // buttons.
    auto area = getLocalBounds().reduced (15);

    textLabel.setBounds (area.removeFromTop (62));
    dontAskButton.setBounds (area.removeFromTop (30).removeFromLeft (130));

    auto buttonRow = area.removeFromBottom (25);
    yesButton.setBounds (buttonRow.removeFromRight (92));
    buttonRow.removeFromRight (7);
    noButton.setBounds (buttonRow.removeFromRight (92));
}
