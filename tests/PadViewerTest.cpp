/*
 * Drives the pad tiles through their mouse, drag and update methods and checks the label, waveform
 * overview, selection, counters, buttons and painted pixels. A tile is either made alone for one
 * pad or taken from an editor window, which is opened where a test needs it. Changes of a pad
 * reach its tile as messages that the tests dispatch by hand, and each call of update stands for
 * one tick, so flashes and pulses can be counted exactly. Samples are put into a pad before its
 * tile is made, so that the tile starts with their overview. Painting is checked by rendering the
 * tile to an image and reading single pixels.
 */
#include "PadSamples.h"
#include "ProcessorFixture.h"
#include "engine/Model.h"
#include "ui/PadViewer.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
    // Builds an event for calling a component's mouse methods directly, with no window. Both
    // positions are in the component's own coordinates; the event carries no modifier keys, one
    // click and no drag.
    juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &component, &component, juce::Time::getCurrentTime(), downPosition, juce::Time::getCurrentTime(), 1, false };
    }

    // Only the press is sent, as a tile selects and auditions on mouse down. The point lies inside
    // the tile and left of both buttons.
    void click (juce::Component& component)
    {
        const juce::Point<float> at { 50.0f, 30.0f };
        component.mouseDown (mouseEvent (component, at, at));
    }

    /** Holds the option (alt) key down, as far as the program asks, for its lifetime. */
    struct ScopedOptionKey
    {
        // JUCE keeps this state in one static for the whole program, so a key left held would
        // reach later tests. The destructor sets it to no keys, not to the earlier state, so
        // instances must not be nested.
        ScopedOptionKey()  { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier); }
        ~ScopedOptionKey() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
    };

    juce::File writeWav (const juce::File& file, const std::vector<float>& samples)
    {
        file.getParentDirectory().createDirectory();
        // A FileOutputStream on an existing file writes after the old contents, so an old file has
        // to go first.
        file.deleteFile();
        juce::WavAudioFormat wav;
        // A writer that was created owns the stream and deletes it. The format is 44.1 kHz, mono,
        // 16 bit.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        const float* channels[] { samples.data() };
        // The writer is destroyed when the function returns, which completes the file before the
        // caller opens it.
        writer->writeFromFloatArrays (channels, 1, (int) samples.size());
        return file;
    }

    // Renders the whole component anew on every call, one image pixel per unit, so a test sees the
    // state it has just set without waiting for a repaint.
    juce::Colour pixel (juce::Component& component, int x, int y)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f).getPixelAt (x, y);
    }

    // keep is the share of the distance to white that remains. With 1 / 1.3 a channel of 0 becomes
    // 255 - 196.2 = 58.8, cut to 58, and one of 255 stays. The result is cut, not rounded, so that
    // exact comparisons hold.
    juce::Colour towardsWhite (juce::Colour colour, double keep)
    {
        const auto channel = [keep] (juce::uint8 c) { return (juce::uint8) (int) (255.0 - (255.0 - c) * keep); };
        return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()));
    }

    // For blended colours, where rounding may move a channel by a step or two. Alpha is not
    // compared.
    bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // The tile's inner area where neither waveform nor overlay is drawn.
    const auto PANEL = juce::Colour (0xff111213);
}

// Owns the tiles and the window that a test opens. Both refer to the processor's pads and so must
// go before the processor does.
class PadViewerTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();

        // Empties every pad, so that a test finds only the samples it puts there itself.
        for (int i = 0; i < velmora::NUM_PADS; ++i)
            PadSamples::makeLive (pad (i), {});
    }

    void TearDown() override
    {
        // Must come before the base class tears down, because tiles and editor still refer to the
        // pads.
        tiles.clear();
        editor.reset();
        ProcessorFixture::TearDown();
    }

    Pad& pad (int i) { return processor->getPad (i); }

    // Makes a new tile on each call, even for the same pad. The tiles are held by pointer, so
    // references returned earlier stay valid when the vector grows.
    PadViewer& tile (int i)
    {
        tiles.push_back (std::make_unique<PadViewer> (pad (i), processor->apvts));
        return *tiles.back();
    }

    /** The window's own tile of a pad; the window opens on first use. */
    PadViewer& tileInEditor (int i)
    {
        if (editor == nullptr)
        {
            VelmoraAudioProcessorEditor::updateChecked = true; // no network in tests
            // Replaced before the editor is made, so that no warning box can open and hold up the
            // test.
            Model::getInstance().showWarning = [] (const juce::String&) {};
            editor = std::make_unique<VelmoraAudioProcessorEditor> (*processor);
        }

        return *editor->padViewers[i];
    }

    /** Delivers the pad's pending change message to its listeners. */
    void deliver (int i) { pad (i).dispatchPendingMessages(); }

    // Stays null until tileInEditor is first called; tests that use only tile never open a window.
    std::unique_ptr<VelmoraAudioProcessorEditor> editor;
    std::vector<std::unique_ptr<PadViewer>> tiles;
};

