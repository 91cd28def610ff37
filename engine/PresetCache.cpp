/*
 * Turns a scan's file list into kit names and tempos, parsing a document only when its stat
 * differs from the remembered one. kitsAmong passes each listed file through read, which looks up
 * under the lock, parses with it released and locks again to store. Two threads may therefore
 * parse the same file at once, and the later store wins.
 */
#include "PresetCache.h"

#include "StateCoding.h"

#include <set>

PresetCache& PresetCache::shared()
{
    // Initialisation of a local static is thread-safe, so simultaneous first calls still build one
    // cache.
    static PresetCache cache;
    return cache;
}

bool PresetCache::Entry::describes (const struct stat& status) const noexcept
{
    // Tests equality, not age: a file replaced by an older copy is parsed again too.
    return device == status.st_dev && inode == status.st_ino && size == status.st_size
        && modified.tv_sec == status.st_mtim.tv_sec && modified.tv_nsec == status.st_mtim.tv_nsec;
}

std::vector<std::pair<juce::File, PresetCache::Kit>> PresetCache::kitsAmong (const juce::File& folder,
                                                                              const juce::Array<juce::File>& listed,
                                                                              KitParser parseKit)
{
    std::vector<std::pair<juce::File, Kit>> kits;

    for (auto& file : listed)
        if (auto kit = read (file, parseKit))
            kits.emplace_back (file, std::move (*kit));

    // Goes by the listing, not by kits, so listed files without a kit keep their entries.
    dropUnlisted (folder, listed);
    return kits;
}

std::optional<PresetCache::Kit> PresetCache::read (const juce::File& file, KitParser parseKit)
{
    const auto path = file.getFullPathName();
    struct stat status {};

    // A file that cannot be looked at is read as it is, and not remembered.
    if (::stat (path.toRawUTF8(), &status) != 0)
        return parse (file, parseKit);

    {
        std::lock_guard<std::mutex> guard (lock);
        const auto found = entries.find (path);

        // A match may carry an empty kit, which is returned as the remembered failure.
        if (found != entries.end() && found->second.describes (status))
            return found->second.kit;
    }

    // The stat taken before the parse goes with it: a file changed meanwhile differs
    // from it at the next scan.
    Entry entry { status.st_dev, status.st_ino, status.st_size, status.st_mtim, parse (file, parseKit) };
    // Copied before entry is moved into the map.
    auto kit = entry.kit;

    std::lock_guard<std::mutex> guard (lock);
    entries.insert_or_assign (path, std::move (entry));
    return kit;
}

void PresetCache::forget (const juce::File& file)
{
    std::lock_guard<std::mutex> guard (lock);
    entries.erase (file.getFullPathName());
}

void PresetCache::clear()
{
    std::lock_guard<std::mutex> guard (lock);
    entries.clear();
}

std::optional<PresetCache::Kit> PresetCache::parse (const juce::File& file, KitParser parseKit)
{
    const auto root = parseKit (file);

    if (root == nullptr)
        return {};

    return Kit { root->getStringAttribute ("name"), StateCoding::intAttribute (*root, "bpm") };
}

void PresetCache::dropUnlisted (const juce::File& folder, const juce::Array<juce::File>& listed)
{
    std::set<juce::String> seen;

    for (auto& file : listed)
        seen.insert (file.getFullPathName());

    std::lock_guard<std::mutex> guard (lock);

    for (auto entry = entries.begin(); entry != entries.end();)
    {
        // isAChildOf covers subfolders at any depth: scanning /a with only /a/x listed drops
        // /a/b/y but keeps /c/z.
        const bool gone = seen.count (entry->first) == 0 && juce::File (entry->first).isAChildOf (folder);
        // erase invalidates the iterator, so the loop continues from the one it returns.
        entry = gone ? entries.erase (entry) : std::next (entry);
    }
}
