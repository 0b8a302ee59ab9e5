/*
 * Saves pictures from the app's window and as a batch, then checks what lies on the disk and what
 * the user was told. On the window road a test opens a picture, waits for its preview, sets the
 * target that answers the file chooser and calls saveImage. On the batch road a request is
 * recorded and then processed, which opens, renders and writes in one call. Failures are forced by
 * limiting file sizes, refusing buffers or throwing in the save's worker, and the tests then look
 * at the result, the messages and the folder. The settings file, the usable memory figure and the
 * working folder outlive a single test, so a test that changes one sets it back.
 */
#include "AppTestSupport.h"

#include "app/PictureSaving.h"
#include "framework_changes/SettingsFile.h"
#include "image/PictureMemory.h"

#include "platform/BufferRefusals.h"

#include "support/ResourceLimits.h"
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace corvane::test;

TEST (SaveImage, RendersFullSizeThenShowsThePreviewAgain)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    auto* effect = component.effect;

    // Wider than the 1301 pixels of the working picture, so a save that wrote the preview by
    // mistake would show in the size of the file.
    const auto input = writePicture (folder.file ("in.png"), 2048, 1536);
    ASSERT_TRUE (component.openFile (input, false));
    ASSERT_TRUE (test.waitForRenders());

    component.saveTarget = folder.file ("out.png");
    ASSERT_TRUE (component.saveImage());
    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");

    // The suggestion is the last picture path with the picture's own extension.
    EXPECT_EQ (component.suggestedSaveFile, input);

    const auto written = corvane::loadImage (folder.file ("out.png"));
    ASSERT_TRUE (written.isValid());
    EXPECT_EQ (written.getWidth(), 2048);
    EXPECT_EQ (written.getHeight(), 1536);
    EXPECT_EQ (written.getPixelAt (10, 10), juce::Colour (0, 255, 0)); // inverted red, level 0

    // Afterwards the stack and the view are back at the working size.
    EXPECT_EQ (effect->lastWidth.load(), 1301);
    // An exact comparison is enough: 1301 / 1024 = 1.2705078125 has a power of two as divisor, so
    // a float holds it without rounding. With the full picture still in the stack the scale would
    // be 2048 / 1024 = 2.
    EXPECT_EQ (effect->lastScale.load(), 1301.0f / 1024.0f);
    EXPECT_FALSE (component.getLayerManager()->isFullResolution());
    // Compares the objects, not their contents: the layer must hold the working picture itself
    // again.
    EXPECT_EQ (component.getPictureLayer()->getPicture(), component.getWorkingPicture());
    EXPECT_EQ (component.getDocument()->getDisplayedImage()->getWidth(), 1301);
    EXPECT_FALSE (component.isBusy());
    EXPECT_TRUE (component.areMainControlsEnabled());
    EXPECT_FALSE (component.getDocument()->toolsHidden);
}

TEST (SaveImage, ANameWithoutExtensionTakesThePicturesOne)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;

    ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 300, 200), false));
    ASSERT_TRUE (test.waitForRenders());

    component.saveTarget = folder.file ("typed");
    ASSERT_TRUE (component.saveImage());
    EXPECT_TRUE (folder.file ("typed.png").existsAsFile());
    // The extension is added before anything is written, so no file may appear under the bare
    // name.
    EXPECT_FALSE (folder.file ("typed").exists());

    // A cancelled chooser writes nothing and says nothing.
    component.saveTarget = juce::File();
    EXPECT_FALSE (component.saveImage());
    // The list is not cleared in this test, so this also covers the successful save above.
    EXPECT_TRUE (component.failures.isEmpty());
}

