#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class Core;
class Pad;

/**
    The engine's working state: the current preset and its modified flag, the
    preset lists, the sample library, the host's tempo, rate and play state, and
    the editor's view state. It also owns the parameter table and the state format.

    Threads: everything runs on the message thread except where noted. The
    "parameters" thread (run) reads the sample library's overviews once, one entry
    at a time under libraryLock, which saveSample, deleteSample and renameSample
    take too, and the sample browser while it copies the entries. hostPlaying, bpm
    and sampleRate are written by the audio thread or the host's preparation call and
    read anywhere; dirty is written from any thread. The audio thread reads the
    current preset's tempo (an atomic Tempo) and nothing else of it. A host may build
    the processor, and so scan the presets, on any thread: the scans share what they
    parsed through PresetCache, which takes its own lock.

    Everything stored outside (host states, preset and sample files) is read
    leniently and defensively: a value that cannot be used keeps the one in place.
*/
class Parameters : private juce::Thread
{
public:
    /** Index into PARAM_IDS. Per-pad identifiers form blocks of eight: pad p of the
        block that starts at b is b + p (see forPad). */
    enum ParamID
    {
        MASTER_VOLUME, MASTER_PITCH,
        PAD1_SOLO, PAD2_SOLO, PAD3_SOLO, PAD4_SOLO, PAD5_SOLO, PAD6_SOLO, PAD7_SOLO, PAD8_SOLO,
        PAD1_MUTE, PAD2_MUTE, PAD3_MUTE, PAD4_MUTE, PAD5_MUTE, PAD6_MUTE, PAD7_MUTE, PAD8_MUTE,
        PAD1_GAIN, PAD2_GAIN, PAD3_GAIN, PAD4_GAIN, PAD5_GAIN, PAD6_GAIN, PAD7_GAIN, PAD8_GAIN,
        PAD1_VELSENS, PAD2_VELSENS, PAD3_VELSENS, PAD4_VELSENS, PAD5_VELSENS, PAD6_VELSENS, PAD7_VELSENS, PAD8_VELSENS,
        PAD1_PAN, PAD2_PAN, PAD3_PAN, PAD4_PAN, PAD5_PAN, PAD6_PAN, PAD7_PAN, PAD8_PAN,
        PAD1_PITCH, PAD2_PITCH, PAD3_PITCH, PAD4_PITCH, PAD5_PITCH, PAD6_PITCH, PAD7_PITCH, PAD8_PITCH,
        PAD1_LOW, PAD2_LOW, PAD3_LOW, PAD4_LOW, PAD5_LOW, PAD6_LOW, PAD7_LOW, PAD8_LOW,
        PAD1_HIGH, PAD2_HIGH, PAD3_HIGH, PAD4_HIGH, PAD5_HIGH, PAD6_HIGH, PAD7_HIGH, PAD8_HIGH,
        PAD1_VAR, PAD2_VAR, PAD3_VAR, PAD4_VAR, PAD5_VAR, PAD6_VAR, PAD7_VAR, PAD8_VAR,
        PAD1_CHOKE, PAD2_CHOKE, PAD3_CHOKE, PAD4_CHOKE, PAD5_CHOKE, PAD6_CHOKE, PAD7_CHOKE, PAD8_CHOKE,
        PAD1_GEN_LOCK, PAD2_GEN_LOCK, PAD3_GEN_LOCK, PAD4_GEN_LOCK, PAD5_GEN_LOCK, PAD6_GEN_LOCK, PAD7_GEN_LOCK, PAD8_GEN_LOCK,
        SEQ_SWING
    };

    static constexpr int NUM_PARAMS = SEQ_SWING + 1;

    /** The identifier of pad padIndex (0 to 7) in the block whose first entry is firstOfBlock. */
    static ParamID forPad (ParamID firstOfBlock, int padIndex) noexcept
    {
        return static_cast<ParamID> (static_cast<int> (firstOfBlock) + padIndex);
    }

    /** The 91 identifiers, ordered by kind in blocks of eight. */
    static const juce::String PARAM_IDS[NUM_PARAMS];

