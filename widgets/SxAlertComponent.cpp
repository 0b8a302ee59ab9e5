/*
 * Builds two modal dialogs that attach themselves to the main component, slide in from above its
 * top edge and slide out after an answer. Shared helpers make the frame, labels, buttons and both
 * movements, while the constructors lay out the parts, start the slide-in and enter the modal
 * state. One-shot timers then carry the sequence: 1 fixes the resting place, 2 reports to the
 * receiver and 3 deletes the dialog. Their delays are tied to the 300 ms slides, so the two must
 * change together. Both dialogs have to be created with new, as they can delete themselves.
 */
#include "SxAlertComponent.h"

#include "framework_changes/NamedImageCache.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxPanelComponent.h"
#include "widgets/ToolkitHost.h"

#include <BinaryData.h>

using corvane::setBoundsFromExpression;

namespace corvane
{
juce::Image blueDialogButtonImage() { return getInterfaceImageOrStandIn ("butn_blu-dialog-r", 194, 62, juce::Colour (0xff3a9fc4), corvane::StandIn::rounded); }
juce::Image blueDialogButtonDownImage() { return getInterfaceImageOrStandIn ("butn_blu-dialog-r-down", 194, 62, juce::Colour (0xff2a7f9e), corvane::StandIn::rounded); }
juce::Image blackDialogButtonImage() { return getInterfaceImageOrStandIn ("butn_blk-dialog-r", 194, 62, juce::Colour (0xff1e1e1e), corvane::StandIn::rounded); }
juce::Image applicationIconImage()
{
    // The icon is a framework-kind resource, not part of the interface artwork.
    int size = 0;
    if (const char* bytes = BinaryData::getNamedResource ("icon_png", size); bytes != nullptr && size > 0)
        return corvane::NamedImageCache::getInstance().getFromMemory (bytes, size);
    return {};
}

juce::Image alertIconImage() { return applicationIconImage(); }

} // namespace corvane

namespace
{
// The four parts are left, top, right and bottom. In a parent 1000 px wide the alert spans 200 to
// 800, with its upper 25 px cut off by the parent's top edge.
const char* const restExpression = "(parent.width / 2) - (width / 2), -25, left + 600, top + 200";

// Adds itself to the main component above its top edge, with the frame behind.
void buildAlertFrame (SxComponent& alert, const juce::String& name)
{
    corvane::setComponentName (alert, name);
    // Attached before any expression is applied, because parent.width needs a parent. At top -201
    // and height 200 the alert starts just out of view.
    corvane::addToMainComponent (alert);
    alert.setSize (600, 200);
    setBoundsFromExpression (alert, "(parent.width / 2) - (width / 2), -201, left + 600, top + 200");

    // The first child, so that everything added later is drawn over it.
    auto* background = new SxDialogPanelComponent();
    alert.addAndMakeVisible (background);
    setBoundsFromExpression (*background, "0, 0, left + parent.width, top + parent.height");
    background->buildPanel();
}

// The alert owns what these helpers add; its destructor deletes the children, so the returned
// pointers are only for further setup.
SxImageComponent* addAlertIcon (SxComponent& alert, const juce::String& bounds)
{
    auto* icon = new SxImageComponent ({});
    alert.addAndMakeVisible (icon);
    icon->setImage (corvane::alertIconImage(), juce::RectanglePlacement::stretchToFit);
    setBoundsFromExpression (*icon, bounds);
    return icon;
}

juce::Label* addAlertLabel (SxComponent& alert, const juce::String& text, juce::Justification justification)
{
    auto* label = new juce::Label ("SxAlertLabel", text);
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    alert.addAndMakeVisible (label);
    label->setJustificationType (justification);
    return label;
}

juce::ImageButton* addDialogButton (SxComponent& alert, juce::Button::Listener& listener, const juce::String& name, const juce::Image& normal, const juce::String& captionName, const juce::String& caption)
{
    auto* button = new SxCaptionedImageButton (name);
    alert.addAndMakeVisible (button);
    // The blue picture sets the size for black buttons too: 194 x 62 halves to 97 x 31, the size
    // the button expressions use.
    const auto size = corvane::blueDialogButtonImage().getBounds() / 2;
    button->setSize (size.getWidth(), size.getHeight());
    corvane::setDialogButtonImages (*button, normal, corvane::blueDialogButtonDownImage());
    button->setClickingTogglesState (false);
    button->addListener (&listener);
    auto* label = corvane::addCentredButtonCaption (*button, captionName, caption, 0.45f);
    label->setFont (juce::Font (12.0f));
    return button;
}

void slideIn (SxComponent& alert, EaseComponentAnimator& animator)
{
    // With no positioner, nothing recalculates the bounds while the animation moves them. Timer 1
    // applies an expression again after the slide-in.
    alert.setPositioner (nullptr);
    // From -201 this ends at -201 + 200 - 24 = -25, the top in restExpression, so the switch to
    // that expression causes no jump.
    animator.animateComponent (&alert, alert.getBounds().withY (alert.getY() + alert.getHeight() - 24), 1.0f, 300, false, 0.5, 0.5, 10);
}

void slideOut (SxComponent& alert, EaseComponentAnimator& animator)
{
    alert.setPositioner (nullptr);
    // From rest this ends at -25 - 200 - 47 = -272, which puts the bottom edge 72 px above the
    // parent.
    animator.animateComponent (&alert, alert.getBounds().withY (alert.getY() - alert.getHeight() - 47), 1.0f, 300, false, 0.5, 0.5, 9);
}
} // namespace

