#include "image/PictureLoading.h"
#include "framework_changes/ImageFormats.h"
#include "framework_changes/JpegDataChecks.h"
#include "image/ParallelRows.h"
#include "image/PictureMemory.h"
#include "platform/LargeBuffers.h"
#include "support/ImageFixtures.h"
#include "support/LibjpegFiles.h"
#include "support/ResourceLimits.h"
#include "support/StandardError.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

using namespace corvane;
using corvane::test::ExifBuilder;
using corvane::test::TempFolder;

namespace
{
void save (const juce::File& file, const juce::MemoryBlock& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

juce::MemoryBlock exifWithOrientation (int orientation)
{
    ExifBuilder exif;
    exif.shortValue (0, 274, (uint16_t) orientation).rational (0, 282, 300, 1);
    return exif.payload();
}

// Where the stored pixel (sx, sy) of a file with this EXIF orientation shows in
// the upright picture of width w and height h.
juce::Point<int> shownAt (int orientation, int sx, int sy, int w, int h)
{
    switch (orientation)
    {
        case 2:
            return { w - 1 - sx, sy };
        case 3:
            return { w - 1 - sx, h - 1 - sy };
        case 4:
            return { sx, h - 1 - sy };
        case 5:
            return { sy, sx };
        case 6:
            return { w - 1 - sy, sx };
        case 7:
            return { w - 1 - sy, h - 1 - sx };
        case 8:
            return { sy, h - 1 - sx };
        default:
            return { sx, sy };
    }
}

juce::Image storedFor (const juce::Image& upright, int orientation)
{
    const int w = upright.getWidth(), h = upright.getHeight();
    const bool swaps = orientation >= 5;
    juce::Image stored (juce::Image::RGB, swaps ? h : w, swaps ? w : h, false);
    for (int sy = 0; sy < stored.getHeight(); ++sy)
        for (int sx = 0; sx < stored.getWidth(); ++sx)
        {
            const auto at = shownAt (orientation, sx, sy, w, h);
            stored.setPixelAt (sx, sy, upright.getPixelAt (at.x, at.y));
        }
    return stored;
}

bool near (SxRgbaPixel p, juce::Colour c, int tolerance = 24)
{
    return std::abs (p.r - c.getRed()) <= tolerance && std::abs (p.g - c.getGreen()) <= tolerance && std::abs (p.b - c.getBlue()) <= tolerance;
}

struct TiffShape
{
    int width = 6, height = 4;
    int bitsPerSample = 8;
    bool alpha = false;
    bool resolution = false;
    bool oneStrip = false;
    float resolutionX = 300.0f, resolutionY = 150.0f;
    uint16_t resolutionUnit = RESUNIT_INCH;
};

// The fields of a TIFF of one sample a pixel that libtiff is to write.
void setOneSampleFields (TIFF* tif, uint32_t width, uint32_t height, uint16_t bits, uint16_t photometric, uint16_t compression)
{
    TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField (tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, (uint16_t) 1);
    TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField (tif, TIFFTAG_COMPRESSION, compression);
}

// A TIFF with a left half red, right half blue (alpha 128 on the right when asked),
// and a green top row, written by libtiff.
void writeTiff (const juce::File& file, const TiffShape& shape)
{
    TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
    ASSERT_NE (tif, nullptr);
    const int samples = shape.alpha ? 4 : 3;
    TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, (uint32_t) shape.width);
    TIFFSetField (tif, TIFFTAG_IMAGELENGTH, (uint32_t) shape.height);
    TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, (uint16_t) shape.bitsPerSample);
    TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, (uint16_t) samples);
    TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField (tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField (tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField (tif, TIFFTAG_ROWSPERSTRIP, (uint32_t) (shape.oneStrip ? shape.height : 1));
    if (shape.alpha)
    {
        const uint16_t extra[] = { EXTRASAMPLE_UNASSALPHA };
        TIFFSetField (tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (shape.resolution)
    {
        TIFFSetField (tif, TIFFTAG_XRESOLUTION, shape.resolutionX);
        TIFFSetField (tif, TIFFTAG_YRESOLUTION, shape.resolutionY);
        TIFFSetField (tif, TIFFTAG_RESOLUTIONUNIT, shape.resolutionUnit);
    }

    const int bytesPerSample = shape.bitsPerSample / 8;
    std::vector<uint8_t> row ((size_t) (shape.width * samples * bytesPerSample));
    for (int y = 0; y < shape.height; ++y)
    {
        for (int x = 0; x < shape.width; ++x)
        {
            const bool right = x >= shape.width / 2;
            const uint8_t rgba[4] = { (uint8_t) (y == 0 ? 0 : right ? 0
                                                                    : 200),
                                      (uint8_t) (y == 0 ? 255 : 0),
                                      (uint8_t) (y == 0 ? 0 : right ? 200
                                                                    : 0),
                                      (uint8_t) (right && y > 0 ? 128 : 255) };
            for (int s = 0; s < samples; ++s)
            {
                auto* p = row.data() + ((size_t) x * (size_t) samples + (size_t) s) * (size_t) bytesPerSample;
                if (bytesPerSample == 2)
                {
                    const uint16_t v = (uint16_t) (rgba[s] * 257);
                    std::memcpy (p, &v, 2);
                }
                else
                    *p = rgba[s];
            }
        }
        ASSERT_EQ (TIFFWriteScanline (tif, row.data(), (uint32_t) y, 0), 1);
    }
    TIFFClose (tif);
}

// A little-endian TIFF of one directory of LONG entries (in the order given, which must
// be by tag), then data from dataOffset on; 0x40 bytes fill the space between.
juce::MemoryBlock longEntryTiff (const std::vector<std::pair<uint16_t, uint32_t>>& entries, const juce::MemoryBlock& data, uint32_t dataOffset)
{
    juce::MemoryOutputStream out;
    out.write ("II*\0", 4);
    out.writeInt (8);
    out.writeShort ((short) entries.size());
    for (auto [tag, value] : entries)
    {
        out.writeShort ((short) tag);
        out.writeShort (4); // LONG
        out.writeInt (1);
        out.writeInt ((int) value);
    }
    out.writeInt (0);
    while (out.getDataSize() < dataOffset)
        out.writeByte (0x40);
    out << data;
    return out.getMemoryBlock();
}

// RGB of the given bits a sample, its one strip of one row at stripOffset; a sample
// format and a compression where they are not the defaults.
juce::MemoryBlock craftedTiff (uint32_t width, uint32_t height, uint32_t stripOffset = 200, uint32_t bits = 8, uint32_t sampleFormat = SAMPLEFORMAT_UINT, uint32_t compression = COMPRESSION_NONE)
{
    std::vector<std::pair<uint16_t, uint32_t>> entries = { { 256, width }, { 257, height }, { 258, bits }, { 259, compression }, { 262, 2 }, { 273, stripOffset }, { 277, 3 }, { 278, 1 }, { 279, 3 * bits / 8 } };
    if (sampleFormat != SAMPLEFORMAT_UINT)
        entries.push_back ({ 339, sampleFormat });
    juce::MemoryBlock fill;
    fill.setSize (60);
    fill.fillWith (0x40);
    return longEntryTiff (entries, fill, 200);
}

// The JFIF header our writer puts first, with another unit and density.
juce::MemoryBlock withJfifDensity (juce::MemoryBlock jpeg, uint8_t unit, uint16_t density)
{
    auto* p = static_cast<uint8_t*> (jpeg.getData());
    EXPECT_EQ (std::memcmp (p + 6, "JFIF", 5), 0);
    p[13] = unit;
    p[14] = p[16] = (uint8_t) (density >> 8);
    p[15] = p[17] = (uint8_t) density;
    return jpeg;
}

juce::Image noisy (int width, int height)
{
    juce::Random random (7);
    juce::Image image (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
    return image;
}

// Stands in a machine with this much memory for one test.
struct MemoryStandIn
{
    explicit MemoryStandIn (uint64_t bytes) { setUsableMemoryForPictures (bytes); }
    ~MemoryStandIn() { setUsableMemoryForPictures (0); }
    void set (uint64_t bytes) { setUsableMemoryForPictures (bytes); }
};
// A file made of the given bytes, and whether it should open.
struct FileCase
{
    const char* name;
    const char* fileName;
    juce::MemoryBlock bytes;
    bool loads;
};
} // namespace

//==============================================================================
TEST (PictureLoading, ResolutionFollowsItsUnit)
{
    const auto jpeg = test::encodeJpeg (test::makeQuadrants (16, 8));
    const auto exif = [] (uint32_t resolution, int unit)
    {
        ExifBuilder builder;
        builder.rational (0, 282, resolution, 1).rational (0, 283, resolution, 1);
        if (unit != 0)
            builder.shortValue (0, 296, (uint16_t) unit);
        return test::JpegMarker { 0xe1, builder.payload() };
    };

    struct Case
    {
        const char* name;
        const char* fileName;
        std::function<void (const juce::File&)> write;
        float x, y;
    };
    const Case cases[] = {
        { "TIFF per centimetre", "cm.tif", [] (const juce::File& f)
          { writeTiff (f, { 6, 4, 8, false, true, false, 28.35f, 118.0f, RESUNIT_CENTIMETER }); },
          72,
          300 },
        { "TIFF per inch", "inch.tif", [] (const juce::File& f)
          { writeTiff (f, { 6, 4, 8, false, true, false, 300.0f, 150.0f, RESUNIT_INCH }); },
          300,
          150 },
        { "TIFF without a unit", "none.tif", [] (const juce::File& f)
          { writeTiff (f, { 6, 4, 8, false, true, false, 3.0f, 3.0f, RESUNIT_NONE }); },
          72,
          72 },
        { "TIFF without resolution", "plain.tif", [] (const juce::File& f)
          { writeTiff (f, {}); },
          72,
          72 },
        { "JFIF per centimetre", "cm.jpg", [&] (const juce::File& f)
          { save (f, withJfifDensity (jpeg, 2, 118)); },
          300,
          300 },
        { "JFIF per inch", "inch.jpg", [&] (const juce::File& f)
          { save (f, withJfifDensity (jpeg, 1, 200)); },
          200,
          200 },
        { "JFIF aspect ratio only", "aspect.jpg", [&] (const juce::File& f)
          { save (f, withJfifDensity (jpeg, 0, 1)); },
          72,
          72 },
        { "EXIF wins over JFIF", "exif.jpg", [&] (const juce::File& f)
          { save (f, withJfifDensity (test::encodeJpeg (test::makeQuadrants (16, 8), { exif (240, 2) }), 2, 118)); },
          240,
          240 },
        { "EXIF per centimetre", "exifcm.jpg", [&] (const juce::File& f)
          { save (f, test::encodeJpeg (test::makeQuadrants (16, 8), { exif (118, 3) })); },
          300,
          300 },
        { "EXIF without a unit gives way to JFIF", "exifnone.jpg", [&] (const juce::File& f)
          { save (f, withJfifDensity (test::encodeJpeg (test::makeQuadrants (16, 8), { exif (240, 1) }), 2, 118)); },
          300,
          300 },
    };

    TempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.file (c.fileName);
        c.write (file);
        LoadedPictureInfo info;
        Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
        ASSERT_NE (picture, nullptr);
        const auto resolution = getPictureResolution (info);
        EXPECT_FLOAT_EQ (resolution.x, c.x);
        EXPECT_FLOAT_EQ (resolution.y, c.y);
    }
}

TEST (PictureLoading, PicturesBeyondTheMemoryAreRefusedFromTheirHeaders)
{
    juce::MemoryOutputStream png;
    ASSERT_TRUE (PNGImageFormat().writeImageToStream (test::makeQuadrants (40, 30), png));
    const uint8_t gif[] = { 0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x03, 0x00, 0x02, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x01, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x0c, 0x7e, 0x05, 0x00, 0x3b };

    struct Case
    {
        const char* fileName;
        std::function<void (const juce::File&)> write;
        int width, height;
    };
    const Case cases[] = {
        { "photo.jpg", [] (const juce::File& f)
          { save (f, test::encodeJpeg (test::makeQuadrants (40, 30))); },
          40,
          30 },
        { "photo.png", [&] (const juce::File& f)
          { save (f, png.getMemoryBlock()); },
          40,
          30 },
        { "photo.gif", [&] (const juce::File& f)
          { save (f, juce::MemoryBlock (gif, sizeof (gif))); },
          3,
          2 },
        { "photo.tif", [] (const juce::File& f)
          { writeTiff (f, {}); },
          6,
          4 },
    };

    TempFolder folder;
    MemoryStandIn memory (0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = folder.file (c.fileName);
        c.write (file);
        const auto needed = estimateRenderPeakBytes (c.width, c.height);

        // One byte short of the memory the whole road needs: refused, with its sides.
        memory.set (needed - 1);
        LoadedPictureInfo refused;
        Retained<SxImageRgbaBytes> none (loadImageFile (file, &refused));
        EXPECT_EQ (none, nullptr);
        EXPECT_EQ (refused.failure.kind, DecodeFailure::Kind::tooLarge);
        EXPECT_EQ (refused.failure.width, c.width);
        EXPECT_EQ (refused.failure.height, c.height);

        memory.set (needed);
        LoadedPictureInfo loaded;
        Retained<SxImageRgbaBytes> picture (loadImageFile (file, &loaded));
        ASSERT_NE (picture, nullptr);
        EXPECT_EQ (loaded.failure.kind, DecodeFailure::Kind::none);

        // The same bytes decoded as artwork or a texture (not a picture to render) are not
        // held to a render's memory: the grain of a picture that fits is never refused.
        if (! juce::String (c.fileName).endsWith (".tif"))
        {
            memory.set (1);
            juce::FileInputStream in (file);
            EXPECT_TRUE (loadImage (in).isValid());
        }
    }

    // However large the machine, the absolute caps hold, and a picture beyond them is
    // told apart from one beyond the memory.
    memory.set (uint64_t (1) << 50);
    const ScopedPictureOpening opening;
    EXPECT_TRUE (isOpenableImageSize (maxDecodedSide, maxDecodedPixels / maxDecodedSide));
    for (const auto& [width, height] : { std::pair<int64_t, int64_t> { maxDecodedSide, maxDecodedPixels / maxDecodedSide + 1 }, { maxDecodedSide + 1, 1 }, { 20000, 19200 } })
    {
        takeDecodeFailure();
        EXPECT_FALSE (isOpenableImageSize (width, height));
        const auto failure = takeDecodeFailure();
        EXPECT_EQ (failure.kind, DecodeFailure::Kind::beyondLimits) << width << " x " << height;
        EXPECT_EQ (failure.width, width);
    }
}

TEST (PictureLoading, FilesThatEndEarlyAreFailuresNotGreyPictures)
{
    const auto whole = test::encodeJpeg (noisy (256, 256));

    // A header that claims far more than the data that follows it.
    auto claimsMore = test::encodeJpeg (noisy (16, 16));
    {
        auto* p = static_cast<uint8_t*> (claimsMore.getData());
        size_t pos = 2;
        while (pos + 9 < claimsMore.getSize() && ! (p[pos] == 0xff && p[pos + 1] == 0xc0))
            pos += 2 + (size_t) ((p[pos + 2] << 8) | p[pos + 3]);
        ASSERT_LT (pos + 9, claimsMore.getSize());
        p[pos + 5] = p[pos + 7] = 2000 >> 8;
        p[pos + 6] = p[pos + 8] = 2000 & 0xff;
    }

    const FileCase cases[] = {
        { "JPEG cut inside its data", "cut.jpg", juce::MemoryBlock (whole.getData(), whole.getSize() * 3 / 5), false },
        { "JPEG header claiming 2000 x 2000", "claims.jpg", claimsMore, false },
        { "JPEG missing only its end marker", "noend.jpg", juce::MemoryBlock (whole.getData(), whole.getSize() - 2), true },
        { "TIFF whose strip lies past the end", "strip.tif", craftedTiff (1, 1, 5000), false },
        { "TIFF whose strip is there", "good.tif", craftedTiff (1, 1), true },
    };

    TempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.file (c.fileName);
        save (file, c.bytes);
        LoadedPictureInfo info;
        Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
        EXPECT_EQ (picture != nullptr, c.loads);
        EXPECT_EQ (info.failure.kind, c.loads ? DecodeFailure::Kind::none : DecodeFailure::Kind::incomplete);
    }
}

TEST (PictureLoading, AllEightOrientationsLoadUpright)
{
    TempFolder folder;
    const auto upright = test::makeQuadrants (64, 48);

    for (int orientation = 1; orientation <= 8; ++orientation)
    {
        SCOPED_TRACE (orientation);
        const auto file = folder.file ("photo" + juce::String (orientation) + (orientation % 2 ? ".jpg" : ".JPEG"));
        save (file, test::encodeJpeg (storedFor (upright, orientation), { { 0xe1, exifWithOrientation (orientation) } }));

        LoadedPictureInfo info;
        Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
        ASSERT_NE (picture, nullptr);
        EXPECT_EQ (picture->getWidth(), 64);
        EXPECT_EQ (picture->getHeight(), 48);
        EXPECT_EQ (info.exif.orientation, orientation);
        EXPECT_EQ (info.appliedOrientation, orientation == 1 ? 0 : orientation);

        for (auto [x, y] : { std::pair { 8, 8 }, std::pair { 56, 8 }, std::pair { 8, 40 }, std::pair { 56, 40 } })
            EXPECT_TRUE (near (picture->getPixel (x, y), upright.getPixelAt (x, y))) << x << "," << y;
    }
}

TEST (PictureLoading, QuarterTurnOfALargePhotoSwapsItsSides)
{
    TempFolder folder;
    const auto file = folder.file ("large.jpg");
    save (file, test::encodeJpeg (test::makeQuadrants (4000, 3000), { { 0xe1, exifWithOrientation (6) } }));

    Retained<SxImageRgbaBytes> picture (loadImageFile (file));
    ASSERT_NE (picture, nullptr);
    EXPECT_EQ (picture->getWidth(), 3000);
    EXPECT_EQ (picture->getHeight(), 4000);
    // The stored top-left (red) is now top-right.
    EXPECT_TRUE (near (picture->getPixel (2990, 10), juce::Colours::red));
}

TEST (PictureLoading, TurnsAgreeWithThePictureRotations)
{
    Retained<SxImageRgbaBytes> source (SxImageRgbaBytes::create (3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            source->setPixel (SxRgbaPixel (255, (uint8_t) x, (uint8_t) y, 7), x, y);

    Retained<SxImageRgbaBytes> rotated90 (source->createRotated90());
    EXPECT_EQ (rotated90->getPixel (rotated90->getWidth() - 1, 0), source->getPixel (0, 0));

    const std::pair<int, SxImageRgbaBytes* (SxImageRgbaBytes::*) () const> turns[] = {
        { 6, &SxImageRgbaBytes::createRotated90 },
        { 3, &SxImageRgbaBytes::createRotated180 },
        { 8, &SxImageRgbaBytes::createRotated270 }
    };
    for (auto [orientation, rotate] : turns)
    {
        Retained<SxImageRgbaBytes> expected (((*source).*rotate)());
        Retained<SxImageRgbaBytes> oriented (createOrientedImage (*source, orientation));
        EXPECT_TRUE (oriented->equals (expected.get())) << orientation;
    }
}

TEST (PictureLoading, TurnedJpegKeepsItsMarkersWithOrientationOne)
{
    TempFolder folder;
    const auto file = folder.file ("turned.jpg");
    juce::MemoryBlock icc ("ICC_PROFILE\0\1\1profile", 22);
    save (file, test::encodeJpeg (test::makeQuadrants (40, 30), { { 0xe1, exifWithOrientation (6) }, { 0xe2, icc } }, 300));

    LoadedPictureInfo info;
    Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
    ASSERT_NE (picture, nullptr);
    EXPECT_EQ ((int) info.properties["markerCount"], 3);
    EXPECT_FLOAT_EQ (info.exif.xResolution, 300.0f);

    // Saving the turned picture with the kept properties (as the picture save does)
    // gives a file that viewers show upright, with its resolution.
    juce::Image output;
    picture->toJuceImage (output);
    *output.getProperties() = info.properties;
    juce::MemoryOutputStream out;
    ASSERT_TRUE (JPEGImageFormat().writeImageToStream (output, out));

    ExifReader reader;
    reader.setEchoesMessages (false);
    ASSERT_TRUE (reader.readJpegData (out.getData(), out.getDataSize(), ExifReader::metadataOnly));
    EXPECT_EQ (reader.getInfo().orientation, 1);
    EXPECT_FLOAT_EQ (reader.getInfo().xResolution, 300.0f);
    EXPECT_EQ (reader.getInfo().frameWidth, 30u);
    EXPECT_EQ (reader.getInfo().jfifXDensity, 300);

    const auto markers = test::listJpegMarkers (out.getMemoryBlock());
    ASSERT_GE (markers.size(), 3u);
    EXPECT_EQ (markers[0].code, 0xe0);
    EXPECT_EQ (markers[1].code, 0xe1);
    EXPECT_EQ (markers[2].code, 0xe2);

    // An upright file's segment is left as it was.
    save (file, test::encodeJpeg (test::makeQuadrants (40, 30), { { 0xe1, exifWithOrientation (1) } }));
    LoadedPictureInfo upright;
    Retained<SxImageRgbaBytes> again (loadImageFile (file, &upright));
    juce::MemoryBlock kept;
    kept.fromBase64Encoding (upright.properties["MarkerData1"].toString());
    EXPECT_EQ (kept, exifWithOrientation (1));
}

// A header of more segments than have keys of their own: 1500 comments, then an ICC
// profile and an EXIF block. Turned by its EXIF block, the picture keeps them all, in
// order, and its EXIF block says upright when written back.
TEST (PictureLoading, ATurnedPictureKeepsEveryOneOfManySegments)
{
    TempFolder folder;
    const auto file = folder.file ("many.jpg");
    const juce::MemoryBlock icc ("ICC_PROFILE\0\1\1profile", 22);
    std::vector<test::JpegMarker> markers;
    for (int k = 0; k < 1500; ++k)
        markers.push_back ({ 0xfe, juce::MemoryBlock (juce::String (k).toRawUTF8(), (size_t) juce::String (k).length()) });
    markers.push_back ({ 0xe2, icc });
    markers.push_back ({ 0xe1, exifWithOrientation (6) });
    save (file, test::encodeJpeg (test::makeQuadrants (40, 30), markers));

    LoadedPictureInfo info;
    Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
    ASSERT_NE (picture, nullptr);
    EXPECT_EQ (info.appliedOrientation, 6);
    EXPECT_EQ (picture->getWidth(), 30);
    EXPECT_EQ ((int) info.properties["markerCount"], 1503);

    juce::MemoryOutputStream out;
    ASSERT_TRUE (JPEGImageFormat::writeOpaqueArgb (reinterpret_cast<const uint8_t*> (picture->getData()), 30, 40, info.properties, out));
    const auto written = test::listJpegMarkers (out.getMemoryBlock());
    std::vector<test::JpegMarker> segments;
    for (const auto& m : written)
        if (m.code == 0xfe || (m.code > 0xe0 && m.code <= 0xef))
            segments.push_back (m);
    ASSERT_EQ (segments.size(), markers.size());
    for (size_t k = 0; k + 1 < markers.size(); ++k)
    {
        ASSERT_EQ (segments[k].code, markers[k].code) << k;
        ASSERT_EQ (segments[k].payload, markers[k].payload) << k;
    }
    ASSERT_EQ (segments.back().code, 0xe1);

    ExifReader reader;
    ASSERT_TRUE (reader.readJpegData (out.getData(), out.getDataSize(), ExifReader::metadataOnly));
    EXPECT_EQ (reader.getInfo().orientation, 1);
    EXPECT_EQ (segments.back().payload, exifWithOrientation (1));
}

// What the EXIF reader cannot use in a picture that loads is passed over without a word
// on standard error: an APP0 that is not a JFIF header, fill bytes before a segment, a
// segment claiming a length below 2 (which ends its read).
TEST (PictureLoading, APictureThatLoadsPrintsNothingOfWhatItsExifReaderMet)
{
    const auto segment = [] (int code, const juce::MemoryBlock& payload)
    {
        const auto length = payload.getSize() + 2;
        juce::MemoryBlock bytes;
        const uint8_t head[] = { 0xff, (uint8_t) code, (uint8_t) (length >> 8), (uint8_t) length };
        bytes.append (head, 4);
        bytes.append (payload.getData(), payload.getSize());
        return bytes;
    };
    const auto whole = test::encodeJpeg (test::makeQuadrants (16, 8), { { 0xe1, exifWithOrientation (6) } });
    // After the start of image.
    const auto withAtStart = [&whole] (const juce::MemoryBlock& bytes)
    {
        juce::MemoryBlock file (whole.getData(), 2);
        file.append (bytes.getData(), bytes.getSize());
        file.append (static_cast<const uint8_t*> (whole.getData()) + 2, whole.getSize() - 2);
        return file;
    };
    juce::MemoryBlock padded (12);
    padded.fillWith (0xff);
    padded.append ("\xff\xfe\x00\x03x", 5);

    const std::pair<const char*, juce::MemoryBlock> files[] = {
        { "an APP0 that is not JFIF", withAtStart (segment (0xe0, juce::MemoryBlock ("JFXX\0\x10", 6))) },
        { "fill bytes before a segment", withAtStart (padded) },
        { "a comment claiming a length of 0", withAtStart (juce::MemoryBlock ("\xff\xfe\x00\x00", 4)) },
    };

    TempFolder folder;
    const auto file = folder.file ("picture.jpg");
    for (const auto& [name, bytes] : files)
    {
        save (file, bytes);
        ExifReader reader;
        reader.readJpegData (bytes.getData(), bytes.getSize(), ExifReader::metadataOnly);
        ASSERT_FALSE (reader.getMessages().empty()) << name;

        LoadedPictureInfo info;
        Retained<SxImageRgbaBytes> picture;
        const auto printed = test::standardErrorOf ([&]
                                                    { picture.reset (loadImageFile (file, &info)); });
        ASSERT_NE (picture, nullptr) << name;
        EXPECT_EQ (printed, "") << name;
    }
}

// libtiff's warnings and errors go to the reader, never to standard error: a TIFF with a
// tag libtiff does not know loads without a word, and one whose strip lies past its end is
// refused without one.
TEST (PictureLoading, ATiffsReaderPrintsNothingOfWhatLibtiffMet)
{
    const auto strip = [] (uint32_t offset)
    {
        juce::MemoryBlock fill (60);
        fill.fillWith (0x40);
        return longEntryTiff ({ { 256, 2 }, { 257, 1 }, { 258, 8 }, { 259, COMPRESSION_NONE }, { 262, 2 }, { 273, offset }, { 277, 3 }, { 278, 1 }, { 279, 6 }, { 65000, 7 } }, fill, 200);
    };
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool loads;
    } files[] = {
        { "a tag libtiff does not know", strip (200), true },
        { "a strip past the end", strip (100000), false },
    };

    TempFolder folder;
    const auto file = folder.file ("picture.tif");
    for (const auto& f : files)
    {
        save (file, f.bytes);
        Retained<SxImageRgbaBytes> picture;
        const auto printed = test::standardErrorOf ([&]
                                                    { picture.reset (loadImageFile (file, nullptr)); });
        EXPECT_EQ (picture != nullptr, f.loads) << f.name;
        EXPECT_EQ (printed, "") << f.name;
    }
}

TEST (PictureLoading, FormatsAreFoundByContentAndOnlyJpegNamesAreTurned)
{
    TempFolder folder;
    auto image = test::makeQuadrants (8, 6);
    image.getProperties()->set ("resX", 150.0);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (PNGImageFormat().writeImageToStream (image, png));

    // A PNG named .jpg loads through the PNG reader; the EXIF step finds no JPEG.
    const auto file = folder.file ("photo.jpg");
    save (file, png.getMemoryBlock());
    LoadedPictureInfo info;
    Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
    ASSERT_NE (picture, nullptr);
    EXPECT_EQ (picture->getWidth(), 8);
    EXPECT_TRUE (info.exifRead);
    EXPECT_EQ (info.exif.orientation, 0);
    EXPECT_NEAR ((double) info.properties["resX"], 150.0, 0.02);
    EXPECT_EQ (picture->getPixel (0, 0), SxRgbaPixel (255, 255, 0, 0));

    // A JPEG with orientation 6 named .png is not turned.
    const auto turnedPng = folder.file ("turned.png");
    save (turnedPng, test::encodeJpeg (test::makeQuadrants (40, 30), { { 0xe1, exifWithOrientation (6) } }));
    Retained<SxImageRgbaBytes> notTurned (loadImageFile (turnedPng));
    ASSERT_NE (notTurned, nullptr);
    EXPECT_EQ (notTurned->getWidth(), 40);
}

TEST (PictureLoading, TiffVariants)
{
    struct Case
    {
        const char* name;
        TiffShape shape;
        float resolutionX, resolutionY;
    };
    const Case cases[] = {
        { "photo.TIF", {}, 0, 0 },
        { "photo.tiff", { 6, 4, 8, false, true, false }, 300, 150 },
        { "alpha.Tif", { 6, 4, 8, true, false, false }, 0, 0 },
        { "sixteen.tif", { 6, 4, 16, false, false, false }, 0, 0 },
        { "strip.tif", { 1024, 768, 8, false, false, true }, 0, 0 },
    };

    TempFolder folder;
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.file (c.name);
        writeTiff (file, c.shape);

        LoadedPictureInfo info;
        Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
        ASSERT_NE (picture, nullptr);
        EXPECT_TRUE (info.isTiff);
        EXPECT_EQ (picture->getWidth(), c.shape.width);
        EXPECT_EQ (picture->getHeight(), c.shape.height);
        EXPECT_FLOAT_EQ (info.tiffResolutionX, c.resolutionX);
        EXPECT_FLOAT_EQ (info.tiffResolutionY, c.resolutionY);

        // Upright, and straight colour where the alpha is 128.
        EXPECT_EQ (picture->getPixel (0, 0), SxRgbaPixel (255, 0, 255, 0));
        EXPECT_EQ (picture->getPixel (0, c.shape.height - 1), SxRgbaPixel (255, 200, 0, 0));
        const auto right = picture->getPixel (c.shape.width - 1, c.shape.height - 1);
        EXPECT_EQ (right.a, c.shape.alpha ? 128 : 255);
        EXPECT_NEAR (right.b, 200, 2);
        EXPECT_EQ (right.r, 0);
    }
}

namespace
{
// A TIFF of one sample form, written by libtiff (which turns the samples into the file's
// byte order). Sample s of pixel (x, y) is value (x + 2 s + y) % 7 of the form's table,
// alpha (where there is one) value 7.
struct SampleForm
{
    const char* name;
    uint16_t bits, format;
    std::vector<std::vector<uint8_t>> values; // each as its bytes in memory
    std::vector<uint8_t> expected; // the byte each value gives
};

struct SampleTiff
{
    int width = 10, height = 6;
    uint16_t samples = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE, predictor = PREDICTOR_NONE;
    int alpha = -1; // its EXTRASAMPLE type, or none
    uint32_t tileSide = 0; // 0: strips of three rows
    bool bigEndian = false;
    uint16_t orientation = ORIENTATION_TOPLEFT;
};

template <typename T>
std::vector<uint8_t> bytesOf (T v)
{
    std::vector<uint8_t> b (sizeof (T));
    std::memcpy (b.data(), &v, sizeof (T));
    return b;
}

const SampleForm& float32Form()
{
    static const SampleForm form { "32-bit float", 32, SAMPLEFORMAT_IEEEFP, { bytesOf (0.0f), bytesOf (0.25f), bytesOf (0.5f), bytesOf (1.0f), bytesOf (-0.5f), bytesOf (1.5f), bytesOf (std::nanf ("")), bytesOf (0.5f) }, { 0, 64, 128, 255, 0, 255, 0, 128 } };
    return form;
}

const SampleForm sampleForms[] = {
    float32Form(),
    { "64-bit float", 64, SAMPLEFORMAT_IEEEFP, { bytesOf (0.0), bytesOf (0.25), bytesOf (0.5), bytesOf (1.0), bytesOf (-0.5), bytesOf (1e300), bytesOf (std::nan ("")), bytesOf (0.5) }, { 0, 64, 128, 255, 0, 255, 0, 128 } },
    { "16-bit float", 16, SAMPLEFORMAT_IEEEFP, { bytesOf<uint16_t> (0x0000), bytesOf<uint16_t> (0x3400), bytesOf<uint16_t> (0x3800), bytesOf<uint16_t> (0x3c00), bytesOf<uint16_t> (0xb800), bytesOf<uint16_t> (0x3e00), bytesOf<uint16_t> (0x0001), bytesOf<uint16_t> (0x3800) }, { 0, 64, 128, 255, 0, 255, 0, 128 } },
    { "32-bit unsigned", 32, SAMPLEFORMAT_UINT, { bytesOf<uint32_t> (0), bytesOf<uint32_t> (0x40000000), bytesOf<uint32_t> (0x80000000), bytesOf<uint32_t> (0xffffffff), bytesOf<uint32_t> (0x01000000), bytesOf<uint32_t> (0x00ffffff), bytesOf<uint32_t> (0xc0000000), bytesOf<uint32_t> (0x80000000) }, { 0, 64, 128, 255, 1, 0, 192, 128 } },
};

size_t sampleIndex (int x, int y, int s, const SampleTiff& shape)
{
    return s == shape.samples - 1 && shape.alpha >= 0 ? 7 : (size_t) ((x + 2 * s + y) % 7);
}

void writeSampleTiff (const juce::File& file, const SampleTiff& shape, const SampleForm& form)
{
    TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), shape.bigEndian ? "wb" : "wl");
    ASSERT_NE (tif, nullptr);
    TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, (uint32_t) shape.width);
    TIFFSetField (tif, TIFFTAG_IMAGELENGTH, (uint32_t) shape.height);
    TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, form.bits);
    TIFFSetField (tif, TIFFTAG_SAMPLEFORMAT, form.format);
    TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, shape.samples);
    TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, shape.photometric);
    TIFFSetField (tif, TIFFTAG_PLANARCONFIG, shape.planar);
    TIFFSetField (tif, TIFFTAG_COMPRESSION, shape.compression);
    if (shape.predictor != PREDICTOR_NONE)
        TIFFSetField (tif, TIFFTAG_PREDICTOR, shape.predictor);
    if (shape.orientation != ORIENTATION_TOPLEFT)
        TIFFSetField (tif, TIFFTAG_ORIENTATION, shape.orientation);
    if (shape.alpha >= 0)
    {
        const uint16_t extra[] = { (uint16_t) shape.alpha };
        TIFFSetField (tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }

    const size_t sampleBytes = form.bits / 8;
    const bool planes = shape.planar == PLANARCONFIG_SEPARATE;
    const int planeCount = planes ? shape.samples : 1, perPixel = planes ? 1 : shape.samples;
    // The samples of plane p for pixels x0.. of row y, n of them, into out (the form's
    // bytes in the file's order: libtiff writes what it is given).
    const auto fill = [&] (int p, int x0, int y, int n, uint8_t* out)
    {
        for (int x = x0; x < x0 + n; ++x)
            for (int k = 0; k < perPixel; ++k, out += sampleBytes)
            {
                const auto& bytes = form.values[sampleIndex (std::min (x, shape.width - 1), std::min (y, shape.height - 1), planes ? p : k, shape)];
                std::memcpy (out, bytes.data(), sampleBytes);
            }
    };

    if (shape.tileSide > 0)
    {
        TIFFSetField (tif, TIFFTAG_TILEWIDTH, shape.tileSide);
        TIFFSetField (tif, TIFFTAG_TILELENGTH, shape.tileSide);
        std::vector<uint8_t> tile ((size_t) shape.tileSide * shape.tileSide * sampleBytes * (size_t) perPixel);
        for (int p = 0; p < planeCount; ++p)
            for (uint32_t ty = 0; ty < (uint32_t) shape.height; ty += shape.tileSide)
                for (uint32_t tx = 0; tx < (uint32_t) shape.width; tx += shape.tileSide)
                {
                    for (uint32_t r = 0; r < shape.tileSide; ++r)
                        fill (p, (int) tx, (int) (ty + r), (int) shape.tileSide, tile.data() + (size_t) r * shape.tileSide * sampleBytes * (size_t) perPixel);
                    ASSERT_GT (TIFFWriteTile (tif, tile.data(), tx, ty, 0, (uint16_t) p), 0);
                }
    }
    else
    {
        TIFFSetField (tif, TIFFTAG_ROWSPERSTRIP, 3u);
        std::vector<uint8_t> row ((size_t) shape.width * sampleBytes * (size_t) perPixel);
        for (int p = 0; p < planeCount; ++p)
            for (int y = 0; y < shape.height; ++y)
            {
                fill (p, 0, y, shape.width, row.data());
                ASSERT_EQ (TIFFWriteScanline (tif, row.data(), (uint32_t) y, (uint16_t) p), 1);
            }
    }
    TIFFClose (tif);
}

