// The document-size display in a host bar on the main window: its text and place, the
// pop-over's fields as typed into, the listener's say, and the add-on's end.

#include "library/tools/addons/DocumentSizeAddon.h"
#include "../../host/LibraryTestHost.h"
#include "widgets/SxComponent.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"

#include <gtest/gtest.h>

using corvane::test::LibraryHost;
using corvane::test::LibraryHostFixture;

namespace
{
// Stands in for the host's side: it records each size reported and counts how often permission was
// asked, with allowed as the answer to give.
struct SizeListener : DocumentSizeAddonListener
{
    void documentSizeChosen (DocumentSizeAddon*, SxPathPoint size) override { chosen.push_back (size); }
    bool canChangeDocumentSize (DocumentSizeAddon*) override
    {
        // Counted before answering, so a refused request shows up as well.
        ++asked;
        return allowed;
    }

    bool allowed = true;
    int asked = 0;
    std::vector<SxPathPoint> chosen;
};

// Puts the add-on's display in a 600 by 30 bar on the main window, showing 1920 x 1080. The bar
// and listener are members declared before the add-on, so both exist for as long as it does.
struct DocumentSize : LibraryHostFixture
{
    void SetUp() override
    {
        LibraryHostFixture::SetUp();
        bar.setBounds (10, 40, 600, 30);
        host.main().addAndMakeVisible (bar);
        addon = std::make_unique<DocumentSizeAddon> (&listener);
        addon->showIn (&bar);
        // Set after showIn, so the display already exists and has to be rebuilt for the new text.
        addon->setDocumentSize ({ 1920.0f, 1080.0f });
    }

    // The add-on goes first. The display it leaves in the bar is a child the bar does not delete
    // by itself, hence deleteAllChildren; the bar is a fixture member, so the window only lets go
    // of it.
    void TearDown() override
    {
        addon.reset();
        bar.deleteAllChildren();
        host.main().removeChildComponent (&bar);
    }

    // Sends the characters one at a time as key presses to whatever has the focus, so the field's
    // own filter and length limit apply, as they would not with setText.
    void type (const juce::String& text)
    {
        for (auto c : text)
            host.keyPressed (juce::KeyPress ((int) c, 0, c));
    }

    juce::Component bar;
    SizeListener listener;
    std::unique_ptr<DocumentSizeAddon> addon;
};
} // namespace

TEST_F (DocumentSize, TheSizeShowsBetweenTwoDividersTwentyPixelsFromTheRight)
{
    auto* container = addon->getContainer();
    ASSERT_NE (container, nullptr);
    EXPECT_EQ (container->getName(), "DocumentSizeAddonContainer");
    EXPECT_EQ (bar.getNumChildComponents(), 1) << "the second size rebuilt the display in place";

    auto* label = addon->getSizeLabel();
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Doc Size: 1920 x 1080");
    EXPECT_EQ (label->getFont().getHeight(), 15.0f);

    // The layout depends on the measured text width w: the second divider starts at w + 12 and is
    // 2 wide, which leaves 5 pixels before the container ends at w + 19. Its right edge is at 600
    // - 20 = 580.
    const int w = label->getTextWidth();
    EXPECT_EQ (container->getWidth(), w + 19);
    EXPECT_EQ (container->getRight(), bar.getWidth() - 20);
    EXPECT_EQ (container->getHeight(), bar.getHeight());

    ASSERT_EQ (container->getNumChildComponents(), 3);
    // Children 0 and 2 are the dividers, with the label between them.
    auto* first = dynamic_cast<SxImageComponent*> (container->getChildComponent (0));
    auto* second = dynamic_cast<SxImageComponent*> (container->getChildComponent (2));
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 4, 2, 23));
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (w + 12, 4, 2, 23));
    EXPECT_EQ (second->imagePath, "icon_vert_divider");
}

