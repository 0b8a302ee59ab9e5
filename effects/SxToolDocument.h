#pragma once

#include "image/SxPathPoint.h"
#include "image/SxPixelRect.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SxTool;

// What a canvas tool uses of the view it works on: the view implements it, so the
// tools need nothing from the application above them.
class SxToolDocument
{
public:
    // Picture pixels <-> view pixels.
    virtual SxPathPoint imagePointToView (SxPathPoint p) const = 0;
    virtual SxPathPoint viewPointToImage (SxPathPoint p) const = 0;

    // The latest event of each pointer that is down, in the order of pressing.
    virtual std::vector<juce::MouseEvent> getActivePointers() const = 0;

    // View pixels per picture pixel.
    virtual float getZoom() const = 0;
    // Zooms to the step above z (with the pan margin); animated zooms end at the target.
    virtual void nextZoomStep (float z, bool animate) = 0;
    // Zooms to z keeping the picture point under viewPoint where it is.
    virtual void zoomTo (float z, SxPathPoint viewPoint, bool animate) = 0;
    virtual void fitInWindow (bool animate) = 0;
    // Moves the picture by delta.x, delta.y view pixels within the pan margin.
    virtual void panBy (SxPathPoint delta) = 0;

    virtual int getViewWidth() const = 0;
    virtual int getViewHeight() const = 0;
    // The shown picture's width and height as x and y; zero without a picture.
    virtual SxPathPoint getImagePlacement() const = 0;

    virtual void repaintDocument() = 0;
    // Repaints that rectangle of the view only.
    virtual void repaintDocumentArea (juce::Rectangle<int> /*area*/) { repaintDocument(); }
    // The shown picture's rectangle in view pixels (left, top, right, bottom); all zero
    // without a picture.
    virtual SxPixelRect getViewRect() const { return {}; }
    virtual void setDocumentMouseCursor (const juce::MouseCursor& cursor) = 0;

    // The tool the view routes its mouse and painting to, or null.
    virtual SxTool* getActiveTool() const = 0;
    virtual void setActiveTool (SxTool* tool) = 0;

    // The application's host-mode question (kind 0 stand-alone, 7 the touch host).
    virtual bool isHostMode (int kind) const = 0;

protected:
    ~SxToolDocument() = default;

private:
    // Tools outlive views they once worked on; they hold weak references.
    JUCE_DECLARE_WEAK_REFERENCEABLE (SxToolDocument)
};
