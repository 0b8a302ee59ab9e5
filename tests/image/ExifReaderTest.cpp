/*
 * Feeds JPEG byte streams assembled in memory to ExifReader and checks what it reports. Test data
 * goes through a fixed path: a directory payload is built with ExifBuilder or byte by byte,
 * jpegWith wraps it in segments, and read runs a new reader over the bytes and returns the result,
 * the parsed info and the joined messages. The expectations separate two kinds of damage: a broken
 * chain of segments makes the read fail, while a broken Exif directory inside an intact segment
 * leaves the read successful and only adds a message. Two tests keep a reader in hand to check
 * state between reads and the in-place reset of the orientation.
 */
#include "image/ExifReader.h"
#include "support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvane;
using corvane::test::ExifBuilder;

namespace
{
using Bytes = std::vector<uint8_t>;

// A minimal JPEG: start of image, the given segments, start of scan.
Bytes jpegWith (const std::vector<std::pair<int, juce::MemoryBlock>>& segments)
{
    Bytes file { 0xff, 0xd8 };
    for (auto& [code, payload] : segments)
    {
        // The length field counts its own two bytes but not the marker, so a payload of 5 bytes is
        // written as 00 07. Only 16 bits are stored, which limits a payload to 65533 bytes.
        const auto length = payload.getSize() + 2;
        file.insert (file.end(), { 0xff, (uint8_t) code, (uint8_t) (length >> 8), (uint8_t) length });
        file.insert (file.end(), (const uint8_t*) payload.getData(), (const uint8_t*) payload.getData() + payload.getSize());
    }
    // A start of scan with length 2 has an empty header, since the length covers only itself.
    // Damage cases cut these last bytes off to get a marker without a length.
    file.insert (file.end(), { 0xff, 0xda, 0x00, 0x02 });
    return file;
}

// Holds copies of the outcome, because the reader inside read is gone once that function returns.
struct Read
{
    bool ok;
    ExifImageInfo info;
    std::string messages;
};

// Uses a new reader per call, so nothing carries over from one table row to the next. The messages
// are joined into one string, which lets a test search for a text without knowing how many
// messages came before it.
Read read (const Bytes& file, int mode = ExifReader::metadataOnly)
{
    ExifReader reader;
    reader.setEchoesMessages (false);
    const bool ok = reader.readJpegData (file.data(), file.size(), mode);
    std::string all;
    for (auto& m : reader.getMessages())
        all += m;
    return { ok, reader.getInfo(), all };
}

// 0xe1 is the APP1 marker, the segment type in which JPEG files carry Exif data.
Read readExif (const ExifBuilder& exif) { return read (jpegWith ({ { 0xe1, exif.payload() } })); }

// Copies the float's bytes as the host stores them. The orientation and resolution table passes
// the same bytes for both byte orders and expects the same value, so a float entry has to be read
// as stored and not swapped.
Bytes littleFloat (float f)
{
    // The parentheses matter: with braces this would be a vector of one byte with the value 4, and
    // the memcpy would run past it.
    Bytes b (4);
    std::memcpy (b.data(), &f, 4);
    return b;
}

// Does the same for a double. Its one use is a NaN, which has no integer value to convert to and
// must still end as a refused orientation.
Bytes nativeDouble (double d)
{
    Bytes b (8);
    std::memcpy (b.data(), &d, 8);
    return b;
}
} // namespace

