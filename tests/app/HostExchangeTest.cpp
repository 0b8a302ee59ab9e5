// The host exchange mode: the exchange files are read with every length checked,
// the host's samples become the picture, and the result goes back in the host's
// layout. Switched on here through a test product; this product keeps it off.

#include "AppTestSupport.h"

#include "app/HostExchange.h"
#include "image/ParallelRows.h"
#include "image/SafeXml.h"
#include "support/ResourceLimits.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using namespace corvane;
using namespace corvane::host;
using namespace corvane::test;

namespace
{
// The exchange file's bytes, built apart from the program's own writer.
struct Bytes
{
    // Each append method below adds to this one stream, so the order of the chained calls is the
    // order of the bytes in the file.
    juce::MemoryOutputStream out;

    // JUCE's writeInt stores four bytes, low byte first, whatever the machine. Returning the
    // object lets a test spell out a file as one chain.
    Bytes& i32 (int v)
    {
        out.writeInt (v);
        return *this;
    }
    // The length counts the closing zero byte, and that byte is written too: "Host" becomes the
    // number 5 followed by five bytes. The empty string would become the number 1 and a single
    // zero.
    Bytes& text (const juce::String& s)
    {
        out.writeInt ((int) s.getNumBytesAsUTF8() + 1);
        out.write (s.toRawUTF8(), s.getNumBytesAsUTF8() + 1);
        return *this;
    }
    // Unlike text, a block's length is its exact size with nothing added. An empty block is still
    // present in the file as a zero length, so four bytes remain of it.
    Bytes& block (const std::vector<std::uint8_t>& b)
    {
        out.writeInt ((int) b.size());
        out.write (b.data(), b.size());
        return *this;
    }
    // Writes the 14 fields as 32-bit numbers, 56 bytes in all, although several of them are 16-bit
    // in the record. The order in the list is the file's order, with the high plane before the low
    // one; swapping two entries would shift no bytes but change their meaning.
    Bytes& record (const HostRecord& r)
    {
        for (int v : { (int) r.hiPlane, (int) r.loPlane, (int) r.left, (int) r.top, (int) r.right, (int) r.bottom, (int) r.imageMode, r.rowBytes, (int) r.hasMask, (int) r.maskLeft, (int) r.maskTop, (int) r.maskRight, (int) r.maskBottom, r.maskRowBytes })
            i32 (v);
        return *this;
    }
    juce::MemoryBlock get() const { return out.getMemoryBlock(); }
};

// Builds a record without a mask whose rectangle starts at (10, 20). Because the corner is not
// zero, code that took right and bottom for the width and height would give wrong sizes in the
// tests. The padding, if a test wants it, is in rowBytes.
HostRecord makeRecord (int mode, int planes, int width, int height, int rowBytes)
{
    HostRecord r;
    r.loPlane = 0;
    // Both plane numbers are inclusive, so three planes run from 0 to 2.
    r.hiPlane = (std::int16_t) (planes - 1);
    r.left = 10;
    r.top = 20;
    r.right = (std::int16_t) (10 + width);
    r.bottom = (std::int16_t) (20 + height);
    r.imageMode = (std::int16_t) mode;
    r.rowBytes = rowBytes;
    return r;
}

// Goes past the file reader: the record and the bytes are paired as given, even when they
// disagree, which the refusal tests depend on. The mask bytes are empty unless passed.
HostImage makeImage (const HostRecord& r, const std::vector<std::uint8_t>& pixels, const std::vector<std::uint8_t>& mask = {})
{
    HostImage image;
    image.record = r;
    image.pixels = juce::MemoryBlock (pixels.data(), pixels.size());
    image.maskBytes = juce::MemoryBlock (mask.data(), mask.size());
    return image;
}

// Lays out a complete exchange file: host name, replay flag, a block, the record, the pixels and
// the mask. The three bytes of the first block are filler that a reader has to step over by its
// length to find the record.
juce::MemoryBlock exchangeFile (const juce::String& host, int replay, const HostRecord& r, const std::vector<std::uint8_t>& pixels, const std::vector<std::uint8_t>& mask = {})
{
    Bytes b;
    b.text (host).i32 (replay).block ({ 1, 2, 3 }).record (r).block (pixels).block (mask);
    return b.get();
}

// Splits each value into two bytes, low byte first, as the 16-bit samples lie in the pixel block:
// 12800 is 0x3200 and becomes 0x00, 0x32. Bits above the sixteenth are dropped by the casts.
std::vector<std::uint8_t> le16 (std::initializer_list<unsigned> values)
{
    std::vector<std::uint8_t> bytes;
    for (auto v : values)
    {
        bytes.push_back ((std::uint8_t) v);
        bytes.push_back ((std::uint8_t) (v >> 8));
    }
    return bytes;
}

// Gives a pixel as text in the order alpha, red, green, blue, so that one comparison covers all
// four channels and a failed test prints both values readably.
juce::String describe (const SxRgbaPixel& p)
{
    return juce::String (p.a) + "," + juce::String (p.r) + "," + juce::String (p.g) + "," + juce::String (p.b);
}
} // namespace

TEST (HostExchange, HostIsFoundByName)
{
    // The rows fix how names are matched. Case does not matter for photoshop and paintshop, and a
    // trailing space does no harm. When both photoshop and lightroom occur, lightroom wins with 4.
    // "Photo" has to be the whole file name, with or without .exe, in exactly this case: "photo"
    // and "PhotoViewer" give 0, the answer for no known host.
    const std::pair<const char*, int> cases[] = {
        { "photoshop ", 2 },
        { "/opt/Adobe/PHOTOSHOP 2024/photoshop", 2 },
        { "C:\\Program Files\\Corel\\PaintShop Pro\\Paintshop.exe", 9 },
        { "/usr/lib/lightroom/Lightroom", 4 },
        { "/usr/bin/Photoshop-lightroom", 4 },
        { "/Applications/Photo.app/Photo", 10 },
        { "/opt/affinity/bin/designer", 10 },
        { "/usr/bin/Photo.exe", 10 },
        // Only the exact name counts, and only the host names above.
        { "/usr/bin/PhotoViewer", 0 },
        { "/usr/bin/photo", 0 },
        { "/usr/bin/bash", 0 },
        { "", 0 },
    };

    for (const auto& [text, mode] : cases)
        EXPECT_EQ (hostModeForHostText (text), mode) << text;

    // The test runner has a parent with a readable executable.
    EXPECT_TRUE (juce::File (getParentProcessPath()).existsAsFile());
}

