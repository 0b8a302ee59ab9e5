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
        { 900, 1, 900, 1 }, // a side of one pixel: copied at its own size
        { 1, 700, 1, 700 },
        { 1, 1, 1, 1 },
        { 3000, 3, 1301, 1 },
        { 20000, 7, 1301, 1 },
        // Tiny pictures, whose spans have another shape, are fitted by their sides.
        { 2, 3, 867, 1301 },
        { 3, 2, 1301, 867 },
        { 20, 31, 839, 1301 },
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