//==============================================================================
TEST_F (PadViewerTest, TheLabelNamesTheNoteInOctaveOneAndTheInstrument)
{
    struct Case { int pad; int instrument; const char* label; };
    // The pad index counts semitones up from C1, so 7 is G1. Instrument 99 has no name, and the
    // label then simply ends after the dash.
    const Case cases[] {
        { 0, 0, "C1 - Kick" },
        { 1, 1, "C#1 - Snare" },
        { 7, 13, "G1 - Imported" },
        { 2, 99, "D1 - " },
    };

    for (const auto& c : cases)
    {
        pad (c.pad).instrument = c.instrument;
        EXPECT_EQ (tile (c.pad).getLabelText(), c.label);
    }
}

TEST_F (PadViewerTest, ConstructionGivesTheTileItsSizeButtonsAndHints)
{
    auto& t = tile (3);

    EXPECT_EQ (t.getBounds(), juce::Rectangle<int> (0, 0, 118, 91));
    EXPECT_EQ (t.generateButton.getBounds(), juce::Rectangle<int> (78, 9, 18, 13));
    EXPECT_EQ (t.lockButton.getBounds(), juce::Rectangle<int> (94, 8, 20, 14));
    // Both buttons already have their place but stay hidden at first.
    EXPECT_FALSE (t.lockButton.isVisible());
    EXPECT_FALSE (t.generateButton.isVisible());
    EXPECT_EQ (t.getHelpText(), "Drag to swap pad. Option + Drag to copy pad");
    EXPECT_EQ (t.lockButton.getHelpText(), "Locked pads are not changed by 'Generate Drum Kit'");
    EXPECT_EQ (t.generateButton.getHelpText(), "Generate new sample");
}

TEST_F (PadViewerTest, TheOverviewHasOneValuePerColumnOfTheInnerPanel)
{
    struct Case { int length; float amplitude; size_t columns; float expected; };
    // The overview has 114 columns, four fewer than the tile's 118 pixels. A root mean square has
    // no sign, so a level of -0.25 gives 0.25. With 100 samples there is less than one for each
    // column, and every column is 0.
    const Case cases[] {
        { 16384, 0.5f, 114, 0.5f },   // a constant level gives that level in every column
        { 16384, -0.25f, 114, 0.25f },
        { 100, 0.5f, 114, 0.0f },     // fewer samples than columns: a flat line
        { 0, 0.5f, 0, 0.0f },         // an empty pad keeps its (empty) overview
    };

    for (const auto& c : cases)
    {
        PadSamples::makeLive (pad (0), std::vector<float> ((size_t) c.length, c.amplitude));
        auto& t = tile (0);

        // For the empty pad the loop below runs zero times, so this size is its whole check.
        ASSERT_EQ (t.rms.size(), c.columns) << c.length;

        for (auto value : t.rms)
            EXPECT_NEAR (value, c.expected, 1.0e-6f) << c.length;
    }
}

TEST_F (PadViewerTest, TheOverviewFollowsTheShapeOfTheSample)
{
    // Loud first half, silent second half.
    PadSamples::makeLive (pad (0), PadSamples::make (16384, [] (int i) { return i < 8192 ? 1.0f : 0.0f; }));
    auto& t = tile (0);

    // Column 10 of 114 lies near sample 1400, in the loud half, and column 100 near sample 14400,
    // in the silent one. Both are well away from the change at 8192.
    EXPECT_FLOAT_EQ (t.rms[10], 1.0f);
    EXPECT_FLOAT_EQ (t.rms[100], 0.0f);
}

