/*
 * Builds the controls shared by the brush add-ons and holds the key handling that goes with them.
 * There are two layouts: addPanelRows fills the option panels of two tools and reports to the host
 * layer, while addToolStrip and addBrushRows fill an option page and leave the listener to the
 * caller. Control names carry meaning, since the add-ons recognise the buttons by them and the
 * bounds expressions place one control relative to another. stepSize and isKey keep no state and
 * work on what they are given.
 */
#include "library/tools/addons/BrushToolPanels.h"

#include "effects/Layer.h"
#include "effects/SxTool.h"
#include "framework_changes/RelativeLayout.h"
#include "library/panels/SxLabelSliderPro.h"
#include "widgets/ColourBytes.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLayoutComponent.h"
#include "widgets/SxSlider.h"

namespace corvane::brush_panels
{
juce::Label* addLabel (juce::Component& panel, const juce::String& name, const juce::String& text)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::left);
    panel.addAndMakeVisible (label);
    return label;
}

juce::Component* addToolStrip (SxLayoutComponent& page, const char* image, std::initializer_list<std::pair<juce::Component*, const char*>> children)
{
    auto* label = addLabel (page, "toolsLabel", "Brushes");
    page.appendControl (label, false);
    label->setSize (190, 23);
    label->setTopLeftPosition (2, 0);
    // Clicks pass through the caption to whatever lies beneath it, which matters because it is
    // placed so close to the strip.
    label->setInterceptsMouseClicks (false, false);
    // The caption is 23 high, so a space of -22 pulls the next control up over nearly all of it.
    page.setSpaceAfter (label, -22);

    auto* strip = new SxImageComponent ({});
    strip->setImage (corvane::getInterfaceImage (image), juce::RectanglePlacement::stretchToFit);
    corvane::setBoundsFromExpression (*strip, "-3, 15, left + 251, top + 47");
    for (auto [child, bounds] : children)
    {
        // Each child joins the strip before its bounds are set, so they are relative to the strip.
        // The caller keeps ownership and must keep the children alive while the strip shows them.
        strip->addAndMakeVisible (child);
        corvane::setBoundsFromExpression (*child, bounds);
    }
    page.appendControl (strip, true);
    page.setSpaceBefore (strip, 14);
    return strip;
}

BrushRows addBrushRows (SxLayoutComponent& page, const juce::String& suffix, float& size, float& opacity, juce::Slider::Listener& listener, const juce::String& sizeRowTooltip)
{
    BrushRows rows;
    rows.size = new SxProBrushSizeSlider ("manualBrushSizeSlider" + suffix, nullptr, "Brush Size");
    // The row is given the address of the caller's value, so size and opacity must outlive the
    // rows; static members do.
    rows.size->setValuePointer (&size);
    rows.size->addListener (&listener);
    rows.size->slider->setTooltip (sizeRowTooltip);
    rows.size->setRange (minimumBrushSize, maximumBrushSize, 0.0);
    page.addControl (rows.size, false);

    rows.opacity = new SxLabelSliderPro ("manualBrushOpacitySlider" + suffix, nullptr, "Brush Opacity");
    rows.opacity->setValuePointer (&opacity);
    rows.opacity->addListener (&listener);
    rows.opacity->slider->setTooltip ("Adjust the strength of the brush strokes");
    page.addControl (rows.opacity, false);
    return rows;
}

namespace
{
    SxSlider* addSizeSlider (Layer& host, juce::Component& panel, float size, const juce::String& tooltip)
    {
        auto* row = new SxSlider ("manualBrushSizeSlider", nullptr);
        row->setBounds (65, 5, 150, 21);
        // The range has to be set before the value: a juce::Slider starts with the range 0 to 10
        // and would cut a size of 120 down to 10. The interval of 1 keeps the sizes whole.
        row->slider->setRange (minimumBrushSize, maximumBrushSize, 1.0);
        // Set silently, so that showing the current size does not count as a change by the user.
        row->slider->setValue (size, juce::dontSendNotification);
        row->slider->addListener (&host);
        row->slider->setTooltip (tooltip);
        panel.addAndMakeVisible (row);
        return row;
    }

    void addButton (Layer& host, juce::Component& panel, const juce::String& name, const juce::String& caption, const juce::String& tooltip, const juce::String& bounds)
    {
        auto* button = new SxRoundRectangleButton (name, caption, tooltip, 3, argbBytes (255, 69, 69, 69), argbBytes (255, 129, 129, 129), argbBytes (255, 79, 195, 212), argbBytes (255, 59, 59, 59));
        button->addListener (&host);
        // The button joins the panel before its bounds are evaluated, because the expression names
        // controls beside it.
        panel.addAndMakeVisible (button);
        setBoundsFromExpression (*button, bounds);
    }

