#pragma once

/**
    Counts the heap calls a thread makes while it is inside a counting scope: malloc,
    calloc, realloc, free and the aligned forms, and every form of operator new and
    delete; freeing a null pointer does nothing and is not counted. The program that links AllocationCounter.cpp replaces the C library's
    allocation functions and the global operators for the whole process, forwarding
    to the C library; threads outside a scope are not counted. Shared objects that the
    program loads call the replacements too, as long as the program exports them.

    On request it also keeps the call stack of each counted call (the first MAX_STACKS
    since the last reset), so that a test can tell whose code made it and say where.

    In a build with a sanitizer, which replaces the same functions for its own checks,
    nothing is replaced and nothing is counted: isCounting() says so, and a test that
    needs the count skips with whyNotCounting(). Any thread.
*/
namespace AllocationCounter
{
    /** False in a sanitizer build, where the heap functions are the sanitizer's. */
    bool isCounting() noexcept;

    /** Why nothing is counted, for a skipped test to say; empty while isCounting(). */
    const char* whyNotCounting() noexcept;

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

    /** Forgets the count and the stacks kept. Call it while no thread counts. */
    void reset() noexcept;

    //==============================================================================
    constexpr int MAX_FRAMES = 64;
    constexpr int MAX_STACKS = 64;

    /** The return addresses of one counted call, innermost first. */
    struct Stack
    {
        void* frames[MAX_FRAMES];
        int depth;
    };

    /** From now on, keeps the stack of each counted call. The unwinder loads what it
        needs (which allocates) here, outside any scope, not inside a counted call.
        Call it while no thread counts. */
    void keepStacks() noexcept;

    /** The stacks kept since the last reset: min (count(), MAX_STACKS) of them, once no
        thread counts any more. */
    int numStacks() noexcept;
    const Stack& stack (int index) noexcept;
}
