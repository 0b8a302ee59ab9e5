/*
 * Builds the main window around the application's main component, keeps its placement in the user
 * settings, and turns command lines into open or batch requests. The constructor creates the
 * component, sizes it, gives it to the window as content and only then restores the saved
 * placement. Moves and resizes write the placement back once that is finished. File and
 * command-line requests are passed to the main component, which does the opening.
 */
#include "ZendriMainWindow.h"

#include "app/CommandLine.h"
#include "app/GenericAppComponent.h"
#include "app/GenericApplication.h"
#include "framework_changes/SettingsFile.h"
#include "framework_changes/SxMainWindowLookAndFeel.h"
#include "platform/FileMoves.h"
#include "widgets/SxAlertComponent.h"

namespace corvane
{
juce::Point<int> computeMainWindowContentSize (int workAreaWidth)
{
    // A 1920 wide area gives w0 = 576, so the width is raised to 1024 and the height to 601. A
    // 7680 wide area gives 2304: the width is cut to 1920, while the height becomes 1497 from the
    // uncut value.
    const int w0 = (int) (workAreaWidth * 0.3);
    const int width = juce::jlimit (1024, 1920, w0);
    const int height = juce::jmax (601, (int) (w0 * 0.65));
    return { width, height };
}

void applyFirstStartCommandLine (GenericAppComponent& component, const juce::String& commandLine)
{
    if (commandLine.isEmpty())
        return;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto batch = parseBatchCommandLine (commandLine);

    if (batch.isBatch)
    {
        // A batch whose input is missing is dropped here, and the return below keeps its line from
        // being taken for a picture path.
        if (cwd.getChildFile (batch.inputPath).exists())
            component.recordBatchRequest (batch);

        return;
    }

    const auto file = cwd.getChildFile (cleanCommandLinePath (commandLine));

    if (file.exists())
        component.openFile (file, true);
}

void applySecondStartCommandLine (GenericAppComponent& component, const juce::String& commandLine)
{
    if (commandLine.isEmpty())
        return;

    const auto path = cleanCommandLinePath (commandLine);
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    // Endings are tested before existence, so a missing project still reaches openProject.
    for (const auto& ending : { juce::String (".zhp"), juce::String (".zrp"), "." + component.getProjectFileExtension() })
    {
        if (path.endsWithIgnoreCase (ending))
        {
            component.openProject (file);
            return;
        }
    }

    // Anything there but a folder is opened, which tells what it is.
    if (file.exists() && ! platform::isFolder (file))
        component.openFile (file, true);
}
} // namespace corvane

ZendriMainWindow::ZendriMainWindow()
    : DocumentWindow ("ZendriMainWindow", juce::Colour (0xffd3d3d3), DocumentWindow::allButtons, true)
{
    setResizable (true, false);
    setResizeLimits (1024, 660, 15000, 15000);
    setTitleBarHeight (22);
    // Native before sizing, so the content gets exactly the computed size.
    setUsingNativeTitleBar (true);

    auto* app = GenericApplication::getGenericInstance();
    jassert (app != nullptr);

    // The base constructor made the first peer before createNewPeer was ours. A batch's
    // hidden window needs no icon.
    if (! app->isBatchRun())
    {
        const auto icon = corvane::applicationIconImage();
        setIcon (icon);
        if (auto* peer = getPeer())
            peer->setIcon (icon);
    }

    // The application chooses the component's class through this call. Both pointers are plain
    // ones; the window takes ownership at setContentOwned.
    mainComponent = app->createMainComponent();
    app->mainComponent = mainComponent;

    mainComponent->initialiseSettings();
    mainComponent->buildUserInterface();
    mainComponent->setUpToolTips();

    // The bounds span all displays without their task bars, so two 1920 wide screens side by side
    // count as 3840.
    const auto workArea = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    const auto size = corvane::computeMainWindowContentSize (workArea.getWidth());
    // The size has to be set before setContentOwned, whose true argument fits the window around
    // the content.
    mainComponent->setSize (size.x, size.y);
    setContentOwned (mainComponent, true);
    centreWithSize (getWidth(), getHeight());

    // The main component is the menu bar's model and the commands' target; its key
    // presses reach the command shortcuts.
    mainComponent->installCommands();
    setMenuBar (mainComponent);

    lookAndFeel = std::make_unique<SxMainWindowLookAndFeel>();
    setLookAndFeel (lookAndFeel.get());

    if (auto* settings = mainComponent->getUserSettings())
    {
        // windowStateReady is still false here, so the moves and resizes made so far have not
        // overwritten the stored placement, and restoring it does not write it back. Without user
        // settings the flag stays false and no placement is ever saved.
        const auto state = corvane::settings::windowSavedState.read (*settings);

        if (state.isNotEmpty())
            restoreWindowStateFromString (state);

        corvane::settings::freshProject.write (*settings, true);
        windowStateReady = true;
    }

    if (! app->isBatchRun())
        setVisible (true);
}