TEST_F (PadViewerTest, AClickSelectsOnceAndAuditionsEveryTimeAtVelocityNinety)
{
    PadSamples::makeLive (pad (2), PadSamples::hit());
    auto& t = tile (2);
    // Listens to the tile and not to the pad: the tile's message is how it asks to be selected.
    ChangeCounter changes (t);

    click (t);
    EXPECT_TRUE (t.selected);
    EXPECT_EQ (changes.delivered(), 1);
    ASSERT_EQ (liveVoices (*processor).size(), 1);

    click (t);
    EXPECT_EQ (changes.delivered(), 1) << "the selected tile does not ask again";
    ASSERT_EQ (liveVoices (*processor).size(), 2);

    // A hit at velocity 90 made directly has the same gain as the clicks' voices.
    processor->noteOn (pad (2), 90, false);
    // A contrast at full velocity: if the gain ignored velocity, the equality below would prove
    // nothing. Voices 0 and 1 come from the clicks, 2 from the hit at 90 and 3 from this one.
    processor->noteOn (pad (2), 127, false);
    auto& voices = liveVoices (*processor);
    EXPECT_FLOAT_EQ (voices[0].gain, voices[2].gain);
    EXPECT_NE (voices[0].gain, voices[3].gain);
}

TEST_F (PadViewerTest, AGeneratingPadIsSelectedButNotAuditioned)
{
    PadSamples::makeLive (pad (1), PadSamples::hit());
    auto& t = tile (1);
    ChangeCounter changes (t);

    // Set by hand in place of a real generation. No thread will clear it, so the test does so
    // right after the click.
    pad (1).generating.store (true);
    click (t);
    pad (1).generating.store (false);

    EXPECT_TRUE (t.selected);
    EXPECT_EQ (changes.delivered(), 1);
    EXPECT_TRUE (liveVoices (*processor).empty());
}

TEST_F (PadViewerTest, DraggingATileSixPixelsOrMoreStartsADragThatSwapsOnTheTargetTile)
{
    // The two lengths differ, so that after the drop the length alone tells which sample a pad
    // holds.
    PadSamples::makeLive (pad (0), std::vector<float> (16384, 0.5f));
    PadSamples::makeLive (pad (1), std::vector<float> (8000, 0.25f));

    auto& source = tileInEditor (0);
    auto& target = tileInEditor (1);
    // The mouse points below are given in window coordinates and are right only while the tiles
    // are at these places.
    ASSERT_EQ (source.getPosition(), juce::Point<int> (10, 57));
    ASSERT_EQ (target.getPosition(), juce::Point<int> (133, 57));

    // Real mouse events through the window, so that the framework's drag runs.
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);

    // Hands events to the window's peer as the system would. A release is simply an event without
    // the left button.
    const auto send = [peer] (juce::Point<float> at, bool buttonDown)
    {
        const auto mods = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, 1.0f, 0.0f, juce::Time::currentTimeMillis());
    };

    // Inside the first tile, at 30, 33 in its own coordinates. The pointer first arrives with the
    // button up, so that the next event counts as a fresh press.
    const juce::Point<float> start { 40.0f, 90.0f };
    send (start, false);
    send (start, true);
    send (start.translated (5.4f, 0.0f), true);
    EXPECT_FALSE (editor->isDragAndDropActive()) << "5.4 pixels round to 5";

    // Six pixels is the first distance that starts a drag, so the limit itself is included.
    send (start.translated (6.0f, 0.0f), true);
    EXPECT_TRUE (editor->isDragAndDropActive());

    // At 57, 33 within the second tile, clear of its edges.
    const juce::Point<float> over { 190.0f, 90.0f };
    send (over, true);
    EXPECT_TRUE (target.padDragOver);

    send (over, false);
    EXPECT_EQ (pad (1).liveSample().getNumSamples(), 16384);
    EXPECT_EQ (pad (0).liveSample().getNumSamples(), 8000);
    EXPECT_TRUE (target.selected);
    // The window learns of the selection from the tile's change message, which arrives later, so
    // this waits where the checks above need not.
    EXPECT_TRUE (waitUntil ([this] { return processor->parameters.selectedPad == 1; }, 5000)) << "the window selects the target";

    // Destroys the peer that send holds, so no event may be sent after this.
    editor->removeFromDesktop();
}

