/*
 * Shows one pad as a tile with a small waveform, a note and instrument label and two buttons that
 * appear on hover, and lets the user select, audition, swap, copy and fill the pad with the mouse.
 * State reaches the screen along two paths: change messages from the pad renew the cached bars and
 * start the flash or pulse counters, and update, called once per tick, advances those counters and
 * repaints. Painting derives its brightness from the counters alone. The tile is itself a change
 * broadcaster that announces its selection, on a press or after a completed drop.
 */
#include "PadViewer.h"

#include "LookAndFeel.h"
#include "PluginEditor.h"
#include "engine/Constants.h"
#include "engine/Core.h"

#include <Resources.h>

#include <cmath>

namespace
{
    constexpr int DRAG_THRESHOLD = 6;
    constexpr int FADE_MILLISECONDS = 100;
    constexpr int LAST_FLASH_FRAME = 20;
    constexpr int HOVER_MISMATCH_TICKS = 20;

    // The inner panel that holds the waveform.
    constexpr int PANEL_X = 2;
    constexpr int PANEL_Y = 2;
    constexpr int PANEL_HEIGHT = 67;
    constexpr float WAVE_CENTRE_Y = 35.0f;
    constexpr float WAVE_SCALE = 25.0f;

    const juce::Colour PANEL_COLOUR { 0xff111213 };
    const juce::Colour IDLE_COLOUR { 0xff303134 };
    const juce::Colour IDLE_HOVER_COLOUR { 0xff5b5c61 };
    const juce::Colour MUTED_WAVE_COLOUR { 0xff282929 };
    const juce::Colour LABEL_COLOUR { 0xffb6b6bd };
    const juce::Colour LABEL_HIGHLIGHT_COLOUR { 0xffffffff };

    /** Each colour channel moved towards white: c becomes 255 - (255 - c) * keep. */
    juce::Colour towardsWhite (juce::Colour colour, double keep)
    {
        // With keep 0.5 a channel of 105 becomes 255 - 150 * 0.5 = 180. A keep of 1 changes
        // nothing, which is what the waveform uses at rest.
        const auto channel = [keep] (juce::uint8 c) { return (juce::uint8) (int) (255.0 - (255.0 - c) * keep); };
        return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()), colour.getAlpha());
    }

    juce::Image image (const char* data, int size)
    {
        // The cache shares the decoded image, so paint can ask for a badge without decoding it
        // each time.
        return juce::ImageCache::getFromMemory (data, size);
    }

    /** Whether the option (alt) key is held now; the drop and the badge look at it. */
    bool isOptionDown()
    {
        return juce::ModifierKeys::getCurrentModifiers().isAltDown();
    }
}

PadViewer::PadViewer (Pad& tilePad, juce::AudioProcessorValueTreeState& apvts)
    : pad (tilePad),
      lockAttachment (apvts, Parameters::PARAM_IDS[Parameters::forPad (Parameters::PAD1_GEN_LOCK, tilePad.index)], lockButton)
{
    pad.addChangeListener (this);

    // Both buttons are added hidden; mouseEnter, mouseExit and update decide when they show.
    addChildComponent (lockButton);
    lockButton.image = image (resource::icon_lock_png, resource::icon_lock_pngSize);
    lockButton.setHelpText ("Locked pads are not changed by 'Generate Drum Kit'");

    addChildComponent (generateButton);
    generateButton.image = image (resource::icon_update_png, resource::icon_update_pngSize);
    generateButton.onClick = [this] { pad.generate (true); };
    generateButton.setHelpText ("Generate new sample");

    setHelpText ("Drag to swap pad. Option + Drag to copy pad");

    // The change of size calls resized, which places the two buttons.
    setSize (118, 91);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    updateRms();
}

PadViewer::~PadViewer()
{
    pad.removeChangeListener (this);
    // Detaches the buttons while they are still alive, before the members are destroyed.
    removeAllChildren();
}

//==============================================================================
juce::Colour PadViewer::padColour() const
{
    return velmora::PAD_COLOURS[pad.index % velmora::NUM_PADS];
}

bool PadViewer::isHovered() const
{
    // Without its children the tile does not count as hovered while the mouse is on a button, so
    // the buttons are asked one by one.
    return isMouseOver (false) || lockButton.isMouseOver (false) || generateButton.isMouseOver (false);
}

