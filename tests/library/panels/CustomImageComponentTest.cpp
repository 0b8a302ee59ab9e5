/*
 * Exercises an image-picking row by feeding it pictures through its file, path, mask, drop, button
 * and chooser entry points, then reading back what its listeners heard and what its thumbnail
 * shows. Listeners turn callbacks into short strings, so a test compares order and content in one
 * step. Small banded PNGs written to a temporary folder make a crop visible in the pixel colours.
 * The fixture calls a row inside a plain parent directly; the last test puts a heap-allocated row
 * on the library host, where chooser answers arrive through the message loop.
 */
#include "library/host/LibraryTestHost.h"
#include "library/panels/SxCustomImageComponent.h"
#include "widgets/SxImageComponents.h"

#include <gtest/gtest.h>

using corvane::test::LibraryHostFixture;

namespace
{
// What a listener heard, in order: "chosen <file name> <w>x<h>" (or "null"),
// "cancelled", "removed".
struct ImageListener : SxCustomImageComponentCallback
{
    // Passing false makes wantsCustomImage decline, which is how a test reaches the path where the
    // listener gets the file but a null picture.
    explicit ImageListener (bool wantsPictures = true) : wants (wantsPictures) {}

    bool wantsCustomImage() override { return wants; }

    void customImageChosen (juce::File file, SxImageRgbaBytes* picture) override
    {
        // An empty file has an empty name, so clearing the row is logged as "chosen", two spaces
        // and "null". The expected strings below depend on both spaces.
        events.add ("chosen " + file.getFileName() + " " + (picture != nullptr ? juce::String (picture->getWidth()) + "x" + juce::String (picture->getHeight()) : juce::String ("null")));
    }

    void customImageCancelled() override { events.add ("cancelled"); }
    void customImageRemoved() override { events.add ("removed"); }

    bool wants;
    juce::StringArray events;
};

// A PNG whose left quarter is red, middle half green and right quarter blue.
juce::File writeBandedPicture (const juce::File& folder, const juce::String& name, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    // The image is created uncleared, so green has to cover it before the side bands go on top. At
    // 1000 wide the bands take columns 0 to 249 and 750 to 999, leaving 500 green columns: exactly
    // the centre square of a 1000 x 500 picture.
    image.clear ({ 0, 0, width, height }, juce::Colours::lime);
    image.clear ({ 0, 0, width / 4, height }, juce::Colours::red);
    image.clear ({ width - width / 4, 0, width / 4, height }, juce::Colours::blue);

    const auto file = folder.getChildFile (name);
    // FileOutputStream appends to an existing file, so an old one must go first or the new PNG
    // would land behind its bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out));
    return file;
}

struct CustomImageFixture : ::testing::Test
{
    CustomImageFixture()
    {
        parent.setSize (300, 100);
        parent.addAndMakeVisible (row);
    }

    // The parent does not own the row, which is a fixture member, so the row is detached before
    // the members are destroyed.
    ~CustomImageFixture() override { parent.removeChildComponent (&row); }

    juce::Image thumbnail() { return row.imageButton->getNormalImage(); }

    // Must stay above folder, whose initialiser reads it.
    corvane::test::TempFolder temporary;
    juce::File folder { temporary.get() };
    juce::Component parent;
    SxCustomImageComponent row { "ignored", "Background" };
};
} // namespace

TEST (CustomImageComponent, FittedCopyIsOnePixelLargerThanTheFitInto300)
{
    struct Case
    {
        int w, h, copyW, copyH;
    };

    // The longer side is scaled to 300 and both sides then gain one: 1000 x 500 fits as 300 x 150
    // and gives 301 x 151. For 7 x 3000 the width shrinks to 0.7, is cut to 0 and ends as 1, so a
    // copy is not empty. A 40 high picture is not enlarged and gives 41.
    const Case cases[] = {
        { 1000, 500, 301, 151 },
        { 500, 1000, 151, 301 },
        { 300, 300, 301, 301 },
        { 7, 3000, 1, 301 },
        { 0, 40, 1, 41 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SxCustomImageComponent::fittedCopySize (c.w, c.h), juce::Point<int> (c.copyW, c.copyH)) << c.w << " x " << c.h;
}

TEST_F (CustomImageFixture, StartsEmptyWithItsCaptionAndAHiddenCloseButtonOnTheThumbnail)
{
    EXPECT_TRUE (row.getName().isEmpty());
    EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 0, 300, 60));
    EXPECT_FALSE (row.hasImage);
    EXPECT_EQ (row.captionLabel->getText(), "Background");
    // The close button is a child of the thumbnail, so its bounds below are relative to the
    // thumbnail's corner, not to the row's.
    EXPECT_EQ (row.closeButton->getParentComponent(), row.imageButton);
    EXPECT_FALSE (row.closeButton->isVisible());
    EXPECT_EQ (row.imageButton->getBounds(), juce::Rectangle<int> (245, 10, 50, 50));
    EXPECT_EQ (row.closeButton->getBounds(), juce::Rectangle<int> (0, 0, 23, 23));
}

