/*
 * Records brush strokes as point lists, holds the brush values shared by tools, sliders and colour
 * picker, and stamps the strokes into a mask. Points arrive in drawStrokeSegment, strokeCompleted
 * moves the finished stroke to strokes, and drawStrokes stamps copies chosen by mode. The host's
 * field lock guards the stroke data. Controls report to the layer, and controlChanged passes the
 * shared values on to the tools. createUI and buildBrushesPanel share the tools made by
 * createTools, which releaseUI deletes. The page's controls point into this object, so a page is
 * detached before it is rebuilt or this object goes.
 */
#include "library/tools/addons/HandTintBrushPointListAddon.h"

#include "effects/BrushDabs.h"
#include "effects/Layer.h"
#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"
#include "image/SxBrush.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxPixelRect.h"
#include "image/SxPropertySet.h"
#include "library/filters/geometry/PointLists.h"
#include "library/panels/SxColorPickerWithHistory.h"
#include "library/panels/SxLabelSliderPro.h"
#include "library/panels/SxTabController.h"
#include "library/tools/addons/BrushToolPanels.h"
#include "library/tools/painting/PaintingSupport.h"
#include "widgets/ColorHistoryAddon.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/SxLayoutComponent.h"
#include "widgets/SxSlider.h"
#include "widgets/ToolkitHost.h"

#include <cmath>
#include <map>

namespace
{
void setResetImages (juce::ImageButton& button)
{
    const auto normal = corvane::getInterfaceImage ("icon_Mtab_reset");
    button.setImages (false, true, true, normal, 1.0f, juce::Colours::transparentBlack, normal, 1.0f, juce::Colours::transparentBlack, corvane::getInterfaceImage ("icon_Mtab_reset_active"), 1.0f, juce::Colours::transparentBlack);
}

// The main component keeps the colour history; none while no main component runs.
ColorHistoryAddon* mainColorHistory() { return dynamic_cast<ColorHistoryAddon*> (corvane::getMainComponent()); }

bool usesToolTabs()
{
    auto* main = corvane::getToolkitHost();
    return main != nullptr && main->usesToolTabs();
}

// A stored float, truncated toward zero to its low byte; damaged text reads the default.
int storedByte (const SxPropertySet& set, const char* key, float defaultValue)
{
    const float v = corvane::readStoredFloat (set, key, defaultValue);
    // 300.7 is cut to 300 and gives 44 in its low byte, and -1 gives 255. The bound of 2.0e9 keeps
    // the value within the range of int, so the conversion is defined.
    return (int) (std::isfinite (v) && std::abs (v) < 2.0e9f ? (juce::int64) v : (juce::int64) defaultValue) & 0xff;
}
} // namespace

HandTintBrushPointListAddon::HandTintBrushPointListAddon (Layer* hostLayer, bool isFilled) : AddonCallback (hostLayer), filled (isFilled)
{
    int red = 255, green = 128, blue = 128, alpha = 255;
    // These are the keys writeColourToSettings writes, so a new add-on starts with the colour used
    // last. Without settings the four values above stand.
    if (auto* settings = corvane::getUserSettings())
    {
        red = settings->getIntValue ("BrushAddonColor.red", 255);
        green = settings->getIntValue ("BrushAddonColor.green", 128);
        blue = settings->getIntValue ("BrushAddonColor.blue", 128);
        alpha = settings->getIntValue ("BrushAddonColor.alpha", 255);
    }
    // Alpha is the constructor's first argument, ahead of red, green and blue.
    brushColour = SxRgbaPixel ((std::uint8_t) alpha, (std::uint8_t) red, (std::uint8_t) green, (std::uint8_t) blue);
}

HandTintBrushPointListAddon::~HandTintBrushPointListAddon()
{
    // The page and the colour history can outlive this object, so their listener links are let go
    // before the members are destroyed.
    forgetColorHistory();
    detachFromPage();
    const auto lock = lockStrokes();
    cachedResult.reset();
}

void HandTintBrushPointListAddon::forgetColorHistory()
{
    // Only while the listener is still this add-on's row: another page's row may have
    // taken the history since.
    auto* history = mainColorHistory();
    if (history != nullptr && pageHistoryListener != nullptr && history->listener == pageHistoryListener)
        history->setListener (nullptr);
}

