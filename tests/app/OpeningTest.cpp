#include "UiTestSupport.h"

#include "framework_changes/SettingsFile.h"
#include "image/PictureMemory.h"
#include "image/RawPictureFile.h"
#include "platform/BufferRefusals.h"
#include "platform/PlatformFolders.h"
#include "support/ImageFixtures.h"
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>

using namespace corvane::test;

namespace
{
// The unedited copy, once its background write is done.
juce::File originalPictureFile (GenericAppComponent& component)
{
    component.waitForOriginalPictureFile();
    return component.getOriginalPictureFile();
}

juce::StringPairArray savedSettings (corvane::SettingsFile& settings)
{
    settings.save();
    juce::StringPairArray values;
    if (auto xml = juce::parseXML (settings.getFile()))
        for (auto* v : xml->getChildWithTagNameIterator ("VALUE"))
            values.set (v->getStringAttribute ("name"), v->getStringAttribute ("val"));
    return values;
}
} // namespace

TEST (Opening, WritesThePictureKeysTitleAndUneditedCopy)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    auto& settings = *component.getUserSettings();
    settings.setValue ("freshProject", false);
    settings.setValue ("freshProjectUndoCount", 3);
    settings.setValue ("NeedsToLoadImagePath", "/somewhere/else.zhp");

    const auto picture = writePicture (folder.file ("in.jpg"), 400, 300);
    ASSERT_TRUE (component.openFile (picture, false));

    const auto values = savedSettings (settings);
    EXPECT_EQ (values["ImagePath"], picture.getFullPathName());
    EXPECT_EQ (values["freshProject"], "1");
    // Cleared, then counting the state as opened, which leaves the work fresh.
    EXPECT_EQ (values["freshProjectUndoCount"], "1");
    EXPECT_EQ (values["NeedsToLoadImagePath"], "");
    EXPECT_EQ (test.window.getName(), "in.jpg");
    EXPECT_EQ (component.getPictureFile(), picture);
    // A JPEG without EXIF and density keeps 72 dpi.
    EXPECT_EQ (component.getPictureResolution(), juce::Point<float> (72.0f, 72.0f));

    corvane::Retained<SxImageRgbaBytes> copy (corvane::readRawPictureFile (originalPictureFile (component)));
    ASSERT_NE (copy, nullptr);
    EXPECT_TRUE (copy->equals (component.getFullPicture()));
    ASSERT_TRUE (test.waitForRenders());
}

