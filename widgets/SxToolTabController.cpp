/*
 * Lays out a row of tool buttons borrowed from the host and the selected layer, and shows the
 * current tool's options panel beside them. refreshTools rebuilds the row and settles on a current
 * tool; toolActivated swaps the panel as tools switch on or off. Tools and panels are only
 * attached here, while the divider, options holder and blocker are owned, so panels leave the
 * holder before it is deleted.
 */
#include "SxToolTabController.h"

#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"
#include "widgets/ToolkitHost.h"

#include <algorithm>

using corvane::setBoundsFromExpression;

namespace
{
bool offers (const std::vector<SxTool*>& tools, SxTool* tool)
{
    return tool != nullptr && std::find (tools.begin(), tools.end(), tool) != tools.end();
}
} // namespace

SxToolTabController::SxToolTabController (LayerManager* manager) : SxComponent ({}), layerManager (manager) {}

SxToolTabController::~SxToolTabController()
{
    // The tools and their panels belong to their owners.
    clearOptionsHolder();
    removeAllChildren();
    delete optionsHolder;
    delete divider;
    delete blocker;
}

void SxToolTabController::clearOptionsHolder()
{
    if (optionsHolder != nullptr)
        optionsHolder->removeAllChildren();
}

void SxToolTabController::placeTool (SxTool* tool, int x)
{
    addAndMakeVisible (tool);
    tool->toolCallback = this;
    setBoundsFromExpression (*tool, juce::String::formatted ("%d, 3, left + 24, top + 24", x));
}

void SxToolTabController::refreshTools (bool includeLayerTools, bool showOptions)
{
    removeAllChildren();

    auto* host = corvane::getToolkitHost();
    const auto mainTools = host != nullptr ? host->getTools() : std::vector<SxTool*>();
    auto* selected = layerManager != nullptr ? layerManager->getSelectedLayer() : nullptr;
    const auto selectedLayers = layerManager != nullptr ? layerManager->getSelectedLayers() : std::vector<Layer*>();
    // Layer tools count only with exactly one layer selected; with two selected, layerTools stays
    // empty and the row offers the main tools alone.
    const bool single = selectedLayers.size() == 1 && selected != nullptr;
    const auto layerTools = single ? selected->getTools() : std::vector<SxTool*>();

    // removeAllChildren took the blocker out too. It goes back before the early return below, or a
    // disabled row without tools would be left uncovered.
    if (blocker != nullptr)
        addAndMakeVisible (blocker);

    if (mainTools.empty() && ! (single && selected->hasTools()))
        return;

    if (! offers (mainTools, currentTool) && ! offers (layerTools, currentTool))
        currentTool = nullptr;

    // A tool that is still offered and active keeps its place; otherwise the layer's own current
    // tool takes over.
    if (single && selected->getCurrentTool() != nullptr)
        if (currentTool == nullptr || ! currentTool->isToolActive())
            currentTool = selected->getCurrentTool();

    if (currentTool == nullptr)
    {
        currentTool = host != nullptr ? host->getPanTool() : nullptr;

        if (currentTool == nullptr && selectedLayers.size() == 1 && selectedLayers.front() != nullptr)
        {
            const auto tools = selectedLayers.front()->getTools();
            currentTool = tools.empty() ? nullptr : tools.front();
        }
    }

    // With two main tools and one layer tool the buttons sit at 0, 39 and 78; x ends at 117, the
    // divider goes to 120 and the options holder to 140.
    int x = 0;

    for (auto* tool : mainTools)
    {
        placeTool (tool, x);
        x += toolStep;
    }

    if (includeLayerTools && single)
    {
        for (auto* tool : layerTools)
        {
            placeTool (tool, x);
            x += toolStep;
        }
    }

    x += 3;

    // One divider: the last refresh's goes.
    delete divider;
    divider = new SxImageComponent ({});
    divider->setImage (corvane::getInterfaceImageOrStandIn ("icon_vert_divider", 4, 54, juce::Colour (0xff5a5a5a)), juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (divider);
    setBoundsFromExpression (*divider, juce::String::formatted ("%d, 3, left + 2, top + 23", x));

    // The tools keep their options panels; only the holder goes.
    clearOptionsHolder();
    delete optionsHolder;
    optionsHolder = new SxComponent ("toolInsideUIComponent");
    setBoundsFromExpression (*optionsHolder, juce::String::formatted ("%d, 0, left + parent.width, top + 24 + 3", x + 20));
    addChildComponent (optionsHolder);
    optionsHolder->setVisible (showOptions);

    // The tools were added after the blocker, so it must be raised again to cover them.
    if (blocker != nullptr)
        blocker->toFront (false);

    if (currentTool != nullptr)
    {
        // activateTool runs host code that may reach back into this row or delete it. Row, holder
        // and tool are therefore checked again afterwards, the row first because the other two are
        // its members.
        const juce::Component::SafePointer<juce::Component> self (this);

        if (host != nullptr)
            host->activateTool (currentTool);

        if (self != nullptr && optionsHolder != nullptr && currentTool != nullptr)
            if (auto* panel = currentTool->getOptionsPanel())
                optionsHolder->addAndMakeVisible (panel);
    }
}

void SxToolTabController::toolActivated (SxTool* tool, bool active)
{
    clearOptionsHolder();

    if (! active || tool == nullptr)
        return;

    auto* host = corvane::getToolkitHost();

    // Only the host's own tools are stored as currentTool; a layer's tool just gets its panel
    // shown.
    if (host != nullptr && offers (host->getTools(), tool))
        currentTool = tool;

    if (optionsHolder != nullptr)
        if (auto* panel = tool->getOptionsPanel())
            optionsHolder->addAndMakeVisible (panel);
}

void SxToolTabController::enablementChanged()
{
    // Deleting first keeps repeated disabling from stacking blockers, and the null tells
    // refreshTools that there is none.
    delete blocker;
    blocker = nullptr;

    if (! isEnabled())
    {
        blocker = new SxComponent ("blockingComponent");
        addAndMakeVisible (blocker);
        blocker->toFront (false);
        setBoundsFromExpression (*blocker, "0, 0, left + parent.width, top + parent.height");
    }

    SxComponent::enablementChanged();
}
