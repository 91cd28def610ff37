/*
 * Gives the application's widgets their dark colours, rounded shapes and Montserrat text by
 * overriding hooks of juce::LookAndFeel_V4. The constructor sets colours and the default typeface
 * once; after that the framework calls the methods while it lays out and paints components. Many
 * colours are looked up by ID, so a component can still override its own. Fonts made by
 * montserrat() name only the family, and getTypefaceForFont turns that name into an actual
 * typeface, installed or linked in. The drawing methods keep no state in this object.
 */
#include "LookAndFeel.h"

#include <Fonts.h>

namespace
{
    // Constructed during static initialisation, so static objects of other source files must not
    // call montserrat() in their constructors: the string may not exist yet.
    const juce::String montserratFamily ("Montserrat");

    bool systemHasMontserrat()
    {
        // Listing the installed fonts is slow and getTypefaceForFont can ask often, so the answer
        // is kept for the life of the process. A font installed while the program runs goes
        // unnoticed until the next start. The name comparison ignores case.
        static const bool installed = juce::Font::findAllTypefaceNames().contains (montserratFamily, true);
        return installed;
    }

    /** The installed family when there is one, else the copy linked into the program. */
    juce::Typeface::Ptr createMontserratTypeface()
    {
        if (systemHasMontserrat())
            return juce::Typeface::createSystemTypefaceFor (juce::Font (montserratFamily, "Regular", 13.5f));

        return juce::Typeface::createSystemTypefaceFor (font::MontserratRegular_ttf,
                                                        (size_t) font::MontserratRegular_ttfSize);
    }

    // Used to place a slider's value bubble. Rotary styles are in neither this list nor the
    // horizontal one, so they count as not vertical and get the bubble above or below.
    bool isVerticalStyle (juce::Slider::SliderStyle style)
    {
        return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical
            || style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical;
    }

    bool isHorizontalStyle (juce::Slider::SliderStyle style)
    {
        return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
            || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
    }

    // Half of 29, the height of alert window buttons: a box of that height drawn with it gets
    // semicircular ends, while a taller one keeps a straight stretch at each side. Text editors,
    // combo boxes and bar sliders share the value.
    constexpr float roundedCorner = 14.5f;
}

LookAndFeel::LookAndFeel()
{
    // The scheme is edited in place here, which leaves the colour IDs alone. Should it ever be
    // replaced through setColourScheme, that has to stay ahead of setColourTable, because
    // setColourScheme resets IDs to its own colours.
    changeColourScheme();
    setColourTable();
    setDefaultSansSerifTypeface (createMontserratTypeface());
}

LookAndFeel::~LookAndFeel() = default;

juce::Font LookAndFeel::montserrat (float height)
{
    // Creates only a description by name. The framework resolves it through the default
    // look-and-feel, so the fallback to the linked copy works only while an object of this class
    // is the default one.
    return juce::Font (montserratFamily, "Regular", height);
}

void LookAndFeel::changeColourScheme()
{
    using UI = juce::LookAndFeel_V4::ColourScheme::UIColour;
    auto& scheme = getCurrentColourScheme();
    scheme.setUIColour (UI::windowBackground, juce::Colour (0xff151617));
    scheme.setUIColour (UI::widgetBackground, juce::Colour (0xff151617));
    scheme.setUIColour (UI::outline, juce::Colour (0xff151617));
    scheme.setUIColour (UI::defaultText, juce::Colour (0xff82828b));
    scheme.setUIColour (UI::highlightedText, juce::Colours::white);
}

