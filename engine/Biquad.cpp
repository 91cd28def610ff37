/*
 * Runs second-order filter sections over float buffers in place, with up to two sections in series
 * per channel. A section is loaded by begin and then carries its two state values from one
 * processing call to the next, so a sound can be filtered block by block. For several channels,
 * processSideBySide splits them into groups; each group's coefficients and states are gathered
 * into vectors, stepped together and the states handed back. The scalar and vector routes perform
 * the same operations in the same order, so a channel's result does not depend on how it was
 * grouped.
 */
#include "Biquad.h"

#include "CpuFeatures.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
 #include <immintrin.h>
 // Where this stays undefined, the #if tests below read it as 0 and only the scalar route is
 // built.
 #define VELMORA_BIQUAD_SSE 1
#endif

#if VELMORA_BIQUAD_SSE && (defined(__GNUC__) || defined(__clang__))
 // Needs only a compiler that knows the target attribute, not a build for AVX: the wide functions
 // alone are compiled for it and are chosen at run time.
 #define VELMORA_BIQUAD_AVX 1
#endif

// Each expression below is one of the framework's roundings, taken in its order, so the
// compiler must neither fuse nor regroup them: this file is built with -ffp-contract=off.

void Biquad::begin (const std::array<float, 6>& c) noexcept
{
    // The order of c is b0, b1, b2, a0, a1, a2, and everything is scaled so that a0 becomes 1. For
    // {2, 0, 0, 2, -1, 0} the inverse is 0.5, giving b0 = 1 and a1 = -0.5, so the input 1, 0, 0
    // comes out as 1, 0.5, 0.25. An a0 of zero makes every coefficient zero, and the section then
    // outputs silence instead of infinities. Dividing each value by a0 directly could round
    // differently.
    const float a0Inverse = c[3] != 0.0f ? 1.0f / c[3] : 0.0f;
    b0 = c[0] * a0Inverse;
    b1 = c[1] * a0Inverse;
    b2 = c[2] * a0Inverse;
    a1 = c[4] * a0Inverse;
    a2 = c[5] * a0Inverse;
    // Clearing the states makes the next sample the first of a new sound; calling begin in the
    // middle of one would drop the filter's tail.
    state1 = 0.0f;
    state2 = 0.0f;
}

void Biquad::process (float* samples, int numSamples) noexcept
{
    // The states live in locals during the loop because samples could alias the float members,
    // which would force a reload and store for every sample.
    float s1 = state1, s2 = state2;

    for (int i = 0; i < numSamples; ++i)
    {
        const float input = samples[i];
        const float output = (input * b0) + s1;
        samples[i] = output;
        // s1 must be updated before s2, since it takes the s2 left by the previous sample.
        s1 = (input * b1) - (output * a1) + s2;
        s2 = (input * b2) - (output * a2);
    }

    state1 = s1;
    state2 = s2;
}

void Biquad::processInSeries (Biquad& first, Biquad& second, float* samples, int numSamples) noexcept
{
    // In one loop the second section's sample overlaps the first one's next.
    float s1 = first.state1, s2 = first.state2;
    // The t values are the second section's states. The two sections must be distinct objects, or
    // the write-back at the end would leave one set of states over the other.
    float t1 = second.state1, t2 = second.state2;

    for (int i = 0; i < numSamples; ++i)
    {
        const float input = samples[i];
        const float middle = (input * first.b0) + s1;
        s1 = (input * first.b1) - (middle * first.a1) + s2;
        s2 = (input * first.b2) - (middle * first.a2);

        // The second section takes the first one's output for the same sample, so the result
        // equals running process with first over the whole buffer and then with second.
        const float output = (middle * second.b0) + t1;
        t1 = (middle * second.b1) - (output * second.a1) + t2;
        t2 = (middle * second.b2) - (output * second.a2);
        samples[i] = output;
    }

    first.state1 = s1;
    first.state2 = s2;
    second.state1 = t1;
    second.state2 = t2;
}

