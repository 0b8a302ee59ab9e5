/*
 * Checks how a layer's tab pages and tools get onto the screen and off it again. In the first half
 * a layer makes its pages, the controller shows them and the strip above offers one button for
 * each; clicks travel from strip to controller, and the chosen index is kept in the layer. In the
 * second half a row lays out the host's main tools, a divider, the layer's tools and the options
 * panel of the current tool. Much of it is about lifetime: pages, tools and captions can be
 * deleted by their owners while a controller still refers to them, so the order of taking down
 * matters.
 */
#include "widgets/SxTabs.h"
#include "ToolkitTestHost.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/SxSliderRows.h"
#include "widgets/SxToolTabController.h"

#include <gtest/gtest.h>

using corvane::test::runMessageLoopUntil;
using corvane::test::TestWindow;
using corvane::test::ToolkitTestHost;

namespace
{
struct PagedLayer : Layer
{
    explicit PagedLayer (int pages) : pageCount (pages) {}
    int getTabPageCount() const override { return pageCount; }
    bool getTabPageFlag() const override { return true; }
    int pageCount;
};

// The main component's wiring: the strip above the controller, each pointing at
// the other; showing a layer lays its pages in.
struct TabFixture : ::testing::Test
{
    TabFixture()
    {
        window.addAndMakeVisible (strip);
        strip.setBounds (0, 0, 256, 30);
        strip.centred = false;
        window.addAndMakeVisible (controller);
        controller.setBounds (0, 30, 256, 400);
        controller.tabStrip = &strip;
        strip.owner = &controller;
    }

    // The pages are made and deleted by the layers, and the controller only shows them, so it lets
    // go first. Some tests never call createUI on a layer or have released it already, so
    // releaseUI must also stand being called with nothing to release.
    ~TabFixture() override
    {
        controller.clearTabs();
        for (auto* layer : { &threePages, &onePage })
            layer->releaseUI();
    }

    // Needs createUI to have run, since the page list is empty without it. The pages are added
    // before the strip is laid out because the buttons follow from them, and the selection comes
    // last because it needs both. The index comes from the layer, so a layer shown again opens
    // where it was left.
    void show (Layer& layer)
    {
        controller.layer = &layer;
        controller.clearTabs();
        for (auto* page : layer.getTabPages())
            controller.addTab (page);
        controller.layoutTabStrip();
        controller.selectTab (layer.getCurrentTabIndex(), false);
    }

    // Members are destroyed in reverse order: the layers go first, then the controller and the
    // strip, and the window that shows them last. The host is built on the window and so has to
    // follow it.
    TestWindow window { 600, 450 };
    ToolkitTestHost host { window };
    SxTabSegmentController strip;
    SxMainTabController controller;
    PagedLayer threePages { 3 };
    // A count of 0 still yields one page, named "0".
    PagedLayer onePage { 0 };
};
} // namespace

TEST_F (TabFixture, LayerPagesAreMadeNamedAndTakenDown)
{
    onePage.createUI();
    ASSERT_EQ (onePage.getTabPages().size(), 1u);
    auto* only = onePage.getTabPages().front();
    EXPECT_EQ (only->getName(), "0");
    EXPECT_TRUE (only->isVisible());
    EXPECT_EQ (only->getBounds(), juce::Rectangle<int> (0, 0, 256, 1000));
    EXPECT_TRUE (only->showScrollBar);

    threePages.createUI();
    const auto pages = threePages.getTabPages();
    ASSERT_EQ (pages.size(), 3u);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (pages[(size_t) k]->getName(), juce::String (k));
        // Only the first page starts out visible; the others wait until they are shown.
        EXPECT_EQ (pages[(size_t) k]->isVisible(), k == 0);
    }

    // The copied list holds raw pointers that dangle after releaseUI, so a SafePointer is needed
    // to see the page go.
    juce::Component::SafePointer<juce::Component> alive (pages[1]);
    threePages.releaseUI();
    EXPECT_EQ (alive, nullptr);
    EXPECT_TRUE (threePages.getTabPages().empty());
}

