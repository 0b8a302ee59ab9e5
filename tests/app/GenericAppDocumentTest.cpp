/*
 * Checks the picture view on its own, without a main component: first its zoom and offset
 * arithmetic, then how it hands mouse, key and paint calls to the active tool. A picture pixel p
 * appears at offset + p x zoom, and the geometry tests set those public fields directly, call one
 * operation and compare the result with values worked out by hand. The tool tests connect a tool
 * through activate() and mostly compare the log it kept with the calls expected. View and tool
 * point at each other, so both links have to be right before an event is sent.
 */
#include "app/GenericAppDocument.h"
#include "effects/SxEllipseTool.h"
#include "effects/SxPanTool.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
// The first value of the colour is its alpha: (255, 0, 0, 0) serves as black further down. The
// returned handle keeps the picture alive for the test, apart from any hold the view has on it.
corvane::Retained<SxImageRgbaBytes> makePicture (int width, int height, SxRgbaPixel colour = SxRgbaPixel (255, 10, 20, 30))
{
    corvane::Retained<SxImageRgbaBytes> picture (SxImageRgbaBytes::create (width, height));
    picture->fill (colour);
    return picture;
}

struct View
{
    // The default size puts the view's centre at (500, 400), which the expected offsets below are
    // built on.
    explicit View (int width = 1000, int height = 800) { document.setSize (width, height); }
    GenericAppDocument document;
};
} // namespace

TEST (DocumentView, ZoomSteps)
{
    View view;
    auto& d = view.document;

    // A zoom between two steps goes to the next one up (0.6 to 0.75), and a zoom on a step moves
    // to the one after it. Zooming in stops at 8, so even 12 comes back down to 8. The steps are
    // exact in binary, which allows comparing with EXPECT_EQ.
    const std::pair<float, float> in[] = { { 0.6f, 0.75f }, { 3.0f, 4.0f }, { 8.0f, 8.0f }, { 12.0f, 8.0f }, { 0.1f, 0.125f }, { 1.0f, 2.0f }, { 0.75f, 1.0f } };
    for (auto [from, to] : in)
    {
        d.zoom = from;
        d.zoomIn();
        EXPECT_EQ (d.zoom, to) << "in from " << from;
    }

    // Going out, there are steps above the limit for zooming in: 20 goes to 16, and 12 to 8. The
    // lower end is 0.125, which stays where it is.
    const std::pair<float, float> out[] = { { 0.6f, 0.5f }, { 12.0f, 8.0f }, { 20.0f, 16.0f }, { 0.125f, 0.125f }, { 1.0f, 0.75f }, { 2.0f, 1.0f }, { 0.3f, 0.25f } };
    for (auto [from, to] : out)
    {
        d.zoom = from;
        d.zoomOut();
        EXPECT_EQ (d.zoom, to) << "out from " << from;
    }
}

TEST (DocumentView, ZoomStepsKeepTheViewCentre)
{
    View view;
    auto& d = view.document;
    d.zoom = 1.0f;
    d.offsetX = 100.0f;
    d.offsetY = 0.0f;
    d.zoomIn();
    // cx + (100 - cx) / 1 * 2 with cx = 500; cy + (0 - cy) * 2 with cy = 400.
    EXPECT_EQ (d.offsetX, -300.0f);
    EXPECT_EQ (d.offsetY, -400.0f);
    // Works out the way back without moving the view: 500 + (-300 - 500) / 2 x 1 = 100, the offset
    // before the step.
    EXPECT_EQ (d.getOffsetsForZoom (1.0f).x, 100.0f);
}

