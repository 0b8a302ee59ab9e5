/*
 * Checks content packs, single files that hold many named items grouped into packs, and the XOR
 * scrambling of bytes. ContentPackBuilder writes packs that ContentPack::read opens again, and
 * items are then looked up by pack name and item name. For damaged files RawPack lays out the
 * bytes itself, and packXml writes the XML text that lists a pack's items by name, location and
 * size. The rule behind most cases is that bad input gives an empty pack or a missing item, while
 * whatever is still sound stays readable.
 */
#include "image/ContentPackBuilder.h"
#include "image/SxContentPack.h"
#include "image/XorScramble.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string_view>

using corvane::ContentPack;
using corvane::ContentPackBuilder;

namespace
{
// Appends the first byte in memory of the int, which is its low byte on a little-endian machine.
// Values must therefore fit into 0 to 255.
juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (int v : values)
        block.append (&v, 1);
    return block;
}

// PNG is lossless, so the red pixel can be compared exactly after reading back. The uneven size of
// 3 by 2 would show swapped sides.
juce::MemoryBlock tinyPng()
{
    juce::Image image (juce::Image::ARGB, 3, 2, true);
    image.setPixelAt (0, 0, juce::Colours::red);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Every call replaces the same pack.bin, so a caller should be done with one pack before it makes
// the next.
ContentPack writeAndRead (const corvane::test::TempFolder& folder, const juce::MemoryBlock& bytes)
{
    const auto file = folder.file ("pack.bin");
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return ContentPack::read (file);
}

// Raw pack bytes: int32 index offset, the items, int32 index length, the index. The
// offsets and the length can be overridden to make damaged files.
struct RawPack
{
    // The cases below fill these fields by position, so their order matters. Fields left out at
    // the end keep the values that make a correct file.
    std::vector<std::pair<std::string, std::string>> index {};
    std::string items {};
    std::optional<juce::int32> indexOffset {}, indexLength {};
    std::optional<juce::int32> count {};

    // The index is built first because its length has to be written in front of it.
    juce::MemoryBlock build() const
    {
        juce::MemoryOutputStream body;
        // The index starts with an int32 pair count, then has each key and value as text closed by
        // a zero byte.
        body.writeInt (count.value_or ((int) index.size()));
        for (const auto& [key, value] : index)
        {
            body.write (key.data(), key.size());
            body.writeByte (0);
            body.write (value.data(), value.size());
            body.writeByte (0);
        }

        juce::MemoryOutputStream out;
        // The items start at byte 4, right after this int. With ten bytes of items the index
        // length is therefore at 4 + 10 = 14.
        out.writeInt (indexOffset.value_or (4 + (int) items.size()));
        out.write (items.data(), items.size());
        out.writeInt (indexLength.value_or ((int) body.getDataSize()));
        out << body.getMemoryBlock();
        return out.getMemoryBlock();
    }
};

// Describes one item, number 0. The numbers are passed as text so that a case can use values that
// fit into no integer type. The location counts from the start of the file, so "4" is the first
// item byte.
std::string packXml (const std::string& count, const std::string& name, const std::string& location, const std::string& size)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist><dict><key>Count</key><string>" + count
           + "</string><key>Name0</key><string>" + name + "</string><key>Location0</key><string>" + location
           + "</string><key>Size0</key><string>" + size + "</string></dict></plist>";
}
} // namespace

