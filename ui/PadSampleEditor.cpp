/*
 * Draws the pad's live sample as 640 one-pixel bars under a trapezoid of fade lines, and turns
 * drags on the trapezoid's four corners into envelope edits. handlePosition maps the envelope to
 * pixels for both drawing and hit testing, so a handle is grabbed where it is seen. A drag runs in
 * order: mouseMove finds the handle, mouseDown keeps it with its starting value, mouseDrag writes
 * to the pad and mouseUp lets go. The pad holds the envelope and the sound; the bars are a cached
 * copy that updateRms renews on the pad's change messages.
 */
#include "PadSampleEditor.h"

#include "PadViewer.h"
#include "PluginEditor.h"
#include "engine/Constants.h"
#include "engine/Core.h"

#include <cmath>

namespace
{
    constexpr int COLUMNS = 640;
    constexpr float LEFT = 5.0f;               // x of a value of 0
    constexpr float SPAN = (float) COLUMNS;    // pixels for a value of 1
    constexpr float BOTTOM = 215.0f;
    constexpr float TOP = 23.0f;
    // Equal to BOTTOM - TOP, so a level of 1 reaches exactly the line through the two fade
    // handles.
    constexpr float LEVEL_HEIGHT = 192.0f;     // pixels for a level of 1
    constexpr float BAR_END = 216.0f;
    constexpr float HIT_DISTANCE = 5.0f;
    constexpr float MIN_UNFADED_PIXELS = 9.0f;
    constexpr float HANDLE_DIAMETER = 10.0f;

    const juce::Colour BACKGROUND_COLOUR { 0xff111213 };
    const juce::Colour FADED_COLOUR { 0xff282929 };
    const juce::Colour LINE_COLOUR { 0xff41424d };
    const juce::Colour HANDLE_COLOUR { 0xffe7e9ef };

    float xOf (float value) { return LEFT + SPAN * value; }
}

PadSampleEditor::PadSampleEditor (Pad& editedPad)
    : pad (editedPad)
{
    pad.addChangeListener (this);
    // 640 columns plus 5 pixels on either side, so that the handles at values 0 and 1, centred on
    // x 5 and 645, fit their full width.
    setSize (650, 215);
    updateRms();
}

PadSampleEditor::~PadSampleEditor()
{
    // The pad would otherwise go on notifying a destroyed view.
    pad.removeChangeListener (this);
}

//==============================================================================
juce::Point<float> PadSampleEditor::handlePosition (int handle) const
{
    // Both fades are stored as lengths, not positions. With a start of 0.1 and a fade-in of 0.2
    // the fade-in handle stands at 5 + 640 * 0.3 = 197, so moving the start carries it along.
    const auto e = pad.getEnvelope();

    switch (handle)
    {
        case Pad::SAMPLE_START: return { xOf (e[Pad::SAMPLE_START]), BOTTOM };
        case Pad::FADE_IN:      return { xOf (e[Pad::SAMPLE_START] + e[Pad::FADE_IN]), TOP };
        case Pad::FADE_OUT:     return { xOf (e[Pad::SAMPLE_END] - e[Pad::FADE_OUT]), TOP };
        case Pad::SAMPLE_END:   return { xOf (e[Pad::SAMPLE_END]), BOTTOM };
        default:                return {};
    }
}

juce::String PadSampleEditor::getTooltip (int handle) const
{
    if (! juce::isPositiveAndBelow (handle, 4))
        return {};

    // The product in single precision, the division in double, as the hint has always shown.
    const float product = pad.getEnvelope()[(size_t) handle] * (float) pad.liveSample().getNumSamples() * 1000.0f;
    // The cast drops the fraction. A value of 0.25 on 88200 samples gives 22050000 / 44100 = 500
    // ms.
    const auto milliseconds = (juce::int64) ((double) product / velmora::PAD_SAMPLE_RATE);

    return Pad::ENVELOPE_NAMES[handle] + ": " + juce::String (milliseconds) + "ms";
}