TEST (HostExchange, SamplesBecomePixels)
{
    // One host pixel and what must become of it: the samples in plane order, the picture pixel
    // with alpha first, and the value in the selection mask.
    struct Case
    {
        const char* name;
        int mode, planes;
        std::vector<std::uint8_t> samples; // one pixel
        const char* pixel; // a, r, g, b
        int mask;
    };

    // The two 16-bit modes scale differently. In grey, 12800 becomes 100, which is 12800 / 128,
    // and values from 32768 up are held at 255. In RGB, 16384 becomes 127 and 128 becomes 0, where
    // a division by 128 would give 128 and 1. A fifth plane is turned round into the mask, so a
    // sample of 200 gives 255 - 200 = 55; without that plane the mask is 255 everywhere.
    const Case cases[] = {
        { "grey", 1, 1, { 77 }, "255,77,77,77", 255 },
        { "grey and alpha", 1, 2, { 77, 128 }, "128,77,77,77", 255 },
        { "grey 16", 10, 1, le16 ({ 12800 }), "255,100,100,100", 255 },
        { "grey 16 top", 10, 1, le16 ({ 32768 }), "255,255,255,255", 255 },
        { "grey 16 above", 10, 1, le16 ({ 65535 }), "255,255,255,255", 255 },
        { "grey 16 below top", 10, 1, le16 ({ 32767 }), "255,255,255,255", 255 },
        { "rgb", 3, 3, { 1, 2, 3 }, "255,1,2,3", 255 },
        { "rgba", 3, 4, { 1, 2, 3, 4 }, "4,1,2,3", 255 },
        { "rgba and selection", 3, 5, { 1, 2, 3, 4, 0 }, "4,1,2,3", 255 },
        { "rgba outside the selection", 3, 5, { 1, 2, 3, 4, 200 }, "4,1,2,3", 55 },
        { "rgb 16", 11, 3, le16 ({ 32768, 16384, 0 }), "255,255,127,0", 255 },
        { "rgb 16 above", 11, 3, le16 ({ 65535, 40000, 128 }), "255,255,255,0", 255 },
        { "rgba 16 and selection", 11, 5, le16 ({ 0, 0, 0, 16384, 32768 }), "127,0,0,0", 0 },
    };

    for (const auto& c : cases)
    {
        // Two rows with a padding byte each, the second pixel of each row a copy.
        const int pixelBytes = (int) c.samples.size();
        std::vector<std::uint8_t> pixels;
        for (int row = 0; row < 2; ++row)
        {
            pixels.insert (pixels.end(), c.samples.begin(), c.samples.end());
            pixels.insert (pixels.end(), c.samples.begin(), c.samples.end());
            // The padding byte differs from the samples, so a converter that ignored the stride
            // would read it as the first sample of row two and fail on the third pixel.
            pixels.push_back (0xee);
        }

        HostPicture result;
        juce::String error;
        // The stride is two pixels plus the padding byte. For one plane of 16 bits that is 5, so
        // the second row begins at an odd offset and its samples must be readable without two-byte
        // alignment.
        ASSERT_TRUE (convertHostImage (makeImage (makeRecord (c.mode, c.planes, 2, 2, 2 * pixelBytes + 1), pixels), result, error)) << c.name << ": " << error;
        ASSERT_EQ (result.picture->getWidth(), 2);
        ASSERT_EQ (result.picture->getHeight(), 2);

        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (describe (result.picture->getData()[i]), c.pixel) << c.name << " pixel " << i;
            EXPECT_EQ (result.mask->getData()[i], c.mask) << c.name << " pixel " << i;
        }
    }
}

