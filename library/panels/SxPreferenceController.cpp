/*
 * Builds and runs a settings dialog with an image quality choice, a button that rebuilds the
 * default presets and a Done button. The quality is loaded from the user settings, edited in place
 * by the segment control and saved on each change and again on leaving. The component needs its
 * final size before buildInterface, which computes fixed bounds from it. Both buttons and Escape
 * end in finish(), which saves and then leaves the next step to the owner.
 */
#include "SxPreferenceController.h"

#include "SegmentController.h"
#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxPanelComponent.h"
#include "widgets/ToolkitHost.h"

using corvane::setBoundsFromExpression;

SxPreferenceController::SxPreferenceController() : SxComponent ({}) {}

SxPreferenceController::~SxPreferenceController()
{
    // A positioner can refer to the parent or to siblings, so all are dropped while every child
    // still exists.
    for (auto* child : getChildren())
        child->setPositioner (nullptr);

    deleteAllChildren();
}

void SxPreferenceController::buildInterface()
{
    const int width = getWidth(), height = getHeight();

    auto* panel = new SxPanelComponent (false, false);
    panel->setComponentID ("preferenceControllerPanelComponent");
    panel->modalInputCallback = this;
    addAndMakeVisible (panel);
    panel->setBounds (0, 0, width, height);
    panel->setTitle ("Settings");
    panel->buildPanel();

    // Loaded before the segment control is updated below, so that it shows the stored choice. A
    // missing key gives 2; without settings the field keeps its value.
    if (auto* settings = corvane::getUserSettings())
        quality = settings->getIntValue (qualityKey, 2);

    auto* segments = new SxLabelSegmentController ("imageQualitySegmentController", "Image Quality", &quality, false, false);
    addAndMakeVisible (segments);
    segments->setBounds (10, 35, width - 20, 50);
    for (const auto* text : { "Low", "Medium", "High" })
        segments->addSegments (text, 1);
    segments->buildSegments();
    segments->listener = this;
    segments->update();

    const auto longButton = corvane::getInterfaceImageOrStandIn ("butn_blk-dialog-long", 386, 62, juce::Colour (0xff2e2e2e), corvane::StandIn::rounded);
    const auto longButtonDown = corvane::getInterfaceImageOrStandIn ("butn_blk-dialog-long-down", 386, 62, juce::Colour (0xff1f1f1f), corvane::StandIn::rounded);
    auto* rebuild = new SxCaptionedImageButton ("rebuildButton");
    addAndMakeVisible (rebuild);
    // Buttons are shown at half the image size, so an image 62 high gives a button 31 high.
    rebuild->setBounds (10, 95, width - 20, longButton.getHeight() / 2);
    corvane::setDialogButtonImages (*rebuild, longButton, longButtonDown);
    rebuild->setTooltip ("Click to rebuild the default presets, will not overwrite custom ones.");
    rebuild->addListener (this);
    corvane::addCentredButtonCaption (*rebuild, "rebuildLabel", "Rebuild Default Presets", 0.45f);

    const auto done = corvane::getInterfaceImageOrStandIn ("butn_blu-dialog-r", 194, 62, juce::Colour (0xff3d7fc4), corvane::StandIn::rounded);
    const auto doneDown = corvane::getInterfaceImageOrStandIn ("butn_blu-dialog-r-down", 194, 62, juce::Colour (0xff2f6aa8), corvane::StandIn::rounded);
    const int w = done.getWidth() / 2, h = done.getHeight() / 2;
    closeButton = new SxCaptionedImageButton ("sxPreferenceControllerCloseButton");
    addAndMakeVisible (closeButton);
    // The size comes first because the expression centres the button by its own width. In a dialog
    // 300 high, a 31-pixel button gets its top at 249 and ends 20 above the bottom edge.
    closeButton->setSize (w, h);
    setBoundsFromExpression (*closeButton, "(parent.width / 2) - (width / 2), parent.height - " + juce::String (h) + " - 20, left + " + juce::String (w) + ", top + " + juce::String (h));
    corvane::setDialogButtonImages (*closeButton, done, doneDown);
    closeButton->addListener (this);
    corvane::addCentredButtonCaption (*closeButton, "doneLabel", "Done", 0.45f);

    // Escape reaches keyPressed only with keyboard focus, and focus can be taken only while the
    // component is showing.
    setWantsKeyboardFocus (true);
    if (isShowing())
        grabKeyboardFocus();
}

void SxPreferenceController::storeQuality()
{
    if (auto* settings = corvane::getUserSettings())
    {
        settings->setValue (qualityKey, quality);
        // At once, not after the file's save delay.
        settings->saveIfNeeded();
    }
}

// Relies on the segment control having already written the new choice into quality through its
// pointer.
void SxPreferenceController::controlChanged (juce::Component*) { storeQuality(); }

void SxPreferenceController::buttonClicked (juce::Button* button)
{
    // The names must match those given in buildInterface. A rebuild leaves the dialog too, just as
    // Done does.
    if (button->getName() == "rebuildButton")
    {
        if (auto* host = corvane::getToolkitHost())
            host->rebuildFactoryPresets();

        finish (button);
    }
    else if (button->getName() == "sxPreferenceControllerCloseButton")
    {
        finish (button);
    }
}

bool SxPreferenceController::keyPressed (const juce::KeyPress& key)
{
    // closeButton is null until buildInterface has run; until then Escape is passed on as
    // unhandled.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && closeButton != nullptr)
    {
        buttonClicked (closeButton);
        return true;
    }

    return false;
}

void SxPreferenceController::finish (juce::Component* source)
{
    storeQuality();

    // Must stay last, since the owner may delete this dialog in response. The source tells it
    // which button was used.
    if (owner != nullptr)
        owner->controlChanged (source);
}
