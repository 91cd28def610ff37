/*
 * Draws the widgets into in-memory images and sends them hand-made mouse events, then compares
 * pixels, bounds, values and notifications with exact numbers. Button painting goes through
 * Painted::drawn, usually with a sprite whose rows have known colours, so the pixel at the centre
 * tells which row the widget chose; opaqueBounds finds where something was drawn. Every test runs
 * in a fixture that installs the look and feel as the global default for its duration. Tests that
 * open menus or wait for change messages pump the message loop, because closing and delivery
 * finish there rather than in the call itself.
 */
#include "ui/Button.h"
#include "ui/ExportCustomComponent.h"
#include "ui/FolderTreeViewItem.h"
#include "ui/LookAndFeel.h"
#include "ui/ShapeButton.h"
#include "ui/Slider.h"
#include "ui/SliderBox.h"
#include "ui/SubComboBox.h"
#include "ui/ToggleButton.h"
#include "ui/TreeViewItem.h"

#include "ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
    // Installs the look and feel as the process-wide default for one test. Widgets are locals of
    // the test body, so they are gone before the fixture is destroyed.
    class WidgetsTest : public testing::Test
    {
    protected:
        WidgetsTest()  { juce::LookAndFeel::setDefaultLookAndFeel (&lnf); }
        // The default is cleared in the destructor's body, which runs before the member lnf is
        // destroyed, so the global setting does not outlive the object it refers to.
        ~WidgetsTest() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

        LookAndFeel lnf;
    };

    /** Opens a widget's paintButton to the test. */
    template <typename Base>
    struct Painted : Base
    {
        using Base::Base;

        // Calls paintButton directly, so the hover and pressed states are whatever the test passes
        // in and no real mouse is involved. The canvas takes the widget's current size: call
        // setSize first. It starts fully transparent, so any opaque pixel in the result was
        // painted by the widget.
        juce::Image drawn (bool highlighted, bool down)
        {
            juce::Image canvas (juce::Image::ARGB, this->getWidth(), this->getHeight(), true);
            juce::Graphics g (canvas);
            this->paintButton (g, highlighted, down);
            return canvas;
        }
    };

    // Row number to colour, shared by sprite, which paints with it, and rowShown, which looks it
    // up. Its four entries cap the rows a sprite can have. The colours are fully saturated, so a
    // pixel blended from two rows matches neither.
    const juce::Colour rowColours[] = { juce::Colours::red, juce::Colours::lime, juce::Colours::blue, juce::Colours::yellow };

    /** A sprite of solid rows, one colour each. */
    juce::Image sprite (int width, int height, int rows)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);

        // Integer arithmetic: 78 px in 3 rows gives rows of 26 px starting at 0, 26 and 52. The
        // tests pass heights that divide evenly, so no strip is left transparent at the bottom.
        for (int row = 0; row < rows; ++row)
            image.clear ({ 0, row * height / rows, width, height / rows }, rowColours[row]);

        return image;
    }

    // Tells which sprite row was painted by comparing the centre pixel with rowColours. The match
    // is exact, so a transparent, blended or unknown colour gives -1, which equals no expected row
    // and fails the test.
    int rowShown (const juce::Image& painted)
    {
        const auto centre = painted.getPixelAt (painted.getWidth() / 2, painted.getHeight() / 2);

        for (int row = 0; row < 4; ++row)
            if (centre == rowColours[row])
                return row;

        return -1;
    }

    // Returns the smallest rectangle around the pixels that are nearly opaque (alpha over 200) and
    // accepted by the predicate. Soft, antialiased edges fall below the limit and do not widen the
    // result. The rectangle is empty if nothing matches, which several tests use as "nothing of
    // this colour was drawn".
    juce::Rectangle<int> opaqueBounds (const juce::Image& image, std::function<bool (juce::Colour)> matches)
    {
        juce::Rectangle<int> found;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (auto p = image.getPixelAt (x, y); p.getAlpha() > 200 && matches (p))
                    found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });

        return found;
    }

    // Builds a single left-button event as if it came from the main mouse. The component is both
    // receiver and originator, so both positions are in its own coordinates. Drag tests keep
    // downAt fixed while moving at, as a real gesture would.
    juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downAt, now, 1, dragged);
    }

    // Finds a slider's value box, which JUCE adds as a direct child Label; null means the slider
    // has none. Only the first direct child of that type is returned.
    juce::Label* textBoxOf (juce::Component& c)
    {
        for (auto* child : c.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return nullptr;
    }

    // Stands in for the real exporter: touches no disk, returns the paths the test has set, and
    // logs each requested mode in call order so that both the number of calls and their argument
    // can be checked.
    struct FakeExporter : FileExporter
    {
        juce::StringArray generateFiles (int mode) override
        {
            modes.add (mode);
            return paths;
        }

        juce::Array<int> modes;
        juce::StringArray paths;
    };

    // Counts callbacks whoever sent them, so one listener can watch several tree items at once.
    struct CountingListener : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };
}

