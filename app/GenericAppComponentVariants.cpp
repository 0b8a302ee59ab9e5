// The variants of the main user interface that the product switches turn on: the
// host modes' apply button, manual redraw, the tool-tab strip, the preset panel
// beside the effect panel and the split effect panel of the multi-layer
// configuration. A product whose switches are off builds none of them.

#include "GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"
#include "presets/PresetManager.h"
#include "widgets/ColourBytes.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxCheckbox.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxComponent.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/SxPopoverComboBox.h"
#include "widgets/SxTabs.h"
#include "widgets/SxToolTabController.h"

namespace
{
// Turns an opaque 0xAARRGGBB literal into the byte form that the Sx buttons and SxColorComponent
// take here. Calls that set a JUCE colour ID, such as those on the labels, pass a juce::Colour
// instead.
juce::uint32 bytes (juce::uint32 argb)
{
    return corvane::argbBytesFromColour (juce::Colour (argb));
}

// Modes 2, 9 and 10 share one text. A mode that matches no test gets an empty string, so the apply
// button is still built but has no tooltip text.
juce::String hostApplyTooltip (const GenericAppComponent& component)
{
    if (component.isHostMode (2) || component.isHostMode (9) || component.isHostMode (10))
        return "Apply your image back to Host.";
    if (component.isHostMode (4))
        return "Apply your image back to Lightroom.";
    if (component.isHostMode (3))
        return "Apply your image back to Aperture.";
    if (component.isHostMode (8))
        return "Apply your image back to Photos.";
    return {};
}
} // namespace

//==============================================================================
GenericAppComponentStretchableLayoutResizerBar::GenericAppComponentStretchableLayoutResizerBar (juce::StretchableLayoutManager* layoutToUse, int itemIndexInLayout, GenericAppComponent* ownerComponent)
    : juce::StretchableLayoutResizerBar (layoutToUse, itemIndexInLayout, false), owner (ownerComponent)
{
}

// The gradient is stretched over the whole bar, then a 6 by 6 dot is centred across it: at width
// 256 the dot starts at 128 - 3 = 125 and ends at 131. Its rows 1 to 7 fit the 8 pixel height that
// the layout fixes for the bar.
void GenericAppComponentStretchableLayoutResizerBar::paint (juce::Graphics& g)
{
    g.drawImage (corvane::getInterfaceImage ("tab_breaker_bar_gradient"), getLocalBounds().toFloat());
    g.drawImage (corvane::getInterfaceImage ("tab_breaker_bar_dot"), juce::Rectangle<float> ((float) (getWidth() / 2 - 3), 1.0f, 6.0f, 6.0f));
}

// Runs after a drag has changed the layout's sizes. The JUCE base class would call resized() on
// the bar's parent, the effect panel; going to the owner instead reaches layOutLayerPanel (true),
// which places the parts and stores the new split.
void GenericAppComponentStretchableLayoutResizerBar::hasBeenMoved()
{
    if (owner != nullptr)
        owner->resized();
}

//==============================================================================
juce::Button* GenericAppComponent::createHostApplyButton()
{
    auto* button = new SxRoundRectangleButton ("savePhotoButton", "Apply to Photo", hostApplyTooltip (*this), 3, bytes (0xff4fc3d4), bytes (0xff818181), bytes (0xff272727), bytes (0xff313131));
    addAndMakeVisible (button);
    // The four terms are left, top, right and bottom, so this spans 15 to 145 across and 5 to 29
    // down. The manual redraw checkbox places itself from this button's right edge.
    corvane::setBoundsFromExpression (*button, "15, 5, left + 130, top + 24");
    button->addListener (this);
    return button;
}

