/*
 * Draws and manages the pieces that thumbnail pop-ups are built from: stretching strips, a modal
 * container, image buttons with an enlarged hover preview, and the frame, close button and
 * auto-close checkbox. Entering an image button wraps a picture component in a call-out box;
 * leaving it, releasing the mouse or a ten-second timer takes both down. The buttons share a
 * single slot for the open box, but each holds its own picture component, and the box has to go
 * before the picture it shows. The checkbox starts from a stored user setting, reached through the
 * read and write helpers at the end.
 */
#include "ImageListParts.h"

#include "widgets/GenericImageList.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxCheckbox.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxPanelComponent.h"
#include "widgets/ToolkitHost.h"

#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"

HorizontalTileComponent::HorizontalTileComponent (const juce::Image& left, const juce::Image& middle, const juce::Image& right)
    : leftCap (left), centre (middle), rightCap (right)
{
}

void HorizontalTileComponent::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    const int h = getHeight();
    // The caps take half their image width and the centre stretches over the rest: with 40-pixel
    // caps in a component 200 wide, each cap gets 20 and the centre 160.
    const int leftWidth = (int) (leftCap.getWidth() * 0.5);
    const int rightWidth = (int) (rightCap.getWidth() * 0.5);

    g.drawImage (leftCap, 0, 0, leftWidth, h, 0, 0, leftCap.getWidth(), leftCap.getHeight());
    g.drawImage (centre, leftWidth, 0, getWidth() - rightWidth - leftWidth, h, 0, 0, centre.getWidth(), centre.getHeight());
    g.drawImage (rightCap, getWidth() - rightWidth, 0, rightWidth, h, 0, 0, rightCap.getWidth(), rightCap.getHeight());
}

//==============================================================================
void ImageListModalContainer::inputAttemptWhenModal()
{
    // A press outside the modal container does not close the list here; that is done in
    // mouseUpAttemptWhenModal.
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
    // A juce component only detaches its children when it is destroyed, so those added with new
    // must be deleted here.
    deleteAllChildren();
}

void ImageListButton::closeOpenHoverBox()
{
    if (auto* box = openHoverBox.getComponent())
    {
        // The slot is emptied before the box is dismissed and deleted, so a nested call during
        // dismiss finds nothing open and cannot delete the box twice.
        openHoverBox = nullptr;
        box->dismiss();
        delete box;
    }
}

void ImageListButton::setOpenHoverBox (SxCallOutBox* box)
{
    // Passing the box already in the slot keeps it alive; a different box, or null, closes the old
    // one first.
    if (openHoverBox.getComponent() != box)
        closeOpenHoverBox();

    openHoverBox = box;
}

void ImageListButton::closePreview()
{
    // The box was built around a reference to hoverComponent, so it must be gone before the
    // component is freed.
    closeOpenHoverBox();
    hoverComponent.reset();
}

void ImageListButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseEnter (e);
    closePreview();

    // closePreview has just emptied this pointer, so each entry builds a new component, which
    // picks up the button's current image.
    if (hoverComponent == nullptr)
        hoverComponent = std::make_unique<ImageListButtonHoverOverComponent> ("hoverOverComponent", this);

    auto* main = corvane::getMainComponent();
    // getBounds is relative to the parent, hence the conversion: a button at (10, 20) in a parent
    // at (100, 50) of the main component gives (110, 70). Without a main component the area is in
    // screen coordinates.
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
    // This comes before the base call because that call can run click listeners, which may rebuild
    // the list and delete this button.
    closePreview();
    juce::ImageButton::mouseUp (e);
}

