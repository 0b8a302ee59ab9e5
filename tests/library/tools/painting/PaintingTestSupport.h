#pragma once

#include "library/host/LibraryTestHost.h"
#include "library/tools/painting/SxLineEditTool.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvane::test
{
// The host with the gradient picture open at zoom 1; tools go into the test's effect
// layer, which deletes them with itself.
struct PaintingFixture : LibraryHostFixture
{
    void SetUp() override
    {
        LibraryHostFixture::SetUp();
        ASSERT_TRUE (host.openGradientPicture());
    }

    // The owner goes in as the effect layer; the view then shows the picture at zoom 1
    // from its top-left corner (the install runs the message loop, in which the panels
    // may still be moving the view).
    template <typename Owner>
    Owner& installOwner (std::unique_ptr<Owner> owner)
    {
        auto& installed = host.installEffectLayer (std::move (owner));
        host.setZoom (1.0f);
        return installed;
    }

    template <typename Tool>
    Tool& addTool (Layer& layer, std::unique_ptr<Tool> tool)
    {
        auto& added = *tool;
        layer.addTool (tool.release());
        host.activate (added);
        return added;
    }

    // The view point of a picture point.
    juce::Point<float> viewOf (float x, float y) const
    {
        const auto p = host.document().imagePointToView ({ x, y });
        return { p.x, p.y };
    }
};

inline corvane::Retained<SxImageRgbaBytes> solidPicture (int width, int height, SxRgbaPixel colour)
{
    corvane::Retained<SxImageRgbaBytes> picture (SxImageRgbaBytes::create (width, height));
    picture->fill (colour);
    return picture;
}

// A pinch over a line-editing tool (crease, segment) from the view point `at`: a press, a
// second finger, a drag of the first, both lifted. The gesture shows while it runs and
// is over afterwards, the buttons' hiding included.
inline void pinchOverLineTool (LibraryHost& host, const SxLineEditTool& tool, juce::Point<float> at)
{
    host.press (at.x, at.y);
    host.pressSecond (at.x + 80.0f, at.y + 40.0f);
    EXPECT_TRUE (tool.multiTouch);
    host.drag (at.x + 10.0f, at.y);
    EXPECT_TRUE (tool.dragged);
    host.releaseSecond (at.x + 80.0f, at.y + 40.0f);
    host.release (at.x + 10.0f, at.y);

    EXPECT_FALSE (tool.multiTouch);
    EXPECT_FALSE (tool.dragged) << "the buttons are drawn again";
    EXPECT_EQ (tool.hitPart, SxLineEditTool::afterRelease);
}

inline bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

} // namespace corvane::test