//==============================================================================
TEST_F (PadViewerTest, OnlyAnotherTileIsADragSourceOfInterest)
{
    auto& first = tile (0);
    auto& second = tile (1);
    juce::Label other;

    EXPECT_TRUE (second.isInterestedInDragSource ({ {}, &first, {} }));
    // A tile refuses itself, since a pad has nothing to swap or copy with itself.
    EXPECT_FALSE (second.isInterestedInDragSource ({ {}, &second, {} }));
    EXPECT_FALSE (second.isInterestedInDragSource ({ {}, &other, {} }));
    // JUCE holds the source of a drag weakly, so it becomes null if that component is deleted
    // during the drag.
    EXPECT_FALSE (second.isInterestedInDragSource ({ {}, nullptr, {} }));
}

TEST_F (PadViewerTest, DroppingATileSwapsThePadsAndBothTilesFlash)
{
    PadSamples::makeLive (pad (0), std::vector<float> (16384, 0.5f));
    PadSamples::makeLive (pad (1), std::vector<float> (8000, 0.25f));
    pad (0).instrument = 0;
    pad (1).instrument = 4;

    auto& source = tile (0);
    auto& target = tile (1);
    ChangeCounter changes (target);

    // Called directly, with no drag under way in a window; the details carry only the source tile.
    target.itemDragEnter ({ {}, &source, {} });
    EXPECT_TRUE (target.padDragOver);

    target.itemDropped ({ {}, &source, {} });

    EXPECT_EQ (pad (0).liveSample().getNumSamples(), 8000);
    EXPECT_EQ (pad (1).liveSample().getNumSamples(), 16384);
    EXPECT_EQ (pad (1).instrument, 0);
    EXPECT_FALSE (target.padDragOver);
    // 0 means that a flash has just begun and -1 that there is none. Both pads have a new sample,
    // so both tiles flash.
    EXPECT_EQ (target.flashCount, 0);
    EXPECT_EQ (source.flashCount, 0);
    // Each overview now shows the level that the other pad had, so both were rebuilt during the
    // drop.
    EXPECT_FLOAT_EQ (target.rms[50], 0.5f);
    EXPECT_FLOAT_EQ (source.rms[50], 0.25f);
    EXPECT_TRUE (target.selected);
    EXPECT_EQ (changes.delivered(), 1);
}

TEST_F (PadViewerTest, DroppingATileWithOptionHeldCopiesAndLeavesTheSourceAlone)
{
    PadSamples::makeLive (pad (0), std::vector<float> (16384, 0.5f));
    PadSamples::makeLive (pad (1), std::vector<float> (8000, 0.25f));

    auto& source = tile (0);
    auto& target = tile (1);
    // Selected beforehand on purpose: a click on a selected tile sends nothing, but a drop must
    // still ask, because the pad's contents have changed.
    target.selected = true;
    ChangeCounter changes (target);

    {
        // The tile looks at the key when the drop arrives, so it need be held only around this one
        // call.
        ScopedOptionKey option;
        target.itemDropped ({ {}, &source, {} });
    }

    EXPECT_EQ (pad (0).liveSample().getNumSamples(), 16384);
    EXPECT_EQ (pad (1).liveSample().getNumSamples(), 16384);
    EXPECT_EQ (target.flashCount, 0);
    // The source pad did not change, so only the target flashes.
    EXPECT_EQ (source.flashCount, -1);
    EXPECT_FLOAT_EQ (target.rms[50], 0.5f);
    EXPECT_EQ (changes.delivered(), 1) << "an already selected target asks again";
}

