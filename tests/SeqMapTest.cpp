/*
 * Checks the step grid by calling its mouse handlers directly and then reading the sequencer's
 * cells, the help text or single pixels of a freshly painted picture. Grid and sequencer share the
 * pattern, its length, the edit mode and the playing position, so a test sets these on the
 * sequencer and the grid follows. Edit mode 0 toggles cells, 1 sets velocities and 2 opens the
 * repeat menu. The second constructor argument selects the editable grid or, when false, a preview
 * that shows one page of 16 steps. The expected coordinates hold for a component of 870 x 250
 * pixels, and tests that set no length rely on a pattern of 16 steps.
 */
#include "ProcessorFixture.h"
#include "TestHome.h"
#include "ui/SeqMap.h"

#include "engine/Constants.h"

namespace
{
    // Builds a left-button event at a point inside the component. The press position equals the
    // current one even for drags, so a handler that asked for the distance dragged would get 0.
    juce::MouseEvent mouseEventAt (juce::Component& component, int x, int y)
    {
        const juce::Point<float> position ((float) x, (float) y);
        const auto now = juce::Time::getCurrentTime();

        return { juce::Desktop::getInstance().getMainMouseSource(), position,
                 juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &component, &component, now, position, now, 1, false };
    }

    // Centres of the grid's cells at 870 x 250: rows of 30 pixels, pad 1 at the bottom.
    int rowCentre (int row) { return 246 - 30 * (row + 1) + 14; }

    // Compares field by field, so a field added to StepNote has to be added here as well, or a
    // reset that misses it goes unnoticed.
    bool isDefault (const Sequencer::StepNote& cell)
    {
        const Sequencer::StepNote defaults;
        return cell.on == defaults.on && cell.velocity == defaults.velocity
            && cell.repeatTimes == defaults.repeatTimes && cell.repeatVelocity == defaults.repeatVelocity
            && cell.repeatRate == defaults.repeatRate;
    }
}

class SeqMapTest : public ProcessorFixture
{
protected:
    Sequencer& sequencer() { return processor->sequencer; }
    // Returns a reference into the live pattern, for setting up and for checking. Both indices
    // count from 0, the step first.
    Sequencer::StepNote& cell (int step, int pad) { return sequencer().steps[(size_t) step][(size_t) pad]; }

    void setLength (int steps) { sequencer().setNumSteps (steps); }

    void moveTo (SeqMap& grid, int x, int y) { grid.mouseMove (mouseEventAt (grid, x, y)); }

    void press (SeqMap& grid, int x, int y)
    {
        // A real mouse hovers over a cell before it presses, and the grid keeps the hovered cell
        // between events, so the move must come first.
        moveTo (grid, x, y);
        grid.mouseDown (mouseEventAt (grid, x, y));
    }

    // No move is sent here, because JUCE reports drags instead of moves while a button is held.
    void dragTo (SeqMap& grid, int x, int y) { grid.mouseDrag (mouseEventAt (grid, x, y)); }
    void release (SeqMap& grid, int x, int y) { grid.mouseUp (mouseEventAt (grid, x, y)); }

    void click (SeqMap& grid, int x, int y)
    {
        press (grid, x, y);
        release (grid, x, y);
    }

    /** Centre x of step i as the editable grid draws it. */
    int stepCentre (SeqMap& grid, int i) { return grid.getCellBounds (i, 0).getCentreX(); }

    // Allows a difference of 2 per channel, since blending a translucent colour rounds. Alpha is
    // not compared.
    static bool near (juce::Colour a, juce::Colour b)
    {
        auto close = [] (juce::uint8 p, juce::uint8 q) { return std::abs ((int) p - (int) q) <= 2; };
        return close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen()) && close (a.getBlue(), b.getBlue());
    }

    // Paints the whole component anew on each call, so a change to the sequencer shows without
    // asking for a repaint.
    juce::Colour pixel (SeqMap& grid, int x, int y)
    {
        return grid.createComponentSnapshot (grid.getLocalBounds()).getPixelAt (x, y);
    }
};

