#include "TriggerHandOver.h"

#include <chrono>

std::int64_t TriggerHandOver::steadyMicroseconds() noexcept
{
    return std::chrono::duration_cast<std::chrono::microseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

TriggerHandOver::TriggerHandOver()
    : slots (std::make_unique<Slot[]> ((size_t) CAPACITY))
{
    static_assert ((std::uint64_t (1) << 32) % CAPACITY == 0, "the counters wrap onto the same entry");
}

int TriggerHandOver::waiting() const noexcept
{
    const auto done = taken.load (std::memory_order_acquire);
    return (int) (claimed.load (std::memory_order_acquire) - done);
}

bool TriggerHandOver::handOverTrigger (Voice&& voice) noexcept
{
    // The last place is the stop's.
    std::uint32_t number;

    if (! claim (CAPACITY - 1, number))
        return false;

    slotOf (number).entry.voice = std::move (voice);
    publish (number, false);
    return true;
}

void TriggerHandOver::handOverStop() noexcept
{
    // Only a stop takes the last place, so a full queue already ends with one.
    std::uint32_t number;

    if (claim (CAPACITY, number))
        publish (number, true);
}

bool TriggerHandOver::claim (int limit, std::uint32_t& number) noexcept
{
    for (;;)
    {
        // taken first: the consumer passed only entries claimed before, so that the
        // difference never wraps. Acquire: the consumer emptied the places it passed.
        const auto done = taken.load (std::memory_order_acquire);
        auto next = claimed.load (std::memory_order_relaxed);

        if ((int) (next - done) >= limit)
            return false;

        if (claimed.compare_exchange_weak (next, next + 1, std::memory_order_relaxed))
        {
            number = next;
            return true;
        }
    }
}

void TriggerHandOver::publish (std::uint32_t number, bool stop) noexcept
{
    auto& slot = slotOf (number);
    slot.entry.stop = stop;
    slot.entry.stamp = clock.load (std::memory_order_relaxed)();
    slot.published.store (number + 1, std::memory_order_release);
}
