/*
 * Checks the look-and-feel by calling its drawing and metric methods directly or by painting
 * components through it, then comparing colours, bounds and single pixels. The fixture installs
 * its own object as JUCE's default, so components made in a test and fonts without a typeface name
 * resolve through it. Drawing goes into transparent ARGB images, so alpha shows what was painted,
 * and the helpers reduce an image to a row sum or to the bounds of a colour. The expected pixel
 * positions repeat layout arithmetic of the drawing code and have to change together with it.
 */
#include "ui/LookAndFeel.h"

#include "ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
    /** The look-and-feel installed as the default, as the editor does. */
    class LookAndFeelTest : public testing::Test
    {
    protected:
        // Members are constructed before this body runs, so lnf is complete when it becomes the
        // default.
        LookAndFeelTest()  { juce::LookAndFeel::setDefaultLookAndFeel (&lnf); }
        // The destructor body runs before lnf is destroyed, so the default is given up while the
        // object still exists.
        ~LookAndFeelTest() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

        // The last argument clears the pixels to transparent; without that, alpha could not tell
        // painted pixels from untouched ones.
        juce::Image blank (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true); }

        LookAndFeel lnf;
    };

    juce::Image snapshot (juce::Component& c)
    {
        // The component paints itself through its look-and-feel, which is the fixture's lnf unless
        // it was given another.
        return c.createComponentSnapshot (c.getLocalBounds(), false);
    }

    /** Summed alpha of one pixel row between two columns. */
    int rowCoverage (const juce::Image& image, int y, int x0, int x1)
    {
        int sum = 0;

        // Both ends count: cx - 6 to cx + 6 sums 13 pixels, at most 13 * 255 = 3315.
        for (int x = x0; x <= x1; ++x)
            sum += image.getPixelAt (x, y).getAlpha();

        return sum;
    }

    /** Bounds of the opaque pixels close to the given colour (empty when there are none). */
    juce::Rectangle<int> boundsOfColour (const juce::Image& image, juce::Colour colour, int tolerance = 8)
    {
        // An empty rectangle stands for "nothing found yet". The first hit has to replace it with
        // a 1 x 1 box, because that box is not empty even at (0, 0).
        juce::Rectangle<int> found;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                auto p = image.getPixelAt (x, y);

                // The alpha limit leaves out faint antialiased edges. The channels are promoted to
                // int before subtracting, so a negative difference is handled by abs.
                if (p.getAlpha() > 200
                    && std::abs (p.getRed() - colour.getRed()) <= tolerance
                    && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                    && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                    found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                            : found.getUnion ({ x, y, 1, 1 });
            }

        return found;
    }

    /** Bounds of the orange-tinted pixels: text drawn orange, over any grey. */
    juce::Rectangle<int> boundsOfOrange (const juce::Image& image)
    {
        juce::Rectangle<int> found;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                auto p = image.getPixelAt (x, y);

                // Grey has nearly equal channels, so red minus blue stays near 0: the highlight
                // 0xff515257 gives 0x51 - 0x57 = -6. The low alpha limit keeps half-covered edge
                // pixels of the thin letter strokes.
                if (p.getAlpha() > 64 && p.getRed() - p.getBlue() > 60)
                    found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                            : found.getUnion ({ x, y, 1, 1 });
            }

        return found;
    }
}