void HandTintBrushPointListAddon::detachFromPage()
{
    for (auto& row : pageRows)
    {
        // A row whose component is gone gives null, fails both casts and is skipped.
        if (auto* picker = dynamic_cast<SxLabelColorPickerWithColorHistory*> (row.getComponent()))
        {
            // The picker works directly on brushColour's bytes, so its colour pointer has to go
            // along with its listener.
            picker->listener = nullptr;
            picker->setColorPointer (nullptr);
        }
        else if (auto* slider = dynamic_cast<SxLabelSliderPro*> (row.getComponent()))
        {
            slider->addListener (nullptr);
        }
    }
    pageRows.clear();
}

std::unique_lock<std::mutex> HandTintBrushPointListAddon::lockStrokes() const
{
    auto* hostLayer = getHost();
    // Without a host the returned lock holds no mutex and the caller runs unguarded. The mutex is
    // not recursive: a method that holds this lock must not call another one that takes it, such
    // as setStrokes or invertStrokes. The caller has to keep the result in a variable, or the lock
    // ends at once.
    return hostLayer != nullptr ? std::unique_lock (hostLayer->getFieldLock()) : std::unique_lock<std::mutex>();
}

//==============================================================================
void HandTintBrushPointListAddon::drawStrokeSegment (SxBrushLineTool* tool, SxPathPoint to, SxPathPoint from, SxBrush* brush, bool eraseMode)
{
    {
        // The lock covers just this block. The listener and the region's rendering come after it,
        // since either may need the same mutex, for instance through takePendingPoints.
        const auto lock = lockStrokes();
        strokeInProgress = true;
        currentStroke.mDiameter = handTintBrushSize;
        // Style 1 marks an erasing stroke. A tool that is neither of the two leaves the style of
        // the stroke before.
        if (tool != nullptr && tool == brushOffTool)
            currentStroke.strokeStyle = 1;
        else if (tool != nullptr && tool == brushOnTool)
            currentStroke.strokeStyle = getPaintStyle();
        // The line and the diameter list grow together, one diameter for each point, so a size
        // changed in mid-stroke is recorded where it happened.
        currentStroke.mLine.push_back (to);
        pendingPoints.push_back (to);
        currentStroke.brushDiameterList.push_back (handTintBrushSize);
    }

    if (strokeListener != nullptr)
        strokeListener->drawStrokeSegment (tool, to, from, brush, eraseMode);

    // Half the brush plus one pixel, cut to a whole number: size 120 gives 61, so a point at (100,
    // 80) refreshes the area from (39, 19) to (161, 141).
    const float r = std::trunc (handTintBrushSize * 0.5f + 1.0f);
    SxPixelRect region { to.x - r, to.y - r, to.x + r, to.y + r };
    const auto size = getHost() != nullptr ? getHost()->getOutputImageSize() : juce::Point<int>();
    // Without a known output size the area goes on unclamped. The upper limits are the last
    // pixel's coordinates, hence the minus 1.
    if (size.x > 0 && size.y > 0)
        corvane::clampRectToBounds (&region, 0.0f, 0.0f, (float) size.x - 1.0f, (float) size.y - 1.0f);
    corvane::painting::renderRegionNow ({ region.left, region.top, region.right, region.bottom }, false);
}

void HandTintBrushPointListAddon::strokeCompleted (SxBrushLineTool* tool, const std::vector<SxPathPoint>*)
{
    // The points have been collected by drawStrokeSegment, so the line passed in is not used. The
    // listener gets this empty one and has to look for the points in the stored strokes.
    std::vector<SxPathPoint> emptyLine;
    {
        const auto lock = lockStrokes();
        strokeInProgress = false;
        // Points nobody has taken yet are dropped from the pending list; they are still part of
        // the finished stroke.
        pendingPoints.clear();
        // Colour, opacity and variance are those in force at the end of the stroke and hold for
        // the whole of it.
        currentStroke.mColor = brushColour;
        currentStroke.mOpacity = handTintBrushOpacity;
        currentStroke.mDiameter = handTintBrushSize;
        currentStroke.mSoftness = 1.0f;
        currentStroke.hueVariance = handTintColorVariance;
        if (tool != nullptr && tool == brushOffTool)
            currentStroke.strokeStyle = 1;
        else if (tool != nullptr && tool == brushOnTool)
            currentStroke.strokeStyle = getPaintStyle();
        // A copy is stored, after which just the two point lists are emptied. The other fields
        // stay and serve as the start of the next stroke. A stroke without points is stored too,
        // and drawStrokes passes over it.
        strokes.push_back (currentStroke);
        currentStroke.mLine.clear();
        currentStroke.brushDiameterList.clear();
    }

    if (strokeListener != nullptr)
        strokeListener->strokeCompleted (tool, &emptyLine);
}