TEST (HostExchange, MaskBlockIsTheInvertedSelection)
{
    // The picture is 2 x 2 with a tight stride of 6. The mask rectangle set below is given in the
    // same coordinates as the picture's and covers it exactly, from (10, 20) to (12, 22).
    auto r = makeRecord (3, 3, 2, 2, 6);
    r.hasMask = 1;
    r.maskLeft = 10;
    r.maskTop = 20;
    r.maskRight = 12;
    r.maskBottom = 22;
    r.maskRowBytes = 3; // one byte of padding

    HostPicture result;
    juce::String error;
    // The mask block is two rows of two values, each followed by a padding byte of 7. The host
    // counts 0 as selected, so each value comes out as 255 minus itself: 0, 255, 10, 20 become
    // 255, 0, 245, 235, and neither 7 may appear.
    ASSERT_TRUE (convertHostImage (makeImage (r, std::vector<std::uint8_t> (12, 9), { 0, 255, 7, 10, 20, 7 }), result, error)) << error;

    const std::uint8_t expected[] = { 255, 0, 245, 235 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (result.mask->getData()[i], expected[i]) << i;
}

TEST (HostExchange, SelectionKeepsTheOriginalOutside)
{
    // 400 x 300: enough pixels for the rows to be split over the pool.
    const int width = 400, height = 300;
    Retained<SxImageRgbaBytes> original (SxImageRgbaBytes::create (width, height)), rendered (SxImageRgbaBytes::create (width, height));
    Retained<SxImageAlphaByte> mask (SxImageAlphaByte::create (width, height));
    ASSERT_TRUE (original != nullptr && rendered != nullptr && mask != nullptr);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Green carries the row and blue the column, so a pixel taken from the wrong place
            // shows up. The column wraps at 256, which the checked columns 50, 150 and 250 do not
            // reach.
            original->getLinePointer (y)[x] = SxRgbaPixel (255, 200, (std::uint8_t) y, (std::uint8_t) x);
            rendered->getLinePointer (y)[x] = SxRgbaPixel (255, 10, 20, 30);
            // Selected on the left, half selected in the middle, not on the right.
            mask->getLinePointer (y)[x] = (std::uint8_t) (x < 100 ? 255 : (x < 200 ? 128 : 0));
        }
    }
    // This pixel is fully selected and the render is opaque there, so the 128 expected later can
    // come only from the original's alpha, not from the mask or the render.
    original->getLinePointer (5)[5].a = 128; // a half-transparent host pixel stays so

    // Combines into a fresh picture first filled with (1, 1, 1), a colour neither source has at
    // the checked places. Where it is still found afterwards, the call has not written. A null
    // region stands for the whole picture.
    const auto combined = [&] (const SxPixelRect* region)
    {
        Retained<SxImageRgbaBytes> result (SxImageRgbaBytes::create (width, height));
        result->fill (SxRgbaPixel (255, 1, 1, 1));
        GenericAppComponent::combineWithHostSelection (*result, *original, *rendered, *mask, region);
        return result;
    };

    const auto whole = combined (nullptr);
    EXPECT_EQ (describe (whole->getLinePointer (7)[50]), "255,10,20,30");
    // With a mask of 128 the render weighs 128/255 and the original 127/255. Red is (10 * 128 +
    // 200 * 127) / 255 = 104.6, rounded to 105; green, from 20 and 7, gives 13.5 and so 14; blue,
    // from 30 and 150, gives 89.8 and so 90.
    EXPECT_EQ (describe (whole->getLinePointer (7)[150]), "255,105,14,90"); // half the render over the original
    EXPECT_EQ (describe (whole->getLinePointer (7)[250]), describe (original->getLinePointer (7)[250]));
    EXPECT_EQ (whole->getLinePointer (5)[5].a, 128);

    {
        // The scope object forces the rows onto one thread until the block ends. Its result must
        // equal the pooled one byte for byte, since how the rows are split must not affect a
        // pixel.
        ScopedSingleThreadRows oneThread;
        const auto single = combined (nullptr);
        EXPECT_EQ (std::memcmp (single->getData(), whole->getData(), (size_t) width * height * sizeof (SxRgbaPixel)), 0);
    }

    // Only the region changes; it is clipped to the picture.
    const SxPixelRect region { 20.0f, 30.0f, 450.0f, 40.0f };
    const auto part = combined (&region);
    EXPECT_EQ (describe (part->getLinePointer (30)[20]), "255,10,20,30");
    // Column 399 is outside the selection, so being written means it holds the original there, not
    // the fill colour.
    EXPECT_EQ (describe (part->getLinePointer (40)[399]), describe (original->getLinePointer (40)[399]));
    EXPECT_EQ (describe (part->getLinePointer (29)[50]), "255,1,1,1");
    EXPECT_EQ (describe (part->getLinePointer (35)[19]), "255,1,1,1");
    EXPECT_EQ (describe (part->getLinePointer (41)[50]), "255,1,1,1");

    // Pictures of different sizes are left alone.
    Retained<SxImageAlphaByte> small (SxImageAlphaByte::create (10, 10));
    auto untouched = combined (nullptr);
    GenericAppComponent::combineWithHostSelection (*untouched, *original, *rendered, *small);
    EXPECT_EQ (describe (untouched->getLinePointer (7)[250]), describe (original->getLinePointer (7)[250]));
}

TEST (HostExchange, RecordsThatDoNotFitTheirBlocksAreRefused)
{
    // Each case starts from the same valid 2 x 2 RGB record and alters one thing in the record or
    // in the block sizes. The block needs stride * (rows - 1) + one row of samples; the last row
    // needs no padding.
    struct Case
    {
        const char* name;
        std::function<void (HostRecord&)> change;
        size_t pixelBytes = 24; // what a 2 x 2 RGB picture with stride 12 needs: 12 + 6
        size_t maskBytes = 0;
    };

    // Adds a mask rectangle equal to the picture's, with two bytes a row and two rows, so a mask
    // block of four bytes would fit. The mask cases then break one part of this.
    const auto withMask = [] (HostRecord& r)
    {
        r.hasMask = 1;
        r.maskLeft = 10;
        r.maskTop = 20;
        r.maskRight = 12;
        r.maskBottom = 22;
        r.maskRowBytes = 2;
    };

    // The sizes are picked close to the limit where it matters. A stride of 19 needs 19 + 6 = 25
    // bytes of the 24 there, and three rows need 2 * 12 + 6 = 30. With INT_MAX as stride, the sum
    // must not wrap round in 32 bits and seem small. The smaller mask rectangle has enough bytes,
    // so it is refused for not matching the picture.
    const Case cases[] = {
        { "empty width", [] (HostRecord& r)
          { r.right = r.left; } },
        { "negative height", [] (HostRecord& r)
          { r.bottom = (std::int16_t) (r.top - 5); } },
        { "unknown mode", [] (HostRecord& r)
          { r.imageMode = 2; } },
        { "too many planes", [] (HostRecord& r)
          { r.hiPlane = 5; } },
        { "planes reversed", [] (HostRecord& r)
          { r.loPlane = 3; } },
        { "stride below a row", [] (HostRecord& r)
          { r.rowBytes = 5; } },
        { "negative stride", [] (HostRecord& r)
          { r.rowBytes = -12; } },
        { "stride past the block", [] (HostRecord& r)
          { r.rowBytes = 19; } },
        { "huge stride", [] (HostRecord& r)
          { r.rowBytes = INT_MAX; } },
        { "rectangle past the block", [] (HostRecord& r)
          { r.bottom = (std::int16_t) (r.top + 3); } },
        { "block short by one", [] (HostRecord&) {}, 17 },
        { "mask block short", withMask, 24, 3 },
        { "mask stride below a row", [&] (HostRecord& r)
          { withMask (r); r.maskRowBytes = 1; },
          24,
          4 },
        { "mask rectangle smaller", [&] (HostRecord& r)
          { withMask (r); r.maskRight = 11; },
          24,
          4 },
    };

    for (const auto& c : cases)
    {
        auto r = makeRecord (3, 3, 2, 2, 12);
        c.change (r);
        const auto image = makeImage (r, std::vector<std::uint8_t> (c.pixelBytes, 1), std::vector<std::uint8_t> (c.maskBytes, 1));

        juce::String error;
        EXPECT_FALSE (checkHostImage (image, error)) << c.name;
        EXPECT_TRUE (error.isNotEmpty()) << c.name;
        // The conversion must refuse on its own, not count on an earlier check by the caller, and
        // must leave the result without a picture.
        HostPicture result;
        EXPECT_FALSE (convertHostImage (image, result, error)) << c.name;
        EXPECT_EQ (result.picture, nullptr) << c.name;
    }

    // The same record fits exactly its 18 bytes.
    juce::String error;
    EXPECT_TRUE (checkHostImage (makeImage (makeRecord (3, 3, 2, 2, 12), std::vector<std::uint8_t> (18, 1)), error)) << error;
}

