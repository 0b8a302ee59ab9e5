#include "AppTestSupport.h"

#include "image/ExifReader.h"
#include "platform/PlatformFolders.h"
#include "support/ChildProcess.h"
#include "support/ImageFixtures.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

using corvane::test::ChildProcess;

namespace
{
// A JPEG of 400 x 300 whose EXIF block says it must be turned a quarter clockwise.
juce::File writeTurnedJpeg (const juce::File& file)
{
    corvane::test::ExifBuilder exif;
    exif.shortValue (0, 0x0112, 6);
    juce::NamedValueSet properties;
    properties.set ("markerCount", 1);
    properties.set ("Marker0", 0xe1);
    properties.set ("MarkerData0", exif.payload().toBase64Encoding());
    return corvane::test::writePicture (file, 400, 300, properties);
}

// An 8 x 8 TIFF whose resolution is given per centimetre.
juce::File writeTiffPerCentimetre (const juce::File& file, float perCentimetre)
{
    TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
    EXPECT_NE (tif, nullptr);
    if (tif == nullptr)
        return file;
    TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, 8u);
    TIFFSetField (tif, TIFFTAG_IMAGELENGTH, 8u);
    TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, (uint16_t) 8);
    TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, (uint16_t) 3);
    TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField (tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField (tif, TIFFTAG_XRESOLUTION, perCentimetre);
    TIFFSetField (tif, TIFFTAG_YRESOLUTION, perCentimetre);
    TIFFSetField (tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    std::vector<uint8_t> row (8 * 3, 90);
    for (uint32_t y = 0; y < 8; ++y)
        TIFFWriteScanline (tif, row.data(), y, 0);
    TIFFClose (tif);
    return file;
}

// A JPEG whose only resolution is its JFIF density, given per centimetre.
juce::File writeJpegPerCentimetre (const juce::File& file, uint16_t perCentimetre)
{
    auto bytes = corvane::test::encodeJpeg (corvane::test::makeQuadrants (16, 16));
    auto* p = static_cast<uint8_t*> (bytes.getData());
    EXPECT_EQ (std::memcmp (p + 6, "JFIF", 5), 0);
    p[13] = 2;
    p[14] = p[16] = (uint8_t) (perCentimetre >> 8);
    p[15] = p[17] = (uint8_t) perCentimetre;
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

struct BatchRun
{
    int exitCode = -1;
    juce::String stderrText;
};

BatchRun runBatch (const corvane::test::TempHome& home, const juce::String& pair)
{
    ChildProcess child ({ CORVANE_APP_PATH, "-r", pair }, home.getHome());
    BatchRun run;
    if (! child.waitForExit (30000))
    {
        child.sendSignal (SIGKILL);
        child.waitForExit (5000);
        run.stderrText = "the batch kept running";
        return run;
    }
    run.exitCode = child.getExitCode();
    run.stderrText = child.getStderr();
    return run;
}
} // namespace

TEST (BatchProgram, WritesTheTurnedPictureAndNumbersLaterRuns)
{
    corvane::test::TempHome home;
    const auto folder = home.getHome().getChildFile ("a.png.d");
    folder.createDirectory();
    const auto input = writeTurnedJpeg (home.getHome().getChildFile ("in.jpg"));
    const auto output = folder.getChildFile ("out.png");
    const auto pair = input.getFullPathName() + "," + output.getFullPathName();

    auto run = runBatch (home, pair);
    ASSERT_EQ (run.exitCode, 0) << run.stderrText;
    auto written = corvane::loadImage (output);
    ASSERT_TRUE (written.isValid());
    EXPECT_EQ (written.getWidth(), 300);
    EXPECT_EQ (written.getHeight(), 400);

    run = runBatch (home, pair);
    ASSERT_EQ (run.exitCode, 0) << run.stderrText;
    EXPECT_TRUE (folder.getChildFile ("out (1).png").existsAsFile());

    folder.getChildFile ("out (2).png").create();
    run = runBatch (home, pair);
    ASSERT_EQ (run.exitCode, 0) << run.stderrText;
    EXPECT_TRUE (folder.getChildFile ("out (3).png").existsAsFile());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 4);
}