TEST (DocumentView, FitAndActualSize)
{
    struct Case
    {
        int viewW, viewH, picW, picH;
        float zoom, x, y;
    };
    // The fit uses 95% of the view and the tighter side. For 4000 x 3000 that is min (950 / 4000,
    // 760 / 3000) = 0.2375, leaving (1000 - 950) / 2 = 25 and (800 - 712.5) / 2 = 43.75. A small
    // picture is enlarged: 100 x 100 gets min (9.5, 7.6) = 7.6.
    const Case cases[] = {
        { 1000, 800, 4000, 3000, 0.2375f, 25.0f, 43.75f },
        { 1000, 800, 1301, 975, 950.0f / 1301.0f, 25.0f, (800.0f - 975.0f * (950.0f / 1301.0f)) * 0.5f },
        { 1000, 800, 100, 100, 7.6f, 120.0f, 20.0f },
    };

    for (const auto& c : cases)
    {
        View view (c.viewW, c.viewH);
        auto picture = makePicture (c.picW, c.picH);
        view.document.setDisplayedImage (picture.get());
        view.document.fitInWindow (false);
        EXPECT_FLOAT_EQ (view.document.zoom, c.zoom) << c.picW;
        EXPECT_NEAR (view.document.offsetX, c.x, 1.0e-3f) << c.picW;
        EXPECT_NEAR (view.document.offsetY, c.y, 1.0e-3f) << c.picW;

        // Actual size is centred too, even when the picture is larger than the view: 4000 pixels
        // in 1000 give an offset of -1500.
        view.document.showActualSize();
        EXPECT_EQ (view.document.zoom, 1.0f);
        EXPECT_EQ (view.document.offsetX, (c.viewW - c.picW) * 0.5f);
    }
}

TEST (DocumentView, ZoomToWithoutAnimationTakesTheNextStep)
{
    View view;
    auto picture = makePicture (400, 300);
    view.document.setDisplayedImage (picture.get());
    view.document.zoom = 1.0f;
    // Without animation the view ends one step beyond the zoom passed in: 2 is asked for and 4 is
    // shown. A caller who needs exactly 2 has to animate.
    view.document.zoomTo (2.0f, { 500.0f, 400.0f }, false);
    EXPECT_EQ (view.document.zoom, 4.0f);

    // Animated, it ends at exactly 2.
    view.document.zoom = 1.0f;
    view.document.zoomTo (2.0f, { 500.0f, 400.0f }, true);
    EXPECT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                     { return ! view.document.isAnimating(); },
                                                     corvane::test::hangGuardMs));
    EXPECT_EQ (view.document.zoom, 2.0f);
}

TEST (DocumentView, PanKeepsFortyFivePixelsInView)
{
    View view;
    auto picture = makePicture (400, 300);
    auto& d = view.document;
    d.setDisplayedImage (picture.get());
    d.zoom = 1.0f;
    d.offsetX = 100.0f;
    d.offsetY = 100.0f;

    // The offset is limited so that a strip of 45 pixels stays visible. To the right, the
    // picture's left edge stops at 955; to the left, its right edge stops at 45, which for a width
    // of 400 is an offset of -355.
    d.panBy ({ 5000.0f, 0.0f });
    EXPECT_EQ (d.offsetX, 1000.0f - 45.0f);
    d.panBy ({ -5000.0f, 0.0f });
    EXPECT_EQ (d.offsetX, 45.0f - 400.0f);
    // A move within the limits is taken as it is: 100 - 20 = 80.
    d.panBy ({ 0.0f, -20.0f });
    EXPECT_EQ (d.offsetY, 80.0f);
}

TEST (DocumentView, ResizeKeepsThePictureCentred)
{
    View view;
    auto& d = view.document;
    d.offsetX = 10.0f;
    // The offset moves by half the growth: 200 more pixels in width add 100 to x, and the
    // unchanged height leaves y alone.
    d.setSize (1200, 800);
    EXPECT_EQ (d.offsetX, 110.0f);
    EXPECT_EQ (d.offsetY, 0.0f);
}

