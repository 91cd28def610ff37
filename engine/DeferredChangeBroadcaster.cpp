/*
 * Sends a change message directly or counts the change atomically, to be drained later as one
 * message.
 */
#include "DeferredChangeBroadcaster.h"

#include "Core.h"

void DeferredChangeBroadcaster::announceChange (const juce::Thread* ownThread)
{
    const bool mayPost = ! Core::isInAudioCallback()
                      && (juce::MessageManager::existsAndIsCurrentThread()
                          || (ownThread != nullptr && juce::Thread::getCurrentThread() == ownThread));

    if (mayPost)
        sendChangeMessage();
    else
        pendingChanges.fetch_add (1);
}

void DeferredChangeBroadcaster::sendPendingChange()
{
    // Reading and zeroing in one atomic step keeps a concurrent increment from being lost.
    if (pendingChanges.exchange (0) != 0)
        sendChangeMessage();
}