TEST (SaveImage, AFailedSaveKeepsTheOldFileAndTellsTheUser)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;

    // Noise, so the PNG cannot shrink below the size limit.
    const auto input = folder.file ("in.png");
    {
        juce::Image noise (juce::Image::RGB, 700, 500, false);
        // A fixed seed gives the same noise in each run. The pixels carry 700 x 500 x 3 =
        // 1,050,000 bytes of random colour, far above the limit of 8192 set below.
        juce::Random random (3);
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 700; ++x)
                noise.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
        // The stream buffers what it is given and flushes when it is destroyed. The block ends its
        // life here, so openFile below finds a complete file.
        juce::FileOutputStream out (input);
        corvane::PNGImageFormat().writeImageToStream (noise, out);
    }
    ASSERT_TRUE (component.openFile (input, false));
    ASSERT_TRUE (test.waitForRenders());

    const auto target = folder.file ("old.png");
    // Plain text, not a picture: whether the old file survived can be told by comparing strings.
    target.replaceWithText ("the old picture");
    component.saveTarget = target;

    bool saved = false;
    {
        // Holds for the save alone. It must end before the checks and before any later file is
        // written by this process.
        const corvane::test::ScopedFileSizeLimit diskFull (8192);
        saved = component.saveImage();
    }

    EXPECT_FALSE (saved);
    // Comparing the whole list also proves that the failure was told once, not once by the writer
    // and again by the window.
    EXPECT_EQ (component.failures, juce::StringArray ("The image could not be saved to \"" + target.getFullPathName() + "\": the file is too large."));
    EXPECT_EQ (target.loadFileAsString(), "the old picture");

    // Without this the message of the first failure would still be counted below.
    component.failures.clear();
    component.saveTarget = folder.file ("out.gif");
    EXPECT_FALSE (component.saveImage());
    ASSERT_EQ (component.failures.size(), 1);
    EXPECT_TRUE (component.failures[0].contains ("not supported"));
    EXPECT_FALSE (folder.file ("out.gif").exists());
}

// Memory that runs out during the full-size render is no failed write: the user
// learns the picture is too large for the memory and where it ran out, without figures
// that would say it fitted, and the window goes on with its preview.
TEST (SaveImage, ARenderThatRunsOutOfMemorySaysThePictureIsTooLarge)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 640, 480), false));
    ASSERT_TRUE (test.waitForRenders());

    // Sets a fixed figure so that the message does not hang on the memory of the machine running
    // the test. The cast comes before the shift because 16 << 30 = 17,179,869,184 does not fit in
    // a 32-bit int.
    corvane::setUsableMemoryForPictures (uint64_t (16) << 30);
    component.saveTarget = folder.file ("out.png");
    component.effect->runsOutOfMemory = true;
    EXPECT_FALSE (component.saveImage());
    component.effect->runsOutOfMemory = false;
    // The figure is set through a free function and belongs to no component, so it would otherwise
    // stay in force for later tests.
    corvane::setUsableMemoryForPictures (0);

    EXPECT_EQ (component.failures, juce::StringArray ("\"in.png\" is too large for this computer's memory: it ran out while the picture was saved (it needs about 88 MB, and less could be had)."));
    EXPECT_FALSE (folder.file ("out.png").exists());
    EXPECT_FALSE (component.isBusy());
    // A 640 pixel picture is also shown at the working width of 1301. The full-size render is the
    // smaller one here, so this width shows that the preview is still in the view.
    EXPECT_EQ (component.getDocument()->getDisplayedImage()->getWidth(), 1301);

    component.failures.clear();
    // The target is still out.png from the failed attempt: the same component must be able to save
    // once memory is back.
    EXPECT_TRUE (component.saveImage());
    EXPECT_TRUE (component.failures.isEmpty());
}

