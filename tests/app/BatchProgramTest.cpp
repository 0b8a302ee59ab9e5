#include "AppTestSupport.h"

#include "framework_changes/SettingsFile.h"
#include "image/ExifReader.h"
#include "platform/PlatformFolders.h"
#include "platform/SingleInstance.h"
#include "support/ChildProcess.h"
#include "support/FrozenDisplay.h"
#include "support/ImageFixtures.h"
#include "support/PropertiesXml.h"
#include "support/SpecialFiles.h"
#include "support/TempHome.h"
#include "support/XInput.h"

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

#if defined(__x86_64__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

extern char** environ;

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
    juce::String stderrText, stdoutText;
};

BatchRun runBatch (const corvane::test::TempHome& home, const juce::String& pair, std::optional<rlim_t> fileSizeLimit = std::nullopt)
{
    ChildProcess child ({ CORVANE_APP_PATH, "-r", pair }, home.getHome(), {}, fileSizeLimit);
    BatchRun run;
    if (! child.waitForExit (corvane::test::hangGuardMs))
    {
        child.sendSignal (SIGKILL);
        child.waitForExit (corvane::test::hangGuardMs);
        run.stderrText = "the batch kept running";
        return run;
    }
    run.exitCode = child.getExitCode();
    run.stderrText = child.getStderr();
    run.stdoutText = child.getStdout();
    return run;
}

// Whoever opens or reads the file from the watch's making on, the kernel notes it here as
// it happens; once the program has ended, every such event of it is queued.
class FileReadWatch
{
public:
    explicit FileReadWatch (const juce::File& file) : fd (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        watching = fd >= 0 && ::inotify_add_watch (fd, file.getFullPathName().toRawUTF8(), IN_OPEN | IN_ACCESS) >= 0;
    }

    ~FileReadWatch()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool isWatching() const noexcept { return watching; }

    bool wasRead() const
    {
        alignas (inotify_event) char events[4096];
        return ::read (fd, events, sizeof (events)) > 0;
    }

private:
    const int fd;
    bool watching = false;
};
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
    EXPECT_TRUE (run.stdoutText.contains ("\"out.png\" exists already; the picture was written to \"" + folder.getChildFile ("out (1).png").getFullPathName() + "\".\n")) << run.stdoutText;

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

