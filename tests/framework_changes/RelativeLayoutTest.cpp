#include "framework_changes/RelativeLayout.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST (RelativeLayout, ExpressionsFollowParentAndNamedSiblings)
{
    juce::Component parent, document, panel;
    parent.addAndMakeVisible (document);
    parent.addAndMakeVisible (panel);
    setComponentName (document, "document");
    EXPECT_EQ (document.getComponentID(), "document");
    EXPECT_EQ (document.getName(), "document");

    parent.setSize (1024, 601);
    setBoundsFromExpression (document, "30, 34, left+parent.width - 300, top+parent.height - 150");
    EXPECT_EQ (document.getBounds(), juce::Rectangle<int> (30, 34, 724, 451));

    setBoundsFromExpression (panel, "document.right + 10, document.top, parent.width, document.bottom");
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (764, 34, 1024 - 764, 451));

    parent.setSize (1200, 700);
    EXPECT_EQ (document.getBounds(), juce::Rectangle<int> (30, 34, 900, 550));
    EXPECT_EQ (panel.getX(), 940);
}