void LookAndFeel::setColourTable()
{
    // Values are ARGB with alpha in the top byte: 0x33ffffff is white at 51/255, or 20 percent,
    // and both 0x00000000 and 0x00ffffff are fully transparent. An ID left out keeps the colour
    // the base class gave it. These are defaults: a component that sets its own colour for an ID
    // gets that one from its findColour.
    const std::pair<int, juce::uint32> table[] =
    {
        { juce::DocumentWindow::textColourId,                 0xa1ffffff },
        { juce::ResizableWindow::backgroundColourId,          0xff292a2c },
        { juce::AlertWindow::backgroundColourId,              0xff292a2c },
        { juce::AlertWindow::outlineColourId,                 0x00000000 },
        { juce::AlertWindow::textColourId,                    0xffb6b6bd },
        { juce::Slider::backgroundColourId,                   0xff16181b },
        { juce::Slider::thumbColourId,                        0xffe7e9ef },
        { juce::Slider::textBoxTextColourId,                  0xff82828b },
        { juce::Slider::trackColourId,                        0xff7a7d8b },
        { juce::Slider::textBoxHighlightColourId,             0xff7a7d8b },
        { juce::Slider::textBoxBackgroundColourId,            0x00000000 },
        { juce::Slider::textBoxOutlineColourId,               0x00000000 },
        { juce::BubbleComponent::backgroundColourId,          0xff404145 },
        { juce::BubbleComponent::outlineColourId,             0x00000000 },
        { juce::PopupMenu::backgroundColourId,                0xff404145 },
        { juce::PopupMenu::highlightedBackgroundColourId,     0xff515257 },
        { juce::PopupMenu::textColourId,                      0xffd3d3d6 },
        { juce::PopupMenu::highlightedTextColourId,           0xffd3d3d6 },
        { juce::Label::textColourId,                          0xffb6b6bd },
        { juce::Label::backgroundColourId,                    0x00ffffff },
        { juce::Label::outlineColourId,                       0x00ffffff },
        { juce::ComboBox::backgroundColourId,                 0xff18191b },
        { juce::ComboBox::buttonColourId,                     0xff18191b },
        { juce::ComboBox::outlineColourId,                    0x33ffffff },
        { juce::ComboBox::focusedOutlineColourId,             0x00ffffff },
        { juce::ComboBox::arrowColourId,                      0xffd9d9d9 },
        { juce::ComboBox::textColourId,                       0xff82828b },
        { juce::ToggleButton::textColourId,                   0xffb6b6bd },
        { juce::TextButton::textColourOnId,                   0xffffffff },
        { juce::TextButton::textColourOffId,                  0xffd3d3d6 },
        { juce::TextButton::buttonColourId,                   0xff3f4043 },
        { juce::TextEditor::backgroundColourId,               0xff18191b },
        { juce::TextEditor::textColourId,                     0xff82828b },
        { juce::CaretComponent::caretColourId,                0xff82828b },
        { juce::TextEditor::highlightColourId,                0xff7a7d8b },
        { juce::TreeView::selectedItemBackgroundColourId,     0xff515257 },
        { juce::ListBox::outlineColourId,                     0x00000000 },
        { juce::ListBox::backgroundColourId,                  0x00000000 },
        { juce::TableHeaderComponent::textColourId,           0xffb6b6bd },
        { juce::TableHeaderComponent::outlineColourId,        0x00ffffff },
        { juce::TableHeaderComponent::backgroundColourId,     0x00ffffff },
        { juce::ScrollBar::trackColourId,                     0xff1c1d1e },
        { juce::ScrollBar::thumbColourId,                     0xffb6b6bd },
    };

    for (auto& [id, argb] : table)
        setColour (id, juce::Colour (argb));
}

// The replacement font carries just the height, so its name is the default sans-serif one and the
// base class answers with the typeface set in the constructor; a requested bold or italic style is
// dropped on that path.
juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& f)
{
    // Without an installed Montserrat the default sans-serif typeface is the linked
    // copy: hand that out for the family name too, rather than an empty face.
    if (f.getTypefaceName().equalsIgnoreCase (montserratFamily) && ! systemHasMontserrat())
        return juce::LookAndFeel_V4::getTypefaceForFont (juce::Font (f.getHeight()));

    return juce::LookAndFeel_V4::getTypefaceForFont (f);
}

