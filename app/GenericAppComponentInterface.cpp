// The main user interface: the top bar with its buttons, the preset panel along the
// bottom, the effect controls panel along the right edge with its arrows, the tool
// strip under the top bar, and the effect shown in the panel. Everything is placed by
// layout expressions, so it follows window resizes and panel slides by itself.

#include "GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "effects/SxPanTool.h"
#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"
#include "presets/PresetManager.h"
#include "widgets/ColourBytes.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/SxMainLookAndFeel.h"
#include "widgets/SxTabs.h"

namespace
{
// As the toolkit takes colours: bytes alpha, red, green, blue in memory order.
const juce::uint32 topBarColour = corvane::argbBytesFromColour (juce::Colour (0xff414141));
const juce::uint32 effectPanelColour = corvane::argbBytesFromColour (juce::Colour (0xff343434));
const juce::uint32 titleBarColour = corvane::argbBytesFromColour (juce::Colour (0xff4d4d4d));

// The middle of the top bar: the buttons sit around the centre of the area left of
// the effect panel.
const juce::String middle = "(parent.width - 256 - 130)/2 ";

juce::Image interfaceImage (const juce::String& name)
{
    return corvane::getInterfaceImage (name);
}

// The middle group of the tool-tab layout: around the centre of the whole width.
const juce::String toolTabMiddle = "(parent.width / 2 - 25) - 320 + ";
// Completes a left position to a full rectangle: "16" gives a button 50 wide and 30 high at 16, 1,
// which fits into the 33 high top bar.
const juce::String buttonSize = ", 1, left + 50, top + 30";

} // namespace

