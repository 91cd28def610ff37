#pragma once

#include <juce_core/juce_core.h>

class Core;

/**
    Builds the pads' processed samples ahead, on its own thread ("processed samples"),
    so that a trigger whose pad and settings have not changed since plays a finished
    build instead of rendering its own. Only an optimisation: a trigger that finds no
    fitting build renders the same samples itself (ProcessedSampleStream).

    A trigger only sets its pad's wish flag (Pad::processedAheadWanted); this thread
    looks for wishes every few milliseconds, builds, and hands each build over under
    Core::voiceLock, holding it for a pointer swap and the pad's publication to the
    audio thread (which never takes that lock). It also frees replaced builds that no
    voice plays any more, so the audio thread never frees one.

    Threads: start and stop on the message thread; the engine core stops it before
    anything it reads (pads, parameters) goes away.
*/
class ProcessedSampleBuilder : private juce::Thread
{
public:
    explicit ProcessedSampleBuilder (Core& core);
    ~ProcessedSampleBuilder() override;

    void start();

    /** Stops the thread and waits for a build under way. Idempotent. */
    void stop();

    /** How often the thread looks for wishes. */
    static constexpr int INTERVAL_MILLISECONDS = 5;

private:
    void run() override;

    Core& core;

    JUCE_DECLARE_NON_COPYABLE (ProcessedSampleBuilder)
};
