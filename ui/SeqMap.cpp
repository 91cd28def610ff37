/*
 * Draws the sequencer's pattern as a grid, steps from left to right and pads from bottom to top,
 * and edits it with the mouse when editable. Moving the mouse records the hovered cell, which
 * mouseDown and mouseDrag then change according to the sequencer's edit mode. An edit copies the
 * cell, alters the copy and hands it back through setNote. The editable grid shows all steps at
 * once; a preview shows the page of 16 that holds the playing step. The sequencer's change
 * messages trigger a repaint.
 */
#include "SeqMap.h"

#include "engine/Constants.h"

namespace
{
    const juce::Colour backgroundColour (0xff111213);
    const juce::Colour playingOffColour (0xff55575e);
    const juce::Colour evenOffColour (0xff212223);
    const juce::Colour oddOffColour (0xff2a2b2e);
    const juce::Colour dotColour (0xff272727);

    constexpr juce::uint8 dimAlpha = 0x4c;
    constexpr juce::uint8 overlayAlpha = 0x33;
    constexpr float cornerRadius = 2.0f;

    enum EditMode { stepOnOff = 0, velocityMode = 1, noteRepeat = 2 };

    // Item ids of the repeat menu: repeat times 1 to 6, then the velocity shapes, then the rates.
    constexpr int firstVelocityItem = 7;
    // Velocity shapes have the ids 7 to 9 and rates 10 to 12. applyRepeatChoice decodes an id by
    // these ranges alone, so a further text in either list means moving the constants.
    constexpr int firstRateItem = 10;
    constexpr int lastRateItem = 12;

    bool isCell (int step, int pad)
    {
        return step >= 0 && step < Sequencer::MAX_STEPS && pad >= 0 && pad < velmora::NUM_PADS;
    }
}

SeqMap::SeqMap (Sequencer& shownSequencer, bool isEditable)
    : sequencer (shownSequencer), editable (isEditable)
{
    sequencer.addChangeListener (this);
    setSize (870, 250);
}

SeqMap::~SeqMap()
{
    // The sequencer is only referenced and has to outlive the grid; without this it would go on
    // calling a deleted listener.
    sequencer.removeChangeListener (this);
}

//==============================================================================
int SeqMap::margin() const
{
    return sequencer.numSteps.load() == 64 ? 4 : 6;
}

int SeqMap::columnPitch() const
{
    // The gaps after every fourth column are not counted here. At 870 pixels and 16 steps the
    // pitch is 860 / 16 = 53, and the 12 pixels lost in rounding hold the three gaps of 4.
    return (getWidth() - 2 * margin() + 2) / juce::jmax (1, sequencer.numSteps.load());
}

int SeqMap::rowPitch() const
{
    return (getHeight() - 10) / 8;
}

// Row 0 lies at the bottom. At a height of 250 the row pitch is 30, so pad 0 starts at y 216 and
// pad 7 at y 6; each cell is 2 pixels smaller than its pitch.
juce::Rectangle<int> SeqMap::getCellBounds (int i, int j) const
{
    const int m = margin();
    const int r = rowPitch();
    const int y = getHeight() - 4 - (j + 1) * r;

    if (! editable)
    {
        // One page of 16 columns, without group gaps.
        const int c16 = (getWidth() - 2 * m + 2) / 16;
        return { m + c16 * (i % 16), y, c16 - 2, r - 2 };
    }

    const int c = columnPitch();
    const int shift = sequencer.numSteps.load() == 64 ? 1 : 0;
    return { m + (m - 2) * (i / 4) + c * i + shift, y, c - 2, r - 2 };
}

// The reverse of getCellBounds for x. With 16 steps at 870 pixels a group is 4 * 53 + 4 = 216
// wide, so x 230 is 224 past the margin: group 1, column 0, step 4. A gap counts as the first step
// of the next group. A preview gets -1, so moving the mouse there leaves no hovered step for
// mouseDown to edit.
int SeqMap::stepAt (int x) const
{
    const int m = margin();

    if (! editable || x < m || x > getWidth() - m)
        return -1;

    const int c = columnPitch();
    const int groupWidth = 4 * c + m - 2;
    const int xx = x - m;
    const int step = 4 * (xx / groupWidth) + (xx % groupWidth) / c;
    return step < sequencer.numSteps.load() ? step : -1;
}

