#include "Pad.h"

#include "Constants.h"
#include "Core.h"
#include "Finite.h"
#include "ProcessedSampleStream.h"
#include "Profile.h"
#include "WavFileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <Resources.h>

#include <algorithm>
#include <cmath>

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

    // A failed generation is rolled back on this thread: do it now rather than later,
    // so that the pad is idle when this returns.
    rollbackPoster.handleUpdateNowIfNeeded();
}

//==============================================================================
void Pad::generate (bool audition)
{
    if (generating.load())
        return;

    generating.store (true);
    sendChangeMessage();
    pushRecoverably();
    startJob (audition);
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
    startJob (true);
}

void Pad::startJob (bool audition)
{
    // The previous job may still be returning from its last step; a thread that has
    // not quite ended cannot be started again, so wait for it first.
    waitForThreadToExit (-1);

    // The generation reads its choices from here once, so that a choice made while it
    // runs goes to the next one instead of into the middle of this one.
    currentJob = { instrument.load(), genre.load(), audition };
    auditionAfterGenerate = audition;
    startThread (juce::Thread::Priority::normal);
}

void Pad::run()
{
    const auto job = currentJob;

    if (job.instrument == IMPORTED)
        back.makeCopyOf (imported);

    if (! core.generateSample (*this))
    {
        // The history, redo list and file name are the message thread's to read: the
        // roll-back happens there, and the pad stays busy until it has.
        rollbackPoster.triggerAsyncUpdate();
        return;
    }

    flip();

    // Everything this job needs is read before the pad is idle again: from then on the
    // message thread may start the next one.
    const bool audition = job.audition && ! core.sequencer.on.load();
    generating.store (false);

    if (audition)
        core.noteOn (*this, AUDITION_VELOCITY, false);
    else
        sendChangeMessage();
}

void Pad::finishFailedGeneration()
{
    // A generation that made nothing takes back only what it changed itself: its undo
    // snapshot, the redo list and latent it owned, and the file name and instrument it
    // set, unless a load, a save or a choice has set them again since.
    if (rollback.pushed && ! history.empty())
    {
        history.pop_back();

        if (rollback.dropped)
            history.insert (history.begin(), std::move (*rollback.dropped));
    }

    redo = std::move (rollback.redo);
    latent = std::move (rollback.latent);

    if (sampleFile.isEmpty())
        sampleFile = rollback.sampleFile;

    if (instrument.load() == currentJob.instrument && genre.load() == currentJob.genre)
    {
        instrument = rollback.instrument;
        genre = rollback.genre;
    }

    rollback = Rollback {};
    generating.store (false);
    sendChangeMessage();
}

//==============================================================================
const juce::AudioBuffer<float>& Pad::liveSample() const noexcept
{
    static const juce::AudioBuffer<float> none;
    const auto* sample = livePointer.load();
    return sample != nullptr ? *sample : none;
}

Pad::SharedSample Pad::shareLiveSample() const
{
    std::lock_guard<std::mutex> guard (core.voiceLock);
    return live;
}

void Pad::flip()
{
    auto fresh = std::make_shared<const juce::AudioBuffer<float>> (std::move (back));
    back = juce::AudioBuffer<float>();
    SharedSample replaced;
    SharedProcessedAhead stale;

    {
        // Only pointers move under the voice lock, which the audio thread never takes.
        std::lock_guard<std::mutex> guard (core.voiceLock);
        replaced = std::move (live);
        live = std::move (fresh);
        livePointer.store (live.get());
        stale = std::move (processedAhead);
        publishPlayable();
    }

    current.store ((current.load() + 1) % 2);

    // The builder sleeps while it holds no replaced build; this one may need freeing.
    if (stale != nullptr)
    {
        retire (std::move (stale));
        core.builder.wake();
    }

    if (replaced != nullptr)
    {
        std::lock_guard<std::mutex> guard (retiredLock);
        retired.push_back (std::move (replaced));
    }

    if (juce::MessageManager::existsAndIsCurrentThread())
        releaseRetiredSamples();
}

void Pad::releaseRetiredSamples()
{
    // Nothing takes a new hold of a retired sample, so one that only this list holds
    // is free for good; the release's own count synchronises with the voices' last reads.
    std::lock_guard<std::mutex> guard (retiredLock);
    retired.erase (std::remove_if (retired.begin(), retired.end(), [] (const SharedSample& s) { return s.use_count() == 1; }),
                   retired.end());
}