TEST (Opening, ABrokenFileAfterAGoodOneChangesNothing)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;

    const auto good = writePicture (folder.file ("good.png"), 640, 480);
    ASSERT_TRUE (component.openFile (good, false));
    ASSERT_TRUE (test.waitForRenders());

    auto* full = component.getFullPicture();
    auto* working = component.getWorkingPicture();
    auto* shown = component.getDocument()->getDisplayedImage();
    juce::MemoryBlock copyBefore;
    originalPictureFile (component).loadFileAsData (copyBefore);

    const auto truncated = folder.file ("broken.jpg");
    {
        juce::MemoryBlock bytes;
        writePicture (folder.file ("whole.jpg"), 64, 64).loadFileAsData (bytes);
        truncated.replaceWithData (bytes.getData(), bytes.getSize() / 3);
    }
    folder.file ("folder.png").createDirectory();
    folder.file ("empty.tif").create();
    folder.file ("text.png").replaceWithText ("not a picture");

    // A picture larger than this machine's memory can take on its whole way (with 100 MB
    // to use), and a pipe, which would hold the window until something writes to it.
    const auto tooLarge = writePicture (folder.file ("large.png"), 1600, 1000);
    ASSERT_EQ (mkfifo (folder.file ("pipe.png").getFullPathName().toRawUTF8(), 0600), 0);
    // Larger than the program opens whatever the memory: told so, not as a memory failure.
    {
        const auto huge = jpegClaimingSides (20000, 19200, 4096);
        folder.file ("huge.jpg").replaceWithData (huge.getData(), huge.getSize());
    }

    // A TIFF of 12-bit samples: a form no reader here takes, said so, not called damaged.
    {
        TIFF* tif = TIFFOpen (folder.file ("twelve.tif").getFullPathName().toRawUTF8(), "w");
        ASSERT_NE (tif, nullptr);
        TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, 2u);
        TIFFSetField (tif, TIFFTAG_IMAGELENGTH, 1u);
        TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, (uint16_t) 12);
        TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, (uint16_t) 1);
        TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        const uint8_t row[3] = { 0x12, 0x34, 0x56 };
        ASSERT_EQ (TIFFWriteScanline (tif, const_cast<uint8_t*> (row), 0, 0), 1);
        TIFFClose (tif);
    }

    // Every message names the file.
    const juce::String unreadable (" could not be opened. It is not a picture that can be read, or it is damaged.");
    const juce::String missing (" could not be opened. There is no file of that name.");
    std::vector<std::pair<juce::String, juce::String>> cases {
        { "broken.jpg", " could not be opened. The picture could not be read completely: the file is cut short or damaged." },
        { "large.png", " is too large for this computer's memory (it needs about 103 MB; 100 MB can be used)." },
        { "twelve.tif", " could not be opened. It is a TIFF of 12-bit samples, which this program cannot read." },
        { "huge.jpg", " is larger than this program opens (20000 x 19200 pixels; at most 268,435,456 pixels, and 1,048,576 on a side)." },
        { "pipe.png", " could not be opened. It is not a regular file." },
        { "folder.png", missing },
        { "empty.tif", unreadable },
        { "text.png", unreadable },
        { "missing.jpg", missing },
        { "project.zhp", missing },
    };
    // Only a folder is no file: a socket and a block device are files that are not regular.
    for (const auto& kind : corvane::test::everyFileKind())
        if (const auto name = juce::String (kind.what) + ".png"; corvane::test::makeFileKind (kind, folder.file (name)))
            cases.push_back ({ name, kind.isFolder() ? missing : " could not be opened. It is not a regular file." });

    for (const auto& [name, ending] : cases)
    {
        const auto message = "\"" + name + "\"" + ending;
        component.failures.clear();
        corvane::setUsableMemoryForPictures (100000000);
        EXPECT_FALSE (component.openFile (folder.file (name), false)) << name;
        corvane::setUsableMemoryForPictures (0);
        EXPECT_EQ (component.failures, juce::StringArray (message)) << name << ": " << component.failures.joinIntoString ("|");

        EXPECT_EQ (component.getFullPicture(), full) << name;
        EXPECT_EQ (component.getWorkingPicture(), working) << name;
        EXPECT_EQ (component.getPictureLayer()->getPicture(), working) << name;
        EXPECT_EQ (component.getDocument()->getDisplayedImage(), shown) << name;
        EXPECT_EQ (component.getPictureFile(), good) << name;
        EXPECT_EQ (test.window.getName(), "good.png") << name;
        EXPECT_EQ (corvane::settings::imagePath.read (*component.getUserSettings()), good.getFullPathName()) << name;

        juce::MemoryBlock copyAfter;
        originalPictureFile (component).loadFileAsData (copyAfter);
        EXPECT_EQ (copyAfter, copyBefore) << name;
    }

    // Still usable: a render afterwards works on the kept picture.
    component.requestRender();
    ASSERT_TRUE (test.waitForRenders());
    EXPECT_EQ (component.getDocument()->getDisplayedImage()->getWidth(), 1301);
}