//==============================================================================
void SxAlertPaintComponent::paint (juce::Graphics& g)
{
    g.setFont (juce::Font (17.0f));
    g.setOpacity (1.0f);
    g.setColour (juce::Colour (250, 250, 250));

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (g.getCurrentFont(), message, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), juce::Justification (1), 8, 1.0f);
    glyphs.draw (g);
}

//==============================================================================
SxAlertComponent::SxAlertComponent (const juce::String& name, const juce::String& title, const juce::String& message, SxControlChangedCallback* receiverToTell)
    : SxComponent ({}), receiver (receiverToTell)
{
    // Comes first: it sets the 600 x 200 size that parent.width and parent.height mean in the
    // children's expressions below.
    buildAlertFrame (*this, name);
    addAlertIcon (*this, "20, 55, left + 120, top + 120");

    auto* titleLabel = addAlertLabel (*this, title, juce::Justification::centred);
    setBoundsFromExpression (*titleLabel, "(parent.width / 2) - (190 / 2), 35, left + 190, top + 23");

    auto* text = new SxAlertPaintComponent();
    text->message = message;
    addAndMakeVisible (text);
    // Spans 150 to 585 across and 55 to 145 down, ending 4 px above the button, whose top is 200 -
    // 31 - 20 = 149.
    setBoundsFromExpression (*text, "150, 55, left + parent.width - 150 - 15, top + 90");

    auto* done = addDialogButton (*this, *this, "sxAlertDoneButton", corvane::blueDialogButtonImage(), "doneLabel", "OK");
    setBoundsFromExpression (*done, "(parent.width / 2) - (97 / 2), parent.height - 31 - 20, left + 97, top + 31");

    slideIn (*this, animator);
    // Due when the 300 ms slide ends; a longer slide would be cut short by the resting expression.
    startTimer (1, 300);
    corvane::enterModal (this, 1);
}

SxAlertComponent::~SxAlertComponent()
{
    // Timers and animation end before the children go, so neither calls into an alert that is
    // being taken apart.
    stopTimer (1);
    stopTimer (2);
    stopTimer (3);
    animator.cancelAllAnimations (false);
    deleteAllChildren();
}

void SxAlertComponent::buttonClicked (juce::Button*)
{
    // Ignores presses during either slide and until deletion. Timer 3 covers the stretch from 300
    // to 600 ms, when the slide is over and timer 2 has fired; a press then would start a second
    // slide and a second report.
    if (animator.isAnimating (this) || isTimerRunning (2) || isTimerRunning (3))
        return;

    slideOut (*this, animator);
    startTimer (2, 300);
    startTimer (3, 600);
}

bool SxAlertComponent::keyPressed (const juce::KeyPress& key)
{
    // The alert never takes the focus: while it is modal the toolkit hands it the keys.
    // Both close it as OK, the only answer it has.
    if (! key.isKeyCode (juce::KeyPress::returnKey) && ! key.isKeyCode (juce::KeyPress::escapeKey))
        return false;

    // The handler ignores its argument, so null will do. The key counts as used even when the
    // press is ignored during a slide.
    buttonClicked (nullptr);
    return true;
}

void SxAlertComponent::timerCallback (int timerID)
{
    // These timers repeat unless stopped. It has to happen before the switch, since no member may
    // be touched after case 3 deletes the object.
    stopTimer (timerID);

    switch (timerID)
    {
        case 1:
            setBoundsFromExpression (*this, restExpression);
            break;

        case 2:
        {
            // Leaving the modal state can lead to the alert's deletion, so the pointer is checked
            // before receiver is read. In that case the destructor has already stopped timer 3,
            // and there is no second delete.
            const juce::Component::SafePointer<juce::Component> self (this);
            corvane::exitModal (this);

            if (self != nullptr && receiver != nullptr)
                receiver->controlChanged (this);

            break;
        }

        case 3:
            delete this;
            break;

        default:
            break;
    }
}

