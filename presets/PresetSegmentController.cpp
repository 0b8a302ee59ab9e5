/*
 * Builds a row of image tiles with captions and keeps one of them selected. Tiles are first
 * collected by addTile, then placed in a container by buildTiles, which needs the tile width and
 * height recorded while adding. A click arrives in buttonClicked, moves the selection through
 * selectTile and only then tells the callback; selecting from code changes the look without
 * telling it.
 */
#include "PresetSegmentController.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/SxPainters.h"

using corvane::setBoundsFromExpression;

namespace
{
// A tile owns its caption label.
class Tile : public juce::ImageButton
{
public:
    Tile() : juce::ImageButton ("newButton") {}
    ~Tile() override { deleteAllChildren(); }
};
} // namespace

PresetSegmentController::PresetSegmentController (bool isCentred) : centred (isCentred) {}

PresetSegmentController::~PresetSegmentController()
{
    // Tiles added but never laid out have no parent to delete them; laid-out tiles
    // go with the container.
    if (! laidOut)
        for (auto* tile : tiles)
            delete tile;

    // The container's layout would be evaluated once more while it goes.
    if (container != nullptr)
        container->setPositioner (nullptr);

    deleteAllChildren();
}

void PresetSegmentController::setTileImages (juce::ImageButton& tile, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
{
    const auto clear = juce::Colours::transparentBlack;
    // The images are stretched to the tile's bounds, not the tile to the images. The last argument
    // makes pixels of half opacity or less ignore the mouse.
    tile.setImages (false, true, false, normal, 1.0f, clear, over, 1.0f, clear, down, 1.0f, clear, 0.5f);
}

void PresetSegmentController::addTile (const juce::Image& normal, const juce::Image& over, const juce::Image& selectedImage, const juce::String& caption)
{
    auto* tile = new Tile();
    setTileImages (*tile, normal, over, selectedImage);

    // An image 200 pixels wide gives tiles 100 wide; the widths of later images are not looked at.
    if (tiles.isEmpty())
        tileWidth = normal.getWidth() / 2;

    // Read at the time of adding, so the row needs its height before this call.
    tileHeight = getHeight();
    tiles.add (tile);
    captions.add (caption);
}

void PresetSegmentController::buildTiles()
{
    const juce::String rowWidth (tileWidth * tiles.size());

    laidOut = true;
    container = new ColorComponent();
    addAndMakeVisible (container);
    setBoundsFromExpression (*container, "0, 0, left + " + rowWidth + ", top + parent.height");

    for (int i = 0; i < tiles.size(); ++i)
    {
        auto* tile = tiles.getUnchecked (i);
        // buttonClicked reads the index back from this name, so it must stay a plain number.
        tile->setName (juce::String (i));
        tile->setBounds (i * tileWidth, 0, tileWidth, tileHeight);
        tile->addListener (this);
        container->addAndMakeVisible (tile);

        auto* label = new juce::Label (captionId, captions[i]);
        label->setComponentID (captionId);
        label->setFont (juce::Font (13.0f, juce::Font::plain));
        label->setColour (juce::Label::textColourId, unselectedCaptionColour);
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        // On a tile 100 wide the label starts at -45, so the tile clips a long caption equally at
        // both ends.
        label->setBounds ((tileWidth - 190) / 2, (tileHeight - 23) / 2, 190, 23);
        tile->addAndMakeVisible (label);
    }

    if (centred)
        setBoundsFromExpression (*container, "(parent.width / 2) - (width / 2), 0, left + " + rowWidth + ", top + parent.height");

    selectTile (0);
}

void PresetSegmentController::colourCaption (juce::ImageButton& tile, juce::Colour colour)
{
    for (auto* child : tile.getChildren())
        if (child->getComponentID() == captionId)
            if (auto* label = dynamic_cast<juce::Label*> (child))
                label->setColour (juce::Label::textColourId, colour);
}

void PresetSegmentController::selectTile (int index)
{
    if (selected != nullptr)
    {
        // Restoring comes before saving: if the same tile is selected again, its own images are
        // saved, not three copies of the selected one.
        setTileImages (*selected, selectedNormal, selectedOver, selectedDown);
        selected->addListener (this);
        colourCaption (*selected, unselectedCaptionColour);
        selected = nullptr;
    }

    // The array gives null for an index out of range.
    auto* tile = tiles[index];
    if (tile == nullptr)
        return;

    selectedNormal = tile->getNormalImage();
    selectedOver = tile->getOverImage();
    selectedDown = tile->getDownImage();
    setTileImages (*tile, selectedDown, selectedDown, selectedDown);
    colourCaption (*tile, selectedCaptionColour);
    // A further click on the selected tile then reports no new choice.
    tile->removeListener (this);
    selected = tile;
}

void PresetSegmentController::buttonClicked (juce::Button* button)
{
    if (! clicksEnabled)
        return;

    const int index = button->getName().getIntValue();
    selectTile (index);

    if (callback != nullptr)
        callback->tileChosen (index, this, button);
}

void PresetSegmentController::enablementChanged()
{
    // Only clicks are blocked; selectTile still works on a disabled row.
    clicksEnabled = isEnabled();
    juce::Component::enablementChanged();
}