void GenericAppComponent::addManualRedrawControls()
{
    // Without settings the controls start in automatic mode: checkbox clear and Render button
    // hidden.
    const bool manualRedraw = settings != nullptr && corvane::settings::manualRedraw.read (*settings);

    renderingModeCheckbox = new SxCheckbox ("renderingModeCheckbox", {}, this);
    corvane::setComponentName (*renderingModeCheckbox, "renderingModeCheckbox");
    renderingModeCheckbox->uncheckedImage = corvane::getInterfaceImage ("icon_Mtab_unlock");
    renderingModeCheckbox->checkedImage = corvane::getInterfaceImage ("icon_Mtab_lock");
    renderingModeCheckbox->label->setColour (juce::Label::textColourId, juce::Colours::white);
    renderingModeCheckbox->button->setTooltip ("Controls how rendering is handled. Automatically render when you make a change or manual updating by hitting the 'Render' button.");
    renderingModeCheckbox->setChecked (manualRedraw);
    addAndMakeVisible (renderingModeCheckbox);
    // Needs a component named savePhotoButton to measure from. With the host apply button ending
    // at 145, the checkbox spans 165 to 195 and the Render button, chained to it below, 200 to
    // 275.
    corvane::setBoundsFromExpression (*renderingModeCheckbox, "savePhotoButton.right + 20, 4, left + 30, top + 24");

    renderButton = new SxRoundRectangleButton ("renderButton", "Render", "Render the project. (Ctrl/Cmd R)", 3, bytes (0xff3b3b3b), bytes (0xff4fc3d4), bytes (0xff818181), bytes (0xff454545));
    addChildComponent (renderButton);
    corvane::setBoundsFromExpression (*renderButton, "renderingModeCheckbox.right + 5, 6, left + 75, top + 20");
    renderButton->addListener (this);
    renderButton->setVisible (manualRedraw);
}

// Flips the stored setting without looking at the checkbox, so it has to run exactly once per
// click or the two drift apart.
void GenericAppComponent::manualRedrawToggled()
{
    if (settings == nullptr)
        return;

    // Read before the write below, because the old value decides both the button's visibility and
    // whether a picture has to be fetched.
    const bool wasOn = corvane::settings::manualRedraw.read (*settings);
    corvane::settings::manualRedraw.write (*settings, ! wasOn);

    if (renderButton != nullptr)
        renderButton->setVisible (! wasOn);

    // Back to automatic: show what the changes made meanwhile give.
    if (wasOn && ! fetchRenderedImage())
        reportPreviewOutOfMemory();
}

//==============================================================================
juce::String GenericAppComponent::presetPanelExpression() const
{
    // The top edge is the parent's bottom edge, so this is the panel's closed place, just out of
    // view: in a parent 700 high it spans 700 to 840.
    if (! presetPanelBesideEffectPanel())
        return "0, parent.height, left + parent.width, top + 140";

    // The row for choosing an app needs 30 more pixels, hence 170 rather than 140. It counts only
    // when there are several apps and the host mode is not 2, 9 or 10.
    const bool appRow = apps.size() > 1 && ! (isHostMode (2) || isHostMode (9) || isHostMode (10));
    // The width stops 256 short of the parent's right edge, which is the width
    // effectPanelExpression gives the effect panel. A parent 1200 wide leaves the presets 944.
    return juce::String ("0, parent.height, left + parent.width - 256, top + ") + (appRow ? "170" : "140");
}

// Open and closed differ only in the left edge: closed starts at the parent's right edge and so
// lies outside it. The width stays 256 in both, so the contents need no new layout when the panel
// slides.
juce::String GenericAppComponent::effectPanelExpression (bool open) const
{
    // With the presets beside it the panel can use the full height. Otherwise its bottom is tied
    // to the preset panel's top, so it gets shorter as that panel rises.
    const juce::String bottom = presetPanelBesideEffectPanel() ? "parent.height" : "presetControlComponent.top";
    return juce::String (open ? "parent.width - 256" : "parent.width") + ", topBar.height, left + 256, " + bottom;
}

