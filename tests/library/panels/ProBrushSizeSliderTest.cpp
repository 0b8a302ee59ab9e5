// The pro brush-size row and its dot on the program's real main window.

#include "RowTestSupport.h"
#include "library/host/LibraryTestHost.h"
#include "library/panels/EditableNumber.h"
#include "library/panels/SxColorPickerWithHistory.h"
#include "library/panels/SxLabelSliderPro.h"
#include "widgets/SxLabel.h"

#include <gtest/gtest.h>

using corvane::test::findAll;
using corvane::test::LibraryHostFixture;

namespace
{
// Places a brush-size row in a holder on the main window, so the preview box it opens lands in the
// component tree that openBoxes searches.
struct ProBrushFixture : LibraryHostFixture
{
    void SetUp() override
    {
        LibraryHostFixture::SetUp();
        host.main().addAndMakeVisible (holder);
        holder.setBounds (100, 200, 260, 34);
        row = new SxProBrushSizeSlider ("manualBrushSizeSlider02", nullptr, "Brush Size");
        watched = row;
        holder.addAndMakeVisible (row);
        // The values the tests set, such as 20 and 70, lie on whole steps inside this range, so
        // the slider neither clamps nor rounds them.
        row->setRange (1.0, 400.0, 1.0);
    }

    void TearDown() override
    {
        // A test may have deleted the row itself. The safe pointer is null then and this delete
        // does nothing, whereas row would still hold the old address.
        delete watched.getComponent();
        host.main().removeChildComponent (&holder);
    }

    size_t openBoxes() { return findAll<SxCallOutBox> (host.main()).size(); }

    juce::Component holder;
    SxProBrushSizeSlider* row = nullptr;
    juce::Component::SafePointer<SxProBrushSizeSlider> watched;
};
} // namespace

TEST_F (ProBrushFixture, AChangeShowsTheDotBesideTheRowUntilASecondAfterTheLast)
{
    // Sent synchronously, so the row has reacted by the time setValue returns and the checks need
    // no message loop.
    row->slider->setValue (40, juce::sendNotificationSync);
    ASSERT_TRUE (row->previewCallOut.isOpen());
    auto* dot = dynamic_cast<SxBrushSizeComponent*> (row->previewCallOut.getPreview());
    ASSERT_NE (dot, nullptr);
    EXPECT_EQ (dot->brushSize, 40);
    EXPECT_EQ (dot->getBounds(), juce::Rectangle<int> (0, 0, 150, 150));
    EXPECT_EQ (row->previewCallOut.getBox()->getParentComponent(), &host.main());
    EXPECT_EQ (row->numberBox->label->getText(), "40");
    EXPECT_EQ (row->getTimerInterval (SxProBrushSizeSlider::closeTimerId), 1000);

    row->slider->setValue (60, juce::sendNotificationSync);
    // The same pointer as before shows that a second change updates the open dot instead of
    // building another.
    EXPECT_EQ (row->previewCallOut.getPreview(), dot);
    EXPECT_EQ (dot->brushSize, 60);

    // Called by hand in place of the running timer, so the test does not wait out the second.
    row->timerCallback (SxProBrushSizeSlider::closeTimerId);
    EXPECT_FALSE (row->previewCallOut.isOpen());
    EXPECT_EQ (openBoxes(), 0u);

    // A row deleted with its preview open takes it along.
    row->slider->setValue (70, juce::sendNotificationSync);
    ASSERT_EQ (openBoxes(), 1u);
    delete row;
    EXPECT_EQ (openBoxes(), 0u);
}

TEST_F (ProBrushFixture, TheDotIsTheBrushAtTheDocumentsZoom)
{
    // Size 20 at zoom 0.5: diameter 20 x 0.5 x 0.9 - 2 = 7 from (71.5, 71.5).
    host.setDocumentZoom (0.5f);
    row->slider->setValue (20, juce::sendNotificationSync);
    auto* content = row->previewCallOut.getBox()->getContent();
    // Scale 1 makes one picture pixel one component unit, so the points below follow directly from
    // the circle's geometry.
    const auto picture = content->createComponentSnapshot (content->getLocalBounds(), true, 1.0f);

    const auto brightness = [&picture] (int x, int y)
    { return picture.getPixelAt (x, y).getBrightness(); };

    // The circle spans 71.5 to 78.5 on both axes, so pixels 72 to 77 along its middle are fully
    // covered.
    for (const auto& inside : { juce::Point<int> (75, 75), { 72, 75 }, { 77, 75 }, { 75, 72 }, { 75, 77 } })
        EXPECT_GT (brightness (inside.x, inside.y), 0.97f) << inside.toString();

    // Half-covered edge pixels, and nothing beyond them.
    for (const auto& edge : { juce::Point<int> (71, 75), { 78, 75 }, { 75, 71 }, { 75, 78 } })
    {
        // Pixel 71 is covered from 71.5 on and pixel 78 up to 78.5. The wide limits allow for
        // anti-aliasing and the curve of the edge.
        EXPECT_GT (brightness (edge.x, edge.y), 0.2f) << edge.toString();
        EXPECT_LT (brightness (edge.x, edge.y), 0.8f) << edge.toString();
    }

    for (const auto& outside : { juce::Point<int> (70, 75), { 79, 75 }, { 75, 70 }, { 75, 79 } })
        EXPECT_EQ (picture.getPixelAt (outside.x, outside.y), juce::Colours::black) << outside.toString();
}