//==============================================================================
TEST_F (WidgetsTest, ButtonSpriteRowFollowsTheState)
{
    juce::Component parent;
    Painted<Button> button;
    parent.addAndMakeVisible (button);
    // Three rows of 26 x 26 px, painted at half size, fill the 13 x 13 button exactly, so its
    // centre pixel is well inside one row.
    button.image = sprite (26, 78, 3);
    button.setSize (13, 13);

    EXPECT_EQ (rowShown (button.drawn (false, false)), 0);
    EXPECT_EQ (rowShown (button.drawn (true, false)), 1);
    EXPECT_EQ (rowShown (button.drawn (true, true)), 2);

    // Disabled shares row 2 with pressed, and wins over hover, which would otherwise give row 1.
    button.setEnabled (false);
    EXPECT_EQ (rowShown (button.drawn (true, false)), 2);
    button.setEnabled (true);

    // The button itself is enabled again here; only its parent is not. Component::isEnabled also
    // looks at the parents, so the button must still draw as disabled.
    parent.setEnabled (false);
    EXPECT_EQ (rowShown (button.drawn (false, false)), 2);
}

TEST_F (WidgetsTest, SpriteRowsDrawAtHalfSizeCentred)
{
    Painted<Button> button;
    // One row is 247 x 58 px, so 123.5 x 29 at half size. Centred in 200 x 50 that starts at
    // 38.25, 10.5, which lands on pixel 38, 10 and covers 124 columns.
    button.image = sprite (247, 174, 3);
    button.setSize (200, 50);
    auto drawn = opaqueBounds (button.drawn (false, false), [] (juce::Colour) { return true; });
    EXPECT_EQ (drawn, juce::Rectangle<int> (38, 10, 124, 29));

    Painted<ToggleButton> toggle;
    // One row is 20 x 28 px, so 10 x 14 at half size; centred in 30 x 30 it starts at (30 - 10) /
    // 2 = 10 and (30 - 14) / 2 = 8.
    toggle.image = sprite (20, 112, 4);
    toggle.setSize (30, 30);
    drawn = opaqueBounds (toggle.drawn (false, false), [] (juce::Colour) { return true; });
    EXPECT_EQ (drawn, juce::Rectangle<int> (10, 8, 10, 14));
}

TEST_F (WidgetsTest, ToggleSpriteRowFollowsStateAndHoverOnly)
{
    Painted<ToggleButton> toggle;
    toggle.image = sprite (58, 232, 4);
    toggle.setSize (29, 29);

    // On and off choose between rows 0 and 1, and hovering moves to 2 and 3. The cases with down
    // set expect the same row as those without it: a toggle has no pressed look of its own.
    struct Case { bool on, highlighted, down; int row; };
    const Case cases[] = {
        { true,  false, false, 0 },
        { false, false, false, 1 },
        { true,  true,  false, 2 },
        { true,  true,  true,  2 },
        { false, true,  false, 3 },
        { false, true,  true,  3 },
    };

    for (auto c : cases)
    {
        toggle.setToggleState (c.on, juce::dontSendNotification);
        EXPECT_EQ (rowShown (toggle.drawn (c.highlighted, c.down)), c.row)
            << "on " << c.on << " highlighted " << c.highlighted << " down " << c.down;
    }

    // Unlike Button, a disabled toggle has no row of its own and keeps showing its on state.
    toggle.setEnabled (false);
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (rowShown (toggle.drawn (false, false)), 0);
}

