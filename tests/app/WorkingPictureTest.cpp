#include "app/WorkingPicture.h"
#include "AppTestSupport.h"
#include "effects/UnsharpMasks.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST (WorkingPicture, FitIntoTheWorkingBox)
{
    struct Case
    {
        int width, height, workingWidth, workingHeight;
    };
    const Case cases[] = {
        { 4000, 3000, 1301, 975 },
        { 3000, 4000, 975, 1301 },
        { 500, 400, 1301, 1040 },
        { 1300, 1300, 1301, 1301 },
        { 640, 480, 1301, 975 },
        { 6000, 4000, 1301, 867 },
        { 1301, 975, 1301, 975 },
        // The spans, not the sides: these sides fitted would give 868 and 866.
        { 640, 427, 1301, 867 },
        { 427, 640, 867, 1301 },
        { 3000, 1999, 1301, 867 },
        // Small pictures keep the fit of their spans, a few hundredths off their shape.
        { 160, 120, 1301, 973 },
        { 200, 100, 1301, 647 },
        { 20, 31, 824, 1301 },
        { 900, 1, 900, 1 }, // a side of one pixel: copied at its own size
        { 1, 700, 1, 700 },
        { 1, 1, 1, 1 },
        { 3000, 3, 1301, 1 },
        { 20000, 7, 1301, 1 },
        // Tiny pictures, whose spans have another shape, are fitted by their sides.
        { 2, 3, 867, 1301 },
        { 3, 2, 1301, 867 },
        { 3, 4, 975, 1301 },
    };

    const SxPixelRect box { 0.0f, 0.0f, 1300.0f, 1300.0f };
    for (const auto& c : cases)
    {
        Retained<SxImageRgbaBytes> full (SxImageRgbaBytes::create (c.width, c.height));
        full->fill (SxRgbaPixel (255, 40, 50, 60));
        Retained<SxImageRgbaBytes> working (createWorkingPicture (*full, box, 1));
        ASSERT_NE (working, nullptr) << c.width << "x" << c.height;
        EXPECT_EQ (working->getWidth(), c.workingWidth) << c.width << "x" << c.height;
        EXPECT_EQ (working->getHeight(), c.workingHeight) << c.width << "x" << c.height;
        EXPECT_EQ (working->getPixel (working->getWidth() - 1, working->getHeight() - 1), SxRgbaPixel (255, 40, 50, 60));
    }
}

// Every picture up to 1400 x 1400 is fitted as the rule fits its spans, (nw + 1) x
// (nh + 1), unless that shape is grossly off the picture's: by more than a tenth and by
// more than two pixels on the shorter side. Those are fitted by their sides instead.
TEST (WorkingPicture, SmallPicturesKeepTheFitOfTheirSpansUnlessGrosslyMisshapen)
{
    const SxPixelRect box { 0.0f, 0.0f, 1300.0f, 1300.0f };
    const auto ruled = [] (int width, int height) -> juce::Point<int>
    {
        const std::int64_t sw = width - 1, sh = height - 1, t = 1300;
        if (sw == 0 || sh == 0)
            return { width, height };
        if (t * sh / sw > t)
            return { (int) (sw * t / sh) + 1, (int) t + 1 };
        return { (int) t + 1, (int) (t * sh / sw) + 1 };
    };
    // How far a size's shape is off the picture's: the smaller of the two ratios over
    // the larger, and the pixels its shorter side misses by.
    const auto offBy = [] (juce::Point<int> size, int width, int height)
    {
        const double across = (double) size.x * height, down = (double) size.y * width;
        return std::pair (std::min (across, down) / std::max (across, down), std::abs (across - down) / std::max (width, height));
    };

    for (int width = 1; width <= 1400; ++width)
        for (int height = 1; height <= 1400; ++height)
        {
            const auto rule = ruled (width, height);
            const auto size = workingPictureSize (width, height, box);
            const auto [ratio, pixels] = offBy (rule, width, height);
            const bool gross = ratio < 0.9 && pixels > 2.0;
            if (size == rule && ! gross)
                continue;

            ASSERT_TRUE (gross) << width << " x " << height << " is not fitted as the rule fits it: " << size.toString() << " for " << rule.toString();
            ASSERT_NE (size, rule) << width << " x " << height << " keeps the rule's grossly misshapen " << rule.toString();
            // By the sides: the longer one fills the box, the shorter within a pixel.
            const auto [sideRatio, sidePixels] = offBy (size, width, height);
            ASSERT_EQ (std::max (size.x, size.y), 1301) << width << " x " << height;
            ASSERT_LT (sidePixels, 1.0) << width << " x " << height << " fitted to " << size.toString() << ", " << sideRatio;
        }
}

TEST (WorkingPicture, FitRuleMeasuresFromZero)
{
    // Integer halves of the spare room, whatever the box's own corner.
    EXPECT_EQ (aspectFitRect ({ 0, 0, 3999, 2999 }, { 0, 0, 1300, 1300 }), SxPixelRect (0, 163, 1300, 1137));
    EXPECT_EQ (aspectFitRect ({ 0, 0, 99, 0 }, { 0, 0, 1300, 1300 }), SxPixelRect (0, 0, 99, 0));
    EXPECT_EQ (aspectFitRect ({ 0, 0, 4095, 3071 }, { 0, 0, 4095, 4095 }), SxPixelRect (0, 512, 4095, 3583));
}

TEST (WorkingPicture, RenderScaleIsTheLongerSideOver1024)
{
    const std::tuple<int, int, float> cases[] = {
        { 1301, 975, 1.2705078125f },
        { 975, 1301, 1.2705078125f },
        { 4096, 3072, 4.0f },
        { 1000, 800, 0.9765625f },
    };
    for (const auto& [w, h, scale] : cases)
    {
        SxImageRgbaBytes picture (w, h);
        EXPECT_EQ (renderScaleFor (picture), scale) << w << "x" << h;
    }
}

TEST (WorkingPicture, SharpenedWhenTheProductAsks)
{
    test::TempHome home;
    test::TempFolder folder;
    test::TestWindow window;
    auto& component = window.component;
    const auto picture = test::writePicture (folder.file ("in.png"), 200, 100);

    ASSERT_TRUE (component.openFile (picture, false) && window.waitForRenders());
    const Retained<SxImageRgbaBytes> plain (component.getWorkingPicture()->clone());

    component.sharpens = true;
    ASSERT_TRUE (component.openFile (picture, false) && window.waitForRenders());
    auto* sharpened = component.getWorkingPicture();

    // The red and blue halves meet in a sharpened edge; the effects render from it.
    const Retained<SxImageRgbaBytes> expected (plain->clone());
    sharpenGaussian (expected.get(), expected.get(), GenericAppComponent::workingSharpenSigma, GenericAppComponent::workingSharpenAmount);
    EXPECT_TRUE (sharpened->equals (expected.get()));
    EXPECT_FALSE (sharpened->equals (plain.get()));
    EXPECT_EQ (component.getSourceImage(), sharpened);
    EXPECT_EQ (component.getPictureLayer()->getPicture(), sharpened);
}
