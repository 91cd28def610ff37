#include "TestHome.h"
#include "XErrors.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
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
    XErrors::ignore();
    testing::UnitTest::GetInstance()->listeners().Append (new FreshHomeForEachCase());
    return RUN_ALL_TESTS();
}
