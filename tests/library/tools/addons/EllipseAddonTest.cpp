// The detail-ellipse add-on: its panel row and the add, remove and invert buttons, the
// saved 1000 x 1000 frame, geometry mapping and the detail mask.

#include "library/tools/painting/PaintingTestSupport.h"

#include "image/ParallelRows.h"
#include "image/SxPropertySet.h"
#include "library/tools/addons/EllipseAddon.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxImageComponents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

using corvane::test::LibraryHost;
using corvane::test::LibraryHostFixture;
using corvane::test::PaintingFixture;
using corvane::test::solidPicture;
using corvane::test::TestEffectLayer;

namespace
{
// Builds an ellipse in picture pixels from the load template. updateCache comes last, so whatever
// it keeps is worked out from the values set here.
SpotlightEllipse ellipseAt (float x, float y, float rx, float ry, double orientation = 0.0, double softness = 0.0)
{
    auto e = SpotlightEllipse::makeLoadTemplate();
    e.center = { x, y };
    e.radius = { rx, ry };
    e.orientation = orientation;
    e.softness = softness;
    e.updateCache();
    return e;
}

struct EllipseAddonFixture : PaintingFixture
{
    void SetUp() override
    {
        PaintingFixture::SetUp();
        auto effect = std::make_unique<TestEffectLayer>();
        // Built while effect still holds the layer, because the next line moves it into the host.
        // The tool and buttons exist only after createTools.
        addon = new EllipseAddon (effect.get());
        layer = &installOwner (std::move (effect));
        layer->createTools();
    }

    // Finds the button by name in the tool's options panel and triggers it. A missing button ends
    // this helper, but not the test that called it.
    void click (const juce::String& name)
    {
        auto* button = LibraryHost::find<juce::Button> (*addon->ellipseTool->getOptionsPanel(), name);
        ASSERT_NE (button, nullptr) << name;
        host.triggerClick (*button);
    }

    // Draws the add-on's mask into a new image filled with 77, a value that is neither the inside
    // nor the outside level, so untouched pixels can be told from written ones.
    corvane::Retained<SxImageAlphaByte> maskOf (int width, int height)
    {
        corvane::Retained<SxImageAlphaByte> mask (SxImageAlphaByte::create (width, height));
        mask->fill (77);
        addon->drawDetailMask (mask.get());
        return mask;
    }

    EllipseAddon* addon = nullptr;
    TestEffectLayer* layer = nullptr;
};
} // namespace

