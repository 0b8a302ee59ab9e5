// The text dialog on the program's real main window, typed into through its peer.

#include "library/host/LibraryTestHost.h"
#include "library/panels/SxSmallDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

using corvane::test::LibraryHostFixture;

namespace
{
struct NameReceiver : SxNamingDialogCallback
{
    void nameEntered (juce::String name, SxDialogPanelComponent*) override { names.add (name); }
    juce::StringArray names;
};
} // namespace

TEST_F (LibraryHostFixture, TextDialogTakesTypedKeysAndClosesOnReturnOrEscape)
{
    struct Case
    {
        const char* what;
        bool multiLine;
        int closingKey;
        const char* reported; // null: nothing reported
        const char* textAfterReturn;
    };

    const Case cases[] = {
        { "single line, Return confirms", false, juce::KeyPress::returnKey, "Hix", "Hix" },
        { "multi-line, Return is a new line", true, juce::KeyPress::escapeKey, nullptr, "Hix\n" },
        { "single line, Escape cancels", false, juce::KeyPress::escapeKey, nullptr, nullptr },
    };

    auto& main = host.main();
    ASSERT_TRUE (host.openPicture());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NameReceiver receiver;
        main.entered.clear();
        main.exited.clear();

        // The dialog gives its editor the focus as it opens, which takes the window's.
        ASSERT_TRUE (host.focusWindow());
        auto* dialog = new SxTextEditSimpleDialog ("bubbleText", &receiver, "Hi", juce::Font (14.0f), c.multiLine);
        juce::Component::SafePointer<SxTextEditSimpleDialog> watched (dialog);
        ASSERT_EQ (dialog->getParentComponent(), &main);
        ASSERT_EQ (main.entered.size(), 1u);
        EXPECT_EQ (main.entered[0].beep, 1);
        ASSERT_TRUE (host.runUntil ([this, dialog]
                                    { return ! dialog->animator.isAnimating (dialog) && host.holdWindowFocus() && dialog->editor->hasKeyboardFocus (false); }));

        EXPECT_TRUE (host.keyPressed (juce::KeyPress ('x', {}, 'x')));

        if (c.textAfterReturn != nullptr)
        {
            host.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            if (watched != nullptr)
            {
                EXPECT_EQ (dialog->editor->getText(), c.textAfterReturn);
            }
        }

        if (c.closingKey != juce::KeyPress::returnKey)
            host.keyPressed (juce::KeyPress (c.closingKey));

        EXPECT_EQ (receiver.names, c.reported != nullptr ? juce::StringArray (c.reported) : juce::StringArray());
        ASSERT_TRUE (host.runUntil ([&watched]
                                    { return watched == nullptr; }));
        // The real main window's own components may leave a modal state meanwhile;
        // the dialog leaves its own once.
        EXPECT_EQ (std::count_if (main.exited.begin(), main.exited.end(), [dialog] (const auto& e)
                                  { return e.component == dialog; }),
                   1);
        EXPECT_TRUE (main.areMainControlsEnabled());
    }
}

// A moment after the interface is built the main component hands the keys to the
// document view; a dialog opened before that moment keeps them (under load the moment
// came while the dialog opened, and the dialog lost its typing).
TEST_F (LibraryHostFixture, TheDocumentTakesTheKeysAfterTheBuildOnlyWhenNoDialogHasThem)
{
    auto& main = host.main();
    ASSERT_TRUE (host.openPicture());
    ASSERT_TRUE (host.focusWindow());

    NameReceiver receiver;
    auto* dialog = new SxTextEditSimpleDialog ("bubbleText", &receiver, "Hi", juce::Font (14.0f), false);
    juce::Component::SafePointer<SxTextEditSimpleDialog> watched (dialog);
    ASSERT_TRUE (host.runUntil ([this, dialog]
                                { return ! dialog->animator.isAnimating (dialog) && host.holdWindowFocus() && dialog->editor->hasKeyboardFocus (false); }));

    main.timerCallback (GenericAppComponent::focusDocumentTimerId);
    EXPECT_TRUE (dialog->editor->hasKeyboardFocus (false));

    host.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (host.runUntil ([&watched]
                                { return watched == nullptr; }));

    juce::Component::unfocusAllComponents();
    main.timerCallback (GenericAppComponent::focusDocumentTimerId);
    EXPECT_TRUE (main.hasKeyboardFocus (true));
}
