#pragma once

#include "Voice.h"

#include <atomic>
#include <cstdint>
#include <memory>

/**
    Hands triggers and stops from other threads to the audio thread, in order: a
    bounded queue of entries, each a voice made whole on the handing thread (the pad's
    sample and build ahead held, the settings read at the trigger) or a stop of every
    voice that sounds. The audio callback takes them all at the start of its next block.

    While no callback runs (a host that stopped calling it), entries must neither pile
    up nor sound as a burst when it calls again:
    - the queue holds CAPACITY entries; a trigger that finds it full is dropped, and
      the last place is kept for a stop, which is never lost (a stop that finds the
      queue full follows another stop, and is the same);
    - a trigger that waited longer than the limit the taker names is dropped when it
      is taken; a stop is applied however long it waited.

    Threads: the hand* operations from any threads but the audio thread, several at
    once, so that a stop needs no lock that a trigger holds; take on the audio thread
    alone (or on one thread while no callback runs). Neither side allocates or waits
    for the other: a producer claims its place with a compare-and-swap, in the order
    the entries are taken, and publishes the entry by its own sequence number; the
    taker stops at the first entry still being written and finds it, and everything
    after it, at its next block. setClock before either side runs.
*/
class TriggerHandOver
{
public:
    static constexpr int CAPACITY = 256;

    /** Microseconds on a steady clock. */
    using Clock = std::int64_t (*)() noexcept;

    static std::int64_t steadyMicroseconds() noexcept;

    struct Entry
    {
        bool stop = false;          ///< a stop of every voice, or else a trigger
        std::int64_t stamp = 0;     ///< when it was handed over
        Voice voice;                ///< the trigger's voice; one of length 0 only chokes
    };

    TriggerHandOver();

    /** Producer: the voice is moved in; false when the queue was full and it was dropped. */
    bool handOverTrigger (Voice&& voice) noexcept;

    /** Producer: every voice sounding when this is taken starts to fade. */
    void handOverStop() noexcept;

    /** Consumer: applies every waiting entry in order with apply (Entry&, bool stale),
        where stale is true for a trigger that waited longer than maxWaitMicroseconds;
        the entry's voice may be moved out, and whatever apply leaves in it is released
        here. Reads the clock only when something waits. */
    template <typename Apply>
    void take (std::int64_t maxWaitMicroseconds, Apply&& apply) noexcept
    {
        auto next = taken.load (std::memory_order_relaxed);

        if (! isPublished (next))
            return;

        const auto now = clock.load (std::memory_order_relaxed)();

        for (; isPublished (next); ++next)
        {
            auto& entry = slotOf (next).entry;
            apply (entry, ! entry.stop && now - entry.stamp > maxWaitMicroseconds);
            entry.voice = Voice {};
        }

        taken.store (next, std::memory_order_release);
    }

    /** Entries waiting; exact when neither side runs. Any thread. */
    int waiting() const noexcept;

    /** The clock that stamps and ages the entries (tests put in one of their own). */
    void setClock (Clock newClock) noexcept { clock.store (newClock, std::memory_order_relaxed); }

private:
    struct Slot
    {
        Entry entry;
        std::atomic<std::uint32_t> published { 0 };   ///< the number of its entry plus 1, once written
    };

    /** Claims the next place while fewer than limit entries wait; false when none is left. */
    bool claim (int limit, std::uint32_t& number) noexcept;
    void publish (std::uint32_t number, bool stop) noexcept;

    Slot& slotOf (std::uint32_t number) noexcept { return slots[(size_t) (number % CAPACITY)]; }

    bool isPublished (std::uint32_t number) noexcept
    {
        return slotOf (number).published.load (std::memory_order_acquire) == number + 1;
    }

    std::unique_ptr<Slot[]> slots;
    std::atomic<std::uint32_t> claimed { 0 };  ///< entries claimed by the producers
    std::atomic<std::uint32_t> taken { 0 };    ///< entries the consumer is done with
    std::atomic<Clock> clock { &steadyMicroseconds };
};
