/*
 * Runs the given work inside a counting scope, then walks the stacks the counter kept and sorts
 * each by whether one of its frames lies in the plug-in's library. Stack keeping is switched on
 * and the old count cleared before the scope opens. Paths and symbols are looked up after it
 * closes, so the allocations of the lookup stay out of the count.
 */
#include "HeapCallCount.h"

#include "AllocationCounter.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>

namespace
{
    /** The shared object that holds a code address, by its real path. */
    juce::File objectOf (void* address, Dl_info& info)
    {
        if (dladdr (address, &info) == 0 || info.dli_fname == nullptr)
            return {};

        // Given no buffer, realpath allocates its result, which is freed below. When it fails, the
        // file is empty and free receives a null pointer, which is harmless.
        char* real = realpath (info.dli_fname, nullptr);
        const juce::File file (real != nullptr ? juce::String (real) : juce::String());
        std::free (real);
        return file;
    }

    juce::String symbolOf (const Dl_info& info)
    {
        if (info.dli_sname == nullptr)
            return "?";

        // A plain C name such as malloc does not demangle: the status is then non-zero and the
        // name is shown as it is.
        int status = 0;
        char* demangled = abi::__cxa_demangle (info.dli_sname, nullptr, nullptr, &status);
        const juce::String name (status == 0 && demangled != nullptr ? demangled : info.dli_sname);
        std::free (demangled);
        return name;
    }
}

bool HeapCallCount::isAvailable() noexcept     { return AllocationCounter::isCounting(); }
const char* HeapCallCount::whyNot() noexcept   { return AllocationCounter::whyNotCounting(); }

HeapCallCount HeapCallCount::of (const std::function<void()>& work, const juce::File& pluginLibrary)
{
    AllocationCounter::keepStacks();
    AllocationCounter::reset();

    {
        AllocationCounter::Scope counting;
        work();
    }

    HeapCallCount result;
    result.total = AllocationCounter::count();
    // The frames' objects come with their links resolved, so the library's link is followed too
    // before the two are compared.
    const auto library = pluginLibrary.getLinkedTarget();

    for (int s = 0; s < AllocationCounter::numStacks(); ++s)
    {
        const auto& stack = AllocationCounter::stack (s);
        bool inPlugin = false;
        juce::String lines;

        for (int f = 0; f < stack.depth; ++f)
        {
            // A return address points after its call: look up the call itself.
            auto* call = static_cast<char*> (stack.frames[f]) - 1;
            Dl_info info {};
            const auto object = objectOf (call, info);
            inPlugin = inPlugin || object == library;

            // With the object loaded at 0x7000 and the call at 0x7123 this gives 0x123, the same
            // wherever the object is loaded.
            const auto offset = (juce::pointer_sized_uint) (call - static_cast<char*> (info.dli_fbase));
            lines << "    " << object.getFileName() << "+0x" << juce::String::toHexString ((juce::int64) offset)
                  << " " << symbolOf (info) << "\n";
        }

        (inPlugin ? result.plugin : result.host) += 1;
        result.where << "  heap call " << s + 1 << (inPlugin ? " (the plug-in's):\n" : " (the host's own):\n") << lines;
    }

    // With 70 calls counted and 64 stacks kept, host and plugin add up to 64 and this line reports
    // 6 more.
    if (result.total > AllocationCounter::numStacks())
        result.where << "  and " << (int) (result.total - AllocationCounter::numStacks()) << " more, not kept\n";

    return result;
}