//==============================================================================
void PadViewer::mouseEnter (const juce::MouseEvent&)
{
    lockButton.setVisible (true);

    // Coming back from one of the buttons enters the tile again; the button is visible then and
    // its fade must not start over.
    if (! generateButton.isVisible())
    {
        generateButton.setAlpha (0.0f);
        generateButton.setVisible (true);
        animator.animateComponent (&generateButton, generateButton.getBounds(), 1.0f, FADE_MILLISECONDS, false, 1.0, 1.0);
    }
}

void PadViewer::mouseExit (const juce::MouseEvent&)
{
    // Moving onto one of the tile's own buttons is not leaving the tile.
    for (auto* button : { static_cast<juce::Component*> (&lockButton), static_cast<juce::Component*> (&generateButton) })
        if (button->isMouseOverOrDragging() || button->isMouseButtonDown())
            return;

    // A locked pad keeps its lock visible.
    if (! lockButton.getToggleState())
        lockButton.setVisible (false);

    if (generateButton.isShowing())
    {
        // Here the fade runs on a proxy, a snapshot of the button, so the real button can be
        // hidden at once. The fade in animates the button itself.
        animator.animateComponent (&generateButton, generateButton.getBounds(), 0.0f, FADE_MILLISECONDS, true, 1.0, 1.0);
        generateButton.setVisible (false);
    }
}

void PadViewer::mouseDown (const juce::MouseEvent&)
{
    // Only the press that selects the tile sends a message; later presses just audition the pad.
    if (! selected)
    {
        selected = true;
        sendChangeMessage();
    }

    if (! pad.generating.load())
        pad.core.noteOn (pad, Pad::AUDITION_VELOCITY, false);
}

void PadViewer::mouseDrag (const juce::MouseEvent& event)
{
    // Movement under 6 pixels still counts as a click, so a slightly unsteady press does not start
    // a drag.
    if (event.getDistanceFromDragStart() < DRAG_THRESHOLD)
        return;

    // The tile passes itself as the source component, by which the receiving tile recognises it.
    // The drag image is a snapshot at 0.6 of the tile's size.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        container->startDragging ({}, this, juce::ScaledImage (createComponentSnapshot (getLocalBounds(), true, 0.6f)), false);
}

//==============================================================================
void PadViewer::update()
{
    const bool hovered = isHovered();

    lockButton.setVisible (lockButton.getToggleState() || hovered);

    // paint records the hover state it drew, so a repaint is requested only when the picture is
    // out of date.
    if (hovered != paintedHovered)
        repaint();

    // The flash runs through counts 0 to 20 and then rests at -1. That last step needs no repaint,
    // because count 20 already has the resting brightness.
    if (flashCount >= LAST_FLASH_FRAME)
        flashCount = -1;
    else if (flashCount >= 0)
        ++flashCount;

    if (pulseCount >= 0)
    {
        ++pulseCount;
        repaint();
    }
    else if (flashCount >= 0)
    {
        repaint();
    }

    // Fallback for a mouse exit the tile was never told about: a visibility that
    // disagrees with the hover state for 21 ticks is put right without a fade.
    if (! animator.isAnimating())
    {
        // Only an unbroken run of mismatches counts: one tick of agreement sets the count back to
        // 0. Ticks during a fade are left out, since visibility and hover may differ then.
        if (generateButton.isVisible() == hovered)
        {
            hoverCount = 0;
        }
        else if (hoverCount < HOVER_MISMATCH_TICKS)
        {
            ++hoverCount;
        }
        else
        {
            generateButton.setVisible (hovered);
            hoverCount = 0;
        }
    }
}

void PadViewer::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Each change of an audible, idle pad flashes the tile, whatever changed. While the pad
    // generates, the pulse is shown instead.
    if (! pad.muted.load() && ! pad.generating.load())
        flashCount = 0;

    updateRms();
    pulseCount = pad.generating.load() ? 0 : -1;
    repaint();
}

