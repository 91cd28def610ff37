/*
 * Hands jobs one at a time to a thread through a single slot, pending, which is full while hasJob
 * is true. The constructor waits until the thread has noted the mapped objects, and run() waits
 * until the thread has emptied the slot again. Both directions share one lock and one condition
 * variable, told apart by their predicates. The destructor sends an empty job, which ends the
 * loop, and then joins.
 */
#include "HostAudioThread.h"

#include <link.h>

#include <cstdlib>

namespace
{
    /** The real paths of the shared objects mapped into the process now. */
    std::vector<juce::File> mappedObjects()
    {
        std::vector<juce::File> objects;

        dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* list)
        {
            // The main program is listed with an empty name, so it is left out.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                if (char* real = realpath (info->dlpi_name, nullptr))
                {
                    static_cast<std::vector<juce::File>*> (list)->emplace_back (juce::String (real));
                    std::free (real);
                }

            // Any other value would end the iteration early.
            return 0;
        }, &objects);

        return objects;
    }
}

HostAudioThread::HostAudioThread()
    : thread ([this] { serve(); })
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [this] { return begun; });
}

HostAudioThread::~HostAudioThread()
{
    run (nullptr);
    thread.join();
}

void HostAudioThread::run (std::function<void()> job)
{
    std::unique_lock<std::mutex> guard (lock);
    pending = std::move (job);
    hasJob = true;
    changed.notify_all();
    changed.wait (guard, [this] { return ! hasJob; });
}

bool HostAudioThread::wasMappedAtStart (const juce::File& sharedObject) const
{
    const auto real = sharedObject.getLinkedTarget();

    // Read without the lock: the list is filled before the constructor returns and not changed
    // afterwards.
    for (const auto& object : mappedAtStart)
        if (object == real)
            return true;

    return false;
}

void HostAudioThread::serve()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        mappedAtStart = mappedObjects();
        begun = true;
        changed.notify_all();
    }

    for (;;)
    {
        std::unique_lock<std::mutex> guard (lock);
        changed.wait (guard, [this] { return hasJob; });
        const auto job = std::move (pending);
        guard.unlock();

        if (job != nullptr)
            job();

        guard.lock();
        // Cleared only after the job has returned, which is what lets run() promise that it is
        // done. The empty job is acknowledged too, before the loop ends, or the destructor would
        // wait in run() forever.
        hasJob = false;
        changed.notify_all();

        if (job == nullptr)
            return;
    }
}
