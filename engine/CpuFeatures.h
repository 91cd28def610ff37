#pragma once

/**
    What the processor offers beyond the instruction set the program is built for,
    found once as the library loads, so that no audio thread ever waits to learn it.
    Code that uses it has a path without it that gives the same bits: the wider
    vectors only do the same float operations in more lanes at once.
*/
namespace velmora
{
    /** The 256-bit float vectors (AVX), with the operating system keeping their state,
        unless VELMORA_NO_AVX is set in the environment. False until the library's
        static initialisation has run, which is harmless. */
    extern const bool PROCESSOR_HAS_AVX;
}
