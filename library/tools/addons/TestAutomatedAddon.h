#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class Layer;

// Exercises the main window unattended: every tick takes one interface action
// (presets, randomising, crop, a slider, undo, redo, saving) through the buttons,
// commands and callbacks a user reaches, shows what it did in one label and the
// running count in another. The host owns the labels and calls tick from a timer.
// Message thread only.
class TestAutomatedAddon
{
public:
    TestAutomatedAddon();
    virtual ~TestAutomatedAddon();

    // The fixed round of action ids, then those of extraActions.
    virtual void buildActionList (std::vector<int>& list);
    // Empty here; a derived tester adds its own ids.
    virtual void extraActions (std::vector<int>& list);
    virtual void takeAction (int id);
    virtual void performAction (int id);
    // Half the time the save button, else a slider of the selected layer.
    virtual void performAlternateAction();

    // One step: nothing while a render runs or while paused; then a wait tick, the
    // pending crop's apply, or the next action.
    void tick();

    // The main component's commands.
    static constexpr int savePictureCommand = 0x2001;
    static constexpr int undoCommand = 0x2002;
    static constexpr int redoCommand = 0x2003;

    bool paused = false;
    bool cropPending = false;
    int waitTicks = 0;
    bool alternateMode = false;
    juce::Label* countLabel = nullptr;
    int actionCount = 0;
    juce::Label* actionLabel = nullptr;
    std::vector<int> actionQueue;

private:
    void showAction (const juce::String& text);
    void clickButton (const juce::String& name);
    void perform (int commandId);
    void clickPreset();
    // A random slider of the layer's first control page gets a random value.
    void moveSlider (bool effectLayerFallback);
    void applyCrop();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestAutomatedAddon)
};