int SeqMap::rowAt (int y) const
{
    if (y < 6 || y > getHeight() - 6)
        return -1;

    const int row = 7 - (y - 6) / rowPitch();
    return row >= 0 && row < velmora::NUM_PADS ? row : -1;
}

int SeqMap::getPlayingStep() const
{
    // The counter runs one ahead of the step being played: with 16 steps, 16 means that step 15 is
    // playing.
    const int next = sequencer.step.load();

    if (! sequencer.on.load() || next < 1)
        return -1;

    return (next - 1) % juce::jmax (1, sequencer.numSteps.load());
}

int SeqMap::getFirstPreviewStep() const
{
    const int playing = getPlayingStep();
    // Rounds down to a page of 16: step 37 gives 32.
    return playing < 0 ? 0 : playing - playing % 16;
}

//==============================================================================
int SeqMap::getCurVelocity (int y)
{
    const int r = rowPitch();
    // Maps the height within the hovered row to a velocity. With a row pitch of 30 and a height of
    // 250, row 0 gives 127 at y 216 and 63 at y 230. A drag may leave the row, so the result is
    // clamped; the lower limit of 1 keeps a hit from getting velocity 0.
    const float raw = (float) ((8 - hoveredRow) * r + 4 - y) * 127.0f / (float) (r - 2);
    const int velocity = juce::jlimit (1, 127, (int) raw);

    setHelpText ("Velocity: " + juce::String (velocity));
    return velocity;
}

void SeqMap::updateHover (juce::Point<int> position)
{
    hoveredStep = stepAt (position.x);
    hoveredRow = rowAt (position.y);

    juce::String help;

    if (sequencer.editMode.load() == velocityMode && hoveredStep >= 0 && hoveredRow >= 0)
    {
        const auto& cell = sequencer.steps[(size_t) hoveredStep][(size_t) hoveredRow];

        if (cell.on)
            help = "Velocity: " + juce::String (cell.velocity);
    }

    setHelpText (help);
}

void SeqMap::mouseMove (const juce::MouseEvent& event)
{
    updateHover (event.getPosition());
    repaint();
}

void SeqMap::mouseExit (const juce::MouseEvent&)
{
    hoveredStep = -1;
    hoveredRow = -1;
    repaint();
}

void SeqMap::writeOnOff (int step, int pad, bool on)
{
    // Switching on keeps the cell's velocity and repeats; switching off forgets them.
    auto cell = on ? sequencer.steps[(size_t) step][(size_t) pad] : Sequencer::StepNote {};
    cell.on = on;
    sequencer.setNote (step, pad, cell);
}

void SeqMap::writeVelocity (int step, int pad, int y)
{
    auto cell = sequencer.steps[(size_t) step][(size_t) pad];
    cell.velocity = getCurVelocity (y);
    cell.on = true;
    sequencer.setNote (step, pad, cell);
}

void SeqMap::mouseDown (const juce::MouseEvent& event)
{
    if (hoveredStep < 0 || hoveredRow < 0)
        return;

    switch (sequencer.editMode.load())
    {
        case stepOnOff:
            // The first cell decides for the whole drag: starting on an off cell switches cells
            // on, starting on an on cell clears them.
            paintOn = ! sequencer.steps[(size_t) hoveredStep][(size_t) hoveredRow].on;
            writeOnOff (hoveredStep, hoveredRow, paintOn);
            break;

        case velocityMode:
            writeVelocity (hoveredStep, hoveredRow, event.y);
            break;

        case noteRepeat:
            showRepeatMenu (hoveredStep, hoveredRow);
            break;

        default:
            break;
    }

    repaint();
}

