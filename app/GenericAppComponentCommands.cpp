// The menu bar and the application commands, the preferences panel, select-all, and
// the main component's side of the layers panel (built only in multi-layer products).

#include "GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "effects/FactoryPresetFolders.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/SxTool.h"
#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"
#include "platform/Launcher.h"
#include "presets/LayersPanel.h"
#include "widgets/SxLabel.h"
#include "widgets/SxPreferenceComponent.h"
#include "widgets/SxTabs.h"
#include "widgets/SxToolTabController.h"

namespace
{
// When a command can be used.
enum class Rule
{
    // The main controls have no say in this case. A row with this rule can still be switched off
    // by its notInHostMode flag, which getCommandInfo applies after the rule.
    always,
    controls, // the main controls are enabled
    controlsOrPanel, // ... or a panel session keeps the view usable
    noBlockedPicture, // not while a picture is shown with the controls off
};

// One row holds the fixed facts about a command. getAllCommands takes the ids from these rows,
// getCommandInfo turns a row into what JUCE asks for, and perform uses the table to tell its own
// commands from foreign ones. A new command needs a row here, a case in perform if it is to act,
// and an add call in getMenuForIndex if it is to appear in a menu.
struct CommandEntry
{
    juce::CommandID id;
    const char* text;
    const char* description;
    int key; // 0: none
    int modifiers;
    Rule rule;
    // Switches the command off while isHostMode (1) holds, whatever the rule says.
    bool notInHostMode;
};

// Plain int copies of the JUCE flags, so a row can join them with | and store the result in its
// modifiers field.
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;
constexpr const char* changeBack = "This will Apply your last change back";
constexpr int numberPadMinusFromX = 0xad;

using C = GenericAppComponent;

// In the order getAllCommands lists them.
const CommandEntry commandTable[] = {
    { C::getPhotoCommand, "Get Photo...", "Saves your current effect into a preset", 'o', ctrl, Rule::noBlockedPicture, true },
    { C::openProjectCommand, "Open Project", "Opens a Project File", 0, 0, Rule::always, true },
    { C::savePresetCommand, "Save Preset", "Saves your current effect into a preset", 's', ctrl | shift, Rule::controls, false },
    { C::savePhotoCommand, "Save Photo...", "Saves your current photo", 's', ctrl, Rule::controls, false },
    { C::saveProjectCommand, "Save Project", "Saves your current effect into a project", 0, 0, Rule::controls, true },
    { C::newProjectCommand, "New Project", "Start a new workspace", 'n', ctrl, Rule::always, true },
    { C::preferencesCommand, "Preferences", "Preferences", 0, 0, Rule::always, false },
    { C::printCommand, "Print", "Print", 'p', ctrl, Rule::controls, false },
    { C::undoCommand, "Undo", "This will revert your last change", 'z', ctrl, Rule::controls, false },
    { C::redoCommand, "Redo", "This will Apply your last change back", 'z', ctrl | shift, Rule::controls, false },
    { C::cutCommand, "Cut", changeBack, 'x', ctrl, Rule::controls, false },
    { C::copyCommand, "Copy", changeBack, 'c', ctrl, Rule::controls, false },
    { C::pasteCommand, "Paste", changeBack, 'v', ctrl, Rule::controls, false },
    { C::pasteAndMatchStyleCommand, "Past and Match Style", changeBack, 'v', ctrl | shift | alt, Rule::controls, false },
    { C::deleteCommand, "Delete", changeBack, 0, 0, Rule::controls, false },
    { C::selectAllCommand, "Select All", "Selects All", 'a', ctrl, Rule::controls, false },
    { C::zoomInCommand, "Zoom In", changeBack, '=', ctrl, Rule::controlsOrPanel, false },
    { C::zoomOutCommand, "Zoom Out", changeBack, '-', ctrl, Rule::controlsOrPanel, false },
    { C::fitInWindowCommand, "Fit In Window", changeBack, '0', ctrl, Rule::controlsOrPanel, false },
    { C::actualSizeCommand, "Actual Size", changeBack, '1', ctrl, Rule::controlsOrPanel, false },
    { C::hidePanelsCommand, "Hide Panels", changeBack, juce::KeyPress::tabKey, 0, Rule::always, false },
    { C::aboutCommand, "About ", "", 0, 0, Rule::always, false }, // + the product name
    { C::productInfoCommand, "Zendriworks Info", "", 0, 0, Rule::always, false },
    { C::productTipsCommand, "Product Tips", "", 0, 0, Rule::controls, false },
    { C::secondProductTipsCommand, "Product Tips", "", 0, 0, Rule::controls, false },
    { C::productsPageCommand, "Zendriworks Products", "", 0, 0, Rule::always, false },
    { C::checkForUpdatesCommand, "Check for Updates", "", 0, 0, Rule::always, false },
    { C::revealPresetFolderCommand, "Reveal Preset Folder", "", 0, 0, Rule::always, false },
    { C::saveDefaultsCommand, "Define Current Settings as Defaults", "", 0, 0, Rule::controls, false },
    { C::resetDefaultsCommand, "Reset Default Settings", "", 0, 0, Rule::controls, false },
    { C::penGestureCommand, "Pen Gesture", "", 0, 0, Rule::noBlockedPicture, false },
};

// Searches from the top, so the first row with a given id wins. The returned pointer refers to the
// static table and stays valid for the life of the program; null means the id is not one of this
// component's commands.
const CommandEntry* findCommand (juce::CommandID id)
{
    for (const auto& entry : commandTable)
        if (entry.id == id)
            return &entry;

    return nullptr;
}

// A key as a menu names it: "Ctrl+Shift+S", "Ctrl+=", "Tab"; empty for no key.
juce::String getMenuKeyName (const juce::KeyPress& key)
{
    // A command without a key arrives here as a default-made KeyPress, because getFirst on an
    // empty array returns one. It is not valid, so the menu item gets an empty key name.
    if (! key.isValid())
        return {};

    const auto mods = key.getModifiers();
    juce::String name;
    // On Windows and Linux JUCE's commandModifier is the same flag as ctrlModifier, so the table's
    // ctrl rows are named here.
    if (mods.isCtrlDown())
        name << "Ctrl+";
    if (mods.isShiftDown())
        name << "Shift+";
    if (mods.isAltDown())
        name << "Alt+";

    const auto code = key.getKeyCode();
    // Printable characters name themselves: 's' with Ctrl and Shift gives "Ctrl+Shift+S". Space is
    // left out by the strict comparison, since it would show as a blank; it takes the path below
    // and becomes "Spacebar".
    if (code > ' ' && code < 0x7f)
        return name + juce::String::charToString ((juce::juce_wchar) code).toUpperCase();

    // The framework's own name of the key alone ("tab", "F5", "numpad +").
    const auto alone = juce::KeyPress (code).getTextDescription();
    // Only the first letter is raised, so "tab" becomes "Tab" while the rest of the framework's
    // name keeps its spelling.
    return name + alone.substring (0, 1).toUpperCase() + alone.substring (1);
}

// Adds command items, with a separator only between items that are actually shown,
// so leaving out undeclared commands never leaves a stray or doubled separator.
class MenuBuilder
{
public:
    // Keeps a reference only, so the command manager has to outlive the builder.
    explicit MenuBuilder (juce::ApplicationCommandManager& m) : manager (m) {}

