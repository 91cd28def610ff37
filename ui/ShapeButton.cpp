#include "ShapeButton.h"

#include "LookAndFeel.h"

ShapeButton::ShapeButton (const juce::String& name, juce::Colour normalColour, juce::Colour overColour, juce::Colour downColour)
    : juce::ShapeButton (name, normalColour, overColour, downColour)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ShapeButton::~ShapeButton() = default;

void ShapeButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    // The shape never shows its down colour: pressed, it keeps its normal look.
    juce::ShapeButton::paintButton (g, isHighlighted && ! isDown, false);

    const auto font = LookAndFeel::montserrat (16.0f);
    g.setFont (font);
    g.setColour (juce::Colour (0xff292929));

    const int w = getWidth(), h = getHeight();
    const auto text = getButtonText();

    if (! image.isValid())
    {
        g.drawText (text, 0, 0, w, h, juce::Justification::centred, true);
        return;
    }

    // Text and icon stand together in the middle, the icon right of the text.
    const int imgW = image.getWidth(), imgH = image.getHeight();
    const int groupWidth = (int) (font.getStringWidthFloat (text) + 8.0f + (float) (imgW / 2));
    const int gx = (w - groupWidth) / 2;

    g.drawText (text, gx, 0, groupWidth, h, juce::Justification::centredLeft, true);
    g.drawImage (image, gx + groupWidth - imgW / 2, (h - imgH / 2) / 2, imgW / 2, imgH / 2, 0, 0, imgW, imgH);
}