//==============================================================================
void GenericAppComponent::buildUserInterface()
{
    // The size comes before the parts, so their expressions have a window to work with from the
    // start; the numbers in the notes below assume this width of 1024.
    setSize (1024, 768);

    if (settings != nullptr)
    {
        corvane::settings::freshProject.write (*settings, true);
        settings->save();
    }

    // Tooltips are on when there are no settings to ask.
    if (settings == nullptr || corvane::settings::showToolTips.read (*settings))
        showToolTips();
    else
        hideToolTips();

    // In other modes the photo and crop buttons are still created and only hidden, so their
    // pointers stay usable.
    const bool standAlone = isHostMode (0) || isHostMode (7);

    topBar = new SxColorComponent();
    topBar->setColour (topBarColour);
    // Expressions find components by this name: the shadow below uses topBar.width, and others use
    // effectControlComponent.left or presetControlComponent.top. Renaming one means changing each
    // expression that mentions it.
    corvane::setComponentName (*topBar, "topBar");
    addAndMakeVisible (topBar);
    corvane::setBoundsFromExpression (*topBar, "0, 0, left+parent.width, top+33");
    // Read after the bar is placed, so it is 33. It goes into the expressions as plain text and
    // does not follow a later change of the bar's height.
    const auto topBarHeight = juce::String (topBar->getHeight());

    auto* shadow = new juce::ImageComponent();
    corvane::setComponentName (*shadow, "topBarShadow");
    shadow->setImage (interfaceImage ("bar_top-shadow"), juce::RectanglePlacement::stretchToFit);
    addBehindTopBar (*shadow);
    shadow->setEnabled (false);
    corvane::setBoundsFromExpression (*shadow, "0, " + topBarHeight + ", topBar.width, top+8");

    // Makes one top bar button as a child of this component, which deletes it with its other
    // children. A null receiver is allowed and leaves the button without a listener.
    const auto addMenuButton = [this] (const juce::String& name, const juce::String& imageName, const juce::String& text, const juce::String& expression, const juce::String& tooltip, juce::Button::Listener* receiver)
    {
        auto* button = new SxMainMenuButton (name, interfaceImage (imageName), text);
        corvane::setComponentName (*button, name);
        button->setTooltip (tooltip);
        addAndMakeVisible (button);
        corvane::setBoundsFromExpression (*button, expression);
        if (receiver != nullptr)
            button->addListener (receiver);
        return button;
    };

    auto* photoButton = addMenuButton ("getPhotoButton", "tool_get-photo", "Click to get your photo!", "16" + buttonSize, "Load a photo from your hard drive. ", this);
    photoButton->setVisible (standAlone);
    getPhotoButton = photoButton;

    // Both kinds of button share the savePhotoButton pointer, so code that uses it need not ask
    // for the mode; enterApplyMode later swaps one for the other.
    if (isHostMode (0))
        savePhotoButton = addMenuButton ("savePhotoButton", "tool_save", "Click to save your photo!", "82" + buttonSize, "Save your image to your hard drive.", this);
    else
        savePhotoButton = createHostApplyButton();

    if (supportsManualRedraw())
        addManualRedrawControls();

    // In the plain layout the offsets add up to even steps of 62, so 50 wide buttons stand 12
    // apart. At a width of 1024 they start at 296 for crop, then 358 undo, 420 zoom in, 482 pan,
    // 544 zoom out, 606 redo and 668 original. A new button in this group has to keep that step.
    cropButton = addMenuButton ("cropButton", "tool_crop", "Click to Crop your Image!", middleButtonExpression ("- 188 + 165", 320), "Cut off unwanted areas around the image.", this);
    cropButton->setEnabled (false);
    cropButton->setVisible (standAlone && showsCropButton());

    if (usesToolTabs())
    {
        // The tool row shows it; it is not on the top bar.
        toolRowPanTool = std::make_unique<SxPanTool> ("panTool", interfaceImage ("tool_move"), interfaceImage ("tool_move"), interfaceImage ("tool_move_active"));
        // Here panTool only borrows from toolRowPanTool, which owns the tool. In the other layout
        // the tool is a child of this component and is deleted with it.
        panTool = toolRowPanTool.get();
    }
    else
    {
        panTool = new SxPanTool ("panTool", interfaceImage ("tool_pan-clear"), interfaceImage ("tool_pan-hover"), interfaceImage ("tool_pan-down"));
    }

    corvane::setComponentName (*panTool, "panTool");
    panTool->setTooltip ("Use this to move the image within the app.");
    if (! usesToolTabs())
        addAndMakeVisible (panTool);
    corvane::setBoundsFromExpression (*panTool, middleButtonExpression ("- 62 + 165 + 60", supportsManualRedraw() ? 200 : 140));
    toolButtons.push_back (panTool);

    undoButton = addMenuButton ("undoButton", "tool_undo", "Click to undo your last change!", middleButtonExpression ("- 146 + 165 + 20", 200), "Undo the last edit", this);
    // The zoom buttons report to the document instead of this component.
    zoomInButton = addMenuButton ("zoomInButton", "tool_zoom-in", "Click to zoom in!", middleButtonExpression ("- 104 + 165 + 40", 260), "Zoom in to examine small details.", document);
    zoomOutButton = addMenuButton ("zoomOutButton", "tool_zoom-out", "Click to zoom out!", middleButtonExpression ("- 20 + 165 + 80", 80), "Zoom Out to view a larger proportion of your image.", document);
    redoButton = addMenuButton ("redoButton", "tool_redo", "Click to redo your last change!", middleButtonExpression ("+ 22 + 165 + 100", 140), "Redo the last edit that was undone.", this);

    if (showsOriginalButton())
    {
        originalButton = addMenuButton ("originalButton", "tool_original", "Click to go to the website!", middleButtonExpression ("+ 64 + 165 + 120", 20), "Hold down to view the original image for a quick comparison.", this);
        // Comparing works while the button is held, so the press and the release must both be
        // reported.
        originalButton->notifyPressAndRelease = true;
    }

    // These three are measured from the right edge and keep their distance from it: at 1024 they
    // start at 844, 898 and 956.
    infoButton = addMenuButton ("infoButton", "tool_info", "Click to go to the website!", "parent.width - 180" + buttonSize, "Opens the Info Page for this product. Internet connection required to view Info Page using web browser.", this);
    productsButton = addMenuButton ("productsButton", "tool_products", "Click to go to the website!", "parent.width - 126" + buttonSize, "Takes you to our website.", this);
    randomizeButton = addMenuButton ("randomizeButton", "tool_randomize", "", "parent.width - 68" + buttonSize, "Randomizes the Styles. This feature creates thousands of variations by switching 'Styles' and adjusting their settings.", this);
    randomizeButton->setVisible (! isMultiLayerMode() || keepsRandomizeButtonInMultiLayer());

    // A product may ask for categories and still get no panel; the ordinary one then takes its
    // place, so presetPanel is not null for the rest of this method.
    presetPanel = usesPresetCategories() ? createCategoryPresetPanel() : nullptr;
    if (presetPanel == nullptr)
        presetPanel = new PresetManager();
    corvane::setComponentName (*presetPanel, "presetControlComponent");
    addAndMakeVisible (presetPanel);
    // Stops 256 short of the right edge, at 768 of 1024, which leaves the column of the effect
    // panel free.
    if (presetPanelBesideEffectPanel())
        presetPanel->widthExpression = "left + parent.width - 256";
    corvane::setBoundsFromExpression (*presetPanel, presetPanelExpression());
    // The callback is set before the panel is built, so the panel has its receiver from the start.
    presetPanel->setCallback (this);
    presetPanel->buildPanel();

    // App tiles make sense only with more than one app, and modes 2, 9 and 10 go without the
    // selection.
    if (apps.size() > 1 && ! (isHostMode (2) || isHostMode (9) || isHostMode (10)))
    {
        presetPanel->setAppTitle (getCurrentAppName());
        presetPanel->selectAppTile (currentApp);
    }

    effectControlPanel = new SxColorComponent();
    effectControlPanel->setColour (effectPanelColour);
    corvane::setComponentName (*effectControlPanel, "effectControlComponent");
    addAndMakeVisible (effectControlPanel);
    // The interface starts with the effect panel closed. This is the same expression
    // effectPanelClosed returns to after a slide; restorePanels opens the panel again if the
    // settings say so.
    corvane::setBoundsFromExpression (*effectControlPanel, effectPanelExpression (false));

    if (isMultiLayerMode())
        buildSplitEffectPanel();
    else
        buildEffectPanelParts();

    const auto addArrow = [this] (const juce::String& name, const juce::String& imageName, const juce::String& tooltip)
    {
        auto* arrow = new juce::ImageButton();
        corvane::setComponentName (*arrow, name);
        const auto picture = interfaceImage (imageName);
        // One picture serves the normal, hover and pressed states. It is scaled to the button in
        // its own proportions, and the button is not resized to it.
        arrow->setImages (false, true, true, picture, 1.0f, {}, picture, 1.0f, {}, picture, 1.0f, {});
        arrow->setTooltip (tooltip);
        addAndMakeVisible (arrow);
        corvane::setBoundsFromExpression (*arrow, "parent.width - 35, 33, left + 41, top + 30");
        arrow->addListener (this);
        return arrow;
    };

    arrowRightButton = addArrow ("arrowRightButton", "ui_arrow-right", "Click to hide the Adjust Tab.");
    // The hide arrow belongs at the left edge of the open panel: at 1024 it starts at 735, while
    // the place given by addArrow is 989. It stays transparent until the panel slides in.
    corvane::setBoundsFromExpression (*arrowRightButton, "parent.width - 256 - 33, 33, left + 41, top + 30");
    arrowRightButton->setAlpha (0.0f);

    leftArrowButton = addArrow ("leftArrowButton", "ui_arrow-left", "Click to show the Adjust Tab.");
    leftArrowButton->setAlpha (1.0f);
    leftArrowButton->setEnabled (true);
    presetPanel->toFront (false);

    subToolBar = new SxColorComponent();
    subToolBar->setColour (titleBarColour);
    corvane::setComponentName (*subToolBar, "subToolBarComp");
    addBehindTopBar (*subToolBar);
    // The right end is tied to the effect panel's left edge, so the strip narrows and widens as
    // the panel slides. The panel must already exist under its name here.
    corvane::setBoundsFromExpression (*subToolBar, "0, " + topBarHeight + ", effectControlComponent.left, top+30");

    subToolInside = new juce::Component();
    corvane::setComponentName (*subToolInside, "subToolInsideControlComponent");
    addBehindTopBar (*subToolInside);

    if (usesToolTabs())
    {
        buildToolTabStrip (topBarHeight);
    }
    else
    {
        // Without tool tabs the strip begins at 0 and is 30 high, hidden behind the 33 high top
        // bar, until showToolStrip moves it.
        corvane::setBoundsFromExpression (*subToolBar, "0, 0, effectControlComponent.left, top+30");
        corvane::setBoundsFromExpression (*subToolInside, "0, 1+" + topBarHeight + ", left + effectControlComponent.left - left, top+29");
    }

    if (document != nullptr)
    {
        // The view fills what the other parts leave: from the lower edge of the strip to the top
        // of the preset panel, and up to the effect panel. The added 1 makes it overlap by a
        // pixel, so a panel starting at 768 gives a right edge of 769.
        corvane::setBoundsFromExpression (*document, "0, subToolBarComp.height + subToolBarComp.top, left + effectControlComponent.left - left + 1, top + presetControlComponent.top - top + 1");
        document->toFront (false);
        // The closed preset panel's up arrow lies in the view's lower corner.
        if (auto* upArrow = presetPanel->getUpArrow())
            upArrow->toFront (false);
    }

    createNotificationObject();

    // These two are not placed in the window. They are kept to be passed to the preset panel's
    // buttonClicked, so that togglePanels and restorePanels can open and close it as a click
    // would.
    presetUpButton = std::make_unique<juce::ImageButton> ("upArrowButton");
    presetDownButton = std::make_unique<juce::ImageButton> ("presetArrowDownButton");

    activateTool (panTool);
    disableMainControls();

    focusReturn = std::make_unique<corvane::KeyboardFocusReturn> (*this);
    // A JUCE component can take the keyboard focus only while it is on screen.
    if (isShowing())
    {
        grabKeyboardFocus();
        if (document != nullptr)
            document->grabKeyboardFocus();
    }

    startTimer (focusDocumentTimerId, 600);
}

