// The host test's main: the environment first, then the framework, then the tests.
#include "HostEnvironment.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace
{
    /** Plain Xvfb runs no window manager, so some window-state atoms that the framework
        names do not exist, and X reports an error for them. A host ignores such errors;
        without a handler of its own, Xlib's default one ends the process. */
    void ignoreXErrors()
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (std::getenv ("DISPLAY") == nullptr)
            return;

        if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW))
            if (auto setHandler = (SetHandler) dlsym (x11, "XSetErrorHandler"))
                setHandler ([] (void*, void*) { return 0; });
    }
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // The plug-ins write into the home they find: never let them find the real one.
    if (! testing::GTEST_FLAG (list_tests) && ! HostEnvironment::isIsolated())
    {
        std::fprintf (stderr, "Refusing to run: the test home is not isolated; run through tests/run-isolated.sh (ctest does).\n");
        return 2;
    }

    HostEnvironment::setUp();
    ignoreXErrors();

    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
