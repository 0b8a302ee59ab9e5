#include "PlatformFolders.h"

#include <cstdlib>

namespace corvane::platform
{
juce::File getUserApplicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File getLocalApplicationDataFolder()
{
    if (const char* dataHome = std::getenv ("XDG_DATA_HOME"); dataHome != nullptr && *dataHome == '/')
        return juce::File (juce::String::fromUTF8 (dataHome));

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local").getChildFile ("share");
}

juce::File getUserPicturesFolder()
{
    return juce::File::getSpecialLocation (juce::File::userPicturesDirectory);
}

juce::File getGlobalProgramsFolder()
{
    return juce::File ("/opt");
}

juce::File getProductFolder (const juce::String& productName)
{
    return getUserApplicationDataFolder().getChildFile (productName);
}

juce::File getMakerCommonFolder()
{
    return getUserApplicationDataFolder().getChildFile ("ZendriWorksCommon");
}

juce::File getCrashDumpFolder()
{
    return getMakerCommonFolder().getChildFile ("CrashDumps");
}

} // namespace corvane::platform
