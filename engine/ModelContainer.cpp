/*
 * Fills network slots from a stream of length-prefixed archives. read calls readRecord for one
 * slot after another; the stream's position carries over between calls, so a bad record ends the
 * run.
 */
#include "ModelContainer.h"

#include <torch/script.h>

#include <sstream>
#include <string>
#include <vector>

bool ModelContainer::readRecord (juce::InputStream& input, std::vector<char>& bytes, juce::uint32& length)
{
    char prefix[4];

    if (input.read (prefix, 4) != 4)
        return false;

    length = juce::ByteOrder::littleEndianInt (prefix);

    // A length beyond the end of the file is a damaged record, not a reason to
    // allocate gigabytes.
    const auto total = input.getTotalLength();

    if (total >= 0 && (juce::int64) length > total - input.getPosition())
        return false;

    // The buffer only grows, so after a shorter record it still holds older bytes at its end;
    // length marks the valid part.
    if (bytes.size() < length)
        bytes.resize (length);

    return length == 0 || input.read (bytes.data(), (int) length) == (int) length;
}

int ModelContainer::read (juce::InputStream& input, Slot* slots, int numSlots)
{
    std::vector<char> bytes;

    for (int i = 0; i < numSlots; ++i)
    {
        try
        {
            juce::uint32 length = 0;

            if (! readRecord (input, bytes, length))
                return i;

            std::istringstream archive (std::string (bytes.data(), length));
            auto module = torch::jit::load (archive);
            module.to (torch::kCPU);
            module.train (false);
            // Assigned last, so an exception in an earlier step leaves the slot as it was.
            slots[i] = std::move (module);
        }
        catch (...)
        {
            return i;
        }
    }

    return numSlots;
}
