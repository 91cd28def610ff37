#include "CpuFeatures.h"

#include <cstdlib>

namespace
{
    bool processorHasAvx() noexcept
    {
        // VELMORA_NO_AVX in the environment keeps to the narrower paths, so that a test
        // run can show that they give the same bits on a processor that has both.
        if (std::getenv ("VELMORA_NO_AVX") != nullptr)
            return false;

       #if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
        __builtin_cpu_init();   // may run before the runtime's own constructors
        return __builtin_cpu_supports ("avx") != 0;
       #else
        return false;
       #endif
    }
}

namespace velmora
{
    const bool PROCESSOR_HAS_AVX = processorHasAvx();
}