TEST (HostExchange, DamagedFilesAreRefusedWithoutReadingPastThem)
{
    TempFolder folder;
    const auto file = folder.file (".ZendriImg.dat");
    // The file is 90 bytes long: 9 for the name, 4 for the flag, 7 for the first block, 56 for the
    // record, 10 for the pixels and 4 for the empty mask's length.
    const auto whole = exchangeFile ("Host", 1, makeRecord (3, 3, 2, 1, 6), { 1, 2, 3, 4, 5, 6 });

    ASSERT_TRUE (file.replaceWithData (whole.getData(), whole.getSize()));
    HostImage image;
    juce::String error;
    ASSERT_TRUE (readExchangeImage (file, image, error)) << error;
    EXPECT_EQ (image.hostName, "Host");
    EXPECT_EQ (image.replayFlag, 1);
    EXPECT_EQ (image.record.getWidth(), 2);
    EXPECT_EQ (image.pixels.getSize(), 6u);

    juce::String name;
    std::int32_t replay = 0;
    // The header can be read without the picture: this call yields just the host's name and the
    // replay flag from the front of the same file.
    EXPECT_TRUE (readExchangeHeader (file, name, replay));
    EXPECT_EQ (name, "Host");

    // Every shorter file is refused.
    for (size_t length = 0; length < whole.getSize(); ++length)
    {
        ASSERT_TRUE (file.replaceWithData (whole.getData(), length));
        HostImage cut;
        EXPECT_FALSE (readExchangeImage (file, cut, error)) << length;
    }

    // Lengths that claim more than the file holds, or less than nothing.
    for (int claimed : { -1, INT_MIN, 7, INT_MAX })
    {
        Bytes b;
        b.text ("Host").i32 (0).i32 (claimed).i32 (0).i32 (0);
        const auto bytes = b.get();
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        HostImage cut;
        EXPECT_FALSE (readExchangeImage (file, cut, error)) << claimed;
    }

    EXPECT_FALSE (readExchangeImage (folder.file ("missing"), image, error));
    EXPECT_FALSE (readExchangeHeader (folder.file ("missing"), name, replay));
}

TEST (HostExchange, ResultGoesBackInTheHostsLayout)
{
    // One host pixel per case, which is converted to a picture and packed again unedited.
    struct Case
    {
        const char* name;
        int mode, planes;
        std::vector<std::uint8_t> pixel;
    };

    const Case cases[] = {
        { "grey", 1, 1, { 40 } },
        { "grey and alpha", 1, 2, { 40, 90 } },
        { "grey 16", 10, 1, le16 ({ 40 * 128 }) },
        { "rgba and selection", 3, 5, { 1, 2, 3, 4, 77 } },
        { "rgba 16", 11, 4, le16 ({ 32768, 16384, 129, 32768 }) },
    };

    for (const auto& c : cases)
    {
        const int bytes = (int) c.pixel.size();
        std::vector<std::uint8_t> pixels (c.pixel);
        pixels.push_back (0xee); // padding

        // One pixel wide and high, with the stride one byte more than the samples, so the block
        // ends in its padding byte.
        const auto image = makeImage (makeRecord (c.mode, c.planes, 1, 1, bytes + 1), pixels);
        HostPicture converted;
        juce::String error;
        ASSERT_TRUE (convertHostImage (image, converted, error)) << c.name;

        // Unchanged pixels come back as their samples (16-bit ones as the sample the
        // 8-bit value stands for), padding and the selection plane as they were.
        const auto packed = packHostPixels (*converted.picture, image);
        ASSERT_EQ (packed.getSize(), pixels.size()) << c.name;
        HostPicture again;
        // Converting once more compares the 8-bit values and not the samples. A 16-bit sample such
        // as 129 loses its low bits on the way in, so it may come back as another number that
        // stands for the same pixel.
        ASSERT_TRUE (convertHostImage (makeImage (image.record, std::vector<std::uint8_t> ((const std::uint8_t*) packed.getData(), (const std::uint8_t*) packed.getData() + packed.getSize())), again, error));
        EXPECT_EQ (describe (again.picture->getData()[0]), describe (converted.picture->getData()[0])) << c.name;
        EXPECT_EQ (((const std::uint8_t*) packed.getData())[bytes], 0xee) << c.name;
        // The one case with five planes has 8-bit samples, so the selection plane is the byte at
        // index 4. A 16-bit case added here would need index 8.
        if (c.planes == 5)
        {
            EXPECT_EQ (((const std::uint8_t*) packed.getData())[4], 77) << c.name;
        }
        // In the 8-bit modes nothing is lost on the way in, so the whole block, padding included,
        // must be identical to the one the host sent.
        if (c.mode == 1 || c.mode == 3)
        {
            EXPECT_EQ (packed, image.pixels) << c.name;
        }
    }

    // A picture of another size does not go back.
    const auto image = makeImage (makeRecord (3, 3, 1, 1, 3), { 1, 2, 3 });
    Retained<SxImageRgbaBytes> other (SxImageRgbaBytes::create (2, 1));
    // The refusal is an empty block, which a caller has to tell from a result by its size.
    EXPECT_EQ (packHostPixels (*other, image).getSize(), 0u);
}