//==============================================================================
void GenericAppComponent::buildSplitEffectPanel()
{
    // May give null. The remaining parts are still built, but layOutLayerPanel then returns early
    // and they keep the places their expressions give them.
    layerController = createLayerController();
    if (layerController != nullptr)
    {
        corvane::setComponentName (*layerController, "layerContainer");
        effectControlPanel->addAndMakeVisible (layerController);
        // The three expressions split the panel in half around the bar until the layout takes
        // over. At height 600 the layers get 0 to 296, the bar 296 to 304 and the effect part 304
        // to 600.
        corvane::setBoundsFromExpression (*layerController, "0, 0, parent.width, parent.height/2 - 4");
        refreshLayerPanel();
    }

    // The 1 is the bar's own item in layerPanelLayout. It must match the bar's place in the parts
    // array of layOutLayerPanel, or a drag would move the wrong boundary.
    layerSplitter = new GenericAppComponentStretchableLayoutResizerBar (&layerPanelLayout, 1, this);
    effectControlPanel->addAndMakeVisible (layerSplitter);
    corvane::setBoundsFromExpression (*layerSplitter, "0, parent.height / 2 -4, parent.width, top + 8");

    // The name matters beyond this method: the tool strip's expression measures from
    // effectControlComponent, and componentMovedOrResized tests for the same name.
    effectPart = new SxComponent ("effectControlComponent");
    corvane::setComponentName (*effectPart, "effectControlComponent");
    effectControlPanel->addAndMakeVisible (effectPart);
    corvane::setBoundsFromExpression (*effectPart, "0, parent.height/2 + 4, left + parent.width, parent.height");

    effectTitleBar = new SxColorComponent();
    effectTitleBar->setColour (bytes (0xff4d4d4d));
    corvane::setComponentName (*effectTitleBar, "effectTabSegmentTitleBar");
    effectPart->addAndMakeVisible (effectTitleBar);
    corvane::setBoundsFromExpression (*effectTitleBar, "0,0,parent.width,30");

    tabSegmentController = new SxTabSegmentController();
    effectPart->addAndMakeVisible (tabSegmentController);
    // The right edge works out as 62 + parent.width - 62, the parent's full width. In a 256 wide
    // part the strip covers 62 to 256, leaving the first 62 pixels to the title.
    corvane::setBoundsFromExpression (*tabSegmentController, "62, 0, left + parent.width - 62, 30");
    tabSegmentController->showsHoverText = false;

    effectTitleLabel = new SxLabel ({}, "ADJUST");
    effectTitleLabel->setFont (juce::Font (13.0f));
    effectTitleLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    effectPart->addAndMakeVisible (effectTitleLabel);
    corvane::setBoundsFromExpression (*effectTitleLabel, "2,3, 300, top + 23");

    randomizeEffectButton = new juce::ImageButton();
    corvane::setComponentName (*randomizeEffectButton, "randomizeEffectButton");
    const auto normal = corvane::getInterfaceImage ("tool_random-style_light");
    const auto over = corvane::getInterfaceImage ("tool_random-style-hover_light");
    const auto down = corvane::getInterfaceImage ("tool_random-style-hover");
    randomizeEffectButton->setImages (false, true, true, normal, 1.0f, {}, over, 1.0f, {}, down, 1.0f, {});
    randomizeEffectButton->setTooltip ("Randomizes the settings. This feature keeps the chosen 'Style' and varies the adjust settings.");
    effectPart->addAndMakeVisible (randomizeEffectButton);
    // In a 256 wide part this covers 206 to 250, over the right end of the tab strip. The button
    // is added after the strip, so it lies in front and gets the clicks there.
    corvane::setBoundsFromExpression (*randomizeEffectButton, "parent.width - 50, -7, left + 44, top + 44");
    randomizeEffectButton->addListener (this);

    // Nothing to vary between effects when the app has only one.
    const bool severalEffects = juce::isPositiveAndBelow (currentApp, (int) apps.size()) && apps[(size_t) currentApp].effects.size() > 1;
    // An out-of-range currentApp counts as no choice of effects and hides the button; the range
    // test comes first so that apps is not indexed with it.
    randomizeEffectButton->setVisible (severalEffects);

    mainTabController = new SxMainTabController();
    effectPart->addAndMakeVisible (mainTabController);
    corvane::setBoundsFromExpression (*mainTabController, "0, 35, left + parent.width, parent.height");
    // The strip sits in the title bar, outside the controller whose tabs it shows, so neither can
    // find the other through its parent and both pointers must be set.
    mainTabController->tabStrip = tabSegmentController;
    tabSegmentController->owner = mainTabController;

    const auto stored = [this] (const corvane::SettingKey<double>& key)
    { return settings != nullptr ? key.read (*settings) : key.defaultValue; };

    // Negative sizes are fractions of the total height in JUCE's layout manager, positive ones are
    // pixels. In a panel 600 high, the layer list and the effect part may each take 150 to 480,
    // while the bar stays at 8.
    layerPanelLayout.setItemLayout (0, -0.25, -0.8, stored (corvane::settings::layerSplitterBarSize));
    layerPanelLayout.setItemLayout (1, 8, 8, 8);
    layerPanelLayout.setItemLayout (2, -0.25, -0.8, stored (corvane::settings::controlSplitterBarSize));

    // Reports the panel's own size changes to componentMovedOrResized. deleteVariantParts takes
    // the registration back.
    effectControlPanel->addComponentListener (this);
}

