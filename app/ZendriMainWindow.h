#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class GenericAppComponent;

namespace corvane
{
// The content size for a work area of the given width (all displays together):
// 0.3 of it, kept within 1024..1920; the height follows the unclamped width.
juce::Point<int> computeMainWindowContentSize (int workAreaWidth);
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

    // The first start's command line: a picture to open or a "-r" batch request.
    void handleCommandLine (const juce::String& commandLine);
    // A later start's command line, handed over by the running instance.
    void openFromCommandLine (const juce::String& commandLine);
    void openFileList (const std::vector<juce::String>& paths);

    GenericAppComponent* getMainComponent() const { return mainComponent; }

private:
    void storeWindowState();

    GenericAppComponent* mainComponent = nullptr;
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    bool windowStateReady = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZendriMainWindow)
};
