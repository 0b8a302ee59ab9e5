/*
 * Tests how SxEllipseTool turns pointer input into edits of a shared list of spotlights. The
 * fixture ties the tool to a fake view, which feeds it presses, drags and releases in view pixels,
 * and to an owner that holds the list, its mutex and a count of change reports. A test fills the
 * list, plays a gesture or calls the tool directly, then reads back geometry, selection and
 * reports. The owner probes its mutex in both callbacks, and the fixture's destructor turns a
 * breach into a failure. Tests touch the list without locking, since apart from the short-lived
 * probe thread everything runs on one thread.
 */
#include "effects/SxEllipseTool.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using corvane::test::FakeToolDocument;

namespace
{
// True while any thread holds the mutex, the calling one included. The attempt has to come from a
// second thread, because try_lock on a std::mutex that the caller already owns is undefined
// behaviour.
bool heldByAnotherThread (std::mutex& m)
{
    bool gained = false;
    std::thread probe ([&]
                       {
                           gained = m.try_lock();
                           // A gained lock is given back at once, or the tool's next lock would
                           // wait forever.
                           if (gained)
                               m.unlock(); });
    // Joining first makes the probe's write to the plain bool visible here without an atomic.
    probe.join();
    return ! gained;
}

// The effect's side: the list, its lock, and the reports. Checks that the tool only
// touches the list with the lock held and reports with it free (the report renders,
// which copies the list under the same lock).
struct Spotlights : SxEllipseToolCallback
{
    // Breaches are counted rather than asserted on the spot, so a gesture runs to its end and the
    // fixture reports them afterwards.
    void ellipsesChanged() override
    {
        ++changes;
        if (heldByAnotherThread (lock))
            ++reportsUnderLock;
    }

    // Returns a reference, so the probe can only vouch for the moment of the call; later use of
    // the list goes unchecked.
    std::vector<SpotlightEllipse>& getEllipses() override
    {
        if (! heldByAnotherThread (lock))
            ++unlockedAccesses;
        return list;
    }

    std::mutex& getEllipsesLock() const override { return lock; }

    std::vector<SpotlightEllipse> list;
    // Mutable because the const getter hands out a non-const reference to it.
    mutable std::mutex lock;
    int changes = 0, reportsUnderLock = 0, unlockedAccesses = 0;
};

SpotlightEllipse spotlight (float cx, float cy, float rx, float ry, bool selected, double orientation = 0.0)
{
    SpotlightEllipse e;
    e.center = SxPathPoint (cx, cy);
    e.radius = SxPathPoint (rx, ry);
    e.orientation = orientation;
    e.softness = 0.4;
    e.selected = selected;
    // Runs after the other fields are set, so that what it caches belongs to the final geometry.
    e.updateCache();
    return e;
}

struct EllipseToolFixture : ::testing::Test
{
    EllipseToolFixture()
    {
        tool.ellipseCallback = &owner;
        tool.document = &view;
        tool.setToolActive (true);
    }

    // Runs after each test body, so the locking rules are checked in every test that uses the
    // fixture, even where the test itself never mentions them.
    ~EllipseToolFixture() override
    {
        EXPECT_EQ (owner.unlockedAccesses, 0);
        EXPECT_EQ (owner.reportsUnderLock, 0);
    }