// Runs each row once per byte order with the same expectations, so a value swapped wrongly shows
// up in one of the two traces.
TEST (ExifReader, OrientationAndResolutionInBothByteOrders)
{
    struct Case
    {
        const char* name;
        std::function<void (ExifBuilder&)> build;
        // 0 means that no orientation was accepted, which covers both a missing entry and a
        // refused value.
        int orientation;
        // 0 means no usable resolution. A lone X resolution is expected on both axes, as in the
        // row with 300/1 that expects 300 and 300.
        float xRes, yRes;
        // Null skips the message check; it does not demand that the reader stayed silent.
        const char* message;
    };

    // Tag 274 is the orientation, 282 and 283 are the X and Y resolution, and formats 11 and 12
    // are float and double. The builder's first argument picks the directory: 0 main, 1 thumbnail,
    // 2 EXIF sub-directory. The main directory's orientation must win over the thumbnail's, and a
    // resolution found only in the thumbnail's directory must be ignored. The float 2.5 is refused
    // although the 2 printed in the message would be a legal orientation. A denominator of 0 has
    // to give 0 and not an infinite resolution.
    const Case cases[] = {
        { "orientation 6", [] (ExifBuilder& b)
          { b.shortValue (0, 274, 6); },
          6,
          0,
          0,
          nullptr },
        { "second orientation in the thumbnail's directory", [] (ExifBuilder& b)
          { b.shortValue (0, 274, 6).shortValue (1, 274, 3); },
          6,
          0,
          0,
          nullptr },
        { "orientation 9", [] (ExifBuilder& b)
          { b.shortValue (0, 274, 9); },
          0,
          0,
          0,
          "Undefined rotation value 9 in Exif" },
        { "orientation as NaN double", [] (ExifBuilder& b)
          { b.add (0, 274, 12, 1, nativeDouble (std::numeric_limits<double>::quiet_NaN())); },
          0,
          0,
          0,
          "Undefined rotation value 0 in Exif" },
        { "orientation 2.5 as float", [] (ExifBuilder& b)
          { b.add (0, 274, 11, 1, littleFloat (2.5f)); },
          0,
          0,
          0,
          "Undefined rotation value 2 in Exif" },
        { "resolution only in the thumbnail's directory", [] (ExifBuilder& b)
          { b.rational (1, 282, 300, 1).rational (1, 283, 300, 1); },
          0,
          0,
          0,
          nullptr },
        { "X resolution alone", [] (ExifBuilder& b)
          { b.rational (0, 282, 300, 1); },
          0,
          300,
          300,
          nullptr },
        { "72/1 and 96/1", [] (ExifBuilder& b)
          { b.rational (0, 282, 72, 1).rational (0, 283, 96, 1); },
          0,
          72,
          96,
          nullptr },
        { "denominator 0", [] (ExifBuilder& b)
          { b.rational (0, 282, 72, 0); },
          0,
          0,
          0,
          nullptr },
        { "float resolution as stored", [] (ExifBuilder& b)
          { b.add (0, 282, 11, 1, littleFloat (240.0f)); },
          0,
          240,
          240,
          nullptr },
        { "orientation in the EXIF sub-directory", [] (ExifBuilder& b)
          { b.shortValue (2, 274, 8); },
          8,
          0,
          0,
          nullptr },
    };

    for (auto& c : cases)
        for (bool motorola : { false, true })
        {
            // The callbacks append to the builder they are given, so each byte order needs an
            // empty one.
            ExifBuilder builder (motorola);
            c.build (builder);
            const auto r = readExif (builder);
            SCOPED_TRACE (std::string (c.name) + (motorola ? " (Motorola)" : " (Intel)"));
            // A refused value never fails the read, so this holds for the rows with a message as
            // well.
            EXPECT_TRUE (r.ok);
            EXPECT_EQ (r.info.orientation, c.orientation);
            EXPECT_FLOAT_EQ (r.info.xResolution, c.xRes);
            EXPECT_FLOAT_EQ (r.info.yResolution, c.yRes);
            if (c.message != nullptr)
            {
                EXPECT_NE (r.messages.find (c.message), std::string::npos) << r.messages;
            }
        }
}

