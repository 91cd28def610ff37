#include "Pad.h"

#include "Constants.h"
#include "Core.h"

#include <Resources.h>

const juce::StringArray Pad::INSTRUMENT_NAMES {
    "Kick", "Snare", "Closed Hat", "Open Hat", "Clap", "Clave/Rim", "Tom",
    "Shaker", "Ride", "Crash", "Hand Drum", "Snap", "Others", "Imported"
};

const juce::StringArray Pad::GENRE_NAMES { "Default", "House / Techno", "Hip Hop / Trap" };

const juce::StringArray Pad::ENVELOPE_NAMES { "Sample Start", "Fade In", "Fade Out", "Sample End" };

const char* const Pad::INSTRUMENT_ICONS[NUM_INSTRUMENTS] = {
    resource::icon_kick_png, resource::icon_snare_png, resource::icon_hihat_close_png, resource::icon_hihat_open_png,
    resource::icon_clap_png, resource::icon_rim_png, resource::icon_tom_png, resource::icon_shaker_png,
    resource::icon_ride_png, resource::icon_crash_png, resource::icon_conga_png, resource::icon_snap_png,
    resource::icon_misc_png, resource::icon_imported_png
};

const int Pad::INSTRUMENT_ICON_SIZES[NUM_INSTRUMENTS] = {
    resource::icon_kick_pngSize, resource::icon_snare_pngSize, resource::icon_hihat_close_pngSize, resource::icon_hihat_open_pngSize,
    resource::icon_clap_pngSize, resource::icon_rim_pngSize, resource::icon_tom_pngSize, resource::icon_shaker_pngSize,
    resource::icon_ride_pngSize, resource::icon_crash_pngSize, resource::icon_conga_pngSize, resource::icon_snap_pngSize,
    resource::icon_misc_pngSize, resource::icon_imported_pngSize
};

namespace
{
    constexpr int AUDITION_VELOCITY = 90;
    constexpr int ICON_CELLS = 9;

    juce::Image instrumentStrip (int instrument)
    {
        if (instrument < 0 || instrument >= Pad::NUM_INSTRUMENTS)
            return {};

        return juce::ImageCache::getFromMemory (Pad::INSTRUMENT_ICONS[instrument], Pad::INSTRUMENT_ICON_SIZES[instrument]);
    }
}

Pad::Pad (Core& owner, int padIndex)
    : juce::Thread ("Pad " + juce::String (padIndex + 1)),
      core (owner),
      index (padIndex),
      instrument (padIndex)
{
}

Pad::~Pad()
{
    waitForGeneration();
}

void Pad::waitForGeneration()
{
    stopThread (-1);
}

//==============================================================================
void Pad::generate (bool audition)
{
    if (generating.load())
        return;

    generating.store (true);
    sendChangeMessage();
    pushRecoverably();
    auditionAfterGenerate = audition;
    startJob();
}

void Pad::selectInstrument (int newInstrument, int newGenre)
{
    if (generating.load())
    {
        // The running generation is not restarted; the next one uses the new choice.
        instrument = newInstrument;
        genre = newGenre;
        return;
    }

    generating.store (true);
    pushRecoverably();
    instrument = newInstrument;
    genre = newGenre;
    auditionAfterGenerate = true;
    startJob();
}

void Pad::startJob()
{
    // The previous job may still be returning from its last step; a thread that has
    // not quite ended cannot be started again, so wait for it first.
    waitForThreadToExit (-1);
    startThread (juce::Thread::Priority::normal);
}

void Pad::run()
{
    if (instrument == IMPORTED)
        backSample().makeCopyOf (imported);

    const bool made = core.generateSample (*this);

    if (made)
        flip();
    else
        rollBack();

    generating.store (false);

    if (made && auditionAfterGenerate && ! core.sequencer.on.load())
        core.noteOn (*this, AUDITION_VELOCITY, false);
    else
        sendChangeMessage();
}

