#pragma once

#include "effects/SxTool.h"
#include "effects/SxToolDocument.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "widgets/ToolkitHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The view that shows the picture: zoom and pan, a drop shadow over a checkerboard,
// up to three further images over it, and picture <-> view coordinates for the tools.
//
// The view keeps a reference to every picture it shows, so a picture replaced or
// dropped elsewhere stays readable here until the next set call.
class GenericAppDocument : public juce::Component,
                           public juce::Button::Listener,
                           public juce::MultiTimer,
                           public SxToolDocument
{
public:
    GenericAppDocument();
    ~GenericAppDocument() override;

    //==============================================================================
    // Pictures. Callable from any thread: they hold the message-manager lock and do
    // nothing when it cannot be had.
    virtual void setSecondImage (SxImageRgbaBytes* image);
    virtual void setThirdImage (SxImageRgbaBytes* image, const SxPixelRect* region);
    virtual void setFourthImage (SxImageAlphaByte* mask, const SxPixelRect* region);
    virtual void setDisplayedImage (SxImageRgbaBytes* image);
    virtual void updateDisplayedRegion (const SxPixelRect& region);

    SxImageRgbaBytes* getDisplayedImage() const noexcept { return displayedImage.get(); }
    const juce::Image& getDisplayedFrameworkImage() const noexcept { return displayedFrameworkImage; }
    bool hasPlaceholder() const noexcept { return placeholder != nullptr; }
    // The drop box shown until the first picture; a click on it opens the chooser.
    juce::Component* getPlaceholder() const noexcept { return placeholder.get(); }
    static constexpr const char* placeholderCaption = "Drop a photo here\nor click to choose one";

    //==============================================================================
    // Geometry (message thread); zero values without a picture.
    virtual SxPixelRect getImageBounds() const;
    SxPixelRect getViewRect() const override;
    virtual float getImageScale() const;
    SxPathPoint getImagePlacement() const override;

    SxPathPoint imagePointToView (SxPathPoint p) const override;
    SxPathPoint viewPointToImage (SxPathPoint p) const override;
    SxPixelRect imageRectToView (float left, float top, float right, float bottom) const;
    SxPixelRect viewRectToImage (float left, float top, float right, float bottom) const;
    SxRgbaPixel getImageColourAtViewPoint (SxPathPoint viewPoint) const;
    std::vector<juce::MouseEvent> getActivePointers() const override;

    //==============================================================================
    // Zoom and pan (message thread).
    virtual void zoomOut();
    virtual void zoomIn();
    void nextZoomStep (float z, bool animate) override;
    virtual SxPathPoint getOffsetsForZoom (float z) const;
    void zoomTo (float z, SxPathPoint viewPoint, bool animate) override;
    void fitInWindow (bool animate) override;
    virtual void showActualSize();
    void panBy (SxPathPoint delta) override;

    // The zoom steps 0.125 .. 16 above and below a zoom value.
    static float stepUp (float z) noexcept;
    static float stepDown (float z) noexcept;

    bool isAnimating() const { return isTimerRunning (animationTimerId); }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}
    void timerCallback (int timerId) override;

    //==============================================================================
    // Canvas tools: what the active tool uses of the view, and the main component's
    // key forwarding. The key calls reach the active tool only while it is active
    // and its overlay is shown; they answer whether the tool took the key.
    float getZoom() const override { return zoom; }
    int getViewWidth() const override { return getWidth(); }
    int getViewHeight() const override { return getHeight(); }
    void repaintDocument() override { repaint(); }
    void repaintDocumentArea (juce::Rectangle<int> area) override { repaint (area); }
    void setDocumentMouseCursor (const juce::MouseCursor& newCursor) override { setMouseCursor (newCursor); }
    SxTool* getActiveTool() const override { return activeTool.getComponent(); }
    void setActiveTool (SxTool* tool) override { activeTool = tool; }
    bool isHostMode (int kind) const override;
    bool toolKeyPressed (const juce::KeyPress& key);
    bool toolKeyStateChanged (bool isKeyDown);

    //==============================================================================
    // Read and written by the main component and the tools. A deleted tool reads
    // as none.
    juce::Component::SafePointer<SxTool> activeTool;
    // While set the active tool's overlay is not painted (a full-size save runs).
    bool toolsHidden = false;
    float zoom = 1.0f;
    float offsetX = 0.0f, offsetY = 0.0f;
    GenericAppDocumentMouseInterceptCallback* mouseInterceptCallback = nullptr;

    enum TimerIds
    {
        animationTimerId = 100,
        repaintTimerId = 5000,
    };

private:
    struct Placement
    {
        float left = 0, top = 0, right = 0, bottom = 0;
    };

    struct Fit
    {
        float zoom, x, y;
    };

    // The zoom and offsets that fit the picture into a view of the given size, and
    // whether the picture is shown so now.
    Fit getFitFor (juce::Point<float> viewSize) const;
    bool isFittedTo (juce::Point<float> viewSize) const;

    Placement getPlacement() const;
    juce::Rectangle<int> getPaintArea() const;
    int getPictureWidth() const noexcept { return displayedFrameworkImage.getWidth(); }
    int getPictureHeight() const noexcept { return displayedFrameworkImage.getHeight(); }
    void keepViewCentre (float oldZoom, float newZoom);
    SxPathPoint getOffsetsForZoomFrom (float oldZoom, float newZoom) const;
    void applyPanMargin();
    void startAnimation (float targetZoom, float targetOffsetX, float targetOffsetY);
    void zoomChanged();
    // The active tool with this view stored in it, while it is active; else null.
    SxTool* routedTool();
    void paintBackground (juce::Graphics&, juce::Rectangle<int> area) const;
    void paintShadow (juce::Graphics&, const Placement&) const;
    static void refreshFrameworkImage (const SxImageRgbaBytes& image, juce::Image& frameworkImage);
    void rebuildMaskTint();

    corvane::Retained<SxImageRgbaBytes> displayedImage;
    juce::Image displayedFrameworkImage;
    std::unique_ptr<juce::ImageComponent> placeholder;
    bool repaintPending = false;

    corvane::Retained<SxImageRgbaBytes> secondImage;
    juce::Image secondFrameworkImage;
    corvane::Retained<SxImageRgbaBytes> thirdImage;
    juce::Image thirdFrameworkImage;
    SxImageAlphaByte* maskImage = nullptr;
    corvane::Retained<SxImageRgbaBytes> maskTintImage;
    juce::Image maskFrameworkImage;

    float animStartZoom = 0, animStartOffsetX = 0, animStartOffsetY = 0;
    float animZoomChange = 0, animOffsetXChange = 0, animOffsetYChange = 0;
    juce::uint32 animStartTime = 0;
    int animElapsed = 0, animDuration = 0;

    // The latest event of each pointer that is down, in the order of pressing.
    std::vector<std::unique_ptr<juce::MouseEvent>> pointers;
    // From a press that reached a tool to the last release: the edit it makes (a
    // spotlight moved or stretched) belongs to the picture it was begun on.
    std::unique_ptr<corvane::OpensHold> toolPressHold;
    juce::Point<float> lastViewSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppDocument)
};