// Memory that runs out while the picture is written is told as one that runs out in the
// render, by the window (whose writer runs on the save's worker) and by a batch, whatever
// the file type; nothing is left beside the target.
TEST (SaveImage, AWriteThatRunsOutOfMemorySaysThePictureIsTooLarge)
{
    for (const auto road : { corvane::PictureRoad::window, corvane::PictureRoad::batch })
    {
        // Two roads and three types make six rounds, each with its own folder and window, so no
        // message or file carries over to the next.
        for (const char* type : { "jpg", "png", "tif" })
        {
            const bool batch = road == corvane::PictureRoad::batch;
            // Adds the road and the type to each failure reported from this round, as the checks
            // below are the same for all six.
            SCOPED_TRACE (juce::String (batch ? "batch, " : "window, ") + type);
            TempFolder folder;
            TestWindow test;
            auto& component = test.component;
            // Two bands of the JPEG coder at least: the banded road is the one large pictures take.
            const auto input = writePicture (folder.file ("in.png"), 1600, 1200);
            const auto target = folder.file (juce::String ("out.") + type);

            // Starts as true, so the false expected below can only come from the save itself.
            bool saved = true;
            // Set before either road begins, because a batch opens, renders and writes within one
            // call and leaves no moment in between. On the window road the preview is therefore
            // rendered with the flag set as well, and must still succeed.
            component.effect->refusesBuffersAfterFullRender = true;
            if (batch)
            {
                component.recordBatchRequest ({ true, input.getFullPathName(), target.getFullPathName() });
                saved = component.processBatchRequest();
            }
            else
            {
                ASSERT_TRUE (component.openFile (input, false));
                ASSERT_TRUE (test.waitForRenders());
                component.saveTarget = target;
                saved = component.saveImage();
            }
            component.effect->refusesBuffersAfterFullRender = false;
            // Stops the test if the effect never put its refusal in place; the next line reads
            // through the optional and needs a value there.
            ASSERT_TRUE (component.effect->refusalAfterFullRender.has_value());
            // Read before the reset below, which destroys the object that holds the count.
            const int refusals = component.effect->refusalAfterFullRender->getRefusals();
            component.effect->refusalAfterFullRender.reset();

            EXPECT_FALSE (saved);
            // At least one buffer was really refused, so the failed save cannot be due to some
            // other cause.
            EXPECT_GT (refusals, 0);
            EXPECT_EQ (component.failures.joinIntoString ("\n"), corvane::describeMemoryRanOut ("in.png", 1600, 1200, "saved", road));
            // Only the input is left: neither a target nor a partly written file under another
            // name.
            EXPECT_EQ (namesIn (folder.get()).joinIntoString (" "), "in.png");
        }
    }
}

// Memory that runs out in the save's worker itself, outside the writers' own checks, is
// told as memory too, not as a write that failed.
TEST (SaveImage, AWorkerThatRunsOutOfMemorySaysThePictureIsTooLarge)
{
    struct Component : TestAppComponent
    {
        // Leaves by an exception instead of a PictureWriteResult, so the save cannot learn of it
        // from a return value. It has to catch it and turn it into the same message.
        corvane::PictureWriteResult writeSavedPicture (SxImageRgbaBytes&, const juce::File&, int*) override { throw std::bad_alloc(); }
    };

    TempFolder folder;
    // The window is built around the derived component, so that saveImage reaches the overridden
    // writer.
    SettledWindow<Component> test;
    auto& component = test.component;
    ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 640, 480), false));
    ASSERT_TRUE (test.waitForRenders());

    component.saveTarget = folder.file ("out.png");
    EXPECT_FALSE (component.saveImage());
    EXPECT_EQ (component.failures.joinIntoString ("\n"), corvane::describeMemoryRanOut ("in.png", 640, 480, "saved", corvane::PictureRoad::window));
    EXPECT_EQ (namesIn (folder.get()).joinIntoString (" "), "in.png");
}

TEST (SaveImage, WithImageLocationOffTheLastSaveIsRemembered)
{
    TempFolder folder;
    // Changes the setting in the main settings file and saves it there. The settings object is
    // gone when the lambda returns, so a component reads the change from the file.
    const auto setImageLocation = [] (bool on)
    {
        auto settings = corvane::openMainSettingsFile ("Corvane Black & White");
        corvane::settings::useImageLocation.write (*settings, on);
        settings->save();
    };

    // Has to come before the window below is built, so that its component starts with the setting
    // off.
    setImageLocation (false);
    {
        TestWindow test;
        auto& component = test.component;
        ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 300, 200), false));
        ASSERT_TRUE (test.waitForRenders());

        // A type other than the opened picture's, so that the remembered path and the next
        // suggestion can be told apart: out.jpg is remembered, out.png is suggested.
        component.saveTarget = folder.file ("out.jpg");
        ASSERT_TRUE (component.saveImage());
        EXPECT_EQ (corvane::settings::imagePath.read (*component.getUserSettings()), folder.file ("out.jpg").getFullPathName());

        // The next suggestion starts from there, with the picture's extension.
        component.saveTarget = juce::File();
        // Cancelled by the empty target and called only for the suggestion it records, so its
        // result is not looked at.
        component.saveImage();
        EXPECT_EQ (component.suggestedSaveFile, folder.file ("out.png"));
    }
    // The file outlives this test, so the setting is turned on again. The block above has already
    // closed the window and its component.
    setImageLocation (true);
}

