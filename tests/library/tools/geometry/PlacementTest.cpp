/*
 * Builds placements, sends them through a property set and back, and compares the results with
 * hand-worked numbers. Saving and loading take a picture size and a mode, so the same stored
 * values are read back for pictures of other sizes. Further tests load absent or unusable values,
 * then move a placement along with a changing frame. Corners are derived state: the helper
 * refreshes them after writing fields, and the load test checks that they match the loaded values.
 */
#include "image/SxPropertySet.h"
#include "library/tools/geometry/SxPlacement.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The fields are written directly, so updateCorners has to come last; before it the corners still
// describe the unit square.
SxPlacement makePlacement (float cx, float cy, float w, float h, double angle = 0.0)
{
    SxPlacement p;
    p.centre = { cx, cy };
    p.scale = { w, h };
    p.orientation = angle;
    p.updateCorners();
    return p;
}

// A placement is saved as XML under one key of the parent. Parsing that value into its own set
// exposes the raw stored numbers, before load converts them.
SxPropertySet nestedOf (const SxPropertySet& parent, const juce::String& key)
{
    SxPropertySet nested;
    nested.fromXml (parent.getXmlValue (key).get());
    return nested;
}

void expectPoint (SxPathPoint p, float x, float y)
{
    EXPECT_NEAR (p.x, x, 1.0e-3f);
    EXPECT_NEAR (p.y, y, 1.0e-3f);
}

} // namespace

TEST (SxPlacement, NewPlacementIsAUnitSquareWithCorners)
{
    SxPlacement p;
    expectPoint (p.scale, 1.0f, 1.0f);
    expectPoint (p.corners[3], 0.5f, 0.5f);
    EXPECT_FALSE (p.isSelected);

    // A value other than the default shows that the copy takes the flag over.
    p.isSelected = true;
    const SxPlacement copy (p);
    EXPECT_TRUE (copy.isSelected);
}

