// The light tool on the document view: markers where the lights point, dragging them,
// the delete, duplicate and edit buttons, the reset button and the editor.

#include "../../host/LibraryTestHost.h"
#include "image/SxResourceCatalog.h"
#include "library/tools/painting/SxLightTool.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxLayoutComponent.h"
#include "widgets/SxSliderRows.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane::test;

namespace
{
// Needed only to turn the radians of std::acos into an elevation, where 1 stands for a quarter
// turn.
constexpr double pi = 3.14159265358979323846;

// Plays two parts at once: the effect layer in the host and the callback of the tool. The vectors
// keep plain pointers in the order of the notices, and an entry stays behind when its light is
// deleted, so the tests compare entries by address and do not look inside them.
struct LightOwner : TestEffectLayer,
                    SxLightToolCallback
{
    void lightChanged (SxLight* light) override
    {
        changed.push_back (light);
        record ("lightChanged");
    }

    void lightSelected (SxLight* light) override { selected.push_back (light); }

    SxShading shading;
    std::vector<SxLight*> changed, selected;
};

// Compares channel by channel and ignores alpha. The channels are unsigned bytes, but they widen
// to int before the subtraction, so 10 - 30 gives -20 and std::abs works on it.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// The parameter is the zoom of the document view, so each TEST_P below runs once for each of the
// zooms listed at the instantiation.
struct LightTool : LibraryHostFixture,
                   ::testing::WithParamInterface<float>
{
    // The order matters: the owner must exist before the tool, which is given pointers to it and
    // to its shading, and forget() comes last because activation itself reports the selected
    // light.
    void SetUp() override
    {
        LibraryHostFixture::SetUp();
        ASSERT_TRUE (host.openGradientPicture());
        owner = &host.installEffectLayer (std::make_unique<LightOwner>());
        // One light to the upper left (the default) and a second one to the right.
        owner->shading.addLight (std::make_unique<SxLight> (0.0f, 0.3f, SxRgbaPixel (127, 255, 255, 255)));

        // The tool gets the address of the owner's own shading, so a light changed by the tool is
        // the one that light() returns, and a list changed by a test is the one the tool draws.
        tool = std::make_unique<SxLightTool> ("lightTool", juce::Image(), juce::Image(), juce::Image(), owner, &owner->shading);
        host.setZoom (GetParam());
        host.activate (*tool);
        forget();
    }

    // Takes the tool off the main component while it still exists; the unique_ptr destroys it
    // later, along with the fixture.
    void TearDown() override { host.main().activateTool (nullptr); }

    void forget()
    {
        owner->changed.clear();
        owner->selected.clear();
        owner->clearCalls();
    }

    // The index is not checked, and the reference lasts only as long as that light stays in the
    // list. After a delete or a reset it has to be fetched again.
    SxLight& light (int i) { return *owner->shading.lights[(size_t) i]; }

    // Rounds to whole view pixels, so that the place pressed and the place read by pixel(), which
    // cuts off fractions, are the same: 120.6 becomes 121 here, where a bare cast would give 120.
    juce::Point<float> marker (int i) const
    {
        const auto m = tool->lightToViewPoint (*owner->shading.lights[(size_t) i]);
        return juce::Point<float> (m.x, m.y).roundToInt().toFloat();
    }

    // Half of the 22-pixel button pictures, measured from the left and top edges, so the point
    // lies in the middle of a button.
    juce::Point<float> centreOf (const SxDirtyRect& r) const { return { r.left + 11.0f, r.top + 11.0f }; }

    void click (juce::Point<float> at)
    {
        host.press (at.x, at.y);
        host.release (at.x, at.y);
    }

    juce::Colour pixel (juce::Point<float> at) const { return host.viewPixel ((int) at.x, (int) at.y); }

    LightOwner* owner = nullptr;
    std::unique_ptr<SxLightTool> tool;
};

INSTANTIATE_TEST_SUITE_P (Zooms, LightTool, ::testing::Values (0.5f, 1.0f, 2.0f));
} // namespace

