#pragma once

#include "effects/SxTool.h"
#include "image/SxDirtyRect.h"
#include "library/filters/lighting/SxShading.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxCallbacks.h"

#include <memory>
#include <vector>

class SxLayoutComponent;
class SxSlider;

// The owner of the lights the tool edits: told of every change, and of the light that
// becomes the selected one.
class SxLightToolCallback
{
public:
    virtual ~SxLightToolCallback() = default;

    virtual void lightChanged (SxLight*) {}
    // Null when there is none.
    virtual void lightSelected (SxLight*) {}
};

// Shows each light of a shading as a marker where its direction points on the
// picture: straight above at the centre, at the horizon on the ellipse through the
// corners. A drag moves the marker and sets the direction at the release; buttons
// beside the selected marker delete, duplicate or edit it; the editor opens in a
// call-out or is built into a host panel.
class SxLightTool : public SxTool,
                    public SxControlChangedCallback,
                    public juce::Slider::Listener
{
public:
    SxLightTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, SxLightToolCallback* callback, SxShading* shading);
    ~SxLightTool() override;

    // What a press grabbed.
    enum PressMode
    {
        pressedNothing = 0,
        pressedMarker = 1,
        pressedDelete = 2,
        pressedDuplicate = 3,
        pressedEdit = 4,
    };

    // The kinds of getHandleRect.
    enum HandleKind
    {
        deleteHandle = 0,
        editHandle = 1,
        duplicateHandle = 3,
    };

    // The marker's picture size and the light point in it.
    static constexpr int markerWidth = 110, markerHeight = 116;
    static constexpr int markerPointX = 55, markerPointY = 58;
    // A press this close to a marker (view pixels) grabs it.
    static constexpr float markerRadius = 25.0f;
    // A release this far from the press (view pixels) moves the light.
    static constexpr float moveThreshold = 5.0f;

    void setToolActive (bool shouldBeActive) override;
    void paintOverlay (juce::Graphics&, const SxPixelRect& viewRect) override;
    void handleMouseUp (const juce::MouseEvent&) override;
    void handleMouseDown (const juce::MouseEvent&) override;
    void handleMouseDrag (const juce::MouseEvent&) override;

    // An image button "resetLightButton" in the parent, told to this tool.
    virtual juce::Button* addResetLightButton (juce::Component& parent);
    virtual SxLight* getSelectedLight() const;
    virtual void duplicateSelectedLight();
    virtual void deleteSelectedLight();
    virtual void setShading (SxShading* shading);
    virtual void openLightEditor (SxLight* light);
    // Fills the editor layout, when there is one, with the rows bound to the light;
    // a null light leaves it empty.
    virtual void buildLightEditor (SxLight* light);
    // From now on the editor lives in that host panel.
    virtual void setEditorPanel (SxLayoutComponent* layout);
    virtual void updateEditor();
    // The 22 x 22 box (inclusive corners, view pixels) of a button beside the marker at x, y.
    virtual SxDirtyRect getHandleRect (float x, float y, int kind) const;
    virtual bool canEditLight (const SxLight* light) const;
    // The marker point of the light in view pixels.
    virtual SxPathPoint lightToViewPoint (const SxLight& light) const;
    // Azimuth and elevation from a marker point; the direction is left to the shading.
    virtual void setLightFromViewPoint (SxLight& light, float x, float y) const;
    // Snaps the first light to what its own marker position expresses.
    void placeFirstLightAtHandle();

    void buttonClicked (juce::Button*) override;
    void controlChanged (juce::Component* source) override;
    void sliderValueChanged (juce::Slider*) override;

    SxShading* shading;
    bool pinching = false;
    bool editable = true;
    bool locked = false;
    bool embeddedEditor = false;
    bool showLightStrength = true;
    bool showShadowControls = true;
    bool showShadowSoftness = true;
    bool alternateMarkers = false;
    SxCallOutBoxHolder callOutBox;
    // The layout the editor rows are built into: the call-out's own, or the host's panel.
    juce::Component::SafePointer<SxLayoutComponent> editorLayout;
    std::vector<SxSlider*> editorSliders;
    SxLightToolCallback* callback;
    bool markersHidden = false;
    int pressMode = pressedNothing;
    // Compared only, never read.
    const SxLight* lightAtPress = nullptr;
    SxPathPoint pressPoint { 0.0f, 0.0f };
    SxPathPoint lastDragPoint { 0.0f, 0.0f };
    SxPathPoint dragOffset { 0.0f, 0.0f };

private:
    SxPixelRect viewRect() const;
    bool hasLights() const noexcept { return shading != nullptr && ! shading->lights.empty(); }
    void selectOnly (const SxLight* light);
    void tellChanged (SxLight* light);
    void tellSelected (SxLight* light);
    // After lights were deleted: the editor's rows follow the selected light.
    void rebindEditor();
    SxDirtyRect markerArea (SxPathPoint at) const;

    // The call-out's layout; a host's panel is never deleted here.
    std::unique_ptr<SxLayoutComponent> ownedEditor;
    juce::Component::SafePointer<SxLayoutComponent> hostPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLightTool)
};
