#include "AppTestSupport.h"

#include "framework_changes/SettingsFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace corvane::test;

TEST (SaveImage, RendersFullSizeThenShowsThePreviewAgain)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    auto* effect = component.effect;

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
    EXPECT_EQ (effect->lastScale.load(), 1301.0f / 1024.0f);
    EXPECT_FALSE (component.getLayerManager()->isFullResolution());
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
    EXPECT_FALSE (folder.file ("typed").exists());

    // A cancelled chooser writes nothing and says nothing.
    component.saveTarget = juce::File();
    EXPECT_FALSE (component.saveImage());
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
        juce::Random random (3);
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 700; ++x)
                noise.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
        juce::FileOutputStream out (input);
        corvane::PNGImageFormat().writeImageToStream (noise, out);
    }
    ASSERT_TRUE (component.openFile (input, false));
    ASSERT_TRUE (test.waitForRenders());

    const auto target = folder.file ("old.png");
    target.replaceWithText ("the old picture");
    component.saveTarget = target;

    rlimit old {};
    getrlimit (RLIMIT_FSIZE, &old);
    auto* previous = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 8192;
    setrlimit (RLIMIT_FSIZE, &limit);
    const bool saved = component.saveImage();
    setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, previous);

    EXPECT_FALSE (saved);
    EXPECT_EQ (component.failures, juce::StringArray ("The image could not be saved."));
    EXPECT_EQ (target.loadFileAsString(), "the old picture");

    component.failures.clear();
    component.saveTarget = folder.file ("out.gif");
    EXPECT_FALSE (component.saveImage());
    ASSERT_EQ (component.failures.size(), 1);
    EXPECT_TRUE (component.failures[0].contains ("not supported"));
    EXPECT_FALSE (folder.file ("out.gif").exists());
}

TEST (SaveImage, WithImageLocationOffTheLastSaveIsRemembered)
{
    TempFolder folder;
    const auto setImageLocation = [] (bool on)
    {
        auto settings = corvane::openMainSettingsFile ("Corvane Black & White");
        corvane::settings::useImageLocation.write (*settings, on);
        settings->save();
    };

    setImageLocation (false);
    {
        TestWindow test;
        auto& component = test.component;
        ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 300, 200), false));
        ASSERT_TRUE (test.waitForRenders());

        component.saveTarget = folder.file ("out.jpg");
        ASSERT_TRUE (component.saveImage());
        EXPECT_EQ (corvane::settings::imagePath.read (*component.getUserSettings()), folder.file ("out.jpg").getFullPathName());

        // The next suggestion starts from there, with the picture's extension.
        component.saveTarget = juce::File();
        component.saveImage();
        EXPECT_EQ (component.suggestedSaveFile, folder.file ("out.png"));
    }
    setImageLocation (true);
}
