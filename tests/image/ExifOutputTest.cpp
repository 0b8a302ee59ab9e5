/*
 * Feeds ExifReader small JPEG files built in memory and checks what it lists, summarises, edits
 * and writes back. ExifBuilder makes the EXIF payloads, jpegWith wraps payloads into segments, and
 * Captured pairs a reader with a string that gathers its printed output. Tests that write a file
 * again must read it with readImageData as well, because the writer refuses when just the metadata
 * was kept. The last test sends truncated and altered bytes down the same paths, where staying
 * within the data matters and not the text printed.
 */
#include "image/ExifReader.h"
#include "support/ImageFixtures.h"
#include "support/SpecialFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace corvane;
using corvane::test::ExifBuilder;

namespace
{
using Bytes = std::vector<uint8_t>;

// Writes marker, length and payload. The length is big-endian and counts its own two bytes, so a
// payload of 6 is stored as 00 08. The payload may be at most 65533 bytes, as a longer one no
// longer fits the two length bytes.
void appendSegment (Bytes& file, int code, const void* payload, size_t size)
{
    const auto length = size + 2;
    file.insert (file.end(), { 0xff, (uint8_t) code, (uint8_t) (length >> 8), (uint8_t) length });
    file.insert (file.end(), (const uint8_t*) payload, (const uint8_t*) payload + size);
}

// Start of image, the segments, a start of scan and some scan data with the end marker.
Bytes jpegWith (const std::vector<std::pair<int, juce::MemoryBlock>>& segments, bool withScanData = true)
{
    Bytes file { 0xff, 0xd8 };
    for (auto& [code, payload] : segments)
        appendSegment (file, code, payload.getData(), payload.getSize());
    // The scan header has length 2, which is the length field and nothing more. In the scan data,
    // ff 00 is a stuffed data byte and must not be taken for a marker; ff d9 ends the image.
    file.insert (file.end(), { 0xff, 0xda, 0x00, 0x02 });
    if (withScanData)
        file.insert (file.end(), { 0x12, 0x34, 0xff, 0x00, 0x56, 0xff, 0xd9 });
    return file;
}

// An EXIF payload whose second directory points at a thumbnail stored after all else.
juce::MemoryBlock exifWithThumbnail (const Bytes& thumbnail, bool motorola, uint16_t sizeFormat = 4)
{
    // Tag 513 holds the thumbnail's offset and 514 its size. The size can be a short (3) or a long
    // (4), and code that changes it in place has to respect whichever is there.
    auto build = [&] (uint32_t offset)
    {
        ExifBuilder b (motorola);
        b.shortValue (0, 274, 6).rational (0, 282, 72, 1);
        b.longValue (1, 513, offset);
        if (sizeFormat == 3)
            b.shortValue (1, 514, (uint16_t) thumbnail.size());
        else
            b.longValue (1, 514, (uint32_t) thumbnail.size());
        return b.payload();
    };
    // The offset is part of the payload whose length decides it, so the payload is built twice. A
    // first build with 0 gives the length, which the real value does not change. Offsets count
    // from the TIFF header, 6 bytes into the payload: a probe of 100 bytes puts the thumbnail at
    // 94.
    const auto probe = build (0);
    auto payload = build ((uint32_t) probe.getSize() - 6);
    payload.append (thumbnail.data(), thumbnail.size());
    return payload;
}

// The output callback holds this object's address, so a Captured must stay where it was made; a
// copy's reader would still append to the first one's string. The string also grows over several
// calls until a test clears it.
struct Captured
{
    ExifReader reader;
    std::string out;

    Captured()
    {
        reader.setEchoesMessages (false);
        reader.setOutput ([this] (const std::string& s)
                          { out += s; });
    }

    // By default the image data is not kept, which is enough for listing and for thumbnails but
    // not for writeJpegFile.
    bool read (const Bytes& file, int mode = ExifReader::metadataOnly)
    {
        return reader.readJpegData (file.data(), file.size(), mode);
    }

