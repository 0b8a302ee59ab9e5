/*
 * Shows a picture in a panel with a crop frame over it, lets the user drag that frame, and reports
 * it to the owner as fractions of the picture. The frame is kept in component pixels (cropRect
 * inside imageRect) and converted only when fractions are set or read. buildPanel creates the
 * children and fits the picture; setCropFrame may then restore an earlier frame, and getCropFrame
 * reads the result. Apply and Escape both end in the owner's controlChanged with the apply button,
 * whose name tells the two apart. The owner does the cropping.
 */
#include "CropPanel.h"

#include "effects/SpotlightEllipse.h"
#include "framework_changes/RelativeLayout.h"
#include "image/SxPixelRect.h"
#include "presets/Confirm.h"
#include "presets/PanelLayouts.h"
#include "widgets/ColourBytes.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxPainters.h"
#include "widgets/SxScrollingSegmentController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using corvane::setBoundsFromExpression;

//==============================================================================
SxDirtyRect fitRectInto (float sourceWidth, float sourceHeight, float boxWidth, float boxHeight)
{
    // Both rectangles start at 0, so the spans serve directly as right and bottom edges. Callers
    // pass the last pixel's position, not the pixel count: a picture 200 pixels wide goes in as
    // 199.
    const auto fitted = corvane::aspectFitRect ({ 0.0f, 0.0f, sourceWidth, sourceHeight }, { 0.0f, 0.0f, boxWidth, boxHeight });
    return { fitted.left, fitted.top, fitted.right, fitted.bottom };
}

namespace
{
// The index is not checked: it must be 0 to 3, in the corner order that paint uses. The static
// array is shared by every crop frame.
juce::Image handleImage (int index)
{
    // Top-left, top-right, bottom-left, bottom-right; loaded on the first paint.
    static const juce::Image images[] = {
        corvane::getInterfaceImageOrStandIn ("crop-circle-l.r", 40, 40, juce::Colours::white, corvane::StandIn::rounded),
        corvane::getInterfaceImageOrStandIn ("crop-circle-l.l", 40, 40, juce::Colours::white, corvane::StandIn::rounded),
        corvane::getInterfaceImageOrStandIn ("crop-circle-u.r", 40, 40, juce::Colours::white, corvane::StandIn::rounded),
        corvane::getInterfaceImageOrStandIn ("crop-circle-u.l", 40, 40, juce::Colours::white, corvane::StandIn::rounded),
    };
    return images[index];
}

// How far around a changed edge the dragging code repaints. It has to stay larger than what paint
// draws outside the frame, which is 10 pixels of each corner handle and half the line width, or a
// drag would leave traces behind.
constexpr float repaintMargin = 45.0f;
} // namespace

//==============================================================================
CropInsideComponent::CropInsideComponent() : SxComponent ({}) {}

CropInsideComponent::~CropInsideComponent() = default;

float CropInsideComponent::spanX() const noexcept { return (float) std::max (1, imageRect.getWholeWidth() - 1); }
float CropInsideComponent::spanY() const noexcept { return (float) std::max (1, imageRect.getWholeHeight() - 1); }

// Puts the frame at the fractions as given: they are neither clamped to 0..1 nor adjusted to the
// aspect mode. With the picture's left at 20 and a whole width of 360, a left of 0.5 lands on 20 +
// 359 * 0.5 = 199.5.
void CropInsideComponent::setCropFractions (float l, float t, float r, float b)
{
    // The fractions mean nothing until imageRect is known. This does nothing if the picture was
    // fitted before.
    fitImage();

    const float w = spanX(), h = spanY();
    cropRect.left = imageRect.left + w * l;
    cropRect.right = imageRect.left + w * r;
    cropRect.top = imageRect.top + h * t;
    cropRect.bottom = imageRect.top + h * b;
    repaint();
}