//==============================================================================
SxPluginAlertComponent::SxPluginAlertComponent (const juce::String& name, const juce::String& title, const juce::String& message, SxControlChangedCallback* receiverToTell)
    : SxComponent ({}), receiver (receiverToTell)
{
    buildAlertFrame (*this, name);
    // Here right and bottom are plain coordinates, so the icon is 130 x 130.
    addAlertIcon (*this, "40, 40, 170, 170");

    auto* titleLabel = addAlertLabel (*this, title, juce::Justification::centredLeft);
    titleLabel->setSize (190, 23);
    setBoundsFromExpression (*titleLabel, "220, 35, left + 190, top + 23");

    auto* messageLabel = addAlertLabel (*this, message, juce::Justification::centredLeft);
    messageLabel->setSize (190, 23);
    setBoundsFromExpression (*messageLabel, "220, 55, 600, top + 70");

    // Read once the message label has its bounds: 55 + 70 + 10 = 135, the top shared by all three
    // buttons. It enters the expressions as a fixed number and does not follow later changes of
    // the label.
    const auto b = juce::String (messageLabel->getBottom() + 10);

    // The button pointers are kept because the click handler tells the answers apart by address
    // and passes the address on as the source. Across the alert, Cancel spans 194 to 291, Quit 366
    // to 463 and Apply 473 to 570.
    applyButton = addDialogButton (*this, *this, "pluginQuitAlertApplyButton", corvane::blueDialogButtonImage(), "doneLabel", "Apply");
    setBoundsFromExpression (*applyButton, "parent.width - 97 - 30, " + b + ", left + 97, top + 31");

    quitButton = addDialogButton (*this, *this, "pluginQuitAlertQuitButton", corvane::blackDialogButtonImage(), "quitLabel", "Quit");
    setBoundsFromExpression (*quitButton, "parent.width - 194 - 40, " + b + ", left + 97, top + 31");

    cancelButton = addDialogButton (*this, *this, "pluginQuitAlertCancelButton", corvane::blackDialogButtonImage(), "cancelLabel", "Cancel");
    setBoundsFromExpression (*cancelButton, "0 + 194, " + b + ", left + 97, top + 31");

    slideIn (*this, animator);
    startTimer (1, 300);
    corvane::enterModal (this, 1);
}

SxPluginAlertComponent::~SxPluginAlertComponent()
{
    for (int id : { 1, 2, 3, 10, 20 })
        stopTimer (id);

    animator.cancelAllAnimations (false);
    deleteAllChildren();
}

void SxPluginAlertComponent::buttonClicked (juce::Button* button)
{
    if (animator.isAnimating (this))
        return;

    slideOut (*this, animator);
    const juce::Component::SafePointer<juce::Component> self (this);
    // The modal state ends at once for every answer, while the alert is still sliding; the OK
    // alert waits for timer 2 instead. The alert may be gone afterwards, hence the check before
    // its members are used.
    corvane::exitModal (this);

    if (self == nullptr)
        return;

    if (button == applyButton)
    {
        // Apply is reported immediately, without waiting for the slide. Neither Apply nor Quit
        // starts timer 3, so the alert does not delete itself after them.
        if (receiver != nullptr)
            receiver->controlChanged (applyButton);
    }
    else if (button == cancelButton)
    {
        // Cancel reports when the slide ends and deletes the alert 300 ms later.
        startTimer (2, 300);
        startTimer (3, 600);
    }
    else if (button == quitButton)
    {
        // Delayed so that the alert is out of view before the receiver acts on Quit.
        startTimer (20, 300);
    }
}

void SxPluginAlertComponent::timerCallback (int timerID)
{
    // Stopped before the receiver is called; nothing after those calls uses a member, so the
    // receiver may delete the alert from within them.
    stopTimer (timerID);

    switch (timerID)
    {
        case 1:
            setBoundsFromExpression (*this, restExpression);
            break;

        case 2:
            if (receiver != nullptr)
                receiver->controlChanged (this);
            break;

        case 3:
            delete this;
            break;

        case 10:
            if (receiver != nullptr)
                receiver->controlChanged (applyButton);
            break;

        case 20:
            if (receiver != nullptr)
                receiver->controlChanged (quitButton);
            break;

        default:
            break;
    }
}