TEST (HostExchange, WrittenFilesHaveTheExchangeForm)
{
    TempFolder folder;
    const auto file = folder.file ("img.dat"), data = folder.file ("data.dat");
    // The old file is longer than the new content, so writing over its start without shortening it
    // would leave a tail and fail the comparison.
    file.replaceWithText ("old content that is longer than the new one");

    const std::uint8_t pixels[] = { 5, 6, 7 };
    ASSERT_TRUE (writeExchangeResult (file, "App", "<x/>", juce::MemoryBlock (pixels, 3)));
    Bytes expected;
    // A result holds the product's name, the settings as XML text and the pixel block, with no
    // replay flag and no record: the host already knows its own layout.
    expected.text ("App").text ("<x/>").block ({ 5, 6, 7 });
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    EXPECT_EQ (written, expected.get());

    ASSERT_TRUE (writeExchangeDataFile (data));
    written.reset();
    ASSERT_TRUE (data.loadFileAsData (written));
    // The data file is a single 32-bit number, four bytes in all.
    EXPECT_EQ (written, Bytes().i32 (32).get());

    // Nothing is written into a folder that is not there.
    EXPECT_FALSE (writeExchangeDataFile (folder.file ("missing/data.dat")));
}

// A full disk (a file-size limit below each new file's size): every exchange writer
// reports the failure, the file it would have replaced stays byte for byte and nothing
// is left beside it.
TEST (HostExchange, AFullDiskKeepsTheOldFilesAndLeavesNothing)
{
    // The 6000 bytes alone exceed the 4096 allowed, so the result cannot be written whole.
    const juce::MemoryBlock pixels (6000, true);
    SxPropertySet settings;
    // The nine characters repeated 600 times make 5400, enough to push the settings file over the
    // same limit.
    settings.setString ("EffectName", juce::String::repeatedString ("settings ", 600));

    // Each limit lies under what its writer produces, so the write has to break off part way. The
    // data file is four bytes long, hence its limit of 2.
    const struct
    {
        const char* name;
        rlim_t limit;
        std::function<bool (const juce::File&)> write;
    } writers[] = {
        { "result", 4096, [&] (const juce::File& f)
          { return writeExchangeResult (f, "App", "<x/>", pixels); } },
        { "data file", 2, [] (const juce::File& f)
          { return writeExchangeDataFile (f); } },
        { "settings container", 4096, [&] (const juce::File& f)
          { return writeSettingsContainer (f, settings); } },
    };

    for (const auto& [name, limit, write] : writers)
    {
        SCOPED_TRACE (name);
        TempFolder folder;
        const auto file = folder.file ("exchange");
        // Written before the limit applies, as the file that a failed write must not harm.
        ASSERT_TRUE (file.replaceWithText ("the old bytes"));

        // The callback turns the writer's answer into 1 or 0 because the helper hands back a
        // number. Expecting 0 means that the writer noticed the failed write and said so.
        EXPECT_EQ (runWithFileSizeLimit (limit, [&]
                                         { return write (file) ? 1 : 0; }),
                   0)
            << "reported success";
        EXPECT_EQ (file.loadFileAsString(), "the old bytes");
        // The folder may list the old file and nothing else, so a half-written temporary file must
        // be gone as well.
        EXPECT_EQ (namesIn (folder.get()), juce::StringArray ("exchange"));
    }
}

//==============================================================================
namespace
{
// The product with host mode switched on and the process exit recorded.
class HostComponent : public TestAppComponent
{
public:
    bool supportsHostMode() const override { return true; }
    // Stands in for the parent's path, which under a test would be that of the test runner.
    juce::String getHostText() const override { return hostText; }
    // Returns to the caller, unlike a real exit, so the code after the call still runs in the
    // tests. The list shows how often an exit was asked for as well as with which code.
    void exitForHost (int code) override { exitCodes.add (code); }
    void finishHostSession() override { ++finished; }
    bool isMultiLayerMode() const override { return multiLayer; }
    // "Save Image?" before a project opens: the changes are let go.
    corvane::platform::Answer askToSaveChanges() override
    {
        ++saveQuestions;
        return corvane::platform::Answer::no;
    }

    juce::String hostText { "/opt/Adobe/Photoshop/photoshop" };
    bool multiLayer = false;
    juce::Array<int> exitCodes;
    int finished = 0;
    int saveQuestions = 0;
};

// Runs the start of the program in its order: settings first, then the size, then the window.
// Exchange files that a test wants found must be in place before this object is made, since host
// mode is settled during construction.
struct HostWindow
{
    explicit HostWindow (const juce::String& hostText = "/opt/Adobe/Photoshop/photoshop", bool multiLayer = false)
        : window ("test", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        // The host's name and the layer mode are set before initialiseSettings, so the start-up
        // sees the test's values and not the defaults.
        component.hostText = hostText;
        component.multiLayer = multiLayer;
        component.initialiseSettings();
        component.setSize (1000, 700);
        window.setContentNonOwned (&component, true);
        window.setVisible (true);
    }

    // The component is shut down while the window still holds it, then taken out. The window does
    // not own it, so it must let go before the component member is destroyed.
    ~HostWindow()
    {
        component.shutdown();
        window.clearContentComponent();
    }

    // Members are destroyed in reverse order: the component goes first, the window after it.
    juce::DocumentWindow window;
    HostComponent component;
};

// The folder under the test's own home where the exchange files are put and looked for.
juce::File localData (const TempHome& home) { return home.getHome().getChildFile (".local/share"); }
} // namespace

TEST (HostExchangeMode, MissingExchangeFilesEndTheProcessWith174)
{
    TempHome home;
    HostWindow host;
    // With Photoshop as the host, both its own mode 2 and the value 1 are answered with yes. The
    // stand-alone tests below get no for 1, so it serves as the question whether there is a host
    // at all.
    EXPECT_TRUE (host.component.isHostMode (2));
    EXPECT_TRUE (host.component.isHostMode (1));
    EXPECT_FALSE (host.component.isHostMode (0));
    // The list must hold exactly one entry: the exit is asked for once, already while the window
    // is being made.
    EXPECT_EQ (host.component.exitCodes, juce::Array<int> (174));
}