CropFractions CropInsideComponent::getCropFractions() const
{
    const float w = spanX(), h = spanY();
    // Right and bottom are measured back from the picture's far edges, so a frame that touches
    // them reads exactly 1 whatever the rounding of the span.
    return { (cropRect.left - imageRect.left) / w,
             (cropRect.top - imageRect.top) / h,
             1.0f - (imageRect.right - cropRect.right) / w,
             1.0f - (imageRect.bottom - cropRect.bottom) / h };
}

// Mode 0 has no ratio of its own and gives the shown picture's. An unknown mode counts as square.
float CropInsideComponent::getAspectRatio() const
{
    switch (aspectMode)
    {
        case 0:
            return (float) imageRect.getWholeWidth() / (float) std::max (1, imageRect.getWholeHeight());
        case 1:
            return 1.0f;
        case 2:
            return 2.0f / 3.0f;
        case 3:
            return 1.5f;
        case 4:
            return 0.75f;
        case 5:
            return 1.25f;
        case 6:
            return 1.777777f;
        default:
            return 1.0f;
    }
}

// Brings a dragged size to the mode's ratio; mouseDrag calls it with the distances from the fixed
// corner. In square mode the longer side is cut to the shorter one: 120 x 80 becomes 80 x 80.
// Being virtual, it lets a subclass impose another ratio on the same dragging code.
SxPathPoint CropInsideComponent::constrainSize (SxPathPoint size) const
{
    if (aspectMode == 0)
        return size;

    const float ratio = getAspectRatio();
    if (size.y > size.x)
        size.y = size.x * ratio;
    else
        size.x = size.y * ratio;
    return size;
}

// Works in fractions of the picture, which is why the mode's ratio is divided by the picture's
// own. For a 200 x 100 picture in square mode, a width of 0.4 gives 0.4 / (1 / 2) = 0.8, and both
// are 80 pixels.
SxPathPoint CropInsideComponent::heightForWidth (SxPathPoint p) const
{
    if (aspectMode == 0)
        return p;

    const float imageRatio = (float) imageRect.getWholeWidth() / (float) std::max (1, imageRect.getWholeHeight());
    return { p.x, p.x / (getAspectRatio() / imageRatio), 1.0f };
}

// Replaces the frame with a centred one, so a caller that wants a particular frame has to set its
// fractions after the mode. Mode 0 leaves the present frame alone.
void CropInsideComponent::setAspectMode (int mode)
{
    aspectMode = mode;
    if (mode == 0)
        return;

    const float imageRatio = (float) imageRect.getWholeWidth() / (float) std::max (1, imageRect.getWholeHeight());
    // The frame's ratio in fraction units: above 1 the frame is relatively wider than the picture,
    // so the width takes the full 0.1 to 0.9 and the height follows; below 1 the height leads.
    const float r = getAspectRatio() / imageRatio;
    // The single-precision 0.9 - 0.1.
    constexpr float span = 0.79999995f;

    if (r >= 1.0f)
    {
        const float k = (span / r) * 0.5f;
        setCropFractions (0.1f, 0.5f - k, 0.9f, 0.5f + k);
    }
    else
    {
        // A 200 x 100 picture in square mode has r = 0.5, so k = 0.5 * 0.8 / 2 = 0.2. The frame
        // runs from 0.3 to 0.7 across and 0.1 to 0.9 down, 80 pixels each way.
        const float k = (r * span) * 0.5f;
        setCropFractions (0.5f - k, 0.1f, 0.5f + k, 0.9f);
    }
}