TEST (DocumentView, AFittedPictureIsFittedAgainOnResizeAnyOtherKeepsItsPlace)
{
    struct Case
    {
        const char* what;
        int newWidth, newHeight;
        bool panFirst;
        // At 1400 x 1000 the height decides: min (1330 / 400, 950 / 300) = 3.1667. At 500 x 800
        // the width does: 475 / 400 = 1.1875, giving offsets of (500 - 475) / 2 = 12.5 and (800 -
        // 356.25) / 2 = 221.875. The panned case keeps zoom 2.375 and only gains half the growth,
        // 200 and 100.
        float zoom, x, y;
    };

    // 400 x 300 in 1000 x 800: fitted at zoom 2.375, offsets 25 and 43.75.
    const Case cases[] = {
        { "fitted, larger", 1400, 1000, false, 950.0f / 300.0f, (1400.0f - 400.0f * 950.0f / 300.0f) * 0.5f, 25.0f },
        { "fitted, smaller", 500, 800, false, 1.1875f, 12.5f, 221.875f },
        { "panned, larger", 1400, 1000, true, 2.375f, 25.0f + 200.0f - 10.0f, 43.75f + 100.0f },
    };

    for (const auto& c : cases)
    {
        View view;
        auto picture = makePicture (400, 300);
        auto& d = view.document;
        d.setDisplayedImage (picture.get());
        d.fitInWindow (false);
        // Even a pan of 10 pixels ends the fitted state, so the resize that follows must not fit
        // the picture again.
        if (c.panFirst)
            d.panBy ({ -10.0f, 0.0f });

        d.setSize (c.newWidth, c.newHeight);
        EXPECT_NEAR (d.zoom, c.zoom, 1.0e-4f) << c.what;
        EXPECT_NEAR (d.offsetX, c.x, 1.0e-3f) << c.what;
        EXPECT_NEAR (d.offsetY, c.y, 1.0e-3f) << c.what;
    }
}

TEST (DocumentView, PlaceholderUntilTheFirstPicture)
{
    View view;
    auto& d = view.document;
    ASSERT_TRUE (d.hasPlaceholder());
    ASSERT_EQ (d.getNumChildComponents(), 1);
    const auto placeholder = d.getChildComponent (0)->getBounds();
    EXPECT_EQ (placeholder.getWidth(), 273);
    EXPECT_EQ (placeholder.getHeight(), 273);
    EXPECT_LE (placeholder.getCentre().getDistanceFrom ({ 500, 400 }), 1);

    // The placeholder goes with the first call, even one that passes no picture. From then on the
    // view has to cope with having nothing to show: scale 0, empty bounds, and a fit that leaves
    // the zoom at 1.
    d.setDisplayedImage (nullptr);
    EXPECT_FALSE (d.hasPlaceholder());
    EXPECT_EQ (d.getNumChildComponents(), 0);
    EXPECT_EQ (d.getImageScale(), 0.0f);
    EXPECT_EQ (d.getImageBounds(), SxPixelRect());
    d.fitInWindow (false);
    EXPECT_EQ (d.zoom, 1.0f);
}

TEST (DocumentView, KeepsWhatItShowsAlive)
{
    View view;
    // A raw pointer on purpose: release() below gives up the test's own reference, so the picture
    // survives only if the view took one of its own.
    auto* picture = SxImageRgbaBytes::create (20, 10);
    picture->fill (SxRgbaPixel (255, 1, 2, 3));
    view.document.setDisplayedImage (picture);
    // The owner lets go: the view still reads the pixels it shows.
    picture->release();
    EXPECT_EQ (view.document.getImageColourAtViewPoint ({ 5.0f, 5.0f }), SxRgbaPixel (255, 1, 2, 3));
    // x = 25 is to the right of the 20 pixel wide picture, and a point outside it yields the
    // default pixel.
    EXPECT_EQ (view.document.getImageColourAtViewPoint ({ 25.0f, 5.0f }), SxRgbaPixel());
    EXPECT_EQ (view.document.getImageScale(), 20.0f / 1024.0f);
}

TEST (DocumentView, RegionUpdateCopiesOnlyTheInsidePart)
{
    View view;
    auto picture = makePicture (40, 30, SxRgbaPixel (255, 0, 0, 0));
    auto& d = view.document;
    d.setDisplayedImage (picture.get());

    // The refresh rounds (c x A + 127) >> 8, so white shows as 254.
    picture->fill (SxRgbaPixel (255, 255, 255, 255));
    // The region reaches past the 40 x 30 picture and must be cut to it. The pixel (39, 29) is the
    // last one inside, while x = 29 and y = 19 lie just outside the region and keep the old black.
    d.updateDisplayedRegion ({ 30.0f, 20.0f, 100.0f, 100.0f });
    const auto& shown = d.getDisplayedFrameworkImage();
    // For white, 255 x 255 + 127 = 65152, and shifted right by 8 that is 254, so the check accepts
    // 254 and up.
    EXPECT_GE (shown.getPixelAt (35, 25).getRed(), 254);
    EXPECT_GE (shown.getPixelAt (39, 29).getRed(), 254);
    EXPECT_EQ (shown.getPixelAt (29, 25).getRed(), 0);
    EXPECT_EQ (shown.getPixelAt (35, 19).getRed(), 0);

    // An empty region stands for the whole picture: (0, 0), left out by the previous update, is
    // refreshed now.
    d.updateDisplayedRegion ({});
    EXPECT_GE (shown.getPixelAt (0, 0).getRed(), 254);
}

