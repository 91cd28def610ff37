/*
 * Shows a caption over either one row of a sprite or a flat rounded box, picked at each paint by
 * whether the image is valid. The row and colours come from the mouse state passed in, while the
 * pointer shape changes only in the constructor and setEnabled. As setEnabled hides a non-virtual
 * base method, a call through a juce::Component reference leaves the pointer as it was.
 */
#include "Button.h"

#include "LookAndFeel.h"

Button::Button()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Button::~Button() = default;

void Button::setEnabled (bool shouldBeEnabled)
{
    juce::Component::setEnabled (shouldBeEnabled);
    setMouseCursor (shouldBeEnabled ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void Button::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const int w = getWidth(), h = getHeight();

    if (image.isValid())
    {
        // Rows from the top: normal, mouse over, pressed or disabled; drawn at half size.
        const int row = (isDown || ! isEnabled()) ? 2 : (isHighlighted ? 1 : 0);
        const int imgW = image.getWidth(), imgH = image.getHeight();
        // Halves round up, so odd sizes lose no pixel: a 25 by 87 sprite has rows of 29 and is
        // drawn 13 by 15.
        const int destW = (imgW + 1) / 2, destH = (imgH / SPRITE_ROWS + 1) / 2;

        g.drawImage (image, (w - destW) / 2, (h - destH) / 2, destW, destH,
                     0, row * imgH / SPRITE_ROWS, imgW, imgH / SPRITE_ROWS);
    }
    else
    {
        // The flat look ignores the disabled state.
        const float corner = w > 40 ? 14.5f : 3.5f;
        const auto bounds = getLocalBounds().toFloat();

        g.setColour (juce::Colour (isDown ? 0xffa0a2af : (isHighlighted ? 0xff616265 : 0xff3f4043)));
        g.fillRoundedRectangle (bounds, corner);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
        g.drawRoundedRectangle (bounds, corner, 1.0f);
    }

    g.setFont (LookAndFeel::montserrat (13.5f));
    g.setColour (juce::Colour (isDown ? 0xff292929 : (isHighlighted ? 0xffffffff : 0xffd3d3d6)));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}