// The effect panel of one effect at a time: title bar with the effect's name and
// the tab row, the tab pages under it.
void GenericAppComponent::buildEffectPanelParts()
{
    // The parts are children of the panel, not of the window, so they move with it when it slides.
    effectTitleBar = new SxColorComponent();
    effectTitleBar->setColour (titleBarColour);
    effectControlPanel->addAndMakeVisible (effectTitleBar);
    corvane::setBoundsFromExpression (*effectTitleBar, "0,0,parent.width, 30");

    effectTitleLabel = new SxLabel ({}, {});
    effectTitleLabel->setFont (juce::Font (13.0f));
    effectTitleLabel->setJustificationType (juce::Justification::centred);
    effectTitleLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    effectTitleBar->addAndMakeVisible (effectTitleLabel);
    corvane::setBoundsFromExpression (*effectTitleLabel, "0,5, parent.width, top + 23");

    tabSegmentController = new SxTabSegmentController();
    effectTitleBar->addAndMakeVisible (tabSegmentController);
    // The third value is the right edge, not a width: the tab row runs from 40 to the end of the
    // title bar.
    corvane::setBoundsFromExpression (*tabSegmentController, "40, 0, parent.width, parent.height");
    tabSegmentController->showsHoverText = false;

    mainTabController = new SxMainTabController();
    effectControlPanel->addAndMakeVisible (mainTabController);
    corvane::setBoundsFromExpression (*mainTabController, "0, 30, left + parent.width, parent.height");
    // The two controllers point at each other, so both links have to be set together and neither
    // may be used once the other has been deleted.
    mainTabController->tabStrip = tabSegmentController;
    tabSegmentController->owner = mainTabController;
}

