/*
 * Tests how pictures are stored and read back in three shapes: a raw file in the product folder, a
 * tagged compressed record in a stream, and entries of a property set, which takes masks too. The
 * helpers at the top build stored bytes by hand, so a case can hold sides or lengths that do not
 * match its pixels. The readers take those bytes, and the tests tell apart a null result, an empty
 * 0 x 0 picture and a picture padded with transparent black. Round trips compare whole pictures,
 * while other checks pin exact bytes, key names and key order. The last tests use reference counts
 * to show who holds a listed picture.
 */
#include "PictureBuilders.h"
#include "framework_changes/ImageFormats.h"
#include "image/Base64Text.h"
#include "image/ImageSerialisation.h"
#include "image/PictureMemory.h"
#include "image/RawPictureFile.h"
#include "image/SafeXml.h"
#include "image/SxPropertySet.h"
#include "image/ZlibStreams.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace
{
// The size is passed on explicitly because picture bytes may contain zeros, and a string built
// from the pointer alone would end at the first one.
std::string bytesOf (const void* data, size_t size)
{
    return std::string (static_cast<const char*> (data), size);
}

std::string bytesOf (const juce::MemoryBlock& block)
{
    return bytesOf (block.getData(), block.getSize());
}

// The level shows in the second byte of the zlib header, which the round-trip tests check. A
// failed write is reported but does not stop the test, so the result is returned either way.
juce::MemoryBlock deflate (const std::string& bytes, int level)
{
    ZlibCompressor compressor (level);
    EXPECT_TRUE (compressor.write (bytes.data(), bytes.size()) && compressor.finish());
    return compressor.getResult();
}

// The compressed block by hand: flag, 16-bit sides, pixel bytes.
std::string block (uint8_t flag, uint16_t width, uint16_t height, const std::string& pixels)
{
    // Both sides go low byte first, and the casts drop the higher bits: a width of 300 (0x012C)
    // becomes 2C 01. Nothing ties the sides to the pixel bytes, so a case may claim more pixels
    // than it supplies.
    const char header[5] = { (char) flag, (char) width, (char) (width >> 8), (char) height, (char) (height >> 8) };
    return std::string (header, 5) + pixels;
}

std::string record (const std::string& compressed)
{
    // The length is little-endian and counts the compressed bytes alone, without the four tag
    // bytes or the four length bytes.
    const auto n = (uint32_t) compressed.size();
    const char length[4] = { (char) n, (char) (n >> 8), (char) (n >> 16), (char) (n >> 24) };
    return "IMAG" + std::string (length, 4) + compressed;
}

PicturePtr readRecord (const std::string& bytes)
{
    // With false the stream reads straight from the string without copying it, so the string must
    // outlive the stream. It does, as the reading ends before this function returns. A refused
    // record comes back as a null pointer.
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    return PicturePtr (SxImageRgbaBytes::createFromStream (in));
}

// Covers the cases that need a single entry. Those with separate width and height entries build
// their set in place.
SxPropertySet setWithData (const juce::String& key, const juce::String& text)
{
    SxPropertySet set;
    set.setString (key, text);
    return set;
}

// Creates the folder for one test and removes it with its contents in the destructor, so the files
// go even when an ASSERT leaves the test early.
struct ProductFolder
{
    ProductFolder() { getPictureFilesFolder().createDirectory(); }
    ~ProductFolder() { getPictureFilesFolder().deleteRecursively(); }
    juce::File file (const juce::String& name) const { return getPictureFilesFolder().getChildFile (name); }
};
} // namespace

