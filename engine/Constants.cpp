/*
 * Builds the shared paths, names and colours once, during static initialisation. Objects in one
 * source file are initialised from top to bottom, so the two root folders must stay above the
 * paths derived from them.
 */
#include "Constants.h"

#include "AppFolders.h"

namespace velmora
{
    const juce::File USER_DIRECTORY = AppFolders::userDataRoot().getChildFile (AppFolders::MAKER).getChildFile (AppFolders::PRODUCT);
    // Chosen once per process; a later change to the environment or the installation is not
    // noticed until a restart.
    const juce::File COMMON_DIRECTORY = AppFolders::machineDataRoot().getChildFile (AppFolders::MAKER).getChildFile (AppFolders::PRODUCT);

    const juce::File FACTORY_PRESET_DIRECTORY = COMMON_DIRECTORY.getChildFile ("Presets");
    const juce::File USER_EXPORT_DIRECTORY = USER_DIRECTORY.getChildFile ("Exports");
    const juce::File USER_SAMPLE_DIRECTORY = USER_DIRECTORY.getChildFile ("Samples");
    const juce::File USER_PRESET_DIRECTORY = USER_DIRECTORY.getChildFile ("Presets");
    const juce::File FAVORITE_FILE = USER_DIRECTORY.getChildFile ("Favorites");

    // Indexed by note number modulo 12: 36 gives 0, a C.
    const juce::String NOTE_NAMES[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    const juce::Colour PAD_COLOURS[NUM_PADS] = {
        juce::Colour (0xffd04848), juce::Colour (0xffd6695e), juce::Colour (0xffde7849), juce::Colour (0xffb87f28),
        juce::Colour (0xffc85381), juce::Colour (0xff99528c), juce::Colour (0xff7e3dad), juce::Colour (0xff6154a9)
    };
}