//==============================================================================
// Routing to the active tool
namespace
{
// Builds an event by hand. The press position is separate from the current one, and the event
// counts as dragged as soon as the two differ. The events share one mouse source, so a press and
// its release belong to the same pointer.
juce::MouseEvent mouseAt (juce::Component& view, juce::Point<float> at, juce::Point<float> downAt, int clicks = 1)
{
    const juce::Time time (1000);
    return { juce::Desktop::getInstance().getMainMouseSource(), at, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, time, downAt, time, clicks, at != downAt };
}

// Logs what the view hands it.
struct LoggingTool : SxTool
{
    LoggingTool() : SxTool ("loggingTool") {}

    // The pointer count shows when the view updates its list: a press is already in it when the
    // tool hears of it, and a release has already been taken out. Reading it goes through
    // document, so the view must have set that first.
    void handleMouseUp (const juce::MouseEvent&) override { log.add ("up " + juce::String ((int) document->getActivePointers().size())); }
    void handleMouseMove (const juce::MouseEvent&) override { log.add ("move"); }
    void handleMouseDown (const juce::MouseEvent&) override { log.add ("down " + juce::String ((int) document->getActivePointers().size())); }
    void handleMouseDrag (const juce::MouseEvent&) override { log.add ("drag"); }
    void handleMouseEnter (const juce::MouseEvent&) override { log.add ("enter"); }
    void handleMouseExit (const juce::MouseEvent&) override { log.add ("exit"); }
    void paintUnderlay (juce::Graphics&) override { log.add ("underlay"); }
    void paintOverlay (juce::Graphics&, const SxPixelRect& r) override { log.add ("overlay " + juce::String ((int) r.left) + " " + juce::String ((int) r.top)); }
    // Accepts one key only, so a test can tell the tool's own answer from a fixed one.
    bool handleKeyPress (const juce::KeyPress& key) override { return key.getKeyCode() == 'a'; }
    bool handleKeyStateChange (bool keyDown) override { return keyDown; }
    void zoomChanged() override { log.add ("zoom"); }

    juce::StringArray log;
};

struct Intercept : GenericAppDocumentMouseInterceptCallback
{
    void documentMouseDown (const juce::MouseEvent&) override { ++events; }
    void documentMouseUp (const juce::MouseEvent&) override { ++events; }
    int events = 0;
};

// What the main component does to make a tool the active one.
void activate (GenericAppDocument& view, SxTool& tool)
{
    // Both links are made before the tool is switched on, so that it already knows its view at
    // that point.
    view.activeTool = &tool;
    tool.document = &view;
    tool.setToolActive (true);
}

// The tool is a member and the view sits in the base class, so the tool is destroyed first, while
// the view it is connected to still exists.
struct ToolView : View
{
    ToolView() : picture (makePicture (400, 300))
    {
        document.setDisplayedImage (picture.get());
        activate (document, tool);
    }

    void click (juce::Point<float> at)
    {
        document.mouseDown (mouseAt (document, at, at));
        document.mouseUp (mouseAt (document, at, at));
    }

    corvane::Retained<SxImageRgbaBytes> picture;
    LoggingTool tool;
};
} // namespace