TEST_F (LookAndFeelTest, ColourTableHoldsTheDarkPalette)
{
    // Each pair is a JUCE colour id and the full ARGB value expected for it. All 32 bits are
    // compared, so 0x00ffffff and 0x00000000 count as different although both are invisible.
    const std::pair<int, juce::uint32> table[] =
    {
        { 0x1005701, 0xa1ffffff }, { 0x1005700, 0xff292a2c }, { 0x1001800, 0xff292a2c }, { 0x1001820, 0x00000000 },
        { 0x1001810, 0xffb6b6bd }, { 0x1001200, 0xff16181b }, { 0x1001300, 0xffe7e9ef }, { 0x1001400, 0xff82828b },
        { 0x1001310, 0xff7a7d8b }, { 0x1001600, 0xff7a7d8b }, { 0x1001500, 0x00000000 }, { 0x1001700, 0x00000000 },
        { 0x1000af0, 0xff404145 }, { 0x1000af1, 0x00000000 }, { 0x1000700, 0xff404145 }, { 0x1000900, 0xff515257 },
        { 0x1000600, 0xffd3d3d6 }, { 0x1000800, 0xffd3d3d6 }, { 0x1000281, 0xffb6b6bd }, { 0x1000280, 0x00ffffff },
        { 0x1000282, 0x00ffffff }, { 0x1000b00, 0xff18191b }, { 0x1000d00, 0xff18191b }, { 0x1000c00, 0x33ffffff },
        { 0x1000f00, 0x00ffffff }, { 0x1000e00, 0xffd9d9d9 }, { 0x1000a00, 0xff82828b }, { 0x1006501, 0xffb6b6bd },
        { 0x1000103, 0xffffffff }, { 0x1000102, 0xffd3d3d6 }, { 0x1000100, 0xff3f4043 }, { 0x1000200, 0xff18191b },
        { 0x1000201, 0xff82828b }, { 0x1000204, 0xff82828b }, { 0x1000202, 0xff7a7d8b }, { 0x1000503, 0xff515257 },
        { 0x1002810, 0x00000000 }, { 0x1002800, 0x00000000 }, { 0x1003800, 0xffb6b6bd }, { 0x1003820, 0x00ffffff },
        { 0x1003810, 0x00ffffff }, { 0x1000401, 0xff1c1d1e }, { 0x1000400, 0xffb6b6bd },
    };

    // EXPECT lets the loop go on after a mismatch, and the message gives the id in hex so that its
    // row can be found in the table.
    for (auto& [id, argb] : table)
        EXPECT_EQ (lnf.findColour (id).getARGB(), argb) << "colour id 0x" << juce::String::toHexString (id);

    using UI = juce::LookAndFeel_V4::ColourScheme::UIColour;
    auto& scheme = lnf.getCurrentColourScheme();
    const auto dark = juce::LookAndFeel_V4::getDarkColourScheme();
    EXPECT_EQ (scheme.getUIColour (UI::windowBackground).getARGB(), 0xff151617u);
    EXPECT_EQ (scheme.getUIColour (UI::widgetBackground).getARGB(), 0xff151617u);
    EXPECT_EQ (scheme.getUIColour (UI::outline).getARGB(), 0xff151617u);
    EXPECT_EQ (scheme.getUIColour (UI::defaultText).getARGB(), 0xff82828bu);
    EXPECT_EQ (scheme.getUIColour (UI::highlightedText).getARGB(), 0xffffffffu);
    // These two entries are compared with JUCE's own dark scheme instead of fixed numbers, so they
    // follow the library.
    EXPECT_EQ (scheme.getUIColour (UI::menuBackground), dark.getUIColour (UI::menuBackground));
    EXPECT_EQ (scheme.getUIColour (UI::defaultFill), dark.getUIColour (UI::defaultFill));
}

TEST_F (LookAndFeelTest, MontserratRendersByNameAndAsTheDefaultFont)
{
    // The second font names no typeface. It reaches Montserrat through the default look-and-feel,
    // so this case depends on the fixture having installed lnf.
    for (auto font : { LookAndFeel::montserrat (13.5f), juce::Font (15.0f) })
    {
        auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), "Montserrat");
        EXPECT_GT (font.getStringWidthFloat ("Kick"), 10.0f);

        // A typeface can report a name and widths and still yield no shapes; turning a letter into
        // a path proves that there are outlines to draw.
        juce::GlyphArrangement line;
        line.addLineOfText (font, "K", 0.0f, 0.0f);
        juce::Path outline;
        line.createPath (outline);
        EXPECT_FALSE (outline.isEmpty());
    }

    // Montserrat's capital M is wider than its capital I by far: a real face, not a stand-in box.
    auto font = LookAndFeel::montserrat (13.5f);
    EXPECT_GT (font.getStringWidthFloat ("M"), 2.0f * font.getStringWidthFloat ("I"));
}

