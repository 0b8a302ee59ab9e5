#include "PlatformFolders.h"

#include "FileMoves.h"

#include <cstdlib>

namespace corvane::platform
{
namespace
{
    // The toolkit (7.0.5) takes a folder that ~/.config/user-dirs.dirs names when
    // File::isDirectory says it is one, which a socket's or a block device's mode says
    // too, and else its default: such a name gets that default, as any other non-folder.
    juce::File userFolder (juce::File::SpecialLocationType type, const char* toolkitDefault)
    {
        const auto folder = juce::File::getSpecialLocation (type);
        return folder.isDirectory() && ! isFolder (folder) ? juce::File (toolkitDefault) : folder;
    }
} // namespace

juce::File getUserApplicationDataFolder()
{
    return userFolder (juce::File::userApplicationDataDirectory, "~/.config");
}

juce::File getLocalApplicationDataFolder()
{
    if (const char* dataHome = std::getenv ("XDG_DATA_HOME"); dataHome != nullptr && *dataHome == '/')
        return juce::File (juce::String::fromUTF8 (dataHome));

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local").getChildFile ("share");
}

juce::File getUserPicturesFolder()
{
    return userFolder (juce::File::userPicturesDirectory, "~/Pictures");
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
