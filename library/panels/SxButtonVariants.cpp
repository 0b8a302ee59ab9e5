/*
 * Draws and lays out several button widgets: buttons that report presses to the host, colour
 * swatches, a count badge, a row of dots and a strip of image tiles. The swatches choose their
 * look at each paint from the state passed in. The badge, dots and tiles are child components,
 * most of them created here and placed by expression or by running x positions. The dots appear
 * after build, and the tiles are arranged by layoutTiles, which is to be called again after adding
 * tiles.
 */
#include "SxButtonVariants.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/InterfaceImages.h"
#include "widgets/ToolkitHost.h"

using corvane::setBoundsFromExpression;

namespace
{
const juce::Colour captionColour (250, 250, 250);
} // namespace

//==============================================================================
SxOriginalButton::SxOriginalButton (const juce::String& name) : juce::ImageButton (name) {}

void SxOriginalButton::notifyMainComponent()
{
    if (auto* host = corvane::getToolkitHost())
        host->controlChanged (this);
}

void SxOriginalButton::mouseDown (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseDown (e);

    if (isEnabled())
    {
        // Set before the host is told, so a host that looks at the flag during the call sees the
        // press.
        pressed = true;
        notifyMainComponent();
    }
}

void SxOriginalButton::mouseUp (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseUp (e);

    if (isEnabled())
    {
        // The base class has already handled the release, and with it a click, when the flag drops
        // and the host hears of it.
        pressed = false;
        notifyMainComponent();
    }
}

void SxOriginalButton::mouseExit (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseExit (e);

    // The flag stays set until the release.
    if (pressed && isEnabled())
        notifyMainComponent();
}

//==============================================================================
SxRightArrowThreeImageButton::SxRightArrowThreeImageButton (const juce::String& name, const juce::String& captionText)
    : SxThreeImageButton (name, captionText, false)
{
    arrowImage = corvane::getInterfaceImageOrStandIn ("buttonArrowR", 20, 20, juce::Colour (0xffcccccc));
    arrowDownImage = corvane::getInterfaceImageOrStandIn ("buttonArrowR-down", 20, 20, juce::Colour (0xffffffff));

    if (captionText.isNotEmpty() && label != nullptr)
    {
        label->setColour (juce::Label::textColourId, juce::Colour::fromFloatRGBA (0.95f, 0.81f, 0.30f, 1.0f));
        // Arrow images are shown at half their pixel size, so a 20-pixel-wide arrow takes 10
        // pixels off the label's width, keeping the caption clear of part of the arrow's side.
        setBoundsFromExpression (*label, "0, 0, left + parent.width - " + juce::String ((int) ((float) arrowImage.getWidth() * 0.5f)) + ", top + parent.height - 2");
    }

    repaint();
}

void SxRightArrowThreeImageButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    // Painted first, so that the arrow lies on top of the button.
    SxThreeImageButton::paintButton (g, isMouseOver, isButtonDown);

    // The owner's highlight shows the pressed arrow too.
    const auto& arrow = (isButtonDown || isDown() || activeLook) ? arrowDownImage : arrowImage;
    g.setOpacity (isEnabled() ? 1.0f : 0.5f);
    const float aw = (float) arrow.getWidth() * 0.5f, ah = (float) arrow.getHeight() * 0.5f;
    // Puts the arrow 5 pixels from the right edge, centred vertically: on a 100 x 30 button a 20 x
    // 20 image is drawn 10 x 10 at x = 85, y = 10.
    g.drawImage (arrow, { (float) getWidth() - aw - 5.0f, ((float) getHeight() - ah) * 0.5f, aw, ah });
}

//==============================================================================
SxColorButton::SxColorButton (const juce::String& name, juce::Colour fill, juce::Colour frame, bool frameFlag)
    : juce::Button (name), fillColour (fill), frameColour (frame), framed (frameFlag)
{
}

