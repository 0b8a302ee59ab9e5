// The colour row's selector pop-up on the program's real main window, typed into
// through the peer.

#include "library/host/LibraryTestHost.h"
#include "library/panels/SxColorPickerWithHistory.h"
#include "widgets/ColorHistoryAddon.h"
#include "widgets/SxColorPicker.h"

#include <gtest/gtest.h>

#include <memory>

using corvane::test::LibraryHostFixture;

namespace
{
struct HistoryRowOnWindowFixture : LibraryHostFixture
{
    void SetUp() override
    {
        LibraryHostFixture::SetUp();
        history.colours.resize (27, 0);
        row = std::make_unique<SxLabelColorPickerWithColorHistory> ("HandTintBrushColorPicker", "Brush Color", &history, colour, 1, false);
        host.main().addAndMakeVisible (*row);
        row->setBounds (300, 60, 250, 200);
    }

    void TearDown() override { row.reset(); }

    SxColorSelector& selector() { return *row->picker->selector; }

    // Opens the text box of one of the selector's sliders and waits for its keyboard focus.
    juce::TextEditor* openBox (int index)
    {
        auto* slider = selector().getComponentSliders()[index];
        slider->showTextBox();
        juce::TextEditor* editor = nullptr;
        const bool focused = host.runUntil ([&]
                                            {
                                                for (auto* child : slider->getChildren())
                                                    if (auto* label = dynamic_cast<juce::Label*> (child))
                                                        editor = label->getCurrentTextEditor();
                                                return host.holdWindowFocus() && editor != nullptr && editor->hasKeyboardFocus (false); });
        return focused ? editor : nullptr;
    }

    ColorHistoryAddon history;
    juce::uint8 colour[4] = { 255, 10, 20, 30 };
    std::unique_ptr<SxLabelColorPickerWithColorHistory> row;
};
} // namespace

TEST_F (HistoryRowOnWindowFixture, ConfirmingATypedValueEndsTheEditAndClosesThePopUp)
{
    host.click (*row->picker);
    ASSERT_TRUE (row->picker->isOpen());
    ASSERT_TRUE (host.focusWindow());

    // Going from one box to the next keeps the edit, and the pop-up, open.
    ASSERT_NE (openBox (0), nullptr);
    auto* green = openBox (1);
    ASSERT_NE (green, nullptr);
    ASSERT_TRUE (host.settle());
    EXPECT_TRUE (selector().hasKeyboardFocus (true));
    EXPECT_TRUE (row->picker->isOpen());

    // Return takes the typed value (the boxes show hexadecimal) and leaves the selector:
    // the row closes the pop-up.
    green->setText ("c8", true);
    EXPECT_TRUE (host.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (host.runUntil ([this]
                                { return ! row->picker->isOpen(); }));
    EXPECT_EQ (colour[2], 200);
    EXPECT_EQ (colour[1], 10);
}

TEST_F (HistoryRowOnWindowFixture, LeavingABoxEndsTheEditAlsoOnARemadeSelector)
{
    host.click (*row->picker);
    ASSERT_TRUE (host.focusWindow());
    ASSERT_NE (openBox (2), nullptr);
    juce::Component::unfocusAllComponents();
    ASSERT_TRUE (host.runUntil ([this]
                                { return ! row->picker->isOpen(); }));

    // Showing alpha makes a new selector, which reports to the row as well.
    row->picker->setShowAlpha (true);
    host.click (*row->picker);
    ASSERT_TRUE (row->picker->isOpen());
    ASSERT_NE (openBox (3), nullptr);
    juce::Component::unfocusAllComponents();
    EXPECT_TRUE (host.runUntil ([this]
                                { return ! row->picker->isOpen(); }));
}

TEST_F (HistoryRowOnWindowFixture, TheWindowLosingTheFocusMidEditLeavesThePopUpOpen)
{
    host.click (*row->picker);
    ASSERT_TRUE (row->picker->isOpen());
    ASSERT_TRUE (host.focusWindow());
    auto* red = openBox (0);
    ASSERT_NE (red, nullptr);
    red->setText ("64", true);

    // Another window takes the system's keyboard focus, and the main window's peer hears
    // of it as from the window system's focus-out event. (The event itself may wait in
    // the X library's queue, read there by the focus queries, until some later event
    // wakes the loop; when it is handled first, the peer has nothing left to do.)
    juce::Component other;
    other.setBounds (1500, 600, 100, 100);
    other.addToDesktop (0);
    other.setVisible (true);
    auto* otherPeer = other.getPeer();
    ASSERT_TRUE (host.runUntil ([otherPeer]
                                {
                                    if (! otherPeer->isFocused())
                                        otherPeer->grabFocus();
                                    return otherPeer->isFocused(); }));
    auto* windowPeer = row->getPeer();
    ASSERT_FALSE (windowPeer->isFocused());
    windowPeer->handleFocusLoss();
    ASSERT_FALSE (selector().hasKeyboardFocus (true));
    ASSERT_TRUE (host.settle());
    ASSERT_TRUE (row->picker->isOpen());

    // Back on the window, a confirmed value still ends the edit and the pop-up.
    ASSERT_TRUE (host.focusWindow());
    windowPeer->handleFocusGain();
    ASSERT_TRUE (host.settle());
    EXPECT_TRUE (row->picker->isOpen());
    auto* blue = openBox (2);
    ASSERT_NE (blue, nullptr);
    blue->setText ("c8", true);
    EXPECT_TRUE (host.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (host.runUntil ([this]
                                { return ! row->picker->isOpen(); }));
    EXPECT_EQ (colour[3], 200);
}
