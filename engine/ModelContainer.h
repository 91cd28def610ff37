#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace torch { namespace jit { struct Module; } }

/**
    Reads the model container: records back to back, each a 4-byte unsigned
    little-endian length L followed by L bytes of a TorchScript archive. There is no
    header, count or trailer; bytes after the last record that is asked for are not read.

    Any thread; the caller owns the slots it passes and no one else touches them
    while the read runs (the "model" thread, or a test's own slots).
*/
class ModelContainer
{
public:
    using Slot = std::optional<torch::jit::Module>;

    /** Loads up to numSlots records into the slots, in order: each archive is copied
        once into a reused byte buffer, loaded from an in-memory stream, moved to the
        CPU and put into evaluation mode. Stops at the first record that is short,
        claims more bytes than the stream holds, or fails to load; the slots before it
        keep their modules and the rest are left as they were. Returns how many
        records were loaded. Never throws. */
    static int read (juce::InputStream& input, Slot* slots, int numSlots);

private:
    static bool readRecord (juce::InputStream& input, std::vector<char>& bytes, juce::uint32& length);
};
