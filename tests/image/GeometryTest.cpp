/*
 * Checks the geometry of pictures and masks: rotating, resizing, copying, tiling and drawing
 * shapes. Results are compared with literal pixels or with values worked out here from a
 * coordinate mapping, a box average or the source's own sample method. Resizing changes an object
 * in place, so tests clone the source first and keep it for the comparison. Rectangles include
 * their right and bottom edges, so 0 to 99 spans 100 pixels. Comparisons are mostly exact, which
 * means the float expressions here have to round the same way as the code under test.
 */
#include "PictureBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace corvane::test;

namespace
{
// The bytes of a pixel summed, to compare picture means.
double meanOf (const SxImageRgbaBytes& p, std::uint8_t SxRgbaPixel::*channel)
{
    double sum = 0;
    for (size_t i = 0; i < p.getNumPixels(); ++i)
        sum += p.getData()[i].*channel;
    return sum / (double) p.getNumPixels();
}

// The box average of a shrink, written out from its definition.
SxRgbaPixel boxAverage (const SxImageRgbaBytes& src, float u0, float u1, float v0, float v1)
{
    long sum[4] = {};
    long count = 0;
    for (int k = (int) v0; k < std::min ((float) src.getHeight(), v1); ++k)
        for (int l = (int) u0; l < std::min ((float) src.getWidth(), u1); ++l)
        {
            const auto p = src.getPixel (l, k);
            sum[0] += p.a, sum[1] += p.r, sum[2] += p.g, sum[3] += p.b;
            ++count;
        }
    // Multiplies by the reciprocal and then truncates. Dividing each sum could differ in the last
    // bit and land on the neighbouring byte value, which the exact comparisons would report.
    const float f = 1.0f / (float) count;
    return { (std::uint8_t) ((float) sum[0] * f), (std::uint8_t) ((float) sum[1] * f), (std::uint8_t) ((float) sum[2] * f), (std::uint8_t) ((float) sum[3] * f) };
}

} // namespace

