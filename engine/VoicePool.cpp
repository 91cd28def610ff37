#include "VoicePool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
    /** The samples of one span added into l and r (null: unheard) in one state of the
        voice, with the mixer's arithmetic: the fade first, then
        s = sample * gain * fadeGain (times the ramp while making room), l += s * cos,
        r += s * sin. */
    inline void addSamples (Voice& voice, const float* samples, float* l, float* r, int n, bool ramping) noexcept
    {
        const float gain = voice.gain;
        const float leftGain = voice.leftGain;
        const float rightGain = voice.rightGain;

        if (ramping)
        {
            const bool fading = voice.fadingOut;
            float fadeGain = voice.fadeGain;
            const float fadeFactor = voice.fadeFactor;
            int remaining = voice.evictRemaining;
            const float step = voice.evictStep;

            for (int k = 0; k < n; ++k)
            {
                if (fading)
                    fadeGain *= fadeFactor;

                // Counted down in whole samples, so that the last one is exactly 0.
                --remaining;
                const float ramp = (float) remaining * step;

                if (l != nullptr)
                {
                    const float s = samples[k] * gain * fadeGain * ramp;
                    l[k] += s * leftGain;
                    r[k] += s * rightGain;
                }
            }

            voice.fadeGain = fadeGain;
            voice.evictRemaining = remaining;
        }
        else if (voice.fadingOut)
        {
            float fadeGain = voice.fadeGain;
            const float fadeFactor = voice.fadeFactor;

            for (int k = 0; k < n; ++k)
            {
                fadeGain *= fadeFactor;

                if (l != nullptr)
                {
                    const float s = samples[k] * gain * fadeGain;
                    l[k] += s * leftGain;
                    r[k] += s * rightGain;
                }
            }

            voice.fadeGain = fadeGain;
        }
        else if (l != nullptr)
        {
            // The fade gain stays as it is while the voice is not fading.
            const float fadeGain = voice.fadeGain;

            for (int k = 0; k < n; ++k)
            {
                const float s = samples[k] * gain * fadeGain;
                l[k] += s * leftGain;
                r[k] += s * rightGain;
            }
        }

        voice.position += n;
    }
}

VoicePool::VoicePool()
    : slots (std::make_unique<Voice[]> ((size_t) CAPACITY + 1)),
      scratch (std::make_unique<float[]> ((size_t) (CAPACITY + 1) * (size_t) WINDOW))
{
    // Slot 0 is the first spare; the others wait on the free list.
    for (int slot = CAPACITY; slot >= 1; --slot)
        freeSlots[(size_t) numFree++] = (std::uint16_t) slot;
}

//==============================================================================
int VoicePool::playable (const Voice& voice, int length, bool ramping) noexcept
{
    const int total = std::min (length, voice.length - voice.position);
    return std::max (0, ramping ? std::min (total, voice.evictRemaining) : total);
}

int VoicePool::mix (Voice& voice, float* left, float* right, int length, bool ramping) noexcept
{
    const int total = playable (voice, length, ramping);

    if (total == 0)
        return 0;

    if (voice.built != nullptr)
    {
        addSamples (voice, voice.built->samples.getReadPointer (0) + voice.position, left, right, total, ramping);
        return total;
    }

    // The processed sample is rendered a chunk at a time, as it is played.
    constexpr int CHUNK = 256;
    float rendered[CHUNK];
    int done = 0;

    while (done < total)
    {
        const int n = std::min (total - done, CHUNK);
        voice.sound.render (rendered, n);
        addSamples (voice, rendered, left != nullptr ? left + done : nullptr, right != nullptr ? right + done : nullptr, n, ramping);
        done += n;

        // From here on the voice adds only zeros.
        if (voice.fadingOut && voice.fadeGain == 0.0f)
            break;
    }

    return done;
}

int VoicePool::mixRendered (Voice& voice, const float* rendered, float* left, float* right, int length, bool ramping) noexcept
{
    // Past a fade that reached zero the voice adds only zeros, which change no sum.
    const int total = playable (voice, length, ramping);
    addSamples (voice, rendered, left, right, total, ramping);
    return total;
}

