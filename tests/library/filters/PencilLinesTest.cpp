#include "library/filters/PencilLines.h"

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace corvane::test;

// Light grey with a dark vertical bar at x 30 .. 33.
Picture barPicture()
{
    auto p = solidPicture (80, 50, { 255, 210, 210, 210 });
    for (int y = 0; y < 50; ++y)
        for (int x = 30; x < 34; ++x)
            p->setPixel ({ 255, 40, 40, 40 }, x, y);
    return p;
}

} // namespace

TEST (PencilLines, DarkEdgesBecomeLightLines)
{
    const auto picture = barPicture();
    const SxImageAlphaByte grey (picture.get());
    SxImageAlphaByte lines (80, 50);
    corvane::pencilLineMask (&grey, &lines, nullptr, 6.0f, 0.0f, 0.0f, 0.0f, 0.5f);

    EXPECT_GT (lines.getValue (31, 25), lines.getValue (60, 25) + 100);
    EXPECT_EQ (lines.getValue (60, 25), lines.getValue (5, 10)); // flat paper is one tone

    // The two unread values change nothing.
    SxImageAlphaByte other (80, 50);
    corvane::pencilLineMask (&grey, &other, nullptr, 6.0f, 7.0f, -3.0f, 0.0f, 0.5f);
    EXPECT_TRUE (sameValues (lines, other));

    // A blur spreads the lines; a shading mask scales them.
    SxImageAlphaByte blurred (80, 50);
    corvane::pencilLineMask (&grey, &blurred, nullptr, 6.0f, 0.0f, 0.0f, 3.0f, 0.5f);
    EXPECT_FALSE (sameValues (lines, blurred));
    EXPECT_GT (blurred.getValue (27, 25), lines.getValue (27, 25));

    SxImageAlphaByte shading (80, 50), shaded (80, 50);
    shading.fill (255);
    shading.fillRect (0.0f, 0.0f, 79.0f, 24.0f, 0);
    corvane::pencilLineMask (&grey, &shaded, &shading, 6.0f, 0.0f, 0.0f, 0.0f, 0.5f);
    EXPECT_EQ (shaded.getValue (31, 10), 0);
    EXPECT_EQ (shaded.getValue (31, 40), lines.getValue (31, 40));
}

TEST (PencilLines, PictureAndMaskFormsAgree)
{
    const auto picture = barPicture();
    SxImageAlphaByte mask (80, 50);
    corvane::pencilLineMaskFromPicture (picture.get(), &mask, nullptr, 5.0f, 0.0f, 0.0f, 1.5f, 0.3f);

    SxImageRgbaBytes drawn (80, 50);
    corvane::pencilLinePicture (picture.get(), &drawn, nullptr, 5.0f, 0.0f, 0.0f, 1.5f, 0.3f);

    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x)
        {
            const auto v = mask.getValue (x, y);
            ASSERT_EQ (drawn.getPixel (x, y), SxRgbaPixel (255, v, v, v)) << x << ", " << y;
        }

    // The same on any number of threads.
    for (int threads : { 1, 2, 4, 8 })
    {
        const corvane::ScopedRowBandThreadCount count (threads);
        SxImageAlphaByte again (80, 50);
        corvane::pencilLineMaskFromPicture (picture.get(), &again, nullptr, 5.0f, 0.0f, 0.0f, 1.5f, 0.3f);
        EXPECT_TRUE (sameValues (again, mask)) << threads << " threads";
    }
}