ZendriMainWindow::~ZendriMainWindow()
{
    // Taking the window apart can resize it; with the flag cleared first, that does not save a
    // placement or reach the main component through storeWindowState.
    windowStateReady = false;
    // The main component is the menu bar's model, so the bar goes before clearContentComponent
    // deletes it.
    setMenuBar (nullptr);
    clearContentComponent();
    // The look and feel is a member, destroyed after this body but before the base class, which
    // must no longer refer to it by then.
    setLookAndFeel (nullptr);
}

// Runs on every move and resize and saves the settings each time, so the last placement does not
// depend on an orderly exit.
void ZendriMainWindow::storeWindowState()
{
    if (! windowStateReady || mainComponent == nullptr)
        return;

    if (auto* settings = mainComponent->getUserSettings())
    {
        corvane::settings::windowSavedState.write (*settings, getWindowStateAsString());
        settings->save();
    }
}

void ZendriMainWindow::moved()
{
    storeWindowState();
    DocumentWindow::moved();
}

void ZendriMainWindow::focusGained (FocusChangeType cause)
{
    // When the window system gives the window the focus back (after a dialog window
    // closed, say) the framework puts it on the window itself, where keys reach no
    // shortcut until a click.
    if (mainComponent != nullptr && mainComponent->getWantsKeyboardFocus() && mainComponent->isShowing())
        mainComponent->grabKeyboardFocus();
    else
        DocumentWindow::focusGained (cause);
}

void ZendriMainWindow::resized()
{
    storeWindowState();
    DocumentWindow::resized();
}

juce::ComponentPeer* ZendriMainWindow::createNewPeer (int styleFlags, void* nativeWindowToAttachTo)
{
    auto* peer = DocumentWindow::createNewPeer (styleFlags, nativeWindowToAttachTo);

    const auto* app = GenericApplication::getGenericInstance();
    // A missing application object counts as a normal run, so the peer still gets its icon.
    if (peer != nullptr && (app == nullptr || ! app->isBatchRun()))
        peer->setIcon (corvane::applicationIconImage());

    return peer;
}

void ZendriMainWindow::closeButtonPressed()
{
    // Only asks the application to quit; the window neither hides nor deletes itself here.
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

void ZendriMainWindow::handleCommandLine (const juce::String& commandLine)
{
    if (mainComponent != nullptr)
        corvane::applyFirstStartCommandLine (*mainComponent, commandLine);
}

void ZendriMainWindow::openFromCommandLine (const juce::String& commandLine)
{
    if (mainComponent != nullptr)
        corvane::applySecondStartCommandLine (*mainComponent, commandLine);
}

// Unlike the command-line entries, this hands the paths on as they come, without resolving them or
// checking that they exist.
void ZendriMainWindow::openFileList (const juce::StringArray& paths)
{
    if (mainComponent != nullptr)
        mainComponent->openFileList (paths);
}
