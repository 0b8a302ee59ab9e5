#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Layer;
class SxLabelSliderPro;
class SxLayoutComponent;
class SxProBrushSizeSlider;
class SxSlider;
class SxTool;

// The panels of the brush add-ons' two tools: a size row, "Mask:" and the Fill, Clear
// and Invert buttons, reporting to the host layer.
namespace corvane::brush_panels
{
inline constexpr const char* brushOnTooltip = "Remove the effect on specific parts of the image.";
inline constexpr const char* brushOffTooltip = "Add back the effect that was removed.";
inline constexpr const char* sizeTooltip = "Changes the diameter of the brush.";
inline constexpr float minimumBrushSize = 5.0f, maximumBrushSize = 250.0f;

// The button pictures of the two tools, from the compiled-in catalogue.
struct ToolImages
{
    juce::Image normal, over, down;
};
ToolImages brushOnImages();
ToolImages brushOffImages();

// A caption of the panels (font height 12, text (250, 250, 250), left) added to the
// panel; the caller places it.
juce::Label* addLabel (juce::Component& panel, const juce::String& name, const juce::String& text);

// The "Brushes" caption of an option page and below it the tool strip showing the
// image, holding each child at its bounds expression; the strip deletes none of them.
juce::Component* addToolStrip (SxLayoutComponent& page, const char* image, std::initializer_list<std::pair<juce::Component*, const char*>> children);

// The "Brush Size" (minimumBrushSize to maximumBrushSize) and "Brush Opacity" rows of a point-list add-on's page,
// named "manualBrushSizeSlider" and "manualBrushOpacitySlider" followed by the suffix,
// bound to the two values and reporting to the listener. The page owns them.
struct BrushRows
{
    SxProBrushSizeSlider* size = nullptr;
    SxLabelSliderPro* opacity = nullptr;
};
BrushRows addBrushRows (SxLayoutComponent& page, const juce::String& suffix, float& size, float& opacity, juce::Slider::Listener& listener, const juce::String& sizeRowTooltip);

// Places a tool the add-ons made: added to the host, its bounds and tooltip.
void placeTool (Layer& host, SxTool& tool, const juce::String& bounds, const juce::String& tooltip);

struct SizeSliders
{
    SxSlider* brushOn = nullptr;
    SxSlider* brushOff = nullptr;
};

// Fills both tools' option panels; the sliders show size (5 to 250) and the host layer
// listens to every slider and button.
SizeSliders addPanelRows (Layer& host, SxTool& brushOn, SxTool& brushOff, float size, const juce::String& brushOnSizeTooltip);

// The key's code or typed character is c; letters match in either case.
bool isKey (const juce::KeyPress& key, juce::juce_wchar c);

// Asks the host's owner to switch the tool on, unless it is on already or missing.
void activateUnlessActive (Layer& host, SxTool* tool);

// The '[' and ']' keys on a size within the slider's range, stepping by a tenth of its
// maximum (truncated); false for other keys and when the size is at that end already.
bool stepSize (float& size, const juce::Slider& range, const juce::KeyPress& key);

} // namespace corvane::brush_panels
