#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

/**
    What the preset scans learnt of each preset file, shared by every instance in the
    process: a kit carries its eight samples, so parsing every file again for each new
    instance costs far more than the instance itself.

    One entry per path holds the file's stat (device, inode, size and modification time
    to the nanosecond, where the framework's has whole seconds) and only what the lists
    need of the parse: the root's name and tempo, or that the file is no kit or does not
    parse, so that a bad file is not parsed again either. A path whose stat differs is
    parsed again. The stat follows symbolic links, as the scans do.

    Threads: any. Every call takes the cache's own lock, which no audio thread takes; a
    file is parsed outside it. The framework's plug-in wrappers may build a processor on
    whichever thread they like, and more than one at once.
*/
class PresetCache
{
public:
    /** What a preset list records of a kit file beside its path and date. */
    struct Kit
    {
        juce::String name; ///< the root's "name", empty when absent
        int bpm = 0;       ///< the leading integer of the root's "bpm", 0 when absent
    };

    /** Reads a kit document: null for a file that does not parse or holds no kit. */
    using KitParser = std::unique_ptr<juce::XmlElement> (*) (const juce::File& file);

    /** The process's one cache. */
    static PresetCache& shared();

    /** The kits among the files a scan of folder listed, in their order; a file that is
        no kit or does not parse is left out. Only files changed since they were last read
        are parsed; entries of paths inside folder that are not listed are dropped. */
    std::vector<std::pair<juce::File, Kit>> kitsAmong (const juce::File& folder, const juce::Array<juce::File>& listed,
                                                       KitParser parseKit);

    /** Drops a file's entry: after this program wrote or deleted it, its stat alone may
        not tell, since a freed inode is reused at once and file times come from a
        coarse clock. */
    void forget (const juce::File& file);

    /** Drops every entry, as a new process starts (the tests, before each case). */
    void clear();

private:
    struct Entry
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified {};
        std::optional<Kit> kit;

        bool describes (const struct stat& status) const noexcept;
    };

    /** The kit a file holds, from the cache while its stat is unchanged; empty for a file
        that is no kit, does not parse or cannot be read. */
    std::optional<Kit> read (const juce::File& file, KitParser parseKit);

    static std::optional<Kit> parse (const juce::File& file, KitParser parseKit);
    void dropUnlisted (const juce::File& folder, const juce::Array<juce::File>& listed);

    std::mutex lock;
    std::map<juce::String, Entry> entries; ///< by full path; under lock
};
