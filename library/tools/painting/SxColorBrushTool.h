#pragma once

#include "library/tools/painting/SxBrushTool.h"

#include "image/SxRgbaPixel.h"

// The owner of a colour brush: it hands out the picture the tool paints into. The
// tool never asks it for a mask and sends no end-of-stroke notice.
class SxColorBrushToolCallback : public SxBrushToolCallback
{
public:
    float getDabSpacing (float dabWidth) override { return dabWidth / 5.0f; }
    virtual SxImageRgbaBytes* getColorImage() { return nullptr; }

protected:
    ~SxColorBrushToolCallback() = default;
};

// Paints a colour into its owner's picture with the round brush (erase mode lowers the
// picture's alpha instead), rendering the touched rectangle at once. The system
// pointer takes the dab's shape at the document's zoom. Message thread only.
class SxColorBrushTool : public SxTool
{
public:
    SxColorBrushTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool eraseMode);
    ~SxColorBrushTool() override;

    // Later dabs use it.
    void setPaintColour (SxRgbaPixel colour) noexcept { paintColour = colour; }
    SxRgbaPixel getPaintColour() const noexcept { return paintColour; }
    void setBrushOpacity (float newOpacity);
    void setBrushSize (float newSize);
    void setBrushSoftness (float newSoftness);

    SxBrush* getBrush() const noexcept { return brush.get(); }
    SxPathPoint getLastPoint() const noexcept { return lastPoint; }
    const SxDirtyRect& getStrokeDirtyRect() const noexcept { return strokeDirtyRect; }
    // The pointer picture and its hot spot, as handed to the document.
    const juce::Image& getPointerImage() const noexcept { return pointerImage; }
    juce::Point<int> getPointerHotSpot() const noexcept { return pointerHotSpot; }

    void updateCursor();
    void setToolActive (bool shouldBeActive) override;
    void paintOverlay (juce::Graphics&, const SxPixelRect& viewRect) override;
    void handleMouseUp (const juce::MouseEvent&) override;
    void handleMouseDown (const juce::MouseEvent&) override;
    void handleMouseDrag (const juce::MouseEvent&) override;

    SxColorBrushToolCallback* callback = nullptr;
    bool hideImageOverlay = false;

private:
    void rebuildBrush();
    void settingChanged();
    int getDabWidth() const;
    SxPathPoint paintedPoint (const juce::MouseEvent&) const;
    SxDirtyRect layDab (SxPathPoint p);
    std::unique_lock<std::mutex> lockPicture() const;

    std::unique_ptr<SxBrush> brush;
    SxPathPoint lastPoint;
    SxDirtyRect strokeDirtyRect = SxDirtyRect::unset();
    bool multiTouch = false;
    SxRgbaPixel paintColour { 255, 255, 0, 0 };
    float opacity = 0.5f, size = 40.0f, softness = 1.0f;
    bool eraseMode;
    bool buttonDown = false;
    bool draggedSinceDown = false;
    juce::Image pointerImage, overlayImage;
    juce::Point<int> pointerHotSpot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxColorBrushTool)
};
