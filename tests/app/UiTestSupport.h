#pragma once

#include "AppTestSupport.h"

#include "framework_changes/SettingsFile.h"
#include "presets/PresetManager.h"
#include "widgets/SxNamingDialog.h"

#include <functional>
#include <set>

namespace corvane::test
{
// An effect that brings a tool panel for the strip under the top bar; the strip
// takes the panel over.
class ToolPanelLayer : public InvertLayer
{
public:
    juce::String getTypeName() const override { return "With Tools"; }
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<ToolPanelLayer>(); }

    juce::Component* createTools() override
    {
        auto* panel = new juce::Component ("toolPanel");
        panel->setSize (370, 28);
        return panel;
    }
};

// The test component with its keys held by the test instead of the keyboard.
class UiComponent : public TestAppComponent
{
public:
    bool isKeyCurrentlyDown (int keyCode) const override { return heldKeys.count (keyCode) > 0; }

    // Presses or releases a key and reports the change as the framework does.
    bool setKey (int keyCode, bool down)
    {
        if (down)
            heldKeys.insert (keyCode);
        else
            heldKeys.erase (keyCode);
        return keyStateChanged (down);
    }

    std::set<int> heldKeys;

    SxTabSegmentController* getTabRow() const noexcept { return tabSegmentController; }
    SxNamingDialog* getNamingDialog() const noexcept { return namingDialog.getComponent(); }
};

// The first component of the type under parent, at any depth, that matches.
template <typename T>
T* findDescendant (juce::Component& parent, const std::function<bool (T&)>& matches = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<T*> (child); typed != nullptr && (! matches || matches (*typed)))
            return typed;
        if (auto* found = findDescendant<T> (*child, matches))
            return found;
    }
    return nullptr;
}

// The main component with its whole user interface in a 1024 x 601 window, as the
// main window builds it. Tests give it a home folder of their own first.
struct UiWindow
{
    UiWindow()
        : window ("test", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        component.initialiseSettings();
        component.buildUserInterface();
        component.setUpToolTips();
        component.setSize (1024, 601);
        window.setContentNonOwned (&component, true);
        window.setVisible (true);
    }

    ~UiWindow()
    {
        component.shutdown();
        window.clearContentComponent();
    }

    juce::Component& child (const juce::String& id)
    {
        auto* found = component.findChildWithID (id);
        jassert (found != nullptr);
        return *found;
    }

    bool waitForRenders()
    {
        return runMessageLoopUntil ([this]
                                    { return ! component.isRendering(); },
                                    hangGuardMs,
                                    "the render to end");
    }

    // The start-up continuation and the slide timers, run at once.
    void completeStartUp()
    {
        component.timerCallback (GenericAppComponent::initialisationTimerId);
        finishSlides();
    }

    // The timers that end the two panels' slides, run now instead of after the slide.
    void finishSlides()
    {
        for (int id : { (int) GenericAppComponent::effectPanelClosedTimerId, (int) GenericAppComponent::effectPanelOpenedTimerId })
            if (component.isTimerRunning (id))
                component.timerCallback (id);

        auto& presets = presetPanel();
        for (int id : { (int) PresetManager::slidDownTimerId, (int) PresetManager::slidUpTimerId })
        {
            if (presets.isTimerRunning (id))
            {
                presets.getSlideAnimator().cancelAllAnimations (true);
                presets.timerCallback (id);
            }
        }
    }

    PresetManager& presetPanel() { return dynamic_cast<PresetManager&> (child ("presetControlComponent")); }
    bool effectPanelOpen() { return child ("effectControlComponent").getX() < component.getWidth(); }
    bool presetPanelOpen() { return child ("presetControlComponent").getY() < component.getHeight(); }

    bool openPicture (const TempFolder& folder)
    {
        return component.openFile (writePicture (folder.file ("in.png"), 64, 48), false) && waitForRenders();
    }

    juce::DocumentWindow window;
    UiComponent component;
};

// Acts on the next modal component of type T as soon as a modal loop (a native message
// box, a file dialog) shows it; the action must close it. Without one within the hang
// guard, whatever is modal is closed, so a broken test cannot hang in the loop.
template <typename T>
class ModalDriver : private juce::Timer
{
public:
    explicit ModalDriver (std::function<void (T&)> toRun)
        : action (std::move (toRun)), deadline (juce::Time::getMillisecondCounter() + (juce::uint32) hangGuardMs)
    {
        startTimer (5);
    }

    ~ModalDriver() override { stopTimer(); }

    bool acted() const noexcept { return done; }

private:
    void timerCallback() override
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        if (auto* typed = dynamic_cast<T*> (modal))
        {
            stopTimer();
            done = true;
            action (*typed);
        }
        else if (juce::Time::getMillisecondCounter() > deadline)
        {
            stopTimer();
            if (modal != nullptr)
                modal->exitModalState (0);
        }
    }

    std::function<void (T&)> action;
    const juce::uint32 deadline;
    bool done = false;
};

} // namespace corvane::test
