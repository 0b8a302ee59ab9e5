#pragma once

#include "library/tools/placement/SxPlacementTool.h"

// Edits one current placement: a corner turns and scales it about its centre, a press
// inside moves it (its centre kept on the picture), arrow keys nudge it. With several
// selected (and multiple selection on) the pointer falls back to the base tool.
class SxCenterResizePlacementTool : public SxPlacementTool
{
public:
    SxCenterResizePlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    ~SxCenterResizePlacementTool() override;

    // What a press grabbed.
    enum PressMode
    {
        pressedNothing = 0,
        pressedMove = 1,
        pressedTurnAndScale = 2,
    };

    static constexpr int nudgeCloseMs = 1500;

    // On activation and deactivation alike the first placement becomes the current
    // and only selected one.
    void setToolActive (bool shouldBeActive) override;
    bool handleKeyPress (const juce::KeyPress&) override;
    bool handleKeyStateChange (bool keyDown) override;
    void handleMouseUp (const juce::MouseEvent&) override;
    void handleMouseDown (const juce::MouseEvent&) override;
    void handleMouseDrag (const juce::MouseEvent&) override;
    void paintSideHandles (juce::Graphics&, const SxPixelRect&, SxPlacement*) override {}
    void paintRotateHandle (juce::Graphics&, const SxPixelRect&, SxPlacement*) override {}
    void timerCallback (int timerId) override;

    virtual void paintExtras (juce::Graphics&, const SxPixelRect&, SxPlacement*) {}

    bool notifyWhileDragging = false;
    // Compared against the owner's list before it is read: a deleted one is forgotten.
    SxPlacement* currentPlacement = nullptr;
    SxPlacement stepPlacement;
    bool nudgeActive = false;
    int nudgeCount = 0;
    bool keepCentreInPicture = true;
    int pressMode = pressedNothing;
    SxPathPoint pressPoint { 0.0f, 0.0f };
    float pressDistance = 0.0f;
    float pressOrientation = 0.0f;
    float pressAngle = 0.0f;
    bool twoFingerActive = false;

private:
    bool fallsBackToBase();
    // The current placement while the owner still lists it; otherwise it is forgotten.
    SxPlacement* liveCurrentPlacement();
    bool nudgeCurrent (int dx, int dy);
    void renderOrRepaint (const SxDirtyRect& r);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxCenterResizePlacementTool)
};