void CropInsideComponent::fitImage()
{
    // A set imageRect ends this at once, so the fit does not follow a later resize: the component
    // needs its final size first. After a failed attempt imageRect is still unset, and the next
    // setCropFractions tries again.
    if (! imageRect.isUnset() || owner == nullptr || owner->picture == nullptr || owner->picture->isEmpty())
        return;

    juce::Image image;
    owner->picture->toJuceImage (image);
    const int iw = image.getWidth(), ih = image.getHeight();
    if (iw < 1 || ih < 1)
        return;

    imageRect = cropRect = fitFrame (iw, ih, getWidth(), getHeight());

    // paint draws this copy, not the full picture, so a repaint during a drag costs the same for a
    // large photo as for a small one. A shown width of 360 gives a copy 540 wide.
    const int dw = std::max (1, (int) ((double) imageRect.getWholeWidth() * 1.5));
    const int dh = std::max (1, (int) ((double) imageRect.getWholeHeight() * 1.5));
    displayImage = image.rescaled (dw, dh, juce::Graphics::highResamplingQuality);
}

// Works in two steps: fit the picture to the component by the smaller scale, then shrink and
// centre it with margins that follow the picture's shape. Right and bottom are the last pixels,
// hence the - 1 in the sums.
SxDirtyRect CropInsideComponent::fitFrame (int iw, int ih, int wc, int hc)
{
    // The tighter side decides: 200 x 100 in a 400 x 400 component gives min (2, 4) = 2.
    const float s = std::min ((float) wc / (float) iw, (float) hc / (float) ih);

    // The longer side gets a margin of 10 and the shorter one proportionally less, so taking the
    // margins off keeps the shape: 10 and 5 for a 200 x 100 picture, 5 and 10 for a 100 x 200 one.
    float mx = 10.0f, my = 10.0f;
    const float a = (float) iw / (float) ih;
    if (a < 1.0f)
        mx = 10.0f * a;
    else
        my = 10.0f / a;

    // The spans between the first and last pixels fitted into the picture's sides at that
    // scale. A side under two pixels there leaves the box no span, which collapses the
    // fit or turns it inside out, and a tiny picture's spans have another shape: those
    // are shown by their sides, each at least a pixel.
    const int sideX = (int) ((float) iw * s), sideY = (int) ((float) ih * s);
    auto fitted = fitRectInto ((float) (iw - 1), (float) (ih - 1), (float) (sideX - 1), (float) (sideY - 1));
    if (sideX < 2 || sideY < 2 || ! corvane::fitKeepsShape (fitted.getWholeWidth(), fitted.getWholeHeight(), iw, ih))
        fitted = { 0.0f, 0.0f, (float) (std::max (1, sideX) - 1), (float) (std::max (1, sideY) - 1) };

    // First pass of the margins. Only the size that comes out of it is used further on; the
    // position is replaced below.
    SxDirtyRect f;
    f.left = fitted.left + mx;
    f.top = fitted.top + my;
    f.right = f.left + (float) fitted.getWholeWidth() - 1.0f - 2.0f * mx;
    f.bottom = f.top + (float) fitted.getWholeHeight() - 1.0f - 2.0f * my;

    const int w1 = f.getWholeWidth(), h1 = f.getWholeHeight();
    // Second pass: centres that size and takes the margins off again. A fit 400 wide in a
    // component 400 wide with mx = 10 leaves 380 after the first pass, then left = 10 + 10 = 20
    // and right = 20 + 380 - 1 - 20 = 379.
    f.left = (float) ((wc - w1) / 2) + mx;
    f.top = (float) ((hc - h1) / 2) + my;
    f.right = f.left + (float) w1 - 1.0f - 2.0f * mx;
    f.bottom = f.top + (float) h1 - 1.0f - 2.0f * my;

    // Edges that have crossed mean the margins took more than the fit had to give.
    if (f.left > f.right || f.top > f.bottom)
    {
        // Too small for the margins: 85 % of the fit, centred without them.
        SxDirtyRect g { fitted.left * 0.85f, fitted.top * 0.85f, fitted.right * 0.85f, fitted.bottom * 0.85f };
        const int w2 = g.getWholeWidth(), h2 = g.getWholeHeight();
        f.left = (float) ((wc - w2) / 2);
        f.right = f.left + (float) w2 - 1.0f;
        f.top = (float) ((hc - h2) / 2);
        f.bottom = f.top + (float) h2 - 1.0f;
    }

    return f;
}