TEST_F (EllipseAddonFixture, ThePanelRowHoldsTheToolTheLabelsAndTheButtons)
{
    auto* tool = addon->ellipseTool;
    ASSERT_NE (tool, nullptr);
    EXPECT_EQ (tool->getName(), "ellipseTool");
    EXPECT_EQ (tool->getBounds(), juce::Rectangle<int> (115, 0, 50, 27));
    EXPECT_EQ (tool->ellipseCallback, addon);
    EXPECT_EQ (&tool->ellipseCallback->getEllipsesLock(), &layer->getFieldLock()) << "the tool edits under the host's lock";
    EXPECT_EQ (layer->getTools().back(), tool);

    // Listed in the panel's child order, since the loop below compares by index; a reordered
    // widget fails here even if its bounds are right.
    const struct
    {
        const char* name;
        juce::Rectangle<int> bounds;
    } widgets[] = {
        { "Add Detail", { 0, 2, 90, 23 } },
        { "addEllipseTool", { 52, 0, 52, 27 } },
        { "Delete Detail", { 103, 2, 99, 23 } },
        { "removeEllipseTool", { 167, 0, 50, 27 } },
        { "invertEllipseButton", { 220, 5, 65, 20 } },
        { "applyButton", { 412, 6, 75, 18 } },
    };

    auto& panel = *tool->getOptionsPanel();
    ASSERT_EQ (panel.getNumChildComponents(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (panel.getChildComponent (i)->getName(), widgets[i].name);
        EXPECT_EQ (panel.getChildComponent (i)->getBounds(), widgets[i].bounds) << widgets[i].name;
    }

    // The label's name has no colon but its text does.
    EXPECT_EQ (LibraryHost::find<juce::Label> (panel, "Delete Detail")->getText(), "Delete Detail:");
    EXPECT_EQ (addon->addEllipseButton->getTooltip(), "Add a detail tool ellipse or several. Move and resize each ellipse to the area where fine detail or focus is needed.");
    EXPECT_EQ (LibraryHost::find<SxRoundRectangleButton> (panel, "applyButton")->fillColour, corvane::argbBytes (255, 81, 196, 212));

    addon->releaseUI();
    EXPECT_EQ (addon->ellipseTool, nullptr);
    EXPECT_EQ (addon->addEllipseButton, nullptr);
}

TEST_F (EllipseAddonFixture, AddAndRemoveFollowTheToolsLimit)
{
    click ("addEllipseTool");
    auto list = addon->getEllipsesCopy();
    ASSERT_EQ (list.size(), 1u);
    // The picture is 640 by 480: the new ellipse sits at its centre, with a fifth of each side as
    // radius, 640 / 5 = 128 and 480 / 5 = 96.
    EXPECT_EQ (list[0].center.x, 320.0f);
    EXPECT_EQ (list[0].center.y, 240.0f);
    EXPECT_EQ (list[0].radius.x, 128.0f);
    EXPECT_EQ (list[0].radius.y, 96.0f);
    // The default turn may lie anywhere within 0.1 either way, so only its range is checked.
    EXPECT_LE (std::abs (list[0].orientation), 0.1);
    EXPECT_EQ (list[0].softness, 0.4);
    EXPECT_TRUE (list[0].selected);
    EXPECT_TRUE (addon->ellipseTool->isToolActive()) << "the tool is switched on for the new ellipse";
    EXPECT_TRUE (addon->removeEllipseButton->isEnabled());

    // Three more clicks reach the limit of four, which switches the add button off.
    for (int i = 0; i < 3; ++i)
        click ("addEllipseTool");
    EXPECT_EQ (addon->getEllipsesCopy().size(), 4u);
    EXPECT_FALSE (addon->addEllipseButton->isEnabled());
    // Calls the handler directly, past the disabled button, to show that the handler keeps the
    // limit as well.
    addon->controlChanged (addon->addEllipseButton);
    EXPECT_EQ (addon->getEllipsesCopy().size(), 4u) << "nothing beyond the limit";

    click ("removeEllipseTool");
    EXPECT_EQ (addon->getEllipsesCopy().size(), 3u);
    EXPECT_TRUE (addon->addEllipseButton->isEnabled());

    // Removing with force empties the list; the remove button goes off with the last.
    for (int i = 0; i < 3; ++i)
        click ("removeEllipseTool");
    EXPECT_TRUE (addon->getEllipsesCopy().empty());
    EXPECT_FALSE (addon->removeEllipseButton->isEnabled());

    // The touch host places new ellipses unturned.
    host.main().setHostMode (7);
    EXPECT_EQ (addon->makeDefaultEllipse().orientation, 0.0);
    host.main().setHostMode (0);
}

TEST_F (EllipseAddonFixture, InvertTogglesAndAPictureChangeRefreshesTheRemoveButton)
{
    click ("invertEllipseButton");
    EXPECT_TRUE (addon->isInverted());
    click ("invertEllipseButton");
    EXPECT_FALSE (addon->isInverted());

    addon->setEllipses ({ ellipseAt (100, 100, 40, 30) });
    // The button follows the list when the picture changes: one ellipse enables it, an empty list
    // disables it.
    addon->imageChanged (host.main().getWorkingPicture(), false);
    EXPECT_TRUE (addon->removeEllipseButton->isEnabled());
    addon->setEllipses ({});
    addon->imageChanged (host.main().getWorkingPicture(), false);
    EXPECT_FALSE (addon->removeEllipseButton->isEnabled());
}

TEST_F (EllipseAddonFixture, SavingWritesTheFrameWithoutMovingTheEllipses)
{
    SxPropertySet empty;
    addon->saveSettings (empty, {});
    EXPECT_EQ (empty.getAllProperties().size(), 0) << "an empty list writes no key";

    // Sizes that do not divide the frame evenly: rescaling in place would drift.
    const std::vector<SpotlightEllipse> list { ellipseAt (123.457f, 77.31f, 40.03f, 21.7f, 0.3), ellipseAt (401.9f, 333.3f, 9.91f, 60.07f) };
    addon->setEllipses (list);
    SxPropertySet set;
    // Repeated saves would add up any rounding if the live ellipses were scaled to the frame and
    // back; the exact comparisons below allow no drift at all.
    for (int i = 0; i < 20; ++i)
        addon->saveSettings (set, {});

    const auto after = addon->getEllipsesCopy();
    ASSERT_EQ (after.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (after[i].center.x, list[i].center.x);
        EXPECT_EQ (after[i].center.y, list[i].center.y);
        EXPECT_EQ (after[i].radius.x, list[i].radius.x);
        EXPECT_EQ (after[i].radius.y, list[i].radius.y);
    }

    EXPECT_EQ (set.getIntValue ("numberEllipses"), 2);
    // Positions and radii are stored in thousandths of the picture's side: 123.457 of 640 becomes
    // about 192.90, and 60.07 of 480 about 125.15. The first ellipse's keys carry no number and
    // the second's end in 1, so no key ends in 0.
    EXPECT_NEAR (set.getDoubleValue ("ellipseXValue"), 123.457 * 1000.0 / 640.0, 1.0e-3);
    EXPECT_NEAR (set.getDoubleValue ("ellipseRadiusYValue1"), 60.07 * 1000.0 / 480.0, 1.0e-3);
    EXPECT_NEAR (set.getDoubleValue ("mOrientation"), 0.3, 1.0e-6);
    EXPECT_FALSE (set.containsKey ("ellipseXValue0"));
}

TEST_F (EllipseAddonFixture, LoadingSkipsWhatCannotBeDrawnAndCapsTheCount)
{
    const auto inf = std::numeric_limits<float>::infinity();
    // Each row is one saved ellipse, and kept says whether loading should accept it. A radius that
    // is not a number, is nearly zero or is negative drops the ellipse; an infinite centre does
    // not. Three of the six rows remain.
    const struct
    {
        float x, radiusX;
        bool kept;
    } cases[] = {
        { 500.0f, 100.0f, true },
        { inf, 100.0f, true }, // the centre reads as 0
        { 500.0f, std::numeric_limits<float>::quiet_NaN(), false },
        { 500.0f, 1.0e-9f, false },
        { 500.0f, -5.0f, false },
        { 500.0f, 100.0f, true },
    };

    SxPropertySet set;
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        // Follows the key scheme used by saving: nothing for the first ellipse, its index for the
        // others.
        const juce::String suffix = i == 0 ? juce::String() : juce::String (i);
        set.setFloat ("ellipseXValue" + suffix, cases[i].x);
        set.setFloat ("ellipseYValue" + suffix, 500.0f);
        set.setFloat ("ellipseRadiusXValue" + suffix, cases[i].radiusX);
        set.setFloat ("ellipseRadiusYValue" + suffix, 100.0f);
        set.setFloat ("mOrientation" + suffix, 0.25f);
    }
    set.setInt ("numberEllipses", (int) std::size (cases));

    addon->loadSettings (set, {});
    auto list = addon->getEllipsesCopy();
    ASSERT_EQ (list.size(), 3u);
    // The frame value 500 is half of 1000, hence half of 640. The kept ellipses stay in order, so
    // list[1] is the row with the infinite centre.
    EXPECT_FLOAT_EQ (list[0].center.x, 320.0f);
    EXPECT_EQ (list[1].center.x, 0.0f);
    // Loaded ellipses arrive unselected, unlike those added with the button.
    EXPECT_FALSE (list[2].selected);

    // A huge count reads only what is there, and no more than 64.
    set.setInt ("numberEllipses", 2000000000);
    addon->loadSettings (set, {});
    EXPECT_EQ (addon->getEllipsesCopy().size(), 3u);
    // Indices 7 to 79 get radii only, and index 6 has no keys at all. Loading stops after index
    // 63, so 64 - 7 = 57 of them count, and with the three from the table that makes 60.
    for (int i = 7; i < 80; ++i)
    {
        set.setFloat ("ellipseRadiusXValue" + juce::String (i), 10.0f);
        set.setFloat ("ellipseRadiusYValue" + juce::String (i), 10.0f);
    }
    addon->loadSettings (set, {});
    EXPECT_EQ (addon->getEllipsesCopy().size(), 3u + (64u - 7u));

    // The first ellipse is dropped when a radius is 0; a set without keys empties the list.
    set.setFloat ("ellipseRadiusYValue", 0.0f);
    // A count of 1 keeps the other entries, still in the set, from being read.
    set.setInt ("numberEllipses", 1);
    addon->loadSettings (set, {});
    EXPECT_TRUE (addon->getEllipsesCopy().empty());
    // The list is filled first, so its being empty afterwards is the work of the load.
    addon->setEllipses ({ ellipseAt (1, 1, 5, 5) });
    addon->loadSettings (SxPropertySet(), {});
    EXPECT_TRUE (addon->getEllipsesCopy().empty());
}