//==============================================================================
void LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollBar, int x, int y, int width, int height,
                                 bool isVertical, int thumbStart, int thumbSize, bool, bool)
{
    g.fillAll (scrollBar.findColour (juce::ScrollBar::backgroundColourId));

    // With 16 pixels or more across, slot and thumb move in by one more pixel. A vertical bar 16
    // wide gives slotIndent 1 and thumbIndent 2, so both shapes start at x + 2 and are 12 wide; at
    // 8 wide both start at x + 1 and are 6 wide. The extra 1 and 2 in the slot's arithmetic keep
    // them aligned.
    const int slotIndent = juce::jmin (width, height) >= 16 ? 1 : 0;
    const int thumbIndent = slotIndent + 1;

    juce::Path slot, thumb;
    juce::ColourGradient shade, thumbShade;

    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    if (isVertical)
    {
        slot.addRoundedRectangle (fx + (float) slotIndent + 1.0f, fy + (float) slotIndent,
                                  fw - 2.0f * (float) slotIndent - 2.0f, fh - 2.0f * (float) slotIndent,
                                  (fw - 2.0f * (float) slotIndent) * 0.5f);

        // thumbStart is already a coordinate along the bar, so y is not added to it. A thumb size
        // of 0 leaves the path empty, which ends the drawing after the slot.
        if (thumbSize >= 1)
            thumb.addRoundedRectangle ((float) (x + thumbIndent), (float) (thumbStart + thumbIndent),
                                       (float) (width - 2 * thumbIndent), (float) (thumbSize - 2 * thumbIndent),
                                       (float) (width - 2 * thumbIndent) * 0.5f);

        // Both gradients run across the bar from 60 percent of its width to the far edge: the slot
        // darkens from nothing to black at alpha 0x19, about 10 percent, while the thumb's shade
        // fades from alpha 0x10 to nothing. The horizontal branch does the same downwards.
        shade = { juce::Colours::transparentBlack, fx + 0.6f * fw, fy, juce::Colour (0x19000000), fx + fw, fy, false };
        thumbShade = { juce::Colour (0x10000000), fx + 0.6f * fw, fy, juce::Colours::transparentBlack, fx + fw, fy, false };
    }
    else
    {
        slot.addRoundedRectangle (fx + (float) slotIndent, fy + (float) slotIndent + 1.0f,
                                  fw - 2.0f * (float) slotIndent, fh - 2.0f * (float) slotIndent - 2.0f,
                                  (fh - 2.0f * (float) slotIndent) * 0.5f);

        if (thumbSize >= 1)
            thumb.addRoundedRectangle ((float) (thumbStart + thumbIndent), (float) (y + thumbIndent),
                                       (float) (thumbSize - 2 * thumbIndent), (float) (height - 2 * thumbIndent),
                                       (float) (height - 2 * thumbIndent) * 0.5f);

        shade = { juce::Colours::transparentBlack, fx, fy + 0.6f * fh, juce::Colour (0x19000000), fx, fy + fh, false };
        thumbShade = { juce::Colour (0x10000000), fx, fy + 0.6f * fh, juce::Colours::transparentBlack, fx, fy + fh, false };
    }

    g.setColour (scrollBar.findColour (juce::ScrollBar::trackColourId));
    g.fillPath (slot);
    g.setGradientFill (shade);
    g.fillPath (slot);

    if (thumb.isEmpty())
        return;

    g.setColour (scrollBar.findColour (juce::ScrollBar::thumbColourId));
    g.fillPath (thumb);

    {
        // Before its start point a gradient keeps its first colour, so without this clip the half
        // nearest the origin would be darkened too. The inner scope restores the full clip region,
        // which the outline below needs to go all the way round the thumb.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (isVertical ? juce::Rectangle<int> (x + width / 2, y, width, height)
                                       : juce::Rectangle<int> (x, y + height / 2, width, height));
        g.setGradientFill (thumbShade);
        g.fillPath (thumb);
    }

    g.setColour (juce::Colour (0x4c000000));
    g.strokePath (thumb, juce::PathStrokeType (0.4f));
}