// Gives the full rectangle of a button in the middle group, using one of the two offsets and
// ignoring the other. For undo at a width of 1024 the plain layout gives (1024 - 256 - 130) / 2 -
// 146 + 165 + 20 = 358, and tool tabs give 1024 / 2 - 25 - 320 + 200 = 367.
juce::String GenericAppComponent::middleButtonExpression (const juce::String& offset, int toolTabOffset) const
{
    if (usesToolTabs())
        return toolTabMiddle + juce::String (toolTabOffset) + buttonSize;

    return middle + offset + buttonSize;
}

// Inserting at the top bar's own index pushes the bar one place up, so the child lies directly
// beneath it and above those added this way before. Without a top bar, -1 puts the child on top.
// addChildComponent does not show the child, hence the second step.
void GenericAppComponent::addBehindTopBar (juce::Component& child)
{
    addChildComponent (child, topBar != nullptr ? getIndexOfChildComponent (topBar) : -1);
    child.setVisible (true);
}

// Takes the pages out of the tab controller without deleting them, as they belong to the layer. It
// must run before the layer's releaseUI, while the pages still exist.
void GenericAppComponent::detachTabPages()
{
    if (mainTabController == nullptr)
        return;

    // The pages' layouts refer to the controller; they must not be evaluated without it.
    for (auto& page : mainTabController->pages)
        if (page != nullptr)
            page->setPositioner (nullptr);

    mainTabController->clearTabs();
}

