#include "TriggerHandOver.h"

#include <chrono>

std::int64_t TriggerHandOver::steadyMicroseconds() noexcept
{
    return std::chrono::duration_cast<std::chrono::microseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

TriggerHandOver::TriggerHandOver()
    : entries (std::make_unique<Entry[]> ((size_t) CAPACITY))
{
    static_assert ((std::uint64_t (1) << 32) % CAPACITY == 0, "the counters wrap onto the same entry");
}

int TriggerHandOver::waiting() const noexcept
{
    return (int) (handed.load (std::memory_order_acquire) - taken.load (std::memory_order_acquire));
}

bool TriggerHandOver::handOverTrigger (Voice&& voice) noexcept
{
    // The last place is the stop's.
    if (waiting() >= CAPACITY - 1)
        return false;

    auto& entry = nextFree (false);
    entry.voice = std::move (voice);
    handed.store (handed.load (std::memory_order_relaxed) + 1, std::memory_order_release);
    return true;
}

void TriggerHandOver::handOverStop() noexcept
{
    // Only a stop takes the last place, so a full queue already ends with one.
    if (waiting() >= CAPACITY)
        return;

    nextFree (true);
    handed.store (handed.load (std::memory_order_relaxed) + 1, std::memory_order_release);
}

TriggerHandOver::Entry& TriggerHandOver::nextFree (bool stop) noexcept
{
    // The consumer emptied this entry before it moved taken past it.
    auto& entry = entries[(size_t) (handed.load (std::memory_order_relaxed) % CAPACITY)];
    entry.stop = stop;
    entry.stamp = clock.load (std::memory_order_relaxed)();
    return entry;
}