void Pad::buildProcessedAhead()
{
    const auto source = shareLiveSample();

    if (source == nullptr || source->getNumSamples() == 0 || hasProcessedAheadForNow())
        return;

    auto built = std::make_shared<ProcessedAhead>();
    built->source = source;
    built->settings = getProcessingSettings (false);
    built->samples = processSample (*source, built->settings);

    SharedProcessedAhead replaced;

    {
        std::lock_guard<std::mutex> guard (core.voiceLock);

        // A flip while this was built made it stale before it was ready.
        if (live != source)
            return;

        replaced = std::move (processedAhead);
        processedAhead = std::move (built);
        publishPlayable();
    }

    retire (std::move (replaced));
}

void Pad::publishPlayable()
{
    // What the audio thread let go of leaves the slots here; the retired lists still
    // hold every sample and build that was replaced, so this frees nothing either.
    playable.publish ({ live, processedAhead });
}

bool Pad::hasProcessedAheadForNow() const
{
    const auto settings = getProcessingSettings (false);
    std::lock_guard<std::mutex> guard (core.voiceLock);
    return processedAhead != nullptr && processedAhead->source == live && processedAhead->settings == settings;
}

void Pad::retire (SharedProcessedAhead replaced)
{
    if (replaced == nullptr)
        return;

    std::lock_guard<std::mutex> guard (retiredLock);
    retiredProcessedAhead.push_back (std::move (replaced));
}

bool Pad::releaseRetiredProcessedAhead()
{
    std::lock_guard<std::mutex> guard (retiredLock);
    auto& list = retiredProcessedAhead;
    list.erase (std::remove_if (list.begin(), list.end(), [] (const SharedProcessedAhead& p) { return p.use_count() == 1; }),
                list.end());
    return ! list.empty();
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
    envelope.set (point, juce::jlimit (0.0f, 1.0f, value));
}

void Pad::setEnvelope (const PadEnvelope::Points& points)
{
    envelope.store (points);
}

