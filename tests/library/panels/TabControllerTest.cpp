/*
 * Tests a controller that stacks several pages in one place and shows the one whose index an
 * outside int holds. A test writes that int and calls showSelectedTab: the old page fades out at
 * once, and a timer later fades the new one in and makes it the shown page. A derived controller
 * records each fade before passing it on, and tests fire the timer by hand, so the order can be
 * checked without waiting. The update call also fits the controller's height to the content of the
 * chosen page.
 */
#include "framework_changes/RelativeLayout.h"
#include "library/host/PanelTestHost.h"
#include "library/panels/SxTabController.h"
#include "widgets/SxLayoutComponent.h"

#include <gtest/gtest.h>

using corvane::test::PanelHostFixture;

namespace
{
// Notes each fade before the animator runs it.
struct WatchedTabs : SxTabController
{
    using SxTabController::SxTabController;

    struct Fade
    {
        int page;
        bool in;
        int milliseconds;
        // Compares page, direction and duration, which lets whole lists of fades be checked in one
        // expectation.
        bool operator== (const Fade&) const = default;
    };

    void fadePage (juce::Component& page, bool in, int milliseconds) override
    {
        // Stores the page's index instead of its pointer, -1 for a component that is not one of
        // the pages. The base call that follows runs the real fade, so the tests also see its
        // effects.
        fades.push_back ({ tabs.indexOf (dynamic_cast<SxLayoutComponent*> (&page)), in, milliseconds });
        SxTabController::fadePage (page, in, milliseconds);
    }

    std::vector<Fade> fades;
};

using Fade = WatchedTabs::Fade;

struct ClickCounter : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++clicks; }
    int clicks = 0;
};

struct TabFixture : PanelHostFixture
{
    TabFixture()
    {
        // The controller keeps the address of selected, so a test chooses a page by assigning to
        // that member.
        tabs = new WatchedTabs (&selected, "toolEffectTabController");
        watched = tabs;
        panelArea.addAndMakeVisible (tabs);
        // In the 300 px panel area this makes the controller 300 by 20, the size the pages are
        // first checked against.
        corvane::setBoundsFromExpression (*tabs, "0, 0, left + parent.width, top + 20");
        tabs->buildTabs (3, 10, 7);
    }

    // Deletes the controller while selected, which it points to, still exists.
    ~TabFixture() override { delete watched.getComponent(); }

    // Chooses a page and runs the switch: the fade out, then the timer that fades in.
    void choose (int index)
    {
        selected = index;
        tabs->showSelectedTab();

        // The timer runs only if a page is due to appear. With -1, or with the page already shown,
        // there is nothing to fire.
        if (tabs->isTimerRunning (SxTabController::fadeInTimerId))
            tabs->timerCallback (SxTabController::fadeInTimerId);
    }

    int selected = -1;
    WatchedTabs* tabs = nullptr;
    juce::Component::SafePointer<SxTabController> watched;
};
} // namespace

TEST_F (TabFixture, PagesStartUnseenAndFillTheController)
{
    EXPECT_EQ (tabs->getName(), "toolEffectTabController");
    ASSERT_EQ (tabs->tabs.size(), 3);

    for (auto* page : tabs->tabs)
    {
        EXPECT_FALSE (page->isVisible());
        // Hidden and fully transparent, so that the first fade in can start from nothing.
        EXPECT_EQ (page->getAlpha(), 0.0f);
        EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (0, 0, 300, 20));
        EXPECT_EQ (page->controller->topMargin, 7);
    }

    EXPECT_EQ (tabs->getShownIndex(), -1);
    // Once the positioner with the expression is gone, a plain size can be set, and the pages must
    // follow it.
    tabs->setPositioner (nullptr);
    tabs->setSize (250, 90);
    EXPECT_EQ (tabs->tabs[2]->getBounds(), juce::Rectangle<int> (0, 0, 250, 90));
}

