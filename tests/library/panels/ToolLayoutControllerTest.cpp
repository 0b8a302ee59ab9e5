// The tool bar controller on the program's real main window, whose main component
// switches the tools on and off.

#include "effects/SxTool.h"
#include "library/host/LibraryTestHost.h"
#include "library/panels/SxToolLayoutController.h"
#include "widgets/SxImageComponents.h"

#include <gtest/gtest.h>

using corvane::test::LibraryHostFixture;

namespace
{
// One flat colour per button state lets a test tell the state from a single pixel: red when not
// selected, blue when selected.
juce::Image plainImage (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// An options panel that counts its deletions.
struct OptionsPanel : juce::Component
{
    // The count is a reference to the fixture's member, so it can still be read after the panel is
    // gone.
    OptionsPanel (int width, int& deletions) : deleted (deletions) { setSize (width, 40); }
    ~OptionsPanel() override { ++deleted; }
    int& deleted;
};

// Sets up a bar with two tools on the real main component. The fixture owns the tools, while the
// options panels pass to the bar, which deletes them. The bar is a raw pointer so that a test can
// delete it early.
struct ToolBarFixture : LibraryHostFixture
{
    void SetUp() override
    {
        LibraryHostFixture::SetUp();

        for (int i = 0; i < 2; ++i)
        {
            tools[i] = std::make_unique<SxTool> ("tool" + juce::String (i), plainImage (juce::Colours::red), plainImage (juce::Colours::green), plainImage (juce::Colours::blue));
            tools[i]->setTooltip ("Tool " + juce::String (i));
        }

        // The bar must be a child of the main component and have its size before a test builds it,
        // since the layout is worked out from its 600 px width.
        bar = new SxToolLayoutController();
        host.main().addAndMakeVisible (bar);
        bar->setBounds (0, 0, 600, 50);
        bar->addTool ("brush", options[0] = new OptionsPanel (120, deletions), tools[0].get());
        bar->addTool ("eraser", options[1] = new OptionsPanel (90, deletions), tools[1].get());
        // What the main component switched on for itself at start-up.
        activated().clear();
    }

    void TearDown() override
    {
        // The tools go before the main component: none may stay active.
        host.main().activateTool (nullptr);
        // Deleting null does nothing, so a test that has deleted the bar itself only needs to
        // leave the pointer null.
        delete bar;
    }

    SxImageButton& button (int index) { return *bar->buttons[index]; }
    std::vector<SxTool*>& activated() { return host.main().activatedTools; }

    std::unique_ptr<SxTool> tools[2];
    OptionsPanel* options[2] {};
    int deletions = 0;
    SxToolLayoutController* bar = nullptr;
};
} // namespace

TEST_F (ToolBarFixture, TheBarLaysOutButtonsDividerAndTheFirstToolsOptions)
{
    bar->buildToolBar();

    ASSERT_EQ (bar->buttons.size(), 2);
    // Buttons are 30 px wide with 5 px after each: the second starts at 35, and the strip holding
    // both is 2 * 35 = 70 wide.
    EXPECT_EQ (button (0).getBounds(), juce::Rectangle<int> (0, 0, 30, 30));
    EXPECT_EQ (button (1).getBounds(), juce::Rectangle<int> (35, 0, 30, 30));
    EXPECT_EQ (button (1).getTooltip(), "Tool 1");

    auto* mainTools = button (0).getParentComponent();
    EXPECT_EQ (mainTools->getBounds(), juce::Rectangle<int> (0, 0, 70, 50));

    SxImageComponent* divider = nullptr;
    for (auto* child : bar->inside->getChildren())
        if (auto* image = dynamic_cast<SxImageComponent*> (child))
            divider = image;
    ASSERT_NE (divider, nullptr);
    // The divider starts 5 px after the 70 px strip and is 2 px wide; the options panel follows 8
    // px later, at 75 + 2 + 8 = 85. With the wider options of 120 px the whole comes to 85 + 120 =
    // 205.
    EXPECT_EQ (divider->getBounds(), juce::Rectangle<int> (75, 4, 2, 19));

    // The panel is as wide as the widest options and the whole is centred.
    EXPECT_EQ (bar->toolPanel->getBounds(), juce::Rectangle<int> (85, 0, 120, 50));
    EXPECT_EQ (bar->inside->getBounds(), juce::Rectangle<int> (300 - (35 + 60), 0, 205, 50));

    // The first tool is current and shows its options, but was not switched on.
    EXPECT_EQ (bar->current, bar->records[0]);
    EXPECT_TRUE (bar->records[0]->selected);
    EXPECT_EQ (options[0]->getParentComponent(), bar->toolPanel);
    EXPECT_EQ (options[0]->getPosition(), juce::Point<int> (0, 0));
    EXPECT_TRUE (activated().empty());
    EXPECT_EQ (button (0).getNormalImage().getPixelAt (5, 5), juce::Colours::blue) << "the selected look";
    EXPECT_EQ (button (1).getNormalImage().getPixelAt (5, 5), juce::Colours::red);
}

TEST_F (ToolBarFixture, AnotherToolsButtonMakesItCurrentAndActive)
{
    bar->buildToolBar();
    host.click (button (1));

    EXPECT_EQ (bar->current, bar->records[1]);
    EXPECT_FALSE (bar->records[0]->selected);
    // Exactly one entry: the change goes straight to the new tool, without switching to no tool in
    // between.
    EXPECT_EQ (activated(), std::vector<SxTool*> { tools[1].get() });
    EXPECT_TRUE (tools[1]->isToolActive());
    EXPECT_EQ (options[1]->getParentComponent(), bar->toolPanel);
    // The former options are only taken out of the panel, not deleted, so they can be shown again
    // later.
    EXPECT_EQ (options[0]->getParentComponent(), nullptr);
    EXPECT_EQ (button (1).getNormalImage().getPixelAt (5, 5), juce::Colours::blue);
    EXPECT_EQ (button (0).getNormalImage().getPixelAt (5, 5), juce::Colours::red);
}

TEST_F (ToolBarFixture, TheCurrentToolsButtonSwitchesItOffAndOnAgain)
{
    bar->buildToolBar();
    host.click (button (1));
    ASSERT_TRUE (tools[1]->isToolActive());

    host.click (button (1));
    EXPECT_FALSE (tools[1]->isToolActive());
    // Switching off is reported as activating null. The options panel is hidden at the same time,
    // and the next click on the same button brings both back.
    EXPECT_EQ (activated().back(), nullptr);
    EXPECT_FALSE (bar->toolPanel->isVisible());
    EXPECT_EQ (button (1).getNormalImage().getPixelAt (5, 5), juce::Colours::red);

    host.click (button (1));
    EXPECT_TRUE (tools[1]->isToolActive());
    EXPECT_EQ (activated().back(), tools[1].get());
    EXPECT_TRUE (bar->toolPanel->isVisible());
    EXPECT_EQ (button (1).getNormalImage().getPixelAt (5, 5), juce::Colours::blue);
}

TEST_F (ToolBarFixture, EveryOptionsPanelGoesOnceWithItsRecord)
{
    // Without tools there is nothing to build.
    SxToolLayoutController empty;
    empty.buildToolBar();
    // The inner component exists only after a build with at least one tool, so code that uses it
    // has to allow for null.
    EXPECT_EQ (empty.inside, nullptr);

    bar->buildToolBar();
    host.click (button (1));
    // A rebuild keeps the shown options panel.
    bar->buildToolBar();
    EXPECT_EQ (deletions, 0);
    EXPECT_EQ (options[1]->getParentComponent(), bar->toolPanel);
    // A rebuild replaces the buttons and doesn't append to them; two tools still give two buttons.
    EXPECT_EQ (bar->buttons.size(), 2);

    // The second tool is active after the click, so it is switched off before the bar and its
    // records go.
    host.main().activateTool (nullptr);
    delete std::exchange (bar, nullptr);
    // One panel is on show and the other has no parent at this moment. Two deletions mean that the
    // shown one isn't deleted both as a child and with its record, and that the detached one isn't
    // left behind.
    EXPECT_EQ (deletions, 2);
}