TEST (SxPlacement, StretchModeStoresTheThousandFrame)
{
    SxPropertySet set;
    auto p = makePlacement (1000.0f, 500.0f, 200.0f, 100.0f, 0.25);
    p.isSelected = true;
    p.save (set, "placement", { 2000.0f, 1000.0f }, 1);

    auto nested = nestedOf (set, "placement");
    // Mode 1 stores positions and sizes as thousandths of the picture: 1000 / 2000 and 500 / 1000
    // both give 500, while 200 / 2000 and 100 / 1000 give 100. The picture size, angle and flag
    // are stored unscaled. The loop also fixes the order of the keys.
    const char* keys[] = { "origImageSize.x", "origImageSize.y", "transform.center.x", "transform.center.y", "transform.scale.x", "transform.scale.y", "transform.orientation", "isSelected" };
    const double values[] = { 2000, 1000, 500, 500, 100, 100, 0.25, 1 };
    ASSERT_EQ (nested.getAllProperties().size(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (nested.getAllProperties().getAllKeys()[i], keys[i]);
        EXPECT_NEAR (nested.getDoubleValue (keys[i]), values[i], 1.0e-6) << keys[i];
    }

    SxPlacement loaded;
    // A picture twice as large doubles everything: 500 thousandths of 4000 x 2000 is (2000, 1000),
    // and 100 thousandths is 400 x 200.
    loaded.load (set, "placement", { 4000.0f, 2000.0f }, 1);
    expectPoint (loaded.centre, 2000.0f, 1000.0f);
    expectPoint (loaded.scale, 400.0f, 200.0f);
    EXPECT_EQ (loaded.orientation, (double) 0.25f);
    EXPECT_TRUE (loaded.isSelected);
    expectPoint (loaded.corners[0], loaded.getHandlePoint (0).x, loaded.getHandlePoint (0).y);
}

TEST (SxPlacement, OtherModesKeepPlaceAndProportions)
{
    // Centre and scale are the expected results after loading. From 400 x 200 to 800 x 200 the
    // common factor is the smaller ratio, 1, and the 400 spare columns are split evenly, so x
    // moves from 100 to 300.
    struct Case
    {
        SxPathPoint savedSize, loadSize;
        int mode;
        SxPathPoint centre, scale;
    };

    // Saved at centre (100, 50), scale 40 x 20.
    const Case cases[] = {
        { { 400, 200 }, { 400, 200 }, 3, { 100, 50 }, { 40, 20 } },
        { { 400, 200 }, { 800, 400 }, 3, { 200, 100 }, { 80, 40 } }, // twice as large
        { { 400, 200 }, { 800, 200 }, 3, { 300, 50 }, { 40, 20 } }, // twice as wide
        { { 400, 200 }, { 800, 400 }, 2, { 200, 100 }, { 80, 40 } }, // stored pixels: fit and centre
        // No stored size: read from the 1000 x 1000 frame with the caller's mode.
        { { 0, 0 }, { 2000, 500 }, 3, { 50, 25 }, { 20, 10 } },
        { { -10, 200 }, { 2000, 500 }, 1, { 200, 25 }, { 80, 10 } },
    };

    for (const auto& c : cases)
    {
        SxPropertySet set;
        // The mode 1 row is saved under mode 3, so its raw numbers meet the loader's mode: x grows
        // by 2000 / 1000 and y shrinks by 500 / 1000, giving (200, 25) and 80 x 10.
        makePlacement (100.0f, 50.0f, 40.0f, 20.0f).save (set, "p", c.savedSize, c.mode == 1 ? 3 : c.mode);

        SxPlacement loaded;
        loaded.load (set, "p", c.loadSize, c.mode);
        expectPoint (loaded.centre, c.centre.x, c.centre.y);
        expectPoint (loaded.scale, c.scale.x, c.scale.y);
    }
}

TEST (SxPlacement, MissingAndDamagedValuesLoadFinite)
{
    SxPropertySet empty;
    // Starting from non-zero fields proves that load resets them when the key is absent.
    auto p = makePlacement (10.0f, 10.0f, 5.0f, 5.0f, 1.0);
    p.isSelected = true;
    p.load (empty, "nothing", { 640.0f, 480.0f }, 3);
    expectPoint (p.centre, 0.0f, 0.0f);
    expectPoint (p.scale, 0.0f, 0.0f);
    EXPECT_EQ (p.orientation, 0.0);
    EXPECT_FALSE (p.isSelected);
    EXPECT_EQ (p.getCoverage (0.0f, 0.0f, true), 0.0f);

    SxPropertySet nested;
    nested.setValue ("transform.center.x", "nan");
    nested.setValue ("transform.center.y", "1e30");
    nested.setValue ("transform.scale.x", "inf");
    nested.setValue ("transform.scale.y", "1e300");
    nested.setValue ("transform.orientation", "-nan");
    nested.setValue ("origImageSize.x", "nan");
    nested.setValue ("origImageSize.y", "100");
    // Too many digits for a 64-bit integer, yet it still has to read as selected.
    nested.setValue ("isSelected", "99999999999999999999");
    SxPropertySet parent;
    parent.setValue ("bad", nested.toXml().get());

    SxPlacement damaged;
    damaged.load (parent, "bad", { 500.0f, 500.0f }, 3);
    EXPECT_TRUE (std::isfinite (damaged.centre.x) && std::isfinite (damaged.centre.y));
    EXPECT_TRUE (std::isfinite (damaged.scale.x) && std::isfinite (damaged.scale.y));
    EXPECT_TRUE (std::isfinite (damaged.orientation));
    EXPECT_TRUE (damaged.isSelected);

    // Drawing the damaged placement stays inside the picture and finishes.
    SxImageAlphaByte mask (32, 32);
    damaged.fillMask (&mask, nullptr, true);
    EXPECT_FALSE (damaged.intersectsRect ({ 0, 0, 31, 31 }));
}

TEST (SxPlacement, FollowFrames)
{
    const auto frame = makePlacement (200.0f, 100.0f, 400.0f, 200.0f, 0.3);

    auto same = makePlacement (210.0f, 90.0f, 30.0f, 20.0f, 0.5);
    same.followFrames (frame, frame);
    expectPoint (same.centre, 210.0f, 90.0f);
    expectPoint (same.scale, 30.0f, 20.0f);
    EXPECT_NEAR (same.orientation, 0.5, 1.0e-9);

    // The frame doubles in width, turns and moves: the placement scales, turns and follows.
    const auto moved = makePlacement (500.0f, 300.0f, 800.0f, 200.0f, 0.3 + 1.0);
    auto p = makePlacement (200.0f, 100.0f, 30.0f, 20.0f, 0.5);
    // The new frame comes first, the old one second. Width grows by 800 / 400, so 30 becomes 60;
    // height stays, and the turn of 1.0 is added to 0.5. The placement sat on the old frame's
    // centre, so it lands on the new one.
    p.followFrames (moved, frame);
    expectPoint (p.centre, 500.0f, 300.0f);
    expectPoint (p.scale, 60.0f, 20.0f);
    EXPECT_NEAR (p.orientation, 1.5, 1.0e-9);

    // A frame of no size leaves the scale.
    auto q = makePlacement (200.0f, 100.0f, 30.0f, 20.0f);
    // The old size is the divisor of the scale ratio, so zero needs its own case.
    q.followFrames (moved, makePlacement (0.0f, 0.0f, 0.0f, 0.0f));
    expectPoint (q.scale, 30.0f, 20.0f);
}