// The picture writeSampleTiff's file gives: each sample as its byte, grey to all three
// colours, white-is-zero inverted, premultiplied alpha taken out.
void expectSamplePicture (const SxImageRgbaBytes& picture, const SampleTiff& shape, const SampleForm& form)
{
    ASSERT_EQ (picture.getWidth(), shape.width);
    ASSERT_EQ (picture.getHeight(), shape.height);

    const bool grey = shape.photometric != PHOTOMETRIC_RGB;
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x)
        {
            uint8_t channel[3];
            for (int c = 0; c < 3; ++c)
            {
                const int storedRow = shape.orientation == ORIENTATION_BOTLEFT ? shape.height - 1 - y : y;
                auto v = form.expected[sampleIndex (x, storedRow, grey ? 0 : c, shape)];
                if (shape.photometric == PHOTOMETRIC_MINISWHITE)
                    v = (uint8_t) (255 - v);
                if (shape.alpha == EXTRASAMPLE_ASSOCALPHA)
                    v = (uint8_t) std::min (255, v * 255 / form.expected[7]);
                channel[c] = v;
            }
            const auto alpha = shape.alpha >= 0 ? form.expected[7] : (uint8_t) 255;
            ASSERT_EQ (picture.getPixel (x, y), SxRgbaPixel (alpha, channel[0], channel[1], channel[2])) << x << ", " << y;
        }
}
} // namespace