void PadViewer::updateRms()
{
    const auto& live = pad.liveSample();
    const int n = live.getNumSamples();

    // The old bars may stay, because paint draws no waveform for an empty sample.
    if (n < 1)
        return;

    // One bar per pixel between the side borders: 118 - 4 = 114 at the tile's initial width.
    const int columns = juce::jmax (0, getWidth() - 2 * PANEL_X);
    rms.resize ((size_t) columns);

    if (columns == 0)
        return;

    const float samplesPerColumn = (float) n / (float) columns;
    const int window = (int) samplesPerColumn;

    // With fewer samples than columns the window truncates to 0 and could not serve as a divisor,
    // so the waveform is drawn flat.
    if (window < 1 || live.getNumChannels() < 1 || live.hasBeenCleared())
    {
        std::fill (rms.begin(), rms.end(), 0.0f);
        return;
    }

    const float* data = live.getReadPointer (0);

    for (int i = 0; i < columns; ++i)
    {
        // Windows after the first start half a column early. With 11400 samples over 114 columns,
        // column 2 reads samples 150 to 249.
        const int start = i == 0 ? 0 : (int) (((float) i - 0.5f) * samplesPerColumn);
        const int end = juce::jmin (n, start + window);
        double sum = 0.0;

        for (int k = start; k < end; ++k)
            sum += (double) data[k] * (double) data[k];

        // The root mean square of the first channel alone; further channels do not show in the
        // bars.
        rms[(size_t) i] = (float) std::sqrt (sum / (double) window);
    }
}

juce::String PadViewer::getLabelText() const
{
    // An instrument number outside the list leaves the part after the dash empty and does not
    // index past the names.
    const int instrument = pad.instrument;
    const auto instrumentName = juce::isPositiveAndBelow (instrument, Pad::INSTRUMENT_NAMES.size())
                                    ? Pad::INSTRUMENT_NAMES[instrument] : juce::String();
    return velmora::NOTE_NAMES[pad.index % 12] + "1 - " + instrumentName;
}

void PadViewer::resized()
{
    // The number of bars follows the width, so a resize makes the old ones invalid.
    updateRms();
    generateButton.setBounds (78, 9, 18, 13);
    lockButton.setBounds (94, 8, 20, 14);
}

//==============================================================================
juce::uint8 PadViewer::generatingAlpha (int pulse)
{
    // A triangle wave of 120 ticks: alpha is 0.1 at pulse 0, 0.25 at 60 and back to 0.1 at 120. A
    // count of -1, when generating has begun but its change message is still on the way, gives
    // 0.0975 and so stays in range.
    const int r = pulse % 120;
    const double a = (60.0 - std::abs (r - 60)) / 400.0 + 0.1;

    if (a <= 0.0)
        return 0;

    if (a >= 1.0)
        return 255;

    return (juce::uint8) juce::roundToInt (a * 255.0);
}

void PadViewer::paint (juce::Graphics& g)
{
    const bool hovered = isHovered();
    // Must be stored on each paint, or update would compare against a stale state and repaint on
    // every tick.
    paintedHovered = hovered;
    const bool marked = selected || padDragOver;
    const bool highlighted = marked || hovered;
    const auto colour = padColour();
    const int width = getWidth();

    if (marked)
        g.setColour (hovered ? towardsWhite (colour, 0.8333333) : colour);
    else
        g.setColour (hovered ? IDLE_HOVER_COLOUR : IDLE_COLOUR);

    // Fills the whole tile; the panel drawn over it leaves a 2-pixel frame at the top and sides
    // and a strip below for the icon and label.
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.5f);

    g.setColour (PANEL_COLOUR);
    g.fillRect (PANEL_X, PANEL_Y, width - 2 * PANEL_X, PANEL_HEIGHT);

    const bool muted = pad.muted.load();

    if (pad.liveSample().getNumSamples() > 0)
    {
        // Climbs from 0 to 10 at count 10 and falls back to 0 at 20. A muted pad does not flash,
        // even if a flash was running when it was muted.
        const int flash = (flashCount < 0 || muted) ? 0 : 10 - std::abs (10 - flashCount);
        g.setColour (muted ? MUTED_WAVE_COLOUR : towardsWhite (colour, 1.0 / (1.0 + 0.03 * flash)));

        for (size_t i = 0; i < rms.size(); ++i)
        {
            // The flash also stretches the bars, by up to 1.4. An RMS of 0.5 gives a half height
            // of 13 at rest and 18 at the peak; the added 0.5 keeps a one-pixel line for silence.
            const float halfHeight = rms[i] * WAVE_SCALE * (1.0f + 0.04f * (float) flash) + 0.5f;

            if (WAVE_CENTRE_Y - halfHeight < WAVE_CENTRE_Y + halfHeight)
                g.fillRect (juce::Rectangle<float> ((float) i + (float) PANEL_X, WAVE_CENTRE_Y - halfHeight, 1.0f, 2.0f * halfHeight));
        }
    }

    pad.drawIcon (g, 6, 69, 16, 21, highlighted);

    g.setFont (LookAndFeel::montserrat (13.5f));
    g.setColour (highlighted ? LABEL_HIGHLIGHT_COLOUR : LABEL_COLOUR);
    g.drawText (getLabelText(), 26, 73, 98, 14, juce::Justification::topLeft, true);

    const bool generating = pad.generating.load();

    if (generating || padDragOver || fileDragOver)
    {
        g.setColour (colour.withAlpha (generating ? generatingAlpha (pulseCount) : (juce::uint8) 51));
        g.fillRect (PANEL_X, PANEL_Y, width - 2 * PANEL_X, PANEL_HEIGHT);
    }

    if (padDragOver)
    {
        const auto badge = isOptionDown() ? image (resource::copy_png, resource::copy_pngSize)
                                          : image (resource::swap_png, resource::swap_pngSize);
        // Images are drawn with the opacity of the current colour, which the tint above has just
        // lowered; without this the badge would be faint too.
        g.setOpacity (1.0f);
        g.drawImage (badge, width - 44, 7, 39, 13, 0, 0, badge.getWidth(), badge.getHeight());
    }
}

