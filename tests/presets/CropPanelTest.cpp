#include "presets/CropPanel.h"
#include "image/SxPixelRect.h"
#include "presets/Confirm.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxScrollingSegmentController.h"
#include "widgets/ToolkitTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using corvane::test::TestWindow;

namespace
{
struct Owner : SxControlChangedCallback
{
    void controlChanged (juce::Component* source) override { names.add (source->getName()); }
    juce::StringArray names;
};

// A crop panel of the given side framing a picture, in a window.
struct PanelFixture
{
    PanelFixture (int pictureWidth, int pictureHeight, int side = 400)
        : picture (pictureWidth, pictureHeight), window (side + 20, side + 20)
    {
        panel.owner = &owner;
        panel.picture = &picture;
        panel.setBounds (0, 0, side, side);
        window.addAndMakeVisible (panel);
        panel.buildPanel();
    }

    CropInsideComponent& frame() { return *panel.insideComponent; }

    // Mouse input at a point of the frame.
    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        window.press (frame(), from, 1000);
        window.drag (frame(), to, 1100);
        window.release (frame(), to, 1200);
    }

    SxImageRgbaBytes picture;
    TestWindow window;
    Owner owner;
    CropController panel;
};

juce::Component* childNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}

void expectFractions (const CropFractions& f, float l, float t, float r, float b, float tolerance = 1.0e-4f)
{
    EXPECT_NEAR (f.left, l, tolerance);
    EXPECT_NEAR (f.top, t, tolerance);
    EXPECT_NEAR (f.right, r, tolerance);
    EXPECT_NEAR (f.bottom, b, tolerance);
}
} // namespace

//==============================================================================
TEST (SxDirtyRect, UnsetValuesAndUnion)
{
    auto r = SxDirtyRect::unset();
    EXPECT_TRUE (r.isUnset());
    r.expand (5.0f);
    r.reduce (5.0f);
    EXPECT_TRUE (r.isSentinel());

    // The sentinel takes the first rectangle; later ones are united.
    r.add (10.0f, 20.0f, 30.0f, 40.0f);
    EXPECT_EQ (r.getIntBounds(), juce::Rectangle<int> (10, 20, 21, 21));
    r.add (5.0f, 25.0f, 12.0f, 50.5f);
    EXPECT_EQ (r.getBounds(), juce::Rectangle<float> (5.0f, 20.0f, 26.0f, 31.0f));
    r.expand (2.0f);
    EXPECT_EQ (r.getIntBounds(), juce::Rectangle<int> (3, 18, 30, 35));
    r.reduce (2.0f);
    EXPECT_EQ (r.getIntBounds(), juce::Rectangle<int> (5, 20, 26, 31));

    // All zero is unset for expand and reduce, but united like any rectangle.
    SxDirtyRect zero;
    zero.expand (3.0f);
    zero.reduce (1.0f);
    EXPECT_TRUE (zero.isAllZero());
    zero.add (4.0f, 4.0f, 8.0f, 8.0f);
    EXPECT_EQ (zero.getIntBounds(), juce::Rectangle<int> (0, 0, 9, 9));
}

