#pragma once

#include "effects/SxTool.h"
#include "image/SxDirtyRect.h"

#include <vector>

// The owner of a point-list line tool.
class SxPointListLineToolCallback
{
public:
    // A click without movement, at the release point.
    virtual void pointClicked (SxPathPoint imagePoint, bool flag) = 0;
    // A finished line, its points 10 picture pixels apart along it.
    virtual void lineDrawn (std::vector<SxPathPoint> points, bool flag) = 0;

protected:
    ~SxPointListLineToolCallback() = default;
};

// Draws a freehand line over the picture and hands it to the owner as evenly spaced
// picture points, or a click as one point. While the button is held it shows the line
// drawn so far (white with a grey outline, rings at both ends), or renders the touched
// region when the owner draws the line itself. Message thread only.
class SxPointListLineTool : public SxTool
{
public:
    // The flag goes unchanged to both callback operations.
    SxPointListLineTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool flag);
    ~SxPointListLineTool() override;

    // The line being drawn, one point per picture pixel.
    const std::vector<SxPathPoint>& getPoints() const noexcept { return points; }
    const SxDirtyRect& getDirtyRect() const noexcept { return dirtyRect; }

    void updateCursor() {}
    void setToolActive (bool shouldBeActive) override;
    void paintOverlay (juce::Graphics&, const SxPixelRect& viewRect) override;
    void handleMouseUp (const juce::MouseEvent&) override;
    void handleMouseDown (const juce::MouseEvent&) override;
    void handleMouseDrag (const juce::MouseEvent&) override;

    SxPointListLineToolCallback* callback = nullptr;
    bool renderWhileDrawing = false;

private:
    SxPathPoint imagePointOf (const juce::MouseEvent&) const;

    SxPathPoint lastPoint;
    SxDirtyRect dirtyRect = SxDirtyRect::unset();
    std::vector<SxPathPoint> points;
    // In view pixels as they were when each piece was added.
    juce::Path outlinePath, linePath;
    int drawnCount = 0;
    const bool callbackFlag;
    bool multiTouch = false;
    bool buttonDown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPointListLineTool)
};