//==============================================================================
bool PadViewer::isInterestedInDragSource (const SourceDetails& details)
{
    // The source is held weakly and is null once that component is gone. A tile does not accept
    // itself or anything that is not a tile.
    auto* source = details.sourceComponent.get();
    return source != nullptr && source != this && dynamic_cast<PadViewer*> (source) != nullptr;
}

void PadViewer::itemDragEnter (const SourceDetails&)
{
    padDragOver = true;
    repaint();
}

void PadViewer::itemDragExit (const SourceDetails&)
{
    padDragOver = false;
    repaint();
}

void PadViewer::itemDropped (const SourceDetails& details)
{
    auto* sourceTile = dynamic_cast<PadViewer*> (details.sourceComponent.get());

    if (sourceTile == nullptr || sourceTile == this)
        return;

    // The key is read at the moment of the drop, so the user can still choose between copy and
    // swap during the drag.
    const bool copy = isOptionDown();
    const bool acted = copy ? pad.core.copyPad (sourceTile->pad.index, pad.index)
                            : pad.core.swapPads (sourceTile->pad.index, pad.index);

    // Cleared before the refusal check, so that the tint and badge go away on either outcome.
    padDragOver = false;

    // A drop that the engine refused (a pad is busy) changed nothing, so shows nothing.
    if (! acted)
    {
        repaint();
        return;
    }

    flashCount = 0;
    updateRms();
    repaint();

    // A swap changes the sound of both pads, a copy only that of the target, so the source tile
    // flashes and reloads its bars only here.
    if (! copy)
    {
        sourceTile->flashCount = 0;
        sourceTile->updateRms();
        sourceTile->repaint();
    }

    // Also when already selected: the editor then rebuilds the panel for the new sound.
    selected = true;
    sendChangeMessage();
}

//==============================================================================
bool PadViewer::isImportableAudioDrop (const juce::StringArray& files, juce::AudioFormatManager& formats)
{
    if (files.isEmpty())
        return false;

    // The first path alone decides, just as filesDropped imports only the first file.
    const auto& path = files[0];
    const auto extension = path.fromLastOccurrenceOf (".", true, false);

    // The extension keeps its dot, as in ".wav". A path that contains the export folder is
    // refused, so a sample dragged out from there is not imported again when let go over a pad.
    return formats.findFormatForFileExtension (extension) != nullptr
        && ! path.contains (velmora::USER_EXPORT_DIRECTORY.getFullPathName());
}

bool PadViewer::isInterestedInFileDrag (const juce::StringArray& files)
{
    return isImportableAudioDrop (files, pad.core.formatManager);
}

void PadViewer::fileDragEnter (const juce::StringArray& files, int, int)
{
    if (! isInterestedInFileDrag (files))
        return;

    fileDragOver = true;
    repaint();
}

void PadViewer::fileDragExit (const juce::StringArray&)
{
    fileDragOver = false;
    repaint();
}

void PadViewer::filesDropped (const juce::StringArray& files, int, int)
{
    if (! isInterestedInFileDrag (files))
        return;

    fileDragOver = false;
    repaint();

    if (auto* editor = findParentComponentOfClass<VelmoraAudioProcessorEditor>())
        editor->importSample (pad, juce::File (files[0]));

    // Shows whatever the pad holds right now; a sample that arrives later is picked up by
    // changeListenerCallback.
    updateRms();
}
