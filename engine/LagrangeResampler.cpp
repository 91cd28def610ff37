#include "LagrangeResampler.h"

#include "CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#if defined(__SSE2__)
 #include <immintrin.h>
 #define VELMORA_LAGRANGE_SSE 1
#endif

#if VELMORA_LAGRANGE_SSE && (defined(__GNUC__) || defined(__clang__))
 #define VELMORA_LAGRANGE_AVX 1
#endif

// Each expression below is one of the framework's roundings, taken in its order, so the
// compiler must neither fuse nor regroup them: this file is built with -ffp-contract=off.

namespace
{
    // The framework's factor 1 / (j - k) for a distance of three, as it rounds it.
    constexpr float THIRD = 1.0f / 3;

    /** Five samples, oldest first, and the offset: the framework's sum over its five
        coefficients. Coefficient k multiplies its sample by ((j - 2) - offset) / (j - k)
        for j = 0 to 4 except k, one factor after the other, each factor rounded first. */
    [[gnu::always_inline]] inline float lagrange (const float* x, float offset) noexcept
    {
        const float d0 = -2.0f - offset, d1 = -1.0f - offset, d2 = 0.0f - offset, d3 = 1.0f - offset, d4 = 2.0f - offset;

        float result = 0.0f;
        result += x[0] * d1 * (d2 * 0.5f) * (d3 * THIRD) * (d4 * 0.25f);
        result += x[1] * -d0 * d2 * (d3 * 0.5f) * (d4 * THIRD);
        result += x[2] * (d0 * -0.5f) * -d1 * d3 * (d4 * 0.5f);
        result += x[3] * (d0 * -THIRD) * (d1 * -0.5f) * -d2 * d4;
        result += x[4] * (d0 * -0.25f) * (d1 * -THIRD) * (d2 * -0.5f) * -d3;
        return result;
    }

    /** Where output i of a chunk lies: the input taken before it (the window index of
        its oldest sample) and its offset. Both exact, whatever i. */
    [[gnu::always_inline]] inline float exactOffset (double start, double ratio, int i, int& first) noexcept
    {
        const double position = start + (double) i * ratio;
        first = (int) position;
        return (float) (position - (double) first);
    }

#if VELMORA_LAGRANGE_SSE
    /** The same operations on the output samples in the lanes of a vector (the
        compiler's vector types, whose operators are the per-lane float operations). The
        offsets are multiples of 2^-31 (or zero), so a half or a quarter of a difference
        can be taken as the difference of the halved or quartered terms: both are exact.
        Always inlined, so that it takes the instruction set of its caller (and takes
        its vectors by reference, which has the same form for every instruction set). */
    template <typename Vector>
    [[gnu::always_inline]] inline void lagrangeLanes (const Vector& x0, const Vector& x1, const Vector& x2, const Vector& x3,
                                                      const Vector& x4, const Vector& offset, Vector& result) noexcept
    {
        const Vector d0 = -2.0f - offset, d1 = -1.0f - offset, d2 = 0.0f - offset, d3 = 1.0f - offset, d4 = 2.0f - offset;

        const Vector half = offset * 0.5f, quarter = offset * 0.25f;
        const Vector h0 = -1.0f - half, h1 = -0.5f - half, h2 = 0.0f - half, h3 = 0.5f - half, h4 = 1.0f - half; // dj * 0.5
        const Vector q0 = -0.5f - quarter, q4 = 0.5f - quarter;                                              // dj * 0.25
        const Vector t0 = d0 * THIRD, t1 = d1 * THIRD, t3 = d3 * THIRD, t4 = d4 * THIRD;                      // dj / 3, rounded

        // A factor over a negative distance is the negated factor. Rounding is symmetric,
        // so two negations in a product cancel exactly, and adding a negated product is
        // subtracting it.
        result = 0.0f + x0 * d1 * h2 * t3 * q4;
        result -= x1 * d0 * d2 * h3 * t4;
        result += x2 * h0 * d1 * d3 * h4;
        result -= x3 * t0 * h1 * d2 * d4;
        result += x4 * q0 * t1 * h2 * d3;
    }