    SxSlider* fillPanel (Layer& host, juce::Component& panel, int index, float size, const juce::String& sizeTooltip)
    {
        // The caption is 190 wide and reaches under the slider, which starts at 65. The slider is
        // added later and so lies in front and gets the mouse.
        auto* sizeLabel = addLabel (panel, "brushSize", "Brush Size:");
        sizeLabel->setSize (190, 23);
        setBoundsFromExpression (*sizeLabel, "0, 3, left + 190, top + 23");
        auto* slider = addSizeSlider (host, panel, size, sizeTooltip);

        // The index keeps the names of the two panels apart, and
        // BrushPointListAddon::controlChanged compares against these exact names, such as
        // "fillButton1".
        const juce::String n (index);
        auto* maskLabel = addLabel (panel, "strokesLabel" + n, "Mask:");
        // The label's ID repeats its name, which the Fill button's bounds expression refers to.
        maskLabel->setComponentID (maskLabel->getName());
        setBoundsFromExpression (*maskLabel, "220, 3, left + 42, top + 23");

        // Each button starts from the right edge of the control before it, so the order of
        // creation matters. The label ends at 262, which puts Fill at 263 to 328, Clear at 335 to
        // 400 and Invert at 407 to 472.
        addButton (host, panel, "fillButton" + n, "Fill", "Fill in the stroke mask. Will put paint on the entire image.", "strokesLabel" + n + ".right + 1, 5, left + 65, top+20");
        addButton (host, panel, "clearButton" + n, "Clear", "Clear the stroke mask. Will clear any paint strokes off the image.", "fillButton" + n + ".right + 7, 5, left + 65, top+20");
        addButton (host, panel, "invertButton" + n, "Invert", "Invert the strokes in the image.", "clearButton" + n + ".right + 7, 5, left + 65, top+20");
        return slider;
    }
} // namespace

ToolImages brushOnImages()
{
    const auto normal = getInterfaceImage ("icon_Mtab_brush-on");
    // The normal picture also serves for the mouse-over state; only the pressed one differs.
    return { normal, normal, getInterfaceImage ("icon_Mtab_brush-on_active") };
}

ToolImages brushOffImages()
{
    const auto normal = getInterfaceImage ("icon_Mtab_eraser");
    return { normal, normal, getInterfaceImage ("icon_Mtab_eraser_active") };
}

void placeTool (Layer& host, SxTool& tool, const juce::String& bounds, const juce::String& tooltip)
{
    host.addTool (&tool);
    setBoundsFromExpression (tool, bounds);
    tool.setTooltip (tooltip);
}

SizeSliders addPanelRows (Layer& host, SxTool& brushOn, SxTool& brushOff, float size, const juce::String& brushOnSizeTooltip)
{
    // The size rows come first in both panels, then the mask rows.
    SizeSliders sliders;
    // Both tools must already have an options panel, since the pointers are dereferenced here.
    // Index 1 belongs to the brush-on tool and 2 to the brush-off tool.
    sliders.brushOn = fillPanel (host, *brushOn.getOptionsPanel(), 1, size, brushOnSizeTooltip);
    sliders.brushOff = fillPanel (host, *brushOff.getOptionsPanel(), 2, size, sizeTooltip);
    return sliders;
}

bool isKey (const juce::KeyPress& key, juce::juce_wchar c)
{
    const auto code = key.getKeyCode();
    // Pass letters in upper case: 'E' also matches the code of 'e', but a lower-case c is not
    // tried as a capital. The typed character catches keys whose code differs from what they type.
    return code == (int) c || (c >= 'A' && c <= 'Z' && code == (int) (c - 'A' + 'a')) || key.getTextCharacter() == c;
}

void activateUnlessActive (Layer& host, SxTool* tool)
{
    if (tool == nullptr || tool->isToolActive())
        return;

    // The switch goes through the layer's owner; a layer without one leaves the tool as it is.
    if (auto* owner = host.getLayerCallback())
        owner->activateTool (tool);
}

bool stepSize (float& size, const juce::Slider& range, const juce::KeyPress& key)
{
    const auto minimum = (float) range.getMinimum(), maximum = (float) range.getMaximum();
    // With a maximum of 250 the step is 25. A maximum below 10 would truncate to a step of 0, and
    // the size would never move.
    const auto step = (float) (int) (maximum * 0.1f);
    const auto isKey = [&key] (juce::juce_wchar c)
    { return key.getKeyCode() == (int) c || key.getTextCharacter() == c; };

    if (isKey ('['))
    {
        // Comparing exactly is enough, because the clamping below stores the limit itself. From 20
        // the size goes to -5, is raised to 5 and returns true; the next press finds 5 and returns
        // false.
        if (size == minimum)
            return false;
        size -= step;
        if (minimum > size)
            size = minimum;
        return true;
    }

    if (isKey (']'))
    {
        if (size == maximum)
            return false;
        size += step;
        // Going up from 240 gives 265, which is cut to 250.
        if (size > maximum)
            size = maximum;
        return true;
    }

    return false;
}

} // namespace corvane::brush_panels