// A header of 1500 comments, then an ICC profile and an EXIF block that turns the
// picture: the written JPEG carries every one of them, in order, its EXIF block upright.
TEST (BatchProgram, AJpegTargetKeepsEverySegmentOfTheSource)
{
    corvane::test::TempHome home;
    corvane::test::ExifBuilder exif;
    exif.shortValue (0, 0x0112, 6);
    const juce::MemoryBlock icc ("ICC_PROFILE\0\1\1profile", 22);
    std::vector<corvane::test::JpegMarker> markers;
    for (int k = 0; k < 1500; ++k)
        markers.push_back ({ 0xfe, juce::MemoryBlock (juce::String (k).toRawUTF8(), (size_t) juce::String (k).length()) });
    markers.push_back ({ 0xe2, icc });
    markers.push_back ({ 0xe1, exif.payload() });
    const auto input = home.getHome().getChildFile ("in.jpg");
    const auto bytes = corvane::test::encodeJpeg (corvane::test::makeQuadrants (40, 30), markers);
    ASSERT_TRUE (input.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto output = home.getHome().getChildFile ("out.jpg");
    const auto run = runBatch (home, input.getFullPathName() + "," + output.getFullPathName());
    ASSERT_EQ (run.exitCode, 0) << run.stderrText;

    juce::MemoryBlock written;
    ASSERT_TRUE (output.loadFileAsData (written));
    std::vector<corvane::test::JpegMarker> segments;
    int jfifHeaders = 0;
    for (auto& m : corvane::test::listJpegMarkers (written))
    {
        if (m.code == 0xe0)
            ++jfifHeaders;
        else if (m.code == 0xfe || (m.code > 0xe0 && m.code <= 0xef))
            segments.push_back (std::move (m));
    }
    EXPECT_EQ (jfifHeaders, 1);
    ASSERT_EQ (segments.size(), markers.size());
    for (size_t k = 0; k + 1 < markers.size(); ++k)
    {
        ASSERT_EQ (segments[k].code, markers[k].code) << k;
        ASSERT_EQ (segments[k].payload, markers[k].payload) << k;
    }
    EXPECT_EQ (segments.back().code, 0xe1);

    corvane::ExifReader reader;
    ASSERT_TRUE (reader.readJpegData (written.getData(), written.getSize(), corvane::ExifReader::metadataOnly));
    EXPECT_EQ (reader.getInfo().orientation, 1);
    EXPECT_EQ (reader.getInfo().frameWidth, 30u);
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
    // A pipe would hold the batch until something writes to it.
    ASSERT_EQ (mkfifo (folder.getChildFile ("pipe.jpg").getFullPathName().toRawUTF8(), 0600), 0);

    const Case cases[] = {
        { folder.getChildFile ("broken.jpg").getFullPathName(), folder.getChildFile ("a.png").getFullPathName(), {} },
        { folder.getChildFile ("pipe.jpg").getFullPathName(), folder.getChildFile ("e.png").getFullPathName(), "\"" + folder.getChildFile ("pipe.jpg").getFullPathName() + "\" could not be opened" },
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

// A batch tells why the JPEG library refused a frame as the window does, and writes nothing.
TEST (BatchProgram, JpegFramesRefusedAtTheirHeaderSayWhy)
{
    corvane::test::TempHome home;
    const auto folder = home.getHome();
    const auto output = folder.getChildFile ("out.png");

    for (const auto& frame : corvane::test::refusedJpegFrames())
    {
        const auto input = folder.getChildFile (frame.name);
        ASSERT_TRUE (input.replaceWithData (frame.bytes.getData(), frame.bytes.getSize()));
        const auto run = runBatch (home, input.getFullPathName() + "," + output.getFullPathName());
        EXPECT_NE (run.exitCode, 0) << frame.name;
        EXPECT_TRUE (run.stderrText.contains ("Corvane Black & White: \"" + juce::String (frame.name) + "\"" + frame.toldInABatch() + "\n")) << run.stderrText;
        EXPECT_FALSE (output.exists()) << frame.name;
    }
}

// A picture whose render would not fit in what the computer can give (here capped
// through the environment) is refused before it is decoded, in plain words; a cap that is
// no byte count is told and sets nothing, and the picture is written.
TEST (BatchProgram, APictureTooLargeForTheMemoryIsRefusedUpFront)
{
    const juce::String ignored ("; it is ignored. Give a whole number of bytes, such as 4000000000 for 4 GB.\n");
    const struct
    {
        const char* limit;
        bool written;
        juce::String told;
    } cases[] = {
        { "10485760", false, "\"in.jpg\" is too large for this computer's memory (it needs about 85 MB; 10 MB can be used).\n" },
        { "1000", false, "\"in.jpg\" is too large for this computer's memory (it needs about 85 MB; 1,000 bytes can be used).\n" },
        { "1e9", true, "The memory limit CORVANE_MEMORY_LIMIT=\"1e9\" is not a number of bytes" + ignored },
        { "0", true, "The memory limit CORVANE_MEMORY_LIMIT=\"0\" would leave no memory for any picture" + ignored },
        { "-1", true, "The memory limit CORVANE_MEMORY_LIMIT=\"-1\" is not a number of bytes" + ignored },
    };

    for (const auto& c : cases)
    {
        corvane::test::TempHome home;
        const auto input = writeTurnedJpeg (home.getHome().getChildFile ("in.jpg"));
        const auto output = home.getHome().getChildFile ("out.png");

        ::setenv ("CORVANE_MEMORY_LIMIT", c.limit, 1);
        const auto run = runBatch (home, input.getFullPathName() + "," + output.getFullPathName());
        ::unsetenv ("CORVANE_MEMORY_LIMIT");

        EXPECT_EQ (run.exitCode == 0, c.written) << c.limit << run.stderrText;
        EXPECT_TRUE (run.stderrText.contains ("Corvane Black & White: " + c.told)) << c.limit << run.stderrText;
        EXPECT_FALSE (run.stderrText.contains ("could not be written")) << run.stderrText;
        EXPECT_EQ (output.existsAsFile(), c.written) << c.limit;
    }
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

// And before it reads its input: a large one decodes to gigabytes, for nothing.
TEST (BatchProgram, WithoutADisplayItSaysSoAndWritesNothing)
{
    corvane::test::TempHome home;
    const auto input = writeTurnedJpeg (home.getHome().getChildFile ("in.jpg"));
    const auto output = home.getHome().getChildFile ("out.png");

    const FileReadWatch watch (input);
    ASSERT_TRUE (watch.isWatching());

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

    EXPECT_FALSE (watch.wasRead()) << "the input was read";
}

// A caller that reads nothing the batch prints (`corvane-bw -r in,out.jpg | head -c0`)
// does not end it half way: the picture and the settings are saved, and as the name the
// picture took could not be told, a line on standard error and the exit code say so. So
// too when the batch was started without a standard output (`>&-`), which none of its
// own descriptors may then take.
TEST (BatchProgram, AClosedStandardOutputLosesOnlyTheNumberedName)
{
    for (const auto stream : { ChildProcess::Output::toAClosedPipe, ChildProcess::Output::closed })
    {
        SCOPED_TRACE (stream == ChildProcess::Output::closed ? "no standard output" : "a closed pipe");
        corvane::test::TempHome home;
        const auto input = corvane::test::writePicture (home.getHome().getChildFile ("in.png"), 8, 8);
        const auto output = home.getHome().getChildFile ("out.jpg");
        ASSERT_TRUE (output.replaceWithText ("taken"));

        ChildProcess child ({ CORVANE_APP_PATH, "-r", input.getFullPathName() + "," + output.getFullPathName() }, home.getHome(), {}, std::nullopt, stream);
        ASSERT_TRUE (child.waitForExit (corvane::test::hangGuardMs)) << "the batch kept running";

        const auto numbered = home.getHome().getChildFile ("out (1).jpg");
        EXPECT_EQ (child.getTermSignal(), 0);
        EXPECT_EQ (child.getExitCode(), 1) << child.getStderr();
        EXPECT_TRUE (child.getStderr().contains ("Corvane Black & White: \"out.jpg\" exists already; the picture was written to \"" + numbered.getFullPathName()
                                                 + "\", but that could not be written to the standard output.\n"))
            << child.getStderr();
        EXPECT_EQ (corvane::loadImage (numbered).getWidth(), 8);
        EXPECT_EQ (output.loadFileAsString(), "taken");

        const juce::String product = "Corvane Black & White";
        const auto settings = corvane::platform::getProductFolder (product).getChildFile (product + ".plist");
        EXPECT_EQ (corvane::test::readPropertiesXml (settings)["ImagePath"], input.getFullPathName());
    }
}

namespace
{
// Where a batch of the test's home listens for second starts.
juce::File instanceSocket()
{
    return corvane::platform::SingleInstance (corvane::platform::getProductFolder ("Corvane Black & White")).getSocketFile();
}

// Where the process's descriptor leads, as /proc shows it ("/dev/null", "socket:[1234]").
juce::String descriptorTarget (pid_t pid, int fd)
{
    char target[4096] = {};
    const auto path = "/proc/" + std::to_string (pid) + "/fd/" + std::to_string (fd);
    const auto length = ::readlink (path.c_str(), target, sizeof (target) - 1);
    return length > 0 ? juce::String (juce::CharPointer_UTF8 (target), (size_t) length) : juce::String();
}
} // namespace

// A batch started without a standard output, or without any of the three standard streams,
// finds each of them on the null device: none of its own descriptors (the toolkit's socket
// pair, the crash-dump folder) stands in for one and gets what is meant for it. Looked at
// while an X server that never answers holds it where it first asks for its display.
TEST (BatchProgram, StandardStreamsItWasStartedWithoutAreTheNullDevice)
{
    for (const auto streams : { ChildProcess::Output::closed, ChildProcess::Output::allStreamsClosed })
    {
        const bool all = streams == ChildProcess::Output::allStreamsClosed;
        SCOPED_TRACE (all ? "all three closed" : "standard output closed");
        corvane::test::TempHome home;
        const auto input = writeTurnedJpeg (home.getHome().getChildFile ("in.jpg"));

        corvane::test::FrozenDisplay display;
        ASSERT_TRUE (display.isListening());
        ChildProcess child ({ CORVANE_APP_PATH, "-r", input.getFullPathName() + "," + home.getHome().getChildFile ("out.png").getFullPathName() }, home.getHome(), {}, std::nullopt, streams);
        ASSERT_TRUE (display.waitForClient (child)) << "the program never asked for its display: " << child.getStderr();

        for (int fd = all ? 0 : 1; fd <= (all ? 2 : 1); ++fd)
            EXPECT_EQ (descriptorTarget (child.getPid(), fd), "/dev/null") << "descriptor " << fd;
    }
}

// A crash in a batch must not wait for someone to close the crash message: the dump is
// written, one line names it, and the program ends with the signal.
TEST (BatchProgram, CrashWritesADumpReportsItAndEnds)
{
    corvane::test::TempHome home;
    const auto input = writeTurnedJpeg (home.getHome().getChildFile ("in.jpg"));

    // An X server that takes the connection and never answers holds the program where
    // it first asks for the display, with its crash handler in place.
    corvane::test::FrozenDisplay display;
    ASSERT_TRUE (display.isListening());
    ChildProcess child ({ CORVANE_APP_PATH, "-r", input.getFullPathName() + "," + home.getHome().getChildFile ("out.png").getFullPathName() }, home.getHome());

    ASSERT_TRUE (display.waitForClient (child)) << "the program never asked for its display: " << child.getStderr();
    child.sendSignal (SIGSEGV);
    const bool ended = child.waitForExit (corvane::test::hangGuardMs);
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
// A first start on a small disk (a file-size limit the small output fits under, the
// presets and the settings do not): the picture is written, but the batch says what
// could not be saved and exits non-zero. No empty settings file is left, and a
// settings file that was there stays as it was.
TEST (BatchProgram, SettingsThatCouldNotBeSavedFailTheBatch)
{
    corvane::test::TempHome home;
    const juce::String product = "Corvane Black & White";
    const auto productFolder = corvane::platform::getProductFolder (product);
    const auto settingsFile = productFolder.getChildFile (product + ".plist");

    // The input's path goes into the settings: a long one makes them larger than the limit.
    auto inputFolder = home.getHome();
    for (int i = 0; i < 6; ++i)
        inputFolder = inputFolder.getChildFile (juce::String::repeatedString ("deep", 50));
    ASSERT_TRUE (inputFolder.createDirectory());
    const auto input = corvane::test::writePicture (inputFolder.getChildFile ("in.png"), 8, 8);
    const auto output = home.getHome().getChildFile ("out.jpg");

    const auto presetsLine = product + ": The factory presets could not all be installed in \"" + productFolder.getChildFile ("EffectPresets").getFullPathName()
                             + "\". They will be installed again at the next start.\n";
    const auto settingsLine = product + ": The settings could not be saved to \"" + settingsFile.getFullPathName()
                              + "\": the file is too large. The picture was written.\n";

    auto run = runBatch (home, input.getFullPathName() + "," + output.getFullPathName(), 1024);
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.stderrText.contains (presetsLine)) << run.stderrText;
    EXPECT_TRUE (run.stderrText.contains (settingsLine)) << run.stderrText;
    EXPECT_EQ (corvane::loadImage (output).getWidth(), 8);
    // What small save fitted before the input's path came in stays whole.
    if (settingsFile.exists())
    {
        juce::MemoryBlock saved;
        ASSERT_TRUE (settingsFile.loadFileAsData (saved));
        EXPECT_GT (saved.getSize(), 0u) << "no empty settings file";
        EXPECT_TRUE (corvane::SettingsFile::parse (saved.getData(), saved.getSize()).has_value()) << saved.toString();
    }
    for (const auto& name : corvane::test::namesIn (productFolder))
        EXPECT_FALSE (name.startsWithChar ('.')) << name;

    // Settings larger than the limit already: they stay byte for byte.
    juce::StringPairArray kept;
    kept.set ("lastVersionNumber", juce::String (corvane::currentVersionNumber));
    kept.set ("padding", juce::String::repeatedString ("kept ", 400));
    ASSERT_TRUE (settingsFile.replaceWithText (corvane::SettingsFile::createText (kept)));
    juce::MemoryBlock before, after;
    ASSERT_TRUE (settingsFile.loadFileAsData (before));

    run = runBatch (home, input.getFullPathName() + "," + output.getFullPathName(), 1024);
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.stderrText.contains (settingsLine)) << run.stderrText;
    EXPECT_TRUE (home.getHome().getChildFile ("out (1).jpg").existsAsFile());
    ASSERT_TRUE (settingsFile.loadFileAsData (after));
    EXPECT_TRUE (after == before);
    for (const auto& name : corvane::test::namesIn (productFolder))
        EXPECT_FALSE (name.startsWithChar ('.')) << name;
}

// The output is checked before anything of the input is read, where its write will go: a path that only a folder can
// be, and a name the file system cannot take, as given or numbered, are refused up front; a
// folder, a socket or a dangling link at the name only makes the write number, into the name's own folder.
TEST (BatchProgram, TheOutputIsCheckedWhereItsWriteGoesBeforeTheInputIsRead)
{
    corvane::test::TempHome home;
    const auto folder = home.getHome().getChildFile ("pictures");
    ASSERT_TRUE (folder.getChildFile ("folder").createDirectory());
    const auto input = writeTurnedJpeg (home.getHome().getChildFile ("in.jpg"));

    const auto long251 = juce::String::repeatedString ("x", 251);
    ASSERT_TRUE (folder.getChildFile (long251 + ".jpg").create());
    const auto tooLong = folder.getChildFile (juce::String::repeatedString ("y", 252) + ".jpg");
    ASSERT_EQ (::symlink ("../missing/elsewhere.jpg", folder.getChildFile ("linked.jpg").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (corvane::test::makeSocket (folder.getChildFile ("socket.jpg")));
    const juce::String tooLongWhy ("could not be written: the name is longer than the file system allows.");
    const auto missingEntry = folder.getChildFile ("missing").getFullPathName() + "/.";

    struct Case
    {
        const char* what;
        juce::String out, says; // says: empty for a written picture
        juce::String taken, written; // a written picture's: the name said to be taken, the one it took
    };
    const Case cases[] = {
        { "a folder with a slash", folder.getChildFile ("folder").getFullPathName() + "/", "\"" + folder.getChildFile ("folder").getFullPathName() + "/\" names a folder, not a file to write the picture to; nothing was written.", {}, {} },
        { "a missing folder's own entry", missingEntry, "\"" + missingEntry + "\" names a folder, not a file to write the picture to; nothing was written.", {}, {} },
        { "a name of 256 bytes", tooLong.getFullPathName(), "\"" + tooLong.getFullPathName() + "\" " + tooLongWhy, {}, {} },
        { "a taken name numbered past the bound", folder.getChildFile (long251 + ".jpg").getFullPathName(), "\"" + long251 + ".jpg\" exists already, and \"" + folder.getChildFile (long251 + " (1).jpg").getFullPathName() + "\" " + tooLongWhy, {}, {} },
        { "a dangling link into a missing folder", folder.getChildFile ("linked.jpg").getFullPathName(), {}, "linked.jpg", "linked (1).jpg" },
        { "a folder", folder.getChildFile ("folder").getFullPathName(), {}, "folder", "folder (1).jpg" },
        { "a socket", folder.getChildFile ("socket.jpg").getFullPathName(), {}, "socket.jpg", "socket (1).jpg" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = corvane::test::namesIn (folder);
        const FileReadWatch watch (input);
        ASSERT_TRUE (watch.isWatching());
        const auto run = runBatch (home, input.getFullPathName() + "," + c.out);
        if (c.says.isEmpty())
        {
            const auto written = folder.getChildFile (c.written);
            EXPECT_EQ (run.exitCode, 0) << run.stderrText;
            EXPECT_TRUE (corvane::loadImage (written).isValid());
            EXPECT_TRUE (run.stdoutText.contains ("\"" + c.taken + "\" exists already; the picture was written to \"" + written.getFullPathName() + "\".\n")) << run.stdoutText;
            continue;
        }

        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.stderrText.contains ("Corvane Black & White: " + c.says)) << run.stderrText;
        EXPECT_FALSE (watch.wasRead()) << "the input was read";
        EXPECT_EQ (corvane::test::namesIn (folder), before);
    }
}

// Settings linked to a character device (/dev/null, to keep nothing) are written into it
// and the batch succeeds without a word; a pipe there is never read, waited on or replaced,
// and the batch says why its settings were not saved.
TEST (BatchProgram, SettingsThatAreNoRegularFileAreNeverReplaced)
{
    corvane::test::TempHome home;
    const juce::String product = "Corvane Black & White";
    const auto productFolder = corvane::platform::getProductFolder (product);
    ASSERT_TRUE (productFolder.createDirectory());
    const auto settingsFile = productFolder.getChildFile (product + ".plist");
    const auto input = corvane::test::writePicture (home.getHome().getChildFile ("in.png"), 8, 8);

    const auto device = corvane::test::makeNullDevice (home.getHome());
    const auto pipe = home.getHome().getChildFile ("pipe");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    // Held open at both ends: a reader that opened it would not wait, but read.
    const int holder = ::open (pipe.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE (holder, 0);

    for (const auto& standing : { device, pipe })
    {
        if (standing == juce::File())
        {
            std::cout << "skipped: a null device (no device node of its own can be made here)\n";
            continue;
        }
        SCOPED_TRACE (standing.getFullPathName());
        const auto kind = corvane::test::kindAt (standing);
        settingsFile.deleteFile();
        ASSERT_EQ (::symlink (standing.getFullPathName().toRawUTF8(), settingsFile.getFullPathName().toRawUTF8()), 0);

        const auto output = home.getHome().getChildFile ("out.png");
        output.deleteFile();
        const auto run = runBatch (home, input.getFullPathName() + "," + output.getFullPathName());
        EXPECT_TRUE (output.existsAsFile());
        EXPECT_EQ (corvane::test::kindAt (standing), kind);
        EXPECT_TRUE (settingsFile.isSymbolicLink());
        if (standing == device)
        {
            EXPECT_EQ (run.exitCode, 0) << run.stderrText;
            EXPECT_FALSE (run.stderrText.contains ("settings")) << run.stderrText;
        }
        else
        {
            EXPECT_EQ (run.exitCode, 1) << run.stderrText;
            EXPECT_TRUE (run.stderrText.contains (product + ": The settings could not be saved to \"" + settingsFile.getFullPathName() + "\": it is not a regular file. The picture was written.\n")) << run.stderrText;
        }
    }
    ::close (holder);
}

// Temporaries that writes killed in an earlier run left in the program's folders, where
// this run writes nothing, are gone once it started; one a live writer holds is kept.
TEST (BatchProgram, TheStartRemovesWhatKilledWritesLeft)
{
    corvane::test::TempHome home;
    const auto presets = corvane::platform::getProductFolder ("Corvane Black & White").getChildFile ("EffectPresets").getChildFile ("Mine");
    ASSERT_TRUE (presets.createDirectory());
    const auto dead = presets.getChildFile (".Mine.pre.00000000deadbeef.corvane-tmp");
    const auto live = presets.getChildFile (".Mine.pre.0000000000c0ffee.corvane-tmp");
    ASSERT_TRUE (dead.replaceWithText ("left by a killed write"));
    const int held = ::open (live.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE (held, 0);
    ASSERT_EQ (::flock (held, LOCK_EX), 0);

    const auto input = corvane::test::writePicture (home.getHome().getChildFile ("in.png"), 8, 8);
    const auto run = runBatch (home, input.getFullPathName() + "," + home.getHome().getChildFile ("out.png").getFullPathName());
    ::close (held);

    ASSERT_EQ (run.exitCode, 0) << run.stderrText;
    EXPECT_FALSE (dead.exists());
    EXPECT_TRUE (live.existsAsFile());
}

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

namespace
{
// The descriptors the process has open on files in the folder (a file written without a
// name shows as "<folder>/#<inode> (deleted)"), with how far each has been written.
std::vector<std::pair<juce::String, juce::int64>> filesOpenIn (pid_t pid, const juce::File& folder)
{
    std::vector<std::pair<juce::String, juce::int64>> open;
    const juce::File fds ("/proc/" + juce::String (pid) + "/fd");
    for (const auto& entry : juce::RangedDirectoryIterator (fds, false, "*", juce::File::findFilesAndDirectories))
    {
        char target[4096] = {};
        const auto length = ::readlink (entry.getFile().getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
        if (length <= 0)
            continue;
        const juce::String path (juce::CharPointer_UTF8 (target), (size_t) length);
        if (! path.startsWith (folder.getFullPathName() + "/"))
            continue;
        const auto info = juce::File ("/proc/" + juce::String (pid) + "/fdinfo/" + entry.getFile().getFileName()).loadFileAsString();
        open.emplace_back (path, info.fromFirstOccurrenceOf ("pos:", false, false).trim().getLargeIntValue());
    }
    return open;
}

// Stops the process (SIGSTOP) and waits until it is stopped, without reaping it if it
// ended instead; false when it ended, or was not seen stopped within the hang guard.
bool stopProcess (pid_t pid)
{
    ::kill (pid, SIGSTOP);
    siginfo_t info {};
    const bool changed = corvane::test::waitUntil ([&]
                                                   {
                                                       info = {};
                                                       if (::waitid (P_PID, (id_t) pid, &info, WSTOPPED | WEXITED | WNOWAIT | WNOHANG) != 0)
                                                           return errno != EINTR;
                                                       return info.si_pid == pid; });
    return changed && info.si_pid == pid && info.si_code == CLD_STOPPED;
}
} // namespace

// A batch killed at any moment of its save leaves the old output as it was and nothing
// beside it: the picture is written under no name until it is whole.
TEST (BatchProgram, AKilledBatchLeavesNothingButTheOldOutput)
{
    corvane::test::TempHome home;
    const auto folder = home.getHome().getChildFile ("pictures");
    ASSERT_TRUE (folder.createDirectory());
    const auto input = corvane::test::writePicture (folder.getChildFile ("in.png"), 3000, 2000);
    const auto output = folder.getChildFile ("out.png");
    ASSERT_TRUE (output.replaceWithText ("the old output"));

    enum class Moment
    {
        atOnce,
        aFileOpen,
        halfWritten
    };
    for (const auto moment : { Moment::atOnce, Moment::aFileOpen, Moment::halfWritten })
    {
        SCOPED_TRACE ((int) moment);
        // Into the output's own name: a batch keeps an existing file, so it numbers.
        ChildProcess child ({ CORVANE_APP_PATH, "-r", input.getFullPathName() + "," + output.getFullPathName() }, home.getHome());
        if (moment != Moment::atOnce)
        {
            // Looked at stopped, and killed where it was seen: the moment cannot pass
            // between the look and the kill.
            bool ended = false;
            const bool reached = corvane::test::runMessageLoopUntil ([&]
                                                                     {
                                                                         ended = ! stopProcess (child.getPid());
                                                                         if (ended)
                                                                             return true;
                                                                         for (const auto& [path, written] : filesOpenIn (child.getPid(), folder))
                                                                             if (! path.endsWith ("in.png") && (moment == Moment::aFileOpen || written > 0))
                                                                                 return true;
                                                                         child.sendSignal (SIGCONT);
                                                                         return false; },
                                                                     corvane::test::hangGuardMs);
            ASSERT_TRUE (reached) << "waited for the moment to come";
            ASSERT_FALSE (ended) << "the batch ended, or did not stop, before the moment came";
        }
        child.sendSignal (SIGKILL);
        ASSERT_TRUE (child.waitForExit (corvane::test::hangGuardMs)) << "the killed batch was still there";

        EXPECT_EQ (corvane::test::namesIn (folder), juce::StringArray ({ "in.png", "out.png" }));
        EXPECT_EQ (output.loadFileAsString(), "the old output");
    }
}

namespace
{
// A thread of the process by its name, or 0 while it has none of that name.
pid_t threadNamed (pid_t pid, const juce::String& name)
{
    const juce::File tasks ("/proc/" + juce::String (pid) + "/task");
    for (const auto& entry : juce::RangedDirectoryIterator (tasks, false, "*", juce::File::findDirectories))
        if (entry.getFile().getChildFile ("comm").loadFileAsString().trimEnd() == name)
            return (pid_t) entry.getFile().getFileName().getIntValue();
    return 0;
}

// Holds one thread of a child process where it is (the process's other threads run on)
// until the process ends or the thread is let go; the thread's end is reaped here, which
// the process's own end waits for.
class HeldThread
{
public:
    explicit HeldThread (pid_t thread) : tid (thread)
    {
        attached = ::ptrace (PTRACE_SEIZE, tid, nullptr, nullptr) == 0;
        if (! attached)
        {
            seizeError = errno;
            return;
        }
        if (::ptrace (PTRACE_INTERRUPT, tid, nullptr, nullptr) != 0)
            return;

        // Until it stops for the interrupt (other stops it meets pass on), or it ended.
        corvane::test::waitUntil ([this]
                                  {
            int status = 0;
            const auto r = ::waitpid (tid, &status, WNOHANG | __WALL);
            if (r != tid)
                return r < 0;
            if (WIFEXITED (status) || WIFSIGNALED (status))
                return true;
            held = WIFSTOPPED (status) && (status >> 16) == PTRACE_EVENT_STOP;
            if (! held)
                ::ptrace (PTRACE_CONT, tid, nullptr, WIFSTOPPED (status) ? WSTOPSIG (status) : 0);
            return held; });
    }

    ~HeldThread() { letGo(); }

    bool isHeld() const { return held; }

    // Why the machine refused to let the test trace the thread (Yama's ptrace scope, a
    // seccomp profile, a sandbox): 0 when it did not, or when the thread had ended.
    int refusal() const { return seizeError == ESRCH ? 0 : seizeError; }

    // True once the thread ended with its process, false while it was held for the hang
    // guard. A stop it meets meanwhile keeps it held.
    bool waitForItsEnd()
    {
        return corvane::test::waitUntil ([this]
                                         {
            int status = 0;
            const auto r = ::waitpid (tid, &status, WNOHANG | __WALL);
            if ((r == tid && (WIFEXITED (status) || WIFSIGNALED (status))) || (r < 0 && errno == ECHILD))
                attached = false;
            return ! attached; });
    }

    void letGo()
    {
        if (attached)
            ::ptrace (PTRACE_DETACH, tid, nullptr, 0);
        attached = false;
    }

private:
    const pid_t tid;
    bool attached = false, held = false;
    int seizeError = 0;
};
} // namespace

// A request to end that comes while a batch renders ends it at once, as the signal would:
// nothing is written, nothing is left behind, and the exit code is the signal's. The
// render's thread is held where it is once it has started, so the request always comes
// during the render; the rest of the program runs on.
TEST (BatchProgram, ARequestToEndDuringTheRenderEndsItAtOnce)
{
    corvane::test::TempHome home;
    const auto folder = home.getHome().getChildFile ("pictures");
    ASSERT_TRUE (folder.createDirectory());
    const auto input = corvane::test::writePicture (folder.getChildFile ("in.png"), 3000, 2000);
    const auto output = folder.getChildFile ("out.png");
    const auto productFolder = corvane::platform::getProductFolder ("Corvane Black & White");

    for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP })
    {
        SCOPED_TRACE (signalNumber);

        // A run whose render a busy test missed (it is over in a fraction of a second) is
        // put aside, and the next one is watched.
        std::optional<ChildProcess> child;
        std::optional<HeldThread> render;
        for (int run = 0; run < 10 && (render == std::nullopt || ! render->isHeld()); ++run)
        {
            render.reset();
            child.reset();
            output.deleteFile();

            {
                const corvane::test::DefaultSignalAction asFromATerminal (signalNumber);
                ASSERT_TRUE (asFromATerminal.isSet());
                child.emplace (juce::StringArray { CORVANE_APP_PATH, "-r", input.getFullPathName() + "," + output.getFullPathName() }, home.getHome());
            }

            // The full-size render runs on the one activity worker a batch starts.
            pid_t renderer = 0;
            ASSERT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                             { return (renderer = threadNamed (child->getPid(), "Activity Window")) != 0 || ! child->isRunning(); },
                                                             corvane::test::hangGuardMs))
                << "waited for the batch's render or its end";
            if (renderer != 0)
                render.emplace (renderer);
            if (render.has_value() && render->refusal() != 0)
                GTEST_SKIP() << "this machine does not let a test trace another process: PTRACE_SEIZE failed with errno "
                             << render->refusal() << " (" << std::strerror (render->refusal()) << ")";
        }
        ASSERT_TRUE (render.has_value() && render->isHeld()) << "no render was seen: " << child->getStderr();
        EXPECT_TRUE (instanceSocket().exists());

        child->sendSignal (signalNumber);
        const bool ended = render->waitForItsEnd();
        render->letGo();
        // A batch that went on would only be waited for again at each signal.
        ASSERT_TRUE (ended) << "the batch went on with its render";
        ASSERT_TRUE (child->waitForExit (corvane::test::hangGuardMs)) << "the render ended, but the batch kept running";
        EXPECT_EQ (child->getTermSignal(), signalNumber) << child->getExitCode() << child->getStderr();

        EXPECT_EQ (corvane::test::namesIn (folder).joinIntoString (", "), "in.png");
        EXPECT_FALSE (instanceSocket().exists()) << "the instance socket was left";
        for (const auto& file : productFolder.findChildFiles (juce::File::findFiles, true, "*"))
            EXPECT_FALSE (file.getFileName().startsWithChar ('.') || file.getFileName() == "origBeforeEdit.tmp") << file.getFullPathName();
    }
}

namespace
{
// The counts of the process's event descriptors (a request to end makes one readable).
std::map<juce::String, juce::uint64> eventCounts (pid_t pid)
{
    std::map<juce::String, juce::uint64> counts;
    const juce::String proc ("/proc/" + juce::String (pid));
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (proc + "/fd"), false, "*", juce::File::findFilesAndDirectories))
    {
        const auto fd = entry.getFile().getFileName();
        if (descriptorTarget (pid, fd.getIntValue()) != "anon_inode:[eventfd]")
            continue;
        const auto info = juce::File (proc + "/fdinfo/" + fd).loadFileAsString();
        counts[fd] = (juce::uint64) info.fromFirstOccurrenceOf ("eventfd-count:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim().getHexValue64();
    }
    return counts;
}

// Whether a signal sent to the process waits to be taken by one of its threads.
bool isPending (pid_t pid, int signalNumber)
{
    const auto status = juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString();
    const auto mask = (juce::uint64) status.fromFirstOccurrenceOf ("ShdPnd:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim().getHexValue64();
    return ((mask >> (signalNumber - 1)) & 1) != 0;
}
} // namespace

// A request to end that comes once the batch's picture has its name, while the save is
// not over yet (its report of the numbered name waits here on a full pipe), lets the batch
// end by its own code: the message thread takes the request up after the save, and the
// grace ends nothing any more, even should it run out meanwhile (the grace's signal, sent
// here, stands for that). The instance socket goes with the batch.
TEST (BatchProgram, ARequestOnceThePictureHasItsNameLetsTheBatchEndByItsOwnCode)
{
    const struct
    {
        int signalNumber;
        bool graceRunsOut;
    } cases[] = { { SIGTERM, true }, { SIGINT, false }, { SIGHUP, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.signalNumber) + (c.graceRunsOut ? ", the grace runs out" : ""));
        corvane::test::TempHome home;
        const auto input = corvane::test::writePicture (home.getHome().getChildFile ("in.png"), 64, 48);
        const auto output = home.getHome().getChildFile ("out.png");
        ASSERT_TRUE (output.replaceWithText ("taken"));
        const auto numbered = home.getHome().getChildFile ("out (1).png");

        std::optional<corvane::test::DefaultSignalAction> asFromATerminal (c.signalNumber);
        ASSERT_TRUE (asFromATerminal->isSet());
        ChildProcess child ({ CORVANE_APP_PATH, "-r", input.getFullPathName() + "," + output.getFullPathName() }, home.getHome(), {}, std::nullopt, ChildProcess::Output::toAFullPipe);
        asFromATerminal.reset();

        ASSERT_TRUE (corvane::test::waitUntil ([&]
                                               { return numbered.existsAsFile() || ! child.isRunning(); }))
            << "waited for the picture to take its name";
        ASSERT_TRUE (child.isRunning()) << "the batch did not wait for its output: " << child.getStderr();
        EXPECT_TRUE (instanceSocket().exists());

        const auto before = eventCounts (child.getPid());
        child.sendSignal (c.signalNumber);
        ASSERT_TRUE (corvane::test::waitUntil ([&]
                                               {
                                                   for (const auto& [fd, count] : eventCounts (child.getPid()))
                                                       if (count > (before.count (fd) != 0 ? before.at (fd) : 0))
                                                           return true;
                                                   return ! child.isRunning(); }))
            << "waited for the batch to take note of the request";

        if (c.graceRunsOut)
        {
            child.sendSignal (SIGALRM);
            ASSERT_TRUE (corvane::test::waitUntil ([&]
                                                   { return ! isPending (child.getPid(), SIGALRM) || ! child.isRunning(); }))
                << "waited for the batch to take the grace's signal";
        }

        const auto told = child.letOutputFlow();
        ASSERT_TRUE (child.waitForExit (corvane::test::hangGuardMs)) << "the batch kept running once its output flowed";
        EXPECT_EQ (child.getTermSignal(), 0);
        EXPECT_EQ (child.getExitCode(), 0) << child.getStderr();
        EXPECT_EQ (told, "\"out.png\" exists already; the picture was written to \"" + numbered.getFullPathName() + "\".\n");
        EXPECT_EQ (corvane::loadImage (numbered).getWidth(), 64);
        EXPECT_EQ (output.loadFileAsString(), "taken");
        EXPECT_FALSE (instanceSocket().exists()) << "the instance socket was left";
    }
}

#if defined(__x86_64__)
namespace
{
// Runs the program under a filter that ends it with SIGSYS the moment it makes a
// process: threads may be made, but not a fork, a vfork or a clone of anything else
// (posix_spawn included). Returns the wait status, or -1 when it kept running.
int runWithoutNewProcesses (const juce::StringArray& arguments, const juce::File& folder)
{
    constexpr unsigned int argsOffset = offsetof (seccomp_data, args), nrOffset = offsetof (seccomp_data, nr);
    sock_filter filter[] = {
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, (unsigned int) offsetof (seccomp_data, arch)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, nrOffset),
        // clone3 hides its flags from the filter: the C library then uses clone.
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_fork, 2, 0),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_vfork, 1, 0),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 1, 4),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, argsOffset), // the low half of the flags
        BPF_JUMP (BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 1, 0),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program { (unsigned short) (sizeof (filter) / sizeof (filter[0])), filter };

    // The leak check at exit stops the threads from a clone of its own.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, "ASAN_OPTIONS=", 13) != 0)
            environment.emplace_back (*e);
    const char* asan = std::getenv ("ASAN_OPTIONS");
    environment.push_back (std::string ("ASAN_OPTIONS=") + (asan != nullptr ? std::string (asan) + ":" : "") + "detect_leaks=0");

    std::vector<std::string> storage;
    for (const auto& a : arguments)
        storage.push_back (a.toStdString());
    std::vector<char*> argv, envp;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);
    for (auto& s : environment)
        envp.push_back (s.data());
    envp.push_back (nullptr);
    const auto folderPath = folder.getFullPathName().toStdString();
    const auto outputPath = folder.getChildFile ("output.txt").getFullPathName().toStdString();

    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // Only calls that are safe in the child of a threaded process.
        const int output = ::open (outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int nothing = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
        if (output < 0 || nothing < 0 || ::dup2 (nothing, 0) < 0 || ::dup2 (output, 1) < 0 || ::dup2 (output, 2) < 0
            || ::chdir (folderPath.c_str()) != 0 || ::prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
            || ::prctl (PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            ::_exit (126);
        ::execve (argv[0], argv.data(), envp.data());
        ::_exit (127);
    }

    int status = 0;
    const auto ended = [&]
    { return ::waitpid (pid, &status, WNOHANG) == pid; };
    if (pid > 0 && corvane::test::waitUntil (ended))
        return status;

    if (pid > 0)
    {
        ::kill (pid, SIGKILL);
        corvane::test::waitUntil (ended);
    }
    return -1;
}
} // namespace