TEST_F (PadViewerTest, ADropThatTheEngineRefusesShowsNothing)
{
    PadSamples::makeLive (pad (0), std::vector<float> (16384, 0.5f));
    PadSamples::makeLive (pad (1), std::vector<float> (8000, 0.25f));

    auto& source = tile (0);
    auto& target = tile (1);
    ChangeCounter changes (target);

    // Covers swap and copy, each with the source busy and with the target busy. The pads, tiles
    // and counter are shared by all four rounds, so a trace left by one would also fail the next.
    for (const bool copy : { false, true })
        for (const int busy : { 0, 1 })
        {
            SCOPED_TRACE (juce::String (copy ? "copy" : "swap") + " while pad " + juce::String (busy + 1) + " generates");
            // Engaged only for the copy rounds and destroyed at the end of each round, so the key
            // never stays held for a swap.
            std::optional<ScopedOptionKey> option;

            if (copy)
                option.emplace();

            pad (busy).generating.store (true); // as a running generation holds it
            target.itemDragEnter ({ {}, &source, {} });
            target.itemDropped ({ {}, &source, {} });
            pad (busy).generating.store (false);

            // The lengths are still those from the start of the test, so neither pad received the
            // other's sample.
            EXPECT_EQ (pad (0).liveSample().getNumSamples(), 16384);
            EXPECT_EQ (pad (1).liveSample().getNumSamples(), 8000);
            EXPECT_FALSE (target.padDragOver) << "the highlight goes";
            EXPECT_EQ (target.flashCount, -1) << "no flash";
            EXPECT_EQ (source.flashCount, -1);
            EXPECT_FALSE (target.selected) << "nothing to show in the panel";
            EXPECT_EQ (changes.delivered(), 0);
        }
}

//==============================================================================
TEST_F (PadViewerTest, FileDropsLookAtTheFirstPathForARegisteredExtensionOutsideTheExportFolder)
{
    const auto exports = velmora::USER_EXPORT_DIRECTORY.getFullPathName();
    struct Case { juce::StringArray files; bool accepted; };
    // Upper and lower case are treated alike, and a name without a dot has no extension. Only the
    // first path decides, whatever follows it, and an empty list is refused.
    const Case cases[] {
        { { "/tmp/kick.wav" }, true },
        { { "/tmp/KICK.WAV" }, true },
        { { "/tmp/loop.aiff" }, true },
        { { "/tmp/notes.txt" }, false },
        { { "/tmp/wav" }, false },
        { { exports + "/Kick_1.wav" }, false },
        { { "/tmp/kick.wav", "/tmp/notes.txt" }, true },
        { { "/tmp/notes.txt", "/tmp/kick.wav" }, false },
        { {}, false },
    };

    auto& t = tile (0);

    for (const auto& c : cases)
    {
        EXPECT_EQ (t.isInterestedInFileDrag (c.files), c.accepted) << c.files.joinIntoString (",");

        // Called for refused files as well: the tile has to apply the same test itself before it
        // shows the highlight.
        t.fileDragEnter (c.files, 0, 0);
        EXPECT_EQ (t.fileDragOver, c.accepted) << "only acceptable files are highlighted";
        t.fileDragExit (c.files);
        EXPECT_FALSE (t.fileDragOver);
    }
}

TEST_F (PadViewerTest, DroppedFilesImportOnlyTheFirstIntoThePad)
{
    ScopedProfileValue noPrompt ("reset", false);
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The two files differ in sign, so the sign of an imported sample tells which of them was
    // taken.
    const auto first = writeWav (home.getChildFile ("first.wav"), std::vector<float> (4000, 0.5f));
    const auto second = writeWav (home.getChildFile ("second.wav"), std::vector<float> (4000, -0.5f));

    auto& t = tileInEditor (3);
    // Turns the highlight on, so that the drop can be seen to turn it off.
    t.fileDragEnter ({ first.getFullPathName() }, 0, 0);
    t.filesDropped ({ first.getFullPathName(), second.getFullPathName() }, 0, 0);

    EXPECT_FALSE (t.fileDragOver);
    EXPECT_EQ (pad (3).instrument, Pad::IMPORTED);
    ASSERT_GT (pad (3).liveSample().getNumSamples(), 0);
    EXPECT_GT (pad (3).liveSample().getSample (0, 100), 0.0f) << "the first file, not the second";
    // An empty pad has an empty overview, so values here mean that the tile has read the imported
    // sample.
    EXPECT_FALSE (t.rms.empty());
}