TEST (HostExchangeMode, PictureComesFromTheHostAndGoesBack)
{
    TempHome home;
    const auto folder = localData (home);
    ASSERT_TRUE (folder.createDirectory());
    // The flag file is left empty; it has to exist along with the picture file for the session to
    // start without an exit.
    ASSERT_TRUE (folder.getChildFile (".ZendriFlag.dat").create());

    // 3 x 2 RGB with a padding byte a row.
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 2; ++y)
    {
        // Red tells the columns apart, green the rows, and blue is constant.
        for (int x = 0; x < 3; ++x)
            pixels.insert (pixels.end(), { (std::uint8_t) (10 * x), (std::uint8_t) (100 + y), 200 });
        pixels.push_back (0xee);
    }
    const auto bytes = exchangeFile ("Host", 0, makeRecord (3, 3, 3, 2, 10), pixels);
    const auto imageFile = folder.getChildFile (".ZendriImg.dat");
    ASSERT_TRUE (imageFile.replaceWithData (bytes.getData(), bytes.getSize()));

    HostWindow host;
    auto& component = host.component;
    EXPECT_TRUE (component.exitCodes.isEmpty());
    EXPECT_EQ (component.getHostName(), "Host");
    EXPECT_EQ (component.getImageExchangeFile(), imageFile);

    component.initialisationComplete();
    EXPECT_TRUE (component.isTimerRunning (GenericAppComponentLayers::hostImageTimerId));
    // Both timers are stopped so that no callback loads the picture a second time; the test makes
    // that call itself.
    component.stopTimer (GenericAppComponentLayers::hostImageTimerId);
    component.stopTimer (GenericAppComponent::initialisationTimerId);

    ASSERT_TRUE (component.loadHostExchangeImage());
    ASSERT_NE (component.getFullPicture(), nullptr);
    EXPECT_EQ (component.getFullPicture()->getWidth(), 3);
    EXPECT_EQ (component.getFullPicture()->getHeight(), 2);
    // Index 4 is the second pixel of the second row, so red is 10 * 1 and green 100 + 1.
    EXPECT_EQ (describe (component.getFullPicture()->getData()[4]), "255,10,101,200");
    // The picture file is removed once it is read. The result is later written under the same
    // name, so what is found there after saving cannot be the host's own file.
    EXPECT_FALSE (imageFile.existsAsFile());

    // The save button's work goes back to the host.
    ASSERT_TRUE (component.saveImage());
    EXPECT_EQ (component.finished, 1);
    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");

    ExchangeFile back (imageFile);
    juce::String name, action;
    juce::MemoryBlock block;
    // The three parts have to be read in the order they were written, since each starts where the
    // one before ends.
    ASSERT_TRUE (back.readString (name) && back.readString (action) && back.readBlock (block));
    EXPECT_EQ (name, component.getProductName());
    auto xml = parseUntrustedXml (action);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (action.contains ("EffectName")) << action;
    EXPECT_TRUE (action.contains (component.effect->getTypeName())) << action;

    // The test effect inverts red and green and sets blue to its level; the padding
    // stays as the host sent it.
    ASSERT_EQ (block.getSize(), pixels.size());
    const auto* out = static_cast<const std::uint8_t*> (block.getData());
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        // The rows are ten bytes long and the padding is the tenth. In the other nine, every third
        // byte is blue. Byte 1, for example, is green with 100 and comes back as 255 - 100 = 155.
        const auto column = i % 10;
        const int expected = column == 9 ? 0xee : column % 3 == 2 ? component.effect->level.load()
                                                                  : 255 - pixels[i];
        EXPECT_EQ (out[i], expected) << i;
    }

    juce::MemoryBlock data;
    ASSERT_TRUE (folder.getChildFile (".ZendriData.dat").loadFileAsData (data));
    EXPECT_EQ (data, Bytes().i32 (32).get());
}

namespace
{
// A 40 x 30 RGB picture of one colour from the host, its left half selected (the
// host's mask byte 0; 255 outside).
juce::MemoryBlock selectedHalfExchangeFile()
{
    const int width = 40, height = 30;
    std::vector<std::uint8_t> pixels, mask;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            pixels.insert (pixels.end(), { 200, 100, 50 });
            mask.push_back (x < width / 2 ? 0 : 255);
        }
    }

    // Neither the pixels nor the mask has padding here: the strides are 120 and 40 bytes. The mask
    // rectangle is the picture's own.
    auto r = makeRecord (3, 3, width, height, width * 3);
    r.hasMask = 1;
    r.maskLeft = r.left;
    r.maskTop = r.top;
    r.maskRight = r.right;
    r.maskBottom = r.bottom;
    r.maskRowBytes = width;
    return exchangeFile ("Host", 0, r, pixels, mask);
}

// Rendering ends through the message loop, so the loop has to run while waiting. The time limit
// keeps a render that never ends from hanging the tests.
bool waitForRenders (GenericAppComponent& component)
{
    return runMessageLoopUntil ([&component]
                                { return ! component.isRendering(); },
                                hangGuardMs);
}

// The pixel the view shows at a fraction of the picture, as "a,r,g,b".
juce::String shownAt (GenericAppComponent& component, float fx, float fy)
{
    auto* shown = component.getDocument()->getDisplayedImage();
    if (shown == nullptr)
        return "nothing shown";
    const int x = (int) (fx * (float) shown->getWidth()), y = (int) (fy * (float) shown->getHeight());
    const auto p = shown->getLinePointer (y)[x];
    // The view's framework copy may lose one step to the premultiplied conversion.
    const auto framework = component.getDocument()->getDisplayedFrameworkImage().getPixelAt (x, y);
    if (std::abs (framework.getRed() - p.r) > 1 || std::abs (framework.getGreen() - p.g) > 1 || std::abs (framework.getBlue() - p.b) > 1)
        return "view image differs: " + framework.toDisplayString (true);
    return describe (p);
}
} // namespace

