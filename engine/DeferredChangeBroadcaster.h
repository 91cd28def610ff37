#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

/**
    A change broadcaster for engine objects that also change where no message may be
    posted: inside the audio callback, or on a host's thread. announceChange posts the
    change message at once where that is safe and otherwise only counts the change;
    sendPendingChange sends one message for what was counted.

    Threads: announceChange from any thread, allocation-free where it counts;
    sendPendingChange on the message thread (Core::announcePendingChanges, from the
    editor's 16 ms tick).
*/
class DeferredChangeBroadcaster : public juce::ChangeBroadcaster
{
public:
    /** Tells the viewers that this changed: the change message is posted at once on the
        message thread, and on ownThread when that is the calling thread (a worker of the
        object's own, which may post), but never inside the audio callback; anywhere else
        the change is counted. The audio callback only counts, and no caller asks the
        framework for its current thread object (a lock and, once per thread, an
        allocation): the own thread is told by its id. */
    void announceChange (const juce::Thread* ownThread = nullptr);

    /** Only counts the change, on any thread: for a caller that holds a lock under
        which nothing may be posted. */
    void countChange() noexcept { pendingChanges.fetch_add (1); }

    /** Message thread: one change message for the changes counted since the last call,
        none when there were none. */
    void sendPendingChange();

private:
    std::atomic<unsigned int> pendingChanges { 0 };
};
