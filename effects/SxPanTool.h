#pragma once

#include "effects/SxTool.h"

// Moves the picture in the document view: a one-pointer drag pans (once it has gone
// past a few pixels), a two-finger pinch zooms and pans, and a double click switches
// between the fitted view and twice that zoom about the clicked point. Paints nothing.
class SxPanTool : public SxTool
{
public:
    SxPanTool (const juce::String& name, const juce::Image& normal, const juce::Image& hover, const juce::Image& activeImage);
    ~SxPanTool() override;

    void setSinglePointerPan (bool shouldPan) noexcept { singlePointerPan = shouldPan; }

    void handleMouseUp (const juce::MouseEvent&) override;
    void handleMouseDown (const juce::MouseEvent&) override;
    void handleMouseDrag (const juce::MouseEvent&) override;

    // A one-pointer drag pans only once it is farther than this from the press.
    static constexpr float panThreshold = 8.0f;

    // The zoom a pinch step asks for: the pinch's scale applied to the zoom, within
    // 0.125 .. 3. A zero last distance keeps the zoom (within the same limits).
    static float pinchZoom (float distance, float lastDistance, float zoom) noexcept;
    // The zoom a double click compares with: 0.85 of the zoom that fits the picture.
    static float doubleClickFit (int viewWidth, int viewHeight, float pictureWidth, float pictureHeight) noexcept;

private:
    bool hasLastPoint() const noexcept { return lastPoint.x != 0 && lastPoint.y != 0; }

    bool singlePointerPan = true;
    // In view pixels; (0, 0) means none.
    juce::Point<int> lastPoint;
    bool panning = false;
    float pinchDistance = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPanTool)
};
