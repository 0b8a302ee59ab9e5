#pragma once

#include "library/tools/painting/SxBrushTool.h"

#include <vector>

class SxBrushLineTool;

// The owner of a brush line tool: it draws the segments itself and keeps the strokes.
class SxBrushLineToolCallback : public SxBrushToolCallback
{
public:
    float getDabSpacing (float dabWidth) override { return dabWidth / 5.0f; }
    // For every new point of the stroke; a single point comes as to == from.
    virtual void drawStrokeSegment (SxBrushLineTool*, SxPathPoint /*to*/, SxPathPoint /*from*/, SxBrush*, bool /*eraseMode*/) {}
    // At the start of every overlay paint; imageRect is the picture in view pixels.
    virtual void paintToolOverlay (SxBrushLineTool*, juce::Graphics&, SxToolDocument*, const SxPixelRect* /*imageRect*/) {}
    // At the end of every stroke; the list stays valid until the next stroke begins.
    virtual void strokeCompleted (SxBrushLineTool*, const std::vector<SxPathPoint>* /*points*/) {}
    // False: the tool renders nothing itself (the owner renders its stroke list).
    virtual bool shouldRenderWhilePainting() { return true; }

protected:
    ~SxBrushLineToolCallback() = default;
};

// A brush tool that stamps nothing: it turns pointer input (or a scripted stroke) into
// evenly spaced points, hands each new piece to its owner as a segment and the whole
// list at the end. Points carry the pointer's pressure as weight and its orientation
// and tilt in their further words. Message thread only.
class SxBrushLineTool : public SxBrushTool
{
public:
    SxBrushLineTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool eraseMode);
    ~SxBrushLineTool() override;

    const std::vector<SxPathPoint>& getStrokePoints() const noexcept { return strokePoints; }
    // Forgets the points recorded of the stroke under way.
    void clearStrokePoints() noexcept { strokePoints.clear(); }

    void paintOverlay (juce::Graphics&, const SxPixelRect& viewRect) override;
    // A stroke without mouse events, in view pixels.
    void beginStroke (SxPathPoint viewPoint) override;
    void continueStroke (SxPathPoint viewPoint) override;
    void endStroke (SxPathPoint viewPoint) override;
    void handleMouseUp (const juce::MouseEvent&) override;
    void handleMouseDown (const juce::MouseEvent&) override;
    void handleMouseDrag (const juce::MouseEvent&) override;

    SxBrushLineToolCallback* lineCallback = nullptr;

private:
    SxPathPoint imagePointOf (SxPathPoint viewPoint) const;
    SxDirtyRect boxOf (SxPathPoint p) const;
    float spacingFor() const;
    void drawSegment (SxPathPoint to, SxPathPoint from);
    void renderIfWanted (const SxDirtyRect& region, bool interactive);
    // Points one spacing apart from lastPoint towards target, each with the attributes
    // of attributesFrom; returns their boxes joined to region. True when any was laid.
    bool layPointsTowards (SxPathPoint target, SxPathPoint attributesFrom, SxDirtyRect& region);
    void completeStroke (SxPathPoint end, bool addWhenUnmoved);

    std::vector<SxPathPoint> strokePoints;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxBrushLineTool)
};
