#include "app/PictureSaving.h"
#include "framework_changes/ImageFormats.h"
#include "image/ExifReader.h"
#include "image/PictureLoading.h"
#include "support/ImageFixtures.h"
#include "support/ResourceLimits.h"
#include "support/SpecialFiles.h"
#include "support/StandardError.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cerrno>
#include <climits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane;
using corvane::test::TempFolder;

namespace
{
// Opaque red, half-transparent green and a fully transparent pixel in the first row.
Retained<SxImageRgbaBytes> makeRender (int width = 64, int height = 48)
{
    Retained<SxImageRgbaBytes> picture (SxImageRgbaBytes::create (width, height));
    picture->fill (SxRgbaPixel (255, 200, 0, 0));
    picture->setPixel (SxRgbaPixel (128, 0, 255, 0), 1, 0);
    picture->setPixel (SxRgbaPixel (0, 0, 0, 0), 2, 0);
    return picture;
}

// The payload of the first chunk of the given type in a PNG file.
juce::MemoryBlock pngChunk (const juce::File& file, const char* type)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    const auto* bytes = static_cast<const std::uint8_t*> (data.getData());
    auto be32 = [bytes] (size_t at)
    { return (std::uint32_t) bytes[at] << 24 | (std::uint32_t) bytes[at + 1] << 16 | (std::uint32_t) bytes[at + 2] << 8 | bytes[at + 3]; };

    for (size_t at = 8; at + 8 <= data.getSize();)
    {
        const auto length = be32 (at);
        if (std::memcmp (bytes + at + 4, type, 4) == 0)
            return juce::MemoryBlock (bytes + at + 8, length);
        at += 12 + length;
    }
    return {};
}

std::uint32_t be32 (const juce::MemoryBlock& block, size_t at)
{
    const auto* b = static_cast<const std::uint8_t*> (block.getData()) + at;
    return (std::uint32_t) b[0] << 24 | (std::uint32_t) b[1] << 16 | (std::uint32_t) b[2] << 8 | b[3];
}

juce::NamedValueSet exifMarkers (int orientation)
{
    test::ExifBuilder exif;
    exif.shortValue (0, 0x0112, (std::uint16_t) orientation);
    juce::NamedValueSet properties;
    properties.set ("markerCount", 2);
    properties.set ("Marker0", 0xe1);
    properties.set ("MarkerData0", exif.payload().toBase64Encoding());
    properties.set ("Marker1", 0xfe);
    properties.set ("MarkerData1", juce::MemoryBlock ("kept comment", 12).toBase64Encoding());
    return properties;
}

// A file that exists beside the target must stay exactly as it was.
struct OldFile
{
    explicit OldFile (const juce::File& f) : file (f) { file.replaceWithText ("the old picture"); }
    bool intact() const { return file.loadFileAsString() == "the old picture"; }
    juce::File file;
};
} // namespace

