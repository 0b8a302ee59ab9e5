/*
 * Drives the colour brush with simulated presses, drags and releases and reads the result from the
 * picture it paints on. One object serves as both effect layer and tool callback: it lends the
 * tool its picture, can override the dab spacing and logs calls for the tests to count. The
 * fixture must install that owner before makeTool runs, because the tool is attached to it. Pixel
 * values are written alpha first, then red, green and blue.
 */
#include "PaintingTestSupport.h"

#include "library/tools/painting/SxColorBrushTool.h"

#include <limits>
#include <optional>

using corvane::test::PaintingFixture;
using corvane::test::TestEffectLayer;

namespace
{
struct PictureOwner : TestEffectLayer,
                      SxColorBrushToolCallback
{
    PictureOwner() { picture.reset (SxImageRgbaBytes::create (640, 480)); }

    SxImageRgbaBytes* getColorImage() override { return picture.get(); }
    SxImageAlphaByte* getMask() override
    {
        record ("getMask");
        return nullptr;
    }
    void strokeEnded (SxBrushTool*) override { record ("strokeEnded"); }
    // An unset spacing falls through to the callback's own default, so a test sees the standard
    // spacing unless it assigns one, and an assigned zero still counts as set.
    float getDabSpacing (float width) override { return spacing.has_value() ? *spacing : SxColorBrushToolCallback::getDabSpacing (width); }

    SxRgbaPixel at (int x, int y) const { return picture->getPixel (x, y); }

    corvane::Retained<SxImageRgbaBytes> picture;
    std::optional<float> spacing;
};

struct ColorBrushFixture : PaintingFixture
{
    void SetUp() override
    {
        PaintingFixture::SetUp();
        owner = &installOwner (std::make_unique<PictureOwner>());
    }

    SxColorBrushTool& makeTool (bool erase = false)
    {
        auto& tool = addTool (*owner, std::make_unique<SxColorBrushTool> ("colorBrushTool", juce::Image(), juce::Image(), juce::Image(), erase));
        tool.callback = owner;
        return tool;
    }

    // Takes picture coordinates and converts them through viewOf, because the host's press and
    // release expect view coordinates.
    void clickAt (float x, float y)
    {
        host.press (viewOf (x, y).x, viewOf (x, y).y);
        host.release (viewOf (x, y).x, viewOf (x, y).y);
    }

    PictureOwner* owner = nullptr;
};
} // namespace

TEST_F (ColorBrushFixture, AClickLaysTwoDabsAndErasingLowersTheAlphaTwice)
{
    makeTool();
    host.press (100, 100);
    const auto once = owner->at (100, 100);
    host.release (100, 100);
    const auto twice = owner->at (100, 100);
    EXPECT_GT (once.a, 0);
    EXPECT_GT (twice.a, once.a);
    EXPECT_EQ (twice.r, 255);
    EXPECT_EQ (twice.b, 0);

    // The brush peaks at 127 (opacity 0.5): each erasing dab takes that much alpha.
    owner->picture->fill (SxRgbaPixel (255, 10, 20, 30));
    makeTool (true);
    host.press (200, 100);
    // The first dab lands on the press: 255 - 127 = 128. The release lays the second, 128 - 127 =
    // 1, and leaves red, green and blue as they were.
    EXPECT_EQ (owner->at (200, 100).a, 128);
    host.release (200, 100);
    EXPECT_EQ (owner->at (200, 100), SxRgbaPixel (1, 10, 20, 30));

    // Nothing asks for a mask or reports the end of a stroke.
    EXPECT_EQ (owner->countCalls ("getMask"), 0);
    EXPECT_EQ (owner->countCalls ("strokeEnded"), 0);
    // The dab is 40 pixels wide, so it reaches 20 from (200, 100); the region reaches 23, which
    // leaves a margin of 3 on each side.
    EXPECT_EQ (host.main().regionRenders.back().region, (SxPixelRect { 177.0f, 77.0f, 223.0f, 123.0f }));
}

