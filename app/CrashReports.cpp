/*
 * Finds crash dumps that have not been offered yet and builds the system description that goes
 * with a report. The caller passes in the text of offered names and gets it back longer, so it has
 * to store that text for the next start.
 */
#include "CrashReports.h"

#include "platform/FileMoves.h"
#include "platform/PlatformFolders.h"

namespace corvane::crashreports
{
juce::File getRecordFile()
{
    return platform::getMakerCommonFolder().getChildFile ("Crashes.plist");
}

juce::Array<juce::File> takeNewDumps (const juce::File& dumpFolder, juce::String& offeredNames)
{
    juce::Array<juce::File> found;
    if (! platform::isFolder (dumpFolder))
        return found;

    auto files = dumpFolder.findChildFiles (juce::File::findFiles, true, "*");
    // Sorted so that the first dump, and the order in which names are appended, do not depend on
    // the file system.
    files.sort();

    for (const auto& file : files)
    {
        const auto name = file.getFileName();
        // The names stand in one string without separators, so this is a substring test. Of two
        // equally named files in different subfolders, the second is skipped, as the first has
        // just been appended.
        if (offeredNames.contains (name))
            continue;

        offeredNames << name;
        found.add (file);
    }

    return found;
}

juce::String describeSystem()
{
    // The pointer size tells how this process was built; the system's own width is asked
    // separately below.
    const bool is64 = sizeof (void*) == 8;
    juce::StringArray lines;
    lines.add ("App Architecture : " + juce::String (is64 ? "x64" : "x32"));
    lines.add ("CPU Vendor : " + juce::SystemStats::getCpuVendor());
    lines.add ("CPU Speed : " + juce::String (juce::SystemStats::getCpuSpeedInMegahertz()) + " mhz");
    lines.add ("CPU Num of Cores/Threads : " + juce::String (juce::SystemStats::getNumCpus()));
    lines.add ("Memory Size : " + juce::String (juce::SystemStats::getMemorySizeInMegabytes()) + " mbs");
    lines.add ("OS Name : " + juce::SystemStats::getOperatingSystemName());
    lines.add ("OS Architecture : " + juce::String (juce::SystemStats::isOperatingSystem64Bit() ? "x64" : "x32"));
    lines.add ("OS Type : " + juce::String ((int) juce::SystemStats::getOperatingSystemType()));
    return lines.joinIntoString ("\r\n");
}

} // namespace corvane::crashreports
