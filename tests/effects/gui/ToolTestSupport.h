/*
 * Drives SxTool objects with made-up mouse events and records what they ask of their view. The
 * press, drag and release helpers build an event, update the pointer list, set the tool's document
 * to the fake view and then call the tool's handler. The tool's requests come back through the
 * SxToolDocument overrides, which log them and change zoom and offsets at once. A gesture has to
 * begin with a press, which sets the down point and the pointer entry that later events use.
 */
#pragma once

#include "effects/SxTool.h"
#include "widgets/ToolkitHost.h"

#include <cmath>
#include <vector>

namespace corvane::test
{
// A mouse event of the one mouse at a view point, pressed at downAt.
inline juce::MouseEvent mouseAt (juce::Component& view, juce::Point<float> at, juce::Point<float> downAt, int clicks = 1, juce::ModifierKeys mods = {}, bool dragged = false)
{
    // Event time and press time are the same, so a tool measures a press length of zero.
    const juce::Time time (1000);
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, time, downAt, time, clicks, dragged };
}

// A view the tools work on: zoom, offsets and a picture size, with the pointer list
// the real view keeps. It records what the tools ask of it and applies it plainly
// (no zoom steps, no pan margin, animations end at once at their target).
struct FakeToolDocument : juce::Component,
                          SxToolDocument
{
    FakeToolDocument (int viewWidth, int viewHeight, int pictureWidth, int pictureHeight)
        : pictureSize ((float) pictureWidth, (float) pictureHeight)
    {
        setSize (viewWidth, viewHeight);
    }

    SxPathPoint imagePointToView (SxPathPoint p) const override
    {
        // Offsets are in view pixels, added after scaling: at zoom 2 and offsetX 10, image x 5
        // lands on view x 20.
        p.x = p.x * zoom + offsetX;
        p.y = p.y * zoom + offsetY;
        return p;
    }

    SxPathPoint viewPointToImage (SxPathPoint p) const override
    {
        // The exact inverse of imagePointToView, so zoom must not be zero.
        p.x = (p.x - offsetX) / zoom;
        p.y = (p.y - offsetY) / zoom;
        return p;
    }

    std::vector<juce::MouseEvent> getActivePointers() const override { return pointers; }
    float getZoom() const override { return zoom; }

    void nextZoomStep (float z, bool) override
    {
        zoomSteps.push_back (z);
        zoom = z;
    }

    void zoomTo (float z, SxPathPoint at, bool) override
    {
        // The anchor is only logged. Offsets stay, so going from zoom 1 to 2 at offset 0 moves
        // image x 50 from view x 50 to 100.
        zoomTos.push_back ({ z, at.x, at.y });
        zoom = z;
    }

    // The real view's fitted zoom: 0.95 of the zoom that fits the picture.
    void fitInWindow (bool) override
    {
        ++fits;
        // The tighter side decides: a 400x300 view and an 800x300 picture give min (0.475, 0.95) =
        // 0.475. Offsets are left alone.
        zoom = std::min ((float) getWidth() * 0.95f / pictureSize.x, (float) getHeight() * 0.95f / pictureSize.y);
    }

    void panBy (SxPathPoint delta) override
    {
        pans.push_back ({ delta.x, delta.y });
        offsetX += delta.x;
        offsetY += delta.y;
    }

    int getViewWidth() const override { return getWidth(); }
    int getViewHeight() const override { return getHeight(); }
    SxPathPoint getImagePlacement() const override { return pictureSize; }
    void repaintDocument() override { ++repaints; }
    void setDocumentMouseCursor (const juce::MouseCursor& c) override { cursor = c; }
    SxTool* getActiveTool() const override { return activeTool; }
    void setActiveTool (SxTool* tool) override { activeTool = tool; }
    bool isHostMode (int kind) const override { return kind == hostMode; }

    //==============================================================================
    // Mouse input as the real view routes it to its tool.
    void press (SxTool& tool, juce::Point<float> at, int clicks = 1, juce::ModifierKeys mods = {})
    {
        downAt = at;
        // Added before the handler runs, so the tool already finds this press in
        // getActivePointers.
        pointers.push_back (mouseAt (*this, at, downAt, clicks, mods));
        tool.document = this;
        tool.handleMouseDown (pointers.back());
    }

    void drag (SxTool& tool, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        const auto e = mouseAt (*this, at, downAt, 1, mods, true);
        replaceFirstPointer (e);
        tool.document = this;
        tool.handleMouseDrag (e);
    }

    void release (SxTool& tool, juce::Point<float> at, int clicks = 1)
    {
        const auto e = mouseAt (*this, at, downAt, clicks, {}, at != downAt);
        // The latest pointer goes before the handler runs, so after a single press the tool sees
        // none left.
        if (! pointers.empty())
            pointers.pop_back();
        tool.document = this;
        tool.handleMouseUp (e);
    }

    void replaceFirstPointer (const juce::MouseEvent& e)
    {
        // MouseEvent can't be assigned to, so the list is rebuilt from copies and swapped in. An
        // empty list stays empty.
        std::vector<juce::MouseEvent> next;
        for (size_t i = 0; i < pointers.size(); ++i)
            next.push_back (i == 0 ? e : pointers[i]);
        pointers.swap (next);
    }

    float zoom = 1.0f, offsetX = 0.0f, offsetY = 0.0f;
    SxPathPoint pictureSize;
    int hostMode = 0;
    std::vector<juce::MouseEvent> pointers;
    juce::Point<float> downAt;

    struct ZoomTo
    {
        float zoom, x, y;
    };
    std::vector<float> zoomSteps;
    std::vector<ZoomTo> zoomTos;
    std::vector<juce::Point<float>> pans;
    int fits = 0, repaints = 0;
    juce::MouseCursor cursor { juce::MouseCursor::CrosshairCursor };
    SxTool* activeTool = nullptr;
};

// The main component's tool switching: one active tool at most, stored in the view.
struct ToolSwitchingHost : ToolkitHost
{
    // The view is held by reference and must outlive the host.
    explicit ToolSwitchingHost (FakeToolDocument& view) : document (view) { setToolkitHost (this); }
    ~ToolSwitchingHost() override { setToolkitHost (nullptr); }

    juce::Component* getMainComponent() override { return &document; }
    void enterModal (juce::Component*, int) override {}
    juce::Component* exitModal (juce::Component*) override { return nullptr; }

    void activateTool (SxTool* tool) override
    {
        // Logged before the early return, so repeated and null requests count too.
        requests.push_back (tool);

        if (tool != nullptr && tool->isToolActive())
            return;

        // The old tool is switched off while the view still names it as active; a null request
        // then leaves no tool.
        if (auto* previous = document.getActiveTool())
            previous->setToolActive (false);
        document.setActiveTool (nullptr);

        if (tool != nullptr)
        {
            // Set before setToolActive, so the tool has its view when it is switched on.
            tool->document = &document;
            document.setActiveTool (tool);
            tool->setToolActive (true);
        }
    }

    FakeToolDocument& document;
    std::vector<SxTool*> requests;
};

} // namespace corvane::test