// Reads two files with one reader. Whatever the second file does not set must be back at its
// default, or a caller would see the first picture's orientation on the second.
TEST (ExifReader, ReadsAreIndependentAndNonJpegCountsOnlyInMetadataMode)
{
    ExifBuilder withOrientation;
    withOrientation.shortValue (0, 274, 6).rational (0, 282, 300, 1);
    const auto first = jpegWith ({ { 0xe1, withOrientation.payload() } });
    // This file has only a comment segment (0xfe) and no Exif data, so the zeros checked below
    // can't come from the file itself.
    const auto second = jpegWith ({ { 0xfe, juce::MemoryBlock ("hello", 5) } });

    ExifReader reader;
    reader.setEchoesMessages (false);
    ASSERT_TRUE (reader.readJpegData (first.data(), first.size(), ExifReader::metadataOnly));
    EXPECT_EQ (reader.getInfo().orientation, 6);
    ASSERT_TRUE (reader.readJpegData (second.data(), second.size(), ExifReader::metadataOnly));
    EXPECT_EQ (reader.getInfo().orientation, 0);
    EXPECT_EQ (reader.getInfo().xResolution, 0.0f);
    EXPECT_EQ (reader.getInfo().comment, "hello");

    // The PNG signature and the length of its first chunk. It does not begin with ff d8, so the
    // reader can't take it for a JPEG.
    const Bytes png { 0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13 };
    EXPECT_TRUE (read (png).ok);
    EXPECT_EQ (read (png).info.orientation, 0);
    EXPECT_FALSE (read (png, ExifReader::readMetadata).ok);

    EXPECT_FALSE (reader.readJpegFile (juce::File ("/nonexistent/photo.jpg"), ExifReader::metadataOnly));
    // The call to at throws when there is no message, which fails the test instead of reading past
    // the end of an empty vector.
    EXPECT_NE (reader.getMessages().at (0).find ("can't open '/nonexistent/photo.jpg'"), std::string::npos);

    // A file that is not a JPEG: success in mode 5, else a message naming the file.
    juce::TemporaryFile pngFile (".jpg");
    // The name ends in .jpg while the content is PNG, so the outcome depends on the bytes and not
    // on the extension.
    ASSERT_TRUE (pngFile.getFile().replaceWithData (png.data(), png.size()));
    EXPECT_TRUE (reader.readJpegFile (pngFile.getFile(), ExifReader::metadataOnly));
    // The failed open above left a message in this same reader; it has to be gone after the next
    // read.
    EXPECT_TRUE (reader.getMessages().empty());
    EXPECT_FALSE (reader.readJpegFile (pngFile.getFile(), ExifReader::readMetadata));
    // Comparing the whole vector demands exactly one message, including its closing newline.
    EXPECT_EQ (reader.getMessages(), (std::vector<std::string> { "Not JPEG: " + pngFile.getFile().getFullPathName().toStdString() + "\n" }));
}

// Breaks the segment structure in several places. A row expects false where the chain of markers
// or lengths can't be followed, and true where the chain holds but its content is of no use.
TEST (ExifReader, DamagedFilesEndTheRead)
{
    ExifBuilder exif;
    exif.shortValue (0, 274, 6);
    // A valid file with orientation 6 and a second segment of 65 zero bytes, from which the first
    // two rows are cut.
    const auto whole = jpegWith ({ { 0xe1, exif.payload() }, { 0xdb, juce::MemoryBlock (65, true) } });

    struct Case
    {
        const char* name;
        Bytes file;
        bool ok;
        const char* message;
    };
    // The cut at 30 lands inside the first directory entry: 2 bytes of start marker, 4 of segment
    // header, 6 of Exif prefix, 8 of TIFF header and 2 of entry count make 22, and 8 of the
    // entry's 12 bytes follow. A length of 1 is impossible because the field counts its own two
    // bytes. The padding row has ten zero bytes between two markers, which is the number in its
    // message.
    const Case cases[] = {
        { "cut inside a segment", Bytes (whole.begin(), whole.begin() + 30), false, "Premature end of file?" },
        { "cut before a length", Bytes (whole.begin(), whole.end() - 2), false, "Unexpected end of file" },
        { "only padding after the start", { 0xff, 0xd8, 0xff, 0xff, 0xff, 0xff }, false, "Unexpected end of file" },
        { "length below 2", { 0xff, 0xd8, 0xff, 0xe1, 0x00, 0x01 }, false, "invalid marker" },
        { "end of image before any scan", { 0xff, 0xd8, 0xff, 0xd9, 0, 2 }, true, "No image in jpeg!" },
        { "padding before a marker", { 0xff, 0xd8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xfe, 0, 3, 'x', 0xff, 0xda, 0, 2 }, true, "Extraneous 10 padding bytes before section FE" },
        { "start of frame too short", { 0xff, 0xd8, 0xff, 0xc0, 0, 4, 1, 2, 0xff, 0xda, 0, 2 }, true, nullptr },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = read (c.file);
        EXPECT_EQ (r.ok, c.ok);
        // In the row cut before a length, the intact Exif segment with orientation 6 lies ahead of
        // the cut. Expecting 0 means that a failed read gives back nothing it had already parsed.
        EXPECT_EQ (r.info.orientation, 0);
        // Matters for the frame row, whose two payload bytes are too few to hold a height and a
        // width.
        EXPECT_EQ (r.info.frameWidth, 0u);
        if (c.message != nullptr)
        {
            EXPECT_NE (r.messages.find (c.message), std::string::npos) << r.messages;
        }
    }
}

