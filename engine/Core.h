#pragma once

#include "Constants.h"
#include "FileExporter.h"
#include "Pad.h"
#include "Parameters.h"
#include "ProcessedSampleBuilder.h"
#include "Profile.h"
#include "Sequencer.h"
#include "TriggerHandOver.h"
#include "Voice.h"
#include "VoicePool.h"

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
    noteOn live from the pad and message threads (and any other but the audio thread),
    offline on the message thread only; the audio callback triggers through
    triggerInBlock. No lock is taken under another: nothing under voiceLock, and
    nothing under Sequencer::lock, which the callback takes (a stop hands its fade
    over without voiceLock, and a thread stepping the sequencer holds its triggers
    until it has let go of that lock).

    The live voice list (voices) belongs to the audio thread alone, which never takes
    voiceLock and never waits for another thread over it:
    - a live trigger on another thread makes its voice whole there (the pad's sample
      and build ahead held, the settings read at that moment) and hands it over
      (TriggerHandOver), as does a stop of every voice (Sequencer::turnOff); the
      callback applies them in order at the start of its next block;
    - each pad publishes its live sample and build ahead to the audio thread through a
      triple buffer (Pad::playableOnAudioThread);
    - voiceLock serialises whoever changes or reads a pad's live sample and build
      ahead: live triggers while they make and hand over their voices, flips, builds,
      shareLiveSample. Nobody holds it across I/O, a build or an allocation. A stop
      needs none of that, and hands over without it: the hand-over takes entries from
      several threads at once, in the order they claim their places.
    A handed-over trigger that waited longer than HAND_OVER_MAX_WAIT_MS plus two blocks
    (a host that stopped calling the callback) is dropped rather than played late; at
    most TriggerHandOver::CAPACITY entries wait.

    Inside processBlock (isInAudioCallback) the engine allocates nothing, frees
    nothing, waits for no lock of ours but the sequencer's (taken once per block, and
    held by no thread that waits for anything under it) and posts no message: pads
    and the sequencer count their changes instead, and announcePendingChanges sends
    them from the message thread. A voice that ends there lets go of its holds
    without freeing: the pads keep every sample and build they replaced until the
    message thread (or the builder) finds nothing else holds it. A trigger whose pad
    and settings are unchanged since its last hit plays the build that the "sample
    builder" thread (ProcessedSampleBuilder) made ahead.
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
        (pad, message or any other thread but the audio thread) makes its voice under
        voiceLock, hands it to the audio thread for the start of its next block and
        announces a change of the pad (Pad::announceChange); an offline one (message
        thread, the pattern render) takes voiceLock only to hold the pad's sample, and
        announces nothing. A live trigger costs the same whatever the sample's length,
        and allocates nothing. Inside the audio callback only the sequencer's triggers
        come here, held (holdTriggers); so do those of a thread stepping the sequencer
        off the callback, which then triggers them here after letting go of
        Sequencer::lock. */
    void noteOn (Pad& pad, int velocity, bool offline);

    /** The most live voices sounding at once; at the cap, the oldest makes room. */
    static constexpr int MAX_VOICES = VoicePool::MAX_SOUNDING;

    /** How long a handed-over trigger may wait for the callback, beyond two blocks. */
    static constexpr int HAND_OVER_MAX_WAIT_MS = 200;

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
        gain, pan law, advance, and removal at the end of its sample or of its fade.
        Takes no lock: the caller owns the list (the pattern render uses
        offlineVoices). */
    static void mixVoices (std::vector<Voice>& list, float& left, float& right) noexcept;

    /** The output buses: 0 is "Master", 1 to 8 the other buses. */
    static constexpr int NUM_BUSES = VoicePool::NUM_BUSES;

    /** For each bus, the output pair of the block's buffer it is heard on (channels
        2p and 2p + 1), or -1 when it is heard nowhere. */
    using BusPairs = VoicePool::BusPairs;

    /** A live trigger that the audio callback held back, to play it at its sample. */
    struct HeldTrigger
    {
        int pad;
        int velocity;
    };

    /** The thread that steps the sequencer: until it is called again with null, this
        thread's live noteOn calls on this core are appended to held instead of
        sounding. The audio callback lets the sequencer step this way, and then plays
        what it triggered at its sample with triggerInBlock; a test stepping it on
        another thread triggers them with noteOn once it has let go of
        Sequencer::lock. Other threads' triggers are never held. */
    void holdTriggers (std::vector<HeldTrigger>* held) noexcept;

    //==============================================================================
    // The audio callback's block, in this order: beginLiveBlock, then the block's
    // triggers in the order of their samples (triggerInBlock, and the stop of
    // Sequencer::turnOff from followHost), then finishLiveBlock. Audio thread.

    /** Starts a block of numSamples to be mixed into pairChannels (pairChannels[2p] and
        [2p + 1] are the left and right channels of pair p, cleared to +0; a voice
        whose bus is outside the table is routed like "Master", one routed to -1
        advances unheard), and applies what other threads handed over. */
    void beginLiveBlock (const BusPairs& pairOfBus, float* const* pairChannels, int numSamples) noexcept;

    /** A live trigger of the pad at a sample of the block: it chokes its group from
        there on, starts its voice there (the cap's oldest voice makes room from there)
        and announces a change of the pad, which is only counted. */
    void triggerInBlock (Pad& pad, int velocity, int offset) noexcept;

    /** Mixes every live voice once, from its start to the end of the block. */
    void finishLiveBlock (int numSamples) noexcept;

    /** Every live voice starts to fade. Inside the audio callback at once, from the
        start of the block; on any other thread it is handed over, without taking a lock
        (it comes from under Sequencer::lock), and applied at the start of the next
        block, in order with the triggers handed over before and after it. */
    void fadeAllLiveVoices();

    /** Applies everything other threads handed over, however long it waited, as the
        start of a block would apply what is fresh: for a test or tool that plays no
        callback meanwhile and wants the voices that the next block would start with.
        The thread that plays the blocks, while none runs. */
    void applyHandedOver() noexcept;

    /** The clock that ages handed-over triggers: a steady clock unless a test puts in
        one of its own. Before any trigger. */
    void setHandOverClock (TriggerHandOver::Clock clock) noexcept { handOver.setClock (clock); }

    /** Entries handed over and not applied yet. Any thread. */
    int handedOverWaiting() const noexcept { return handOver.waiting(); }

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

    /** Stops and joins the builder, the pad threads and the "parameters" thread, and waits
        for a model load under way. Idempotent. */
    void stopEngineThreads();

    Pad& getPad (int i) noexcept { return *pads[(size_t) i]; }

    //==============================================================================
    Parameters parameters;
    Model* model;
    VoicePool voices;                   ///< the live voices: the audio thread's alone
    std::vector<Voice> offlineVoices;
    std::mutex voiceLock;               ///< never taken by the audio thread
    std::array<std::unique_ptr<Pad>, 8> pads;
    Sequencer sequencer;
    juce::AudioFormatManager formatManager;
    ProcessedSampleBuilder builder { *this };

protected:
    /** Registers this core as the tree's listener of every parameter. */
    void listenTo (juce::AudioProcessorValueTreeState& tree);

private:
    void registerAudioFormats();

    /** The voice that a trigger of the pad plays, set up from the pad's sample, its
        build ahead (played only when it fits exactly) and the settings as they are
        now; asks the builder for a build when it did not fit, waking it when the
        pad's wish flag was clear (ProcessedSampleBuilder::wake). Its length is 0 when
        the trim leaves nothing to hear: the trigger then only chokes. Any thread; no
        allocation, no lock, no wait. */
    void makeVoice (Pad& pad, int velocity, const Pad::SharedSample& sample, const Pad::SharedProcessedAhead& ahead, Voice& voice);

    /** Samples over which a voice that makes room at the cap ramps out: about 1 ms. */
    int evictionLength() const noexcept;

    /** The start of a block: what was handed over, but triggers older than maxWait dropped. */
    void takeHandedOver (std::int64_t maxWaitMicroseconds) noexcept;

    TriggerHandOver handOver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Core)
};