//==============================================================================
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                        bool isHighlighted, bool isDown)
{
    const float cornerSize = button.getHeight() < 20 ? 6.0f : roundedCorner;
    // Moving the edges in by half a pixel puts the one-pixel outline on whole pixels, so it stays
    // sharp and inside the component.
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f, 0.5f);

    auto baseColour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                      .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    if (isDown || isHighlighted)
        baseColour = baseColour.contrasting (isDown ? 0.2f : 0.05f);

    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    g.setColour (baseColour);

    if (left || right || top || bottom)
    {
        juce::Path path;
        // A corner is rounded only when both edges that meet there are free. A button joined on
        // its right keeps round corners on the left and gets square ones on the right, so a row of
        // joined buttons reads as one shape.
        path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                  cornerSize, cornerSize,
                                  ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
        g.fillPath (path);
        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
    else
    {
        g.fillRoundedRectangle (bounds, cornerSize);
        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle (bounds, cornerSize, 1.0f);
    }
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    // Every framework text button (alert windows, the preset-name button) asks for
    // its font before it paints: the one place to give it the pointing hand.
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    return montserrat (13.5f);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    const bool on = button.getToggleState() || isHighlighted;
    g.setColour (button.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                       .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const int width = button.getWidth(), height = button.getHeight();
    // The indents keep text off the rounded ends. For a button of 92 by 29, yIndent is min (4, 9)
    // = 4, cornerSize 14 and fontHeight 8, so each side gets min (8, 2 + 14 / 2) = 8 and 76 pixels
    // remain for text. A joined side is not rounded and needs less: 2 + 14 / 4 = 5.
    const int yIndent = juce::jmin (4, juce::roundToInt ((float) height * 0.3f));
    const int cornerSize = juce::jmin (width, height) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = width - leftIndent - rightIndent;

    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, height - 2 * yIndent,
                          juce::Justification::centred, 2);
}

//==============================================================================
juce::Array<int> LookAndFeel::getWidthsForTextButtons (juce::AlertWindow&, const juce::Array<juce::TextButton*>& buttons)
{
    // One width per button, in the order of the buttons. The fixed 92 pixels ignore the caption,
    // so drawButtonText has to fit a long one in by squeezing it or breaking it into two lines.
    juce::Array<int> widths;
    widths.insertMultiple (0, 92, buttons.size());
    return widths;
}

int LookAndFeel::getAlertWindowButtonHeight()  { return 29; }
juce::Font LookAndFeel::getAlertWindowFont()    { return montserrat (13.5f); }

//==============================================================================
void LookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                            juce::Colour, bool isOpen, bool isMouseOver)
{
    juce::Path triangle;

    if (isOpen)
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    else
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);

    const float insetX = isOpen ? 3.5f : 4.5f;
    const float insetY = (isOpen ? 3.0f : 2.5f) + 0.25f * area.getHeight();
    // In an area of 15 by 20 the closed arrow has insets 4.5 and 7.5, giving 6 by 5 pixels, and
    // the open one 3.5 and 8, giving 8 by 4. A quarter of the height goes at each end, so rows of
    // up to 10 pixels when closed, or 12 when open, leave no height: jmax then yields an empty
    // target and no arrow is drawn.
    const juce::Rectangle<float> target (area.getX() + insetX + 4.0f, area.getY() + insetY,
                                         juce::jmax (0.0f, area.getWidth() - 2.0f * insetX),
                                         juce::jmax (0.0f, area.getHeight() - 2.0f * insetY));

    if (target.isEmpty())
        return;

    g.setColour (isMouseOver ? juce::Colours::white : juce::Colour (0xffcecfd3));
    g.fillPath (triangle, triangle.getTransformToScaleToFit (target, false));
}

int LookAndFeel::getTreeViewIndentSize (juce::TreeView&)  { return 15; }

//==============================================================================
void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) editor.getWidth(), (float) editor.getHeight(), roundedCorner);
}

