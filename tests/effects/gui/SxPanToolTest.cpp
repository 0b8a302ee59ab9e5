/*
 * Tests how SxPanTool turns one-finger drags, two-finger gestures and double clicks into pan, zoom
 * and fit requests to the view. A fake view plays the pointer events and records each request, and
 * the tests compare those records with tables of expected values. The two calculations behind the
 * gestures, the pinch zoom and the double click fit, are also checked on their own. Most cases
 * build a new view and tool, because both carry state from one event to the next.
 */
#include "effects/SxPanTool.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

using corvane::test::FakeToolDocument;
using Point = juce::Point<float>;

namespace
{
// Returned as an unnamed temporary, so the tool is built straight in the caller's variable and
// needs no copy or move constructor.
SxPanTool makeTool()
{
    return SxPanTool ("panTool", {}, {}, {});
}
} // namespace

TEST (SxPanTool, OneFingerPansOnlyPastEightPixelsAndNotFromTheAxes)
{
    struct Case
    {
        const char* what;
        Point press;
        std::vector<Point> drags;
        std::vector<Point> pans;
    };
    // Distance is measured from the press: (105, 104) is about 6.4 pixels away and (108, 100)
    // exactly 8, so neither pans. At (109, 100) the whole 9 pixels are sent at once. From then on
    // each step counts, even the last one, which ends only 4 pixels from the press.
    const Case cases[] = {
        { "straight away", { 100, 100 }, { { 150, 130 } }, { { 50, 30 } } },
        { "8 pixels is not enough", { 100, 100 }, { { 105, 104 }, { 108, 100 } }, {} },
        { "past 8 the whole way counts, then every step", { 100, 100 }, { { 105, 104 }, { 109, 100 }, { 110, 101 }, { 104, 100 } }, { { 9, 0 }, { 1, 1 }, { -6, -1 } } },
        { "pressed at x = 0", { 0, 100 }, { { 150, 130 } }, {} },
        { "pressed at y = 0", { 100, 0 }, { { 150, 130 } }, {} },
    };

    for (const auto& c : cases)
    {
        FakeToolDocument view (400, 300, 800, 600);
        auto tool = makeTool();

        view.press (tool, c.press);
        for (auto p : c.drags)
            view.drag (tool, p);
        view.release (tool, c.drags.back());

        EXPECT_EQ (view.pans, c.pans) << c.what;
        EXPECT_EQ (view.fits, 0) << c.what;
        EXPECT_TRUE (view.zoomSteps.empty()) << c.what;
    }

    // The next press starts afresh: no pan until it is past 8 pixels again.
    FakeToolDocument view (400, 300, 800, 600);
    auto tool = makeTool();
    view.press (tool, { 100, 100 });
    view.drag (tool, { 120, 100 });
    view.release (tool, { 120, 100 });
    view.press (tool, { 200, 200 });
    view.drag (tool, { 203, 200 });
    // The one entry is the first gesture's 20 pixels; the 3 pixels of the second add nothing.
    EXPECT_EQ (view.pans, std::vector<Point> { Point (20, 0) });
}