//==============================================================================
Pad::State Pad::snapshot() const
{
    State state;
    state.sample.makeCopyOf (liveSample());
    state.instrument = instrument;
    state.genre = genre;
    state.sampleFile = sampleFile;
    state.latent = latent;
    return state;
}

void Pad::restore (const State& state)
{
    backSample().makeCopyOf (state.sample);
    latent = state.latent;
    instrument = state.instrument;
    genre = state.genre;
    sampleFile = state.sampleFile;
}

void Pad::push()
{
    pushReturningDropped();
}

std::optional<Pad::State> Pad::pushReturningDropped()
{
    if (liveSample().getNumSamples() == 0)
        return std::nullopt;

    std::optional<State> dropped;

    if ((int) history.size() > MAX_HISTORY - 1)
    {
        dropped = std::move (history.front());
        history.erase (history.begin());
    }

    history.push_back (snapshot());
    redo.clear();
    sampleFile.clear();
    return dropped;
}

void Pad::pushRecoverably()
{
    rollback = Rollback {};
    rollback.redo = redo;
    rollback.sampleFile = sampleFile;
    rollback.latent = latent;
    rollback.instrument = instrument;
    rollback.genre = genre;
    rollback.pushed = liveSample().getNumSamples() > 0;
    rollback.dropped = pushReturningDropped();
}

void Pad::rollBack()
{
    // A generation that made nothing leaves the pad exactly as it was before it started.
    if (rollback.pushed && ! history.empty())
    {
        history.pop_back();

        if (rollback.dropped)
            history.insert (history.begin(), std::move (*rollback.dropped));
    }

    redo = std::move (rollback.redo);
    sampleFile = rollback.sampleFile;
    latent = rollback.latent;
    instrument = rollback.instrument;
    genre = rollback.genre;
    rollback = Rollback {};
}

void Pad::previousSample()
{
    if (generating.load() || history.empty())
        return;

    generating.store (true);
    redo.push_back (snapshot());
    restore (history.back());
    history.pop_back();
    flip();
    generating.store (false);

    core.noteOn (*this, AUDITION_VELOCITY, false);
}

void Pad::nextSample()
{
    if (generating.load() || redo.empty())
        return;

    generating.store (true);
    history.push_back (snapshot());
    restore (redo.back());
    redo.pop_back();
    flip();
    generating.store (false);

    core.noteOn (*this, AUDITION_VELOCITY, false);
}

void Pad::setBus (int newBus)
{
    bus = newBus;
}

void Pad::setEnvelope (Envelope point, float value)
{
    envelope[point] = juce::jlimit (0.0f, 1.0f, value);
}

//==============================================================================
void Pad::drawIcon (juce::Graphics& g, int x, int y, int width, int height, bool highlighted) const
{
    const auto strip = instrumentStrip (instrument);

    if (! strip.isValid())
        return;

    const int cellHeight = strip.getHeight() / ICON_CELLS;
    const int drawnWidth = strip.getWidth() / 2;
    const int drawnHeight = strip.getHeight() / (2 * ICON_CELLS);
    const int sourceY = highlighted ? 0 : cellHeight * (index + 1);

    g.drawImage (strip,
                 x + (width - drawnWidth) / 2, y + (height - drawnHeight + 1) / 2, drawnWidth, drawnHeight,
                 0, sourceY, strip.getWidth(), cellHeight);
}

juce::Image Pad::getIcon (int forInstrument) const
{
    const auto strip = instrumentStrip (forInstrument);

    if (! strip.isValid())
        return {};

    const int cellHeight = strip.getHeight() / ICON_CELLS;
    return strip.getClippedImage ({ 0, cellHeight * (index + 1), strip.getWidth(), cellHeight });
}

//==============================================================================
// Playback shaping, export and import are built on top of this skeleton.

juce::AudioBuffer<float> Pad::getProcessedSample (bool) const
{
    return {};
}

juce::String Pad::createSampleFile (int)
{
    return {};
}

juce::StringArray Pad::generateFiles (int mode)
{
    return { createSampleFile (mode) };
}

void Pad::importSampleFile (const juce::File&, bool) {}