// Draws the picture bright outside the frame, darkens all of it, then draws the part inside the
// frame once more on top. The order matters, because the dark fill covers the inside as well.
void CropInsideComponent::paint (juce::Graphics& g)
{
    if (imageRect.isUnset())
        return;

    // Whole-pixel rectangles, so that the excluded and the reduced clip region meet without a gap.
    const auto image = imageRect.getIntBounds();
    const auto crop = cropRect.getIntBounds();
    const auto drawPicture = [&]
    {
        if (displayImage.isValid())
            g.drawImage (displayImage, image.getX(), image.getY(), image.getWidth(), image.getHeight(), 0, 0, displayImage.getWidth(), displayImage.getHeight());
    };

    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.excludeClipRegion (crop);
        drawPicture();
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (0.6f);
        // The colour's own alpha, 160 of 255, decides how dark the surroundings become.
        g.setColour (juce::Colour ((juce::uint8) 15, (juce::uint8) 15, (juce::uint8) 15, (juce::uint8) 160));
        g.fillRect (image);
        g.reduceClipRegion (crop);
        // Images are drawn with the current opacity, which setColour has just changed: without
        // this the inside would be drawn half transparent.
        g.setOpacity (1.0f);
        drawPicture();
    }

    // The outline and the handles use the edge just past the last pixel, one further than the
    // corners that mouseDown tests.
    const float l = cropRect.left, t = cropRect.top;
    const float r1 = l + (float) cropRect.getWholeWidth(), b1 = t + (float) cropRect.getWholeHeight();
    g.setOpacity (1.0f);
    g.setColour (juce::Colours::white);
    g.drawLine (l, t, r1, t, 3.0f);
    g.drawLine (r1, t, r1, b1, 3.0f);
    g.drawLine (r1, b1, l, b1, 3.0f);
    g.drawLine (l, b1, l, t, 3.0f);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const juce::Point<float> corners[] = { { l, t }, { r1, t }, { l, b1 }, { r1, b1 } };
    for (int i = 0; i < 4; ++i)
    {
        const auto handle = handleImage (i);
        g.drawImage (handle, juce::Rectangle<float> (corners[i].x - 10.0f, corners[i].y - 10.0f, 20.0f, 20.0f), juce::RectanglePlacement::stretchToFit);
    }
}

// Decides what the whole drag will do: dragHandle keeps its value until the next press, and
// mouseDrag only reads it.
void CropInsideComponent::mouseDown (const juce::MouseEvent& event)
{
    const SxPathPoint p ((float) event.x, (float) event.y);
    lastDragPoint = p;

    const float l = cropRect.left, t = cropRect.top;
    const float r = l + (float) cropRect.getWholeWidth() - 1.0f;
    const float b = t + (float) cropRect.getWholeHeight() - 1.0f;
    const SxPathPoint corners[] = { { l, t }, { r, t }, { l, b }, { r, b } };

    // Corners are tried before the inside, and the first within reach wins. In a frame of the
    // minimum size all four are in reach from the middle, so a press there takes the top-left one
    // and resizes.
    dragHandle = 0;
    for (int i = 0; i < 4 && dragHandle == 0; ++i)
        if (corvane::pointDistance (corners[i], p) <= handleRadius)
            dragHandle = i + 1;

    if (dragHandle == 0 && corvane::rectContainsPoint ({ cropRect.left, cropRect.top, cropRect.right, cropRect.bottom }, p.x, p.y))
        dragHandle = 5;

    repaint();
}

void CropInsideComponent::repaintBand (float l, float t, float r, float b)
{
    repaint (SxDirtyRect { l, t, r, b }.getIntBounds());
}