TEST_F (EllipseAddonFixture, EllipsesSavedOnOnePictureLoadOnAnotherInTheirFrame)
{
    // The box is set before the picture is opened, and its far corner is the last pixel: 1999 and
    // 999 for a picture of 2000 by 1000.
    host.main().workingPictureBox = { 0.0f, 0.0f, 1999.0f, 999.0f };
    ASSERT_TRUE (host.openPicture (2000, 1000));
    ASSERT_EQ (host.main().getWorkingPicture()->getWidth(), 2000);
    addon->setEllipses ({ ellipseAt (1000, 500, 200, 100, 0.5, 0.4), ellipseAt (400, 200, 80, 60), ellipseAt (1600, 800, 100, 150, -1.0) });
    SxPropertySet set;
    addon->saveSettings (set, {});

    host.main().workingPictureBox = { 0.0f, 0.0f, 999.0f, 499.0f };
    ASSERT_TRUE (host.openPicture (1000, 500));
    ASSERT_EQ (host.main().getWorkingPicture()->getWidth(), 1000);
    addon->loadSettings (set, {});

    const auto list = addon->getEllipsesCopy();
    ASSERT_EQ (list.size(), 3u);
    // The second picture is half as large on both axes, so every value is half of what was saved.
    // A centre x of 1000 in 2000 is stored as 500 and read back as 500 in 1000.
    const float expected[3][4] = { { 500, 250, 100, 50 }, { 200, 100, 40, 30 }, { 800, 400, 50, 75 } };
    const double orientations[3] = { 0.5, 0.0, -1.0 };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (list[i].center.x, expected[i][0], 1.0e-3f);
        EXPECT_NEAR (list[i].center.y, expected[i][1], 1.0e-3f);
        EXPECT_NEAR (list[i].radius.x, expected[i][2], 1.0e-3f);
        EXPECT_NEAR (list[i].radius.y, expected[i][3], 1.0e-3f);
        EXPECT_NEAR (list[i].orientation, orientations[i], 1.0e-6);
        // Softness does not survive the round trip: the first ellipse was saved with 0.4 and comes
        // back with 0.
        EXPECT_EQ (list[i].softness, 0.0);
    }
}