    // Joined into one text so that a test can look for a phrase without knowing which message
    // carries it.
    std::string messages() const
    {
        std::string all;
        for (auto& m : reader.getMessages())
            all += m;
        return all;
    }
};

// A file that cannot be loaded comes back empty, so the comparison in the test fails and not the
// helper.
Bytes fileBytes (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return Bytes ((const uint8_t*) block.getData(), (const uint8_t*) block.getData() + block.getSize());
}

bool contains (const std::string& text, const std::string& part) { return text.find (part) != std::string::npos; }
} // namespace

TEST (ExifDateText, ReadsBothOrdersAndRefusesBrokenTexts)
{
    struct Case
    {
        const char* text;
        std::optional<ExifDateTime> expected;
    };
    // The first separator decides the order of the date: a point means month, day, year, and the
    // other separators mean year, month, day. Text after a complete time is ignored, but a missing
    // time, a month of 13 or an hour of 24 refuses the whole text.
    const Case cases[] = {
        { "2005:12:31 23:59:58", ExifDateTime { 2005, 12, 31, 23, 59, 58 } },
        { "2005-12-31T23:59:58", ExifDateTime { 2005, 12, 31, 23, 59, 58 } },
        { "2005/01/02 03:04:05 trailing", ExifDateTime { 2005, 1, 2, 3, 4, 5 } },
        { "12.25.2005 10:20:30", ExifDateTime { 2005, 12, 25, 10, 20, 30 } }, // month, day, year
        { "12/25/2005 10:20:30", std::nullopt }, // not a point: read as year 12, month 25
        { "2005:12:31 23-59-58", std::nullopt }, // the time needs colons
        { "2005::12:31 23:59:58", std::nullopt }, // two separators
        { "2005:13:01 00:00:00", std::nullopt },
        { "2005:12:31 24:00:00", std::nullopt },
        { "2005:12:31", std::nullopt },
        { "    :  :     :  :  ", std::nullopt }, // what cameras write for no date
        { "", std::nullopt },
    };
    for (auto& c : cases)
        EXPECT_EQ (parseExifDateText (c.text), c.expected) << c.text;
}

TEST (ExifDateText, FileTimeRoundTrips)
{
    // JUCE counts months from 0, so the 2 here has to come out as 03. The last argument makes it
    // local time, which is what the formatted text shows.
    const juce::Time t (2011, 2, 7, 8, 9, 10, 0, true); // 7 March 2011, local time
    const auto text = formatExifFileTime (t);
    EXPECT_EQ (text, "2011:03:07 08:09:10");
    EXPECT_EQ (parseExifDateText (text), (ExifDateTime { 2011, 3, 7, 8, 9, 10 }));
}

