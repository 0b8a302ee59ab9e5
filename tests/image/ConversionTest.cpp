/*
 * Checks how pixels pass between the program's own pictures and masks and juce::Image, in both
 * directions. The pictures hold straight colour listed as alpha, red, green, blue, while the
 * framework's ARGB images hold premultiplied bytes in the order blue, green, red, alpha, so a
 * crossing both reorders and rounds. Two small helpers read and write the raw framework bytes,
 * which keeps JUCE's own colour conversion out of the expected figures. Later tests settle who
 * owns the pixels after a conversion: independent copies, clones that go back to the picture, and
 * a buffer shared by both.
 */
#include "PictureBuilders.h"
#include "image/ImageRGBAPixelData.h"

#include <gtest/gtest.h>

using namespace corvane::test;

namespace
{
// One ARGB pixel as its four bytes lie in memory, colour already multiplied by alpha. Brace lists
// of this type start with blue, whereas SxRgbaPixel starts with alpha: opaque red 10, green 20,
// blue 30 is { 30, 20, 10, 255 } here and { 255, 10, 20, 30 } there.
struct Bgra
{
    std::uint8_t b, g, r, a;
    bool operator== (const Bgra&) const = default;
};

// GoogleTest finds this by argument lookup when a comparison fails. The casts are needed because a
// uint8_t would be streamed as a character.
void PrintTo (const Bgra& p, std::ostream* os)
{
    *os << "(B" << (int) p.b << " G" << (int) p.g << " R" << (int) p.r << " A" << (int) p.a << ")";
}

// Takes the bytes straight from the bitmap, so no unpremultiplying blurs a rounding difference as
// Image::getPixelAt would. The image must hold four bytes per pixel, which is why RGB images are
// checked with getPixelAt instead.
Bgra frameworkPixel (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    const auto* p = bitmap.getPixelPointer (x, y);
    return { p[0], p[1], p[2], p[3] };
}

juce::Image frameworkImageOf (std::initializer_list<Bgra> pixels)
{
    // The bytes go in as given, so a pixel can hold colour above its alpha, which proper
    // premultiplied data never has; the capped case below depends on that.
    juce::Image image (juce::Image::ARGB, (int) pixels.size(), 1, true);
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    int x = 0;
    for (auto p : pixels)
    {
        auto* d = bitmap.getPixelPointer (x++, 0);
        d[0] = p.b;
        d[1] = p.g;
        d[2] = p.r;
        d[3] = p.a;
    }
    return image;
}

// Listens on the pixel data, since a juce::Image is just a handle to it. It has to be taken off
// the list before it goes out of scope.
struct ChangeCounter : juce::ImagePixelData::Listener
{
    int changes = 0;
    void imageDataChanged (juce::ImagePixelData*) override { ++changes; }
    void imageDataBeingDeleted (juce::ImagePixelData*) override {}
};

} // namespace

TEST (FrameworkConversion, PremultipliedPixelsStraightenWithIntegerDivision)
{
    // Straight colour is c * 255 / alpha with the fraction dropped: 64 * 255 / 128 = 127.5 gives
    // 127, and 90 * 255 / 100 = 229.5 gives 229.
    const struct
    {
        Bgra framework;
        SxRgbaPixel expected;
    } cases[] = {
        { { 64, 64, 64, 128 }, { 128, 127, 127, 127 } },
        { { 10, 20, 30, 0 }, { 0, 0, 0, 0 } }, // colours under alpha 0 are dropped
        { { 255, 255, 255, 255 }, { 255, 255, 255, 255 } },
        { { 3, 2, 1, 255 }, { 255, 1, 2, 3 } }, // B, G, R in memory
        { { 200, 0, 90, 100 }, { 100, 229, 0, 255 } }, // 200 * 255 / 100 is capped at 255
    };

    for (const auto& c : cases)
    {
        PicturePtr picture (new SxImageRgbaBytes (frameworkImageOf ({ c.framework })));
        ASSERT_EQ (picture->getWidth(), 1);
        EXPECT_EQ (picture->getPixel (0, 0), c.expected);
    }
}