namespace
{
// Runs a recorded "-r" request in this process, paths taken from the working folder.
bool runBatchRequest (TestWindow& test, const juce::File& workingFolder, const juce::String& input, const juce::String& output)
{
    // The working folder belongs to the whole process. It is changed only while the request is
    // recorded and processed, so that a name like "in.png" is found in the test's folder, and is
    // put back before the caller goes on.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    workingFolder.setAsCurrentWorkingDirectory();
    test.component.recordBatchRequest ({ true, input, output });
    const bool done = test.component.processBatchRequest();
    previous.setAsCurrentWorkingDirectory();
    return done;
}
} // namespace

TEST (SaveImage, ABatchTargetThatCannotBeWrittenIsRefusedBeforeTheRender)
{
    TempFolder folder;
    writePicture (folder.file ("in.png"), 300, 200);

    // A folder nobody may write to; permissions do not bind the superuser, whom the
    // kernel's own folders still refuse.
    ASSERT_TRUE (folder.file ("locked").createDirectory());
    // 0500 lets the owner list and enter the folder but not create files in it.
    ASSERT_EQ (chmod (folder.file ("locked").getFullPathName().toRawUTF8(), 0500), 0);
    const char* unwritable = geteuid() == 0 ? "/sys/out.png" : "locked/out.png";

    // A null failure means that the list of messages is not looked at for that case. In
    // "in.png/out.png" the parent does exist, but as a file, and must be refused like a missing
    // folder.
    const struct
    {
        const char* output;
        const char* failure;
    } cases[] = {
        { "", nullptr }, // reported on stderr
        { "out.bmp", "not supported" },
        { "missing/out.png", "could not be written: the folder does not exist." },
        { "in.png/out.png", "could not be written: the folder does not exist." },
        { unwritable, "could not be written: permission was denied." },
    };

    for (const auto& c : cases)
    {
        // A new window for each case, so that the render count starts at 0 and the list holds this
        // case's message alone.
        TestWindow test;
        EXPECT_FALSE (runBatchRequest (test, folder.get(), "in.png", c.output)) << c.output;
        // No render at all, not even of a preview: the target is judged before any work is spent
        // on the picture.
        EXPECT_EQ (test.component.effect->renders.load(), 0) << c.output;
        if (c.failure != nullptr)
        {
            ASSERT_EQ (test.component.failures.size(), 1) << c.output;
            EXPECT_TRUE (test.component.failures[0].contains (c.failure)) << test.component.failures[0];
        }
    }
    // The two are in.png and the locked folder, so no refused request left a file behind.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    EXPECT_EQ (folder.file ("locked").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 0);
    chmod (folder.file ("locked").getFullPathName().toRawUTF8(), 0700);

    // The same request with a writable target renders and writes.
    TestWindow test;
    EXPECT_TRUE (runBatchRequest (test, folder.get(), "in.png", "out.png"));
    EXPECT_GT (test.component.effect->renders.load(), 0);
    EXPECT_TRUE (corvane::loadImage (folder.file ("out.png")).isValid());
}

// A batch write that fails on the way (a full disk) says why, under the name it took.
TEST (SaveImage, ABatchWriteThatFailsSaysWhy)
{
    TempFolder folder;
    {
        juce::Image noise (juce::Image::RGB, 700, 500, false);
        juce::Random random (5);
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 700; ++x)
                noise.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
        juce::FileOutputStream out (folder.file ("in.png"));
        corvane::PNGImageFormat().writeImageToStream (noise, out);
    }
    // Takes the wanted name, so the batch has to move on to "out (1).png". That is the name the
    // message must give.
    ASSERT_TRUE (folder.file ("out.png").replaceWithText ("an earlier result"));

    TestWindow test;
    bool done = true;
    {
        const ScopedFileSizeLimit diskFull (8192);
        done = runBatchRequest (test, folder.get(), "in.png", "out.png");
    }

    EXPECT_FALSE (done);
    EXPECT_TRUE (test.component.failures.contains ("\"" + folder.file ("out (1).png").getFullPathName() + "\" could not be written: the file is too large."))
        << test.component.failures.joinIntoString ("\n");
    EXPECT_EQ (folder.file ("out.png").loadFileAsString(), "an earlier result");
    // The partly written file under the new name is removed too, not only kept away from the old
    // one.
    EXPECT_FALSE (folder.file ("out (1).png").exists());
}