void GenericAppComponent::deleteUserInterface()
{
    // The layer owns its pages and tools: they go before the panels that show them.
    detachTabPages();
    if (auto* effectLayer = getEffectLayer())
        effectLayer->releaseUI();

    // The active tool may sit in the strip that is emptied next, so it is let go first.
    activateTool (nullptr);

    if (subToolInside != nullptr)
        subToolInside->deleteAllChildren();

    // The parts inside the panels; the main component deletes its own children.
    corvane::deleteLaidOut (effectTitleLabel);
    // Children go before their parents: the label and the tab row before the title bar that holds
    // them. A JUCE component does not delete its children by itself.
    corvane::deleteLaidOut (tabSegmentController);
    corvane::deleteLaidOut (effectTitleBar);
    corvane::deleteLaidOut (mainTabController);
    deleteVariantParts();

    tooltipWindow.reset();
    forgetSpacePan();
}

//==============================================================================
void GenericAppComponentLayers::setUpToolTips()
{
    // Runs first, so for controls listed below the texts in the table have the last word.
    toolTipsHook();

    const std::pair<juce::SettableTooltipClient*, const char*> tips[] = {
        { getPhotoButton, "Load a photo or project" },
        { savePhotoButton, "Save your image or project" },
        { cropButton, "Cut out an area of your image hiding the rest" },
        { zoomInButton, "Zoom in to examine small details : keyboard (+)" },
        { panTool, "Move your image within the app (spacebar)" },
        { zoomOutButton, "Zoom Out to view a larger proportion of your image : keyboard (-)" },
        { redoButton, "Redo the last edit that was undone" },
        { originalButton, "Hold down to view the original image for a quick comparison" },
        { infoButton, "Opens up the Product Tips dialog" },
        { productsButton, "Takes you to our website" },
        { leftArrowButton, "Click to hide/show layers and settings" },
    };

    // Parts that a product or layout leaves out are null here, such as the original button, and
    // are skipped. The table takes the pointers at the time of the call, so this has an effect
    // only once the interface is built.
    for (const auto& [client, tip] : tips)
        if (client != nullptr)
            client->setTooltip (tip);
}

