#include "DeferredChangeBroadcaster.h"

#include "Core.h"

namespace
{
    /** True on the thread's own run. Compares thread ids, which costs a load: the
        framework's getCurrentThread() takes a spin lock, and allocates on its first
        call on a thread, which may be a host's audio thread. A thread that is not
        running has no id, so it matches no caller. */
    bool isCalledFrom (const juce::Thread* thread) noexcept
    {
        return thread != nullptr && thread->getThreadId() == juce::Thread::getCurrentThreadId();
    }
}

void DeferredChangeBroadcaster::announceChange (const juce::Thread* ownThread)
{
    const bool mayPost = ! Core::isInAudioCallback()
                      && (juce::MessageManager::existsAndIsCurrentThread() || isCalledFrom (ownThread));

    if (mayPost)
        sendChangeMessage();
    else
        countChange();
}

void DeferredChangeBroadcaster::sendPendingChange()
{
    // Reading and zeroing in one atomic step keeps a concurrent increment from being lost.
    if (pendingChanges.exchange (0) != 0)
        sendChangeMessage();
}
