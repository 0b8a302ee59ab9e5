#pragma once

#include "effects/SxTool.h"
#include "image/SxBrush.h"
#include "image/SxDirtyRect.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPathPoint.h"
#include "image/SxSmartPtr.h"

#include <memory>
#include <mutex>

class SxBrushTool;

// The owner of a brush tool: it hands out the mask the tool paints into and decides
// the dab spacing.
class SxBrushToolCallback
{
public:
    // The mask the dabs go into (and that the red overlay shows); null paints nothing.
    virtual SxImageAlphaByte* getMask() { return nullptr; }
    // The painted point for the pointer's picture point (weight 1, zero words).
    virtual SxPathPoint adjustPoint (SxPathPoint p) { return p; }
    // Distance between dabs for a dab of the width (picture pixels).
    virtual float getDabSpacing (float dabWidth) { return dabWidth * 0.125f; }
    // At the end of every one-pointer stroke.
    virtual void strokeEnded (SxBrushTool*) {}
    // Held while the tool stamps into the mask (or the colour picture of the colour
    // brush): an owner whose render reads them on another thread returns its lock.
    virtual std::mutex* getMaskLock() { return nullptr; }

protected:
    ~SxBrushToolCallback() = default;
};

namespace corvane::painting
{
// What the brush and colour brush tools ask of their owner alike: its lock, held
// (none without an owner or a lock), and the painted point of a pointer event (the
// event's picture point, adjusted by the owner).
std::unique_lock<std::mutex> lockOwner (SxBrushToolCallback* owner);
SxPathPoint paintedPoint (const SxToolDocument& document, SxBrushToolCallback* owner, const juce::MouseEvent& e);
} // namespace corvane::painting

// A canvas tool that paints round soft dabs into its owner's mask (erase mode takes
// them away) and renders just the touched rectangle at once. It hides the system
// pointer over the document and draws its own brush cursor; while the button is held
// it shows the whole mask in red over the picture. Message thread only.
class SxBrushTool : public SxTool
{
public:
    SxBrushTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool eraseMode);
    ~SxBrushTool() override;

    // Each replaces the brush by one with the new setting.
    virtual void setBrushOpacity (float newOpacity);
    void setBrushSoftness (float newSoftness);
    // Also repaints the cursor's square for the larger of the two sizes.
    void setBrushSize (float newSize);

    float getBrushSize() const noexcept { return size; }
    float getBrushOpacity() const noexcept { return opacity; }
    float getBrushSoftness() const noexcept { return softness; }
    bool isEraseMode() const noexcept { return eraseMode; }
    SxBrush* getBrush() const noexcept { return brush.get(); }
    SxPathPoint getLastPoint() const noexcept { return lastPoint; }
    const SxDirtyRect& getStrokeDirtyRect() const noexcept { return strokeDirtyRect; }
    // -1000, -1000 while the pointer is outside the document.
    juce::Point<float> getCursorPosition() const noexcept { return cursorPosition; }
    // The cursor picture, twice the size it is drawn at; null until the tool is active.
    const juce::Image& getCursorImage() const noexcept { return cursorJuceImage; }
    // The red picture of the mask shown while the button is down.
    const juce::Image& getMaskOverlay() const noexcept { return overlayJuceImage; }

    // The byte a painting dab adds with: opacity x 255 x pressure, where a product of 1
    // or less is taken as a fraction of a byte once more (0.002 gives 130).
    static std::uint8_t dabAlpha (float opacity, float pressure) noexcept;

    void updateCursor();
    void setToolActive (bool shouldBeActive) override;
    void paintOverlay (juce::Graphics&, const SxPixelRect& viewRect) override;
    void handleMouseUp (const juce::MouseEvent&) override;
    void handleMouseMove (const juce::MouseEvent&) override;
    void handleMouseDown (const juce::MouseEvent&) override;
    void handleMouseDrag (const juce::MouseEvent&) override;
    void handleMouseEnter (const juce::MouseEvent&) override;
    void handleMouseExit (const juce::MouseEvent&) override;

    SxBrushToolCallback* callback = nullptr;
    // Size counts view pixels: each press rebuilds the brush at size / zoom.
    bool sizeInViewPixels = false;
    // A ring cursor instead of one shaped like the dab.
    bool outlineCursor = true;
    bool hideMaskOverlay = false;

protected:
    void rebuildBrush (float brushOpacity);
    // The brush mask's width at scale 1.
    int getDabWidth() const;
    // Repaints the cursor squares at the old and the new position, which it takes.
    void moveCursor (juce::Point<int> position);
    void paintCursor (juce::Graphics&) const;
    bool hasValidCursorPosition() const noexcept { return cursorPosition.x != -1000.0f || cursorPosition.y != -1000.0f; }
    std::unique_lock<std::mutex> lockMask() const;

    std::unique_ptr<SxBrush> brush;
    SxPathPoint lastPoint;
    SxDirtyRect strokeDirtyRect = SxDirtyRect::unset();
    juce::Image cursorJuceImage;
    juce::Point<float> cursorPosition { -1000.0f, -1000.0f };
    // Of the last pointer event (set by the line tool).
    float pointerWeight = 1.0f, pointerOrientation = 0.0f, pointerTiltX = 0.0f, pointerTiltY = 0.0f;
    bool multiTouch = false;
    float opacity = 0.5f, size = 40.0f, softness = 1.0f;
    bool eraseMode;
    bool buttonDown = false;
    bool draggedSinceDown = false;

private:
    SxPathPoint paintedPoint (const juce::MouseEvent&) const;
    // One dab at p into the owner's mask; returns its box.
    SxDirtyRect layDab (SxImageAlphaByte* mask, SxPathPoint p, float pressure);
    void refreshMaskOverlay (const SxImageAlphaByte& mask);

    // The overlay keeps its pictures; each paint refreshes what was painted since.
    corvane::Retained<SxImageRgbaBytes> overlayImage;
    juce::Image overlayJuceImage;
    const SxImageAlphaByte* overlayMask = nullptr;
    SxDirtyRect overlayPending = SxDirtyRect::unset();
    bool overlayStale = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxBrushTool)
};