TEST_F (TabFixture, UpdateRefreshesPageControlsWithoutNotifying)
{
    struct Listener : juce::Slider::Listener
    {
        int calls = 0;
        void sliderValueChanged (juce::Slider*) override { ++calls; }
    } listener;

    float strength = 0.2f;
    threePages.createUI();
    auto* row = new SxLabelSlider ("grainSlider", nullptr, "Grain Strength", false);
    row->setValuePointer (&strength);
    row->addListener (&listener);
    // The row sits on the second page, which is still hidden after createUI; the refresh has to
    // reach it all the same.
    threePages.getTabPages()[1]->addControl (row, false);
    threePages.getTabPages()[1]->relayout();

    // The value changes behind the slider's back, through the pointer, so only updateUI can bring
    // it in. If that notified the listeners, a mere refresh would look like an edit by the user.
    strength = 0.8f;
    threePages.updateUI();
    // 0.8f widened to double is about 0.80000001, too far from 0.8 for this comparison. It holds
    // only if the value is rounded on its way into the slider.
    EXPECT_DOUBLE_EQ (row->slider->getValue(), 0.8);
    EXPECT_EQ (listener.calls, 0);
}

TEST_F (TabFixture, OnePageHidesTheStripAndShowsThePage)
{
    onePage.createUI();
    show (onePage);

    ASSERT_NE (strip.strip, nullptr);
    EXPECT_FALSE (strip.strip->isVisible());
    EXPECT_EQ (onePage.getTabPages().front()->getAlpha(), 1.0f);

    juce::Image image (juce::Image::ARGB, 256, 30, true);
    {
        // The Graphics object ends with this block, so drawing is finished before the pixels are
        // read.
        juce::Graphics g (image);
        strip.paint (g);
    }
    for (int x = 0; x < 256; x += 8)
        ASSERT_EQ (image.getPixelAt (x, 15).getAlpha(), 0) << x;
}

TEST_F (TabFixture, ClickingATabSwitchesRemembersAndShowsACaption)
{
    threePages.createUI();
    show (threePages);
    const auto pages = threePages.getTabPages();
    ASSERT_EQ (strip.buttons.size(), 3u);
    EXPECT_TRUE (strip.strip->isVisible());
    EXPECT_EQ (pages[0]->getAlpha(), 1.0f);

    // Buttons are half the artwork (24) apart by the spacing, from spacing / 2.
    EXPECT_EQ (strip.buttons[0]->getX(), 7);
    // The step from one button to the next is 38 (24 + 14), so the first starts at 7, this one at
    // 45 and a third would start at 83.
    EXPECT_EQ (strip.buttons[1]->getX(), 7 + 24 + 14);

    // The selected tab takes no clicks.
    corvane::test::click (window, *strip.buttons[0], { 5, 5 }, 1000);
    EXPECT_EQ (controller.currentIndex, 0);

    const int childrenBefore = window.getNumChildComponents();
    // Renamed before the click because the caption takes its text from the page's name when the
    // tab is chosen.
    pages[1]->setName ("Grain");
    corvane::test::click (window, *strip.buttons[1], { 5, 5 }, 2000);
    EXPECT_EQ (controller.currentIndex, 1);
    EXPECT_EQ (pages[0]->getAlpha(), 0.0f);
    EXPECT_EQ (pages[1]->getAlpha(), 1.0f);
    // Switching works through alpha: the page left behind stays visible to JUCE but is drawn fully
    // transparent.
    EXPECT_TRUE (pages[0]->isVisible());
    EXPECT_EQ (threePages.getCurrentTabIndex(), 1);
    EXPECT_EQ (strip.selectedButton, strip.buttons[1]);

    ASSERT_EQ (window.getNumChildComponents(), childrenBefore + 1);
    // The caption's background is added last, so its index equals the earlier child count. The
    // label is the background's first child.
    auto* caption = window.getChildComponent (childrenBefore);
    auto* label = dynamic_cast<SxLabel*> (caption->getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Grain");
    EXPECT_EQ (caption->getWidth(), label->getTextWidth() + 30);
    // The button's bounds are relative to the component inside the strip, while the caption is
    // placed in the window, so they are converted before comparing.
    const auto button = window.getLocalArea (strip.buttons[1]->getParentComponent(), strip.buttons[1]->getBounds());
    EXPECT_EQ (caption->getBottom(), button.getY() - 4 - 5);
    EXPECT_EQ (caption->getBounds().getCentreX(), button.getCentreX());

    // The caption goes with its background once it has faded.
    juce::Component::SafePointer<juce::Component> background (caption);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return background == nullptr; },
                                      corvane::test::hangGuardMs));
    EXPECT_EQ (window.getNumChildComponents(), childrenBefore);

    // Taken down and shown again, the layer opens on the tab picked last.
    controller.clearTabs();
    threePages.releaseUI();
    threePages.createUI();
    show (threePages);
    EXPECT_EQ (controller.currentIndex, 1);
}