bool VoicePool::hasEnded (const Voice& voice) noexcept
{
    return voice.position >= voice.length
        || (voice.fadingOut && voice.fadeGain == 0.0f)
        || (voice.evicting && voice.evictRemaining <= 0);
}

//==============================================================================
void VoicePool::clear() noexcept
{
    for (int i = 0; i < count; ++i)
        release (order[(size_t) (first + i)]);

    first = 0;
    count = 0;
    evicting = 0;
    endsKnown = false;
}

void VoicePool::beginBlock (const BusPairs& pairs, float* const* channels) noexcept
{
    pairOfBus = &pairs;
    pairChannels = channels;
}

void VoicePool::releaseSpare() noexcept
{
    slots[(size_t) spareSlot] = Voice {};
}

void VoicePool::chokeGroup (int group, int offset) noexcept
{
    if (group < 1)
        return;

    for (int i = 0; i < count; ++i)
    {
        auto& voice = (*this)[i];

        if (voice.chokeGroup == group)
            fadeFrom (voice, offset);
    }
}

void VoicePool::fadeAll (int offset) noexcept
{
    for (int i = 0; i < count; ++i)
        fadeFrom ((*this)[i], offset);
}

void VoicePool::fadeFrom (Voice& voice, int offset) noexcept
{
    // Only the first choke counts. One where the voice's mixing stands (its start, or
    // the start of the block) fades it from its next sample on.
    if (voice.fadingOut || voice.chokeAt != Voice::NONE)
        return;

    if (offset <= std::max (voice.blockStart, voice.renderedTo))
        voice.fadingOut = true;
    else
        voice.chokeAt = offset;

    noteEarliestEnd (voice);
}

void VoicePool::addSpare (int offset, int evictionLength) noexcept
{
    auto& voice = spare();
    voice.blockStart = offset;
    voice.renderedTo = offset;
    voice.chokeAt = Voice::NONE;
    voice.evicting = false;
    voice.evictAt = Voice::NONE;
    voice.evictRemaining = 0;

    // A voice that can no longer be heard neither counts toward the cap nor holds a slot.
    if (mayFindEndedVoice (offset))
        removeEndedBefore (offset);

    if (soundingCount() >= MAX_SOUNDING)
        evictOldestSounding (offset, evictionLength);

    appendToOrder (spareSlot);
    noteEarliestEnd (voice);

    // Beyond the room for voices that make room, the oldest of them goes at once.
    if (numFree == 0)
        dropOldest (offset);

    spareSlot = freeSlots[(size_t) --numFree];
}

void VoicePool::evictOldestSounding (int offset, int evictionLength) noexcept
{
    // Those already making room come first. No voice behind them has ended by offset, or
    // it would have left just now, so the first of the others still sounds.
    auto& oldest = (*this)[evicting];
    oldest.evicting = true;
    oldest.evictAt = offset;
    oldest.evictRemaining = std::max (1, evictionLength);
    oldest.evictStep = 1.0f / (float) oldest.evictRemaining;
    ++evicting;
    noteEarliestEnd (oldest);
}

bool VoicePool::mayFindEndedVoice (int offset) noexcept
{
    const bool atTheCap = soundingCount() >= MAX_SOUNDING;

    if (! atTheCap && numFree > 0)
        return false;

    if (! endsKnown)
        findEarliestEnds();

    return (atTheCap && offset >= soundingEndsFrom)
        || (numFree == 0 && offset >= std::min (soundingEndsFrom, evictingEndsFrom));
}

