// The slide layout component on the program's real main window, driven through its peer.

#include "RowTestSupport.h"
#include "library/host/LibraryTestHost.h"
#include "library/panels/SxGenericSlideLayoutComponent.h"
#include "widgets/ImageListParts.h"
#include "widgets/SxCheckbox.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLayoutController.h"
#include "widgets/SxScroller.h"

#include <gtest/gtest.h>

#include <algorithm>

using corvane::test::LibraryHostFixture;

namespace
{
// A panel of twelve buttons behind a button at the top left of the main component,
// with a 256 px panel area at the right like the effect panels'.
struct SlideLayoutFixture : LibraryHostFixture
{
    void SetUp() override
    {
        // The base fixture comes first because the lines below use host. A failed ASSERT_TRUE
        // leaves SetUp early, and the test framework then skips the test body but still runs
        // TearDown.
        LibraryHostFixture::SetUp();
        ASSERT_TRUE (host.openPicture());
        auto& main = host.main();
        main.addAndMakeVisible (panelArea);
        // The area spans the right 256 px of the main component. The panel takes its width from
        // it: the first test expects 256 - 10 = 246 px for the inside component.
        panelArea.setBounds (main.getWidth() - 256, 60, 256, 300);
        main.panelParent = &panelArea;

        layout = new SxGenericSlideLayoutComponent ("styleLayout", "Styles");
        watched = layout;
        main.addAndMakeVisible (layout);
        layout->setBounds (20, 60, 200, 30);
        layout->title = "Styles";
        // With a manual clock a slide advances when a test moves clock.now, not with real time.
        layout->animator.setClock (clock.function());

        for (int i = 0; i < 12; ++i)
        {
            auto* button = new juce::TextButton ("style" + juce::String (i));
            button->setSize (200, 40);
            // The layout listens to each button, which is how a click on one can close the panel
            // when auto-close is on.
            button->addListener (layout);
            layout->layoutController->addControl (button, false);
            controls.push_back (button);
        }

        // Built after the controls are added, so that the inside component gets the height of all
        // twelve. The two lists are emptied next, so that tests see modal entries and exits of
        // their own making.
        layout->buildSlidePanel();
        main.entered.clear();
        main.exited.clear();
    }

    void TearDown() override
    {
        // The safe pointer is null if the test deleted the component itself, and deleting null
        // does nothing. The component goes before panelArea is detached from the main component.
        delete watched.getComponent();
        host.main().panelParent = nullptr;
        host.main().removeChildComponent (&panelArea);
    }

    // Usable only while layout lives, since the container goes with it.
    juce::Component* container() const { return layout->slideContainer.get(); }

    // The slide runs its course; then its timers, as they would 300 ms on.
    void finishSlide (std::initializer_list<int> timers)
    {
        // Jumps the clock past the end of the slide, then runs the message loop until the animator
        // notices. The timers are called by hand in the order given, so no test waits for them in
        // real time.
        clock.now += 400;
        ASSERT_TRUE (host.runUntil ([this]
                                    { return ! layout->animator.isAnimating(); }));

        for (int id : timers)
            layout->timerCallback (id);
    }

    void open()
    {
        // The panel counts as open from the click on, before the slide has ended. The pin timer
        // then gives it its final bounds.
        host.click (*layout->openButton);
        ASSERT_TRUE (layout->isOpen());
        finishSlide ({ SxGenericSlideLayoutComponent::pinTimerId });
    }

    void finishClosing()
    {
        // Order matters: the panel is first taken out of the tree, then its modal state ends.
        finishSlide ({ SxGenericSlideLayoutComponent::parkTimerId, SxGenericSlideLayoutComponent::exitModalTimerId });
    }

    bool enteredModal (juce::Component* c) const
    {
        // An entry counts only if it was made for this component and without a beep.
        const auto& e = host.main().entered;
        return std::any_of (e.begin(), e.end(), [c] (const auto& entry)
                            { return entry.component == c && entry.beep == 0; });
    }

    juce::Component panelArea;
    // Dangles once a test has deleted the component; watched is the pointer that notices.
    SxGenericSlideLayoutComponent* layout = nullptr;
    juce::Component::SafePointer<SxGenericSlideLayoutComponent> watched;
    std::vector<juce::TextButton*> controls;
    corvane::test::ManualClock clock;
};
} // namespace

TEST_F (SlideLayoutFixture, BuildingLeavesThePanelOutOfTheTreeUntilItOpens)
{
    EXPECT_EQ (layout->openButton->getName(), "ImageButtonClosed");
    EXPECT_EQ (container()->getParentComponent(), nullptr);
    EXPECT_EQ (layout->insideComponent->getHeight(), layout->layoutController->getContentHeight());
    // The panel area's 256 px less 10.
    EXPECT_EQ (layout->insideComponent->getWidth(), 256 - 10);
    EXPECT_EQ (controls[0]->getParentComponent(), layout->layoutController);
    EXPECT_EQ (corvane::test::LibraryHost::find<juce::Label> (*container(), "presetEffectTitleLabel")->getText(), "Styles");
    EXPECT_EQ (corvane::test::LibraryHost::find<juce::Label> (*layout->openButton, "randomButtonButtonLabel")->getText(), "Styles");
    EXPECT_EQ (layout->cancelButton->getName(), "ImageListCancel");
    EXPECT_EQ (layout->autoCloseCheckbox->getName(), "shouldCloseImageListCheckbox");

    // A second build changes nothing but parks the panel again.
    auto* scroller = layout->scroller;
    // Getting the same scroller back shows that the second call keeps the existing parts instead
    // of building new ones.
    layout->buildSlidePanel();
    EXPECT_EQ (layout->scroller, scroller);
}