//==============================================================================
TEST_F (SeqMapTest, CellsFollowThePatternLength)
{
    struct Case { int length, step, x, width; };

    // With 16 or 32 steps the first cell starts at 6, cells are 2 pixels apart and each group of
    // four adds 4 more. Step 15 of 16 is thus at 6 + 15 * 53 + 3 * 4 = 813, and step 31 of 32 at 6
    // + 31 * 26 + 7 * 4 = 840. With 64 steps, step 63 is at 5 + 63 * 13 + 15 * 2 = 854.
    const Case cases[] = {
        { 16, 0, 6, 51 }, { 16, 4, 222, 51 }, { 16, 15, 813, 51 },
        { 32, 0, 6, 24 }, { 32, 4, 114, 24 }, { 32, 31, 840, 24 },
        // 64 steps: margin 4, 2-pixel group gaps, everything one pixel to the right.
        { 64, 0, 5, 11 }, { 64, 3, 44, 11 }, { 64, 4, 59, 11 }, { 64, 63, 854, 11 },
    };

    SeqMap grid (sequencer(), true);
    EXPECT_EQ (grid.getBounds(), juce::Rectangle<int> (0, 0, 870, 250));

    for (const auto& c : cases)
    {
        // The same grid serves all the lengths, so its layout must follow the sequencer's current
        // length and not the one at construction.
        setLength (c.length);
        const auto bounds = grid.getCellBounds (c.step, 0);
        EXPECT_EQ (bounds.getX(), c.x) << c.length << " steps, step " << c.step;
        EXPECT_EQ (bounds.getWidth(), c.width) << c.length << " steps, step " << c.step;
    }

    // Pad 0 is at the bottom: its cell starts at 246 - 30 = 216, and pad 7's at 246 - 8 * 30 = 6.
    EXPECT_EQ (grid.getCellBounds (0, 0).getY(), 216);
    EXPECT_EQ (grid.getCellBounds (0, 7).getY(), 6);
    EXPECT_EQ (grid.getCellBounds (0, 7).getHeight(), 28);
}

TEST_F (SeqMapTest, MousePositionsMapToCells)
{
    struct Case { int length, x, step; };

    // A step's area is wider than its drawn cell. With 16 steps, step 3 is drawn from 165 up to
    // 216, yet x 217 still hits it, while 219 already counts for step 4, drawn from 222.
    const Case cases[] = {
        { 16, 5, -1 }, { 16, 6, 0 }, { 16, 217, 3 },
        { 16, 219, 4 },                 // the gap after step 4 belongs to step 5
        { 16, 864, 15 }, { 16, 865, -1 },
        { 64, 3, -1 }, { 64, 4, 0 }, { 64, 58, 4 },
        { 64, 865, 63 }, { 64, 866, -1 }, // past the last cell: nothing
    };

    SeqMap grid (sequencer(), true);

    for (const auto& c : cases)
    {
        setLength (c.length);
        EXPECT_EQ (grid.stepAt (c.x), c.step) << c.length << " steps, x " << c.x;
    }

    // Row 7 takes the 30 pixels from 6 to 35, the gap below its cell included. Row 0 ends at 244,
    // so 245 is already outside.
    for (auto [y, row] : { std::pair { 5, -1 }, { 6, 7 }, { 35, 7 }, { 36, 6 }, { 244, 0 }, { 245, -1 } })
        EXPECT_EQ (grid.rowAt (y), row) << "y " << y;
}

TEST_F (SeqMapTest, ClickInGroupGapEditsTheNextGroupsFirstStep)
{
    SeqMap grid (sequencer(), true);

    click (grid, 219, rowCentre (0));

    EXPECT_TRUE (cell (4, 0).on);
    EXPECT_FALSE (cell (3, 0).on);
}

TEST_F (SeqMapTest, ClicksOutsideTheCellsChangeNothing)
{
    SeqMap grid (sequencer(), true);

    // One point lies beyond each edge: left, right, above and below the cells.
    for (auto [x, y] : { std::pair { 3, rowCentre (0) }, { 868, rowCentre (0) }, { 100, 2 }, { 100, 248 } })
        click (grid, x, y);

    for (int step = 0; step < 16; ++step)
        for (int pad = 0; pad < 8; ++pad)
            EXPECT_FALSE (cell (step, pad).on) << step << ", " << pad;
}

