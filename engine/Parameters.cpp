#include "Parameters.h"

#include "Constants.h"
#include "Core.h"
#include "FileClaim.h"
#include "Finite.h"
#include "Pad.h"
#include "PresetCache.h"
#include "StateCoding.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // Turns a zero-based pad number into the one-based identifier: pad 0 with "GAIN" gives
    // "PAD1_GAIN". The result has to match the spelling in PARAM_IDS, and saved parameter trees
    // refer to parameters by it.
    juce::String padIdentifier (int pad, const char* kind)
    {
        return "PAD" + juce::String (pad + 1) + "_" + kind;
    }

    // Cut-off ranges are skewed so that the middle of the control is the geometric
    // mean of 20 Hz and 20 kHz.
    constexpr float CUTOFF_SKEW = 0.19889384508132935f;

    // The version is JUCE's version hint, which travels with the identifier but is no part of its
    // text.
    juce::ParameterID versioned (const juce::String& id, int version)
    {
        return juce::ParameterID { id, version };
    }
}

// Grouped by kind and then by pad, unlike the layout below, which goes pad by pad. After the two
// master entries each kind takes eight places, so PAD3_GAIN, the third pad of the third kind,
// stands at 2 + 2 * 8 + 2 = 20. An identifier added here needs its parameter in
// createParameterLayout and the other way round.
const juce::String Parameters::PARAM_IDS[NUM_PARAMS] = {
    "MASTER_VOLUME", "MASTER_PITCH",
    "PAD1_SOLO", "PAD2_SOLO", "PAD3_SOLO", "PAD4_SOLO", "PAD5_SOLO", "PAD6_SOLO", "PAD7_SOLO", "PAD8_SOLO",
    "PAD1_MUTE", "PAD2_MUTE", "PAD3_MUTE", "PAD4_MUTE", "PAD5_MUTE", "PAD6_MUTE", "PAD7_MUTE", "PAD8_MUTE",
    "PAD1_GAIN", "PAD2_GAIN", "PAD3_GAIN", "PAD4_GAIN", "PAD5_GAIN", "PAD6_GAIN", "PAD7_GAIN", "PAD8_GAIN",
    "PAD1_VELSENS", "PAD2_VELSENS", "PAD3_VELSENS", "PAD4_VELSENS", "PAD5_VELSENS", "PAD6_VELSENS", "PAD7_VELSENS", "PAD8_VELSENS",
    "PAD1_PAN", "PAD2_PAN", "PAD3_PAN", "PAD4_PAN", "PAD5_PAN", "PAD6_PAN", "PAD7_PAN", "PAD8_PAN",
    "PAD1_PITCH", "PAD2_PITCH", "PAD3_PITCH", "PAD4_PITCH", "PAD5_PITCH", "PAD6_PITCH", "PAD7_PITCH", "PAD8_PITCH",
    "PAD1_LOW", "PAD2_LOW", "PAD3_LOW", "PAD4_LOW", "PAD5_LOW", "PAD6_LOW", "PAD7_LOW", "PAD8_LOW",
    "PAD1_HIGH", "PAD2_HIGH", "PAD3_HIGH", "PAD4_HIGH", "PAD5_HIGH", "PAD6_HIGH", "PAD7_HIGH", "PAD8_HIGH",
    "PAD1_VAR", "PAD2_VAR", "PAD3_VAR", "PAD4_VAR", "PAD5_VAR", "PAD6_VAR", "PAD7_VAR", "PAD8_VAR",
    "PAD1_CHOKE", "PAD2_CHOKE", "PAD3_CHOKE", "PAD4_CHOKE", "PAD5_CHOKE", "PAD6_CHOKE", "PAD7_CHOKE", "PAD8_CHOKE",
    "PAD1_GEN_LOCK", "PAD2_GEN_LOCK", "PAD3_GEN_LOCK", "PAD4_GEN_LOCK", "PAD5_GEN_LOCK", "PAD6_GEN_LOCK", "PAD7_GEN_LOCK", "PAD8_GEN_LOCK",
    "SEQ_SWING"
};

