/*
 * Tests the waveform view of a pad by calling its mouse and file-drop handlers directly and by
 * reading pixels from a rendered snapshot. The envelope lives in the pad: a test sets it there and
 * reads handle positions from the view, or drags a handle and reads the value back from the pad.
 * Horizontal positions follow one scale, 5 pixels of margin and then 640 pixels for the values 0
 * to 1. The loudness overview is a separate copy of the sound, so it has to be refreshed by a call
 * or a change message after the pad's samples change. The last test needs an ancestor window and
 * builds the editor.
 */
#include "PadSamples.h"
#include "ProcessorFixture.h"
#include "engine/Model.h"
#include "ui/PadSampleEditor.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
    // Both points are relative to the component. The down position matters for drags, whose
    // distance is measured from it; for moves and presses callers pass the same point twice.
    juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &component, &component, juce::Time::getCurrentTime(), downPosition, juce::Time::getCurrentTime(), 1, false };
    }

    juce::Colour pixel (juce::Component& component, int x, int y)
    {
        // Renders the view anew on each call at scale 1, so x and y are component coordinates and
        // the current state is what gets read.
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f).getPixelAt (x, y);
    }

    // Allows for rounding where colours are blended. Compares red, green and blue and leaves alpha
    // out; unblended pixels are compared exactly instead.
    bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    const auto BACKGROUND = juce::Colour (0xff111213);
    const auto FADED = juce::Colour (0xff282929);
}

class PadSampleEditorTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        // A constant full-level sound fills the waveform to its full height in each column, which
        // lets the pixel tests choose their points freely.
        PadSamples::makeLive (pad(), std::vector<float> (16384, 1.0f));
        // Nothing trimmed and nothing faded: the whole 640 pixels are unfaded.
        setEnvelope (0.0f, 0.0f, 0.0f, 1.0f);
        view = std::make_unique<PadSampleEditor> (pad());
    }

    void TearDown() override
    {
        // The view and the editor work on the processor's pad, so both go before the fixture's
        // teardown.
        view.reset();
        editor.reset();
        ProcessorFixture::TearDown();
    }

    Pad& pad() { return processor->getPad (2); }

    void setEnvelope (float start, float fadeIn, float fadeOut, float end)
    {
        pad().setEnvelope ({ start, fadeIn, fadeOut, end });
    }

    void move (float x, float y) { view->mouseMove (mouseEvent (*view, { x, y }, { x, y })); }

    /** Presses on a point, drags by dx and lets go. */
    void drag (juce::Point<float> from, float dx, bool release = true)
    {
        // The pointer moves to the spot first, as a real mouse would, so that the handle under it
        // is hovered before the press.
        move (from.x, from.y);
        view->mouseDown (mouseEvent (*view, from, from));
        view->mouseDrag (mouseEvent (*view, from.translated (dx, 0.0f), from));

        // Without the release the drag stays open, and a test can send further mouseDrag calls
        // against the same down point.
        if (release)
            view->mouseUp (mouseEvent (*view, from.translated (dx, 0.0f), from));
    }

    std::unique_ptr<VelmoraAudioProcessorEditor> editor;
    std::unique_ptr<PadSampleEditor> view;
};

//==============================================================================
TEST_F (PadSampleEditorTest, TheHandlesOfTheDefaultEnvelopeStandAtBothEnds)
{
    // 650 pixels less a margin of 5 on both sides leaves the 640 of the value scale. The start and
    // end handles sit on the bottom edge, the fade handles at y 23.
    EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (0, 0, 650, 215));
    EXPECT_EQ (view->handlePosition (Pad::SAMPLE_START), juce::Point<float> (5.0f, 215.0f));
    EXPECT_EQ (view->handlePosition (Pad::FADE_IN), juce::Point<float> (5.0f, 23.0f));
    EXPECT_EQ (view->handlePosition (Pad::FADE_OUT), juce::Point<float> (645.0f, 23.0f));
    EXPECT_EQ (view->handlePosition (Pad::SAMPLE_END), juce::Point<float> (645.0f, 215.0f));
}