    // Ids that no target has registered are skipped silently, so getMenuForIndex can list a
    // command without first checking that it exists. This relies on installCommands having run.
    void add (juce::CommandID id)
    {
        if (manager.getCommandForID (id) == nullptr)
            return;

        // A requested separator is drawn only when a further item follows it and the menu already
        // has one before it. In the File menu of a product without projects, the two requests
        // around the project block end up as a single line above Save Preset.
        if (separatorPending && menu.getNumItems() > 0)
            menu.addSeparator();

        // Cleared only once an item is really being added. A skipped command returns earlier,
        // which leaves the request waiting for the next item that does appear.
        separatorPending = false;
        menu.addCommandItem (&manager, id);

        // One short key name, as desktop menus show it, not the list of every key.
        juce::PopupMenu::Item* added = nullptr;
        // addCommandItem hands back no reference to the new item, so the iterator is walked to its
        // end, where the last item seen is the one just added.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            added = &it.getItem();
        if (added != nullptr)
            added->shortcutKeyDescription = getMenuKeyName (manager.getKeyMappings()->getKeyPressesAssignedToCommand (id).getFirst());
    }

    // Only notes the wish; add decides whether a line is drawn. Several calls in a row count as
    // one, and a call after the last item has no effect.
    void separator() { separatorPending = true; }

