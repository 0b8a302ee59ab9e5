/*
 * Builds the toolkit's buttons and image views from named interface pictures, child labels and
 * drawn shapes. Pictures are fetched when a button is built, given a path or highlighted and, for
 * the three-slice button, when it is enabled or disabled; painting uses what is already held.
 * Captions and icons are child components that let clicks through to the button. They are
 * allocated with new, so the class of the button that holds them has to delete its children.
 */
#include "SxImageComponents.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/ColourBytes.h"
#include "widgets/InterfaceImages.h"
#include "widgets/ToolkitHost.h"

namespace corvane
{
namespace
{
    void styleCaption (juce::Label& label)
    {
        label.setFont (juce::Font (12.0f));
        label.setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        label.setJustificationType (juce::Justification::centred);
        label.setInterceptsMouseClicks (false, false);
    }
} // namespace

// The returned pointer is for restyling only: the label is a child and dies when the button's
// class calls deleteAllChildren.
juce::Label* addButtonCaption (juce::Button& button, const juce::String& labelName, const juce::String& text)
{
    auto* label = new juce::Label (labelName, text);
    styleCaption (*label);
    button.addAndMakeVisible (label);
    setBoundsFromExpression (*label, "0, 0, left + parent.width, top + parent.height");
    return label;
}

namespace
{
    // A caption made before its button has its size (a close button sized by its
    // owner) would stay centred on the button's corner, cut to its last letters.
    class CentredCaption : public juce::Label
    {
    public:
        CentredCaption (const juce::String& name, const juce::String& text, float centreY) : juce::Label (name, text), relativeCentreY (centreY) {}

        void centre() { setCentreRelative (0.5f, relativeCentreY); }
        // Runs whenever the button is resized. In a 200 x 40 button with relativeCentreY 0.5 the
        // centre goes to (100, 20), so the 190 px wide label starts at x = 5.
        void parentSizeChanged() override { centre(); }

    private:
        const float relativeCentreY;
    };
} // namespace

juce::Label* addCentredButtonCaption (juce::Button& button, const juce::String& labelName, const juce::String& text, float relativeCentreY)
{
    auto* label = new CentredCaption (labelName, text, relativeCentreY);
    styleCaption (*label);
    // The size comes first because centring works from the label's own width and height, and
    // centre() is called after the label is added because the fractions refer to the parent's
    // size.
    label->setSize (190, 23);
    button.addAndMakeVisible (label);
    label->centre();
    return label;
}

void setDialogButtonImages (juce::ImageButton& button, const juce::Image& normal, const juce::Image& down)
{
    // The first flag leaves the button's size alone. The normal and mouse-over states share one
    // picture, so hovering shows only as the step from 0.9 to full opacity.
    button.setImages (false, true, true, normal, 0.9f, {}, normal, 1.0f, {}, down, 1.0f, {});
}

} // namespace corvane

//==============================================================================
SxImageComponent::SxImageComponent (const juce::String& name) : juce::ImageComponent (juce::String())
{
    setName (name);
}

void SxImageComponent::setImagePath (const juce::String& path)
{
    // The path is recorded even when no picture is found, so imagePath may name something other
    // than what is on show.
    imagePath = path;
    auto picture = corvane::getInterfaceImage (path);

    if (picture.isValid())
        setImage (picture);
}

//==============================================================================
SxImageButton::SxImageButton (const juce::String& name) : juce::ImageButton (juce::String())
{
    setName (name);
}

void SxImageButton::setNormalImagePath (const juce::String& path)
{
    normalImagePath = path;
    reloadImages();
}

void SxImageButton::setDownImagePath (const juce::String& path)
{
    downImagePath = path;
    reloadImages();
}

void SxImageButton::reloadImages()
{
    // The two paths arrive through separate setters in either order; the first call stops here and
    // the second loads both pictures.
    if (normalImagePath.isEmpty() || downImagePath.isEmpty())
        return;

    const auto normal = corvane::getInterfaceImage (normalImagePath);
    const auto down = corvane::getInterfaceImage (downImagePath);

    // The third flag is false, so the pictures stretch to the button instead of keeping their
    // proportions. The down picture also serves as the mouse-over picture.
    if (normal.isValid() && down.isValid())
        setImages (false, true, false, normal, 1.0f, {}, down, 1.0f, {}, down, 1.0f, {});
}

