// The crease tool on the document view: drawing, grabbing and moving creases, the
// delete, duplicate and edit buttons, hiding, and the editor call-out; and the crease
// style record's saved form.

#include "PaintingTestSupport.h"
#include "image/SxPropertySet.h"
#include "library/panels/SegmentController.h"
#include "library/panels/SxSliderRowVariants.h"
#include "library/tools/painting/SxCreaseTool.h"
#include "widgets/SxLayoutComponent.h"
#include "widgets/SxSliderRows.h"

#include <gtest/gtest.h>

#include <limits>

using namespace corvane::test;

namespace
{
// The tool edits these two vectors in place through the pointers it gets here. A crease is one
// index into both: its line in segments, its look in styles. Anything that adds or removes an
// entry in one must do the same in the other.
struct CreaseOwner : TestEffectLayer,
                     SxCreaseToolCallback
{
    std::vector<SxSegment>* getCreaseSegments() override { return &segments; }
    std::vector<SxCreaseData>* getCreaseData() override { return &styles; }
    SxCreaseData makeDefaultCreaseData() override
    {
        SxCreaseData d;
        // Seeds count up from 100, so a test can tell a style made here from a default one and see
        // in which order they were made.
        d.mSeed = nextSeed++;
        return d;
    }
    void creaseChanged (int index) override { record ("creaseChanged", index); }
    void creaseSelected (int index) override { record ("creaseSelected", index); }
    std::mutex* getCreaseLock() override { return &getFieldLock(); }

    std::vector<SxSegment> segments;
    std::vector<SxCreaseData> styles;
    int nextSeed = 100;
};

// Runs the tool on a real document view at the zoom given as the test parameter. Two horizontal
// creases are in place, crease 0 from (100, 100) to (300, 100) and crease 1 from (200, 250) to
// (400, 250), with crease 0 selected.
struct CreaseTool : LibraryHostFixture,
                    ::testing::WithParamInterface<float>
{
    void SetUp() override
    {
        LibraryHostFixture::SetUp();
        ASSERT_TRUE (host.openGradientPicture());
        owner = &host.installEffectLayer (std::make_unique<CreaseOwner>());
        owner->segments = { SxSegment ({ 100, 100 }, { 300, 100 }), SxSegment ({ 200, 250 }, { 400, 250 }) };
        owner->styles.resize (2);
        // The odd depth marks the second crease's style, so later tests can follow it through
        // copies, deletions and the editor.
        owner->styles[1].mDepth = 0.9f;
        for (auto& s : owner->segments)
            s.updateCache();

        tool = std::make_unique<SxCreaseTool> ("creaseTool", juce::Image(), juce::Image(), juce::Image(), owner);
        host.activate (*tool);
        zoom = GetParam();
        host.setZoom (zoom, { 10.0f, 5.0f });
        // Activation itself reports a selection; clearing the log here lets the tests count from
        // zero.
        owner->clearCalls();
    }

    // The fixture owns the tool, and its own members are destroyed before those of its base.
    // Deactivating here lets the host drop the tool while it still exists.
    void TearDown() override { host.main().activateTool (nullptr); }

    // Turns picture coordinates into view coordinates: picture times zoom plus the offset (10, 5).
    // At zoom 2 the point (100, 100) becomes (210, 205).
    juce::Point<float> view (float x, float y) const
    {
        const auto v = host.document().imagePointToView ({ x, y });
        return { v.x, v.y };
    }

    // Button rectangles are already in view pixels, so this result goes straight to click or press
    // without passing through view.
    static juce::Point<float> centreOf (const SxDirtyRect& r) { return { (r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f }; }

    void click (juce::Point<float> at)
    {
        host.press (at.x, at.y);
        host.release (at.x, at.y);
    }

    // Passes through the halfway point, so the tool gets two moves before the release, as in a
    // real drag.
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        host.press (from.x, from.y);
        host.drag ((from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f);
        host.drag (to.x, to.y);
        host.release (to.x, to.y);
    }

    void expectParallel() const { EXPECT_EQ (owner->segments.size(), owner->styles.size()); }

    CreaseOwner* owner = nullptr;
    std::unique_ptr<SxCreaseTool> tool;
    float zoom = 1.0f;
};

// Each TEST_P below runs once per zoom. Sizes fixed in view pixels and sizes fixed in picture
// pixels agree at zoom 1, so the other two zooms are what tell them apart.
INSTANTIATE_TEST_SUITE_P (Zooms, CreaseTool, ::testing::Values (0.5f, 1.0f, 2.0f));
} // namespace

TEST_P (CreaseTool, ActivationShowsTheCreasesAndSelectsTheFirst)
{
    EXPECT_EQ (tool->selectedIndex, 0);
    // Hidden by hand first, so that the check after reactivation proves that activating clears the
    // flag.
    tool->handlesHidden = true;
    host.main().activateTool (nullptr);
    host.activate (*tool);
    EXPECT_FALSE (tool->handlesHidden);
    ASSERT_EQ (owner->countCalls ("creaseSelected"), 1);
    EXPECT_EQ (owner->getCalls ("creaseSelected")[0].args[0], "0");
}

TEST_P (CreaseTool, EndsAreGrabbedWithinTwentyFiveViewPixels)
{
    // 25 view pixels are 25 / zoom picture pixels: 12.5 at zoom 2, 50 at zoom 0.5.
    const float reach = 25.0f / zoom;
    // 0.9 of the reach is 22.5 view pixels at any zoom; at zoom 2 that is 11.25 picture pixels, a
    // press at x = 88.75. The part is read while the button is down, before the release can change
    // anything.
    host.press (view (100.0f - reach * 0.9f, 100.0f).x, view (0, 100).y);
    EXPECT_EQ (tool->hitPart, SxCreaseTool::firstEnd);
    host.release (view (100.0f - reach * 0.9f, 100.0f).x, view (0, 100).y);

    // Just past the reach, left of the end and off the line, nothing is hit.
    host.press (view (100.0f - reach * 1.1f, 100.0f).x, view (0, 100).y);
    EXPECT_EQ (tool->hitPart, SxCreaseTool::nothing);
    host.release (view (100.0f - reach * 1.1f, 100.0f).x, view (0, 100).y);
}

TEST_P (CreaseTool, ANewCreaseNeedsMoreThanTenPicturePixelsAndKeepsTheListsParallel)
{
    // 8 picture pixels on empty picture: no crease, and the release hides everything.
    const auto from = view (450, 400);
    // The drag is measured in picture pixels: these 8 are 16 view pixels at zoom 2 and 4 at zoom
    // 0.5, and none of them makes a crease.
    drag (from, view (458, 400));
    EXPECT_EQ (owner->segments.size(), 2u);
    EXPECT_TRUE (tool->handlesHidden);
    click (from);
    ASSERT_FALSE (tool->handlesHidden) << "a second click shows them again";

    // 12 picture pixels (a whole number of view pixels at every zoom tried).
    drag (from, view (462, 400));
    // The new crease goes to the end of the list, takes its style from makeDefaultCreaseData,
    // becomes the selection and is reported once with its index, 2.
    ASSERT_EQ (owner->segments.size(), 3u);
    expectParallel();
    EXPECT_EQ (owner->styles[2].mSeed, 100) << "the owner's default style";
    EXPECT_FLOAT_EQ (owner->segments[2].mPt1.x, 450.0f);
    EXPECT_NEAR (owner->segments[2].mPt2.x, 462.0f, 0.02f);
    EXPECT_EQ (tool->selectedIndex, 2);
    ASSERT_EQ (owner->countCalls ("creaseChanged"), 1);
    EXPECT_EQ (owner->getCalls ("creaseChanged")[0].args[0], "2");

    tool->addCrease (SxSegment ({ 10, 10 }, { 50, 50 }));
    expectParallel();
    EXPECT_EQ (owner->styles.back().mSeed, 101);
    EXPECT_EQ (tool->selectedIndex, 3);
    // The second report is the one from addCrease, with index 3, the place of the crease just
    // appended.
    ASSERT_EQ (owner->countCalls ("creaseSelected"), 2);
    EXPECT_EQ (owner->getCalls ("creaseSelected")[1].args[0], "3");

    // Without an owner the segment comes alone and the lists part.
    tool->callback = nullptr;
    // The tool still reaches the segment list with no callback set, so the line is added and
    // selected. Nobody is there to supply a style or hear about the selection, so the style count
    // stays at 4 and the report count at 2.
    tool->addCrease (SxSegment ({ 20, 20 }, { 60, 60 }));
    ASSERT_EQ (owner->segments.size(), 5u);
    EXPECT_EQ (owner->styles.size(), 4u);
    EXPECT_FLOAT_EQ (owner->segments[4].mPt2.x, 60.0f);
    EXPECT_EQ (tool->selectedIndex, 4);
    EXPECT_EQ (owner->countCalls ("creaseSelected"), 2);
}

TEST_P (CreaseTool, AClickOnTheLineChangesNothingAndAMoveOfFivePixelsIsReported)
{
    click (view (200, 100));
    EXPECT_EQ (owner->countCalls ("creaseChanged"), 0);
    EXPECT_FLOAT_EQ (owner->segments[0].mPt1.y, 100.0f);

    // Moves of 4 and then 6 picture pixels (whole view pixels at every zoom tried).
    for (const float by : { 4.0f, 6.0f })
    {
        // Read again on each pass, because the previous move shifted the crease: 100 becomes 104,
        // then 110.
        const float y = owner->segments[0].mPt1.y;
        host.press (view (200, y).x, view (200, y).y);
        host.drag (view (200, y + 2).x, view (200, y + 2).y);
        host.drag (view (200, y + by).x, view (200, y + by).y);
        host.release (view (200, y + by).x, view (200, y + by).y);
        // Both ends are checked, since a grab of one end would move that end alone. The small move
        // is applied as well; what it lacks is the report.
        EXPECT_NEAR (owner->segments[0].mPt1.y, y + by, 0.02f);
        EXPECT_NEAR (owner->segments[0].mPt2.y, y + by, 0.02f) << "the whole crease moved";
    }
    EXPECT_EQ (owner->countCalls ("creaseChanged"), 1) << "only the move of 6 is reported";
}

TEST_P (CreaseTool, TheLaterOfTwoCreasesUnderThePointerWins)
{
    // A vertical line at x = 250 that crosses crease 1 at (250, 250), giving the click two
    // candidates. Its style is added next to keep the lists in step.
    owner->segments.push_back (SxSegment ({ 250, 150 }, { 250, 350 }));
    owner->styles.emplace_back();
    // With nothing selected, the outcome depends on list order and not on an earlier selection.
    tool->setSelectedCrease (-1);
    owner->clearCalls();

    click (view (250, 250)); // on creases 1 and 2
    EXPECT_EQ (tool->selectedIndex, 2);
    ASSERT_EQ (owner->countCalls ("creaseSelected"), 1);
    EXPECT_EQ (owner->getCalls ("creaseSelected")[0].args[0], "2");
    EXPECT_FALSE (tool->handlesHidden) << "selecting is no click on empty picture";
}

TEST_P (CreaseTool, DuplicateAndDeleteWorkOnTheSelectedCreaseAndItsStyle)
{
    tool->setSelectedCrease (1);
    owner->clearCalls();
    click (centreOf (tool->getButtonRect (SxCreaseTool::duplicateButton)));
    ASSERT_EQ (owner->segments.size(), 3u);
    expectParallel();
    // The copy sits 50 picture pixels right and down of its source, at every zoom: (200, 250)
    // becomes (250, 300), and the far end goes from x = 400 to 450.
    EXPECT_FLOAT_EQ (owner->segments[2].mPt1.x, 250.0f);
    EXPECT_FLOAT_EQ (owner->segments[2].mPt1.y, 300.0f);
    EXPECT_NEAR (owner->segments[2].mPt2.x, 450.0f, 0.02f);
    EXPECT_FLOAT_EQ (owner->styles[2].mDepth, 0.9f);
    EXPECT_EQ (tool->selectedIndex, 2);
    EXPECT_EQ (owner->countCalls ("creaseChanged"), 1);

    // The copy is selected; delete it, and the last one left becomes the selection.
    tool->setSelectedCrease (0);
    click (centreOf (tool->getButtonRect (SxCreaseTool::deleteButton)));
    ASSERT_EQ (owner->segments.size(), 2u);
    expectParallel();
    // With crease 0 gone, the old crease 1 moves down to index 0 and brings its depth of 0.9
    // along. Its copy moves to index 1, the last place, and is selected.
    EXPECT_FLOAT_EQ (owner->styles[0].mDepth, 0.9f);
    EXPECT_EQ (tool->selectedIndex, 1);

    // Without the edit button the delete button takes its place.
    tool->showEditButton = false;
    // The rectangle is worked out on request, so it follows the flag at once and has to be fetched
    // again after the change.
    const auto withoutEdit = tool->getButtonRect (SxCreaseTool::deleteButton);
    EXPECT_FLOAT_EQ (withoutEdit.left, tool->getButtonRect (SxCreaseTool::editButton).left);
    click (centreOf (withoutEdit));
    EXPECT_EQ (owner->segments.size(), 1u);
    expectParallel();
}

TEST_P (CreaseTool, HiddenCreasesAreNotDrawnAndHitNothing)
{
    const auto on = view (150, 100);
    const auto picture = LibraryHost::gradientColourAt (150, 100);
    // Shows first that the crease is visible here, differing from the plain gradient by more than
    // 12. Otherwise the comparison after hiding would prove nothing.
    EXPECT_FALSE (isNear (host.viewPixel ((int) on.x, (int) on.y), picture, 12));

    click (view (500, 420));
    ASSERT_TRUE (tool->handlesHidden);
    EXPECT_TRUE (isNear (host.viewPixel ((int) on.x, (int) on.y), picture, 3));

    // The end of the selected crease is not grabbed while hidden.
    drag (view (300, 100), view (320, 130));
    EXPECT_FLOAT_EQ (owner->segments[0].mPt2.x, 300.0f);
    EXPECT_FALSE (tool->handlesHidden) << "that release was a click on nothing";
}

TEST_P (CreaseTool, APinchEndsWithTheGestureStateClearedAndTheButtonsShowAgain)
{
    // The pinch starts on empty picture, where a plain click would hide the creases and a long
    // enough drag would draw one. The checks below rule out both.
    pinchOverLineTool (host, *tool, view (450, 400));
    EXPECT_FALSE (tool->handlesHidden) << "a pinch is no click on empty picture";
    EXPECT_EQ (owner->segments.size(), 2u);
    expectParallel();
}

TEST_P (CreaseTool, WithoutActionButtonsTheirPlacesGrabTheCreaseOrNothing)
{
    tool->hideActionButtons = true;
    // The duplicate box lies 12 view pixels above the line: it now grabs the crease.
    const auto duplicate = centreOf (tool->getButtonRect (SxCreaseTool::duplicateButton));
    // getButtonRect still answers while the buttons are hidden, which lets the test press where
    // they would be. A press there falls through to the line: 12 view pixels above it is near
    // enough to grab, 28 is not.
    host.press (duplicate.x, duplicate.y);
    EXPECT_EQ (tool->hitPart, SxCreaseTool::wholeLine);
    host.release (duplicate.x, duplicate.y);
    EXPECT_EQ (owner->segments.size(), 2u) << "no copy";

    // The delete box, 28 view pixels above the middle, is out of the line's reach.
    const auto remove = centreOf (tool->getButtonRect (SxCreaseTool::deleteButton));
    host.press (remove.x, remove.y);
    EXPECT_EQ (tool->hitPart, SxCreaseTool::nothing);
    host.release (remove.x, remove.y);
    EXPECT_EQ (owner->segments.size(), 2u);
    EXPECT_TRUE (tool->handlesHidden) << "a click on nothing";
}

TEST_P (CreaseTool, TheEditButtonOpensTheEditorBoundToTheCreasesStyle)
{
    // Crease 0 is selected from activation, so the editor is bound to styles[0].
    click (centreOf (tool->getButtonRect (SxCreaseTool::editButton)));
    auto* box = tool->getEditorCallOut();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "SegmentEditCalloutBox");
    EXPECT_EQ (box->getParentComponent(), &host.main());
    EXPECT_FLOAT_EQ (box->getTransform().mat00, 0.75f);
    ASSERT_FALSE (host.main().entered.empty());
    EXPECT_EQ (host.main().entered.back().component, box);
    ASSERT_NE (tool->getEditorContent(), nullptr);
    EXPECT_EQ (tool->getEditorContent()->getWidth(), 250);
    EXPECT_EQ (tool->getEditorControls().size(), 5u);