//==============================================================================
TEST (RawPictureFile, ExactBytesAndRoundTrips)
{
    ProductFolder folder;
    // The file has no flag byte, unlike the compressed block. A 1 x 1 picture takes eight bytes:
    // width 01 00, height 01 00, then the pixel FF 01 02 03 with alpha first.
    auto pixel = makePicture (1, 1, { { 255, 1, 2, 3 } });
    ASSERT_TRUE (pixel->saveToAppDataFile ("origBeforeEdit.tmp"));

    juce::MemoryBlock stored;
    folder.file ("origBeforeEdit.tmp").loadFileAsData (stored);
    EXPECT_EQ (bytesOf (stored), std::string ("\x01\x00\x01\x00\xff\x01\x02\x03", 8));

    // Sides above 32767 keep their meaning: the fields are unsigned.
    auto wide = makePattern (40000, 2);
    // 40000 is 0x9C40, which a signed 16-bit field would read back as -25536.
    ASSERT_TRUE (wide->saveToAppDataFile ("wide.tmp"));
    SxImageRgbaBytes read;
    // The second argument asks for the file to be deleted once it has been read, which the exists
    // check below confirms.
    ASSERT_TRUE (read.loadFromAppDataFile ("wide.tmp", true));
    EXPECT_TRUE (read.equals (wide.get()));
    EXPECT_TRUE (read.ownsData());
    EXPECT_EQ (read.getId(), "");
    EXPECT_FALSE (folder.file ("wide.tmp").exists());

    // 65536 is the first side that does not fit 16 bits; its low 16 bits are 0. The save must
    // refuse it and leave no file behind.
    PicturePtr tooWide (new SxImageRgbaBytes (65536, 1));
    EXPECT_FALSE (tooWide->saveToAppDataFile ("tooWide.tmp"));
    EXPECT_FALSE (folder.file ("tooWide.tmp").exists());

    deleteAppDataImageFile ("origBeforeEdit.tmp");
    EXPECT_FALSE (folder.file ("origBeforeEdit.tmp").exists());
    // The file is already gone here, and a second delete must simply return.
    deleteAppDataImageFile ("origBeforeEdit.tmp");
}

TEST (RawPictureFile, DamagedFilesGiveFalseAndAnEmptyPicture)
{
    ProductFolder folder;
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The sides decide how many bytes must follow the four header bytes. FF FF FF FF means 65535 x
    // 65535, or 17179344900 pixel bytes, which also overflows a 32-bit size. The 2 x 1 case needs
    // eight pixel bytes and has four. A zero side is refused whether or not pixel bytes follow.
    const Case cases[] = {
        { "huge sides, short body", std::string ("\xff\xff\xff\xff\x01\x02\x03\x04", 8) },
        { "one pixel short", std::string ("\x02\x00\x01\x00\xff\x01\x02\x03", 8) },
        { "zero width", std::string ("\x00\x00\x01\x00\xff\x01\x02\x03", 8) },
        { "zero height", std::string ("\x01\x00\x00\x00", 4) },
        { "header cut", std::string ("\x01\x00", 2) },
        { "empty", "" },
    };

    for (const auto& c : cases)
    {
        // JUCE deletes the file when asked to replace it with zero bytes, so the empty case in
        // fact loads a missing file. That is why the last check of the loop expects no file for
        // it.
        folder.file ("damaged.tmp").replaceWithData (c.bytes.data(), c.bytes.size());
        // The picture starts with a real pixel, so a failed load has to clear the old content and
        // not just leave it untouched.
        auto picture = makePicture (1, 1, { { 255, 1, 2, 3 } });
        EXPECT_FALSE (picture->loadFromAppDataFile ("damaged.tmp", true)) << c.name;
        EXPECT_EQ (picture->getWidth(), 0) << c.name;
        EXPECT_EQ (picture->getData(), nullptr) << c.name;
        EXPECT_EQ (folder.file ("damaged.tmp").exists(), ! c.bytes.empty()) << c.name; // kept when unread
    }

    SxImageRgbaBytes missing;
    EXPECT_FALSE (missing.loadFromAppDataFile ("missing.tmp", false));
}

