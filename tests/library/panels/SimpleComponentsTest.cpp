/*
 * Checks small drawing and container components by painting them and reading pixels back, and by
 * counting how far an update call travels. Painted components get a size in the panel area first,
 * since their expected pixels follow from it. The badge is tested twice over: its glyph layout as
 * numbers, then its painted ink at several sizes.
 */
#include "library/host/PanelTestHost.h"
#include "library/panels/SxSimpleComponents.h"

#include <gtest/gtest.h>

using corvane::argbBytes;
using corvane::test::PanelHostFixture;

namespace
{
// Counts its update calls, so a child reached twice would show as well as one left out.
struct CountingChild : SxComponent
{
    CountingChild() : SxComponent ("child") {}
    void update() override { ++updates; }
    int updates = 0;
};

struct Painter : SxPaintComponentCallback
{
    void paintComponent (SxPaintComponent* component, juce::Graphics& g) override
    {
        painted = component;
        g.fillAll (juce::Colours::green);
    }
    SxPaintComponent* painted = nullptr;
};
} // namespace

TEST (SimpleComponents, UpdateReachesOnlyDirectUpdatableChildren)
{
    SxUIComponent container ("container");
    auto* first = new CountingChild();
    auto* plain = new juce::Component();
    auto* second = new CountingChild();
    auto* nested = new CountingChild();
    container.addChildComponent (first);
    container.addChildComponent (plain);
    container.addChildComponent (second);
    // Not reached: a plain child does not pass the call on.
    plain->addChildComponent (nested);

    container.update();
    EXPECT_EQ (first->updates, 1);
    EXPECT_EQ (second->updates, 1);
    EXPECT_EQ (nested->updates, 0);

    // A plain juce::Component does not delete its children, so the nested child is taken off and
    // deleted by the test.
    plain->removeChildComponent (nested);
    delete nested;
}

TEST_F (PanelHostFixture, VerticalBarPaintsItsLeftColumnOnly)
{
    ScColorVerticalBar bar;
    panelArea.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 40, 20);

    // Column 0 is painted in the default white, while column 1 and the last column, 39, stay
    // transparent.
    EXPECT_EQ (pixelOf (bar, 0, 10), juce::Colours::white);
    EXPECT_EQ (pixelOf (bar, 1, 10).getAlpha(), 0);
    EXPECT_EQ (pixelOf (bar, 39, 10).getAlpha(), 0);

    // The bytes go alpha, red, green, blue, so this is opaque red.
    bar.setColor (argbBytes (255, 255, 0, 0));
    EXPECT_EQ (pixelOf (bar, 0, 5), juce::Colour (255, 0, 0));
}

TEST_F (PanelHostFixture, BadgeFitsItsTextIntoTheMiddleOfTheCircle)
{
    SxNotificationCircleComponent badge;
    panelArea.addAndMakeVisible (badge);
    badge.setBounds (0, 0, 20, 20);

    // White corners (the background) until a colour is set, red circle inside.
    EXPECT_EQ (pixelOf (badge, 0, 0), juce::Colours::white);
    // Blue corners also matter to the scan below: white ones would count as ink and stretch the
    // measured box to the full square.
    badge.setColor (argbBytes (255, 0, 0, 255));
    EXPECT_EQ (pixelOf (badge, 0, 0), juce::Colours::blue);

    const auto glyphs = SxNotificationCircleComponent::layoutBadgeText (20, 20);
    ASSERT_GT (glyphs.getNumGlyphs(), 0);
    // A count of -1 takes in the glyphs up to the end, and true includes whitespace.
    const auto box = glyphs.getBoundingBox (0, -1, true);
    // In a circle 20 wide the text keeps 1 px clear on both sides, from 1 to 19. The 0.01 absorbs
    // float rounding.
    EXPECT_GE (box.getX(), 1.0f - 0.01f);
    EXPECT_LE (box.getRight(), 19.0f + 0.01f);
    EXPECT_LT (box.getHeight(), 18.0f);

    // The white ink of "13+" sits in the middle of the circle both ways, at any size.
    for (const int side : { 20, 40, 64 })
    {
        badge.setBounds (0, 0, side, side);
        const auto image = badge.createComponentSnapshot (badge.getLocalBounds(), true, 1.0f);
        // The box starts inside out. If no pixel passes the test, bottom stays at -1 below top and
        // the assertion stops the case before a middle is computed.
        int top = side, bottom = -1, left = side, right = -1;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (const auto c = image.getPixelAt (x, y); c.getRed() > 160 && c.getGreen() > 160 && c.getBlue() > 160)
                {
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                    left = std::min (left, x);
                    right = std::max (right, x);
                }
        ASSERT_GE (bottom, top) << side;
        // The tolerance is 1 px at size 20, 2 px at 40 and 3.2 px at 64.
        const float middle = (float) side * 0.5f, tolerance = std::max (1.0f, 0.05f * (float) side);
        // Both bounds are inclusive, hence the + 1: rows 6 to 13 give (6 + 13 + 1) / 2 = 10, the
        // exact middle of 20.
        EXPECT_NEAR ((float) (top + bottom + 1) * 0.5f, middle, tolerance) << "rows " << top << ".." << bottom << " of " << side;
        EXPECT_NEAR ((float) (left + right + 1) * 0.5f, middle, tolerance) << "columns " << left << ".." << right << " of " << side;
    }
}

TEST_F (PanelHostFixture, PaintAndBorderComponents)
{
    // Declared before the component that holds a pointer to it, so it is destroyed after that
    // component.
    Painter painter;
    SxPaintComponent paintComponent ("tipsPanel", &painter);
    SxBorderComponent border (juce::Colours::yellow);
    for (auto* c : std::initializer_list<juce::Component*> { &paintComponent, &border })
    {
        panelArea.addAndMakeVisible (c);
        c->setSize (30, 30);
    }

    EXPECT_EQ (pixelOf (paintComponent, 15, 15), juce::Colours::green);
    EXPECT_EQ (painter.painted, &paintComponent);

    // From the edge inwards come a yellow pixel and a black one, and the middle is left
    // transparent.
    EXPECT_EQ (pixelOf (border, 0, 0), juce::Colours::yellow);
    EXPECT_EQ (pixelOf (border, 1, 1), juce::Colours::black);
    EXPECT_EQ (pixelOf (border, 15, 15).getAlpha(), 0);
}