// The sample forms libtiff's RGBA reader does not take and photo editors write (floating
// point of 16, 32 and 64 bits from 0..1, 32-bit integers), in the layouts and codings
// libtiff reads; values outside 0..1 (and NaN) clamped.
TEST (PictureLoading, FloatingPointAndWideSampleTiffsLoad)
{
    const struct
    {
        const char* name;
        SampleTiff shape;
    } layouts[] = {
        { "grey", {} },
        { "grey, LZW with horizontal differences, big-endian", { .compression = COMPRESSION_LZW, .predictor = PREDICTOR_HORIZONTAL, .bigEndian = true } },
        { "grey, deflated with the floating-point predictor", { .compression = COMPRESSION_ADOBE_DEFLATE, .predictor = PREDICTOR_FLOATINGPOINT } },
        { "white-is-zero grey", { .photometric = PHOTOMETRIC_MINISWHITE } },
        { "white-is-zero grey with straight alpha", { .samples = 2, .photometric = PHOTOMETRIC_MINISWHITE, .alpha = EXTRASAMPLE_UNASSALPHA } },
        { "RGB", { .samples = 3, .photometric = PHOTOMETRIC_RGB } },
        { "RGB with straight alpha in planes of tiles", { .width = 40, .height = 20, .samples = 4, .photometric = PHOTOMETRIC_RGB, .planar = PLANARCONFIG_SEPARATE, .alpha = EXTRASAMPLE_UNASSALPHA, .tileSide = 16 } },
        { "RGB with premultiplied alpha", { .samples = 4, .photometric = PHOTOMETRIC_RGB, .alpha = EXTRASAMPLE_ASSOCALPHA } },
        { "RGB stored bottom up", { .samples = 3, .photometric = PHOTOMETRIC_RGB, .orientation = ORIENTATION_BOTLEFT } },
        { "grey, PackBits", { .compression = COMPRESSION_PACKBITS } },
        { "RGB with straight alpha in planes, zstd", { .samples = 4, .photometric = PHOTOMETRIC_RGB, .planar = PLANARCONFIG_SEPARATE, .compression = COMPRESSION_ZSTD, .alpha = EXTRASAMPLE_UNASSALPHA } },
    };

    TempFolder folder;
    for (const auto& form : sampleForms)
        for (const auto& layout : layouts)
        {
            const auto& shape = layout.shape;
            // The floating-point predictor is for floating point.
            if (shape.predictor == PREDICTOR_FLOATINGPOINT && form.format != SAMPLEFORMAT_IEEEFP)
                continue;
            SCOPED_TRACE (juce::String (form.name) + ", " + layout.name);
            const auto file = folder.file ("samples.tif");
            writeSampleTiff (file, shape, form);

            LoadedPictureInfo info;
            Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
            ASSERT_NE (picture, nullptr) << (int) info.failure.kind;
            expectSamplePicture (*picture, shape, form);
        }
}

// A TIFF of a form no reader here takes is refused with the form named, not called damaged;
// one whose data is cut is.
TEST (PictureLoading, TiffFormsThatCannotBeReadAreNamed)
{
    const auto withBits = [] (uint16_t bits, uint16_t format)
    {
        auto form = float32Form();
        form.bits = bits;
        form.format = format;
        for (auto& v : form.values)
            v.resize (std::max<size_t> (1, bits / 8));
        return form;
    };

    const struct
    {
        const char* name;
        SampleTiff shape;
        SampleForm form;
        const char* words;
    } cases[] = {
        { "signed 32-bit", {}, withBits (32, SAMPLEFORMAT_INT), "a TIFF of signed 32-bit integer samples" },
        { "24-bit floating point", {}, withBits (24, SAMPLEFORMAT_IEEEFP), "a TIFF of 24-bit floating-point samples" },
        { "complex", {}, withBits (64, SAMPLEFORMAT_COMPLEXIEEEFP), "a TIFF of complex-number samples" },
        { "floating-point CMYK", { .samples = 4, .photometric = PHOTOMETRIC_SEPARATED }, float32Form(), "a TIFF of floating-point samples in the separated (CMYK) colour model" },
        { "8-bit CMYK of two samples", { .samples = 2, .photometric = PHOTOMETRIC_SEPARATED }, withBits (8, SAMPLEFORMAT_UINT), "a TIFF in the separated (CMYK) colour model with 2 samples a pixel" },
        { "camera raw", { .photometric = PHOTOMETRIC_CFA }, withBits (8, SAMPLEFORMAT_UINT), "a TIFF in the colour filter array (camera raw) colour model" },
    };

    TempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.file ("form.tif");
        writeSampleTiff (file, c.shape, c.form);
        LoadedPictureInfo info;
        Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
        EXPECT_EQ (picture, nullptr);
        EXPECT_EQ (info.failure.kind, DecodeFailure::Kind::unsupportedForm);
        EXPECT_STREQ (info.failure.form, c.words);
    }

    // 12-bit samples, and a compression this libtiff was built without (JPEG 2000).
    const std::pair<juce::MemoryBlock, const char*> crafted[] = {
        { craftedTiff (1, 1, 200, 12), "a TIFF of 12-bit samples" },
        { craftedTiff (1, 1, 200, 8, SAMPLEFORMAT_UINT, 34712), "a TIFF compressed as JPEG 2000" },
    };
    for (const auto& [bytes, words] : crafted)
    {
        SCOPED_TRACE (words);
        const auto file = folder.file ("crafted.tif");
        save (file, bytes);
        LoadedPictureInfo info;
        Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
        EXPECT_EQ (picture, nullptr);
        EXPECT_EQ (info.failure.kind, DecodeFailure::Kind::unsupportedForm);
        EXPECT_STREQ (info.failure.form, words);
    }

    // A floating-point TIFF whose strip lies past its end is damaged, not a form.
    const auto cut = folder.file ("cut.tif");
    save (cut, craftedTiff (1, 1, 5000, 32, SAMPLEFORMAT_IEEEFP));
    LoadedPictureInfo info;
    Retained<SxImageRgbaBytes> picture (loadImageFile (cut, &info));
    EXPECT_EQ (picture, nullptr);
    EXPECT_EQ (info.failure.kind, DecodeFailure::Kind::incomplete);
    save (cut, craftedTiff (1, 1, 200, 32, SAMPLEFORMAT_IEEEFP));
    picture.reset (loadImageFile (cut, &info));
    EXPECT_NE (picture, nullptr);
}

namespace
{
// A 1 x 1 SGILog TIFF of one CIE XYZ colour (its Y alone for LogL), coded by libtiff.
void writeLogTiff (const juce::File& file, uint16_t compression, uint16_t photometric, const float (&xyz)[3])
{
    TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
    ASSERT_NE (tif, nullptr);
    const bool luminance = photometric == PHOTOMETRIC_LOGL;
    TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, 1u);
    TIFFSetField (tif, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField (tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, (uint16_t) (luminance ? 1 : 3));
    TIFFSetField (tif, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
    TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, (uint16_t) 32);
    TIFFSetField (tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField (tif, TIFFTAG_ROWSPERSTRIP, 1u);
    float row[3] = { xyz[0], xyz[1], xyz[2] };
    if (luminance)
        row[0] = xyz[1];
    ASSERT_EQ (TIFFWriteScanline (tif, row, 0, 0), 1);
    TIFFClose (tif);
}
} // namespace

// Whatever libtiff's RGBA reader takes loads through it, whatever its samples say they
// are: signed integers (as that reader reads them) and SGILog's LogLuv and LogL, whose
// files say signed 16-bit samples.
TEST (PictureLoading, TiffFormsLibtiffsReaderTakesLoad)
{
    TempFolder folder;
    const auto file = folder.file ("form.tif");

    const SampleForm signedForms[] = {
        { "signed 8-bit", 8, SAMPLEFORMAT_INT, { bytesOf<int8_t> (0), bytesOf<int8_t> (32), bytesOf<int8_t> (64), bytesOf<int8_t> (127), bytesOf<int8_t> (16), bytesOf<int8_t> (96), bytesOf<int8_t> (100), bytesOf<int8_t> (64) }, { 0, 32, 64, 127, 16, 96, 100, 64 } },
        { "signed 16-bit", 16, SAMPLEFORMAT_INT, { bytesOf<int16_t> (0), bytesOf<int16_t> (0x2020), bytesOf<int16_t> (0x4040), bytesOf<int16_t> (0x7f7f), bytesOf<int16_t> (0x1010), bytesOf<int16_t> (0x6060), bytesOf<int16_t> (0x6464), bytesOf<int16_t> (0x4040) }, { 0, 32, 64, 127, 16, 96, 100, 64 } },
    };
    const SampleTiff layouts[] = { {}, { .samples = 3, .photometric = PHOTOMETRIC_RGB } };
    for (const auto& form : signedForms)
        for (const auto& shape : layouts)
        {
            SCOPED_TRACE (juce::String (form.name) + (shape.samples == 3 ? " RGB" : " grey"));
            writeSampleTiff (file, shape, form);
            LoadedPictureInfo info;
            Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
            ASSERT_NE (picture, nullptr) << info.failure.form;
            expectSamplePicture (*picture, shape, form);
        }

    // The sRGB red primary; its luminance alone is a darker grey.
    const float red[] = { 0.4124f, 0.2126f, 0.0193f };
    const struct
    {
        const char* name;
        uint16_t compression, photometric;
        juce::Colour colour;
    } logForms[] = {
        { "LogLuv", COMPRESSION_SGILOG, PHOTOMETRIC_LOGLUV, juce::Colours::red },
        { "24-bit LogLuv", COMPRESSION_SGILOG24, PHOTOMETRIC_LOGLUV, juce::Colours::red },
        { "LogL", COMPRESSION_SGILOG, PHOTOMETRIC_LOGL, juce::Colour (118, 118, 118) },
    };
    for (const auto& c : logForms)
    {
        SCOPED_TRACE (c.name);
        writeLogTiff (file, c.compression, c.photometric, red);
        {
            // The form that was refused by its samples.
            std::unique_ptr<TIFF, void (*) (TIFF*)> tif (TIFFOpen (file.getFullPathName().toRawUTF8(), "r"), TIFFClose);
            ASSERT_NE (tif, nullptr);
            uint16_t bits = 0, format = 0;
            TIFFGetFieldDefaulted (tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
            TIFFGetFieldDefaulted (tif.get(), TIFFTAG_SAMPLEFORMAT, &format);
            EXPECT_EQ (bits, 16);
            EXPECT_EQ (format, SAMPLEFORMAT_INT);
        }

        LoadedPictureInfo info;
        Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
        ASSERT_NE (picture, nullptr) << info.failure.form;
        ASSERT_EQ (picture->getWidth(), 1);
        ASSERT_EQ (picture->getHeight(), 1);
        const auto p = picture->getPixel (0, 0);
        EXPECT_EQ (p.a, 255);
        EXPECT_TRUE (near (p, c.colour, 32)) << (int) p.r << " " << (int) p.g << " " << (int) p.b;
    }
}

namespace
{
// Loads the file in a child of its own, whose peak starts from this process's size now:
// 0 when it is refused as damaged having taken less than 100 MB, 1 when it loaded, 2
// when it was refused otherwise, 3 when it took 100 MB or more.
int loadInAChild (const juce::File& file)
{
    // The render's estimate is no matter here, only what the decode takes.
    const MemoryStandIn memory (uint64_t (64) << 30);
    test::waitForBufferReleases();
    return test::runWithLimit (RLIMIT_CORE, 0, [&]
                               {
                                   const auto before = test::residentPeakBytes();
                                   LoadedPictureInfo info;
                                   Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
                                   if (picture != nullptr)
                                       return 1;
                                   if (info.failure.kind != DecodeFailure::Kind::incomplete)
                                       return 2;
                                   return test::residentPeakBytes() - before < (uint64_t (100) << 20) ? 0 : 3; });
}
} // namespace

// A few hundred bytes that claim a floating-point picture of 16000 x 16000 (1 GB as
// bytes, 2 GB as a tile of 64-bit samples) cost about what they hold before they are
// refused as damaged, as the integer forms do through libtiff's reader: in strips, in
// tiles, and compressed (a deflated strip gives what it inflates to, then ends).
TEST (PictureLoading, FloatingPointTiffsClaimingMoreThanTheirBytesCostLittle)
{
    constexpr uint32_t side = 16000, dataAt = 200;
    const auto tiled = [=] (uint32_t bits, uint32_t tileSide)
    {
        juce::MemoryBlock data;
        data.setSize (16, true);
        return longEntryTiff ({ { 256, side }, { 257, side }, { 258, bits }, { 259, COMPRESSION_NONE }, { 262, PHOTOMETRIC_MINISBLACK }, { 277, 1 }, { 322, tileSide }, { 323, tileSide }, { 324, dataAt }, { 325, 16 }, { 339, SAMPLEFORMAT_IEEEFP } }, data, dataAt);
    };
    const auto deflated = [=]
    {
        std::vector<uint8_t> zeros (4000), packed (64);
        uLongf packedBytes = (uLongf) packed.size();
        EXPECT_EQ (compress2 (packed.data(), &packedBytes, zeros.data(), (uLong) zeros.size(), 9), Z_OK);
        const juce::MemoryBlock data (packed.data(), packedBytes);
        return longEntryTiff ({ { 256, side }, { 257, side }, { 258, 32 }, { 259, COMPRESSION_ADOBE_DEFLATE }, { 262, PHOTOMETRIC_MINISBLACK }, { 273, dataAt }, { 277, 1 }, { 278, side }, { 279, (uint32_t) packedBytes }, { 339, SAMPLEFORMAT_IEEEFP } }, data, dataAt);
    };

    const std::pair<const char*, juce::MemoryBlock> claims[] = {
        { "32-bit RGB in strips", craftedTiff (side, side, dataAt, 32, SAMPLEFORMAT_IEEEFP) },
        { "64-bit RGB in strips", craftedTiff (side, side, dataAt, 64, SAMPLEFORMAT_IEEEFP) },
        { "32-bit grey in one tile", tiled (32, side) },
        { "64-bit grey in one tile", tiled (64, side) },
        { "64-bit grey in tiles of 256", tiled (64, 256) },
        { "32-bit grey in a deflated strip", deflated() },
    };

    TempFolder folder;
    for (const auto& [name, bytes] : claims)
    {
        SCOPED_TRACE (name);
        EXPECT_LT (bytes.getSize(), 300u);
        const auto file = folder.file ("claim.tif");
        save (file, bytes);
        EXPECT_EQ (loadInAChild (file), 0) << "1: loaded, 2: not refused as damaged, 3: took 100 MB or more";
    }
}

namespace
{
// One grey (128 in every sample, 8 bits) written by libtiff in a scheme at its strongest.
struct FlatTiff
{
    uint32_t width = 4000, height = 4000;
    uint16_t compression = COMPRESSION_NONE;
    uint32_t tileSide = 0; // 0: strips
    uint32_t rowsPerStrip = 0; // 0: one strip of every row
    uint16_t samples = 1, planar = PLANARCONFIG_CONTIG;
};

void writeFlatTiff (const juce::File& file, const FlatTiff& shape)
{
    TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
    ASSERT_NE (tif, nullptr);
    TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, shape.width);
    TIFFSetField (tif, TIFFTAG_IMAGELENGTH, shape.height);
    TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, (uint16_t) 8);
    TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, shape.samples);
    TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, shape.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField (tif, TIFFTAG_PLANARCONFIG, shape.planar);
    TIFFSetField (tif, TIFFTAG_COMPRESSION, shape.compression);
    if (shape.compression == COMPRESSION_ADOBE_DEFLATE)
        TIFFSetField (tif, TIFFTAG_ZIPQUALITY, 9);

    const int planes = shape.planar == PLANARCONFIG_SEPARATE ? shape.samples : 1;
    const size_t pixelBytes = shape.planar == PLANARCONFIG_SEPARATE ? 1 : shape.samples;
    if (shape.tileSide > 0)
    {
        TIFFSetField (tif, TIFFTAG_TILEWIDTH, shape.tileSide);
        TIFFSetField (tif, TIFFTAG_TILELENGTH, shape.tileSide);
        const std::vector<uint8_t> tile ((size_t) shape.tileSide * shape.tileSide * pixelBytes, 128);
        for (int p = 0; p < planes; ++p)
            for (uint32_t y = 0; y < shape.height; y += shape.tileSide)
                for (uint32_t x = 0; x < shape.width; x += shape.tileSide)
                    ASSERT_GT (TIFFWriteTile (tif, (void*) tile.data(), x, y, 0, (uint16_t) p), 0);
    }
    else
    {
        const uint32_t rows = shape.rowsPerStrip > 0 ? shape.rowsPerStrip : shape.height, strips = (shape.height + rows - 1) / rows;
        TIFFSetField (tif, TIFFTAG_ROWSPERSTRIP, rows);
        const std::vector<uint8_t> strip ((size_t) shape.width * rows * pixelBytes, 128);
        for (uint32_t p = 0; p < (uint32_t) planes; ++p)
            for (uint32_t s = 0; s < strips; ++s)
            {
                const auto bytes = (size_t) shape.width * std::min (rows, shape.height - s * rows) * pixelBytes;
                ASSERT_EQ (TIFFWriteEncodedStrip (tif, p * strips + s, (void*) strip.data(), (tmsize_t) bytes), (tmsize_t) bytes);
            }
    }
    TIFFClose (tif);
}

// The bytes libtiff stores for the first block of a file.
juce::MemoryBlock firstStoredBlock (const juce::File& file)
{
    juce::MemoryBlock raw;
    std::unique_ptr<TIFF, void (*) (TIFF*)> tif (TIFFOpen (file.getFullPathName().toRawUTF8(), "r"), TIFFClose);
    if (tif == nullptr)
        return raw;
    raw.setSize ((size_t) TIFFGetStrileByteCount (tif.get(), 0));
    const auto read = TIFFIsTiled (tif.get()) != 0 ? TIFFReadRawTile (tif.get(), 0, raw.getData(), (tmsize_t) raw.getSize())
                                                   : TIFFReadRawStrip (tif.get(), 0, raw.getData(), (tmsize_t) raw.getSize());
    EXPECT_EQ (read, (tmsize_t) raw.getSize());
    return raw;
}
} // namespace

