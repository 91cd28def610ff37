/*
 * Counts the heap calls a thread makes while it holds an AllocationCounter::Scope, by replacing
 * malloc and its relatives and the C++ new and delete operators. The replacements report to
 * counted() and then forward to the C library's own entry points. The scope depth belongs to each
 * thread, while the total and the kept call stacks are shared by all threads. In a sanitizer build
 * the replacements are left out and isCounting() returns false. To get stacks, call keepStacks()
 * before opening a scope, and read them once the measured work is over.
 */
#include "AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#include <execinfo.h>

// A sanitizer replaces the heap functions itself and hands out memory the C library
// does not know: forwarding its pointers to the C library's free aborts the program.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define VELMORA_SANITIZER_OWNS_THE_HEAP 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  // Nested instead of joined with &&, because a compiler without __has_feature could not parse the
  // call even where the first half is false.
  #define VELMORA_SANITIZER_OWNS_THE_HEAP 1
 #endif
#endif

#ifndef VELMORA_SANITIZER_OWNS_THE_HEAP
 // Defined as 0 rather than left undefined, since isCounting() and whyNotCounting() use it as a
 // value in ordinary code.
 #define VELMORA_SANITIZER_OWNS_THE_HEAP 0
#endif

// The C library's own entry points, which the replacements below forward to.
extern "C"
{
    // Calling these instead of malloc and free keeps the replacements from calling themselves, and
    // keeps a new expression from being counted twice.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);
    void* __libc_memalign (size_t, size_t);
}

namespace
{
    // Counts releases as well as allocations: one new and its delete inside a scope add 2.
    std::atomic<long long> calls { 0 };
    std::atomic<bool> keepingStacks { false };
    // Fixed storage, so keeping a stack needs no heap. Slot n belongs to the call that raised the
    // total from n to n + 1.
    AllocationCounter::Stack stacks[AllocationCounter::MAX_STACKS];

    // Initial-exec TLS needs no allocation of its own, so the counter can look at it
    // from inside malloc. insideCounter marks the counter's own work (the unwinder),
    // which is not the code under test.
    __attribute__ ((tls_model ("initial-exec"))) thread_local int scopeDepth = 0;
    __attribute__ ((tls_model ("initial-exec"))) thread_local bool insideCounter = false;

    // Stores the current call stack in the slot for this call. Calls beyond MAX_STACKS are still
    // counted but leave no stack.
    void keepStack (long long index) noexcept
    {
        if (! keepingStacks.load (std::memory_order_relaxed) || index >= AllocationCounter::MAX_STACKS)
            return;

        // If backtrace allocates, it comes back into counted(), which sees the flag and returns.
        // Without it the counter would count itself and could recurse.
        insideCounter = true;
        auto& kept = stacks[index];
        kept.depth = backtrace (kept.frames, AllocationCounter::MAX_FRAMES);
        insideCounter = false;
    }

    // fetch_add returns the total before the increment, so the first call gets index 0 and calls
    // racing on several threads each get a different slot.
    inline void counted() noexcept
    {
        if (scopeDepth > 0 && ! insideCounter)
            keepStack (calls.fetch_add (1, std::memory_order_relaxed));
    }

#if ! VELMORA_SANITIZER_OWNS_THE_HEAP