std::vector<SxPathPoint> HandTintBrushPointListAddon::takePendingPoints()
{
    const auto lock = lockStrokes();
    // Handing out and emptying happen under one lock, so a point added meanwhile is neither lost
    // nor delivered twice.
    return std::exchange (pendingPoints, {});
}

void HandTintBrushPointListAddon::invertStrokes()
{
    const auto lock = lockStrokes();
    // The flag and the strokes have to turn together, or the strokes would no longer fit the base
    // they lie on. With a paint style of 0, the styles 0, 1, 0 become 1, 0, 1, and a second call
    // brings them back.
    filled = ! filled;
    for (auto& stroke : strokes)
        stroke.strokeStyle = stroke.strokeStyle == 1 ? getPaintStyle() : 1;
}

// The number alone is not enough: it outlives the tools, so after releaseUI this and
// isEraseToolSelected both answer false.
bool HandTintBrushPointListAddon::isPaintToolSelected() const { return brushOnTool != nullptr && handTintSelectedTool == 0; }

bool HandTintBrushPointListAddon::isEraseToolSelected() const { return brushOffTool != nullptr && handTintSelectedTool == 1; }

void HandTintBrushPointListAddon::drawStrokes (SxImageAlphaByte* mask, int mode)
{
    std::vector<SxHandTintStroke> list;
    {
        // Only the choice is made under the lock; the stamping runs on the copies.
        const auto lock = lockStrokes();
        list = corvane::painting::strokesForMode (mode, strokes, currentStroke, strokeInProgress, pendingPoints);
    }

    // The mask is not cleared here: the strokes are stamped onto whatever the caller left in it.
    if (mask == nullptr || mask->isEmpty())
        return;

    // One brush per diameter within a call: the dabs are the same bytes.
    std::map<int, std::unique_ptr<SxBrush>> brushes;
    for (auto& stroke : list)
    {
        if (stroke.mLine.empty() || ! std::isfinite (stroke.mDiameter))
            continue;

        // The spacing passed on is a fifth of the diameter, 24 for a brush of 120, so neighbouring
        // dabs overlap well.
        const auto points = corvane::densifyPointList (stroke.mLine, stroke.mDiameter / 5.0f);
        // Diameters of 120.0 and 120.7 share the brush kept under 120.
        const int diameter = (int) std::trunc (stroke.mDiameter);
        auto& brush = brushes[diameter];
        if (brush == nullptr)
        {
            // The new brush gets its mask built before the first dab uses it.
            brush = std::make_unique<SxBrush> (diameter, 0.2f, 0.75f);
            brush->rebuildMask();
        }

        // Strokes are stamped in list order: an erasing stroke works on what the earlier ones
        // left, and a later paint stroke can cover it again.
        for (const auto& p : points)
        {
            if (stroke.strokeStyle == 1)
                corvane::stampBrushSegment (mask, nullptr, p.x, p.y, p.weight, brush.get(), 1.0f);
            else
                corvane::stampBrushDab (mask, nullptr, p.x, p.y, p.weight, 255, brush.get());
        }
    }
}

//==============================================================================
bool HandTintBrushPointListAddon::keyPressed (const juce::KeyPress& key)
{
    // The tool keys return false although they were acted on, so the key press travels on to other
    // handlers. Only a size key that is used returns true.
    if (corvane::brush_panels::isKey (key, 'O') || corvane::brush_panels::isKey (key, 'B'))
    {
        corvane::brush_panels::activateUnlessActive (*getHost(), brushOnTool);
        return false;
    }
    if (corvane::brush_panels::isKey (key, 'E'))
    {
        corvane::brush_panels::activateUnlessActive (*getHost(), brushOffTool);
        return false;
    }
    if (corvane::brush_panels::isKey (key, 'I'))
    {
        corvane::brush_panels::activateUnlessActive (*getHost(), eyeDropperTool);
        return false;
    }

    auto& size = handTintBrushSize;
    // The step is chosen by the size before the change: 49 goes up by 6 to 55, and 55 goes down by
    // 12 to 43.
    const float step = size < 50.0f ? 6.0f : 12.0f;
    if (corvane::brush_panels::isKey (key, '['))
    {
        if (size == 0.0f)
            return false;
        size = std::max (minimumSize, size - step);
    }
    else if (corvane::brush_panels::isKey (key, ']'))
    {
        // The exact comparison works because std::min returns maximumSize itself once the limit is
        // reached.
        if (size == maximumSize)
            return false;
        size = std::min (maximumSize, size + step);
    }
    else
    {
        return false;
    }

    // The tools hold their own copy of the size, so the new value has to be handed to both of them
    // before the controls are refreshed.
    for (auto* tool : { brushOnTool, brushOffTool })
        if (tool != nullptr)
            tool->setBrushSize (size);
    updateUI();
    return true;
}