// Left empty, since the base class would draw a square-cornered outline around the rounded
// background.
void LookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

//==============================================================================
void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        // Places a one-pixel line at mid-height: an area 9 high loses 4 rows from the top, the
        // fifth is filled, and 4 remain.
        auto r = area.reduced (5, 0);
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x4c));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // Precedence of text colours, weakest first: the theme's, the caller's, the highlighted
    // colour, then the ticked colour, which replaces whichever was set before. An inactive item
    // shows no highlight and has its colour at half opacity, unless it is ticked.
    const auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // A ticked item shows only by its colour: no tick mark.
    if (isTicked)
        g.setColour (juce::Colour (tickedItemColour));

    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Keeps the text within the row: a row of 25 leaves r 23 high and a limit of 17.7, so 13.5
    // stays, while a row of 16 gives 14 / 1.3 = 10.8 and the font shrinks to that. The limit also
    // sets the width of the icon column below.
    const float maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    const auto beforeIcon = r;
    // The column is cut off even without an icon; an image icon adds half as much again as a gap.
    // Other kinds of drawable are not painted. beforeIcon keeps the full row because removing the
    // column moves r.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight));

    if (auto* drawableImage = dynamic_cast<const juce::DrawableImage*> (icon))
    {
        const auto image = drawableImage->getImage();

        if (image.isValid())
        {
            const int w = image.getWidth(), h = image.getHeight();
            const int x = (int) ((float) beforeIcon.getX() + (float) (iconArea.getWidth() - w / 2 + 1) * 0.5f);
            const int y = (int) ((float) beforeIcon.getY() + (float) (beforeIcon.getHeight() - h / 2 + 1) * 0.5f);
            g.drawImage (image, x, y, w / 2, h / 2, 0, 0, w, h);
        }

        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }

    if (hasSubMenu)
    {
        const float arrowH = 0.6f * getPopupMenuFont().getAscent();
        // Taking the arrow's width off r here keeps the text from running underneath it, so the
        // arrow has to be handled before the text.
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) (r.getY() + r.getHeight() / 2);

        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut shares the text's rectangle, one aligned left and the other right. It uses
        // a smaller copy of the font and the colour that is still current.
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font LookAndFeel::getPopupMenuFont()  { return montserrat (13.5f); }