void GenericAppComponent::showToolTips()
{
    // Does nothing if the window is already there or the user has switched tips off, so it may be
    // called at any time.
    if (tooltipWindow != nullptr || (settings != nullptr && ! corvane::settings::showToolTips.read (*settings)))
        return;

    tooltipWindow = std::make_unique<corvane::QuietTooltipWindow> (700);
    tooltipWindow->setMillisecondsBeforeTipAppears (800);
    tooltipWindow->setLookAndFeel (lookAndFeel.get());
}

void GenericAppComponent::hideToolTips()
{
    // The window is deleted rather than hidden, because showToolTips takes an existing pointer to
    // mean that tips are on.
    tooltipWindow.reset();
}

//==============================================================================
void GenericAppComponent::showEffectControls (int effectIndex, bool notify)
{
    // Without a layer manager and a picture there is no stack to put an effect into; a wrong app
    // or effect index is turned away below in the same quiet manner.
    if (layerManager == nullptr || getPictureLayer() == nullptr)
        return;

    if (! juce::isPositiveAndBelow (currentApp, (int) apps.size()))
        return;

    const auto& effects = apps[(size_t) currentApp].effects;
    if (! juce::isPositiveAndBelow (effectIndex, (int) effects.size()))
        return;

    const bool multiLayer = isMultiLayerMode();
    auto* effectLayer = effects[(size_t) effectIndex];
    // The layer being replaced, or in multi-layer mode the selected one whose controls are
    // showing. The picture itself does not count as an effect, so it is treated as none.
    auto* current = multiLayer ? layerManager->getSelectedLayer() : getEffectLayer();
    if (current == getPictureLayer())
        current = nullptr;

    // Choosing the shown effect again changes nothing here. In multi-layer mode it goes on and
    // adds another copy.
    if (! multiLayer && current == effectLayer)
        return;

    {
        // A running pass must end before the layer it renders is taken out of the
        // stack and before any cached picture is dropped.
        const auto stackLock = layerManager->lockStack();

        if (current != nullptr)
        {
            // The pages leave the tab controller before the layer that owns them deletes them.
            detachTabPages();
            current->releaseUI();
        }

        // Goes through the effects of all apps, not only the current one, so none keeps cached
        // pictures while it is out of use.
        for (auto& app : apps)
            for (auto* each : app.effects)
                each->dropCachedImages();

        activateTool (nullptr);

        if (multiLayer)
        {
            // A fresh copy with random settings goes on top; the stack owns it.
            effectLayer = createLayer (effectLayer);
            layerManager->appendLayer (effectLayer);
        }
        else
        {
            // This layer belongs to the app's effect list and is used again each time, so its
            // manager and callback are set before it enters the stack. The false tells nobody that
            // it has changed.
            effectLayer->setManager (layerManager.get());
            effectLayer->setLayerCallback (this);
            layerManager->setEffectLayer (effectLayer, false);
        }

        layerManager->selectLayer (effectLayer, true);
        effectLayer->setNeedsRender (true);
    }

    // Stands outside the braces, so the stack lock is released before a new render is asked for.
    layerManager->invalidateFrom (effectLayer, notify);

    // A batch shows nothing: the effect's controls and tools would only be built to be
    // thrown away at its exit.
    if (mainTabController == nullptr || batchRequested)
        return;

    // Has to come before showToolStrip, which decides by what the strip holds at that moment.
    layerSelected (effectLayer);

    // The strip under the top bar shows only while it holds the layer's tools.
    if (! usesToolTabs())
        showToolStrip();

    if (presetPanel != nullptr)
        presetPanel->selectEffectTileByName (effectLayer->getTypeName());

    if (multiLayer)
        refreshLayerPanel();
}

