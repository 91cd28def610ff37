// Feeds each input to the readers of stored data as a host or a file would give it:
// as a plug-in state block, and as the text of a preset or sample document. Whatever
// was loaded must then save again, with finite numbers only. One processor lives for
// the whole run, so inputs also meet the kit that the inputs before them left.
//
// Usage (in a temporary home, as tests/run-isolated.sh makes one):
//   state_fuzzer [libFuzzer options] [corpus folders]

#include "engine/Constants.h"
#include "engine/PluginProcessor.h"
#include "engine/StateCoding.h"

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
    juce::ScopedJuceInitialiser_GUI* framework = nullptr;
    VelmoraAudioProcessor* processor = nullptr;

    /** Loading creates the user folders: never in the real home. */
    bool runsInATemporaryHome()
    {
        const char* root = std::getenv ("VELMORA_TEST_HOME");

        if (root == nullptr || ! juce::File::isAbsolutePath (root))
            return false;

        const juce::File home (root);
        return velmora::USER_DIRECTORY.isAChildOf (home) && velmora::COMMON_DIRECTORY.isAChildOf (home);
    }

    bool isFiniteNumber (const juce::String& text)
    {
        const auto number = StateCoding::leadingNumber (text);
        return number.has_value() && std::isfinite (*number);
    }

    /** Whatever was loaded, the saved tempo and parameter values are finite numbers.
        Entries of no parameter, and values left out, are kept as they were stored. */
    bool savesFiniteNumbers (const juce::XmlElement& saved)
    {
        if (! isFiniteNumber (saved.getStringAttribute ("bpm")))
            return false;

        static const juce::StringArray ids (Parameters::PARAM_IDS, Parameters::NUM_PARAMS);

        // The framework takes a child of any tag with a parameter's identifier as its entry.
        for (auto* value : saved.getChildElement (0)->getChildIterator())
        {
            const bool isParameter = ids.contains (value->getStringAttribute ("id"));

            if (isParameter && value->hasAttribute ("value") && ! isFiniteNumber (value->getStringAttribute ("value")))
                return false;
        }

        return true;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (! runsInATemporaryHome())
    {
        std::fprintf (stderr, "state_fuzzer: refusing to run outside a temporary home; "
                              "start it through tests/run-isolated.sh\n");
        std::exit (2);
    }

    // The message manager receives the change messages that loading sends. Both live
    // until the process ends: the framework's own statics go first at exit.
    framework = new juce::ScopedJuceInitialiser_GUI();

    // The processor installs the program's crash log, which ends the process at once:
    // the sanitizers' handlers go back, and libFuzzer, which installs its own after this
    // call, then reports a failed check or a crash and keeps the input.
    constexpr int SIGNALS[] = { SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS };
    struct sigaction before[std::size (SIGNALS)] = {};

    for (size_t i = 0; i < std::size (SIGNALS); ++i)
        sigaction (SIGNALS[i], nullptr, &before[i]);

    processor = new VelmoraAudioProcessor();

    for (size_t i = 0; i < std::size (SIGNALS); ++i)
        sigaction (SIGNALS[i], &before[i], nullptr);

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    processor->setStateInformation (data, (int) size);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    if (auto root = StateCoding::parseDocument (text))
    {
        processor->parameters.loadState (*root, *processor, processor->apvts);
        Parameters::loadPadXml (root.get(), processor->getPad ((int) (size % velmora::NUM_PADS)));

        Parameters::Sample entry;
        Parameters::readLibraryEntry (*root, entry);
    }

    auto saved = processor->parameters.saveState (*processor, processor->apvts, false, false);

    if (saved == nullptr || saved->getNumChildElements() != 10)
        std::abort();

    if (! savesFiniteNumbers (*saved))
    {
        std::fprintf (stderr, "state_fuzzer: the save holds a tempo or parameter value that is no finite number\n");
        std::abort();
    }

    // Undo snapshots would only make the heap grow from input to input.
    for (int i = 0; i < velmora::NUM_PADS; ++i)
    {
        processor->getPad (i).history.clear();
        processor->getPad (i).redo.clear();
    }

    return 0;
}
