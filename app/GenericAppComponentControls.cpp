// What the main controls start, whether they can be used, the modal state every
// dialog and pop-up goes through, the keys of the main component (space for a
// temporary pan tool, Tab for the panels) and the switch of the active tool.

#include "GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/SxTool.h"
#include "presets/PresetManager.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxToolTabController.h"

namespace
{
// Space held down switches to the pan tool; releasing it goes back to this tool
// (none once it has been deleted, say by an effect switch meanwhile). One per
// process: there is one main component.
juce::Component::SafePointer<SxTool> toolBeforeSpace;
// Set while the pan tool is on because of the space key. A user who picked the pan tool by hand
// leaves it false, so releasing space then changes nothing.
bool spacePanActive = false;

// With no focused component the cast gets null and the answer is false. keyStateChanged asks this
// so that a space typed into a text field does not switch tools.
bool focusIsInTextEditor()
{
    return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}
} // namespace

// Clears both halves of the space state together, so a later release of space restores no tool.
// The active tool itself is left as it is.
void GenericAppComponent::forgetSpacePan()
{
    toolBeforeSpace = nullptr;
    spacePanActive = false;
}

//==============================================================================
void GenericAppComponent::buttonClicked (juce::Button* button)
{
    controlChanged (button);
}

// Takes the cases that need a choice, a menu or a page first and returns from each; whatever is
// left goes to the base method. The save button shows the order: outside host mode 0 with project
// support it offers image or project, in mode 0 with a share controller it opens the share menu,
// otherwise the base method saves the image.
void GenericAppComponentLayers::controlChanged (juce::Component* source)
{
    if (source == nullptr || hostAlertControlChanged (source))
        return;

    const auto name = source->getName();

    if (name == "getPhotoButton" && supportsProjects() && isHostMode (0))
    {
        showChoices (openChoices, "openProjectImageComboBox", "Open Image", "Open Project", source);
        return;
    }

    if (name == "savePhotoButton" && supportsProjects() && ! isHostMode (0))
    {
        showChoices (saveChoices, "saveProjectImageComboBox", "Save Image", "Save Project", source);
        return;
    }

    if (name == "infoButton" && handlesInfoButtonItself())
    {
        openInfoPage();
        return;
    }

    // Stand-alone, the save button opens the share menu once start-up has made it.
    if (name == "savePhotoButton" && isHostMode (0) && shareController != nullptr)
    {
        buildShareMenu (source);
        return;
    }

    if (shareCallOut != nullptr && source == shareCallOut.get())
    {
        shareDialogClosed();
        return;
    }

    GenericAppComponent::controlChanged (source);
}

// Chooses the action by the component's name, so a renamed button loses its action without an
// error. A name with no branch does nothing.
void GenericAppComponent::controlChanged (juce::Component* source)
{
    if (source == nullptr)
        return;

    // Must come before the name tests: the crop button, its panel's apply button and the call-out
    // box are told apart by pointer, and true means the event is used up.
    if (cropControlChanged (source))
        return;

    const auto name = source->getName();

    if (name == "randomizeEffectButton")
    {
        // The preset panel gets the member button, not the source, so both pointers must exist.
        if (presetPanel != nullptr && randomizeEffectButton != nullptr)
            presetPanel->buttonClicked (randomizeEffectButton);
    }
    else if (name == "getPhotoButton")
        chooseAndOpenPicture();
    else if (name == "arrowRightButton")
        slideEffectPanelOut();
    else if (name == "leftArrowButton")
        slideEffectPanelIn();
    else if (name == "cancelPreferenceButton" || name == "savePreferenceDoneButton")
        closePreferencesPanel();
    else if (name == "savePhotoButton")
        saveImage();
    else if (name == "renderingModeCheckbox")
        manualRedrawToggled();
    else if (name == "renderButton")
    {
        if (! fetchRenderedImage())
            reportPreviewOutOfMemory();
    }
    else if (name == "originalButton")
    {
        // Follows the button's state at the time of the call: down shows the working picture, up
        // puts the rendered layers back.
        if (fullPicture != nullptr && ! fullPicture->isEmpty())
            if (auto* button = dynamic_cast<juce::Button*> (source))
                showOriginal (button->isDown());
    }
    else if (name == "randomizeButton")
        selectRandomEffect();
    else if (name == "undoButton")
        undo();
    else if (name == "redoButton")
        redo();
    else if (name == "infoButton")
    {
        if (handlesInfoButtonItself())
            openInfoPage();
        else
            showProductInfo();
    }
    else if (name == "productsButton")
        openProductsPage();

    // The alert's two buttons have no branch in the chain above, so they get through to here and
    // act in host mode 1 only.
    if (isHostMode (1))
    {
        if (name == "pluginQuitAlertApplyButton")
            saveImage();
        else if (name == "pluginQuitAlertQuitButton")
            quitApplication();
    }
}

