/*
 * A low-priority loop that goes round the pads, building where a wish is set and freeing replaced
 * builds, then sleeps.
 */
#include "ProcessedSampleBuilder.h"

#include "Core.h"

ProcessedSampleBuilder::ProcessedSampleBuilder (Core& owner)
    : juce::Thread ("processed samples"),
      core (owner)
{
}

ProcessedSampleBuilder::~ProcessedSampleBuilder()
{
    stop();
}

void ProcessedSampleBuilder::start()
{
    startThread (juce::Thread::Priority::low);
}

void ProcessedSampleBuilder::stop()
{
    stopThread (-1);
}

void ProcessedSampleBuilder::run()
{
    while (! threadShouldExit())
    {
        for (auto& pad : core.pads)
        {
            // The exchange clears the wish before the build starts, so one set during it survives
            // for the next round.
            if (pad->processedAheadWanted.exchange (false))
                pad->buildProcessedAhead();

            pad->releaseRetiredProcessedAhead();
        }

        wait (INTERVAL_MILLISECONDS);
    }
}