void CropInsideComponent::mouseDrag (const juce::MouseEvent& event)
{
    // A press outside the frame left dragHandle at 0, and without a fitted picture there is
    // nothing to clamp to.
    if (dragHandle < 1 || dragHandle > 5 || imageRect.isUnset())
        return;

    auto& c = cropRect;
    const auto& im = imageRect;
    const float ir = im.left + (float) im.getWholeWidth() - 1.0f;
    const float ib = im.top + (float) im.getWholeHeight() - 1.0f;
    const auto clampX = [&] (float v)
    { return std::min (std::max (v, im.left), ir); };
    const auto clampY = [&] (float v)
    { return std::min (std::max (v, im.top), ib); };

    // The pointer is held inside the picture, so dragging on beyond its edge adds no further
    // movement.
    const SxPathPoint p ((float) juce::jlimit ((int) im.left, (int) ir, event.x),
                         (float) juce::jlimit ((int) im.top, (int) ib, event.y));
    const auto old = c;

    if (dragHandle == 5)
    {
        // Positive means towards the left or top. Each test shortens the step so that the frame
        // stops at the picture's edge: with c.left = 30, im.left = 20 and dx = 25, dx becomes 10
        // and the frame ends at 20.
        float dx = lastDragPoint.x - p.x, dy = lastDragPoint.y - p.y;
        if (im.left > c.left - dx)
            dx = std::min (c.left - im.left, dx);
        if (c.right - dx > ir)
            dx = -std::min (ir - c.right, -dx);
        if (im.top > c.top - dy)
            dy = std::min (c.top - im.top, dy);
        if (c.bottom - dy > ib)
            dy = -std::min (ib - c.bottom, -dy);

        // Opposite edges shift by the same amount, so moving never changes the frame's size.
        c.left -= dx;
        c.right -= dx;
        c.top -= dy;
        c.bottom -= dy;
        // The pointer's place is kept even if the step was cut short, so the frame turns back as
        // soon as the pointer does.
        lastDragPoint = p;

        auto outer = old;
        outer.add (c.left, c.top, c.right, c.bottom);
        outer.expand (repaintMargin);
        // What lies well inside both the old and the new frame looks the same before and after,
        // since the picture itself stays put. It is left out of the repaint; for a small frame
        // nothing remains of it and the whole area is repainted.
        SxDirtyRect inner { std::max (old.left, c.left), std::max (old.top, c.top), std::min (old.right, c.right), std::min (old.bottom, c.bottom) };
        inner.reduce (repaintMargin);

        juce::RectangleList<float> area (outer.getBounds());
        if (inner.getWholeWidth() > 0 && inner.getWholeHeight() > 0)
            area.subtract (inner.getBounds());
        for (const auto& r : area)
            repaint ((int) r.getX(), (int) r.getY(), (int) std::ceil (r.getWidth()), (int) std::ceil (r.getHeight()));
        return;
    }

    // The corner opposite the dragged one stays fixed; these two flags say which edges move.
    const bool movesLeft = dragHandle == 1 || dragHandle == 3;
    const bool movesTop = dragHandle == 1 || dragHandle == 2;

    // Keeps the moving edge at least minimumSide from the fixed one: with c.right = 300 and the
    // pointer at 290, x becomes 280.
    float x = movesLeft ? std::min (clampX (p.x), c.right - minimumSide) : std::max (clampX (p.x), c.left + minimumSide);
    float y = movesTop ? std::min (clampY (p.y), c.bottom - minimumSide) : std::max (clampY (p.y), c.top + minimumSide);
    // Clamped again because the minimum size may have pushed the edge out of the picture. Near the
    // border the picture's limit therefore wins over the minimum.
    x = clampX (x);
    y = clampY (y);

    // The size is measured from the fixed corner, so whatever constrainSize changes is taken up by
    // the moving edges alone.
    const auto s = constrainSize ({ movesLeft ? c.right - x : x - c.left, movesTop ? c.bottom - y : y - c.top });
    if (movesLeft)
        c.left = c.right - s.x;
    else
        c.right = c.left + s.x;
    if (movesTop)
        c.top = c.bottom - s.y;
    else
        c.bottom = c.top + s.y;

    lastDragPoint = p;

    // Two bands along the moving edges, each from its old to its new place.
    const float oldX = movesLeft ? old.left : old.right, newX = movesLeft ? c.left : c.right;
    const float oldY = movesTop ? old.top : old.bottom, newY = movesTop ? c.top : c.bottom;
    const float fixedX = movesLeft ? c.right : c.left, fixedY = movesTop ? c.bottom : c.top;
    // The first band follows the horizontal edge, the second the vertical one. Taking in the fixed
    // edge makes each band cover the full length of its line, both handles, and the piece by which
    // the neighbouring line grew or shrank.
    repaintBand (std::min ({ fixedX, oldX, newX }) - repaintMargin, std::min (oldY, newY) - repaintMargin, std::max ({ fixedX, oldX, newX }) + repaintMargin, std::max (oldY, newY) + repaintMargin);
    repaintBand (std::min (oldX, newX) - repaintMargin, std::min ({ fixedY, oldY, newY }) - repaintMargin, std::max (oldX, newX) + repaintMargin, std::max ({ fixedY, oldY, newY }) + repaintMargin);
}

