#pragma once

#include "library/tools/addons/BrushPointListAddon.h"
#include "library/tools/addons/BrushToolPanels.h"

class SxLabelSliderPro;
class SxLayoutComponent;
class SxImageButton;
class SxProBrushSizeSlider;

// The point-list brush add-on with a panel of its own on the host effect's option page:
// a "Brushes" row with the two tools and a reset button, and the size and opacity rows,
// both bound to the shared brush values. The keys O, B and E pick a tool, '[' and ']'
// step the size by 25 (also during a stroke). Message thread, like the base.
class BrushPointListAddonEffectUI : public BrushPointListAddon,
                                    public juce::Slider::Listener,
                                    public juce::Button::Listener,
                                    public SxToolCallback
{
public:
    BrushPointListAddonEffectUI (Layer* host, bool filled);
    ~BrushPointListAddonEffectUI() override;

    bool keyPressed (const juce::KeyPress& key) override;
    // Makes the tools, fills the panel and activates the saved tool.
    virtual void buildPanel (SxLayoutComponent* panel);

    // AddonCallback
    void controlChanged (juce::Component* source) override;
    // Makes the two tools once, without joining them to the layer.
    virtual void createTools (Layer* host);
    void createUI (Layer* host) override;
    void loadSettings (const SxPropertySet&, const LayerSettingsOptions&) override;
    void saveSettings (SxPropertySet&, const LayerSettingsOptions&) override;

    // juce::Slider::Listener, juce::Button::Listener
    void sliderValueChanged (juce::Slider* slider) override { controlChanged (slider); }
    void buttonClicked (juce::Button* button) override { controlChanged (button); }

    // SxToolCallback
    void toolActivated (SxTool* tool, bool active) override;

    static constexpr float minimumSize = corvane::brush_panels::minimumBrushSize, maximumSize = corvane::brush_panels::maximumBrushSize, sizeStep = 25.0f;

    // 0 the brush-on tool, 1 the brush-off tool.
    int selectedTool = 0;
    SxProBrushSizeSlider* sizeSlider = nullptr;
    SxLabelSliderPro* opacitySlider = nullptr;
    bool panelReady = false;
    // Sits in the panel's tool strip, which deletes only its own children.
    std::unique_ptr<SxImageButton> resetButton;

private:
    void applySharedBrush();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrushPointListAddonEffectUI)
};
