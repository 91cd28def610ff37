#pragma once

#include "Constants.h"
#include "FileExporter.h"
#include "Pad.h"
#include "Parameters.h"
#include "ProcessedSampleBuilder.h"
#include "Profile.h"
#include "Sequencer.h"
#include "Voice.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

class Model;

/**
    The sound engine: the working state, the model, the voices, eight pads, the
    sequencer and the audio format registry. Abstract: it reaches the parameter tree
    only through getParam and getParameter, which the processor implements.

    Threads: construction and destruction on the message thread. getParam and
    getParameter from any thread (the tree never changes after construction).
    noteOn live from the audio, pad and message threads, under voiceLock; offline on
    the message thread only. Lock order: Sequencer::lock before voiceLock.

    voiceLock guards the live voice list and each pad's live sample and build-ahead
    pointers. Nobody holds it across I/O, a build or an allocation: a trigger sets a
    voice up in a fixed number of steps (the voice renders its processed sample as it
    plays), and whoever makes a sample or a build live only swaps pointers under it. Inside processBlock
    (isInAudioCallback) the engine allocates nothing, frees nothing and posts no
    message: pads and the sequencer count their changes instead, and
    announcePendingChanges sends them from the message thread. A trigger whose pad and
    settings are unchanged since its last hit plays the build that the "processed
    samples" thread (ProcessedSampleBuilder) made ahead.
*/
class Core : private juce::AudioProcessorValueTreeState::Listener,
             public FileExporter
{
public:
    Core();

    /** Joins every engine thread before the members go, so that no running job
        outlives what it uses. */
    ~Core() override;

    /** Marks the state modified and keeps the pads' muted flags in step with solo and mute. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The parameter's current plain value; null only for an unknown identifier. */
    virtual std::atomic<float>* getParam (Parameters::ParamID id) = 0;

    /** The parameter object, for changes that must reach the host. */
    virtual juce::RangedAudioParameter* getParameter (Parameters::ParamID id) = 0;

    /** Writes the eight pads' WAV exports; entry i belongs to pad i + 1 and is empty
        for an empty pad. */
    juce::StringArray generateFiles (int mode) override;

    /** Triggers a pad: live into voices, offline into offlineVoices. A live trigger
        (audio, pad or message thread) takes voiceLock and announces a change of the pad
        (Pad::announceChange); an offline one (message thread, the pattern render) takes
        voiceLock only to hold the pad's sample, and announces nothing. A live trigger
        costs the same whatever the sample's length, and allocates nothing: with
        MAX_VOICES sounding, the oldest voice makes room. */
    void noteOn (Pad& pad, int velocity, bool offline);

    /** The most live voices at once. */
    static constexpr int MAX_VOICES = 256;

    /** True on a thread while it runs the audio callback. */
    static bool isInAudioCallback() noexcept;

    /** Marks the calling thread as running the audio callback for its lifetime. */
    class AudioCallbackScope
    {
    public:
        AudioCallbackScope() noexcept;
        ~AudioCallbackScope();

    private:
        bool wasInside;
    };

    /** Message thread, from the editor's 16 ms tick: sends the change messages that the
        audio callback (or another thread that may not post) counted for the pads and
        the sequencer, and frees the pads' retired samples that nothing holds. */
    void announcePendingChanges();

    /** One output sample of a voice list mixed into one stereo pair, whatever the
        voices' buses, exactly as the audio callback mixes a voice into its pair: fade,
        gain, pan law, advance, and removal at the end of its sample. Takes no lock: the
        caller owns the list (the pattern render uses offlineVoices). */
    static void mixVoices (std::vector<Voice>& list, float& left, float& right) noexcept;

    /** The output buses: 0 is "Master", 1 to 8 the other buses. */
    static constexpr int NUM_BUSES = 9;

    /** For each bus, the output pair of the block's buffer it is heard on (channels
        2p and 2p + 1), or -1 when it is heard nowhere. */
    using BusPairs = std::array<int, NUM_BUSES>;

    /** A live trigger that the audio callback held back, to play it at its sample. */
    struct HeldTrigger
    {
        int pad;
        int velocity;
    };

    /** Audio thread: until it is called again with null, this thread's live noteOn
        calls on this core are appended to held instead of sounding. The audio callback
        lets the sequencer run ahead of the mixing this way, and then plays what it
        triggered at its sample. Other threads' triggers are never held. */
    void holdTriggers (std::vector<HeldTrigger>* held) noexcept;

    /** Audio thread: the live voices added into samples start to start + length - 1 of
        the block, under voiceLock. pairChannels[2p] and [2p + 1] are the left and right
        channels of pair p; a voice whose bus is outside the table is routed like
        "Master", one routed to -1 advances unheard. Each sample gets the voices in list
        order, as if they were mixed one sample at a time: the caller passes a span only
        when nothing on the audio thread can trigger inside it. */
    void mixLiveVoices (const BusPairs& pairOfBus, float* const* pairChannels, int start, int length) noexcept;

    /** The job of a pad's thread: a new sample into the pad's back buffer. Returns
        false when nothing was made (an error, or a module the container lacks); the
        pad then keeps its live sample and its history as they were. */
    bool generateSample (Pad& pad);

    /** Copies one pad's sound onto another; refused while either pad is busy. The
        target names no library file afterwards, so that un-starring one copy cannot
        delete the file under the other. True when it acted. */
    bool copyPad (int from, int to);

    /** Exchanges two pads' sounds, their library files with them; refused while
        either pad is busy. True when it acted. */
    bool swapPads (int a, int b);

    /** Message thread, after a library file was renamed (to is its new path) or
        deleted (to is empty): every pad and every undo and redo snapshot that named
        it names the new path, or none. A pad that is generating is waited for first,
        since its snapshots belong to the generation. */
    void repointSampleFiles (const juce::File& from, const juce::String& to);

    /** The process-wide settings store; the engine core's constructor makes it, so that
        no trigger on the audio thread ever does. */
    static Profile& getProfile();

    /** Appends a backtrace to "crash.dmp"; runs inside a signal handler, so it only
        makes async-signal-safe calls: no allocation, no locks. */
    static void crashHandler (void*);

    /** Works out the crash log's path while allocating is still safe, then installs
        crashHandler as the framework's application crash handler. Message thread. */
    static void installCrashHandler();

    /** Stops and joins the builder, the pad threads and the "parameters" thread. Idempotent. */
    void stopEngineThreads();

    Pad& getPad (int i) noexcept { return *pads[(size_t) i]; }

    //==============================================================================
    Parameters parameters;
    Model* model;
    std::vector<Voice> voices;
    std::vector<Voice> offlineVoices;
    std::mutex voiceLock;
    std::array<std::unique_ptr<Pad>, 8> pads;
    Sequencer sequencer;
    juce::AudioFormatManager formatManager;
    ProcessedSampleBuilder builder { *this };

protected:
    /** Registers this core as the tree's listener of every parameter. */
    void listenTo (juce::AudioProcessorValueTreeState& tree);

private:
    void registerAudioFormats();

    /** Choke, then append a voice of the pad's sample to the list; the caller holds the
        list and, for the live list, voiceLock. */
    void addVoice (Pad& pad, Pad::SharedSample sample, Pad::SharedProcessedAhead ahead, int velocity, std::vector<Voice>& list);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Core)
};