//==============================================================================
CropController::CropController() : SxComponent ({}) {}

CropController::~CropController()
{
    // Done while the children still exist, since their layouts were registered in buildPanel. The
    // children are plain pointers owned by this component and are deleted next.
    corvane::forgetLayoutsBelow (*this);
    deleteAllChildren();
}

// Children added later lie above earlier ones, so the background comes first. In a panel 400 high
// the picture area runs from 27 to 321, the segments from 324 to 351 and the button from 360 to
// 391.
void CropController::buildPanel()
{
    auto* background = new ColorComponent();
    background->colour = juce::Colour ((juce::uint8) 32, (juce::uint8) 32, (juce::uint8) 32);
    background->setOpaque (true);
    addAndMakeVisible (background);
    setBoundsFromExpression (*background, "0, 0, left + parent.width, top+parent.height");

    auto* titleBar = new SxColorComponent();
    titleBar->setColour (corvane::argbBytesFromColour (juce::Colour ((juce::uint8) 72, (juce::uint8) 72, (juce::uint8) 72)));
    addAndMakeVisible (titleBar);
    setBoundsFromExpression (*titleBar, "0, 0, left + parent.width, top + 26");

    auto* title = new juce::Label ("presetEffectTitleLabel", "Crop");
    title->setColour (juce::Label::textColourId, juce::Colour ((juce::uint8) 250, (juce::uint8) 250, (juce::uint8) 250));
    title->setFont (juce::Font (14.0f, juce::Font::plain));
    title->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);
    setBoundsFromExpression (*title, "(parent.width / 2) - (width / 2), 3, left + 190, top + 23");

    // Deletes its caption with itself.
    applyButton = new SxCaptionedImageButton ("applyButton");
    const auto up = corvane::getInterfaceImageOrStandIn ("butn_iphone-dialog", 184, 62, juce::Colour (0xff5a5a5a), corvane::StandIn::rounded);
    const auto down = corvane::getInterfaceImageOrStandIn ("butn_iphone-dialog-down", 184, 62, juce::Colour (0xff3a3a3a), corvane::StandIn::rounded);
    const auto clear = juce::Colours::transparentBlack;
    applyButton->setImages (true, true, true, up, 1.0f, clear, up, 1.0f, clear, down, 1.0f, clear, 0.0f);
    addAndMakeVisible (applyButton);
    setBoundsFromExpression (*applyButton, "(parent.width / 2) - (width / 2), parent.height - 31 - 10 + 1, left + 92, top + 31");
    applyButton->addListener (this);

    auto* caption = new juce::Label ("cancelImageListLabel", "Apply");
    caption->setFont (juce::Font (12.0f, juce::Font::plain));
    caption->setColour (juce::Label::textColourId, juce::Colour ((juce::uint8) 250, (juce::uint8) 250, (juce::uint8) 250));
    caption->setSize (190, 23);
    caption->setJustificationType (juce::Justification::centred);
    caption->setInterceptsMouseClicks (false, false);
    applyButton->addAndMakeVisible (caption);
    caption->setCentrePosition (applyButton->getLocalBounds().getCentre());

    segmentController = new SxScrollingSegmentController (true);
    segmentController->segmentWidth = 100;
    // The segments are set up before insideComponent exists, which is why segmentChanged tests it
    // for null.
    segmentController->callback = this;
    addAndMakeVisible (segmentController);
    setBoundsFromExpression (*segmentController, "0, parent.height - 76, left + parent.width, top + 27");
    segmentController->addSegment ("Custom");
    segmentController->addSegment ("Square");
    segmentController->buildSegments();
    segmentController->setSelectedSegment (0);
    // Without this "Square" could never be chosen.
    segmentController->setClicksEnabled (true);

    insideComponent = new CropInsideComponent();
    insideComponent->owner = this;
    insideComponent->setOpaque (false);
    addAndMakeVisible (insideComponent);
    setBoundsFromExpression (*insideComponent, "4, 27, left+parent.width - 8, top + parent.height - (79 + 27)");

    setWantsKeyboardFocus (true);
    // Escape reaches keyPressed only while the panel or one of its children has the focus, and
    // JUCE does not give focus to a component that is not showing.
    if (isShowing())
        grabKeyboardFocus();
    // Comes last because it needs the owner's picture and the bounds set above.
    insideComponent->fitImage();
}