TEST (SaveImage, ABatchNeverReplacesAFileEvenWhenTheExtensionIsAddedToTheName)
{
    TempFolder folder;
    writePicture (folder.file ("in.jpg"), 300, 200);
    // The request below asks for "res", which does not exist. Only with the input's extension does
    // it become res.jpg and meet this file, so the search for a free name has to follow the adding
    // of the extension.
    const auto existing = folder.file ("res.jpg");
    existing.replaceWithText ("an earlier result");

    TestWindow test;
    ASSERT_TRUE (runBatchRequest (test, folder.get(), "in.jpg", "res"));
    EXPECT_EQ (existing.loadFileAsString(), "an earlier result");
    const auto written = corvane::loadImage (folder.file ("res (1).jpg"));
    ASSERT_TRUE (written.isValid());
    EXPECT_EQ (written.getWidth(), 300);
    // The three are in.jpg, res.jpg and "res (1).jpg".
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

namespace
{
// The alpha bytes of a saved picture, read without the program's own loader.
std::vector<std::uint8_t> savedAlphas (const juce::File& file)
{
    std::vector<std::uint8_t> alphas;
    if (file.hasFileExtension ("tif"))
    {
        TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "r");
        if (tif == nullptr)
            return alphas;
        uint32_t width = 0, height = 0;
        TIFFGetField (tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField (tif, TIFFTAG_IMAGELENGTH, &height);
        // Sized by libtiff for one decoded row. The loop below takes four bytes per pixel with
        // alpha as the last, so the alpha of pixel 2 is byte 2 * 4 + 3 = 11.
        std::vector<std::uint8_t> row ((size_t) TIFFScanlineSize (tif));
        // Ends at the first row that cannot be read. The result is then shorter than width times
        // height, which the caller notices by its size.
        for (uint32_t y = 0; y < height && TIFFReadScanline (tif, row.data(), y, 0) == 1; ++y)
            for (uint32_t x = 0; x < width; ++x)
                alphas.push_back (row[x * 4 + 3]);
        TIFFClose (tif);
        return alphas;
    }

    // Types other than .tif come here. An image that could not be loaded has no width or height,
    // so the loops do not run and the caller gets an empty vector.
    const auto image = corvane::loadImage (file);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            alphas.push_back (image.getPixelAt (x, y).getAlpha());
    return alphas;
}
} // namespace

TEST (SaveImage, PartialAlphaSurvivesOpenRenderAndSaveInABatch)
{
    TempFolder folder;
    // Both ends of the range above 0, their neighbours and values between, where rounding or a
    // dropped alpha channel would show. With two endings this makes twelve rounds.
    const std::uint8_t alphas[] = { 1, 64, 128, 153, 254, 255 };

    for (const char* ending : { ".png", ".tif" })
    {
        for (const auto alpha : alphas)
        {
            // The number becomes text, so alpha 64 gives "in64.png" and "out64.png", and the
            // rounds never share a file.
            const auto name = juce::String (alpha) + ending;
            corvane::Retained<SxImageRgbaBytes> source (SxImageRgbaBytes::create (40, 30));
            source->fill (SxRgbaPixel (alpha, 200, 120, 40));
            ASSERT_EQ (corvane::writePictureFile (*source, folder.file ("in" + name), {}, 72.0f, 72.0f), corvane::PictureWriteResult::written);

            // The product's own effects, one of them chosen at random.
            juce::DocumentWindow window ("batch", juce::Colours::black, juce::DocumentWindow::allButtons, true);
            CorvaneBWAppComponent component;
            component.initialiseSettings();
            window.setContentNonOwned (&component, true);
            component.recordBatchRequest ({ true, folder.file ("in" + name).getFullPathName(), folder.file ("out" + name).getFullPathName() });
            EXPECT_TRUE (component.processBatchRequest()) << name;

            // A 40 x 30 picture is smaller than its working copy and so is still held after the
            // batch, unlike the large one in the last test.
            ASSERT_NE (component.getFullPicture(), nullptr) << name;
            // Checked apart from the saved file, so a failure tells whether the alpha was lost on
            // opening or later.
            EXPECT_EQ (component.getFullPicture()->getPixel (5, 5).a, alpha) << "opened " << name;

            const auto saved = savedAlphas (folder.file ("out" + name));
            // 1200 values are expected. Stopping here also protects the message below, which calls
            // front() and needs a vector that is not empty.
            ASSERT_EQ (saved.size(), 40u * 30u) << name;
            EXPECT_EQ (std::count (saved.begin(), saved.end(), alpha), (std::ptrdiff_t) saved.size())
                << name << ": " << component.getEffectLayer()->getClassName() << " wrote alpha " << (int) saved.front();

            component.shutdown();
            // The window does not own the component, a local declared after it and so destroyed
            // before it. It is taken out by hand first.
            window.clearContentComponent();
        }
    }
}

// Without memory even for the copy the view keeps while the stack renders full size,
// nothing is rendered or written, and the window goes on as it was.
TEST (SaveImage, NoMemoryForTheShownCopyEndsTheSaveBeforeItsRender)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 1200, 900), false));
    ASSERT_TRUE (test.waitForRenders());
    // Kept as a pointer, so that the check below can tell whether the view still shows the very
    // same image object.
    auto* shown = component.getDocument()->getDisplayedImage();
    const int rendersBefore = component.effect->renders.load();

    component.saveTarget = folder.file ("out.png");
    bool saved = true;
    {
        // Lives only for this one call, so the second save below runs with buffers granted again.
        const corvane::platform::ScopedBufferRefusal refusal (0);
        saved = component.saveImage();
    }
    EXPECT_FALSE (saved);
    EXPECT_EQ (component.failures, juce::StringArray (corvane::describeMemoryRanOut ("in.png", 1200, 900, "saved")));
    EXPECT_EQ (component.effect->renders.load(), rendersBefore);
    EXPECT_EQ (component.getDocument()->getDisplayedImage(), shown);
    EXPECT_FALSE (component.isBusy());
    EXPECT_FALSE (folder.file ("out.png").exists());

    // With the memory back, the same save writes the picture.
    component.failures.clear();
    EXPECT_TRUE (component.saveImage());
    EXPECT_TRUE (folder.file ("out.png").existsAsFile());
}

