#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/**
    A thread of the test's own that plays a host's audio thread: it runs one job at a
    time, handed over by the thread that owns it, which waits for it.

    Most hosts start their audio threads before they load a plug-in, and the loader
    treats such a thread differently from one started later: so the thread notes, as
    its first act, which shared objects were mapped when it began.

    The owner's thread makes, runs and destroys it; the job runs on the thread itself.
*/
class HostAudioThread
{
public:
    /** Returns once the thread has begun and noted what was mapped. */
    HostAudioThread();
    ~HostAudioThread();

    /** Runs job on this thread and returns when it is done; nullptr ends the thread. */
    void run (std::function<void()> job);

    /** True if the shared object (by its real path) was mapped when the thread began. */
    bool wasMappedAtStart (const juce::File& sharedObject) const;

private:
    void serve();

    std::mutex lock;
    std::condition_variable changed;
    std::function<void()> pending;
    bool hasJob = false;
    bool begun = false;
    std::vector<juce::File> mappedAtStart;
    std::thread thread;
};