TEST_F (CustomImageFixture, EachListenerGetsItsOwnDecodeAndTheThumbnailIsTheCentreCut)
{
    const auto file = writeBandedPicture (folder, "wide.png", 1000, 500);
    ImageListener first, second;
    row.callbacks = { &first, &second };

    row.setImageFile (file, true);

    EXPECT_EQ (first.events, juce::StringArray ("chosen wide.png 1000x500"));
    EXPECT_EQ (second.events, juce::StringArray ("chosen wide.png 1000x500"));
    EXPECT_TRUE (row.hasImage);
    EXPECT_TRUE (row.closeButton->isVisible());

    // The square shows the middle of the picture: green from edge to edge.
    const auto image = thumbnail();
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 200, 200));
    // Columns close to both edges tell a crop from a squeeze: the whole 1000 px picture shrunk to
    // 200 would be red at 3 and blue at 196. The loose colour limits leave room for resampling.
    for (const int x : { 3, 100, 196 })
    {
        const auto pixel = image.getPixelAt (x, 100);
        EXPECT_GT (pixel.getGreen(), 200) << x;
        EXPECT_LT (pixel.getRed(), 60) << x;
        EXPECT_LT (pixel.getBlue(), 60) << x;
    }

    // Without notification the picture still shows, and nobody hears of it.
    const auto tall = writeBandedPicture (folder, "tall.png", 500, 1000);
    first.events.clear();
    row.setImageFile (tall, false);
    EXPECT_TRUE (first.events.isEmpty());
    EXPECT_EQ (thumbnail().getBounds(), juce::Rectangle<int> (0, 0, 200, 200));
}

TEST_F (CustomImageFixture, ADecliningListenerHearsOnlyTheFile)
{
    const auto file = writeBandedPicture (folder, "wide.png", 1000, 500);
    ImageListener declining (false);
    row.callbacks = { &declining };

    row.setImageFile (file, true);

    EXPECT_EQ (declining.events, juce::StringArray ("chosen wide.png null"));
    EXPECT_TRUE (row.hasImage);
    EXPECT_TRUE (row.closeButton->isVisible());
    // Its picture was never decoded, so the placeholder stays.
    EXPECT_NE (thumbnail().getWidth(), 200);
}

TEST_F (CustomImageFixture, AnUndecodableFileLeavesTheRowEmpty)
{
    const auto file = folder.getChildFile ("broken.png");
    ASSERT_TRUE (file.replaceWithText ("not a picture"));
    ImageListener listener;
    row.callbacks = { &listener };

    // The failed decode adds no event even though notification is on. The single event expected
    // below comes from the missing path.
    row.setImageFile (file, true);
    row.setImagePath (folder.getChildFile ("missing.png").getFullPathName(), true);

    // The missing path clears the row, which every listener hears as an empty choice.
    EXPECT_EQ (listener.events, juce::StringArray ("chosen  null"));
    EXPECT_FALSE (row.hasImage);
    EXPECT_FALSE (row.closeButton->isVisible());
    EXPECT_NE (thumbnail().getWidth(), 200);
}