// A 3 x 2 source has unequal sides, so a rotation that mixes up width and height can't pass.
TEST (SxImageRgbaBytes, RotationsMapEveryPixel)
{
    auto source = makePattern (3, 2);

    const struct
    {
        const char* name;
        // The picture's rotations return a new object and leave the source alone, while the mask's
        // rotations below change the mask itself.
        SxImageRgbaBytes* (SxImageRgbaBytes::*turn)() const;
        void (SxImageAlphaByte::*turnMask)();
        int width, height;
        // For 270 degrees, source (2, 1) goes to (1, 3 - 1 - 2) = (1, 0).
        std::function<std::pair<int, int> (int, int)> to; // source (x, y) -> destination
    } cases[] = {
        { "90", &SxImageRgbaBytes::createRotated90, &SxImageAlphaByte::rotate90, 2, 3, [] (int x, int y)
          { return std::make_pair (2 - 1 - y, x); } },
        { "180", &SxImageRgbaBytes::createRotated180, &SxImageAlphaByte::rotate180, 3, 2, [] (int x, int y)
          { return std::make_pair (3 - 1 - x, 2 - 1 - y); } },
        { "270", &SxImageRgbaBytes::createRotated270, &SxImageAlphaByte::rotate270, 2, 3, [] (int x, int y)
          { return std::make_pair (y, 3 - 1 - x); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PicturePtr turned (((*source).*(c.turn))());
        ASSERT_EQ (turned->getWidth(), c.width);
        ASSERT_EQ (turned->getHeight(), c.height);
        // A count of 1 shows that the returned picture carries one reference, which the smart
        // pointer takes over.
        EXPECT_EQ (turned->getReferenceCount(), 1);

        auto mask = makeMaskPattern (3, 2);
        // Keeps a copy, because the mask is overwritten by its own rotation.
        MaskPtr original (new SxImageAlphaByte (mask.get()));
        ((*mask).*(c.turnMask))();
        ASSERT_EQ (mask->getWidth(), c.width);

        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
            {
                const auto [tx, ty] = c.to (x, y);
                EXPECT_EQ (turned->getPixel (tx, ty), source->getPixel (x, y)) << x << "," << y;
                EXPECT_EQ (mask->getValue (tx, ty), original->getValue (x, y)) << x << "," << y;
            }
    }

    PicturePtr turned (source->createRotated90());
    EXPECT_EQ (turned->getPixel (1, 0), source->getPixel (0, 0)); // top right is the old top left
}

TEST (SxImageRgbaBytes, LargeRotationsMatchTheMapping)
{
    // Large enough for the tiled, parallel path.
    auto source = makePattern (517, 263);
    PicturePtr r90 (source->createRotated90()), r270 (source->createRotated270()), r180 (source->createRotated180());

    // Checks a sample of the pixels to keep the test quick; the steps 5 and 3 still spread over
    // the whole picture.
    for (int y = 0; y < 263; y += 5)
        for (int x = 0; x < 517; x += 3)
        {
            ASSERT_EQ (r90->getPixel (262 - y, x), source->getPixel (x, y));
            ASSERT_EQ (r270->getPixel (y, 516 - x), source->getPixel (x, y));
            ASSERT_EQ (r180->getPixel (516 - x, 262 - y), source->getPixel (x, y));
        }
}

// Covers the resize modes one by one, including a blanking mode, an unknown mode and a negative
// size.
TEST (SxImageRgbaBytes, ResizeModes)
{
    auto source = makePattern (8, 4);

    // Mode 4 halving averages 2 x 2 boxes.
    PicturePtr halved (source->clone());
    halved->resize (4, 2, 4);
    ASSERT_EQ (halved->getWidth(), 4);
    ASSERT_EQ (halved->getHeight(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (halved->getPixel (x, y), boxAverage (*source, 2.0f * x, 2.0f * x + 2, 2.0f * y, 2.0f * y + 2)) << x << "," << y;

    // Mode 4 enlarging samples bilinearly.
    PicturePtr doubled (source->clone());
    doubled->resize (16, 8, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            SxRgbaPixel expected;
            // The enlarged pixel x reads at x * 8 / 16, with no half-pixel shift, so even columns
            // fall exactly on source columns.
            source->sample (expected, (float) x * 0.5f, (float) y * 0.5f, 1);
            EXPECT_EQ (doubled->getPixel (x, y), expected) << x << "," << y;
        }

    // Mode 0 takes the truncated position.
    PicturePtr nearest (source->clone());
    nearest->resize (3, 2, 0);
    // Column 2 reads at 2 * 8 / 3 = 5.33, truncated to 5, and row 1 at 1 * 4 / 2 = 2.
    EXPECT_EQ (nearest->getPixel (2, 1), source->getPixel ((int) (2 * 8.0f / 3.0f), 2));

    PicturePtr blank (source->clone());
    // Mode 50 takes on the new size but draws nothing, which leaves default pixels.
    blank->resize (5, 7, 50);
    EXPECT_EQ (blank->getWidth(), 5);
    EXPECT_EQ (blank->getHeight(), 7);
    EXPECT_EQ (blank->getPixel (4, 6), SxRgbaPixel());

    PicturePtr unknownMode (source->clone());
    unknownMode->resize (5, 7, 9);
    EXPECT_EQ (unknownMode->getPixel (0, 0), SxRgbaPixel());

    PicturePtr negative (source->clone());
    // A negative width must leave the picture as it was, size and pixels alike.
    negative->resize (-1, 4, 1);
    EXPECT_TRUE (negative->equals (source.get()));
}

TEST (SxImageRgbaBytes, SameSizeDrawingCopiesExactly)
{
    auto source = makePattern (6, 5);
    PicturePtr target (new SxImageRgbaBytes (6, 5));
    // After truncation both rectangles are 3 columns by 2 rows, source from (1, 1) and target from
    // (2, 3). With equal sizes the pixels are copied and not interpolated, so the last target
    // pixel (4, 4) is source (3, 2).
    target->drawScaled (source.get(), { 1, 1, 3.5f, 2 }, { 2, 3, 4.9f, 4 }, 1);

    EXPECT_EQ (target->getPixel (2, 3), source->getPixel (1, 1));
    EXPECT_EQ (target->getPixel (4, 4), source->getPixel (3, 2));
    // One column left of the target rectangle, so it must still be untouched.
    EXPECT_EQ (target->getPixel (1, 3), SxRgbaPixel());
}

// The picture is scaled until it fills the target in both directions, and the excess is cut
// equally on both sides.
TEST (SxImageRgbaBytes, ScaleToCoverFillsTheTargetCentred)
{
    auto source = makePattern (400, 200);
    PicturePtr covered (source->clone());
    covered->scaleToCover (0, 0, 298, 298, 1);
    ASSERT_EQ (covered->getWidth(), 299);
    ASSERT_EQ (covered->getHeight(), 299);

    // The whole picture drawn into the placement (-149.5, 0, 447.5, 298).
    const float sx = 400.0f / 598.0f, sy = 200.0f / 299.0f;
    for (int y = 0; y < 299; y += 7)
        for (int x = 0; x < 299; x += 5)
        {
            SxRgbaPixel expected;
            source->sample (expected, ((float) x + 149.5f) * sx, (float) y * sy, 1);
            ASSERT_EQ (covered->getPixel (x, y), expected) << x << "," << y;
        }

    // A tall picture is cut at top and bottom instead.
    auto tall = makePattern (20, 60);
    // 20 x 60 becomes 10 x 30 here, and the 10 rows in the middle remain.
    tall->scaleToCover (0, 0, 9, 9, 3);
    EXPECT_EQ (tall->getWidth(), 10);
    EXPECT_EQ (tall->getHeight(), 10);
}

TEST (SxImageRgbaBytes, ShrinkingKeepsTheMean)
{
    // Red rises from left to right and green from top to bottom, so an error along either axis
    // moves one of the two means. Blue is constant.
    PicturePtr gradient (new SxImageRgbaBytes (600, 400));
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            gradient->setPixel ({ 255, (std::uint8_t) (x * 255 / 599), (std::uint8_t) (y * 255 / 399), 128 }, x, y);

    for (int mode : { 1, 3, 4 })
    {
        SCOPED_TRACE (mode);
        PicturePtr small (gradient->clone());
        small->resize (150, 100, mode);
        EXPECT_NEAR (meanOf (*small, &SxRgbaPixel::r), meanOf (*gradient, &SxRgbaPixel::r), 2.0);
        EXPECT_NEAR (meanOf (*small, &SxRgbaPixel::g), meanOf (*gradient, &SxRgbaPixel::g), 2.0);
        // Averaging equal values must give exactly that value, so blue has no tolerance.
        EXPECT_EQ (meanOf (*small, &SxRgbaPixel::b), 128.0);
    }

    PicturePtr cover (gradient->clone());
    // Covering a square from 600 x 400 cuts both sides equally. The red ramp is even, so its mean
    // survives the cut.
    cover->scaleToCover (0, 0, 99, 99, 4);
    EXPECT_NEAR (meanOf (*cover, &SxRgbaPixel::r), meanOf (*gradient, &SxRgbaPixel::r), 2.0);
}

TEST (SxImageRgbaBytes, ParallelResamplingMatchesTheDefinition)
{
    // Big enough to be split over the cores; every output pixel is checked against the
    // per-pixel definition computed here on one thread.
    auto source = makePattern (700, 450);
    // These sizes don't divide the source evenly: 700 / 333 is about 2.1, so box edges fall inside
    // pixels. Box 0 takes columns 0 to 2 and box 1 takes 2 to 4, sharing column 2.
    const int w = 333, h = 211;

    PicturePtr bilinear (source->clone());
    bilinear->resize (w, h, 1);
    PicturePtr box (source->clone());
    box->resize (w, h, 3);

    const float sx = 700.0f / (float) w, sy = 450.0f / (float) h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            SxRgbaPixel expected;
            source->sample (expected, (float) x * sx, (float) y * sy, 1);
            ASSERT_EQ (bilinear->getPixel (x, y), expected) << x << "," << y;
            // The right edge is computed as (x + 1) * sx and not as the left edge plus sx, so it
            // equals the next box's left edge to the last bit.
            ASSERT_EQ (box->getPixel (x, y), boxAverage (*source, (float) x * sx, (float) (x + 1) * sx, (float) y * sy, (float) (y + 1) * sy)) << x << "," << y;
        }
}

// Lets the source or the destination stick out of its picture and checks that only the common part
// is copied.
TEST (SxImageRgbaBytes, RectangleCopiesAreClipped)
{
    auto source = makePattern (4, 3);

    const struct
    {
        const char* name;
        SxPixelRect rect;
        SxPathPoint at;
        // What remains after clipping. With the destination at (-2, -1), the first two source
        // columns and the first row are lost, so source (2, 1) lands on (0, 0) and 2 x 2 pixels
        // remain.
        int firstDstX, firstDstY, firstSrcX, firstSrcY, columns, rows;
    } cases[] = {
        { "inside", { 1, 1, 2, 2 }, { 0, 0 }, 0, 0, 1, 1, 2, 2 },
        { "source overhangs", { 2, 1, 9, 9 }, { 0, 0 }, 0, 0, 2, 1, 2, 2 },
        { "negative destination", { 0, 0, 3, 2 }, { -2, -1 }, 0, 0, 2, 1, 2, 2 },
        { "negative source", { -1, -1, 1, 1 }, { 0, 0 }, 1, 1, 0, 0, 2, 2 },
        { "destination overhangs", { 0, 0, 3, 2 }, { 3, 2 }, 3, 2, 0, 0, 1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PicturePtr target (new SxImageRgbaBytes (4, 3));
        target->copyRect (source.get(), c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, c.at);

        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const bool inside = x >= c.firstDstX && x < c.firstDstX + c.columns && y >= c.firstDstY && y < c.firstDstY + c.rows;
                // Pixels outside the clipped area must keep their default value, which catches a
                // copy that writes too much.
                const auto expected = inside ? source->getPixel (c.firstSrcX + x - c.firstDstX, c.firstSrcY + y - c.firstDstY) : SxRgbaPixel();
                EXPECT_EQ (target->getPixel (x, y), expected) << x << "," << y;
            }
    }

    // Within one picture, a copy one row down reads the rows before they are overwritten.
    PicturePtr same (source->clone());
    same->copyRect (same.get(), 0, 0, 3, 1, { 0, 1 });
    EXPECT_EQ (same->getPixel (2, 1), source->getPixel (2, 0));
    // Rows 0 and 1 move to 1 and 2. A plain copy from the top would overwrite row 1 first and put
    // row 0 here as well.
    EXPECT_EQ (same->getPixel (2, 2), source->getPixel (2, 1));

    PicturePtr fromMask (new SxImageRgbaBytes (2, 2));
    auto mask = makeMask (2, 2, { 1, 2, 3, 4 });
    // Takes column 1 of the mask, the values 2 and 4. Each value fills all four channels of its
    // pixel.
    fromMask->copyRectFromAlpha (mask.get(), { 1, 0, 1, 1 }, { 0, 0 });
    EXPECT_EQ (fromMask->getPixel (0, 1), SxRgbaPixel (4, 4, 4, 4));
}

TEST (SxImageAlphaByte, ResamplingAndCopies)
{
    auto mask = makeMaskPattern (8, 4);

    MaskPtr halved (new SxImageAlphaByte (mask.get()));
    halved->resize (4, 2, 4);
    ASSERT_EQ (halved->getWidth(), 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int sum = mask->getValue (2 * x, 2 * y) + mask->getValue (2 * x + 1, 2 * y) + mask->getValue (2 * x, 2 * y + 1) + mask->getValue (2 * x + 1, 2 * y + 1);
            // The mean of the four values is truncated, not rounded.
            EXPECT_EQ (halved->getValue (x, y), (int) ((float) sum * 0.25f)) << x << "," << y;
        }

    // Enlarging samples bilinearly at x * width / newWidth.
    MaskPtr doubled (new SxImageAlphaByte (mask.get()));
    doubled->resize (16, 8, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            std::uint8_t expected = 0;
            mask->sample (expected, (float) x * 0.5f, (float) y * 0.5f, 1);
            EXPECT_EQ (doubled->getValue (x, y), expected) << x << "," << y;
        }

    // Nearest reaches the last column without reading past the row.
    MaskPtr nearest (new SxImageAlphaByte (mask.get()));
    nearest->resize (3, 4, 0);
    // Column 2 reads at 2 * 8 / 3 = 5.33, truncated to 5. The height is unchanged, so row 3 stays
    // row 3.
    EXPECT_EQ (nearest->getValue (2, 3), mask->getValue (5, 3));

    MaskPtr blank (new SxImageAlphaByte (mask.get()));
    blank->resize (2, 2, 50);
    EXPECT_EQ (blank->getValue (1, 1), 0);

    MaskPtr same (new SxImageAlphaByte (8, 4));
    // Equal rectangles make this a one-to-one copy, so the 32 values must match exactly.
    same->drawScaled (mask.get(), { 0, 0, 8, 4 }, { 0, 0, 8, 4 }, 1);
    EXPECT_EQ (std::vector<int> (same->getData(), same->getData() + 32), std::vector<int> (mask->getData(), mask->getData() + 32));

    MaskPtr part (new SxImageAlphaByte (3, 3));
    // Only columns 6 and 7 and rows 2 and 3 exist in the mask from there on. They land on (1, 1)
    // to (2, 2) and leave the target's first row and column at 0.
    part->copyRect (mask.get(), { 6, 2, 9, 9 }, { 1, 1 });
    EXPECT_EQ (part->getValue (1, 1), mask->getValue (6, 2));
    EXPECT_EQ (part->getValue (2, 2), mask->getValue (7, 3));
    EXPECT_EQ (part->getValue (0, 0), 0);
}

TEST (SxImageRgbaBytes, FittingResizes)
{
    const struct
    {
        int width, height;
        SxPixelRect box;
        // The clipped size lies wholly inside the box, the fitted size fills it and may stick out
        // in one direction. For 400 x 200 in 100 x 100, the scale is 100 / 400 for the first and
        // 100 / 200 for the second.
        int clippedW, clippedH, fittedW, fittedH;
    } cases[] = {
        { 400, 200, { 0, 0, 99, 99 }, 100, 50, 200, 100 }, // a landscape picture takes the box's height
        { 200, 400, { 0, 0, 99, 99 }, 50, 100, 100, 200 },
        { 40, 20, { 0, 0, 99, 99 }, 40, 20, 40, 20 }, // never enlarged
    };

    for (const auto& c : cases)
    {
        auto clipped = makePattern (c.width, c.height);
        clipped->resizeToClippedRect (&c.box);
        EXPECT_EQ (clipped->getWidth(), c.clippedW);
        EXPECT_EQ (clipped->getHeight(), c.clippedH);

        auto fitted = makePattern (c.width, c.height);
        fitted->resizeToFittedRect (c.box.left, c.box.top, c.box.right, c.box.bottom);
        EXPECT_EQ (fitted->getWidth(), c.fittedW);
        EXPECT_EQ (fitted->getHeight(), c.fittedH);
    }
}

TEST (SxImageRgbaBytes, TilingAndFrames)
{
    auto tile = makePattern (2, 2);
    PicturePtr tiled (new SxImageRgbaBytes (5, 3));
    // The width of 5 is no multiple of the tile's 2, so the last column holds a tile cut in half.
    tiled->resampleFrom (tile.get(), 1.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ (tiled->getPixel (x, y), tile->getPixel (x % 2, y % 2));

    // Owns the nine pieces while raw passes bare pointers to them, so it must outlive the call
    // below.
    std::vector<PicturePtr> parts;
    const SxImageRgbaBytes* raw[9];
    for (int i = 0; i < 9; ++i)
    {
        parts.push_back (filled (1, 1, { 255, (std::uint8_t) (i * 10), 0, 0 }));
        raw[i] = parts.back().get();
    }

    PicturePtr frame (new SxImageRgbaBytes (5, 5));
    // The pieces are laid out row by row in a 3 x 3 grid: corners keep their size, and the others
    // stretch to fill the space between. Red is ten times the piece's index, so the centre pixel
    // shows piece 4 as 40.
    frame->composeScaledLayers (raw, 1.0f, 0, 0, 4, 4);
    EXPECT_EQ (frame->getPixel (0, 0).r, 0);
    EXPECT_EQ (frame->getPixel (2, 0).r, 10);
    EXPECT_EQ (frame->getPixel (4, 0).r, 20);
    EXPECT_EQ (frame->getPixel (0, 2).r, 30);
    EXPECT_EQ (frame->getPixel (2, 2).r, 40);
    EXPECT_EQ (frame->getPixel (4, 2).r, 50);
    EXPECT_EQ (frame->getPixel (4, 4).r, 80);
}

TEST (SxImageRgbaBytes, LinesAndCircles)
{
    const SxRgbaPixel ink (255, 1, 1, 1);

    PicturePtr line (new SxImageRgbaBytes (5, 3));
    // The start 0.9 is truncated to column 0. The line then rises half a row per column, and
    // truncation gives the rows 0, 0, 1, 1, 2.
    line->drawLine ({ 0.9f, 0 }, { 4, 2 }, ink);
    // Collects the drawn pixels row by row, the order in which the expected list is written. This
    // also catches stray pixels beside the line.
    std::vector<std::pair<int, int>> set;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            if (line->getPixel (x, y) == ink)
                set.emplace_back (x, y);
    EXPECT_EQ (set, (std::vector<std::pair<int, int>> { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 } }));

    // Far outside ends neither crash nor take long.
    line->drawLine ({ -1.0e9f, 1 }, { 1.0e9f, 1 }, { 255, 2, 2, 2 });
    EXPECT_EQ (line->getPixel (4, 1), SxRgbaPixel (255, 2, 2, 2));

    PicturePtr circle (new SxImageRgbaBytes (7, 7));
    // The points two pixels right of and above the centre lie on the outline, while the centre
    // stays empty until the circle is filled.
    circle->drawCircle ({ 3, 3 }, 2, ink);
    EXPECT_EQ (circle->getPixel (5, 3), ink);
    EXPECT_EQ (circle->getPixel (3, 1), ink);
    EXPECT_EQ (circle->getPixel (3, 3), SxRgbaPixel());

    circle->fillCircle ({ 3, 3 }, 2, ink);
    EXPECT_EQ (circle->getPixel (3, 3), ink);
    EXPECT_EQ (circle->getPixel (0, 0), SxRgbaPixel());

    PicturePtr clipped (new SxImageRgbaBytes (3, 3));
    // The centre is a corner of the picture and the radius reaches beyond it, so the fill must be
    // clipped. Pixel (2, 2) is about 2.8 away and inside.
    clipped->fillCircle ({ 0, 0 }, 5, ink);
    EXPECT_EQ (clipped->getPixel (2, 2), ink);

    MaskPtr mask (new SxImageAlphaByte (7, 5));
    // A thickness of 3 around row 2 covers rows 1 to 3, so row 0 must stay 0.
    mask->drawThickLine ({ 1, 2 }, { 5, 2 }, 3, 200);
    EXPECT_EQ (mask->getValue (3, 1), 200);
    EXPECT_EQ (mask->getValue (3, 3), 200);
    EXPECT_EQ (mask->getValue (3, 0), 0);
    mask->drawThickLine ({ 0, 4 }, { 6, 4 }, 1, 7);
    EXPECT_EQ (mask->getValue (6, 4), 7);
}

TEST (SxImageAlphaByte, FromFloatValues)
{
    const float values[] = { -1.0f, 0.5f, 2.0f, 0.002f };
    MaskPtr same (new SxImageAlphaByte (2, 2));
    same->copyFromFloatArray (values, 2, 2);
    // Values are limited to 0 to 1 and scaled by 255 with truncation: 0.5 gives 127.5 and so 127,
    // and 0.002 gives 0.51 and so 0.
    EXPECT_EQ (std::vector<int> (same->getData(), same->getData() + 4), (std::vector<int> { 0, 127, 255, 0 }));

    // Over the overlap of another size, scaled values up to 1 are scaled again.
    MaskPtr other (new SxImageAlphaByte (1, 2));
    other->copyFromFloatArray (values, 2, 2);
    // The source is two values wide, so row 1 starts at the third value, 2.0, which is limited to
    // 255.
    EXPECT_EQ (other->getValue (0, 1), 255);
    const float small[] = { 0.002f, 0.0f };
    other->copyFromFloatArray (small, 2, 1);
    // 0.002 * 255 is 0.51, which is not above 1 and is multiplied by 255 again, giving 130. The
    // same value gave 0 in the same-size copy above.
    EXPECT_EQ (other->getValue (0, 0), (int) (0.002f * 255.0f * 255.0f));
}

TEST (SxImageRgbaBytes, FramedRectangles)
{
    auto picture = filled (10, 10, { 255, 0, 0, 0 });
    // The first colour fills the inside and the second draws the frame, so the corner (2, 2) must
    // show the second. Pixels outside the rectangle keep the black they started with.
    picture->fillFramedRect ({ 2, 2, 7, 7 }, { 255, 0, 255, 0 }, { 255, 0, 0, 255 }, 0.0f, 1.0f);
    EXPECT_EQ (picture->getPixel (2, 2), SxRgbaPixel (255, 0, 0, 255)); // frame
    EXPECT_EQ (picture->getPixel (4, 4), SxRgbaPixel (255, 0, 255, 0)); // fill
    EXPECT_EQ (picture->getPixel (0, 0), SxRgbaPixel (255, 0, 0, 0));

    MaskPtr mask (new SxImageAlphaByte (10, 10));
    mask->fillFramedRect ({ 2, 2, 7, 7 }, 100, 250, 0.0f, 1.0f);
    EXPECT_EQ (mask->getValue (2, 2), 250);
    EXPECT_EQ (mask->getValue (4, 4), 100);
    EXPECT_EQ (mask->getValue (9, 9), 0);
}