    /** Four wide, and the last few one by one. Always inlined, also into the AVX path,
        whose vectors would otherwise make every switch to this code slow. */
    [[gnu::always_inline]] inline void interpolateExactFourWide (const float* window, double start, double ratio, float* destination, int numOutputs) noexcept
    {
        const __m128d r = _mm_set1_pd (ratio), s = _mm_set1_pd (start);
        const __m128d lanes01 = _mm_setr_pd (0.0, 1.0), lanes23 = _mm_setr_pd (2.0, 3.0);
        alignas (16) int f[4];
        int i = 0;

        for (; i + 4 <= numOutputs; i += 4)
        {
            const __m128d index = _mm_set1_pd ((double) i);
            const __m128d p01 = s + (index + lanes01) * r, p23 = s + (index + lanes23) * r;
            const __m128i c01 = _mm_cvttpd_epi32 (p01), c23 = _mm_cvttpd_epi32 (p23);
            const __m128 offsets = _mm_movelh_ps (_mm_cvtpd_ps (p01 - _mm_cvtepi32_pd (c01)), _mm_cvtpd_ps (p23 - _mm_cvtepi32_pd (c23)));
            _mm_store_si128 (reinterpret_cast<__m128i*> (f), _mm_unpacklo_epi64 (c01, c23));

            __m128 r0 = _mm_loadu_ps (window + f[0]);
            __m128 r1 = _mm_loadu_ps (window + f[1]);
            __m128 r2 = _mm_loadu_ps (window + f[2]);
            __m128 r3 = _mm_loadu_ps (window + f[3]);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            const __m128 x4 = _mm_setr_ps (window[f[0] + 4], window[f[1] + 4], window[f[2] + 4], window[f[3] + 4]);

            __m128 result;
            lagrangeLanes (r0, r1, r2, r3, x4, offsets, result);
            _mm_storeu_ps (destination + i, result);
        }

        for (; i < numOutputs; ++i)
        {
            int first = 0;
            const float offset = exactOffset (start, ratio, i, first);
            destination[i] = lagrange (window + first, offset);
        }
    }

    void interpolateExactSse (const float* window, double start, double ratio, float* destination, int numOutputs) noexcept
    {
        interpolateExactFourWide (window, start, ratio, destination, numOutputs);
    }
#endif

#if VELMORA_LAGRANGE_AVX
    /** The same eight lanes wide, where the processor has them: the same roundings, so
        the same bits. Only the plain AVX operations: no fused multiply-add. In two
        passes over up to 64 outputs, each with short chains of dependent operations,
        so that the processor overlaps many outputs: their samples and offsets first,
        then the arithmetic. */
    [[gnu::target ("avx")]] void interpolateExactAvx (const float* window, double start, double ratio, float* destination, int numOutputs) noexcept
    {
        constexpr int BATCH = 64;
        alignas (32) float lanes[6][BATCH];  // x0 to x4 and the offset of each output
        alignas (32) int f[8];

        const __m256d r = _mm256_set1_pd (ratio), s = _mm256_set1_pd (start);
        const __m256d lanes0 = _mm256_setr_pd (0.0, 1.0, 2.0, 3.0), lanes4 = _mm256_setr_pd (4.0, 5.0, 6.0, 7.0);
        int i = 0;

        while (i + 8 <= numOutputs)
        {
            const int batchEnd = i + std::min (BATCH, (numOutputs - i) & ~7);

            for (int k = 0, j = i; j < batchEnd; j += 8, k += 8)
            {
                const __m256d index = _mm256_set1_pd ((double) j);
                const __m256d p0 = s + (index + lanes0) * r, p4 = s + (index + lanes4) * r;
                const __m128i c0 = _mm256_cvttpd_epi32 (p0), c4 = _mm256_cvttpd_epi32 (p4);
                _mm256_store_ps (lanes[5] + k, _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (p0 - _mm256_cvtepi32_pd (c0))),
                                                                     _mm256_cvtpd_ps (p4 - _mm256_cvtepi32_pd (c4)), 1));
                _mm_store_si128 (reinterpret_cast<__m128i*> (f), c0);
                _mm_store_si128 (reinterpret_cast<__m128i*> (f + 4), c4);

                // Output a's first four samples in the low half, output a + 4's in the high half.
                const __m256 r0 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (window + f[0])), _mm_loadu_ps (window + f[4]), 1);
                const __m256 r1 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (window + f[1])), _mm_loadu_ps (window + f[5]), 1);
                const __m256 r2 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (window + f[2])), _mm_loadu_ps (window + f[6]), 1);
                const __m256 r3 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (window + f[3])), _mm_loadu_ps (window + f[7]), 1);

                // The four-by-four transpose within each half.
                const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpacklo_ps (r2, r3);
                const __m256 t2 = _mm256_unpackhi_ps (r0, r1), t3 = _mm256_unpackhi_ps (r2, r3);
                _mm256_store_ps (lanes[0] + k, _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (1, 0, 1, 0)));
                _mm256_store_ps (lanes[1] + k, _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 2, 3, 2)));
                _mm256_store_ps (lanes[2] + k, _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (1, 0, 1, 0)));
                _mm256_store_ps (lanes[3] + k, _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (3, 2, 3, 2)));

                for (int a = 0; a < 8; ++a)
                    lanes[4][k + a] = window[f[a] + 4];
            }

            for (int k = 0; i < batchEnd; i += 8, k += 8)
            {
                const __m256 x0 = _mm256_load_ps (lanes[0] + k), x1 = _mm256_load_ps (lanes[1] + k), x2 = _mm256_load_ps (lanes[2] + k),
                             x3 = _mm256_load_ps (lanes[3] + k), x4 = _mm256_load_ps (lanes[4] + k), offsets = _mm256_load_ps (lanes[5] + k);
                __m256 result;
                lagrangeLanes (x0, x1, x2, x3, x4, offsets, result);
                _mm256_storeu_ps (destination + i, result);
            }
        }

        // The rest from the same positions, four wide.
        interpolateExactFourWide (window, start + (double) i * ratio, ratio, destination + i, numOutputs - i);
    }
