// What idle engines cost a session while nothing plays: the wake-ups per second of
// each of the process's threads (their voluntary context switches) and their time on
// a core, read from /proc/self/task over a few seconds with no audio callback.
// Cases: one engine that was never played; one whose pads were played and then given
// new sounds, so that the callback's slots pin the old builds; sixteen never played.
// Beside them, the same engines with the builder's former loop (a look at the pads
// every 5 ms whatever happens) running in place of the builder, measured the same way.
// Usage: bench_instance (run by scripts/bench.sh in a temporary home)

#include "BenchSupport.h"

#include "engine/Constants.h"
#include "engine/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    constexpr int MEASURED_SECONDS = 2;
    constexpr int SESSION_ENGINES = 16;

    struct TaskCounters
    {
        std::string name;
        long wakeUps = 0;
        long long cpuNanoseconds = 0;
    };

    std::string firstLine (const std::string& path)
    {
        std::ifstream in (path);
        std::string line;
        std::getline (in, line);
        return line;
    }

    long voluntarySwitches (const std::string& statusPath)
    {
        std::ifstream in (statusPath);
        const std::string key = "voluntary_ctxt_switches:";

        for (std::string line; std::getline (in, line);)
            if (line.rfind (key, 0) == 0)
                return std::stol (line.substr (key.size()));

        return 0;
    }

    /** Every thread of the process but the main one, which only waits here. */
    std::map<pid_t, TaskCounters> readTasks()
    {
        std::map<pid_t, TaskCounters> tasks;

        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        {
            const auto tid = (pid_t) entry.getFile().getFileName().getIntValue();

            if (tid == getpid())
                continue;

            const auto dir = entry.getFile().getFullPathName().toStdString() + "/";
            TaskCounters counters;
            counters.name = firstLine (dir + "comm");
            counters.wakeUps = voluntarySwitches (dir + "status");
            counters.cpuNanoseconds = std::atoll (firstLine (dir + "schedstat").c_str());
            tasks[tid] = counters;
        }

        return tasks;
    }

    /** What the threads alive over the whole window did in it, summed per thread name. */
    struct NamedFigure
    {
        int threads = 0;
        double wakeUpsPerSecond = 0.0;
        double coreShare = 0.0;
    };

    std::map<std::string, NamedFigure> measure()
    {
        const auto before = readTasks();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for (std::chrono::seconds (MEASURED_SECONDS));
        const auto after = readTasks();
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        std::map<std::string, NamedFigure> figures;

        for (const auto& [tid, now] : after)
        {
            const auto then = before.find (tid);

            if (then == before.end())
                continue;

            auto& figure = figures[now.name];
            figure.threads += 1;
            figure.wakeUpsPerSecond += (double) (now.wakeUps - then->second.wakeUps) / seconds;
            figure.coreShare += 100.0 * (double) (now.cpuNanoseconds - then->second.cpuNanoseconds) / (seconds * 1.0e9);
        }

        return figures;
    }

    void print (const std::string& label, const NamedFigure& figure, int engines)
    {
        std::printf ("  %-30s %3d threads %9.1f wake-ups/s (%6.1f per engine) %7.3f %% of a core\n",
                     label.c_str(), figure.threads, figure.wakeUpsPerSecond, figure.wakeUpsPerSecond / engines,
                     figure.coreShare);
    }

    /** Each thread name's figures, then their sum. */
    void printCase (const std::string& what, int engines)
    {
        std::printf ("%s\n", what.c_str());
        NamedFigure total;

        for (const auto& [name, figure] : measure())
        {
            print ("\"" + name + "\"", figure, engines);
            total.threads += figure.threads;
            total.wakeUpsPerSecond += figure.wakeUpsPerSecond;
            total.coreShare += figure.coreShare;
        }

        print ("all threads", total, engines);
    }

    /** The builder's loop as it was: a look at every pad each 5 ms, whether or not
        anything plays, on an engine whose own threads are stopped. */
    class FixedIntervalLook : private juce::Thread
    {
    public:
        explicit FixedIntervalLook (Core& engine) : juce::Thread ("old 5 ms look"), core (engine)
        {
            core.stopEngineThreads();
            startThread (juce::Thread::Priority::low);
        }

        ~FixedIntervalLook() override { stopThread (-1); }

    private:
        void run() override
        {
            while (! threadShouldExit())
            {
                for (auto& pad : core.pads)
                {
                    if (pad->processedAheadWanted.exchange (false))
                        pad->buildProcessedAhead();

                    pad->releaseRetiredProcessedAhead();
                }

                wait (5);
            }
        }

        Core& core;
    };

    std::unique_ptr<VelmoraAudioProcessor> makeEngine()
    {
        auto engine = std::make_unique<VelmoraAudioProcessor>();
        engine->prepareToPlay (44100.0, 512);
        bench::giveEveryPadASound (*engine, bench::GENERATED_LENGTH);
        return engine;
    }

    void hitEveryPad (VelmoraAudioProcessor& engine)
    {
        juce::AudioBuffer<float> buffer (engine.getTotalNumOutputChannels(), 512);
        juce::MidiBuffer midi;

        for (int p = 0; p < velmora::NUM_PADS; ++p)
            midi.addEvent (juce::MidiMessage::noteOn (1, velmora::FIRST_PAD_NOTE + p, (juce::uint8) 100), 0);

        engine.processBlock (buffer, midi);
    }

    bool everyPadHasItsBuild (VelmoraAudioProcessor& engine)
    {
        for (int p = 0; p < velmora::NUM_PADS; ++p)
            if (! engine.getPad (p).hasProcessedAheadForNow())
                return false;

        return true;
    }

    /** Played once to make the builds, once more so that the callback's slots hold
        them, then new sounds: the old builds stay pinned, and nothing plays after. */
    void playThenReplaceTheKit (VelmoraAudioProcessor& engine)
    {
        hitEveryPad (engine);

        for (int waited = 0; ! everyPadHasItsBuild (engine) && waited < 10000; waited += 5)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        hitEveryPad (engine);
        bench::giveEveryPadASound (engine, bench::GENERATED_LENGTH);

        // The builder's looks have grown apart by then.
        std::this_thread::sleep_for (std::chrono::seconds (1));
    }

    void benchOneEngine (bool formerLoop)
    {
        const std::string side = formerLoop ? " (the former 5 ms loop)" : " (now)";

        {
            auto engine = makeEngine();
            std::unique_ptr<FixedIntervalLook> look (formerLoop ? new FixedIntervalLook (*engine) : nullptr);
            printCase ("1 engine, never played" + side, 1);
        }

        {
            auto engine = makeEngine();
            std::unique_ptr<FixedIntervalLook> look (formerLoop ? new FixedIntervalLook (*engine) : nullptr);
            playThenReplaceTheKit (*engine);
            printCase ("1 engine, played, then a new kit: old builds pinned" + side, 1);
        }
    }

    void benchSession (bool formerLoop)
    {
        std::vector<std::unique_ptr<VelmoraAudioProcessor>> engines;
        std::vector<std::unique_ptr<FixedIntervalLook>> looks;

        for (int i = 0; i < SESSION_ENGINES; ++i)
        {
            engines.push_back (makeEngine());

            if (formerLoop)
                looks.push_back (std::make_unique<FixedIntervalLook> (*engines.back()));
        }

        printCase (std::to_string (SESSION_ENGINES) + " engines, never played" + (formerLoop ? " (the former 5 ms loop)" : " (now)"),
                   SESSION_ENGINES);
        looks.clear();
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI framework;
    std::printf ("Idle engines, no audio callback, %d s per case; \"sample builder\" is the builder's thread\n", MEASURED_SECONDS);

    for (bool formerLoop : { false, true })
    {
        benchOneEngine (formerLoop);
        benchSession (formerLoop);
    }

    return 0;
}
