/*
 * Sends simulated keys, clicks and mouse moves to a test window and checks how call-out boxes
 * open, close and report it, both alone and when opened by a popover combo box or an image
 * button's hover preview. A box is opened modally, input goes in through the window, and counters
 * in small listeners show what came out. Escape takes effect at once, but a click outside the box
 * is followed by running the message loop before its result is read. The currently modal component
 * is shared by the whole process, so the fixtures end any modal state left over before the next
 * test begins.
 */
#include "widgets/SxCallOutBox.h"
#include "ToolkitTestHost.h"
#include "widgets/ImageListParts.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxPopoverComboBox.h"
#include "widgets/SxScroller.h"

#include <gtest/gtest.h>

using corvane::test::flushMessageQueue;
using corvane::test::runMessageLoopUntil;
using corvane::test::TestWindow;
using corvane::test::ToolkitTestHost;

namespace
{
// Remembers who reported a change, then runs an optional hook, which lets a test act from inside
// the notification.
struct DismissCounter : SxControlChangedCallback
{
    juce::Array<juce::Component*> sources;
    std::function<void()> onDismiss;

    void controlChanged (juce::Component* source) override
    {
        // Recorded before the hook runs, because the hook may delete the source. After that the
        // stored pointer serves only for counting or comparing.
        sources.add (source);
        if (onDismiss)
            onDismiss();
    }
};

// Holds the box together with everything it borrows. The content is a plain member that the box
// displays but does not own, so it has to outlive the box.
struct CallOutFixture : ::testing::Test
{
    CallOutFixture()
    {
        content.setSize (100, 60);
        window.addAndMakeVisible (behind);
        behind.setBounds (0, 0, 60, 30);
        behind.onClick = [this]
        { ++behindClicks; };
    }

    ~CallOutFixture() override
    {
        // The box goes first, while its content, listener and window still exist; only then is a
        // leftover modal component told to finish.
        box.reset();
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
    }

    // The default target spans x 150 to 190, clear of the button behind, which ends at x 60.
    void open (juce::Rectangle<int> target = { 150, 20, 40, 20 })
    {
        // An older box would be destroyed only after the new one had taken the content, so a test
        // that reopens resets the box first.
        box = std::make_unique<SxCallOutBox> (content, target, &window, false);
        // Set before the box becomes modal, so no dismissal can happen unheard.
        box->dismissListener = &counter;
        corvane::enterModal (box.get(), 0);
    }

    // Clicks the button behind the box. Press and release are separate events 30 apart, and a test
    // can tell from behindClicks whether the button received them.
    void clickOutside (juce::int64 time)
    {
        window.press (behind, { 10, 10 }, time);
        window.release (behind, { 10, 10 }, time + 30);
    }

    TestWindow window { 400, 300 };
    ToolkitTestHost host { window };
    juce::Component content;
    juce::TextButton behind { "behind" };
    int behindClicks = 0;
    DismissCounter counter;
    std::unique_ptr<SxCallOutBox> box;
};
} // namespace

