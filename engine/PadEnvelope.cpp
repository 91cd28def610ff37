#include "PadEnvelope.h"

namespace
{
    /** The version of a slot while a writer fills it: never published. */
    constexpr std::uint64_t BEING_WRITTEN = ~(std::uint64_t) 0;

    constexpr PadEnvelope::Points WHOLE_SAMPLE { 0.0f, 0.0f, 0.0f, 1.0f };
}

PadEnvelope::PadEnvelope() noexcept
{
    for (size_t s = 0; s < 2; ++s)
    {
        slots[s].version.store (s == 0 ? 0 : BEING_WRITTEN, std::memory_order_relaxed);

        for (size_t i = 0; i < 4; ++i)
            slots[s].points[i].store (WHOLE_SAMPLE[i], std::memory_order_relaxed);
    }
}

PadEnvelope::Points PadEnvelope::load() const noexcept
{
    for (;;)
    {
        const auto version = published.load (std::memory_order_acquire);
        const auto& slot = slots[version % 2];
        Points points;

        for (size_t i = 0; i < 4; ++i)
            points[i] = slot.points[i].load (std::memory_order_relaxed);

        // Any point of a later write into this slot makes the version read below that
        // write's, or its mark, not the one the copy started from.
        std::atomic_thread_fence (std::memory_order_acquire);

        if (slot.version.load (std::memory_order_relaxed) == version)
            return points;
    }
}

void PadEnvelope::store (const Points& points)
{
    std::lock_guard<std::mutex> guard (writers);
    write (points);
}

void PadEnvelope::set (int point, float value)
{
    std::lock_guard<std::mutex> guard (writers);
    auto points = load();
    points[(size_t) point] = value;
    write (points);
}

void PadEnvelope::write (const Points& points)
{
    // Only writers change the version, one at a time.
    const auto next = published.load (std::memory_order_relaxed) + 1;
    auto& slot = slots[next % 2];

    slot.version.store (BEING_WRITTEN, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    for (size_t i = 0; i < 4; ++i)
        slot.points[i].store (points[i], std::memory_order_relaxed);

    slot.version.store (next, std::memory_order_release);
    published.store (next, std::memory_order_release);
}