    /** The parameter tree's layout, grouped by pad, as the host lists it. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** A whole-number tempo that the audio thread reads (the sequencer, every sample)
        while the message thread sets it: it copies, assigns and converts like an int,
        and keeps its value in an atomic. */
    class Tempo
    {
    public:
        Tempo (int beatsPerMinute = 120) noexcept : value (beatsPerMinute) {}
        Tempo (const Tempo& other) noexcept : value (other.value.load()) {}
        Tempo& operator= (const Tempo& other) noexcept { value.store (other.value.load()); return *this; }
        Tempo& operator= (int beatsPerMinute) noexcept { value.store (beatsPerMinute); return *this; }
        operator int() const noexcept { return value.load(); }

    private:
        std::atomic<int> value;
    };

    /** A preset: its file path is relative to its preset folder and identifies it. */
    struct Preset
    {
        juce::String name;
        juce::String file;
        juce::String date;      ///< local modification date, "%Y-%m-%d"
        Tempo bpm = 120;        ///< whole beats per minute
        bool isFactory = false;
        bool isFavorite = false;
    };

    /** A sample-library entry. */
    struct Sample
    {
        juce::File file;
        std::vector<float> rms; ///< waveform overview, one value per 256 samples; empty until read
        int instrument = -1;    ///< index into Pad::INSTRUMENT_NAMES, -1 when unknown or unread
    };

    /** Creates the user folders and the favourites file, scans the presets and
        lists the sample library. The overview scan starts with startOverviewScan. */
    Parameters();

    /** Stops the overview scan and waits for it. */
    ~Parameters() override;

    /** Starts the "parameters" thread, which reads the library's overviews once. */
    void startOverviewScan();

    /** Stops the "parameters" thread and waits for it; the engine calls this before
        anything the thread may use goes away. */
    void stopOverviewScan();

    //==============================================================================
    // State format (message thread)

    /** Builds the kit document and returns its root. With toPresetFile it also writes
        the user preset file (a new file name for a factory preset or asNew); when
        presetWritten is given it tells whether that file was written. A failed write
        leaves the modified flag set and the current preset's file as it was. */
    std::unique_ptr<juce::XmlElement> saveState (Core& core, juce::AudioProcessorValueTreeState& tree,
                                                 bool toPresetFile, bool asNew, bool* presetWritten = nullptr);

    /** The kit document alone, as a preset file or as the plug-in state holds it;
        nothing is written and the modified flag is left alone. It holds only finite
        numbers: a parameter that holds NaN is written as its default. */
    std::unique_ptr<juce::XmlElement> createStateXml (Core& core, juce::AudioProcessorValueTreeState& tree,
                                                      bool forPresetFile);

    /** The "Pad" element of one pad. */
    static std::unique_ptr<juce::XmlElement> createPadXml (Pad& pad);

    /** Restores parameters, current preset, pads and pattern from a kit document.
        Returns false, and changes nothing, for a root that is no kit ("Velmora")
        or holds no element at all. A parameter value that is NaN or no number gives
        the parameter its default; one beyond the range gives the range's end. */
    bool loadState (const juce::XmlElement& root, Core& core, juce::AudioProcessorValueTreeState& tree);

    /** Restores one pad from its "Pad" element; values that cannot be used keep the
        pad's own. A latent that is not finite is dropped: the pad starts again from
        fresh noise. True when the element's sound became the pad's live sample. */
    static bool loadPadXml (const juce::XmlElement* padElement, Pad& pad);