    juce::PopupMenu menu;

private:
    juce::ApplicationCommandManager& manager;
    bool separatorPending = false;
};
} // namespace

//==============================================================================
void GenericAppComponent::installCommands()
{
    // Registration asks this component for its ids through getAllCommands and for the details of
    // each through getCommandInfo, so both must already give sensible answers when this runs. The
    // default keys reach the key mappings in the same step.
    commandManager->registerAllCommandsForTarget (this);
    if (auto* app = juce::JUCEApplication::getInstance())
        commandManager->registerAllCommandsForTarget (app);

    // Taking the listener off before adding it leaves a single registration however often this
    // method runs, so one key press cannot trigger a command twice.
    removeKeyListener (commandManager->getKeyMappings());
    addKeyListener (commandManager->getKeyMappings());
}

// The order is tied to the case numbers in getMenuForIndex: File is 0, Edit 1, Window 2 and Help
// 3. A menu inserted here shifts the cases after it.
juce::StringArray GenericAppComponent::getMenuBarNames()
{
    return { "File", "Edit", "Window", "Help" };
}

// Builds the menu afresh on each call, so the product and mode checks are read again each time.
// The enabled state of an item is also fetched at that moment, when addCommandItem asks the
// command's target for its current info.
juce::PopupMenu GenericAppComponent::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    MenuBuilder m (*commandManager);

    switch (topLevelMenuIndex)
    {
        case 0:
            m.add (getPhotoCommand);
            m.add (savePhotoCommand);
            m.separator();
            if (supportsProjects())
            {
                m.add (openProjectCommand);
                m.add (saveProjectCommand);
            }
            if (offersNewProject())
                m.add (newProjectCommand);
            m.separator();
            m.add (savePresetCommand);
            m.separator();
            m.add (preferencesCommand);
            m.separator();
            // Quit has no row in the command table. JUCEApplication declares it by default, which
            // is why installCommands registers the application object as well.
            m.add (juce::StandardApplicationCommandIDs::quit);
            break;

        case 1:
            m.add (undoCommand);
            m.add (redoCommand);
            m.separator();
            m.add (juce::StandardApplicationCommandIDs::cut);
            m.add (juce::StandardApplicationCommandIDs::copy);
            m.add (juce::StandardApplicationCommandIDs::paste);
            if (isMultiLayerMode())
                m.add (selectAllCommand);
            m.add (juce::StandardApplicationCommandIDs::deselectAll);
            break;

        case 2:
            m.add (zoomInCommand);
            m.add (zoomOutCommand);
            m.add (fitInWindowCommand);
            m.add (actualSizeCommand);
            m.separator();
            m.add (hidePanelsCommand);
            break;

        case 3:
            m.add (aboutCommand);
            m.separator();
            if (isMultiLayerMode() || offersRevealPresetFolder())
            {
                m.add (revealPresetFolderCommand);
                m.separator();
            }
            // The two defaults commands share one condition and their own closing separator, so
            // both appear or neither does.
            if (canSaveLayersAsDefaults())
            {
                m.add (saveDefaultsCommand);
                m.add (resetDefaultsCommand);
                m.separator();
            }
            m.add (productInfoCommand);
            if (handlesInfoButtonItself())
                m.add (productTipsCommand);
            if (offersSecondProductTips())
                m.add (secondProductTipsCommand);
            m.add (productsPageCommand);
            break;

        default:
            break;
    }

    return m.menu;
}