    void paint()
    {
        juce::Image canvas (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (canvas);
        // The rectangle holds the first and last pixel of the 400 by 300 picture, hence 399 and
        // 299.
        tool.paintOverlay (g, { 0.0f, 0.0f, 399.0f, 299.0f });
    }

    FakeToolDocument view { 800, 600, 400, 300 };
    Spotlights owner;
    // Declared last and so destroyed first, while the view and the owner it points to still exist.
    SxEllipseTool tool { "ellipseTool", {}, {}, {} };
};
} // namespace

TEST_F (EllipseToolFixture, PressDecidesWhatTheDragMoves)
{
    struct Case
    {
        const char* what;
        float zoom;
        std::vector<SpotlightEllipse> list;
        juce::Point<float> at; // view pixels
        // Both are the state expected right after the press: the part that was hit, and the one
        // spotlight then selected.
        int hitPart, selectedIndex;
    };
    // The selected spotlight: centre (200, 150), radii (100, 50); its handles at
    // (200, 100), (300, 150), (200, 200), (100, 150) at zoom 1.
    const auto big = spotlight (200, 150, 100, 50, true);
    const auto flat = spotlight (200, 150, 100, 20, true); // top handle 20 above the centre
    const auto other = spotlight (60, 60, 40, 40, false);
    // The rows bracket the reach of a handle. At zoom 1 a press 25 pixels from the left handle
    // still takes it. At zoom 2 the top handle lies at view (400, 200), so 28 pixels away takes it
    // and 32 does not. Those 32 are only 16 picture pixels, so the limit cannot be counted in
    // picture pixels. For the flat spotlight the top handle is at (200, 130): y = 140 is 10 from
    // both handle and centre and goes to the handle, y = 141 is 11 against 9 and goes to the body.
    const Case cases[] = {
        { "top handle", 1.0f, { big }, { 200, 103 }, SxEllipseTool::topHandle, 0 },
        { "right handle", 1.0f, { big }, { 290, 150 }, SxEllipseTool::rightHandle, 0 },
        { "bottom handle", 1.0f, { big }, { 200, 210 }, SxEllipseTool::bottomHandle, 0 },
        { "left handle", 1.0f, { big }, { 125, 150 }, SxEllipseTool::leftHandle, 0 },
        { "centre", 1.0f, { big }, { 205, 155 }, SxEllipseTool::body, 0 },
        { "top and centre alike: the handle", 1.0f, { flat }, { 200, 140 }, SxEllipseTool::topHandle, 0 },
        { "nearer the centre", 1.0f, { flat }, { 200, 141 }, SxEllipseTool::body, 0 },
        { "inside, far from the handles", 1.0f, { big }, { 150, 170 }, SxEllipseTool::body, 0 },
        { "handle distance counts in view pixels", 2.0f, { big }, { 400, 228 }, SxEllipseTool::topHandle, 0 },
        { "beyond it the body", 2.0f, { big }, { 400, 232 }, SxEllipseTool::body, 0 },
        { "another spotlight", 1.0f, { big, other }, { 60, 60 }, SxEllipseTool::otherSelected, 1 },
        { "nothing", 1.0f, { big, other }, { 380, 280 }, SxEllipseTool::nothing, 0 },
        { "none selected, inside one", 1.0f, { other, spotlight (200, 150, 100, 50, false) }, { 210, 150 }, SxEllipseTool::otherSelected, 1 },
    };

    for (const auto& c : cases)
    {
        owner.list = c.list;
        view.zoom = c.zoom;
        view.press (tool, c.at);
        EXPECT_EQ (tool.getHitPart(), c.hitPart) << c.what;

        // Counting as well as finding the index catches a press that selects a new spotlight but
        // leaves the old one selected.
        int selected = -1, count = 0;
        for (size_t i = 0; i < owner.list.size(); ++i)
            if (owner.list[i].selected)
                selected = (int) i, ++count;
        EXPECT_EQ (selected, c.selectedIndex) << c.what;
        EXPECT_EQ (count, 1) << c.what;

        view.release (tool, c.at);
        // The counter is not reset between the cases, so this also covers presses that only moved
        // the selection, and one stray report would fail the later cases too.
        EXPECT_EQ (owner.changes, 0) << c.what; // a press without a move changes nothing
    }
}

// Each case plays a press, two drags and a release, then compares the whole shape. Positions are
// halved on the way to the picture: the move goes from (210, 155) to (235, 145), so the centre
// shifts by (25, -10) to (225, 140) and keeps its offset from the pointer.
TEST_F (EllipseToolFixture, DragsReshapeTheSelectedSpotlightAndReportOnceAtTheRelease)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    struct Case
    {
        const char* what;
        SpotlightEllipse start;
        juce::Point<float> from, via, to; // view pixels at zoom 2
        bool shift;
        float cx, cy, rx, ry;
        double orientation;
        // Zero where the drag ends at its start: a report depends on the net change, not on
        // whether the pointer moved.
        int reports;
    };
    const auto e = spotlight (200, 150, 100, 50, true);
    const auto round = spotlight (200, 150, 100, 0, true); // no height to keep in proportion
    // A handle's distance from the centre becomes its radius: view (400, 140) is picture (200,
    // 70), 80 above the centre. With shift the other radius grows by the same factor, 80 / 50 =
    // 1.6, so 100 becomes 160. At a distance of 10 the radius stays and only the angle follows.
    // Straight up gives -pi and straight down pi, which draw the same ellipse as 0. In the last
    // row the centre and both vertical handles coincide, and the press takes the top handle.
    const Case cases[] = {
        { "move", e, { 420, 310 }, { 470, 290 }, { 470, 290 }, false, 225, 140, 100, 50, 0.0, 1 },
        { "move back to the start", e, { 420, 310 }, { 470, 290 }, { 420, 310 }, false, 200, 150, 100, 50, 0.0, 0 },
        { "top handle straight up", e, { 400, 200 }, { 400, 170 }, { 400, 140 }, false, 200, 150, 100, 80, -pi, 1 },
        { "top handle with shift", e, { 400, 200 }, { 400, 170 }, { 400, 140 }, true, 200, 150, 160, 80, -pi, 1 },
        { "top handle 10 from the centre only turns", e, { 400, 200 }, { 420, 300 }, { 420, 300 }, false, 200, 150, 100, 50, -pi / 2.0, 1 },
        { "bottom handle straight down", e, { 400, 400 }, { 400, 480 }, { 400, 480 }, false, 200, 150, 100, 90, pi, 1 },
        { "right handle straight right", e, { 600, 300 }, { 700, 300 }, { 700, 300 }, false, 200, 150, 150, 50, 0.0, 1 },
        { "right handle with shift", e, { 600, 300 }, { 700, 300 }, { 700, 300 }, true, 200, 150, 150, 75, 0.0, 1 },
        { "shift with a zero radius", round, { 400, 300 }, { 400, 180 }, { 400, 180 }, true, 200, 150, 100, 60, -pi, 1 },
    };

