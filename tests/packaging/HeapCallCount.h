#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    The heap calls that some work made on the calling thread, told apart by whose code
    made them: a call with a frame of the plug-in's shared object on its stack is the
    plug-in's (its own code, or what it called); a call with none is the host's own.
    Built on the process-wide allocation counter, which keeps the stacks of the first
    calls; those beyond it are counted, but not told apart.

    Any thread, one measure at a time in the process.
*/
struct HeapCallCount
{
    long long total = 0;
    int host = 0;        ///< of the kept stacks, those without a frame of the plug-in
    int plugin = 0;      ///< of the kept stacks, those with one
    juce::String where;  ///< each kept stack, symbolised, for a failure message

    /** Every call not shown to be the host's own: the plug-in's, and those not kept. */
    long long blamedOnPlugin() const noexcept { return total - host; }

    /** False in a sanitizer build, where nothing is counted; whyNot() says why. */
    static bool isAvailable() noexcept;
    static const char* whyNot() noexcept;

    /** Runs work inside a counting scope and sorts what it counted. */
    static HeapCallCount of (const std::function<void()>& work, const juce::File& pluginLibrary);
};
