#include "SettingsFile.h"

#include "platform/PlatformFolders.h"

namespace corvane
{
std::unique_ptr<juce::PropertiesFile> openProductPropertiesFile (const juce::String& productName,
                                                                 const juce::String& fileName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    options.folderName = productName;
    options.filenameSuffix = "plist";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;

    // JUCE's default location on Linux is ~/<folder>; the product keeps its files in
    // the user's application-data folder instead.
    const auto file = platform::getProductFolder (productName).getChildFile (fileName + ".plist");
    return std::make_unique<juce::PropertiesFile> (file, options);
}

std::unique_ptr<juce::PropertiesFile> openMainSettingsFile (const juce::String& productName)
{
    return openProductPropertiesFile (productName, productName);
}

} // namespace corvane