// The mode goes first because setAspectMode centres a new frame for any mode but 0; the other way
// round the given fractions would be lost.
void CropController::setCropFrame (float l, float t, float r, float b, int mode)
{
    if (segmentController != nullptr)
        segmentController->setSelectedSegment (mode);

    if (insideComponent != nullptr)
    {
        insideComponent->setAspectMode (mode);
        insideComponent->setCropFractions (l, t, r, b);
    }
}

// Before buildPanel both arguments are left as they were, so the caller should give them starting
// values.
void CropController::getCropFrame (CropFractions& fractions, int& mode) const
{
    if (insideComponent == nullptr)
        return;

    mode = insideComponent->getAspectMode();
    fractions = insideComponent->getCropFractions();
}

bool CropController::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::escapeKey))
        return false;

    // The panel disappears at once, but the owner hears of it only from the message queue, when
    // this method has returned; the owner may delete the panel then.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    (new CancelCropDialogMessage (owner, this))->post();
    return true;
}

void CropController::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    // The question is answered before the owner hears of the press, so a refusal leaves the layers
    // as they are.
    if (button->getName() == "applyButton" && asksBeforeClearingLayers
        && ! corvane::confirm ("Crop Image?", "This will clear your layers back to the defaults"))
    {
        // The box dismisses itself and tells the owner, which lets the panel go.
        if (auto* box = findParentComponentOfClass<SxCallOutBox>())
            box->mouseUpAttemptWhenModal();
        return;
    }

    // The owner may delete this panel: nothing is touched afterwards.
    if (owner != nullptr)
        owner->controlChanged (button);
}

// A segment's index is also the aspect mode: 0 for "Custom", 1 for "Square". Choosing "Custom"
// keeps the frame where it is, "Square" centres a new one.
void CropController::segmentChanged (int index, juce::Component*)
{
    if (insideComponent != nullptr)
        insideComponent->setAspectMode (index);
}

//==============================================================================
void CancelCropDialogMessage::messageCallback()
{
    auto* panel = controller.getComponent();
    if (panel == nullptr || panel->applyButton == nullptr)
        return;

    // Renamed before the owner is called, because the name is what distinguishes a cancel from an
    // apply.
    panel->applyButton->setName ("cropCancel");
    if (listener != nullptr)
        listener->controlChanged (panel->applyButton);
}