// A few hundred bytes claiming a grey of 16000 x 16000 in blocks whose stored bytes
// could not decode to what the blocks need are refused as damaged before a block of the
// picture's size is allocated: libtiff's reader would clear one (256 MB here) before it
// decoded a byte. Each block holds a real stream of its scheme, of a few rows.
TEST (PictureLoading, CompressedTiffBlocksThatCannotHoldTheirClaimCostLittle)
{
    constexpr uint32_t side = 16000, dataAt = 200;
    TempFolder folder;
    const auto scratch = folder.file ("scratch.tif");
    const auto claim = [&] (uint16_t compression, uint32_t tileSide, uint32_t rowsPerStrip)
    {
        // Four rows of 1000, one of 16 uncompressed.
        const bool none = compression == COMPRESSION_NONE;
        writeFlatTiff (scratch, { .width = none ? 16u : 1000u, .height = none ? 1u : 4u, .compression = compression });
        const auto stored = firstStoredBlock (scratch);
        std::vector<std::pair<uint16_t, uint32_t>> entries = { { 256, side }, { 257, side }, { 258, 8 }, { 259, compression }, { 262, PHOTOMETRIC_MINISBLACK } };
        if (tileSide > 0)
            entries.insert (entries.end(), { { 277, 1 }, { 322, tileSide }, { 323, tileSide }, { 324, dataAt }, { 325, (uint32_t) stored.getSize() } });
        else
            entries.insert (entries.end(), { { 273, dataAt }, { 277, 1 }, { 278, rowsPerStrip }, { 279, (uint32_t) stored.getSize() } });
        return longEntryTiff (entries, stored, dataAt);
    };

    const struct
    {
        const char* name;
        uint16_t compression;
        uint32_t tileSide = 0, rowsPerStrip = side;
    } claims[] = {
        { "deflated strip", COMPRESSION_ADOBE_DEFLATE },
        { "LZW strip", COMPRESSION_LZW },
        { "PackBits strip", COMPRESSION_PACKBITS },
        { "deflated tile", COMPRESSION_ADOBE_DEFLATE, side },
        { "uncompressed in two strips", COMPRESSION_NONE, 0, side / 2 },
    };
    for (const auto& c : claims)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = claim (c.compression, c.tileSide, c.rowsPerStrip);
        EXPECT_LT (bytes.getSize(), 400u);
        const auto file = folder.file ("claim.tif");
        save (file, bytes);
        EXPECT_EQ (loadInAChild (file), 0) << "1: loaded, 2: not refused as damaged, 3: took 100 MB or more";
    }
}

// One grey at each scheme's best ratio (near the most its blocks can decode to) loads:
// the bound on what a block's bytes decode to refuses no real file, in strips whose last
// is shorter and in planes too.
TEST (PictureLoading, FlatCompressedTiffsLoad)
{
    constexpr uint32_t side = 4000;
    const struct
    {
        const char* name;
        FlatTiff shape;
        uint64_t leastRatio; // of the first decoded block to its stored bytes
    } cases[] = {
        { "deflated strip", { .compression = COMPRESSION_ADOBE_DEFLATE }, 950 },
        { "LZW strip", { .compression = COMPRESSION_LZW }, 1000 },
        { "PackBits strip", { .compression = COMPRESSION_PACKBITS }, 60 },
        { "deflated tile", { .compression = COMPRESSION_ADOBE_DEFLATE, .tileSide = side }, 950 },
        { "RGB in planes of deflated strips", { .compression = COMPRESSION_ADOBE_DEFLATE, .rowsPerStrip = 1500, .samples = 3, .planar = PLANARCONFIG_SEPARATE }, 950 },
    };

    TempFolder folder;
    const auto file = folder.file ("flat.tif");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeFlatTiff (file, c.shape);
        const auto blockSide = c.shape.tileSide > 0 ? c.shape.tileSide : side;
        const auto blockRows = c.shape.rowsPerStrip > 0 ? c.shape.rowsPerStrip : blockSide;
        const auto decoded = (uint64_t) blockSide * blockRows * (c.shape.planar == PLANARCONFIG_SEPARATE ? 1 : c.shape.samples);
        EXPECT_GT (decoded / firstStoredBlock (file).getSize(), c.leastRatio);

        LoadedPictureInfo info;
        Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
        ASSERT_NE (picture, nullptr) << (int) info.failure.kind;
        ASSERT_EQ (picture->getWidth(), (int) side);
        ASSERT_EQ (picture->getHeight(), (int) side);
        for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { 1999, 2001 }, std::pair { 3999, 3999 } })
            EXPECT_EQ (picture->getPixel (x, y), SxRgbaPixel (255, 128, 128, 128)) << x << ", " << y;
    }
}

namespace
{
// A TIFF written by libtiff a whole block at a time, of noise (floats from 0..1 where its
// samples are floating point) or, flat, of zeros, which every scheme packs into a few bytes.
struct CodedTiff
{
    uint32_t width = 96, height = 64;
    uint16_t bits = 8, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, compression = COMPRESSION_NONE;
    uint16_t planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT, orientation = ORIENTATION_TOPLEFT;
    uint32_t rowsPerStrip = 0; // 0: one strip
    uint32_t tileSide = 0; // 0: strips
    int alpha = -1; // its EXTRASAMPLE type, or none
    uint16_t subsampling = 0x22; // YCbCr's: horizontal << 4 | vertical
    bool flat = false;
    std::vector<uint16_t> extra = {}; // the EXTRASAMPLE types of more than one, instead of alpha
    uint32_t tileHeight = 0; // 0: square tiles
    bool halves = false; // flat, every sample half its range
    bool bigTiff = false;
    bool webpLossless = false;
};

void writeCodedTiff (const juce::File& file, const CodedTiff& shape)
{
    TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), shape.bigTiff ? "wl8" : "wl");
    ASSERT_NE (tif, nullptr);
    TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, shape.width);
    TIFFSetField (tif, TIFFTAG_IMAGELENGTH, shape.height);
    TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, shape.bits);
    TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, shape.samples);
    TIFFSetField (tif, TIFFTAG_SAMPLEFORMAT, shape.format);
    TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, shape.photometric);
    TIFFSetField (tif, TIFFTAG_PLANARCONFIG, shape.planar);
    TIFFSetField (tif, TIFFTAG_COMPRESSION, shape.compression);
    if (shape.orientation != ORIENTATION_TOPLEFT)
        TIFFSetField (tif, TIFFTAG_ORIENTATION, shape.orientation);
    if (! shape.extra.empty())
        TIFFSetField (tif, TIFFTAG_EXTRASAMPLES, (uint16_t) shape.extra.size(), shape.extra.data());
    else if (shape.alpha >= 0)
    {
        const uint16_t extra[] = { (uint16_t) shape.alpha };
        TIFFSetField (tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (shape.photometric == PHOTOMETRIC_YCBCR)
    {
        TIFFSetField (tif, TIFFTAG_YCBCRSUBSAMPLING, (uint16_t) (shape.subsampling >> 4), (uint16_t) (shape.subsampling & 15));
        if (shape.compression == COMPRESSION_JPEG)
            TIFFSetField (tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB); // libtiff takes RGB
    }
    if (shape.photometric == PHOTOMETRIC_LOGLUV || shape.photometric == PHOTOMETRIC_LOGL)
        TIFFSetField (tif, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
    if (shape.webpLossless)
        TIFFSetField (tif, TIFFTAG_WEBP_LOSSLESS, 1);
    std::vector<uint16_t> colours;
    if (shape.photometric == PHOTOMETRIC_PALETTE)
    {
        colours.resize ((size_t) 3 << shape.bits);
        for (size_t i = 0; i < colours.size(); ++i)
            colours[i] = (uint16_t) (i * 40503u);
        const size_t n = colours.size() / 3;
        TIFFSetField (tif, TIFFTAG_COLORMAP, colours.data(), colours.data() + n, colours.data() + 2 * n);
    }

    uint32_t state = 12345;
    const auto fill = [&] (std::vector<uint8_t>& block)
    {
        const auto next = [&state]
        {
            state = state * 1103515245u + 12345u;
            return state >> 23;
        };
        const size_t sampleBytes = std::max (1, shape.bits / 8);
        std::vector<uint8_t> half (sampleBytes);
        if (shape.format == SAMPLEFORMAT_IEEEFP)
            half = shape.bits == 64 ? bytesOf (0.5) : bytesOf (0.5f);
        else
            half.back() = 0x80; // little-endian: the top byte
        if (shape.halves)
            for (size_t at = 0; at + sampleBytes <= block.size(); at += sampleBytes)
                std::memcpy (block.data() + at, half.data(), sampleBytes);
        else if (shape.flat)
            std::fill (block.begin(), block.end(), uint8_t (0));
        else if (shape.format == SAMPLEFORMAT_IEEEFP && shape.bits == 32)
            for (size_t i = 0; i + 4 <= block.size(); i += 4)
            {
                const float v = (float) (next() & 255) / 256.0f;
                std::memcpy (block.data() + i, &v, 4);
            }
        else
            for (auto& b : block)
                b = (uint8_t) next();
    };

    const uint32_t planes = shape.planar == PLANARCONFIG_SEPARATE ? shape.samples : 1;
    if (shape.tileSide > 0)
    {
        const uint32_t tileHeight = shape.tileHeight > 0 ? shape.tileHeight : shape.tileSide;
        TIFFSetField (tif, TIFFTAG_TILEWIDTH, shape.tileSide);
        TIFFSetField (tif, TIFFTAG_TILELENGTH, tileHeight);
        std::vector<uint8_t> tile ((size_t) TIFFTileSize (tif));
        for (uint32_t p = 0; p < planes; ++p)
            for (uint32_t y = 0; y < shape.height; y += tileHeight)
                for (uint32_t x = 0; x < shape.width; x += shape.tileSide)
                {
                    fill (tile);
                    ASSERT_GE (TIFFWriteEncodedTile (tif, TIFFComputeTile (tif, x, y, 0, (uint16_t) p), tile.data(), (tmsize_t) tile.size()), 0);
                }
    }
    else
    {
        const uint32_t rows = shape.rowsPerStrip > 0 ? shape.rowsPerStrip : shape.height, strips = (shape.height - 1) / rows + 1;
        TIFFSetField (tif, TIFFTAG_ROWSPERSTRIP, rows);
        for (uint32_t p = 0; p < planes; ++p)
            for (uint32_t s = 0; s < strips; ++s)
            {
                std::vector<uint8_t> strip ((size_t) TIFFVStripSize (tif, std::min (rows, shape.height - s * rows)));
                fill (strip);
                ASSERT_GE (TIFFWriteEncodedStrip (tif, p * strips + s, strip.data(), (tmsize_t) strip.size()), 0);
            }
    }
    TIFFClose (tif);
}

// The first directory of a little-endian TIFF (classic or BigTIFF) as libtiff writes it,
// its fields edited in place: a value held in the entry, or one of those it points to.
struct TiffFields
{
    juce::MemoryBlock bytes;

    static TiffFields of (const juce::File& file)
    {
        TiffFields fields;
        EXPECT_TRUE (file.loadFileAsData (fields.bytes));
        return fields;
    }

    bool big() const { return bytes.getSize() > 4 && static_cast<const uint8_t*> (bytes.getData())[2] == 43; }
    uint32_t headerBytes() const { return big() ? 16 : 8; }

    uint32_t get (uint16_t tag, uint32_t index = 0)
    {
        uint32_t value = 0;
        if (auto [at, size] = find (tag, index); at != nullptr)
            std::memcpy (&value, at, std::min<size_t> (size, 4));
        return value;
    }

    TiffFields& set (uint16_t tag, uint32_t value, uint32_t index = 0)
    {
        if (auto [at, size] = find (tag, index); at != nullptr)
        {
            const uint64_t wide = value;
            std::memcpy (at, &wide, size);
        }
        return *this;
    }

    // The entry made one LONG value, held in it.
    TiffFields& setLong (uint16_t tag, uint32_t value)
    {
        if (auto* at = entry (tag); at != nullptr)
        {
            const uint16_t type = TIFF_LONG;
            const uint64_t one = 1, wide = value;
            std::memcpy (at + 2, &type, 2);
            std::memcpy (at + 4, &one, big() ? 8 : 4);
            std::memcpy (at + (big() ? 12 : 8), &wide, big() ? 8 : 4);
        }
        return *this;
    }

    // Each strip claiming these sides: as many rows as the picture.
    TiffFields& claim (uint32_t width, uint32_t height) { return set (256, width).set (257, height).set (278, height); }

    // The number of values the entry lists, and that number changed (the values stay where
    // they are: one fewer of several leaves the last without a value).
    uint32_t count (uint16_t tag) { return entry (tag) != nullptr ? (uint32_t) readAt (entry (tag) + 4, big() ? 8 : 4) : 0; }
    TiffFields& setCount (uint16_t tag, uint32_t n)
    {
        if (auto* at = entry (tag); at != nullptr)
        {
            const uint64_t wide = n;
            std::memcpy (at + 4, &wide, big() ? 8 : 4);
        }
        return *this;
    }

private:
    static uint64_t readAt (const uint8_t* at, size_t n)
    {
        uint64_t v = 0;
        std::memcpy (&v, at, n);
        return v;
    }

    uint8_t* entry (uint16_t tag)
    {
        auto* b = static_cast<uint8_t*> (bytes.getData());
        const size_t offsetBytes = big() ? 8 : 4, entryBytes = big() ? 20 : 12;
        const auto directory = (size_t) readAt (b + (big() ? 8 : 4), offsetBytes);
        for (uint64_t i = 0, n = readAt (b + directory, big() ? 8 : 2); i < n; ++i)
            if (auto* e = b + directory + (big() ? 8 : 2) + entryBytes * (size_t) i; (e[0] | e[1] << 8) == tag)
                return e;
        return nullptr;
    }

    std::pair<uint8_t*, size_t> find (uint16_t tag, uint32_t index)
    {
        auto* e = entry (tag);
        if (e == nullptr)
        {
            ADD_FAILURE() << "no field " << tag;
            return { nullptr, 0 };
        }
        const auto type = readAt (e + 2, 2);
        const size_t offsetBytes = big() ? 8 : 4;
        size_t size = 4;
        if (type == TIFF_SHORT)
            size = 2;
        else if (type == TIFF_LONG8)
            size = 8;
        const auto count = readAt (e + 4, offsetBytes);
        EXPECT_LT (index, count);
        auto* b = static_cast<uint8_t*> (bytes.getData());
        auto* values = count * size <= offsetBytes ? e + 4 + offsetBytes : b + readAt (e + 4 + offsetBytes, offsetBytes);
        return { values + index * size, size };
    }
};

// The picture libtiff's own RGBA reader gives of a file (TIFFReadRGBAImage), turned
// upright and with its premultiplied colours made straight, as the loading makes them.
Retained<SxImageRgbaBytes> rgbaReaderPicture (const juce::File& file)
{
    std::unique_ptr<TIFF, void (*) (TIFF*)> tif (TIFFOpen (file.getFullPathName().toRawUTF8(), "r"), TIFFClose);
    if (tif == nullptr)
        return nullptr;
    uint32_t width = 0, height = 0;
    TIFFGetField (tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField (tif.get(), TIFFTAG_IMAGELENGTH, &height);
    std::vector<uint32_t> raster ((size_t) width * height);
    if (TIFFReadRGBAImage (tif.get(), width, height, raster.data(), 1) == 0)
        return nullptr;

    Retained<SxImageRgbaBytes> picture (new SxImageRgbaBytes ((int) width, (int) height));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t p = raster[(size_t) (height - 1 - y) * width + x];
            const unsigned a = TIFFGetA (p);
            const auto straight = [a] (unsigned c)
            { return (uint8_t) (a == 0 ? 0 : std::min (255u, c * 255 / a)); };
            picture->setPixel (SxRgbaPixel ((uint8_t) a, straight (TIFFGetR (p)), straight (TIFFGetG (p)), straight (TIFFGetB (p))), (int) x, (int) y);
        }
    return picture;
}

// The file's picture where it should load, checked to be refused as damaged (and null)
// where it should not.
Retained<SxImageRgbaBytes> loadOrRefuse (const juce::File& file, bool loads)
{
    LoadedPictureInfo info;
    Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
    if (! loads)
    {
        EXPECT_EQ (picture, nullptr);
        EXPECT_EQ (info.failure.kind, DecodeFailure::Kind::incomplete);
        return nullptr;
    }
    if (picture == nullptr)
        ADD_FAILURE() << "refused: " << (int) info.failure.kind;
    return picture;
}

// Where two pictures of the same sides first differ, or an empty text.
juce::String firstDifference (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixel (x, y) != b.getPixel (x, y))
                return juce::String (x) + ", " + juce::String (y) + ": " + juce::String::toHexString ((int) a.getPixel (x, y).toWord())
                       + " for " + juce::String::toHexString ((int) b.getPixel (x, y).toWord());
    return {};
}
} // namespace