TEST (PictureSaving, TypeByTheEndOfThePath)
{
    const std::pair<const char*, PictureFileType> cases[] = {
        { "/a/b.png", PictureFileType::png },
        { "/a/b.PNG", PictureFileType::png },
        { "/a/bpng", PictureFileType::png },
        { "/a/b.tif", PictureFileType::tiff },
        { "/a/b.TIFF", PictureFileType::tiff },
        { "/a/b.jpg", PictureFileType::jpeg },
        { "/a/b.Jpeg", PictureFileType::jpeg },
        { "/a/b.bmp", PictureFileType::unsupported },
        { "/a/b.png.txt", PictureFileType::unsupported },
        { "/a/b", PictureFileType::unsupported },
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ (getPictureFileType (path), type) << path;
}

TEST (PictureSaving, NumbersOnlyBeforeTheTrailingExtension)
{
    TempFolder folder;
    const auto inner = folder.file ("a.png.d");
    inner.createDirectory();

    EXPECT_EQ (numberedOutputFile (inner.getChildFile ("out.png")), inner.getChildFile ("out.png"));

    inner.getChildFile ("out.png").create();
    EXPECT_EQ (numberedOutputFile (inner.getChildFile ("out.png")), inner.getChildFile ("out (1).png"));

    inner.getChildFile ("out (1).png").create();
    inner.getChildFile ("out (2).png").createDirectory(); // a folder of that name is taken too
    EXPECT_EQ (numberedOutputFile (inner.getChildFile ("out.png")), inner.getChildFile ("out (3).png"));

    folder.file ("x.png.png").create();
    EXPECT_EQ (numberedOutputFile (folder.file ("x.png.png")), folder.file ("x.png (1).png"));

    folder.file ("noext").create();
    EXPECT_EQ (numberedOutputFile (folder.file ("noext")), folder.file ("noext (1)"));

    // A name given without extension is numbered as given, then takes the added one: a
    // file or a folder at the name as given takes it, and so does one at the final name.
    struct Case
    {
        const char* given;
        std::initializer_list<const char*> taken;
        const char *written, *told; // told: the taken name the batch says
    };
    const Case cases[] = {
        { "free", {}, "free.png", "free.png" },
        { "afile", { "afile" }, "afile (1).png", "afile" },
        { "afolder", { "afolder/" }, "afolder (1).png", "afolder" },
        { "final", { "final.png" }, "final (1).png", "final.png" },
        { "both", { "both", "both (1).png", "both (2)" }, "both (3).png", "both" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.given);
        for (const juce::String name : c.taken)
            ASSERT_TRUE (name.endsWithChar ('/') ? folder.file (name.dropLastCharacters (1)).createDirectory().wasOk() : folder.file (name).create().wasOk());
        const auto target = folder.file (juce::String (c.given) + ".png");
        EXPECT_EQ (numberedOutputFile (target, ".png"), folder.file (c.written));
        EXPECT_EQ (takenOutputName (target, ".png"), folder.file (c.told));
    }
}

TEST (PictureSaving, ANewFileNeverReplacesAnother)
{
    TempFolder folder;
    const auto target = folder.file ("out.png");
    const OldFile taken (target);
    folder.file ("out (1).png").createDirectory();

    for (const char* expected : { "out (2).png", "out (3).png" })
    {
        auto render = makeRender();
        juce::File written;
        ASSERT_EQ (writeNewPictureFile (*render, target, {}, 72.0f, 72.0f, written), PictureWriteResult::written);
        EXPECT_EQ (written, folder.file (expected));
        EXPECT_EQ (loadImage (written).getWidth(), 64);
    }

    EXPECT_TRUE (taken.intact());
    EXPECT_TRUE (folder.file ("out (1).png").isDirectory());
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 3) << "no temporary file left";

    // A free name is used as it is; an unknown ending writes nothing.
    auto render = makeRender();
    juce::File written;
    ASSERT_EQ (writeNewPictureFile (*render, folder.file ("new.png"), {}, 72.0f, 72.0f, written), PictureWriteResult::written);
    EXPECT_EQ (written, folder.file ("new.png"));
    EXPECT_EQ (writeNewPictureFile (*render, folder.file ("new.bmp"), {}, 72.0f, 72.0f, written), PictureWriteResult::unsupportedType);
    EXPECT_FALSE (folder.file ("new.bmp").exists());

    // A folder at a name given without extension: the name is numbered, then extended.
    ASSERT_TRUE (folder.file ("out").createDirectory());
    auto numbered = makeRender();
    ASSERT_EQ (writeNewPictureFile (*numbered, folder.file ("out.png"), {}, 72.0f, 72.0f, written, nullptr, ".png"), PictureWriteResult::written);
    EXPECT_EQ (written, folder.file ("out (4).png")) << "\"out (1).png\" to \"out (3).png\" are taken";
    EXPECT_EQ (loadImage (written).getWidth(), 64);

    // A link that leads nowhere holds its name all the same, and stays as it was.
    const auto linked = folder.file ("linked");
    ASSERT_TRUE (linked.createDirectory());
    ASSERT_EQ (::symlink ("nowhere.png", linked.getChildFile ("out.png").getFullPathName().toRawUTF8()), 0);
    auto another = makeRender();
    ASSERT_EQ (writeNewPictureFile (*another, linked.getChildFile ("out.png"), {}, 72.0f, 72.0f, written), PictureWriteResult::written);
    EXPECT_EQ (written, linked.getChildFile ("out (1).png"));
    EXPECT_EQ (loadImage (written).getWidth(), 64);
    EXPECT_EQ (linked.getChildFile ("out.png").getNativeLinkedTarget(), "nowhere.png");
    EXPECT_EQ (test::namesIn (linked), juce::StringArray ({ "out (1).png", "out.png" }));
}