//==============================================================================
TEST (ImageRecord, ExactStartAndRoundTrip)
{
    auto picture = makePattern (5, 3);
    juce::MemoryOutputStream out;
    ASSERT_TRUE (picture->writeToStream (out));

    const auto bytes = bytesOf (out.getMemoryBlock());
    // Stops the test before the reads at offsets 4 and 8 could run past a short record.
    ASSERT_GT (bytes.size(), 10u);
    EXPECT_EQ (bytes.substr (0, 4), "IMAG");
    // Subtracting 8 takes off the tag and the length field, which the stored length leaves out.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes.data() + 4), bytes.size() - 8);
    EXPECT_EQ (bytes.substr (8, 2), "\x78\x01"); // zlib header, level 1, 32 KiB window

    // The record may follow other data; the reader starts at the current position.
    const auto withPrefix = "xyz" + bytes;
    juce::MemoryInputStream in (withPrefix.data(), withPrefix.size(), false);
    in.setPosition (3);
    PicturePtr read (SxImageRgbaBytes::createFromStream (in));
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (read->equals (picture.get()));
    // Equality covers the content and not the id: the picture that was read gets an id of its own.
    EXPECT_NE (read->getId(), picture->getId());

    auto wide = makePattern (40000, 1);
    juce::MemoryOutputStream wideOut;
    ASSERT_TRUE (wide->writeToStream (wideOut));
    auto wideRead = readRecord (bytesOf (wideOut.getMemoryBlock()));
    ASSERT_NE (wideRead, nullptr);
    EXPECT_TRUE (wideRead->equals (wide.get()));

    // 70000 exceeds the 16-bit limit of 65535. The refusal must come before the tag is written, or
    // the stream would be left with the start of a record that has no end.
    PicturePtr tooHigh (new SxImageRgbaBytes (1, 70000));
    juce::MemoryOutputStream refused;
    EXPECT_FALSE (tooHigh->writeToStream (refused));
    EXPECT_EQ (refused.getDataSize(), 0u);
}

TEST (ImageRecord, ReaderRules)
{
    const std::string onePixel ("\xff\x01\x02\x03", 4);
    // A null result and a 0 x 0 picture are different outcomes, so isNull is kept apart from the
    // sides. An empty firstPixel skips the pixel checks.
    struct Case
    {
        const char* name;
        std::string bytes;
        bool isNull;
        int width, height;
        std::string firstPixel;
    };
    // With the IMAG tag, a zero side or a bad length gives null. Without it the bytes are taken as
    // a bare block, and a zero side or plain garbage gives a 0 x 0 picture. A small shortfall is
    // padded: 2 x 1 needs eight bytes and gets four. A huge one is refused: 16000 x 16000 claims
    // 1024000000 bytes and supplies four. The length bytes FF FF FF FF are -1 when signed, and FF
    // FF FF 7F are 2147483647.
    const Case cases[] = {
        { "bare block", bytesOf (deflate (block (0, 1, 1, onePixel), 6)), false, 1, 1, onePixel },
        { "flag ignored", record (bytesOf (deflate (block (1, 1, 1, onePixel), 1))), false, 1, 1, onePixel },
        { "zero width in a record", record (bytesOf (deflate (block (0, 0, 5, ""), 1))), true, 0, 0, "" },
        { "zero height in a record", record (bytesOf (deflate (block (0, 5, 0, ""), 1))), true, 0, 0, "" },
        { "zero width bare", bytesOf (deflate (block (0, 0, 5, ""), 1)), false, 0, 0, "" },
        { "not zlib at all", "garbage!", false, 0, 0, "" },
        { "pixels cut short", record (bytesOf (deflate (block (0, 2, 1, onePixel), 1))), false, 2, 1, onePixel },
        { "length beyond the stream", record (bytesOf (deflate (block (0, 2, 1, onePixel + onePixel), 1))).substr (0, 12), true, 0, 0, "" },
        { "negative length", std::string ("IMAG\xff\xff\xff\xff", 8) + bytesOf (deflate (block (0, 1, 1, onePixel), 1)), true, 0, 0, "" },
        { "huge length", std::string ("IMAG\xff\xff\xff\x7f", 8) + bytesOf (deflate (block (0, 1, 1, onePixel), 1)), true, 0, 0, "" },
        { "length cut", std::string ("IMAG\x01", 5), true, 0, 0, "" },
        { "sides far beyond the block", record (bytesOf (deflate (block (0, 16000, 16000, onePixel), 9))), true, 0, 0, "" },
    };

    for (const auto& c : cases)
    {
        auto read = readRecord (c.bytes);
        EXPECT_EQ (read == nullptr, c.isNull) << c.name;
        // A null result is a valid outcome for some cases, so the loop moves on to the next one
        // before the pointer is used.
        if (read == nullptr)
            continue;

        EXPECT_EQ (read->getWidth(), c.width) << c.name;
        EXPECT_EQ (read->getHeight(), c.height) << c.name;
        if (! c.firstPixel.empty())
        {
            EXPECT_EQ (bytesOf (read->getData(), 4), c.firstPixel) << c.name;
            // Whatever the block did not deliver is transparent black.
            EXPECT_EQ (read->getPixel (1, 0), SxRgbaPixel()) << c.name;
        }
    }
}