TEST_F (PadSampleEditorTest, TheFadeHandlesAreOffsetFromStartAndEnd)
{
    setEnvelope (0.1f, 0.05f, 0.2f, 0.9f);

    // The fade values are lengths, not positions. Fade-in stands at (0.1 + 0.05) * 640 = 96 and
    // fade-out at (0.9 - 0.2) * 640 = 448, both plus the margin.
    EXPECT_FLOAT_EQ (view->handlePosition (Pad::SAMPLE_START).x, 5.0f + 64.0f);
    EXPECT_FLOAT_EQ (view->handlePosition (Pad::FADE_IN).x, 5.0f + 96.0f);
    EXPECT_FLOAT_EQ (view->handlePosition (Pad::FADE_OUT).x, 5.0f + 448.0f);
    EXPECT_FLOAT_EQ (view->handlePosition (Pad::SAMPLE_END).x, 5.0f + 576.0f);
}

TEST_F (PadSampleEditorTest, TheMouseFindsTheFirstHandleWithinFivePixels)
{
    struct Case { float x, y; int handle; };
    const Case cases[] {
        { 5, 215, Pad::SAMPLE_START }, { 10, 210, Pad::SAMPLE_START }, { 11, 215, PadSampleEditor::NO_HANDLE },
        { 5, 209, PadSampleEditor::NO_HANDLE }, { 5, 23, Pad::FADE_IN }, { 0, 28, Pad::FADE_IN },
        { 645, 23, Pad::FADE_OUT }, { 640, 18, Pad::FADE_OUT }, { 645, 215, Pad::SAMPLE_END },
        { 300, 100, PadSampleEditor::NO_HANDLE },
    };

    for (const auto& c : cases)
    {
        move (c.x, c.y);
        EXPECT_EQ (view->hoverHandle, c.handle) << c.x << ", " << c.y;
    }
}

TEST_F (PadSampleEditorTest, OfTwoNearbyHandlesTheEarlierInOrderWins)
{
    // Start at x 325, end at 330.12: a point within 5 pixels of both takes the start.
    setEnvelope (0.5f, 0.0f, 0.0f, 0.508f);

    // 2 pixels from the start and 3.12 from the end: both are in reach and the order decides.
    move (327.0f, 213.0f);
    EXPECT_EQ (view->hoverHandle, Pad::SAMPLE_START);

    // 8 pixels from the start, which is out of reach, and 2.88 from the end.
    move (333.0f, 213.0f);
    EXPECT_EQ (view->hoverHandle, Pad::SAMPLE_END);
}

TEST_F (PadSampleEditorTest, TheHintNamesTheHandleAndItsLengthAtTheStoredRate)
{
    struct Case { int handle; float value; int samples; const char* text; };
    const Case cases[] {
        { Pad::SAMPLE_END, 1.0f, 16384, "Sample End: 371ms" },
        { Pad::FADE_IN, 0.05f, 16384, "Fade In: 18ms" },
        { Pad::SAMPLE_START, 0.0f, 16384, "Sample Start: 0ms" },
        { Pad::FADE_OUT, 0.5f, 44100, "Fade Out: 500ms" },
        { Pad::SAMPLE_END, 1.0f, 0, "Sample End: 0ms" },
    };

    for (const auto& c : cases)
    {
        PadSamples::makeLive (pad(), std::vector<float> ((size_t) c.samples, 0.5f));
        // Sets one value and leaves the others from earlier cases. That is harmless, as a hint
        // depends on its own handle's value and the sound's length.
        pad().setEnvelope ((Pad::Envelope) c.handle, c.value);
        EXPECT_EQ (view->getTooltip (c.handle), c.text);
    }
}