// In a batch, whose picture larger than its working copy is given back once rendered, the
// same words, naming the picture's size.
TEST (SaveImage, ABatchRenderThatRunsOutOfMemorySaysThePictureIsTooLarge)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    writePicture (folder.file ("in.png"), 2048, 1536);
    component.recordBatchRequest ({ true, folder.file ("in.png").getFullPathName(), folder.file ("out.png").getFullPathName() });

    corvane::setUsableMemoryForPictures (uint64_t (16) << 30);
    component.effect->runsOutOfMemory = true;
    EXPECT_FALSE (component.processBatchRequest());
    component.effect->runsOutOfMemory = false;
    // Built while the fixed memory figure is still set, so that the expected text and the reported
    // one are made under the same conditions.
    const auto expected = corvane::describeMemoryRanOut ("in.png", 2048, 1536, "saved", corvane::PictureRoad::batch);
    corvane::setUsableMemoryForPictures (0);

    EXPECT_EQ (component.failures, juce::StringArray (expected));
    EXPECT_FALSE (folder.file ("out.png").exists());
}

// A batch's picture larger than its working copy is given back once rendered, before the
// encoder needs its memory; the output is written all the same.
TEST (SaveImage, BatchGivesBackALargeOpenedPictureBeforeWriting)
{
    TempFolder folder;
    // Wider than the working width of 1301, which makes it a picture the batch gives back.
    corvane::Retained<SxImageRgbaBytes> source (SxImageRgbaBytes::create (1500, 1000));
    source->fill (SxRgbaPixel (255, 180, 120, 60));
    ASSERT_EQ (corvane::writePictureFile (*source, folder.file ("in.png"), {}, 72.0f, 72.0f), corvane::PictureWriteResult::written);

    juce::DocumentWindow window ("batch", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    CorvaneBWAppComponent component;
    component.initialiseSettings();
    window.setContentNonOwned (&component, true);
    component.recordBatchRequest ({ true, folder.file ("in.png").getFullPathName(), folder.file ("out.png").getFullPathName() });
    EXPECT_TRUE (component.processBatchRequest());

    EXPECT_EQ (component.getFullPicture(), nullptr);
    // Read with the framework's own loader. The full 1500 x 1000 shows that the output was not
    // made from the smaller working copy, though the opened picture was already gone.
    const auto written = juce::ImageFileFormat::loadFrom (folder.file ("out.png"));
    EXPECT_EQ (written.getWidth(), 1500);
    EXPECT_EQ (written.getHeight(), 1000);

    component.shutdown();
    window.clearContentComponent();
}