TEST_F (CallOutFixture, PlacementPointsTheArrowAtTheNearestFreeSide)
{
    // The order has to match the tips array below, which is indexed with these values.
    enum Side
    {
        below,
        right,
        left,
        above
    };

    struct Case
    {
        juce::Rectangle<int> target;
        int sides;
        std::vector<Side> expected;
    };

    constexpr int any = SxCallOutBox::anySide, vertical = SxCallOutBox::belowOrAbove, beside = SxCallOutBox::rightOrLeft;
    // The window is 400 by 300 and the content 100 by 60. A target at x 360 with width 30 leaves
    // 10 pixels on its right, so the box goes left; one at y 260 with height 20 leaves 20 below,
    // so it goes above.
    const Case cases[] = {
        { { 150, 20, 40, 20 }, any, { below } },
        { { 150, 260, 40, 20 }, any, { above } },
        { { 360, 140, 30, 20 }, any, { left } },
        { { 5, 140, 30, 20 }, any, { right } },
        // Beside the target is never chosen when only below or above may be.
        { { 360, 140, 30, 20 }, vertical, { below, above } },
        { { 5, 140, 30, 20 }, vertical, { below, above } },
        // Nor below or above when only the sides may be: the right one while it has room.
        { { 150, 20, 40, 20 }, beside, { right } },
        { { 150, 260, 40, 20 }, beside, { right } },
        { { 360, 140, 30, 20 }, beside, { left } },
    };

    for (const auto& c : cases)
    {
        // Each case builds its own box around the same content, and the box is gone again at the
        // end of the pass.
        SxCallOutBox callOut (content, c.target, &window, c.sides, SxCallOutBox::defaultArrowSize);
        const auto t = c.target.toFloat();
        // Middle of each edge, in the order of Side. The target 150, 20, 40, 20 gives (170, 40)
        // below, (190, 30) right, (150, 30) left and (170, 20) above.
        const juce::Point<float> tips[] = { { t.getCentreX(), t.getBottom() }, { t.getRight(), t.getCentreY() }, { t.getX(), t.getCentreY() }, { t.getCentreX(), t.getY() } };

        // One match is enough, so the cases that list two sides accept either of them.
        bool matched = false;
        for (auto side : c.expected)
            matched = matched || callOut.getArrowTip() == tips[side];

        EXPECT_TRUE (matched) << c.target.toString() << " sides " << c.sides << " tip " << callOut.getArrowTip().toString();
        EXPECT_TRUE (window.getLocalBounds().contains (callOut.getBounds())) << callOut.getBounds().toString();
        // The border is added on both sides of the 100 pixel content, which is why the content
        // itself starts one border in from the corner.
        EXPECT_EQ (callOut.getBounds().getWidth(), 100 + 2 * SxCallOutBox::borderSpace);
        EXPECT_EQ (content.getPosition(), juce::Point<int> (SxCallOutBox::borderSpace, SxCallOutBox::borderSpace));
        EXPECT_EQ (content.getParentComponent(), &callOut);
    }

    // Its content stays the opener's.
    EXPECT_EQ (content.getParentComponent(), nullptr);
}

// The queue is not run between the key and the checks, so Escape has to finish the whole dismissal
// before handleKeyPress returns.
TEST_F (CallOutFixture, EscapeDismissesOnceAndLeavesTheModalState)
{
    open();
    ASSERT_TRUE (box->isCurrentlyModal());

    window.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (counter.sources, juce::Array<juce::Component*> { box.get() });
    EXPECT_TRUE (box->dismissed);
    EXPECT_FALSE (box->isVisible());
    EXPECT_FALSE (box->isCurrentlyModal());

    // Neither a second Escape nor a direct dismiss may report again: one notification and one
    // modal exit are the total for a box.
    window.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    box->dismiss();
    EXPECT_EQ (counter.sources.size(), 1);
    EXPECT_EQ (host.modalExits, 1);
}

TEST_F (CallOutFixture, ClickOutsideDismissesOnReleaseAndGoesNowhereElse)
{
    open();

    // A click on its content is no dismissal.
    juce::TextButton inside ("inside");
    int insideClicks = 0;
    inside.onClick = [&]
    { ++insideClicks; };
    content.addAndMakeVisible (inside);
    inside.setBounds (0, 0, 50, 20);
    window.press (inside, { 5, 5 }, 1000);
    window.release (inside, { 5, 5 }, 1020);
    // Run the queue before checking for silence, otherwise a dismissal still waiting in it would
    // go unnoticed.
    ASSERT_TRUE (flushMessageQueue());
    EXPECT_EQ (insideClicks, 1);
    EXPECT_TRUE (counter.sources.isEmpty());

    clickOutside (2000);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! counter.sources.isEmpty(); }));
    // The wait above ends at the first notification; this second run would bring out a duplicate.
    ASSERT_TRUE (flushMessageQueue());
    EXPECT_EQ (counter.sources.size(), 1);
    // The click that dismisses is used up by the box, so the button under the pointer does not
    // react.
    EXPECT_EQ (behindClicks, 0);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (CallOutFixture, HidingTheWindowDismissesOnce)
{
    open();
    // The window is shown again before the queue runs, so the single count covers both visibility
    // changes.
    window.setVisible (false);
    window.setVisible (true);
    ASSERT_TRUE (flushMessageQueue());

    EXPECT_EQ (counter.sources.size(), 1);
    EXPECT_FALSE (box->isCurrentlyModal());
}