TEST (DocumentViewTools, MouseGoesToTheActiveToolOnlyWhileItCanWork)
{
    struct Case
    {
        const char* what;
        bool picture, active, intercept;
        juce::StringArray log;
    };
    const Case cases[] = {
        { "active with a picture", true, true, false, { "enter", "move", "down 1", "drag", "up 0", "exit" } },
        { "no picture", false, true, false, {} },
        { "switched off", true, false, false, {} },
        { "a colour picker samples", true, true, true, {} },
    };

    for (const auto& c : cases)
    {
        ToolView view;
        auto& d = view.document;
        Intercept intercept;
        if (! c.picture)
            d.setDisplayedImage (nullptr);
        if (! c.active)
            view.tool.setToolActive (false);
        if (c.intercept)
            d.mouseInterceptCallback = &intercept;
        // Cleared only after the tool may have been switched off above, since switching off also
        // resets the view's active tool and the tool needs its link for that.
        view.tool.document = nullptr;

        const juce::Point<float> a (50, 60), b (70, 60);
        d.mouseEnter (mouseAt (d, a, a));
        d.mouseMove (mouseAt (d, a, a));
        d.mouseDown (mouseAt (d, a, a));
        d.mouseDrag (mouseAt (d, b, a));
        d.mouseUp (mouseAt (d, b, a));
        d.mouseExit (mouseAt (d, b, b));

        EXPECT_EQ (view.tool.log, c.log) << c.what;
        // The view stores itself in the tool before each call it makes.
        EXPECT_EQ (view.tool.document, c.log.isEmpty() ? nullptr : &d) << c.what;
        // The two events are the press and the release of the sequence above.
        EXPECT_EQ (intercept.events, c.intercept ? 2 : 0) << c.what;
        // Without a picture the press stays in the list; the intercept keeps it empty.
        EXPECT_EQ (d.getActivePointers().size(), c.picture || c.intercept ? 0u : 1u) << c.what;
    }
}

TEST (DocumentViewTools, APressWithoutAPictureStaysUntilAReleaseWithOne)
{
    ToolView view;
    auto& d = view.document;
    d.setDisplayedImage (nullptr);
    // Without a picture the press is recorded but its release does not remove it, so one entry
    // remains after a complete click.
    view.click ({ 10, 10 });
    ASSERT_EQ (d.getActivePointers().size(), 1u);

    d.setDisplayedImage (view.picture.get());
    view.tool.log.clear();
    d.mouseDown (mouseAt (d, { 20, 20 }, { 20, 20 }));
    EXPECT_EQ (view.tool.log, juce::StringArray ("down 2")); // looks like a second finger
    // This single release clears both entries, the stale one included, and the count falls from 2
    // to 0.
    d.mouseUp (mouseAt (d, { 20, 20 }, { 20, 20 }));
    EXPECT_EQ (view.tool.log, juce::StringArray ({ "down 2", "up 0" }));
}

