/*
 * Checks the container files that keep a property set together with a JPEG thumbnail. A "VER3"
 * file has the tag, the thumbnail's offset at byte 4 and its length at byte 8, both little-endian
 * int32, then the set from byte 12 and the thumbnail up to the end. The writing tests go through
 * writeContainerFile and look at the bytes and at the folder around the target. The reading tests
 * mostly join bytes by hand with the helpers, so that older, cut and damaged forms reach
 * readPresetFile, readPresetBlock, readProjectFile and readThumbnail. Files live in a temporary
 * folder made for the test or the case.
 */
#include "framework_changes/ImageFormats.h"
#include "image/SafeXml.h"
#include "image/SxContainerFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace container = corvane::container;

namespace
{
// Does no range check, so the block must hold at least four bytes from the offset on. The explicit
// byte order keeps the result the same on any machine.
int32_t int32At (const juce::MemoryBlock& bytes, size_t offset)
{
    return (int32_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + offset);
}

// writeInt is little-endian, which matches int32At and the header fields.
juce::MemoryBlock int32Bytes (int32_t value)
{
    juce::MemoryOutputStream out;
    out.writeInt (value);
    return out.getMemoryBlock();
}

juce::MemoryBlock concat (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock all;
    for (const auto& part : parts)
        all.append (part.getData(), part.getSize());
    return all;
}

// The byte count leaves out the terminating zero. A form that needs one, such as the old project
// form, has to add it as a part of its own.
juce::MemoryBlock textBytes (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// The tests rely on there being three pairs and on "mode" with the value "2" coming last, since
// PresetFormsByFirstInt cuts exactly that pair off the end of the binary form.
SxPropertySet sampleSet()
{
    SxPropertySet set;
    set.setString ("grainFileName", "Grain-03");
    set.setFloat ("grainStrength", 0.15f);
    set.setInt ("mode", 2);
    return set;
}

corvane::Retained<SxImageRgbaBytes> solidPicture (int width, int height, SxRgbaPixel colour)
{
    corvane::Retained<SxImageRgbaBytes> picture (SxImageRgbaBytes::create (width, height));
    picture->fill (colour);
    return picture;
}

void expectSamePairs (SxPropertySet& a, SxPropertySet& b)
{
    EXPECT_EQ (a.getAllProperties(), b.getAllProperties());
}

struct Written
{
    // Must stay above `file`, whose initialiser uses it; members are set up in the order of their
    // declaration.
    corvane::test::TempFolder folder;
    juce::File file = folder.file ("Looks/Foo.pre");
};
} // namespace

//==============================================================================
TEST (ContainerFileWriting, HeaderSetAndThumbnailLayout)
{
    for (const bool empty : { false, true })
    {
        SCOPED_TRACE (empty ? "empty set" : "three pairs");
        Written w;
        const auto set = empty ? SxPropertySet() : sampleSet();
        // Twice as wide as high, so the 400 by 400 thumbnail shows that the picture is fitted to a
        // square and not just copied.
        const auto render = solidPicture (800, 400, { 255, 10, 200, 30 });

        ASSERT_TRUE (container::writeContainerFile (w.file, set, render.get()));

        juce::MemoryBlock bytes;
        ASSERT_TRUE (w.file.loadFileAsData (bytes));
        // The set's size is taken from its own binary form, so the offset can be checked without
        // fixing the length of the set here.
        const auto setSize = (int32_t) set.writeToMemory().getSize();
        const auto offset = int32At (bytes, 4), length = int32At (bytes, 8);

        EXPECT_EQ (std::memcmp (bytes.getData(), "VER3", 4), 0);
        // The set follows 12 header bytes: the tag and two int32 values.
        EXPECT_EQ (offset, 12 + setSize);
        if (empty)
        {
            // An empty set still stores its int32 pair count, so the thumbnail starts at 12 + 4 =
            // 16.
            EXPECT_EQ (offset, 16);
        }
        // The thumbnail is the last part, with no bytes after it.
        EXPECT_EQ ((size_t) offset + (size_t) length, bytes.getSize());
        // 0xff 0xd8 is the marker that opens every JPEG stream.
        EXPECT_EQ ((uint8_t) bytes[(size_t) offset], 0xff);
        EXPECT_EQ ((uint8_t) bytes[(size_t) offset + 1], 0xd8);

        const auto thumbnail = container::readThumbnail (w.file);
        ASSERT_TRUE (thumbnail.isValid());
        EXPECT_EQ (thumbnail.getWidth(), 400);
        EXPECT_EQ (thumbnail.getHeight(), 400);
        EXPECT_FALSE (thumbnail.hasAlphaChannel());

        // Nothing is left beside the file.
        EXPECT_EQ (w.file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }
}

TEST (ContainerFileWriting, ReplacesALongerFileCompletely)
{
    Written w;
    ASSERT_TRUE (w.file.getParentDirectory().createDirectory());
    // Far longer than the new file. If the old one were written over in place without being
    // shortened, its size would stay at 5,000,000 and the check below would fail.
    juce::MemoryBlock junk (5'000'000, true);
    ASSERT_TRUE (w.file.replaceWithData (junk.getData(), junk.getSize()));

    ASSERT_TRUE (container::writeContainerFile (w.file, sampleSet(), nullptr));

    // A loose limit, since the exact size depends on how the JPEG encoder packs the thumbnail.
    EXPECT_LT (w.file.getSize(), 1'000'000);
    SxPropertySet read;
    juce::StringArray lines;
    EXPECT_TRUE (container::readPresetFile (w.file, read, lines));
    EXPECT_EQ (w.file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles, "*"), 1);
}

TEST (ContainerFileWriting, TheUsersFilesBesideTheTargetStay)
{
    // A ".tmp" or hidden file of the target's name is the user's, never a leftover.
    corvane::test::TempFolder folder;
    const auto target = folder.file ("holiday.zhp");
    // Names that a writer might well pick for its temporary file. Picking one of them would
    // overwrite or delete a file that belongs to the user.
    const juce::StringArray theirs { "holiday.tmp", ".holiday.tmp", ".holiday.zhp", "holiday.zhp.tmp" };
    for (const auto& name : theirs)
        ASSERT_TRUE (folder.file (name).replaceWithText ("the user's " + name));

    for (int round = 0; round < 2; ++round) // a first save, then one over it
        ASSERT_TRUE (container::writeContainerFile (target, sampleSet(), nullptr));

    for (const auto& name : theirs)
        EXPECT_EQ (folder.file (name).loadFileAsString(), "the user's " + name);

    juce::StringArray left;
    for (const auto& file : folder.get().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        left.add (file.getFileName());
    // The order in which a folder lists its files is not fixed, and StringArray compares in order.
    // The sorted list must be the four files above plus the target.
    left.sort (false);
    EXPECT_EQ (left, juce::StringArray ({ ".holiday.tmp", ".holiday.zhp", "holiday.tmp", "holiday.zhp", "holiday.zhp.tmp" }));
}

TEST (ContainerFileWriting, FailureLeavesTheTargetAsItWas)
{
    // Root ignores permissions, so the failures are made by what stands in the way.
    struct Case
    {
        const char* name;
        // Puts the obstacle into the folder and returns the target that cannot be written.
        std::function<juce::File (const juce::File& folder)> arrange;
    };

    // The long name has 252 letters plus ".pre", which makes 256, one more than the 255 that
    // common file systems allow. The other two cases put a folder where the file should go and a
    // file where the parent folder should be.
    const std::vector<Case> cases {
        { "a name longer than the file system takes",
          [] (const juce::File& folder)
          { return folder.getChildFile (juce::String::repeatedString ("n", 252) + ".pre"); } },
        { "target name taken by a folder",
          [] (const juce::File& folder)
          {
              const auto target = folder.getChildFile ("Foo.pre");
              // Creating a file also creates its missing parent folders, so Foo.pre itself becomes
              // a folder here. The file inside keeps it from being empty, and its presence is
              // checked by the listing afterwards.
              target.getChildFile ("inside").create();
              target.getChildFile ("inside").replaceWithText ("kept");
              return target;
          } },
        { "parent is a file",
          [] (const juce::File& folder)
          {
              folder.getChildFile ("plain").replaceWithText ("x");
              return folder.getChildFile ("plain/Foo.pre");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        corvane::test::TempFolder folder;
        const auto target = c.arrange (folder.get());
        const auto before = target.existsAsFile() ? target.loadFileAsString() : juce::String();
        // Lists the whole tree by full path, sorted so that two listings can be compared. It runs
        // before and after the failed write, and any difference is something left behind or lost.
        const auto everything = [&folder]
        {
            juce::StringArray paths;
            for (const auto& file : folder.get().findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
                paths.add (file.getFullPathName());
            paths.sort (false);
            return paths;
        };
        const auto filesBefore = everything();

        EXPECT_FALSE (container::writeContainerFile (target, sampleSet(), nullptr));

        EXPECT_EQ (target.existsAsFile() ? target.loadFileAsString() : juce::String(), before);
        EXPECT_EQ (everything(), filesBefore); // no temporary file left behind
    }
}

//==============================================================================
TEST (ContainerFileThumbnail, CoverRectangle)
{
    struct Case
    {
        int width, height;
        SxPixelRect expected;
    };

    // The larger of the two scales is used, so the square is covered and the rest hangs over
    // evenly. For 100 x 50 that is 8, not 4, giving 800 x 400 with left = (400 - 800) / 2 = -200.
    // Right and bottom name the last pixel, so right is -200 + 800 - 1 = 599. A width of 0 allows
    // no scale, and the picture's own size comes back, with right at -1.
    const Case cases[] = {
        { 800, 400, { -200.0f, 0.0f, 599.0f, 399.0f } },
        { 300, 600, { 0.0f, -200.0f, 399.0f, 599.0f } },
        { 400, 400, { 0.0f, 0.0f, 399.0f, 399.0f } },
        { 100, 50, { -200.0f, 0.0f, 599.0f, 399.0f } }, // small pictures are enlarged
        { 1, 1, { 0.0f, 0.0f, 399.0f, 399.0f } },
        { 0, 10, { 0.0f, 0.0f, -1.0f, 9.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto r = container::coverRect (c.width, c.height, { 0.0f, 0.0f, 399.0f, 399.0f });
        EXPECT_FLOAT_EQ (r.left, c.expected.left);
        EXPECT_FLOAT_EQ (r.top, c.expected.top);
        EXPECT_FLOAT_EQ (r.right, c.expected.right);
        EXPECT_FLOAT_EQ (r.bottom, c.expected.bottom);
    }
}

TEST (ContainerFileThumbnail, OpaqueWithTransparentAreasGrey)
{
    // Left half transparent, right half opaque red; 800 x 400 maps onto the square
    // with the middle 400 columns, so the split stays in the middle.
    auto render = solidPicture (800, 400, { 255, 220, 20, 10 });
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            render->getData()[y * 800 + x] = { 0, 0, 0, 0 };

    const auto thumbnail = container::makeThumbnail (render.get());
    ASSERT_NE (thumbnail, nullptr);
    ASSERT_EQ (thumbnail->getWidth(), 400);
    ASSERT_EQ (thumbnail->getHeight(), 400);

    const auto pixel = [&] (int x, int y)
    { return thumbnail->getData()[y * 400 + x]; };
    // The split falls at column 200 of the thumbnail. Fully transparent pixels become opaque mid
    // grey, although their stored colour is black.
    EXPECT_EQ (pixel (0, 0), SxRgbaPixel (255, 127, 127, 127));
    EXPECT_EQ (pixel (150, 399), SxRgbaPixel (255, 127, 127, 127));
    EXPECT_EQ (pixel (250, 0), SxRgbaPixel (255, 220, 20, 10));
    EXPECT_EQ (pixel (399, 399), SxRgbaPixel (255, 220, 20, 10));

    // No render: black, still opaque.
    const auto none = container::makeThumbnail (nullptr);
    EXPECT_EQ (none->getData()[0], SxRgbaPixel (255, 0, 0, 0));

    // Through the JPEG the grey and the colour survive closely.
    Written w;
    ASSERT_TRUE (container::writeContainerFile (w.file, sampleSet(), render.get()));
    const auto decoded = container::readThumbnail (w.file);
    ASSERT_TRUE (decoded.isValid());
    // Both points lie 150 pixels from the split at column 200, because JPEG blurs colours near a
    // sharp edge. The compression is lossy, hence the tolerances below.
    const auto grey = decoded.getPixelAt (50, 200), red = decoded.getPixelAt (350, 200);
    EXPECT_NEAR (grey.getRed(), 127, 3);
    EXPECT_NEAR (grey.getBlue(), 127, 3);
    EXPECT_NEAR (red.getRed(), 220, 6);
    EXPECT_NEAR (red.getGreen(), 20, 6);
    EXPECT_EQ (red.getAlpha(), 255);
}

//==============================================================================
TEST (ContainerFileReading, PresetFormsByFirstInt)
{
    auto set = sampleSet();
    const auto binary = set.writeToMemory();
    const auto xmlText = corvane::xmlFileText (*set.toXml());

    // A set cut after its second pair, and one cut inside the third key (which the
    // binary form keeps with an empty value).
    auto truncated = concat ({ textBytes ("VER3"), int32Bytes (0), int32Bytes (0), binary });
    // The binary form ends with "mode", a zero, "2" and a zero, so 4 + 1 + 2 = 7 bytes go. The
    // pair count at its start still says 3, and the reader has to stop at the end of the data.
    truncated.setSize (truncated.getSize() - std::strlen ("mode") - std::strlen ("2") - 2);
    auto cutInKey = truncated;
    // Two letters of the third key without a closing zero. The reader takes them as a whole key
    // "mo" with an empty value, so this form gives three pairs.
    cutInKey.append ("mo", 2);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int expectedPairs;
        juce::StringArray expectedLines;
    };

    // The offset 9999 and length 1 in the first case point nowhere useful, which shows that
    // reading the set does not depend on the thumbnail fields. In the last case the count is the
    // largest int32 while one pair follows, and just that pair is read. An unknown tag such as
    // "VER4" makes the file plain text, split at any of the three line endings.
    const std::vector<Case> cases {
        { "VER3", concat ({ textBytes ("VER3"), int32Bytes (9999), int32Bytes (1), binary }), 3, {} },
        { "VER2", concat ({ textBytes ("VER2"), binary }), 3, {} },
        { "bare XML", textBytes (xmlText), 3, {} },
        { "XML with a byte-order mark", concat ({ juce::MemoryBlock ("\xef\xbb\xbf", 3), textBytes (xmlText) }), 3, {} },
        { "truncated VER3 keeps complete pairs", truncated, 2, {} },
        { "VER3 cut inside a key", cutInKey, 3, {} },
        { "VER3 ending before the count", concat ({ textBytes ("VER3"), int32Bytes (12) }), 0, {} },
        { "empty XML set", textBytes ("<plist><dict/></plist>"), 0, {} },
        { "plain text", textBytes ("one\r\ntwo\rthree\nfour"), 0, { "one", "two", "three", "four" } },
        { "later version tag", textBytes ("VER4\nnewer form"), 0, { "VER4", "newer form" } },
        { "short file", textBytes ("VE"), 0, { "VE" } },
        { "empty file", {}, 0, {} },
        { "huge count", concat ({ textBytes ("VER2"), int32Bytes (0x7fffffff), juce::MemoryBlock ("k\0v\0", 4) }), 1, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        corvane::test::TempFolder folder;
        const auto file = folder.file ("x.pre");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()) || c.bytes.isEmpty());
        // replaceWithData deletes the file when there are no bytes, so the empty case needs this
        // to have a file at all. An existing file is left as it is.
        file.create();

        SxPropertySet read;
        // A leftover pair, which the reader has to remove even when it finds nothing to read.
        read.setString ("left over", "from before");
        juce::StringArray lines;
        // The result says whether any pair was read. An empty but well-formed set therefore gives
        // false, just as plain text does.
        EXPECT_EQ (container::readPresetFile (file, read, lines), c.expectedPairs > 0);
        EXPECT_EQ (read.getAllProperties().size(), c.expectedPairs);
        // The case's name steers the checks: with "cut" in it, the third pair is the broken key
        // and not the one from sampleSet. Keep this in mind when naming a new case.
        const bool cut = juce::String (c.name).contains ("cut");
        if (c.expectedPairs == 3 && ! cut)
            expectSamePairs (read, set);
        if (cut)
        {
            // An empty result instead of "missing" shows that the key is there and has no value.
            EXPECT_EQ (read.getValue ("mo", "missing"), juce::String());
        }
        // Only text that is not XML gives lines.
        EXPECT_EQ (lines, c.expectedLines) << lines.joinIntoString ("|");

        // The memory reader takes the same forms, but no text lines.
        SxPropertySet fromBlock;
        EXPECT_EQ (container::readPresetBlock (c.bytes.getData(), c.bytes.getSize(), fromBlock), c.expectedPairs > 0);
        EXPECT_EQ (fromBlock.getAllProperties().size(), c.expectedPairs);
    }

    SxPropertySet missing;
    juce::StringArray lines;
    EXPECT_FALSE (container::readPresetFile (juce::File ("/nonexistent/x.pre"), missing, lines));
}

TEST (ContainerFileReading, WrittenFileReadsBackByEveryReader)
{
    Written w;
    auto set = sampleSet();
    ASSERT_TRUE (container::writeContainerFile (w.file, set, nullptr));

    SxPropertySet preset;
    juce::StringArray lines;
    ASSERT_TRUE (container::readPresetFile (w.file, preset, lines));
    expectSamePairs (preset, set);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (w.file.loadFileAsData (bytes));
    SxPropertySet block;
    ASSERT_TRUE (container::readPresetBlock (bytes.getData(), bytes.getSize(), block));
    expectSamePairs (block, set);

    container::ProjectContents project;
    ASSERT_TRUE (container::readProjectFile (w.file, project));
    expectSamePairs (project.set, set);
    // A picture comes only with the old project form, not with a "VER3" file.
    EXPECT_EQ (project.oldFormPicture, nullptr);
}

TEST (ContainerFileReading, DamagedThumbnailOffsetsGiveNoPicture)
{
    Written w;
    ASSERT_TRUE (container::writeContainerFile (w.file, sampleSet(), nullptr));
    juce::MemoryBlock good;
    ASSERT_TRUE (w.file.loadFileAsData (good));
    const auto goodOffset = int32At (good, 4);

    struct Case
    {
        const char* name;
        int32_t offset;
        bool valid;
    };

    // The set starts at byte 12, so 4 and 11 are too low. An offset of 12 with the stored length
    // still lies inside the file, so a range check alone would let it through. The last byte is a
    // valid start, but the length then runs past the end.
    const Case cases[] = {
        { "stored offset", goodOffset, true },
        { "0x7FFFFFFF", 0x7fffffff, false },
        { "inside the header", 4, false },
        { "just before the set", 11, false },
        { "negative", -1, false },
        { "file size", (int32_t) good.getSize(), false },
        { "inside the set", 12, false },
        { "last byte", (int32_t) good.getSize() - 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto bytes = good;
        // Replaces only the offset at byte 4; the stored length stays correct.
        bytes.copyFrom (int32Bytes (c.offset).getData(), 4, 4);
        const auto file = w.folder.file ("damaged.pre");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_EQ (container::readThumbnail (file).isValid(), c.valid);
    }

    // Only "VER3" carries a thumbnail; a cut header gives none either.
    const auto ver2 = w.folder.file ("old.pre");
    const auto ver2Bytes = concat ({ textBytes ("VER2"), sampleSet().writeToMemory() });
    ASSERT_TRUE (ver2.replaceWithData (ver2Bytes.getData(), ver2Bytes.getSize()));
    EXPECT_FALSE (container::readThumbnail (ver2).isValid());
    const auto cut = w.folder.file ("cut.pre");
    // Six bytes end the file in the middle of the offset field. The size is given because the data
    // contains a zero byte.
    ASSERT_TRUE (cut.replaceWithData ("VER3\x10\x00", 6));
    EXPECT_FALSE (container::readThumbnail (cut).isValid());
    EXPECT_FALSE (container::readThumbnail (w.folder.file ("missing.pre")).isValid());
}

TEST (ContainerFileReading, OldProjectForm)
{
    auto set = sampleSet();
    const auto xml = corvane::xmlOneLineText (*set.toXml());
    const auto picture = solidPicture (7, 5, { 255, 1, 2, 3 });
    juce::MemoryOutputStream record;
    ASSERT_TRUE (picture->writeToStream (record));

    corvane::test::TempFolder folder;
    const auto file = folder.file ("old.zhp");
    // An ASSERT inside a lambda leaves only the lambda, so after a failed write the test itself
    // goes on.
    const auto write = [&] (std::initializer_list<juce::MemoryBlock> parts)
    {
        const auto bytes = concat (parts);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    };

    // The old form is four bytes that the reader skips, the XML text, one zero byte that ends it,
    // and the picture record.
    write ({ int32Bytes (1234), textBytes (xml), juce::MemoryBlock (1, true), record.getMemoryBlock() });
    container::ProjectContents contents;
    ASSERT_TRUE (container::readProjectFile (file, contents));
    expectSamePairs (contents.set, set);
    ASSERT_NE (contents.oldFormPicture, nullptr);
    EXPECT_TRUE (contents.oldFormPicture->equals (picture.get()));

    // A damaged picture record still gives the set; the caller decides.
    write ({ int32Bytes (1234), textBytes (xml), juce::MemoryBlock (1, true), juce::MemoryBlock ("IMAG\xff\xff\xff\x7f", 8) });
    // The same `contents` is used again, so the picture from the read before must be cleared and
    // not kept.
    ASSERT_TRUE (container::readProjectFile (file, contents));
    EXPECT_EQ (contents.oldFormPicture, nullptr);

    // A bare XML file loses its first four bytes and does not parse; broken XML neither.
    for (const auto& text : { corvane::xmlFileText (*set.toXml()), juce::String ("abcd<plist><dict><key>a</key>") })
    {
        // In the second text "abcd" fills the four skipped bytes. The reader then sees the XML
        // from its start and fails on the missing end tags.
        write ({ textBytes (text) });
        EXPECT_FALSE (container::readProjectFile (file, contents));
        // The set from the last good read must be gone after a failure.
        EXPECT_EQ (contents.set.getAllProperties().size(), 0);
    }

    EXPECT_FALSE (container::readProjectFile (folder.file ("missing.zhp"), contents));
}