// A name chosen in the picture chooser where anything but a folder stands is opened, and
// says what it is: a socket and a block device are files that are not regular, as a FIFO
// is. A folder's name only opens the folder in the chooser.
TEST (Opening, WhatIsChosenInTheChooserIsOpenedUnlessItIsAFolder)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;

    // Names the path in the chooser's name box and takes its Open button, once the chooser
    // is up; cancels a chooser that stays up after that (it chose nothing).
    struct Chooser : juce::Timer
    {
        juce::File path;
        bool pressed = false, cancelled = false;

        void timerCallback() override
        {
            auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
            auto* box = dialog != nullptr ? findDescendant<juce::TextEditor> (*dialog) : nullptr;
            auto* open = dialog != nullptr ? findDescendant<juce::TextButton> (*dialog, [] (juce::TextButton& b)
                                                                               { return b.getButtonText() == "Open"; })
                                           : nullptr;
            if (box == nullptr || open == nullptr)
                return;

            stopTimer();
            box->setText (path.getFullPathName());
            pressed = true;
            open->onClick();
            if (dialog->isCurrentlyModal())
            {
                cancelled = true;
                dialog->exitModalState (0);
            }
        }
    };

    for (const auto& kind : corvane::test::everyFileKind())
    {
        const auto file = folder.file (juce::String (kind.what) + ".png");
        if (! corvane::test::makeFileKind (kind, file))
            continue;
        SCOPED_TRACE (kind.what);
        component.failures.clear();
        Chooser chooser;
        chooser.path = file;
        chooser.startTimer (10);
        component.chooseAndOpenPicture();
        chooser.stopTimer();
        ASSERT_TRUE (chooser.pressed);
        EXPECT_EQ (chooser.cancelled, kind.isFolder());
        EXPECT_EQ (component.failures, kind.isFolder() ? juce::StringArray() : juce::StringArray ("\"" + file.getFileName() + "\" could not be opened. It is not a regular file."));
    }
}

// Frames the JPEG library refuses at their header say why, as the sizes the program
// itself refuses do. The same grey picture in 8-bit samples opens.
TEST (Opening, JpegFramesRefusedAtTheirHeaderSayWhy)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    const auto eightBit = folder.file ("eight-bit.jpg");
    const auto grey = flatGreyJpeg (8, 8);
    ASSERT_TRUE (eightBit.replaceWithData (grey.getData(), grey.getSize()));
    ASSERT_TRUE (component.openFile (eightBit, false));
    ASSERT_TRUE (test.waitForRenders());

    for (const auto& frame : refusedJpegFrames())
    {
        const auto file = folder.file (frame.name);
        ASSERT_TRUE (file.replaceWithData (frame.bytes.getData(), frame.bytes.getSize()));
        component.failures.clear();
        EXPECT_FALSE (component.openFile (file, false)) << frame.name;
        EXPECT_EQ (component.failures.joinIntoString ("\n"), "\"" + juce::String (frame.name) + "\"" + frame.told) << frame.name;
        EXPECT_EQ (component.getPictureFile(), eightBit) << frame.name;
    }
}

// Memory that runs out at any step of an opening leaves the open picture and its work
// as they were, with words that say so; once the memory is back the picture opens.
TEST (Opening, MemoryRunningOutWhileOpeningKeepsThePictureAndItsWork)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    const auto good = writePicture (folder.file ("good.png"), 640, 480);
    ASSERT_TRUE (component.openFile (good, false));
    component.effect->level = 77;
    component.requestRender();
    ASSERT_TRUE (test.waitForRenders());

    auto* full = component.getFullPicture();
    auto* working = component.getWorkingPicture();
    auto* shown = component.getDocument()->getDisplayedImage();
    // Large enough for its buffers to be mapped ones.
    const auto next = writePicture (folder.file ("next.png"), 1200, 900);

    bool opened = false;
    int refused = 0;
    for (int allowed = 0; ! opened && allowed < 20; ++allowed)
    {
        SCOPED_TRACE (allowed);
        component.failures.clear();
        {
            const corvane::platform::ScopedBufferRefusal refusal (allowed);
            opened = component.openFile (next, false);
        }
        ASSERT_TRUE (test.waitForRenders());
        if (opened)
            break;

        ++refused;
        EXPECT_EQ (component.failures, juce::StringArray ("\"next.png\" is too large for this computer's memory: it ran out while the picture was opened (it needs about 97 MB, and less could be had)."));
        EXPECT_EQ (component.getFullPicture(), full);
        EXPECT_EQ (component.getWorkingPicture(), working);
        EXPECT_EQ (component.getPictureLayer()->getPicture(), working);
        EXPECT_EQ (component.getDocument()->getDisplayedImage(), shown);
        EXPECT_EQ (component.getPictureFile(), good);
        EXPECT_EQ (component.effect->level.load(), 77);
    }
    ASSERT_TRUE (opened);
    // The decoded picture and its working picture, at least.
    EXPECT_GE (refused, 2);

    // Opened, whether or not its first render had the memory: the next one has it.
    component.requestRender();
    ASSERT_TRUE (test.waitForRenders());
    EXPECT_EQ (component.getPictureFile(), next);
    EXPECT_EQ (component.getDocument()->getDisplayedImage()->getWidth(), component.getWorkingPicture()->getWidth());
    EXPECT_EQ (component.getFullPicture()->getWidth(), 1200);
    EXPECT_EQ (component.getDocument()->getDisplayedImage()->getLinePointer (0)->b, 77);
}