void VoicePool::removeEndedBefore (int offset) noexcept
{
    // Every voice is mixed up to the hit in list order, so each sample before it still
    // gets its voices in that order; one that ended there adds nothing after it.
    int kept = 0;
    int keptEvicting = 0;
    soundingEndsFrom = Voice::NONE;
    evictingEndsFrom = Voice::NONE;
    endsKnown = true;

    for (int i = 0; i < count; ++i)
    {
        const auto slot = order[(size_t) (first + i)];
        auto& voice = slots[slot];
        renderVoice (voice, offset);

        if (hasEnded (voice))
        {
            release (slot);
            continue;
        }

        // Removing only shrinks the order: those making room stay the first ones.
        keptEvicting += voice.evicting ? 1 : 0;
        order[(size_t) (first + kept++)] = slot;
        noteEarliestEnd (voice);
    }

    count = kept;
    evicting = keptEvicting;
}

int VoicePool::earliestEnd (const Voice& voice) noexcept
{
    const int from = mixedUpTo (voice);

    if (hasEnded (voice))
        return from;

    std::int64_t end = (std::int64_t) from + (voice.length - voice.position);

    if (voice.evicting)
        end = std::min (end, (std::int64_t) std::max (from, voice.evictAt) + voice.evictRemaining);

    const int fadeStart = voice.fadingOut ? from : voice.chokeAt;

    if (fadeStart != Voice::NONE)
        end = std::min (end, (std::int64_t) fadeStart + fadeSamplesBeforeSilence (voice.fadeGain, voice.fadeFactor));

    return (int) std::min (end, (std::int64_t) Voice::NONE);
}

int VoicePool::fadeSamplesBeforeSilence (float gain, float factor) noexcept
{
    if (! (gain > 0.0f) || ! (factor > 0.0f))
        return 0;

    if (factor >= 1.0f)
        return Voice::NONE;

    // Each step rounds to the nearest float, at most 2^-24 below the exact product, and
    // only a product below the smallest normal float, 2^-126, is flushed to zero. So from
    // a gain of at least 2^e, the gain stays above zero for (126 + e) halvings at the
    // fastest decay that the rounding allows. One sample less keeps clear of the bound.
    if (factor != halvingFactor)
    {
        halvingFactor = factor;
        samplesPerHalving = std::log (2.0) / (-std::log ((double) factor) - std::log1p (-std::ldexp (1.0, -24)));
    }

    const double samples = (126.0 + std::ilogb (gain)) * samplesPerHalving - 1.0;
    return samples < 0.0 ? 0 : (int) std::min (samples, (double) Voice::NONE / 2);
}

void VoicePool::noteEarliestEnd (const Voice& voice) noexcept
{
    if (! endsKnown)
        return;

    auto& bound = voice.evicting ? evictingEndsFrom : soundingEndsFrom;
    bound = std::min (bound, earliestEnd (voice));
}

void VoicePool::findEarliestEnds() noexcept
{
    soundingEndsFrom = Voice::NONE;
    evictingEndsFrom = Voice::NONE;
    endsKnown = true;

    for (const auto& voice : *this)
        noteEarliestEnd (voice);
}

void VoicePool::render (int numSamples) noexcept
{
    for (int from = 0; from < numSamples; from += WINDOW)
    {
        const int to = std::min (numSamples, from + WINDOW);
        renderWindow (from, to);

        for (int i = 0; i < count; ++i)
        {
            const auto slot = order[(size_t) (first + i)];

            if (inScratch[slot])
                renderVoice (slots[slot], to, scratch.get() + (size_t) slot * WINDOW, std::max (from, mixedUpTo (slots[slot])));
            else
                renderVoice (slots[slot], to);

            inScratch[slot] = false;
        }
    }

    // The order only shrinks: those making room stay the first ones.
    int kept = 0;
    int keptEvicting = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto slot = order[(size_t) (first + i)];
        auto& voice = slots[slot];

        if (hasEnded (voice))
        {
            release (slot);
            continue;
        }

        resetForNextBlock (voice);
        keptEvicting += voice.evicting ? 1 : 0;
        order[(size_t) kept++] = slot;
    }

    first = 0;
    count = kept;
    evicting = keptEvicting;
    endsKnown = false;
    pairOfBus = nullptr;
    pairChannels = nullptr;
}

