/*
 * Decides which files of a folder may be offered as programs, picks free names for pictures, and
 * runs the folder search behind the share menu's program entries. The controller's constructor
 * starts a Finder thread, which calls back into findInstalledApps. That builds its list privately
 * and publishes it in one step under listLock, so readers see either no programs or the complete
 * list. Item ids are positions in that list, offset by firstItemId.
 */
#include "ShareToProgram.h"

#include "framework_changes/ImageFormats.h"
#include "platform/FileMoves.h"
#include "platform/PlatformFolders.h"

#include <sys/stat.h>
#include <unistd.h>

namespace corvane
{
// stat follows symbolic links, so type, owner and mode are those of the link's target. A path that
// cannot be examined is refused.
bool isOfferableProgram (const juce::File& file, const juce::File& ownExecutable)
{
    struct stat info
    {
    };
    const auto path = file.getFullPathName();

    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return false;

    // Mode 0755 passes here, while 0775 is refused for its group write bit.
    if (! S_ISREG (info.st_mode) || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;

    if (info.st_uid != 0 && info.st_uid != ::getuid())
        return false;

    if (::access (path.toRawUTF8(), X_OK) != 0)
        return false;

    struct stat own
    {
    };
    const auto ownPath = ownExecutable.getFullPathName();
    // Comparing device and inode also recognises this program under another name or through a
    // link. If its own path cannot be examined, this test excludes nothing.
    if (ownPath.isNotEmpty() && ::stat (ownPath.toRawUTF8(), &own) == 0 && own.st_dev == info.st_dev && own.st_ino == info.st_ino)
        return false;

    return true;
}

juce::File nextSendToPictureFile (const juce::File& folder, const juce::String& baseName)
{
    auto candidate = folder.getChildFile (baseName + ".png");

    // With "a.png" and "a(1).png" present the result is "a(2).png". A folder of that name counts
    // as taken too, and nothing is created here.
    for (int n = 1; candidate.exists(); ++n)
        candidate = folder.getChildFile (baseName + "(" + juce::String (n) + ").png");

    return candidate;
}

juce::File getSendToPictureFolder()
{
    return platform::getUserPicturesFolder().getChildFile ("ZendriWorks");
}
} // namespace corvane

//==============================================================================
class SxProShareSendToAppController::Finder : public juce::Thread
{
public:
    explicit Finder (SxProShareSendToAppController& c) : juce::Thread ({}), controller (c) {}

    void run() override { controller.findInstalledApps(); }

private:
    SxProShareSendToAppController& controller;
};

SxProShareSendToAppController::SxProShareSendToAppController (const juce::File& programsFolder)
    : folder (programsFolder), finder (std::make_unique<Finder> (*this))
{
    // Started only once finder is assigned, because the search reads it to learn whether to stop.
    finder->startThread (juce::Thread::Priority::low);
}

SxProShareSendToAppController::~SxProShareSendToAppController()
{
    // Waits without a limit, since the thread uses this object's members; the search checks for
    // the stop before each file.
    finder->stopThread (-1);
}

bool SxProShareSendToAppController::isSearching() const
{
    return finder->isThreadRunning();
}

std::vector<SxProShareSendToAppController::Program> SxProShareSendToAppController::getPrograms() const
{
    // The caller gets a copy, so it can go through the list without holding the lock.
    const std::scoped_lock lock (listLock);
    return programs;
}

juce::File SxProShareSendToAppController::getProgramForItem (int itemId) const
{
    const std::scoped_lock lock (listLock);
    // With three programs, ids 100 to 102 give indexes 0 to 2; 99 and 103 fall outside.
    const auto index = itemId - firstItemId;
    return juce::isPositiveAndBelow (index, (int) programs.size()) ? programs[(size_t) index].file : juce::File();
}

void SxProShareSendToAppController::findInstalledApps()
{
    {
        const std::scoped_lock lock (listLock);
        if (! programs.empty())
            return;
    }

    if (! corvane::platform::isFolder (folder))
        return;

    const auto own = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    files.sort();

    std::vector<Program> found;
    for (const auto& file : files)
    {
        // A stopped search publishes nothing.
        if (finder->threadShouldExit())
            return;

        if (! corvane::isOfferableProgram (file, own))
            continue;

        Program program { file, file.getFileNameWithoutExtension(), {} };

        // An icon is a picture file beside the program; a large one is not read.
        const auto iconFile = file.getSiblingFile (program.name + ".png");
        if (iconFile.existsAsFile() && iconFile.getSize() <= 1024 * 1024)
        {
            // Decoded by the program's own formats, which refuse oversized pictures.
            juce::FileInputStream in (iconFile);
            // If the file does not open or no format matches, the icon stays null and the program
            // is still listed.
            if (auto* format = in.openedOk() ? corvane::findImageFormatForStream (in) : nullptr)
                program.icon = format->decodeImage (in);
        }

        found.push_back (std::move (program));
    }

    // Locked only for the handover, so readers never wait for the file work above.
    const std::scoped_lock lock (listLock);
    programs = std::move (found);
}
