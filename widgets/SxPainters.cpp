/*
 * Paints plain fills and two-colour frames, and assembles a picture button from stacked children.
 * For a non-empty list, setItems runs build, which replaces the button, fetches the first picture
 * of the first pair's category through the shared image cache, and lays a shadow and a border
 * above it. Child bounds are worked out from the component's size at that moment, so it needs its
 * final size before setItems is called.
 */
#include "SxPainters.h"

#include "framework_changes/NamedImageCache.h"
#include "image/SxContentPack.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"

void ColorComponent::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.fillAll();
}

namespace
{
// The second rectangle starts where the first line ends, so the rings touch without overlapping.
// At thickness 2 on a 100 x 60 component, white takes the outer two pixels and turquoise is drawn
// from (2, 2) in a 96 x 56 area.
void paintTwoColourFrame (juce::Graphics& g, juce::Component& c, int thickness)
{
    juce::Graphics::ScopedSaveState state (g);
    const int w = c.getWidth(), h = c.getHeight();
    g.setColour (juce::Colours::white);
    g.drawRect (0, 0, w, h, thickness);
    g.setColour (juce::Colour (0xff4ebfd0));
    g.drawRect (thickness, thickness, w - 2 * thickness, h - 2 * thickness, thickness);
}
} // namespace

void WhiteTurquoiseBorderComponent::paint (juce::Graphics& g) { paintTwoColourFrame (g, *this, 1); }

void WhiteTurquoiseThickBorderComponent::paint (juce::Graphics& g) { paintTwoColourFrame (g, *this, 2); }

//==============================================================================
void CategoryImageListButton::setItems (Items items)
{
    if (! items.empty())
        build (items);
}

void CategoryImageListButton::build (const Items& items)
{
    if (items.empty())
        return;

    // The button has to exist before loadItemImage, because setButtonImage drops the picture when
    // there is none. The overlays come last so that they are drawn above it.
    createButton();
    loadItemImage (items);
    addShadowOverlay();
    addBorderOverlay();
}

void CategoryImageListButton::createButton()
{
    delete button;
    button = new SxImageButton ("ImageButtonClosed");
    button->setBounds (2, 2, getWidth() - 4, getHeight() - 4);
    button->addListener (this);
    addAndMakeVisible (button);
}

void CategoryImageListButton::loadItemImage (Items items)
{
    const auto names = SxContentPack::getItemNames (items.front().second, false);

    if (names.isEmpty())
        return;

    const auto& name = names[0];
    auto& cache = corvane::NamedImageCache::getInstance();
    auto image = cache.getFromName (name);

    if (image.isNull())
    {
        image = SxContentPack::loadImage (items.front().second, name);
        cache.addImageToCache (image, name);
    }

    setButtonImage (image);
}

void CategoryImageListButton::setButtonImage (const juce::Image& image)
{
    if (image.isValid() && button != nullptr)
        button->setImages (false, true, false, image, 0.9f, {}, image, 0.9f, {}, image, 1.0f, {});
}

void CategoryImageListButton::addShadowOverlay()
{
    auto* shadow = new juce::ImageComponent();
    shadow->setImage (corvane::getInterfaceImage ("shadow-image-list"), juce::RectanglePlacement::stretchToFit);
    shadow->setBounds (2, 2, getWidth() - 4, getHeight() - 4);
    // Clicks must pass through to the button underneath.
    shadow->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (shadow);
}

void CategoryImageListButton::addBorderOverlay()
{
    auto* border = new juce::ImageComponent ("TempImageComp");
    border->setImage (corvane::getInterfaceImage ("ImageListBorder"), juce::RectanglePlacement::stretchToFit);
    border->setBounds (0, 0, getWidth(), getHeight());
    border->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (border);
}
