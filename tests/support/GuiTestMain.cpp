#include "TempHome.h"
#include "framework_changes/WindowSystemPaints.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    corvane::test::TempHome home;

    // JUCE installs its X error handlers only for applications; without them a
    // window-manager property that a bare X server lacks ends the process when a
    // test puts a window on screen. Nothing here ever creates the application.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return nullptr; };

    juce::ScopedJuceInitialiser_GUI juce;
    // Events the X library has read are handled before a loop sleeps, as in the program
    // (whose repaint pacer sets this up): else a key a round trip read waits, and a test
    // waiting for it, for the next event.
    juce::Desktop::getInstance().getDisplays();
    corvane::watchQueuedWindowSystemEvents();
    return RUN_ALL_TESTS();
}