//==============================================================================
TEST (CropPanel, LayoutFollowsTheSide)
{
    struct Case
    {
        int side;
        juce::Rectangle<int> apply;
        int segmentsY;
        juce::Rectangle<int> frame;
    };

    const Case cases[] = {
        { 400, { 154, 360, 92, 31 }, 324, { 4, 27, 392, 294 } },
        { 600, { 254, 560, 92, 31 }, 524, { 4, 27, 592, 494 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.side);
        PanelFixture f (1000, 500, c.side);

        auto* titleBar = dynamic_cast<SxColorComponent*> (f.panel.getChildComponent (1));
        ASSERT_NE (titleBar, nullptr);
        EXPECT_EQ (titleBar->getBounds(), juce::Rectangle<int> (0, 0, c.side, 26));
        EXPECT_EQ (corvane::colourFromArgbBytes (titleBar->colour), juce::Colour (72, 72, 72));

        auto* title = dynamic_cast<juce::Label*> (childNamed (f.panel, "presetEffectTitleLabel"));
        ASSERT_NE (title, nullptr);
        EXPECT_EQ (title->getText(), "Crop");

        ASSERT_NE (f.panel.applyButton, nullptr);
        EXPECT_EQ (f.panel.applyButton->getName(), "applyButton");
        EXPECT_EQ (f.panel.applyButton->getBounds(), c.apply);
        auto* caption = dynamic_cast<juce::Label*> (childNamed (*f.panel.applyButton, "cancelImageListLabel"));
        ASSERT_NE (caption, nullptr);
        EXPECT_EQ (caption->getText(), "Apply");
        bool clicks = true, childClicks = true;
        caption->getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_FALSE (clicks);

        ASSERT_NE (f.panel.segmentController, nullptr);
        EXPECT_EQ (f.panel.segmentController->getY(), c.segmentsY);
        EXPECT_EQ (f.panel.segmentController->titles, juce::StringArray ("Custom", "Square"));
        EXPECT_EQ (f.panel.insideComponent->getBounds(), c.frame);
    }
}

TEST (CropPanel, FitsThePictureAndStartsOnTheWholeOfIt)
{
    struct Case
    {
        int width, height, side;
        juce::Rectangle<int> imageRect;
    };

    const Case cases[] = {
        // Margins 10 x 5, counted twice.
        { 1000, 500, 400, { 20, 59, 352, 176 } },
        // Portrait: margins 5 x 10.
        { 500, 1000, 400, { 132, 20, 127, 253 } },
        // Too small for the margins: 85 % of the fit, centred without them.
        { 1000, 500, 120, { 44, 1, 23, 12 } },
        // A side of one pixel is not fitted; a strip's spans meet its short side first.
        { 1, 1, 400, { 195, 146, 1, 1 } },
        { 1, 100, 400, { 195, 104, 1, 85 } },
        { 8000, 80, 400, { 114, 146, 163, 1 } },
        { 80, 8000, 400, { 195, 104, 1, 86 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " in " + juce::String (c.side));
        PanelFixture f (c.width, c.height, c.side);
        auto& frame = f.frame();

        EXPECT_EQ (frame.imageRect.getIntBounds(), c.imageRect);
        EXPECT_EQ (frame.cropRect.getIntBounds(), c.imageRect);
        EXPECT_TRUE (frame.displayImage.isValid());

        CropFractions fractions;
        int mode = -1;
        f.panel.getCropFrame (fractions, mode);
        EXPECT_EQ (mode, 0);
        expectFractions (fractions, 0.0f, 0.0f, 1.0f, 1.0f);
    }
}

namespace
{
// The frame as the fit is stated: the spans between the first and last pixels fitted
// into the picture's sides at the panel's scale (the fit, kept), the margins taken off
// twice, centred.
SxDirtyRect spanFrame (int iw, int ih, int wc, int hc, SxDirtyRect* fit = nullptr)
{
    const float s = std::min ((float) wc / (float) iw, (float) hc / (float) ih);
    const float a = (float) iw / (float) ih;
    const float mx = a < 1.0f ? 10.0f * a : 10.0f, my = a < 1.0f ? 10.0f : 10.0f / a;
    const auto r = corvane::aspectFitRect ({ 0.0f, 0.0f, (float) (iw - 1), (float) (ih - 1) },
                                           { 0.0f, 0.0f, (float) ((int) ((float) iw * s) - 1), (float) ((int) ((float) ih * s) - 1) });
    if (fit != nullptr)
        *fit = { r.left, r.top, r.right, r.bottom };
    SxDirtyRect f { r.left + mx, r.top + my, 0.0f, 0.0f };
    f.right = f.left + (float) (int) (r.right - r.left + 1.0f) - 1.0f - 2.0f * mx;
    f.bottom = f.top + (float) (int) (r.bottom - r.top + 1.0f) - 1.0f - 2.0f * my;
    const int w1 = f.getWholeWidth(), h1 = f.getWholeHeight();
    f.left = (float) ((wc - w1) / 2) + mx;
    f.top = (float) ((hc - h1) / 2) + my;
    f.right = f.left + (float) w1 - 1.0f - 2.0f * mx;
    f.bottom = f.top + (float) h1 - 1.0f - 2.0f * my;
    if (f.left > f.right || f.top > f.bottom)
    {
        // Too thin for the margins: 85 % of the fit, centred without them.
        const SxDirtyRect g { r.left * 0.85f, r.top * 0.85f, r.right * 0.85f, r.bottom * 0.85f };
        const int w2 = g.getWholeWidth(), h2 = g.getWholeHeight();
        f = { (float) ((wc - w2) / 2), (float) ((hc - h2) / 2), 0.0f, 0.0f };
        f.right = f.left + (float) w2 - 1.0f;
        f.bottom = f.top + (float) h2 - 1.0f;
    }
    return f;
}

auto corners (const SxDirtyRect& r)
{
    return std::tie (r.left, r.top, r.right, r.bottom);
}
} // namespace

TEST (CropPanel, OrdinaryPicturesAndStripsKeepTheFitOfTheirSpans)
{
    // Pictures of 600 to 8000 pixels within 3 : 1, and 100 : 1 strips, in frames of
    // 300 to 900 pixels a side.
    juce::Random random (20261224);
    for (int i = 0; i < 20000; ++i)
    {
        const int longSide = 600 + random.nextInt (7401);
        const int shortSide = i % 4 == 3 ? longSide / 100 : (longSide + 2) / 3 + random.nextInt (longSide - (longSide + 2) / 3 + 1);
        const bool portrait = random.nextBool();
        const int iw = portrait ? shortSide : longSide, ih = portrait ? longSide : shortSide;
        const int wc = 300 + random.nextInt (601), hc = 300 + random.nextInt (601);

        const auto expected = spanFrame (iw, ih, wc, hc);
        const auto frame = CropInsideComponent::fitFrame (iw, ih, wc, hc);
        ASSERT_EQ (corners (frame), corners (expected)) << iw << " x " << ih << " in " << wc << " x " << hc;
    }
}

// Every picture up to 1400 x 1400 in the frame of a 440 px panel (432 x 334) keeps the
// stated frame unless the fit of its spans collapses (a side under two pixels at the
// panel's scale) or has a shape grossly off the picture's: by more than a tenth and by
// more than two pixels on the shorter side.
TEST (CropPanel, SmallPicturesKeepTheFitOfTheirSpansUnlessGrosslyMisshapen)
{
    constexpr int wc = 432, hc = 334;
    // 30 x 40: the spans' fit is 248 x 334, its sides' 250 x 334; the first is kept.
    EXPECT_EQ (corners (CropInsideComponent::fitFrame (30, 40, wc, hc)), corners (spanFrame (30, 40, wc, hc)));

    for (int iw = 1; iw <= 1400; ++iw)
        for (int ih = 1; ih <= 1400; ++ih)
        {
            SxDirtyRect fit;
            const auto expected = spanFrame (iw, ih, wc, hc, &fit);
            const auto frame = CropInsideComponent::fitFrame (iw, ih, wc, hc);
            if (corners (frame) == corners (expected))
                continue;

            const float s = std::min ((float) wc / (float) iw, (float) hc / (float) ih);
            if ((int) ((float) iw * s) < 2 || (int) ((float) ih * s) < 2)
                continue;
            const double across = (double) fit.getWholeWidth() * ih, down = (double) fit.getWholeHeight() * iw;
            const double ratio = std::min (across, down) / std::max (across, down), pixels = std::abs (across - down) / std::max (iw, ih);
            ASSERT_TRUE (ratio < 0.9 && pixels > 2.0) << iw << " x " << ih << ": the fit of its spans, " << fit.getWholeWidth() << " x " << fit.getWholeHeight() << ", is not kept";
        }
}

TEST (CropPanel, TinyAndThinPicturesKeepTheirRatioAndAnUprightFrame)
{
    struct Case
    {
        int width, height;
    };

    // Fitted by their sides: a 2 x 3 picture is shown 2 : 3 (not 1 : 2 as the spans
    // between first and last pixels give), and a side under two pixels at the panel's
    // scale still gets one, the other side its own (not a negative height, which turns
    // the frame inside out, nor a height of none, which shrinks the frame to a dot).
    const Case cases[] = { { 2, 3 }, { 3, 2 }, { 1, 1000 }, { 1000, 1 }, { 3000, 3 }, { 3, 3000 }, { 1000, 4 }, { 4, 1000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        PanelFixture f (c.width, c.height);
        auto& frame = f.frame();
        const auto shown = frame.imageRect.getIntBounds();

        ASSERT_GE (shown.getWidth(), 1);
        ASSERT_GE (shown.getHeight(), 1);
        EXPECT_TRUE (frame.getLocalBounds().contains (shown));
        // Within a pixel of the picture's own ratio, the margins taken off.
        const double margin = 4.0 * (c.width < c.height ? 10.0 * c.width / c.height : 10.0);
        const double marginY = 4.0 * (c.width < c.height ? 10.0 : 10.0 * c.height / c.width);
        EXPECT_NEAR ((shown.getWidth() + margin) * c.height, (shown.getHeight() + marginY) * c.width, 2.0 * std::max (c.width, c.height));
        // The longer side spans the frame but for the margins, or 85 % without them.
        if (c.width > c.height)
            EXPECT_GE (shown.getWidth(), frame.getWidth() * 4 / 5);
        else
            EXPECT_GE (shown.getHeight(), frame.getHeight() * 4 / 5);
        EXPECT_EQ (frame.cropRect.getIntBounds(), shown);
        EXPECT_TRUE (frame.displayImage.isValid());

        // A frame, not a line turned inside out: the corners keep their order.
        EXPECT_LE (frame.cropRect.left, frame.cropRect.right);
        EXPECT_LE (frame.cropRect.top, frame.cropRect.bottom);
    }
}

TEST (CropPanel, AnEmptyPictureLeavesTheFrameUnset)
{
    PanelFixture f (0, 0);
    EXPECT_TRUE (f.frame().imageRect.isUnset());
    // Painting, pressing and dragging an unset frame do nothing.
    (void) f.panel.createComponentSnapshot (f.panel.getLocalBounds());
    f.drag ({ 100, 100 }, { 200, 200 });
    EXPECT_TRUE (f.frame().cropRect.isUnset());
}

TEST (CropPanel, SquareIsCentredOnTheShorterSide)
{
    struct Case
    {
        int width, height;
        CropFractions expected;
    };

    const Case cases[] = {
        { 1000, 500, { 0.3f, 0.1f, 0.7f, 0.9f } },
        { 500, 1000, { 0.1f, 0.3f, 0.9f, 0.7f } },
    };

    for (const auto& c : cases)
    {
        PanelFixture f (c.width, c.height);

        // The segment row takes clicks: "Square" can be chosen.
        f.panel.segmentController->buttons[1]->triggerClick();
        ASSERT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                         { return f.frame().getAspectMode() == 1; }));

        CropFractions fractions;
        int mode = 0;
        f.panel.getCropFrame (fractions, mode);
        EXPECT_EQ (mode, 1);
        expectFractions (fractions, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom, 0.01f);

        // In pixels the frame is square.
        const auto& crop = f.frame().cropRect;
        EXPECT_NEAR (crop.right - crop.left, crop.bottom - crop.top, 1.0f);

        // "Custom" keeps the square and frees it.
        f.panel.segmentChanged (0, f.panel.segmentController);
        CropFractions after;
        f.panel.getCropFrame (after, mode);
        EXPECT_EQ (mode, 0);
        expectFractions (after, fractions.left, fractions.top, fractions.right, fractions.bottom);
    }
}

TEST (CropPanel, SetCropFrameRestoresFractionsAndMode)
{
    PanelFixture f (1000, 500);
    f.panel.setCropFrame (0.2f, 0.25f, 0.6f, 0.5f, 1);

    CropFractions fractions;
    int mode = 0;
    f.panel.getCropFrame (fractions, mode);
    EXPECT_EQ (mode, 1);
    // The stored frame wins over the centred square of the mode.
    expectFractions (fractions, 0.2f, 0.25f, 0.6f, 0.5f);
    EXPECT_EQ (f.panel.segmentController->selectedButton, f.panel.segmentController->buttons[1]);
}

TEST (CropPanel, CornerAndMoveDrags)
{
    // Image rectangle (20, 59) .. (371, 234) in the frame.
    struct Case
    {
        const char* what;
        int mode;
        juce::Point<int> from, to;
        SxDirtyRect expected;
    };

    const Case cases[] = {
        { "top-left corner inwards", 0, { 20, 59 }, { 100, 120 }, { 100, 120, 371, 234 } },
        { "top-left stops 20 pixels before the opposite sides", 0, { 21, 60 }, { 369, 230 }, { 351, 214, 371, 234 } },
        { "bottom-right past the picture stops at its edge", 0, { 371, 234 }, { 900, 900 }, { 20, 59, 371, 234 } },
        { "top-right corner", 0, { 370, 60 }, { 300, 100 }, { 20, 100, 300, 234 } },
        { "bottom-left corner", 0, { 22, 233 }, { 60, 200 }, { 60, 59, 371, 200 } },
        { "a press away from the frame drags nothing", 0, { 5, 5 }, { 200, 200 }, { 20, 59, 371, 234 } },
        // The frame covers the picture: moving it changes nothing.
        { "moving the whole frame", 0, { 200, 150 }, { 250, 160 }, { 20, 59, 371, 234 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PanelFixture f (1000, 500);
        f.drag (c.from, c.to);
        const auto& crop = f.frame().cropRect;
        EXPECT_FLOAT_EQ (crop.left, c.expected.left);
        EXPECT_FLOAT_EQ (crop.top, c.expected.top);
        EXPECT_FLOAT_EQ (crop.right, c.expected.right);
        EXPECT_FLOAT_EQ (crop.bottom, c.expected.bottom);
    }
}

TEST (CropPanel, MovingStopsFlushAtAnEdgeAndSquareCornersStaySquare)
{
    PanelFixture f (1000, 500);
    auto& frame = f.frame();
    frame.setCropFractions (0.25f, 0.25f, 0.5f, 0.5f);
    const auto before = frame.cropRect;

    // Far to the left and a little down: flush with the left edge, following in y.
    f.drag ({ (int) before.left + 30, (int) before.top + 30 }, { (int) before.left - 400, (int) before.top + 40 });
    EXPECT_FLOAT_EQ (frame.cropRect.left, 20.0f);
    EXPECT_FLOAT_EQ (frame.cropRect.right - frame.cropRect.left, before.right - before.left);
    EXPECT_FLOAT_EQ (frame.cropRect.top, before.top + 10.0f);

    // Square: a corner dragged to a wide rectangle gives a square of the smaller side.
    frame.setAspectMode (1);
    const auto square = frame.cropRect;
    const juce::Point<int> corner ((int) square.left + square.getWholeWidth() - 1, (int) square.top + square.getWholeHeight() - 1);
    f.drag (corner, { 371, 234 });
    EXPECT_FLOAT_EQ (frame.cropRect.bottom, 234.0f);
    EXPECT_FLOAT_EQ (frame.cropRect.right - frame.cropRect.left, frame.cropRect.bottom - frame.cropRect.top);
}

TEST (CropPanel, ApplyAndEscapeReachTheOwner)
{
    PanelFixture f (1000, 500);
    f.panel.buttonClicked (f.panel.applyButton);
    EXPECT_EQ (f.owner.names, juce::StringArray ("applyButton"));

    // Escape takes the panel out of view at once; the owner hears later.
    ASSERT_TRUE (f.panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (f.panel.getParentComponent(), nullptr);
    EXPECT_EQ (f.owner.names.size(), 1);
    ASSERT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                     { return f.owner.names.size() == 2; }));
    EXPECT_EQ (f.owner.names[1], "cropCancel");
    EXPECT_FALSE (f.panel.keyPressed (juce::KeyPress ('a')));
}

TEST (CropPanel, EscapeAfterThePanelWentTellsNobody)
{
    Owner owner;
    {
        PanelFixture f (100, 100);
        f.panel.owner = &owner;
        f.panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    }
    ASSERT_TRUE (corvane::test::flushMessageQueue());
    EXPECT_TRUE (owner.names.isEmpty());
}

TEST (CropPanel, ClearingLayersIsConfirmedFirst)
{
    for (const bool ok : { true, false })
    {
        SCOPED_TRACE (ok);
        TestWindow main (800, 600);
        corvane::test::ToolkitTestHost host (main);
        PanelFixture f (400, 300);
        f.panel.asksBeforeClearingLayers = true;

        SxCallOutBox box (f.panel, { 10, 10, 20, 20 }, &main, false);
        Owner dismissals;
        box.dismissListener = &dismissals;
        host.enterModal (&box, 0);

        juce::StringArray asked;
        corvane::ScopedConfirmAnswerer answer ([&] (const juce::String& title, const juce::String& text)
                                               {
                                                   asked.add (title + ": " + text);
                                                   return ok; });
        f.panel.buttonClicked (f.panel.applyButton);

        EXPECT_EQ (asked, juce::StringArray ("Crop Image?: This will clear your layers back to the defaults"));
        // OK goes on to the owner; Cancel dismisses the box, which tells its listener.
        EXPECT_EQ (f.owner.names.size(), ok ? 1 : 0);
        EXPECT_EQ (box.dismissed, ! ok);
        EXPECT_EQ (dismissals.names.size(), ok ? 0 : 1);
        if (ok)
            host.exitModal (&box);
    }
}