TEST (FrameworkConversion, RgbAndSingleChannelImagesBecomeOpaque)
{
    // Both formats come out with alpha 255, so even the untouched, cleared pixel at x = 0 reads as
    // opaque black and not as transparent.
    juce::Image rgb (juce::Image::RGB, 2, 1, true);
    rgb.setPixelAt (1, 0, juce::Colour (10, 20, 30));
    PicturePtr fromRgb (new SxImageRgbaBytes (rgb));
    EXPECT_EQ (fromRgb->getPixel (0, 0), SxRgbaPixel (255, 0, 0, 0));
    EXPECT_EQ (fromRgb->getPixel (1, 0), SxRgbaPixel (255, 10, 20, 30));

    // The single byte is taken as brightness and repeated in the three colours, not used as alpha.
    // The inner scope ends the write access before the conversion reads the image.
    juce::Image grey (juce::Image::SingleChannel, 1, 1, true);
    {
        const juce::Image::BitmapData bitmap (grey, juce::Image::BitmapData::writeOnly);
        *bitmap.getPixelPointer (0, 0) = 77;
    }
    PicturePtr fromGrey (new SxImageRgbaBytes (grey));
    EXPECT_EQ (fromGrey->getPixel (0, 0), SxRgbaPixel (255, 77, 77, 77));

    // A null image has no pixel data to look at; the result has to be an empty picture.
    PicturePtr fromNull (new SxImageRgbaBytes (juce::Image()));
    EXPECT_TRUE (fromNull->isEmpty());
}