void HandTintBrushPointListAddon::activateSelectedTool()
{
    auto* layer = getHost();
    SxTool* tool = nullptr;
    // -1 selects no tool, so null goes to the layer. Another number, as a file may hold, leaves
    // the layer's current tool alone.
    switch (handTintSelectedTool)
    {
        case 0:
            tool = brushOnTool;
            break;
        case 1:
            tool = brushOffTool;
            break;
        case 2:
            tool = eyeDropperTool;
            break;
        case -1:
            break;
        default:
            return;
    }

    layer->setCurrentTool (tool);
}

void HandTintBrushPointListAddon::refreshActiveToolCursor()
{
    // Only the active brush tool needs its cursor redrawn; the paint tool is asked first, and the
    // erase tool just when that one is not active.
    if (brushOnTool != nullptr && brushOnTool->isToolActive())
        brushOnTool->updateCursor();
    else if (brushOffTool != nullptr && brushOffTool->isToolActive())
        brushOffTool->updateCursor();
}

void HandTintBrushPointListAddon::toolActivated (SxTool* tool, bool active)
{
    // Deactivation is ignored, so handTintSelectedTool keeps the last tool chosen even when none
    // is active.
    if (! uiBuilt || ! active || tool == nullptr)
        return;

    const auto name = tool->getName();
    if (name == "brushOnTool")
        handTintSelectedTool = 0;
    else if (name == "brushOffTool")
        handTintSelectedTool = 1;
    else if (name == "eyeDropperTool")
        handTintSelectedTool = 2;

    // The news goes to the layer's controlChanged and not straight to the one here, with the tool
    // as its source.
    getHost()->controlChanged (tool);
}

void HandTintBrushPointListAddon::colorChanged (juce::Button* picker, juce::uint32 colour)
{
    // The colour is stored before the layer hears of it, because controlChanged writes brushColour
    // to the user settings.
    brushColour = SxRgbaPixel::fromWord (colour);
    getHost()->controlChanged (picker);
}

void HandTintBrushPointListAddon::pointPicked (SxTool* tool, SxPathPoint imagePoint, bool shiftDown)
{
    if (strokeListener != nullptr)
        strokeListener->pointPicked (tool, imagePoint, shiftDown);
}

//==============================================================================
void HandTintBrushPointListAddon::writeColourToSettings() const
{
    auto* settings = corvane::getUserSettings();
    if (settings == nullptr)
        return;

    // The user settings keep alpha as well, which saveSettings leaves out. The constructor reads
    // these four keys back.
    settings->setValue ("BrushAddonColor.red", (int) brushColour.r);
    settings->setValue ("BrushAddonColor.green", (int) brushColour.g);
    settings->setValue ("BrushAddonColor.blue", (int) brushColour.b);
    settings->setValue ("BrushAddonColor.alpha", (int) brushColour.a);
    // Written only when a value changed.
    settings->saveIfNeeded();
}

void HandTintBrushPointListAddon::updateUI()
{
    for (SxTool* tool : { (SxTool*) brushOnTool, (SxTool*) brushOffTool, (SxTool*) eyeDropperTool })
        if (tool != nullptr)
            tool->updateToolUI();

    if (toolTabController != nullptr)
        toolTabController->update();
}