void GenericAppComponent::showToolStrip()
{
    if (subToolInside == nullptr || subToolBar == nullptr)
        return;

    const auto topBarHeight = juce::String (topBar != nullptr ? topBar->getHeight() : 33);
    const bool hasTools = subToolInside->getNumChildComponents() > 0;

    // With tools the strip lies under the top bar, from 33 to 63. Without them it moves behind the
    // bar, from 3 to 33, so its lower edge meets the bar's. The document begins at that edge and
    // so gains the 30 pixels although the strip is hidden.
    corvane::setBoundsFromExpression (*subToolBar, hasTools ? "0, " + topBarHeight + ", effectControlComponent.left, top+30" : juce::String ("0, topBar.bottom - 30, effectControlComponent.left, top+30"));
    subToolBar->setVisible (hasTools);
    subToolInside->setVisible (hasTools);
}

bool GenericAppComponent::placeLayerTools (Layer& layer)
{
    if (subToolInside == nullptr)
        return false;

    // The tools of the previous layer go first. If the new layer has none, the strip stays empty,
    // false is returned and showToolStrip hides it.
    subToolInside->deleteAllChildren();

    auto* tools = layer.createTools();
    if (tools == nullptr)
        return false;

    subToolInside->addAndMakeVisible (tools);
    const int width = tools->getWidth();
    // Centres the tools at their own width, which is read before they are placed. In a strip 768
    // wide, tools 200 wide run from 284 to 484.
    corvane::setBoundsFromExpression (*tools, juce::String::formatted ("((parent.width / 2) - %d), 0, left + %d, top+parent.height", width / 2, width));
    return true;
}

bool GenericAppComponent::presetPanelOutOfView() const
{
    // Out of view means wholly past the lower edge: a top of 768 in a window 768 high counts, 767
    // does not. A missing panel counts as out of view.
    return presetPanel == nullptr || presetPanel->getY() >= getHeight();
}

bool GenericAppComponent::effectPanelOutOfView() const
{
    // The same test against the right edge, so a panel still sliding out counts as in view until
    // it has passed it.
    return effectControlPanel == nullptr || effectControlPanel->getX() >= getWidth();
}

void GenericAppComponent::togglePanels()
{
    if (presetPanel == nullptr || effectControlPanel == nullptr)
        return;

    // Both panels open only when neither is in view. With one open and one closed, the open one is
    // closed, so the next call finds both gone and opens them together.
    if (presetPanelOutOfView() && effectPanelOutOfView())
    {
        presetPanel->buttonClicked (presetUpButton.get());
        buttonClicked (leftArrowButton);
        return;
    }

    if (! presetPanelOutOfView())
        presetPanel->buttonClicked (presetDownButton.get());

    if (! effectPanelOutOfView())
        buttonClicked (arrowRightButton);
}

void GenericAppComponent::restorePanels()
{
    if (settings == nullptr)
        return;

    // Both settings are read before any panel moves, because opening a panel writes its setting.
    // Panels are only opened here; one that was closed is left alone.
    const bool presetPanelWasOpen = corvane::settings::presetManagerOpened.read (*settings);
    const bool effectPanelWasOpen = corvane::settings::effectControlComponentOpened.read (*settings);

    if (presetPanelWasOpen && presetPanel != nullptr && presetPanelOutOfView())
        presetPanel->buttonClicked (presetUpButton.get());

    if (effectControlPanel != nullptr && effectPanelOutOfView() && effectPanelWasOpen)
        buttonClicked (leftArrowButton);
}

void GenericAppComponent::slideEffectPanelOut()
{
    // A click during a slide is ignored. Starting from a half-moved place would shift the panel by
    // its full width from there.
    if (effectControlPanel == nullptr || effectPanelAnimator.isAnimating (effectControlPanel))
        return;

    // The layout expression is taken off for the slide, as it would pull the panel back to its
    // place at the next layout. effectPanelClosed sets the new one.
    effectControlPanel->setPositioner (nullptr);
    effectPanelAnimator.animateLinkedComponent (effectControlPanel, effectControlPanel->getBounds().translated (effectControlPanel->getWidth(), 0), 1.0f, 150, false, 0.5, 0.5, 0, presetPanel);

    arrowAnimator.fadeOut (arrowRightButton, 150);
    corvane::setBoundsFromExpression (*arrowRightButton, "parent.width - 256 - 33, 33, left + 41, top + 30");
    // As long as the slide itself, so the handler that fixes the final place runs when the panel
    // has arrived. Change both times together.
    startTimer (effectPanelClosedTimerId, 150);
    arrowRightButton->setEnabled (false);

    if (settings != nullptr)
    {
        settings->setValue (corvane::settings::effectControlComponentOpened.name, juce::String());
        settings->save();
    }
}