TEST_F (CallOutFixture, TheListenerMayDeleteTheBox)
{
    // Road 0 dismisses with Escape, road 1 with a click outside, as the two reach the listener
    // differently.
    for (int road = 0; road < 2; ++road)
    {
        open();
        // A SafePointer turns null when its component is deleted, so the loop below can wait for
        // the deletion without touching the box.
        juce::Component::SafePointer<juce::Component> alive (box.get());
        // The box is destroyed inside its own call to the listener, so it must not use its members
        // once that call has been made.
        counter.onDismiss = [this]
        { box.reset(); };

        if (road == 0)
            window.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            clickOutside (1000 + road * 1000);

        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return alive == nullptr; }));
        // The counter is kept across both passes, so it reads 1 after the first and 2 after the
        // second.
        EXPECT_EQ (counter.sources.size(), road + 1);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}

// With the host quitting, Escape sets the flag but the listener hears nothing, the modal state is
// not left and the box stays visible. The fixture's destructor then removes it.
TEST_F (CallOutFixture, WhileQuittingADismissalOnlyMarksTheBox)
{
    open();
    host.quitting = true;
    window.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));

    EXPECT_TRUE (box->dismissed);
    EXPECT_TRUE (counter.sources.isEmpty());
    EXPECT_EQ (host.modalExits, 0);
    EXPECT_TRUE (box->isVisible());
}

TEST_F (CallOutFixture, DocumentClicksPassOnlyWhenAskedFor)
{
    corvane::test::FakeDocumentView view;
    window.addAndMakeVisible (view);
    view.setBounds (0, 200, 400, 100);
    // The host names the view that counts as the document; the box has no pointer to it of its
    // own.
    host.documentView = &view;

    open();
    box->passDocumentClicks = true;
    corvane::test::click (window, view, { 50, 50 }, 1000);
    ASSERT_TRUE (flushMessageQueue());
    // The release reached the view's tool and the box stayed open. The next click shows that the
    // flag lets only the document through.
    EXPECT_EQ (view.toolReleases, 1);
    EXPECT_TRUE (counter.sources.isEmpty());

    clickOutside (2000);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! counter.sources.isEmpty(); }));

    // Without the flag the view is outside like anything else.
    box.reset();
    // Emptied so that the wait below needs a new dismissal; the old entry would end it at once.
    counter.sources.clear();
    open();
    corvane::test::click (window, view, { 50, 50 }, 3000);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! counter.sources.isEmpty(); }));
    // Still 1 from the first click: this time the click closed the box and never reached the tool.
    EXPECT_EQ (view.toolReleases, 1);
}

//==============================================================================
namespace
{
// Keeps choices and plain closes apart, so a test can see that one user action does not report
// both.
struct PopoverRecorder : SxPopoverComboBoxCallback
{
    juce::Array<int> chosen;
    int closed = 0;
    void itemChosen (SxPopoverComboBox*, int index) override { chosen.add (index); }
    void popoverClosed (SxPopoverComboBox*) override { ++closed; }
};

struct PopoverFixture : ::testing::Test
{
    PopoverFixture()
    {
        window.addAndMakeVisible (combo);
        combo.setBounds (10, 10, 100, 24);
        combo.callback = &recorder;
    }

    // Runs before the members are destroyed, so a list left open by a failed test ends while its
    // combo box still exists.
    ~PopoverFixture() override
    {
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
    }

    TestWindow window { 500, 400 };
    ToolkitTestHost host { window };
    SxPopoverComboBox combo { "openProjectImageComboBox", 100, 150, true };
    PopoverRecorder recorder;
};
} // namespace