// Builds the parameters with their ranges and defaults. Saved kits and host automation refer to
// the identifiers, so changing one cuts existing data off from its parameter, and changing a range
// alters what a stored normalised automation value means.
juce::AudioProcessorValueTreeState::ParameterLayout Parameters::createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The two master parameters carry version hint 2, the pad parameters and the swing carry 1.
    layout.add (std::make_unique<juce::AudioParameterFloat> (versioned ("MASTER_VOLUME", 2), "Master Volume", Range (0.0f, 2.0f, 0.01f, 1.0f), 1.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (versioned ("MASTER_PITCH", 2), "Master Pitch", Range (-24.0f, 24.0f, 0.1f, 1.0f), 0.0f));

    for (int pad = 0; pad < velmora::NUM_PADS; ++pad)
    {
        // Both helpers capture the pad number by value and add one to it, so identifier and
        // visible name count the pads from 1 alike.
        const auto id = [pad] (const char* kind) { return versioned (padIdentifier (pad, kind), 1); };
        const auto name = [pad] (const char* suffix) { return "Drum Pad " + juce::String (pad + 1) + suffix; };

        layout.add (std::make_unique<juce::AudioParameterBool> (id ("SOLO"), name (" Solo"), false));
        layout.add (std::make_unique<juce::AudioParameterBool> (id ("MUTE"), name (" Mute"), false));
        layout.add (std::make_unique<juce::AudioParameterFloat> (id ("GAIN"), name (" Gain"), Range (-12.0f, 12.0f, 0.1f, 1.0f), 0.0f));
        layout.add (std::make_unique<juce::AudioParameterInt> (id ("PAN"), name (" Pan"), -100, 100, 0));
        layout.add (std::make_unique<juce::AudioParameterFloat> (id ("PITCH"), name (" Pitch"), Range (-24.0f, 24.0f, 0.1f, 1.0f), 0.0f));
        layout.add (std::make_unique<juce::AudioParameterInt> (id ("VELSENS"), name (" Velocity Sensitivity"), 0, 100, 100));
        // With the skew, the middle of the control gives 0.5 to the power 1 / 0.19889, about
        // 0.0307; that share of the 19980 Hz span is about 612 Hz, and the start of 20 Hz brings
        // it to about 632 Hz. The default of 20 Hz is the bottom of the range, as 20000 Hz is the
        // top for the high cut.
        layout.add (std::make_unique<juce::AudioParameterFloat> (id ("LOW"), name (" Low Cut"), Range (20.0f, 20000.0f, 0.1f, CUTOFF_SKEW), 20.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (id ("HIGH"), name (" High Cut"), Range (20.0f, 20000.0f, 1.0f, CUTOFF_SKEW), 20000.0f));
        layout.add (std::make_unique<juce::AudioParameterInt> (id ("VAR"), name (" Variation"), 1, 100, 100));
        // The value is the index into this list, so the order of the entries is part of what a
        // saved kit means; new groups can only go at the end.
        layout.add (std::make_unique<juce::AudioParameterChoice> (id ("CHOKE"), name (" Choke"),
                                                                  juce::StringArray { "None", "Group 1", "Group 2", "Group 3", "Group 4" }, 0));
        layout.add (std::make_unique<juce::AudioParameterBool> (id ("GEN_LOCK"), name (" Gen Lock"), false));
    }

    layout.add (std::make_unique<juce::AudioParameterInt> (versioned ("SEQ_SWING", 1), "Sequencer Swing", 0, 100, 0));
    return layout;
}

//==============================================================================
Parameters::Parameters()
    : juce::Thread ("parameters")
{
    // The starting kit counts as a factory preset, so the first save to a preset file gets a new
    // file name in the user folder instead of writing to "Default.velmora".
    current.name = "Default";
    current.file = "Default.velmora";
    current.bpm = 120;
    current.isFactory = true;

    createUserFolders();
    refreshPresets (true);
    // Fills samples and overviewsToRead without the lock, which holds only because the scan thread
    // has not been started yet.
    listSampleLibrary();
}

Parameters::~Parameters()
{
    // The thread works on members of this object, so it has to end before they are destroyed.
    stopOverviewScan();
}

void Parameters::startOverviewScan()
{
    // run empties the queue that listSampleLibrary filled and then ends by itself; the thread does
    // not wait for more work.
    startThread (juce::Thread::Priority::normal);
}

void Parameters::stopOverviewScan()
{
    // A time limit of -1 waits until run has returned instead of killing the thread, which could
    // leave libraryLock held for good. run looks at the exit request between two files, so the
    // wait covers the file being read.
    stopThread (-1);
}

void Parameters::createUserFolders()
{
    // Failures are not reported: later reads and writes fail on their own terms.
    for (auto& folder : { velmora::USER_PRESET_DIRECTORY, velmora::USER_SAMPLE_DIRECTORY, velmora::USER_EXPORT_DIRECTORY })
        if (! folder.isDirectory())
            folder.createDirectory();

    if (! velmora::FAVORITE_FILE.exists())
        velmora::FAVORITE_FILE.create();
}

//==============================================================================
namespace
{
    const juce::String ROOT_TAG = "Velmora";
    const juce::String PAD_TAG = "Pad";
    const juce::String ENVELOPE_TAG = "Envelope";
    const juce::String SEQUENCER_TAG = "Sequencer";
    const juce::String NOTE_TAG = "Note";
    const juce::Identifier PARAM_ID = "id";
    const juce::Identifier PARAM_VALUE = "value";
    const juce::String PRESET_EXTENSION = ".velmora";
    const juce::String SAMPLE_EXTENSION = ".sample";

    constexpr int LATENT_SIZE = Pad::LATENT_SIZE;
    constexpr int IMPORTED_LENGTH = Pad::IMPORTED_LENGTH;
    constexpr int NUM_BUSES = Core::NUM_BUSES;

    // The tempo box's range; a stored tempo of 0 or below cannot be played at all.
    constexpr int MIN_TEMPO = 10;
    constexpr int MAX_TEMPO = 999;

    constexpr int MIN_VELOCITY = 1;
    constexpr int MAX_VELOCITY = 127;
    constexpr int MAX_REPEAT_TIMES = Sequencer::MAX_REPEAT_TIMES;

    // Hidden files and folders are left out of each listing made with these flags.
    constexpr int SEARCH_FILES = juce::File::findFiles | juce::File::ignoreHiddenFiles;
    constexpr int SEARCH_FOLDERS = juce::File::findDirectories | juce::File::ignoreHiddenFiles;

    /** The first child that is an element, not text. */
    const juce::XmlElement* firstElement (const juce::XmlElement& parent)
    {
        // Text between the tags is passed over, so it cannot be mistaken for the parameter element
        // that loadState expects first. The result is null when there is no element, and otherwise
        // points into parent and lives as long as it does.
        for (auto* child : parent.getChildIterator())
            if (! child->isTextElement())
                return child;

        return nullptr;
    }

    juce::String localDate (const juce::File& file)
    {
        return file.getLastModificationTime().formatted ("%Y-%m-%d");
    }

    int usableTempo (int stored, int fallback)
    {
        // With a fallback of 120, a stored 0 or -5 gives 120, 5 gives 10, 1200 gives 999 and 90
        // stays 90. The fallback itself is not limited.
        return stored > 0 ? juce::jlimit (MIN_TEMPO, MAX_TEMPO, stored) : fallback;
    }

    bool isIn (int value, int size)
    {
        // The upper bound is excluded, so this is the test for a valid index into a table of that
        // size.
        return value >= 0 && value < size;
    }

    bool isPatternLength (int length)
    {
        return std::find (std::begin (Sequencer::NUM_STEPS), std::end (Sequencer::NUM_STEPS), length)
               != std::end (Sequencer::NUM_STEPS);
    }

    /** A table entry read from its name: absent gives the default, an unknown name
        keeps the present value (or the default when that is no entry either). */
    int readTableEntry (const juce::XmlElement& element, const juce::String& attribute,
                        const juce::StringArray& table, int present, int absentDefault)
    {
        // Three outcomes: with a default of 0 and a present value of 5, a missing attribute gives
        // 0, a name in the table gives its index, and an unknown name leaves 5.
        if (! element.hasAttribute (attribute))
            return absentDefault;

        const int index = table.indexOf (element.getStringAttribute (attribute));

        if (index >= 0)
            return index;

        return isIn (present, table.size()) ? present : absentDefault;
    }

    /** One channel of exactly IMPORTED_LENGTH samples from the start of a buffer,
        zero-filled past its end: the variation of an imported sound needs that length. */
    juce::AudioBuffer<float> fittedToImportedLength (const juce::AudioBuffer<float>& source)
    {
        // The constructor leaves the memory uninitialised, so the clear has to come before the
        // partial copy. A source of 1000 samples is followed by 15384 zeros, one of 20000 loses
        // its last 3616, and one without channels gives silence of the full length.
        juce::AudioBuffer<float> fitted (1, IMPORTED_LENGTH);
        fitted.clear();

        if (source.getNumChannels() > 0)
            fitted.copyFrom (0, 0, source, 0, 0, juce::jmin (IMPORTED_LENGTH, source.getNumSamples()));

        return fitted;
    }

    void readEnvelope (const juce::XmlElement& element, Pad& pad)
    {
        auto points = pad.getEnvelope();

        for (auto* child : element.getChildIterator())
        {
            const int point = Pad::ENVELOPE_NAMES.indexOf (child->getStringAttribute ("name"));

            if (point < 0 || child->isTextElement())
                continue;

            const double value = child->getDoubleAttribute ("value");
            points[(size_t) point] = juce::jlimit (0.0f, 1.0f, std::isfinite (value) ? (float) value : 0.0f);
        }

        // A start after the end describes no sample at all: keep the pad's envelope.
        if (points[Pad::SAMPLE_START] > points[Pad::SAMPLE_END])
            return;

        // Fades that overlap are shortened in proportion, so that the fade-in still
        // ends before the fade-out begins.
        const float segment = points[Pad::SAMPLE_END] - points[Pad::SAMPLE_START];
        const float fades = points[Pad::FADE_IN] + points[Pad::FADE_OUT];

        if (fades > segment)
        {
            const float scale = fades > 0.0f ? segment / fades : 0.0f;
            points[Pad::FADE_IN] *= scale;
            points[Pad::FADE_OUT] *= scale;
        }

        pad.setEnvelope (points);
    }

    // Replaces the first latent vector with the stored one. Text that does not decode leaves the
    // latent as it is. The caller has made sure that the pad is not generating, since the latent
    // belongs to a running generation.
    void readLatent (const juce::XmlElement& element, Pad& pad)
    {
        juce::MemoryBlock bytes;

        if (! StateCoding::decodeBytes (element.getStringAttribute ("input"), bytes))
            return;

        // A [1, 128] vector of zeros receives at most 512 bytes; fewer leave zeros at the end.
        char raw[LATENT_SIZE * 4] = {};
        // The copy is limited to the 512 bytes of raw, so a longer block is cut off rather than
        // written past the array.
        if (bytes.getSize() > 0) // an empty block has no data to copy from
            std::memcpy (raw, bytes.getData(), juce::jmin (sizeof (raw), bytes.getSize()));

        std::vector<float> vector ((size_t) LATENT_SIZE);
        // The stream reads raw in place without copying it, so raw has to outlive the stream.
        // Reading through readFloat fixes the byte order whatever the machine's own is.
        juce::MemoryInputStream in (raw, sizeof (raw), false);

        for (auto& value : vector)
            value = in.readFloat(); // little-endian

        // NaN or infinity would stay in the latent through every later mixture and
        // reach the generator: such a pad starts again from fresh noise.
        if (! velmora::allFinite (vector.data(), vector.size()))
        {
            pad.latent.clear();
            return;
        }

        if (pad.latent.empty())
            pad.latent.push_back (std::move (vector));
        else
            pad.latent.front() = std::move (vector);
    }

    // Makes the stored sound live and returns true only when that happened. It sets generating
    // without testing it, so the caller must have found the pad idle, on the message thread.
    bool readSample (const juce::XmlElement& element, Pad& pad)
    {
        const auto samples = StateCoding::decodeSamples (element.getStringAttribute ("sample"));

        // Nothing decodable: the pad keeps the sample it has rather than falling silent.
        if (samples.empty())
            return false;

        // generating claims the back buffer and may be cleared only after the flip: cleared
        // earlier, another operation could start writing the buffer that is being handed over.
        pad.generating.store (true);
        auto& back = pad.backSample();
        back.setSize (1, (int) samples.size(), false, false, false);
        back.copyFrom (0, 0, samples.data(), (int) samples.size());
        pad.flip();
        pad.generating.store (false);

        // Tests the instrument that loadPadXml has just read from the same element, which is why
        // the instrument must be set before the sample is read.
        if (pad.instrument == Pad::IMPORTED)
            pad.imported = fittedToImportedLength (pad.liveSample());

        return true;
    }

    Parameters::Preset presetRecord (const PresetCache::Kit& kit, const juce::File& file,
                                     const juce::File& folder, bool isFactory)
    {
        Parameters::Preset preset;
        preset.name = kit.name;
        preset.file = file.getRelativePathFrom (folder);
        preset.date = localDate (file);
        preset.bpm = kit.bpm;
        preset.isFactory = isFactory;
        preset.isFavorite = false;
        return preset;
    }

    // Gives null for a file that cannot be parsed and for a document with another root, so callers
    // need just one test.
    std::unique_ptr<juce::XmlElement> parseKit (const juce::File& file)
    {
        auto root = StateCoding::parseFile (file);
        return root != nullptr && root->hasTagName (ROOT_TAG) ? std::move (root) : nullptr;
    }

    /** The kits among a preset folder's files, in the order the file system lists them. */
    std::vector<std::pair<juce::File, PresetCache::Kit>> presetKitsIn (const juce::File& folder)
    {
        const auto files = folder.findChildFiles (SEARCH_FILES, true, "*" + PRESET_EXTENSION,
                                                  juce::File::FollowSymlinks::noCycles);
        return PresetCache::shared().kitsAmong (folder, files, parseKit);
    }

    float plainDefault (const juce::RangedAudioParameter& parameter)
    {
        return parameter.convertFrom0to1 (parameter.getDefaultValue());
    }

    /** Calls back with each stored value of a parameter of the tree, and the parameter.
        The framework takes any child with a parameter's identifier as its entry, whatever
        its tag, so every such child is visited. */
    template <typename Visit>
    void forEachParameterValue (juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree, Visit&& visit)
    {
        for (auto child : state)
        {
            if (! child.hasProperty (PARAM_VALUE))
                continue;

            if (auto* parameter = tree.getParameter (child.getProperty (PARAM_ID).toString()))
                visit (child, *parameter);
        }
    }

    /** The framework reads the first of an entry's "value" attributes and its writer
        keeps the last: an entry stored with more than one keeps the first alone. */
    void keepFirstValueOnly (juce::ValueTree& entry)
    {
        int values = 0;

        for (int i = 0; i < entry.getNumProperties(); ++i)
            values += entry.getPropertyName (i) == PARAM_VALUE ? 1 : 0;

        if (values < 2)
            return;

        const auto first = entry.getProperty (PARAM_VALUE);

        while (entry.hasProperty (PARAM_VALUE))
            entry.removeProperty (PARAM_VALUE, nullptr);

        entry.setProperty (PARAM_VALUE, first, nullptr);
    }

    /** A stored value that is NaN, or no number at all, becomes the parameter's default:
        the framework would make NaN the value and read any other text as 0 (Master
        Volume 0 silences the kit). Infinities and numbers out of range stay for the
        parameter to clamp to its range's ends. */
    void defaultUnreadableValues (juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree)
    {
        forEachParameterValue (state, tree, [] (juce::ValueTree& value, const juce::RangedAudioParameter& parameter)
        {
            keepFirstValueOnly (value);

            if (! StateCoding::leadingNumber (value.getProperty (PARAM_VALUE).toString()).has_value())
                value.setProperty (PARAM_VALUE, plainDefault (parameter), nullptr);
        });
    }

    /** Every value that would be saved as no finite number is saved as what the parameter
        holds, or as its default when that is NaN too (a host may set NaN through the
        parameter's setter). A stored "1e309" stays in the tree while the parameter already
        sat at its range's end, and the framework's writer converts a NaN to an integer. */
    void finiteValuesOnly (juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree)
    {
        forEachParameterValue (state, tree, [] (juce::ValueTree& value, const juce::RangedAudioParameter& parameter)
        {
            if (std::isfinite ((double) value.getProperty (PARAM_VALUE)))
                return;

            const float held = parameter.convertFrom0to1 (parameter.getValue());
            value.setProperty (PARAM_VALUE, std::isfinite (held) ? held : plainDefault (parameter), nullptr);
        });
    }

    std::unique_ptr<juce::XmlElement> createSequencerXml (const Sequencer& sequencer, bool withSync)
    {
        auto element = std::make_unique<juce::XmlElement> (SEQUENCER_TAG);
        // The limited length keeps the loop inside the steps array, whatever numSteps holds.
        const int length = juce::jlimit (0, Sequencer::MAX_STEPS, sequencer.numSteps.load());

        // Rates are stored as their text, which loadSequencerXml looks up in the same table, so a
        // changed text no longer matches saved kits.
        element->setAttribute ("rate", Sequencer::RATE_TEXTS[sequencer.rate.load()]);
        element->setAttribute ("length", sequencer.numSteps.load());

        // Only the host's state carries the sync setting; loading a preset therefore leaves the
        // present one alone.
        if (withSync)
            element->setAttribute ("sync", sequencer.hostSync.load() ? 1 : 0);

        // Writes a note for every pad at every step in the pattern, also for those that are off,
        // so that loading can switch cells off as well as on: 16 steps with eight pads make 128
        // notes. Steps past the pattern's length are not written.
        for (int s = 0; s < length; ++s)
        {
            for (int p = 0; p < velmora::NUM_PADS; ++p)
            {
                const auto& cell = sequencer.steps[(size_t) s][(size_t) p];
                auto* note = element->createNewChildElement (NOTE_TAG);
                note->setAttribute ("step", s);
                note->setAttribute ("index", p);
                note->setAttribute ("on", cell.on ? 1 : 0);
                note->setAttribute ("velocity", cell.velocity);
                note->setAttribute ("repeat_times", cell.repeatTimes);
                note->setAttribute ("repeat_velocity", Sequencer::StepNote::REPEAT_VELOCITY_TEXTS[cell.repeatVelocity]);
                note->setAttribute ("repeat_rate", Sequencer::StepNote::REPEAT_RATE_TEXTS[cell.repeatRate]);
            }
        }

        return element;
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> Parameters::createStateXml (Core& core, juce::AudioProcessorValueTreeState& tree,
                                                              bool forPresetFile)
{
    auto root = std::make_unique<juce::XmlElement> (ROOT_TAG);
    root->setAttribute ("name", current.name);
    root->setAttribute ("bpm", core.sequencer.hostSync.load() ? bpm.load() : (double) current.bpm);

    if (! forPresetFile)
    {
        root->setAttribute ("file", current.file);
        root->setAttribute ("date", current.date);
        root->setAttribute ("factory", current.isFactory ? 1 : 0);
    }

    auto parameterState = tree.copyState();
    finiteValuesOnly (parameterState, tree);

    if (auto parameterXml = parameterState.createXml())
        root->addChildElement (parameterXml.release());

    for (int i = 0; i < velmora::NUM_PADS; ++i)
        root->addChildElement (createPadXml (core.getPad (i)).release());

    root->addChildElement (createSequencerXml (core.sequencer, ! forPresetFile).release());
    return root;
}

// Returns the document in each case, also when the preset file could not be written;
// presetWritten, which may be null, tells the two apart and is left unset when no file was asked
// for.
std::unique_ptr<juce::XmlElement> Parameters::saveState (Core& core, juce::AudioProcessorValueTreeState& tree,
                                                         bool toPresetFile, bool asNew, bool* presetWritten)
{
    auto root = createStateXml (core, tree, toPresetFile);
    // Cleared before the file is written, so a mark that is set during the write survives it.
    dirty.store (false);

    if (! toPresetFile)
        return root;

    // Writing may give current a new file name although the document is already built; that is
    // harmless because a preset document does not contain the name.
    const bool written = writePresetFile (*root, asNew);

    // An edit that did not reach the disk is still an unsaved edit.
    if (! written)
        dirty.store (true);

    if (presetWritten != nullptr)
        *presetWritten = written;

    // Rereads the user presets alone, so the new file shows up while the factory and favourite
    // lists stay as they are.
    refreshPresets (false);
    return root;
}

bool Parameters::writePresetFile (const juce::XmlElement& document, bool asNew)
{
    // A file name that came with a host's state could point anywhere: anything that
    // would not stay inside the user preset folder gets a new name instead.
    const bool newName = current.isFactory || asNew || ! StateCoding::isContainedRelativePath (current.file);
    const auto ownFile = velmora::USER_PRESET_DIRECTORY.getChildFile (current.file);

    const auto written = newName ? writeNewPresetFile (document)
                                 : (StateCoding::writeDocument (document, ownFile) ? ownFile : juce::File());

    if (written == juce::File())
        return false;

    PresetCache::shared().forget (written);

    if (newName)
        current.file = written.getFileName();

    current.isFactory = false;
    current.date = localDate (written);
    return true;
}

juce::File Parameters::writeNewPresetFile (const juce::XmlElement& document) const
{
    const auto stamp = juce::Time::getCurrentTime().toString (true, true, true, false);

    // Two presets of the same name saved within a second would get the same digest:
    // a counter is hashed in as well until a name can be claimed, so neither replaces
    // the other, not even when another process saves at the same moment.
    return StateCoding::writeNewDocument (document, velmora::USER_PRESET_DIRECTORY, [this, &stamp] (int attempt)
    {
        auto text = current.name + stamp;

        if (attempt > 0)
            text << " " << attempt;

        return juce::MD5 (text.toUTF8()).toHexString() + PRESET_EXTENSION;
    });
}

std::unique_ptr<juce::XmlElement> Parameters::createPadXml (Pad& pad)
{
    auto element = std::make_unique<juce::XmlElement> (PAD_TAG);
    element->setAttribute ("index", pad.index);
    element->setAttribute ("instrument", Pad::INSTRUMENT_NAMES[pad.instrument]);
    element->setAttribute ("genre", Pad::GENRE_NAMES[pad.genre]);

    // While the pad generates, its latent vector belongs to the generation.
    if (! pad.latent.empty() && ! pad.generating.load())
    {
        float values[LATENT_SIZE] = {};
        const auto& vector = pad.latent.back();
        std::copy_n (vector.begin(), juce::jmin ((size_t) LATENT_SIZE, vector.size()), values);
        element->setAttribute ("input", StateCoding::encodeFloats (values, (size_t) LATENT_SIZE));
    }

    // Held: a host may ask for its state off the message thread while a pad flips.
    const auto live = pad.shareLiveSample();

    if (live != nullptr && live->getNumChannels() > 0 && live->getNumSamples() > 0)
    {
        const auto overview = StateCoding::overview (*live);
        element->setAttribute ("rms", StateCoding::encodeFloats (overview.data(), overview.size()));
        element->setAttribute ("sample", StateCoding::encodeSamples (*live));
    }

    element->setAttribute ("bus", pad.bus);

    const auto envelope = pad.getEnvelope();

    for (int point = 0; point < Pad::ENVELOPE_NAMES.size(); ++point)
    {
        auto* child = element->createNewChildElement (ENVELOPE_TAG);
        child->setAttribute ("name", Pad::ENVELOPE_NAMES[point]);
        child->setAttribute ("value", (double) envelope[(size_t) point]);
    }

    return element;
}

bool Parameters::loadState (const juce::XmlElement& root, Core& core, juce::AudioProcessorValueTreeState& tree)
{
    // A document that is no kit, or an empty one, has nothing to restore: keep the kit.
    const auto* parameterXml = firstElement (root);

    if (! root.hasTagName (ROOT_TAG) || parameterXml == nullptr)
        return false;

    // The parameters are the first child; anything else there leaves them as they are.
    const auto stateType = tree.state.getType();

    if (parameterXml->hasTagName (stateType.toString()))
    {
        juce::ValueTree restored (stateType);
        restored.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*parameterXml), nullptr);

        // Written in, not removed: a value left out would be saved as no value at all.
        defaultUnreadableValues (restored, tree);
        tree.replaceState (restored);
    }

    Preset loaded;
    loaded.name = root.getStringAttribute ("name");
    loaded.date = root.getStringAttribute ("date");
    loaded.bpm = usableTempo (StateCoding::intAttribute (root, "bpm"), current.bpm);
    loaded.isFactory = root.getBoolAttribute ("factory");
    loaded.isFavorite = false;

    // The file name is later joined to the user preset folder for saving: a host's
    // state must not be able to point that outside it.
    const auto file = root.getStringAttribute ("file");
    loaded.file = StateCoding::isContainedRelativePath (file) ? file : juce::String();

    current = loaded;

    for (auto* child : root.getChildIterator())
    {
        if (child->hasTagName (PAD_TAG))
        {
            const int index = StateCoding::intAttribute (*child, "index");

            if (! isIn (index, velmora::NUM_PADS))
                continue;

            auto& pad = core.getPad (index);
            loadPadXml (child, pad);

            const int bus = StateCoding::intAttribute (*child, "bus");

            if (isIn (bus, NUM_BUSES))
                pad.setBus (bus);
        }
        else if (child->hasTagName (SEQUENCER_TAG))
        {
            loadSequencerXml (*child, core);
        }
    }

    dirty.store (false);
    return true;
}

void Parameters::loadSequencerXml (const juce::XmlElement& element, Core& core)
{
    auto& sequencer = core.sequencer;

    sequencer.setRate (StateCoding::tableIndex (element, "rate", Sequencer::RATE_TEXTS));

    // Only the three pattern lengths exist; any other keeps the present length.
    const int length = StateCoding::intAttribute (element, "length");

    if (isPatternLength (length))
        sequencer.setNumSteps (length);

    // Without the attribute, as in a preset file, the present setting stays.
    if (element.hasAttribute ("sync"))
        sequencer.setHostSync (element.getBoolAttribute ("sync"));

    for (auto* note : element.getChildIterator())
    {
        if (note->isTextElement())
            continue;

        const int step = StateCoding::intAttribute (*note, "step");
        const int pad = StateCoding::intAttribute (*note, "index");

        // Checked against the full size of the grid and not the pattern length, because both
        // numbers index the steps array directly.
        if (! isIn (step, Sequencer::MAX_STEPS) || ! isIn (pad, velmora::NUM_PADS))
            continue;

        // A copy of the present cell, changed and then handed to setNote, so that a field the note
        // does not carry keeps its value.
        auto cell = sequencer.steps[(size_t) step][(size_t) pad];
        cell.on = note->getBoolAttribute ("on");
        // Limited so that the cell always holds a playable value: 0 becomes 1 and 200 becomes 127.
        cell.velocity = juce::jlimit (MIN_VELOCITY, MAX_VELOCITY, StateCoding::intAttribute (*note, "velocity"));
        cell.repeatTimes = juce::jlimit (1, MAX_REPEAT_TIMES, StateCoding::intAttribute (*note, "repeat_times"));
        cell.repeatVelocity = StateCoding::tableIndex (*note, "repeat_velocity", Sequencer::StepNote::REPEAT_VELOCITY_TEXTS);

        if (note->hasAttribute ("repeat_rate"))
            cell.repeatRate = StateCoding::tableIndex (*note, "repeat_rate", Sequencer::StepNote::REPEAT_RATE_TEXTS);

        sequencer.setNote (step, pad, cell);
    }

    // Runs after the rate, length and cells are all in place, so a playing sequencer is turned on
    // again with the complete new pattern; a stopped one just notifies its listeners.
    if (sequencer.on.load())
        sequencer.turnOn (true);
    else
        sequencer.sendChangeMessage();
}

// Applies a pad element from a kit or a library file. Returns true only when its sound became
// live, which loadSample needs to know before it names the file as the pad's source.
bool Parameters::loadPadXml (const juce::XmlElement* padElement, Pad& pad)
{
    if (padElement == nullptr)
        return false;

    const auto& element = *padElement;

    // While the pad generates, its buffers, latent vector and history belong to the
    // generation: only instrument, genre and envelope are taken from the element.
    const bool busy = pad.generating.load();

    // Has to come before the first change: the snapshot then holds the old instrument, genre,
    // latent and sound together, and one undo step brings them all back.
    if (! busy)
        pad.push();

    // Set before the sample is read, because readSample decides by the instrument whether it also
    // keeps an imported copy.
    pad.instrument = readTableEntry (element, "instrument", Pad::INSTRUMENT_NAMES, pad.instrument, 0);
    pad.genre = readTableEntry (element, "genre", Pad::GENRE_NAMES, pad.genre, 0);

    bool soundLoaded = false;

    if (! busy)
    {
        if (element.hasAttribute ("input"))
            readLatent (element, pad);

        if (element.hasAttribute ("sample"))
            soundLoaded = readSample (element, pad);

        // Covers an imported pad whose element brought no usable sound: the copy is then made from
        // the sample the pad still has. After a successful readSample the length already fits and
        // nothing happens here.
        if (pad.instrument == Pad::IMPORTED && pad.imported.getNumSamples() != IMPORTED_LENGTH)
            pad.imported = fittedToImportedLength (pad.liveSample());
    }

    readEnvelope (element, pad);
    // Sent once, after all fields are set, also for a busy pad, since its instrument, genre and
    // envelope may have changed.
    pad.sendChangeMessage();
    return soundLoaded;
}

std::unique_ptr<juce::XmlElement> Parameters::parseStateBlock (const void* data, int sizeInBytes)
{
    return StateCoding::parseStateBlock (data, sizeInBytes);
}

//==============================================================================
void Parameters::refreshPresets (bool all)
{
    userPresets.clear();

    // Names and tempos come from the process's cache; dates and flags are made afresh,
    // since favourites change without any preset file changing.
    for (auto& [file, kit] : presetKitsIn (velmora::USER_PRESET_DIRECTORY))
        userPresets.push_back (presetRecord (kit, file, velmora::USER_PRESET_DIRECTORY, false));

    if (! all)
        return;

    juce::StringArray favoriteLines;

    if (velmora::FAVORITE_FILE.existsAsFile())
        favoriteLines.addLines (velmora::FAVORITE_FILE.loadFileAsString());

    factoryPresets.clear();
    favoritePresets.clear();

    for (auto& [file, kit] : presetKitsIn (velmora::FACTORY_PRESET_DIRECTORY))
    {
        factoryPresets.push_back (presetRecord (kit, file, velmora::FACTORY_PRESET_DIRECTORY, true));

        if (favoriteLines.contains (factoryPresets.back().file, false))
        {
            factoryPresets.back().isFavorite = true;
            favoritePresets.push_back (factoryPresets.back());
        }
    }

    factoryCategories.clear();

    for (auto& folder : velmora::FACTORY_PRESET_DIRECTORY.findChildFiles (SEARCH_FOLDERS, false))
        factoryCategories.push_back (folder.getRelativePathFrom (velmora::FACTORY_PRESET_DIRECTORY));
}

// Loads a listed preset; when the path, the file or the document is unusable, the kit and current
// stay as they are. The record is taken by value, so it remains intact while loadState overwrites
// current.
void Parameters::loadStateFromPreset (Preset preset, Core& core, juce::AudioProcessorValueTreeState& tree)
{
    if (! StateCoding::isContainedRelativePath (preset.file))
        return;

    const auto& folder = preset.isFactory ? velmora::FACTORY_PRESET_DIRECTORY : velmora::USER_PRESET_DIRECTORY;
    auto root = parseKit (folder.getChildFile (preset.file));

    if (root == nullptr || ! loadState (*root, core, tree))
        return;

    // The list's record wins over the file's root, except for a tempo that cannot be played.
    const int loadedTempo = current.bpm;
    current = preset;
    // If the list holds 0 and the tempo before was 120, loadState has already fallen back to 120
    // and this keeps it; a listed 140 is used as it is.
    current.bpm = usableTempo (preset.bpm, loadedTempo);
}

bool Parameters::saveFavoritePresets()
{
    juce::StringArray files;

    for (auto& preset : favoritePresets)
        files.add (preset.file);

    const auto text = files.joinIntoString ("\n").replace ("\n", "\r\n");
    return FileClaim::replaceContent (velmora::FAVORITE_FILE, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

void Parameters::setFavorite (const Preset& preset, bool favorite)
{
    // Presets are the same when their relative paths are; name and date play no part.
    auto sameFile = [&preset] (const Preset& other) { return other.file == preset.file; };
    auto factoryEntry = std::find_if (factoryPresets.begin(), factoryPresets.end(), sameFile);

    if (factoryEntry != factoryPresets.end())
        factoryEntry->isFavorite = favorite;

    if (favorite)
    {
        auto marked = preset;
        marked.isFavorite = true;
        favoritePresets.push_back (marked);
    }
    else
    {
        favoritePresets.erase (std::remove_if (favoritePresets.begin(), favoritePresets.end(), sameFile),
                               favoritePresets.end());
    }

    saveFavoritePresets();
}

bool Parameters::deletePreset (const juce::String& file)
{
    auto entry = std::find_if (userPresets.begin(), userPresets.end(),
                               [&file] (const Preset& preset) { return preset.file == file; });

    if (entry == userPresets.end())
        return false;

    const auto target = velmora::USER_PRESET_DIRECTORY.getChildFile (entry->file);

    // Whatever is still there keeps its entry, so the list never hides a preset that exists.
    if (target.exists() && ! target.deleteFile())
        return false;

    PresetCache::shared().forget (target);
    userPresets.erase (entry);
    return true;
}

//==============================================================================
void Parameters::listSampleLibrary()
{
    samples.clear();
    sampleFolders.clear();

    const auto files = velmora::USER_SAMPLE_DIRECTORY.findChildFiles (SEARCH_FILES, true, "*" + SAMPLE_EXTENSION,
                                                                      juce::File::FollowSymlinks::noCycles);
    sampleFolders = velmora::USER_SAMPLE_DIRECTORY.findChildFiles (SEARCH_FOLDERS, false);

    // Newest first; a file as old as entries already listed goes in front of them.
    std::vector<juce::int64> times;

    for (auto& file : files)
    {
        const auto time = file.getLastModificationTime().toMilliseconds();
        // times stays sorted from newest to oldest, in parallel with samples. With 300, 200 and
        // 100 listed, a file of time 200 gets position 1, in front of its equal.
        const auto position = std::partition_point (times.begin(), times.end(),
                                                    [time] (juce::int64 listed) { return listed > time; });
        // Taken before the insertion, which may move the vector's memory and make position
        // invalid; the offset then places the entry at the same index in samples.
        const auto offset = position - times.begin();

        times.insert (position, time);
        // An empty overview and an instrument of -1 stand until run has read the file.
        samples.insert (samples.begin() + offset, Sample { file, {}, -1 });
    }

    for (auto& entry : samples)
        overviewsToRead.push_back (entry.file);
}

void Parameters::run()
{
    // One entry at a time under the lock, looked up by file, so that entries the
    // message thread adds, removes or renames in between are neither skipped nor
    // written to at a stale position.
    while (! threadShouldExit())
    {
        // Held while the file is read as well, because entry points into samples and an insertion
        // or removal in between would make it invalid. It is released at the end of each round.
        std::lock_guard<std::mutex> guard (libraryLock);

        if (overviewsToRead.empty())
            return;

        const auto file = overviewsToRead.front();
        // Taken off the queue before it is read, so a file that cannot be parsed is not tried
        // again.
        overviewsToRead.erase (overviewsToRead.begin());

        auto entry = findSample (file);

        if (entry == samples.end())
            continue;

        if (auto root = StateCoding::parseFile (file))
            readLibraryEntry (*root, *entry);
    }
}

// Fills in a list entry from a library file. If the overview does not decode, the entry stays
// untouched and keeps its -1; an unknown instrument name gives -1 too.
bool Parameters::readLibraryEntry (const juce::XmlElement& root, Sample& entry)
{
    std::vector<float> overview;

    if (! StateCoding::decodeFloats (root.getStringAttribute ("rms"), overview))
        return false;

    entry.rms = std::move (overview);
    entry.instrument = Pad::INSTRUMENT_NAMES.indexOf (root.getStringAttribute ("instrument"));
    return true;
}

// The caller holds libraryLock and keeps it for as long as it uses the iterator.
std::vector<Parameters::Sample>::iterator Parameters::findSample (const juce::File& file)
{
    // juce::File compares as the platform's file system does: case-sensitively on Linux.
    return std::find_if (samples.begin(), samples.end(), [&file] (const Sample& entry) { return entry.file == file; });
}

void Parameters::loadSample (Pad& pad, const juce::File& file)
{
    auto root = StateCoding::parseFile (file);

    // A library file has a pad element as its root, so a whole kit is refused here.
    if (root == nullptr || ! root->hasTagName (PAD_TAG))
        return;

    // Only a sound that became live is this file's: a busy pad keeps its generation's.
    if (loadPadXml (root.get(), pad))
        pad.sampleFile = file.getFullPathName();

    // Also plays when the file brought no usable sound; the pad's present one is then heard. A
    // generating pad stays silent.
    if (! pad.generating.load())
        pad.core.noteOn (pad, Pad::AUDITION_VELOCITY, false);
}

bool Parameters::saveSample (Pad& pad)
{
    // The live sound of a generating pad is about to be replaced: the file would name
    // the old sound while the pad plays the new one.
    if (pad.generating.load())
        return false;

    const auto stamp = juce::Time::getCurrentTime().toISO8601 (false).substring (0, 15);
    const auto base = juce::File::createLegalFileName (Pad::INSTRUMENT_NAMES[pad.instrument].removeCharacters (" ")
                                                       + "_" + stamp);

    // Two samples of one instrument saved within a second, here or in another process,
    // must not replace each other: the second gets the next free name.
    const auto element = createPadXml (pad);
    const auto file = StateCoding::writeNewDocument (*element, velmora::USER_SAMPLE_DIRECTORY, base, SAMPLE_EXTENSION);

    if (file == juce::File())
        return false;

    Sample entry { file, {}, pad.instrument };
    StateCoding::decodeFloats (element->getStringAttribute ("rms"), entry.rms);

    {
        std::lock_guard<std::mutex> guard (libraryLock);
        samples.insert (samples.begin(), std::move (entry));
    }

    pad.sampleFile = file.getFullPathName();
    return true;
}

bool Parameters::deleteSample (const juce::File& file)
{
    return removeSample (file, true);
}

bool Parameters::removeSample (const juce::File& file, bool fromDisk)
{
    const auto deleted = file; // the caller's file may be the entry that goes

    {
        std::lock_guard<std::mutex> guard (libraryLock);
        auto entry = findSample (deleted);

        if (entry == samples.end())
            return false;

        if (fromDisk && entry->file.existsAsFile() && ! entry->file.deleteFile())
            return false;

        samples.erase (entry);
    }

    // A later sample saved under the same name must not become what an old path names.
    if (sampleFileMoved)
        sampleFileMoved (deleted, {});

    return true;
}

namespace
{
    /** Whether a stored pad element holds this sound. Both sides are compared in the
        16-bit coding of the files: a saved file holds the pad's sound rounded to it,
        and a loaded pad holds exactly the file's values. The stored side is coded
        again, so that a file written elsewhere (a -32768, a stray odd byte) still
        counts as the sound it loads as. */
    bool holdsSound (const juce::XmlElement& padElement, const juce::AudioBuffer<float>& sound)
    {
        const auto stored = StateCoding::decodeSamples (padElement.getStringAttribute ("sample"));
        juce::AudioBuffer<float> storedSound (1, (int) stored.size());

        if (! stored.empty())
            storedSound.copyFrom (0, 0, stored.data(), (int) stored.size());

        return StateCoding::encodeSamples (storedSound) == StateCoding::encodeSamples (sound);
    }
}

bool Parameters::deletePadSample (Pad& pad)
{
    // While the pad generates, the sound to compare with is about to be replaced.
    if (pad.isBusy())
        return false;

    const auto path = pad.sampleFile;
    pad.sampleFile.clear();

    if (! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);

    {
        std::lock_guard<std::mutex> guard (libraryLock);

        if (findSample (file) == samples.end())
            return false;
    }

    // Moved aside first, so that the file compared is the file deleted: another
    // process that puts a file under this name meanwhile keeps it.
    juce::File aside;
    const auto outcome = FileClaim::moveAside (file, aside);

    // Gone already: the entry goes too, as a delete of a vanished file does.
    if (outcome == FileClaim::Outcome::gone)
        removeSample (file, false);

    if (outcome != FileClaim::Outcome::claimed)
        return false;

    // Another instance, another program or the user may have given the name to
    // another sound since this pad took it: only the pad's own sound is deleted.
    const auto root = StateCoding::parseFile (aside);
    const bool padElement = root != nullptr && root->hasTagName (PAD_TAG);

    if (padElement && holdsSound (*root, pad.liveSample()) && aside.deleteFile())
    {
        removeSample (file, false);
        return true;
    }

    putBackAside (aside, file, padElement ? root.get() : nullptr);
    return false;
}

void Parameters::putBackAside (const juce::File& aside, const juce::File& file, const juce::XmlElement* padElement)
{
    // Under its own name, or the next free one if another process took it meanwhile.
    const auto folder = file.getParentDirectory();
    const auto base = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();
    const auto back = FileClaim::moveToFreeName (aside, [&] (int attempt)
    {
        return folder.getChildFile (StateCoding::numberedName (base, extension, attempt));
    });

    // Still aside only when nothing can be moved in that folder; it is not lost.
    if (back == juce::File())
        return;

    std::lock_guard<std::mutex> guard (libraryLock);
    auto entry = findSample (file);

    if (entry == samples.end())
        return;

    // The entry of the file's name stays, since a file is there; a new name gets an
    // entry beside it. Each shows what its file holds, as far as it is known.
    if (back != file)
        entry = samples.insert (entry + 1, Sample { back, {}, -1 });

    if (padElement != nullptr)
        readLibraryEntry (*padElement, *entry);
}

bool Parameters::renameSample (const juce::File& file, const juce::String& newName)
{
    const auto legal = juce::File::createLegalFileName (newName.trim());

    // A hidden file would vanish from the library at the next start.
    if (legal.isEmpty() || legal.startsWithChar ('.'))
        return false;

    const auto moved = file; // the caller's file may be the entry that is renamed
    juce::File target;

    {
        std::lock_guard<std::mutex> guard (libraryLock);
        auto entry = findSample (moved);

        if (entry == samples.end())
            return false;

        target = entry->file.getParentDirectory().getChildFile (legal + SAMPLE_EXTENSION);

        // The name must be free at the moment of the move, not only when looked at:
        // another process may be saving under it.
        if (FileClaim::moveWithoutReplacing (entry->file, target) != FileClaim::Outcome::claimed)
            return false;

        std::replace (overviewsToRead.begin(), overviewsToRead.end(), entry->file, target);
        entry->file = target;
    }

    if (sampleFileMoved)
        sampleFileMoved (moved, target.getFullPathName());

    return true;
}