void GenericAppComponent::slideEffectPanelIn()
{
    if (effectControlPanel == nullptr || effectPanelAnimator.isAnimating (effectControlPanel))
        return;

    // As in slideEffectPanelOut, the expression must not hold the panel during the slide;
    // effectPanelOpened gives it the one for the open place.
    effectControlPanel->setPositioner (nullptr);
    effectPanelAnimator.animateLinkedComponent (effectControlPanel, effectControlPanel->getBounds().translated (-effectControlPanel->getWidth(), 0), 1.0f, 150, false, 0.5, 0.5, 1, presetPanel);

    arrowAnimator.fadeIn (arrowRightButton, 150);

    if (settings != nullptr)
    {
        // Stored at the start of the slide, so restorePanels knows of it even if the program ends
        // before the slide does.
        corvane::settings::effectControlComponentOpened.write (*settings, true);
        settings->save();
    }

    corvane::setBoundsFromExpression (*arrowRightButton, "parent.width - 256 - 33, 33, left + 41, top + 30");
    startTimer (effectPanelOpenedTimerId, 150);
    arrowRightButton->setEnabled (true);

    // Hidden, not only transparent: a quick click's release flashes the pressed arrow,
    // and the button's timer ticks until the arrow has painted once.
    leftArrowButton->setAlpha (0.0f);
    leftArrowButton->setVisible (false);
    leftArrowButton->setEnabled (false);
    corvane::setBoundsFromExpression (*leftArrowButton, "parent.width - 35, 33, left + 41, top + 30");
}

// Timer 100: the slide out has ended.
void GenericAppComponent::effectPanelClosed()
{
    if (effectControlPanel == nullptr)
        return;

    // A late animation step must not move the panel off its expression.
    effectPanelAnimator.cancelAnimation (effectControlPanel, false);
    // Tied to the window again, so the closed panel follows a resize, which the animation's fixed
    // target would not.
    corvane::setBoundsFromExpression (*effectControlPanel, effectPanelExpression (false));

    // The fade also makes the arrow visible again, which slideEffectPanelIn had hidden.
    arrowAnimator.fadeIn (leftArrowButton, 300);
    leftArrowButton->setEnabled (true);
    corvane::setBoundsFromExpression (*leftArrowButton, "parent.width - 35, 33, left + 41, top + 30");
}

// Timer 101: the slide in has ended.
bool GenericAppComponent::arePanelsSliding() const
{
    // The preset panel has an animator of its own, so both have to be at rest.
    return effectPanelAnimator.isAnimating() || (presetPanel != nullptr && presetPanel->getSlideAnimator().isAnimating());
}

void GenericAppComponent::effectPanelOpened()
{
    if (effectControlPanel == nullptr)
        return;

    // The false leaves the panel where the animation had it instead of jumping to its target; the
    // expression for the open place then moves it there.
    effectPanelAnimator.cancelAnimation (effectControlPanel, false);
    corvane::setBoundsFromExpression (*effectControlPanel, effectPanelExpression (true));

    // The fade lasts as long as the timer and may be a step short when this runs. It is stopped
    // and the arrow set to fully visible, so no late step leaves it half transparent.
    arrowAnimator.cancelAnimation (arrowRightButton, false);
    arrowRightButton->setAlpha (1.0f);
    arrowRightButton->setVisible (true);
}