//==============================================================================
void GenericAppComponent::enableMainControls()
{
    // Callers need not check for themselves: without a working picture, or during a panel session,
    // everything stays as it was.
    if (workingPicture == nullptr || panelSessionActive)
        return;

    controlsEnabled = true;

    for (auto* control : std::initializer_list<juce::Component*> { getPhotoButton, savePhotoButton, zoomInButton, undoButton, cropButton, zoomOutButton, redoButton, originalButton, randomizeButton, randomizeEffectButton, toolTabController })
        if (control != nullptr)
            control->setEnabled (true);

    if (presetPanel != nullptr)
        presetPanel->setEnabled (true);

    menuItemsChanged();
}

// The flag cleared here also governs the keyboard: keyStateChanged then ignores Tab, and lets
// space through only during a panel session.
void GenericAppComponent::disableMainControls()
{
    controlsEnabled = false;

    // A picture can always be opened.
    for (auto* control : std::initializer_list<juce::Component*> { savePhotoButton, zoomInButton, undoButton, cropButton, zoomOutButton, redoButton, originalButton, randomizeButton, randomizeEffectButton, toolTabController })
        if (control != nullptr)
            control->setEnabled (false);

    if (presetPanel != nullptr)
        presetPanel->setEnabled (false);

    menuItemsChanged();
}

// Returns at once instead of waiting for an answer. The component is not deleted when its modal
// state ends, so the caller keeps ownership, and exitModal has to follow to bring the controls
// back. A null component still disables the controls.
void GenericAppComponent::enterModal (juce::Component* component, int allowAlertSound)
{
    alertSoundAllowed = allowAlertSound != 0;

    // A tip of what the pop-up now covers would stay over it until the pointer moved.
    if (tooltipWindow != nullptr)
        tooltipWindow->hideTip();

    if (component != nullptr)
        component->enterModalState (false, nullptr, false);

    disableMainControls();
    repaintMenuBar();
}

void GenericAppComponent::repaintMenuBar()
{
    // The bar lights no name under the pointer while a pop-up of the window is modal.
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        if (auto* bar = window->getMenuBarComponent())
            bar->repaint();
}

// Returns the component that is still modal, or null. With one pop-up opened over another, closing
// the upper one finds the lower still modal and leaves the controls off; closing the lower one
// turns them on.
juce::Component* GenericAppComponent::exitModal (juce::Component* component)
{
    // The false argument also accepts a component that is modal but lies beneath another one.
    if (component != nullptr && component->isCurrentlyModal (false))
        component->exitModalState (1);

    auto* stillModal = juce::Component::getCurrentlyModalComponent();
    alertSoundAllowed = stillModal == nullptr;

    if (stillModal == nullptr)
        enableMainControls();

    repaintMenuBar();
    return stillModal;
}

// Locks the main controls without a modal state, so keys still reach the picture. The session flag
// makes enableMainControls return early, so a pop-up closed meanwhile cannot unlock them.
void GenericAppComponent::beginPanelSession (juce::Component* panel)
{
    disableMainControls();
    modalPanel = panel;
    alertSoundAllowed = false;
    panelSessionActive = true;

    if (toolTabController != nullptr)
        toolTabController->setEnabled (false);

    // The preset strip: the panel's own enable switch leaves it on.
    if (auto* strip = presetPanel != nullptr ? presetPanel->getStrip() : nullptr)
        strip->setEnabled (false);
}

void GenericAppComponent::endPanelSession()
{
    // Cleared first: the controls stay disabled while a session is active.
    modalPanel = nullptr;
    alertSoundAllowed = true;
    panelSessionActive = false;
    enableMainControls();

    // Needed on its own, since enableMainControls returns early when there is no working picture.
    if (toolTabController != nullptr)
        toolTabController->setEnabled (true);

    if (auto* strip = presetPanel != nullptr ? presetPanel->getStrip() : nullptr)
        strip->setEnabled (true);
}

void GenericAppComponent::setToolTabsEnabled (bool enabled)
{
    if (toolTabController != nullptr)
        toolTabController->setEnabled (enabled);
}

