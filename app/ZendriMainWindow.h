#pragma once

#include "framework_changes/PointerCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class GenericAppComponent;

namespace corvane
{
// The content size for a work area of the given width (all displays together):
// 0.3 of it, kept within 1024..1920; the height follows the unclamped width.
juce::Point<int> computeMainWindowContentSize (int workAreaWidth);

// What a command line asks of the main component: the first start records a batch
// request or opens an existing picture; a later start's line opens a project by its
// ending (even when missing: opening reports that) or an existing file.
void applyFirstStartCommandLine (GenericAppComponent&, const juce::String& commandLine);
void applySecondStartCommandLine (GenericAppComponent&, const juce::String& commandLine);
} // namespace corvane

// The program's only top-level window; its content is the main component.
class ZendriMainWindow : public juce::DocumentWindow
{
public:
    ZendriMainWindow();
    ~ZendriMainWindow() override;

    void moved() override;
    void resized() override;
    void closeButtonPressed() override;
    // The window hands the keyboard focus on to the main component, where the key
    // presses reach the command shortcuts.
    void focusGained (FocusChangeType cause) override;

    // The first start's command line: a picture to open or a "-r" batch request.
    void handleCommandLine (const juce::String& commandLine);
    // A later start's command line, handed over by the running instance.
    void openFromCommandLine (const juce::String& commandLine);
    void openFileList (const juce::StringArray& paths);

    GenericAppComponent* getMainComponent() const { return mainComponent; }

protected:
    // Every peer the window gets (the title-bar choice and full screen make new ones)
    // carries the application icon.
    juce::ComponentPeer* createNewPeer (int styleFlags, void* nativeWindowToAttachTo) override;

private:
    void storeWindowState();

    GenericAppComponent* mainComponent = nullptr;
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    bool windowStateReady = false;
    // The pointer's first report in the new window may be from before it was placed.
    corvane::PointerPositionCheck pointerCheck { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZendriMainWindow)
};
