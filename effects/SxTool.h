#pragma once

#include "effects/SxToolDocument.h"
#include "image/SxPathPoint.h"
#include "image/SxPixelRect.h"
#include "widgets/SxComponent.h"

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

// A canvas tool: an image button in the tool row that, while it is the active tool,
// gets the document view's mouse events and paints over the picture. Clicking the
// button asks the main component to make it the active tool (or none, when it is).
//
// The options panel ("toolUIComponent") is owned by the tool; whoever shows the
// tool's options adds it to a parent.
class SxTool : public juce::ImageButton,
               public juce::Button::Listener,
               public juce::MultiTimer
{
public:
    // The images are normal, hover and active; the button shows them as normal,
    // over and down until the tool is switched on.
    explicit SxTool (const juce::String& name,
                     const juce::Image& normal = {},
                     const juce::Image& hover = {},
                     const juce::Image& activeImage = {});
    ~SxTool() override;

    virtual void zoomChanged() {}
    // Switches the tool, tells both callbacks and swaps the button images. Switching
    // off clears the document's active tool when it is this one, and restores the
    // document's normal cursor.
    virtual void setToolActive (bool shouldBeActive);
    // Re-reads the model into every updatable control of the options panel.
    virtual void updateToolUI();
    virtual void repaintTarget();
    virtual void paintUnderlay (juce::Graphics&) {}
    // viewRect: the picture's rectangle in view pixels.
    virtual void paintOverlay (juce::Graphics&, const SxPixelRect& /*viewRect*/) {}
    // True when the tool took the key.
    virtual bool handleKeyPress (const juce::KeyPress&) { return false; }
    virtual bool handleKeyStateChange (bool /*isKeyDown*/) { return false; }
    virtual void beginStroke (SxPathPoint) {}
    virtual void continueStroke (SxPathPoint) {}
    virtual void endStroke (SxPathPoint) {}
    // The base handlers run the two-finger pinch zoom, which only the touch host
    // mode switches on; the tools call them for two-pointer input.
    virtual void handleMouseUp (const juce::MouseEvent&);
    virtual void handleMouseMove (const juce::MouseEvent&) {}
    virtual void handleMouseDown (const juce::MouseEvent&);
    virtual void handleMouseDrag (const juce::MouseEvent&);
    virtual void handleMouseEnter (const juce::MouseEvent&) {}
    virtual void handleMouseExit (const juce::MouseEvent&) {}

    bool isToolActive() const noexcept { return active; }

    void buttonClicked (juce::Button*) override;
    void timerCallback (int) override {}

    // The middle of the two touches of the pinch under way; all zero when none is.
    SxPathPoint getPinchCenter() const noexcept { return pinchCenter; }

    // The options panel; owned by the tool.
    SxComponent* getOptionsPanel() const noexcept { return optionsPanel.get(); }

    // The button images in the constructor's order: 0 normal, 1 hover, 2 active.
    const juce::Image& getButtonImage (int index) const noexcept { return images[juce::jlimit (0, 2, index)]; }

    // The zoom the base pinch steps to: the pinch's scale applied to the zoom,
    // at most 3 and at least half the fitted zoom. A zero last distance keeps the zoom.
    static float pinchZoom (float distance, float lastDistance, float zoom, float fitZoom) noexcept;

    // First observer of activation changes (the tool row); second one (add-ons).
    SxToolCallback* toolCallback = nullptr;
    // The view the tool works on: set by the view before every call it makes.
    // Reads as none once the view is gone.
    juce::WeakReference<SxToolDocument> document;
    SxToolCallback* secondCallback = nullptr;

protected:
    std::unique_ptr<SxComponent> optionsPanel;
    juce::Image images[3];

private:
    bool basePinchEnabled() const;
    void showImages (bool asActive);

    // Middle of the two touches of a pinch; all zero when none is under way.
    SxPathPoint pinchCenter { 0.0f, 0.0f };
    float pinchDistance = 0.0f;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxTool)
};