// Every form libtiff's RGBA reader takes gives the picture that reader gives, though its
// blocks are decoded here and converted into the picture's rows (a strip's in pieces on
// all cores): grey of every depth, palette, RGB(A) of 8 and 16 bits, planes, CMYK,
// subsampled YCbCr, L*a*b*, SGILog, JPEG, every scheme, tiles clipped at the edges, and the
// orientations that reader honours; on all cores as on one.
TEST (PictureLoading, TiffsLoadAsLibtiffsRgbaReaderReadsThem)
{
    constexpr uint32_t w = 701, h = 251; // a strip of the whole picture is several pieces
    constexpr uint16_t rgb = PHOTOMETRIC_RGB, ycbcr = PHOTOMETRIC_YCBCR, planes = PLANARCONFIG_SEPARATE, straight = EXTRASAMPLE_UNASSALPHA;
    const struct
    {
        const char* name;
        CodedTiff shape;
        uint32_t width = w, height = h;
    } cases[] = {
        { "grey", {} },
        { "grey in strips of 5 rows", { .rowsPerStrip = 5 } },
        { "white-is-zero bits in strips of 7 rows", { .bits = 1, .photometric = PHOTOMETRIC_MINISWHITE, .rowsPerStrip = 7 } },
        { "2-bit grey", { .bits = 2 } },
        { "4-bit grey", { .bits = 4 } },
        { "16-bit grey", { .bits = 16 } },
        { "signed 16-bit grey", { .bits = 16, .format = SAMPLEFORMAT_INT } },
        { "palette", { .photometric = PHOTOMETRIC_PALETTE } },
        { "4-bit palette", { .bits = 4, .photometric = PHOTOMETRIC_PALETTE } },
        { "RGB", { .samples = 3, .photometric = rgb } },
        { "16-bit RGB", { .bits = 16, .samples = 3, .photometric = rgb } },
        { "RGB with straight alpha", { .samples = 4, .photometric = rgb, .alpha = straight } },
        { "RGB with premultiplied alpha", { .samples = 4, .photometric = rgb, .alpha = EXTRASAMPLE_ASSOCALPHA } },
        { "grey with straight alpha", { .samples = 2, .alpha = straight } },
        { "RGB in planes", { .samples = 3, .photometric = rgb, .planar = planes, .rowsPerStrip = 16 } },
        { "RGB in strips of 4 rows, converted a few pieces at a time", { .samples = 3, .photometric = rgb, .rowsPerStrip = 4 }, 1024, 600 },
        { "RGB with alpha in planes", { .samples = 4, .photometric = rgb, .planar = planes, .alpha = straight } },
        { "grey with alpha in planes", { .samples = 2, .planar = planes, .alpha = straight } },
        { "CMYK", { .samples = 4, .photometric = PHOTOMETRIC_SEPARATED } },
        { "YCbCr 4:2:0 in strips of 6 rows", { .samples = 3, .photometric = ycbcr, .rowsPerStrip = 6 } },
        { "YCbCr 4:2:0 in one strip", { .samples = 3, .photometric = ycbcr } },
        { "YCbCr 4:2:2", { .samples = 3, .photometric = ycbcr, .subsampling = 0x21 } },
        { "CIE L*a*b*", { .samples = 3, .photometric = PHOTOMETRIC_CIELAB } },
        { "LogLuv", { .bits = 32, .samples = 3, .photometric = PHOTOMETRIC_LOGLUV, .compression = COMPRESSION_SGILOG, .format = SAMPLEFORMAT_IEEEFP } },
        { "LogL", { .bits = 32, .photometric = PHOTOMETRIC_LOGL, .compression = COMPRESSION_SGILOG, .format = SAMPLEFORMAT_IEEEFP } },
        { "JPEG YCbCr", { .samples = 3, .photometric = ycbcr, .compression = COMPRESSION_JPEG } },
        { "JPEG YCbCr in strips of 16 rows", { .samples = 3, .photometric = ycbcr, .compression = COMPRESSION_JPEG, .rowsPerStrip = 16 } },
        { "JPEG grey", { .compression = COMPRESSION_JPEG } },
        { "JPEG RGB", { .samples = 3, .photometric = rgb, .compression = COMPRESSION_JPEG } },
        { "RGB, LZW", { .samples = 3, .photometric = rgb, .compression = COMPRESSION_LZW, .rowsPerStrip = 32 } },
        { "RGB, deflated", { .samples = 3, .photometric = rgb, .compression = COMPRESSION_ADOBE_DEFLATE } },
        { "RGB, PackBits", { .samples = 3, .photometric = rgb, .compression = COMPRESSION_PACKBITS } },
        { "RGB, zstd", { .samples = 3, .photometric = rgb, .compression = COMPRESSION_ZSTD } },
        { "RGB, LZMA", { .samples = 3, .photometric = rgb, .compression = COMPRESSION_LZMA } },
        { "RGB, WebP", { .samples = 3, .photometric = rgb, .compression = COMPRESSION_WEBP } },
        { "fax, CCITT G3", { .bits = 1, .photometric = PHOTOMETRIC_MINISWHITE, .compression = COMPRESSION_CCITTFAX3, .rowsPerStrip = 100 } },
        { "fax, CCITT G4", { .bits = 1, .photometric = PHOTOMETRIC_MINISWHITE, .compression = COMPRESSION_CCITTFAX4 } },
        { "JBIG", { .bits = 1, .photometric = PHOTOMETRIC_MINISWHITE, .compression = COMPRESSION_JBIG } },
        { "RGB in tiles", { .samples = 3, .photometric = rgb, .tileSide = 64 } },
        { "RGB with alpha in planes of tiles", { .samples = 4, .photometric = rgb, .planar = planes, .tileSide = 32, .alpha = straight } },
        { "YCbCr 4:2:0 in tiles", { .samples = 3, .photometric = ycbcr, .tileSide = 32 } },
        { "JPEG YCbCr in tiles", { .samples = 3, .photometric = ycbcr, .compression = COMPRESSION_JPEG, .tileSide = 64 } },
        { "RGB, top right", { .samples = 3, .photometric = rgb, .orientation = ORIENTATION_TOPRIGHT, .rowsPerStrip = 50 } },
        { "RGB, bottom right", { .samples = 3, .photometric = rgb, .orientation = ORIENTATION_BOTRIGHT, .rowsPerStrip = 50 } },
        { "RGB, bottom left", { .samples = 3, .photometric = rgb, .orientation = ORIENTATION_BOTLEFT } },
        { "RGB, left bottom", { .samples = 3, .photometric = rgb, .orientation = ORIENTATION_LEFTBOT } },
        { "RGB in tiles, bottom right", { .samples = 3, .photometric = rgb, .orientation = ORIENTATION_BOTRIGHT, .tileSide = 64 } },
        { "YCbCr 4:2:0, bottom left", { .samples = 3, .photometric = ycbcr, .orientation = ORIENTATION_BOTLEFT, .rowsPerStrip = 6 } },
        { "YCbCr 4:2:0 in tiles, top right", { .samples = 3, .photometric = ycbcr, .orientation = ORIENTATION_TOPRIGHT, .tileSide = 32 } },
    };

    TempFolder folder;
    const auto file = folder.file ("form.tif");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto shape = c.shape;
        shape.width = c.width;
        shape.height = c.height;
        ASSERT_TRUE (TIFFIsCODECConfigured (shape.compression));
        writeCodedTiff (file, shape);
        const auto expected = rgbaReaderPicture (file);
        ASSERT_NE (expected, nullptr);

        for (const bool oneThread : { false, true })
        {
            std::optional<ScopedSingleThreadRows> single;
            if (oneThread)
                single.emplace();
            LoadedPictureInfo info;
            Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
            ASSERT_NE (picture, nullptr) << (int) info.failure.kind;
            ASSERT_EQ (picture->getWidth(), (int) c.width);
            ASSERT_EQ (picture->getHeight(), (int) c.height);
            EXPECT_EQ (firstDifference (*picture, *expected), juce::String()) << (oneThread ? "on one thread" : "on all cores");
        }
    }
}

namespace
{
// A grey TIFF in tiles whose stored bytes are each the same, for schemes libtiff only decodes.
void writeRawTiles (const juce::File& file, uint16_t compression, uint16_t bits, uint32_t width, uint32_t height, uint32_t tileSide, const std::vector<uint8_t>& tile)
{
    TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "wl");
    ASSERT_NE (tif, nullptr);
    setOneSampleFields (tif, width, height, bits, bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK, compression);
    TIFFSetField (tif, TIFFTAG_TILEWIDTH, tileSide);
    TIFFSetField (tif, TIFFTAG_TILELENGTH, tileSide);
    for (uint32_t t = 0; t < TIFFNumberOfTiles (tif); ++t)
        ASSERT_EQ (TIFFWriteRawTile (tif, t, const_cast<uint8_t*> (tile.data()), (tmsize_t) tile.size()), (tmsize_t) tile.size());
    TIFFClose (tif);
}

// NeXT's codes of a tile whose rows are literal rows of this many bytes.
std::vector<uint8_t> nextLiteralRows (uint32_t rows, size_t rowBytes)
{
    std::vector<uint8_t> out;
    for (uint32_t r = 0; r < rows; ++r)
    {
        out.push_back (0x00);
        out.insert (out.end(), rowBytes, (uint8_t) (r * 37));
    }
    return out;
}
} // namespace

// Whole files of forms libtiff's RGBA reader passes but has no conversion for, or whose blocks
// libtiff's decoders do not read at all, are refused as forms, with the form named, not as
// damage: ThunderScan and JBIG have no decoding of tiles, and NeXT's decoder reads only tiles
// of whole rows of the picture's bytes (one of the picture's width loads).
TEST (PictureLoading, TiffFormsWithoutAConversionAreNamed)
{
    const struct
    {
        const char* name;
        CodedTiff shape;
        const char* words;
    } cases[] = {
        { "16-bit CMYK", { .bits = 16, .samples = 4, .photometric = PHOTOMETRIC_SEPARATED }, "a TIFF in the separated (CMYK) colour model of 16-bit samples" },
        { "2-bit RGB", { .bits = 2, .samples = 3, .photometric = PHOTOMETRIC_RGB }, "a TIFF in the RGB colour model of 2-bit samples" },
        { "4-bit RGB in planes", { .bits = 4, .samples = 3, .photometric = PHOTOMETRIC_RGB, .planar = PLANARCONFIG_SEPARATE }, "a TIFF in the RGB colour model of 4-bit samples" },
    };

    TempFolder folder;
    const auto file = folder.file ("form.tif");
    const auto refusedAs = [&] (const char* words)
    {
        LoadedPictureInfo info;
        Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
        EXPECT_EQ (picture, nullptr);
        EXPECT_EQ (info.failure.kind, DecodeFailure::Kind::unsupportedForm);
        EXPECT_STREQ (info.failure.form, words);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeCodedTiff (file, c.shape);
        refusedAs (c.words);
    }

    const struct
    {
        const char* name;
        uint16_t compression, bits;
        uint32_t width;
        std::vector<uint8_t> tile;
        const char* words; // none: it loads
    } tiles[] = {
        { "NeXT in tiles narrower than the picture", COMPRESSION_NEXT, 2, 40, nextLiteralRows (16, 4), "a TIFF compressed as NeXT in tiles" },
        { "ThunderScan in tiles", COMPRESSION_THUNDERSCAN, 4, 32, std::vector<uint8_t> (16 * 16, 0xcf), "a TIFF compressed as ThunderScan in tiles" },
        { "JBIG in tiles", COMPRESSION_JBIG, 1, 32, std::vector<uint8_t> (64, 0), "a TIFF compressed as ISO JBIG in tiles" },
        { "NeXT in tiles of the picture's width", COMPRESSION_NEXT, 2, 16, nextLiteralRows (16, 4), nullptr },
    };
    for (const auto& c : tiles)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (TIFFIsCODECConfigured (c.compression));
        writeRawTiles (file, c.compression, c.bits, c.width, 32, 16, c.tile);
        if (c.words != nullptr)
        {
            refusedAs (c.words);
            continue;
        }
        LoadedPictureInfo info;
        Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
        ASSERT_NE (picture, nullptr) << info.failure.form;
        const auto expected = rgbaReaderPicture (file);
        ASSERT_NE (expected, nullptr);
        EXPECT_EQ (firstDifference (*picture, *expected), juce::String());
    }
}

// Schemes that tell of a block they could not decode as coded only by a warning fill the
// rest and go on: a JPEG block whose frame is smaller than the block or whose data runs
// out (libjpeg's grey), a JPEG tile with a bad Huffman code, a JBIG stream of fewer rows, a
// fax strip whose codes end early or run past the width, a PackBits float strip whose runs
// are narrower than its rows (read a row at a time, each took the next row's bytes); SGILog
// rows narrower than their runs are refused by their walk. Each is refused as damaged at
// about what its bytes hold; the whole files, and a JPEG strip that lacks only its end
// marker, load.
TEST (PictureLoading, TiffBlocksWhoseDataEndsBeforeTheirRowsAreCutShort)
{
    constexpr uint32_t side = 16000;
    constexpr uint16_t ycbcr = PHOTOMETRIC_YCBCR, white = PHOTOMETRIC_MINISWHITE;
    const auto sides = [] (TiffFields& f)
    { f.claim (side, side); };
    const auto rowsMore = [] (TiffFields& f)
    { f.claim (f.get (256), f.get (257) + 8); };
    const auto widerByOne = [] (TiffFields& f)
    { f.set (256, f.get (256) + 1); };
    const auto narrowerByOne = [] (TiffFields& f)
    { f.set (256, f.get (256) - 1); };
    const auto halveStrip = [] (uint32_t strip)
    { return [strip] (TiffFields& f)
      { f.set (279, f.get (279, strip) / 2, strip); }; };
    const auto halveTile = [] (TiffFields& f)
    { f.set (325, f.get (325, 1) / 2, 1); };
    // Thirty-two one bits (each FF byte stuffed with a zero) three tenths into the second
    // tile: no Huffman code is that long ("Corrupt JPEG data: bad Huffman code").
    const auto badHuffmanCodeInTile = [] (TiffFields& f)
    {
        auto* at = static_cast<uint8_t*> (f.bytes.getData()) + f.get (324, 1) + f.get (325, 1) * 3 / 10;
        for (int i = 0; i < 8; i += 2)
        {
            at[i] = 0xff;
            at[i + 1] = 0x00;
        }
    };
    const auto withoutEndMarker = [] (TiffFields& f)
    { f.set (279, f.get (279) - 2); };
    const std::function<void (TiffFields&)> whole = [] (TiffFields&) {};

    const struct
    {
        const char* name;
        CodedTiff shape;
        std::function<void (TiffFields&)> edit;
        bool loads = false;
    } cases[] = {
        { "JPEG YCbCr strip given sides of 16000 x 16000", { .samples = 3, .photometric = ycbcr, .compression = COMPRESSION_JPEG, .flat = true }, sides },
        { "grey JPEG strip given sides of 16000 x 16000", { .compression = COMPRESSION_JPEG, .flat = true }, sides },
        { "grey JPEG strip claiming a row of blocks more", { .compression = COMPRESSION_JPEG }, rowsMore },
        { "grey JPEG strip cut in half", { .width = 800, .height = 600, .compression = COMPRESSION_JPEG, .flat = true }, halveStrip (0) },
        { "JPEG YCbCr whose third strip is cut in half", { .width = 256, .height = 256, .samples = 3, .photometric = ycbcr, .compression = COMPRESSION_JPEG, .rowsPerStrip = 64 }, halveStrip (2) },
        { "grey JPEG whose second tile is cut in half", { .width = 256, .height = 128, .compression = COMPRESSION_JPEG, .tileSide = 128 }, halveTile },
        { "grey JPEG whose second tile has a bad Huffman code", { .compression = COMPRESSION_JPEG, .tileSide = 32 }, badHuffmanCodeInTile },
        { "JBIG strip given sides of 16000 x 16000", { .bits = 1, .photometric = white, .compression = COMPRESSION_JBIG, .flat = true }, sides },
        { "JBIG strip claiming rows more", { .bits = 1, .photometric = white, .compression = COMPRESSION_JBIG }, rowsMore },
        { "fax G4 strip given sides of 16000 x 16000", { .bits = 1, .photometric = white, .compression = COMPRESSION_CCITTFAX4, .flat = true }, sides },
        { "fax G4 strip whose byte count is halved", { .width = 800, .height = 600, .bits = 1, .photometric = white, .compression = COMPRESSION_CCITTFAX4, .flat = true }, halveStrip (0) },
        { "fax G3 strip claiming rows more", { .bits = 1, .photometric = white, .compression = COMPRESSION_CCITTFAX3 }, rowsMore },
        { "32-bit float PackBits one column wider than its data", { .bits = 32, .compression = COMPRESSION_PACKBITS, .format = SAMPLEFORMAT_IEEEFP, .rowsPerStrip = 16 }, widerByOne },
        { "flat LogLuv strip one column narrower than its runs", { .bits = 32, .samples = 3, .photometric = PHOTOMETRIC_LOGLUV, .compression = COMPRESSION_SGILOG, .format = SAMPLEFORMAT_IEEEFP, .flat = true }, narrowerByOne },
        { "flat LogL strip one column narrower than its runs", { .bits = 32, .photometric = PHOTOMETRIC_LOGL, .compression = COMPRESSION_SGILOG, .format = SAMPLEFORMAT_IEEEFP, .flat = true }, narrowerByOne },

        { "JPEG YCbCr, whole", { .samples = 3, .photometric = ycbcr, .compression = COMPRESSION_JPEG, .rowsPerStrip = 16 }, whole, true },
        { "grey JPEG in tiles, whole", { .width = 256, .height = 128, .compression = COMPRESSION_JPEG, .tileSide = 128 }, whole, true },
        { "grey JPEG strip without its end marker", { .width = 800, .height = 600, .compression = COMPRESSION_JPEG, .flat = true }, withoutEndMarker, true },
        { "JBIG, whole", { .bits = 1, .photometric = white, .compression = COMPRESSION_JBIG }, whole, true },
        { "fax G4, whole", { .width = 800, .height = 600, .bits = 1, .photometric = white, .compression = COMPRESSION_CCITTFAX4, .flat = true }, whole, true },
        { "fax G3, whole", { .bits = 1, .photometric = white, .compression = COMPRESSION_CCITTFAX3 }, whole, true },
        { "32-bit float PackBits, whole", { .bits = 32, .compression = COMPRESSION_PACKBITS, .format = SAMPLEFORMAT_IEEEFP, .rowsPerStrip = 16 }, whole, true },
        { "flat LogLuv, whole", { .bits = 32, .samples = 3, .photometric = PHOTOMETRIC_LOGLUV, .compression = COMPRESSION_SGILOG, .format = SAMPLEFORMAT_IEEEFP, .flat = true }, whole, true },
    };

    TempFolder folder;
    const auto written = folder.file ("written.tif"), file = folder.file ("edited.tif");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (TIFFIsCODECConfigured (c.shape.compression));
        writeCodedTiff (written, c.shape);
        auto fields = TiffFields::of (written);
        c.edit (fields);
        save (file, fields.bytes);
        EXPECT_LT (file.getSize(), 200 * 1024);

        if (! c.loads)
        {
            EXPECT_EQ (loadInAChild (file), 0) << "1: loaded, 2: not refused as damaged, 3: took 100 MB or more";
            continue;
        }
        LoadedPictureInfo info;
        Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
        ASSERT_NE (picture, nullptr) << (int) info.failure.kind;
        EXPECT_EQ (picture->getWidth(), (int) c.shape.width);
        EXPECT_EQ (picture->getHeight(), (int) c.shape.height);
    }

    // A fax page whose rows are white but their last ten pixels: read one column narrower,
    // each row's codes run past its width ("Line length mismatch"), one column wider they end
    // before it ("Premature EOL"); libtiff says no more of either, and both are damage.
    for (const uint16_t compression : { COMPRESSION_CCITTFAX4, COMPRESSION_CCITTFAX3 })
    {
        SCOPED_TRACE (compression == COMPRESSION_CCITTFAX4 ? "G4" : "G3");
        TIFF* tif = TIFFOpen (written.getFullPathName().toRawUTF8(), "wl");
        ASSERT_NE (tif, nullptr);
        constexpr uint32_t width = 800, height = 600;
        setOneSampleFields (tif, width, height, 1, PHOTOMETRIC_MINISWHITE, compression);
        TIFFSetField (tif, TIFFTAG_ROWSPERSTRIP, height);
        std::vector<uint8_t> row (width / 8);
        row.back() = 0xff;
        row[row.size() - 2] = 0x03;
        for (uint32_t y = 0; y < height; ++y)
            ASSERT_EQ (TIFFWriteScanline (tif, row.data(), y, 0), 1);
        TIFFClose (tif);

        for (const int more : { 0, -1, 1 })
        {
            SCOPED_TRACE (more);
            save (file, TiffFields::of (written).set (TIFFTAG_IMAGEWIDTH, width + (uint32_t) more).bytes);
            const auto picture = loadOrRefuse (file, more == 0);
            if (picture != nullptr)
            {
                EXPECT_EQ (firstDifference (*picture, *rgbaReaderPicture (file)), juce::String());
            }
        }
    }

    // Arithmetic-coded JPEG has no floor on its length, and its decoder reads zeros past its
    // data without a word: a strip's data is read through before anything is allocated, as
    // a JPEG file's is. One whose frame claims a row of blocks more, or 16000 x 16000, fails
    // at its first MCU of zeros.
    const auto grey = test::compressWithLibjpeg (
        64,
        64,
        1,
        JCS_GRAYSCALE,
        [] (jpeg_compress_struct& c)
        { c.arith_code = TRUE; },
        [] (int y, uint8_t* row)
        {
            for (int x = 0; x < 64; ++x)
                row[x] = (uint8_t) ((x * 7 + y * 13) ^ (x * y));
        });
    const auto jpegTiff = [] (const juce::MemoryBlock& jpeg, uint32_t width, uint32_t height)
    { return longEntryTiff ({ { 256, width }, { 257, height }, { 258, 8 }, { 259, COMPRESSION_JPEG }, { 262, PHOTOMETRIC_MINISBLACK }, { 273, 200 }, { 277, 1 }, { 278, height }, { 279, (uint32_t) jpeg.getSize() } }, jpeg, 200); };
    save (file, jpegTiff (grey, 64, 64));
    Retained<SxImageRgbaBytes> picture (loadImageFile (file));
    ASSERT_NE (picture, nullptr) << "arithmetic-coded, whole";
    EXPECT_EQ (picture->getWidth(), 64);
    save (file, jpegTiff (test::withFrameSides (grey, 64, 72), 64, 72));
    LoadedPictureInfo info;
    picture.reset (loadImageFile (file, &info));
    EXPECT_EQ (picture, nullptr) << "arithmetic-coded, claiming a row of blocks more";
    EXPECT_EQ (info.failure.kind, DecodeFailure::Kind::incomplete);
    save (file, jpegTiff (test::withFrameSides (grey, (int) side, (int) side), side, side));
    EXPECT_EQ (loadInAChild (file), 0) << "arithmetic-coded, claiming 16000 x 16000";

    // Nor does Huffman-coded data with bytes enough for a bit a block of its subsampled
    // colours (a few hundred KB): far more pixels a byte than photographs have are read through.
    const auto colour = test::compressWithLibjpeg (
        1024,
        1024,
        3,
        JCS_RGB,
        [] (jpeg_compress_struct&) {},
        [] (int y, uint8_t* row)
        {
            for (int x = 0; x < 1024 * 3; ++x)
                row[x] = (uint8_t) ((x * 7 + y * 13) ^ (x * y));
        });
    const auto ycbcrTiff = [] (const juce::MemoryBlock& jpeg, uint32_t width, uint32_t height)
    { return longEntryTiff ({ { 256, width }, { 257, height }, { 258, 8 }, { 259, COMPRESSION_JPEG }, { 262, PHOTOMETRIC_YCBCR }, { 273, 200 }, { 277, 3 }, { 278, height }, { 279, (uint32_t) jpeg.getSize() } }, jpeg, 200); };
    EXPECT_GT ((int64_t) colour.getSize(), smallestHuffmanJpegBytes (side, side, std::array { JpegSampling { 2, 2 }, JpegSampling {}, JpegSampling {} }));
    save (file, ycbcrTiff (colour, 1024, 1024));
    picture.reset (loadImageFile (file));
    ASSERT_NE (picture, nullptr) << "YCbCr, whole";
    EXPECT_EQ (picture->getWidth(), 1024);
    save (file, ycbcrTiff (test::withFrameSides (colour, (int) side, (int) side), side, side));
    EXPECT_EQ (loadInAChild (file), 0) << "YCbCr of a megapixel's bytes, claiming 16000 x 16000";
}