void HandTintBrushPointListAddon::controlChanged (juce::Component* source)
{
    // This part runs for any source, null included: the colour is saved and both brush tools get
    // the shared size and opacity before the source's name is looked at.
    writeColourToSettings();

    for (auto* tool : { brushOnTool, brushOffTool })
    {
        if (tool == nullptr)
            continue;
        tool->setBrushSize (handTintBrushSize);
        tool->setBrushOpacity (handTintBrushOpacity);
        tool->updateCursor();
    }

    const auto name = source != nullptr ? source->getName() : juce::String();
    auto* owner = getHost()->getLayerCallback();

    // startsWith accepts the bare names used by addToolRow as well as names with a page suffix
    // behind them.
    if (name.startsWith ("manualBrushSizeSlider") || name.startsWith ("manualBrushOpacitySlider"))
    {
        if (owner != nullptr)
            owner->layerSettingsChanged();
    }
    else if (name == "brushOnTool" || name == "brushOffTool")
    {
        // The tab controller shows the page of the newly selected tool, and the parent then lays
        // itself out around it.
        if (toolTabController != nullptr)
            toolTabController->update();
        if (parentLayout != nullptr)
            parentLayout->relayout();
    }
    else if (name == "HandTintBrushColorPicker")
    {
        // The palette's name is kept here so that saveSettings and the next buildBrushesPanel can
        // use it. This case returns before updateUI.
        if (auto* picker = dynamic_cast<SxLabelColorPickerWithColorHistory*> (source); picker != nullptr && picker->paletteLabel != nullptr)
            paletteName = picker->paletteLabel->getText();
        if (owner != nullptr)
            owner->layerSettingsChanged();
        return;
    }
    else if (name == "fillButton1" || name == "fillButton2" || name == "clearButton1" || name == "clearButton2")
    {
        const auto lock = lockStrokes();
        // Both kinds of button drop the strokes; the name decides the base that is left, true for
        // fill and false for clear. The lock ends with this block, before updateUI.
        filled = name.startsWith ("fill");
        strokes.clear();
    }
    else if (name == "invertButton1" || name == "invertButton2")
    {
        // invertStrokes takes the lock itself; taking it here as well would block for good.
        invertStrokes();
    }
    else if (name == "resetToolButton")
    {
        // filled keeps its value here, unlike with the fill and clear buttons. The tools hold
        // points of their own, which have to be cleared too.
        setStrokes ({});
        for (auto* tool : { brushOnTool, brushOffTool })
            if (tool != nullptr)
                tool->clearStrokePoints();
    }

    updateUI();
}

//==============================================================================
SxBrushLineTool* HandTintBrushPointListAddon::makeBrushTool (const juce::String& name, const char* image, bool erase, const juce::String& bounds, const juce::String& tooltip)
{
    const auto normal = corvane::getInterfaceImage (image);
    // The image pressed in the active state is found by adding _active to the name, so each image
    // name needs such a partner.
    auto* tool = new SxBrushLineTool (name, normal, normal, corvane::getInterfaceImage (juce::String (image) + "_active"), erase);
    tool->setBrushSoftness (handTintBrushSoftness);
    corvane::setBoundsFromExpression (*tool, bounds);
    // Both callbacks point here, so the tool's strokes and picks arrive at this object, which has
    // to be there for as long as the tool is used.
    tool->lineCallback = this;
    tool->secondCallback = this;
    tool->hideMaskOverlay = true;
    tool->setTooltip (tooltip);
    return tool;
}

void HandTintBrushPointListAddon::makePaintTool()
{
    // The name has to stay brushOnTool whatever the image, as toolActivated and controlChanged
    // recognise the tool by it.
    brushOnTool = makeBrushTool ("brushOnTool", "icon_Mtab_brush_paint", false, "0, 0, left + 50, top + 27", "Paint using a custom color : keyboard ( B )");
}

void HandTintColorizeBrushPointListAddon::makePaintTool()
{
    // Only the image and the tooltip differ from the base class; the tool's name and its place are
    // the same.
    brushOnTool = makeBrushTool ("brushOnTool", "icon_Mtab_brush_orig", false, "0, 0, left + 50, top + 27", "Paint using the original color : keyboard ( B )");
}

void HandTintBrushPointListAddon::createTools (Layer*)
{
    // One pointer stands for all three tools, since they are made together here and deleted
    // together in releaseUI. This lets createUI and buildBrushesPanel run in either order.
    if (brushOnTool != nullptr)
        return;

    makePaintTool();
    brushOffTool = makeBrushTool ("brushOffTool", "icon_Mtab_brush_restore", true, "48, 0, left + 50, top + 27", "Erase the paint : keyboard ( E )");

    const auto dropper = corvane::getInterfaceImage ("icon_Mtab_eye-dropper");
    eyeDropperTool = new SxEyeDropperTool ("eyeDropperTool", dropper, dropper, corvane::getInterfaceImage ("icon_Mtab_eye-dropper_active"), this);
    corvane::setBoundsFromExpression (*eyeDropperTool, "0, 0, left + 50, top + 27");
    eyeDropperTool->secondCallback = this;
    eyeDropperTool->setTooltip ("Color Selection Tool is a quick way to isolate areas for fast and accurate painting. Example: If you choose a green color a mask is created for all the green areas found in the image, to add more colors to the mask hold the SHIFT key and click on the new color. You can also select this tool with keyboard ( I ).");
}