TEST_F (DocumentSize, TheFieldsTakeFourOfTheAllowedCharactersAndApplyingReportsTheNumbers)
{
    // The window needs the keyboard focus first, or the fields could not receive the typed keys.
    ASSERT_TRUE (host.focusWindow());
    host.click (*addon->getSizeLabel());
    ASSERT_EQ (listener.asked, 1);
    auto* box = addon->getCallOut();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getContent(), addon->getPopOver());
    EXPECT_EQ (addon->getPopOver()->getName(), "DocumentSizeAddonPopOverComp");
    // Passing false accepts the box as modal even if another modal component is in front of it.
    EXPECT_TRUE (box->isCurrentlyModal (false));

    auto* width = addon->getWidthEditor();
    auto* height = addon->getHeightEditor();
    ASSERT_NE (width, nullptr);
    ASSERT_NE (height, nullptr);
    EXPECT_EQ (width->getName(), "DocumentSizeAddonWidthTextEditor");
    EXPECT_EQ (width->getText(), "1920");
    EXPECT_EQ (height->getText(), "1080");
    // The focus may arrive only after messages have run, so the test pumps them until the field
    // has it; keys sent earlier could be lost.
    ASSERT_TRUE (host.runUntil ([width]
                                { return width->hasKeyboardFocus (false); }));

    // The field's text is selected on focus: typing replaces it.
    type ("1x2a3456");
    // The x and a are refused, 1, 2, 3 and 4 fill the field, and 5 and 6 exceed its four
    // characters.
    EXPECT_EQ (width->getText(), "1234");
    // The field is full, so it must be emptied before anything more can be typed.
    width->clear();
    type ("+12");
    EXPECT_EQ (width->getText(), "+12");

    height->grabKeyboardFocus();
    ASSERT_TRUE (host.runUntil ([height]
                                { return height->hasKeyboardFocus (false); }));
    height->clear();
    type ("-=");
    EXPECT_EQ (height->getText(), "-") << "the height field filters too";

    auto* apply = LibraryHost::find<juce::Button> (*addon->getPopOver(), "applyButton");
    ASSERT_NE (apply, nullptr);
    host.click (*apply);
    ASSERT_EQ (listener.chosen.size(), 1u);
    // The text is turned into numbers only when applied: "+12" reads as 12 and the lone "-" as 0,
    // which is reported rather than rejected.
    EXPECT_EQ (listener.chosen[0].x, 12.0f);
    EXPECT_EQ (listener.chosen[0].y, 0.0f);
    EXPECT_EQ (listener.chosen[0].weight, 1.0f);
    EXPECT_FALSE (box->isVisible());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (addon->getSizeLabel()->getText(), "Doc Size: 1920 x 1080") << "the host sets the new size";
}

TEST_F (DocumentSize, AnUnchangedSizeIsReportedToo)
{
    // Opens the editor without a click; the fields are left as filled in, and the size is reported
    // although nothing differs.
    addon->showSizeEditor();
    ASSERT_NE (addon->getCallOut(), nullptr);
    host.triggerClick (*LibraryHost::find<juce::Button> (*addon->getPopOver(), "applyButton"));
    ASSERT_EQ (listener.chosen.size(), 1u);
    EXPECT_EQ (listener.chosen[0].x, 1920.0f);
    EXPECT_EQ (listener.chosen[0].y, 1080.0f);
}

TEST_F (DocumentSize, ARefusingListenerOpensNothing)
{
    listener.allowed = false;
    host.click (*addon->getSizeLabel());
    // The click did reach the add-on, since it asked once; the refusal is what kept the call-out
    // and pop-over from being built.
    EXPECT_EQ (listener.asked, 1);
    EXPECT_EQ (addon->getCallOut(), nullptr);
    EXPECT_EQ (addon->getPopOver(), nullptr);
}

TEST_F (DocumentSize, ANewEditClosesTheOldOneAndTheEndClosesTheLast)
{
    addon->showSizeEditor();
    // Held as a SafePointer because getCallOut returns the new box after the second call, while
    // this one reveals that the old box was deleted during that call.
    juce::Component::SafePointer<SxCallOutBox> first (addon->getCallOut());
    ASSERT_NE (first.getComponent(), nullptr);
    addon->showSizeEditor();
    EXPECT_EQ (first.getComponent(), nullptr) << "the first call-out is gone";
    juce::Component::SafePointer<SxCallOutBox> second (addon->getCallOut());
    ASSERT_NE (second.getComponent(), nullptr);
    EXPECT_TRUE (second->isCurrentlyModal (false));

    // Destroying the add-on must take the open box with it and end its modal state, or the window
    // would stay blocked.
    addon.reset();
    EXPECT_EQ (second.getComponent(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (bar.getNumChildComponents(), 1) << "the display stays the host's";
}

TEST_F (DocumentSize, ClickingTheTextAfterTheAddOnIsGoneIsSafe)
{
    // The label is in the bar and outlives the add-on. The click must therefore no longer lead to
    // it, which the listener's count of 0 confirms.
    juce::Component::SafePointer<SxLabel> label (addon->getSizeLabel());
    addon.reset();
    ASSERT_NE (label.getComponent(), nullptr);
    host.click (*label);
    EXPECT_EQ (listener.asked, 0);
}