// Commands that this component does not take are offered next to the nearest parent component that
// is a command target.
juce::ApplicationCommandTarget* GenericAppComponent::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

void GenericAppComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& entry : commandTable)
        commands.add (entry.id);
}

// Called at registration and again whenever the framework needs the current state, so the text and
// the active flag must come from the state at the time of the call. An id outside the table leaves
// result untouched.
void GenericAppComponent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const auto* entry = findCommand (commandID);
    if (entry == nullptr)
        return;

    juce::String text (entry->text), description (entry->description);

    if (commandID == aboutCommand)
        text << getProductName();

    // With a nonzero host mode the save command keeps its id and its key but is presented as
    // handing the photo back. Modes without a case of their own, such as 5, get the general host
    // wording.
    if (commandID == savePhotoCommand && hostMode != 0)
    {
        text = "Apply to Photo...";
        switch (hostMode)
        {
            case 3:
                description = "Save your changes and go back to Aperture.";
                break;
            case 4:
                description = "Save your changes and go back to Lightroom.";
                break;
            case 8:
                description = "Save your changes and go back to Photos.";
                break;
            default:
                description = "Save your changes and go back to Host.";
                break;
        }
    }

    // This has to come before setActive: setInfo overwrites all the flags, here with 0, and
    // setActive then changes only the disabled flag.
    result.setInfo (text, description, "General", 0);

    // The table's key is added ahead of the extra zoom keys below. MenuBuilder shows the first key
    // assigned to a command, so by default Zoom In reads "Ctrl+=" and not one of the plain keys.
    if (entry->key != 0)
        result.addDefaultKeypress (entry->key, juce::ModifierKeys (entry->modifiers));

    // The zoom buttons' tips name the plain keys: + (shifted or not, as keyboards
    // have it) and -, on the main keys and the number pad.
    if (commandID == zoomInCommand)
    {
        result.addDefaultKeypress ('+', {});
        result.addDefaultKeypress ('+', juce::ModifierKeys (shift));
        result.addDefaultKeypress (juce::KeyPress::numberPadAdd, {});
    }
    else if (commandID == zoomOutCommand)
    {
        result.addDefaultKeypress ('-', {});
        result.addDefaultKeypress (juce::KeyPress::numberPadSubtract, {});
        // The X peer hands the number pad's minus on as the soft hyphen (XK_hyphen),
        // where its plus becomes a plain '+'.
        result.addDefaultKeypress (numberPadMinusFromX, {});
    }

    bool active = true;
    // The switch has no default case, so a compiler can warn when a new Rule value is left out
    // here.
    switch (entry->rule)
    {
        case Rule::always:
            break;
        case Rule::controls:
            active = controlsEnabled;
            break;
        case Rule::controlsOrPanel:
            // An open panel session keeps the zoom commands working even though the main controls
            // are off.
            active = controlsEnabled || modalPanel != nullptr;
            break;
        case Rule::noBlockedPicture:
            // Active when there is no picture, whatever the controls do. Once a picture is
            // present, the command follows controlsEnabled.
            active = workingPicture == nullptr || controlsEnabled;
            break;
    }

    // Applied last, and it can only take the active state away, so a command already off by its
    // rule stays off.
    if (entry->notInHostMode && isHostMode (1))
        active = false;

    result.setActive (active);
}