//==============================================================================
void PadSampleEditor::mouseMove (const juce::MouseEvent& event)
{
    const auto mouse = event.getPosition().toFloat();

    for (int handle = 0; handle < 4; ++handle)
    {
        const auto position = handlePosition (handle);

        // The hit area is a square of 5 pixels each way, and the lowest handle number wins where
        // two overlap: with handles at x 100 and 109, a mouse at 104 is within reach of both.
        if (std::abs (mouse.x - position.x) <= HIT_DISTANCE && std::abs (mouse.y - position.y) <= HIT_DISTANCE)
        {
            hoverHandle = handle;
            setHelpText (getTooltip (handle));
            setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
            return;
        }
    }

    hoverHandle = NO_HANDLE;
    setHelpText ({});
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void PadSampleEditor::mouseDown (const juce::MouseEvent&)
{
    // JUCE sends mouseMove only while no button is down, so hoverHandle is the handle found before
    // the press and stays fixed during the drag.
    if (hoverHandle == NO_HANDLE)
    {
        if (! pad.generating.load())
            pad.core.noteOn (pad, Pad::AUDITION_VELOCITY, false);

        return;
    }

    dragHandle = hoverHandle;
    // Each drag step is reckoned from this value and the whole distance moved, so rounding does
    // not add up and a refused step leaves no trace in the next one.
    dragStartValue = pad.getEnvelope()[(size_t) dragHandle];
}

void PadSampleEditor::mouseDrag (const juce::MouseEvent& event)
{
    if (dragHandle == NO_HANDLE)
        return;

    const int distance = juce::roundToInt (event.position.x - event.mouseDownPosition.x);

    // The fade out is a length measured from the end: it grows as its handle moves left.
    const float step = (float) distance / SPAN;
    const float candidate = dragHandle == Pad::FADE_OUT ? dragStartValue - step : dragStartValue + step;

    // A local copy, so the candidate can be tested against the other three values before the pad
    // sees it.
    auto values = pad.getEnvelope();
    values[(size_t) dragHandle] = candidate;

    // The distance between the two fade handles. Start 0, fade-in 0.2, fade-out 0.3 and end 1
    // leave 0.5, which is 320 pixels.
    const float unfaded = values[Pad::SAMPLE_END] - values[Pad::FADE_OUT] - values[Pad::SAMPLE_START] - values[Pad::FADE_IN];

    // A candidate that would bring the fade handles closer than 9 pixels, or make them cross, is
    // dropped whole. The pad keeps the last accepted value, so a fast drag can stop a little short
    // of the limit.
    if (unfaded * SPAN < MIN_UNFADED_PIXELS)
        return;

    pad.setEnvelope (static_cast<Pad::Envelope> (dragHandle), candidate);
    // Reads the value back from the pad, so it has to follow setEnvelope.
    setHelpText (getTooltip (dragHandle));
    repaint();
}

void PadSampleEditor::mouseUp (const juce::MouseEvent&)
{
    dragHandle = NO_HANDLE;
}

//==============================================================================
void PadSampleEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateRms();
    // A message that arrives while the pad is still generating starts the pulse over from its
    // dimmest point.
    pulseCount = pad.generating.load() ? 0 : -1;
    repaint();
}

void PadSampleEditor::updateRms()
{
    // Zeros first, so that each early return below leaves a flat line and not the bars of the
    // previous sound.
    rms.assign ((size_t) COLUMNS, 0.0f);

    const auto& live = pad.liveSample();
    const int n = live.getNumSamples();

    if (n < 1)
        return;

    const float samplesPerColumn = (float) n / (float) COLUMNS;
    const int window = (int) samplesPerColumn;

    // Below 640 samples a column covers less than one sample and the window truncates to 0, which
    // would also be the divisor of the mean.
    if (window < 1 || live.getNumChannels() < 1 || live.hasBeenCleared())
        return;

    const float* data = live.getReadPointer (0);

    for (int i = 0; i < COLUMNS; ++i)
    {
        // After column 0 each window starts half a column early, centred on the column's left
        // edge. With 64000 samples a column spans 100: column 0 reads 0 to 99, column 1 reads 50
        // to 149.
        const int start = i == 0 ? 0 : (int) (((float) i - 0.5f) * samplesPerColumn);
        const int end = juce::jmin (n, start + window);
        double sum = 0.0;

        for (int k = start; k < end; ++k)
            sum += (double) data[k] * (double) data[k];

        rms[(size_t) i] = (float) std::sqrt (sum / (double) window);
    }
}