TEST (ContentPack, BuiltPackReadsBackItemByItemScrambledOrNot)
{
    corvane::test::TempFolder folder;
    const auto png = tinyPng();
    // The zero at the front would end the item at once if it were handled as text.
    const auto raw = bytesOf ({ 0, 1, 2, 0xFF, 0x80, 0xA7 });

    for (int version : { 0, 1 })
    {
        SCOPED_TRACE (version);
        ContentPackBuilder builder (version);
        builder.addItem ("Corvane_Grains", "Grains\\Grain-01.png", png);
        builder.addItem ("Corvane_Grains", "Grain-02", raw);
        builder.addItem ("Corvane_Grains", "Empty", {});
        // The same short name in another pack with other bytes, to show that a lookup stays within
        // the pack it names.
        builder.addItem ("Other", "Grain-01", raw);
        builder.addText ("Corvane_Grains_optionData", "a b\t\"c d\"\r\n");
        const auto file = folder.file ("v" + juce::String (version) + ".bin");
        ASSERT_TRUE (builder.writeTo (file));

        const auto pack = ContentPack::read (file);
        EXPECT_EQ (pack.getBinaryFileVersion(), version);
        EXPECT_EQ (pack.getItemCount ("Corvane_Grains"), 3);
        // With true the names come back as stored, with false without folder and extension, so
        // "Grains\Grain-01.png" becomes "Grain-01". Both lists keep the order in which the items
        // were added.
        EXPECT_EQ (pack.getItemNames ("Corvane_Grains", true),
                   juce::StringArray ({ "Grains\\Grain-01.png", "Grain-02", "Empty" }));
        EXPECT_EQ (pack.getItemNames ("Corvane_Grains", false), juce::StringArray ({ "Grain-01", "Grain-02", "Empty" }));

        juce::MemoryBlock out;
        ASSERT_TRUE (pack.readItem ("Corvane_Grains", "Grain-01", out));
        EXPECT_EQ (out, png);
        ASSERT_TRUE (pack.readItem ("Corvane_Grains", "Grains\\Grain-01.png", out));
        EXPECT_EQ (out, png);
        ASSERT_TRUE (pack.readItem ("Corvane_Grains", "Grain-02", out));
        EXPECT_EQ (out, raw);
        // `out` still holds the item read before, so an empty item has to clear it and still count
        // as found.
        ASSERT_TRUE (pack.readItem ("Corvane_Grains", "Empty", out));
        EXPECT_TRUE (out.isEmpty());
        EXPECT_FALSE (pack.readItem ("Corvane_Grains", "grain-01", out)) << "names are case-sensitive";
        EXPECT_FALSE (pack.readItem ("corvane_grains", "Grain-01", out));

        const auto image = pack.loadImage ("Corvane_Grains", "Grain-01");
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 3);
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::red);
        EXPECT_FALSE (pack.loadImage ("Corvane_Grains", "Grain-02").isValid());

        // Stored bytes are scrambled exactly when the version is above 0.
        juce::MemoryBlock fileBytes;
        file.loadFileAsData (fileBytes);
        const auto* begin = static_cast<const char*> (fileBytes.getData());
        const auto* end = begin + fileBytes.getSize();
        // The letter P is not a hexadecimal digit, so the escape ends after 89. These are the
        // first four bytes of a PNG file, and the item added above contains them.
        const std::string_view signature ("\x89PNG");
        EXPECT_EQ (std::search (begin, end, signature.begin(), signature.end()) != end, version == 0);

        // The text is split at spaces and tabs, with quoted parts kept whole, quotes included. The
        // result is the token after the one asked for: "a" gives "b", and "b" in turn gives the
        // quoted part. The last token has none after it and gives an empty string.
        EXPECT_EQ (pack.getOptionData ("Corvane_Grains", "a"), "b");
        EXPECT_EQ (pack.getOptionData ("Corvane_Grains", "b"), "\"c d\"");
        EXPECT_EQ (pack.getOptionData ("Corvane_Grains", "\"c d\""), "");
        EXPECT_EQ (pack.getOptionData ("Corvane_Grains", "x"), "");
    }
}

TEST (ContentPack, UnknownPackAndItemGiveNothing)
{
    corvane::test::TempFolder folder;
    ContentPackBuilder builder (1);
    builder.addItem ("Corvane_Grains", "Grain-01", bytesOf ({ 1, 2, 3 }));
    ASSERT_TRUE (builder.writeTo (folder.file ("p.bin")));
    const auto pack = ContentPack::read (folder.file ("p.bin"));

    EXPECT_EQ (pack.getItemCount ("Nope"), 0);
    EXPECT_TRUE (pack.getItemNames ("Nope", false).isEmpty());
    EXPECT_FALSE (pack.loadImage ("Nope", "Grain-01").isValid());

    // Holds a byte beforehand to show that a failed lookup leaves the caller's block alone.
    auto untouched = bytesOf ({ 9 });
    EXPECT_FALSE (pack.readItem ("Corvane_Grains", "Grain-09", untouched));
    EXPECT_EQ (untouched, bytesOf ({ 9 }));
    EXPECT_EQ (pack.getItemCount ("binaryFileVersion"), 0) << "text properties carry no items";
}

TEST (ContentPack, EarlierShortNameWinsOverLaterExactName)
{
    corvane::test::TempFolder folder;
    ContentPackBuilder builder (0);
    builder.addItem ("P", "dir\\Grain-01.png", bytesOf ({ 1 }));
    builder.addItem ("P", "Grain-01", bytesOf ({ 2 }));
    builder.addItem ("P", "a.b\\c", bytesOf ({ 3 }));
    ASSERT_TRUE (builder.writeTo (folder.file ("p.bin")));
    const auto pack = ContentPack::read (folder.file ("p.bin"));

    juce::MemoryBlock out;
    // Both stored names match "Grain-01", the first through its short form. The search goes in
    // stored order and stops at the first match, so the result is 1 and not 2.
    ASSERT_TRUE (pack.readItem ("P", "Grain-01", out));
    EXPECT_EQ (out, bytesOf ({ 1 }));
    // The folder is removed first and the extension after that. The other way round, "a.b\c" would
    // be cut at its full stop and become "a".
    ASSERT_TRUE (pack.readItem ("P", "c", out)) << "a full stop before the backslash is not an extension";
    EXPECT_EQ (out, bytesOf ({ 3 }));
}