TEST_F (SeqMapTest, ToggleKeepsSettingsWhenSwitchingOnAndResetsWhenSwitchingOff)
{
    SeqMap grid (sequencer(), true);
    // The values are on, velocity, repeat times, repeat velocity and repeat rate. An off cell can
    // carry settings, which switching it on must not lose.
    cell (2, 3) = { false, 40, 4, 1, 2 };

    click (grid, stepCentre (grid, 2), rowCentre (3));
    EXPECT_TRUE (cell (2, 3).on);
    EXPECT_EQ (cell (2, 3).velocity, 40);
    EXPECT_EQ (cell (2, 3).repeatTimes, 4);

    click (grid, stepCentre (grid, 2), rowCentre (3));
    EXPECT_TRUE (isDefault (cell (2, 3)));
}

TEST_F (SeqMapTest, DragPaintsAlongTheRowWhereItBegan)
{
    SeqMap grid (sequencer(), true);
    cell (2, 1) = { false, 40, 3, 0, 0 };

    // From an off cell: every cell passed turns on, even with the mouse over another row.
    press (grid, stepCentre (grid, 0), rowCentre (1));
    for (int step = 1; step <= 3; ++step)
        dragTo (grid, stepCentre (grid, step), rowCentre (5));
    release (grid, stepCentre (grid, 3), rowCentre (5));

    for (int step = 0; step <= 3; ++step)
        EXPECT_TRUE (cell (step, 1).on) << step;
    // Painting a cell on keeps the velocity stored while it was off, just as a click does.
    EXPECT_EQ (cell (2, 1).velocity, 40);
    EXPECT_FALSE (cell (2, 5).on);

    // From an on cell: every cell passed turns off and loses its settings.
    press (grid, stepCentre (grid, 3), rowCentre (1));
    dragTo (grid, stepCentre (grid, 2), rowCentre (1));
    dragTo (grid, 2, rowCentre (1)); // the margin: nothing
    EXPECT_TRUE (isDefault (cell (3, 1)));
    EXPECT_TRUE (isDefault (cell (2, 1)));
    // Step 0 was not passed by the second drag, so it remains on.
    EXPECT_TRUE (cell (0, 1).on);
}

TEST_F (SeqMapTest, VelocityComesFromTheHeightWithinTheRow)
{
    SeqMap grid (sequencer(), true);
    sequencer().setEditMode (1);
    // getCurVelocity takes only a height, so the row it measures in must be set by hovering first.
    moveTo (grid, stepCentre (grid, 0), rowCentre (0));

    // Row 0's cell spans y 216 (top) to 244 (bottom edge).
    for (auto [y, velocity] : { std::pair { 244, 1 }, { 216, 127 }, { 230, 63 }, { 249, 1 }, { 100, 127 } })
        EXPECT_EQ (grid.getCurVelocity (y), velocity) << "y " << y;

    // Asking for a velocity also updates the help text, so this shows the last pair of the loop;
    // reordering the pairs would change it.
    EXPECT_EQ (grid.getHelpText(), "Velocity: 127");

    press (grid, stepCentre (grid, 0), 230);
    EXPECT_TRUE (cell (0, 0).on);
    EXPECT_EQ (cell (0, 0).velocity, 63);
    EXPECT_EQ (grid.getHelpText(), "Velocity: 63");

    // Dragging above the row gives 127, below it 1.
    dragTo (grid, stepCentre (grid, 1), 100);
    dragTo (grid, stepCentre (grid, 2), 249);
    release (grid, stepCentre (grid, 2), 249);

    EXPECT_EQ (cell (1, 0).velocity, 127);
    EXPECT_EQ (cell (2, 0).velocity, 1);
    EXPECT_TRUE (cell (2, 0).on);
    // The text belongs to the running edit and disappears on release.
    EXPECT_TRUE (grid.getHelpText().isEmpty());
}