//==============================================================================
TEST (PropertySetImageForm, CompressedAndRawRoundTrips)
{
    auto picture = makePattern (7, 4);
    auto mask = makeMaskPattern (6, 5);
    SxPropertySet set;

    // The last argument picks the form: false stores one compressed block, true stores plain pixel
    // data with the sides beside it. The reader must be given the same choice, since it takes it
    // as an argument too.
    ASSERT_TRUE (picture->saveToPropertySet (set, "ORIG_IMAGE", false));
    ASSERT_TRUE (mask->saveToPropertySet (set, "mask", false));
    ASSERT_TRUE (picture->saveToPropertySet (set, "rawPicture", true));
    ASSERT_TRUE (mask->saveToPropertySet (set, "rawMask", true));

    juce::MemoryBlock decoded;
    ASSERT_TRUE (fromBase64Text (set.getValue ("ORIG_IMAGE_data"), decoded));
    EXPECT_EQ (bytesOf (decoded).substr (0, 2), "\x78\xda"); // level 9
    // The compressed form carries its sides inside the block, so it has no width entry. The raw
    // form needs separate width and height entries.
    EXPECT_FALSE (set.containsKey ("ORIG_IMAGE_width"));
    EXPECT_EQ (set.getValue ("rawPicture_width"), "7");
    EXPECT_EQ (set.getValue ("rawMask_height"), "5");

    for (const bool raw : { false, true })
    {
        PicturePtr readPicture (SxImageRgbaBytes::createFromPropertySet (set, raw ? "rawPicture" : "ORIG_IMAGE", raw));
        MaskPtr readMask (SxImageAlphaByte::createFromPropertySet (set, raw ? "rawMask" : "mask", raw));
        ASSERT_NE (readPicture, nullptr);
        ASSERT_NE (readMask, nullptr);
        EXPECT_TRUE (readPicture->equals (picture.get())) << raw;
        ASSERT_EQ (readMask->getWidth(), 6);
        // A mask has one byte per pixel, so 6 x 5 gives the 30 bytes compared here.
        EXPECT_EQ (bytesOf (readMask->getData(), 30), bytesOf (mask->getData(), 30)) << raw;
    }

    // The whole form also survives the set's own XML and binary forms.
    SxPropertySet viaXml;
    viaXml.fromXml (parseUntrustedXml (xmlFileText (*set.toXml())).get());
    PicturePtr again (SxImageRgbaBytes::createFromPropertySet (viaXml, "ORIG_IMAGE", false));
    ASSERT_NE (again, nullptr);
    EXPECT_TRUE (again->equals (picture.get()));
}