    view.zoom = 2.0f;

    for (const auto& c : cases)
    {
        owner.list = { c.start };
        owner.changes = 0;
        // Shift is passed with the drags only; the press and the release go without it.
        const auto mods = c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();

        view.press (tool, c.from);
        view.drag (tool, c.via, mods);
        view.drag (tool, c.to, mods);
        EXPECT_EQ (owner.changes, 0) << c.what; // nothing while dragging
        view.release (tool, c.to);

        const auto& s = owner.list.front();
        EXPECT_NEAR (s.center.x, c.cx, 1.0e-3) << c.what;
        EXPECT_NEAR (s.center.y, c.cy, 1.0e-3) << c.what;
        EXPECT_NEAR (s.radius.x, c.rx, 1.0e-3) << c.what;
        EXPECT_NEAR (s.radius.y, c.ry, 1.0e-3) << c.what;
        EXPECT_NEAR (s.orientation, c.orientation, 1.0e-9) << c.what;
        // Matters for the start with a zero radius, where scaling in proportion would divide by
        // zero.
        EXPECT_FALSE (std::isnan (s.invRadiusX) || std::isnan (s.invRadiusY)) << c.what;
        EXPECT_EQ (owner.changes, c.reports) << c.what;
    }
}

// Selecting and moving take two gestures: the press that hands the selection over does not also
// grab the spotlight, so the 60 pixel drag after it has nothing to move.
TEST_F (EllipseToolFixture, ADragAfterSelectingAnotherSpotlightMovesNothing)
{
    owner.list = { spotlight (200, 150, 100, 50, true), spotlight (60, 60, 40, 40, false) };
    const auto before = owner.list;

    view.press (tool, { 60, 60 });
    view.drag (tool, { 120, 120 });
    view.release (tool, { 120, 120 });

    EXPECT_TRUE (owner.list[1].selected);
    EXPECT_FALSE (owner.list[0].selected);
    for (size_t i = 0; i < before.size(); ++i)
    {
        // Compared exactly, since a centre that nobody touched must keep its very bits.
        EXPECT_EQ (owner.list[i].center.x, before[i].center.x);
        EXPECT_EQ (owner.list[i].center.y, before[i].center.y);
    }
    EXPECT_EQ (owner.changes, 0);
    EXPECT_FALSE (tool.isOverlayHidden());
}

TEST_F (EllipseToolFixture, ClicksOnEmptyAreaShowAndHideTheOutlines)
{
    owner.list = { spotlight (200, 150, 100, 50, true) };
    const juce::Point<float> empty (380, 280);

    view.press (tool, empty);
    view.release (tool, empty);
    EXPECT_TRUE (tool.isOverlayHidden());
    // Taken after the release, so that repaints requested by the click itself do not count against
    // the painting.
    const int repaints = view.repaints;
    paint(); // draws nothing and reads nothing while hidden
    EXPECT_EQ (view.repaints, repaints);

    view.press (tool, empty);
    view.release (tool, empty);
    EXPECT_FALSE (tool.isOverlayHidden());

    view.press (tool, empty);
    view.release (tool, empty);
    EXPECT_TRUE (tool.isOverlayHidden());

    // A drag over empty area shows them.
    view.press (tool, empty);
    // The outlines are hidden at this point, so the check below shows that a drag brings them back
    // rather than toggling at the release.
    view.drag (tool, empty + juce::Point<float> (10, 0));
    view.release (tool, empty + juce::Point<float> (10, 0));
    EXPECT_FALSE (tool.isOverlayHidden());

    view.press (tool, empty);
    view.release (tool, empty);
    // An assertion that stops the test, because the reset below proves nothing unless the outlines
    // start out hidden.
    ASSERT_TRUE (tool.isOverlayHidden());
    tool.setToolActive (false);
    tool.setToolActive (true);
    EXPECT_FALSE (tool.isOverlayHidden());
    // Paints once with the outlines shown, so the locking checks cover the path that reads the
    // list.
    paint();
}