TEST (ContentPack, DamagedFilesGiveEmptyPacksOrMissingItems)
{
    // Ten bytes at positions 4 to 13, which the good XML names as location 4 and size 10.
    const std::string items = "0123456789";
    const auto goodXml = packXml ("1", "Grain-01", "4", "10");

    struct Case
    {
        const char* what;
        RawPack pack;
        // Counted apart from `itemReadable`, because an item with a bad location or size is still
        // listed by name.
        int expectedItems;
        bool itemReadable;
    };
    // Offset 16 falls into the middle of the index length at 14, so the four bytes read are 0, 0,
    // 1, 0, which is 65536 and more than the file holds. Counts that are too large end at the
    // first missing item, so one is found. Adding 10 to the location 9223372036854775807 would
    // overflow a 64-bit integer. In the entity case "&#x2d;" is a hyphen and "&#48;" a zero, which
    // gives "Grain-01" and the size 10.
    const Case cases[] = {
        { "well formed", { { { "G", goodXml } }, items }, 1, true },
        { "index offset negative", { { { "G", goodXml } }, items, -4 }, 0, false },
        { "index offset beyond the end", { { { "G", goodXml } }, items, 1 << 20 }, 0, false },
        { "index offset at the last bytes", { { { "G", goodXml } }, items, 4 + (int) items.size() + 2 }, 0, false },
        { "index length negative", { { { "G", goodXml } }, items, std::nullopt, -1 }, 0, false },
        { "index length beyond the end", { { { "G", goodXml } }, items, std::nullopt, 1 << 30 }, 0, false },
        { "huge pair count", { { { "G", goodXml } }, items, std::nullopt, std::nullopt, 0x7FFFFFFF }, 1, true },
        { "negative pair count", { { { "G", goodXml } }, items, std::nullopt, std::nullopt, -5 }, 0, false },
        { "huge item count", { { { "G", packXml ("2147483647", "Grain-01", "4", "10") } }, items }, 1, true },
        { "item count overflowing", { { { "G", packXml ("99999999999999999999999", "Grain-01", "4", "10") } }, items }, 1, true },
        { "most negative count", { { { "G", packXml ("-2147483648", "Grain-01", "4", "10") } }, items }, 0, false },
        { "item beyond the end", { { { "G", packXml ("1", "Grain-01", "4", "100000") } }, items }, 1, false },
        { "item location beyond the end", { { { "G", packXml ("1", "Grain-01", "400000", "1") } }, items }, 1, false },
        { "negative item size", { { { "G", packXml ("1", "Grain-01", "4", "-10") } }, items }, 1, false },
        { "negative item location", { { { "G", packXml ("1", "Grain-01", "-4", "10") } }, items }, 1, false },
        { "location and size overflowing", { { { "G", packXml ("1", "Grain-01", "9223372036854775807", "10") } }, items }, 1, false },
        { "cut UTF-8 sequence in the pack name", { { { "G\xe0", goodXml } }, items }, 0, false },
        { "comments, CDATA, entities and nested text", { { { "G", "<?xml version=\"1.0\"?><!-- c --><plist a='1'>\n <dict>\n  <key>C<b>ou</b>nt</key> <string><![CDATA[1]]></string><key>Name0</key><string>Grain&#x2d;01</string>"
                                                                  "<key>Location0</key><string>4</string><key>Size0</key><string>1&#48;</string></dict></plist>" } },
                                                         items },
          1,
          true },
        { "unknown entity", { { { "G", "<plist><dict><key>Count</key><string>&one;</string></dict></plist>" } }, items }, 0, false },
        { "unbalanced tags", { { { "G", packXml ("1", "Grain-01", "4", "10") + "</plist>" } }, items }, 1, true },
        { "mismatched end tag", { { { "G", "<plist><dict><key>Count</string><string>1</key></dict></plist>" } }, items }, 0, false },
        { "pack text not XML", { { { "G", "Count 1" } }, items }, 0, false },
        { "broken XML", { { { "G", "<plist><dict><key>Count</key><string>1</str" } }, items }, 0, false },
        { "XML without a dictionary", { { { "G", "<plist/>" } }, items }, 0, false },
        { "entity definitions", { { { "G", "<!DOCTYPE p [<!ENTITY a \"&a;&a;\">]><plist><dict><key>Count</key><string>&a;</string></dict></plist>" } }, items }, 0, false },
    };

    corvane::test::TempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto pack = writeAndRead (folder, c.pack.build());
        EXPECT_EQ (pack.getItemCount ("G"), c.expectedItems);
        juce::MemoryBlock out;
        EXPECT_EQ (pack.readItem ("G", "Grain-01", out), c.itemReadable);
        if (c.itemReadable)
        {
            // The items are digits, so the bytes can be compared as text.
            EXPECT_EQ (out.toString(), juce::String (items));
        }
    }
}