void Biquad::processChannel (const Channel& channel, int numSamples) noexcept
{
    // Either section may be null and is then skipped; with both null the samples stay as they are.
    if (channel.first != nullptr && channel.second != nullptr)
        processInSeries (*channel.first, *channel.second, channel.samples, numSamples);
    else if (channel.first != nullptr)
        channel.first->process (channel.samples, numSamples);
    else if (channel.second != nullptr)
        channel.second->process (channel.samples, numSamples);
}

//==============================================================================
#if VELMORA_BIQUAD_SSE
namespace
{
    /** Both sections of every lane, as vectors of the lanes' coefficients and states;
        a lane whose section is left out passes its samples through that section. */
    template <std::size_t LANES>
    struct Lanes
    {
        static constexpr int WIDTH = (int) LANES;

        // Everything starts at zero, so an unused lane or a missing section has harmless
        // coefficients and a clear mask. The alignment is the vector's own size: 16 bytes for four
        // lanes, 32 for eight.
        alignas (LANES * 4) float values[2][7][LANES] {};   // b0, b1, b2, a1, a2, state1, state2
        alignas (LANES * 4) unsigned on[2][LANES] {};       // all bits set where the section runs
        // One vector's worth is enough, because row never advances within it. All unused lanes
        // share it, and it stays zero since their clear masks pass the zeros straight through.
        float spare[LANES] {};                              // the samples of unused lanes
        float* samples[LANES] {};
        int used = 0;

        void gather (const Biquad::Channel* channels, int numChannels) noexcept
        {
            // numChannels must not exceed LANES: scatter later walks this many lanes without
            // checking again.
            used = numChannels;

            for (int lane = 0; lane < WIDTH; ++lane)
            {
                const Biquad::Channel* channel = lane < numChannels ? channels + lane : nullptr;
                // For an unused lane this points into the object itself, so a copied Lanes would
                // still refer to the original's spare.
                samples[lane] = channel != nullptr ? channel->samples : spare;

                for (int stage = 0; stage < 2; ++stage)
                {
                    const Biquad* section = channel == nullptr ? nullptr : stage == 0 ? channel->first : channel->second;

                    if (section == nullptr)
                        continue;

                    const float taken[7] = { section->b0, section->b1, section->b2, section->a1, section->a2, section->state1, section->state2 };

                    for (int k = 0; k < 7; ++k)
                        values[stage][k][lane] = taken[k];

                    // All 32 bits are needed by the and/andnot selection in the four-lane code;
                    // the eight-lane blend looks at the top bit only.
                    on[stage][lane] = ~0u;
                }
            }
        }

        void scatter (const Biquad::Channel* channels) const noexcept
        {
            for (int lane = 0; lane < used; ++lane)
            {
                Biquad* sections[2] = { channels[lane].first, channels[lane].second };

                for (int stage = 0; stage < 2; ++stage)
                {
                    if (sections[stage] != nullptr)
                    {
                        // Only the states go back, as the coefficients never change here. A
                        // section may appear in one lane only, otherwise the last lane's states
                        // would win.
                        sections[stage]->state1 = values[stage][5][lane];
                        sections[stage]->state2 = values[stage][6][lane];
                    }
                }
            }
        }

        float* row (int lane, int from) const noexcept { return lane < used ? samples[lane] + from : samples[lane]; }

        /** The lanes' coefficients, states and masks as vectors of WIDTH floats. Copies
            of plain memory: always inlined, they take the caller's instruction set. */
        template <typename Vector>
        [[gnu::always_inline]] void load (Vector (&c)[2][5], Vector (&s1)[2], Vector (&s2)[2], Vector (&mask)[2]) const noexcept
        {
            // Guards the raw copies below: a vector of another width would read past a row or
            // leave lanes unset.
            static_assert (sizeof (Vector) == sizeof (values[0][0]));

            for (int stage = 0; stage < 2; ++stage)
            {
                for (int k = 0; k < 5; ++k)
                    std::memcpy (&c[stage][k], values[stage][k], sizeof (Vector));

                std::memcpy (&s1[stage], values[stage][5], sizeof (Vector));
                std::memcpy (&s2[stage], values[stage][6], sizeof (Vector));
                std::memcpy (&mask[stage], on[stage], sizeof (Vector));
            }
        }