TEST_F (ColorBrushFixture, ThePointerIsTheDabAtTheDocumentZoom)
{
    host.setZoom (0.5f);
    auto& tool = makeTool();
    // A 40 pixel dab at zoom 0.5 covers 20 view pixels, and the hot spot is half of that.
    EXPECT_EQ (tool.getPointerImage().getWidth(), 20);
    EXPECT_EQ (tool.getPointerImage().getHeight(), 20);
    EXPECT_EQ (tool.getPointerHotSpot(), juce::Point<int> (10, 10));
    // Strong in the middle (white), faint at the edge (grey): 25 and less is grey.
    const auto& pointer = tool.getPointerImage();
    EXPECT_GE (pointer.getPixelAt (10, 10).getGreen(), 250);
    int faint = 0;
    for (int x = 0; x < 10; ++x)
    {
        const auto c = pointer.getPixelAt (x, 10);
        // JUCE keeps such pixels premultiplied, so a green read back at alpha 12 moves in steps of
        // about 21 (255 / 12). Fainter pixels would be too coarse for the tolerance of 15.
        if (c.getAlpha() >= 12 && c.getAlpha() <= 25)
        {
            ++faint;
            EXPECT_NEAR (c.getGreen(), 150, 15) << x;
        }
    }
    // Without this the loop could pass having found no faint pixel to check.
    EXPECT_GT (faint, 0);

    host.setZoom (1.0f);
    tool.setBrushSize (30.0f);
    EXPECT_EQ (tool.getPointerImage().getWidth(), 30);
}

TEST_F (ColorBrushFixture, TheDefaultSpacingIsAFifthOfTheDabWidth)
{
    makeTool();
    auto& renders = host.main().regionRenders;
    host.press (100, 100);
    // A fifth of 40 is 8, so 7 pixels of travel are too short for a new dab and the eighth brings
    // one more render.
    host.drag (107, 100);
    const auto afterShortDrag = renders.size();
    host.drag (108, 100);
    EXPECT_EQ (renders.size(), afterShortDrag + 1);
    host.release (108, 100);
    EXPECT_EQ (renders.size(), afterShortDrag + 1);
}

TEST_F (ColorBrushFixture, AColourChangeReachesOnlyLaterDabs)
{
    auto& tool = makeTool();
    clickAt (100, 100);
    tool.setPaintColour (SxRgbaPixel (255, 0, 0, 255));
    clickAt (200, 100);

    EXPECT_EQ (owner->at (100, 100).r, 255);
    EXPECT_EQ (owner->at (100, 100).b, 0);
    EXPECT_EQ (owner->at (200, 100).r, 0);
    EXPECT_EQ (owner->at (200, 100).b, 255);
}

TEST_F (ColorBrushFixture, AZeroOrBrokenSpacingLaysOneDabAtThePointer)
{
    auto& tool = makeTool();
    tool.setBrushSize (10.0f);
    tool.setBrushSoftness (0.0f);

    // At width 10 a dab reaches 5 pixels, so paint at x = 130 could only come from dabs filled in
    // between 100 and 160.
    for (const float spacing : { 0.0f, -3.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (spacing);
        owner->picture->clear();
        owner->spacing = spacing;
        host.press (100, 100);
        host.drag (160, 100);
        EXPECT_GT (owner->at (160, 100).a, 0);
        EXPECT_EQ (owner->at (130, 100).a, 0);
        host.release (160, 100);
    }
}

TEST_F (ColorBrushFixture, APensPressurePlaysNoPart)
{
    makeTool();
    std::optional<SxRgbaPixel> atFullPressure;

    for (const float pressure : { 1.0f, 0.3f, 0.05f })
    {
        SCOPED_TRACE (pressure);
        owner->picture->clear();
        host.press (100, 100, {}, pressure);
        host.release (100, 100, {}, pressure);
        // The first pass, at full pressure, sets the reference; the two lighter passes are
        // compared with it.
        if (! atFullPressure.has_value())
            atFullPressure = owner->at (100, 100);
        EXPECT_EQ (owner->at (100, 100), *atFullPressure);
    }

    EXPECT_GT (atFullPressure->a, 0);
}