void ImageListButton::timerCallback (int timerID)
{
    // A juce timer repeats until stopped, so stopping it first makes the timeout fire once.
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
    // Added before the picture, so it lies behind it and shows through transparent parts.
    addAndMakeVisible (background);
    corvane::setBoundsFromExpression (*background, "0, 0, left + parent.width, top + parent.height");

    auto* picture = new SxImageComponent ({});
    picture->setImage (button != nullptr ? button->getNormalImage() : juce::Image(), juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (picture);
    corvane::setBoundsFromExpression (*picture, "0, 0, parent.width, parent.height");
}

ImageListButtonHoverOverComponent::~ImageListButtonHoverOverComponent() { deleteAllChildren(); }

//==============================================================================
namespace corvane
{
// The container receives the parts as children made with new and must delete them itself, for
// example with deleteAllChildren. Later parts lie in front of earlier ones, so the title comes
// last. The returned label stays the container's.
juce::Label* buildPopupFrame (juce::Component& container, const PopupFrameStyle& style, const juce::String& title)
{
    const auto addStrip = [&] (const char* l, const char* c, const char* r, const char* bounds)
    {
        auto* strip = makeTileStrip (l, c, r);
        container.addAndMakeVisible (strip);
        setBoundsFromExpression (*strip, juce::String::formatted (bounds, style.overhang));
    };

    addStrip ("ui_rpanel-top-left", "ui_rpanel-top-center", "ui_rpanel-top-right", "0, 0, left+parent.width + %d, top+27");
    // The last two values of a bounds expression are the right and bottom edges, not a size. In a
    // container 400 high, the middle strip runs from 27 to 373, exactly between the 27-high top
    // and bottom strips.
    addStrip ("ui_bpanel-left", "ui_bpanel-center", "ui_bpanel-right", "0, 27, left + parent.width + %d, top + parent.height - 27 - 27");
    addStrip ("ui_rpanel-bottom-left", "ui_rpanel-bottom-center", "ui_rpanel-bottom-right", "0, parent.height - 27, left + parent.width + %d, top+27");

    const auto addInset = [&] (const char* name, const char* image, const char* bounds, bool opaque)
    {
        auto* inset = new juce::ImageComponent (name);
        inset->setImage (getInterfaceImage (image), juce::RectanglePlacement::stretchToFit);
        inset->setOpaque (opaque);
        container.addAndMakeVisible (inset);
        setBoundsFromExpression (*inset, bounds);
    };

    addInset ("topInsetImgComp", "ui_inset-rpanel-top", "3, 30, left+parent.width - 6, top+27", style.opaqueInsets);

    // Ends where the bottom inset begins: both work out to 302 in a container 400 high.
    if (style.centreInset)
        addInset ("centerInsetImgComp", "ui_inset-rpanel-center", "3, 27, left+parent.width - 6, parent.height - 27 - 71", style.opaqueInsets);

    if (style.centreFill.isNotEmpty())
    {
        auto* fill = new ColorComponent();
        fill->colour = juce::Colour (32, 32, 32);
        fill->setOpaque (true);
        container.addAndMakeVisible (fill);
        setBoundsFromExpression (*fill, style.centreFill);
    }

    addInset ("bottomInsetImgComp", "ui_inset-rpanel-bottom", "3, parent.height - 27 - 71, left+parent.width - 6, top+27", style.opaqueBottomInset);

    auto* titleLabel = new juce::Label ("presetEffectTitleLabel", title);
    titleLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    titleLabel->setFont (juce::Font (14.0f));
    titleLabel->setJustificationType (juce::Justification::centred);
    container.addAndMakeVisible (titleLabel);
    setBoundsFromExpression (*titleLabel, style.titleBounds);
    return titleLabel;
}

juce::ImageButton* makePopupCloseButton (juce::Button::Listener* listener, const juce::Image& normal, const juce::Image& down, bool resizeToImage, float hitTestAlpha)
{
    auto* button = new SxCaptionedImageButton ("ImageListCancel");
    // The normal image also serves as the mouse-over image, so only pressing changes the look.
    // Pixels with alpha below hitTestAlpha do not take clicks.
    button->setImages (resizeToImage, true, true, normal, 1.0f, {}, normal, 1.0f, {}, down, 1.0f, {}, hitTestAlpha);
    button->addListener (listener);
    addCentredButtonCaption (*button, "cancelImageListLabel", "Close", 0.5f);
    return button;
}

SxCheckbox* makeAutoCloseCheckbox (SxControlChangedCallback* receiver)
{
    auto* box = new SxCheckbox ("shouldCloseImageListCheckbox", "Check to Auto-Close", receiver);
    box->label->setColour (juce::Label::textColourId, juce::Colour (154, 155, 157));
    box->setChecked (readShouldCloseImageList());
    box->setSize (160, 14);
    return box;
}

bool readShouldCloseImageList()
{
    if (auto* settings = getUserSettings())
        return settings::shouldCloseImageList.read (*settings);

    return settings::shouldCloseImageList.defaultValue;
}

void writeShouldCloseImageList (bool shouldClose)
{
    // Saved at once rather than left for shut-down; without a settings object the choice is
    // dropped and later reads give the default.
    if (auto* settings = getUserSettings())
    {
        settings::shouldCloseImageList.write (*settings, shouldClose);
        settings->saveIfNeeded();
    }
}

} // namespace corvane
