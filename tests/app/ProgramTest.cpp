#include "support/ChildProcess.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <csignal>

using corvane::test::ChildProcess;

namespace
{
const juce::String product = "Corvane Black & White";

juce::File settingsFileIn (const corvane::test::TempHome& home)
{
    return home.getConfigFolder().getChildFile (product).getChildFile (product + ".plist");
}
} // namespace

TEST (Program, BatchWithAMissingInputFailsWithoutAWindow)
{
    corvane::test::TempHome home;
    const auto out = home.getHome().getChildFile ("out.png");

    const juce::StringArray lines[] = {
        { CORVANE_APP_PATH, "-r", home.getHome().getChildFile ("missing.jpg").getFullPathName() + "," + out.getFullPathName() },
        { CORVANE_APP_PATH, "-r", "IN", "OUT" }, // no comma: the whole rest is the input
    };

    for (const auto& line : lines)
    {
        ChildProcess child (line, home.getHome());
        ASSERT_TRUE (child.waitForExit (20000)) << "the program kept running";
        EXPECT_NE (child.getExitCode(), 0);
        EXPECT_TRUE (child.getStderr().contains ("does not exist")) << child.getStderr();
        EXPECT_FALSE (out.exists());
    }
}

TEST (Program, StartsAndQuitsCleanlyOnRequest)
{
    corvane::test::TempHome home;
    ChildProcess child ({ CORVANE_APP_PATH }, home.getHome());

    // The window state is written as soon as the window is placed.
    const auto settings = settingsFileIn (home);
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (! settings.loadFileAsString().contains ("windowSavedState") && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (50);

    ASSERT_TRUE (child.isRunning()) << child.getStderr();
    child.sendSignal (SIGTERM);
    ASSERT_TRUE (child.waitForExit (20000));
    EXPECT_EQ (child.getExitCode(), 0) << child.getStderr();

    auto xml = juce::parseXML (settings);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    juce::StringPairArray values;
    for (auto* v : xml->getChildWithTagNameIterator ("VALUE"))
        values.set (v->getStringAttribute ("name"), v->getStringAttribute ("val"));

    EXPECT_EQ (values["lastVersionNumber"], "132613");
    EXPECT_EQ (values["freshProject"], "1");
    EXPECT_TRUE (values["windowSavedState"].isNotEmpty());
}
