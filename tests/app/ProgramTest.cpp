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

TEST (Program, ASecondStartHandsOverAndLeaves)
{
    corvane::test::TempHome home;
    ChildProcess first ({ CORVANE_APP_PATH }, home.getHome());

    const auto settings = settingsFileIn (home);
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (! settings.loadFileAsString().contains ("windowSavedState") && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (50);
    ASSERT_TRUE (first.isRunning()) << first.getStderr();

    const auto picture = home.getHome().getChildFile ("photo.jpg");
    picture.create();

    ChildProcess second ({ CORVANE_APP_PATH, picture.getFullPathName() }, home.getHome());
    ASSERT_TRUE (second.waitForExit (10000));
    EXPECT_EQ (second.getExitCode(), 0) << second.getStderr();

    ChildProcess batch ({ CORVANE_APP_PATH, "-r", picture.getFullPathName() + "," + home.getHome().getChildFile ("out.png").getFullPathName() }, home.getHome());
    ASSERT_TRUE (batch.waitForExit (10000));
    EXPECT_NE (batch.getExitCode(), 0);
    EXPECT_TRUE (batch.getStderr().contains ("another instance is running; batch not run")) << batch.getStderr();

    EXPECT_TRUE (first.isRunning());
    first.sendSignal (SIGTERM);
    ASSERT_TRUE (first.waitForExit (20000));
    EXPECT_EQ (first.getExitCode(), 0) << first.getStderr();
}
