#include "presets/PresetSegmentController.h"
#include "widgets/ToolkitTestHost.h"

#include <gtest/gtest.h>

using corvane::test::TestWindow;

namespace
{
juce::Image plainImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

struct Choices : PresetSegmentControllerCallback
{
    void tileChosen (int index, PresetSegmentController* chosenRow, juce::Button* tile) override
    {
        indices.push_back (index);
        selectedWhenTold = chosenRow->getSelectedIndex();
        lastTile = tile;
    }

    std::vector<int> indices;
    int selectedWhenTold = -1;
    juce::Button* lastTile = nullptr;
};

juce::Colour captionColour (juce::ImageButton& tile)
{
    for (auto* child : tile.getChildren())
        if (child->getComponentID() == PresetSegmentController::captionId)
            return child->findColour (juce::Label::textColourId);
    return {};
}

// Three tiles of 214 x 56 pixel images in a row 28 pixels high, in a window.
struct RowFixture : ::testing::Test
{
    RowFixture()
    {
        window.addAndMakeVisible (row);
        row.setBounds (0, 0, 600, 28);
        row.callback = &choices;

        for (auto caption : { "One", "Two", "Three" })
            row.addTile (normal, normal, active, caption);

        row.buildTiles();
    }

    TestWindow window { 600, 100 };
    PresetSegmentController row { true };
    Choices choices;
    juce::Image normal = plainImage (214, 56, juce::Colours::grey);
    juce::Image active = plainImage (214, 56, juce::Colours::orange);
};
} // namespace

TEST_F (RowFixture, TilesAreHalfTheImageWidthAndTheRowIsCentred)
{
    EXPECT_EQ (row.getTileWidth(), 107);
    EXPECT_EQ (row.getTileHeight(), 28);

    for (int i = 0; i < 3; ++i)
    {
        auto* tile = row.getTile (i);
        EXPECT_EQ (tile->getName(), juce::String (i));
        EXPECT_EQ (tile->getBounds(), juce::Rectangle<int> (i * 107, 0, 107, 28));
    }

    // The 321-pixel row sits in the middle of the 600-pixel component.
    const auto rowArea = row.getLocalArea (row.getTile (0)->getParentComponent(), row.getTile (0)->getParentComponent()->getLocalBounds());
    EXPECT_EQ (rowArea.getWidth(), 321);
    EXPECT_NEAR (rowArea.getCentreX(), 300, 1);

    // A narrower component keeps the row centred.
    row.setSize (400, 28);
    const auto moved = row.getLocalArea (row.getTile (0)->getParentComponent(), row.getTile (0)->getParentComponent()->getLocalBounds());
    EXPECT_NEAR (moved.getCentreX(), 200, 1);
}

TEST_F (RowFixture, ExactlyOneTileShowsTheSelectedLook)
{
    const auto expectSelected = [this] (int selected)
    {
        EXPECT_EQ (row.getSelectedIndex(), selected);
        for (int i = 0; i < row.getNumTiles(); ++i)
        {
            auto* tile = row.getTile (i);
            const bool isSelected = i == selected;
            SCOPED_TRACE (i);
            EXPECT_TRUE (tile->getNormalImage() == (isSelected ? active : normal));
            EXPECT_TRUE (tile->getOverImage() == (isSelected ? active : normal));
            EXPECT_TRUE (tile->getDownImage() == active);
            EXPECT_EQ (captionColour (*tile), isSelected ? row.selectedCaptionColour : row.unselectedCaptionColour);
        }
    };

    expectSelected (0);
    row.selectTile (2);
    expectSelected (2);

    // An index outside the row gives the old tile its look back and selects nothing.
    row.selectTile (3);
    expectSelected (-1);
    row.selectTile (-1);
    expectSelected (-1);
}

TEST_F (RowFixture, ClickingATileSelectsItBeforeTellingTheOwner)
{
    juce::int64 time = 1000;
    auto* second = row.getTile (1);
    // Image buttons hit-test against the image area of their last paint.
    window.createComponentSnapshot (window.getLocalBounds());

    corvane::test::click (window, *second, { 50, 14 }, time += 100);
    ASSERT_EQ (choices.indices, std::vector<int> { 1 });
    EXPECT_EQ (choices.selectedWhenTold, 1);
    EXPECT_EQ (choices.lastTile, second);

    // The selected tile takes no part in clicks.
    corvane::test::click (window, *second, { 50, 14 }, time += 100);
    EXPECT_EQ (choices.indices, std::vector<int> { 1 });

    corvane::test::click (window, *row.getTile (0), { 50, 14 }, time += 100);
    EXPECT_EQ (choices.indices, (std::vector<int> { 1, 0 }));
    EXPECT_EQ (row.getSelectedIndex(), 0);
}

TEST_F (RowFixture, DisabledRowIgnoresClicks)
{
    row.setEnabled (false);
    EXPECT_FALSE (row.acceptsTileClicks());

    // Even a click that reaches the row's listener directly.
    row.buttonClicked (row.getTile (2));
    EXPECT_TRUE (choices.indices.empty());
    EXPECT_EQ (row.getSelectedIndex(), 0);

    row.setEnabled (true);
    EXPECT_TRUE (row.acceptsTileClicks());
    row.buttonClicked (row.getTile (2));
    EXPECT_EQ (choices.indices, std::vector<int> { 2 });
}

TEST (PresetSegmentController, RowWithoutLayoutOwnsItsTiles)
{
    // Tiles added but never built are deleted with the row (the leak checker
    // would report them otherwise).
    PresetSegmentController row (false);
    row.setSize (100, 30);
    row.addTile (plainImage (20, 8, juce::Colours::red), {}, {}, "A");
    EXPECT_EQ (row.getTileWidth(), 10);
    EXPECT_EQ (row.getSelectedIndex(), -1);
}
