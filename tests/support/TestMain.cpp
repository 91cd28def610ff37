#include "TestHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>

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
    return RUN_ALL_TESTS();
}
