#pragma once

#include "DeferredChangeBroadcaster.h"
#include "FileExporter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>
#include <vector>

class Core;

/**
    The step sequencer: a pattern of 64 steps by 8 pads, of which 16, 32 or 64 are
    used, played on the audio thread at the preset's tempo or locked to the host.

    Threads:
    - message thread: turnOn, turnOff, setHostSync, setNumSteps, setRate, clear,
      setEditMode, setNote, generateFiles, convertFromMidi;
    - audio thread: followHost once per block, processSample once per sample while on,
      both under lock, which the callback takes once per block (while the sequencer
      plays or follows the host) and keeps for the block's stepping. A host start or
      stop starts or stops it from there. Inside the audio callback nothing is
      allocated and no message is posted: pending has a fixed capacity, and a change is
      counted (announceChange) for Core::announcePendingChanges to send.
    lock guards the playing state, the pattern and pending. Since the callback waits
    for it, no thread holds it while it waits for another lock, allocates, posts a
    message or does I/O: the message thread holds it only for short sections (a MIDI
    file is read before it is taken, change messages go out after it is let go), and
    no other lock is ever taken under it. turnOff hands its fade of every voice over
    without Core::voiceLock (TriggerHandOver takes a stop from any thread at once), a
    fired step's change is only counted, and a thread that steps the sequencer holds
    its triggers (Core::holdTriggers) until it has let go of lock, since a live
    trigger off the callback takes Core::voiceLock.
*/
class Sequencer : public DeferredChangeBroadcaster,
                  public FileExporter
{
public:
    /** One cell of the pattern. */
    struct StepNote
    {
        bool on = false;
        int velocity = 90;
        int repeatTimes = 1;    ///< the hit and repeatTimes - 1 repeats
        int repeatVelocity = 0; ///< index into REPEAT_VELOCITY_TEXTS
        int repeatRate = 0;     ///< index into REPEAT_RATE_TEXTS

        static const juce::StringArray REPEAT_VELOCITY_TEXTS;
        static const juce::StringArray REPEAT_RATE_TEXTS;
    };

    /** A note repeat waiting to fire. */
    struct RepeatNote
    {
        double elapsed = 0.0;   ///< beats since the repeat was created
        double target = 0.0;    ///< beats after its step at which it fires
        int pad = 0;
        int velocity = 0;
    };

    static constexpr int MAX_STEPS = 64;

    /** The most hits one cell plays: the hit and five repeats. */
    static constexpr int MAX_REPEAT_TIMES = 6;

    /** Room for the repeats of several steps of a full pattern; a repeat beyond it
        (which no pattern reaches) is dropped. */
    static constexpr int MAX_PENDING = 512;

    static const juce::StringArray MODE_TEXTS;
    static const juce::StringArray RATE_TEXTS;
    static const int NUM_STEPS[3];

    explicit Sequencer (Core& core);
    ~Sequencer() override;

    //==============================================================================
    // Message thread

    /** Starts from the beginning: step 0 sounds at once, or with fromStart false step 1
        is the first to sound. Pending repeats are dropped. Takes lock. */
    void turnOn (bool fromStart);

    /** Stops and fades every live voice (Core::fadeAllLiveVoices), in order with the
        triggers handed over before and after it. Takes lock, and no other lock. */
    void turnOff();

    /** Following the host: switching it on restarts the sequencer when the host plays
        and stops it when the host is stopped. */
    void setHostSync (bool sync);

    /** n must be one of NUM_STEPS; any other length (only a broken state brings one)
        is ignored and the pattern keeps its length. */
    void setNumSteps (int n);
    void setRate (int r);
    void clear();
    void setEditMode (int mode);
    void setNote (int step, int pad, const StepNote& note);

    /** Mode 0 writes the pattern rendered as a WAV loop, any other mode a MIDI file. */
    juce::StringArray generateFiles (int mode) override;

    /** Replaces the pattern's cells from a MIDI file. A file that cannot be read, has
        no track or is not timed in ticks per quarter note leaves the pattern as it was. */
    void convertFromMidi (const juce::String& path);

    //==============================================================================
    // Any thread

    /** Beats per minute: the host's tempo while synced, else the preset's whole-number tempo. */
    double getTempo() const;

    /** How far swing moves an odd step, as a fraction of a step: "SEQ_SWING" / 100 / 3. */
    float getSwingAmount() const;

    /** The note-repeat rules shared by playback and the pattern files. */
    static int clampedRepeatTimes (const StepNote& cell);

    /** How many steps' worth of time a cell's repeats spread over: 2 for repeats in
        eighths at a sixteenth step rate, 0.5 for sixteenths at an eighth rate, else 1. */
    static float repeatSpan (int repeatRate, int stepRate);

    /** Velocity of repeat k (1 to n - 1) of a cell with n hits, 1 to 127. */
    static int repeatVelocityOf (const StepNote& cell, int k, int n);

    //==============================================================================
    // Audio thread

    /** Once per block, before its first sample: takes the host's tempo and play state,
        and while synced its transport and position. For a caller that does not hold
        lock (a test playing the host): takes it while synced. */
    void followHost (const juce::AudioPlayHead::PositionInfo& info);

    /** The same for the audio callback, which takes lock once per block: with
        callerHoldsLock it holds it; without, it did not take it because the sequencer
        was neither on nor synced, and the host's start, stop and position then change
        nothing but the tempo and play state, as when not synced. */
    void followHost (const juce::AudioPlayHead::PositionInfo& info, bool callerHoldsLock);

    /** One output sample of stepping: advances the position, fires due repeats and at
        most one due step through Core::noteOn. The caller holds lock and holds its
        triggers (Core::holdTriggers), which it plays once it has let go of lock: the
        audio callback at their sample, another thread (a test stepping the sequencer)
        through Core::noteOn. A fired step's change is only counted, for
        Core::announcePendingChanges to send. */
    void processSample();

    //==============================================================================
    Core& core;

    // Read without the lock by the user interface and the audio callback, hence atomic.
    std::atomic<bool> on { false };
    std::atomic<bool> hostSync { false };
    std::atomic<int> editMode { 0 };
    std::atomic<int> rate { 1 };
    std::atomic<int> numSteps { 16 };
    std::atomic<int> step { 0 };

    // Guarded by lock. Only the message thread writes steps and stepLength, so it also
    // reads them without the lock (exports, pad copy and swap, display).
    double stepLength = 0.25;
    double position = 0.0;
    std::vector<std::vector<StepNote>> steps;
    std::vector<RepeatNote> pending;   ///< in order of creation; capacity MAX_PENDING
    std::mutex lock;

private:
    double beatsPerSample() const;
    void advancePending (double beats);
    void fireStep();
    void realignTo (double ppq);

    // turnOn and turnOff without the lock and the change message, for a caller that holds it.
    void startLocked (bool fromStart);
    void stopLocked();

    /** followHost's work; true when it started or stopped the sequencer. */
    bool followHostWith (const juce::AudioPlayHead::PositionInfo& info, bool holdingLock);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Sequencer)
};
