#pragma once

#include "effects/AddonCallback.h"
#include "library/tools/addons/BrushToolPanels.h"
#include "library/tools/addons/SxHandTintStroke.h"
#include "library/tools/painting/SxBrushLineTool.h"
#include "library/tools/painting/SxEyeDropperTool.h"
#include "widgets/SxCallbacks.h"

#include <memory>
#include <mutex>
#include <vector>

class ColorHistoryAddon;
class SxImageAlphaByte;
class SxImageButton;
class SxLabelColorPickerWithColorHistory;
class SxLayoutComponent;
class SxTabController;
class SxThreeImageButton;

// The stroke listener of the hand-tint add-on: it gets the segments and finished strokes
// after the add-on, and the points the eye-dropper picks.
class HandTintStrokeListener : public SxBrushLineToolCallback
{
public:
    virtual void pointPicked (SxTool*, SxPathPoint imagePoint, bool shiftDown) = 0;
};

// Colours a black-and-white result by hand: a paint brush, an erase brush and an
// eye-dropper; every painted stroke is kept as an SxHandTintStroke and stamped into a
// mask on request. The add-on draws no colour itself: the host, or the stroke listener,
// tints through the mask.
//
// Threads: tools, keys and controls on the message thread; drawStrokes on whichever
// thread renders the host; the stroke lists are guarded by the host layer's field lock.
class HandTintBrushPointListAddon : public SxBrushLineToolCallback,
                                    public AddonCallback,
                                    public SxColorPickerCallback,
                                    public SxToolCallback,
                                    public juce::Button::Listener,
                                    public juce::Slider::Listener,
                                    public SxControlChangedCallback,
                                    public SxEyeDropperToolCallback
{
public:
    HandTintBrushPointListAddon (Layer* host, bool filled);
    ~HandTintBrushPointListAddon() override;

    struct CachedResult
    {
        virtual ~CachedResult() = default;
    };

    // SxBrushLineToolCallback
    void drawStrokeSegment (SxBrushLineTool*, SxPathPoint to, SxPathPoint from, SxBrush*, bool eraseMode) override;
    void strokeCompleted (SxBrushLineTool*, const std::vector<SxPathPoint>* points) override;
    bool shouldRenderWhilePainting() override { return false; }

    virtual std::vector<SxPathPoint> takePendingPoints();
    // Toggles filled; erasing strokes paint with the paint style, all others erase.
    virtual void invertStrokes();
    virtual bool isPaintToolSelected() const;
    virtual bool isEraseToolSelected() const;
    // Mode 0 all strokes, 1 the part painted since the last mode 1 or 2 draw, 2 the
    // stroke in progress, 3 all strokes and the one in progress; other modes nothing.
    virtual void drawStrokes (SxImageAlphaByte* mask, int mode);
    // 0 paints with the stroke's colour, 2 with the unedited picture's.
    virtual int getPaintStyle() const { return 0; }
    virtual bool keyPressed (const juce::KeyPress& key);
    virtual void activateSelectedTool();
    virtual void refreshActiveToolCursor();
    // Fills an effect's option page: without tool tabs a "Brushes" strip with the tools
    // and a reset button, then a tab controller with one page per tool.
    virtual void buildBrushesPanel (SxLayoutComponent* parent);

    // AddonCallback
    void updateUI() override;
    void controlChanged (juce::Component* source) override;
    virtual void createTools (Layer* host);
    void createUI (Layer* host) override;
    void loadSettings (const SxPropertySet&, const LayerSettingsOptions&) override;
    void saveSettings (SxPropertySet&, const LayerSettingsOptions&) override;
    void imageChanged (SxImageRgbaBytes* picture, bool resetToDefaults) override;
    void releaseUI() override;
    void mapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override;
    void unmapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override;

    // The other callbacks
    void colorChanged (juce::Button* picker, juce::uint32 colour) override;
    void toolChanged (SxTool* tool) override { controlChanged (tool); }
    void toolActivated (SxTool* tool, bool active) override;
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void sliderValueChanged (juce::Slider* slider) override { controlChanged (slider); }
    void pointPicked (SxTool* tool, SxPathPoint imagePoint, bool shiftDown) override;

    // Copies taken under the lock.
    std::vector<SxHandTintStroke> getStrokes() const;
    SxHandTintStroke getCurrentStroke() const;
    bool isStrokeInProgress() const;
    void setStrokes (std::vector<SxHandTintStroke> newStrokes);

    static constexpr float minimumSize = corvane::brush_panels::minimumBrushSize, maximumSize = corvane::brush_panels::maximumBrushSize;

    // Shared by every hand-tint add-on.
    inline static float handTintBrushSize = 120.0f;
    inline static float handTintBrushOpacity = 1.0f;
    inline static float handTintBrushSoftness = 1.0f;
    inline static float handTintColorVariance = 0.5f;
    // 0 paint, 1 erase, 2 eye-dropper, -1 none.
    inline static int handTintSelectedTool = 0;

    std::atomic<bool> filled;
    // Guarded by the host's field lock.
    std::unique_ptr<CachedResult> cachedResult;
    SxRgbaPixel brushColour;
    SxBrushLineTool* brushOnTool = nullptr;
    SxBrushLineTool* brushOffTool = nullptr;
    SxEyeDropperTool* eyeDropperTool = nullptr;
    juce::String paletteName { "Color Palette : " };
    HandTintStrokeListener* strokeListener = nullptr;
    bool uiBuilt = false;
    // Parts of the option page, which owns them.
    SxTabController* toolTabController = nullptr;
    SxLabelColorPickerWithColorHistory* colorPicker = nullptr;
    SxThreeImageButton* clearSelectionButton = nullptr;
    SxLayoutComponent* parentLayout = nullptr;
    // Sits in the option page's tool strip, which deletes none of its children.
    std::unique_ptr<SxImageButton> resetButton;

protected:
    // Paint tool pictures and tooltip; the colorize form paints the original colour.
    virtual void makePaintTool();
    SxBrushLineTool* makeBrushTool (const juce::String& name, const char* image, bool erase, const juce::String& bounds, const juce::String& tooltip);

private:
    // The small option row of a brush tool when the main component keeps tool tabs.
    void addToolRow (Layer& layer, juce::Component& panel);
    std::unique_lock<std::mutex> lockStrokes() const;
    void writeColourToSettings() const;
    // The main component's colour history stops telling this add-on's colour row.
    void forgetColorHistory();
    // Rows of the option page that outlive the add-on stop reporting to it.
    void detachFromPage();

    bool strokeInProgress = false;
    std::vector<SxHandTintStroke> strokes;
    SxHandTintStroke currentStroke;
    std::vector<SxHandTintStroke> savedStrokes;
    std::vector<SxPathPoint> pendingPoints;
    // Compared only, never called: the row may be gone.
    const void* pageHistoryListener = nullptr;
    // The option page's rows that report to this add-on or write its colour.
    std::vector<juce::Component::SafePointer<juce::Component>> pageRows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HandTintBrushPointListAddon)
};

// Paints the colour of the unedited picture back.
class HandTintColorizeBrushPointListAddon : public HandTintBrushPointListAddon
{
public:
    using HandTintBrushPointListAddon::HandTintBrushPointListAddon;

    int getPaintStyle() const override { return 2; }

protected:
    void makePaintTool() override;
};