// The return value says whether this target took the command, not whether anything changed:
// zooming without a document still returns true. An id outside the table returns false, so the
// framework can offer it to another target.
bool GenericAppComponent::perform (const InvocationInfo& info)
{
    // The menu's window has just gone. The server's report of what it uncovered is
    // read with the framework's last round trip and left in the queue until more
    // comes from the server, so a box opened now would sit beside the closed menu's
    // picture until the pointer moves: the window is drawn again without waiting.
    if (info.invocationMethod == InvocationInfo::fromMenu)
        if (auto* window = getTopLevelComponent())
            window->repaint();

    switch (info.commandID)
    {
        case getPhotoCommand:
            chooseAndOpenPicture();
            break;
        case openProjectCommand:
            chooseAndOpenProject();
            break;
        case savePresetCommand:
            showSavePresetDialog();
            break;
        case savePhotoCommand:
            saveImage();
            break;
        case saveProjectCommand:
            saveProject();
            break;
        case newProjectCommand:
            startNewProject (true);
            break;
        case preferencesCommand:
            showPreferencesDialog();
            break;
        case undoCommand:
            undo();
            break;
        case redoCommand:
            redo();
            break;
        case selectAllCommand:
            selectAll();
            break;
        case hidePanelsCommand:
            togglePanels();
            break;
        case aboutCommand:
            showAboutBox();
            break;
        case productInfoCommand:
            showProductInfo();
            break;
        case productTipsCommand:
            openInfoPage();
            break;
        case secondProductTipsCommand:
            openSecondProductTips (true);
            break;
        case productsPageCommand:
            openProductsPage();
            break;
        case revealPresetFolderCommand:
            revealPresetFolder();
            break;
        case saveDefaultsCommand:
            saveStartupLayerSettings();
            break;
        case resetDefaultsCommand:
            resetDefaultSettings();
            break;

        case zoomInCommand:
        case zoomOutCommand:
        case fitInWindowCommand:
        // The four view commands share a case block so that the document is checked for null once,
        // before the id is looked at again to choose the action.
        case actualSizeCommand:
            if (document == nullptr)
                break;
            if (info.commandID == zoomInCommand)
                document->zoomIn();
            else if (info.commandID == zoomOutCommand)
                document->zoomOut();
            else if (info.commandID == fitInWindowCommand)
                document->fitInWindow (false);
            else
                document->showActualSize();
            break;

        case penGestureCommand:
            // Without a layer manager or a selected layer there is nothing to receive the gesture,
            // and the command still counts as handled.
            if (layerManager != nullptr)
                if (auto* selected = layerManager->getSelectedLayer())
                    selected->penGesture();
            break;

        default:
            // The commands without an action are handled by doing nothing.
            return findCommand (info.commandID) != nullptr;
    }

    return true;
}

//==============================================================================
void GenericAppComponent::showPreferencesDialog()
{
    // The pointer stays set while the panel slides out and is cleared in removePreferencesPanel,
    // so a request made during the closing animation is ignored and does not create a second
    // panel.
    if (preferencesPanel != nullptr)
        return;

    // addAndMakeVisible does not take ownership of a component passed by pointer.
    // removePreferencesPanel deletes it.
    auto* panel = new SxPreferenceComponent();
    corvane::setComponentName (*panel, "preferenceDialog");
    preferencesPanel = panel;
    addAndMakeVisible (panel);

    // Placed once, centred above the top edge; free to move from then on.
    panel->setSize (450, 235);
    // In a parent 1000 wide the left edge is 500 - 225 = 275. The top at -236 and the height of
    // 235 put the bottom at -1, so the panel starts just out of sight.
    corvane::setBoundsFromExpression (*panel, "(parent.width / 2) - (width / 2), -236, left+450, top+235");
    panel->setPositioner (nullptr);

    const auto start = panel->getBounds();
    // The end position is -236 + 235 - 25 = -26, so after 300 ms the lower 209 of the 235 pixels
    // are showing and the top edge stays hidden above the window.
    panelAnimator.animateComponent (panel, start.withY (start.getY() + start.getHeight() - 25), 1.0f, 300, false, 0.5, 0.5, 10);

    // Its changes are the settings of the window it was opened over.
    enterModal (panel, 1);
    corvane::holdOpensWhileModal (*panel);
}