TEST (Opening, ExifTurnAndResolutionOfAJpeg)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;

    struct Case
    {
        int orientation;
        std::uint32_t resolution; // EXIF XResolution numerator over 1; 0 for none
        int width, height;
        float dpi;
    };
    const Case cases[] = {
        { 6, 300, 300, 400, 300.0f },
        { 8, 0, 300, 400, 72.0f }, // a 0/1 resolution is not taken: 72 stays
        { 3, 0, 400, 300, 72.0f },
        { 1, 240, 400, 300, 240.0f },
    };

    for (const auto& c : cases)
    {
        ExifBuilder exif;
        exif.shortValue (0, 0x0112, (uint16_t) c.orientation);
        exif.rational (0, 0x011a, c.resolution, 1);
        exif.rational (0, 0x011b, c.resolution, 1);
        exif.shortValue (0, 0x0128, 2);

        juce::NamedValueSet properties;
        properties.set ("markerCount", 1);
        properties.set ("Marker0", 0xe1);
        properties.set ("MarkerData0", exif.payload().toBase64Encoding());

        const auto file = writePicture (folder.file ("turned" + juce::String (c.orientation) + ".jpg"), 400, 300, properties);
        ASSERT_TRUE (component.openFile (file, false)) << c.orientation;
        EXPECT_EQ (component.getFullPicture()->getWidth(), c.width) << c.orientation;
        EXPECT_EQ (component.getFullPicture()->getHeight(), c.height) << c.orientation;
        EXPECT_EQ (component.getPictureResolution(), juce::Point<float> (c.dpi, c.dpi)) << c.orientation;

        corvane::Retained<SxImageRgbaBytes> copy (corvane::readRawPictureFile (originalPictureFile (component)));
        ASSERT_NE (copy, nullptr);
        EXPECT_EQ (copy->getWidth(), c.width);
        ASSERT_TRUE (test.waitForRenders());
    }
}

TEST (Opening, DroppedFilesByTheEndOfTheirPath)
{
    TestWindow test;
    auto& component = test.component;

    const std::pair<juce::StringArray, bool> cases[] = {
        { { "/p/a.jpg" }, true },
        { { "/p/a.JPEG" }, true },
        { { "/p/a.Tif" }, true },
        { { "/p/a.tiff" }, true },
        { { "/p/a.png" }, true },
        { { "/p/photojpg" }, true }, // no dot needed
        { { "/p/project.zhp" }, true },
        { { "/p/a.gif" }, false },
        { { "/p/a.bmp", "/p/b.txt" }, false },
        { { "/p/a.bmp", "/p/b.png" }, true },
        { {}, false },
    };

    for (const auto& [files, interested] : cases)
        EXPECT_EQ (component.isInterestedInFileDrag (files), interested) << files.joinIntoString (",");
}

