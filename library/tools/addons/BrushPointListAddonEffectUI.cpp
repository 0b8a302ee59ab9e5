/*
 * Gives the point-list brush an option page of its own and keeps its tools, rows and stored
 * settings in step with the shared brush values. createUI and buildPanel may come in either order,
 * since both go through createTools, which makes the tools once. Slider changes arrive here
 * directly while the reset button reports to the host layer; controlChanged then copies the shared
 * values into the tools before refreshing the page. loadSettings has to run before buildPanel for
 * the stored tool to be the one selected.
 */
#include "library/tools/addons/BrushPointListAddonEffectUI.h"

#include "effects/Layer.h"
#include "framework_changes/RelativeLayout.h"
#include "image/SxPropertySet.h"
#include "image/SxStroke.h"
#include "library/panels/SxLabelSliderPro.h"
#include "library/tools/addons/BrushToolPanels.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLayoutComponent.h"

#include <cmath>

namespace
{
// A stored value within its slider's range; a damaged one reads as the default.
float readClamped (const SxPropertySet& set, const char* key, float defaultValue, float minimum, float maximum)
{
    const float value = corvane::readStoredFloat (set, key, defaultValue);
    // The finite test comes first because clamping cannot repair a NaN. For the size, 900 reads as
    // 250 and 2 as 5, but NaN or infinity gives the default 120.
    return std::isfinite (value) ? juce::jlimit (minimum, maximum, value) : defaultValue;
}
} // namespace

BrushPointListAddonEffectUI::BrushPointListAddonEffectUI (Layer* hostLayer, bool isFilled) : BrushPointListAddon (hostLayer, isFilled)
{
}

// Defined here, not in the header, because resetButton's unique_ptr needs the full SxImageButton
// type to delete it, and the header only declares that class.
BrushPointListAddonEffectUI::~BrushPointListAddonEffectUI() = default;

//==============================================================================
void BrushPointListAddonEffectUI::createTools (Layer*)
{
    // Both tools are made together and releaseUI clears both, so testing one is enough.
    if (brushOnTool != nullptr)
        return;

    const auto makeTool = [this] (const juce::String& name, const char* image, bool erase, const juce::String& bounds, const juce::String& tooltip)
    {
        const auto normal = corvane::getInterfaceImage (image);
        // The pressed picture is found by name: "icon_Mtab_brush_orig" becomes
        // "icon_Mtab_brush_orig_active".
        auto* tool = new SxBrushLineTool (name, normal, normal, corvane::getInterfaceImage ((juce::String (image) + "_active").toRawUTF8()), erase);
        corvane::setBoundsFromExpression (*tool, bounds);
        tool->setTooltip (tooltip);
        tool->setBrushSoftness (0.2f);
        tool->lineCallback = this;
        // lineCallback delivers the strokes, secondCallback the activation that toolActivated
        // handles.
        tool->secondCallback = this;
        tool->hideMaskOverlay = true;
        return tool;
    };

    brushOnTool = makeTool ("brushOnTool", "icon_Mtab_brush_orig", false, "0, 0, left + 50, top + 27", corvane::brush_panels::brushOnTooltip);
    brushOffTool = makeTool ("brushOffTool", "icon_Mtab_brush_restore", true, "48, 0, left + 50, top + 27", corvane::brush_panels::brushOffTooltip);
}

void BrushPointListAddonEffectUI::createUI (Layer* layer)
{
    if (uiSuppressed || layer == nullptr)
        return;

    // Replaces the base version without calling it, so the base's two size sliders are not made
    // here.
    createTools (layer);
    for (auto* tool : { brushOnTool, brushOffTool })
    {
        layer->addTool (tool);
        tool->setBrushSize (sharedBrushSize);
        tool->updateCursor();
    }
}

void BrushPointListAddonEffectUI::buildPanel (SxLayoutComponent* panel)
{
    auto* layer = getHost();
    if (panel == nullptr || layer == nullptr)
        return;

    createTools (layer);
    // While this is false toolActivated ignores activations, so building the page cannot change
    // selectedTool or notify the layer.
    panelReady = false;

    // On a rebuild this deletes the previous button, which removes itself from its old parent.
    resetButton = std::make_unique<SxImageButton> ("resetToolButton");
    auto* reset = resetButton.get();
    reset->setImages (false, true, true, corvane::getInterfaceImage ("icon_Mtab_reset"), 1.0f, juce::Colours::transparentBlack, corvane::getInterfaceImage ("icon_Mtab_reset"), 1.0f, juce::Colours::transparentBlack, corvane::getInterfaceImage ("icon_Mtab_reset_active"), 1.0f, juce::Colours::transparentBlack);
    reset->addListener (layer);
    reset->setTooltip ("Reset all paint strokes");

    corvane::brush_panels::addToolStrip (*panel, "tool_divider_3", { { brushOnTool, "62, 3, left + 24, top + 24" }, { brushOffTool, "114, 3, left + 24, top + 24" }, { reset, "167, 3, left + 24, top + 24" } });

    const auto rows = corvane::brush_panels::addBrushRows (*panel, "02", sharedBrushSize, sharedBrushOpacity, *this, "Increase the size of the brush strokes");
    sizeSlider = rows.size;
    opacitySlider = rows.opacity;

    for (auto* tool : { brushOnTool, brushOffTool })
    {
        tool->setBrushSize (sharedBrushSize);
        tool->updateCursor();
    }

    // A stored value other than 0 selects the brush-off tool. panelReady is set afterwards, so an
    // activation caused by this call is not reported back.
    layer->setCurrentTool (selectedTool == 0 ? brushOnTool : brushOffTool);
    panelReady = true;
}