//==============================================================================
void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const bool inPropertyPanel = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr;

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, inPropertyPanel ? 0.0f : roundedCorner);

    // Points down while the menu is closed, up while it shows.
    const float cx = (float) (width - 13);
    const float cy = (float) (height / 2 + 1);
    const float e = box.isPopupActive() ? 2.0f : -2.0f;

    // For a box of 100 by 29, cx is 87 and cy 15. Closed, e is -2: the base lies at y 13 from x 83
    // to 91 and the tip at 17, and y grows downwards. Open, the sign of e swaps base and tip.
    juce::Path arrow;
    arrow.addTriangle (cx - 4.0f, cy + e, cx + 4.0f, cy + e, cx, cy - e);

    // Passing true counts the child label as part of the box; without it the highlight would
    // vanish while the mouse is over the text. Otherwise alpha is 0xe6, 90 percent, or 0x33, 20
    // percent, when disabled.
    if (box.isEnabled() && box.isMouseOver (true))
        g.setColour (juce::Colours::white);
    else
        g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha ((juce::uint8) (box.isEnabled() ? 0xe6 : 0x33)));

    g.fillPath (arrow);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)  { return montserrat (13.5f); }

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends 21 pixels short of the right edge, clear of the arrow, whose left corner is
    // 17 from it. As the label lies over the box, it has to carry the box's help text and cursor
    // itself; help text changed later is copied only at the next call.
    label.setBounds (4, 1, box.getWidth() - 25, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setHelpText (box.getHelpText());
    label.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

//==============================================================================
void LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While a label is edited its text editor shows the text, so only the colour for the frame at
    // the end is chosen here.
    if (label.isBeingEdited())
    {
        if (label.isEnabled())
            g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    else
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);

        // The text of a combo box or slider lights up while its owner is hovered.
        auto* owner = label.getParentComponent();
        const bool ownerLightsUp = owner != nullptr
                                && (dynamic_cast<juce::ComboBox*> (owner) != nullptr || dynamic_cast<juce::Slider*> (owner) != nullptr)
                                && (label.isMouseOverOrDragging() || owner->isMouseOverOrDragging (true))
                                && owner->isEnabled();

        g.setColour (ownerLightsUp ? juce::Colours::white
                                   : label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // The number of lines follows from the height: 40 pixels with a 13.5 font gives 2, and a
        // height below one line still gives 1.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }

    g.drawRect (label.getLocalBounds());
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    // Labels keep their own font. (A plain default font renders in Montserrat through
    // the default typeface; this framework version has no separate legacy font kind
    // that would need replacing by a larger one.)
    return label.getFont();
}

//==============================================================================
void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                    float sliderPos, float minSliderPos, float maxSliderPos,
                                    juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical)
    {
        // A bar slider is a dark pill; its text box shows the value.
        g.setColour (findColour (juce::Slider::backgroundColourId));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) slider.getWidth(), (float) slider.getHeight(), roundedCorner);
        return;
    }

    const bool horizontal = isHorizontalStyle (style);
    const bool twoValue = style == juce::Slider::TwoValueVertical || style == juce::Slider::TwoValueHorizontal;
    const bool threeValue = style == juce::Slider::ThreeValueVertical || style == juce::Slider::ThreeValueHorizontal;

    const float fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    const float trackWidth = juce::jmin (3.0f, horizontal ? fh * 0.25f : fw * 0.25f);
    const juce::PathStrokeType trackStroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // A vertical track starts at the bottom, so that the filled part grows upwards with the value.
    const juce::Point<float> startPoint = horizontal ? juce::Point<float> (fx, fy + fh * 0.5f)
                                                     : juce::Point<float> (fx + fw * 0.5f, fy + fh);
    const juce::Point<float> endPoint = horizontal ? juce::Point<float> (fx + fw, fy + fh * 0.5f)
                                                   : juce::Point<float> (fx + fw * 0.5f, fy);

    juce::Path backgroundTrack;
    backgroundTrack.startNewSubPath (startPoint);
    backgroundTrack.lineTo (endPoint);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.strokePath (backgroundTrack, trackStroke);

    auto along = [&] (float pos)
    {
        return horizontal ? juce::Point<float> (pos, fh * 0.5f) : juce::Point<float> (fw * 0.5f, pos);
    };

    juce::Point<float> minPoint, maxPoint, thumbPoint;

    if (twoValue || threeValue)
    {
        minPoint = along (minSliderPos);
        maxPoint = along (maxSliderPos);
        thumbPoint = along (sliderPos);
    }
    else
    {
        minPoint = startPoint;
        maxPoint = horizontal ? juce::Point<float> (sliderPos, fy + fh * 0.5f)
                              : juce::Point<float> (fx + fw * 0.5f, sliderPos);
    }

    // What the filled track spans depends on the style: from the start to the value with one
    // value, between the two limits with two, and from the lower limit to the current value with
    // three.
    juce::Path valueTrack;
    valueTrack.startNewSubPath (minPoint);
    valueTrack.lineTo (threeValue ? thumbPoint : maxPoint);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (valueTrack, trackStroke);

    if (! twoValue)
    {
        // What the method calls a radius serves as the full diameter here, so the circle is 16
        // across and reaches 8 from its centre. Two-value sliders have no circle, only the two
        // pointers.
        const auto diameter = (float) getSliderThumbRadius (slider);
        g.setColour (slider.findColour (juce::Slider::thumbColourId));
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (threeValue ? thumbPoint : maxPoint));
    }

    if (twoValue || threeValue)
    {
        // The track is at most a quarter of the slider's thickness, so sr equals trackWidth, and
        // subtracting either one centres a pointer twice as wide on its value. The last argument
        // counts quarter turns: the minimum's pointer points down from above or right from the
        // left, the maximum's up from below or left from the right, so the two stay apart when the
        // values meet.
        const float sr = juce::jmin (trackWidth, (horizontal ? fh : fw) * 0.4f);
        const auto pointerColour = slider.findColour (juce::Slider::thumbColourId);

        if (horizontal)
        {
            drawPointer (g, minSliderPos - sr, juce::jmax (0.0f, fy + fh * 0.5f - trackWidth * 2.0f),
                         trackWidth * 2.0f, pointerColour, 2);
            drawPointer (g, maxSliderPos - trackWidth, juce::jmin (fy + fh - trackWidth * 2.0f, fy + fh * 0.5f),
                         trackWidth * 2.0f, pointerColour, 4);
        }
        else
        {
            drawPointer (g, juce::jmax (0.0f, fx + fw * 0.5f - trackWidth * 2.0f), minSliderPos - trackWidth,
                         trackWidth * 2.0f, pointerColour, 1);
            drawPointer (g, juce::jmin (fx + fw - trackWidth * 2.0f, fx + fw * 0.5f), maxSliderPos - sr,
                         trackWidth * 2.0f, pointerColour, 3);
        }
    }
}

