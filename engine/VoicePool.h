#pragma once

#include "Voice.h"

#include <array>
#include <cstdint>
#include <memory>

/**
    The live voices: a fixed pool of voice slots, with the slots in use listed in
    trigger order, and the mixing of one block.

    A block is made in two phases. First every trigger of the block is applied at its
    sample offset, in order (chokeGroup, fadeAll, spare and addSpare): a trigger only
    marks where something happens to a voice, its start, its first choke or its
    eviction. Then render mixes each voice once, from its start to the end of the
    block, switching to fading or to its eviction ramp where it was marked. Each output
    sample still gets its voices added in list order into a pair that started at +0,
    exactly as if the block were mixed one sample at a time.

    At the cap (MAX_SOUNDING voices that are not making room and can still be heard at
    the hit), the oldest of them makes room: it ramps linearly to zero over
    evictionLength samples (about 1 ms) and then ends, so that nothing clicks. Up to
    EVICTION_ROOM voices ramp out at once; a flood beyond that drops the oldest ramping
    voice at once. Voices that make room always come first in the list, so dropping one
    never disturbs the order of the sums: the oldest is mixed up to the drop there and
    then, as the first addend of every sample it plays in. A voice ends when its sample
    is used up, when its ramp ends, or when its fade has reached exactly zero (from then
    on it would add only zeros, which change no bit of a sum that started at +0).

    A voice that ended keeps its place until render, unless a hit needs it: when the
    list is at the cap or out of slots and a voice may have ended before the hit, every
    voice is mixed up to the hit, in list order, and those that ended leave there. So a
    voice that can no longer be heard never pushes out one that can, and what is heard
    does not depend on how the host cuts its blocks. Whether one may have ended is known
    from a bound kept per block, so a hit at the cap costs no walk through the list.

    Nothing here allocates, locks or frees: the slots are made at construction, a voice
    that ends lets go of its holds (the pads keep their samples until the message
    thread frees them), and the order is a list of slot numbers, compacted once per
    block.

    Threads: the audio thread alone, or any one thread while no audio callback runs
    (tests and tools that play blocks themselves).
*/
class VoicePool
{
public:
    static constexpr int MAX_SOUNDING = 256;
    static constexpr int EVICTION_ROOM = 128;
    static constexpr int CAPACITY = MAX_SOUNDING + EVICTION_ROOM;

    /** The output buses: 0 is "Master", 1 to 8 the other buses. */
    static constexpr int NUM_BUSES = 9;

    /** For each bus, the output pair of the block's buffer it is heard on (channels
        2p and 2p + 1), or -1 when it is heard nowhere. */
    using BusPairs = std::array<int, NUM_BUSES>;

    VoicePool();

    //==============================================================================
    // The list, oldest first

    int size() const noexcept                   { return count; }
    bool empty() const noexcept                 { return count == 0; }
    Voice& operator[] (int i) noexcept          { return slots[(size_t) order[(size_t) (first + i)]]; }
    const Voice& operator[] (int i) const noexcept { return slots[(size_t) order[(size_t) (first + i)]]; }
    Voice& back() noexcept                      { return (*this)[count - 1]; }

    /** Walks the list oldest first. */
    template <typename Pool, typename Value>
    class Iterator
    {
    public:
        Iterator (Pool& p, int i) noexcept : pool (&p), index (i) {}
        Value& operator*() const noexcept { return (*pool)[index]; }
        Iterator& operator++() noexcept { ++index; return *this; }
        bool operator!= (const Iterator& other) const noexcept { return index != other.index; }

    private:
        Pool* pool;
        int index;
    };

    Iterator<VoicePool, Voice> begin() noexcept                          { return { *this, 0 }; }
    Iterator<VoicePool, Voice> end() noexcept                            { return { *this, count }; }
    Iterator<const VoicePool, const Voice> begin() const noexcept        { return { *this, 0 }; }
    Iterator<const VoicePool, const Voice> end() const noexcept          { return { *this, count }; }

    /** Voices that are not making room, and those that are. Within a block, until
        render, the first also counts voices that have ended since its start. */
    int soundingCount() const noexcept          { return count - evicting; }
    int evictingCount() const noexcept          { return evicting; }

    /** Every voice goes at once. */
    void clear() noexcept;

    //==============================================================================
    // One block

    /** Where the block is mixed: pairChannels[2p] and [2p + 1] are the left and right
        channels of pair p, which the caller has cleared to +0. A voice whose bus is
        outside the table is routed like "Master"; one routed to -1 advances unheard.
        Until render, triggers may drop a voice, which mixes it into these channels. */
    void beginBlock (const BusPairs& pairOfBus, float* const* pairChannels) noexcept;

    /** The slot that the next voice is built in, before addSpare. Whatever is left in
        it without addSpare is released with releaseSpare. */
    Voice& spare() noexcept                     { return slots[(size_t) spareSlot]; }

    /** Lets go of what was built in the spare slot without adding it. */
    void releaseSpare() noexcept;

    /** Every voice of the group (1 to 4; 0 is none) that does not fade yet fades from
        offset on. */
    void chokeGroup (int group, int offset) noexcept;