    // Controls are found by component name, which need not match the caption: this one reads
    // "Crease Style". Renaming a component breaks the lookup.
    auto* style = LibraryHost::find<SxLabelSegmentController> (*box, "bulbStyleSegment");
    auto* direction = LibraryHost::find<SxLabelSegmentController> (*box, "foldDirection");
    ASSERT_NE (style, nullptr);
    ASSERT_NE (direction, nullptr);
    EXPECT_EQ (style->label->getText(), "Crease Style");
    EXPECT_EQ (style->getSegmentsAsString(), "Crease,Fold");
    EXPECT_EQ (direction->getSegmentsAsString(), "Down,Up");
    // A default style has type 1, so the second segment, Fold, is the one shown.
    EXPECT_EQ (style->lastIndex, 1) << "the row shows the style";

    const struct
    {
        const char* name;
        const char* caption;
        // A pointer to member lets one loop check that each slider writes its own field.
        float SxCreaseData::*field;
    } rows[] = { { "depthSlider", "Depth", &SxCreaseData::mDepth }, { "crinkleSlider", "Crinkle", &SxCreaseData::mUneven }, { "widthSlider", "Width", &SxCreaseData::mWidth } };

    for (const auto& row : rows)
    {
        auto* slider = LibraryHost::find<SxLabelSlider> (*box, row.name);
        ASSERT_NE (slider, nullptr) << row.name;
        EXPECT_EQ (slider->label->getText(), row.caption);
        owner->clearCalls();
        // With sendNotificationSync JUCE calls the listeners before setValue returns, so the style
        // and the report can be checked on the next lines.
        slider->slider->setValue (0.33, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (owner->styles[0].*row.field, 0.33f) << row.name;
        EXPECT_EQ (owner->countCalls ("creaseChanged"), 1) << row.name;
    }

    owner->clearCalls();
    style->segmentChanged (0, style->controller);
    EXPECT_EQ (owner->styles[0].mCreaseType, 0);
    EXPECT_EQ (owner->countCalls ("creaseChanged"), 1);

    // The box closes through the message loop; the tool lets go of the editor.
    juce::Component::SafePointer<SxCallOutBox> open (box);
    juce::MessageManager::callAsync ([open]
                                     { if (open != nullptr) open->dismiss(); });
    ASSERT_TRUE (LibraryHost::settle());
    EXPECT_EQ (tool->getEditorCallOut(), nullptr);
    EXPECT_EQ (tool->getEditorContent(), nullptr);
    EXPECT_TRUE (tool->getEditorControls().empty());
    // The one report left is from the style change above; the log is not cleared in between.
    EXPECT_EQ (owner->countCalls ("creaseChanged"), 1) << "closing changes nothing";
}

TEST_P (CreaseTool, AShortEditorPanelPutsTheControlsInTwoRows)
{
    auto* panel = new SxLayoutComponent (false, false);
    // At this height the three sliders share one row control and the segments get a second row, so
    // three controls are built where the call-out had five.
    panel->setSize (300, 100);
    tool->setEditorContent (panel);
    tool->buildEditorControls (1);
    ASSERT_EQ (tool->getEditorControls().size(), 3u);

    auto* sliders = LibraryHost::find<SxLabelThreeSliders> (*panel, "outlineSmoothingStrengthAndWidthSlider");
    ASSERT_NE (sliders, nullptr);
    EXPECT_FLOAT_EQ ((float) sliders->firstSlider->getValue(), 0.9f) << "bound to the second crease's depth";
    // The three sliders keep the order depth, crinkle, width, so the third writes mWidth of crease
    // 1.
    sliders->thirdSlider->setValue (0.6, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (owner->styles[1].mWidth, 0.6f);
    EXPECT_EQ (owner->countCalls ("creaseChanged"), 1);

    auto* style = LibraryHost::find<SxLabelSegmentController> (*panel, "bulbStyleSegment");
    ASSERT_NE (style, nullptr);
    EXPECT_EQ (style->getHeight(), 33);
    EXPECT_TRUE (style->label->getText().isEmpty());

    // An index outside the list builds nothing.
    tool->buildEditorControls (7);
    // Index 7 is past the two creases. The call leaves the three controls already built in place.
    EXPECT_EQ (tool->getEditorControls().size(), 3u);
    tool->setEditorContent (nullptr);
}

//==============================================================================
TEST (CreaseData, RoundTripsItsEightValuesAndLeavesItselfWithoutTheKey)
{
    SxCreaseData data;
    // Type 0 and depth 0.75 differ from the defaults of 1 and 0.5, so a load that did nothing
    // would be caught.
    data.mCreaseType = 0;
    data.mDepth = 0.75f;
    data.mWidth = 0.125f;
    data.mWayup = 1;
    data.mFrequency = 33.0f;
    data.mSeed = 77;
    data.mUneven = 0.5f;
    data.mBumps = 0.25f;

    SxPropertySet set;
    data.save (set, "crease0");

    SxCreaseData loaded;
    loaded.load (set, "crease0");
    EXPECT_EQ (loaded.mCreaseType, 0);
    EXPECT_FLOAT_EQ (loaded.mDepth, 0.75f);
    EXPECT_FLOAT_EQ (loaded.mWidth, 0.125f);
    EXPECT_EQ (loaded.mWayup, 1);
    EXPECT_FLOAT_EQ (loaded.mFrequency, 33.0f);
    EXPECT_EQ (loaded.mSeed, 77);
    EXPECT_FLOAT_EQ (loaded.mUneven, 0.5f);
    EXPECT_FLOAT_EQ (loaded.mBumps, 0.25f);

    // The nested set holds ints for the type, way up and seed.
    auto xml = set.getXmlValue ("crease0");
    ASSERT_NE (xml, nullptr);
    SxPropertySet nested;
    nested.fromXml (xml.get());
    // "77" passes; a float's "77.0" would fail on the point.
    EXPECT_TRUE (nested.getValue ("mSeed").containsOnly ("0123456789"));

    SxCreaseData untouched;
    // A missing key leaves the record as constructed, so the defaults survive: type 1 and depth
    // 0.5.
    untouched.load (set, "otherKey");
    EXPECT_EQ (untouched.mCreaseType, 1);
    EXPECT_FLOAT_EQ (untouched.mDepth, 0.5f);
}

TEST (CreaseData, MissingAndBrokenValuesReadAsZero)
{
    SxPropertySet nested;
    nested.setFloat ("mDepth", std::numeric_limits<float>::infinity());
    nested.setValue ("mWidth", "nan");
    nested.setFloat ("mBumps", 0.4f);
    SxPropertySet set;
    // The temporary from toXml lives until the end of this statement, so the raw pointer stays
    // valid for the call.
    set.setValue ("crease", nested.toXml().get());

    SxCreaseData data;
    data.load (set, "crease");
    // The key exists but the type inside it does not, so it reads as 0 and not as the default 1.
    // Infinity and "nan" also become 0, while the good mBumps beside them is kept.
    EXPECT_EQ (data.mCreaseType, 0);
    EXPECT_EQ (data.mDepth, 0.0f);
    EXPECT_EQ (data.mWidth, 0.0f);
    EXPECT_EQ (data.mFrequency, 0.0f);
    EXPECT_EQ (data.mSeed, 0);
    EXPECT_FLOAT_EQ (data.mBumps, 0.4f);
}
