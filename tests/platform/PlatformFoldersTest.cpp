#include "platform/PlatformFolders.h"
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