TEST_F (SeqMapTest, HoverHelpShowsVelocityOfOnCellsInVelocityModeOnly)
{
    SeqMap grid (sequencer(), true);
    cell (0, 0) = { true, 77, 1, 0, 0 };

    moveTo (grid, stepCentre (grid, 0), rowCentre (0));
    EXPECT_TRUE (grid.getHelpText().isEmpty());

    sequencer().setEditMode (1);
    // The move is sent again so that the hover handler runs under the new mode.
    moveTo (grid, stepCentre (grid, 0), rowCentre (0));
    EXPECT_EQ (grid.getHelpText(), "Velocity: 77");

    moveTo (grid, stepCentre (grid, 1), rowCentre (0));
    EXPECT_TRUE (grid.getHelpText().isEmpty());
}

TEST_F (SeqMapTest, RepeatMenuTicksTheCellsValues)
{
    const auto menu = SeqMap::createRepeatMenu ({ true, 90, 3, 2, 1 });

    juce::StringArray subMenus;
    juce::Array<int> ticked;

    // Walks the sub-menus and collects the ticked items. Item numbers are unique across all three,
    // since a single number has to tell which setting was chosen.
    for (juce::PopupMenu::MenuItemIterator top (menu); top.next();)
    {
        subMenus.add (top.getItem().text);
        ASSERT_NE (top.getItem().subMenu, nullptr);

        for (juce::PopupMenu::MenuItemIterator item (*top.getItem().subMenu); item.next();)
            if (item.getItem().isTicked)
                ticked.add (item.getItem().itemID);
    }

    EXPECT_EQ (subMenus, juce::StringArray ({ "Repeat Times", "Repeat Velocity", "Repeat Rate" }));
    // The cell has 3 repeats, shape 2 and rate 1. Repeat counts are their own item numbers, shapes
    // start at 7 and rates at 10, which gives 3, 7 + 2 = 9 and 10 + 1 = 11.
    EXPECT_EQ (ticked, juce::Array<int> ({ 3, 9, 11 }));
}

TEST_F (SeqMapTest, RepeatChoicesApplyToTheClickedCell)
{
    SeqMap grid (sequencer(), true);

    // Choosing a repeat count also switches an off cell on.
    grid.applyRepeatChoice (5, 2, 3);
    EXPECT_TRUE (cell (5, 2).on);
    EXPECT_EQ (cell (5, 2).repeatTimes, 3);

    grid.applyRepeatChoice (5, 2, 1); // "None" keeps the cell on
    EXPECT_TRUE (cell (5, 2).on);
    EXPECT_EQ (cell (5, 2).repeatTimes, 1);

    // Choice 9 is shape 9 - 7 = 2 and choice 12 is rate 12 - 10 = 2.
    grid.applyRepeatChoice (6, 2, 9); // shapes and rates do not switch a cell on
    grid.applyRepeatChoice (6, 2, 12);
    EXPECT_FALSE (cell (6, 2).on);
    EXPECT_EQ (cell (6, 2).repeatVelocity, 2);
    EXPECT_EQ (cell (6, 2).repeatRate, 2);

    // JUCE menus report 0 when they close without a choice, so 0 must not be taken for a setting.
    grid.applyRepeatChoice (7, 2, 0); // dismissed
    EXPECT_TRUE (isDefault (cell (7, 2)));
}

TEST_F (SeqMapTest, NoteRepeatClickLeavesTheCellToTheMenu)
{
    SeqMap grid (sequencer(), true);
    sequencer().setEditMode (2);

    click (grid, stepCentre (grid, 0), rowCentre (0));
    // The menu opens without blocking the click, so the test goes on while it is still showing.
    EXPECT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_TRUE (isDefault (cell (0, 0)));

    // Dismissing the menu changes nothing either.
    juce::PopupMenu::dismissAllActiveMenus();
    // Closing takes effect through the message loop, so the test waits for it; this also keeps the
    // menu from outliving the grid.
    EXPECT_TRUE (waitUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000));
    EXPECT_TRUE (isDefault (cell (0, 0)));
}

