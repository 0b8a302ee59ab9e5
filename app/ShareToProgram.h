#pragma once

#include <juce_graphics/juce_graphics.h>

#include <mutex>
#include <vector>

namespace corvane
{
// A file of the maker's programs folder is offered (and started) only when it is a
// regular file the user may execute, not this program itself, owned by root or the
// user and not writable by group or others: anyone else could swap it for a program
// of their own.
bool isOfferableProgram (const juce::File& file, const juce::File& ownExecutable);

// "<base>.png" in folder, else the first free "<base>(n).png", n = 1, 2, 3 ...
juce::File nextSendToPictureFile (const juce::File& folder, const juce::String& baseName);

// The folder the pictures sent to another program go to: "ZendriWorks" in the
// user's pictures folder.
juce::File getSendToPictureFolder();
} // namespace corvane

// Finds the maker's other programs in a folder on a thread of its own, started at
// construction. The list is read from the message thread while the search may still
// fill it, so both sides go through the lock.
class SxProShareSendToAppController
{
public:
    struct Program
    {
        juce::File file;
        juce::String name; // the file name without its extension
        juce::Image icon; // a sibling "<name>.png"; null without one (the menu shows the unknown-app icon)
    };

    explicit SxProShareSendToAppController (const juce::File& programsFolder);
    ~SxProShareSendToAppController();

    // The programs found so far, in file-name order.
    std::vector<Program> getPrograms() const;
    // The program of a share-menu item (100 + index); an invalid File for any other id.
    juce::File getProgramForItem (int itemId) const;
    bool isSearching() const;

    static constexpr int firstItemId = 100;

private:
    class Finder;
    void findInstalledApps();

    const juce::File folder;
    mutable std::mutex listLock;
    std::vector<Program> programs;
    std::unique_ptr<Finder> finder;

    JUCE_DECLARE_NON_COPYABLE (SxProShareSendToAppController)
};