TEST_F (TabFixture, CaptionsStayInsideTheMainComponent)
{
    juce::TextButton nearRight, nearLeft;
    window.addAndMakeVisible (nearRight);
    // This button's centre is at x 590 in a window 600 wide, so a centred caption would run past
    // the edge and has to be pushed back to end at 600. The left button, centred at 10, is the
    // mirrored case.
    nearRight.setBounds (580, 200, 20, 20);
    window.addAndMakeVisible (nearLeft);
    nearLeft.setBounds (0, 200, 20, 20);

    for (auto* target : { &nearRight, &nearLeft })
    {
        auto* caption = new SxTabTextAnimationComponent();
        caption->setText ("Spotlights and Vignette");
        caption->showAt (target, -5);
        auto* background = caption->background.getComponent();

        if (target == &nearRight)
            EXPECT_EQ (background->getRight(), 600);
        else
            EXPECT_EQ (background->getX(), 0);

        // Deleted by hand before the message loop runs, so its timers have no chance to end it
        // first. The background has to leave the window with it, or the child count below would be
        // higher than 4.
        delete caption;
    }

    EXPECT_EQ (window.getNumChildComponents(), 4); // the strip, the controller and the two buttons
}

// The main component deletes its children at its end, which leaves theirs: a caption
// still up then goes at once with its background, its label too, instead of living on
// its timers past the window and leaving the label behind when they end.
TEST_F (TabFixture, ACaptionGoesWithItsBackgroundWhenTheMainComponentDeletesIt)
{
    auto* caption = new SxTabTextAnimationComponent();
    caption->setText ("Grain");
    caption->show (300);
    juce::Component::SafePointer<juce::Component> shown (caption), label (caption->label);
    ASSERT_NE (caption->background, nullptr);

    // The caption goes down with its background, so its pointer must not be used after this line;
    // the SafePointers were taken beforehand for that reason.
    delete caption->background.getComponent();
    EXPECT_EQ (label, nullptr) << "the label outlived the background it was shown in";
    EXPECT_EQ (shown, nullptr) << "the caption outlived its background";
}

TEST_F (TabFixture, PagesTakenDownBeforeTheControllerIsClearedAreLeftAlone)
{
    threePages.createUI();
    show (threePages);
    // The reverse of the usual order: the pages die while the controller still lists them. JUCE
    // removes a deleted child from its parent, but the controller's own list has to notice by
    // itself, or selectTab would reach a deleted page.
    threePages.releaseUI();

    controller.selectTab (2, true);
    EXPECT_EQ (controller.currentIndex, 0);
    EXPECT_EQ (controller.getNumChildComponents(), 0);
}