//==============================================================================
SxMainMenuButton::SxMainMenuButton (const juce::String& name, const juce::Image& icon, const juce::String& tooltip)
    : SxImageButton ({})
{
    const auto background = corvane::getInterfaceImageOrStandIn ("butn_tool", 102, 60, juce::Colour (0xff505050), corvane::StandIn::rounded);
    // The button takes half the picture's pixel size: a 102 x 60 background makes it 51 x 30. This
    // has to precede the centring of the icon below, which reads the button's size.
    setSize (background.getWidth() / 2, background.getHeight() / 2);
    setName (name);
    setBackgroundImages (0.0f);
    setTooltip (tooltip);

    auto* view = new SxImageComponent ({});
    view->setImage (icon);
    addAndMakeVisible (view);
    view->setSize (icon.getWidth() / 2, icon.getHeight() / 2);
    view->setCentrePosition (getWidth() / 2, getHeight() / 2);
    // Without this the icon would take the mouse from the button beneath it, which would then miss
    // clicks on its middle.
    view->setInterceptsMouseClicks (false, false);
    iconView = view;
}

void SxMainMenuButton::enablementChanged()
{
    SxImageButton::enablementChanged();
    // The icon is a child, not one of the button's own pictures, so it has to be dimmed
    // separately. The pointer is null until the constructor's last line.
    if (iconView != nullptr)
        iconView->setAlpha (isEnabled() ? 1.0f : disabledIconAlpha);
}

SxMainMenuButton::~SxMainMenuButton() { deleteAllChildren(); }

void SxMainMenuButton::setBackgroundImages (float opacity)
{
    const auto background = corvane::getInterfaceImageOrStandIn ("butn_tool", 102, 60, juce::Colour (0xff505050), corvane::StandIn::rounded);
    const auto down = corvane::getInterfaceImageOrStandIn ("butn_tool-down", 102, 60, juce::Colour (0xff303030), corvane::StandIn::rounded);
    // The opacity applies to the normal state alone: 0 hides the background at rest and 1 keeps it
    // on show, while the mouse-over and down pictures are opaque either way.
    setImages (false, true, true, background, opacity, {}, background, 1.0f, {}, down, 1.0f, {});
}

void SxMainMenuButton::setHighlighted (bool shouldBeHighlighted)
{
    highlighted = shouldBeHighlighted;
    setBackgroundImages (highlighted ? 1.0f : 0.0f);
}

void SxMainMenuButton::notifyMainComponent()
{
    // The host receives just the button, with no word on which event occurred. Without a host the
    // event is dropped.
    if (auto* host = corvane::getToolkitHost())
        host->controlChanged (this);
}

void SxMainMenuButton::mouseDown (const juce::MouseEvent& e)
{
    SxImageButton::mouseDown (e);

    if (notifyPressAndRelease && isEnabled())
    {
        // Set before the notification, so the flag already holds while the host handles the call.
        pressed = true;
        notifyMainComponent();
    }
}

void SxMainMenuButton::mouseUp (const juce::MouseEvent& e)
{
    SxImageButton::mouseUp (e);

    if (notifyPressAndRelease && isEnabled())
        notifyMainComponent();
}

void SxMainMenuButton::mouseExit (const juce::MouseEvent& e)
{
    SxImageButton::mouseExit (e);

    if (notifyPressAndRelease && pressed && isEnabled())
    {
        // Cleared before the notification, so a second exit without a new press reports nothing.
        pressed = false;
        notifyMainComponent();
    }
}

//==============================================================================
SxRoundRectangleButton::SxRoundRectangleButton (const juce::String& name, const juce::String& captionText, const juce::String& tooltip, int corner, juce::uint32 border, juce::uint32 borderDown, juce::uint32 fill, juce::uint32 fillDown)
    : juce::Button (name),
      caption (captionText),
      cornerSize (corner),
      borderColour (border),
      borderColourDown (borderDown),
      fillColour (fill),
      fillColourDown (fillDown)
{
    corvane::setComponentName (*this, name);
    setTooltip (tooltip);

    // An empty caption creates no label, so the label pointer stays null and users of it must
    // check.
    if (caption.isNotEmpty())
        label = corvane::addButtonCaption (*this, name + "label", caption);
}

