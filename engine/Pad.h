#pragma once

#include "FileExporter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <optional>
#include <vector>

class Core;

/**
    One of the kit's eight drum pads: its live sample in a double buffer, what is
    needed to make the next one, an undo history, and its own generation thread.

    Threads:
    - the message thread calls every public operation except the ones marked otherwise;
    - the pad's own thread ("Pad N") runs one generation per start (run);
    - the audio thread reads current, the live buffer, envelope, bus and muted when it
      triggers the pad, and calls getProcessedSample.

    Double buffer: a new sample is written into the back buffer (sample[(current + 1) % 2])
    and made live by storing the back index in current. generating is set by the
    operation that is about to write the back buffer and cleared right after the flip;
    while it is set the back buffer, latent, history and redo belong to that operation.
    The test-and-set of generating happens on the message thread alone.
*/
class Pad : public juce::ChangeBroadcaster,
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
    void setEnvelope (Envelope point, float value);

    /** The live state and every undo and redo snapshot that name the library file
        from name to instead (nothing when to is empty). Idle pad only: while the pad
        generates, its snapshots belong to the generation. */
    void repointSampleFile (const juce::File& from, const juce::String& to);

    /** Trimmed, faded, pitched, gained and filtered copy of the live sample at the
        host rate. Message and audio thread; reads the pad only. */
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
        and "bypass" as they are now. Any thread. */
    ProcessingSettings getProcessingSettings (bool forExport) const;

    /** The processed form of a raw pad sample (channel 0 of source). Pure: any thread;
        allocates the result, a work buffer and the filter state. */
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

    void drawIcon (juce::Graphics& g, int x, int y, int width, int height, bool highlighted) const;
    juce::Image getIcon (int forInstrument) const;

    //==============================================================================
    /** The live buffer; read current once, then the buffer it names. */
    const juce::AudioBuffer<float>& liveSample() const noexcept { return sample[current.load()]; }

    /** The back buffer, owned by whoever holds generating. */
    juce::AudioBuffer<float>& backSample() noexcept { return sample[(current.load() + 1) % 2]; }

    /** Makes the back buffer live. */
    void flip() noexcept { current.store ((current.load() + 1) % 2); }

    /** Waits until the pad's thread has ended its job; the engine calls this before
        anything a generation uses goes away. */
    void waitForGeneration();

    bool isBusy() const noexcept { return generating.load(); }

    //==============================================================================
    Core& core;
    const int index;
    std::atomic<bool> muted { false };
    bool auditionAfterGenerate = true;
    int instrument;
    int genre = 0;
    juce::String sampleFile;
    int bus = 0;
    std::atomic<int> current { 0 };
    std::atomic<bool> generating { false };
    std::vector<State> history;
    std::vector<State> redo;
    juce::AudioBuffer<float> sample[2];
    juce::AudioBuffer<float> imported;
    Latent latent;
    float envelope[4] = { 0.0f, 0.0f, 0.0f, 1.0f };

private:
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

    void run() override;
    void startJob();

    State snapshot() const;
    void restore (const State& state);

    std::optional<State> pushReturningDropped();
    void pushRecoverably();
    void rollBack();

    Rollback rollback; ///< owned by the running generation, like the back buffer

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pad)
};