void HandTintBrushPointListAddon::addToolRow (Layer& layer, juce::Component& panel)
{
    // createUI calls this once for each brush tool, so there are two controls of each name. That
    // does no harm, as they share the same values and controlChanged treats both alike.
    auto* reset = new SxImageButton ("resetToolButton");
    setResetImages (*reset);
    reset->setBounds (0, 3, 20, 20);
    reset->addListener (&layer);
    reset->setTooltip ("Resets all paint strokes");
    panel.addAndMakeVisible (reset);

    auto* sizeLabel = corvane::brush_panels::addLabel (panel, "brushSize", "Brush Size:");
    corvane::setBoundsFromExpression (*sizeLabel, "30, 3, left + 190, top + 23");

    // Bound to the shared values, like the option page's rows.
    auto* size = new SxSlider ("manualBrushSizeSlider", nullptr);
    // A slider limits a value to its range, so the range has to be set before the value.
    size->slider->setRange (minimumSize, maximumSize, 1.0);
    // Moving the slider writes straight into handTintBrushSize. The first value is set without a
    // notification, so building the row does not look like a change by the user.
    size->setValuePointer (&handTintBrushSize);
    size->slider->setValue (handTintBrushSize, juce::dontSendNotification);
    size->setBounds (95, 5, 120, 21);
    size->slider->addListener (&layer);
    size->slider->setTooltip ("Increase the size of the brush strokes : keyboard ( ] )");
    panel.addAndMakeVisible (size);

    auto* opacityLabel = corvane::brush_panels::addLabel (panel, "brushOpacity", "Opacity:");
    corvane::setBoundsFromExpression (*opacityLabel, "210, 3, left + 90, top + 23");

    auto* opacity = new SxSlider ("manualBrushOpacitySlider", nullptr);
    opacity->setValuePointer (&handTintBrushOpacity);
    opacity->slider->setValue (handTintBrushOpacity, juce::dontSendNotification);
    opacity->setBounds (262, 5, 120, 21);
    opacity->slider->addListener (&layer);
    opacity->slider->setTooltip ("Adjust the strength of the brush strokes");
    panel.addAndMakeVisible (opacity);
}

void HandTintBrushPointListAddon::createUI (Layer* layer)
{
    if (uiSuppressed || layer == nullptr)
        return;

    // This does nothing when buildBrushesPanel has already made the tools; adding them to the
    // layer is still left to this method.
    createTools (layer);
    layer->addTool (brushOnTool);
    layer->addTool (brushOffTool);
    layer->addTool (eyeDropperTool);

    // With tool tabs the size and opacity rows sit in each tool's own panel; without them
    // buildBrushesPanel puts such rows on the page.
    if (usesToolTabs())
        for (auto* tool : { brushOnTool, brushOffTool })
            addToolRow (*layer, *tool->getOptionsPanel());

    for (auto* tool : { brushOnTool, brushOffTool })
    {
        tool->setBrushSize (handTintBrushSize);
        tool->updateCursor();
    }
}