TEST_F (EllipseToolFixture, TwoPointersAreNoEdit)
{
    owner.list = { spotlight (200, 150, 100, 50, true) };

    // The first press lands on the centre and the second on the right handle, so either alone
    // would start an edit; the second must cancel the first.
    view.press (tool, { 200, 150 });
    view.press (tool, { 300, 150 }); // a second pointer: a two-finger gesture
    view.drag (tool, { 250, 180 });
    view.release (tool, { 250, 180 });
    // One finger still down: its drag is still part of the gesture.
    view.drag (tool, { 260, 190 });
    view.release (tool, { 260, 190 });

    EXPECT_EQ (owner.list.front().center.x, 200.0f);
    EXPECT_EQ (owner.list.front().center.y, 150.0f);
    EXPECT_EQ (owner.changes, 0);

    // Once every finger is up, a press edits again.
    view.press (tool, { 200, 150 });
    view.drag (tool, { 210, 150 });
    view.release (tool, { 210, 150 });
    EXPECT_EQ (owner.list.front().center.x, 210.0f);
    EXPECT_EQ (owner.changes, 1);
}

// The list holds at most four spotlights, and the last one goes only by force. A refused call
// leaves the count alone and sends no report.
TEST_F (EllipseToolFixture, AddAndRemoveKeepWithinTheirLimits)
{
    struct Case
    {
        const char* what;
        int startCount;
        bool add, force;
        int count, changes;
    };
    const Case cases[] = {
        { "add to none", 0, true, false, 1, 1 },
        { "add to three", 3, true, false, 4, 1 },
        { "add to four", 4, true, false, 4, 0 },
        { "remove the last without force", 1, false, false, 1, 0 },
        { "remove the last with force", 1, false, true, 0, 1 },
        { "remove from none", 0, false, true, 0, 0 },
        { "remove one of three", 3, false, false, 2, 1 },
    };

    for (const auto& c : cases)
    {
        owner.list.clear();
        owner.changes = 0;
        // The last spotlight is the selected one, so a removal takes it from the end and the
        // selection has to move elsewhere.
        for (int i = 0; i < c.startCount; ++i)
            owner.list.push_back (spotlight (50.0f + 60.0f * (float) i, 100, 20, 20, i == c.startCount - 1));

        // The new spotlight is passed in unselected, so finding it selected below is the tool's
        // own doing.
        if (c.add)
            tool.addEllipse (spotlight (300, 200, 30, 30, false));
        else
            tool.removeSelectedEllipse (c.force);

        EXPECT_EQ ((int) owner.list.size(), c.count) << c.what;
        EXPECT_EQ (owner.changes, c.changes) << c.what;

        int selected = 0;
        for (const auto& e : owner.list)
            selected += e.selected ? 1 : 0;
        // Exactly one spotlight stays selected as long as there are any, after refused calls too.
        EXPECT_EQ (selected, owner.list.empty() ? 0 : 1) << c.what;
        if (c.add && c.changes == 1)
        {
            EXPECT_TRUE (owner.list.back().selected) << c.what;
        }
        if (! c.add && c.changes == 1 && ! owner.list.empty())
        {
            EXPECT_TRUE (owner.list.front().selected) << c.what;
        }
    }
}

TEST_F (EllipseToolFixture, OutlinesFollowTheZoomAndHandlesMarkTheSelection)
{
    owner.list = { spotlight (100, 75, 50, 25, true), spotlight (300, 200, 40, 40, false) };
    view.zoom = 2.0f;
    view.offsetX = 10.0f;

    juce::Image canvas (juce::Image::ARGB, 800, 600, true);
    {
        juce::Graphics g (canvas);
        // The picture's edges in view pixels: it starts at the offset 10 and ends at 10 + 400 * 2
        // - 1 = 809, past the canvas's right edge.
        tool.paintOverlay (g, { 10.0f, 0.0f, 809.0f, 599.0f });
    }

    // The selected one's centre (view 210, 150) and top handle (210, 100) carry a
    // white dot; the other's centre (610, 400) has none; its outline passes (690, 400).
    EXPECT_EQ (canvas.getPixelAt (210, 150), juce::Colours::white);
    EXPECT_EQ (canvas.getPixelAt (210, 100), juce::Colours::white);
    // The canvas starts fully transparent, so an alpha of zero means that nothing was painted
    // there, neither a dot nor a fill.
    EXPECT_EQ (canvas.getPixelAt (610, 400).getAlpha(), 0);
    EXPECT_GT (canvas.getPixelAt (690, 400).getAlpha(), 0);
    EXPECT_EQ (canvas.getPixelAt (700, 400).getAlpha(), 0);
}