// Gives the fill a hover or pressed look. Channels above drop are darkened by it, and results
// below 90 are then lifted by 90, so dark colours brighten instead. With a drop of 40, 200 becomes
// 160, 100 becomes 60 and then 150, and 30 becomes 120. With the drops used here the results stay
// within a byte, so the cast loses nothing.
juce::Colour SxColorButton::shiftedFill (juce::Colour fill, int drop)
{
    const auto shift = [drop] (int channel)
    {
        if (channel > drop)
            channel -= drop;

        if (channel < 90)
            channel += 90;

        return (juce::uint8) channel;
    };

    // A fully clear fill would stay invisible whatever its channels, so it gets a faint alpha of
    // 40.
    const auto alpha = fill.getAlpha() == 0 ? (juce::uint8) 40 : fill.getAlpha();
    return juce::Colour (shift (fill.getRed()), shift (fill.getGreen()), shift (fill.getBlue()), alpha);
}

void SxColorButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const int w = getWidth(), h = getHeight();
    // A white line on the edge with a black one just inside it stands out against both light and
    // dark fills.
    const auto outlines = [&]
    {
        g.setColour (juce::Colours::black);
        g.drawRect (1, 1, w - 2, h - 2, 1);
        g.setColour (juce::Colours::white);
        g.drawRect (0, 0, w, h, 1);
    };

    if (isButtonDown || isMouseOver)
    {
        // A clear frame marks a swatch that shows no state.
        if (frameColour.getAlpha() == 0)
            return;

        // A press wins over hovering and takes the larger drop.
        g.fillAll (shiftedFill (fillColour, isButtonDown ? 90 : 40));

        if (framed)
            outlines();

        return;
    }

    g.fillAll (fillColour);

    if (! framed || frameColour.getAlpha() == 0)
        return;

    // The frame colour picks a style and is not itself drawn: opaque black gives a single black
    // line, any other visible colour the double outline.
    if (frameColour == juce::Colour (0xff000000))
    {
        g.setColour (juce::Colours::black);
        g.drawRect (0, 0, w, h, 1);
    }
    else
    {
        outlines();
    }
}

//==============================================================================
SxTransparencyColorButton::SxTransparencyColorButton (const juce::String& name) : juce::Button (name) {}

void SxTransparencyColorButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const int w = getWidth(), h = getHeight();
    // Half of each side, cut to whole pixels, makes a two by two pattern: a 20 x 20 button gets
    // checks of 10. A side of 1 pixel gives 0, and the test below then skips the pattern.
    const float checkW = (float) (int) ((float) w * 0.5f), checkH = (float) (int) ((float) h * 0.5f);

    if (checkW > 0.0f && checkH > 0.0f)
        g.fillCheckerBoard (getLocalBounds().toFloat(), checkW, checkH, juce::Colours::white, juce::Colours::black);

    if (isButtonDown)
    {
        // The veil is only 35 percent opaque, so the checks stay visible beneath it. The press is
        // tested first because a pressed button is usually hovered as well.
        g.setColour (juce::Colour::fromFloatRGBA (0.2f, 0.2f, 0.2f, 0.35f));
        g.fillAll();
    }
    else if (isMouseOver)
    {
        g.setColour (juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.35f));
        g.fillAll();
    }

    // Drawn after the veil, so the outline keeps its pure black and white in each state.
    g.setColour (juce::Colours::black);
    g.drawRect (1, 1, w - 2, h - 2, 1);
    g.setColour (juce::Colours::white);
    g.drawRect (0, 0, w, h, 1);
}

//==============================================================================
SxNotifyButton::SxNotifyButton (const juce::String& name, const juce::Image& image, const juce::String& tooltip)
    : SxMainMenuButton (name, image, tooltip)
{
    badge = new SxImageComponent ({});
    badge->setImage (corvane::getInterfaceImageOrStandIn ("Notify_Number_Circle", 52, 52, juce::Colour (0xffdd3333), corvane::StandIn::rounded), juce::RectanglePlacement::stretchToFit);
    addChildComponent (badge);
    // A 16 x 16 badge in the bottom right corner: on a 40 x 40 button it covers 24 to 40 both
    // ways. It starts hidden until setNumber gets a count above 0.
    setBoundsFromExpression (*badge, "parent.width - 16, parent.height - 16, left + 16, top + 16");
    // The badge lies over the button, so clicks on it are let through; the label inside does the
    // same.
    badge->setInterceptsMouseClicks (false, false);

    numberLabel = new juce::Label ("numberLabel", "0");
    numberLabel->setFont (juce::Font (13.0f));
    numberLabel->setColour (juce::Label::textColourId, captionColour);
    // As a child of the badge, the label moves with it and cannot show while the badge is hidden.
    badge->addChildComponent (numberLabel);
    setBoundsFromExpression (*numberLabel, "0,0,left+parent.width, top+parent.height");
    numberLabel->setMinimumHorizontalScale (0.65f);
    numberLabel->setInterceptsMouseClicks (false, false);
    numberLabel->setJustificationType (juce::Justification::centred);
}

