#include "TestHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace
{
    /** Plain Xvfb runs no window manager, so some window-state atoms that the framework
        names do not exist, and X reports an error for them. The standalone application
        ignores such errors; a test program that shows a window must do the same, or
        Xlib's default handler ends it. */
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

    /** ctest gives every case a home of its own; a developer who runs a whole program
        at once gets the same start for each case. */
    class FreshHomeForEachCase : public testing::EmptyTestEventListener
    {
        void OnTestStart (const testing::TestInfo&) override { TestHome::clear(); }
    };
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Listing the tests needs no home; running them does, and never the real one.
    if (! testing::GTEST_FLAG (list_tests) && ! TestHome::isIsolated())
    {
        std::fprintf (stderr, "Refusing to run: the test home is not isolated; run through tests/run-isolated.sh (ctest does).\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    ignoreXErrors();
    testing::UnitTest::GetInstance()->listeners().Append (new FreshHomeForEachCase());
    return RUN_ALL_TESTS();
}
