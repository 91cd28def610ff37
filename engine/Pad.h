#pragma once

#include "DeferredChangeBroadcaster.h"
#include "FileExporter.h"
#include "PadEnvelope.h"
#include "TripleBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class Core;

/**
    One of the kit's eight drum pads: its live sample and a back buffer for the next
    one, what is needed to make it, an undo history, and its own generation thread.

    Threads:
    - the message thread calls every public operation except the ones marked otherwise;
    - the pad's own thread ("Pad N") runs one generation per start (run);
    - the audio thread reads the live sample and its build ahead (as published to it,
      without a lock: playableOnAudioThread), envelope, bus and muted when it triggers
      the pad;
    - the "sample builder" thread builds the processed form ahead
      (buildProcessedAhead) and frees replaced ones.

    Live sample and back buffer: a new sample is written into the back buffer and made
    live by flip, which hands the buffer over as a new immutable shared sample: nothing
    rewrites a sample once it is live, so a voice or a reader that holds it keeps
    exactly what it got. The old live sample is retired, not freed: the message thread
    frees it once no voice or reader holds it any more (releaseRetiredSamples), so the
    audio thread never frees one. current still flips between 0 and 1 at every flip,
    so that a viewer can tell that the live sample changed.

    generating is set by the operation that is about to write the back buffer and cleared
    right after the flip; while it is set the back buffer, latent, history and redo belong
    to that operation. The test-and-set of generating happens on the message thread
    alone. A generation reads its instrument, genre and audition choice once, when it is
    started (job); a failed one is rolled back on the message thread, which then clears
    generating.

    Fields that the audio thread or a pad thread reads while the message thread writes
    them (bus, instrument, genre, auditionAfterGenerate) are atomic; the envelope's four
    points are published as one unit (PadEnvelope).
*/
class Pad : public DeferredChangeBroadcaster,
            public FileExporter,
            private juce::Thread
{
public:
    /** The four envelope points, each a fraction of the live sample's length. */
    enum Envelope
    {
        SAMPLE_START,
        FADE_IN,
        FADE_OUT,
        SAMPLE_END
    };

    static constexpr int NUM_INSTRUMENTS = 14;
    static constexpr int IMPORTED = 13;
    static constexpr int MAX_HISTORY = 50;

    /** Length of an imported sample at 44100 Hz; variations rely on exactly this. */
    static constexpr int IMPORTED_LENGTH = 16384;

    /** Values in one latent vector of a generator. */
    static constexpr int LATENT_SIZE = 128;

    /** Velocity of the hits that let the user hear a pad's new sound. */
    static constexpr int AUDITION_VELOCITY = 90;

    /** A pad sample that has been made live: immutable, shared by the pad, the voices
        that play it and any reader that takes it. */
    using SharedSample = std::shared_ptr<const juce::AudioBuffer<float>>;

    /** The generator's input: a list of [1, 128] vectors (one once a generated
        instrument has run). Kept as plain floats so that only the code that calls the
        networks needs the runtime's headers. */
    using Latent = std::vector<std::vector<float>>;

    /** One undo snapshot of the live state. */
    struct State
    {
        juce::AudioBuffer<float> sample;
        int instrument = 0;
        int genre = 0;
        juce::String sampleFile;
        Latent latent;
    };

    static const juce::StringArray INSTRUMENT_NAMES;
    static const juce::StringArray GENRE_NAMES;
    static const juce::StringArray ENVELOPE_NAMES;

    /** Embedded PNG strips of the instrument icons and their sizes, in instrument order. */
    static const char* const INSTRUMENT_ICONS[NUM_INSTRUMENTS];
    static const int INSTRUMENT_ICON_SIZES[NUM_INSTRUMENTS];

    Pad (Core& core, int index);

    /** Waits without a time limit for a running generation, then releases the pad. */
    ~Pad() override;

    //==============================================================================
    /** Starts one generation unless one runs; audition plays the result. */
    void generate (bool audition);

    /** Records an undo snapshot of the live state. */
    void push();

    /** Undo step: the newest snapshot becomes live and is heard. */
    void previousSample();

    /** Redo step. */
    void nextSample();

    /** New instrument and genre, then a new sample (unless the pad is busy). */
    void selectInstrument (int newInstrument, int newGenre);

    void setBus (int newBus);

    /** One envelope point, clamped to 0 to 1; the others stay. */
    void setEnvelope (Envelope point, float value);

    /** All four envelope points as one write, as they are (for values checked already). */
    void setEnvelope (const PadEnvelope::Points& points);

    /** The live state and every undo and redo snapshot that name the library file
        from name to instead (nothing when to is empty). Idle pad only: while the pad
        generates, its snapshots belong to the generation. */
    void repointSampleFile (const juce::File& from, const juce::String& to);

    /** Trimmed, faded, pitched, gained and filtered copy of the live sample at the
        host rate. Message thread; reads the pad only. */
    juce::AudioBuffer<float> getProcessedSample (bool forExport) const;

    /** Everything besides the sample that shapes a processed sample, read once. */
    struct ProcessingSettings
    {
        float envelope[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
        float gainDecibels = 0.0f;
        float pitch = 0.0f;           ///< the pad's semitones
        float masterPitch = 0.0f;
        float lowCut = 20.0f;
        float highCut = 20000.0f;
        float masterVolume = 1.0f;
        double sampleRate = 44100.0;  ///< the host's
        bool bypass = false;          ///< the profile's "bypass": only trim, fades and rate conversion
        bool forExport = false;       ///< no click-guard fades

        bool operator== (const ProcessingSettings& other) const noexcept;
        bool operator!= (const ProcessingSettings& other) const noexcept { return ! operator== (other); }
    };

    /** Reads the pad's envelope, its parameters, the master parameters, the host rate
        and "bypass" (its mirror, Profile::isBypassed) as they are now. Any thread; no
        lock, no allocation. */
    ProcessingSettings getProcessingSettings (bool forExport) const;

    /** The processed form of a raw pad sample (channel 0 of source), built whole with
        denormals flushed, as the audio callback runs. Pure: any thread but the audio
        thread, which plays the same samples through a ProcessedSampleStream; allocates
        the result, a work buffer and the filter state. */
    static juce::AudioBuffer<float> processSample (const juce::AudioBuffer<float>& source,
                                                   const ProcessingSettings& settings);

    /** Writes this pad's WAV export into the user "Exports" folder: mode 1 the
        processed sample for export at the host rate, any other mode the raw live sample
        at 44100 Hz; bit depth from the profile's "bit-rate". Returns the file's path, or
        an empty string for an empty pad or a file that could not be written. */
    juce::String createSampleFile (int mode);
    juce::StringArray generateFiles (int mode) override;

    /** Makes an audio file this pad's imported and live sample: its first channel as
        16384 samples at 44100 Hz, the instrument "Imported", and with resetParameters
        the six sound parameters, the variation and the envelope reset. A file that no
        registered format reads, or that holds no samples, no usable rate or samples
        that are not finite, posts the warning "Sample load failed." and changes
        nothing. Refused while the pad is busy. */
    void importSampleFile (const juce::File& file, bool resetParameters);

    /** How many of the 16384 imported samples an import asks the interpolator for,
        given the decoded span and the speed ratio (file rate / 44100): every output
        from ceil ((span + 4) / ratio) on is exactly 0, since by then the interpolator's
        five samples of history hold only the zeros it pushes past the input. One more
        is kept for the rounding of its running position. Pure; any thread. */
    static int importedSamplesToInterpolate (juce::int64 span, double ratio);

    void drawIcon (juce::Graphics& g, int x, int y, int width, int height, bool highlighted) const;
    juce::Image getIcon (int forInstrument) const;

    //==============================================================================
    /** The live sample, for the message thread: the reference stays valid until the
        message thread itself next releases retired samples (flip and
        releaseRetiredSamples on the message thread do), so use it within one call. */
    const juce::AudioBuffer<float>& liveSample() const noexcept;

    /** The live sample, held: any thread but the audio thread (takes Core::voiceLock
        for a moment). */
    SharedSample shareLiveSample() const;

    /** The back buffer, owned by whoever holds generating. */
    juce::AudioBuffer<float>& backSample() noexcept { return back; }

    /** Makes the back buffer live: it becomes a new shared sample and the back buffer
        is left empty; the old live sample is retired. The caller holds generating
        (message thread or the pad's own thread). */
    void flip();

    /** Frees the retired samples that no voice or reader holds any more. Message thread. */
    void releaseRetiredSamples();

    /** The live sample's processed form for playing, built ahead off the audio thread
        with the settings in it. A trigger whose settings and sample are exactly these
        plays it instead of rendering its own: the same samples, for less work. */
    struct ProcessedAhead
    {
        SharedSample source;
        ProcessingSettings settings;
        juce::AudioBuffer<float> samples;
    };

    using SharedProcessedAhead = std::shared_ptr<const ProcessedAhead>;

    /** What a trigger plays: the live sample and the build ahead that goes with it
        (null when there is none yet). */
    struct Playable
    {
        SharedSample sample;
        SharedProcessedAhead ahead;
    };

    /** Audio thread alone: the live sample and its build ahead as last published, read
        without a lock or a wait. The reference stays valid until this thread calls
        again; whoever copies a pointer out of it may let go of it on the audio thread,
        since the pad (or its retired lists) still holds what it held. */
    const Playable& playableOnAudioThread() noexcept { return playable.read(); }

    /** Builds the processed form for the live sample and the settings as they are now,
        unless the one in place already fits, and hands it over. Any thread but the
        audio thread (the builder's); allocates and builds. */
    void buildProcessedAhead();

    /** True when the processed form in place fits the live sample and the settings as
        they are now, so that a trigger would play it. Any thread but the audio thread. */
    bool hasProcessedAheadForNow() const;

    /** Frees processed forms that were replaced and that no voice plays any more; true
        while some are still held. Any thread but the audio thread. */
    bool releaseRetiredProcessedAhead();

    /** Tells the pad's viewers that it changed: a change message, sent at once on the
        message thread and the pad's own thread. Elsewhere (the audio callback, or a
        host's thread that automates mute or solo) nothing is posted: the change is
        counted, and Core::announcePendingChanges sends the message on the message
        thread. Any thread; no allocation on the audio thread. */
    void announceChange() { DeferredChangeBroadcaster::announceChange (this); }

    /** What a generation was started with; read by the generation on the pad's thread,
        written only while the pad is idle. */
    struct Job
    {
        int instrument = 0;
        int genre = 0;
        bool audition = true;
    };

    const Job& job() const noexcept { return currentJob; }

    /** The four envelope values as they are now, all of one write. Any thread; no
        lock, no allocation. */
    PadEnvelope::Points getEnvelope() const noexcept { return envelope.load(); }

    /** Waits until the pad's thread has ended its job, and rolls a failed one back at
        once; the pad is idle afterwards. The engine calls this before anything a
        generation uses goes away. Message thread. */
    void waitForGeneration();

    bool isBusy() const noexcept { return generating.load(); }

    //==============================================================================
    Core& core;
    const int index;
    std::atomic<bool> muted { false };
    std::atomic<bool> auditionAfterGenerate { true };
    std::atomic<int> instrument;
    std::atomic<int> genre { 0 };
    juce::String sampleFile;
    std::atomic<int> bus { 0 };
    std::atomic<int> current { 0 };
    std::atomic<bool> generating { false };
    std::vector<State> history;
    std::vector<State> redo;
    juce::AudioBuffer<float> imported;
    Latent latent;

    /** Set by a trigger that found no fitting processed form, which wakes the builder
        when it sets it from clear; the builder takes it. */
    std::atomic<bool> processedAheadWanted { false };

private:
    friend class Core;

    /** What a generation needs to undo its undo snapshot when it makes nothing. */
    struct Rollback
    {
        bool pushed = false;
        std::optional<State> dropped;
        std::vector<State> redo;
        juce::String sampleFile;
        Latent latent;
        int instrument = 0;
        int genre = 0;
    };

    /** Runs a failed generation's roll-back on the message thread. */
    struct RollbackPoster : public juce::AsyncUpdater
    {
        explicit RollbackPoster (Pad& owner) : pad (owner) {}
        void handleAsyncUpdate() override { pad.finishFailedGeneration(); }
        Pad& pad;
    };

    void run() override;
    void startJob (bool audition);

    State snapshot() const;
    void restore (const State& state);

    std::optional<State> pushReturningDropped();
    void pushRecoverably();
    void finishFailedGeneration();

    PadEnvelope envelope;

    Rollback rollback; ///< owned by the running generation, like the back buffer
    Job currentJob;    ///< written by the message thread before the pad's thread starts

    juce::AudioBuffer<float> back;  ///< owned by whoever holds generating

    // The live sample and the samples it replaced that voices or readers may still
    // hold. live is guarded by Core::voiceLock and mirrored in livePointer for readers
    // on the message thread; retired by retiredLock, which the audio thread never takes.
    SharedSample live;
    std::atomic<const juce::AudioBuffer<float>*> livePointer { nullptr };
    std::vector<SharedSample> retired;
    std::mutex retiredLock;

    // The processed form built ahead, guarded by Core::voiceLock, and those it replaced
    // (under retiredLock) until no voice plays them.
    SharedProcessedAhead processedAhead;
    std::vector<SharedProcessedAhead> retiredProcessedAhead;

    // live and processedAhead as the audio thread sees them: published under
    // Core::voiceLock by whoever changes them, read by the audio thread alone.
    TripleBuffer<Playable> playable;
    void publishPlayable();

    void retire (SharedProcessedAhead replaced);

    RollbackPoster rollbackPoster { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pad)
};
