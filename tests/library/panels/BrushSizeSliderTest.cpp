// The brush-size slider's preview on the program's real main window.

#include "RowTestSupport.h"
#include "library/host/LibraryTestHost.h"
#include "library/panels/SxBrushSizeSlider.h"

#include <gtest/gtest.h>

using corvane::test::findAll;
using corvane::test::LibraryHostFixture;

namespace
{
// Puts a slider row inside a holder on the main window. The row is created with new and deleted
// through the safe pointer, which starts out null because row is still null when it is built. Each
// test therefore points watched at row first.
struct BrushSliderFixture : LibraryHostFixture
{
    void SetUp() override
    {
        LibraryHostFixture::SetUp();
        auto& main = host.main();
        main.addAndMakeVisible (holder);
        holder.setBounds (100, 200, 260, 40);
        row = new SxBrushSizeSlider ("brushSize", nullptr);
        holder.addAndMakeVisible (row);
        row->setBounds (holder.getLocalBounds());
        // Sizes used by the tests must stay within 1 to 400 in whole steps, as the slider would
        // clamp or round others.
        row->slider->setRange (1.0, 400.0, 1.0);
    }

    // The safe pointer turns null when a test has deleted the row itself, and deleting null does
    // nothing. The holder is a member of the fixture, so it is taken off the main window before it
    // is destroyed.
    void TearDown() override
    {
        delete watched.getComponent();
        host.main().removeChildComponent (&holder);
    }

    // The synchronous notification reaches the listeners before setValue returns, so the preview
    // can be checked on the next line. Setting the value the slider already has sends nothing.
    void change (double size) { row->slider->setValue (size, juce::sendNotificationSync); }

    // Searches from the main window because the call-out is a child of that window and not of the
    // row.
    size_t openBoxes() { return findAll<SxCallOutBox> (host.main()).size(); }

    juce::Component holder;
    SxBrushSizeSlider* row = nullptr;
    juce::Component::SafePointer<SxBrushSizeSlider> watched { row };
};
} // namespace

TEST_F (BrushSliderFixture, AChangeOpensThePreviewWhichChangesKeepOpenUntilTheTimerCloses)
{
    watched = row;
    change (40);
    ASSERT_TRUE (row->previewCallOut.isOpen());
    auto* box = row->previewCallOut.getBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), &host.main());
    EXPECT_EQ (box->sides, (int) SxCallOutBox::rightOrLeft);
    EXPECT_EQ (box->getContent()->getBounds().getWidth(), 150);
    auto* preview = dynamic_cast<SxBrushPreviewBox*> (row->previewCallOut.getPreview());
    ASSERT_NE (preview, nullptr);
    EXPECT_EQ (preview->brushSize, 40);
    EXPECT_EQ (preview->getBounds(), juce::Rectangle<int> (0, 0, 150, 150));
    EXPECT_TRUE (row->isTimerRunning (SxBrushSizeSlider::closeTimerId));
    EXPECT_EQ (row->getTimerInterval (SxBrushSizeSlider::closeTimerId), 1000);

    // A further change within the second reuses the box and starts the second again.
    row->stopTimer (SxBrushSizeSlider::closeTimerId);
    // The timer was stopped by hand just before, so finding it running afterwards proves that this
    // change started it again.
    change (60);
    EXPECT_EQ (row->previewCallOut.getBox(), box);
    EXPECT_EQ (preview->brushSize, 60);
    EXPECT_TRUE (row->isTimerRunning (SxBrushSizeSlider::closeTimerId));

    // The second runs out: the box goes with its content.
    row->timerCallback (SxBrushSizeSlider::closeTimerId);
    // The callback is called directly, so the test need not wait for the timer. From here on the
    // box and preview pointers taken above must not be used.
    EXPECT_FALSE (row->previewCallOut.isOpen());
    EXPECT_EQ (row->previewCallOut.getPreview(), nullptr);
    EXPECT_FALSE (row->isTimerRunning (SxBrushSizeSlider::closeTimerId));
    EXPECT_EQ (openBoxes(), 0u);
}

