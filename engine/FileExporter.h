#pragma once

#include <juce_core/juce_core.h>

/**
    Anything that can be dragged out of the window as files: the kit, a pad and
    the pattern. The drag-out menu asks for the files at the moment a drag starts.

    Message thread.
*/
class FileExporter
{
public:
    virtual ~FileExporter() = default;

    /** Writes this object's files and returns the full path of each file written
        by this call; what mode means belongs to the implementer. */
    virtual juce::StringArray generateFiles (int mode) = 0;
};