SxNotifyButton::~SxNotifyButton()
{
    // The menu button deletes its children; the label sits inside the badge.
    numberLabel->setPositioner (nullptr);
    // Deleting a component removes it from its parent. With the label gone before the badge, and
    // the badge before the base destructor runs, no parent is left with a deleted child.
    delete numberLabel;
    badge->setPositioner (nullptr);
    delete badge;
}

void SxNotifyButton::setNumber (int newCount)
{
    // One digit at most: 12 shows as 9, while -3 becomes 0 and hides the badge.
    count = juce::jlimit (0, 9, newCount);
    numberLabel->setText (juce::String (count), juce::dontSendNotification);
    badge->setVisible (count != 0);
    numberLabel->setVisible (count != 0);
    repaint();
}

//==============================================================================
SxCircleTabsComponent::SxCircleTabsComponent (int count) : SxComponent ({}), numberOfDots (count) {}

SxCircleTabsComponent::~SxCircleTabsComponent()
{
    for (auto* child : holders)
        child->setPositioner (nullptr);

    deleteAllChildren();
}

void SxCircleTabsComponent::selectTab (int index)
{
    // An index outside the row leaves the current dot active.
    if (! juce::isPositiveAndBelow (index, dots.size()))
        return;

    // Resetting each dot first means the previously active one need not be remembered.
    for (auto* dot : dots)
        dot->setImagePath ("swipe_dot_normal");

    dots[index]->setImagePath ("swipe_dot_active");
}

void SxCircleTabsComponent::build()
{
    // Without a width nothing is built, so another call is needed once the component has its size.
    if (getWidth() == 0)
        return;

    dots.clearQuick();

    const auto normal = corvane::getInterfaceImageOrStandIn ("swipe_dot_normal", 16, 16, juce::Colour (0xff808080), corvane::StandIn::rounded);
    const auto active = corvane::getInterfaceImageOrStandIn ("swipe_dot_active", 16, 16, juce::Colour (0xffffffff), corvane::StandIn::rounded);
    // Dots are shown at half their image size with a gap of 5 after each. For 16-pixel images
    // three dots give a holder of 3 x 13 = 39 by 8 + 3 = 11 pixels.
    const int holderHeight = normal.getHeight() / 2 + 3;
    const int holderWidth = numberOfDots * (active.getWidth() / 2 + 5);

    holder = new SxComponent ("circleTabHolderComponent");
    corvane::setComponentName (*holder, "circleTabHolderComponent");
    addAndMakeVisible (holder);
    holders.add (holder);
    // Centres the holder by whole halves: 39 wide in a parent of 100, it starts at 50 - 19 = 31.
    setBoundsFromExpression (*holder, juce::String::formatted ("(parent.width / 2) - %d, (parent.height / 2) - %d, left + %d, top + %d", holderWidth / 2, holderHeight / 2, holderWidth, holderHeight));

    int x = 0;

    for (int i = 0; i < numberOfDots; ++i)
    {
        auto* dot = new SxImageComponent ({});
        holder->addAndMakeVisible (dot);
        dot->setImagePlacement (juce::RectanglePlacement::stretchToFit);
        dot->setBounds (x, 0, active.getWidth() / 2, active.getHeight() / 2);
        dot->setImage (i == 0 ? active : normal);
        // Only records the name, since the picture was set just above; selectTab changes it later
        // through setImagePath.
        dot->imagePath = i == 0 ? "swipe_dot_active" : "swipe_dot_normal";
        dots.add (dot);
        x += dot->getWidth() + 5;
    }
}