TEST (Opening, OnlyTheFirstDroppedFileOpensAndAProjectGoesToOpenFile)
{
    struct Recorder : TestAppComponent
    {
        bool openFile (const juce::File& file, bool fit) override
        {
            opened.add (file.getFileName() + (fit ? " fit" : ""));
            return true;
        }
        void openProject (const juce::File& file) override { opened.add ("project " + file.getFileName()); }
        juce::StringArray opened;
    } component;

    component.filesDropped ({ "/p/one.png", "/p/two.jpg", "/p/three.tif" }, 0, 0);
    component.filesDropped ({ "/p/saved.zhp" }, 0, 0);
    EXPECT_EQ (component.opened, juce::StringArray ({ "one.png", "saved.zhp" }));
}

TEST (Opening, DropsOnTheWindowStillWorkAfterARefusedOne)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    auto* peer = test.window.getPeer();
    ASSERT_NE (peer, nullptr);

    const auto notes = folder.file ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("not a picture"));
    const auto first = writePicture (folder.file ("first.png"), 64, 48);
    const auto second = writePicture (folder.file ("second.png"), 48, 64);

    // As the window's drag and drop arrives: moves over the document view, then the
    // drop, each drag at the same spot. Drops are delivered by a posted message, so a
    // marker posted after one has run once it is handled.
    const auto dropAt = peer->getComponent().getLocalPoint (component.getDocument(), component.getDocument()->getLocalBounds().getCentre());
    const auto drop = [&] (const juce::File& file)
    {
        juce::ComponentPeer::DragInfo info;
        info.files = { file.getFullPathName() };
        info.position = dropAt;
        peer->handleDragMove (info);
        peer->handleDragDrop (info);

        bool handled = false;
        juce::MessageManager::callAsync ([&handled]
                                         { handled = true; });
        return runMessageLoopUntil ([&handled]
                                    { return handled; },
                                    hangGuardMs)
               && test.waitForRenders();
    };

    // Each refused drop leaves what is open; each picture after one opens.
    const std::pair<juce::File, juce::File> steps[] = { { notes, {} }, { first, first }, { notes, first }, { second, second } };
    for (const auto& [dropped, shown] : steps)
    {
        ASSERT_TRUE (drop (dropped));
        EXPECT_EQ (component.getPictureFile(), shown) << dropped.getFileName();
    }
}

TEST (Opening, CommandLinePictureIsFittedAgainLater)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;

    ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 800, 600), true));
    EXPECT_TRUE (component.isTimerRunning (GenericAppComponent::fitPictureTimerId));
    // Moved away at once; the fit comes back by itself 1.5 s after the open.
    auto* document = component.getDocument();
    document->zoom = 3.0f;
    document->offsetX = -500.0f;

    EXPECT_TRUE (runMessageLoopUntil ([document]
                                      { return document->zoom != 3.0f; },
                                      hangGuardMs));
    ASSERT_TRUE (test.waitForRenders());
    EXPECT_NEAR (document->zoom, juce::jmin (document->getWidth() * 0.95f / 1301.0f, document->getHeight() * 0.95f / 975.0f), 1.0e-5f);

    // Opened through the chooser or a drop, it stays where the user put it.
    ASSERT_TRUE (component.openFile (folder.file ("in.png"), false));
    document->zoom = 3.0f;
    EXPECT_FALSE (component.isTimerRunning (GenericAppComponent::fitPictureTimerId)) << "no later fit is coming";
    ASSERT_TRUE (test.waitForRenders());
    EXPECT_EQ (document->zoom, 3.0f);
}

// The view shows a new picture rendered from the start: by the time the open returns (the
// message loop has not run, so nothing has been painted) the first render is done and
// shown, not the unedited working picture.
TEST (Opening, TheFirstFrameOfAPictureIsTheRenderedOne)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;

    for (const auto* name : { "first.png", "second.png" })
    {
        ASSERT_TRUE (component.openFile (writePicture (folder.file (name), 640, 480), false)) << name;

        auto* shown = component.getDocument()->getDisplayedImage();
        ASSERT_NE (shown, nullptr) << name;
        EXPECT_EQ (shown, component.getRenderedPicture()) << name;
        EXPECT_NE (shown, component.getWorkingPicture()) << name;
        EXPECT_FALSE (shown->equals (component.getWorkingPicture())) << name;
    }

    ASSERT_TRUE (test.waitForRenders());
}
