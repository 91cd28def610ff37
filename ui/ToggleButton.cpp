/*
 * Paints a two-state button from its toggle state and the mouse, with the text drawn last over
 * either look.
 */
#include "ToggleButton.h"

#include "LookAndFeel.h"

ToggleButton::ToggleButton()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ToggleButton::~ToggleButton() = default;

void ToggleButton::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    const int w = getWidth(), h = getHeight();
    const bool on = getToggleState();

    if (image.isValid())
    {
        // Rows from the top: on, off, on under the mouse, off under the mouse.
        // Pressing or disabling does not change the row.
        const int row = (isHighlighted ? 2 : 0) + (on ? 0 : 1);
        const int imgW = image.getWidth(), imgH = image.getHeight();
        // The sprite is drawn at half size, rounded up: a 60 by 124 image has rows 31 high, each
        // drawn 30 by 16 and centred.
        const int destW = (imgW + 1) / 2, destH = (imgH / SPRITE_ROWS + 1) / 2;

        g.drawImage (image, (w - destW) / 2, (h - destH) / 2, destW, destH,
                     0, row * imgH / SPRITE_ROWS, imgW, imgH / SPRITE_ROWS);
    }
    else
    {
        g.setColour (juce::Colour (on ? 0xff7a7d8b : (isHighlighted ? 0xff505154 : 0xff3f4043)));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), w > 40 ? 14.5f : 3.5f);
    }

    g.setFont (LookAndFeel::montserrat (13.5f));
    // The mouse wins over the toggle state for the text, whereas in the flat fill above the toggle
    // state wins.
    g.setColour (juce::Colour (isHighlighted ? 0xffffffff : (on ? 0xff292929 : 0xffd3d3d6)));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}
