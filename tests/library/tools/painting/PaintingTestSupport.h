#pragma once

#include "library/host/LibraryTestHost.h"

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

inline bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

} // namespace corvane::test
