#pragma once

#include "effects/SxTool.h"
#include "image/SxRgbaPixel.h"

// The owner of an eye-dropper or click tool: told the picture point of each click.
class SxEyeDropperToolCallback
{
public:
    virtual ~SxEyeDropperToolCallback() = default;

    // The release point in picture pixels; shiftDown is the release's Shift key.
    virtual void pointPicked (SxTool*, SxPathPoint imagePoint, bool shiftDown) = 0;
    // At the start of every overlay paint; imageRect is the picture in view pixels.
    virtual void paintToolOverlay (SxTool*, juce::Graphics&, SxToolDocument*, const SxPixelRect* /*imageRect*/) {}
    // The colour the swatch shows: the working picture's pixel at the point, all zero
    // past its last column or row.
    virtual SxRgbaPixel sampleColour (SxTool*, SxPathPoint imagePoint);
};

// Replaces the pointer by an eye-dropper, shows a round swatch of the colour under it
// and reports the clicked picture point. Message thread only.
class SxEyeDropperTool : public SxTool
{
public:
    SxEyeDropperTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, SxEyeDropperToolCallback* callback);
    ~SxEyeDropperTool() override;

    // The compiled-in pointer picture and its hot spot (the dropper's tip).
    static juce::Image getPointerImage();
    static juce::Point<int> getPointerHotSpot();
    // Where the 30 x 30 swatch goes for a pointer at p on a document of that width.
    static juce::Point<int> swatchCorner (juce::Point<int> p, int documentWidth) noexcept;

    void setToolActive (bool shouldBeActive) override;
    void paintOverlay (juce::Graphics&, const SxPixelRect& viewRect) override;
    void handleMouseUp (const juce::MouseEvent&) override;
    void handleMouseMove (const juce::MouseEvent&) override;
    void handleMouseDown (const juce::MouseEvent&) override {}
    void handleMouseDrag (const juce::MouseEvent&) override {}

    SxEyeDropperToolCallback* callback;

private:
    juce::Point<int> lastPointer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxEyeDropperTool)
};

// Reports single clicks; a two-finger pinch (the tool base's) reports nothing.
class SxClickTool : public SxTool
{
public:
    SxClickTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, SxEyeDropperToolCallback* callback);
    ~SxClickTool() override;

    void handleMouseUp (const juce::MouseEvent&) override;
    void handleMouseDown (const juce::MouseEvent&) override;

    SxEyeDropperToolCallback* callback;

private:
    bool pinched = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxClickTool)
};