// Starts the slide out but does not delete the panel, which has to stay alive while the animator
// moves it. Calls during the opening or closing slide return at once, so the movement and the
// timer are not started twice.
void GenericAppComponent::closePreferencesPanel()
{
    auto* panel = preferencesPanel.getComponent();
    if (panel == nullptr || panelAnimator.isAnimating (panel))
        return;

    panel->setPositioner (nullptr);
    const auto bounds = panel->getBounds();
    // From its resting top of -26 the panel goes to -26 - 235 - 47 = -308, which puts its bottom
    // at -73, well above the edge.
    panelAnimator.animateComponent (panel, bounds.withY (bounds.getY() - bounds.getHeight() - 47), 1.0f, 300, false, 0.5, 0.5, 9);
    // The interval equals the length of the animation. Change the two together, or the timer will
    // fire before the slide ends or well after it.
    startTimer (preferencesClosedTimerId, 300);
}

void GenericAppComponent::removePreferencesPanel()
{
    // Takes ownership, so the panel is deleted when this method returns. If there is no panel, the
    // pointer is null and the method ends early.
    std::unique_ptr<juce::Component> panel (preferencesPanel.getComponent());
    preferencesPanel = nullptr;
    if (panel == nullptr)
        return;

    // The panel must still exist for these steps. The animation is stopped where it is, without a
    // jump to its end position, then the modal state is left, then the children are deleted, and
    // the panel itself goes last at the end of the scope.
    panelAnimator.cancelAnimation (panel.get(), false);
    exitModal (panel.get());
    panel->deleteAllChildren();
}

