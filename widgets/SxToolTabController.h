#pragma once

#include "effects/SxTool.h"
#include "widgets/SxComponent.h"

class LayerManager;
class SxImageComponent;

// The row of canvas-tool buttons: the main component's tools, then the selected
// layer's, a divider, and the options panel of the current tool. While the row is
// disabled a blocking component covers it.
class SxToolTabController : public SxComponent,
                            public SxToolCallback,
                            public SxControlChangedCallback,
                            public SxMainTabControllerCallback
{
public:
    explicit SxToolTabController (LayerManager* layerManager);
    ~SxToolTabController() override;

    // Used only by a product switch that is off here.
    virtual void toolTabHook (int) {}
    virtual void refreshTools (bool includeLayerTools, bool showOptions);

    void toolActivated (SxTool* tool, bool active) override;

    static constexpr int toolStep = 39;

    std::vector<void*> unused;
    int unusedValue = 0;
    SxComponent* blocker = nullptr;
    SxComponent* optionsHolder = nullptr;
    LayerManager* layerManager;
    // Tools belong to their layers, which may delete them between refreshes.
    juce::Component::SafePointer<SxTool> currentTool;
    SxImageComponent* divider = nullptr;

protected:
    // The main component disables the row around modal dialogs.
    void enablementChanged() override;

private:
    void placeTool (SxTool* tool, int x);
    void clearOptionsHolder();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxToolTabController)
};