namespace
{
// A TIFF whose strips the test codes itself, for schemes libtiff only decodes: code gets
// the stored rows of a strip (packed as the picture's samples are) and gives its bytes.
struct RawCodedTiff
{
    uint32_t width = 97, height = 67, rowsPerStrip = 16;
    uint16_t bits = 8, photometric = PHOTOMETRIC_MINISBLACK, compression = COMPRESSION_NONE;
    std::function<std::vector<uint8_t> (const std::vector<std::vector<uint8_t>>& rows, uint32_t width)> code;
};

void writeRawCodedTiff (const juce::File& file, const RawCodedTiff& shape)
{
    TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "wl");
    ASSERT_NE (tif, nullptr);
    setOneSampleFields (tif, shape.width, shape.height, shape.bits, shape.photometric, shape.compression);
    TIFFSetField (tif, TIFFTAG_ROWSPERSTRIP, shape.rowsPerStrip);
    juce::Random random (5);
    const size_t rowBytes = ((size_t) shape.width * shape.bits + 7) / 8;
    for (uint32_t strip = 0; strip * shape.rowsPerStrip < shape.height; ++strip)
    {
        std::vector<std::vector<uint8_t>> rows (std::min (shape.rowsPerStrip, shape.height - strip * shape.rowsPerStrip), std::vector<uint8_t> (rowBytes));
        for (auto& row : rows)
            for (auto& b : row)
                b = (uint8_t) random.nextInt (256);
        auto stored = shape.code (rows, shape.width);
        ASSERT_EQ (TIFFWriteRawStrip (tif, strip, stored.data(), (tmsize_t) stored.size()), (tmsize_t) stored.size());
    }
    TIFFClose (tif);
}

// NeXT's 2-bit codes: rows in turn literal, runs of a grey (up to 63 pixels each) and a
// literal span of a white row.
std::vector<uint8_t> nextCodes (const std::vector<std::vector<uint8_t>>& rows, uint32_t width)
{
    std::vector<uint8_t> out;
    juce::Random random (11);
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const auto& row = rows[r];
        if (r % 3 == 0)
        {
            out.push_back (0x00);
            out.insert (out.end(), row.begin(), row.end());
        }
        else if (r % 3 == 1)
            for (uint32_t left = width; left > 0;)
            {
                const auto n = std::min<uint32_t> (left, 1 + (uint32_t) random.nextInt (63));
                out.push_back ((uint8_t) (random.nextInt (4) << 6 | (int) n));
                left -= n;
            }
        else
        {
            const size_t offset = 2, n = row.size() - 4;
            out.insert (out.end(), { 0x40, 0, (uint8_t) offset, (uint8_t) (n >> 8), (uint8_t) n });
            out.insert (out.end(), row.begin(), row.begin() + (std::ptrdiff_t) n);
        }
    }
    return out;
}

// NeXT's 2-bit codes of rows that end in a run past the width (two runs of 60 pixels, each
// row in a grey of its own), which its decoder cuts at the width.
std::vector<uint8_t> nextRunsPastTheWidth (const std::vector<std::vector<uint8_t>>& rows, uint32_t width)
{
    EXPECT_GT (120u, width);
    std::vector<uint8_t> out;
    for (size_t r = 0; r < rows.size(); ++r)
        out.insert (out.end(), { (uint8_t) ((r % 4) << 6 | 60), (uint8_t) (((r + 1) % 4) << 6 | 60) });
    return out;
}

// ThunderScan's 4-bit codes: each pixel raw, with short runs of it between that never
// reach a row's end (libtiff's decoder leaves such a run's pixels unwritten).
std::vector<uint8_t> thunderScanCodes (const std::vector<std::vector<uint8_t>>& rows, uint32_t width)
{
    std::vector<uint8_t> out;
    juce::Random random (13);
    for (const auto& row : rows)
        for (uint32_t x = 0; x < width;)
        {
            out.push_back ((uint8_t) (0xc0 | ((row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15)));
            ++x;
            if (const auto room = width - x; room > 1 && random.nextInt (4) == 0)
            {
                const auto n = 1 + (uint32_t) random.nextInt ((int) std::min (20u, room - 1));
                out.push_back ((uint8_t) n);
                x += n;
            }
        }
    return out;
}

// CCITT RLE/W of a white page 97 wide: each row the codes of a white run of 64 and one of
// 33, in a word of its own, which is what this libtiff's decoder reads back.
std::vector<uint8_t> whiteRlewRows (const std::vector<std::vector<uint8_t>>& rows, uint32_t width)
{
    EXPECT_EQ (width, 97u);
    std::vector<uint8_t> out;
    for (size_t r = 0; r < rows.size(); ++r)
        out.insert (out.end(), { 0xd8, 0x90, 0, 0 });
    return out;
}

// A grey old-style JPEG TIFF (compression 6) whose one strip holds a whole JFIF file,
// which JPEGInterchangeFormat (513) and its length (514) point to as well.
juce::MemoryBlock oldStyleJpegTiff (uint32_t width, uint32_t height)
{
    const auto jpeg = test::compressWithLibjpeg (
        (int) width,
        (int) height,
        1,
        JCS_GRAYSCALE,
        [] (jpeg_compress_struct&) {},
        [width] (int y, uint8_t* row)
        {
            for (uint32_t x = 0; x < width; ++x)
                row[x] = (uint8_t) ((x * 7 + (uint32_t) y * 13) ^ (x * (uint32_t) y));
        });
    const auto bytes = (uint32_t) jpeg.getSize();
    return longEntryTiff ({ { 256, width }, { 257, height }, { 258, 8 }, { 259, COMPRESSION_OJPEG }, { 262, PHOTOMETRIC_MINISBLACK }, { 273, 200 }, { 277, 1 }, { 278, height }, { 279, bytes }, { 513, 200 }, { 514, bytes } }, jpeg, 200);
}
} // namespace

// Every scheme the reader takes, in strips and in tiles, whole and with each edit that takes
// data from its blocks or damages it: a block's byte count halved, 0, or 10 bytes or a byte
// short; the last block's offset missing (one fewer listed than counts), a block's offset 0
// or inside the header (libtiff reads the file's start for them); strips of twice their
// rows, or of far more than the picture's; a column or a row more; 8 bytes of a block
// flipped in its middle. Each edit is refused as damaged, each whole file loads as libtiff's
// RGBA reader reads it; an edit its data still holds loads, as that reader reads it: a
// column or a row within tile padding, bit packing or subsampling, the count of an
// uncompressed strip that libtiff works out again from the sides, a strip's rows where
// there is one strip, a missing end the decoder never needs, and flipped bytes its decoder
// reads without a word.
TEST (PictureLoading, TiffBlocksTheFileDoesNotHoldAreRefusedInEveryScheme)
{
    enum Edit
    {
        whole,
        countHalved,
        countZero,
        tenBytesShort,
        aByteShort,
        offsetMissing,
        offsetZero,
        offsetInHeader,
        rowsPerStripDoubled,
        rowsPerStripFarBeyond,
        widthPlusOne,
        heightPlusOne,
        flippedMidBlock,
        edits
    };
    static const char* const editNames[] = { "whole", "a block's count halved", "a block's count 0", "a block 10 bytes short", "a block a byte short", "the last block's offset missing", "a block's offset 0", "a block's offset inside the header", "twice the rows a strip", "far more rows a strip than the picture's", "a column more", "a row more", "8 bytes flipped mid-block" };
    static_assert (std::size (editNames) == edits);
    constexpr uint16_t rgb = PHOTOMETRIC_RGB, white = PHOTOMETRIC_MINISWHITE, ycbcr = PHOTOMETRIC_YCBCR, fp = SAMPLEFORMAT_IEEEFP;
    constexpr uint32_t w = 97, h = 67;

    struct Form
    {
        const char* name;
        std::function<void (const juce::File&)> write;
        std::vector<Edit> held = {}; // the edits its data still holds
    };
    const auto coded = [] (CodedTiff shape)
    {
        shape.width = w;
        shape.height = h;
        if (shape.rowsPerStrip == 0 && shape.tileSide == 0 && shape.compression != COMPRESSION_JBIG)
            shape.rowsPerStrip = 16;
        return [shape] (const juce::File& file)
        { writeCodedTiff (file, shape); };
    };
    const auto raw = [] (RawCodedTiff shape)
    { return [shape] (const juce::File& file)
      { writeRawCodedTiff (file, shape); }; };
    // Tiles have no strips' rows to claim.
    const std::vector<Edit> tileHeld = { rowsPerStripDoubled, rowsPerStripFarBeyond, widthPlusOne, heightPlusOne };
    const auto withTiles = [&] (std::vector<Edit> more)
    {
        more.insert (more.end(), tileHeld.begin(), tileHeld.end());
        return more;
    };
    const Form forms[] = {
        { "uncompressed RGB", coded ({ .samples = 3, .photometric = rgb }), { rowsPerStripFarBeyond, flippedMidBlock } },
        { "uncompressed RGB in one strip", coded ({ .samples = 3, .photometric = rgb, .rowsPerStrip = h }), { countHalved, countZero, tenBytesShort, aByteShort, rowsPerStripDoubled, rowsPerStripFarBeyond, flippedMidBlock } },
        { "uncompressed RGB in BigTIFF", coded ({ .samples = 3, .photometric = rgb, .bigTiff = true }), { rowsPerStripFarBeyond, flippedMidBlock } },
        { "uncompressed RGB in tiles", coded ({ .samples = 3, .photometric = rgb, .tileSide = 32 }), withTiles ({ countHalved, tenBytesShort, aByteShort, flippedMidBlock }) },
        { "uncompressed bits", coded ({ .bits = 1, .photometric = white }), { rowsPerStripFarBeyond, widthPlusOne, flippedMidBlock } },
        { "uncompressed YCbCr 4:2:0", coded ({ .samples = 3, .photometric = ycbcr }), { widthPlusOne, heightPlusOne, flippedMidBlock } },
        { "uncompressed 32-bit float grey", coded ({ .bits = 32, .format = fp }), { rowsPerStripFarBeyond, flippedMidBlock } },
        { "LZW RGB", coded ({ .samples = 3, .photometric = rgb, .compression = COMPRESSION_LZW }), { aByteShort } },
        { "LZW RGB in tiles", coded ({ .samples = 3, .photometric = rgb, .compression = COMPRESSION_LZW, .tileSide = 32 }), withTiles ({ aByteShort }) },
        { "PackBits RGB", coded ({ .samples = 3, .photometric = rgb, .compression = COMPRESSION_PACKBITS }) },
        { "PackBits RGB in tiles", coded ({ .samples = 3, .photometric = rgb, .compression = COMPRESSION_PACKBITS, .tileSide = 32 }), tileHeld },
        { "PackBits 32-bit float grey", coded ({ .bits = 32, .compression = COMPRESSION_PACKBITS, .format = fp }), { flippedMidBlock } },
        { "deflated RGB", coded ({ .samples = 3, .photometric = rgb, .compression = COMPRESSION_ADOBE_DEFLATE }) },
        { "deflated 32-bit float grey in tiles", coded ({ .bits = 32, .compression = COMPRESSION_ADOBE_DEFLATE, .format = fp, .tileSide = 32 }), withTiles ({ aByteShort }) },
        { "zstd RGB", coded ({ .samples = 3, .photometric = rgb, .compression = COMPRESSION_ZSTD }), { flippedMidBlock } },
        { "zstd RGB in tiles", coded ({ .samples = 3, .photometric = rgb, .compression = COMPRESSION_ZSTD, .tileSide = 32 }), withTiles ({ flippedMidBlock }) },
        { "LZMA RGB", coded ({ .samples = 3, .photometric = rgb, .compression = COMPRESSION_LZMA }), { tenBytesShort, aByteShort, flippedMidBlock } },
        { "LZMA RGB in tiles", coded ({ .samples = 3, .photometric = rgb, .compression = COMPRESSION_LZMA, .tileSide = 32 }), withTiles ({ tenBytesShort, aByteShort, flippedMidBlock }) },
        { "LERC RGB", coded ({ .samples = 3, .photometric = rgb, .compression = COMPRESSION_LERC }) },
        { "LERC RGB in tiles", coded ({ .samples = 3, .photometric = rgb, .compression = COMPRESSION_LERC, .tileSide = 32 }), tileHeld },
        { "PixarLog RGB", coded ({ .samples = 3, .photometric = rgb, .compression = COMPRESSION_PIXARLOG }), { aByteShort } },
        { "WebP RGB", coded ({ .samples = 3, .photometric = rgb, .compression = COMPRESSION_WEBP }), { aByteShort, flippedMidBlock } },
        { "WebP RGB in tiles", coded ({ .samples = 3, .photometric = rgb, .compression = COMPRESSION_WEBP, .tileSide = 32 }), withTiles ({ aByteShort, flippedMidBlock }) },
        { "lossless WebP RGB", coded ({ .samples = 3, .photometric = rgb, .compression = COMPRESSION_WEBP, .webpLossless = true }), { aByteShort, flippedMidBlock } },
        { "WebP RGBA (extended)", coded ({ .samples = 4, .photometric = rgb, .compression = COMPRESSION_WEBP, .alpha = EXTRASAMPLE_UNASSALPHA }), { aByteShort, flippedMidBlock } },
        { "JPEG grey", coded ({ .compression = COMPRESSION_JPEG }), { aByteShort } },
        { "JPEG grey in tiles", coded ({ .compression = COMPRESSION_JPEG, .tileSide = 32 }), withTiles ({ aByteShort }) },
        { "JPEG YCbCr", coded ({ .samples = 3, .photometric = ycbcr, .compression = COMPRESSION_JPEG }), { aByteShort } },
        { "JPEG YCbCr in tiles", coded ({ .samples = 3, .photometric = ycbcr, .compression = COMPRESSION_JPEG, .tileSide = 32 }), withTiles ({ aByteShort }) },
        { "old-style JPEG in one strip", [] (const juce::File& file)
          { save (file, oldStyleJpegTiff (w, h)); },
          { countHalved, tenBytesShort, aByteShort, rowsPerStripDoubled, rowsPerStripFarBeyond, flippedMidBlock } },
        { "CCITT RLE", coded ({ .bits = 1, .photometric = white, .compression = COMPRESSION_CCITTRLE }) },
        { "CCITT RLE/W", raw ({ .bits = 1, .photometric = white, .compression = COMPRESSION_CCITTRLEW, .code = whiteRlewRows }), { aByteShort } },
        { "CCITT G3", coded ({ .bits = 1, .photometric = white, .compression = COMPRESSION_CCITTFAX3 }) },
        { "CCITT G3 in tiles", coded ({ .bits = 1, .photometric = white, .compression = COMPRESSION_CCITTFAX3, .tileSide = 32 }), tileHeld },
        { "CCITT G4", coded ({ .bits = 1, .photometric = white, .compression = COMPRESSION_CCITTFAX4 }), { aByteShort } },
        { "CCITT G4 in tiles", coded ({ .bits = 1, .photometric = white, .compression = COMPRESSION_CCITTFAX4, .tileSide = 32 }), withTiles ({ aByteShort }) },
        { "JBIG in one strip", coded ({ .bits = 1, .photometric = white, .compression = COMPRESSION_JBIG }), { countZero, rowsPerStripDoubled, rowsPerStripFarBeyond, widthPlusOne } },
        { "NeXT", raw ({ .bits = 2, .compression = COMPRESSION_NEXT, .code = nextCodes }), { flippedMidBlock } },
        { "NeXT, rows ending in a run past the width", raw ({ .bits = 2, .compression = COMPRESSION_NEXT, .code = nextRunsPastTheWidth }), { widthPlusOne } },
        { "ThunderScan", raw ({ .bits = 4, .compression = COMPRESSION_THUNDERSCAN, .code = thunderScanCodes }) },
        { "SGILog LogLuv", coded ({ .bits = 32, .samples = 3, .photometric = PHOTOMETRIC_LOGLUV, .compression = COMPRESSION_SGILOG, .format = fp }) },
        { "SGILog LogLuv in tiles", coded ({ .bits = 32, .samples = 3, .photometric = PHOTOMETRIC_LOGLUV, .compression = COMPRESSION_SGILOG, .format = fp, .tileSide = 32 }), withTiles ({ flippedMidBlock }) },
        { "SGILog LogL", coded ({ .bits = 32, .photometric = PHOTOMETRIC_LOGL, .compression = COMPRESSION_SGILOG, .format = fp }) },
        { "SGILog 24-bit LogLuv", coded ({ .bits = 32, .samples = 3, .photometric = PHOTOMETRIC_LOGLUV, .compression = COMPRESSION_SGILOG24, .format = fp }), { flippedMidBlock } },
    };

    TempFolder folder;
    const auto written = folder.file ("written.tif"), file = folder.file ("edited.tif");
    for (const auto& form : forms)
    {
        form.write (written);
        const auto original = TiffFields::of (written);
        uint16_t compression = 0;
        {
            std::unique_ptr<TIFF, void (*) (TIFF*)> tif (TIFFOpen (written.getFullPathName().toRawUTF8(), "r"), TIFFClose);
            ASSERT_NE (tif, nullptr) << form.name;
            TIFFGetField (tif.get(), TIFFTAG_COMPRESSION, &compression);
        }
        ASSERT_TRUE (TIFFIsCODECConfigured (compression)) << form.name;
        auto fields = original;
        const bool tiled = fields.count (TIFFTAG_TILEOFFSETS) > 0;
        const uint16_t offsets = tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, counts = tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS;
        const uint32_t blocks = fields.count (offsets), edited = blocks > 1 ? 1 : 0;
        ASSERT_TRUE (blocks > 2 || blocks == 1) << form.name; // one fewer of two would move the list into its entry

        for (int e = whole; e < edits; ++e)
        {
            SCOPED_TRACE (juce::String (form.name) + ", " + editNames[e]);
            fields = original;
            const auto count = fields.get (counts, edited);
            switch (e)
            {
                case countHalved:
                    fields.set (counts, count / 2, edited);
                    break;
                case countZero:
                    fields.set (counts, 0, edited);
                    break;
                case tenBytesShort:
                    fields.set (counts, count - 10, edited);
                    break;
                case aByteShort:
                    fields.set (counts, count - 1, edited);
                    break;
                case offsetMissing:
                    fields.setCount (offsets, blocks - 1);
                    break;
                case offsetZero:
                    fields.set (offsets, 0, edited);
                    break;
                case offsetInHeader:
                    fields.set (offsets, fields.headerBytes() - 4, edited);
                    break;
                case rowsPerStripDoubled:
                    if (! tiled)
                        fields.set (TIFFTAG_ROWSPERSTRIP, fields.get (TIFFTAG_ROWSPERSTRIP) * 2);
                    break;
                case rowsPerStripFarBeyond:
                    if (! tiled)
                        fields.setLong (TIFFTAG_ROWSPERSTRIP, 0x7fffffffu);
                    break;
                case widthPlusOne:
                    fields.set (TIFFTAG_IMAGEWIDTH, w + 1);
                    break;
                case heightPlusOne:
                    fields.set (TIFFTAG_IMAGELENGTH, h + 1);
                    break;
                case flippedMidBlock:
                {
                    ASSERT_GE (count, 16u);
                    auto* middle = static_cast<uint8_t*> (fields.bytes.getData()) + fields.get (offsets, edited) + count / 2 - 4;
                    for (int i = 0; i < 8; ++i)
                        middle[i] ^= 0xff;
                    break;
                }
                default:
                    break;
            }
            save (file, fields.bytes);

            const bool loads = e == whole || std::find (form.held.begin(), form.held.end(), (Edit) e) != form.held.end();
            const auto picture = loadOrRefuse (file, loads);
            if (picture == nullptr)
                continue;
            EXPECT_EQ (picture->getWidth(), (int) (e == widthPlusOne ? w + 1 : w));
            EXPECT_EQ (picture->getHeight(), (int) (e == heightPlusOne ? h + 1 : h));
            if (const auto expected = rgbaReaderPicture (file); expected != nullptr)
            {
                EXPECT_EQ (firstDifference (*picture, *expected), juce::String());
            }
        }
    }

    // Old-style JPEG reads the stream tag 513 points to: cut short, or its length (514)
    // halved, libjpeg fills the rest with grey and tells only libtiff's warning handler.
    const auto oldStyle = oldStyleJpegTiff (w, h);
    auto shortened = TiffFields { oldStyle };
    shortened.set (514, shortened.get (514) / 2);
    const std::pair<const char*, juce::MemoryBlock> oldStyleCuts[] = {
        { "old-style JPEG cut in half", juce::MemoryBlock (oldStyle.getData(), 200 + (oldStyle.getSize() - 200) / 2) },
        { "old-style JPEG cut 10 bytes before its end", juce::MemoryBlock (oldStyle.getData(), oldStyle.getSize() - 10) },
        { "old-style JPEG whose stream's length is halved", shortened.bytes },
    };
    for (const auto& [name, bytes] : oldStyleCuts)
    {
        SCOPED_TRACE (name);
        auto cut = TiffFields { bytes };
        // The counts claim no more than the file holds.
        const auto held = (uint32_t) bytes.getSize() - 200;
        cut.set (TIFFTAG_STRIPBYTECOUNTS, std::min (cut.get (TIFFTAG_STRIPBYTECOUNTS), held)).set (514, std::min (cut.get (514), held));
        save (file, cut.bytes);
        loadOrRefuse (file, false);
    }
}