void SeqMap::mouseDrag (const juce::MouseEvent& event)
{
    if (! editable)
        return;

    // The row stays the one the drag began in, so a drag paints along it.
    hoveredStep = stepAt (event.x);

    if (hoveredStep < 0 || hoveredRow < 0)
        return;

    switch (sequencer.editMode.load())
    {
        case stepOnOff:     writeOnOff (hoveredStep, hoveredRow, paintOn); break;
        case velocityMode:  writeVelocity (hoveredStep, hoveredRow, event.y); break;
        default:            break;
    }

    repaint();
}

void SeqMap::mouseUp (const juce::MouseEvent&)
{
    // Takes away the velocity text that getCurVelocity set during the press or drag.
    setHelpText ({});
}

//==============================================================================
juce::PopupMenu SeqMap::createRepeatMenu (const Sequencer::StepNote& cell)
{
    juce::PopupMenu times;
    times.addItem (1, "None", true, cell.repeatTimes == 1);

    for (int id = 2; id <= Sequencer::MAX_REPEAT_TIMES; ++id)
        times.addItem (id, juce::String (id) + " times", true, cell.repeatTimes == id);

    juce::PopupMenu velocities;
    const auto& velocityTexts = Sequencer::StepNote::REPEAT_VELOCITY_TEXTS;

    for (int k = 0; k < velocityTexts.size(); ++k)
        velocities.addItem (firstVelocityItem + k, velocityTexts[k], true, cell.repeatVelocity == k);

    juce::PopupMenu rates;
    const auto& rateTexts = Sequencer::StepNote::REPEAT_RATE_TEXTS;

    for (int k = 0; k < rateTexts.size(); ++k)
        rates.addItem (firstRateItem + k, rateTexts[k], true, cell.repeatRate == k);

    juce::PopupMenu menu;
    menu.addSubMenu ("Repeat Times", times);
    menu.addSubMenu ("Repeat Velocity", velocities);
    menu.addSubMenu ("Repeat Rate", rates);
    return menu;
}

void SeqMap::showRepeatMenu (int step, int pad)
{
    auto menu = createRepeatMenu (sequencer.steps[(size_t) step][(size_t) pad]);
    juce::Component::SafePointer<SeqMap> grid (this);

    // The result may come much later; it still belongs to the cell that was clicked.
    menu.showMenuAsync (juce::PopupMenu::Options().withStandardItemHeight (25),
                        [grid, step, pad] (int itemId)
                        {
                            if (grid != nullptr)
                                grid->applyRepeatChoice (step, pad, itemId);
                        });
}

void SeqMap::applyRepeatChoice (int step, int pad, int itemId)
{
    // A menu closed without a choice reports 0.
    if (itemId <= 0 || itemId > lastRateItem || ! isCell (step, pad))
        return;

    // The cell is read again rather than kept from when the menu opened, so changes made to its
    // other fields in the meantime survive.
    auto cell = sequencer.steps[(size_t) step][(size_t) pad];

    if (itemId < firstVelocityItem)
    {
        cell.repeatTimes = itemId;

        // A repeat needs a hit to repeat; "None" leaves the cell as it was.
        if (itemId > 1)
            cell.on = true;
    }
    else if (itemId < firstRateItem)
    {
        cell.repeatVelocity = itemId - firstVelocityItem;
    }
    else
    {
        cell.repeatRate = itemId - firstRateItem;
    }

    sequencer.setNote (step, pad, cell);
    repaint();
}

//==============================================================================
void SeqMap::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    const int playing = getPlayingStep();
    const int first = editable ? 0 : getFirstPreviewStep();
    const int count = editable ? sequencer.numSteps.load() : 16;
    const int last = juce::jmin (first + count, (int) Sequencer::MAX_STEPS);

    for (int i = first; i < last; ++i)
        for (int j = 0; j < velmora::NUM_PADS; ++j)
            paintCell (g, i, j, i == playing);
}