TEST (PropertySetImageForm, ReaderRules)
{
    // The byte-reversed case stores this same pixel as 03 02 01 FF with flag 1, and the reader
    // must turn it round. In the stream record above, flag 1 changes nothing.
    const std::string argb ("\xff\x01\x02\x03", 4);
    const auto encoded = [] (const std::string& raw)
    { return toBase64Text (raw.data(), raw.size()); };
    struct Case
    {
        const char* name;
        SxPropertySet set;
        bool raw, isNull;
        int width, height;
        std::string firstPixel;
    };
    // Missing data gives null in the compressed form, but in the raw form 2 x 3 with no data gives
    // a picture of zeros. Data that decodes but is not zlib gives 0 x 0, while base-64 text with
    // an impossible count gives null. Raw sides must be numbers a picture can have: -2 and 1e300
    // are refused, and so is 16000 x 16000 backed by four bytes.
    const Case cases[] = {
        { "0 x 0 is an empty picture", setWithData ("K_data", encoded (bytesOf (deflate (block (0, 0, 0, ""), 9)))), false, false, 0, 0, "" },
        { "missing data", SxPropertySet(), false, true, 0, 0, "" },
        { "missing data, raw form", []
          { SxPropertySet s; s.setFloat ("K_width", 2); s.setFloat ("K_height", 3); return s; }(),
          true,
          false,
          2,
          3,
          std::string (4, '\0') },
        { "byte-reversed pixels", setWithData ("K_data", encoded (bytesOf (deflate (block (1, 2, 1, "\x03\x02\x01\xff"), 9)))), false, false, 2, 1, argb },
        { "pixels cut short", setWithData ("K_data", encoded (bytesOf (deflate (block (0, 2, 1, argb), 9)))), false, false, 2, 1, argb },
        { "bad base-64 count", setWithData ("K_data", "2000000000.AAAA"), false, true, 0, 0, "" },
        { "negative base-64 count", setWithData ("K_data", "-1."), false, true, 0, 0, "" },
        { "not zlib", setWithData ("K_data", encoded ("no zlib here")), false, false, 0, 0, "" },
        { "sides beyond any picture", setWithData ("K_data", encoded (bytesOf (deflate (block (0, 65535, 65535, ""), 9)))), false, true, 0, 0, "" },
        { "sides far beyond the block", setWithData ("K_data", encoded (bytesOf (deflate (block (0, 16000, 16000, argb), 9)))), false, true, 0, 0, "" },
        { "raw sides far beyond the data", [&]
          { SxPropertySet s; s.setFloat ("K_width", 16000); s.setFloat ("K_height", 16000); s.setString ("K_data", encoded (argb)); return s; }(),
          true,
          true,
          0,
          0,
          "" },
        { "negative raw side", []
          { SxPropertySet s; s.setFloat ("K_width", -2); s.setFloat ("K_height", 3); return s; }(),
          true,
          true,
          0,
          0,
          "" },
        { "raw side not a number", []
          { SxPropertySet s; s.setString ("K_width", "1e300"); s.setFloat ("K_height", 3); return s; }(),
          true,
          true,
          0,
          0,
          "" },
    };

    for (const auto& c : cases)
    {
        PicturePtr read (SxImageRgbaBytes::createFromPropertySet (c.set, "K", c.raw));
        EXPECT_EQ (read == nullptr, c.isNull) << c.name;
        if (read == nullptr)
            continue;

        EXPECT_EQ (read->getWidth(), c.width) << c.name;
        EXPECT_EQ (read->getHeight(), c.height) << c.name;
        if (! c.firstPixel.empty())
        {
            EXPECT_EQ (bytesOf (read->getData(), 4), c.firstPixel) << c.name;
            EXPECT_EQ (read->getPixel (1, 0), SxRgbaPixel()) << c.name;
        }
    }

    // The raw form refuses this side as well, although its sides are not packed into 16 bits. Both
    // saves must decide before adding an entry, so the set stays empty.
    PicturePtr tooWide (new SxImageRgbaBytes (65536, 1));
    SxPropertySet untouched;
    EXPECT_FALSE (tooWide->saveToPropertySet (untouched, "K", false));
    EXPECT_FALSE (tooWide->saveToPropertySet (untouched, "K", true));
    EXPECT_EQ (untouched.getAllProperties().size(), 0);
}