// Checks the mapping at its two extremes first, then both directions against each other. Elevation
// 1 falls on the centre whatever the azimuth, and elevation 0 on the outer ellipse.
TEST_P (LightTool, MarkersStandWhereTheLightsPointAndBackAgain)
{
    const auto r = host.document().getViewRect();
    const float cx = (r.left + r.right) * 0.5f, cy = (r.top + r.bottom) * 0.5f;

    SxLight above (0.2f, 1.0f, {});
    const auto centre = tool->lightToViewPoint (above);
    EXPECT_NEAR (centre.x, cx, 1.0e-3f);
    EXPECT_NEAR (centre.y, cy, 1.0e-3f);

    // A light at the horizon sits on the ellipse through the picture's corners.
    SxLight corner (0.125f, 0.0f, {});
    // An azimuth of 0.125 is an eighth of a turn, where sine and cosine are both 0.7071. An
    // ellipse through the corners has half axes 1.4142 times the half sides, so the factors cancel
    // and the marker lands on the corner. The cast covers the whole sum before the halving: edges
    // 639 apart give 640, then 320.
    const auto c = tool->lightToViewPoint (corner);
    EXPECT_NEAR (c.x, cx + (int) (r.right - r.left + 1.0f) * 0.5f, 0.01f);
    EXPECT_NEAR (c.y, cy + (int) (r.bottom - r.top + 1.0f) * 0.5f, 0.01f);

    // Elevation 1 is left out of the round trip because every azimuth falls on the centre there
    // and could not be read back.
    for (const float azimuth : { -0.375f, -0.1f, 0.0f, 0.3f, 0.45f })
    {
        for (const float elevation : { 0.2f, 0.5f, 0.9f })
        {
            SxLight l (azimuth, elevation, {});
            const auto m = tool->lightToViewPoint (l);
            // Starts from zeros that match neither angle's elevation, so a height that was not
            // written would show up.
            SxLight back (0.0f, 0.0f, {});
            tool->setLightFromViewPoint (back, m.x, m.y);
            EXPECT_NEAR (back.elevation, elevation, 2.0e-3f) << azimuth << " " << elevation;
            // Azimuths a whole turn apart mean the same direction, so the difference is taken
            // modulo 1: 0.625 read back for -0.375 differs by 1, and the remainder is 0.
            EXPECT_NEAR (std::remainder (back.azimuth - azimuth, 1.0f), 0.0f, 2.0e-3f) << azimuth << " " << elevation;
        }
    }
}