// A few hundred bytes claiming 16000 x 16000 in schemes whose format does not bound what a
// byte decodes to (zstd, LZMA, WebP, CCITT fax, JBIG), in SGILog, and in a float form of
// ours cost about what they hold before they are refused as cut short: libtiff's own
// reading allocated and cleared a whole strip of the claim (264 MB to 1.5 GB) first. SGILog's
// bound refuses no whole picture: flat ones, near the most its runs give, load.
TEST (PictureLoading, TiffsOfEverySchemeClaimingMoreThanTheirBytesCostLittle)
{
    constexpr uint32_t side = 16000;
    constexpr uint16_t rgb = PHOTOMETRIC_RGB;
    const struct
    {
        const char* name;
        CodedTiff shape;
    } claims[] = {
        { "zstd RGB", { .samples = 3, .photometric = rgb, .compression = COMPRESSION_ZSTD } },
        { "LZMA RGB", { .samples = 3, .photometric = rgb, .compression = COMPRESSION_LZMA } },
        { "WebP RGB", { .samples = 3, .photometric = rgb, .compression = COMPRESSION_WEBP } },
        { "LogLuv", { .bits = 32, .samples = 3, .photometric = PHOTOMETRIC_LOGLUV, .compression = COMPRESSION_SGILOG, .format = SAMPLEFORMAT_IEEEFP } },
        { "LogL", { .bits = 32, .photometric = PHOTOMETRIC_LOGL, .compression = COMPRESSION_SGILOG, .format = SAMPLEFORMAT_IEEEFP } },
        { "zstd signed 16-bit grey", { .bits = 16, .compression = COMPRESSION_ZSTD, .format = SAMPLEFORMAT_INT } },
        { "zstd 32-bit float RGB", { .bits = 32, .samples = 3, .photometric = rgb, .compression = COMPRESSION_ZSTD, .format = SAMPLEFORMAT_IEEEFP } },
        { "fax G3", { .bits = 1, .photometric = PHOTOMETRIC_MINISWHITE, .compression = COMPRESSION_CCITTFAX3 } },
        { "JBIG", { .bits = 1, .photometric = PHOTOMETRIC_MINISWHITE, .compression = COMPRESSION_JBIG } },
    };

    TempFolder folder;
    const auto written = folder.file ("written.tif"), file = folder.file ("claim.tif");
    for (const auto& c : claims)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (TIFFIsCODECConfigured (c.shape.compression));
        auto shape = c.shape;
        shape.flat = true;
        writeCodedTiff (written, shape);
        save (file, TiffFields::of (written).claim (side, side).bytes);
        EXPECT_LT (file.getSize(), 4096);
        EXPECT_EQ (loadInAChild (file), 0) << "1: loaded, 2: not refused as damaged, 3: took 100 MB or more";
    }

    // And in one tile of the claim.
    CodedTiff tiled { .samples = 3, .photometric = rgb, .compression = COMPRESSION_ZSTD, .tileSide = 96, .flat = true };
    writeCodedTiff (written, tiled);
    save (file, TiffFields::of (written).set (256, side).set (257, side).set (322, side).set (323, side).bytes);
    EXPECT_EQ (loadInAChild (file), 0) << "zstd RGB in one tile";

    for (const uint16_t photometric : { PHOTOMETRIC_LOGLUV, PHOTOMETRIC_LOGL })
    {
        SCOPED_TRACE (photometric == PHOTOMETRIC_LOGLUV ? "flat LogLuv" : "flat LogL");
        const bool luv = photometric == PHOTOMETRIC_LOGLUV;
        writeCodedTiff (file, { .width = 4000, .height = 1000, .bits = 32, .samples = (uint16_t) (luv ? 3 : 1), .photometric = photometric, .compression = COMPRESSION_SGILOG, .format = SAMPLEFORMAT_IEEEFP, .flat = true });
        const auto decoded = uint64_t (4000) * 1000 * (luv ? 3 : 1);
        EXPECT_GT (decoded / firstStoredBlock (file).getSize(), luv ? 45u : 30u);
        Retained<SxImageRgbaBytes> picture (loadImageFile (file));
        ASSERT_NE (picture, nullptr);
        EXPECT_EQ (picture->getPixel (3999, 999), SxRgbaPixel (255, 0, 0, 0));
    }
}

namespace
{
// A grey TIFF of 8-bit samples whose strips hold these stored bytes, as a coder of the
// scheme would have written them.
void writeStoredStrips (const juce::File& file, uint32_t width, uint32_t height, uint32_t rowsPerStrip, uint16_t compression, const std::vector<juce::MemoryBlock>& strips)
{
    TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "wl");
    ASSERT_NE (tif, nullptr);
    setOneSampleFields (tif, width, height, 8, PHOTOMETRIC_MINISBLACK, compression);
    TIFFSetField (tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    for (uint32_t s = 0; s < strips.size(); ++s)
        ASSERT_EQ (TIFFWriteRawStrip (tif, s, const_cast<void*> (strips[s].getData()), (tmsize_t) strips[s].getSize()), (tmsize_t) strips[s].getSize());
    TIFFClose (tif);
}
} // namespace

// Claims each refused before the picture's blocks decode by one check of the block layout
// alone, so that a fault in that check shows as the 100 MB and more that the blocks before
// the claim decode to: planar RGB whose second plane's strips cannot hold their rows, a file
// cut inside a strip whose count claims more, a JPEG strip whose frame is a few rows tall,
// a flat JPEG strip of about 100 pixels a byte cut short, a tile of 65535 x 65535 over a
// small picture whose data decodes to 128 MB before it ends, a strip of no bytes, a NeXT
// row whose literal lacks a byte or whose literal span runs past it, and a WebP strip whose
// stream holds fewer rows than the strip (libtiff's decoders refuse each of the last ones
// only when they come to it).
TEST (PictureLoading, TiffBlocksRefusedByTheirLayoutAloneCostLittle)
{
    TempFolder folder;
    const auto written = folder.file ("written.tif"), file = folder.file ("claim.tif");
    std::vector<std::pair<const char*, juce::MemoryBlock>> claims;

    // Three planes of one deflated strip each, 128 MB a plane; the second plane's strip a
    // few hundred bytes.
    writeFlatTiff (written, { .width = 16000, .height = 8000, .compression = COMPRESSION_ADOBE_DEFLATE, .samples = 3, .planar = PLANARCONFIG_SEPARATE });
    auto planar = TiffFields::of (written);
    planar.set (TIFFTAG_STRIPBYTECOUNTS, 300, 1);
    claims.push_back ({ "planar RGB whose second plane's strip is short", planar.bytes });

    // Two deflated strips of 16000 x 2000, the second's first bytes at the end of the file
    // and its count claiming all of them.
    writeFlatTiff (written, { .width = 16000, .height = 4000, .compression = COMPRESSION_ADOBE_DEFLATE, .rowsPerStrip = 2000 });
    auto cut = TiffFields::of (written);
    const auto secondAt = cut.get (TIFFTAG_STRIPOFFSETS, 1);
    cut.set (TIFFTAG_STRIPOFFSETS, (uint32_t) cut.bytes.getSize(), 1);
    const juce::MemoryBlock secondStart (static_cast<const uint8_t*> (cut.bytes.getData()) + secondAt, 100);
    cut.bytes.append (secondStart.getData(), secondStart.getSize());
    claims.push_back ({ "a file cut inside a strip whose count claims more", cut.bytes });

    // Three flat JPEG strips of 6000 x 2000 (144 MB of the picture), then the claim.
    const auto jpegOf = [] (int width, int height, bool flat)
    {
        return test::compressWithLibjpeg (
            width,
            height,
            1,
            JCS_GRAYSCALE,
            [] (jpeg_compress_struct&) {},
            [=] (int y, uint8_t* row)
            {
                for (int x = 0; x < width; ++x)
                    row[x] = flat ? (uint8_t) 128 : (uint8_t) ((x * 7 + y * 13) ^ (x * y));
            });
    };
    const auto flat = jpegOf (6000, 2000, true);
    const auto jpegStrips = [&] (const juce::MemoryBlock& last)
    {
        writeStoredStrips (written, 6000, 8000, 2000, COMPRESSION_JPEG, { flat, flat, flat, last });
        return TiffFields::of (written).bytes;
    };
    claims.push_back ({ "a JPEG strip whose frame is 8 rows tall", jpegStrips (jpegOf (6000, 8, false)) });
    const juce::MemoryBlock cutFlat (flat.getData(), flat.getSize() * 85 / 100);
    EXPECT_GT (6000 * 2000 / (int64_t) cutFlat.getSize(), 90);
    EXPECT_LT (6000 * 2000 / (int64_t) cutFlat.getSize(), 110);
    claims.push_back ({ "a flat JPEG strip cut short at about 100 pixels a byte", jpegStrips (cutFlat) });

    // zstd of 128 MB of a grey, as one tile of 65535 x 65535 over 1000 x 1000.
    writeFlatTiff (written, { .width = 16384, .height = 8192, .compression = COMPRESSION_ZSTD });
    const auto zstd = firstStoredBlock (written);
    constexpr uint32_t dataAt = 200;
    claims.push_back ({ "a tile of 65535 x 65535 over 1000 x 1000", longEntryTiff ({ { 256, 1000 }, { 257, 1000 }, { 258, 8 }, { 259, COMPRESSION_ZSTD }, { 262, PHOTOMETRIC_MINISBLACK }, { 277, 1 }, { 322, 65535 }, { 323, 65535 }, { 324, dataAt }, { 325, (uint32_t) zstd.getSize() } }, zstd, dataAt) });

    // Two zstd strips of 16000 x 1700 grey, the second's count 0.
    writeFlatTiff (written, { .width = 16000, .height = 3400, .compression = COMPRESSION_ZSTD, .rowsPerStrip = 1700 });
    claims.push_back ({ "a strip of no bytes", TiffFields::of (written).set (TIFFTAG_STRIPBYTECOUNTS, 0, 1).bytes });

    // NeXT: a strip of 16000 x 1700 in runs (109 MB of the picture), then a strip of one row
    // whose codes cannot hold it.
    const auto nextThen = [&] (std::vector<uint8_t> lastRow)
    {
        const auto code = [lastRow] (const std::vector<std::vector<uint8_t>>& rows, uint32_t width)
        {
            if (rows.size() == 1)
                return lastRow;
            std::vector<uint8_t> out;
            for (size_t r = 0; r < rows.size(); ++r)
                for (uint32_t left = width; left > 0; left -= std::min (left, 63u))
                    out.push_back ((uint8_t) ((r % 4) << 6 | std::min (left, 63u)));
            return out;
        };
        writeRawCodedTiff (written, { .width = 16000, .height = 1701, .rowsPerStrip = 1700, .bits = 2, .compression = COMPRESSION_NEXT, .code = code });
        return TiffFields::of (written).bytes;
    };
    std::vector<uint8_t> literalShort (4000, 0x1b);
    literalShort[0] = 0x00;
    claims.push_back ({ "a NeXT literal row a byte short", nextThen (literalShort) });
    std::vector<uint8_t> spanPast { 0x40, 3990 >> 8, 3990 & 255, 0, 20 };
    spanPast.resize (spanPast.size() + 20, 0x1b);
    claims.push_back ({ "a NeXT literal span past the row", nextThen (spanPast) });

    // WebP: a strip of 16000 x 1700, then one claiming 8 rows whose stream holds 4.
    writeFlatTiff (written, { .width = 16000, .height = 4, .compression = COMPRESSION_WEBP, .samples = 3 });
    const auto fourRows = firstStoredBlock (written);
    writeFlatTiff (written, { .width = 16000, .height = 1708, .compression = COMPRESSION_WEBP, .rowsPerStrip = 1700, .samples = 3 });
    auto webp = TiffFields::of (written);
    webp.set (TIFFTAG_STRIPOFFSETS, (uint32_t) webp.bytes.getSize(), 1).set (TIFFTAG_STRIPBYTECOUNTS, (uint32_t) fourRows.getSize(), 1);
    webp.bytes.append (fourRows.getData(), fourRows.getSize());
    claims.push_back ({ "a WebP strip whose stream holds fewer rows than it claims", webp.bytes });

    for (const auto& [name, bytes] : claims)
    {
        SCOPED_TRACE (name);
        EXPECT_LT (bytes.getSize(), 600u * 1024);
        save (file, bytes);
        EXPECT_EQ (loadInAChild (file), 0) << "1: loaded, 2: not refused as damaged, 3: took 100 MB or more";
    }
}