TEST (FrameworkConversion, FullAndRegionCopiesRoundDifferently)
{
    // The full copy agrees with c * a / 255, so opaque colours survive unchanged. The region copy
    // agrees with (c * a + 127) / 256, which can lose one: at alpha 255, 200 gives 51127 / 256 =
    // 199 and 255 gives 254, while 127 gives 32512 / 256 = 127. At alpha 128 the listed colours
    // come out the same both ways.
    const struct
    {
        SxRgbaPixel picture;
        Bgra full, region;
    } cases[] = {
        { { 255, 255, 255, 255 }, { 255, 255, 255, 255 }, { 254, 254, 254, 255 } },
        { { 128, 127, 127, 127 }, { 63, 63, 63, 128 }, { 63, 63, 63, 128 } },
        { { 128, 200, 100, 50 }, { 25, 50, 100, 128 }, { 25, 50, 100, 128 } },
        { { 0, 200, 100, 50 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
        { { 255, 200, 127, 0 }, { 0, 127, 200, 255 }, { 0, 127, 199, 255 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.picture.a);
        auto picture = makePicture (1, 1, { c.picture });

        juce::Image full;
        picture->toJuceImage (full);
        ASSERT_TRUE (full.isValid());
        EXPECT_EQ (full.getFormat(), juce::Image::ARGB);
        EXPECT_EQ (frameworkPixel (full, 0, 0), c.full);

        // The full copy makes its own image from a null handle, but the region copy writes into
        // one that already exists. An empty region stands for the whole picture.
        juce::Image target (juce::Image::ARGB, 1, 1, true);
        picture->writeToJuceImage (target, {}, false);
        EXPECT_EQ (frameworkPixel (target, 0, 0), c.region);
    }
}

TEST (FrameworkConversion, RegionCopyTouchesOnlyItsRegion)
{
    auto picture = filled (4, 3, { 255, 10, 20, 30 });
    juce::Image target (juce::Image::ARGB, 4, 3, true);

    // The region is x, y, width, height, so just (1, 1) and (2, 1) may change; the target starts
    // cleared, which makes a stray write visible.
    picture->writeToJuceImage (target, { 1, 1, 2, 1 }, false);

    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const bool inside = y == 1 && (x == 1 || x == 2);
            EXPECT_EQ (frameworkPixel (target, x, y), (inside ? Bgra { 30, 20, 10, 255 } : Bgra { 0, 0, 0, 0 })) << x << "," << y;
        }

    // A region beyond the picture is clamped onto it.
    picture->writeToJuceImage (target, { -5, -5, 100, 100 }, false);
    // This corner lay outside the first region and was still clear, so its colour can only come
    // from the clamped copy.
    EXPECT_EQ (frameworkPixel (target, 3, 2), (Bgra { 30, 20, 10, 255 }));
}

TEST (FrameworkConversion, RegionCopyNotifiesOnlyWhenAsked)
{
    auto picture = filled (2, 2, { 255, 1, 2, 3 });

    juce::Image rgb (juce::Image::RGB, 2, 2, true);
    ChangeCounter counter;
    rgb.getPixelData()->listeners.add (&counter);
    // The RGB case compares with a count taken beforehand and asks for more, not for an exact
    // number. Listeners are told even though no pixel was written.
    const auto changesBefore = counter.changes;

    picture->writeToJuceImage (rgb, {}, true);
    EXPECT_EQ (rgb.getPixelAt (0, 0), juce::Colour (0, 0, 0)); // another format is left alone
    EXPECT_GT (counter.changes, changesBefore);
    // Locals are destroyed in reverse order, so the counter dies before the image. Left on the
    // list, it would be called by the pixel data's destructor.
    rgb.getPixelData()->listeners.remove (&counter);

    juce::Image argb;
    picture->toJuceImage (argb);
    // Joins after the full conversion, so the exact counts below cover the two region copies
    // alone: none when not asked, one when asked.
    ChangeCounter quiet;
    argb.getPixelData()->listeners.add (&quiet);
    picture->writeToJuceImage (argb, {}, false);
    EXPECT_EQ (quiet.changes, 0);
    picture->writeToJuceImage (argb, {}, true);
    EXPECT_EQ (quiet.changes, 1);
    argb.getPixelData()->listeners.remove (&quiet);
}

TEST (FrameworkConversion, CopiedImageOutlivesThePicture)
{
    juce::Image image;
    Bgra expected {};
    {
        auto picture = makePattern (5, 4);
        picture->toJuceImage (image);
        // The last pixel of the pattern is noted while the picture is intact, then compared after
        // the picture is cleared and again after its handle has gone.
        expected = frameworkPixel (image, 4, 3);
        picture->fill ({}); // the image holds its own copy
        EXPECT_EQ (frameworkPixel (image, 4, 3), expected);
    }
    EXPECT_EQ (image.getWidth(), 5);
    EXPECT_EQ (frameworkPixel (image, 4, 3), expected);
}

TEST (FrameworkConversion, ClonesConvertThePictureAgain)
{
    auto picture = makePicture (2, 1, { { 255, 200, 100, 50 }, { 128, 200, 100, 50 } });
    juce::Image image;
    picture->toJuceImage (image);
    image.getProperties()->set ("resX", 300);

    // Drawn into the image, then the picture changed: a clone shows the picture as it
    // is now, not the image's pixels.
    {
        // The braces end the drawing context before anything reads the pixels, as a context may
        // hold back its drawing until it is destroyed.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::red);
    }
    picture->setPixel ({ 255, 10, 20, 30 }, 0, 0);
    auto copy = image.createCopy();

    // Three states must be told apart: the clone has the picture's new first pixel and its
    // premultiplied second one, while the image keeps the red drawn on it. The properties are
    // carried over to the clone too.
    EXPECT_EQ (frameworkPixel (copy, 0, 0), (Bgra { 30, 20, 10, 255 }));
    EXPECT_EQ (frameworkPixel (copy, 1, 0), (Bgra { 25, 50, 100, 128 }));
    EXPECT_EQ (frameworkPixel (image, 0, 0), (Bgra { 0, 0, 255, 255 }));
    EXPECT_EQ ((int) copy.getProperties()->getWithDefault ("resX", 0), 300);

    // The clone is a buffer of its own.
    {
        juce::Graphics g (copy);
        g.fillAll (juce::Colours::blue);
    }
    EXPECT_EQ (frameworkPixel (image, 1, 0), (Bgra { 0, 0, 255, 255 }));
    EXPECT_EQ (frameworkPixel (copy, 1, 0), (Bgra { 255, 0, 0, 255 }));

    // An image about to be drawn into while shared is cloned first, from the picture.
    auto shared = copy;
    // The handle copy raises the reference count, which makes duplicateIfShared clone. As copy is
    // itself a clone, this also shows that clones keep their tie to the picture: the result has
    // its pixels, not the blue.
    shared.duplicateIfShared();
    EXPECT_EQ (frameworkPixel (shared, 0, 0), (Bgra { 30, 20, 10, 255 }));
    EXPECT_EQ (frameworkPixel (copy, 0, 0), (Bgra { 255, 0, 0, 255 }));
}

TEST (FrameworkConversion, SharedPixelsAreThePicturesBuffer)
{
    auto picture = makePicture (2, 1, { { 128, 127, 127, 127 }, { 255, 9, 8, 7 } });
    juce::Image image;
    // Converts inside the picture's own buffer, so afterwards the picture no longer holds straight
    // colour in its usual order. The first pixel becomes 127 * 128 / 255 = 63 per colour.
    picture->toJuceImageSharingPixels (image);

    // The picture's buffer now holds the framework's bytes.
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (picture->getData());
    EXPECT_EQ ((Bgra { bytes[0], bytes[1], bytes[2], bytes[3] }), (Bgra { 63, 63, 63, 128 }));
    EXPECT_EQ ((Bgra { bytes[4], bytes[5], bytes[6], bytes[7] }), (Bgra { 7, 8, 9, 255 }));

    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.fillRect (1, 0, 1, 1);
    }
    EXPECT_EQ ((Bgra { bytes[4], bytes[5], bytes[6], bytes[7] }), (Bgra { 255, 255, 255, 255 }));
    EXPECT_EQ (image.getPixelAt (1, 0), juce::Colours::white);
}

TEST (FrameworkConversion, ReadsRegionsBack)
{
    // Pixels are listed row by row, so the third is (0, 1). Its colour is lost for good, since
    // premultiplying by alpha 0 leaves nothing to divide back.
    auto source = makePicture (2, 2, { { 255, 1, 2, 3 }, { 128, 127, 127, 127 }, { 0, 5, 5, 5 }, { 255, 200, 100, 0 } });
    juce::Image image;
    source->toJuceImage (image);

    PicturePtr back (new SxImageRgbaBytes (2, 2));
    back->readFromJuceImage (image, {});
    EXPECT_EQ (back->getPixel (0, 0), SxRgbaPixel (255, 1, 2, 3));
    EXPECT_EQ (back->getPixel (1, 0), SxRgbaPixel (128, 125, 125, 125)); // 63 * 255 / 128
    EXPECT_EQ (back->getPixel (0, 1), SxRgbaPixel());
    EXPECT_EQ (back->getPixel (1, 1), SxRgbaPixel (255, 200, 100, 0));

    // A region is read to the same place in the picture, and pixels outside it keep what they had,
    // here the blank of a new picture.
    PicturePtr partial (new SxImageRgbaBytes (2, 2));
    partial->readFromJuceImage (image, { 1, 1, 1, 1 });
    EXPECT_EQ (partial->getPixel (0, 0), SxRgbaPixel());
    EXPECT_EQ (partial->getPixel (1, 1), SxRgbaPixel (255, 200, 100, 0));
}

TEST (FrameworkConversion, InPlaceByteOrderAndAlphaRules)
{
    // Premultiplying gives 200 * 128 / 255 = 100. The way back gives 100 * 255 / 128 = 199, so a
    // round trip can lose one. The reversed form also swaps red and blue, and the byte order cases
    // merely rotate the four values through the fields, leaving the numbers alone.
    const SxRgbaPixel start (128, 200, 100, 50);
    const struct
    {
        const char* name;
        void (SxImageRgbaBytes::*op)();
        SxRgbaPixel input, expected;
    } cases[] = {
        { "premultiply", &SxImageRgbaBytes::premultiplyInPlace, start, { 128, 100, 50, 25 } },
        { "unpremultiply", &SxImageRgbaBytes::unpremultiplyInPlace, { 128, 100, 50, 25 }, { 128, 199, 99, 49 } },
        { "unpremultiply alpha 0", &SxImageRgbaBytes::unpremultiplyInPlace, { 0, 9, 9, 9 }, { 0, 0, 0, 0 } },
        { "unpremultiply reversed", &SxImageRgbaBytes::unpremultiplyReverseChannels, { 128, 100, 50, 25 }, { 128, 49, 99, 199 } },
        { "ARGB to RGBA", &SxImageRgbaBytes::convertArgbToRgba, { 1, 2, 3, 4 }, { 2, 3, 4, 1 } },
        { "RGBA to ARGB", &SxImageRgbaBytes::convertRgbaToArgb, { 2, 3, 4, 1 }, { 1, 2, 3, 4 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto picture = makePicture (1, 1, { c.input });
        ((*picture).*(c.op))();
        EXPECT_EQ (picture->getPixel (0, 0), c.expected);
    }
}

TEST (FrameworkConversion, MasksToAndFromFrameworkImages)
{
    auto mask = makeMask (2, 1, { 0, 200 });
    juce::Image image;
    mask->toJuceImage (image);
    ASSERT_EQ (image.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0, 0, 0));
    EXPECT_EQ (image.getPixelAt (1, 0), juce::Colour (200, 200, 200));

    // ARGB: alpha 0 gives 0, otherwise the mean of the stored (premultiplied) bytes.
    const auto argb = frameworkImageOf ({ { 9, 9, 9, 0 }, { 10, 20, 31, 128 } });
    MaskPtr fromArgb (new SxImageAlphaByte (argb));
    EXPECT_EQ (fromArgb->getValue (0, 0), 0);
    EXPECT_EQ (fromArgb->getValue (1, 0), 20);

    juce::Image rgb (juce::Image::RGB, 1, 1, true);
    rgb.setPixelAt (0, 0, juce::Colour (3, 4, 6));
    EXPECT_EQ (MaskPtr (new SxImageAlphaByte (rgb))->getValue (0, 0), 4);
}

TEST (FrameworkConversion, LargePicturesConvertLikeSmallOnes)
{
    // Big enough to be split over the cores; each row must match its own small conversion.
    auto big = makePattern (1031, 257);
    juce::Image image;
    big->toJuceImage (image);
    PicturePtr back (new SxImageRgbaBytes (image));

    for (int y = 0; y < big->getHeight(); y += 37)
    {
        PicturePtr row (new SxImageRgbaBytes (big->getWidth(), 1));
        // The corners are inclusive, hence width - 1 and the same y for top and bottom to take one
        // row.
        row->copyRect (big.get(), 0, (float) y, (float) big->getWidth() - 1, (float) y, {});
        juce::Image rowImage;
        row->toJuceImage (rowImage);
        PicturePtr rowBack (new SxImageRgbaBytes (rowImage));

        for (int x = 0; x < big->getWidth(); ++x)
        {
            // Stops at the first difference, since one wrongly split row could otherwise report a
            // thousand failures.
            ASSERT_EQ (frameworkPixel (image, x, y), frameworkPixel (rowImage, x, 0)) << x << "," << y;
            ASSERT_EQ (back->getPixel (x, y), rowBack->getPixel (x, 0)) << x << "," << y;
        }
    }
}
