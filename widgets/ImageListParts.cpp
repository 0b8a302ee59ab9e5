#include "ImageListParts.h"

#include "widgets/GenericImageList.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxImageComponents.h"
#include "widgets/ToolkitHost.h"

#include "framework_changes/RelativeLayout.h"

HorizontalTileComponent::HorizontalTileComponent (const juce::Image& left, const juce::Image& middle, const juce::Image& right)
    : leftCap (left), centre (middle), rightCap (right)
{
}

void HorizontalTileComponent::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    const int h = getHeight();
    const int leftWidth = (int) (leftCap.getWidth() * 0.5);
    const int rightWidth = (int) (rightCap.getWidth() * 0.5);

    g.drawImage (leftCap, 0, 0, leftWidth, h, 0, 0, leftCap.getWidth(), leftCap.getHeight());
    g.drawImage (centre, leftWidth, 0, getWidth() - rightWidth - leftWidth, h, 0, 0, centre.getWidth(), centre.getHeight());
    g.drawImage (rightCap, getWidth() - rightWidth, 0, rightWidth, h, 0, 0, rightCap.getWidth(), rightCap.getHeight());
}

//==============================================================================
void ImageListModalContainer::inputAttemptWhenModal()
{
    armModalReleaseHook (*this);
    juce::Component::inputAttemptWhenModal();
}

void ImageListModalContainer::mouseUpAttemptWhenModal()
{
    if (imageList != nullptr)
        imageList->closeList();
}

//==============================================================================
namespace
{
// The one hover preview of the process. Closing deletes it; should its parent
// delete it first (at shut-down), the slot simply reads null.
juce::Component::SafePointer<SxCallOutBox> openHoverBox;
} // namespace

SxCallOutBox* ImageListButton::getOpenHoverBox() { return openHoverBox.getComponent(); }

ImageListButton::ImageListButton (const juce::String& name) : juce::ImageButton (name) {}

ImageListButton::~ImageListButton()
{
    stopTimer (1);

    if (openHoverBox != nullptr && ! corvane::isQuitRequested())
        closePreview();

    hoverComponent.reset();
    deleteAllChildren();
}

void ImageListButton::closeOpenHoverBox()
{
    if (auto* box = openHoverBox.getComponent())
    {
        openHoverBox = nullptr;
        box->dismiss();
        delete box;
    }
}

void ImageListButton::setOpenHoverBox (SxCallOutBox* box)
{
    if (openHoverBox.getComponent() != box)
        closeOpenHoverBox();

    openHoverBox = box;
}

void ImageListButton::closePreview()
{
    closeOpenHoverBox();
    hoverComponent.reset();
}

void ImageListButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseEnter (e);
    closePreview();

    if (hoverComponent == nullptr)
        hoverComponent = std::make_unique<ImageListButtonHoverOverComponent> ("hoverOverComponent", this);

    auto* main = corvane::getMainComponent();
    const auto area = main != nullptr ? main->getLocalArea (getParentComponent(), getBounds()) : getScreenBounds();
    openHoverBox = new SxCallOutBox (*hoverComponent, area, main, false);

    stopTimer (1);
    startTimer (1, 10000);
}

void ImageListButton::mouseExit (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseExit (e);

    if (openHoverBox != nullptr)
    {
        stopTimer (1);
        closePreview();
    }
}

void ImageListButton::mouseUp (const juce::MouseEvent& e)
{
    closePreview();
    juce::ImageButton::mouseUp (e);
}

void ImageListButton::timerCallback (int timerID)
{
    stopTimer (timerID);

    if (timerID == 1)
        closePreview();
}

//==============================================================================
ImageListButtonHoverOverComponent::ImageListButtonHoverOverComponent (const juce::String& name, ImageListButton* sourceButton)
    : button (sourceButton)
{
    setName (name);
    setSize (300, 300);

    auto* background = new ColorComponent();
    background->colour = juce::Colour (52, 52, 52);
    background->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (background);
    corvane::setBoundsFromExpression (*background, "0, 0, left + parent.width, top + parent.height");

    auto* picture = new SxImageComponent ({});
    picture->setImage (button != nullptr ? button->getNormalImage() : juce::Image(), juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (picture);
    corvane::setBoundsFromExpression (*picture, "0, 0, parent.width, parent.height");
}

ImageListButtonHoverOverComponent::~ImageListButtonHoverOverComponent() { deleteAllChildren(); }