TEST_F (LookAndFeelTest, PlainValuesAndFonts)
{
    juce::AlertWindow alert ("", "", juce::MessageBoxIconType::NoIcon);
    juce::TextButton a, b, c;
    // The buttons have no text, and each still gets 92.
    EXPECT_EQ (lnf.getWidthsForTextButtons (alert, { &a, &b, &c }), juce::Array<int> ({ 92, 92, 92 }));
    EXPECT_EQ (lnf.getAlertWindowButtonHeight(), 29);

    juce::TreeView tree;
    EXPECT_EQ (lnf.getTreeViewIndentSize (tree), 15);

    juce::Slider vertical (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    juce::Slider horizontal (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    juce::Slider rotary (juce::Slider::Rotary, juce::Slider::NoTextBox);
    EXPECT_EQ (lnf.getSliderThumbRadius (vertical), 16);
    // A vertical slider puts its value bubble at the sides; horizontal and rotary sliders share
    // the above or below placement.
    EXPECT_EQ (lnf.getSliderPopupPlacement (vertical), juce::BubbleComponent::left | juce::BubbleComponent::right);
    EXPECT_EQ (lnf.getSliderPopupPlacement (horizontal), juce::BubbleComponent::above | juce::BubbleComponent::below);
    EXPECT_EQ (lnf.getSliderPopupPlacement (rotary), juce::BubbleComponent::above | juce::BubbleComponent::below);

    juce::ComboBox box;
    // The button font is asked for with a height of 40 and still has to be 13.5 high, so it does
    // not scale with the button.
    for (auto font : { lnf.getPopupMenuFont(), lnf.getAlertWindowFont(), lnf.getComboBoxFont (box),
                       lnf.getSliderPopupFont (vertical), lnf.getTextButtonFont (a, 40) })
    {
        EXPECT_EQ (font.getTypefaceName(), "Montserrat");
        EXPECT_EQ (font.getTypefaceStyle(), "Regular");
        EXPECT_FLOAT_EQ (font.getHeight(), 13.5f);
    }
}

TEST_F (LookAndFeelTest, TextButtonFontGivesThePointingHand)
{
    juce::TextButton button ("OK");
    EXPECT_TRUE (button.getMouseCursor() == juce::MouseCursor::NormalCursor);
    // The returned font is ignored: the call is made for its side effect on the button's cursor.
    // The check before it shows that the cursor was not a hand already.
    lnf.getTextButtonFont (button, 29);
    EXPECT_TRUE (button.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
}

TEST_F (LookAndFeelTest, TextButtonCornersRoundMoreFromTwentyPixels)
{
    // Pixel (2, 2) lies inside a 6 px corner and outside a 14.5 px one.
    const std::pair<int, bool> cases[] = { { 19, true }, { 20, false } };

    // Worked for a shape starting at (0, 0): the pixel's centre is (2.5, 2.5), and a 6 px corner
    // has its centre at (6, 6), about 4.9 px away, so the pixel is filled. With 14.5 px the
    // distance is about 17 px, so it stays clear.
    for (auto [height, filled] : cases)
    {
        juce::TextButton button;
        button.setSize (100, height);
        auto image = snapshot (button);
        EXPECT_EQ (image.getPixelAt (2, 2).getAlpha() > 128, filled) << height << " px high";
        // An opaque middle proves that the button was painted at all; otherwise a clear corner
        // would pass on an empty image.
        EXPECT_EQ (image.getPixelAt (50, height / 2).getAlpha(), 255);
    }
}

TEST_F (LookAndFeelTest, TickedMenuItemIsOrangeWithoutATick)
{
    const juce::Colour highlight (0xff515257);

    for (bool highlighted : { false, true })
    {
        auto image = blank (200, 24);
        {
            // The inner scope destroys the Graphics before any pixel is read, so the drawing is
            // complete by then.
            juce::Graphics g (image);
            lnf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, highlighted, true, false,
                                   "MMMM", {}, nullptr, nullptr);
        }

        auto text = boundsOfOrange (image);
        ASSERT_FALSE (text.isEmpty()) << "highlighted " << highlighted;
        // An orange tick at the left would pull the left edge of these bounds below 22.
        EXPECT_GE (text.getX(), 22) << "nothing is drawn in the tick's place";

        if (highlighted)
        {
            // Pixel (4, 12) lies left of the text, so it shows the highlight fill alone.
            EXPECT_EQ (image.getPixelAt (4, 12), highlight);
        }
    }

    // The counterpart without the ticked flag: no orange appears and the text is grey. The wide
    // tolerance of 40 allows for antialiased letter edges.
    auto plain = blank (200, 24);
    {
        juce::Graphics g (plain);
        lnf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, false, false, "MMMM", {}, nullptr, nullptr);
    }
    EXPECT_TRUE (boundsOfOrange (plain).isEmpty());
    EXPECT_FALSE (boundsOfColour (plain, juce::Colour (0xffd3d3d6), 40).isEmpty());
}

TEST_F (LookAndFeelTest, MenuItemIconsAreImagesAtHalfSize)
{
    // Half of 40 x 40 is 20 x 20. Centred in the 22 px icon area it starts at x = 6 + (22 - 20) /
    // 2 = 7, and in the 28 px height at y = 1 + (28 - 20) / 2 = 5.
    juce::Image picture (juce::Image::ARGB, 40, 40, true);
    picture.clear (picture.getBounds(), juce::Colours::red);
    juce::DrawableImage imageIcon (picture);

    // This icon has the same size and colour as the image icon and differs in its Drawable class,
    // so a missing red area can be put down to the class.
    juce::DrawablePath pathIcon;
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 40.0f, 40.0f);
    pathIcon.setPath (square);
    pathIcon.setFill (juce::Colours::red);

    // The returned Image shares its pixels with the one drawn into, and the Graphics is destroyed
    // before the caller looks at them.
    auto draw = [&] (const juce::Drawable* icon)
    {
        auto image = blank (200, 30);
        juce::Graphics g (image);
        lnf.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, true, false, false, false, "Item", {}, icon, nullptr);
        return image;
    };

    // Item 30 high: r = (6, 1, 188, 28), icon area 22 wide, picture 20 x 20.
    EXPECT_EQ (boundsOfColour (draw (&imageIcon), juce::Colours::red), juce::Rectangle<int> (7, 5, 20, 20));
    EXPECT_TRUE (boundsOfColour (draw (&pathIcon), juce::Colours::red).isEmpty());
}