TEST (ContentPack, TruncatedAndDeeplyNestedFilesAreRefusedCleanly)
{
    corvane::test::TempFolder folder;
    ContentPackBuilder builder (1);
    builder.addItem ("G", "Grain-01", bytesOf ({ 1, 2, 3, 4, 5 }));
    const auto whole = builder.build();

    // Every cut of a good file reads as an empty pack or the whole pack, never a crash.
    for (size_t size = 0; size < whole.getSize(); ++size)
    {
        // The index is at the end of the file, so even a cut of one byte makes its stated length
        // run past the end, and no pack is found.
        const auto pack = writeAndRead (folder, juce::MemoryBlock (whole.getData(), size));
        EXPECT_EQ (pack.getItemCount ("G"), 0) << size;
    }
    EXPECT_FALSE (ContentPack::read (folder.file ("missing.bin")).getEntries().size());

    std::string nested;
    // The elements are never closed, so a parser that calls itself for each level would go 100000
    // deep and could run out of stack. The "/>" inside the quoted attribute must not be taken for
    // the end of the tag.
    for (int i = 0; i < 100000; ++i)
        nested += "<a x=\"/>\">";
    RawPack deep { { { "G", "<plist><dict>" + nested + "</dict></plist>" } }, "" };
    EXPECT_EQ (writeAndRead (folder, deep.build()).getItemCount ("G"), 0);
}

TEST (ContentPack, ProgramPackHoldsBothGrainPacksWithTheSameNames)
{
    // The path comes from the build, so this reads the pack made for the program and not one made
    // by the test.
    const auto pack = ContentPack::read (juce::File (CORVANE_BUILT_CONTENT_PACK));
    // Stops here if the pack is missing or empty, since the loops below would otherwise run over
    // no names and pass.
    ASSERT_GT (pack.getItemCount ("Corvane_Grains"), 0);
    const auto names = pack.getItemNames ("Corvane_Grains", true);
    EXPECT_EQ (names[0], "Grain-01");
    // The names must agree in order as well, so that a grain and its thumbnail have the same
    // position.
    EXPECT_EQ (names, pack.getItemNames ("Corvane_Thumbnail_Grains", true));

    for (const auto& packName : { "Corvane_Grains", "Corvane_Thumbnail_Grains" })
        for (const auto& name : names)
        {
            const auto image = pack.loadImage (packName, name);
            EXPECT_TRUE (image.isValid()) << packName << " " << name;
            EXPECT_EQ (image.getWidth(), image.getHeight());
        }
}

TEST (XorScramble, WordAndByteLoopsAgree)
{
    // Lengths on both sides of 8 and 32 make blocks with and without leftover bytes, so a word
    // loop has to hand over to the byte loop at the right place.
    for (int length : { 0, 1, 7, 8, 31, 32, 33, 100 })
    {
        std::vector<std::uint8_t> bytes ((size_t) length), expected ((size_t) length);
        for (int i = 0; i < length; ++i)
        {
            bytes[(size_t) i] = (std::uint8_t) (i * 37);
            // Only the low byte counts: for i = 7 the product 259 is stored as 3, and both 259 and
            // 3 give 0xA4 after the XOR and the cast.
            expected[(size_t) i] = (std::uint8_t) ((i * 37) ^ 0xA7);
        }
        corvane::xorScrambleBuffer (0xA7, bytes.data(), length);
        EXPECT_EQ (bytes, expected) << length;
        // XOR with the same value twice restores the bytes. The call with length -1 must then
        // change nothing, or the comparison below fails.
        corvane::xorScrambleBuffer (0xA7, bytes.data(), length);
        corvane::xorScrambleBuffer (0xA7, bytes.data(), -1);
        for (int i = 0; i < length; ++i)
            EXPECT_EQ (bytes[(size_t) i], (std::uint8_t) (i * 37));
    }
}