void Pad::repointSampleFile (const juce::File& from, const juce::String& to)
{
    // Paths compare as the file system does, as the library finds its entries.
    const auto names = [&from] (const juce::String& path) { return juce::File::isAbsolutePath (path) && juce::File (path) == from; };

    if (names (sampleFile))
        sampleFile = to;

    for (auto* states : { &history, &redo })
        for (auto& state : *states)
            if (names (state.sampleFile))
                state.sampleFile = to;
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
namespace
{
    /** Multiplies length samples from index from on by a ramp from startGain towards
        endGain, in the framework's gain-ramp arithmetic. Samples of the ramp that fall
        outside 0 to available are skipped, so a fade longer than its segment keeps its
        slope and stays inside the buffer. */
    void applyRamp (float* data, int available, const ProcessedSampleStream::Ramp& ramp) noexcept
    {
        if (ramp.length < 1)
            return;

        const float increment = ramp.increment();
        float gain = ramp.startGain;

        for (int k = 0; k < ramp.length; ++k)
        {
            const int index = ramp.from + k;

            if (index >= 0 && index < available)
                data[index] *= gain;

            gain += increment;
        }
    }

    void runFilter (juce::AudioBuffer<float>& buffer, const std::array<float, 6>& coefficients)
    {
        juce::dsp::IIR::Filter<float> filter (new juce::dsp::IIR::Coefficients<float> (coefficients));
        juce::dsp::AudioBlock<float> block (buffer);
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}

bool Pad::ProcessingSettings::operator== (const ProcessingSettings& other) const noexcept
{
    return std::equal (std::begin (envelope), std::end (envelope), std::begin (other.envelope))
        && gainDecibels == other.gainDecibels && pitch == other.pitch && masterPitch == other.masterPitch
        && lowCut == other.lowCut && highCut == other.highCut && masterVolume == other.masterVolume
        && sampleRate == other.sampleRate && bypass == other.bypass && forExport == other.forExport;
}

Pad::ProcessingSettings Pad::getProcessingSettings (bool forExport) const
{
    const auto value = [this] (Parameters::ParamID id) { return core.getParam (id)->load(); };
    const auto padValue = [this, &value] (Parameters::ParamID firstOfBlock) { return value (Parameters::forPad (firstOfBlock, index)); };

    ProcessingSettings settings;
    const auto points = getEnvelope();
    std::copy (points.begin(), points.end(), std::begin (settings.envelope));
    settings.gainDecibels = padValue (Parameters::PAD1_GAIN);
    settings.pitch = padValue (Parameters::PAD1_PITCH);
    settings.masterPitch = value (Parameters::MASTER_PITCH);
    settings.lowCut = padValue (Parameters::PAD1_LOW);
    settings.highCut = padValue (Parameters::PAD1_HIGH);
    settings.masterVolume = value (Parameters::MASTER_VOLUME);
    settings.sampleRate = core.parameters.sampleRate.load();
    settings.bypass = Profile::isBypassed();
    settings.forExport = forExport;
    return settings;
}

juce::AudioBuffer<float> Pad::getProcessedSample (bool forExport) const
{
    return processSample (liveSample(), getProcessingSettings (forExport));
}

juce::AudioBuffer<float> Pad::processSample (const juce::AudioBuffer<float>& source, const ProcessingSettings& settings)
{
    // The audio callback's floating-point mode, so that an export or a test gets the
    // samples that a voice plays.
    const juce::ScopedNoDenormals noDenormals;

    const int n = source.getNumChannels() > 0 ? source.getNumSamples() : 0;
    const auto plan = ProcessedSampleStream::Plan::make (n, settings);
    const int count = plan.count;

    juce::AudioBuffer<float> work (1, count);

    if (count > 0)
        work.copyFrom (0, 0, source, 0, plan.first, count); // zeros when the source is marked clear

    float* const trimmed = count > 0 ? work.getWritePointer (0) : nullptr;

    applyRamp (trimmed, count, plan.fadeIn);
    applyRamp (trimmed, count, plan.fadeOut);
    applyRamp (trimmed, count, plan.clickGuard);

    juce::AudioBuffer<float> result (1, plan.length);

    if (plan.length == 0)
        return result;

    if (plan.ratio == 1.0f)
    {
        result.copyFrom (0, 0, work, 0, 0, plan.length);
    }
    else
    {
        juce::LagrangeInterpolator interpolator;
        interpolator.process ((double) plan.ratio, work.getReadPointer (0), result.getWritePointer (0), plan.length, count, 0);
    }

    if (! plan.effects)
        return result;

    if (plan.applyGain)
        result.applyGain (plan.gain);

    if (plan.applyVolume)
        result.applyGain (plan.volume);

    if (plan.lowCut)
        runFilter (result, plan.lowCutCoefficients);

    if (plan.highCut)
        runFilter (result, plan.highCutCoefficients);

    return result;
}

//==============================================================================
namespace
{
    constexpr int PROCESSED_EXPORT = 1;

    /** Local time as year, month, day, "T", hours, minutes, seconds: 20240501T093015. */
    juce::String exportTimeStamp()
    {
        return juce::Time::getCurrentTime().toISO8601 (false).substring (0, 15);
    }

    juce::String exportFileName (int padIndex, int instrument)
    {
        const auto name = "Velmora-Pad" + juce::String (padIndex + 1) + "-"
                        + Pad::INSTRUMENT_NAMES[instrument] + "-" + exportTimeStamp() + ".wav";
        return juce::File::createLegalFileName (name);
    }
}

juce::String Pad::createSampleFile (int mode)
{
    // Held, so that a flip during the write cannot take the sample away.
    const auto held = shareLiveSample();

    if (held == nullptr || held->getNumSamples() == 0 || held->getNumChannels() == 0)
        return {};

    const auto& sound = *held;

    const auto file = velmora::USER_EXPORT_DIRECTORY.getChildFile (exportFileName (index, instrument));
    const bool processed = mode == PROCESSED_EXPORT;

    juce::AudioBuffer<float> data;
    double rate = velmora::PAD_SAMPLE_RATE;

    if (processed)
    {
        const auto settings = getProcessingSettings (true);
        data = processSample (sound, settings);
        rate = settings.sampleRate;
    }
    else
    {
        data.setSize (1, sound.getNumSamples());
        data.copyFrom (0, 0, sound, 0, 0, sound.getNumSamples());
    }

    if (! WavFileWriter::write (file, data, rate, WavFileWriter::bitDepthFromProfile()))
        return {};

    return file.getFullPathName();
}

juce::StringArray Pad::generateFiles (int mode)
{
    return { createSampleFile (mode) };
}

//==============================================================================
namespace
{
    constexpr int IMPORTED_LENGTH = Pad::IMPORTED_LENGTH;

    // Decoded samples at the start of an MP3 stream that are the decoder's lead-in.
    constexpr int MP3_OFFSET = 576;

    // A decoded span longer than this cannot come from a real file's first 16384
    // samples at 44100 Hz (its rate would be above 45 MHz): the header is corrupt.
    constexpr juce::int64 MAX_DECODED_SPAN = 1 << 24;

    // The sound parameters an import resets, in the order they are reset.
    constexpr Parameters::ParamID RESET_BLOCKS[] = {
        Parameters::PAD1_GAIN, Parameters::PAD1_VELSENS, Parameters::PAD1_PAN,
        Parameters::PAD1_PITCH, Parameters::PAD1_LOW, Parameters::PAD1_HIGH
    };

    constexpr float RESET_VARIATION = 0.2f;

    void showImportFailure()
    {
        // Posted, so that a caller off the message thread, or one that runs before the
        // message loop, never waits for the box.
        juce::MessageManager::callAsync ([]
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {}, "Sample load failed.");
        });
    }

    bool isFinite (const juce::AudioBuffer<float>& buffer)
    {
        return velmora::allFinite (buffer.getReadPointer (0), (size_t) buffer.getNumSamples());
    }

    /** The first channel of the file as 16384 samples at 44100 Hz, or nothing when
        the stream holds no samples, has no usable rate, or samples that are not finite. */
    std::optional<juce::AudioBuffer<float>> decodeForImport (juce::AudioFormatReader& reader, const juce::File& file)
    {
        const int offset = file.getFileExtension().containsIgnoreCase ("mp3") ? MP3_OFFSET : 0;
        const juce::int64 count = reader.lengthInSamples - offset;
        const double rate = reader.sampleRate;

        if (count < 1 || ! (rate > 0.0) || ! std::isfinite (rate) || reader.numChannels < 1)
            return std::nullopt;

        // Only the span the interpolator can reach is decoded; past it a long file has
        // nothing more to give to the first 16384 output samples.
        const double ratio = rate / velmora::PAD_SAMPLE_RATE;
        const auto reachable = (juce::int64) std::ceil (IMPORTED_LENGTH * ratio) + 16;
        const auto span = std::min (count, reachable);

        if (span > MAX_DECODED_SPAN)
            return std::nullopt;

        juce::AudioBuffer<float> working (1, (int) span);
        working.clear(); // what a failing read does not deliver stays silent
        reader.read (&working, 0, (int) span, offset, true, false);

        // A float file can hold NaN or infinity, which must never become a sound.
        if (! isFinite (working))
            return std::nullopt;

        juce::AudioBuffer<float> result (1, IMPORTED_LENGTH);
        result.clear();

        if (rate == velmora::PAD_SAMPLE_RATE && count >= IMPORTED_LENGTH)
        {
            result.copyFrom (0, 0, working, 0, 0, IMPORTED_LENGTH);
        }
        else
        {
            // Past the outputs that can still hear the input the rest stay silent;
            // asking for them would push one zero per input step, which a corrupt
            // header's rate makes hundreds of millions.
            juce::LagrangeInterpolator interpolator;
            interpolator.process (ratio, working.getReadPointer (0), result.getWritePointer (0),
                                  Pad::importedSamplesToInterpolate (span, ratio), (int) span, 0);

            // Samples near the float range can overshoot to infinity between them.
            if (! isFinite (result))
                return std::nullopt;
        }

        return result;
    }
}