TEST_P (LightTool, TheCentreAndTheFarOutsideClampTheElevationAndKeepAFiniteAzimuth)
{
    const auto r = host.document().getViewRect();
    SxLight l (0.3f, 0.2f, {});

    // Straight above has no direction on the picture: the azimuth stays.
    tool->setLightFromViewPoint (l, (r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
    EXPECT_FLOAT_EQ (l.elevation, 1.0f);
    EXPECT_FLOAT_EQ (l.azimuth, 0.3f);

    // Beyond the corners' circle the elevation stops just above the horizon.
    tool->setLightFromViewPoint (l, r.right + 2000.0f, (r.top + r.bottom) * 0.5f);
    // The cosine is capped at 0.99999, whose angle is about 0.00447 radians; divided by a quarter
    // turn this is an elevation of about 0.0028, small but not zero.
    EXPECT_FLOAT_EQ (l.elevation, (float) (std::acos (0.99999) / (pi / 2.0)));
    // The point lies straight to the right of the centre, which is azimuth 0; the 0.3 left by the
    // step above must be overwritten.
    EXPECT_NEAR (l.azimuth, 0.0f, 1.0e-6f);
}

TEST_P (LightTool, APictureShownUnderTwoPixelsLeavesTheLightAsItIs)
{
    // Replaces the zoom of the parameter. A side of 640 picture pixels, for example, would take
    // only 1.28 view pixels here.
    host.setZoom (0.002f);
    SxLight l (0.3f, 0.2f, {});
    tool->setLightFromViewPoint (l, 100.0f, 100.0f);
    EXPECT_FLOAT_EQ (l.azimuth, 0.3f);
    EXPECT_FLOAT_EQ (l.elevation, 0.2f);
}

TEST_P (LightTool, APressAndReleaseWithinFivePixelsOnlySelects)
{
    const auto start = light (1);
    const auto at = marker (1);
    host.press (at.x, at.y);
    // The 3 pixels are view pixels, so the distance stays under the limit at every zoom.
    host.release (at.x + 3.0f, at.y);

    EXPECT_TRUE (light (1).selected);
    EXPECT_FALSE (light (0).selected);
    ASSERT_EQ (owner->selected.size(), 1u);
    EXPECT_EQ (owner->selected[0], &light (1));
    // Compared exactly on purpose: angles sent through a view point and back would differ
    // slightly, so equality shows that the release did not write them at all.
    EXPECT_EQ (light (1).azimuth, start.azimuth);
    EXPECT_EQ (light (1).elevation, start.elevation);
    EXPECT_TRUE (owner->changed.empty());
}

TEST_P (LightTool, ADragMovesOnlyTheMarkerAndTheLightFollowsAtTheRelease)
{
    const auto start = light (0);
    const auto from = marker (0);
    const auto to = from + juce::Point<float> (60.0f, 40.0f);
    // The pointer keeps this distance from the marker's point throughout. Pressed at from + (4, 2)
    // and released at to + (4, 2), the marker must end at `to` itself and not under the pointer.
    const auto grab = juce::Point<float> (4.0f, 2.0f); // off the marker's point by a little

    host.press (from.x + grab.x, from.y + grab.y);
    host.drag (from.x + 30.0f, from.y + 20.0f);
    host.drag (to.x + grab.x, to.y + grab.y);
    EXPECT_EQ (light (0).azimuth, start.azimuth) << "nothing changes while dragging";
    EXPECT_EQ (light (0).elevation, start.elevation);

    // The marker is drawn where it is dragged to.
    const auto zoom = GetParam();
    // Turns a view point into a picture point by dividing by the zoom, which holds while the
    // picture's top-left corner is at the view's origin: at zoom 2, view x 120 shows picture x 60.
    const auto shownAt = [&] (juce::Point<float> q)
    { return LibraryHost::gradientColourAt ((int) (q.x / zoom), (int) (q.y / zoom)); };
    EXPECT_FALSE (near (pixel (to), shownAt (to), 20));

    host.release (to.x + grab.x, to.y + grab.y);
    ASSERT_EQ (owner->changed.size(), 1u);
    EXPECT_EQ (owner->changed[0], &light (0));
    const auto m = tool->lightToViewPoint (light (0));
    // marker() rounded the starting point, which can shift it by up to half a pixel on each axis;
    // 0.6 leaves room for that and little more.
    EXPECT_NEAR (m.x, to.x, 0.6f);
    EXPECT_NEAR (m.y, to.y, 0.6f);
    EXPECT_GT (light (0).elevation, start.elevation) << "nearer the centre is higher";
    EXPECT_TRUE (near (pixel (from), shownAt (from), 40)) << "the old place is bare";
}

TEST_P (LightTool, ATapAwayFromTheMarkersHidesThemAndActivationShowsThemAgain)
{
    const auto at = marker (0);
    // Taken before the tap, so that the last comparison can ask for exactly the same pixel once
    // the markers are back.
    const auto shown = pixel (at);
    const auto r = host.document().getViewRect();
    // Three pixels inside the bottom left corner, while one light points to the upper left and the
    // other to the right, so the tap meets neither marker.
    const juce::Point<float> away (r.left + 3.0f, r.bottom - 3.0f);

    click (away);
    EXPECT_TRUE (tool->markersHidden);
    EXPECT_TRUE (near (pixel (at), LibraryHost::gradientColourAt ((int) (at.x / GetParam()), (int) (at.y / GetParam())), 3));

    host.main().activateTool (nullptr);
    host.activate (*tool);
    EXPECT_FALSE (tool->markersHidden);
    EXPECT_EQ (pixel (at), shown);
    ASSERT_FALSE (owner->selected.empty());
    EXPECT_EQ (owner->selected.back(), &light (0)) << "activation tells the selected light";
}

TEST_P (LightTool, TheDeleteButtonNeedsTwoLightsAndLockedShowsNoButtons)
{
    const auto m = marker (0);
    const auto deleteAt = centreOf (tool->getHandleRect (m.x, m.y, SxLightTool::deleteHandle));
    const auto duplicateAt = centreOf (tool->getHandleRect (m.x, m.y, SxLightTool::duplicateHandle));
    // Both reference pixels have to be read while two lights exist and the tool is unlocked, since
    // the later checks only ask whether the same places look different.
    const auto withTwo = pixel (deleteAt);
    const auto duplicateShown = pixel (duplicateAt);

    // The light leaves the list without a call to the tool, and the button must vanish all the
    // same, so the drawing has to depend on the present length of the list.
    owner->shading.lights.pop_back();
    EXPECT_NE (pixel (deleteAt), withTwo) << "one light: no delete button";
    click (deleteAt);
    EXPECT_EQ (owner->shading.lights.size(), 1u);
    EXPECT_TRUE (tool->markersHidden) << "the press hit nothing";
    // The press on the missing button hid all the markers. Left so, the next pixel would differ
    // because of the hiding and would say nothing about the lock.
    tool->markersHidden = false;

    tool->locked = true;
    EXPECT_NE (pixel (duplicateAt), duplicateShown);
    click (duplicateAt);
    EXPECT_EQ (owner->shading.lights.size(), 1u);
    EXPECT_FALSE (tool->canEditLight (&light (0)));

    // Unlocked, the same press duplicates.
    tool->locked = false;
    tool->markersHidden = false;
    click (duplicateAt);
    EXPECT_EQ (owner->shading.lights.size(), 2u);
}

TEST_P (LightTool, DeleteDuplicateAndResetKeepOneSelectedLight)
{
    // Delete the selected light through its button: the first remaining is selected.
    light (0).selected = false;
    // Selection is set by hand on both lights, because the tool expects one selected light and
    // setting the flag directly does not clear the other.
    light (1).selected = true;
    const auto m = marker (1);
    click (centreOf (tool->getHandleRect (m.x, m.y, SxLightTool::deleteHandle)));
    ASSERT_EQ (owner->shading.lights.size(), 1u);
    EXPECT_TRUE (light (0).selected);
    ASSERT_EQ (owner->changed.size(), 1u);
    EXPECT_EQ (owner->selected.back(), &light (0));

    // Duplicates scatter by -0.0025 .. 0.0475 in each angle and become the selected one.
    for (int i = 0; i < 40; ++i)
    {
        // Each round copies the first light again. Were the newest copy left selected, the offsets
        // would add up, and after a few rounds the distance from light 0 could pass 0.0475. Forty
        // rounds give the random offsets a chance to leave the range.
        light (0).selected = true;
        for (size_t k = 1; k < owner->shading.lights.size(); ++k)
            light ((int) k).selected = false;
        tool->duplicateSelectedLight();
        auto& copy = *owner->shading.lights.back();
        EXPECT_TRUE (copy.selected);
        EXPECT_FALSE (light (0).selected);
        // The extra 1.0e-6 only allows for float rounding in the sum and the difference.
        EXPECT_GE (copy.azimuth - light (0).azimuth, -0.0025f - 1.0e-6f);
        EXPECT_LE (copy.azimuth - light (0).azimuth, 0.0475f + 1.0e-6f);
        EXPECT_GE (copy.elevation - light (0).elevation, -0.0025f - 1.0e-6f);
        EXPECT_LE (copy.elevation - light (0).elevation, 0.0475f + 1.0e-6f);
    }

    // The reset button puts back one selected default light.
    juce::Component parent;
    auto* reset = tool->addResetLightButton (parent);
    EXPECT_EQ (reset->getName(), "resetLightButton");
    EXPECT_EQ (reset->getTooltip(), "Add an image from your computer.");
    EXPECT_EQ (reset->getBounds(), juce::Rectangle<int> (0, 3, 38, 21));
    // The delete and the duplicates have already left notices, and the count below is for the
    // reset alone.
    forget();
    // Calls the button handler directly, without the mouse. By now the list holds 41 lights, all
    // of which give way to one.
    tool->buttonClicked (reset);
    ASSERT_EQ (owner->shading.lights.size(), 1u);
    EXPECT_TRUE (light (0).selected);
    EXPECT_FLOAT_EQ (light (0).azimuth, -0.375f);
    EXPECT_FLOAT_EQ (light (0).elevation, 0.5f);
    EXPECT_EQ (light (0).lightColor, SxRgbaPixel (127, 255, 255, 255));
    ASSERT_EQ (owner->changed.size(), 1u);
    EXPECT_EQ (owner->changed[0], &light (0));
    // A juce::Component does not delete its children when it goes, so the button is freed here.
    parent.deleteAllChildren();
}

TEST_P (LightTool, TheEditButtonOpensTheEditorWhoseRowsWriteTheLight)
{
    const auto m = marker (0);
    click (centreOf (tool->getHandleRect (m.x, m.y, SxLightTool::editHandle)));

    auto* box = tool->callOutBox.get();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "LightEditCalloutBox");
    EXPECT_EQ (box->getParentComponent(), &host.main());
    EXPECT_FLOAT_EQ (box->getTransform().mat00, 0.75f);
    ASSERT_FALSE (host.main().entered.empty());
    EXPECT_EQ (host.main().entered.back().component, box);
    ASSERT_EQ (tool->editorSliders.size(), 4u);

    auto* height = LibraryHost::find<SxLabelSlider> (*box, "shadowHeightSlider");
    ASSERT_NE (height, nullptr);
    EXPECT_EQ (height->slider->getMaximum(), 15.0);
    EXPECT_FLOAT_EQ ((float) height->slider->getValue(), light (0).shadowHeight) << "the row shows the light";
    // The synchronous notification runs the listeners before setValue returns, so the light and
    // the notice can be checked on the next lines without the message loop.
    height->slider->setValue (4.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (light (0).shadowHeight, 4.0f);
    ASSERT_EQ (owner->changed.size(), 1u);
    EXPECT_EQ (owner->changed[0], &light (0));

    auto* chip = LibraryHost::find<SxColorChipSelectionSlider> (*box, "lightColorSlider");
    ASSERT_NE (chip, nullptr);
    EXPECT_EQ (chip->picker->getTooltip(), "Change light color.");
    // Hands the colour over as the picker would, packed in a word, without opening any palette. It
    // must come back out of the light as the same four channels.
    chip->colorChanged (chip->picker, SxRgbaPixel (200, 10, 20, 30).toWord());
    EXPECT_EQ (light (0).lightColor, SxRgbaPixel (200, 10, 20, 30));
    EXPECT_EQ (owner->changed.size(), 2u);

    // The box closes through the message loop; the tool lets go of the editor.
    juce::Component::SafePointer<SxCallOutBox> open (box);
    // The closing runs from the message loop, after this function has gone on, and the captured
    // SafePointer turns null should the box be deleted before that. settle() then lets the message
    // arrive before the checks.
    juce::MessageManager::callAsync ([open]
                                     { if (open != nullptr) open->dismiss(); });
    ASSERT_TRUE (LibraryHost::settle());
    EXPECT_EQ (tool->callOutBox.get(), nullptr);
    EXPECT_TRUE (tool->editorSliders.empty());
    EXPECT_EQ (tool->editorLayout.getComponent(), nullptr);
    EXPECT_EQ (owner->changed.size(), 2u) << "closing changes nothing";
}

TEST_P (LightTool, AnEmbeddedEditorFollowsTheSelectedLightAfterADeleteOrAReset)
{
    // One height on each side of 400, the limit at which the colour chip's tooltip changes.
    for (const int height : { 300, 420 })
    {
        SCOPED_TRACE (height);
        SxLayoutComponent panel (false, false);
        panel.setSize (250, height);
        tool->setEditorPanel (&panel);
        // Sets the selection afresh in each pass, since the pass before left a different list
        // behind.
        light (0).selected = true;
        light (1).selected = false;
        tool->buildLightEditor (&light (0));

        auto* chip = LibraryHost::find<SxColorChipSelectionSlider> (panel, "lightColorSlider");
        ASSERT_NE (chip, nullptr);
        EXPECT_EQ (chip->picker->getTooltip(), height >= 400 ? "Changes light temperature and colorcast." : "Change light color.");

        // Deleting the bound light binds the rows to the one now selected.
        tool->deleteSelectedLight();
        ASSERT_EQ (owner->shading.lights.size(), 1u);
        // The rows are looked up again after each change of the list, as a pointer found earlier
        // may name a slider that has been replaced.
        auto* rebuilt = LibraryHost::find<SxLabelSlider> (panel, "shadowRadiusSlider");
        ASSERT_NE (rebuilt, nullptr);
        // The slider holds the address of the light's field and writes straight through it.
        // Comparing addresses shows that it no longer points into the deleted light, which
        // comparing values could miss.
        EXPECT_EQ (rebuilt->slider->floatValue, &light (0).shadowRadius);

        // So does a reset, which replaces every light.
        tool->controlChanged (&panel); // any other source only reports
        // The reset is recognised by the name of the source component, so a plain component with
        // that name is enough and no real button is needed.
        juce::Component resetSource;
        resetSource.setName ("resetLightButton");
        tool->controlChanged (&resetSource);
        auto* afterReset = LibraryHost::find<SxLabelSlider> (panel, "shadowRadiusSlider");
        ASSERT_NE (afterReset, nullptr);
        EXPECT_EQ (afterReset->slider->floatValue, &light (0).shadowRadius);
        afterReset->slider->setValue (3.0, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (light (0).shadowRadius, 3.0f);

        // Brings the list back to two lights, which the next pass needs to select, delete and
        // still have one left.
        owner->shading.addLight (std::make_unique<SxLight> (0.0f, 0.3f, SxRgbaPixel (127, 255, 255, 255)));
        // The panel ends with this pass, so the tool must let go of it first.
        tool->setEditorPanel (nullptr);
    }
}

TEST_P (LightTool, TheCallOutLeavesAHostsPanelAlone)
{
    auto panel = std::make_unique<SxLayoutComponent> (false, false);
    panel->setSize (250, 300);
    // Turns null by itself if anyone deletes the panel, which makes its survival checkable without
    // touching freed memory.
    juce::Component::SafePointer<SxLayoutComponent> alive (panel.get());
    tool->setEditorPanel (panel.get());
    tool->buildLightEditor (&light (0));

    tool->openLightEditor (&light (0));
    ASSERT_NE (tool->callOutBox.get(), nullptr);
    EXPECT_NE (alive.getComponent(), nullptr) << "the host's panel is the host's";
    EXPECT_NE (tool->editorLayout.getComponent(), panel.get());

    // Dismissed directly here, so the return to the host's panel is expected as soon as the call
    // comes back.
    tool->callOutBox->dismiss();
    EXPECT_EQ (tool->editorLayout.getComponent(), panel.get()) << "closing goes back to the host's panel";
    // Must come before the unique_ptr frees the panel at the end of the function, while the tool
    // still refers to it.
    tool->setEditorPanel (nullptr);
}

TEST (LightToolPictures, MarkersAndButtonsHaveTheirSizes)
{
    const struct
    {
        const char* name;
        int width, height;
    } pictures[] = {
        { "light_marker", 110, 116 },
        { "light_marker_selected", 110, 116 },
        { "light_marker_alt", 110, 116 },
        { "light_marker_alt_selected", 110, 116 },
        { "light_butn_delete", 22, 22 },
        { "light_butn_duplicate", 22, 22 },
        { "light_butn_edit", 22, 22 },
        { "light_butn_reset", 76, 42 },
        { "light_butn_reset_down", 76, 42 },
    };

    for (const auto& p : pictures)
    {
        const auto image = SxResourceCatalog::getInstance().getImage (p.name);
        EXPECT_EQ (image.getWidth(), p.width) << p.name;
        EXPECT_EQ (image.getHeight(), p.height) << p.name;
    }

    // The light point at (55, 58) is the marker's brightest spot.
    const auto marker = SxResourceCatalog::getInstance().getImage ("light_marker");
    // (55, 58) is the middle of the 110 x 116 picture, so a marker centred on its view point shows
    // the light point there.
    EXPECT_GT (marker.getPixelAt (55, 58).getBrightness(), 0.95f);
    EXPECT_GT (marker.getPixelAt (55, 58).getAlpha(), 250);
}