TEST_F (TabFixture, SelectingAPageThatIsNotShownChangesNothing)
{
    threePages.createUI();
    show (threePages);
    SxMainTabComponent stranger (false, true);

    // An unknown page gives the number of pages, here 3, one past the last valid index. A caller
    // must check the result before using it as an index.
    EXPECT_EQ (controller.selectTabByPage (&stranger), 3);
    EXPECT_EQ (controller.currentIndex, 0);
    EXPECT_EQ (controller.selectTabByPage (threePages.getTabPages()[2]), 2);
    EXPECT_EQ (threePages.getCurrentTabIndex(), 2);
}

//==============================================================================
namespace
{
struct ToolHost : ToolkitTestHost
{
    using ToolkitTestHost::ToolkitTestHost;
    std::vector<SxTool*> getTools() override { return tools; }
    // The first tool stands in as the pan tool, and without tools there is none, which is the case
    // the empty row test relies on.
    SxTool* getPanTool() override { return tools.empty() ? nullptr : tools.front(); }
    void activateTool (SxTool* tool) override { activated.push_back (tool); }

    std::vector<SxTool*> tools;
    std::vector<SxTool*> activated;
};

struct ToolRowFixture : ::testing::Test
{
    ToolRowFixture()
    {
        window.addAndMakeVisible (row);
        row.setBounds (0, 0, 400, 30);
        manager.appendLayer (layer);
        manager.selectLayer (layer, true);
    }

    // The main tools belong to the unique_ptrs, not to the row, so they are taken out of it before
    // they are deleted.
    ~ToolRowFixture() override
    {
        row.removeAllChildren();
        for (auto& tool : mainTools)
            tool.reset();
    }

    // Dividers are counted by type among the actual children, because row.divider shows just one
    // of them and would hide a leftover from an earlier refresh.
    int countDividers()
    {
        int n = 0;
        for (auto* child : row.getChildren())
            n += dynamic_cast<SxImageComponent*> (child) != nullptr ? 1 : 0;
        return n;
    }

    TestWindow window { 400, 100 };
    ToolHost host { window };
    LayerManager manager;
    Layer* layer = new Layer();
    std::unique_ptr<SxTool> mainTools[2] { std::make_unique<SxTool> ("panTool"), std::make_unique<SxTool> ("zoomTool") };
    SxToolTabController row { &manager };
};
} // namespace

TEST_F (ToolRowFixture, ButtonsDividerAndOptionsFollowEachOther)
{
    host.tools = { mainTools[0].get(), mainTools[1].get() };
    auto* spotlight = new SxTool ("spotlightTool");
    layer->addTool (spotlight);

    row.refreshTools (true, true);
    // The 24 px tool is centred in the 30 px row, which gives y 3. Tools are 15 px apart: 0, then
    // 24 + 15 = 39, then 78.
    EXPECT_EQ (mainTools[0]->getBounds(), juce::Rectangle<int> (0, 3, 24, 24));
    EXPECT_EQ (mainTools[1]->getX(), 39);
    EXPECT_EQ (spotlight->getX(), 78);
    ASSERT_NE (row.divider, nullptr);
    // The last tool ends at 102 and the divider follows 18 px later, at 120. It ends at 122, and
    // another 18 px lead to the options holder at 140.
    EXPECT_EQ (row.divider->getBounds(), juce::Rectangle<int> (120, 3, 2, 23));
    ASSERT_NE (row.optionsHolder, nullptr);
    EXPECT_EQ (row.optionsHolder->getName(), "toolInsideUIComponent");
    EXPECT_EQ (row.optionsHolder->getBounds(), juce::Rectangle<int> (140, 0, 400, 27));
    EXPECT_TRUE (row.optionsHolder->isVisible());

    // The layer's current tool is shown, and its options panel with it.
    EXPECT_EQ (row.currentTool, spotlight);
    // A single entry: the refresh goes straight to the layer's tool without activating a main tool
    // on the way. No setCurrentTool was needed, as the only tool added is already the current one.
    EXPECT_EQ (host.activated, std::vector<SxTool*> { spotlight });
    EXPECT_EQ (spotlight->getOptionsPanel()->getParentComponent(), row.optionsHolder);
    EXPECT_EQ (spotlight->toolCallback, &row);

    // Activating a main tool swaps the options panel.
    mainTools[1]->setToolActive (true);
    EXPECT_EQ (row.currentTool, mainTools[1].get());
    EXPECT_EQ (mainTools[1]->getOptionsPanel()->getParentComponent(), row.optionsHolder);
    // The old panel is only detached and still belongs to its tool, so it can be shown again
    // later.
    EXPECT_EQ (spotlight->getOptionsPanel()->getParentComponent(), nullptr);
}