TEST_F (SlideLayoutFixture, OpeningSlidesInModalAndPinsThePanelAtTheRightEdge)
{
    auto& main = host.main();
    host.click (*layout->openButton);
    EXPECT_TRUE (layout->isOpen());
    EXPECT_EQ (layout->openButton->getName(), "ImageButtonOpened");
    EXPECT_TRUE (enteredModal (container()));
    EXPECT_EQ (container()->getParentComponent(), &main);
    EXPECT_TRUE (layout->animator.isAnimating (container()));

    // Clicks while it slides are ignored.
    layout->buttonClicked (layout->openButton);
    // Had the click counted, it would have toggled the panel shut and renamed the button.
    EXPECT_TRUE (layout->isOpen());
    EXPECT_EQ (layout->openButton->getName(), "ImageButtonOpened");

    finishSlide ({ SxGenericSlideLayoutComponent::pinTimerId });
    auto* presets = corvane::test::LibraryHost::find (main, "presetControlComponent");
    ASSERT_NE (presets, nullptr);
    // The panel is 306 px wide but starts 256 px from the right edge, so 50 px hang over it. Its
    // top is at 34 and its bottom one pixel below the top of the preset control: 34 + (y + 1 - 34)
    // = y + 1.
    EXPECT_EQ (container()->getBounds(), juce::Rectangle<int> (main.getWidth() - 256, 34, 306, presets->getY() + 1 - 34));
    EXPECT_TRUE (container()->isCurrentlyModal (false));
}

TEST_F (SlideLayoutFixture, ASecondClickTheCloseButtonOrAClickOutsideClosesIt)
{
    auto& main = host.main();

    // Each round opens the panel anew, so the test also shows that it can be reopened after each
    // way of closing.
    for (int road = 0; road < 3; ++road)
    {
        SCOPED_TRACE (road);
        open();
        main.exited.clear();

        // Calls the listener directly. A real click on the open button would land outside the
        // modal panel and so take the third road.
        if (road == 0)
            layout->buttonClicked (layout->openButton);
        else if (road == 1)
            host.click (*layout->cancelButton);
        else
            host.click (host.document(), { 10.0f, 10.0f });

        ASSERT_TRUE (host.runUntil ([this]
                                    { return ! layout->isOpen(); }));
        // The name changes together with the open state, before the slide out has finished.
        EXPECT_EQ (layout->openButton->getName(), "ImageButtonClosed");
        finishClosing();
        EXPECT_EQ (container()->getParentComponent(), nullptr);
        EXPECT_FALSE (container()->isCurrentlyModal (false));
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        ASSERT_FALSE (main.exited.empty());
        EXPECT_EQ (main.exited.back().component, container());
    }
}

TEST_F (SlideLayoutFixture, ReopeningReturnsToTheScrollPositionItWasLeftAt)
{
    open();
    // The position has to outlast the closing, which takes the container out of the tree, and the
    // next opening.
    layout->scroller->setViewPosition (0, 150);
    host.click (host.document(), { 10.0f, 10.0f });
    ASSERT_TRUE (host.runUntil ([this]
                                { return ! layout->isOpen(); }));
    finishClosing();

    open();
    EXPECT_EQ (layout->scroller->getViewPositionY(), 150);
}

TEST_F (SlideLayoutFixture, AListenedButtonClosesThePanelOnlyWithAutoClose)
{
    for (const bool autoClose : { true, false })
    {
        SCOPED_TRACE (autoClose ? "auto-close" : "stays open");
        // Written before opening, because the check box is expected to show the stored value once
        // the panel is open.
        corvane::writeShouldCloseImageList (autoClose);
        open();
        EXPECT_EQ (layout->autoCloseCheckbox->isChecked(), autoClose);

        host.click (*controls[1]);
        EXPECT_EQ (layout->isOpen(), ! autoClose);

        // Without auto-close the panel is still open here, so it is closed by hand to let
        // finishClosing serve both rounds.
        if (! autoClose)
            layout->closePanel();

        finishClosing();
    }

    // The check box writes the setting.
    open();
    // The last round left the setting at false, so one click turns it to true.
    host.click (*layout->autoCloseCheckbox);
    EXPECT_TRUE (corvane::readShouldCloseImageList());
}

TEST_F (SlideLayoutFixture, DeletingItWhileOpenLeavesNothingBehind)
{
    auto& main = host.main();
    open();
    // Taken before the delete, since container() reads through layout and cannot be called
    // afterwards.
    juce::Component::SafePointer<juce::Component> panel (container());
    delete layout;

    EXPECT_EQ (panel, nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    // The deletion has to undo what opening did: end the modal state, enable the main controls and
    // remove the sliding part from the main component.
    EXPECT_TRUE (main.areMainControlsEnabled());
    EXPECT_EQ (corvane::test::LibraryHost::find (main, "slideComponent"), nullptr);

    // Clicks and timers afterwards find nothing to call.
    host.click (host.document(), { 10.0f, 10.0f });
    // Running the queue dry gives late callbacks the chance to fire; one that still pointed at the
    // deleted component would show up here.
    EXPECT_TRUE (host.settle());
}