    /** Reads a plug-in state block (the framework's binary wrapper of the XML) with
        the document limits of the stored files; null when it is not one. */
    static std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);

    //==============================================================================
    // Presets and favourites (message thread)

    /** Rebuilds the user preset list; with all, also the factory, favourite and category
        lists. A file unchanged since any instance of the process last read it is not
        parsed again (PresetCache); this program's own preset writes and deletes drop
        the file's entry there. */
    void refreshPresets (bool all);

    /** Loads a preset and makes it current; a file that does not parse changes nothing. */
    void loadStateFromPreset (Preset preset, Core& core, juce::AudioProcessorValueTreeState& tree);

    /** Writes the favourites file whole or not at all; false when it was not written. */
    bool saveFavoritePresets();
    void setFavorite (const Preset& preset, bool favorite);

    /** Deletes a user preset's file and its list entry; a file that cannot be deleted
        keeps its entry, and false is returned. */
    bool deletePreset (const juce::String& file);

    //==============================================================================
    // Sample library (message thread)

    /** Loads a sample file into a pad and auditions it. The pad names the file as
        its library sample only when the file's sound became live (not while the pad
        generates). */
    static void loadSample (Pad& pad, const juce::File& file);

    /** Deletes a sample file and its entry, and tells sampleFileMoved; a file that
        cannot be deleted keeps its entry, and false is returned. */
    bool deleteSample (const juce::File& file);

    /** Takes the pad's sound out of the library (the pad panel's star switched off):
        the file that Pad::sampleFile names is deleted with its entry, as deleteSample
        does, only while it still holds the pad's live sound. A file that has since
        come to hold another sound (another instance or program reused its name, or
        it was replaced from outside) or cannot be read stays, and so does its entry;
        a file that is gone loses its entry. The pad's reference is dropped in every
        case; while the pad generates nothing changes. Nothing happens to the library
        when the pad names no entry of it. True when the file was deleted.
        The file is moved aside before it is compared, so that no file another process
        puts under the name meanwhile is deleted; one that holds another sound goes back
        under its name, or under the next free one ("_2", "_3" ...) if that was taken
        meanwhile, which then gets an entry of its own. */
    bool deletePadSample (Pad& pad);

    /** Writes the pad as a new sample file at the front of the library, named after
        its instrument and the time, with "_2", "_3" ... when that name is taken (also
        by another process saving at the same moment); false (and no entry) when the
        file could not be written or the pad is generating, whose live sound is about
        to be replaced. */
    bool saveSample (Pad& pad);

    /** Renames an entry's file within its folder, and tells sampleFileMoved; false
        for an empty name, a hidden one (starting with "."; the listing skips those),
        a name that is taken at the moment of the move (compared as this platform's
        file system does: case-sensitively on Linux) or a failed move. No file is ever
        replaced. */
    bool renameSample (const juce::File& file, const juce::String& newName);

    /** Told on the message thread after renameSample moved a file (to is its new
        path) or deleteSample removed one (to is empty), outside libraryLock. The
        engine core sets it to repoint the pads and their undo snapshots. */
    std::function<void (const juce::File& from, const juce::String& to)> sampleFileMoved;

    /** Fills an entry's overview and instrument from its parsed sample file; false
        when the "rms" text is not valid Base64 (the entry is then left alone). Any thread. */
    static bool readLibraryEntry (const juce::XmlElement& root, Sample& entry);

    //==============================================================================
    std::atomic<bool> dirty { false };

    Preset current;
    std::vector<Preset> factoryPresets;
    std::vector<juce::String> factoryCategories;
    std::vector<Preset> favoritePresets;
    std::vector<Preset> userPresets;

    std::vector<Sample> samples;
    juce::Array<juce::File> sampleFolders;

    /** Serialises the overview scan with the operations that change samples. */
    std::mutex libraryLock;

    std::atomic<bool> hostPlaying { false };
    std::atomic<double> bpm { 120.0 }; ///< the host's last tempo that can be played: finite, above 0
    std::atomic<double> sampleRate { 44100.0 };

    // The editor's view state, kept here so that a new editor opens as the last one was left.
    bool kitView = true;
    bool sampleBrowserOpen = false;
    bool presetBrowserOpen = false;
    int selectedPad = 0;

private:
    void run() override;

    void createUserFolders();
    void listSampleLibrary();

    bool writePresetFile (const juce::XmlElement& document, bool asNew);
    juce::File writeNewPresetFile (const juce::XmlElement& document) const;
    void loadSequencerXml (const juce::XmlElement& element, Core& core);
    std::vector<Sample>::iterator findSample (const juce::File& file);

    /** Drops an entry and tells sampleFileMoved; with fromDisk also deletes its file,
        and keeps the entry when that fails. False when there is no entry or it stays. */
    bool removeSample (const juce::File& file, bool fromDisk);

    /** Moves a file that deletePadSample moved aside, and found to hold another sound,
        back under its name or the next free one, and shows that in the library. */
    void putBackAside (const juce::File& aside, const juce::File& file, const juce::XmlElement* padElement);

    /** Library files whose overview the "parameters" thread has not read yet; under libraryLock. */
    std::vector<juce::File> overviewsToRead;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Parameters)
};