//==============================================================================
void GenericAppComponent::selectAll()
{
    // Does nothing without a displayed image or while the component is busy.
    if (document == nullptr || document->getDisplayedImage() == nullptr || busy)
        return;

    // Any modal component blocks the command, not just the preferences panel.
    if (juce::Component::getCurrentlyModalComponent() != nullptr)
        return;

    auto* tool = document->getActiveTool();
    if (tool == nullptr || ! tool->isToolActive())
        return;

    // The selection itself is left to the active tool, which receives the command as if Ctrl+A had
    // been typed. This also works when the command came from the menu and no key was pressed.
    tool->handleKeyPress (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
}

void GenericAppComponent::revealPresetFolder()
{
    corvane::platform::revealFolder (corvane::getEffectPresetsRoot());
}

void GenericAppComponent::resetDefaultSettings()
{
    if (settings == nullptr)
        return;

    // The stored value is removed instead of being replaced by a default, so a later read finds
    // none. Layers already in use are not touched.
    settings->removeValue (corvane::settings::startupLayerSettings.name);
    settings->save();
}

void GenericAppComponent::refreshExtraTextList()
{
    getExtraTextList();
}

//==============================================================================
Layer* GenericAppComponent::addLayerForEffect (Layer* effectLayer, bool notify)
{
    // The caller must go on with the returned layer, not the one it passed in. In multi-layer mode
    // the result is a new instance and effectLayer serves only as a prototype; otherwise it is
    // effectLayer itself. Null comes back when either the layer or the manager is absent.
    if (effectLayer == nullptr || layerManager == nullptr)
        return nullptr;

    auto* added = effectLayer;

    if (isMultiLayerMode())
    {
        added = createLayer (effectLayer);
        layerManager->appendLayer (added);
    }
    else
    {
        // The manager and the callback are attached before the layer is installed and selected, so
        // both links are in place by the time selection begins.
        effectLayer->setManager (layerManager.get());
        effectLayer->setLayerCallback (this);
        // The previous effect stays in the app list.
        layerManager->setEffectLayer (effectLayer, false);
        layerManager->selectLayer (effectLayer, true);
    }

    // Repeats what createLayer has done for a new instance, but matters in the single-layer
    // branch, where the same effect object is used again and may have been rendered before.
    added->setNeedsRender (true);
    layerManager->invalidateFrom (added, notify);
    return added;
}

// The result is a released raw pointer, so the caller must pass it to an owner. The methods here
// that call it check layerManager first, since this one attaches the manager without a test.
Layer* GenericAppComponent::createLayer (Layer* prototype)
{
    if (prototype == nullptr)
        return nullptr;

    auto layer = prototype->createInstance();
    layer->randomizeParameters();
    layer->setManager (layerManager.get());
    layer->setLayerCallback (this);
    // workingPicture may be empty at this point, in which case the layer is given a null image.
    layer->imageChanged (workingPicture.get(), false);
    layer->setNeedsRender (true);
    return layer.release();
}

// Rebuilds the controls for the newly selected layer. The old pages are released first, then the
// new layer builds its UI, its pages go into the tab strip and its tools are placed.
// willShowControls and controlsShown bracket that work, so anything added here belongs between
// them.
void GenericAppComponent::layerSelected (Layer* layer)
{
    if (layerManager == nullptr)
        return;

    // The controller lets go of the pages before their layers delete them.
    releaseLayerControls();

    if (layer == nullptr)
    {
        // With nothing selected the old controls are already gone, and only the tool tabs are left
        // to bring up to date.
        if (toolTabController != nullptr)
            toolTabController->refreshTools (true, true);
        return;
    }

    layer->willShowControls();

    const bool multiLayer = isMultiLayerMode();
    // For a type name of "Blur" the title is "ADJUST : Blur" in multi-layer mode and plain "Blur"
    // otherwise.
    if (effectTitleLabel != nullptr)
        effectTitleLabel->setText ((multiLayer ? "ADJUST : " : "") + layer->getTypeName(), juce::dontSendNotification);

    // Has to run before getTabPages is read below, so that the pages handed to the tab controller
    // belong to the UI just built.
    layer->createUI();

    if (mainTabController != nullptr)
    {
        // The controller stores a later page change back into the layer.
        mainTabController->layer = layer;
        for (auto* page : layer->getTabPages())
            mainTabController->addTab (page);

        // The strip is laid out once, after the last page is in, and before a tab is selected.
        mainTabController->layoutTabStrip();
        // The layer remembers its own tab index, so coming back to a layer reopens the tab it was
        // left on.
        mainTabController->selectTab (layer->getCurrentTabIndex(), false);
    }

    if (usesToolTabs())
        showEffectToolTabs (*layer);
    else
        placeLayerTools (*layer);

    if (! multiLayer && effectTitleLabel != nullptr)
        effectTitleLabel->setText (layer->getTypeName(), juce::dontSendNotification);

    layer->controlsShown();
}

// Reports the effects of the first app in their stored order. addLayerOfStyle takes an index into
// that same list, so the order in which items are added must be kept by whoever turns a choice
// back into an index.
void GenericAppComponent::updateLayerItems (const std::function<void (const juce::String&)>& addItem)
{
    // Calling an empty std::function throws, so a missing callback is turned away here.
    if (apps.empty() || addItem == nullptr)
        return;

    for (auto* each : apps.front().effects)
        addItem (each->getTypeName());
}

void GenericAppComponent::addLayerOfStyle (int index)
{
    // With five effects, indexes 0 to 4 are accepted; -1 and 5 return without doing anything.
    if (apps.empty() || layerManager == nullptr || ! juce::isPositiveAndBelow (index, (int) apps.front().effects.size()))
        return;

    // The stack owns the new layer; the layers panel, when there is one, adds its row.
    auto* layer = createLayer (apps.front().effects[(size_t) index]);
    // The row count is used as the insert position: with three rows the new one gets index 3,
    // which is the end.
    if (auto* panel = dynamic_cast<LayerController*> (layerController))
        panel->addLayerRow (layer, (int) panel->getRows().size());
    else
        layerManager->appendLayer (layer);
    // The change is reported only after the layer has been handed to the panel or the manager.
    layer->layerChanged (nullptr);

    // JUCE expects a component to be on screen when it asks for keyboard focus, hence the check.
    if (isShowing())
        grabKeyboardFocus();
}