TEST (BatchProgram, JpegAndTiffTargets)
{
    corvane::test::TempHome home;
    const auto input = writeTurnedJpeg (home.getHome().getChildFile ("in.jpg"));

    const auto jpeg = home.getHome().getChildFile ("out.jpg");
    auto run = runBatch (home, input.getFullPathName() + "," + jpeg.getFullPathName());
    ASSERT_EQ (run.exitCode, 0) << run.stderrText;

    const auto image = corvane::loadImage (jpeg);
    ASSERT_TRUE (image.isValid());
    EXPECT_FALSE (image.hasAlphaChannel());
    EXPECT_EQ (image.getWidth(), 300);
    EXPECT_EQ ((int) image.getProperties()->getWithDefault ("resX", 0), 72);
    corvane::ExifReader reader;
    ASSERT_TRUE (reader.readJpegFile (jpeg, corvane::ExifReader::metadataOnly));
    EXPECT_EQ (reader.getInfo().orientation, 1);

    const auto tiff = home.getHome().getChildFile ("out.tif");
    run = runBatch (home, input.getFullPathName() + "," + tiff.getFullPathName());
    ASSERT_EQ (run.exitCode, 0) << run.stderrText;

    TIFF* tif = TIFFOpen (tiff.getFullPathName().toRawUTF8(), "r");
    ASSERT_NE (tif, nullptr);
    uint16_t samples = 0, bits = 0, compression = 0, extraCount = 0;
    uint16_t* extra = nullptr;
    uint32_t width = 0;
    TIFFGetField (tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField (tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField (tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField (tif, TIFFTAG_IMAGEWIDTH, &width);
    const bool hasExtra = TIFFGetField (tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) == 1;
    const uint16_t firstExtra = hasExtra && extraCount > 0 ? extra[0] : 0;
    TIFFClose (tif);

    EXPECT_EQ (samples, 4);
    EXPECT_EQ (bits, 8);
    EXPECT_EQ (compression, COMPRESSION_NONE);
    EXPECT_EQ (width, 300u);
    EXPECT_EQ (firstExtra, EXTRASAMPLE_UNASSALPHA);
}

TEST (BatchProgram, ResolutionsGivenPerCentimetreComeOutInDotsPerInch)
{
    corvane::test::TempHome home;
    const auto folder = home.getHome();
    const std::pair<juce::File, int> cases[] = {
        { writeTiffPerCentimetre (folder.getChildFile ("cm.tif"), 28.35f), 72 },
        { writeJpegPerCentimetre (folder.getChildFile ("cm.jpg"), 118), 300 },
    };

    for (const auto& [input, dpi] : cases)
    {
        const auto output = folder.getChildFile (input.getFileName() + ".jpg");
        const auto run = runBatch (home, input.getFullPathName() + "," + output.getFullPathName());
        ASSERT_EQ (run.exitCode, 0) << run.stderrText;

        const auto image = corvane::loadImage (output);
        ASSERT_TRUE (image.isValid()) << input.getFileName();
        EXPECT_EQ ((int) image.getProperties()->getWithDefault ("resX", 0), dpi) << input.getFileName();
        EXPECT_EQ ((int) image.getProperties()->getWithDefault ("resY", 0), dpi) << input.getFileName();
    }
}

TEST (BatchProgram, FailuresExitNonZeroWithAMessageAndWriteNothing)
{
    corvane::test::TempHome home;
    const auto folder = home.getHome();
    const auto input = writeTurnedJpeg (folder.getChildFile ("in.jpg"));
    folder.getChildFile ("broken.jpg").replaceWithText ("no picture here");

    // A JPEG that ends in the middle of its picture data.
    {
        juce::MemoryBlock whole;
        ASSERT_TRUE (input.loadFileAsData (whole));
        folder.getChildFile ("cut.jpg").replaceWithData (whole.getData(), whole.getSize() * 2 / 3);
    }

    struct Case
    {
        juce::String in, out, says;
    };
    const Case cases[] = {
        { folder.getChildFile ("broken.jpg").getFullPathName(), folder.getChildFile ("a.png").getFullPathName(), {} },
        { input.getFullPathName(), folder.getChildFile ("b.bmp").getFullPathName(), {} },
        { input.getFullPathName(), folder.getChildFile ("missing-folder/c.png").getFullPathName(), {} },
        { folder.getChildFile ("cut.jpg").getFullPathName(), folder.getChildFile ("d.png").getFullPathName(), "\"cut.jpg\": The picture could not be read completely: the file is cut short" },
    };

    for (const auto& [in, out, says] : cases)
    {
        const auto run = runBatch (home, in + "," + out);
        EXPECT_NE (run.exitCode, 0) << in << " -> " << out;
        EXPECT_TRUE (run.stderrText.contains ("Corvane Black & White: ")) << run.stderrText;
        EXPECT_TRUE (run.stderrText.contains (says)) << run.stderrText;
        EXPECT_FALSE (juce::File (out).exists()) << out;
    }

    // Nothing half-written either.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.png"), 0);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.bmp"), 0);
}

TEST (BatchProgram, QuitsAfterASaveThatTookAWhile)
{
    // The save's modal loop runs inside the start-up timer's dispatch; the quit after
    // it must still end the program.
    corvane::test::TempHome home;
    const auto input = corvane::test::writePicture (home.getHome().getChildFile ("large.png"), 3000, 2250);

    for (int run = 0; run < 2; ++run)
    {
        const auto result = runBatch (home, input.getFullPathName() + "," + home.getHome().getChildFile ("out.png").getFullPathName());
        EXPECT_EQ (result.exitCode, 0) << result.stderrText;
    }
    EXPECT_TRUE (home.getHome().getChildFile ("out (1).png").existsAsFile());
}

TEST (BatchProgram, WithoutADisplayItSaysSoAndWritesNothing)
{
    corvane::test::TempHome home;
    const auto input = writeTurnedJpeg (home.getHome().getChildFile ("in.jpg"));
    const auto output = home.getHome().getChildFile ("out.png");

    // A display nobody serves: with none named, the toolkit tries ":0", which may be real.
    const char* display = std::getenv ("DISPLAY");
    const std::string savedDisplay = display != nullptr ? display : "";
    ::setenv ("DISPLAY", ":59999", 1);
    const auto run = runBatch (home, input.getFullPathName() + "," + output.getFullPathName());
    if (display != nullptr)
        ::setenv ("DISPLAY", savedDisplay.c_str(), 1);
    else
        ::unsetenv ("DISPLAY");

    EXPECT_EQ (run.exitCode, 3) << run.stderrText;
    EXPECT_TRUE (run.stderrText.contains ("no display is available")) << run.stderrText;
    EXPECT_FALSE (output.exists());
}

// A crash in a batch must not wait for someone to close the crash message: the dump is
// written, one line names it, and the program ends with the signal.
TEST (BatchProgram, CrashWritesADumpReportsItAndEnds)
{
    corvane::test::TempHome home;

    // The batch opens its input only once the program is up; opening a FIFO waits
    // for the other end, which holds the program there until the crash.
    const auto input = home.getHome().getChildFile ("in.tif");
    const std::string inputPath = input.getFullPathName().toStdString();
    ASSERT_EQ (mkfifo (inputPath.c_str(), 0600), 0);

    ChildProcess child ({ CORVANE_APP_PATH, "-r", input.getFullPathName() + "," + home.getHome().getChildFile ("out.png").getFullPathName() }, home.getHome());
    int writer = -1;

    while (writer < 0 && child.isRunning())
    {
        writer = open (inputPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); // fails until it is opened to read
        if (writer < 0)
            usleep (5000);
    }

    ASSERT_GE (writer, 0) << "the program ended without opening its input: " << child.getStderr();
    child.sendSignal (SIGSEGV);
    const bool ended = child.waitForExit (60000);
    close (writer);
    ASSERT_TRUE (ended) << "the crashed batch kept running";
    EXPECT_EQ (child.getTermSignal(), SIGSEGV);

    const auto dumps = corvane::platform::getCrashDumpFolder().findChildFiles (juce::File::findFiles, false, "*.dmp");
    ASSERT_EQ (dumps.size(), 1);

    juce::StringArray reports;
    for (const auto& line : juce::StringArray::fromLines (child.getStderr()))
        if (line.startsWith ("Crashed"))
            reports.add (line);

    ASSERT_EQ (reports.size(), 1) << child.getStderr();
    EXPECT_EQ (reports[0], "Crashed with signal 11; minidump written to " + dumps[0].getFullPathName());
}

// A batch has no undo and no crop: it writes no unedited copy, and nothing it leaves
// behind outlives it.
TEST (BatchProgram, LeavesNoUneditedCopyOrTemporaryFileBehind)
{
    corvane::test::TempHome home;
    const auto input = writeTurnedJpeg (home.getHome().getChildFile ("in.jpg"));
    const auto output = home.getHome().getChildFile ("out.jpg");

    const auto run = runBatch (home, input.getFullPathName() + "," + output.getFullPathName());
    ASSERT_EQ (run.exitCode, 0) << run.stderrText;
    EXPECT_TRUE (output.existsAsFile());

    juce::StringArray left;
    for (const auto& file : home.getHome().findChildFiles (juce::File::findFiles, true, "*"))
        if (file.getFileName() == "origBeforeEdit.tmp" || file.getFileName().startsWithChar ('.') || file.hasFileExtension ("tmp;partial"))
            left.add (file.getFullPathName());
    EXPECT_TRUE (left.isEmpty()) << left.joinIntoString (", ");
}