TEST (HostExchangeMode, PreviewShowsTheEditOnlyInsideTheSelection)
{
    const std::pair<const char*, int> hosts[] = {
        { "/opt/Adobe/Photoshop/photoshop", 2 },
        { "/opt/corel/PAINTSHOP/psp", 9 },
        { "/Applications/Photo.app/Photo", 10 },
    };

    for (const auto& [hostText, mode] : hosts)
    {
        // Each host gets its own home and window, as loading uses up the picture file.
        TempHome home;
        const auto folder = localData (home);
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (folder.getChildFile (".ZendriFlag.dat").create());
        const auto bytes = selectedHalfExchangeFile();
        ASSERT_TRUE (folder.getChildFile (".ZendriImg.dat").replaceWithData (bytes.getData(), bytes.getSize()));

        HostWindow host (hostText);
        auto& component = host.component;
        ASSERT_TRUE (component.isHostMode (mode)) << hostText;
        ASSERT_TRUE (component.loadHostExchangeImage()) << hostText;
        ASSERT_TRUE (waitForRenders (component)) << hostText;

        // The mask is drawn to the working size as the picture is.
        auto* working = component.getWorkingPicture();
        auto* workingMask = component.getWorkingHostMask();
        ASSERT_NE (workingMask, nullptr) << hostText;
        EXPECT_EQ (workingMask->getWidth(), working->getWidth()) << hostText;
        EXPECT_EQ (workingMask->getHeight(), working->getHeight()) << hostText;
        // The file marked the left half with 0; after loading, 255 means selected. The quarter
        // points are well away from the edge at the middle, where resizing may blend the two.
        EXPECT_EQ (workingMask->getLinePointer (10)[working->getWidth() / 4], 255) << hostText;
        EXPECT_EQ (workingMask->getLinePointer (10)[3 * working->getWidth() / 4], 0) << hostText;

        // The test effect inverts red and green and puts its level in blue.
        const juce::String edited ("255,55,155,0"), original ("255,200,100,50");
        EXPECT_EQ (shownAt (component, 0.25f, 0.5f), edited) << hostText;
        EXPECT_EQ (shownAt (component, 0.75f, 0.5f), original) << hostText;
        // The same object, not an equal copy: the view shows the very picture that has the
        // selection worked in.
        EXPECT_EQ (component.getRenderedPicture(), component.getDocument()->getDisplayedImage()) << hostText;

        // A tool's region render: the new level inside the region and the selection,
        // the last preview elsewhere, the original outside the selection.
        component.effect->level = 9;
        component.effect->setNeedsRender (true);
        const float w = (float) working->getWidth(), h = (float) working->getHeight();
        // The band covers the full width from 0.4 to 0.6 of the height. The checks at 0.5 lie in
        // it, and those at 0.1 lie above it and must keep the old level.
        component.renderRegionNow (0.0f, 0.4f * h, w - 1.0f, 0.6f * h, false);
        EXPECT_EQ (shownAt (component, 0.25f, 0.5f), "255,55,155,9") << hostText;
        EXPECT_EQ (shownAt (component, 0.75f, 0.5f), original) << hostText;
        EXPECT_EQ (shownAt (component, 0.25f, 0.1f), edited) << hostText;
        EXPECT_EQ (shownAt (component, 0.75f, 0.1f), original) << hostText;

        // Holding the original and letting go shows the combined preview again.
        component.showOriginal (true);
        EXPECT_EQ (shownAt (component, 0.25f, 0.5f), original) << hostText;
        component.showOriginal (false);
        EXPECT_EQ (shownAt (component, 0.25f, 0.5f), "255,55,155,9") << hostText;
        EXPECT_EQ (shownAt (component, 0.75f, 0.5f), original) << hostText;
        EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");
    }
}

TEST (HostExchangeMode, ProjectOpenedInAHostSessionKeepsTheSelection)
{
    TempHome home;
    TempFolder pictures;

    // A 60 x 20 red and blue project, made stand-alone.
    const auto project = pictures.file ("wide.zhp");
    {
        TestWindow standAlone;
        ASSERT_TRUE (standAlone.component.openFile (writePicture (pictures.file ("wide.png"), 60, 20), false));
        ASSERT_TRUE (standAlone.waitForRenders());
        ASSERT_TRUE (standAlone.component.writeProjectFile (project));
        EXPECT_TRUE (standAlone.component.getWorkingHostMask() == nullptr);
    }

    const auto folder = localData (home);
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile (".ZendriFlag.dat").create());
    const auto bytes = selectedHalfExchangeFile();
    ASSERT_TRUE (folder.getChildFile (".ZendriImg.dat").replaceWithData (bytes.getData(), bytes.getSize()));

    HostWindow host;
    auto& component = host.component;
    ASSERT_TRUE (component.loadHostExchangeImage());
    ASSERT_TRUE (waitForRenders (component));

    // Opening a project over the host's picture may first ask about saving; the component's
    // override answers no, so the test does not wait for a user.
    component.openProject (project);
    ASSERT_TRUE (waitForRenders (component));
    auto* working = component.getWorkingPicture();
    ASSERT_NE (working, nullptr);
    // The project is 60 x 20 while the host's picture was 40 x 30, so the mask has to be fitted to
    // the new working picture. One kept at its old size would not match it, and the combining step
    // leaves such pictures alone.
    ASSERT_EQ (component.getFullPicture()->getWidth(), 60);
    auto* workingMask = component.getWorkingHostMask();
    ASSERT_NE (workingMask, nullptr);
    EXPECT_EQ (workingMask->getWidth(), working->getWidth());
    EXPECT_EQ (workingMask->getHeight(), working->getHeight());

    // The project's red half lies in the selection, its blue half outside.
    EXPECT_EQ (shownAt (component, 0.25f, 0.5f), "255,0,255,0");
    EXPECT_EQ (shownAt (component, 0.75f, 0.5f), "255,0,0,255");
    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");
}

TEST (HostExchangeMode, DamagedPictureIsReportedNotOpened)
{
    TempHome home;
    const auto folder = localData (home);
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile (".ZendriFlag.dat").create());
    // The record promises two rows; the block holds one.
    const auto bytes = exchangeFile ("Host", 0, makeRecord (3, 3, 3, 2, 9), std::vector<std::uint8_t> (9, 1));
    ASSERT_TRUE (folder.getChildFile (".ZendriImg.dat").replaceWithData (bytes.getData(), bytes.getSize()));

    HostWindow host;
    EXPECT_FALSE (host.component.loadHostExchangeImage());
    EXPECT_EQ (host.component.getFullPicture(), nullptr);
    // One message and no exit: a damaged picture is told to the user, unlike missing exchange
    // files, which end the process.
    ASSERT_EQ (host.component.failures.size(), 1);
    EXPECT_TRUE (host.component.failures[0].contains ("could not be read"));
    EXPECT_TRUE (host.component.exitCodes.isEmpty());
}