void HandTintBrushPointListAddon::buildBrushesPanel (SxLayoutComponent* parent)
{
    auto* layer = getHost();
    if (parent == nullptr || layer == nullptr)
        return;

    createTools (layer);
    parentLayout = parent;
    // Until this is set again at the end, toolActivated ignores the activations caused by
    // building.
    uiBuilt = false;
    // The old rows are let go before new ones are collected; done later, this would detach the new
    // rows.
    detachFromPage();
    const bool toolTabs = usesToolTabs();

    if (! toolTabs)
    {
        // This object owns the reset button, unlike the tab controller and the rows. Assigning a
        // new one deletes the button of the page before.
        resetButton = std::make_unique<SxImageButton> ("resetToolButton");
        setResetImages (*resetButton);
        resetButton->addListener (layer);
        resetButton->setTooltip ("Resets all paint strokes");

        corvane::brush_panels::addToolStrip (*parent, "tool_divider_2or4", { { brushOnTool, "33, 3, left + 24, top + 24" }, { brushOffTool, "86, 3, left + 24, top + 24" }, { eyeDropperTool, "140, 3, left + 24, top + 24" }, { resetButton.get(), "194, 3, left + 24, top + 24" } });
    }

    // The controller reads the selected tool through the pointer, so page 0 belongs to painting, 1
    // to erasing and 2 to the eyedropper.
    toolTabController = new SxTabController (&handTintSelectedTool, "toolEffectTabController");
    corvane::setBoundsFromExpression (*toolTabController, "0, 0, left + 230, top + 200");
    parent->appendControl (toolTabController, false);
    toolTabController->buildTabs (3, 10, 10);
    auto& pages = toolTabController->tabs;

    const auto addBrushRows = [this, &pages] (int page, const juce::String& suffix, const juce::String& sizeTooltip)
    {
        const auto rows = corvane::brush_panels::addBrushRows (*pages[page], suffix, handTintBrushSize, handTintBrushOpacity, *this, sizeTooltip);
        // The rows are remembered so that detachFromPage can release them before this object or
        // the page changes.
        pageRows.emplace_back (rows.size);
        pageRows.emplace_back (rows.opacity);
    };

    if (! toolTabs)
        addBrushRows (0, "01", {});

    // Only paint style 0 uses a colour of its own; with another style the page has no picker.
    if (getPaintStyle() == 0)
    {
        // The picker edits brushColour in place, byte by byte, so it depends on the pixel's memory
        // layout and on brushColour staying where it is until detachFromPage runs.
        colorPicker = new SxLabelColorPickerWithColorHistory ("HandTintBrushColorPicker", "Brush Color", mainColorHistory(), reinterpret_cast<juce::uint8*> (&brushColour), 1, false);
        colorPicker->listener = this;
        pages[0]->appendControl (colorPicker, false);
        if (colorPicker->paletteLabel != nullptr)
            colorPicker->paletteLabel->setText (paletteName, juce::dontSendNotification);
        if (colorPicker->picker != nullptr)
            colorPicker->picker->setTooltip ("Click to choose a color to paint on your image");
        // The cast gives the address under which the history knows its listener.
        // forgetColorHistory compares it with that listener and does not follow it, so it may
        // outlive the picker.
        pageHistoryListener = static_cast<ColorHistoryChangedCallback*> (colorPicker);
        pageRows.emplace_back (colorPicker);
    }
    pages[0]->relayout();

    // The erase page gets rows for the same two values under the suffix 02, so size and opacity
    // are shared by painting and erasing.
    if (! toolTabs)
        addBrushRows (1, "02", "Increase the size of the brush strokes : keyboard ( ] )");
    pages[1]->relayout();

    if (! toolTabs)
    {
        auto* variance = new SxLabelSliderPro ("hueVarianceSlider", nullptr, "Color Variance");
        variance->setValuePointer (&handTintColorVariance);
        variance->addListener (layer);
        variance->slider->setTooltip ("Move the slider right to add similar colors to the mask or move left to reduce the amount");
        pages[2]->addControl (variance, false);

        clearSelectionButton = new SxThreeImageButton ("clearSelectionButton", "Clear Selection", false);
        corvane::setBoundsFromExpression (*clearSelectionButton, "15, 0, left + 214, top + 23");
        clearSelectionButton->addListener (layer);
        // The host enables it once there is a selection to clear.
        clearSelectionButton->setEnabled (false);
        clearSelectionButton->setTooltip ("Remove the Color Selection mask (You can also press X in the top left corner of your image)");
        pages[2]->appendControl (clearSelectionButton, true);
    }
    pages[2]->relayout();

    toolTabController->update();

    for (auto* tool : { brushOnTool, brushOffTool })
    {
        tool->setBrushSize (handTintBrushSize);
        tool->updateCursor();
    }

    // The tool is activated while uiBuilt is still false: reopening the page restores the
    // selection without reporting it to the layer as a change.
    activateSelectedTool();
    uiBuilt = true;
}

//==============================================================================
void HandTintBrushPointListAddon::loadSettings (const SxPropertySet& set, const LayerSettingsOptions&)
{
    // Loaded values size a brush: kept within the sliders' ranges.
    const float size = corvane::readStoredFloat (set, "HandTintBrushBrushSize", 120.0f);
    handTintBrushSize = juce::jlimit (minimumSize, maximumSize, size);
    handTintBrushOpacity = juce::jlimit (0.0f, 1.0f, corvane::readStoredFloat (set, "HandTintBrushBrushOpacity", 1.0f));
    // Loading just sets the members; the tools and the page get the values when createUI,
    // buildBrushesPanel or controlChanged runs. The strokes and the colour variance are not read
    // here.
    handTintSelectedTool = set.getIntValue ("HandTintBrushSelectedTool", 0);

    // Alpha is neither saved nor loaded.
    brushColour.r = (std::uint8_t) storedByte (set, "brushColor.red", 120.0f);
    brushColour.g = (std::uint8_t) storedByte (set, "brushColor.green", 120.0f);
    brushColour.b = (std::uint8_t) storedByte (set, "brushColor.blue", 120.0f);

    paletteName = set.getValue ("SxLabelColorPickerWithColorHistoryPaletteName", "Color Palette : ");
    // A stored but empty name does not bring up the default above, so it is replaced here and the
    // label keeps its caption.
    if (paletteName.isEmpty())
        paletteName = "Color Palette : ";
}