//==============================================================================
void PadSampleEditor::paint (juce::Graphics& g)
{
    const auto colour = velmora::PAD_COLOURS[pad.index % velmora::NUM_PADS];
    const bool generating = pad.generating.load();

    g.fillAll (BACKGROUND_COLOUR);

    // Generating takes precedence over a hovering file: the pulse replaces the fixed alpha of 51,
    // a fifth of full opacity.
    if (fileDragOver || generating)
        g.fillAll (colour.withAlpha (generating ? PadViewer::generatingAlpha (pulseCount) : (juce::uint8) 51));

    if (pad.liveSample().getNumSamples() < 1)
        return;

    const auto e = pad.getEnvelope();
    const float startX = handlePosition (Pad::SAMPLE_START).x;
    const float fadeInX = handlePosition (Pad::FADE_IN).x;
    const float fadeOutX = handlePosition (Pad::FADE_OUT).x;
    const float endX = handlePosition (Pad::SAMPLE_END).x;
    const float fadeInWidth = SPAN * e[Pad::FADE_IN];
    const float fadeOutWidth = SPAN * e[Pad::FADE_OUT];

    for (int i = 0; i < COLUMNS && i < (int) rms.size(); ++i)
    {
        const float x = (float) i + LEFT;
        const float barTop = BOTTOM - LEVEL_HEIGHT * rms[(size_t) i];

        g.setColour (fadeInX <= x && x <= fadeOutX ? colour : FADED_COLOUR);

        // Silence gives a barTop of 215 against an end of 216, so a one-pixel base line remains.
        if (barTop < BAR_END)
            g.fillRect (juce::Rectangle<float> (x, barTop, 1.0f, BAR_END - barTop));

        // In a fade, the part of the bar below the fade line keeps the pad colour.
        float gain = -1.0f;

        // Gain rises from 0 at the outer handle to 1 at the fade handle, and -1 marks a column
        // outside both fades. For a fade-in from x 5 to 133, x 69 gives 64 / 128 = 0.5.
        if (startX < x && x <= fadeInX && fadeInWidth > 0.0f)
            gain = (x - startX) / fadeInWidth;
        else if (fadeOutX <= x && x < endX && fadeOutWidth > 0.0f)
            gain = (endX - x) / fadeOutWidth;

        if (gain >= 0.0f)
        {
            // Since y grows downwards, jmax picks the lower of the two tops. At gain 0.5 and an
            // RMS of 0.75 the bar starts at y 71 and the fade line lies at 119, so 71 to 119 stays
            // grey and the rest is coloured.
            const float top = juce::jmax (barTop, BOTTOM - LEVEL_HEIGHT * gain);

            if (top < BAR_END)
            {
                g.setColour (colour);
                g.fillRect (juce::Rectangle<float> (x, top, 1.0f, BAR_END - top));
            }
        }
    }

    g.setColour (colour.withAlpha ((juce::uint8) 0x1c));
    juce::Path fades;
    fades.addTriangle (startX, BOTTOM, startX, TOP, fadeInX, TOP);
    fades.addTriangle (endX, BOTTOM, endX, TOP, fadeOutX, TOP);
    g.fillPath (fades);

    const auto line = [&g] (float x1, float y1, float x2, float y2)
    {
        g.setColour (LINE_COLOUR);
        g.drawLine (x1, y1, x2, y2, 2.0f);
    };

    const auto handle = [&g] (float x, float y)
    {
        g.setColour (HANDLE_COLOUR);
        g.fillEllipse (x - HANDLE_DIAMETER / 2.0f, y - HANDLE_DIAMETER / 2.0f, HANDLE_DIAMETER, HANDLE_DIAMETER);
    };

    // Lines and handles alternate so that each handle is painted after the lines that meet in it
    // and covers their ends.
    line (fadeInX, TOP, startX, BOTTOM);
    handle (startX, BOTTOM);
    line (fadeOutX, TOP, fadeInX, TOP);
    handle (fadeInX, TOP);
    line (endX, BOTTOM, fadeOutX, TOP);
    handle (fadeOutX, TOP);
    handle (endX, BOTTOM);
}

//==============================================================================
bool PadSampleEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Shares the pad tile's test, so both views accept the same files.
    return PadViewer::isImportableAudioDrop (files, pad.core.formatManager);
}

void PadSampleEditor::fileDragEnter (const juce::StringArray& files, int, int)
{
    if (! isInterestedInFileDrag (files))
        return;

    fileDragOver = true;
    repaint();
}

void PadSampleEditor::fileDragExit (const juce::StringArray&)
{
    fileDragOver = false;
    repaint();
}

void PadSampleEditor::filesDropped (const juce::StringArray& files, int, int)
{
    if (! isInterestedInFileDrag (files))
        return;

    // The drop ends the hover, so the tint is taken off here as well as in fileDragExit.
    fileDragOver = false;
    repaint();

    // The import's own change message refreshes the view.
    if (auto* editor = findParentComponentOfClass<VelmoraAudioProcessorEditor>())
        editor->importSample (pad, juce::File (files[0]));
}
