#include "ProcessedSampleBuilder.h"

#include "Core.h"

#include <cerrno>
#include <ctime>
#include <unistd.h>

ProcessedSampleBuilder::ProcessedSampleBuilder (Core& owner)
    : juce::Thread (THREAD_NAME),
      core (owner)
{
    sem_init (&wakes, 0, 0);
}

ProcessedSampleBuilder::~ProcessedSampleBuilder()
{
    stop();
    sem_destroy (&wakes);
}

void ProcessedSampleBuilder::start()
{
    startThread (juce::Thread::Priority::low);
}

void ProcessedSampleBuilder::stop()
{
    // The thread sleeps on the semaphore, not on the event that stopThread signals:
    // the exit is asked for first, so that the post finds it asked.
    signalThreadShouldExit();
    wake();
    stopThread (-1);
}

void ProcessedSampleBuilder::wake() noexcept
{
    sem_post (&wakes);
}

void ProcessedSampleBuilder::run()
{
    systemThreadId.store (gettid());
    int backOff = FIRST_LOOK_MILLISECONDS;

    while (! threadShouldExit())
    {
        takePendingWakes();
        const bool holdsReplaced = serveThePads();

        if (threadShouldExit())
            break;

        // A wake may bring a replaced build that the next hit lets go of soon.
        const bool woken = waitForWake (holdsReplaced ? backOff : -1);
        backOff = woken ? FIRST_LOOK_MILLISECONDS : juce::jmin (backOff * 2, LAST_LOOK_MILLISECONDS);
    }
}

bool ProcessedSampleBuilder::serveThePads()
{
    bool holdsReplaced = false;

    for (auto& pad : core.pads)
    {
        if (pad->processedAheadWanted.exchange (false))
            pad->buildProcessedAhead();

        holdsReplaced = pad->releaseRetiredProcessedAhead() || holdsReplaced;
    }

    return holdsReplaced;
}

bool ProcessedSampleBuilder::waitForWake (int timeoutMilliseconds)
{
    timespec deadline {};

    if (timeoutMilliseconds >= 0)
    {
        clock_gettime (CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += timeoutMilliseconds / 1000;
        deadline.tv_nsec += (long) (timeoutMilliseconds % 1000) * 1000000L;

        if (deadline.tv_nsec >= 1000000000L)
        {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
    }

    // A handled signal interrupts the wait; the deadline stays where it was.
    for (;;)
    {
        const int result = timeoutMilliseconds >= 0 ? sem_clockwait (&wakes, CLOCK_MONOTONIC, &deadline)
                                                    : sem_wait (&wakes);

        if (result == 0)
            return true;

        if (errno != EINTR)
            return false;
    }
}

void ProcessedSampleBuilder::takePendingWakes() noexcept
{
    // A wake posted after this was taken comes after its wish flag was set, so the
    // look that follows sees the flag, or the next wake brings the thread back.
    while (sem_trywait (&wakes) == 0)
    {
    }
}