TEST_F (PadViewerTest, AnExportedFileDraggedBackIsNotImported)
{
    ScopedProfileValue noPrompt ("reset", false);
    // The file really exists and can be read, so the refusal comes from its folder and not from a
    // failed load.
    const auto exported = writeWav (velmora::USER_EXPORT_DIRECTORY.getChildFile ("Kick_20240101T000000.wav"),
                                    std::vector<float> (4000, 0.5f));
    // An import would change this to IMPORTED.
    pad (0).instrument = 0;

    auto& t = tileInEditor (0);
    // Sent without a drag before it: the drop must check the folder itself and not rely on an
    // earlier highlight.
    t.filesDropped ({ exported.getFullPathName() }, 0, 0);

    EXPECT_EQ (pad (0).instrument, 0);
    EXPECT_EQ (pad (0).liveSample().getNumSamples(), 0);
}

//==============================================================================
TEST_F (PadViewerTest, APadChangeFlashesForTwentyOneTicks)
{
    PadSamples::makeLive (pad (0), PadSamples::hit());
    auto& t = tile (0);

    processor->noteOn (pad (0), 100, false);
    deliver (0);
    EXPECT_EQ (t.flashCount, 0);
    EXPECT_EQ (t.pulseCount, -1);

    // The count goes from 0 up to 20, one per tick. The 21st tick sets it back to -1, and further
    // ticks leave it there.
    for (int tick = 1; tick <= 20; ++tick)
    {
        t.update();
        EXPECT_EQ (t.flashCount, tick);
    }

    t.update();
    EXPECT_EQ (t.flashCount, -1);
    t.update();
    EXPECT_EQ (t.flashCount, -1);
}

TEST_F (PadViewerTest, AMutedPadNeverFlashes)
{
    PadSamples::makeLive (pad (0), PadSamples::hit());
    auto& t = tile (0);

    pad (0).muted.store (true);
    // Sent directly and not by playing a note, so that the tile is certain to hear of a change and
    // the mute alone holds back the flash.
    pad (0).sendChangeMessage();
    deliver (0);

    EXPECT_EQ (t.flashCount, -1);
}

TEST_F (PadViewerTest, AGeneratingPadPulsesUntilTheNextChange)
{
    PadSamples::makeLive (pad (0), PadSamples::hit());
    auto& t = tile (0);

    // Set before the message, because the tile looks at the flag when the message arrives and
    // chooses between pulse and flash.
    pad (0).generating.store (true);
    pad (0).sendChangeMessage();
    deliver (0);
    EXPECT_EQ (t.pulseCount, 0);
    EXPECT_EQ (t.flashCount, -1) << "the start of a generation does not flash";

    for (int tick = 0; tick < 5; ++tick)
        t.update();

    // One step per tick. The pulse has no message of its own; it goes on until the pad's next
    // change.
    EXPECT_EQ (t.pulseCount, 5);

    // The flag must fall before the message here too, or the tile would begin another pulse in
    // place of the flash.
    pad (0).generating.store (false);
    pad (0).sendChangeMessage();
    deliver (0);
    EXPECT_EQ (t.pulseCount, -1);
    EXPECT_EQ (t.flashCount, 0) << "the end of a generation flashes";
}

TEST_F (PadViewerTest, ThePulseBreathesBetweenATenthAndAQuarterEveryHundredTwentyTicks)
{
    struct Case { int pulse; int alpha; };
    // Out of 255, a tenth is 25.5 and rounds to 26, and a quarter is 63.75 and rounds to 64.
    // Halfway, at 30 and 90, it is 0.175 * 255 = 44.6, so 45. Pulse 120 repeats 0, and 180 repeats
    // 60.
    const Case cases[] { { 0, 26 }, { 30, 45 }, { 60, 64 }, { 90, 45 }, { 120, 26 }, { 180, 64 }, { -1, 25 } };

    for (const auto& c : cases)
        EXPECT_EQ (PadViewer::generatingAlpha (c.pulse), c.alpha) << c.pulse;
}