void SxCircleTabsComponent::setNumberOfTabs (int count)
{
    // The dot list is emptied before the holders are deleted, and build then starts afresh with
    // the new count and the first dot active.
    dots.clear();

    for (auto* old : holders)
    {
        old->setPositioner (nullptr);
        delete old;
    }

    holders.clear();
    holder = nullptr;
    numberOfDots = count;
    build();
}

//==============================================================================
SxTiledButtons::SxTiledButtons (bool centredFlag) : SxComponent ({}), centred (centredFlag) {}

SxTiledButtons::~SxTiledButtons()
{
    // The tiles and their labels are owned here, not by the holder.
    if (holder != nullptr)
    {
        holder->setPositioner (nullptr);
        holder->removeAllChildren();
    }

    removeAllChildren();
    holder.reset();
    // The labels go while their tiles still exist, each leaving its tile as it is deleted.
    tileLabels.clear();

    // The tile array is a member and outlives this body, so the tiles are still there to drop
    // their listener.
    for (auto* tile : tiles)
        tile->removeListener (this);
}

void SxTiledButtons::addImage (const juce::Image& image)
{
    auto* component = extraImages.add (new SxImageComponent ("newComp"));
    component->setImage (image);
    component->setInterceptsMouseClicks (false, false);
}

void SxTiledButtons::addButton (const juce::Image& normal, const juce::Image& over, const juce::Image& down, const juce::String& caption)
{
    auto* tile = tiles.add (new SxImageButton ("newButton"));
    tile->setImages (true, true, true, normal, 0.9f, juce::Colours::transparentBlack, over, 1.0f, juce::Colours::transparentBlack, down, 1.0f, juce::Colours::transparentBlack, 0.5f);
    // Captions grow in step with the tiles, so one index fits both lists in layoutTiles.
    captions.add (caption);
}

void SxTiledButtons::layoutTiles()
{
    if (tiles.isEmpty())
        return;

    removeAllChildren();

    // The first tile's image sets the size for the whole strip, at half its pixels: an 80 x 60
    // image gives tiles of 40 x 30, and three of them a strip of 120.
    const auto first = tiles[0]->getNormalImage();
    const int tileWidth = first.getWidth() / 2;
    const int tileHeight = first.getHeight() / 2;
    const auto stripWidth = juce::String (tiles.size() * tileWidth);

    // The previous holder goes once its tiles have moved to the new one.
    std::unique_ptr<juce::Component> previous = std::move (holder);

    if (previous != nullptr)
        previous->setPositioner (nullptr);

    holder = std::make_unique<juce::Component>();
    addAndMakeVisible (*holder);
    setBoundsFromExpression (*holder, "0, 0, left + " + stripWidth + ", top + parent.height");

    // Captions are made anew on each layout, while the tiles themselves are kept and moved.
    tileLabels.clear();
    int x = 0;

    for (int i = 0; i < tiles.size(); ++i)
    {
        auto* tile = tiles[i];
        corvane::setComponentName (*tile, juce::String (i));
        tile->setBounds (x, 0, tileWidth, tileHeight);
        // On a repeated layout the tile already has this listener; removing it first keeps a
        // single registration.
        tile->removeListener (this);
        tile->addListener (this);
        holder->addAndMakeVisible (tile);
        tile->toFront (false);

        auto* label = tileLabels.add (new juce::Label ("SxTiledButtonsLabel", captions[i]));
        label->setColour (juce::Label::textColourId, captionColour);
        tile->addAndMakeVisible (label);
        label->setSize (190, 23);
        // The label has a fixed width and is centred on the tile, so on a tile 40 wide it runs
        // from -75 to 115 and long text is cut at the tile's edges.
        label->setCentreRelative (0.5f, 0.5f);
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        x += tileWidth;
    }

    // Each tile has a new parent by now, so the old holder goes without them.
    previous.reset();

    // Replaces the left-aligned placement: a strip of 120 in a parent of 300 starts at 150 - 60 =
    // 90.
    if (centred)
        setBoundsFromExpression (*holder, "(parent.width / 2) - (width / 2), 0, left + " + stripWidth + ", top + parent.height");
}

// Tile clicks arrive here because layoutTiles registers this object on each tile; this class does
// nothing with them.
void SxTiledButtons::buttonClicked (juce::Button*) {}
