#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SxTool;

// Told when a tool is switched on or off.
class SxToolCallback
{
public:
    virtual void toolChanged (SxTool* /*tool*/) {}
    virtual void toolActivated (SxTool* /*tool*/, bool /*active*/) {}

protected:
    ~SxToolCallback() = default;
};

// A canvas tool as it shows in the tool row: an image button with an options panel
// ("toolUIComponent") that the row shows while the tool is current. The tools
// themselves add their canvas behaviour.
class SxTool : public juce::ImageButton
{
public:
    explicit SxTool (const juce::String& name);
    ~SxTool() override;

    // A hook the tools of this product leave empty.
    virtual void toolHook() {}

    virtual bool isToolActive() const { return active; }
    // Switches the tool and tells its receiver.
    virtual void setToolActive (bool shouldBeActive);

    // The options panel; owned by the tool, shown by the tool row.
    juce::Component* getOptionsPanel() const { return optionsPanel.get(); }

    SxToolCallback* toolCallback = nullptr;

protected:
    std::unique_ptr<juce::Component> optionsPanel;

private:
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxTool)
};