void SeqMap::paintCell (juce::Graphics& g, int i, int j, bool playing) const
{
    const auto& cell = sequencer.steps[(size_t) i][(size_t) j];
    const auto bounds = getCellBounds (i, j).toFloat();
    const auto padColour = velmora::PAD_COLOURS[j];
    const int mode = sequencer.editMode.load();

    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const float bottom = bounds.getBottom();

    // The white veil of the hovered or playing cell; in the velocity mode an on cell's
    // veil lies over its bar only, so that the bar's height stays readable.
    auto veil = bounds;

    if (editable && cell.on && mode == velocityMode)
    {
        const float r = (float) rowPitch();
        // Full velocity fills the cell. The factor is one less than the cell's height, so the
        // weakest hit still shows: at a pitch of 30, velocity 1 leaves a bar a little over 1 pixel
        // high.
        const float top = y + (float) (127 - cell.velocity) / 127.0f * (r - 3.0f);
        veil = { x, top, w, juce::jmax (0.0f, bottom - top) };

        g.setColour (padColour.withAlpha (dimAlpha));
        g.fillRoundedRectangle (bounds, cornerRadius);
        g.setColour (padColour);
        g.fillRoundedRectangle (veil, cornerRadius);
    }
    else if (editable && cell.on && mode == noteRepeat)
    {
        const int times = cell.repeatTimes;

        for (int k = 0; k < times; ++k)
        {
            const float subX = x + w * (float) k / (float) times;
            // Each part but the last gives up one pixel as a gap: a 51 pixel cell with 3 repeats
            // gets 16, 16 and 17.
            const float subW = juce::jmax (0.0f, w / (float) times - (k == times - 1 ? 0.0f : 1.0f));

            g.setColour (padColour);

            if (cell.repeatVelocity == 0)
            {
                g.fillRoundedRectangle (subX, y, subW, h, cornerRadius);
                continue;
            }

            // The bar heights show how the repeats' velocities rise or fade.
            const int n = cell.repeatVelocity == 1 ? times - 1 - k : k;
            // d is the part left dim above the bar. With 4 repeats in a cell 28 high, shape 1
            // starts with d = 21, a bar of 7, and rises to the full height; the other shape runs
            // the opposite way.
            const float d = juce::jmin (h, h * (float) n / (float) times);

            g.setColour (padColour.withAlpha (dimAlpha));
            g.fillRoundedRectangle (subX, y, subW, h, cornerRadius);
            g.setColour (padColour);
            g.fillRoundedRectangle (subX, y + d, subW, juce::jmax (0.0f, h - d), cornerRadius);
        }

        if (times == 1)
        {
            g.setColour (dotColour);

            for (float dotY : { y + 7.0f, y + 12.5f, y + 18.0f })
                g.fillEllipse (x + w / 2.0f - 1.5f, dotY, 3.0f, 3.0f);
        }
    }
    else
    {
        // A preview's cells come here in every edit mode, so it shows on and off only. Off cells
        // alternate their shade by column.
        const auto fill = cell.on ? padColour
                        : playing ? playingOffColour
                        : (i % 2 == 0 ? evenOffColour : oddOffColour);

        g.setColour (fill);
        g.fillRoundedRectangle (bounds, cornerRadius);
    }

    // An off cell at the playing step already has its own fill, so only on cells get the playing
    // veil; hovering veils either kind.
    if ((cell.on && playing) || (i == hoveredStep && j == hoveredRow))
    {
        g.setColour (juce::Colours::white.withAlpha (overlayAlpha));
        g.fillRoundedRectangle (veil, cornerRadius);
    }
}

//==============================================================================
bool SeqMap::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.isEmpty())
        return false;

    // A pattern the program exported and the user drags back in is not imported again.
    const auto& path = files[0];
    // Only the first file counts, both here and in filesDropped. The test looks for ".mid"
    // anywhere in the path, so a name ending in ".midi" passes too.
    return path.contains (".mid") && ! path.contains (velmora::USER_EXPORT_DIRECTORY.getFullPathName());
}

void SeqMap::filesDropped (const juce::StringArray& files, int, int)
{
    if (! isInterestedInFileDrag (files))
        return;

    sequencer.convertFromMidi (files[0]);
    repaint();
}

void SeqMap::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
