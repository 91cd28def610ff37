#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <semaphore.h>
#include <sys/types.h>

class Core;

/**
    Builds the pads' processed samples ahead, on its own thread (THREAD_NAME), so that
    a trigger whose pad and settings have not changed since plays a finished build
    instead of rendering its own. Only an optimisation: a trigger that finds no fitting
    build renders the same samples itself (ProcessedSampleStream).

    A trigger sets its pad's wish flag (Pad::processedAheadWanted) and, when the flag
    was clear, wakes this thread (wake). The thread builds and hands each build over
    under Core::voiceLock, holding it for a pointer swap and the pad's publication to
    the audio thread (which never takes that lock). It also frees replaced builds that
    no voice plays any more, so the audio thread never frees one.

    An idle engine costs no wake-ups: with no wish pending and no replaced build held,
    the thread sleeps until the next wake or its stop. A replaced build can stay held
    for long (the audio thread keeps the last build it read until that pad's next hit
    through the callback), so while some are held the thread looks again after
    FIRST_LOOK_MILLISECONDS, doubling up to LAST_LOOK_MILLISECONDS, and back to the
    first after every wake.

    Threads: start and stop on the message thread; the engine core stops it before
    anything it reads (pads, parameters) goes away. wake from any thread, the audio
    thread included.
*/
class ProcessedSampleBuilder : private juce::Thread
{
public:
    explicit ProcessedSampleBuilder (Core& core);
    ~ProcessedSampleBuilder() override;

    void start();

    /** Stops the thread at once and waits for a build under way. Idempotent. */
    void stop();

    /** Asks the thread to look at the pads' wishes and replaced builds now. Any thread,
        the audio thread included: a semaphore post, with no lock, no allocation and no
        wait (it enters the kernel only when the thread sleeps). Callers wake once per
        wish flag that they set from clear, so that the thread wakes once per wish. */
    void wake() noexcept;

    /** The thread's kernel id (gettid), 0 until it runs: for reading its counters in
        /proc/self/task. Any thread. */
    pid_t getSystemThreadId() const noexcept { return systemThreadId.load(); }

    /** Short enough for Linux, which refuses thread names over 15 characters. */
    static constexpr const char* THREAD_NAME = "sample builder";

    /** The back-off while replaced builds are held. */
    static constexpr int FIRST_LOOK_MILLISECONDS = 5;
    static constexpr int LAST_LOOK_MILLISECONDS = 1000;

private:
    void run() override;

    /** Builds what the pads wish and frees what no voice plays; true while replaced
        builds are still held. */
    bool serveThePads();

    /** Sleeps until a wake or the stop, or (timeoutMilliseconds >= 0) the time is up;
        true when woken. */
    bool waitForWake (int timeoutMilliseconds);

    /** Takes every wake already posted: one look serves them all. */
    void takePendingWakes() noexcept;

    Core& core;
    sem_t wakes;
    std::atomic<pid_t> systemThreadId { 0 };

    JUCE_DECLARE_NON_COPYABLE (ProcessedSampleBuilder)
};