TEST_F (LookAndFeelTest, ComboArrowPointsDownClosedAndUpOpen)
{
    juce::ComboBox box;
    box.setSize (120, 24);
    // A transparent background keeps the box's fill out of the alpha sums, which are meant to
    // measure the arrow.
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    box.addItem ("Kick", 1);

    // The middle of the arrow: cx = 107, cy = 13.
    const int cx = 120 - 13, cy = 24 / 2 + 1;

    auto draw = [&]
    {
        auto image = blank (120, 24);
        juce::Graphics g (image);
        lnf.drawComboBox (g, 120, 24, false, 0, 0, 120, 24, box);
        return image;
    };

    auto closed = draw();
    // An arrow pointing down is wide at the top, so row 12 must have more than twice the coverage
    // of row 14.
    EXPECT_GT (rowCoverage (closed, cy - 1, cx - 6, cx + 6), 2 * rowCoverage (closed, cy + 1, cx - 6, cx + 6));
    // Pixel (106, 12) is fully inside the arrow, so its alpha is the arrow's own opacity: 0xe6 is
    // 230 of 255, about 90 %.
    EXPECT_NEAR (closed.getPixelAt (cx - 1, cy - 1).getAlpha(), 0xe6, 2);

    // draw() passes the same arguments each time, so the arrow's direction has to come from the
    // popup state of the box itself.
    box.showPopup();
    ASSERT_TRUE (box.isPopupActive());
    auto open = draw();
    EXPECT_GT (rowCoverage (open, cy, cx - 6, cx + 6), 2 * rowCoverage (open, cy - 2, cx - 6, cx + 6));
    // The menu closes through posted messages; pumping them finishes that before the box is drawn
    // again and destroyed.
    box.hidePopup();
    pumpMessages();

    // With the popup closed the arrow points down again, so the same pixel can be compared: 0x33
    // is 51, or 20 % opacity.
    box.setEnabled (false);
    EXPECT_NEAR (draw().getPixelAt (cx - 1, cy - 1).getAlpha(), 0x33, 2);
}

TEST_F (LookAndFeelTest, ComboTextTakesTheBoxHintAndCursor)
{
    juce::ComboBox box;
    box.setHelpText ("Instrument of the pad");
    box.setSize (150, 26);

    // The box keeps its label private, so it is looked up among the child components by type.
    juce::Label* label = nullptr;
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;

    ASSERT_NE (label, nullptr);
    lnf.positionComboBoxText (box, *label);
    // For a box of 150 x 26 the label leaves 1 px above and below (26 - 2 = 24) and ends at 4 +
    // 125 = 129, which leaves 21 px at the right.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (4, 1, 125, 24));
    EXPECT_EQ (label->getHelpText(), "Instrument of the pad");
    EXPECT_TRUE (label->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 13.5f);
}

TEST_F (LookAndFeelTest, SliderTextBoxTakesOnlyShortPlainNumbers)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow);
    // The hint has to be set before the style changes, because the label picks it up when it is
    // created; the label made by the constructor came too early.
    slider.setHelpText ("Pitch");
    slider.setSliderStyle (juce::Slider::LinearVertical);   // builds its text box anew
    slider.setSize (60, 120);

    juce::Label* label = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;

    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getHelpText(), "Pitch");

    label->showEditor();
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getLeftIndent(), 4);
    EXPECT_EQ (editor->getTopIndent(), 6);
    EXPECT_EQ (editor->getJustificationType(), juce::Justification (juce::Justification::centredTop));

    // The box is emptied first so that old text does not use up the length limit. Inserting at the
    // caret runs the input filter: "-", "a" and "e" drop out, leaving "123.45678", which is then
    // cut to 7 characters, "123.456".
    editor->setText ({}, false);
    editor->insertTextAtCaret ("-12a3.e45678");
    EXPECT_EQ (editor->getText(), "123.456");
    // True discards the typed text. The label owns the editor and deletes it here, so the pointer
    // must not be used afterwards.
    label->hideEditor (true);
}