//==============================================================================
TEST (PropertySetImageForm, SidesAreCheckedBeforeAllocating)
{
    // A mask block of a few dozen bytes that claims 60000 x 60000.
    const auto tiny = toBase64Text (deflate (block (0, 60000, 60000, "\x01"), 9));
    // The block claims 3600000000 mask bytes, more than a signed 32-bit number can hold, and
    // supplies one. The result must be null, not a padded mask.
    MaskPtr mask (SxImageAlphaByte::createFromPropertySet (setWithData ("K_data", tiny), "K", false));
    EXPECT_EQ (mask, nullptr);

    // A real block of uniform pixels compresses far, and still loads.
    const std::string grey (300 * 200 * 4, '\x80');
    const auto uniform = setWithData ("K_data", toBase64Text (deflate (block (0, 300, 200, grey), 9)));
    PicturePtr picture (SxImageRgbaBytes::createFromPropertySet (uniform, "K", false));
    ASSERT_NE (picture, nullptr);
    // This is the last pixel of the picture, so it shows that the block was unpacked to its end.
    EXPECT_EQ (picture->getPixel (299, 199), SxRgbaPixel (0x80, 0x80, 0x80, 0x80));

    // Opened as a picture to render (a project's), on a machine whose memory cannot take
    // it on its whole way, it is refused; any other image of a set is not rendered so.
    setUsableMemoryForPictures (estimateRenderPeakBytes (300, 200) - 1);
    PicturePtr kept (SxImageRgbaBytes::createFromPropertySet (uniform, "K", false));
    PicturePtr refused;
    {
        // The limit applies while this object lives. The same load just before it, outside the
        // scope, must succeed under the same limit.
        const ScopedPictureOpening opening;
        refused.reset (SxImageRgbaBytes::createFromPropertySet (uniform, "K", false));
    }
    // The setting is not tied to a scope, so it is put back by hand before the checks; otherwise
    // it would carry over into later tests.
    setUsableMemoryForPictures (0);
    EXPECT_EQ (refused, nullptr);
    EXPECT_NE (kept, nullptr);
}

TEST (PropertySetImages, ListsShareTheirPictures)
{
    auto picture = makePattern (2, 2);
    auto other = makePattern (3, 1);
    auto mask = makeMaskPattern (2, 2);
    {
        SxPropertySet set;
        set.addImage (picture.get(), "a");
        set.addImage (other.get(), "a"); // path taken: nothing changes
        set.addAlphaImage (mask.get(), "m");
        // The mask was added too, but it is kept in a list of its own and does not count here.
        EXPECT_EQ (set.getNumImages(), 1);
        // One reference belongs to the test and one to the set. The rejected picture stays at 1,
        // so a refused add must not keep a reference.
        EXPECT_EQ (picture->getReferenceCount(), 2);
        EXPECT_EQ (other->getReferenceCount(), 1);

        SxPropertySet copy (set);
        // Copying a set shares its pictures instead of duplicating them: the count goes from 2 to
        // 3, and the copy finds the same pointer.
        EXPECT_EQ (picture->getReferenceCount(), 3);
        EXPECT_EQ (copy.findImagePath ("a"), picture.get());
        EXPECT_EQ (copy.findAlphaImagePath ("m"), mask.get());
        EXPECT_EQ (copy.findImagePath ("b"), nullptr);

        // Assigning an empty set must release what the copy held, taking the count from 3 back to
        // 2.
        copy = SxPropertySet();
        EXPECT_EQ (picture->getReferenceCount(), 2);

        set.removeImage (picture.get());
        set.removeAlphaImage (mask.get());
        EXPECT_EQ (set.getNumImages(), 0);
        EXPECT_EQ (set.findAlphaImagePath ("m"), nullptr);
        // Listed again so that the set still holds a picture when the scope ends. The count of 1
        // afterwards shows that the destructor releases it.
        set.addImage (picture.get(), "again");
    }
    EXPECT_EQ (picture->getReferenceCount(), 1);
    EXPECT_EQ (mask->getReferenceCount(), 1);
}