void GenericAppComponent::quitApplication()
{
    // There is no instance when the code does not run as a JUCE application; the call then does
    // nothing.
    if (auto* application = juce::JUCEApplication::getInstance())
        application->systemRequestedQuit();
}

//==============================================================================
void GenericAppComponent::showOriginal (bool show)
{
    if (show)
    {
        setDocumentImage (workingPicture.get());
        showingOriginal = true;
        return;
    }

    if (layerManager != nullptr)
        setDocumentImage (throughHostSelection (layerManager->render (nullptr, false, false), nullptr));

    showingOriginal = false;
}

void GenericAppComponent::activateTool (SxTool* tool)
{
    if (tool == activeTool)
        return;

    // A refusal leaves the current tool running and is not reported; a caller that needs to know
    // must compare activeTool afterwards. The layer is asked about a null tool too.
    if (auto* effectLayer = getEffectLayer(); effectLayer != nullptr && ! effectLayer->acceptsTool (tool))
        return;

    // The old tool is switched off while activeTool still points to it, and the document holds no
    // tool until the new one is in place.
    if (activeTool != nullptr)
        activeTool->setToolActive (false);

    if (document != nullptr)
        document->setActiveTool (nullptr);

    activeTool = tool;

    if (tool != nullptr)
    {
        // Set before setToolActive, so the tool already has its document when it is switched on.
        tool->document = document;
        if (document != nullptr)
            document->setActiveTool (tool);
        tool->setToolActive (true);
    }
    else if (document != nullptr)
    {
        document->setMouseCursor (juce::MouseCursor::NormalCursor);
    }

    if (document != nullptr)
        document->repaint();
}

//==============================================================================
bool GenericAppComponent::isKeyCurrentlyDown (int keyCode) const
{
    return juce::KeyPress::isKeyCurrentlyDown (keyCode);
}

bool GenericAppComponent::keyPressed (const juce::KeyPress& key)
{
    if (document == nullptr || document->getDisplayedImage() == nullptr)
        return false;

    // A modal component blocks the keys unless it is the document itself or one of its parents.
    if (auto* modal = juce::Component::getCurrentlyModalComponent(); modal != nullptr && modal != document && ! modal->isParentOf (document))
        return false;

    // Handled when their state changes; Tab must not move the focus either.
    if (key.getKeyCode() == juce::KeyPress::spaceKey || key.getKeyCode() == juce::KeyPress::tabKey)
        return true;

    if (auto* effectLayer = getEffectLayer(); effectLayer != nullptr && effectLayer->keyPressed (key))
        return true;

    return document->toolKeyPressed (key);
}

bool GenericAppComponent::keyStateChanged (bool isKeyDown)
{
    // Stricter than keyPressed: here any modal component stops the handling.
    if (juce::Component::getCurrentlyModalComponent() != nullptr)
        return false;

    // JUCE reports only that some key went up or down, not which, so Tab and space are each looked
    // up.
    if (isKeyCurrentlyDown (juce::KeyPress::tabKey))
    {
        if (! controlsEnabled)
            return false;

        togglePanels();
    }

    if (document == nullptr || document->getDisplayedImage() == nullptr || ! (controlsEnabled || panelSessionActive))
        return true;

    const bool spaceDown = isKeyCurrentlyDown (juce::KeyPress::spaceKey);

    if (spaceDown && ! focusIsInTextEditor())
    {
        // A further key event while space is held ends here; otherwise the pan tool would be
        // stored as the tool to go back to.
        if (panTool != nullptr && activeTool == panTool)
            return true;

        // Stored before activateTool, which overwrites activeTool.
        toolBeforeSpace = activeTool;
        activateTool (panTool);
        spacePanActive = true;
        return true;
    }

    if (! spaceDown && spacePanActive && toolBeforeSpace != nullptr)
    {
        // Read out before the safe pointer is cleared, or null would be activated.
        auto* previous = toolBeforeSpace.getComponent();
        toolBeforeSpace = nullptr;
        spacePanActive = false;
        activateTool (previous);
        return true;
    }

    if (auto* effectLayer = getEffectLayer(); effectLayer != nullptr && effectLayer->keyStateChanged (isKeyDown))
        return true;

    if (activeTool == nullptr || ! activeTool->isToolActive() || document->toolsHidden)
        return false;

    // Reached only with a switched-on tool and visible tools; the change then counts as handled
    // whatever the tool does with it.
    document->toolKeyStateChanged (isKeyDown);
    return true;
}