TEST_F (LookAndFeelTest, BarSliderIsADarkPillWithoutValueBar)
{
    juce::Slider bar (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox);
    bar.setColour (juce::Slider::backgroundColourId, juce::Colours::red);   // not consulted
    bar.setRange (0.0, 100.0);
    // At 25 of 100 a value bar would fill the lowest quarter, from y = 22.5 down. Of the two
    // pixels tested, y = 25 would lie in it and y = 5 outside, so equal colours mean no bar.
    bar.setValue (25.0);
    bar.setSize (80, 30);

    auto image = snapshot (bar);
    EXPECT_EQ (image.getPixelAt (40, 5), juce::Colour (0xff16181b));
    EXPECT_EQ (image.getPixelAt (40, 25), juce::Colour (0xff16181b));
    // The clear corner pixel shows the rounded end of the pill.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}

TEST_F (LookAndFeelTest, LabelsKeepTheirOwnFont)
{
    juce::Label plain;
    // 15 is the height a Label has by default, so this font is the label's own and not the 13.5
    // used elsewhere.
    EXPECT_FLOAT_EQ (lnf.getLabelFont (plain).getHeight(), 15.0f);
    EXPECT_EQ (lnf.getLabelFont (plain).getTypefacePtr()->getName(), "Montserrat");

    juce::Label styled;
    // Font objects are compared by their description, so Roboto need not be installed.
    styled.setFont (juce::Font ("Roboto", "Regular", 11.0f));
    EXPECT_EQ (lnf.getLabelFont (styled), styled.getFont());
}

TEST_F (LookAndFeelTest, NarrowScrollBarSlotLosesItsIndent)
{
    // Below 16 px the slot starts 1 px in from the edge; from 16 px, 2 px in.
    const std::pair<int, bool> cases[] = { { 15, true }, { 16, false } };

    for (auto [width, slotAtColumnOne] : cases)
    {
        juce::ScrollBar bar (true);
        auto image = blank (width, 100);
        {
            juce::Graphics g (image);
            // The thumb starts at 10 and is 30 long, so it covers y = 10 to 40: row 70 shows the
            // bare slot and row 25 the thumb.
            lnf.drawScrollbar (g, bar, 0, 0, width, 100, true, 10, 30, false, false);
        }

        EXPECT_EQ (image.getPixelAt (1, 70).getAlpha() == 255, slotAtColumnOne) << width << " px wide";
        EXPECT_EQ (image.getPixelAt (width / 2 - 1, 70), juce::Colour (0xff1c1d1e)) << width << " px wide";
        EXPECT_EQ (image.getPixelAt (width / 2 - 1, 25), juce::Colour (0xffb6b6bd)) << width << " px wide";
    }
}

TEST_F (LookAndFeelTest, SortedColumnShowsATriangleRightOfItsName)
{
    juce::TableHeaderComponent header;
    const int width = 200, height = 30;
    // The triangle's centre follows the text, so it is derived from the measured name. This font
    // has to match the one the header draws with, or the sampled columns miss the triangle.
    const int ax = (int) std::ceil (LookAndFeel::montserrat (16.0f).getStringWidthFloat ("Name")) + 8;
    const int cy = height / 2 + 1;

    auto draw = [&] (int flags)
    {
        auto image = blank (width, height);
        juce::Graphics g (image);
        lnf.drawTableHeaderColumn (g, header, "Name", 1, width, height, false, false, flags);
        return image;
    };

    auto forwards = draw (juce::TableHeaderComponent::sortedForwards);
    auto backwards = draw (juce::TableHeaderComponent::sortedBackwards);
    auto unsorted = draw (0);

    // Here cy is 16. Sorted forwards the triangle is wide in row 17 and narrow in row 14, so it
    // points up; backwards it is the other way round.
    EXPECT_GT (rowCoverage (forwards, cy + 1, ax - 5, ax + 5), 2 * rowCoverage (forwards, cy - 2, ax - 5, ax + 5));
    EXPECT_GT (rowCoverage (backwards, cy - 2, ax - 5, ax + 5), 2 * rowCoverage (backwards, cy + 1, ax - 5, ax + 5));
    // Alpha sums cannot be negative, so a total of 0 means that both rows are empty. The range
    // starts 5 px after the measured name to keep clear of its last letter.
    EXPECT_EQ (rowCoverage (unsorted, cy - 2, ax - 3, ax + 5) + rowCoverage (unsorted, cy + 1, ax - 3, ax + 5), 0);
}