TEST (HostExchangeMode, ShippedProductStaysStandAlone)
{
    TempHome home;
    TestWindow shipped;
    EXPECT_FALSE (shipped.component.supportsHostMode());
    EXPECT_TRUE (shipped.component.isHostMode (0));
    EXPECT_FALSE (shipped.component.isHostMode (1));

    // A test product whose host is no known host stays stand-alone too.
    HostWindow unknown ("/usr/bin/bash");
    EXPECT_TRUE (unknown.component.isHostMode (0));
    EXPECT_TRUE (unknown.component.exitCodes.isEmpty());
}

TEST (HostExchangeMode, ReplayAppliesTheActionFileWithoutTheUser)
{
    struct Case
    {
        const char* name;
        const char* action; // null: no action file
    };

    // All four cases expect the same pixels and no failure message. An unknown effect name, a
    // broken action file or none at all must not stop a replay; the effect is then applied as it
    // stands.
    const Case cases[] = {
        { "named effect", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist><dict><key>EffectName</key><string>Invert</string></dict></plist>" },
        { "unknown effect", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist><dict><key>EffectName</key><string>Nothing</string></dict></plist>" },
        { "damaged action file", "<plist><dict><key>Effect" },
        { "no action file", nullptr },
    };

    for (const auto& c : cases)
    {
        TempHome home;
        const auto folder = localData (home);
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (folder.getChildFile (".ZendriFlag.dat").create());
        if (c.action != nullptr)
            folder.getChildFile (".ZendriActionData.dat").replaceWithText (c.action);

        // The replay flag of 1 is what sets this file apart from the earlier sessions. Two RGB
        // pixels follow without padding.
        const auto bytes = exchangeFile ("Host", 1, makeRecord (3, 3, 2, 1, 6), { 10, 20, 30, 40, 50, 60 });
        const auto imageFile = folder.getChildFile (".ZendriImg.dat");
        ASSERT_TRUE (imageFile.replaceWithData (bytes.getData(), bytes.getSize()));

        HostWindow host;
        auto& component = host.component;
        // No render or save is called by the test: for a replay, loading alone applies the effect,
        // writes the result and finishes the session.
        ASSERT_TRUE (component.loadHostExchangeImage()) << c.name;
        EXPECT_EQ (component.finished, 1) << c.name;
        EXPECT_TRUE (component.failures.isEmpty()) << c.name;

        ExchangeFile back (imageFile);
        juce::String name, action;
        juce::MemoryBlock block;
        ASSERT_TRUE (back.readString (name) && back.readString (action) && back.readBlock (block)) << c.name;
        // Red and green inverted, blue at the level 0: 10, 20, 30 become 245, 235, 0, and 40, 50,
        // 60 become 215, 205, 0.
        const std::uint8_t expected[] = { 245, 235, 0, 215, 205, 0 };
        EXPECT_EQ (block, juce::MemoryBlock (expected, sizeof (expected))) << c.name;
        EXPECT_TRUE (folder.getChildFile (".ZendriData.dat").existsAsFile()) << c.name;
    }
}

TEST (HostExchangeMode, MultiLayerReplayAppliesAndReturnsTheWholeStack)
{
    TempHome home;
    const auto folder = localData (home);
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile (".ZendriFlag.dat").create());

    // Two inverting layers: red and green come back as the host sent them, which one
    // effect alone would not give.
    SxPropertySet stack;
    // The layers are numbered from 1 in the keys, and LayerCount has to agree with how many
    // ClassName entries follow.
    stack.setInt ("LayerCount", 2);
    stack.setInt ("SelectedLayer", 2);
    stack.setString ("ClassName1", "InvertLayer");
    stack.setString ("ClassName2", "InvertLayer");
    stack.setString ("EffectName", "Invert");
    auto xml = stack.toXml();
    ASSERT_NE (xml, nullptr);
    ASSERT_TRUE (folder.getChildFile (".ZendriActionData.dat").replaceWithText (xmlFileText (*xml)));

    const auto bytes = exchangeFile ("Host", 1, makeRecord (3, 3, 2, 1, 6), { 10, 20, 30, 40, 50, 60 });
    const auto imageFile = folder.getChildFile (".ZendriImg.dat");
    ASSERT_TRUE (imageFile.replaceWithData (bytes.getData(), bytes.getSize()));

    HostWindow host ("/opt/Adobe/Photoshop/photoshop", true);
    auto& component = host.component;
    ASSERT_TRUE (component.loadHostExchangeImage());
    EXPECT_EQ (component.finished, 1);
    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");
    ASSERT_NE (component.getLayerManager(), nullptr);
    // The manager counts one layer more than the two that LayerCount names.
    EXPECT_EQ (component.getLayerManager()->getNumLayers(), 3);

    ExchangeFile back (imageFile);
    juce::String name, action;
    juce::MemoryBlock block;
    ASSERT_TRUE (back.readString (name) && back.readString (action) && back.readBlock (block));
    // Red goes from 10 to 245 and back to 10. Blue is set rather than inverted, so it is 0 after
    // either layer; that shows the effect did run and the host's pixels were not simply handed
    // back.
    const std::uint8_t expected[] = { 10, 20, 0, 40, 50, 0 };
    EXPECT_EQ (block, juce::MemoryBlock (expected, sizeof (expected)));

    // The settings that go back describe the stack, with the effect's name.
    SxPropertySet returned;
    // The text is parsed again rather than searched, so the values are read by key as the next
    // replay would read them.
    auto returnedXml = parseUntrustedXml (action);
    ASSERT_NE (returnedXml, nullptr) << action;
    returned.fromXml (returnedXml.get());
    EXPECT_EQ (returned.getIntValue ("LayerCount", 0), 2) << action;
    EXPECT_EQ (returned.getValue ("ClassName2"), "InvertLayer") << action;
    EXPECT_EQ (returned.getValue ("EffectName"), "Invert") << action;
}
