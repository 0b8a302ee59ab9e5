#pragma once

#include "effects/SpotlightEllipse.h"
#include "effects/SxTool.h"

#include <mutex>
#include <vector>

// The owner of the spotlights the tool edits.
class SxEllipseToolCallback
{
public:
    // A finished edit (add, delete, or a drag that changed something).
    virtual void ellipsesChanged() = 0;
    // The list to edit.
    virtual std::vector<SpotlightEllipse>& getEllipses() = 0;
    // Held while the list changes: a render copies it meanwhile.
    virtual std::mutex& getEllipsesLock() const = 0;

protected:
    ~SxEllipseToolCallback() = default;
};

// Places and shapes the spotlights on the picture: draws their outlines, handles on
// the selected one, and turns drags into moving the centre, stretching a radius or
// turning the ellipse. Each finished edit is reported once, at the release.
class SxEllipseTool : public SxTool
{
public:
    SxEllipseTool (const juce::String& name, const juce::Image& normal, const juce::Image& hover, const juce::Image& activeImage);
    ~SxEllipseTool() override;

    // Appends the spotlight selected (the others deselected) while fewer than
    // getMaxEllipses() are there, and reports it; otherwise nothing.
    void addEllipse (const SpotlightEllipse& ellipse);
    // Drops the selected spotlights (only with force when one is left) and reports it.
    void removeSelectedEllipse (bool force);
    int getMaxEllipses() const noexcept { return maxEllipses; }

    void setToolActive (bool shouldBeActive) override;
    void paintOverlay (juce::Graphics&, const SxPixelRect& viewRect) override;
    void handleMouseUp (const juce::MouseEvent&) override;
    void handleMouseDown (const juce::MouseEvent&) override;
    void handleMouseDrag (const juce::MouseEvent&) override;

    // What a press hit.
    enum HitPart
    {
        topHandle = 0,
        rightHandle = 1,
        bottomHandle = 2,
        leftHandle = 3,
        body = 5,
        nothing = 10,
        otherSelected = 12,
    };

    bool isOverlayHidden() const noexcept { return overlayHidden; }
    // Owners that add or remove spotlights show the outlines again.
    void setOverlayHidden (bool hidden) noexcept { overlayHidden = hidden; }
    int getHitPart() const noexcept { return hitPart; }

    // A press this close to a handle or the centre (view pixels) grabs it.
    static constexpr float grabDistance = 30.0f;
    // A handle dragged nearer the centre than this (picture pixels) only turns.
    static constexpr float minimumRadius = 20.0f;

    SxEllipseToolCallback* ellipseCallback = nullptr;

private:
    // The last selected spotlight, or null.
    static SpotlightEllipse* lastSelected (std::vector<SpotlightEllipse>& list) noexcept;
    SxPathPoint toPicture (juce::Point<float> viewPoint) const;
    SxPathPoint toView (SxPathPoint picturePoint) const;
    // What a press at the view point does to the selected spotlight e.
    int hitSelected (const SpotlightEllipse& e, juce::Point<float> viewPoint) const;
    void dragHandle (SpotlightEllipse& e, juce::Point<float> viewPoint, bool keepProportions) const;

    bool overlayHidden = false;
    int maxEllipses = 4;
    SxPathPoint grabOffset { 0.0f, 0.0f };
    int hitPart = nothing;
    bool multiTouch = false;
    bool pressed = false;
    SpotlightEllipse pressCopy = SpotlightEllipse::makeLoadTemplate();
    SxPathPoint lastMousePoint { 0.0f, 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxEllipseTool)
};