SxRoundRectangleButton::~SxRoundRectangleButton() { deleteAllChildren(); }

void SxRoundRectangleButton::paintButton (juce::Graphics& g, bool, bool isButtonDown)
{
    g.setOpacity (1.0f);
    const auto area = getLocalBounds().toFloat();
    const auto corner = (float) cornerSize;

    // The four colours are stored as packed bytes and converted at each paint, so a changed field
    // shows at the next repaint.
    g.setColour (corvane::colourFromArgbBytes (isButtonDown ? fillColourDown : fillColour));
    g.fillRoundedRectangle (area, corner);
    g.setColour (corvane::colourFromArgbBytes (isButtonDown ? borderColourDown : borderColour));
    g.drawRoundedRectangle (area, corner, isButtonDown ? 1.5f : 1.0f);
}

//==============================================================================
SxThreeImageButton::SxThreeImageButton (const juce::String& name, const juce::String& captionText, bool active)
    : juce::Button (name), activeLook (active), caption (captionText)
{
    setName (name);
    loadImages();

    if (caption.isNotEmpty())
        label = corvane::addButtonCaption (*this, name + "label", caption);

    repaint();
}

SxThreeImageButton::~SxThreeImageButton() { deleteAllChildren(); }

void SxThreeImageButton::loadImages()
{
    const auto slice = [] (const char* name, juce::Colour colour)
    { return corvane::getInterfaceImageOrStandIn (name, 12, 54, colour); };

    const juce::Colour cyan (79, 195, 212), deepCyan (38, 150, 170);
    // The active slices are loaded whatever activeLook says, because paintButton uses them for the
    // pressed state of every such button.
    leftActiveImage = slice ("Button_Cyan_Left_Active", deepCyan);
    centreActiveImage = slice ("Button_Cyan_Center_Active", deepCyan);
    rightActiveImage = slice ("Button_Cyan_Right_Active", deepCyan);

    // A disabled button falls back to the plain slices even with activeLook set. The choice is
    // made here and not while painting, so a change to activeLook shows only after the slices are
    // next loaded.
    const bool useActive = activeLook && isEnabled();
    leftImage = useActive ? leftActiveImage : slice ("Button_Cyan_Left", cyan);
    centreImage = useActive ? centreActiveImage : slice ("Button_Cyan_Center", cyan);
    rightImage = useActive ? rightActiveImage : slice ("Button_Cyan_Right", cyan);
}

void SxThreeImageButton::enablementChanged()
{
    juce::Button::enablementChanged();
    // Chooses the resting slices again for the new state; the repaint requested by the base class
    // happens later and finds them in place.
    loadImages();
}

void SxThreeImageButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const bool pressedLook = isButtonDown;
    // Full opacity is kept for hovering without a press; at rest and while pressed the slices are
    // drawn at 0.9.
    g.setOpacity (pressedLook || ! isMouseOver ? 0.9f : 1.0f);

    const auto& left = pressedLook ? leftActiveImage : leftImage;
    const auto& centre = pressedLook ? centreActiveImage : centreImage;
    const auto& right = pressedLook ? rightActiveImage : rightImage;

    const int h = getHeight();
    const int leftWidth = left.getWidth() / 2;
    const int rightWidth = right.getWidth() / 2;

    g.drawImage (left, 0, 0, leftWidth, h, 0, 0, left.getWidth(), left.getHeight());
    // The 12 is the width of both ends together: slices 12 px wide are drawn 6 px wide, so a 100
    // px button splits into 6 + 88 + 6. End slices of another width need this number changed too.
    g.drawImage (centre, leftWidth, 0, getWidth() - 12, h, 0, 0, centre.getWidth(), centre.getHeight());
    g.drawImage (right, getWidth() - rightWidth, 0, rightWidth, h, 0, 0, right.getWidth(), right.getHeight());
}
