/*
 * Checks that the size of a PNG can be read from its first bytes alone, and that blank artwork,
 * switched on by a global flag, has the same size as the decoded picture. Header cases are built
 * by hand from one intact header, while the artwork test walks a sample of the resource catalogue
 * and loads each name with the flag off and then on.
 */
#include "widgets/InterfaceImages.h"

#include "image/SxResourceCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
std::vector<unsigned char> pngHeader (unsigned width, unsigned height)
{
    std::vector<unsigned char> b { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
    // Writes width and then height with the highest byte first, so 0x0102 becomes 0, 0, 1, 2. The
    // result is 24 bytes and stops before the checksum.
    for (const auto v : { width, height })
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back ((unsigned char) (v >> shift));
    return b;
}

// Clears the flag even when an expectation fails.
struct BlankImagesOn
{
    BlankImagesOn() { corvane::useBlankInterfaceImages (true); }
    ~BlankImagesOn() { corvane::useBlankInterfaceImages (false); }
};
} // namespace

TEST (InterfaceImages, PngSizeComesFromAnIntactHeaderOnly)
{
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
        bool readable;
        int width, height;
    };

    // Each broken header differs from a good one in a single way: byte 1 is in the signature, byte
    // 12 begins the chunk type, and dropping the last byte leaves 23 of 24.
    auto badSignature = pngHeader (10, 20);
    badSignature[1] = 'J';
    auto otherChunk = pngHeader (10, 20);
    otherChunk[12] = 'X';
    auto truncated = pngHeader (10, 20);
    truncated.pop_back();

    const Case cases[] = {
        { "intact", pngHeader (64, 30), true, 64, 30 },
        { "big-endian fields", pngHeader (0x0102, 0x0201), true, 0x0102, 0x0201 },
        { "largest side", pngHeader (8192, 1), true, 8192, 1 },
        { "not a PNG", badSignature, false, 0, 0 },
        { "first chunk not the header", otherChunk, false, 0, 0 },
        { "cut inside the height", truncated, false, 0, 0 },
        { "zero width", pngHeader (0, 5), false, 0, 0 },
        { "huge side", pngHeader (8193, 5), false, 0, 0 },
        { "negative as int", pngHeader (0x80000000u, 5), false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        // Failing cases expect 0 in both, so a rejected header must not leave a half-read size
        // behind.
        int width = 0, height = 0;
        EXPECT_EQ (corvane::readPngSize (c.bytes.data(), c.bytes.size(), width, height), c.readable) << c.what;
        EXPECT_EQ (width, c.width) << c.what;
        EXPECT_EQ (height, c.height) << c.what;
    }

    int width = 0, height = 0;
    EXPECT_FALSE (corvane::readPngSize (nullptr, 100, width, height));
}

TEST (InterfaceImages, BlankArtworkKeepsEveryPictureSize)
{
    const auto& catalog = SxResourceCatalog::getInstance();
    int checked = 0;

    // A sample over the whole catalogue: decoding all of it would take long.
    const int step = std::max (1, catalog.getNumEntries() / 40);
    for (int i = 0; i < catalog.getNumEntries(); i += step)
    {
        const auto& name = catalog.getName (i);
        const auto decoded = corvane::getInterfaceImage (name);
        if (! decoded.isValid())
            continue;

        juce::Image blank;
        {
            // The inner scope ends the flag before the next name is decoded.
            BlankImagesOn on;
            blank = corvane::getInterfaceImage (name);
        }

        ASSERT_TRUE (blank.isValid()) << name;
        EXPECT_EQ (blank.getBounds(), decoded.getBounds()) << name;
        // Clear, unless the name was not a PNG and so was decoded after all.
        if (blank.getPixelData() != decoded.getPixelData())
        {
            EXPECT_EQ (blank.getPixelAt (blank.getWidth() / 2, blank.getHeight() / 2).getARGB(), 0u) << name;
        }
        ++checked;
    }

    // Guards against a pass in which nearly every name was skipped as undecodable.
    EXPECT_GT (checked, 10);

    BlankImagesOn on;
    EXPECT_FALSE (corvane::getInterfaceImage ("no such artwork").isValid());
}
