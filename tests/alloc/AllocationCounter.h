#pragma once

/**
    Counts the heap calls a thread makes while it is inside a counting scope: malloc,
    calloc, realloc, free and the aligned forms, and every form of operator new and
    delete. The program that links AllocationCounter.cpp replaces the C library's
    allocation functions and the global operators for the whole process, forwarding
    to the C library; threads outside a scope are not counted.

    Only for test and benchmark programs built without a sanitizer (sanitizers
    replace the same functions). Any thread.
*/
namespace AllocationCounter
{
    /** Counts the calling thread's heap calls from construction to destruction. */
    class Scope
    {
    public:
        Scope() noexcept;
        ~Scope();

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;
    };

    /** Heap calls counted since the last reset, on every thread, inside scopes. */
    long long count() noexcept;

    void reset() noexcept;
}