    /** Every voice that does not fade yet fades from offset on. */
    void fadeAll (int offset) noexcept;

    /** The voice built in the spare slot starts at offset, as the newest. At the cap the
        oldest voice still heard at offset makes room, ramping out over evictionLength
        samples. Hits come in the order of their offsets. */
    void addSpare (int offset, int evictionLength) noexcept;

    /** Mixes every voice once up to numSamples, removes those that ended, and leaves
        the list ready for the next block. Outside a block (no beginBlock) nothing may
        have been triggered at an offset above 0. The block is made WINDOW samples at a
        time: first the processed samples of every voice that renders its own, their
        filters side by side (ProcessedSampleStream::renderTogether), then each voice
        mixed in list order; every output sample still gets its voices in list order.
        The caller has denormals flushed, as the audio callback has. */
    void render (int numSamples) noexcept;

    /** Samples of the block that are rendered and mixed at a time. */
    static constexpr int WINDOW = 64;

    //==============================================================================
    /** Up to length samples of one voice added into left and right (null when the
        voice is heard nowhere: it then only advances), all in the voice's present
        state: steady, fading (the fade first, then s = sample * gain * fadeGain,
        left += s * cos, right += s * sin) and, when evicting, ramping out. Returns how
        many samples it played; fewer than length only when the voice ended (its data,
        its ramp or its fade ran out). The pattern render mixes its own list with it. */
    static int mix (Voice& voice, float* left, float* right, int length, bool ramping) noexcept;

    /** True once the voice has nothing more to add. */
    static bool hasEnded (const Voice& voice) noexcept;

private:
    /** The voice mixed from where it stands up to upTo. With rendered, its own processed
        samples from renderedFrom on are taken from there instead of rendered here. */
    void renderVoice (Voice& voice, int upTo, const float* rendered = nullptr, int renderedFrom = 0) noexcept;

    /** Renders, for each voice that renders its own processed sample and plays in the
        window [from, to), what it plays there into its slot's row of scratch; the
        voices that play the whole window render together. */
    void renderWindow (int from, int to) noexcept;

    /** Where a voice's mixing stands in the block, and how much of the window up to
        upTo it plays at most (its processed sample may end first). */
    static int mixedUpTo (const Voice& voice) noexcept;
    static int playableUpTo (const Voice& voice, int upTo) noexcept;

    /** How many of length samples the voice plays from where it stands: no more than
        its processed sample has left, nor, while ramping, than its ramp. */
    static int playable (const Voice& voice, int length, bool ramping) noexcept;

    static int mixRendered (Voice& voice, const float* rendered, float* left, float* right, int length, bool ramping) noexcept;
    void release (int slot) noexcept;
    void appendToOrder (int slot) noexcept;
    void dropOldest (int offset) noexcept;
    void resetForNextBlock (Voice& voice) noexcept;
    void fadeFrom (Voice& voice, int offset) noexcept;

    /** The oldest voice not making room starts to make room at offset. */
    void evictOldestSounding (int offset, int evictionLength) noexcept;

    /** True when a voice may have ended before offset that, if it has, would change what
        the hit does: one that counts toward the cap while the list is at it, or any
        while no slot is free. */
    bool mayFindEndedVoice (int offset) noexcept;

    /** Every voice mixed up to offset in list order; those that have ended there leave. */
    void removeEndedBefore (int offset) noexcept;

    /** Where in the block the voice may first have ended: not before this sample. */
    int earliestEnd (const Voice& voice) noexcept;

    /** How many samples a fade from gain, at factor per sample, takes at least before
        its gain can be exactly zero (the callback flushes denormals to zero). */
    int fadeSamplesBeforeSilence (float gain, float factor) noexcept;

    /** The voice's earliest end taken into the block's bound for its kind. */
    void noteEarliestEnd (const Voice& voice) noexcept;
    void findEarliestEnds() noexcept;

    // One spare beyond CAPACITY, so that a voice is always built in place.
    std::unique_ptr<Voice[]> slots;
    std::array<std::uint16_t, CAPACITY + 1> order {}; ///< slots in trigger order: order[first .. first + count)
    std::array<std::uint16_t, CAPACITY + 1> freeSlots {};
    int first = 0;
    int count = 0;
    int evicting = 0;       ///< of the list's voices, those making room: always its first ones
    int numFree = 0;
    int spareSlot = 0;

    // For the block being made, while endsKnown: no voice not making room, nor one
    // making room, has ended before these samples. Found at the first hit that asks.
    bool endsKnown = false;
    int soundingEndsFrom = 0;
    int evictingEndsFrom = 0;

    // The last fade factor seen, and the fewest samples in which its fade halves, the
    // rounding of each step included.
    float halvingFactor = 0.0f;
    double samplesPerHalving = 0.0;

    const BusPairs* pairOfBus = nullptr;
    float* const* pairChannels = nullptr;

    // One row of WINDOW samples per slot, for the window being made, and whether the
    // slot's voice has its samples there.
    std::unique_ptr<float[]> scratch;
    std::array<bool, CAPACITY + 1> inScratch {};
};