TEST (PropertySetImages, XmlFlattensAndRebuildsThem)
{
    auto first = makePattern (2, 2);
    auto second = makePattern (3, 1);
    auto mask = makeMaskPattern (4, 2);

    SxPropertySet set;
    set.setString ("own", "1");
    set.setString ("propertyPath1", "stale"); // keeps its place, takes the new value
    set.addImage (first.get(), "first.png");
    set.addImage (second.get(), "second.png");
    set.addAlphaImage (mask.get(), "mask");

    auto xml = set.toXml();
    // The two entries are own and propertyPath1. The flattened pictures must go into the XML
    // without being added to the set.
    EXPECT_EQ (set.getAllProperties().size(), 2); // the set itself is unchanged

    juce::StringArray keys;
    // The first child is the dictionary, in which keys and values are siblings. The tag test keeps
    // the keys in their stored order.
    for (auto* child : xml->getChildElement (0)->getChildIterator())
        if (child->getTagName() == "key")
            keys.add (child->getAllSubText());

    // No propertyPath1 follows propertyImage1_data, because that key already existed and was
    // overwritten in its earlier place near the front.
    EXPECT_EQ (keys.joinIntoString (","),
               "own,propertyPath1,propertyImageCount,propertyImage0_data,propertyPath0,propertyImage1_data,"
               "propertyAlphaImageCount,propertyAlphaImage0_data,propertyAlphaPath0");

    SxPropertySet read;
    read.fromXml (parseUntrustedXml (xmlOneLineText (*xml)).get());
    ASSERT_EQ (read.getNumImages(), 2);
    ASSERT_EQ (read.getNumAlphaImages(), 1);
    EXPECT_TRUE (read.findImagePath ("first.png")->equals (first.get()));
    EXPECT_TRUE (read.findImagePath ("second.png")->equals (second.get()));
    // A count of 1 means that the list is the sole owner and the reader kept no reference of its
    // own.
    EXPECT_EQ (read.findImagePath ("first.png")->getReferenceCount(), 1);
    EXPECT_EQ (read.findAlphaImagePath ("mask")->getWidth(), 4);

    // Count and data entries stay, path entries go.
    EXPECT_EQ (read.getValue ("propertyImageCount"), "2");
    EXPECT_TRUE (read.containsKey ("propertyImage1_data"));
    EXPECT_FALSE (read.containsKey ("propertyPath0"));
    EXPECT_FALSE (read.containsKey ("propertyAlphaPath0"));

    // Reading again keeps the pictures already listed (paths taken).
    read.fromXml (xml.get());
    // A second read that ignored taken paths would bring the number to 4.
    EXPECT_EQ (read.getNumImages(), 2);
}

TEST (PropertySetImages, DamagedListsLoadInBoundedTime)
{
    auto picture = makePattern (2, 2);
    SxPropertySet good;
    ASSERT_TRUE (picture->saveToPropertySet (good, "x", false));
    const auto data = good.getValue ("x_data");

    // Builds the property list by hand so that the counts can disagree with the entries. Keys and
    // values go in unescaped, so they must not contain < or &.
    const auto document = [] (std::initializer_list<std::pair<const char*, juce::String>> pairs)
    {
        juce::String text = "<plist><dict>";
        for (auto& [key, value] : pairs)
            text << "<key>" << key << "</key><string>" << value << "</string>";
        return text + "</dict></plist>";
    };

    struct Case
    {
        const char* name;
        juce::String xml;
        int images;
    };
    // The stored count is not trusted: 2000000000 and -5 both load the one picture that is there.
    // An unreadable entry at index 0 must not stop index 1 from loading. In the last case,
    // stepping through every claimed index would make the test run very long, since neither list
    // has any entry.
    const Case cases[] = {
        { "count far beyond the entries", document ({ { "propertyImageCount", "2000000000" }, { "propertyImage0_data", data } }), 1 },
        { "negative count", document ({ { "propertyImageCount", "-5" }, { "propertyImage0_data", data } }), 1 },
        { "unreadable picture skipped", document ({ { "propertyImageCount", "2" }, { "propertyImage0_data", "-1." }, { "propertyImage1_data", data }, { "propertyPath1", "p" } }), 1 },
        { "count without entries", document ({ { "propertyImageCount", "2000000000" }, { "propertyAlphaImageCount", "2000000000" } }), 0 },
    };

    for (const auto& c : cases)
    {
        SxPropertySet set;
        set.fromXml (parseUntrustedXml (c.xml).get());
        EXPECT_EQ (set.getNumImages(), c.images) << c.name;
    }
}