// Each item adds 35 pixels. Two items need 70 and fit; five need 175, are cut to the limit of 150
// and make the list scroll.
TEST_F (PopoverFixture, ListHeightFollowsTheItemsUpToTheLimit)
{
    struct Case
    {
        int items;
        int visibleHeight;
        int contentHeight;
    };

    for (auto c : { Case { 2, 70, 70 }, Case { 5, 150, 175 } })
    {
        // A fresh combo box per case. It leaves the scope with its list still open, so its
        // destructor has to take the list down too.
        SxPopoverComboBox box ("list", 100, 150, true);
        window.addAndMakeVisible (box);
        box.setBounds (10, 10, 100, 24);

        for (int i = 0; i < c.items; ++i)
            box.addItem ("Item " + juce::String (i));

        box.showPopover (&box);
        ASSERT_NE (box.callOutBox, nullptr);
        EXPECT_EQ (box.scroller->getHeight(), c.visibleHeight);
        EXPECT_EQ (box.listContent->getHeight(), c.contentHeight);
        EXPECT_EQ (box.scroller->getParentComponent(), box.callOutBox.get());
        EXPECT_EQ (box.scroller->canScrollVertically(), c.contentHeight > c.visibleHeight);
        EXPECT_TRUE (box.callOutBox->isCurrentlyModal());
        EXPECT_EQ (box.callOutBox->getParentComponent(), &window);
    }
}

TEST_F (PopoverFixture, ChoosingReportsTheIndexAndClosesTheList)
{
    combo.addItem ("Open Image");
    combo.addItem ("Open Project");

    // The second round shows that the list can be opened and used again after a choice has closed
    // it.
    for (int round = 0; round < 2; ++round)
    {
        combo.showPopover (&combo);
        ASSERT_NE (combo.callOutBox, nullptr);
        auto* second = combo.items[1].button.get();
        ASSERT_TRUE (second->isShowing());
        EXPECT_EQ (second->getChildComponent (0)->getName(), "popovercomboBoxLabel1");

        corvane::test::click (window, *second, { 20, 10 }, 1000 + round * 1000);
        // Checked with no message loop in between: the list is gone by the time the click returns.
        EXPECT_EQ (combo.callOutBox, nullptr);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }

    EXPECT_EQ (recorder.chosen, (juce::Array<int> { 1, 1 }));
    // A choice does not count as a close as well; popoverClosed is for lists that end without one.
    EXPECT_EQ (recorder.closed, 0);
}

TEST_F (PopoverFixture, EscapeOrAClickOutsideReportsTheCloseAndNoItem)
{
    combo.addItem ("Save Image");
    combo.showPopover (&combo);
    window.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (recorder.closed, 1);
    EXPECT_EQ (combo.callOutBox, nullptr);

    combo.showPopover (&combo);
    // The point (450, 350) is far from both the combo box, which ends at (110, 34), and its list.
    // This close needs the message loop, unlike the one by Escape.
    corvane::test::click (window, window, { 450, 350 }, 2000);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return recorder.closed == 2; }));
    EXPECT_TRUE (recorder.chosen.isEmpty());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (PopoverFixture, WithoutACallbackAChoiceStillCloses)
{
    // A choice has to close the list even when there is nobody to tell.
    combo.callback = nullptr;
    combo.addItem ("Only");
    combo.setItemEnabled ("Only", true);
    combo.showPopover (&combo);
    corvane::test::click (window, *combo.items[0].button, { 5, 5 }, 1000);
    EXPECT_EQ (combo.callOutBox, nullptr);
}

TEST_F (PopoverFixture, DeletingTheOwnerWhileOpenLeavesNothingBehind)
{
    // On the heap, so that the owner can be destroyed in the middle of the test while its list is
    // modal.
    auto owned = std::make_unique<SxPopoverComboBox> ("layers", 125, 500, true);
    window.addAndMakeVisible (*owned);
    owned->addItem ("Black & White");
    owned->showPopover (owned.get());
    ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);

    owned.reset();
    // The queue has not run since the reset, so the destructor itself must end the modal state and
    // take the box out of the window.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (window.getNumChildComponents(), 1); // the fixture's own combo box
}