TEST_F (SeqMapTest, PaintsCellsByModeAndPlayingColumn)
{
    SeqMap grid (sequencer(), true);
    const auto kick = velmora::PAD_COLOURS[0];

    // One cell has the lowest velocity and no repeats, the other the highest and three repeats, so
    // each mode must paint them differently.
    cell (0, 0) = { true, 1, 1, 0, 0 };
    cell (1, 0) = { true, 127, 3, 0, 0 };

    const int x0 = stepCentre (grid, 0), x1 = stepCentre (grid, 1), top = 216 + 3, y = rowCentre (0);

    EXPECT_EQ (pixel (grid, x0, top), kick);
    // Neighbouring off cells differ in shade, here steps 2 and 3.
    EXPECT_EQ (pixel (grid, stepCentre (grid, 2), y), juce::Colour (0xff212223));
    EXPECT_EQ (pixel (grid, stepCentre (grid, 3), y), juce::Colour (0xff2a2b2e));

    // Velocity: a quiet cell is mostly dimmed, a loud one full.
    sequencer().setEditMode (1);
    EXPECT_NE (pixel (grid, x0, top), kick);
    EXPECT_EQ (pixel (grid, x1, top), kick);

    // Note repeat: three dots mark a cell without repeats.
    sequencer().setEditMode (2);
    const auto dotCell = grid.getCellBounds (0, 0);
    // The point is the middle dot, centred across the cell and 8 pixels below its top. The cell
    // with repeats shows its plain colour at that height.
    const int dotX = dotCell.getX() + dotCell.getWidth() / 2, dotY = dotCell.getY() + 8;
    EXPECT_EQ (pixel (grid, dotX, dotY), juce::Colour (0xff272727));
    EXPECT_EQ (pixel (grid, stepCentre (grid, 1), dotY), kick);

    // The column that fired last is lit: off cells grey, on cells under a white veil.
    sequencer().setEditMode (0);
    sequencer().on = true;
    // The counter is one ahead of the pattern and runs on past its end: (17 - 1) % 16 = 0.
    sequencer().step = 17; // pattern step 0 fired last
    EXPECT_EQ (pixel (grid, x0, rowCentre (1)), juce::Colour (0xff55575e));
    EXPECT_TRUE (near (pixel (grid, x0, y), kick.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x33))));
    EXPECT_EQ (pixel (grid, x1, y), kick);
    sequencer().on = false;
}

TEST_F (SeqMapTest, VelocityModeVeilsAnOnCellsBarAndAnOffCellWhole)
{
    SeqMap grid (sequencer(), true);
    const auto kick = velmora::PAD_COLOURS[0];
    // The veil is white at 0x33 of 0xff, a fifth. It marks both the hovered cell and the playing
    // column.
    const auto veiled = [] (juce::Colour c) { return c.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x33)); };
    // The part above a velocity bar is the pad's colour at 0x4c of 0xff, about 30 percent, over a
    // dark ground.
    const auto dimmed = juce::Colour (0xff111213).overlaidWith (kick.withAlpha ((juce::uint8) 0x4c));

    sequencer().setEditMode (1);
    // 64 / 127 * 28 is about 14 pixels, so the bar reaches from the bottom up to about y 230,
    // between the two points tested.
    cell (0, 0) = { true, 64, 1, 0, 0 };   // its bar starts about half-way down the cell

    // Row 0 spans y 216 to 243: above the bar at 220, on it at 240.
    const int x0 = stepCentre (grid, 0), x1 = stepCentre (grid, 1), aboveBar = 220, onBar = 240;

    for (bool hovered : { false, true })
    {
        SCOPED_TRACE (hovered ? "hovered" : "not hovered");

        if (hovered)
            moveTo (grid, x0, rowCentre (0));

        EXPECT_TRUE (near (pixel (grid, x0, aboveBar), dimmed));
        EXPECT_TRUE (near (pixel (grid, x0, onBar), hovered ? veiled (kick) : kick));
    }

    // The same cell in the playing column.
    grid.mouseExit (mouseEventAt (grid, 0, 0));
    sequencer().on = true;
    sequencer().step = 1;
    EXPECT_TRUE (near (pixel (grid, x0, aboveBar), dimmed));
    EXPECT_TRUE (near (pixel (grid, x0, onBar), veiled (kick)));
    sequencer().on = false;

    // An off cell has no bar: its veil covers all of it.
    moveTo (grid, x1, rowCentre (0));
    EXPECT_TRUE (near (pixel (grid, x1, aboveBar), veiled (juce::Colour (0xff2a2b2e))));
    EXPECT_TRUE (near (pixel (grid, x1, onBar), veiled (juce::Colour (0xff2a2b2e))));
}