TEST (PictureSaving, JpegIsFlattenedKeepsItsSegmentsAndResolution)
{
    TempFolder folder;
    const auto file = folder.file ("out.jpg");
    auto render = makeRender();

    ASSERT_EQ (writePictureFile (*render, file, exifMarkers (1), 300.0f, 300.0f), PictureWriteResult::written);

    const auto image = loadImage (file);
    ASSERT_TRUE (image.isValid());
    EXPECT_FALSE (image.hasAlphaChannel());
    EXPECT_EQ ((int) image.getProperties()->getWithDefault ("resX", 0), 300);
    EXPECT_EQ ((int) image.getProperties()->getWithDefault ("resY", 0), 300);
    // The transparent pixel lies on white now.
    EXPECT_GT (image.getPixelAt (2, 0).getBrightness(), 0.95f);

    ExifReader reader;
    ASSERT_TRUE (reader.readJpegFile (file, ExifReader::metadataOnly));
    EXPECT_EQ (reader.getInfo().orientation, 1);

    bool commentKept = false;
    const int count = image.getProperties()->getWithDefault ("markerCount", 0);
    for (int k = 0; k < count; ++k)
        if ((int) image.getProperties()->getWithDefault ("Marker" + juce::String (k), 0) == 0xfe)
            commentKept = true;
    EXPECT_TRUE (commentKept);

    // Without kept properties the density is the resolution given, never 0.
    auto second = makeRender();
    ASSERT_EQ (writePictureFile (*second, folder.file ("plain.jpeg"), {}, 72.0f, 72.0f), PictureWriteResult::written);
    EXPECT_EQ ((int) loadImage (folder.file ("plain.jpeg")).getProperties()->getWithDefault ("resX", 0), 72);
}

TEST (PictureSaving, PngKeepsAlphaAndWritesPhys)
{
    TempFolder folder;
    const auto file = folder.file ("out.png");
    auto render = makeRender();

    ASSERT_EQ (writePictureFile (*render, file, {}, 72.0f, 150.0f), PictureWriteResult::written);

    const auto phys = pngChunk (file, "pHYs");
    ASSERT_EQ (phys.getSize(), 9u);
    EXPECT_EQ (be32 (phys, 0), 2834u);
    EXPECT_EQ (be32 (phys, 4), 5905u);
    EXPECT_EQ (static_cast<const std::uint8_t*> (phys.getData())[8], 1);

    Retained<SxImageRgbaBytes> back (loadImageFile (file));
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getPixel (0, 0), SxRgbaPixel (255, 200, 0, 0));
    EXPECT_EQ (back->getPixel (1, 0).a, 128);
    EXPECT_EQ (back->getPixel (2, 0).a, 0);
}