TEST_F (WidgetsTest, FlatButtonCornersAndColours)
{
    // Pixel (1, 1) lies inside a 3.5 px corner and outside a 14.5 px one.
    const std::pair<int, bool> cases[] = { { 40, true }, { 41, false } };

    for (auto [width, filled] : cases)
    {
        Painted<Button> button;
        button.setSize (width, 29);
        EXPECT_EQ (button.drawn (false, false).getPixelAt (1, 1).getAlpha() > 200, filled) << width << " px wide";
    }

    Painted<Button> button;
    button.setSize (80, 29);
    // No text has been set yet, so the sampled pixel is pure background in all three states: idle,
    // hovered and pressed.
    EXPECT_EQ (button.drawn (false, false).getPixelAt (40, 3), juce::Colour (0xff3f4043));
    EXPECT_EQ (button.drawn (true, false).getPixelAt (40, 3), juce::Colour (0xff616265));
    EXPECT_EQ (button.drawn (true, true).getPixelAt (40, 3), juce::Colour (0xffa0a2af));

    // Disabled, a flat button looks the same; only the cursor tells.
    button.setButtonText ("Undo");
    // The whole picture is kept, text included, to be compared pixel by pixel with the disabled
    // one. The cursor is read before and after as well, since it must change in both directions
    // with setEnabled.
    const auto enabledLook = button.drawn (false, false);
    EXPECT_TRUE (button.getMouseCursor() == juce::MouseCursor::PointingHandCursor);

    button.setEnabled (false);
    const auto disabledLook = button.drawn (false, false);
    EXPECT_TRUE (button.getMouseCursor() == juce::MouseCursor::NormalCursor);

    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ (enabledLook.getPixelAt (x, y), disabledLook.getPixelAt (x, y)) << x << ", " << y;

    button.setEnabled (true);
    EXPECT_TRUE (button.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
}

TEST_F (WidgetsTest, FlatToggleOnAndHoveredIsLightWithWhiteText)
{
    Painted<ToggleButton> toggle;
    toggle.setButtonText ("MMM");
    toggle.setSize (80, 29);
    toggle.setToggleState (true, juce::dontSendNotification);

    auto hovered = toggle.drawn (true, false);
    // Pixel (6, 3) lies left of the centred text. It is also within a 14.5 px corner: measured
    // from its middle it is 8 px and 11 px from the arc's centre, about 13.6 px away.
    EXPECT_EQ (hovered.getPixelAt (6, 3), juce::Colour (0xff7a7d8b));
    // The background's red is 0x7a, well under 0xc0, so only light text can match this predicate.
    EXPECT_FALSE (opaqueBounds (hovered, [] (juce::Colour p) { return p.getRed() > 0xc0; }).isEmpty());

    // On but not hovered, the colours swap: dark text must be present and nothing as light as the
    // hovered text may remain.
    auto idle = toggle.drawn (false, false);
    EXPECT_FALSE (opaqueBounds (idle, [] (juce::Colour p) { return p.getRed() < 0x40; }).isEmpty());
    EXPECT_TRUE (opaqueBounds (idle, [] (juce::Colour p) { return p.getRed() > 0xc0; }).isEmpty());

    toggle.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (toggle.drawn (true, false).getPixelAt (6, 3), juce::Colour (0xff505154));
    EXPECT_EQ (toggle.drawn (false, false).getPixelAt (6, 3), juce::Colour (0xff3f4043));
}

TEST_F (WidgetsTest, ShapeButtonKeepsItsNormalColourWhenPressed)
{
    // The three colours are normal, hovered and pressed. Blue must not show up below: pressing
    // goes back to red rather than to the pressed colour.
    Painted<ShapeButton> button ("", juce::Colours::red, juce::Colours::lime, juce::Colours::blue);
    juce::Path box;
    box.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    // With all three flags false the shape neither resizes the button nor keeps its proportions,
    // so the 10 x 10 box stretches over the button and its middle pixel is filled.
    button.setShape (box, false, false, false);
    button.setSize (100, 30);

    EXPECT_EQ (button.drawn (false, false).getPixelAt (50, 15), juce::Colours::red);
    EXPECT_EQ (button.drawn (true, false).getPixelAt (50, 15), juce::Colours::lime);
    EXPECT_EQ (button.drawn (true, true).getPixelAt (50, 15), juce::Colours::red);
}

TEST_F (WidgetsTest, ShapeButtonCentresTextAndIconAsAGroup)
{
    // The shape is white in all states, so the dark text and the red icon can be told apart from
    // it by colour alone.
    Painted<ShapeButton> button ("Generate", juce::Colours::white, juce::Colours::white, juce::Colours::white);
    juce::Path box;
    box.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    button.setShape (box, false, false, false);
    button.image = sprite (24, 22, 1);   // solid red icon, drawn 12 x 11
    button.setSize (160, 30);

    auto image = button.drawn (false, false);
    // The red channel separates the two: icon pixels have it above 200, text pixels below 0x60.
    // The white background passes neither test, because its green is too high for the icon and its
    // red too high for the text.
    auto icon = opaqueBounds (image, [] (juce::Colour p) { return p.getRed() > 200 && p.getGreen() < 60; });
    auto text = opaqueBounds (image, [] (juce::Colour p) { return p.getRed() < 0x60 && p.getGreen() < 0x60; });

    EXPECT_EQ (icon.getWidth(), 12);
    EXPECT_EQ (icon.getHeight(), 11);
    EXPECT_EQ (icon.getY(), (30 - 11) / 2);
    // The icon stands to the right of the text with a gap of at least 8 px. The free space left of
    // the text must equal that right of the icon, within 3 px because glyphs do not fill their
    // advance width exactly.
    EXPECT_GE (icon.getX() - text.getRight(), 8);
    EXPECT_NEAR (text.getX(), 160 - icon.getRight(), 3);
}

//==============================================================================
TEST_F (WidgetsTest, ExportItemHelpTextNamesTheDragTarget)
{
    FakeExporter exporter;
    auto item = std::make_unique<ExportCustomComponent> (juce::Image(), &exporter, 1);
    // A second reference taken before the move, which empties item. It keeps the component alive
    // and reachable while the menu owns it and after the menu has gone.
    juce::ReferenceCountedObjectPtr<ExportCustomComponent> keep (item.get());

    juce::PopupMenu menu;
    menu.addCustomItem (1, std::move (item), nullptr, "Drag midi pattern");
    menu.showMenuAsync (juce::PopupMenu::Options().withMinimumWidth (172));

    // The constructor was given no text, so the name can only come from the menu item's title, to
    // which the component adds " to DAW".
    EXPECT_EQ (keep->getHelpText(), "Drag midi pattern to DAW");
    EXPECT_GE (keep->getWidth(), 142);
    EXPECT_EQ (keep->getHeight(), 25);

    // Dismissing is finished by the message loop, so it is pumped here; otherwise the open menu
    // would reach into the next test.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();
}

TEST_F (WidgetsTest, ExportItemPaintsItsIconAtTheRightEnd)
{
    FakeExporter exporter;
    ExportCustomComponent item (sprite (21, 20, 1), &exporter, 0);
    item.setSize (142, 25);

    juce::Image image (juce::Image::ARGB, 142, 25, true);
    {
        juce::Graphics g (image);
        item.paint (g);
    }

    // The predicate wants pure red, so a partly covered edge column does not count. Half of 21 x
    // 20 is 10.5 x 10, which leaves 10 solid columns, ending at 132: 10 px from the right edge of
    // 142.
    EXPECT_EQ (opaqueBounds (image, [] (juce::Colour p) { return p == juce::Colours::red; }),
               juce::Rectangle<int> (122, 7, 10, 10));
}

TEST_F (WidgetsTest, ExportItemDragsOutWhatItsExporterWroteOnMouseDown)
{
    struct Drag { juce::StringArray files; bool canMove; };

    // Mode 1 uses the first list and mode 0 the second. Empty paths must arrive as they are,
    // neither filtered out nor stopping the drag.
    const juce::StringArray written[] = {
        { "/exports/Velmora-Kick.wav", "/exports/Velmora-Snare.wav" },
        { "", "" },   // a kit of empty pads still reaches the drag unchanged
    };

    for (int mode : { 1, 0 })
    {
        FakeExporter exporter;
        exporter.paths = written[mode == 1 ? 0 : 1];
        ExportCustomComponent item (juce::Image(), &exporter, mode);
        item.setSize (142, 25);
        EXPECT_TRUE (item.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
        ASSERT_TRUE (item.startDrag != nullptr) << "the framework's drag by default";

        std::vector<Drag> drags;
        // Replaces the real drag, which would hand control to the operating system. The exporter's
        // log is checked inside the callback because only there can the order be seen: exactly one
        // export must already have happened.
        item.startDrag = [&drags, &exporter] (const juce::StringArray& files, bool canMove)
        {
            EXPECT_EQ (exporter.modes.size(), 1) << "the files are written before the drag starts";
            drags.push_back ({ files, canMove });
        };

        item.mouseDown (mouseEvent (item, { 20.0f, 12.0f }, { 20.0f, 12.0f }, false));

        // Still one entry after the press, holding the mode the item was built with, so one mouse
        // press means one export and one drag.
        EXPECT_EQ (exporter.modes, juce::Array<int> ({ mode }));
        ASSERT_EQ (drags.size(), 1u);
        EXPECT_EQ (drags[0].files, exporter.paths);
        EXPECT_TRUE (drags[0].canMove) << "the receiver may move the files";
    }
}

//==============================================================================
TEST_F (WidgetsTest, SliderIsARelativeVerticalKnobWithoutTextBox)
{
    Slider slider;
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    // Without snapping, a click leaves the value alone and only movement changes it. The pop-up
    // tests rely on this when they press at the slider's middle.
    EXPECT_FALSE (slider.getSliderSnapsToMousePosition());
    EXPECT_TRUE (slider.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    EXPECT_EQ (textBoxOf (slider), nullptr);
}

TEST_F (WidgetsTest, SliderPopupTravelsWithTheThumb)
{
    // start is the value that puts the thumb halfway, so both shifts are measured from the middle
    // of the travel. With skew 0.5 that is 25: 0.25 to the power 0.5 is 0.5. The ends have
    // proportions 1 and 0 whatever the skew, hence the same -34 and 34.
    struct Case { double skew, start, top, bottom; int topShift, bottomShift; };
    const Case cases[] = {
        { 1.0, 50.0, 100.0, 0.0, -34, 34 },    // (0.5 - 1) * (100 - 32)
        { 0.5, 25.0, 100.0, 0.0, -34, 34 },    // a quarter of the range lies at the middle
    };

    for (auto c : cases)
    {
        juce::Component parent;
        parent.setSize (400, 300);

        Slider slider;
        parent.addAndMakeVisible (slider);
        slider.setBounds (180, 100, 20, 100);
        slider.setRange (0.0, 100.0);
        slider.setSkewFactor (c.skew);
        slider.setValue (c.start, juce::dontSendNotification);
        slider.setPopupDisplayEnabled (true, false, &parent);

        // Pressing is what creates the pop-up, here as a child of parent. The pointer stays usable
        // only until mouseUp, after which the slider removes it.
        slider.mouseDown (mouseEvent (slider, { 10.0f, 50.0f }, { 10.0f, 50.0f }, false));
        auto* popup = slider.getCurrentPopupDisplay();
        ASSERT_NE (popup, nullptr);
        const int middle = popup->getY();

        // Synchronous notification moves the pop-up within the call, so its position can be read
        // at once.
        slider.setValue (c.top, juce::sendNotificationSync);
        EXPECT_EQ (popup->getY() - middle, c.topShift) << "skew " << c.skew;

        slider.setValue (c.bottom, juce::sendNotificationSync);
        EXPECT_EQ (popup->getY() - middle, c.bottomShift) << "skew " << c.skew;

        // Back at the start value the pop-up must return to the same pixel: its position follows
        // from the value and does not pile up over moves.
        slider.setValue (c.start, juce::sendNotificationSync);
        EXPECT_EQ (popup->getY(), middle) << "skew " << c.skew;

        slider.mouseUp (mouseEvent (slider, { 10.0f, 50.0f }, { 10.0f, 50.0f }, false));
    }
}

TEST_F (WidgetsTest, SliderWithoutPopupIgnoresAdjusting)
{
    // After a drag the framework has removed its pop-up; value changes that follow
    // (from the host, or the next click) must neither bring one back nor move another child.
    juce::Component parent;
    parent.setSize (400, 300);
    // A bystander: with the pop-up gone, a wrong lookup among the parent's children could move
    // this label instead.
    juce::Label neighbour;
    parent.addAndMakeVisible (neighbour);
    neighbour.setBounds (10, 10, 50, 20);

    Slider slider;
    parent.addAndMakeVisible (slider);
    slider.setBounds (180, 100, 20, 100);
    slider.setRange (0.0, 1.0);
    slider.setPopupDisplayEnabled (true, false, &parent);

    slider.mouseDown (mouseEvent (slider, { 10.0f, 50.0f }, { 10.0f, 50.0f }, false));
    ASSERT_NE (slider.getCurrentPopupDisplay(), nullptr);
    slider.mouseUp (mouseEvent (slider, { 10.0f, 50.0f }, { 10.0f, 50.0f }, false));
    ASSERT_EQ (slider.getCurrentPopupDisplay(), nullptr);

    // Starts with 1.0 because the value is at 0.0 after the press; each step is then a real change
    // and sends a notification.
    for (double value : { 1.0, 0.0, 0.5 })
    {
        slider.setValue (value, juce::sendNotificationSync);   // which adjusts the pop-up
        slider.adjustPopupPosition();
        EXPECT_EQ (slider.getCurrentPopupDisplay(), nullptr);
        // The two children are the neighbour and the slider.
        EXPECT_EQ (parent.getNumChildComponents(), 2) << "no pop-up left in the parent";
        EXPECT_EQ (neighbour.getBounds(), juce::Rectangle<int> (10, 10, 50, 20));
        EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (180, 100, 20, 100));
    }
}

TEST_F (WidgetsTest, TempoBoxSnapsDraggedValuesAndKeepsTypedOnes)
{
    juce::Component parent;
    SliderBox box ("Tempo");
    parent.addAndMakeVisible (box);
    box.setRange (10.0, 999.0, 0.1);
    box.setValue (120.0, juce::dontSendNotification);
    box.setSize (60, 25);

    EXPECT_EQ (box.getSliderStyle(), juce::Slider::LinearBarVertical);
    EXPECT_TRUE (box.getMouseCursor() == juce::MouseCursor::UpDownResizeCursor);
    EXPECT_EQ (box.getHelpText(), "Tempo");
    ASSERT_NE (textBoxOf (box), nullptr);
    EXPECT_EQ (textBoxOf (box)->getHelpText(), "Tempo");

    // Only absolute dragging rounds to whole numbers, although the range itself allows steps of
    // 0.1. Any other mode, including no drag at all, passes the value through.
    EXPECT_DOUBLE_EQ (box.snapValue (120.3, juce::Slider::absoluteDrag), 120.0);
    EXPECT_DOUBLE_EQ (box.snapValue (120.6, juce::Slider::absoluteDrag), 121.0);
    EXPECT_DOUBLE_EQ (box.snapValue (120.3, juce::Slider::notDragging), 120.3);
    EXPECT_DOUBLE_EQ (box.snapValue (120.3, juce::Slider::velocityDrag), 120.3);

    // The full range of 989 is spread over 9890 px, which makes 0.1 per pixel. From 120, moving 7
    // px up means 120.7, rounded to 121; 16 px up from the same press means 121.6, rounded to 122.
    box.setMouseDragSensitivity (989 * 10);   // 0.1 per pixel: a raw drag would land on a fraction
    const juce::Point<float> down (30.0f, 12.0f);
    box.mouseDown (mouseEvent (box, down, down, false));
    box.mouseDrag (mouseEvent (box, down.translated (0.0f, -7.0f), down, true));
    EXPECT_DOUBLE_EQ (box.getValue(), 121.0);
    box.mouseDrag (mouseEvent (box, down.translated (0.0f, -16.0f), down, true));
    EXPECT_DOUBLE_EQ (box.getValue(), 122.0);
    box.mouseUp (mouseEvent (box, down.translated (0.0f, -16.0f), down, true));

    // Typed text reaches the slider through the label's notification, outside any drag, so the
    // fraction survives.
    textBoxOf (box)->setText ("120.5", juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (box.getValue(), 120.5);

    // Rounding is tied to being enabled, and the box inherits the disabled state from its parent.
    // The same call gave 120.0 above.
    parent.setEnabled (false);
    EXPECT_DOUBLE_EQ (box.snapValue (120.3, juce::Slider::absoluteDrag), 120.3);
}

//==============================================================================
TEST_F (WidgetsTest, TreeItemAnnouncesOnlyBecomingSelected)
{
    CountingListener listener;
    // The root lives on the stack while its sub-items are made with new, because addSubItem hands
    // them over to the root, which deletes them.
    TreeViewItem root ("Categories", nullptr);
    auto* kick = new TreeViewItem ("Kick", &listener);
    auto* snare = new TreeViewItem ("Snare", &listener);
    root.addSubItem (kick);
    root.addSubItem (snare);

    juce::TreeView tree;
    tree.setRootItem (&root);
    root.setOpen (true);

    kick->setSelected (true, true);
    // Change messages arrive through the message loop, so it has to be pumped before each look at
    // the count.
    pumpMessages();
    EXPECT_EQ (listener.count, 1);

    kick->setSelected (true, true);
    pumpMessages();
    EXPECT_EQ (listener.count, 1) << "selecting again sends nothing";

    // Two items change state here, yet the count rises by one: a total of 3 would mean that losing
    // the selection is announced too.
    snare->setSelected (true, true);   // deselects kick
    pumpMessages();
    EXPECT_EQ (listener.count, 2);

    snare->setSelected (false, true);
    pumpMessages();
    EXPECT_EQ (listener.count, 2);

    EXPECT_TRUE (root.mightContainSubItems());
    EXPECT_FALSE (kick->mightContainSubItems());
    EXPECT_EQ (kick->getItemHeight(), 25);

    // The tree does not own its root, so the two are separated before either is destroyed.
    tree.setRootItem (nullptr);
}

TEST_F (WidgetsTest, TreeItemPaintsItsTextInGrey)
{
    TreeViewItem item ("Kick", nullptr);
    juce::Image image (juce::Image::ARGB, 120, 25, true);
    {
        juce::Graphics g (image);
        item.paintItem (g, 120, 25);
    }

    // 0xb6 is 182, so a red value from 175 to 189 is accepted, leaving room for blending at glyph
    // edges.
    auto text = opaqueBounds (image, [] (juce::Colour p) { return std::abs (p.getRed() - 0xb6) < 8; });
    ASSERT_FALSE (text.isEmpty());
    EXPECT_LE (text.getX(), 11);

    // The bounds above only see nearly opaque pixels. This loop is stricter and rejects even a
    // faint trace in columns 0 to 5.
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "the text starts 6 px in";
}

TEST_F (WidgetsTest, FolderItemRowHasLabelAndButtonTenPixelsFromTheRight)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    FolderTreeViewItem item ("User Presets", folder, nullptr);
    EXPECT_TRUE (item.text.isEmpty());
    // Lets clicks on the row's component be handled by the tree as well, so the row can still be
    // selected.
    EXPECT_TRUE (item.customComponentUsesTreeViewMouseHandler());

    juce::Image image (juce::Image::ARGB, 200, 25, true);
    {
        juce::Graphics g (image);
        item.paintItem (g, 200, 25);
    }
    // The predicate accepts every colour, so any nearly opaque pixel would fail this. Drawing the
    // name here too would show it twice.
    EXPECT_TRUE (opaqueBounds (image, [] (juce::Colour) { return true; }).isEmpty()) << "the row's label shows the name";

    auto component = item.createItemComponent();
    // A plain view of the object that component owns; it must not be deleted or used beyond
    // component's life.
    auto* row = dynamic_cast<FolderTreeViewItem::ItemComponent*> (component.get());
    ASSERT_NE (row, nullptr);
    row->setSize (200, 25);

    EXPECT_EQ (row->label.getText(), "User Presets");
    EXPECT_EQ (row->label.getBounds(), juce::Rectangle<int> (1, 0, 199, 25));
    EXPECT_EQ (row->label.getFont().getTypefaceName(), "Montserrat");
    EXPECT_FLOAT_EQ (row->label.getFont().getHeight(), 13.5f);
    EXPECT_EQ (row->label.findColour (juce::Label::textColourId), juce::Colour (0xffb6b6bd));
    EXPECT_TRUE (row->label.isVisible());

    // The button is 20 px wide and ends 10 px before the edge: 200 - 10 - 20 = 170. The label runs
    // on beneath it to the full width.
    EXPECT_EQ (row->folderButton.getBounds(), juce::Rectangle<int> (170, 0, 20, 25));
    EXPECT_EQ (200 - row->folderButton.getRight(), 10);
    EXPECT_TRUE (row->folderButton.isVisible());
    EXPECT_EQ (row->folderButton.image.getWidth(), 27);
    EXPECT_EQ (row->folderButton.image.getHeight(), 60);
    // Only the presence of a handler is checked; the button is not clicked.
    EXPECT_TRUE (row->folderButton.onClick != nullptr);
}

//==============================================================================
TEST_F (WidgetsTest, InstrumentBoxTicksOnlyTheCurrentGenre)
{
    SubComboBox box;
    const juce::StringArray genres { "House / Techno", "Hip Hop" };

    // Both categories get the same genres with the throwaway ids 100 and 101, so the ids found
    // later must have been assigned by showPopup. The category's own id is the last argument of
    // addSubMenu.
    for (auto [id, name] : { std::pair<int, const char*> { 1, "Kick" }, { 2, "Snare" } })
    {
        juce::PopupMenu sub;
        for (int g = 0; g < genres.size(); ++g)
            sub.addItem (100 + g, genres[g]);
        sub.addSeparator();
        box.getRootMenu()->addSubMenu (name, sub, true, std::unique_ptr<juce::Drawable>(), false, id);
    }

    box.setSelectedId (1, juce::dontSendNotification);

    // The second spelling shows that the genre is matched without regard to case. It also runs on
    // a menu whose ids the first round has already rewritten, so the rewriting must be repeatable.
    for (auto letterCase : { "House / Techno", "HOUSE / techno" })
    {
        box.subItem = letterCase;
        box.showPopup();

        std::map<juce::String, std::vector<int>> ids;
        // The iterator stays on one level, so each sub-menu is walked separately. Every top-level
        // item here was added with a sub-menu, which makes the dereference valid.
        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
            for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
                ids[it.getItem().text].push_back (sub.getItem().itemID);

        // Kick is selected, so its matching genre takes id 1, the selected id, and is the one
        // ticked. The other genre gets -1 and the separator keeps 0.
        EXPECT_EQ (ids["Kick"], (std::vector<int> { 1, -1, 0 })) << letterCase;
        // Snare has a genre of the same name but is not the selected category, so that entry gets
        // -1 as well.
        EXPECT_EQ (ids["Snare"], (std::vector<int> { -1, -1, 0 })) << letterCase;

        // The popup must be closed before the next round opens it again, and closing completes in
        // the message loop.
        box.hidePopup();
        pumpMessages();
    }
}

TEST_F (WidgetsTest, EmptyInstrumentBoxShowsTheFrameworkPopup)
{
    SubComboBox box;
    box.showPopup();
    // With no sub-menus to prepare, showPopup must still open a popup rather than return early.
    EXPECT_TRUE (box.isPopupActive());
    box.hidePopup();
    pumpMessages();
}
