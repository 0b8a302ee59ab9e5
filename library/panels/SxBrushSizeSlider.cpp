/*
 * Shows a brush's footprint in a call-out while a size slider moves. Each change goes from
 * sliderValueChanged to the call-out's show, which builds the square, preview and box if none is
 * open and then passes the size on; the same change restarts the timer that closes the call-out.
 * Making and resizing the preview are functions handed in, so the call-out does not depend on the
 * preview's type.
 */
#include "SxBrushSizeSlider.h"

#include "effects/SxToolDocument.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/ColourBytes.h"
#include "widgets/ToolkitHost.h"

namespace corvane
{
float getDocumentZoom()
{
    // A missing host, or a document view of another type, falls through to 1.
    if (auto* host = getToolkitHost())
        if (auto* document = dynamic_cast<SxToolDocument*> (host->getDocumentView()))
            return document->getZoom();

    return 1.0f;
}

void paintBrushDisc (juce::Graphics& g, int width, int height, int brushSize, float zoom)
{
    // Size 20 at zoom 2 gives 20 x 2 x 0.9 - 2 = 34 pixels. Size 2 at zoom 1 gives -0.2, and
    // nothing is drawn.
    const float d = (float) brushSize * zoom * 0.9f - 2.0f;

    if (d <= 0.0f)
        return;

    const float cx = (float) (width / 2), cy = (float) (height / 2);
    g.setColour (juce::Colours::white);
    g.fillEllipse (cx - d / 2.0f, cy - d / 2.0f, d, d);
}

} // namespace corvane

//==============================================================================
SxHorizontalCallOutBox::SxHorizontalCallOutBox (juce::Component& contentToShow, const juce::Rectangle<int>& target, juce::Component* parent)
    : SxCallOutBox (contentToShow, target, parent, SxCallOutBox::rightOrLeft, 0.0f)
{
}

//==============================================================================
SxBrushPreviewBox::SxBrushPreviewBox (int size) : SxComponent ({}), brushSize (size)
{
    setSize (0, 0);
    setInterceptsMouseClicks (false, false);
    corvane::addToMainComponent (*this);
    setVisible (true);
}

void SxBrushPreviewBox::paint (juce::Graphics& g)
{
    corvane::paintBrushDisc (g, getWidth(), getHeight(), brushSize, corvane::getDocumentZoom());
}

//==============================================================================
SxBrushPreviewCallOut::SxBrushPreviewCallOut (MakePreview make, ResizePreview resize)
    : makePreview (std::move (make)), resizePreview (std::move (resize))
{
}

SxBrushPreviewCallOut::~SxBrushPreviewCallOut() { close(); }

void SxBrushPreviewCallOut::show (juce::Component& control, int size)
{
    if (box == nullptr)
    {
        content = std::make_unique<SxColorComponent>();
        corvane::setBoundsFromExpression (*content, "0,0, 150, 150");
        content->setColour (corvane::argbBytes (255, 0, 0, 0));

        // The safe pointer reads null once the preview has been deleted, so a fresh one is made; a
        // preview that still exists is reused.
        if (preview == nullptr)
        {
            preview = makePreview (size);
            corvane::setBoundsFromExpression (*preview, "0,0, 150, 150");
        }

        content->addAndMakeVisible (preview);

        auto* main = corvane::getMainComponent();
        // The target must be in the coordinates of the box's parent: those of the main component,
        // or of the screen when there is none.
        const auto target = main != nullptr ? main->getLocalArea (&control, control.getLocalBounds()) : control.getScreenBounds();
        box.reset (new SxHorizontalCallOutBox (*content, target, main));
        // The framework places a new box before its sides are known; place it again.
        box->refreshPosition();
    }

    if (auto* p = preview.getComponent())
    {
        resizePreview (*p, size);
        p->repaint();
    }
}

void SxBrushPreviewCallOut::close()
{
    if (auto* open = box.get())
        open->mouseUpAttemptWhenModal();

    // The box goes with its content: a hidden box left behind would keep
    // watching the control.
    box.reset();
    // Released after the box, which was built on a reference to it.
    content.reset();
}

//==============================================================================
SxBrushSizeSlider::SxBrushSizeSlider (const juce::String& name, juce::Component* popupParent)
    : SxSlider (name, popupParent),
      previewCallOut ([] (int size) -> juce::Component*
                      { return new SxBrushPreviewBox (size); },
                      [] (juce::Component& preview, int size)
                      {
                          if (auto* box = dynamic_cast<SxBrushPreviewBox*> (&preview))
                              box->setBrushSize (size);
                      })
{
    slider->setRange (0.0, 1.0, 0.01);
    slider->setScrollWheelEnabled (false);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Changes have to arrive during the drag, or the preview would appear only at its end.
    slider->setChangeNotificationOnlyOnRelease (false);
    slider->setPopupDisplayEnabled (true, false, corvane::getMainComponent());
}

SxBrushSizeSlider::~SxBrushSizeSlider()
{
    stopTimer (closeTimerId);
    previewCallOut.close();
    deleteAllChildren();
}

void SxBrushSizeSlider::sliderValueChanged (juce::Slider* s)
{
    // The fraction is dropped, so 12.9 shows as 12. A null argument falls back to the slider held
    // here.
    const int size = (int) (s != nullptr ? s->getValue() : slider->getValue());
    previewCallOut.show (*this, size);
    // Restarting the same timer moves the deadline: with changes at 0 and 800 ms the call-out
    // closes at about 1800 ms.
    startTimer (closeTimerId, 1000);
}

void SxBrushSizeSlider::timerCallback (int timerID)
{
    // A MultiTimer timer repeats until stopped; this makes it fire once.
    stopTimer (timerID);

    if (timerID == closeTimerId)
        previewCallOut.close();
}