TEST_F (PadSampleEditorTest, HoveringAHandleShowsItsHintAndTheResizeCursor)
{
    move (645.0f, 215.0f);
    EXPECT_EQ (view->getHelpText(), "Sample End: 371ms");
    EXPECT_EQ (view->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));

    // Leaving the handle has to clear both the hint and the cursor, or they would stay on over the
    // waveform.
    move (300.0f, 100.0f);
    EXPECT_EQ (view->getHelpText(), "");
    EXPECT_EQ (view->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

//==============================================================================
TEST_F (PadSampleEditorTest, DraggingAHandleMovesItsValueByTheMouseDistance)
{
    drag ({ 7.0f, 213.0f }, 64.0f); // grabbed 2 pixels off centre: the handle does not jump
    // 64 of 640 pixels is 0.1. The hint follows the new value: a tenth of 371.5 ms shows as 37.
    EXPECT_FLOAT_EQ (pad().getEnvelope()[Pad::SAMPLE_START], 0.1f);
    EXPECT_EQ (view->getHelpText(), "Sample Start: 37ms");
    // Releasing the button ends the drag, so a later move cannot shift the handle.
    EXPECT_EQ (view->dragHandle, PadSampleEditor::NO_HANDLE);

    drag ({ 645.0f, 215.0f }, -64.0f);
    EXPECT_FLOAT_EQ (pad().getEnvelope()[Pad::SAMPLE_END], 0.9f);

    // The fade-in handle has moved along with the start, from x 5 to 69, so it is grabbed there.
    // 32.4 pixels count as 32, which gives 0.05.
    drag ({ 5.0f + 64.0f, 23.0f }, 32.4f); // the distance is rounded to whole pixels
    EXPECT_FLOAT_EQ (pad().getEnvelope()[Pad::FADE_IN], 32.0f / 640.0f);
}

TEST_F (PadSampleEditorTest, TheFadeOutGrowsLeftwardsAndClampsAtTheEnd)
{
    // Fade-out is measured back from the end, so 64 pixels to the left make it longer by 0.1.
    drag ({ 645.0f, 23.0f }, -64.0f);
    EXPECT_FLOAT_EQ (pad().getEnvelope()[Pad::FADE_OUT], 0.1f);

    // 100 pixels to the right would take 0.156 from a value of 0.1. The result stops at 0 instead
    // of turning negative.
    drag ({ 645.0f - 64.0f, 23.0f }, 100.0f);
    EXPECT_FLOAT_EQ (pad().getEnvelope()[Pad::FADE_OUT], 0.0f);

    drag ({ 645.0f, 215.0f }, 50.0f);
    EXPECT_FLOAT_EQ (pad().getEnvelope()[Pad::SAMPLE_END], 1.0f) << "clamped to the range";
}

TEST_F (PadSampleEditorTest, AMoveThatLeavesLessThanNinePixelsUnfadedIsRefused)
{
    setEnvelope (0.0f, 0.0f, 0.5f, 1.0f); // unfaded: 320 pixels

    // Moving the start by 310 of the 320 unfaded pixels leaves 10, which is accepted. The button
    // stays down for the next two steps.
    drag ({ 5.0f, 215.0f }, 310.0f, false);
    EXPECT_FLOAT_EQ (pad().getEnvelope()[Pad::SAMPLE_START], 310.0f / 640.0f);

    // 312 pixels from the down point would leave 8. The move is dropped as a whole, not cut back
    // to the nearest allowed value, so the start keeps its last accepted position.
    view->mouseDrag (mouseEvent (*view, { 5.0f + 312.0f, 215.0f }, { 5.0f, 215.0f }));
    EXPECT_FLOAT_EQ (pad().getEnvelope()[Pad::SAMPLE_START], 310.0f / 640.0f) << "the handle stays where it was";

    // Distances count from the original press, not from the refused move, so this lands on 200 and
    // leaves 120 pixels.
    view->mouseDrag (mouseEvent (*view, { 5.0f + 200.0f, 215.0f }, { 5.0f, 215.0f }));
    EXPECT_FLOAT_EQ (pad().getEnvelope()[Pad::SAMPLE_START], 200.0f / 640.0f) << "moving back is allowed";
}

TEST_F (PadSampleEditorTest, AClickAwayFromTheHandlesAuditionsUnlessThePadGenerates)
{
    move (300.0f, 100.0f);
    // Pressed with no handle hovered, so the press plays the pad and the drag after it has nothing
    // to move.
    view->mouseDown (mouseEvent (*view, { 300.0f, 100.0f }, { 300.0f, 100.0f }));
    EXPECT_EQ (liveVoices (*processor).size(), 1);
    view->mouseDrag (mouseEvent (*view, { 400.0f, 100.0f }, { 300.0f, 100.0f }));
    EXPECT_FLOAT_EQ (pad().getEnvelope()[Pad::SAMPLE_START], 0.0f) << "no handle, no drag";

    pad().generating.store (true);
    view->mouseDown (mouseEvent (*view, { 300.0f, 100.0f }, { 300.0f, 100.0f }));
    pad().generating.store (false);
    // Still the one voice from the first press: the press on a generating pad added none.
    EXPECT_EQ (liveVoices (*processor).size(), 1);
}

//==============================================================================
TEST_F (PadSampleEditorTest, TheOverviewHasSixHundredFortyColumns)
{
    struct Case { int length; float expectedEarly; float expectedLate; };
    const Case cases[] {
        { 16384, 1.0f, 0.0f },   // loud first half, silent second half
        { 1000, 1.0f, 0.0f },    // a window of one sample per column
        { 600, 0.0f, 0.0f },     // fewer samples than columns: flat
        { 0, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        // The level drops at the middle of the sound, between columns 100 and 500 that are checked
        // below.
        PadSamples::makeLive (pad(), PadSamples::make (c.length, [&c] (int i) { return i < c.length / 2 ? 1.0f : 0.0f; }));
        // Called directly, so this test checks the calculation without relying on a change
        // message.
        view->updateRms();

        // Fatal, because the next two lines index the vector. The size stays at 640 even for an
        // empty sound.
        ASSERT_EQ (view->rms.size(), 640u) << c.length;
        EXPECT_FLOAT_EQ (view->rms[100], c.expectedEarly) << c.length;
        EXPECT_FLOAT_EQ (view->rms[500], c.expectedLate) << c.length;
    }
}

TEST_F (PadSampleEditorTest, APadChangeRefreshesTheOverviewAndThePulse)
{
    PadSamples::makeLive (pad(), std::vector<float> (16384, 0.25f));
    // Raised before the message goes out, because the view looks at the flag when the message is
    // delivered.
    pad().generating.store (true);
    pad().sendChangeMessage();
    pad().dispatchPendingMessages();

    EXPECT_FLOAT_EQ (view->rms[300], 0.25f);
    // 0 is the start of a pulse and -1, checked below, means that none is running.
    EXPECT_EQ (view->pulseCount, 0);

    pad().generating.store (false);
    pad().sendChangeMessage();
    pad().dispatchPendingMessages();
    EXPECT_EQ (view->pulseCount, -1);
}

//==============================================================================
TEST_F (PadSampleEditorTest, FadedColumnsAreGreyAboveTheFadeLineAndColouredBelow)
{
    const auto colour = velmora::PAD_COLOURS[2];
    setEnvelope (0.0f, 0.25f, 0.0f, 1.0f); // fade in from x 5 to x 165

    EXPECT_EQ (pixel (*view, 300, 100), colour) << "an unfaded column";
    // The fade line rises from (5, 215) to (165, 23). At x 50 it has climbed 192 * 45 / 160 = 54
    // pixels, to y 161, so y 205 lies below it and y 100 above.
    EXPECT_EQ (pixel (*view, 50, 205), colour) << "below the fade line at y 161";
    EXPECT_TRUE (near (pixel (*view, 50, 100), FADED.overlaidWith (colour.withAlpha ((juce::uint8) 0x1c))))
        << "above the fade line, under the faded triangle";
}

TEST_F (PadSampleEditorTest, AnEmptyPadShowsTheDarkBackgroundOnly)
{
    PadSamples::makeLive (pad(), {});
    view->updateRms();

    // The outer two points lie at the start handle and on the centre of the fade-out handle, so
    // this also shows that an empty pad draws no handles there.
    for (auto [x, y] : { std::pair { 5, 214 }, { 300, 100 }, { 645, 23 } })
        EXPECT_EQ (pixel (*view, x, y), BACKGROUND) << x << ", " << y;
}

TEST_F (PadSampleEditorTest, AGeneratingPadPulsesOverTheWholeView)
{
    // Without a waveform the plain background is all that lies under the pulse, which makes the
    // blended colour easy to work out.
    PadSamples::makeLive (pad(), {});
    const auto colour = velmora::PAD_COLOURS[2];

    pad().generating.store (true);
    // Set by hand to fix the pulse at a known moment, so the result does not depend on a timer.
    view->pulseCount = 60;
    EXPECT_TRUE (near (pixel (*view, 300, 100), BACKGROUND.overlaidWith (colour.withAlpha ((juce::uint8) 64))));
    pad().generating.store (false);
}

//==============================================================================
TEST_F (PadSampleEditorTest, DroppedAudioIsImportedUnlessItComesFromTheExportFolder)
{
    ScopedProfileValue noPrompt ("reset", false);
    VelmoraAudioProcessorEditor::updateChecked = true; // no network in tests
    Model::getInstance().showWarning = [] (const juce::String&) {};
    // Set before the editor is built, so that the window's panel shows this pad; the address check
    // below confirms it.
    processor->parameters.selectedPad = pad().index;
    editor = std::make_unique<VelmoraAudioProcessorEditor> (*processor);

    // The view of the window's pad panel, which finds the window as its ancestor.
    auto* inWindow = &editor->padPanel->sampleEditor;
    ASSERT_EQ (&inWindow->pad, &pad());

    const auto write = [] (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        juce::WavAudioFormat wav;
        // The writer owns the stream and finishes the file when it is destroyed at the end of the
        // lambda, so the file is complete once the caller has the path.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        const std::vector<float> samples (4000, -0.5f);
        const float* channels[] { samples.data() };
        writer->writeFromFloatArrays (channels, 1, (int) samples.size());
        return file.getFullPathName();
    };

    const auto exported = write (velmora::USER_EXPORT_DIRECTORY.getChildFile ("Snare_20240101T000000.wav"));
    const auto outside = write (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("snare.wav"));

    EXPECT_FALSE (inWindow->isInterestedInFileDrag ({ exported }));
    // Drops the file although the view has declined it, to show that the drop handler checks the
    // folder itself and does not count on the earlier answer.
    inWindow->filesDropped ({ exported }, 0, 0);
    EXPECT_NE (pad().instrument, Pad::IMPORTED);

    inWindow->fileDragEnter ({ outside }, 0, 0);
    // The flag is up while a file hovers over the view and has to go down with the drop, since no
    // separate exit call follows here.
    EXPECT_TRUE (inWindow->fileDragOver);
    inWindow->filesDropped ({ outside }, 0, 0);
    EXPECT_FALSE (inWindow->fileDragOver);
    EXPECT_EQ (pad().instrument, Pad::IMPORTED);

    // Delivers the change message of the import now. Until then the overview still holds the old
    // sound.
    pad().dispatchPendingMessages();
    // 4000 samples of sound, then silence where the old sample was loud.
    EXPECT_GT (inWindow->rms[50], 0.0f);
    // The sound from SetUp was at full level to its end, so an overview that was not refreshed
    // would still read 1 here.
    EXPECT_FLOAT_EQ (inWindow->rms[600], 0.0f) << "the import's change message refreshed the overview";
}