TEST (PictureSaving, TiffIsUncompressedRgbaWithUnassociatedAlpha)
{
    TempFolder folder;
    const auto file = folder.file ("out.tif");
    auto render = makeRender (30, 20);

    ASSERT_EQ (writePictureFile (*render, file, exifMarkers (6), 240.0f, 96.0f), PictureWriteResult::written);

    TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "r");
    ASSERT_NE (tif, nullptr);
    uint32_t width = 0, height = 0;
    uint16_t samples = 0, bits = 0, compression = 0, photometric = 0, extraCount = 0;
    uint16_t* extra = nullptr;
    float xres = 0, yres = 0;
    TIFFGetField (tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField (tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField (tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField (tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField (tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField (tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField (tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    TIFFGetField (tif, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField (tif, TIFFTAG_YRESOLUTION, &yres);

    const std::vector<uint16_t> extraSamples (extra, extra + extraCount);

    // The first row as stored: R, G, B, A, top row first.
    std::vector<uint8_t> row ((size_t) TIFFScanlineSize (tif));
    ASSERT_EQ (TIFFReadScanline (tif, row.data(), 0, 0), 1);
    TIFFClose (tif);

    EXPECT_EQ (width, 30u);
    EXPECT_EQ (height, 20u);
    EXPECT_EQ (samples, 4);
    EXPECT_EQ (bits, 8);
    EXPECT_EQ (compression, COMPRESSION_NONE);
    EXPECT_EQ (photometric, PHOTOMETRIC_RGB);
    EXPECT_EQ (extraSamples, std::vector<uint16_t> { EXTRASAMPLE_UNASSALPHA });
    EXPECT_EQ (xres, 240.0f);
    EXPECT_EQ (yres, 96.0f);
    EXPECT_EQ (std::vector<uint8_t> (row.begin(), row.begin() + 8), (std::vector<uint8_t> { 200, 0, 0, 255, 0, 255, 0, 128 }));
}

TEST (PictureSaving, AFailedWriteKeepsTheOldFileAndReportsIt)
{
    TempFolder folder;
    const OldFile oldPng (folder.file ("full.png"));
    const OldFile oldTiff (folder.file ("full.tif"));
    const OldFile oldJpeg (folder.file ("full.jpg"));

    {
        const test::ScopedFileSizeLimit diskFull (4096);
        for (const auto* old : { &oldPng, &oldTiff, &oldJpeg })
        {
            // Noise, so no format compresses it below the limit.
            auto render = makeRender (800, 600);
            juce::Random random (7);
            for (int y = 0; y < render->getHeight(); ++y)
                for (int x = 0; x < render->getWidth(); ++x)
                    render->setPixel (SxRgbaPixel::fromWord ((std::uint32_t) random.nextInt() | 0xffu), x, y);
            // The reason reaches the message, from libtiff's own writes too, and nothing
            // but that message says it: no writer's own lines on standard error.
            int error = 0;
            auto result = PictureWriteResult::written;
            const auto said = test::standardErrorOf ([&]
                                                     { result = writePictureFile (*render, old->file, {}, 72.0f, 72.0f, &error); });
            EXPECT_EQ (result, PictureWriteResult::failed) << old->file.getFileName();
            EXPECT_EQ (error, EFBIG) << old->file.getFileName();
            EXPECT_EQ (said, "") << old->file.getFileName();
            EXPECT_TRUE (old->intact()) << old->file.getFileName();
        }
    }

    // Nothing half written is left behind.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles), 3);
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 3);

    // An unknown ending writes nothing at all.
    auto render = makeRender();
    EXPECT_EQ (writePictureFile (*render, folder.file ("out.bmp"), {}, 72.0f, 72.0f), PictureWriteResult::unsupportedType);
    EXPECT_FALSE (folder.file ("out.bmp").exists());
}

// The framework's file stream let a last write cut short pass: a file that would end a
// byte past the limit must fail as one far past it does, in every format and for both
// writers, leaving nothing beside the old file.
TEST (PictureSaving, AWriteCutShortAtItsEndFails)
{
    TempFolder folder;
    for (const char* name : { "out.png", "out.jpg", "out.tif" })
    {
        SCOPED_TRACE (name);
        const auto measured = folder.file (juce::String ("measured-") + name);
        {
            auto render = makeRender();
            ASSERT_EQ (writePictureFile (*render, measured, {}, 72.0f, 72.0f), PictureWriteResult::written);
        }
        const auto size = measured.getSize();
        ASSERT_TRUE (measured.deleteFile());

        const OldFile old (folder.file (name));
        const auto names = test::namesIn (folder.get());
        EXPECT_EQ (test::runWithFileSizeLimit ((rlim_t) size - 1, [&]
                                               {
            auto render = makeRender();
            int error = 0;
            if (writePictureFile (*render, old.file, {}, 72.0f, 72.0f, &error) != PictureWriteResult::failed)
                return 1;
            if (error != EFBIG)
                return 3;
            auto again = makeRender();
            juce::File written;
            if (writeNewPictureFile (*again, old.file, {}, 72.0f, 72.0f, written, &error) != PictureWriteResult::failed)
                return 2;
            return error == EFBIG ? 0 : 4; }),
                   0)
            << "1: replaced, 2: written as a new file, 3 and 4: another reason";
        EXPECT_TRUE (old.intact());
        EXPECT_EQ (test::namesIn (folder.get()), names);
    }

    // The probe before a batch's render leaves nothing either.
    const auto names = test::namesIn (folder.get());
    juce::File name;
    EXPECT_TRUE (canCreateNewFile (folder.file ("next.png"), name));
    EXPECT_EQ (test::namesIn (folder.get()), names);
    int error = 0;
    EXPECT_FALSE (canCreateNewFile (folder.file ("missing/next.png"), name, &error));
    EXPECT_EQ (error, ENOENT);
}

// A batch's output is checked before anything is read for it, where its write will go: the
// name it will take (numbered when taken, by whatever stands there, never through a link
// there), in that name's own folder, within the file system's bounds on a name and a path;
// a path that only a folder can be is refused. Tried as a user whom folder permissions bind.
TEST (PictureSaving, ANewPictureIsCheckedWhereItsWriteWillGo)
{
    TempFolder folder;
    const auto path = [&] (const juce::String& name)
    { return folder.file (name).getFullPathName(); };
    ASSERT_EQ (::chmod (path ({}).toRawUTF8(), 0755), 0);
    for (const char* name : { "w", "ro" })
        ASSERT_TRUE (folder.file (name).createDirectory());
    ASSERT_EQ (::chmod (path ("w").toRawUTF8(), 0777), 0);

    const auto long251 = juce::String::repeatedString ("x", 251);
    ASSERT_EQ (::symlink ("../missing/x.jpg", path ("w/dangling.jpg").toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("../ro/x.jpg", path ("w/intoReadOnly.jpg").toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("../w/y.jpg", path ("ro/intoWritable.jpg").toRawUTF8()), 0);
    ASSERT_TRUE (folder.file ("w/" + long251 + ".jpg").create());
    ASSERT_EQ (::chmod (path ("ro").toRawUTF8(), 0555), 0);

    // Folders nested so deep that a name in the last reaches PATH_MAX (with its NUL) or
    // ends just short of it.
    juce::String deep = "w";
    while (path (deep).getNumBytesAsUTF8() < PATH_MAX - 200)
    {
        deep << "/" << juce::String::repeatedString ("d", 120);
        ASSERT_EQ (::mkdir (path (deep).toRawUTF8(), 0777), 0);
        ASSERT_EQ (::chmod (path (deep).toRawUTF8(), 0777), 0);
    }
    const auto reaching = [&] (size_t bytes)
    { return deep + "/" + juce::String::repeatedString ("p", (int) (bytes - path (deep).getNumBytesAsUTF8() - 1 - 4)) + ".jpg"; };

    using Result = NewPictureCheck::Result;
    struct Case
    {
        juce::String what;
        juce::String path, name; // name: the one the write would take, "" for none
        Result result;
        int error;
    };
    std::vector<Case> cases {
        { "a free name", "w/free.jpg", "w/free.jpg", Result::writable, 0 },
        { "a free name without extension", "w/free", "w/free.jpg", Result::writable, 0 },
        { "a free name in a read-only folder", "ro/free.jpg", "ro/free.jpg", Result::cannotCreate, EACCES },
        { "a dangling link whose target's folder is missing", "w/dangling.jpg", "w/dangling (1).jpg", Result::writable, 0 },
        { "a link into a read-only folder", "w/intoReadOnly.jpg", "w/intoReadOnly (1).jpg", Result::writable, 0 },
        { "a read-only folder's link into a writable one", "ro/intoWritable.jpg", "ro/intoWritable (1).jpg", Result::cannotCreate, EACCES },
        { "a name of 255 bytes", "w/" + juce::String::repeatedString ("y", 251) + ".jpg", "w/" + juce::String::repeatedString ("y", 251) + ".jpg", Result::writable, 0 },
        { "a name of 256 bytes", "w/" + juce::String::repeatedString ("y", 252) + ".jpg", "w/" + juce::String::repeatedString ("y", 252) + ".jpg", Result::cannotCreate, ENAMETOOLONG },
        { "a taken name of 255 bytes, numbered past the bound", "w/" + long251 + ".jpg", "w/" + long251 + " (1).jpg", Result::cannotCreate, ENAMETOOLONG },
        { "a missing folder", "missing/out.jpg", "missing/out.jpg", Result::cannotCreate, ENOTDIR },
        { "a path one byte short of PATH_MAX", reaching (PATH_MAX - 1), reaching (PATH_MAX - 1), Result::writable, 0 },
        { "a path reaching PATH_MAX", reaching (PATH_MAX), reaching (PATH_MAX), Result::cannotCreate, ENAMETOOLONG },
        // A folder holds its name as a file does: the name is numbered, then extended.
        { "a folder", "w/sub", "w/sub (1).jpg", Result::writable, 0 },
        { "a folder with an extension", "w/other.jpg", "w/other (1).jpg", Result::writable, 0 },
        // Only a folder can be these.
        { "a folder with a slash", "w/", "", Result::namesFolder, 0 },
        { "a folder that is not there", "w/new/", "", Result::namesFolder, 0 },
        { "the working folder", ".", "", Result::namesFolder, 0 },
        { "the folder above", "..", "", Result::namesFolder, 0 },
        { "a folder's own entry", "w/.", "", Result::namesFolder, 0 },
        { "a missing folder's own entry", "missing/.", "", Result::namesFolder, 0 },
        { "the folder above a missing one", "missing/..", "", Result::namesFolder, 0 },
        { "another type", "w/out.bmp", "", Result::unsupportedType, 0 },
    };
    ASSERT_TRUE (folder.file ("w/sub").createDirectory());
    ASSERT_TRUE (folder.file ("w/other.jpg").createDirectory());

    // Whatever stands at the name, it only takes the name; in the way of the folder,
    // anything but a folder leaves none to write in.
    for (const auto& kind : test::everyFileKind())
    {
        const auto name = juce::String ("w/") + kind.what;
        if (! test::makeFileKind (kind, folder.file (name)) || ! test::makeFileKind (kind, folder.file (name + ".jpg")))
            continue;
        cases.push_back ({ kind.what + juce::String (" at the name"), name + ".jpg", name + " (1).jpg", Result::writable, 0 });
        cases.push_back ({ kind.what + juce::String (" at the name without extension"), name, name + " (1).jpg", Result::writable, 0 });
        cases.push_back ({ kind.what + juce::String (" as the folder"), name + "/out.jpg", name + "/out.jpg", kind.isFolder() ? Result::writable : Result::cannotCreate, kind.isFolder() ? 0 : ENOTDIR });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto names = test::namesIn (folder.file ("w"));
        // 0 when the check gave what the case says; else which part it got wrong.
        const int outcome = test::runUnprivileged ([&]
                                                   {
            const auto check = checkNewPicturePath (c.path, folder.get(), ".jpg");
            if (check.result != c.result)
                return 1 + (int) check.result;
            if (c.name.isNotEmpty() && check.name != folder.file (c.name))
                return 10;
            return check.errorNumber == c.error ? 0 : 11; });
        EXPECT_EQ (outcome, 0) << "1 + the result it gave, 10: another name, 11: another reason, 125: no other user";
        EXPECT_EQ (test::namesIn (folder.file ("w")), names) << "the probe left nothing";
    }

    ::chmod (path ("ro").toRawUTF8(), 0755);
}

// A saved picture replaces only a regular file: a pipe, a socket or a block device at the
// chosen name is left as it is and the write says why, a character device takes the bytes
// as it stands (but a TIFF's, which are written out of order).
TEST (PictureSaving, APictureReplacesOnlyARegularFile)
{
    TempFolder folder;
    const auto pipe = folder.file ("pipe");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto device = test::makeNullDevice (folder.get());
    std::vector<juce::File> refused { pipe };
    if (test::makeSocket (folder.file ("socket")))
        refused.push_back (folder.file ("socket"));
    if (const auto block = test::makeBlockDevice (folder.get()); block != juce::File())
        refused.push_back (block);
    else
        std::cout << "skipped: a block device (making a device node needs root)\n";

    for (const char* extension : { ".png", ".jpg", ".tif" })
    {
        SCOPED_TRACE (extension);
        for (const auto& standing : refused)
        {
            SCOPED_TRACE (standing.getFileName());
            const auto link = folder.file (standing.getFileName() + extension);
            ASSERT_EQ (::symlink (standing.getFileName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

            const auto kind = test::kindAt (standing);
            auto render = makeRender();
            int error = 0;
            EXPECT_EQ (writePictureFile (*render, link, {}, 72.0f, 72.0f, &error), PictureWriteResult::failed);
            EXPECT_EQ (error, ENXIO);
            EXPECT_EQ (test::kindAt (standing), kind);
        }

        if (device == juce::File())
        {
            std::cout << "skipped: a device (no device node of its own can be made here)\n";
            continue;
        }
        const auto intoDevice = folder.file (juce::String ("device") + extension);
        ASSERT_EQ (::symlink (device.getFullPathName().toRawUTF8(), intoDevice.getFullPathName().toRawUTF8()), 0);
        auto again = makeRender();
        const bool tiff = juce::String (extension) == ".tif";
        int error = 0;
        EXPECT_EQ (writePictureFile (*again, intoDevice, {}, 72.0f, 72.0f, &error), tiff ? PictureWriteResult::failed : PictureWriteResult::written);
        EXPECT_EQ (error, tiff ? ENXIO : 0);
        EXPECT_EQ (test::kindAt (device), (mode_t) S_IFCHR);
    }
}

TEST (PictureSaving, ReadOnlyFolderKeepsTheOldFile)
{
    TempFolder folder;
    const OldFile old (folder.file ("kept.png"));
    const auto path = folder.get().getFullPathName();
    ::chmod (path.toRawUTF8(), 0555);
    auto render = makeRender();

    // Tried by an unprivileged process: folder permissions do not bind root.
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        if (::geteuid() == 0 && (::setgid (65534) != 0 || ::setuid (65534) != 0))
            ::_exit (9);
        int error = 0;
        if (writePictureFile (*render, old.file, {}, 72.0f, 72.0f, &error) != PictureWriteResult::failed)
            ::_exit (1);
        ::_exit (error == EACCES ? 0 : 2);
    }

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ::chmod (path.toRawUTF8(), 0700);

    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "1: reported success, 2: another reason, 9: could not change user";
    EXPECT_TRUE (old.intact());
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 1);
}
