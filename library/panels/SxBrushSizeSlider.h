#pragma once

#include "widgets/SxCallOutBox.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxSlider.h"

#include <functional>
#include <memory>

// A call-out that opens to the right or, without room there, to the left of its
// target, with no arrow.
class SxHorizontalCallOutBox : public SxCallOutBox
{
public:
    SxHorizontalCallOutBox (juce::Component& content, const juce::Rectangle<int>& target, juce::Component* parent);
};

// A brush's footprint: a white disc of the brush's size at the document's zoom,
// centred in the box.
class SxBrushPreviewBox : public SxComponent
{
public:
    explicit SxBrushPreviewBox (int brushSize);

    virtual void setBrushSize (int size) { brushSize = size; }
    void paint (juce::Graphics&) override;

    int brushSize;
};

// The call-out a brush-size control shows while the size changes: a 150 x 150
// black square holding a preview, beside the control inside the main component.
// It owns the box, the square and the preview, and deletes them when it closes.
class SxBrushPreviewCallOut
{
public:
    // Makes the preview for a size; the preview goes into the square.
    using MakePreview = std::function<juce::Component*(int size)>;
    // Gives an existing preview a new size.
    using ResizePreview = std::function<void (juce::Component& preview, int size)>;

    SxBrushPreviewCallOut (MakePreview make, ResizePreview resize);
    ~SxBrushPreviewCallOut();

    // Opens the call-out beside the control when it is not open, then shows the size.
    void show (juce::Component& control, int size);
    // Dismisses the box as a click outside would, and deletes all three.
    void close();

    bool isOpen() const { return box != nullptr; }
    SxHorizontalCallOutBox* getBox() const { return dynamic_cast<SxHorizontalCallOutBox*> (box.get()); }
    juce::Component* getPreview() const { return preview.getComponent(); }

private:
    MakePreview makePreview;
    ResizePreview resizePreview;
    std::unique_ptr<SxColorComponent> content;
    juce::Component::SafePointer<juce::Component> preview;
    SxCallOutBoxHolder box;

    JUCE_DECLARE_NON_COPYABLE (SxBrushPreviewCallOut)
};

// A brush-size slider: while it moves, the brush's footprint shows beside it,
// until a second after the last change. Listeners hear every change.
class SxBrushSizeSlider : public SxSlider,
                          public juce::MultiTimer
{
public:
    SxBrushSizeSlider (const juce::String& name, juce::Component* popupParent);
    ~SxBrushSizeSlider() override;

    void sliderValueChanged (juce::Slider*) override;
    void timerCallback (int timerID) override;

    static constexpr int closeTimerId = 1000;

    SxBrushPreviewCallOut previewCallOut;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxBrushSizeSlider)
};

namespace corvane
{
// The zoom of the document view (view pixels per picture pixel), 1 without one.
float getDocumentZoom();

// The brush disc every brush preview paints: diameter size x zoom x 0.9 - 2,
// white, centred on (width / 2, height / 2) in whole pixels.
void paintBrushDisc (juce::Graphics& g, int width, int height, int brushSize, float zoom);

} // namespace corvane