TEST (DocumentViewTools, PaintingCallsTheToolUnlessToolsAreHidden)
{
    for (const bool hidden : { false, true })
    {
        ToolView view;
        auto& d = view.document;
        d.zoom = 1.0f;
        // A fraction of .7 tells cutting from rounding: 10.7 must arrive as 10, where rounding
        // would give 11.
        d.offsetX = 10.7f;
        d.offsetY = 20.2f;
        d.toolsHidden = hidden;
        view.tool.document = nullptr;

        juce::Image canvas (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
        juce::Graphics g (canvas);
        d.paint (g);

        // The overlay gets the picture's rectangle, offsets cut to whole pixels.
        EXPECT_EQ (view.tool.log, hidden ? juce::StringArray() : juce::StringArray ({ "underlay", "overlay 10 20" }));
        EXPECT_EQ (view.tool.document, &d); // stored in it either way
    }
}

TEST (DocumentViewTools, KeysReachTheToolWhileItsOverlayShows)
{
    ToolView view;
    auto& d = view.document;
    const juce::KeyPress a ('a'), b ('b');

    EXPECT_TRUE (d.toolKeyPressed (a));
    EXPECT_FALSE (d.toolKeyPressed (b));
    EXPECT_TRUE (d.toolKeyStateChanged (true));

    // The tool is still active here; hiding the overlay alone is enough to keep the keys from it.
    d.toolsHidden = true;
    EXPECT_FALSE (d.toolKeyPressed (a));
    EXPECT_FALSE (d.toolKeyStateChanged (true));
    d.toolsHidden = false;

    view.tool.setToolActive (false);
    EXPECT_FALSE (d.toolKeyPressed (a));
}

TEST (DocumentViewTools, ZoomChangesReachTheToolAndSwitchingOffClearsIt)
{
    ToolView view;
    auto& d = view.document;
    d.zoomIn();
    d.zoomOut();
    d.fitInWindow (false);
    d.showActualSize();
    EXPECT_EQ (view.tool.log, juce::StringArray ({ "zoom", "zoom", "zoom", "zoom" }));

    // Set to something other than the normal cursor, so that the reset by switching off can be
    // seen.
    d.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    view.tool.setToolActive (false);
    EXPECT_EQ (d.getActiveTool(), nullptr);
    EXPECT_EQ (d.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // A tool deleted while active leaves no dangling pointer behind.
    auto doomed = std::make_unique<LoggingTool>();
    activate (d, *doomed);
    // The tool is destroyed without being switched off first, and its destruction has to clear the
    // view's pointer. The click and the zoom below would otherwise call into freed memory.
    doomed.reset();
    EXPECT_EQ (d.getActiveTool(), nullptr);
    view.click ({ 50, 50 });
    d.zoomIn();
}

TEST (DocumentViewTools, PanToolMovesThePicture)
{
    View view;
    auto picture = makePicture (4000, 3000);
    auto& d = view.document;
    d.setDisplayedImage (picture.get());
    d.fitInWindow (false); // zoom 0.2375 at (25, 43.75)
    SxPanTool pan ("panTool", {}, {}, {});
    activate (d, pan);

    const juce::Point<float> from (500, 400), to (560, 430);
    d.mouseDown (mouseAt (d, from, from));
    d.mouseDrag (mouseAt (d, from + juce::Point<float> (4, 3), from)); // within 8 pixels: still
    EXPECT_EQ (d.offsetX, 25.0f);
    // The pan covers the full way from the press, (60, 30), including the part below the
    // threshold: 25 + 60 = 85 and 43.75 + 30 = 73.75.
    d.mouseDrag (mouseAt (d, to, from));
    d.mouseUp (mouseAt (d, to, from));
    EXPECT_EQ (d.offsetX, 85.0f);
    EXPECT_EQ (d.offsetY, 73.75f);
    EXPECT_EQ (d.zoom, 0.2375f);

    // A double click far from the fit animates towards it.
    d.zoom = 1.0f;
    // Two clicks at zoom 1, while the fit is 0.2375. Only the start of the animation is checked,
    // not where it ends.
    d.mouseDown (mouseAt (d, from, from, 2));
    d.mouseUp (mouseAt (d, from, from, 2));
    EXPECT_TRUE (d.isAnimating());
}

TEST (DocumentViewTools, SpotlightToolWorksInPicturePixels)
{
    // Owns the list the tool edits and the lock that goes with it, and counts the change notices.
    // It is declared before the tool, so it outlives it.
    struct Owner : SxEllipseToolCallback
    {
        void ellipsesChanged() override { ++changes; }
        std::vector<SpotlightEllipse>& getEllipses() override { return list; }
        std::mutex& getEllipsesLock() const override { return lock; }
        std::vector<SpotlightEllipse> list;
        mutable std::mutex lock;
        int changes = 0;
    } owner;

    View view;
    auto picture = makePicture (4000, 3000);
    auto& d = view.document;
    d.setDisplayedImage (picture.get());
    d.zoom = 0.25f;
    d.offsetX = 100.0f;
    d.offsetY = 50.0f;

    SpotlightEllipse e;
    e.center = SxPathPoint (2000.0f, 1500.0f); // view (600, 425)
    e.radius = SxPathPoint (800.0f, 400.0f);
    e.softness = 0.4;
    e.selected = true;
    e.updateCache();
    owner.list = { e };

    SxEllipseTool tool ("ellipseTool", {}, {}, {});
    tool.ellipseCallback = &owner;
    activate (d, tool);

    // The press is 5 view pixels to the right of the centre, which tells moving by the drag from
    // jumping to the pointer: the latter would end at x = (655 - 100) / 0.25 = 2220 instead of
    // 2200.
    const juce::Point<float> from (605, 425), to (655, 400);
    d.mouseDown (mouseAt (d, from, from));
    d.mouseDrag (mouseAt (d, to, from));
    d.mouseUp (mouseAt (d, to, from));

    // 50 and -25 view pixels are 200 and -100 picture pixels at zoom 0.25.
    EXPECT_FLOAT_EQ (owner.list.front().center.x, 2200.0f);
    EXPECT_FLOAT_EQ (owner.list.front().center.y, 1400.0f);
    // Press, drag and release together make one notice.
    EXPECT_EQ (owner.changes, 1);
}
