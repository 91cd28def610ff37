#include "BenchSupport.h"

#include <cstdio>
#include <limits>

namespace bench
{
    double bestSeconds (const std::function<void()>& work, int runs)
    {
        double best = std::numeric_limits<double>::max();

        for (int i = 0; i < runs; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            work();
            const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
            best = std::min (best, taken.count());
        }

        return best;
    }

    void printFigure (const juce::String& label, double seconds, double budgetSeconds)
    {
        std::printf ("%-56s %10.3f ms  %8.3f %% of %.3f ms\n", label.toRawUTF8(), seconds * 1000.0,
                     100.0 * seconds / budgetSeconds, budgetSeconds * 1000.0);
    }
}