// Both a resize of the whole component and a drag of the splitter arrive here, and both store the
// resulting split.
void GenericAppComponent::resized()
{
    juce::ImageComponent::resized();
    layOutLayerPanel (true);
}

// Lays the parts out again without writing settings, so only resized() changes the stored split.
// Plain moves are ignored, since they leave the inner sizes as they were.
void GenericAppComponent::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (wasResized && component.getName() == "effectControlComponent")
        layOutLayerPanel (false);
}

void GenericAppComponent::layOutLayerPanel (bool storeSizes)
{
    // resized() can run before the split panel is built and in products that never build it, so
    // each part is checked first.
    if (! isMultiLayerMode() || effectControlPanel == nullptr || effectPart == nullptr || layerController == nullptr || layerSplitter == nullptr)
        return;

    // The order must match the item numbers given to setItemLayout: 0 layers, 1 bar, 2 effect
    // part.
    juce::Component* parts[] = { layerController, layerSplitter, effectPart };

    // The layout places them from now on.
    for (auto* part : parts)
        part->setPositioner (nullptr);

    // The parts are stacked by height only. The last argument, false, lets each keep its present x
    // and width.
    layerPanelLayout.layOutComponents (parts, 3, 0, 0, effectControlPanel->getWidth(), effectControlPanel->getHeight(), true, false);

    if (storeSizes && settings != nullptr)
    {
        // getItemCurrentRelativeSize returns a negative fraction, for example -0.5 for 300 of 600,
        // so the stored value can go straight back into setItemLayout as a preferred size.
        corvane::settings::layerSplitterBarSize.write (*settings, layerPanelLayout.getItemCurrentRelativeSize (0));
        corvane::settings::controlSplitterBarSize.write (*settings, layerPanelLayout.getItemCurrentRelativeSize (2));
    }
}

//==============================================================================
void GenericAppComponent::buildToolTabStrip (const juce::String& topBarHeight)
{
    // The two left terms cancel, so the strip runs from 50 to the effect panel's left edge and
    // follows it as the panel opens or closes. topBarHeight is pasted in as text and must itself
    // be a valid term.
    corvane::setBoundsFromExpression (*subToolInside, "50, " + topBarHeight + ", left + effectControlComponent.left - left, top+30");

    toolTabController = new SxToolTabController (layerManager.get());
    subToolInside->addAndMakeVisible (toolTabController);
    corvane::setBoundsFromExpression (*toolTabController, "4, 0, left + parent.width, top + parent.height");

    addUnplacedToolTabArtwork();
}