//==============================================================================
void BrushPointListAddonEffectUI::applySharedBrush()
{
    for (auto* tool : { brushOnTool, brushOffTool })
    {
        if (tool == nullptr)
            continue;
        tool->setBrushSize (sharedBrushSize);
        tool->setBrushOpacity (sharedBrushOpacity);
        tool->updateCursor();
    }
}

void BrushPointListAddonEffectUI::controlChanged (juce::Component* source)
{
    // Runs for each source, null included, so the tools have the shared size and opacity before
    // the page is refreshed.
    applySharedBrush();

    if (source != nullptr && source->getName() == "resetToolButton")
    {
        // Clears the finished strokes but leaves filled as it is; the points the tools hold
        // themselves are cleared separately below.
        setStrokes ({});
        for (auto* tool : { brushOnTool, brushOffTool })
            if (tool != nullptr)
                tool->clearStrokePoints();
    }

    updateUI();
}

void BrushPointListAddonEffectUI::toolActivated (SxTool* tool, bool active)
{
    if (! active || ! panelReady || tool == nullptr)
        return;

    // The names must match those given in createTools. Another tool leaves selectedTool alone, yet
    // the layer is still told.
    if (tool->getName() == "brushOnTool")
        selectedTool = 0;
    else if (tool->getName() == "brushOffTool")
        selectedTool = 1;

    if (auto* layer = getHost())
        layer->controlChanged (tool);
}

bool BrushPointListAddonEffectUI::keyPressed (const juce::KeyPress& key)
{
    if (corvane::brush_panels::isKey (key, 'O') || corvane::brush_panels::isKey (key, 'B'))
    {
        corvane::brush_panels::activateUnlessActive (*getHost(), brushOnTool);
        // Reports false although the tool was switched; in this method, true means that the size
        // changed.
        return false;
    }

    if (corvane::brush_panels::isKey (key, 'E'))
    {
        corvane::brush_panels::activateUnlessActive (*getHost(), brushOffTool);
        return false;
    }

    const bool smaller = corvane::brush_panels::isKey (key, '[');
    if (! smaller && ! corvane::brush_panels::isKey (key, ']'))
        return false;

    // An exact comparison works because the stepping below lands exactly on the limits.
    if (sharedBrushSize == (smaller ? minimumSize : maximumSize))
        return false;

    // From 240, ']' gives 250 rather than 265; from 20, '[' gives 5 rather than -5.
    sharedBrushSize = smaller ? std::max (minimumSize, sharedBrushSize - sizeStep) : std::min (maximumSize, sharedBrushSize + sizeStep);
    for (auto* tool : { brushOnTool, brushOffTool })
        if (tool != nullptr)
            tool->setBrushSize (sharedBrushSize);

    updateUI();
    return true;
}

//==============================================================================
void BrushPointListAddonEffectUI::loadSettings (const SxPropertySet& set, const LayerSettingsOptions&)
{
    // Size and opacity are static, so loading one add-on's settings changes them for the other
    // point-list add-ons too. selectedTool belongs to this object.
    sharedBrushSize = readClamped (set, "HandTintBrushBrushSize", 120.0f, minimumSize, maximumSize);
    sharedBrushOpacity = readClamped (set, "HandTintBrushBrushOpacity", 1.0f, 0.0f, 1.0f);
    selectedTool = set.getIntValue ("HandTintBrushSelectedTool", 0);
}

void BrushPointListAddonEffectUI::saveSettings (SxPropertySet& set, const LayerSettingsOptions&)
{
    // The keys must stay the same as in loadSettings, or stored values fall back to the defaults.
    set.setFloat ("HandTintBrushBrushSize", sharedBrushSize);
    set.setFloat ("HandTintBrushBrushOpacity", sharedBrushOpacity);
    set.setInt ("HandTintBrushSelectedTool", selectedTool);
}