TEST_F (SeqMapTest, PreviewShowsThePageOfThePlayingStep)
{
    SeqMap preview (sequencer(), false);
    setLength (64);
    // Step 32 is the first column of the third page, so the same pixel tells that page from the
    // first one.
    cell (32, 0).on = true;

    // Columns of 54 pixels without gaps; column 0 is step 1 while stopped.
    const int x = 4 + 26, y = rowCentre (0);
    EXPECT_EQ (pixel (preview, x, y), juce::Colour (0xff212223));

    sequencer().on = true;
    // Step 40 has index 39, and 39 / 16 = 2 selects the page with indices 32 to 47.
    sequencer().step = 40; // step 40 fired last: the page of steps 33 to 48
    EXPECT_EQ (pixel (preview, x, y), velmora::PAD_COLOURS[0]);
    // Index 39 is column 39 - 32 = 7 of its page. The cell is 52 wide, its column of 54 less a gap
    // of 2.
    EXPECT_EQ (preview.getCellBounds (39, 0), juce::Rectangle<int> (4 + 54 * 7, 216, 52, 28));
    sequencer().on = false;
}

TEST_F (SeqMapTest, PreviewTakesNoEdits)
{
    SeqMap preview (sequencer(), false);

    click (preview, 30, rowCentre (0));
    dragTo (preview, 90, rowCentre (0));

    // The preview still follows the row under the mouse but reports no step, and the click and
    // drag leave the pattern alone.
    EXPECT_EQ (preview.hoveredStep, -1);
    EXPECT_EQ (preview.hoveredRow, 0);
    EXPECT_FALSE (cell (0, 0).on);
    EXPECT_FALSE (cell (1, 0).on);
}

TEST_F (SeqMapTest, MidiDropsNeedALowerCaseMidOutsideTheExportFolder)
{
    const auto home = TestHome::root();
    const auto fixture = TestHome::fixture ("midi/pattern-16.mid");

    struct Case { juce::File file; bool accepted; };

    // Each name gets the same valid MIDI content, so a refusal can only come from the extension,
    // its case or the folder.
    const Case cases[] = {
        { home.getChildFile ("beat.mid"), true },
        { home.getChildFile ("beat.midi"), true },
        { home.getChildFile ("BEAT.MID"), false },
        { home.getChildFile ("beat.wav"), false },
        { velmora::USER_EXPORT_DIRECTORY.getChildFile ("pattern.mid"), false },
    };

    SeqMap grid (sequencer(), true);
    SeqMap preview (sequencer(), false);
    EXPECT_FALSE (grid.isInterestedInFileDrag ({}));

    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.file.getParentDirectory().createDirectory());
        ASSERT_TRUE (fixture.copyFileTo (c.file));

        // The preview accepts dropped files just like the grid, although it takes no mouse edits.
        for (auto* target : { &grid, &preview })
        {
            // Clearing before each drop keeps notes from an earlier accepted file from passing as
            // the result of this one.
            sequencer().clear();
            const juce::StringArray paths { c.file.getFullPathName() };
            EXPECT_EQ (target->isInterestedInFileDrag (paths), c.accepted) << c.file.getFileName();
            // The drop is delivered even when the file was refused before, so filesDropped has to
            // apply the same rule by itself.
            target->filesDropped (paths, 10, 10);

            // The fixture switches pad 2 on in step 3.
            EXPECT_EQ (cell (2, 1).on, c.accepted) << c.file.getFullPathName();
        }
    }
}
