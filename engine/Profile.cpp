#include "Profile.h"

#include "AppFolders.h"

std::atomic<bool> Profile::bypassed { false };

Profile::Profile()
    : juce::PropertiesFile (file(), options())
{
    updateMirrors();
}

void Profile::propertyChanged()
{
    // The mirror first: the file is written on this thread, which may take a while.
    updateMirrors();
    juce::PropertiesFile::propertyChanged();
}

void Profile::updateMirrors()
{
    bypassed.store (getBoolValue (BYPASS, false));
}

juce::PropertiesFile::Options Profile::options()
{
    juce::PropertiesFile::Options options;
    options.applicationName = AppFolders::PRODUCT;
    options.filenameSuffix = "profile";
    options.folderName = AppFolders::MAKER;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 0;
    options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
    return options;
}

juce::File Profile::file()
{
   #if JUCE_MAC
    return options().getDefaultFile();
   #else
    // The framework's machine-wide choice on Linux is under /var, which users cannot
    // write: a store there would never keep a change.
    return AppFolders::settingsRoot().getChildFile (AppFolders::MAKER)
                                     .getChildFile (juce::String (AppFolders::PRODUCT) + ".profile");
   #endif
}