// The toolkit's theme and scale queries would start gsettings, which it stops waiting
// for after a moment and leaves running. A batch paints nothing: it makes no process.
TEST (BatchProgram, StartsNoOtherProcess)
{
    // Else the toolkit would start nothing anyway, and the test would show nothing.
    ASSERT_TRUE (juce::File ("/usr/bin/gsettings").existsAsFile() || juce::File ("/usr/bin/dconf").existsAsFile())
        << "neither gsettings nor dconf is installed (tools/setup.sh installs gsettings)";
    ASSERT_FALSE (corvane::test::x11::hasSettingsManager()) << "a settings manager runs on the test's display";

    corvane::test::TempHome home;
    const auto input = writeTurnedJpeg (home.getHome().getChildFile ("in.jpg"));
    const auto output = home.getHome().getChildFile ("out.png");

    const int status = runWithoutNewProcesses ({ CORVANE_APP_PATH, "-r", input.getFullPathName() + "," + output.getFullPathName() }, home.getHome());
    const auto said = home.getHome().getChildFile ("output.txt").loadFileAsString();

    ASSERT_NE (status, -1) << "the batch kept running";
    EXPECT_FALSE (WIFSIGNALED (status) && WTERMSIG (status) == SIGSYS) << "the batch made a process: " << said;
    ASSERT_TRUE (WIFEXITED (status)) << said;
    EXPECT_EQ (WEXITSTATUS (status), 0) << said;
    EXPECT_TRUE (output.existsAsFile());
}
#endif