    // A request for 0 bytes becomes 1, because malloc may answer 0 with null, which would be taken
    // for a failure here. The call is counted before the attempt, so a failing one counts too.
    void* allocateOrThrow (size_t size)
    {
        counted();

        if (void* p = __libc_malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (size_t size, std::align_val_t alignment)
    {
        counted();

        if (void* p = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    // Freeing a null pointer does nothing, and is no heap call: the framework's
    // buffers free theirs in their destructors even when they never allocated.
    void release (void* p) noexcept
    {
        if (p != nullptr)
            counted();

        __libc_free (p);
    }
#endif
}

namespace AllocationCounter
{
    bool isCounting() noexcept { return ! VELMORA_SANITIZER_OWNS_THE_HEAP; }

    const char* whyNotCounting() noexcept
    {
        return VELMORA_SANITIZER_OWNS_THE_HEAP
            ? "heap calls are not counted in a sanitizer build: the sanitizer replaces the heap functions itself"
            : "";
    }

    // Scopes nest: counting goes on until the outermost one ends. The depth is thread-local, so a
    // scope must end on the thread that opened it.
    Scope::Scope() noexcept  { ++scopeDepth; }
    Scope::~Scope()          { --scopeDepth; }

    long long count() noexcept { return calls.load(); }
    // Also restarts the slot numbering, so later stacks overwrite earlier ones. Whether stacks are
    // kept is not changed.
    void reset() noexcept      { calls.store (0); }

    // The first backtrace may load the unwinder and allocate for it, so one is made here before
    // keeping starts. insideCounter is not set during this, so inside an open scope those
    // allocations would be counted.
    void keepStacks() noexcept
    {
        void* warmUp[4];
        backtrace (warmUp, 4);
        keepingStacks.store (true);
    }

    int numStacks() noexcept
    {
        // The total can exceed the slots, so it is capped: only the first MAX_STACKS calls have a
        // stack.
        return keepingStacks.load() ? (int) std::min<long long> (calls.load(), MAX_STACKS) : 0;
    }

    // The index is not checked; it must be from 0 to numStacks() - 1.
    const Stack& stack (int index) noexcept { return stacks[index]; }
}

//==============================================================================
#if ! VELMORA_SANITIZER_OWNS_THE_HEAP
extern "C"
{
    void* malloc (size_t size)                  { counted(); return __libc_malloc (size); }
    void* calloc (size_t count, size_t size)    { counted(); return __libc_calloc (count, size); }
    void* realloc (void* p, size_t size)        { counted(); return __libc_realloc (p, size); }
    void free (void* p)                         { release (p); }
    void* memalign (size_t alignment, size_t size) { counted(); return __libc_memalign (alignment, size); }
    void* aligned_alloc (size_t alignment, size_t size) { counted(); return __libc_memalign (alignment, size); }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        counted();

        // The alignment has to be a multiple of the pointer size and have a single bit set. With
        // 8-byte pointers 24 passes the first test, but 24 & 23 is 16, so it is rejected. Errors
        // are returned, and *result is left untouched.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        void* p = __libc_memalign (alignment, size);

        if (p == nullptr)
            return ENOMEM;

        *result = p;
        return 0;
    }
}

//==============================================================================
void* operator new (size_t size)                                    { return allocateOrThrow (size); }
void* operator new[] (size_t size)                                  { return allocateOrThrow (size); }
// The nothrow forms hand a null result to the caller, so they bypass the throwing helpers.
void* operator new (size_t size, const std::nothrow_t&) noexcept    { counted(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept  { counted(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new (size_t size, std::align_val_t a)                { return allocateAlignedOrThrow (size, a); }
void* operator new[] (size_t size, std::align_val_t a)              { return allocateAlignedOrThrow (size, a); }
void* operator new (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { counted(); return __libc_memalign ((size_t) a, size == 0 ? 1 : size); }
void* operator new[] (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { counted(); return __libc_memalign ((size_t) a, size == 0 ? 1 : size); }

// Every form of delete can share release, because the C library's free needs neither size nor
// alignment and also accepts memory from memalign.
void operator delete (void* p) noexcept                                     { release (p); }
void operator delete[] (void* p) noexcept                                   { release (p); }
void operator delete (void* p, size_t) noexcept                             { release (p); }
void operator delete[] (void* p, size_t) noexcept                           { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept              { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept            { release (p); }
void operator delete (void* p, std::align_val_t) noexcept                   { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                 { release (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept           { release (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept         { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept   { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
#endif
