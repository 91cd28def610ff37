#pragma once

#include <atomic>
#include <utility>

/**
    Hands the newest of a series of values from writers to one reader without a lock:
    three slots, of which the reader owns one, the writer one and the third is in
    between. A write fills the writer's slot and swaps it with the middle one; a read
    swaps the middle slot in when a newer value waits there. The reader always sees a
    whole value, the newest one at the moment of its read, and never waits.

    Threads: publish from any thread but the reader's, one writer at a time (the
    caller serialises the writers); read from the reader's thread alone. Neither
    allocates or locks. A value that leaves the slots is destroyed by a writer, never
    by the reader, so the reader may hold values whose release must not happen on its
    thread.
*/
template <typename T>
class TripleBuffer
{
public:
    /** Writer: makes value the newest. The slot it gets back held a value that the
        reader no longer uses; it is emptied here, on the writer's thread. */
    void publish (T value)
    {
        slots[back] = std::move (value);
        back = middle.exchange (back | FRESH, std::memory_order_acq_rel) & INDEX;
        slots[back] = T {};
    }

    /** Reader: the newest value published (a default value before the first). The
        reference stays valid until this thread reads again. */
    const T& read() noexcept
    {
        if ((middle.load (std::memory_order_relaxed) & FRESH) != 0)
            front = middle.exchange (front, std::memory_order_acq_rel) & INDEX;

        return slots[front];
    }

private:
    static constexpr int INDEX = 3;
    static constexpr int FRESH = 4;

    T slots[3] {};
    int front = 0;                  ///< the reader's
    std::atomic<int> middle { 1 };  ///< the slot in between, with FRESH when it holds a value not read yet
    int back = 2;                   ///< the writers'
};