TEST_F (CustomImageFixture, TheCloseButtonRemovesThenClears)
{
    const auto file = writeBandedPicture (folder, "wide.png", 1000, 500);
    ImageListener listener;
    row.callbacks = { &listener };
    // Loaded without notification, so the list compared below holds just what the close button
    // causes.
    row.setImageFile (file, false);
    ASSERT_TRUE (row.hasImage);

    row.buttonClicked (row.closeButton);

    EXPECT_EQ (listener.events, juce::StringArray ("removed", "chosen  null"));
    EXPECT_FALSE (row.hasImage);
    EXPECT_FALSE (row.closeButton->isVisible());

    // An empty thumbnail shows the placeholder and leaves the close button as it was.
    row.setImageFile (file, false);
    row.setThumbnail (nullptr);
    EXPECT_FALSE (row.hasImage);
    EXPECT_TRUE (row.closeButton->isVisible());
}

TEST_F (CustomImageFixture, DropsTakePicturesByTheirLastLettersAndUseTheFirstFile)
{
    struct Case
    {
        const char* path;
        bool accepted;
    };

    // The match ignores case and needs no dot, which is why "photojpg" passes, while
    // "photo.jpg.bak" fails on its last letters.
    const Case cases[] = {
        { "/p/photo.JPEG", true },
        { "/p/photo.tif", true },
        { "/p/photo.Png", true },
        { "/p/photojpg", true },
        { "/p/notes.txt", false },
        { "/p/anim.gif", false },
        { "/p/photo.jpg.bak", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (row.isInterestedInFileDrag (juce::StringArray (c.path)), c.accepted) << c.path;

    // One acceptable file is enough for the whole drag, even when it is not the first.
    EXPECT_TRUE (row.isInterestedInFileDrag ({ "/p/notes.txt", "/p/photo.tiff" }));

    const auto first = writeBandedPicture (folder, "first.png", 40, 20);
    const auto second = writeBandedPicture (folder, "second.png", 40, 20);
    ImageListener listener;
    row.callbacks = { &listener };
    row.filesDropped ({ first.getFullPathName(), second.getFullPathName(), second.getFullPathName() }, 5, 5);
    EXPECT_EQ (listener.events, juce::StringArray ("chosen first.png 40x20"));
}

TEST_F (CustomImageFixture, AMaskShowsAsAGreyThumbnail)
{
    SxImageAlphaByte mask (100, 100);
    mask.fill (90);
    row.setThumbnailFromMask (&mask);

    EXPECT_TRUE (row.hasImage);
    // The mask is 100 x 100, so column and row 100 exist only if the thumbnail was scaled up from
    // it.
    const auto pixel = thumbnail().getPixelAt (100, 100);
    EXPECT_EQ (pixel, juce::Colour (90, 90, 90));
}

//==============================================================================
TEST_F (LibraryHostFixture, TheThumbnailButtonAsksForAPictureAndHearsACancel)
{
    auto& main = host.main();
    const corvane::test::TempFolder temporary;
    const auto folder = temporary.get();
    const auto file = writeBandedPicture (folder, "chosen.png", 60, 30);

    // Allocated on the heap because the test deletes it itself while a chooser is pending.
    auto* row = new SxCustomImageComponent ({}, "Background");
    main.addAndMakeVisible (row);
    row->setBounds (10, 10, 300, 60);
    ImageListener listener;
    row->callbacks = { &listener };

    juce::File answer = file;
    // Captured by reference, so assigning to answer later changes the next reply without
    // installing a new function.
    main.chooseFile = [&answer] (const juce::File&)
    { return answer; };

    host.click (*row->imageButton);
    ASSERT_TRUE (host.runUntil ([&]
                                { return listener.events.size() == 1; }));
    EXPECT_EQ (listener.events[0], "chosen chosen.png 60x30");
    EXPECT_EQ (main.openChooserTitles, juce::StringArray ("Image Selection *.jpg;*.jpeg;*.png;*.tiff;*.tif"));

    // A default-constructed file stands for a cancelled chooser.
    answer = juce::File();
    row->openImageChooser();
    ASSERT_TRUE (host.runUntil ([&]
                                { return listener.events.size() == 2; }));
    EXPECT_EQ (listener.events[1], "cancelled");

    // A row deleted while its chooser is open hears nothing afterwards.
    row->openImageChooser();
    delete row;
    // Settling lets the pending answer arrive after the delete; the unchanged count then shows
    // that it reached no listener.
    EXPECT_TRUE (host.settle());
    EXPECT_EQ (listener.events.size(), 2);
}