TEST_F (TabFixture, ASwitchFadesTheOldPageOutThenTheNewOneIn)
{
    selected = 0;
    tabs->showSelectedTab();
    EXPECT_TRUE (tabs->fades.empty()) << "nothing was shown";
    // The wait is the same 210 ms even with no page to fade out: the 200 ms of a fade and 10 more.
    EXPECT_EQ (tabs->getTimerInterval (SxTabController::fadeInTimerId), 210);
    tabs->timerCallback (SxTabController::fadeInTimerId);
    EXPECT_EQ (tabs->fades, (std::vector<Fade> { { 0, true, 200 } }));
    EXPECT_EQ (tabs->getShownIndex(), 0);
    // The framework's animator runs the fade.
    EXPECT_TRUE (tabs->tabs[0]->isVisible());
    EXPECT_TRUE (tabs->animator.isAnimating (tabs->tabs[0]));

    tabs->fades.clear();
    selected = 2;
    tabs->showSelectedTab();
    EXPECT_EQ (tabs->fades, (std::vector<Fade> { { 0, false, 200 } }));
    EXPECT_FALSE (tabs->tabs[0]->isVisible()) << "a proxy fades in its place";
    // The shown index changes when the new page starts, 210 ms on.
    EXPECT_EQ (tabs->getShownIndex(), 0);
    ASSERT_TRUE (tabs->isTimerRunning (SxTabController::fadeInTimerId));
    EXPECT_EQ (tabs->getTimerInterval (SxTabController::fadeInTimerId), 210);
    tabs->timerCallback (SxTabController::fadeInTimerId);
    EXPECT_EQ (tabs->fades.back(), (Fade { 2, true, 200 }));
    EXPECT_EQ (tabs->getShownIndex(), 2);
    // The timer works once per switch; left running, it would start the fade in again.
    EXPECT_FALSE (tabs->isTimerRunning (SxTabController::fadeInTimerId));

    // The page already shown: nothing, not even a timer.
    tabs->fades.clear();
    tabs->showSelectedTab();
    EXPECT_TRUE (tabs->fades.empty());
    EXPECT_FALSE (tabs->isTimerRunning (SxTabController::fadeInTimerId));
}

TEST_F (TabFixture, NoPageThenTheOldPageAgainShowsIt)
{
    choose (1);
    tabs->fades.clear();

    choose (-1);
    EXPECT_EQ (tabs->fades, (std::vector<Fade> { { 1, false, 200 } }));
    // Nothing is to follow the fade out, so no timer starts and the shown index drops to -1 right
    // away. That matters for the next choice: if it still said 1, page 1 would pass for already
    // shown and stay hidden.
    EXPECT_FALSE (tabs->isTimerRunning (SxTabController::fadeInTimerId));
    EXPECT_EQ (tabs->getShownIndex(), -1);

    choose (1);
    EXPECT_EQ (tabs->fades.back(), (Fade { 1, true, 200 }));
    EXPECT_EQ (tabs->getShownIndex(), 1);
    EXPECT_TRUE (tabs->tabs[1]->isVisible());
}

TEST_F (TabFixture, TheShownPageTakesTheClicks)
{
    choose (0);
    // Under the 7 px top margin the 40 px target ends at 47, which the starting height of 20 would
    // cut off.
    tabs->setSize (300, 100);
    auto* target = new ClickCounter();
    target->setSize (100, 40);
    tabs->tabs[0]->controller->addControl (target, false);
    tabs->tabs[0]->relayout();

    clickOn (*target, { 20, 10 });
    // All pages cover the same area, so the click arrives only if the hidden ones do not catch it.
    EXPECT_EQ (target->clicks, 1);
}

TEST_F (TabFixture, UpdateSizesTheControllerToTheChosenPage)
{
    auto* row = new juce::Component();
    row->setSize (100, 130);
    tabs->tabs[1]->controller->addControl (row, false);
    tabs->tabs[1]->relayout();
    // The row's 130 px plus the top margin of 7.
    ASSERT_EQ (tabs->tabs[1]->controller->getContentHeight(), 137);

    selected = 1;
    tabs->update();
    // Only the bottom edge gets a new value. The string is compared literally, and the third part
    // comes back without the spaces around its plus.
    EXPECT_EQ (corvane::getBoundsExpression (*tabs), "0, 0, left+parent.width, top + 137");
    EXPECT_EQ (tabs->getHeight(), 137);
    EXPECT_TRUE (tabs->isTimerRunning (SxTabController::fadeInTimerId)) << "update starts the switch";

    // Without a chosen page the height stays.
    selected = -1;
    // Keeping the old height avoids a jump while no page is chosen.
    tabs->update();
    EXPECT_EQ (tabs->getHeight(), 137);

    // Placed without an expression (none of four parts), only the size follows.
    SxTabController plain (&selected, "plain");
    panelArea.addAndMakeVisible (plain);
    plain.setBounds (0, 0, 200, 20);
    plain.buildTabs (1, 10, 7);
    auto* other = new juce::Component();
    other->setSize (100, 50);
    plain.tabs[0]->controller->addControl (other, false);
    plain.tabs[0]->relayout();
    selected = 0;
    plain.update();
    EXPECT_EQ (corvane::getBoundsExpression (plain), "");
    // The content gives 50 + 7 = 57; position and width stay as they were set, and no expression
    // is made up for the controller.
    EXPECT_EQ (plain.getBounds(), juce::Rectangle<int> (0, 0, 200, 57));

    // A controller without a model index works as one with none chosen.
    SxTabController unbound (nullptr, "unbound");
    // Without an index to read, both update and getSelectedIndex have to treat the choice as -1
    // instead of following the null pointer.
    unbound.buildTabs (2, 0, 0);
    unbound.update();
    EXPECT_EQ (unbound.getSelectedIndex(), -1);
}