void HandTintBrushPointListAddon::saveSettings (SxPropertySet& set, const LayerSettingsOptions&)
{
    set.setFloat ("HandTintBrushBrushSize", handTintBrushSize);
    set.setFloat ("HandTintBrushBrushOpacity", handTintBrushOpacity);
    set.setInt ("HandTintBrushSelectedTool", handTintSelectedTool);
    // The bytes are written as floats because storedByte reads them that way: 120 is saved as
    // 120.0 and comes back as 120.
    set.setFloat ("brushColor.red", (float) brushColour.r);
    set.setFloat ("brushColor.green", (float) brushColour.g);
    set.setFloat ("brushColor.blue", (float) brushColour.b);
    set.setValue ("SxLabelColorPickerWithColorHistoryPaletteName", paletteName);
}

void HandTintBrushPointListAddon::imageChanged (SxImageRgbaBytes*, bool)
{
    {
        const auto lock = lockStrokes();
        // The cached result belongs to the picture before, while the strokes are kept. The lock is
        // given up before the cursor is touched.
        cachedResult.reset();
    }
    refreshActiveToolCursor();
}

void HandTintBrushPointListAddon::releaseUI()
{
    // The active tool is noted before the tools are deleted, so the next buildBrushesPanel can
    // select it again. With none active the former number stays.
    if (brushOnTool != nullptr && brushOnTool->isToolActive())
        handTintSelectedTool = 0;
    else if (brushOffTool != nullptr && brushOffTool->isToolActive())
        handTintSelectedTool = 1;
    else if (eyeDropperTool != nullptr && eyeDropperTool->isToolActive())
        handTintSelectedTool = 2;

    // colorPicker may still be set from an earlier page, so forgetColorHistory makes its own test
    // of who holds the history.
    if (colorPicker != nullptr)
        forgetColorHistory();

    for (SxTool** tool : { (SxTool**) &brushOnTool, (SxTool**) &brushOffTool, (SxTool**) &eyeDropperTool })
    {
        if (*tool == nullptr)
            continue;

        if (auto* layer = getHost())
        {
            // The layer and its callback let go of the tool before it is deleted, so neither is
            // left with a pointer to freed memory.
            layer->removeTool (*tool);
            if (auto* owner = layer->getLayerCallback())
                owner->activateTool (nullptr);
        }
        // The member is null before the destructor runs, so code reached from there finds no
        // half-deleted tool. It also lets createTools build a new set.
        delete std::exchange (*tool, nullptr);
    }

    // The page owns them; colorPicker is kept.
    clearSelectionButton = nullptr;
    toolTabController = nullptr;
}

void HandTintBrushPointListAddon::mapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    const auto lock = lockStrokes();
    cachedResult.reset();
    // The copy is made before the pictures are tested. If an empty picture returned first, the
    // matching unmapGeometry would put an old or empty list in place of the strokes.
    savedStrokes = strokes;

    if (from == nullptr || to == nullptr || from->isEmpty() || to->isEmpty())
        return;

    const SxPathPoint newSize ((float) to->getWidth(), (float) to->getHeight());
    const SxPathPoint oldSize ((float) from->getWidth(), (float) from->getHeight());
    // Both sizes are passed with the new one first, and the strokes are changed in place while the
    // lock is held.
    for (auto& stroke : strokes)
        stroke.fitToSize (newSize, oldSize);
}

void HandTintBrushPointListAddon::unmapGeometry (SxImageRgbaBytes*, SxImageRgbaBytes*)
{
    const auto lock = lockStrokes();
    cachedResult.reset();
    // The strokes come back from the copy and are not scaled back, so no rounding builds up. The
    // calls have to come in pairs: a second one in a row would leave the list empty.
    strokes = std::move (savedStrokes);
    savedStrokes.clear();
}

//==============================================================================
std::vector<SxHandTintStroke> HandTintBrushPointListAddon::getStrokes() const
{
    // A copy is returned, so the caller can go through it without the lock while new strokes are
    // being added.
    const auto lock = lockStrokes();
    return strokes;
}

SxHandTintStroke HandTintBrushPointListAddon::getCurrentStroke() const
{
    const auto lock = lockStrokes();
    return currentStroke;
}

bool HandTintBrushPointListAddon::isStrokeInProgress() const
{
    const auto lock = lockStrokes();
    return strokeInProgress;
}

void HandTintBrushPointListAddon::setStrokes (std::vector<SxHandTintStroke> newStrokes)
{
    const auto lock = lockStrokes();
    // Only the finished strokes are replaced; a stroke in progress and its pending points go on.
    strokes = std::move (newStrokes);
}
