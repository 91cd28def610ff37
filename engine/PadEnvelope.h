#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

/**
    A pad's four envelope points (sample start, fade in, fade out, sample end), each a
    fraction of the sample's length, published as one unit: a reader gets the points
    of one write, never some of one write and some of another.

    Two slots take turns. A writer fills the slot that readers are not sent to, stamps
    it with the next version and then publishes that version. A reader copies the slot
    of the newest version and keeps the copy if the slot still holds that version
    afterwards; otherwise a newer write reused the slot meanwhile, and it reads again.
    A reader never waits for a writer: it reads again only when a whole write was
    published during its copy, so a writer that stops half-way holds no reader up.

    Threads: load from any thread, lock-free and allocation-free (the audio thread
    reads it when it triggers the pad). store and set from any thread but the audio
    thread (the message thread in practice); writers take a lock of their own, which
    no reader takes.
*/
class PadEnvelope
{
public:
    using Points = std::array<float, 4>;

    /** The whole sample, unfaded: 0, 0, 0, 1. */
    PadEnvelope() noexcept;

    Points load() const noexcept;

    /** Replaces all four points in one write. */
    void store (const Points& points);

    /** Replaces one point and keeps the other three, in one write. */
    void set (int point, float value);

private:
    struct Slot
    {
        std::atomic<std::uint64_t> version;
        std::atomic<float> points[4];
    };

    void write (const Points& points);

    Slot slots[2];
    std::atomic<std::uint64_t> published { 0 };
    std::mutex writers;
};