TEST (SxPanTool, PinchZoomArithmetic)
{
    struct Case
    {
        float distance, lastDistance, zoom, expected;
    };
    // The zoom is scaled by distance / lastDistance and then held between 0.125 and 3: 1.5 * 3 =
    // 4.5 becomes 3. The limits apply without a last distance too, so 0.01 rises to 0.125.
    const Case cases[] = {
        { 200.0f, 100.0f, 1.0f, 2.0f },
        { 400.0f, 100.0f, 1.0f, 3.0f }, // stops at 3
        { 300.0f, 100.0f, 1.5f, 3.0f },
        { 10.0f, 100.0f, 1.0f, 0.125f }, // stops at 0.125
        { 50.0f, 100.0f, 0.5f, 0.25f },
        { 100.0f, 0.0f, 1.0f, 1.0f }, // no last distance: no step
        { 100.0f, 0.0f, 0.01f, 0.125f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (SxPanTool::pinchZoom (c.distance, c.lastDistance, c.zoom), c.expected) << c.distance << " " << c.lastDistance << " " << c.zoom;

    // The smaller ratio wins: 1000 / 4000 = 0.25 against 800 / 3000, about 0.267.
    EXPECT_FLOAT_EQ (SxPanTool::doubleClickFit (1000, 800, 4000.0f, 3000.0f), 0.85f * 0.25f);
}

TEST (SxPanTool, TwoFingersZoomAndPanAboutTheirMiddle)
{
    struct Case
    {
        const char* what;
        Point firstTo;
        float zoom;
        Point pan;
        int fitsOnLift;
    };
    // The fingers start at (100, 100) and (200, 100); the first one moves. The
    // picture is twice the view: the 0.85 fit is 0.425.
    const Case cases[] = {
        { "spread", { 50, 100 }, 1.5f, { -25, 0 }, 0 },
        { "spread far", { -1000, 100 }, 3.0f, { -550, 0 }, 0 },
        { "pinched close", { 190, 100 }, 0.125f, { 45, 0 }, 1 }, // lifted below the fit: back to it
    };

    for (const auto& c : cases)
    {
        FakeToolDocument view (400, 300, 800, 600);
        auto tool = makeTool();

        view.press (tool, { 100, 100 });
        view.press (tool, { 200, 100 });
        view.drag (tool, c.firstTo);

        EXPECT_EQ (view.zoomSteps, std::vector<float> { c.zoom }) << c.what;
        EXPECT_EQ (view.pans, std::vector<Point> { c.pan }) << c.what;

        view.release (tool, c.firstTo); // one finger lifts
        EXPECT_EQ (view.fits, c.fitsOnLift) << c.what;
        // The second finger's lift must not ask for another fit.
        view.release (tool, { 200, 100 });
        EXPECT_EQ (view.fits, c.fitsOnLift) << c.what;
    }
}

TEST (SxPanTool, DoubleClicksSwitchBetweenFitAndTwiceFit)
{
    struct Case
    {
        const char* what;
        int viewW, viewH, pictureW, pictureH;
        float startZoom;
        // Per double click: the zoom it asks for (0 for a fit).
        std::vector<float> steps;
    };
    const Case cases[] = {
        // k = 0.5: fit 0.425, the view's fit 0.475 is within 0.1 of it.
        { "picture larger than the view", 400, 300, 800, 600, 1.0f, { 0.0f, 0.85f, 0.0f, 0.85f } },
        // k = 2: the view's fit 1.9 is 0.2 from 1.7, so every double click fits.
        { "picture smaller than the view", 800, 600, 400, 300, 1.0f, { 0.0f, 0.0f, 0.0f } },
        { "at the fit already", 400, 300, 800, 600, 0.425f, { 0.85f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        FakeToolDocument view (c.viewW, c.viewH, c.pictureW, c.pictureH);
        view.zoom = c.startZoom;
        auto tool = makeTool();
        const Point at (120, 90);

        int fits = 0;
        for (const float step : c.steps)
        {
            // A double click arrives as two full clicks with counts 1 and 2; the first of them
            // must not zoom or fit.
            view.press (tool, at, 1);
            view.release (tool, at, 1);
            view.press (tool, at, 2);
            view.release (tool, at, 2);

            if (step == 0.0f)
            {
                // The expected count grows with each fit, so a missing or doubled one shows up at
                // the step where it happens.
                EXPECT_EQ (view.fits, ++fits) << c.what;
            }
            else
            {
                ASSERT_FALSE (view.zoomTos.empty()) << c.what;
                EXPECT_FLOAT_EQ (view.zoomTos.back().zoom, step) << c.what;
                EXPECT_EQ (Point (view.zoomTos.back().x, view.zoomTos.back().y), at) << c.what;
            }
        }
        EXPECT_TRUE (view.pans.empty()) << c.what;
    }
}