TEST_F (ToolRowFixture, EffectSwitchesLeaveOneDividerAndKeepTheTools)
{
    host.tools = { mainTools[0].get() };
    auto* first = new SxTool ("first");
    auto* last = new SxTool ("last");
    layer->addTool (first);
    layer->addTool (last);
    layer->setCurrentTool (last);

    // The second argument alternates, and the last round, i = 19, passes false. That is why the
    // options holder is expected to be hidden afterwards.
    for (int i = 0; i < 20; ++i)
        row.refreshTools (true, i % 2 == 0);

    EXPECT_EQ (countDividers(), 1);
    EXPECT_EQ (row.currentTool, last);
    EXPECT_TRUE (last->isShowing());
    EXPECT_FALSE (row.optionsHolder->isVisible());
    EXPECT_NE (last->getOptionsPanel(), nullptr); // the panels outlive their holders
}

TEST_F (ToolRowFixture, ToolsDeletedByTheirLayerAreForgotten)
{
    host.tools = { mainTools[0].get() };
    layer->addTool (new SxTool ("spotlightTool"));
    row.refreshTools (true, true);
    // Makes sure the row starts on the layer's tool; otherwise ending up on the pan tool below
    // would prove nothing.
    ASSERT_NE (row.currentTool, mainTools[0].get());

    layer->deleteTools();
    // The row must drop its pointer as soon as the tool dies, not at the next refresh, since it
    // could be used in between.
    EXPECT_EQ (row.currentTool, nullptr);
    row.refreshTools (true, true);
    EXPECT_EQ (row.currentTool, mainTools[0].get()); // the pan tool again
    EXPECT_EQ (countDividers(), 1);
}

TEST_F (ToolRowFixture, WithNoToolTheRowStaysEmpty)
{
    row.refreshTools (true, true);
    EXPECT_EQ (row.getNumChildComponents(), 0);
    EXPECT_EQ (row.optionsHolder, nullptr);
    EXPECT_EQ (row.currentTool, nullptr);
}

TEST_F (ToolRowFixture, WhileDisabledABlockerCoversTheRow)
{
    host.tools = { mainTools[0].get() };
    row.refreshTools (true, true);

    row.setEnabled (false);
    ASSERT_NE (row.blocker, nullptr);
    EXPECT_EQ (row.blocker->getName(), "blockingComponent");
    EXPECT_EQ (row.blocker->getBounds(), row.getLocalBounds());
    // The last child is the topmost in JUCE, so the blocker gets the clicks before the tools do. A
    // refresh adds children again and must not leave them above it.
    EXPECT_EQ (row.getChildComponent (row.getNumChildComponents() - 1), row.blocker);

    // A refresh while disabled keeps it on top.
    row.refreshTools (true, true);
    EXPECT_EQ (row.getChildComponent (row.getNumChildComponents() - 1), row.blocker);

    // Taken before enabling, to tell a blocker that was really deleted from one that was merely
    // forgotten by the row.
    juce::Component::SafePointer<juce::Component> blocker (row.blocker);
    row.setEnabled (true);
    EXPECT_EQ (row.blocker, nullptr);
    EXPECT_EQ (blocker, nullptr);
}