TEST_F (PadViewerTest, ALockedPadKeepsItsLockVisibleOutsideTheTile)
{
    auto& t = tile (4);

    t.update();
    EXPECT_FALSE (t.lockButton.isVisible());

    setParameter (Parameters::PAD5_GEN_LOCK, 1.0f);
    // The toggle state follows the parameter at once, while the button becomes visible only on the
    // next update.
    EXPECT_TRUE (t.lockButton.getToggleState());
    t.update();
    EXPECT_TRUE (t.lockButton.isVisible());

    // The point lies outside the 118 by 91 tile, as when the mouse has really left it.
    t.mouseExit (mouseEvent (t, { 200.0f, 200.0f }, { 200.0f, 200.0f }));
    EXPECT_TRUE (t.lockButton.isVisible());

    setParameter (Parameters::PAD5_GEN_LOCK, 0.0f);
    t.update();
    EXPECT_FALSE (t.lockButton.isVisible());
}

TEST_F (PadViewerTest, AGenerateButtonLeftShowingIsHiddenAfterTwentyOneTicks)
{
    auto& t = tile (0);
    t.generateButton.setVisible (true); // as if the mouse had left without the tile being told

    // Twenty ticks are not yet enough; the 21st hides the button and sets the count back to 0 for
    // the next time.
    for (int tick = 0; tick < 20; ++tick)
        t.update();

    EXPECT_TRUE (t.generateButton.isVisible());
    t.update();
    EXPECT_FALSE (t.generateButton.isVisible());
    EXPECT_EQ (t.hoverCount, 0);
}

//==============================================================================
TEST_F (PadViewerTest, TheTileIsPaintedInThePadColourWhenSelected)
{
    PadSamples::makeLive (pad (2), std::vector<float> (16384, 0.5f));
    auto& t = tile (2);
    const auto colour = velmora::PAD_COLOURS[2];

    // The three points lie on the tile's left edge, in the panel above the waveform, and on the
    // waveform's middle line.
    EXPECT_EQ (pixel (t, 1, 45), juce::Colour (0xff303134));
    EXPECT_EQ (pixel (t, 60, 5), PANEL);
    EXPECT_EQ (pixel (t, 60, 35), colour) << "the waveform";

    t.selected = true;
    EXPECT_EQ (pixel (t, 1, 45), colour);
}

TEST_F (PadViewerTest, TheWaveformBrightensWithTheFlashAndGreysWhenMuted)
{
    PadSamples::makeLive (pad (0), std::vector<float> (16384, 0.5f));
    auto& t = tile (0);
    const auto colour = velmora::PAD_COLOURS[0];

    // Set by hand near the middle of the 21 ticks, where the flash is strongest, so no message or
    // update is needed.
    t.flashCount = 10;
    EXPECT_EQ (pixel (t, 60, 35), towardsWhite (colour, 1.0 / 1.3));
    // A level of 0.5 reaches 13 pixels up at rest and 18 at the flash's peak.
    EXPECT_EQ (pixel (t, 60, 35 - 14), towardsWhite (colour, 1.0 / 1.3));

    pad (0).muted.store (true);
    // flashCount is still 10 here, so the grey also shows that a mute overrides a flash in
    // progress.
    EXPECT_EQ (pixel (t, 60, 35), juce::Colour (0xff282929));
}

TEST_F (PadViewerTest, AnEmptyPadShowsTheDarkPanelWithoutAFlash)
{
    auto& t = tile (0);
    // A flash brightens only the waveform, and without a sample there is none to brighten.
    t.flashCount = 10;

    EXPECT_EQ (pixel (t, 60, 35), PANEL);
}

TEST_F (PadViewerTest, ATileDraggedOverShowsAnOverlay)
{
    auto& t = tile (5);
    const auto colour = velmora::PAD_COLOURS[5];

    t.padDragOver = true;
    // An alpha of 51 is a fifth of 255. The pad is empty, so the point shows the plain panel under
    // the overlay; near allows for rounding in the blend.
    EXPECT_TRUE (near (pixel (t, 30, 40), PANEL.overlaidWith (colour.withAlpha ((juce::uint8) 51))));
    EXPECT_EQ (pixel (t, 1, 45), colour);

    // Cleared first, so that what is painted next comes from the file drag alone.
    t.padDragOver = false;
    t.fileDragOver = true;
    EXPECT_TRUE (near (pixel (t, 30, 40), PANEL.overlaidWith (colour.withAlpha ((juce::uint8) 51))));
    EXPECT_EQ (pixel (t, 1, 45), juce::Colour (0xff303134)) << "a file drag does not mark the tile";
}