// The framework also insets the track by this amount at both ends, so raising it shortens the
// thumb's travel as well as enlarging the circle.
int LookAndFeel::getSliderThumbRadius (juce::Slider&)  { return 16; }

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The caller owns the label. The lambda below is stored in that label, so it cannot outlive
    // the pointer it captures. It runs for each newly opened editor, since the framework creates
    // one per edit and the settings go with it. Input stops at 7 characters, the point included:
    // 1234.56 just fits.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setHelpText (slider.getHelpText());

    // Values are typed as plain decimals: no sign, no exponent.
    label->onEditorShow = [label]
    {
        if (auto* editor = label->getCurrentTextEditor())
        {
            editor->setIndents (4, 6);
            editor->setInputRestrictions (7, "0123456789.");
            editor->setJustification (juce::Justification::centredTop);
        }
    };

    return label;
}

juce::Font LookAndFeel::getSliderPopupFont (juce::Slider&)  { return montserrat (13.5f); }

int LookAndFeel::getSliderPopupPlacement (juce::Slider& slider)
{
    // The bubble goes beside a vertical slider and above or below any other, so it stays off the
    // line the thumb moves along. The flags are joined to let the bubble choose between the two
    // permitted sides.
    if (isVerticalStyle (slider.getSliderStyle()))
        return juce::BubbleComponent::left | juce::BubbleComponent::right;

    return juce::BubbleComponent::above | juce::BubbleComponent::below;
}

//==============================================================================
void LookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                         const juce::String& columnName, int, int width, int height,
                                         bool isMouseOver, bool, int columnFlags)
{
    const auto font = montserrat (16.0f);
    g.setFont (font);
    g.setColour (isMouseOver ? juce::Colours::white : header.findColour (juce::TableHeaderComponent::textColourId));

    const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const bool backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;

    if (forwards || backwards)
    {
        // Points up for forwards, down for backwards, just right of the name.
        const float ax = (float) (int) std::ceil (font.getStringWidthFloat (columnName)) + 8.0f;
        const float cy = (float) (height / 2 + 1);
        const float d = forwards ? 1.0f : -1.0f;

        // With a name 40.3 wide, ax is 41 + 8 = 49 and the arrow runs from 45 to 53, leaving 4
        // pixels after the name, which starts at 0 and is drawn in the font measured here. For
        // forwards d is 1, which puts the base at cy + 2 and the tip at cy - 2.
        juce::Path arrow;
        arrow.addTriangle (ax - 4.0f, cy + 2.0f * d, ax + 4.0f, cy + 2.0f * d, ax, cy - 2.0f * d);
        g.fillPath (arrow);
    }

    g.drawFittedText (columnName, 0, 0, width, height, juce::Justification::centredLeft, 1);
}