TEST (ExifListing, PrintsNamedTagsValuesAndMap)
{
    ExifBuilder b (true);
    // The control character after the name must be listed as a question mark, so that file data
    // cannot put raw control codes into the output.
    b.ascii (0, 271, "Maker\x01").shortValue (0, 274, 6).rational (0, 282, 300, 1);
    b.add (0, 0x9999, 7, 20, Bytes (20, 0xab)); // unknown, undefined bytes: only the first 16 listed
    // Directory 2 is the EXIF directory below the main one, so this tag is listed with a deeper
    // indent. Its 12 bytes stay under the limit of 16 and are shown in full.
    b.add (2, 37510, 7, 12, { 'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'h', 'i', ' ', ' ' });

    Captured c;
    c.reader.setListing (ExifReader::listTags | ExifReader::listOffsets);
    ASSERT_TRUE (c.read (jpegWith ({ { 0xe1, b.payload() } })));

    const auto& out = c.out;
    EXPECT_TRUE (contains (out, "    Make (010f) = \"Maker?\"\n")) << out;
    EXPECT_TRUE (contains (out, "    Orientation (0112) = 6 (rotate 90)\n")) << out;
    EXPECT_TRUE (contains (out, "    XResolution (011a) = 300/1\n")) << out;
    EXPECT_TRUE (contains (out, "    Unknown tag 9999 = ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ...\n")) << out;
    EXPECT_TRUE (contains (out, "        UserComment (9286) = 41 53 43 49 49 00 00 00 68 69 20 20 \n")) << out;
    // The directory starts at 8, right behind the 8-byte TIFF header. Four entries are added to it
    // above; the fifth is put in by the builder.
    EXPECT_TRUE (contains (out, "(directory at 8 has 5 entries)")) << out;
    EXPECT_TRUE (contains (out, "  00000-00007 TIFF header\n")) << out;
    EXPECT_TRUE (contains (out, "value of tag 9999")) << out;
    EXPECT_EQ (c.reader.getInfo().orientation, 6) << "listing changes nothing that is read";

    // Switched off, nothing is printed.
    Captured quiet;
    ASSERT_TRUE (quiet.read (jpegWith ({ { 0xe1, b.payload() } })));
    EXPECT_EQ (quiet.out, "");
}

TEST (ExifListing, TablesAndXmpDumps)
{
    // The leading byte gives the entry size in its high half and the table number in its low half:
    // 0 means 8-bit entries for table 0. With 64 entries of 1 nothing is rounded away, hence the
    // quality guess of 100.
    juce::MemoryBlock dqt;
    dqt.append ("\x00", 1);
    for (int i = 0; i < 64; ++i)
        dqt.append ("\x01", 1);

    juce::MemoryBlock dht;
    // The first byte is class 1 (AC) and table 0, then come sixteen counts, one per code length.
    // They add up to 3, so exactly three code values must follow.
    const uint8_t counts[17] = { 0x10, 0, 2, 1 }; // AC table 0: two codes of 2 bits, one of 3
    dht.append (counts, sizeof (counts));
    dht.append ("\x01\x02\x03", 3);
    dht.append ("\x01", 1); // a second table cut short: listed no further

    std::string xmpText = "http://ns.adobe.com/xap/1.0/";
    // The zero ends the namespace name that marks the segment as XMP. It is not printed, which is
    // why the dump has 28 + 150 = 178 characters and not 179.
    xmpText.push_back (0);
    xmpText += std::string (150, 'x');
    const juce::MemoryBlock xmp (xmpText.data(), xmpText.size());

    Captured c;
    c.reader.setListing (ExifReader::listTables | ExifReader::listXmp);
    ASSERT_TRUE (c.read (jpegWith ({ { 0xdb, dqt }, { 0xc4, dht }, { 0xe1, xmp } })));

    EXPECT_TRUE (contains (c.out, "Quantisation table 0, 8-bit entries:\n   1   1   1   1   1   1   1   1\n   1")) << c.out;
    EXPECT_TRUE (contains (c.out, "Huffman table AC 0, 3 codes, per length: 0 2 1 0 0 0 0 0 0 0 0 0 0 0 0 0\n")) << c.out;
    EXPECT_EQ (c.reader.getInfo().qualityGuess, 100);

    // 28 + 150 printable bytes: one line of 100, one of 78.
    const auto xmpAt = c.out.find ("XMP data:\n");
    ASSERT_NE (xmpAt, std::string::npos) << c.out;
    // Takes the rest of the output after the ten characters of the heading. The exact comparison
    // works because the XMP segment is the last one in the file, so nothing is printed after it.
    const auto dump = c.out.substr (xmpAt + 10);
    EXPECT_EQ (dump, "http://ns.adobe.com/xap/1.0/" + std::string (72, 'x') + "\n" + std::string (78, 'x') + "\n");
}

TEST (ExifListing, IptcRecords)
{
    // One IPTC record: the 1c mark, record and dataset number, a big-endian length, then the text
    // without a terminator.
    auto dataset = [] (int record, int number, const std::string& text)
    {
        Bytes b { 0x1c, (uint8_t) record, (uint8_t) number, (uint8_t) (text.size() >> 8), (uint8_t) text.size() };
        b.insert (b.end(), text.begin(), text.end());
        return b;
    };
    // One Photoshop resource with a 12-byte header: mark, id, name and a four-byte size. The size
    // leaves out the padding byte that follows odd data, so a reader has to round up itself to
    // find the next resource.
    auto block = [] (uint16_t id, const Bytes& data)
    {
        Bytes b { '8', 'B', 'I', 'M', (uint8_t) (id >> 8), (uint8_t) id, 0, 0 }; // empty name, padded
        const auto size = (uint32_t) data.size();
        b.insert (b.end(), { (uint8_t) (size >> 24), (uint8_t) (size >> 16), (uint8_t) (size >> 8), (uint8_t) size });
        b.insert (b.end(), data.begin(), data.end());
        if ((size & 1) != 0)
            b.push_back (0);
        return b;
    };

    // Keywords may repeat and must give a line each. Dataset 200 has no name, so it is listed by
    // its numbers, and the line break in the text turns into a question mark.
    Bytes records = dataset (2, 5, "Title");
    for (auto& more : { dataset (2, 25, "sea"), dataset (2, 25, "rocks\n"), dataset (2, 200, "odd") })
        records.insert (records.end(), more.begin(), more.end());

    auto segment = [&] (Bytes iptcBlock)
    {
        // The 14 bytes include the literal's closing zero, which belongs to the signature. The
        // resource in front has 3 bytes of data, so the IPTC block is found only if its padding is
        // skipped.
        juce::MemoryBlock m ("Photoshop 3.0", 14);
        const auto other = block (0x03ed, { 1, 2, 3 }); // another resource, skipped
        m.append (other.data(), other.size());
        m.append (iptcBlock.data(), iptcBlock.size());
        return m;
    };

    Captured c;
    c.reader.setListing (ExifReader::listIptc);
    ASSERT_TRUE (c.read (jpegWith ({ { 0xed, segment (block (0x0404, records)) } })));
    EXPECT_EQ (c.out, "IPTC data:\n"
                      "  Object name           : Title\n"
                      "  Keywords              : sea\n"
                      "  Keywords              : rocks?\n"
                      "  Record 2:200          : odd\n");
    EXPECT_NE (c.reader.findSection (0xed), nullptr);

    // A record longer than its block is named, not read past.
    auto broken = block (0x0404, records);
    // The records take 10 + 8 + 11 + 8 = 37 bytes, padded to 38. The first removal takes the
    // padding and the second the final letter, leaving 36. The last record still claims 3
    // characters where 2 remain, while the block around it is consistent.
    broken.pop_back();
    broken.pop_back();
    broken[11] = (uint8_t) (broken.size() - 12); // the block's size matches what is left
    Captured d;
    d.reader.setListing (ExifReader::listIptc);
    ASSERT_TRUE (d.read (jpegWith ({ { 0xed, segment (broken) } })));
    EXPECT_TRUE (contains (d.out, "(record 2:200 runs past its block)")) << d.out;
}

TEST (ExifSummary, FullAndConcise)
{
    ExifBuilder b;
    b.ascii (0, 271, "Maker").ascii (0, 272, "Model 1").ascii (0, 306, "2010:01:02 03:04:05").shortValue (0, 274, 8);
    // Rationals are numerator and denominator: 1/250 is shown both as 0.0040 s and as a fraction,
    // and 28/10 as f/2.8.
    b.rational (2, 33434, 1, 250).rational (2, 33437, 28, 10).rational (2, 37386, 50, 1).shortValue (2, 37385, 1);
    b.shortValue (2, 34855, 400);

    // Height comes before width here: 01 2c is 300 and 01 90 is 400.
    juce::MemoryBlock sof ("\x08\x01\x2c\x01\x90\x03", 6); // 400 x 300, three components
    Captured c;
    ASSERT_TRUE (c.read (jpegWith ({ { 0xe1, b.payload() }, { 0xc0, sof } })));

    c.reader.printSummary();
    const auto full = c.out;
    for (const char* line : { "Camera make  : Maker\n", "Camera model : Model 1\n", "Date/Time    : 2010:01:02 03:04:05\n", "Size         : 400 x 300\n", "Orientation  : rotate 270\n", "Flash used   : yes\n", "Focal length : 50.0mm\n", "Exposure time: 0.0040 s  (1/250)\n", "Aperture     : f/2.8\n", "ISO equiv.   : 400\n", "JPEG process : baseline\n" })
        EXPECT_TRUE (contains (full, line)) << line << "\n"
                                            << full;
    // Each line of the summary depends on its field having been read, so absent data must not show
    // up as a line with a zero.
    EXPECT_FALSE (contains (full, "GPS")) << "fields the file lacks are left out";
    EXPECT_FALSE (contains (full, "black and white"));

    c.out.clear();
    c.reader.printConciseSummary();
    EXPECT_EQ (c.out, "- 2010:01:02 03:04:05 400x300 (1/250) f/2.8 (flash)\n");

    // An empty record prints almost nothing and does not crash.
    Captured empty;
    empty.reader.printSummary();
    EXPECT_EQ (empty.out, "");
    empty.reader.printConciseSummary();
    EXPECT_EQ (empty.out, "- 0x0\n");
}

TEST (ExifThumbnail, ExportAndReplaceInBothByteOrders)
{
    corvane::test::TempFolder folder;
    const Bytes thumb { 0xff, 0xd8, 1, 2, 3, 4, 5, 0xff, 0xd9 };
    // A size of 300 needs both bytes of a short, so a wrong byte order would show. The bytes are
    // no JPEG, and replaceThumbnail takes them as they are.
    const Bytes bigger (300, 0x5a);

    for (const bool motorola : { false, true })
        for (const uint16_t sizeFormat : { (uint16_t) 3, (uint16_t) 4 })
        {
            SCOPED_TRACE (testing::Message() << "motorola " << motorola << ", size format " << sizeFormat);
            Captured c;
            ASSERT_TRUE (c.read (jpegWith ({ { 0xe1, exifWithThumbnail (thumb, motorola, sizeFormat) } }), ExifReader::readMetadata | ExifReader::readImageData));
            ASSERT_EQ (c.reader.getInfo().thumbnailSize, thumb.size());
            // Nothing is stored behind the thumbnail, so one of another length can take its place
            // without moving any other offset.
            EXPECT_TRUE (c.reader.getInfo().thumbnailAtEnd);

            // The folders sub and dir are not made here; saving has to create them. In later
            // rounds, the file is already there and has to be replaced, not added to.
            const auto out = folder.file ("sub/dir/thumb.jpg");
            ASSERT_TRUE (c.reader.saveThumbnail (out)) << c.messages();
            EXPECT_EQ (fileBytes (out), thumb);

            // Replace, write the file back and read it again: the new thumbnail is found.
            const auto in = folder.file ("new.jpg");
            ASSERT_TRUE (in.replaceWithData (bigger.data(), bigger.size()));
            ASSERT_TRUE (c.reader.replaceThumbnail (in)) << c.messages();
            const auto written = folder.file ("written.jpg");
            ASSERT_TRUE (c.reader.writeJpegFile (written)) << c.messages();

            // A fresh reader shows that the new size and data reached the file, and that the
            // orientation next to them was not disturbed.
            Captured again;
            ASSERT_TRUE (again.read (fileBytes (written)));
            EXPECT_EQ (again.reader.getInfo().thumbnailSize, bigger.size());
            EXPECT_EQ (again.reader.getInfo().orientation, 6);
            ASSERT_TRUE (again.reader.saveThumbnail (out));
            EXPECT_EQ (fileBytes (out), bigger);
        }
}

TEST (ExifThumbnail, RefusesWhatItCannotDo)
{
    corvane::test::TempFolder folder;
    const auto target = folder.file ("t.jpg");

    // No EXIF, and EXIF without a thumbnail.
    for (auto& file : { jpegWith ({}), jpegWith ({ { 0xe1, ExifBuilder().shortValue (0, 274, 1).payload() } }) })
    {
        Captured c;
        ASSERT_TRUE (c.read (file));
        EXPECT_FALSE (c.reader.saveThumbnail (target));
        EXPECT_FALSE (c.reader.replaceThumbnail (target));
        // A refusal must come before the target is opened, or an empty file would be left behind.
        EXPECT_FALSE (target.exists());
    }

    Captured c;
    ASSERT_TRUE (c.read (jpegWith ({ { 0xe1, exifWithThumbnail ({ 1, 2, 3 }, false) } })));
    EXPECT_FALSE (c.reader.replaceThumbnail (folder.file ("missing.jpg")));
    EXPECT_TRUE (contains (c.messages(), "Could not read thumbnail file")) << c.messages();

    // 70000 bytes cannot fit in a segment, whose length field has two bytes. The check must come
    // before the stored payload is touched, since the old thumbnail is saved again at the end.
    const Bytes huge (70000, 1);
    ASSERT_TRUE (folder.file ("huge.jpg").replaceWithData (huge.data(), huge.size()));
    EXPECT_FALSE (c.reader.replaceThumbnail (folder.file ("huge.jpg")));
    EXPECT_TRUE (contains (c.messages(), "too large")) << c.messages();

    // A file in the way of the folder, and anything else but a folder (a socket and a block
    // device too, whose modes carry the folder bit).
    ASSERT_TRUE (folder.file ("blocker").replaceWithText ("x"));
    EXPECT_FALSE (c.reader.saveThumbnail (folder.file ("blocker/inside/t.jpg")));
    EXPECT_TRUE (contains (c.messages(), "due to file conflict")) << c.messages();
    // A folder's mode is 0040000, a socket's 0140000 and a block device's 0060000, so testing the
    // one bit accepts all three; the whole type field has to be compared. The real folder is the
    // counterexample: saving below it works and no conflict is reported.
    for (const auto& kind : corvane::test::everyFileKind())
    {
        const auto at = folder.file (kind.what);
        // Not each kind can be made on every system, so those that fail are skipped.
        if (! corvane::test::makeFileKind (kind, at))
            continue;
        SCOPED_TRACE (kind.what);
        Captured blocked;
        ASSERT_TRUE (blocked.read (jpegWith ({ { 0xe1, exifWithThumbnail ({ 1, 2, 3 }, false) } })));
        EXPECT_EQ (blocked.reader.saveThumbnail (at.getChildFile ("inside/t.jpg")), kind.isFolder());
        EXPECT_EQ (contains (blocked.messages(), "due to file conflict"), ! kind.isFolder()) << blocked.messages();
    }

    // The thumbnail is still the old one after the refusals.
    ASSERT_TRUE (c.reader.saveThumbnail (target));
    EXPECT_EQ (fileBytes (target), (Bytes { 1, 2, 3 }));
}

TEST (ExifSections, WriterRoundTripsAndSectionEdits)
{
    corvane::test::TempFolder folder;
    // The payload has to equal what the writer produces, byte for byte, with version 1.1 and no
    // embedded thumbnail, or the round trip below would differ although the density was kept.
    juce::MemoryBlock jfif ("JFIF\0\x01\x01\x02\x00\x60\x00\x48\x00\x00", 14); // units 2, 96 x 72
    juce::MemoryBlock comment ("hello", 5);
    juce::MemoryBlock app2 ("ICC_PROFILE", 11);
    juce::MemoryBlock sof ("\x08\x00\x10\x00\x20\x01", 6);
    const auto original = jpegWith ({ { 0xe0, jfif }, { 0xfe, comment }, { 0xe2, app2 }, { 0xc0, sof } });

    Captured c;
    const auto file = folder.file ("a.jpg");
    ASSERT_TRUE (c.read (original, ExifReader::metadataOnly)); // without the image data
    EXPECT_FALSE (c.reader.writeJpegFile (file));
    EXPECT_TRUE (contains (c.messages(), "didn't read all"));
    EXPECT_FALSE (file.exists());

    // Reading again with the same reader replaces the earlier result. Were the sections added
    // instead, the written file would hold them twice.
    ASSERT_TRUE (c.read (original, ExifReader::readMetadata | ExifReader::readImageData));
    ASSERT_TRUE (c.reader.writeJpegFile (file)) << c.messages();
    // The reader drops the JFIF segment; the writer makes one from the density read.
    EXPECT_EQ (fileBytes (file), original);

    ASSERT_NE (c.reader.findSection (0xe2), nullptr);
    EXPECT_EQ (c.reader.findSection (0xe3), nullptr);
    // Just the APP2 segment counts as unknown. The comment and the frame header stay, as the
    // writing and reading back below relies on them.
    EXPECT_EQ (c.reader.removeUnknownSections(), 1);
    EXPECT_EQ (c.reader.findSection (0xe2), nullptr);
    EXPECT_FALSE (c.reader.removeSectionsOfKind (0xe2));

    ASSERT_TRUE (c.reader.insertSection (0, 0xe2, app2.getData(), app2.getSize()));
    // The length would be 65534 + 2 = 65536, one more than two bytes can hold; 65533 is the
    // longest payload.
    EXPECT_FALSE (c.reader.insertSection (0, 0xe3, Bytes (65534).data(), 65534)) << "longer than a segment holds";
    ASSERT_TRUE (c.reader.writeJpegFile (file));
    Captured back;
    ASSERT_TRUE (back.read (fileBytes (file), ExifReader::readMetadata | ExifReader::readImageData));
    ASSERT_FALSE (back.reader.getSections().empty());
    // The written file begins with a JFIF segment, but the reader drops that one, so the inserted
    // section is the first in its list.
    EXPECT_EQ (back.reader.getSections().front().kind, 0xe2);
    EXPECT_EQ (back.reader.getInfo().comment, "hello");

    EXPECT_TRUE (c.reader.removeSectionsOfKind (0xfe));
    EXPECT_EQ (c.reader.findSection (0xfe), nullptr);

    c.reader.keepOnlyMetadataSections();
    // Starts again from the untouched file, because the edits above removed the comment. Of its
    // sections only the comment survives the call; the profile, frame header and image data go.
    ASSERT_TRUE (c.read (original, ExifReader::readMetadata | ExifReader::readImageData));
    c.reader.keepOnlyMetadataSections();
    ASSERT_EQ (c.reader.getSections().size(), 1u);
    EXPECT_EQ (c.reader.getSections()[0].kind, 0xfe);
    EXPECT_FALSE (c.reader.writeJpegFile (file)) << "no image data left to write";
}

TEST (ExifSections, MinimalExifCarriesTheDate)
{
    const std::string date = "2012:04:05 06:07:08";
    Captured c;
    ASSERT_TRUE (c.read (jpegWith ({ { 0xe1, ExifReader::buildMinimalExifPayload (date) } })));
    EXPECT_EQ (c.reader.getInfo().dateTime, date);
    // The minimal payload stores the date in two places, and both offsets are recorded so that a
    // change of date can reach each of them.
    EXPECT_EQ (c.reader.getInfo().dateTimeOffsets.size(), 2u);
    EXPECT_EQ (c.messages(), "") << "the segment is well formed";

    corvane::test::TempFolder folder;
    Captured d;
    ASSERT_TRUE (d.read (jpegWith ({}), ExifReader::readMetadata | ExifReader::readImageData));
    ASSERT_TRUE (d.reader.insertMinimalExifSection (date));
    // The record is brought up to date by the insertion itself, before any file is written or read
    // again.
    EXPECT_EQ (d.reader.getInfo().dateTime, date);
    EXPECT_FALSE (d.reader.insertMinimalExifSection (date)) << "only where there is no EXIF yet";

    const auto file = folder.file ("dated.jpg");
    ASSERT_TRUE (d.reader.writeJpegFile (file));
    Captured back;
    ASSERT_TRUE (back.read (fileBytes (file)));
    EXPECT_EQ (back.reader.getInfo().dateTime, date);
    EXPECT_EQ (parseExifDateText (back.reader.getInfo().dateTime), (ExifDateTime { 2012, 4, 5, 6, 7, 8 }));
}

TEST (ExifSections, RenamesFilesSharingTheBaseName)
{
    corvane::test::TempFolder folder;
    // Each file contains its own name, so the content shows later which file was moved. ab.jpg
    // begins with the same letter but has another base name and must stay.
    for (const char* name : { "a.jpg", "a.wav", "a.thm", "ab.jpg", "b.jpg" })
        ASSERT_TRUE (folder.file (name).replaceWithText (name));

    ExifReader reader;
    reader.setEchoesMessages (false);
    ASSERT_TRUE (reader.renameFilesSharingBaseName (folder.file ("a.jpg"), "c"));
    for (const char* name : { "c.jpg", "c.wav", "c.thm", "ab.jpg", "b.jpg" })
        EXPECT_TRUE (folder.file (name).existsAsFile()) << name;
    EXPECT_FALSE (folder.file ("a.wav").exists());
    EXPECT_EQ (folder.file ("c.wav").loadFileAsString(), "a.wav");

    // A target in the way stops the whole rename.
    ASSERT_TRUE (folder.file ("d.wav").replaceWithText ("mine"));
    // The obstacle belongs to the second file, not the one named. Both c.jpg and c.thm must still
    // be there, so a clash is found before any file is renamed.
    EXPECT_FALSE (reader.renameFilesSharingBaseName (folder.file ("c.jpg"), "d"));
    EXPECT_TRUE (folder.file ("c.jpg").existsAsFile());
    EXPECT_TRUE (folder.file ("c.thm").existsAsFile());
    EXPECT_EQ (folder.file ("d.wav").loadFileAsString(), "mine");

    // The new name must be a plain base name: one with a path in it would move files to another
    // folder, and an empty one would leave nothing but the extension.
    EXPECT_FALSE (reader.renameFilesSharingBaseName (folder.file ("c.jpg"), "../up"));
    EXPECT_FALSE (reader.renameFilesSharingBaseName (folder.file ("c.jpg"), ""));
}

TEST (ExifListing, DamagedDataIsListedWithinBounds)
{
    // Every listing switched on over each truncation and over flipped bytes of a file with
    // EXIF, GPS, tables and IPTC: the sanitizers catch any read outside the data.
    ExifBuilder b;
    b.ascii (0, 271, "Maker").shortValue (0, 274, 3).rational (0, 282, 72, 1);
    // Following this link without a limit would go round for ever, so the reader has to stop by
    // itself.
    b.add (0, 34853, 4, 1, b.u32 (8)); // a GPS link back to the first directory
    // The thumbnail claims 60000 bytes from offset 4, far beyond the end of the payload.
    b.longValue (1, 513, 4).longValue (1, 514, 60000);
    b.add (2, 37510, 7, 8, { 'A', 'S', 'C', 'I', 'I', 0, 0, 0 });
    juce::MemoryBlock dqt;
    // The high half of 10 selects 16-bit entries, so the 64 entries take 128 bytes and not 64.
    dqt.append ("\x10", 1);
    for (int i = 0; i < 128; ++i)
        dqt.append ("\x02", 1);
    const juce::MemoryBlock dht ("\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x05", 18);
    // The block holds 9 bytes: a 5-byte record header and 4 letters. That is odd, yet no padding
    // byte follows, so skipping one here would step past the segment.
    const juce::MemoryBlock iptc ("Photoshop 3.0\0"
                                  "8BIM\x04\x04\0\0\0\0\0\x09\x1c\x02\x05\0\x04Titl",
                                  35);
    const auto file = jpegWith ({ { 0xe1, b.payload() }, { 0xdb, dqt }, { 0xc4, dht }, { 0xed, iptc } });

    auto readAll = [] (const Bytes& bytes)
    {
        Captured c;
        c.reader.setListing (ExifReader::listTags | ExifReader::listOffsets | ExifReader::listTables | ExifReader::listXmp | ExifReader::listIptc);
        // The result is ignored, since most of these files may rightly be refused. The summaries
        // must cope with whatever was read up to that point.
        c.read (bytes);
        c.reader.printSummary();
        c.reader.printConciseSummary();
        // A damaged orientation must be dropped or brought into range, because values outside 0 to
        // 8 have no meaning for later users.
        EXPECT_GE (c.reader.getInfo().orientation, 0);
        EXPECT_LE (c.reader.getInfo().orientation, 8);
    };

    // Goes from the empty file to the complete one. Each copy is a vector of exactly n bytes, so
    // reading even one byte further leaves the allocation and is caught.
    for (size_t n = 0; n <= file.size(); ++n)
        readAll (Bytes (file.begin(), file.begin() + (std::ptrdiff_t) n));

    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    juce::Random random (7);
    for (int round = 0; round < 300; ++round)
    {
        // Starts from the intact file in each round, so damage does not pile up: at most four
        // bytes differ, and most of the structure stays readable enough to reach the deeper code.
        auto damaged = file;
        for (int k = 0; k < 4; ++k)
            damaged[(size_t) random.nextInt ((int) damaged.size())] = (uint8_t) random.nextInt (256);
        readAll (damaged);
    }
}