#endif

    void interpolateExact (const float* window, double start, double ratio, float* destination, int numOutputs) noexcept
    {
#if VELMORA_LAGRANGE_AVX
        // A few outputs (a voice's first samples, a span cut short) gain nothing from it.
        if (velmora::PROCESSOR_HAS_AVX && numOutputs >= 16)
            return interpolateExactAvx (window, start, ratio, destination, numOutputs);
#endif
#if VELMORA_LAGRANGE_SSE
        interpolateExactSse (window, start, ratio, destination, numOutputs);
#else
        for (int i = 0; i < numOutputs; ++i)
        {
            int first = 0;
            const float offset = exactOffset (start, ratio, i, first);
            destination[i] = lagrange (window + first, offset);
        }
#endif
    }

    /** The framework's own steps: take input while the position is a whole sample on. */
    void interpolateStepwise (const float* window, double position, double ratio, float* destination, int numOutputs) noexcept
    {
        int taken = 0;

        for (int i = 0; i < numOutputs; ++i)
        {
            for (; position >= 1.0; position -= 1.0)
                ++taken;

            destination[i] = lagrange (window + taken, (float) position);
            position += ratio;
        }
    }
}

//==============================================================================
void LagrangeResampler::reset (float newRatio) noexcept
{
    std::fill (std::begin (lastInputs), std::end (lastInputs), 0.0f);
    ratio = (double) newRatio;
    subSamplePosition = 1.0;
    chunkStart = 1.0;
    chunkOutputs = 0;
    chunkInputs = 0;

    // Every position the framework reaches is a multiple of the ratio's last bit (a
    // float's), and within a chunk below 2^17 times the ratio: from 2^-8 on, that bit is
    // 2^-31 or more, so each of its sums is exact and any position is reached in one
    // exact step. The vector paths rely on that bit too: a half or a quarter of a
    // difference of such positions stays clear of the denormals.
    exactSteps = newRatio >= 1.0f / 256.0f && newRatio <= 65536.0f;
    inputsOfLimit = -1;
}

int LagrangeResampler::prepare (int maxOutputs, int maxInputs, int& inputsTaken) noexcept
{
    chunkStart = subSamplePosition;
    int n = 0, taken = 0;

    if (exactSteps)
    {
        // The position starts below 1 + ratio, so n outputs take less than 1 + n * ratio.
        if (maxInputs != inputsOfLimit)
        {
            inputsOfLimit = maxInputs;
            outputsWithinLimit = (int) std::min ((double) std::numeric_limits<int>::max(), std::floor ((double) (maxInputs - 1) / ratio));
        }

        n = std::min (maxOutputs, outputsWithinLimit);

        if (n > 0)
        {
            // Where the framework stands after the last of them, reached as exactly.
            const double last = subSamplePosition + (double) (n - 1) * ratio;
            taken = (int) last;
            subSamplePosition = (last - (double) taken) + ratio;
        }
    }
    else
    {
        double position = subSamplePosition;

        for (; n < maxOutputs; ++n)
        {
            double p = position;
            int more = 0;

            for (; p >= 1.0; p -= 1.0)
                ++more;

            if (taken + more > maxInputs)
                break;

            taken += more;
            position = p + ratio;
        }

        subSamplePosition = position;
    }

    chunkOutputs = std::max (0, n);
    chunkInputs = taken;
    inputsTaken = taken;
    return chunkOutputs;
}

void LagrangeResampler::process (float* window, float* destination) noexcept
{
    std::copy (std::begin (lastInputs), std::end (lastInputs), window);

    if (exactSteps)
        interpolateExact (window, chunkStart, ratio, destination, chunkOutputs);
    else
        interpolateStepwise (window, chunkStart, ratio, destination, chunkOutputs);

    std::copy (window + chunkInputs, window + chunkInputs + HISTORY, lastInputs);
}