TEST_F (EllipseAddonFixture, GeometryMappingStretchesAndComesBack)
{
    addon->setEllipses ({ ellipseAt (100, 200, 50, 40) });
    // The axes scale differently, x by 2 and y by one half, so the radii 50 and 40 become 100 and
    // 20 and swapped axes would show.
    const auto from = solidPicture (640, 480, {}), to = solidPicture (1280, 240, {});
    addon->mapGeometry (from.get(), to.get());
    auto e = addon->getEllipsesCopy().front();
    EXPECT_EQ (e.center.x, 200.0f);
    EXPECT_EQ (e.center.y, 100.0f);
    EXPECT_EQ (e.radius.x, 100.0f);
    EXPECT_EQ (e.radius.y, 20.0f);
    // Takes the pictures in the same order as mapGeometry and undoes it. Factors of 2 and one half
    // are exact in floating point, so equality can be tested.
    addon->unmapGeometry (from.get(), to.get());
    e = addon->getEllipsesCopy().front();
    EXPECT_EQ (e.center.x, 100.0f);
    EXPECT_EQ (e.center.y, 200.0f);
    EXPECT_EQ (e.radius.x, 50.0f);
    EXPECT_EQ (e.radius.y, 40.0f);
}

TEST_F (EllipseAddonFixture, TheDetailMaskIsZeroInsideTheEllipsesAndTheirUnionAndWiderThanThey)
{
    auto untouched = maskOf (200, 100);
    EXPECT_EQ (untouched->getValue (50, 50), 77) << "no ellipses, nothing written";

    addon->setEllipses ({ ellipseAt (50, 50, 20, 20) });
    // The mask is smaller than the working picture, yet the ellipse lands at (50, 50): its
    // coordinates are used as mask pixels, unscaled.
    auto one = maskOf (200, 100);
    EXPECT_LE (one->getValue (50, 50), 2);
    EXPECT_GE (one->getValue (150, 50), 253);
    // The stored rim lies inside the mask's ellipse, drawn 1.2 times larger.
    EXPECT_LT (one->getValue (70, 50), 245);
    // The drawn radius is 20 * 1.2 = 24, which puts the rim at x 74; x 70 is still within it and x
    // 75 just beyond.
    EXPECT_GE (one->getValue (75, 50), 253);

    // The first ellipse, once enlarged, ends at x 64. The second reaches no more than 25 * 1.2 =
    // 30 pixels from its centre at 150, so x 95 lies between them and must count as outside.
    addon->setEllipses ({ ellipseAt (40, 50, 20, 20), ellipseAt (150, 50, 15, 25, 0.4) });
    for (const bool inverted : { false, true })
    {
        addon->setInverted (inverted);
        auto two = maskOf (200, 100);
        // Inverting swaps the two levels, and the same four points are checked each way with a
        // tolerance of 2.
        const int inside = inverted ? 255 : 0, outside = inverted ? 0 : 255;
        for (const auto& [x, y, expected] : { std::tuple { 40, 50, inside }, { 150, 50, inside }, { 95, 50, outside }, { 199, 0, outside } })
            EXPECT_LE (std::abs (two->getValue (x, y) - expected), 2) << x << ", " << y << (inverted ? " inverted" : "");
    }
}