        /** Hands the lanes' states back to their sections. */
        template <typename Vector>
        [[gnu::always_inline]] void keep (const Vector (&s1)[2], const Vector (&s2)[2], const Biquad::Channel* channels) noexcept
        {
            for (int stage = 0; stage < 2; ++stage)
            {
                std::memcpy (values[stage][5], &s1[stage], sizeof (Vector));
                std::memcpy (values[stage][6], &s2[stage], sizeof (Vector));
            }

            scatter (channels);
        }
    };

    /** One section's step in every lane: the scalar process loop's operations. */
    template <typename Vector>
    [[gnu::always_inline]] inline void sectionStep (const Vector& input, Vector& output, const Vector* c, Vector& s1, Vector& s2) noexcept
    {
        // The vector c holds b0, b1, b2, a1, a2, so c[3] is a1. Output must not be the same
        // variable as input, which is still read after output is written.
        output = (input * c[0]) + s1;
        s1 = (input * c[1]) - (output * c[3]) + s2;
        s2 = (input * c[2]) - (output * c[4]);
    }

    void sideBySideSse (const Biquad::Channel* channels, int numChannels, int numSamples) noexcept
    {
        Lanes<4> lanes;
        lanes.gather (channels, numChannels);

        __m128 c[2][5], s1[2], s2[2], on[2];
        lanes.load (c, s1, s2, on);

        int n = 0;

        // Whole groups of four only: 10 samples take two passes here and leave two for the loop
        // below.
        for (; n + 4 <= numSamples; n += 4)
        {
            // Four samples of each lane, turned into four vectors of one sample per lane.
            __m128 v[4];

            for (int lane = 0; lane < 4; ++lane)
                v[lane] = _mm_loadu_ps (lanes.row (lane, n));

            _MM_TRANSPOSE4_PS (v[0], v[1], v[2], v[3]);

            // After the transpose v[0] holds the earliest sample of every lane, and the vectors
            // must be stepped in that order because each step uses the states left by the one
            // before.
            for (auto& x : v)
            {
                for (int stage = 0; stage < 2; ++stage)
                {
                    __m128 y;
                    sectionStep (x, y, c[stage], s1[stage], s2[stage]);
                    // Takes y where the section runs and keeps x bit for bit where it does not.
                    // The result feeds the second stage, which is why stage 0 comes first.
                    x = _mm_or_ps (_mm_and_ps (on[stage], y), _mm_andnot_ps (on[stage], x));
                }
            }

            // Transposing again undoes the first transpose, so each vector is once more four
            // consecutive samples of one lane.
            _MM_TRANSPOSE4_PS (v[0], v[1], v[2], v[3]);

            for (int lane = 0; lane < 4; ++lane)
                _mm_storeu_ps (lanes.row (lane, n), v[lane]);
        }

        // The last few samples one at a time, in the same lanes: handing the states back
        // to scalar code and on costs more than these steps.
        for (; n < numSamples; ++n)
        {
            __m128 x = _mm_setr_ps (*lanes.row (0, n), *lanes.row (1, n), *lanes.row (2, n), *lanes.row (3, n));

            for (int stage = 0; stage < 2; ++stage)
            {
                __m128 y;
                sectionStep (x, y, c[stage], s1[stage], s2[stage]);
                x = _mm_or_ps (_mm_and_ps (on[stage], y), _mm_andnot_ps (on[stage], x));
            }

            alignas (16) float out[4];
            _mm_store_ps (out, x);

            for (int lane = 0; lane < 4; ++lane)
                *lanes.row (lane, n) = out[lane];
        }

        lanes.keep (s1, s2, channels);
    }

#if VELMORA_BIQUAD_AVX
    [[gnu::target ("avx")]] inline void transposeEight (__m256* r) noexcept
    {
        // Unpack and shuffle work inside each 128-bit half. With rows a to h, t0 is a0 b0 a1 b1 |
        // a4 b4 a5 b5 and u0 is a0 b0 c0 d0 | a4 b4 c4 d4. The final permutes join halves: 0x20
        // takes the low ones, making r[0] a0 to h0, and 0x31 the high ones, making r[4] a4 to h4.
        const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
        const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
        const __m256 t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
        const __m256 t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);
        const __m256 u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0)), u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0)), u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0)), u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0)), u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));
        r[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
        r[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
        r[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
        r[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
        r[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
        r[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
        r[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
        r[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
    }

    /** Eight lanes, where the processor has them: the same operations, so the same bits. */
    [[gnu::target ("avx")]] void sideBySideAvx (const Biquad::Channel* channels, int numChannels, int numSamples) noexcept
    {
        Lanes<8> lanes;
        lanes.gather (channels, numChannels);

        __m256 c[2][5], s1[2], s2[2], on[2];
        lanes.load (c, s1, s2, on);

        int n = 0;

        for (; n + 8 <= numSamples; n += 8)
        {
            __m256 v[8];

            for (int lane = 0; lane < 8; ++lane)
                v[lane] = _mm256_loadu_ps (lanes.row (lane, n));

            transposeEight (v);

            for (auto& x : v)
            {
                for (int stage = 0; stage < 2; ++stage)
                {
                    __m256 y;
                    sectionStep (x, y, c[stage], s1[stage], s2[stage]);
                    // The blend picks y in lanes whose mask has its sign bit set and x in the
                    // others.
                    x = _mm256_blendv_ps (x, y, on[stage]);
                }
            }

            transposeEight (v);

            for (int lane = 0; lane < 8; ++lane)
                _mm256_storeu_ps (lanes.row (lane, n), v[lane]);
        }

        // Fewer than eight samples remain here: a block of 20 leaves four, a block of 64 none.
        for (; n < numSamples; ++n)
        {
            __m256 x = _mm256_setr_ps (*lanes.row (0, n), *lanes.row (1, n), *lanes.row (2, n), *lanes.row (3, n),
                                       *lanes.row (4, n), *lanes.row (5, n), *lanes.row (6, n), *lanes.row (7, n));

            for (int stage = 0; stage < 2; ++stage)
            {
                __m256 y;
                sectionStep (x, y, c[stage], s1[stage], s2[stage]);
                x = _mm256_blendv_ps (x, y, on[stage]);
            }

            alignas (32) float out[8];
            _mm256_store_ps (out, x);

            for (int lane = 0; lane < 8; ++lane)
                *lanes.row (lane, n) = out[lane];
        }

        lanes.keep (s1, s2, channels);
    }
#endif
}
#endif

void Biquad::processSideBySide (const Channel* channels, int numChannels, int numSamples) noexcept
{
   #if VELMORA_BIQUAD_AVX
    // The run-time check keeps AVX instructions away from processors that lack them, where they
    // would be illegal.
    const int width = velmora::PROCESSOR_HAS_AVX ? 8 : 4;
   #elif VELMORA_BIQUAD_SSE
    const int width = 4;
   #else
    const int width = 1;
   #endif

    // Channels of one group are loaded before any is stored, so each needs its own buffer. With a
    // width of 8, 11 channels run as a group of eight and one of three with five idle lanes; 9
    // channels run as eight and then one alone. No channels means no work.
    for (int from = 0; from < numChannels; from += width)
    {
        const int count = std::min (width, numChannels - from);

        // A lone channel gains nothing from idle lanes and takes the scalar route. With a width of
        // 1 every group ends here.
        if (count == 1)
        {
            processChannel (channels[from], numSamples);
            continue;
        }

       #if VELMORA_BIQUAD_AVX
        if (width == 8)
        {
            sideBySideAvx (channels + from, count, numSamples);
            continue;
        }
       #endif
       #if VELMORA_BIQUAD_SSE
        sideBySideSse (channels + from, count, numSamples);
       #endif
    }
}