TEST_F (BrushSliderFixture, TheDiscFollowsSizeAndZoomAndIsClippedToTheBox)
{
    watched = row;

    struct Case
    {
        float zoom;
        double size;
        // A point inside the disc and one outside it; (-1, -1) says that no black point exists.
        // For zoom 0.5 and size 20 the diameter is 20 x 0.5 x 0.9 - 2 = 7, so the centre is white
        // and a point 5 pixels away is black.
        juce::Point<int> white, black;
    };

    // Diameter size x zoom x 0.9 - 2, centred on (75, 75).
    const Case cases[] = {
        { 0.5f, 20, { 75, 75 }, { 80, 75 } }, // 7 px
        { 2.0f, 50, { 75 + 40, 75 }, { 75 + 46, 75 } }, // 88 px
        { 1.0f, 400, { 0, 0 }, { -1, -1 } }, // 358 px: the whole box
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        // The zoom is set before the size, because the size change is what opens the preview that
        // has to reflect it.
        host.setDocumentZoom (c.zoom);
        change (c.size);
        auto* content = row->previewCallOut.getBox()->getContent();
        // Takes the content alone, without the call-out's frame and arrow, so that picture
        // coordinates equal positions in the 150 x 150 box.
        const auto picture = content->createComponentSnapshot (content->getLocalBounds(), true, 1.0f);
        EXPECT_EQ (picture.getWidth(), 150);
        // Edge pixels of the box may be a shade off full white.
        const auto isWhite = [&] (int x, int y)
        { return picture.getPixelAt (x, y).getBrightness() > 0.97f; };
        EXPECT_TRUE (isWhite (c.white.x, c.white.y));
        // The corner is about 105 pixels from the centre. Radii of 3.5 and 44 do not reach it,
        // while 179 does, so it is white exactly in the case without a black point.
        EXPECT_EQ (isWhite (149, 149), c.black.x < 0);

        if (c.black.x >= 0)
        {
            EXPECT_EQ (picture.getPixelAt (c.black.x, c.black.y), juce::Colours::black);
        }

        // Closes the box so that the next case opens a new one.
        row->timerCallback (SxBrushSizeSlider::closeTimerId);
    }
}

TEST_F (BrushSliderFixture, WithoutRoomOnTheRightThePreviewOpensOnTheLeft)
{
    watched = row;
    auto& main = host.main();

    for (const bool atRightEdge : { false, true })
    {
        SCOPED_TRACE (atRightEdge ? "at the right edge" : "with room");
        // The row is 260 wide, so starting it 260 before the window's right edge leaves no space
        // beside it.
        holder.setBounds (atRightEdge ? main.getWidth() - 260 : 100, 200, 260, 40);
        // The sizes differ because an unchanged value would send no notification and open nothing.
        change (atRightEdge ? 30 : 20);
        auto* box = row->previewCallOut.getBox();
        ASSERT_NE (box, nullptr);
        // Converted to the main window's coordinates, the ones the box's own bounds are in.
        const auto target = main.getLocalArea (row, row->getLocalBounds()).toFloat();
        const auto tip = box->getArrowTip();

        // The arrow touches the middle of the row's side that faces the box: the right side when
        // there is room, else the left.
        EXPECT_EQ (tip, atRightEdge ? juce::Point<float> (target.getX(), target.getCentreY()) : juce::Point<float> (target.getRight(), target.getCentreY()));
        EXPECT_TRUE (main.getLocalBounds().contains (box->getBounds())) << box->getBounds().toString();
        EXPECT_EQ (box->getBounds().getCentreX() < target.getCentreX(), atRightEdge);
        row->timerCallback (SxBrushSizeSlider::closeTimerId);
    }
}

TEST_F (BrushSliderFixture, OpeningAndClosingLeavesNoCallOutBehind)
{
    watched = row;

    for (int i = 0; i < 20; ++i)
    {
        // The values run from 10 to 29, a new one each round, so each round really opens a box.
        change (10 + i);
        row->timerCallback (SxBrushSizeSlider::closeTimerId);
    }

    EXPECT_EQ (openBoxes(), 0u);

    // Deleting the slider while its preview shows takes the preview along.
    change (99);
    // Makes sure a box is open before the row goes; otherwise the zero counts below would prove
    // nothing.
    ASSERT_EQ (openBoxes(), 1u);
    // This also clears the safe pointer, so TearDown does not delete the row a second time.
    delete row;
    EXPECT_EQ (openBoxes(), 0u);
    EXPECT_EQ (findAll<SxBrushPreviewBox> (host.main()).size(), 0u);
    ASSERT_TRUE (host.settle());
}