void GenericAppComponent::addUnplacedToolTabArtwork()
{
    // The buttons get no bounds and stay invisible. The normal image also serves as the hover
    // image, so only a press would change the look.
    const auto addHidden = [this] (const juce::String& name, const juce::String& normal, const juce::String& active)
    {
        auto* button = new juce::ImageButton();
        corvane::setComponentName (*button, name);
        const auto normalImage = corvane::getInterfaceImage (normal);
        const auto activeImage = corvane::getInterfaceImage (active);
        button->setImages (false, true, true, normalImage, 1.0f, {}, normalImage, 1.0f, {}, activeImage, 1.0f, {});
        subToolBar->addChildComponent (button);
    };

    addHidden ("icon_Mtab_info", "icon_Mtab_info", "icon_Mtab_info_active");
    addHidden ("icon_Mtab_zendri", "icon_Mtab_zendri", "icon_Mtab_zendri_active");

    auto* divider = new SxImageComponent ("icon_vert_divider");
    corvane::setComponentName (*divider, "icon_vert_divider");
    divider->setImage (corvane::getInterfaceImage ("icon_vert_divider"));
    subToolBar->addChildComponent (divider);
}

void GenericAppComponent::showEffectToolTabs (Layer& effectLayer)
{
    if (toolTabController == nullptr || subToolInside == nullptr)
        return;

    // The row shows the layer's tools; the panel that held them stays out of sight.
    corvane::deleteLaidOut (toolTabLayerPanel);

    // May give null, in which case the row is refreshed with no new panel. The previous layer's
    // panel is deleted before this call, so two sets of tools never exist side by side under the
    // strip.
    toolTabLayerPanel = effectLayer.createTools();
    if (toolTabLayerPanel != nullptr)
        subToolInside->addChildComponent (toolTabLayerPanel);

    // Comes last so that the row is rebuilt from the tools just created rather than from those
    // deleted above.
    toolTabController->refreshTools (true, true);
}

void GenericAppComponent::deleteVariantParts()
{
    // The listener goes before any part is deleted, so no size change during the teardown can
    // start a layout over parts that are half gone.
    if (effectControlPanel != nullptr)
        effectControlPanel->removeComponentListener (this);

    // The button is a child of effectPart and therefore goes before its parent.
    corvane::deleteLaidOut (randomizeEffectButton);
    corvane::deleteLaidOut (effectPart);
    corvane::deleteLaidOut (layerSplitter);
    corvane::deleteLaidOut (layerController);

    // Both went with the strip's children; the row let go of the tools it showed.
    toolTabLayerPanel = nullptr;
    // Once this is null, showEffectToolTabs returns at once.
    toolTabController = nullptr;

    if (toolRowPanTool != nullptr)
    {
        // toolButtons and panTool hold plain pointers to a tool owned by toolRowPanTool, so both
        // must drop it before the reset below destroys it. A panTool that points to another tool
        // is left alone.
        std::erase (toolButtons, toolRowPanTool.get());
        if (panTool == toolRowPanTool.get())
            panTool = nullptr;
        toolRowPanTool.reset();
    }
}

//==============================================================================
void GenericAppComponentLayers::showChoices (std::unique_ptr<SxPopoverComboBox>& box, const juce::String& name, const juce::String& first, const juce::String& second, juce::Component* target)
{
    // The list is built on first use and then kept, so the name and the two texts count only on
    // the first call for a given box. Each pair of choices needs its own box.
    if (box == nullptr)
    {
        box = std::make_unique<SxPopoverComboBox> (name, 100, 150, true);
        box->addItem (first);
        box->addItem (second);
        box->callback = this;
    }

    box->showPopover (target);
}

void GenericAppComponentLayers::itemChosen (SxPopoverComboBox* box, int index)
{
    if (box == nullptr)
        return;

    // The name given to showChoices selects the action; a box with any other name does nothing.
    const auto name = box->getName();

    if (name == "openProjectImageComboBox")
    {
        // Index 0 is the first text added. Any other index is taken as the second choice, here and
        // in the save branch.
        if (index == 0)
            chooseAndOpenPicture();
        else
            chooseAndOpenProject();
    }
    else if (name == "saveProjectImageComboBox")
    {
        // Once the list has closed.
        startTimer (index == 0 ? saveImageChoiceTimerId : saveProjectChoiceTimerId, 100);
    }
}
