/*
 * Builds the preferences panel on the main window and checks that the image quality, 0 for low, 1
 * for medium and 2 for high, is read from the user settings and saved to disk. A click on a
 * segment saves it, and so do Done and Escape, which also tell an owner if one is set. The checks
 * read the settings file itself and not the settings in memory, so a save that is still pending
 * shows up as a wrong value.
 */
#include "framework_changes/SettingsFile.h"
#include "library/host/LibraryTestHost.h"
#include "library/panels/SegmentController.h"
#include "library/panels/SxPreferenceController.h"

#include <gtest/gtest.h>

using corvane::test::LibraryHost;
using corvane::test::LibraryHostFixture;

namespace
{
struct Owner : SxControlChangedCallback
{
    void controlChanged (juce::Component* source) override { sources.push_back (source); }
    std::vector<juce::Component*> sources;
};

struct PreferenceFixture : LibraryHostFixture
{
    // A stored quality has to be set before this call, because the panel picks its segment while
    // it is being built.
    SxPreferenceController& build()
    {
        auto& main = host.main();
        main.addAndMakeVisible (controller);
        controller.setBounds (100, 100, 300, 230);
        controller.buildInterface();
        return controller;
    }

    void TearDown() override { host.main().removeChildComponent (&controller); }

    // What the settings file on disk holds for the key, or nothing.
    juce::String storedQuality()
    {
        const auto file = host.main().getUserSettings()->getFile();
        juce::MemoryBlock bytes;
        // An unreadable or unparsable file gives an empty string, so the comparison with a digit
        // fails in the test without a crash.
        if (! file.loadFileAsData (bytes))
            return {};
        const auto pairs = corvane::SettingsFile::parse (bytes.getData(), bytes.getSize());
        return pairs.has_value() ? (*pairs)[SxPreferenceController::qualityKey] : juce::String();
    }

    // This lookup and the next dereference what they find by name, so build() must have run
    // before.
    SxLabelSegmentController& segments() { return *LibraryHost::find<SxLabelSegmentController> (controller, "imageQualitySegmentController"); }
    juce::Button& rebuildButton() { return *LibraryHost::find<juce::Button> (controller, "rebuildButton"); }

    Owner owner;
    SxPreferenceController controller;
};
} // namespace

TEST_F (PreferenceFixture, WithNothingStoredHighIsChosen)
{
    build();
    EXPECT_EQ (controller.quality, 2);
    EXPECT_EQ (segments().controller->getSelectedSegment(), 2);
    EXPECT_EQ (segments().controller->labels, juce::StringArray ("Low", "Medium", "High"));
    EXPECT_EQ (segments().getBounds(), juce::Rectangle<int> (10, 35, 280, 50));
    EXPECT_EQ (rebuildButton().getBounds(), juce::Rectangle<int> (10, 95, 280, 31));
    EXPECT_EQ (LibraryHost::find<juce::Label> (rebuildButton(), "rebuildLabel")->getText(), "Rebuild Default Presets");
    ASSERT_NE (controller.closeButton, nullptr);
    EXPECT_EQ (controller.closeButton->getWidth(), 97);
    EXPECT_EQ (controller.closeButton->getHeight(), 31);
    EXPECT_EQ (controller.closeButton->getBottom(), 230 - 20);
    // The panel is 300 wide and the button 97, an odd width that cannot be centred on a whole
    // pixel, hence the tolerance of 1.
    EXPECT_NEAR (controller.closeButton->getBounds().getCentreX(), 150, 1);
    EXPECT_EQ (LibraryHost::find<juce::Label> (*controller.closeButton, "doneLabel")->getText(), "Done");
    EXPECT_TRUE (controller.getWantsKeyboardFocus());
}

TEST_F (PreferenceFixture, AChoiceIsOnDiskAtOnce)
{
    host.main().getUserSettings()->setValue (SxPreferenceController::qualityKey, 1);
    build();
    EXPECT_EQ (segments().controller->getSelectedSegment(), 1);

    host.triggerClick (*segments().controller->buttons[0]);
    EXPECT_EQ (controller.quality, 0);
    // Well before the file's own save delay.
    EXPECT_EQ (storedQuality(), "0");
}

TEST_F (PreferenceFixture, DoneEscapeAndRebuildStoreTheChoiceAndTellTheOwner)
{
    auto& main = host.main();
    build();
    controller.owner = &owner;
    const int rebuildsBefore = main.presetRebuilds;

    // Set directly, with no segment clicked, so nothing but Done can have saved it. The steps use
    // different numbers, which makes a leftover value visible.
    controller.quality = 1;
    host.triggerClick (*controller.closeButton);
    EXPECT_EQ (storedQuality(), "1");

    controller.quality = 0;
    EXPECT_TRUE (controller.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (storedQuality(), "0");

    host.triggerClick (rebuildButton());
    EXPECT_EQ (main.presetRebuilds, rebuildsBefore + 1);

    // Escape reports the close button as its source, just as Done does, so the owner need not tell
    // them apart.
    EXPECT_EQ (owner.sources, (std::vector<juce::Component*> { controller.closeButton, controller.closeButton, &rebuildButton() }));
    // Other keys are not consumed, so they can travel on to the parent.
    EXPECT_FALSE (controller.keyPressed (juce::KeyPress ('a')));

    // Without an owner the choice is still stored.
    controller.owner = nullptr;
    controller.quality = 2;
    host.triggerClick (*controller.closeButton);
    EXPECT_EQ (storedQuality(), "2");
    EXPECT_EQ (owner.sources.size(), 3u);
}
