/*
 * Finds the temporary home from the environment, checks that the application's folders lie inside
 * it, and fills or empties them. Deleting depends on that check: clear does nothing unless
 * isIsolated holds. The install functions copy built data into the common folder and report
 * failure by returning false.
 */
#include "TestHome.h"

#include "engine/Constants.h"
#include "engine/Core.h"
#include "engine/Profile.h"

#include <cstdlib>

juce::File TestHome::root()
{
    const char* value = std::getenv ("VELMORA_TEST_HOME");
    // A missing or relative value gives the empty File, which isIsolated rejects.
    return value != nullptr && juce::File::isAbsolutePath (value) ? juce::File (value) : juce::File();
}

bool TestHome::isIsolated()
{
    const auto home = root();

    if (home == juce::File() || ! home.isDirectory())
        return false;

    for (auto& folder : { velmora::USER_DIRECTORY, velmora::COMMON_DIRECTORY, Profile::file(),
                          juce::File::getSpecialLocation (juce::File::userHomeDirectory) })
        if (! folder.isAChildOf (home))
            return false;

    return true;
}

void TestHome::clear()
{
    if (! isIsolated())
        return;

    // The store in memory first: clearing it writes it, and the file goes next.
    Core::getProfile().clear();

    for (auto& folder : { velmora::USER_DIRECTORY, velmora::COMMON_DIRECTORY, Profile::file().getParentDirectory() })
        if (folder.isAChildOf (root()))
            folder.deleteRecursively();
}

juce::File TestHome::builtModel()
{
    return juce::File (VELMORA_BUILT_DATA).getChildFile ("model.pt");
}

bool TestHome::installModel()
{
    const auto source = builtModel();
    // A cleared home has no common folder, so it is made before the copy.
    velmora::COMMON_DIRECTORY.createDirectory();
    return source.existsAsFile() && source.copyFileTo (velmora::COMMON_DIRECTORY.getChildFile ("model.pt"));
}

bool TestHome::installFactoryPresets()
{
    const auto source = juce::File (VELMORA_BUILT_DATA).getChildFile ("Presets");
    velmora::COMMON_DIRECTORY.createDirectory();
    return source.isDirectory() && source.copyDirectoryTo (velmora::FACTORY_PRESET_DIRECTORY);
}

juce::File TestHome::fixture (const juce::String& relativePath)
{
    return juce::File (VELMORA_TEST_FIXTURES).getChildFile (relativePath);
}