// Points offsets, counts and links outside the data and expects a message for each, with the read
// still successful.
TEST (ExifReader, CraftedDirectoriesStayInsideTheData)
{
    auto tiffHeader = [] (Bytes tiff)
    {
        // The size is given because the prefix ends in two zero bytes, where a plain string would
        // stop. Directory offsets count from behind these 6 bytes, which is why the patches below
        // add 6.
        juce::MemoryBlock block ("Exif\0\0", 6);
        block.append (tiff.data(), tiff.size());
        return block;
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock payload;
        const char* message;
    };

    // Entries: tag, format, count, value (Intel order throughout).
    auto entry = [] (uint16_t tag, uint16_t format, uint32_t count, uint32_t value)
    {
        // Writes the 12 bytes of one entry, low byte first. For example, tag 274 (0x0112) starts
        // with 12 01. The last four bytes hold the value itself if it fits, otherwise its offset.
        return Bytes { (uint8_t) tag, (uint8_t) (tag >> 8), (uint8_t) format, (uint8_t) (format >> 8), (uint8_t) count, (uint8_t) (count >> 8), (uint8_t) (count >> 16), (uint8_t) (count >> 24), (uint8_t) value, (uint8_t) (value >> 8), (uint8_t) (value >> 16), (uint8_t) (value >> 24) };
    };
    // Lays out the 8-byte header, the entry count at offset 8, the entries from offset 10, the
    // link to the next directory and then pad zero bytes. With one entry the padding therefore
    // starts at 8 + 2 + 12 + 4 = 26.
    auto directory = [&] (std::vector<Bytes> entries, uint32_t next, size_t pad = 0)
    {
        Bytes tiff { 'I', 'I', 42, 0, 8, 0, 0, 0, (uint8_t) entries.size(), (uint8_t) (entries.size() >> 8) };
        for (auto& e : entries)
            tiff.insert (tiff.end(), e.begin(), e.end());
        tiff.insert (tiff.end(), { (uint8_t) next, (uint8_t) (next >> 8), (uint8_t) (next >> 16), (uint8_t) (next >> 24) });
        tiff.resize (tiff.size() + pad, 0);
        return tiffHeader (tiff);
    };

    // A chain of empty directories, each linking the next, deeper than allowed.
    Bytes chain { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    for (uint32_t i = 0; i < 7; ++i)
    {
        // An empty directory takes 6 bytes, a count of 0 and a link. The first is at 8 and links
        // to 14; the seventh links to 50, where the closing directory below is appended. The
        // offsets stay under 256, so one byte holds them.
        const uint32_t next = 8 + 6 * (i + 1);
        chain.insert (chain.end(), { 0, 0, (uint8_t) next, 0, 0, 0 });
    }
    chain.insert (chain.end(), { 0, 0, 0, 0, 0, 0 });

    // In the first row, 0x2000 rationals of 8 bytes are 0x10000 bytes; added to the offset
    // 0xfffffff8 this passes 32 bits and would wrap to 0xfff8. Tags 34665 and 34853 link to the
    // EXIF and GPS directories. The messages print tags in hexadecimal, so 282 appears as 011a.
    const Case cases[] = {
        { "value offset that wraps", directory ({ entry (282, 5, 0x2000, 0xfffffff8) }, 0), "Illegal value pointer for tag 011a in Exif" },
        { "too many components", directory ({ entry (271, 2, 0x10001, 8) }, 0), "Too many components 65537 for tag 010f in Exif" },
        { "illegal format", directory ({ entry (274, 13, 1, 6) }, 0), "Illegal number format 13 for tag 0112 in Exif" },
        { "entry count beyond the data", directory ({}, 0), "Illegally sized Exif subdirectory (65535 entries)" },
        { "first directory far outside", tiffHeader ({ 'I', 'I', 42, 0, 0xff, 0xff, 0xff, 0xff, 0, 0 }), "invalid offset for first Exif IFD value" },
        { "byte order", tiffHeader ({ 'X', 'X', 42, 0, 8, 0, 0, 0, 0, 0 }), "Invalid Exif alignment marker." },
        { "not 42", tiffHeader ({ 'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0 }), "Invalid Exif start (1)" },
        { "link far outside", directory ({}, 0x7fffffff), "Illegal subdirectory link in Exif header" },
        { "sub-directory outside", directory ({ entry (34665, 4, 1, 0x10000) }, 0), "Illegal Exif or interop ofset directory link" },
        { "GPS outside", directory ({ entry (34853, 4, 1, 0x10000) }, 0), "Illegal GPS directory link in Exif" },
        { "GPS coordinates outside", directory ({ entry (34853, 4, 1, 26) }, 0, 2 + 12 + 4), "Illegal value pointer for Exif gps tag 0002" },
        { "nesting", tiffHeader (chain), "Maximum Exif directory nesting exceeded (corrupt Exif header)" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto payload = c.payload;
        // Overwrites the count at offsets 8 and 9 with ff ff, that is 65535 entries, which the
        // directory lambda can't produce without real entries. The comma keeps both assignments
        // under the one condition.
        if (juce::String (c.name) == "entry count beyond the data")
            static_cast<uint8_t*> (payload.getData())[6 + 8] = 0xff, static_cast<uint8_t*> (payload.getData())[6 + 9] = 0xff;
        if (juce::String (c.name) == "GPS coordinates outside")
        {
            // At 26: one GPS entry for the latitude, three rationals pointing past the end.
            const auto gps = entry (2, 5, 3, 0xfff0);
            auto* p = static_cast<uint8_t*> (payload.getData()) + 6 + 26;
            p[0] = 1;
            p[1] = 0;
            std::memcpy (p + 2, gps.data(), 12);
        }

        const auto r = read (jpegWith ({ { 0xe1, payload } }));
        EXPECT_TRUE (r.ok);
        // The row with the illegal format carries a 6 in its value field, so 0 shows that the
        // entry was dropped and not read in spite of its format.
        EXPECT_EQ (r.info.orientation, 0);
        if (c.message != nullptr)
        {
            EXPECT_NE (r.messages.find (c.message), std::string::npos) << r.messages;
        }
    }
}

TEST (ExifReader, DirectoriesLinkingThemselvesCostOneWalk)
{
    // 5000 entries, each an EXIF sub-directory link back to the same directory:
    // without a visited set that is 5000^5 walks.
    ExifBuilder exif;
    // Offset 8 is where the first directory begins. Together with the orientation this makes 5001
    // entries of 12 bytes, or 60012 bytes, which still fits the 16-bit segment length.
    for (int i = 0; i < 5000; ++i)
        exif.longValue (0, 34665, 8);
    exif.shortValue (0, 274, 3);

    const auto r = readExif (exif); // returns at all only with the visited set

    EXPECT_TRUE (r.ok);
    EXPECT_EQ (r.info.orientation, 3);
}

// Covers text that is too long, padded or holds control characters, then a maker note and the GPS
// text, for which the builder's output is patched by hand.
TEST (ExifReader, TextFieldsAreBoundedAndDecoded)
{
    ExifBuilder exif;
    exif.ascii (0, 271, "Canon with a make name far longer than thirty-one characters")
        .ascii (0, 272, "model")
        .ascii (0, 306, "2021:06:01 12:00:00 and more")
        .add (2, 37510, 7, 20, { 'A', 'S', 'C', 'I', 'I', 0, 0, 0, ' ', 'h', 'e', 'l', 'l', 'o', ' ', ' ', ' ', ' ', ' ', ' ' })
        .add (2, 37500, 7, 2 + 12 + 4 + 34, []
              {
            // A maker note directory (Intel order) with tag 1: the 17th value 17 is ISO 100.
            Bytes note { 1, 0, 1, 0, 3, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
            // 17 values of 2 bytes each take 34 bytes, and the 17th starts at byte 32.
            Bytes values (34, 0);
            values[32] = 17;
            note.insert (note.end(), values.begin(), values.end());
            return note; }());

    auto payload = exif.payload();
    // The maker note's value offset points at itself; the builder put it at the
    // end of the data, so its entry's value offset is that place + 18.
    auto* p = static_cast<uint8_t*> (payload.getData()) + 6;
    // Subtracts the 6-byte prefix and the note's 52 bytes to get the note's offset as directories
    // count it. This relies on the note being the last thing in the payload.
    const size_t noteAt = payload.getSize() - 6 - (2 + 12 + 4 + 34);
    const uint32_t valuesAt = (uint32_t) noteAt + 18;
    // Skips the note's 2-byte count and the tag, format and count (8 bytes) to reach the value
    // field. The memcpy writes in host order, which matches the note's Intel order on a
    // little-endian host.
    std::memcpy (p + noteAt + 2 + 8, &valuesAt, 4);

    const auto r = read (jpegWith ({ { 0xe1, payload }, { 0xfe, juce::MemoryBlock ("a\r\nb\001c\td", 8) } }));
    ASSERT_TRUE (r.ok);
    // The make is cut to 31 characters, and the date below to the 19 of its fixed form.
    EXPECT_EQ (r.info.cameraMake, "Canon with a make name far long");
    EXPECT_EQ (r.info.cameraModel, "model");
    EXPECT_EQ (r.info.dateTime, "2021:06:01 12:00:00");
    // The carriage return is dropped, the control character 001 becomes a question mark, and the
    // newline and tab stay.
    EXPECT_EQ (r.info.comment, "a\nb?c\td"); // the COM segment came after the EXIF one
    EXPECT_EQ (r.info.isoEquivalent, 100);

    ExifBuilder userComment;
    // The comment segment replaced the user comment in the file above, so it is checked alone
    // here. Its first 8 bytes name the character set and are not text; the spaces around the word
    // are removed.
    userComment.add (0, 37510, 7, 20, { 'A', 'S', 'C', 'I', 'I', 0, 0, 0, ' ', 'h', 'e', 'l', 'l', 'o', ' ', ' ', ' ', ' ', ' ', ' ' });
    EXPECT_EQ (readExif (userComment).info.comment, "hello");

    // GPS: references and three rationals whose precision follows the denominators.
    ExifBuilder gps;
    auto rationals = [&] (std::initializer_list<std::pair<uint32_t, uint32_t>> values)
    {
        Bytes b;
        for (auto [n, d] : values)
        {
            auto num = gps.u32 (n), den = gps.u32 (d);
            b.insert (b.end(), num.begin(), num.end());
            b.insert (b.end(), den.begin(), den.end());
        }
        return b;
    };
    // Tags 1 and 2 are the latitude's reference and its degrees, minutes and seconds. They go into
    // the EXIF sub-directory first and are relabelled below.
    gps.add (2, 1, 2, 2, { 'N', 0 }).add (2, 2, 5, 3, rationals ({ { 48, 1 }, { 8, 1 }, { 2334, 100 } }));
    auto gpsPayload = gps.payload();
    // Move the entries from the EXIF sub-directory's link to a GPS link.
    auto* g = static_cast<uint8_t*> (gpsPayload.getData()) + 6;
    // The first entry of the first directory starts at 8 + 2, and its first two bytes are the tag.
    // 34853 is 0x8825, stored as 25 88.
    g[8 + 2] = (uint8_t) (34853 & 0xff);
    g[8 + 3] = (uint8_t) (34853 >> 8);
    const auto gr = read (jpegWith ({ { 0xe1, gpsPayload } }));
    EXPECT_TRUE (gr.info.gpsPresent);
    // Denominators of 1 give no decimals and 100 gives two, so 2334/100 prints as 23.34. The 8 is
    // padded to two places.
    EXPECT_EQ (gr.info.gpsLatitude, "N 48d  8m 23.34s");
    // The data has no longitude, so question marks stand for the reference and the value although
    // GPS data is present.
    EXPECT_EQ (gr.info.gpsLongitude, "? ?");
}

// Checks the reset twice: by parsing the changed payload again, and by counting the bytes that
// differ from a copy taken before.
TEST (ExifReader, OrientationIsResetToOneInPlace)
{
    for (bool motorola : { false, true })
    {
        ExifBuilder exif (motorola);
        // The thumbnail's directory has its own orientation, which must be reset along with the
        // main one.
        exif.shortValue (0, 274, 6).rational (0, 282, 300, 1).shortValue (1, 274, 6);
        auto payload = exif.payload();
        const auto before = payload;

        ASSERT_TRUE (ExifReader::resetOrientationInPayload (payload));
        EXPECT_EQ (payload.getSize(), before.getSize());

        // Only the two orientation values changed, each to 1.
        auto segment = test::asSegment (payload);
        ExifReader reader;
        reader.setEchoesMessages (false);
        // The segment goes straight to processHeader, so no JPEG has to be built around it.
        reader.processHeader (segment.data(), segment.size());
        EXPECT_EQ (reader.getInfo().orientation, 1);
        EXPECT_FLOAT_EQ (reader.getInfo().xResolution, 300.0f);

        int changed = 0;
        for (size_t i = 0; i < payload.getSize(); ++i)
            changed += payload[i] != before[i];
        // Going from 6 to 1 alters one byte of each 16-bit value in either byte order, so a third
        // difference would mean that something else was overwritten.
        EXPECT_EQ (changed, 2); // the low byte of each value
    }

    // A payload without the Exif prefix has nothing to reset, and the call must report that with
    // false.
    juce::MemoryBlock notExif ("JFIF\0", 5);
    EXPECT_FALSE (ExifReader::resetOrientationInPayload (notExif));
}
