/*
 * Checks where the platform code finds the user's folders, with a temporary home in place of the
 * real one. The first test compares the default locations; the second names folders in the user's
 * list and expects either those or the defaults. The list is rewritten for each case within one
 * process, so an answer kept from an earlier call would fail.
 */
#include "platform/PlatformFolders.h"
#include "support/SpecialFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST (PlatformFolders, FollowTheUsersHome)
{
    test::TempHome home;
    const auto config = home.getConfigFolder();

    EXPECT_EQ (platform::getUserApplicationDataFolder(), config);
    EXPECT_EQ (platform::getProductFolder ("Corvane Black & White"), config.getChildFile ("Corvane Black & White"));
    EXPECT_EQ (platform::getCrashDumpFolder(), config.getChildFile ("ZendriWorksCommon").getChildFile ("CrashDumps"));
    EXPECT_EQ (platform::getLocalApplicationDataFolder(), home.getHome().getChildFile (".local/share"));
    EXPECT_EQ (platform::getGlobalProgramsFolder(), juce::File ("/opt"));
}

// A folder that the user's folder list (~/.config/user-dirs.dirs) names is taken when it is
// a folder by its type; anything else there (a socket or a block device too, whose modes
// carry the folder bit) leaves the default, as a missing one does.
TEST (PlatformFolders, TheUsersListedFoldersAreTakenOnlyWhenTheyAreFolders)
{
    test::TempHome home;
    ASSERT_TRUE (home.getConfigFolder().createDirectory());
    // Fixed once: the list is rewritten here even after a case has named another config folder.
    const auto list = home.getConfigFolder().getChildFile ("user-dirs.dirs");

    struct Case
    {
        juce::String what;
        juce::File pictures, config;
        bool taken;
    };
    std::vector<Case> cases { { "a missing folder", home.getHome().getChildFile ("missing-pictures"), home.getHome().getChildFile ("missing-config"), false } };
    const auto& kinds = test::everyFileKind();
    for (size_t k = 0; k < kinds.size(); ++k)
    {
        // Numbered by kind: the first gets pictures-0 and config-0, and no later case meets what
        // an earlier one made.
        const auto pictures = home.getHome().getChildFile ("pictures-" + juce::String ((int) k));
        const auto config = home.getHome().getChildFile ("config-" + juce::String ((int) k));
        // Both entries must be made, or the kind gets no case.
        if (test::makeFileKind (kinds[k], pictures) && test::makeFileKind (kinds[k], config))
            cases.push_back ({ kinds[k].what, pictures, config, kinds[k].isFolder() });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // $HOME goes into the list as text for the code under test to expand; file names alone
        // suffice because the entries lie directly in the home.
        ASSERT_TRUE (list.replaceWithText ("XDG_PICTURES_DIR=\"$HOME/" + c.pictures.getFileName() + "\"\nXDG_CONFIG_HOME=\"$HOME/" + c.config.getFileName() + "\"\n"));
        EXPECT_EQ (platform::getUserPicturesFolder(), c.taken ? c.pictures : home.getHome().getChildFile ("Pictures"));
        EXPECT_EQ (platform::getUserApplicationDataFolder(), c.taken ? c.config : home.getConfigFolder());
    }
}