//==============================================================================
TEST (ImageListButton, HoverPreviewsNeverPileUp)
{
    // Moves the pointer back and forth between two buttons and checks that opening one preview
    // always closes the other.
    TestWindow window (800, 600);
    ToolkitTestHost host (window);
    juce::Image picture (juce::Image::RGB, 8, 8, true);

    ImageListButton first ("0"), second ("1");
    for (auto* b : { &first, &second })
    {
        b->setImages (false, true, true, picture, 1.0f, {}, picture, 1.0f, {}, picture, 0.7f, {});
        window.addAndMakeVisible (b);
    }
    first.setBounds (20, 20, 40, 40);
    second.setBounds (100, 20, 40, 40);

    // Looks at the window's direct children, which is where an open preview sits.
    const auto countBoxes = [&]
    {
        int n = 0;
        for (auto* child : window.getChildren())
            n += dynamic_cast<SxCallOutBox*> (child) != nullptr ? 1 : 0;
        return n;
    };

    juce::int64 time = 1000;
    for (int i = 0; i < 50; ++i)
    {
        // Even steps hover the first button and odd ones the second. The last step is 49, so the
        // second button holds the preview afterwards.
        auto& button = i % 2 == 0 ? first : second;
        window.move (button, { 20, 20 }, time += 20);
        ASSERT_LE (countBoxes(), 1) << i;
    }

    EXPECT_EQ (countBoxes(), 1);
    ASSERT_NE (ImageListButton::getOpenHoverBox(), nullptr);
    EXPECT_EQ (ImageListButton::getOpenHoverBox()->getContent(), second.hoverComponent.get());
    EXPECT_EQ (first.hoverComponent, nullptr);

    // The preview lasts ten seconds at most.
    second.timerCallback (1);
    // The timer callback was called by hand, which saves the test the real wait.
    EXPECT_EQ (countBoxes(), 0);
    EXPECT_EQ (second.hoverComponent, nullptr);

    window.move (first, { 5, 5 }, time += 20);
    EXPECT_EQ (countBoxes(), 1);
    // This point lies on the bare window, away from both buttons, so the preview closes without
    // another taking its place.
    window.move (window, { 700, 500 }, time += 20);
    EXPECT_EQ (countBoxes(), 0);
    EXPECT_EQ (ImageListButton::getOpenHoverBox(), nullptr);
}

TEST (SxCallOutBox, AParentDeletingItsChildrenWhileABoxIsOpen)
{
    // The main component deletes its children when it goes, call-out boxes and
    // their openers among them, in either order.
    struct Host : ToolkitTestHost
    {
        using ToolkitTestHost::ToolkitTestHost;
        // Makes the component handed to the constructor the main window, so the boxes open inside
        // it.
        juce::Component* getMainWindow() override { return &main; }
    };

    TestWindow window (500, 400);

    for (bool openerFirst : { false, true })
    {
        auto main = std::make_unique<SxComponent> ("main");
        window.addAndMakeVisible (*main);
        main->setBounds (window.getLocalBounds());
        Host host (*main);

        // The main component owns both once they are added; they must not be deleted here, nor
        // used after it is reset.
        auto* combo = new SxPopoverComboBox ("addLayerButtonComboBox", 125, 500, true);
        auto* target = new juce::TextButton ("add");
        main->addAndMakeVisible (target);
        target->setBounds (10, 10, 80, 24);
        main->addAndMakeVisible (combo);
        combo->addItem ("Black & White");
        combo->showPopover (target);
        ASSERT_NE (combo->callOutBox, nullptr);

        // Moves the combo box behind the call-out box in the child list, so that the two passes
        // cover both orders of deletion.
        if (openerFirst)
            combo->toFront (false);

        main.reset();
        // Lets messages that were queued for the deleted components run while the test is still
        // watching.
        ASSERT_TRUE (flushMessageQueue());
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}
