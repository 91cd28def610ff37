#include "LagrangeResampler.h"

#include <algorithm>
#include <cmath>
#include <iterator>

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
    inline float lagrange (const float* x, float offset) noexcept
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

        // A factor over a negative distance is the negated factor: rounding is symmetric.
        result = 0.0f + x0 * d1 * h2 * t3 * q4;
        result += x1 * -d0 * d2 * h3 * t4;
        result += x2 * -h0 * -d1 * d3 * h4;
        result += x3 * -t0 * -h1 * -d2 * d4;
        result += x4 * -q0 * -t1 * -h2 * -d3;
    }

    void interpolateSse (const float* window, const int* first, const float* offset, float* destination, int numOutputs) noexcept
    {
        int i = 0;

        for (; i + 4 <= numOutputs; i += 4)
        {
            const int* f = first + i;
            __m128 r0 = _mm_loadu_ps (window + f[0]);
            __m128 r1 = _mm_loadu_ps (window + f[1]);
            __m128 r2 = _mm_loadu_ps (window + f[2]);
            __m128 r3 = _mm_loadu_ps (window + f[3]);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            const __m128 x4 = _mm_setr_ps (window[f[0] + 4], window[f[1] + 4], window[f[2] + 4], window[f[3] + 4]);

            const __m128 offsets = _mm_loadu_ps (offset + i);
            __m128 result;
            lagrangeLanes (r0, r1, r2, r3, x4, offsets, result);
            _mm_storeu_ps (destination + i, result);
        }

        for (; i < numOutputs; ++i)
            destination[i] = lagrange (window + first[i], offset[i]);
    }
#endif

#if VELMORA_LAGRANGE_AVX
    /** The same eight lanes wide, where the processor has them: the same roundings, so
        the same bits. Only the plain AVX float operations: no fused multiply-add. */
    [[gnu::target ("avx")]] void interpolateAvx (const float* window, const int* first, const float* offset,
                                                 float* destination, int numOutputs) noexcept
    {
        int i = 0;

        for (; i + 8 <= numOutputs; i += 8)
        {
            // Output a's first four samples in the low half, output a + 4's in the high half.
            const int* f = first + i;
            const __m256 r0 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (window + f[0])), _mm_loadu_ps (window + f[4]), 1);
            const __m256 r1 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (window + f[1])), _mm_loadu_ps (window + f[5]), 1);
            const __m256 r2 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (window + f[2])), _mm_loadu_ps (window + f[6]), 1);
            const __m256 r3 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (window + f[3])), _mm_loadu_ps (window + f[7]), 1);

            // The four-by-four transpose within each half.
            const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpacklo_ps (r2, r3);
            const __m256 t2 = _mm256_unpackhi_ps (r0, r1), t3 = _mm256_unpackhi_ps (r2, r3);
            const __m256 x0 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (1, 0, 1, 0));
            const __m256 x1 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 x2 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (1, 0, 1, 0));
            const __m256 x3 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 x4 = _mm256_setr_ps (window[f[0] + 4], window[f[1] + 4], window[f[2] + 4], window[f[3] + 4],
                                              window[f[4] + 4], window[f[5] + 4], window[f[6] + 4], window[f[7] + 4]);

            const __m256 offsets = _mm256_loadu_ps (offset + i);
            __m256 result;
            lagrangeLanes (x0, x1, x2, x3, x4, offsets, result);
            _mm256_storeu_ps (destination + i, result);
        }

        interpolateSse (window, first + i, offset + i, destination + i, numOutputs - i);
    }

    bool processorHasAvx() noexcept
    {
        __builtin_cpu_init();   // may run before the runtime's own constructors
        return __builtin_cpu_supports ("avx");
    }

    // Decided once as the library loads, so that no audio thread ever waits on it.
    const bool useAvx = processorHasAvx();
#endif
}

//==============================================================================
void LagrangeResampler::reset (float newRatio) noexcept
{
    std::fill (std::begin (lastInputs), std::end (lastInputs), 0.0f);
    ratio = (double) newRatio;
    subSamplePosition = 1.0;
    inputTaken = 0;

    // ratio = m * 2^exponent with m in [0.5, 1): its last bit is 2^(exponent - 24).
    int exponent = 0;
    std::frexp (newRatio, &exponent);
    shift = 24 - exponent;
    integerSteps = newRatio > 0.0f && std::isfinite (newRatio) && shift >= 0 && shift <= 31;

    if (integerSteps)
    {
        increment = (std::int64_t) std::ldexp ((double) newRatio, shift);
        nextPosition = (std::int64_t) 1 << shift;
    }
}

int LagrangeResampler::step (int maxOutputs, int maxInputs, int* firstInput, float* offset, int& inputsTaken) noexcept
{
    const std::int64_t base = inputTaken;
    int n = 0;

    if (integerSteps)
    {
        const std::int64_t fraction = ((std::int64_t) 1 << shift) - 1;
        const float unit = std::ldexp (1.0f, -shift);
        std::int64_t position = nextPosition;

        for (; n < maxOutputs; ++n)
        {
            const std::int64_t taken = (position >> shift) - base;

            if (taken > maxInputs)
                break;

            firstInput[n] = (int) taken;
            offset[n] = (float) (std::int32_t) (position & fraction) * unit;
            position += increment;
        }

        nextPosition = position;
        inputsTaken = n > 0 ? firstInput[n - 1] : 0;
    }
    else
    {
        // The framework's own steps: take input while the position is a whole sample on.
        double position = subSamplePosition;
        std::int64_t taken = 0;

        for (; n < maxOutputs; ++n)
        {
            double p = position;
            std::int64_t more = 0;

            for (; p >= 1.0; p -= 1.0)
                ++more;

            if (taken + more > maxInputs)
                break;

            taken += more;
            firstInput[n] = (int) taken;
            offset[n] = (float) p;
            position = p + ratio;
        }

        subSamplePosition = position;
        inputsTaken = (int) taken;
    }

    inputTaken = base + inputsTaken;
    return n;
}

void LagrangeResampler::interpolate (const float* window, const int* firstInput, const float* offset,
                                     float* destination, int numOutputs) const noexcept
{
#if VELMORA_LAGRANGE_SSE
    // The vector paths rely on offsets that are multiples of 2^-31, as integer steps give.
    if (integerSteps)
    {
       #if VELMORA_LAGRANGE_AVX
        if (useAvx)
            return interpolateAvx (window, firstInput, offset, destination, numOutputs);
       #endif

        return interpolateSse (window, firstInput, offset, destination, numOutputs);
    }
#endif

    for (int i = 0; i < numOutputs; ++i)
        destination[i] = lagrange (window + firstInput[i], offset[i]);
}

void LagrangeResampler::keepHistory (const float* window, int inputsTaken) noexcept
{
    std::copy (window + inputsTaken, window + inputsTaken + HISTORY, lastInputs);
}

float LagrangeResampler::valueAt (const float* oldestOfFive, float offset) noexcept
{
    return lagrange (oldestOfFive, offset);
}