// A strip holds at most the picture's rows, and every form loads in strips that large,
// whatever its samples take a pixel (more than 16 bytes here, in strips of 18 to 74 MB) and
// however many more rows its RowsPerStrip claims (2^31 - 1 rows of 72 KB are 144 TB); a
// tile may overhang its picture up to four times the picture's bytes in its form, and a
// tile a step wider is refused as damaged.
TEST (PictureLoading, TiffStripsOfTheWholePictureLoadInEveryForm)
{
    constexpr uint16_t unspecified = EXTRASAMPLE_UNSPECIFIED, straight = EXTRASAMPLE_UNASSALPHA, rgb = PHOTOMETRIC_RGB;
    constexpr uint16_t deflate = COMPRESSION_ADOBE_DEFLATE, fp = SAMPLEFORMAT_IEEEFP;
    const struct
    {
        const char* name;
        CodedTiff shape;
        bool loads = true;
        uint32_t claimedRowsPerStrip = 0; // RowsPerStrip written over, far beyond the picture's
    } cases[] = {
        { "64-bit float RGB, deflated, in one strip", { .width = 1100, .height = 1000, .bits = 64, .samples = 3, .photometric = rgb, .compression = deflate, .format = fp } },
        { "64-bit float RGB, uncompressed, in strips of 999 rows", { .width = 1100, .height = 1000, .bits = 64, .samples = 3, .photometric = rgb, .format = fp, .rowsPerStrip = 999 } },
        { "32-bit float RGBA and an extra sample, deflated, in one strip", { .bits = 32, .samples = 5, .photometric = rgb, .compression = deflate, .format = fp, .extra = { straight, unspecified } } },
        { "64-bit float RGBA, deflated, in one strip", { .bits = 64, .samples = 4, .photometric = rgb, .compression = deflate, .format = fp, .extra = { straight } } },
        { "32-bit unsigned RGBA and an extra sample, LZW, in one strip", { .bits = 32, .samples = 5, .photometric = rgb, .compression = COMPRESSION_LZW, .extra = { straight, unspecified } } },
        { "16-bit RGBA and five extra samples, deflated, in one strip", { .bits = 16, .samples = 9, .photometric = rgb, .compression = deflate, .extra = { straight, unspecified, unspecified, unspecified, unspecified, unspecified } } },
        { "16-bit RGBA and five extra samples, 4096 wide, in one strip claiming 2^31 - 1 rows", { .width = 4096, .bits = 16, .samples = 9, .photometric = rgb, .compression = deflate, .extra = { straight, unspecified, unspecified, unspecified, unspecified, unspecified } }, true, 0x7fffffff },
        { "64-bit float grey in one tile of four times its bytes", { .bits = 64, .compression = deflate, .format = fp, .tileSide = 2000 } },
        { "64-bit float grey in one tile a step wider", { .bits = 64, .compression = deflate, .format = fp, .tileSide = 2016, .tileHeight = 2000 }, false },
    };

    TempFolder folder;
    const auto file = folder.file ("wide.tif");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto shape = c.shape;
        shape.halves = true;
        if (shape.width == CodedTiff {}.width)
            shape.width = 1000;
        if (shape.height == CodedTiff {}.height)
            shape.height = 1000;
        writeCodedTiff (file, shape);
        if (c.claimedRowsPerStrip > 0)
            save (file, TiffFields::of (file).setLong (TIFFTAG_ROWSPERSTRIP, c.claimedRowsPerStrip).bytes);
        {
            std::unique_ptr<TIFF, void (*) (TIFF*)> tif (TIFFOpen (file.getFullPathName().toRawUTF8(), "r"), TIFFClose);
            ASSERT_NE (tif, nullptr);
            const auto block = TIFFIsTiled (tif.get()) != 0 ? TIFFTileSize64 (tif.get()) : TIFFStripSize64 (tif.get());
            // Beyond 16 MB and 16 bytes a pixel of the picture.
            EXPECT_GT (block, std::max<uint64_t> (uint64_t (16) << 20, uint64_t (16) * shape.width * shape.height));
        }

        const auto picture = loadOrRefuse (file, c.loads);
        if (picture == nullptr)
            continue;
        ASSERT_EQ (picture->getWidth(), (int) shape.width);
        ASSERT_EQ (picture->getHeight(), (int) shape.height);
        for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { (int) shape.width - 1, (int) shape.height - 1 } })
            EXPECT_NEAR (picture->getPixel (x, y).r, 128, 1) << x << ", " << y;
    }
}

// Preset thumbnails: decoded at the size they are shown, whatever sides the file claims,
// with the header checks of any picture.
TEST (PictureLoading, ThumbnailsAreDecodedAtTheSizeTheyAreShown)
{
    constexpr int side = 400;
    TempFolder folder;
    const auto thumbnailOf = [&folder] (const juce::MemoryBlock& bytes)
    {
        const auto file = folder.file ("thumbnail.jpg");
        save (file, bytes);
        return loadThumbnail (file, side);
    };

    // 16000 x 16000 in a megabyte: an eighth of it decoded, then shrunk, in little memory.
    const auto peakBefore = test::residentPeakBytes();
    const auto huge = thumbnailOf (test::flatGreyJpeg (16000, 16000));
    EXPECT_LT (test::residentPeakBytes() - peakBefore, uint64_t (100) << 20);
    ASSERT_TRUE (huge.isValid());
    EXPECT_EQ (huge.getWidth(), side);
    EXPECT_EQ (huge.getHeight(), side);
    EXPECT_EQ (huge.getPixelAt (399, 399), juce::Colour (128, 128, 128));

    // A photograph's sides at a quarter, its colours where they were.
    const auto photo = thumbnailOf (test::encodeJpeg (test::makeQuadrants (1600, 1200)));
    ASSERT_TRUE (photo.isValid());
    EXPECT_EQ (photo.getWidth(), 400);
    EXPECT_EQ (photo.getHeight(), 300);
    for (const auto& [x, y, colour] : { std::tuple { 100, 75, juce::Colours::red }, std::tuple { 300, 75, juce::Colours::lime }, std::tuple { 100, 225, juce::Colours::blue }, std::tuple { 300, 225, juce::Colours::white } })
    {
        const auto p = photo.getPixelAt (x, y);
        EXPECT_NEAR (p.getRed(), colour.getRed(), 24) << x << ", " << y;
        EXPECT_NEAR (p.getGreen(), colour.getGreen(), 24) << x << ", " << y;
        EXPECT_NEAR (p.getBlue(), colour.getBlue(), 24) << x << ", " << y;
    }

    // The program's own thumbnails decode as they always did.
    const auto own = test::encodeJpeg (noisy (side, side));
    const auto ownThumbnail = thumbnailOf (own);
    const auto decoded = loadImage (own.getData(), own.getSize());
    ASSERT_TRUE (ownThumbnail.isValid() && decoded.isValid());
    for (int y = 0; y < side; y += 3)
        for (int x = 0; x < side; x += 7)
            ASSERT_EQ (ownThumbnail.getPixelAt (x, y), decoded.getPixelAt (x, y)) << x << ", " << y;

    // Other forms: shrunk by a box average, or refused above the bound from their header.
    juce::Image wide (juce::Image::ARGB, 1000, 500, true);
    wide.clear ({ 0, 0, 500, 500 }, juce::Colours::red);
    wide.clear ({ 500, 0, 500, 500 }, juce::Colours::blue.withAlpha ((uint8_t) 128));
    juce::MemoryOutputStream png;
    ASSERT_TRUE (PNGImageFormat().writeImageToStream (wide, png));
    const auto shrunk = thumbnailOf (png.getMemoryBlock());
    ASSERT_TRUE (shrunk.isValid());
    EXPECT_EQ (shrunk.getWidth(), 400);
    EXPECT_EQ (shrunk.getHeight(), 200);
    EXPECT_EQ (shrunk.getPixelAt (50, 100), juce::Colours::red);
    EXPECT_EQ (shrunk.getPixelAt (350, 100).getAlpha(), 128);

    // A PNG of 3000 x 3000 without its data (a full decode would be refused as cut short).
    juce::MemoryBlock largePng ("\x89PNG\r\n\x1a\n", 8);
    const uint8_t largeSides[13] = { 0, 0, 0x0b, 0xb8, 0, 0, 0x0b, 0xb8, 8, 2, 0, 0, 0 };
    test::appendPngChunk (largePng, "IHDR", largeSides, sizeof (largeSides));
    test::appendPngChunk (largePng, "IDAT", "\x78\x01", 2);
    test::appendPngChunk (largePng, "IEND", nullptr, 0);

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        DecodeFailure::Kind why;
    } refused[] = {
        { "PNG of 3000 x 3000", largePng, DecodeFailure::Kind::beyondLimits },
        { "JPEG whose eighth is above the bound", test::flatGreyJpeg (20000, 20000), DecodeFailure::Kind::beyondLimits },
        { "JPEG cut short", juce::MemoryBlock (own.getData(), own.getSize() / 2), DecodeFailure::Kind::incomplete },
        { "PNG with a 1 GiB pCAL chunk", test::pngClaimingChunk ("pCAL"), DecodeFailure::Kind::incomplete },
        { "text", juce::MemoryBlock ("not a picture", 13), DecodeFailure::Kind::none },
    };
    for (const auto& r : refused)
    {
        const auto peak = test::residentPeakBytes();
        takeDecodeFailure();
        EXPECT_TRUE (thumbnailOf (r.bytes).isNull()) << r.name;
        EXPECT_EQ (takeDecodeFailure().kind, r.why) << r.name;
        EXPECT_LT (test::residentPeakBytes() - peak, uint64_t (100) << 20) << r.name;
    }
}

TEST (PictureLoading, CraftedFilesGiveNullOrLoadUnturned)
{
    const auto goodJpeg = test::encodeJpeg (test::makeQuadrants (40, 30));

    ExifBuilder wrapping;
    wrapping.add (0, 274, 3, 0x2000, wrapping.u32 (0xfffffff8)); // 16 KiB of shorts "at" -8
    ExifBuilder loop;
    for (int i = 0; i < 5000; ++i)
        loop.longValue (0, 34665, 8);

    juce::MemoryOutputStream hugeRaw;
    hugeRaw.write ("ZRA", 3);
    hugeRaw.writeInt (100000);
    hugeRaw.writeInt (100000);
    hugeRaw.writeInt (1);
    hugeRaw.writeInt (0);

    // IHDR of 100000 x 100000 with a valid CRC.
    juce::MemoryOutputStream hugePng;
    {
        const uint8_t head[] = { 137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 1, 0x86, 0xa0, 0, 1, 0x86, 0xa0, 8, 6, 0, 0, 0 };
        hugePng.write (head, sizeof (head));
        const auto crc = (uint32_t) crc32 (0, head + 12, 17);
        hugePng.writeIntBigEndian ((int) crc);
        hugePng.writeRepeatedByte (0, 64);
    }

    const uint8_t badGif[] = { 'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, ',', 0, 0, 0, 0, 2, 0, 2, 0, 0, 12, 2, 0xff, 0xff, 0 };

    const FileCase cases[] = {
        { "truncated JPEG", "cut.jpg", juce::MemoryBlock (goodJpeg.getData(), 120), false },
        { "EXIF value offsets that wrap", "wrap.jpg", test::encodeJpeg (test::makeQuadrants (40, 30), { { 0xe1, wrapping.payload() } }), true },
        { "5000 entries linking their own directory", "loop.jpg", test::encodeJpeg (test::makeQuadrants (40, 30), { { 0xe1, loop.payload() } }), true },
        { "TIFF sides whose product wraps in 32 bits", "wrap.tif", craftedTiff (65536, 65537), false },
        { "TIFF with zero width", "zero.tif", craftedTiff (0, 10), false },
        { "TIFF sides beyond the cap", "huge.tif", craftedTiff (70000, 70000), false },
        { "TIFF claiming 4098 x 65281 pixels in a few bytes", "tiny.tif", craftedTiff (4098, 65281), false },
        { "ZRA of 16 bytes claiming 12000 x 8000", "short.zra", test::rawClaimingSides (12000, 8000), false },
        { "GIF of 35 bytes claiming 16000 x 16000", "bomb.gif", test::gifClaimingSides (16000, 16000), false },
        { "PNG with a text chunk claiming 2 GB", "text.png", test::pngWithHugeTextChunk(), false },
        { "JPEG of 757 bytes claiming 16000 x 16000", "bomb.jpg", test::jpegClaimingSides (16000, 16000, 757), false },
        { "not a TIFF at all", "text.tiff", juce::MemoryBlock ("hello world", 11), false },
        { "ZRA with huge sides", "huge.zra", hugeRaw.getMemoryBlock(), false },
        { "PNG with huge sides", "huge.png", hugePng.getMemoryBlock(), false },
        { "GIF with a code size of 12", "bad.gif", juce::MemoryBlock (badGif, sizeof (badGif)), false },
        { "empty file", "empty.png", juce::MemoryBlock(), false },
    };

    TempFolder folder;
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.file (c.fileName);
        if (c.bytes.isEmpty())
            ASSERT_TRUE (file.create());
        else
            save (file, c.bytes);

        LoadedPictureInfo info;
        Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
        EXPECT_EQ (picture != nullptr, c.loads);
        if (picture != nullptr)
        {
            EXPECT_EQ (picture->getWidth(), 40);
            EXPECT_EQ (info.appliedOrientation, 0);
        }
    }

    EXPECT_EQ (loadImageFile (folder.file ("missing.jpg")), nullptr);
}

// A fax scan of two lines on a blank page compresses far beyond any photograph;
// what decides is the picture's own memory, and 5000 x 5000 fits.
TEST (PictureLoading, ASparseGroup4FaxTiffOpens)
{
    TempFolder folder;
    const auto file = folder.file ("fax.tif");
    {
        TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
        ASSERT_NE (tif, nullptr);
        TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, 5000u);
        TIFFSetField (tif, TIFFTAG_IMAGELENGTH, 5000u);
        TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, (uint16_t) 1);
        TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, (uint16_t) 1);
        TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField (tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField (tif, TIFFTAG_ROWSPERSTRIP, 5000u);
        std::vector<uint8_t> blank (625, 0), black (625, 0xff);
        for (uint32_t y = 0; y < 5000; ++y)
            ASSERT_EQ (TIFFWriteScanline (tif, y == 1000 || y == 4000 ? black.data() : blank.data(), y, 0), 1);
        TIFFClose (tif);
    }
    EXPECT_LT (file.getSize(), 2000);

    LoadedPictureInfo info;
    Retained<SxImageRgbaBytes> picture (loadImageFile (file, &info));
    ASSERT_NE (picture, nullptr);
    EXPECT_EQ (picture->getWidth(), 5000);
    EXPECT_EQ (picture->getHeight(), 5000);
    EXPECT_EQ (picture->getPixel (2500, 1000), SxRgbaPixel (255, 0, 0, 0));
    EXPECT_EQ (picture->getPixel (4999, 4000), SxRgbaPixel (255, 0, 0, 0));
    EXPECT_EQ (picture->getPixel (2500, 1001), SxRgbaPixel (255, 255, 255, 255));
}

// A pipe or a device is not a picture file, and opening one would wait for its
// other end: they are refused at once, whatever their names.
TEST (PictureLoading, OnlyRegularFilesAreOpened)
{
    TempFolder folder;
    for (const auto* name : { "pipe.jpg", "pipe.tif" })
    {
        const auto path = folder.file (name).getFullPathName().toStdString();
        ASSERT_EQ (mkfifo (path.c_str(), 0600), 0);
    }

    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::thread reader ([&]
                        {
                            for (const auto* name : { "pipe.jpg", "pipe.tif" })
                            {
                                LoadedPictureInfo info;
                                EXPECT_EQ (Retained<SxImageRgbaBytes> (loadImageFile (folder.file (name), &info)), nullptr) << name;
                                EXPECT_EQ (info.failure.kind, DecodeFailure::Kind::none) << name;
                                EXPECT_EQ (peekJpegFrame (folder.file (name)).size, juce::Point<int>()) << name;
                            }
                            EXPECT_EQ (Retained<SxImageRgbaBytes> (loadImageFile (juce::File ("/dev/zero"))), nullptr);
                            const std::lock_guard<std::mutex> held (lock);
                            done = true;
                            changed.notify_all(); });

    bool finished = false;
    {
        std::unique_lock<std::mutex> held (lock);
        finished = changed.wait_for (held, std::chrono::milliseconds (test::hangGuardMs), [&]
                                     { return done; });
    }

    // A reader stuck in open() is let go by a writer, so the test ends either way.
    for (const auto* name : { "pipe.jpg", "pipe.tif" })
        if (! finished)
            ::close (::open (folder.file (name).getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));
    reader.join();
    EXPECT_TRUE (finished);
}

TEST (PictureLoading, FitRectInRect)
{
    struct Case
    {
        SxPixelRect source, box, expected;
    };
    const Case cases[] = {
        { { 0, 0, 99, 49 }, { 0, 0, 199, 199 }, { 0, 0, 99, 49 } }, // fits: unchanged
        { { 10, 20, 409, 219 }, { 0, 0, 99, 99 }, { 10, 20, 209, 119 } }, // wide: height of the box
        { { 0, 0, 199, 399 }, { 0, 0, 99, 99 }, { 0, 0, 99, 199 } }, // tall: width of the box
        { { 0, 0, 299, 9 }, { 0, 0, 99, 99 }, { 0, 0, 299, 9 } }, // would grow: kept
    };
    for (auto& c : cases)
    {
        const auto r = fitRectInRect (c.source, c.box);
        EXPECT_EQ (r.left, c.expected.left);
        EXPECT_EQ (r.top, c.expected.top);
        EXPECT_EQ (r.right, c.expected.right);
        EXPECT_EQ (r.bottom, c.expected.bottom);
    }
}

TEST (PictureLoading, JpegSizeIsPeekedFromTheFrameHeaderOrNotAtAll)
{
    TempFolder folder;
    const auto jpeg = test::encodeJpeg (test::makeQuadrants (67, 23), { { 0xe1, exifWithOrientation (6) }, { 0xfe, juce::MemoryBlock (40000, true) } });
    const auto* bytes = static_cast<const uint8_t*> (jpeg.getData());

    // The bytes up to the frame header, to build damaged variants from.
    size_t sofAt = 2;
    while (! (bytes[sofAt] == 0xff && bytes[sofAt + 1] >= 0xc0 && bytes[sofAt + 1] <= 0xc2))
        sofAt += 2 + (((size_t) bytes[sofAt + 2] << 8) | bytes[sofAt + 3]);

    const auto withBytes = [&jpeg] (size_t at, std::initializer_list<uint8_t> replaced)
    {
        auto copy = jpeg;
        for (auto b : replaced)
            static_cast<uint8_t*> (copy.getData())[at++] = b;
        return copy;
    };
    const auto firstBytes = [&jpeg] (size_t count)
    { return juce::MemoryBlock (jpeg.getData(), count); };

    juce::MemoryBlock fillBytesFirst;
    fillBytesFirst.append (bytes, 2);
    fillBytesFirst.append ("\xff\xff\xff", 3);
    fillBytesFirst.append (bytes + 3, jpeg.getSize() - 3);

    juce::MemoryBlock farHeader;
    farHeader.append (bytes, 2);
    for (int i = 0; i < 5; ++i)
    {
        const uint8_t app[4] = { 0xff, 0xe2, 0xff, 0xff };
        farHeader.append (app, 4);
        farHeader.append (juce::MemoryBlock (0xfffd, true).getData(), 0xfffd);
    }
    farHeader.append (bytes + 2, jpeg.getSize() - 2);

    struct Case
    {
        const char* name;
        juce::MemoryBlock file;
        juce::Point<int> size;
    };
    const Case cases[] = {
        { "stored sides, markers before the frame", jpeg, { 67, 23 } },
        { "fill bytes between markers", fillBytesFirst, { 67, 23 } },
        { "cut inside the frame header", firstBytes (sofAt + 6), {} },
        { "cut before the frame header", firstBytes (sofAt), {} },
        { "frame header beyond the first 256 KiB", farHeader, {} },
        { "segment length below 2", withBytes (2, { 0xff, 0xe0, 0x00, 0x01 }), {} },
        { "no marker where one belongs", withBytes (2, { 0x12 }), {} },
        { "not a JPEG", juce::MemoryBlock ("GIF89a........", 14), {} },
        { "empty", juce::MemoryBlock(), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.file ("peek.jpg");
        save (file, c.file);
        EXPECT_EQ (peekJpegPictureSize (file), c.size);
    }

    EXPECT_EQ (peekJpegPictureSize (folder.file ("missing.jpg")), juce::Point<int>());
}
