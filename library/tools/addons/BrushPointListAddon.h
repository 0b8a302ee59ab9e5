#pragma once

#include "effects/AddonCallback.h"
#include "image/SxRgbaPixel.h"
#include "image/SxStroke.h"
#include "library/tools/painting/SxBrushLineTool.h"

#include <atomic>
#include <memory>
#include <vector>

class SxImageAlphaByte;
class SxSlider;

// The stroke-recording form of the brush add-on: every painted stroke is kept as an
// SxStroke, so the strokes can be drawn at any picture size, inverted, cleared or
// rescaled; the host draws them into a mask of its own when it renders.
//
// Threads: the tools, the panel and the key handling run on the message thread,
// drawStrokes on the host's rendering thread, mapGeometry and unmapGeometry on the
// thread that renders at another size. The stroke lists (and cachedResult) are
// guarded by the host layer's field lock.
class BrushPointListAddon : public SxBrushLineToolCallback,
                            public AddonCallback
{
public:
    BrushPointListAddon (Layer* host, bool filled);
    ~BrushPointListAddon() override;

    // A host's cache, dropped whenever the picture or geometry changes.
    struct CachedResult
    {
        virtual ~CachedResult() = default;
    };

    // SxBrushLineToolCallback
    void drawStrokeSegment (SxBrushLineTool*, SxPathPoint to, SxPathPoint from, SxBrush*, bool eraseMode) override;
    void strokeCompleted (SxBrushLineTool*, const std::vector<SxPathPoint>* points) override;
    bool shouldRenderWhilePainting() override { return false; }

    // The points painted since they were last taken or drawn; the list empties.
    virtual std::vector<SxPathPoint>& takePendingPoints (std::vector<SxPathPoint>& out);
    // Toggles filled; every stroke of style 1 paints, every other one erases.
    virtual void invertStrokes();
    // Mode 0 all strokes, 1 the part painted since the last mode 1 or 2 draw, 2 the
    // stroke in progress, 3 all strokes and the one in progress; other modes nothing.
    virtual void drawStrokes (SxImageAlphaByte* mask, int mode);
    // '[' and ']' step the shared size, never during a stroke.
    virtual bool keyPressed (const juce::KeyPress& key);

    // AddonCallback
    void controlChanged (juce::Component* source) override;
    void createUI (Layer* host) override;
    void loadSettings (const SxPropertySet&, const LayerSettingsOptions&) override {}
    void saveSettings (SxPropertySet&, const LayerSettingsOptions&) override {}
    void imageChanged (SxImageRgbaBytes* picture, bool resetToDefaults) override;
    void releaseUI() override;
    void mapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override;
    void unmapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override;

    // Copies taken under the lock.
    std::vector<SxStroke> getStrokes() const;
    SxStroke getCurrentStroke() const;
    std::vector<SxPathPoint> getPendingPoints() const;
    bool isStrokeInProgress() const;
    // Replaces the finished strokes (a host loading its own).
    void setStrokes (std::vector<SxStroke> newStrokes);

    // Shared by every point-list add-on.
    inline static float sharedBrushSize = 120.0f;
    inline static float sharedBrushOpacity = 1.0f;
    inline static float sharedBrushSoftness = 1.0f;
    inline static SxRgbaPixel newStrokeColour {};

    // After each finished stroke the host is told its whole layer changed.
    bool invalidateOnStroke = false;
    // Gets every segment and finished stroke after the add-on.
    SxBrushLineToolCallback* strokeListener = nullptr;
    // The stroke mask counts as painted everywhere before the strokes.
    std::atomic<bool> filled;
    // Guarded by the host's field lock.
    std::unique_ptr<CachedResult> cachedResult;

    SxBrushLineTool* brushOnTool = nullptr;
    SxBrushLineTool* brushOffTool = nullptr;
    SxSlider* brushOnSizeSlider = nullptr;
    SxSlider* brushOffSizeSlider = nullptr;

protected:
    std::unique_lock<std::mutex> lockStrokes() const;

private:
    void showSize();
    // The host's field lock must be held.
    void dropCachedResult();

    bool strokeInProgress = false;
    std::vector<SxStroke> strokes;
    SxStroke currentStroke;
    std::vector<SxStroke> strokesBackup;
    std::vector<SxPathPoint> pendingPoints;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrushPointListAddon)
};
