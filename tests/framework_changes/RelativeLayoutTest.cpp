/*
 * The tests place components from text expressions and compare the resulting integer bounds, at
 * once and after a parent or sibling changes. The four parts of an expression are left, top, right
 * and bottom edges in the parent's coordinates, so a size is the difference of two edges. No
 * message loop runs, so a resize or a newly named sibling must move its dependants before the call
 * returns.
 */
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
    // Right is 30 + 1024 - 300 = 754, hence width 724; bottom is 34 + 601 - 150 = 485, hence
    // height 451.
    setBoundsFromExpression (document, "30, 34, left+parent.width - 300, top+parent.height - 150");
    EXPECT_EQ (document.getBounds(), juce::Rectangle<int> (30, 34, 724, 451));

    setBoundsFromExpression (panel, "document.right + 10, document.top, parent.width, document.bottom");
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (764, 34, 1024 - 764, 451));

    // The change passes through two steps: the document's right edge becomes 30 + 1200 - 300 =
    // 930, and the panel, which refers to it, starts at 940.
    parent.setSize (1200, 700);
    EXPECT_EQ (document.getBounds(), juce::Rectangle<int> (30, 34, 900, 550));
    EXPECT_EQ (panel.getX(), 940);
}

TEST (RelativeLayout, FillParentFollowsLaterResizes)
{
    juce::Component parent, child;
    parent.setSize (300, 200);
    parent.addAndMakeVisible (child);
    setBoundsFromExpression (child, "0, 0, left + parent.width, top + parent.height");
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (0, 0, 300, 200));

    parent.setSize (640, 480);
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (0, 0, 640, 480));
}

TEST (RelativeLayout, UnknownSiblingGivesZeroUntilItAppears)
{
    struct Case
    {
        const char* what;
        bool idBeforeAdding;
    };

    for (auto c : { Case { "ID set before the sibling is added", true }, Case { "ID set after the sibling is added", false } })
    {
        SCOPED_TRACE (c.what);
        juce::Component parent, row, header;
        parent.setSize (400, 300);
        parent.addAndMakeVisible (row);
        // While no sibling is called header, header.height counts as 0, so bottom equals top and
        // the row has no height.
        setBoundsFromExpression (row, "10, 0, left + 100, top + header.height");
        EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (10, 0, 100, 0));

        header.setSize (400, 40);
        // The reference needs both the name and the shared parent, so whichever comes last has to
        // resolve it.
        if (c.idBeforeAdding)
            setComponentName (header, "header");
        parent.addAndMakeVisible (header);
        if (! c.idBeforeAdding)
            setComponentName (header, "header");

        EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (10, 0, 100, 40));
        header.setSize (400, 55);
        EXPECT_EQ (row.getHeight(), 55);
    }
}

TEST (RelativeLayout, TabsAndBlanksAreInsignificant)
{
    juce::Component parent, a, b;
    parent.setSize (300, 120);
    parent.addAndMakeVisible (a);
    parent.addAndMakeVisible (b);
    // With a width of 300, left is 5 + 100 = 105 and right is 105 + 300 - 5 - 200 = 200, hence
    // width 95.
    setBoundsFromExpression (a, "5 + (parent.width / 3), 10, left + parent.width - 5 - (parent.width / 3 * 2), top +\t34");
    setBoundsFromExpression (b, "5+(parent.width/3),10,left+parent.width-5-(parent.width/3*2),top +34");
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (105, 10, 95, 34));
    EXPECT_EQ (a.getBounds(), b.getBounds());
}

TEST (RelativeLayout, StoredTextSurvivesNumericBounds)
{
    juce::Component parent, child;
    parent.setSize (200, 100);
    parent.addAndMakeVisible (child);
    EXPECT_TRUE (getBoundsExpression (child).isEmpty());

    const juce::String expression ("0, %d, left + parent.width, top + %d");
    setBoundsFromExpression (child, juce::String::formatted (expression, 12, 45));
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (0, 12, 200, 45));

    // The text is kept apart from the positioner, so it outlives both its removal and the numeric
    // bounds.
    child.setPositioner (nullptr);
    child.setBounds (3, 4, 5, 6);
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (3, 4, 5, 6));
    EXPECT_EQ (getBoundsExpression (child), "0, 12, left + parent.width, top + 45");
}

TEST (RelativeLayout, SameExpressionAgainPlacesAgain)
{
    juce::Component parent, child;
    parent.setSize (200, 100);
    parent.addAndMakeVisible (child);
    // Refers to the parent only, so the positioner does not watch the child itself.
    setBoundsFromExpression (child, "parent.width - 50, 0, parent.width, 20");
    // Displaces the child, so skipping the second call because its text is unchanged would leave
    // it 1 by 1.
    child.setBounds (0, 0, 1, 1);

    setBoundsFromExpression (child, "parent.width - 50, 0, parent.width, 20");
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (150, 0, 50, 20));
}