int Pad::importedSamplesToInterpolate (juce::int64 span, double ratio)
{
    // In double and clamped before the cast: a 1 Hz file's ratio puts the cut far
    // beyond any integer.
    const double firstSilent = std::ceil ((double) (span + 4) / ratio);
    return (int) std::min ((double) IMPORTED_LENGTH, firstSilent + 1.0);
}

void Pad::importSampleFile (const juce::File& file, bool resetParameters)
{
    // A busy pad's back buffer and imported sample belong to its generation.
    if (generating.load())
        return;

    std::unique_ptr<juce::AudioFormatReader> reader (core.formatManager.createReaderFor (file));
    auto decoded = reader != nullptr ? decodeForImport (*reader, file) : std::nullopt;
    reader.reset();

    if (! decoded)
    {
        showImportFailure();
        return;
    }

    push();
    generating.store (true);

    imported = std::move (*decoded);
    instrument = IMPORTED;

    if (resetParameters)
    {
        for (auto block : RESET_BLOCKS)
        {
            auto* parameter = core.getParameter (Parameters::forPad (block, index));
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
        }

        core.getParameter (Parameters::forPad (Parameters::PAD1_VAR, index))->setValueNotifyingHost (RESET_VARIATION);

        setEnvelope ({ 0.0f, 0.0f, 0.0f, 1.0f });
    }

    sendChangeMessage();

    backSample().makeCopyOf (imported);
    flip();
    generating.store (false);
}