//==============================================================================
int VoicePool::mixedUpTo (const Voice& voice) noexcept
{
    return std::max (voice.blockStart, voice.renderedTo);
}

int VoicePool::playableUpTo (const Voice& voice, int upTo) noexcept
{
    const int from = mixedUpTo (voice);
    return from + std::max (0, std::min (upTo - from, voice.length - voice.position));
}

void VoicePool::renderWindow (int from, int to) noexcept
{
    // Rendered here: what each voice that renders its own sample plays in the window.
    // One that ends inside it (a ramp or a fade that runs out) may get samples it never
    // plays; it leaves at the end of the block, so nothing renders for it again.
    ProcessedSampleStream* together[CAPACITY];
    float* destinations[CAPACITY];
    int numTogether = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto slot = order[(size_t) (first + i)];
        auto& voice = slots[slot];

        if (voice.built != nullptr || hasEnded (voice))
            continue;

        const int start = std::max (from, mixedUpTo (voice));
        const int n = playableUpTo (voice, to) - start;

        if (n <= 0)
            continue;

        float* row = scratch.get() + (size_t) slot * WINDOW;
        inScratch[slot] = true;

        if (n == to - from)
        {
            together[numTogether] = &voice.sound;
            destinations[numTogether++] = row;
        }
        else
        {
            voice.sound.render (row, n);
        }
    }

    ProcessedSampleStream::renderTogether (together, destinations, numTogether, to - from);
}

void VoicePool::renderVoice (Voice& voice, int upTo, const float* rendered, int renderedFrom) noexcept
{
    int from = mixedUpTo (voice);

    while (from < upTo && ! hasEnded (voice))
    {
        if (! voice.fadingOut && voice.chokeAt <= from)
            voice.fadingOut = true;

        const bool ramping = voice.evicting && voice.evictAt <= from;
        int next = upTo;

        if (! voice.fadingOut)
            next = std::min (next, voice.chokeAt);

        if (voice.evicting && ! ramping)
            next = std::min (next, voice.evictAt);

        const int bus = voice.bus >= 0 && voice.bus < NUM_BUSES ? voice.bus : 0;
        const int pair = pairOfBus != nullptr ? (*pairOfBus)[(size_t) bus] : -1;
        float* left = pair >= 0 ? pairChannels[2 * pair] + from : nullptr;
        float* right = pair >= 0 ? pairChannels[2 * pair + 1] + from : nullptr;

        const int played = rendered != nullptr ? mixRendered (voice, rendered + (from - renderedFrom), left, right, next - from, ramping)
                                               : mix (voice, left, right, next - from, ramping);

        if (played < next - from)
            break;

        from = next;
    }

    voice.renderedTo = std::max (voice.renderedTo, upTo);
}

void VoicePool::release (int slot) noexcept
{
    // The pads still hold what the voice held, so this frees nothing.
    slots[(size_t) slot] = Voice {};
    freeSlots[(size_t) numFree++] = (std::uint16_t) slot;
}

void VoicePool::appendToOrder (int slot) noexcept
{
    if (first + count == (int) order.size())
    {
        std::memmove (order.data(), order.data() + first, (size_t) count * sizeof (order[0]));
        first = 0;
    }

    order[(size_t) (first + count++)] = (std::uint16_t) slot;
}

void VoicePool::dropOldest (int offset) noexcept
{
    // The oldest voice is the first addend of every sample it plays in: mixed now, up
    // to where it goes, it adds exactly what it would have added in the block's pass.
    const auto slot = order[(size_t) first];
    auto& voice = slots[slot];
    renderVoice (voice, offset);

    if (voice.evicting)
        --evicting;

    release (slot);
    ++first;
    --count;
}

void VoicePool::resetForNextBlock (Voice& voice) noexcept
{
    if (voice.chokeAt != Voice::NONE)
        voice.fadingOut = true;

    voice.blockStart = 0;
    voice.renderedTo = 0;
    voice.chokeAt = Voice::NONE;
    voice.evictAt = voice.evicting ? 0 : Voice::NONE;
}
