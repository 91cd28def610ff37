// The host test's main: the environment first, then the framework, then the tests.
#include "HostEnvironment.h"
#include "XErrors.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdio>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    if (testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    // The plug-ins write into the home they find: never let them find the real one.
    if (! HostEnvironment::isIsolated())
    {
        std::fprintf (stderr, "Refusing to run: the test home is not isolated; run through tests/run-isolated.sh (ctest does).\n");
        return 2;
    }

    HostEnvironment::setUp();

    // Here, not in a case: the bundles are never unloaded, so a thread started in a case
    // would come after an earlier case's loading in a whole-program run.
    HostEnvironment::startThreadsBeforeLoading();
    XErrors::ignore();

    juce::ScopedJuceInitialiser_GUI framework;
    const int result = RUN_ALL_TESTS();
    HostEnvironment::stopThreads();
    return result;
}