TEST_F (EllipseAddonFixture, TheThreadedMaskMatchesTheOneThreadMaskWithinTheDither)
{
    addon->setEllipses ({ ellipseAt (300, 200, 120, 80, 0.3, 0.4), ellipseAt (500, 300, 60, 90, -0.2, 0.4), ellipseAt (100, 400, 70, 40, 1.0, 0.4), ellipseAt (600, 50, 50, 50, 0.0, 0.4) });
    const auto threaded = maskOf (640, 480);
    corvane::Retained<SxImageAlphaByte> single;
    {
        // The guard lasts until the closing brace, so only the second mask is drawn on one thread;
        // the first must be made before it.
        const corvane::ScopedSingleThreadRows oneThread;
        single = maskOf (640, 480);
    }

    // Only the largest difference is kept, so a failure reports one number instead of one line for
    // each bad pixel.
    int worst = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            worst = std::max (worst, std::abs (threaded->getValue (x, y) - single->getValue (x, y)));
    EXPECT_LE (worst, 3);
}

TEST_F (EllipseAddonFixture, TheRenderMakesTheMaskAtTheInputSizeAndReusesIt)
{
    addon->setEllipses ({ ellipseAt (320, 240, 50, 50) });
    layer->invalidate();
    ASSERT_TRUE (host.renderNow());
    // The pointer is kept to show later that a second render at the same size draws into the same
    // buffer.
    const auto* mask = addon->getDetailMask();
    ASSERT_NE (mask, nullptr);
    EXPECT_EQ (mask->getWidth(), 640);
    EXPECT_EQ (mask->getHeight(), 480);
    EXPECT_LE (mask->getValue (320, 240), 2);

    addon->setEllipses ({});
    ASSERT_TRUE (host.renderNow());
    EXPECT_EQ (addon->getDetailMask(), mask) << "the same size reuses the buffer";
    // drawDetailMask writes nothing for an empty list, so the render itself has to clear the
    // reused buffer, or the last ellipse's mask would remain in it.
    EXPECT_EQ (mask->getValue (320, 240), 0) << "an empty list leaves a clear mask";

    addon->renderEnabled = false;
    addon->setEllipses ({ ellipseAt (320, 240, 50, 50) });
    ASSERT_TRUE (host.renderNow());
    // The corner lies well outside the ellipse and would be near 255 if the mask had been drawn; 0
    // shows that the disabled add-on left it clear.
    EXPECT_EQ (mask->getValue (0, 0), 0);
}

//==============================================================================
namespace
{
// Based on the plain host fixture, where no picture is open, as the test checks before it relies
// on that.
struct NoPictureEllipseAddon : LibraryHostFixture
{
};
} // namespace

TEST_F (NoPictureEllipseAddon, WithoutAPictureTheFrameIsTheIdentityAndAddAddsNothing)
{
    auto effect = std::make_unique<TestEffectLayer>();
    auto* addon = new EllipseAddon (effect.get());
    auto& layer = host.installEffectLayer (std::move (effect));
    layer.createTools();
    ASSERT_EQ (host.main().getWorkingPicture(), nullptr);

    // Calls the handler directly; with no picture to take a centre and radius from, the list must
    // stay empty.
    addon->controlChanged (addon->addEllipseButton);
    EXPECT_TRUE (addon->getEllipsesCopy().empty());

    addon->setEllipses ({ ellipseAt (100, 200, 30, 40) });
    SxPropertySet set;
    addon->saveSettings (set, {});
    // With no picture size to divide by, saving writes pixel values as they are: 200 is stored as
    // 200, and the radius of 40 also loads back unchanged.
    EXPECT_FLOAT_EQ ((float) set.getDoubleValue ("ellipseYValue"), 200.0f);
    addon->loadSettings (set, {});
    ASSERT_EQ (addon->getEllipsesCopy().size(), 1u);
    EXPECT_FLOAT_EQ (addon->getEllipsesCopy()[0].radius.y, 40.0f);
}
