#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace velmora
{
    /** True when no value is NaN or infinite. Whatever becomes a pad's sound, or stays in
        its latent, passes this first: one such value would reach the output buses, or
        survive every later mixture (NaN times 0 is NaN). Any thread; no allocation. */
    inline bool allFinite (const float* values, size_t count) noexcept
    {
        return std::all_of (values, values + count, [] (float value) { return std::isfinite (value); });
    }
}
