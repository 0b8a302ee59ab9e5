/*
 * Shows a picture in a view that can be zoomed and panned, and passes mouse and key input to the
 * active tool. The state shared by nearly all of it is zoom, offsetX and offsetY: a picture point
 * p lies at p * zoom + offset in the view. Pictures are held as Sx images with JUCE copies beside
 * them; the setters refresh the copies under the message-manager lock, and paint draws from the
 * copies. The zoom methods work out new offsets from the old zoom before replacing it, then
 * repaint and tell the tool. Mouse events go to mouseInterceptCallback when one is set, and
 * otherwise to the tool that routedTool returns.
 */
#include "GenericAppDocument.h"

#include "app/GenericAppComponent.h"
#include "app/Utilities.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"
#include "widgets/Easing.h"
#include "widgets/InterfaceImages.h"

#include <cmath>

namespace
{
// Width in view pixels of the strip of picture that panBy and applyPanMargin keep inside each side
// of the view, so the picture can't be pushed out of reach.
constexpr float panMargin = 45.0f;

// The drop shadow around the picture: eight catalogue pictures, decoded once.
struct ShadowImages
{
    juce::Image upL, upR, lowL, lowR, top, bottom, left, right;

    static const ShadowImages& get()
    {
        // The initialisers follow the declaration order of the fields, so reordering either list
        // alone would swap pictures. A function-local static is built on the first call and shared
        // by later paints.
        static const ShadowImages images {
            corvane::getInterfaceImage ("doc_shadow-up-L"),
            corvane::getInterfaceImage ("doc_shadow-up-R"),
            corvane::getInterfaceImage ("doc_shadow-low-L"),
            corvane::getInterfaceImage ("doc_shadow-low-R"),
            corvane::getInterfaceImage ("doc_shadow-cntr-T"),
            corvane::getInterfaceImage ("doc_shadow-cntr-B"),
            corvane::getInterfaceImage ("doc_shadow-cntr-L"),
            corvane::getInterfaceImage ("doc_shadow-cntr-R"),
        };
        return images;
    }
};

// A plain stand-in for the catalogue's "drag-image-here" picture.
juce::Image makePlaceholderImage()
{
    auto image = corvane::getInterfaceImage ("drag-image-here");
    if (image.isValid())
        return image;

    // The side of 544 has to match the numbers in DropBox::resized, which places the caption in
    // this picture's coordinates.
    image = juce::Image (juce::Image::ARGB, 544, 544, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    juce::Path outline;
    outline.addRoundedRectangle (16.0f, 16.0f, 512.0f, 512.0f, 40.0f);
    const float dashes[] = { 28.0f, 18.0f };
    // The outline is both source and destination: afterwards it holds the shapes of the dashes, 28
    // long with gaps of 18, which is why it is filled rather than stroked.
    juce::PathStrokeType (8.0f).createDashedStroke (outline, outline, dashes, 2);
    g.fillPath (outline);
    return image;
}

// May return null; callers test for that, and the constructor and isHostMode then act as in host
// mode 0.
GenericAppComponent* mainComponent()
{
    return GenericAppComponent::getInstance();
}

// The box shown until the first picture: the catalogue picture with a caption below
// its icon. A click asks the main component for its picture chooser, the same one
// the menu uses; it runs once the click has been handled, since opening a picture
// deletes this box.
class DropBox : public juce::ImageComponent
{
public:
    DropBox()
    {
        setImage (makePlaceholderImage(), juce::RectanglePlacement::stretchToFit);
        setMouseCursor (juce::MouseCursor::PointingHandCursor);

        caption.setText (GenericAppDocument::placeholderCaption, juce::dontSendNotification);
        caption.setFont (juce::Font (15.0f));
        caption.setColour (juce::Label::textColourId, juce::Colour (0xffdcdcdc));
        caption.setJustificationType (juce::Justification::centred);
        // Clicks on the caption have to fall through to the box, whose mouseUp opens the chooser.
        caption.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (caption);
    }

    void resized() override
    {
        // Between the icon's arrow and the dashed frame of the picture (544 x 544).
        const auto scale = (float) getHeight() / 544.0f;
        // The rectangle is given in the 544-pixel picture and scaled to the box. At 273 x 273 the
        // scale is about 0.502, so (40, 420, 464, 84) becomes roughly (20, 211, 233, 42).
        caption.setBounds (juce::Rectangle<float> (40.0f, 420.0f, 464.0f, 84.0f).transformedBy (juce::AffineTransform::scale ((float) getWidth() / 544.0f, scale)).toNearestInt());
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        // A press that turned into a drag, or was released outside the box, does not count as a
        // click.
        if (! e.mouseWasClicked() || ! getLocalBounds().contains (e.getPosition()))
            return;

        // The lambda captures nothing, so it can still run after this box has been deleted. It
        // looks up the main component afresh because that may have gone by then.
        juce::MessageManager::callAsync ([]
                                         {
                                             if (auto* owner = mainComponent())
                                                 owner->chooseAndOpenPicture(); });
    }

private:
    juce::Label caption;
};

// Runs the body on the calling thread while it holds the message-manager lock; a
// worker that is asked to stop gives up waiting for it.
template <typename Body>
void withMessageLock (Body&& body)
{
    // Setters nest these calls, as when setDisplayedImage calls setSecondImage; that works because
    // a thread already holding the lock gets it again at once. When the lock isn't gained the body
    // is skipped, so the document stays as it was and the caller gets no sign of it.
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
    if (lock.lockWasGained())
        body();
}
} // namespace

GenericAppDocument::GenericAppDocument()
{
    setName ("GenericAppDocument");

    auto* owner = mainComponent();
    // The drop box belongs to host mode 0, or to running without a main component. The first call
    // to setDisplayedImage removes it, even if that call passes null.
    if (owner == nullptr || owner->isHostMode (0))
    {
        placeholder = std::make_unique<DropBox>();
        placeholder->setSize (273, 273);
        addAndMakeVisible (*placeholder);
        corvane::setBoundsFromExpression (*placeholder, "(parent.width / 2) - (width / 2), (parent.height / 2) - (height / 2), left + 273, top + 273");
    }
}

// Both timers are stopped while the members still exist, so no tick can reach a partly destroyed
// document.
GenericAppDocument::~GenericAppDocument()
{
    stopTimer (animationTimerId);
    stopTimer (repaintTimerId);
}

// Returns copies, so the caller's list keeps its size and order when a later press or release
// changes the stored pointers. Each entry is the latest event of a pressed pointer: mouseDown adds
// it and mouseDrag replaces it.
std::vector<juce::MouseEvent> GenericAppDocument::getActivePointers() const
{
    std::vector<juce::MouseEvent> result;
    for (const auto& event : pointers)
        result.push_back (*event);
    return result;
}

//==============================================================================
void GenericAppDocument::refreshFrameworkImage (const SxImageRgbaBytes& image, juce::Image& frameworkImage)
{
    // With a matching size and ARGB format the existing copy is overwritten in place; otherwise
    // toJuceImage fills it anew. Pixel rectangles here include their last pixel, so a 100 x 50
    // picture is written as (0, 0, 99, 49).
    if (frameworkImage.isValid() && frameworkImage.getWidth() == image.getWidth() && frameworkImage.getHeight() == image.getHeight()
        && frameworkImage.getFormat() == juce::Image::ARGB)
        image.writeToJuceImage (frameworkImage, { 0.0f, 0.0f, (float) image.getWidth() - 1.0f, (float) image.getHeight() - 1.0f }, true);
    else
        image.toJuceImage (frameworkImage);
}

// Null or an empty image leaves the view without a picture. Zoom and offsets are left alone, so a
// caller that wants the new picture fitted has to ask for it. The third image and the mask stay as
// they are too.
void GenericAppDocument::setDisplayedImage (SxImageRgbaBytes* image)
{
    withMessageLock ([&]
                     {
                         // The second image goes first because paint prefers it; left in place, it
                         // would cover the new picture.
                         setSecondImage (nullptr);
                         placeholder.reset();

                         if (image == nullptr || image->isEmpty())
                         {
                             displayedImage.reset();
                             displayedFrameworkImage = {};
                         }
                         else
                         {
                             // Passing the image already shown skips the new reference but still
                             // copies its pixels, so the same pointer can be passed again after an
                             // edit in place.
                             if (image != displayedImage.get())
                                 displayedImage = corvane::retainShared (image);
                             refreshFrameworkImage (*image, displayedFrameworkImage);
                         }

                         repaint(); });
}

// Refreshes one part of the shown picture after an edit, without copying the rest, and paints
// before returning. A second image is dropped first, since it would hide the change.
void GenericAppDocument::updateDisplayedRegion (const SxPixelRect& region)
{
    if (displayedImage == nullptr)
        return;

    setSecondImage (nullptr);
    withMessageLock ([&]
                     {
                         // Tested again because the picture may have been replaced or removed
                         // while this thread waited for the lock.
                         if (displayedImage == nullptr || ! displayedFrameworkImage.isValid())
                             return;

                         const int w = displayedImage->getWidth(), h = displayedImage->getHeight();
                         // The region is in the pixels of displayedImage, so it can't be applied
                         // to a copy of another size.
                         if (w != displayedFrameworkImage.getWidth() || h != displayedFrameworkImage.getHeight())
                             return;

                         auto clamped = region;
                         corvane::clampRectToBounds (&clamped, 0.0f, 0.0f, (float) w - 1.0f, (float) h - 1.0f);
                         displayedImage->writeToJuceImage (displayedFrameworkImage, clamped, true);

                         // The region's right and bottom pixels are included, hence the + 1. With
                         // zoom 2, offsetX 10 and pixels 3 to 4, x0 is 10 + 3 * 2 = 16 and x1 is
                         // 10 + 5 * 2 = 20, which is four view pixels for two picture pixels.
                         const float x0 = offsetX + std::floor (region.left) * zoom;
                         const float y0 = offsetY + std::floor (region.top) * zoom;
                         const float x1 = std::ceil (offsetX + std::ceil (region.right + 1.0f) * zoom);
                         const float y1 = std::ceil (offsetY + std::ceil (region.bottom + 1.0f) * zoom);
                         repaint ((int) x0, (int) y0, (int) (x1 - x0), (int) (y1 - y0));

                         // Painting at once lets the change appear even if the caller goes
                         // straight on with more work. There is no peer while the component isn't
                         // in a window.
                         if (auto* peer = getPeer())
                             peer->performAnyPendingRepaintsNow(); });
}

// Sets a picture that paint draws in place of the displayed one, without touching displayedImage;
// null brings the displayed one back.
void GenericAppDocument::setSecondImage (SxImageRgbaBytes* image)
{
    withMessageLock ([&]
                     {
                         if (image == nullptr)
                         {
                             // updateDisplayedRegion calls this for each region, so without the
                             // early return every small update would repaint the whole view.
                             if (secondImage == nullptr && secondFrameworkImage.isNull())
                                 return;

                             secondImage.reset();
                             secondFrameworkImage = {};
                         }
                         else
                         {
                             if (image != secondImage.get())
                                 secondImage = corvane::retainShared (image);
                             refreshFrameworkImage (*image, secondFrameworkImage);
                         }

                         repaint(); });
}

// Sets a picture drawn over the main one. A new pointer converts the whole image. The same pointer
// with an unchanged size copies just the region, so a caller that edits the image in place has to
// pass the part it changed.
void GenericAppDocument::setThirdImage (SxImageRgbaBytes* image, const SxPixelRect* region)
{
    withMessageLock ([&]
                     {
                         if (image == nullptr)
                         {
                             thirdImage.reset();
                             thirdFrameworkImage = {};
                         }
                         else if (image != thirdImage.get())
                         {
                             thirdImage = corvane::retainShared (image);
                             image->toJuceImage (thirdFrameworkImage);
                         }
                         else if (thirdFrameworkImage.getWidth() == image->getWidth() && thirdFrameworkImage.getHeight() == image->getHeight())
                         {
                             auto r = region != nullptr ? *region : SxPixelRect();
                             corvane::clampRectToBounds (&r, 0.0f, 0.0f, (float) image->getWidth() - 1.0f, (float) image->getHeight() - 1.0f);
                             image->writeToJuceImage (thirdFrameworkImage, r, false);
                         }
                         else
                         {
                             image->toJuceImage (thirdFrameworkImage);
                         }

                         // The pixels may have been rewritten in place, so anything listening to
                         // this pixel data, such as a cached texture, has to be told that its copy
                         // is stale.
                         if (thirdFrameworkImage.isValid())
                             thirdFrameworkImage.getPixelData()->sendDataChangeMessage();
                         repaint(); });
}

// Turns the whole mask into a tinted picture that paint can lay over the others. maskImage must be
// set beforehand, as setFourthImage does. The tint buffer is reused while the size stays the same.
void GenericAppDocument::rebuildMaskTint()
{
    if (maskTintImage != nullptr && (maskTintImage->getWidth() != maskImage->getWidth() || maskTintImage->getHeight() != maskImage->getHeight()))
        maskTintImage.reset();

    if (maskTintImage == nullptr)
        maskTintImage.reset (SxImageRgbaBytes::create (maskImage->getWidth(), maskImage->getHeight()));

    // Without a buffer the JUCE copy is emptied as well, so paint leaves out the mask instead of
    // showing an old one.
    if (maskTintImage == nullptr)
    {
        maskFrameworkImage = {};
        return;
    }

    // A reused buffer still holds the previous tint, which would show wherever the new mask is
    // empty.
    maskTintImage->clear();
    maskTintImage->fillThroughMask (SxRgbaPixel (89, 255, 0, 0), maskImage);
    maskTintImage->toJuceImage (maskFrameworkImage);
}

// Sets the mask shown as a tint. The pointer is stored without the retainShared call that the
// pictures get. A new mask, a missing tint or a copy of another size leads to a full rebuild;
// otherwise just the region is redone.
void GenericAppDocument::setFourthImage (SxImageAlphaByte* mask, const SxPixelRect* region)
{
    withMessageLock ([&]
                     {
                         if (mask == nullptr)
                         {
                             maskImage = nullptr;
                             maskTintImage.reset();
                             maskFrameworkImage = {};
                         }
                         else if (mask != maskImage || maskTintImage == nullptr
                                  || maskFrameworkImage.getWidth() != maskTintImage->getWidth()
                                  || maskFrameworkImage.getHeight() != maskTintImage->getHeight())
                         {
                             maskImage = mask;
                             rebuildMaskTint();
                         }
                         else
                         {
                             auto r = region != nullptr ? *region : SxPixelRect();
                             corvane::clampRectToBounds (&r, 0.0f, 0.0f, (float) maskTintImage->getWidth() - 1.0f, (float) maskTintImage->getHeight() - 1.0f);
                             // Erasing the region comes before filling it, or tint would remain
                             // where the mask has since been cleared.
                             maskTintImage->fillRect (r, SxRgbaPixel());
                             maskTintImage->fillThroughMask (SxRgbaPixel (89, 255, 0, 0), maskImage, &r);
                             maskTintImage->writeToJuceImage (maskFrameworkImage, r, false);
                         }

                         if (maskFrameworkImage.isValid())
                             maskFrameworkImage.getPixelData()->sendDataChangeMessage();
                         repaint(); });
}

//==============================================================================
GenericAppDocument::Placement GenericAppDocument::getPlacement() const
{
    // Works with last-pixel positions, one less than each size, and leaves the offsets out for the
    // callers to add. A 1000 x 500 picture at zoom 0.5 has w = 999, h = 499, tw = 499 and th =
    // 249; nh is 499 * 499 / 999 = 249, which fits, so the result is (0, 0, 499, 249). When nh is
    // too tall, the height is fixed at th and the width follows from it.
    const int W = getPictureWidth(), H = getPictureHeight();
    const int w = W - 1, h = H - 1;
    const int tw = (int) ((float) W * zoom) - 1;
    const int th = (int) ((float) H * zoom) - 1;

    // A side of one pixel gives w or h of 0, which would be a divisor below, so such a picture is
    // returned unscaled.
    if (w == 0 || h == 0)
        return { 0.0f, 0.0f, (float) w, (float) h };

    // The product is taken in 64 bits: two sides of 50000 pixels already multiply to about 2.5
    // thousand million, beyond a 32-bit int.
    auto nh = (int) ((juce::int64) tw * h / w);
    int nw = tw;
    if (nh > th)
    {
        nh = th;
        nw = (int) ((juce::int64) th * w / h);
    }

    const int left = (tw - nw) / 2, top = (th - nh) / 2;
    return { (float) left, (float) top, (float) (left + nw), (float) (top + nh) };
}

// Offsets are cut to whole pixels, as in paintShadow, so the picture and its shadow move together.
// The + 1 turns last-pixel positions into a size: edges 0 and 499 give a width of 500.
juce::Rectangle<int> GenericAppDocument::getPaintArea() const
{
    auto p = getPlacement();
    const auto dx = (float) (int) offsetX, dy = (float) (int) offsetY;
    p.left += dx;
    p.right += dx;
    p.top += dy;
    p.bottom += dy;
    return { (int) p.left, (int) p.top, (int) (p.right - p.left + 1.0f), (int) (p.bottom - p.top + 1.0f) };
}

// The right and bottom values name the last pixel, not the one after it. Without a picture the
// result is a default rectangle.
SxPixelRect GenericAppDocument::getImageBounds() const
{
    if (displayedFrameworkImage.isNull())
        return {};
    return { 0.0f, 0.0f, (float) getPictureWidth() - 1.0f, (float) getPictureHeight() - 1.0f };
}

// Keeps the fractional part of the offsets, unlike getPaintArea, so the two can differ by less
// than a pixel.
SxPixelRect GenericAppDocument::getViewRect() const
{
    if (displayedFrameworkImage.isNull())
        return {};

    const auto p = getPlacement();
    return { p.left + offsetX, p.top + offsetY, p.right + offsetX, p.bottom + offsetY };
}

// Relates the longer side to 1024 pixels: a 4096 x 2048 picture gives 4. Callers have to expect 0
// when there is no picture, for instance before dividing by it.
float GenericAppDocument::getImageScale() const
{
    if (displayedFrameworkImage.isNull())
        return 0.0f;
    return maxFloat ((float) getPictureWidth(), (float) getPictureHeight()) / 1024.0f;
}

// x and y carry the picture's width and height rather than a position; without a picture both are
// 0.
SxPathPoint GenericAppDocument::getImagePlacement() const
{
    if (displayedFrameworkImage.isNull())
        return { 0.0f, 0.0f, 1.0f };
    return { (float) getPictureWidth(), (float) getPictureHeight(), 1.0f };
}

// With zoom 2 and offsetX 10, picture x 5 lands at 5 * 2 + 10 = 20 in the view. viewPointToImage
// undoes this: 20 / 2 - 10 / 2 = 5. The two have to change together.
SxPathPoint GenericAppDocument::imagePointToView (SxPathPoint p) const
{
    p.x = p.x * zoom + offsetX;
    p.y = p.y * zoom + offsetY;
    return p;
}

// Divides by zoom, so zoom must not be 0; the same holds for viewRectToImage.
SxPathPoint GenericAppDocument::viewPointToImage (SxPathPoint p) const
{
    p.x = p.x / zoom - offsetX / zoom;
    p.y = p.y / zoom - offsetY / zoom;
    return p;
}

// The four edges are mapped as plain points, with no rounding and no extra pixel for a last-pixel
// edge. A caller that needs whole pixels covered has to widen the rectangle first, as
// updateDisplayedRegion does for its repaint.
SxPixelRect GenericAppDocument::imageRectToView (float left, float top, float right, float bottom) const
{
    return { offsetX + zoom * left, offsetY + zoom * top, offsetX + zoom * right, offsetY + zoom * bottom };
}

SxPixelRect GenericAppDocument::viewRectToImage (float left, float top, float right, float bottom) const
{
    return { left / zoom - offsetX / zoom, top / zoom - offsetY / zoom, right / zoom - offsetX / zoom, bottom / zoom - offsetY / zoom };
}

// Reads the displayed picture itself, so a second image, the third image and the mask tint have no
// effect on the result. Outside the picture a default pixel is returned.
SxRgbaPixel GenericAppDocument::getImageColourAtViewPoint (SxPathPoint viewPoint) const
{
    if (displayedImage == nullptr)
        return {};

    const float ix = viewPoint.x / zoom - offsetX / zoom;
    const float iy = viewPoint.y / zoom - offsetY / zoom;
    // The range is tested before the cast because (int) -0.5 is 0, which would pass for the first
    // column. Written as a negated test, it turns away NaN as well.
    if (! (ix >= 0.0f && iy >= 0.0f && ix < (float) displayedImage->getWidth() && iy < (float) displayedImage->getHeight()))
        return {};

    return displayedImage->getPixel ((int) ix, (int) iy);
}

//==============================================================================
float GenericAppDocument::stepUp (float z) noexcept
{
    // Climbs the ladder 0.125, 0.25, 0.5, 0.75, 1, 2, 4, 8. A value on a step moves to the next
    // one, so 0.75 gives 1, and a value between steps moves to the step above, so 0.6 gives 0.75.
    // From 4 upwards the result is 8, so zooming in stops there.
    if (z >= 4.0f)
        return 8.0f;
    if (z >= 2.0f)
        return 4.0f;
    if (z >= 1.0f)
        return 2.0f;
    if (z >= 0.75f)
        return 1.0f;
    if (z >= 0.5f)
        return 0.75f;
    if (z >= 0.25f)
        return 0.5f;
    if (z >= 0.125f)
        return 0.25f;
    return 0.125f;
}

float GenericAppDocument::stepDown (float z) noexcept
{
    // The comparisons are strict, so a value on a step moves below it: 1 gives 0.75, and so does
    // 0.9. The ladder has a further step at 16 for zooms beyond what stepUp reaches, so 20 gives
    // 16. From 0.25 downwards the result is 0.125.
    if (z > 16.0f)
        return 16.0f;
    if (z > 8.0f)
        return 8.0f;
    if (z > 4.0f)
        return 4.0f;
    if (z > 2.0f)
        return 2.0f;
    if (z > 1.0f)
        return 1.0f;
    if (z > 0.75f)
        return 0.75f;
    if (z > 0.5f)
        return 0.5f;
    if (z > 0.25f)
        return 0.25f;
    return 0.125f;
}

// Changes the offsets but not zoom. Callers pass the current zoom and assign the new one
// afterwards, since the old value is needed here.
void GenericAppDocument::keepViewCentre (float oldZoom, float newZoom)
{
    const auto o = getOffsetsForZoomFrom (oldZoom, newZoom);
    offsetX = o.x;
    offsetY = o.y;
}

// Scales the distance between the picture's origin and the view's centre. In a view 800 wide with
// offsetX 100, going from zoom 1 to 2 gives 400 + (100 - 400) * 2 = -200. Picture x 300 was at the
// centre and still is: 300 * 2 - 200 = 400.
SxPathPoint GenericAppDocument::getOffsetsForZoomFrom (float oldZoom, float newZoom) const
{
    const float cx = (float) getWidth() * 0.5f, cy = (float) getHeight() * 0.5f;
    return { cx + (offsetX - cx) / oldZoom * newZoom, cy + (offsetY - cy) / oldZoom * newZoom, 1.0f };
}

SxPathPoint GenericAppDocument::getOffsetsForZoom (float z) const
{
    return getOffsetsForZoomFrom (zoom, z);
}

// Needs the new zoom to be in place. In a view 800 wide an offsetX of 790 becomes 755. A picture
// 1000 wide at zoom 0.5 with offsetX -480 ends at 20, so offsetX becomes 45 - 500 = -455. The
// second test of each pair runs on the corrected offset and wins if both apply.
void GenericAppDocument::applyPanMargin()
{
    const auto W = (float) getPictureWidth(), H = (float) getPictureHeight();
    const auto vw = (float) getWidth(), vh = (float) getHeight();

    if (offsetX >= vw - panMargin)
        offsetX = vw - panMargin;
    if (W * zoom + offsetX <= panMargin)
        offsetX = panMargin - W * zoom;
    if (offsetY >= vh - panMargin)
        offsetY = vh - panMargin;
    if (H * zoom + offsetY <= panMargin)
        offsetY = panMargin - H * zoom;
}

// Called once zoom and offsets are final, so the tool reads matching values. The tool is told even
// when isToolActive is false, because this doesn't go through routedTool.
void GenericAppDocument::zoomChanged()
{
    if (auto* tool = activeTool.getComponent())
        tool->zoomChanged();
}

void GenericAppDocument::zoomOut()
{
    const float z = stepDown (zoom);
    keepViewCentre (zoom, z);
    zoom = z;
    repaint();
    zoomChanged();
}

void GenericAppDocument::zoomIn()
{
    const float z = stepUp (zoom);
    keepViewCentre (zoom, z);
    zoom = z;
    repaint();
    zoomChanged();
}

// Goes to the step above z, not to z itself. The animated form also centres the picture in the
// view, while the immediate one keeps the point at the view's centre and then applies the pan
// margin.
void GenericAppDocument::nextZoomStep (float z, bool animate)
{
    const float target = stepUp (z);

    if (animate)
    {
        startAnimation (target,
                        ((float) getWidth() - (float) getPictureWidth() * target) * 0.5f,
                        ((float) getHeight() - (float) getPictureHeight() * target) * 0.5f);
        return;
    }

    // keepViewCentre needs the old zoom and applyPanMargin the new one, so the assignment has to
    // stay between them.
    keepViewCentre (zoom, target);
    zoom = target;
    applyPanMargin();
    repaint();
    zoomChanged();
}

void GenericAppDocument::zoomTo (float z, SxPathPoint viewPoint, bool animate)
{
    if (! animate)
    {
        nextZoomStep (z, false);
        return;
    }

    const auto centred = getOffsetsForZoom (z);
    // A point at distance d from the view's centre ends at d * z / zoom / 2 from it. Doubling the
    // zoom therefore leaves viewPoint in place: in a view 800 wide with zoom 1, offsetX 0 and
    // viewPoint.x 200, centred.x is -400, the shift is 1 * (400 - 200) = 200 and the target is
    // -200, so picture x 200 lands at 400 - 200 = 200 again.
    const float factor = z / zoom * 0.5f;
    startAnimation (z,
                    centred.x + factor * ((float) (getWidth() / 2) - viewPoint.x),
                    centred.y + factor * ((float) (getHeight() / 2) - viewPoint.y));
}

// Leaves a 5% margin along the tighter side. For a 1000 x 500 picture in an 800 x 600 view the
// candidates are 760 / 1000 = 0.76 and 570 / 500 = 1.14; 0.76 wins, and the offsets are (800 -
// 760) / 2 = 20 and (600 - 380) / 2 = 110.
GenericAppDocument::Fit GenericAppDocument::getFitFor (juce::Point<float> viewSize) const
{
    const auto W = (float) getPictureWidth(), H = (float) getPictureHeight();
    const float fit = minFloat (viewSize.x * 0.95f / W, viewSize.y * 0.95f / H);
    return { fit, (viewSize.x - W * fit) * 0.5f, (viewSize.y - H * fit) * 0.5f };
}

// Takes the view size as a parameter so that resized can ask about the size before the change,
// when the component already has its new one.
bool GenericAppDocument::isFittedTo (juce::Point<float> viewSize) const
{
    if (displayedFrameworkImage.isNull() || viewSize.x <= 0.0f || viewSize.y <= 0.0f)
        return false;

    // A fit animation ends on whole-pixel offsets.
    const auto fit = getFitFor (viewSize);
    return std::abs (zoom - fit.zoom) <= fit.zoom * 1.0e-4f && std::abs (offsetX - fit.x) < 1.0f && std::abs (offsetY - fit.y) < 1.0f;
}

void GenericAppDocument::fitInWindow (bool animate)
{
    if (displayedFrameworkImage.isNull())
        return;

    const auto fit = getFitFor ({ (float) getWidth(), (float) getHeight() });

    if (animate)
    {
        startAnimation (fit.zoom, fit.x, fit.y);
        return;
    }

    zoom = fit.zoom;
    offsetX = fit.x;
    offsetY = fit.y;
    repaint();
    zoomChanged();
}

void GenericAppDocument::showActualSize()
{
    if (displayedFrameworkImage.isNull())
        return;

    zoom = 1.0f;
    // A picture larger than the view gets a negative offset and overhangs equally on both sides:
    // 1000 in 800 gives -100.
    offsetX = ((float) getWidth() - (float) getPictureWidth()) * 0.5f;
    offsetY = ((float) getHeight() - (float) getPictureHeight()) * 0.5f;
    repaint();
    zoomChanged();
}

// Moves the picture but stops each axis at the pan margin. A limit that is reached sets the offset
// itself and clears that axis's delta, so the addition at the end can't go past it, while the
// other axis still moves. In a view 800 wide with offsetX 700 and dx 100, offsetX ends at 755.
void GenericAppDocument::panBy (SxPathPoint delta)
{
    const auto W = (float) getPictureWidth(), H = (float) getPictureHeight();
    const auto vw = (float) getWidth(), vh = (float) getHeight();
    float dx = delta.x, dy = delta.y;

    if (offsetX + dx >= vw - panMargin)
    {
        offsetX = vw - panMargin;
        dx = 0.0f;
    }
    if (W * zoom + offsetX + dx <= panMargin)
    {
        offsetX = panMargin - W * zoom;
        dx = 0.0f;
    }
    if (offsetY + dy >= vh - panMargin)
    {
        offsetY = vh - panMargin;
        dy = 0.0f;
    }
    if (H * zoom + offsetY + dy <= panMargin)
    {
        offsetY = panMargin - H * zoom;
        dy = 0.0f;
    }

    offsetX += dx;
    offsetY += dy;
    repaint();
}

// Records the start and the change for each value; the movement itself happens in timerCallback.
// Starting during a running animation is fine, as the new one sets out from the current values.
void GenericAppDocument::startAnimation (float targetZoom, float targetOffsetX, float targetOffsetY)
{
    animStartZoom = zoom;
    animStartOffsetX = offsetX;
    animStartOffsetY = offsetY;
    animZoomChange = targetZoom - zoom;
    animOffsetXChange = targetOffsetX - offsetX;
    animOffsetYChange = targetOffsetY - offsetY;
    // Zero means that no tick has come yet: the clock starts at the first tick, so a delay before
    // it doesn't eat into the movement.
    animStartTime = 0;
    animElapsed = 0;
    // A limit for animElapsed, not a wall-clock time. With ticks exactly 30 ms apart, animElapsed
    // runs 0, 30, 90, 180, 300, 400, so the sixth tick ends the movement.
    animDuration = 400;
    startTimer (animationTimerId, 30);
}

void GenericAppDocument::timerCallback (int timerId)
{
    // Makes every tick a one-shot. The animation starts its timer again after its work, so slow
    // ticks can't pile up.
    stopTimer (timerId);

    if (timerId == animationTimerId)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (animStartTime == 0)
            animStartTime = now;

        // The time since the first tick is added at every tick, so the animation
        // speeds up towards its end.
        animElapsed = juce::jmin (animDuration, animElapsed + (int) (now - animStartTime));

        const auto t = (float) animElapsed, d = (float) animDuration;
        zoom = corvane::easeValue (1, t, animStartZoom, animZoomChange, d);
        offsetX = (float) (int) corvane::easeValue (1, t, animStartOffsetX, animOffsetXChange, d);
        offsetY = (float) (int) corvane::easeValue (1, t, animStartOffsetY, animOffsetYChange, d);
        repaint();
        zoomChanged();

        if (animElapsed < animDuration)
            startTimer (animationTimerId, 30);
    }
    else if (timerId == repaintTimerId)
    {
        withMessageLock ([this]
                         {
                             // The flag is cleared before painting, so a request made during the
                             // paint stays pending instead of being lost.
                             if (std::exchange (repaintPending, false))
                                 if (auto* peer = getPeer())
                                     peer->performAnyPendingRepaintsNow(); });
    }
}

//==============================================================================
void GenericAppDocument::paintShadow (juce::Graphics& g, const Placement& p) const
{
    const auto& images = ShadowImages::get();
    const int left = (int) p.left + (int) offsetX, right = (int) p.right + (int) offsetX;
    const int top = (int) p.top + (int) offsetY, bottom = (int) p.bottom + (int) offsetY;
    // The shadow's inner frame lies 5 pixels inside the picture's left and top edges and 3 inside
    // the others. paint draws the picture afterwards and covers that overlap, so no gap shows
    // between them.
    const int sL = left + 5, sR = right - 3, sT = top + 5, sB = bottom - 3;

    g.setOpacity (0.7f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    const auto draw = [&g] (const juce::Image& image, int x, int y, int w, int h)
    {
        // Very small pictures make the stretched pieces vanish: sR - sL is the picture's right -
        // left less 8, so it can be zero or negative.
        if (image.isValid() && w > 0 && h > 0)
            g.drawImage (image, x, y, w, h, 0, 0, image.getWidth(), image.getHeight());
    };
    const auto half = [] (const juce::Image& image)
    { return juce::Point<int> (image.getWidth() / 2, image.getHeight() / 2); };

    // Pieces are drawn at half their pixel size, with the corners growing outwards from the inner
    // frame. The edge pieces keep half their thickness and are stretched between the corners.
    draw (images.upL, sL - half (images.upL).x, sT - half (images.upL).y, half (images.upL).x, half (images.upL).y);
    draw (images.upR, sR, sT - half (images.upR).y, half (images.upR).x, half (images.upR).y);
    draw (images.lowL, sL - half (images.lowL).x, sB, half (images.lowL).x, half (images.lowL).y);
    draw (images.lowR, sR, sB, half (images.lowR).x, half (images.lowR).y);
    draw (images.top, sL, sT - half (images.top).y, sR - sL, half (images.top).y);
    draw (images.bottom, sL, sB, sR - sL, half (images.bottom).y);
    draw (images.left, sL - half (images.left).x, sT, half (images.left).x, sB - sT);
    draw (images.right, sR, sT, half (images.right).x, sB - sT);

    // Images are drawn with the context's current opacity, so leaving 0.7 in place would fade the
    // picture too.
    g.setOpacity (1.0f);
}

void GenericAppDocument::paintBackground (juce::Graphics& g, juce::Rectangle<int> area) const
{
    auto* owner = mainComponent();
    if (owner != nullptr && owner->isHostMode (7) && ! owner->usesBackgroundColourSetting())
    {
        // Nothing is filled in this case; the opaque colour keeps the picture drawn next at full
        // opacity.
        g.setColour (juce::Colours::white);
        return;
    }

    // The fill colour set below may have an alpha of 0, and images drawn afterwards would take on
    // that opacity. Restoring the state on return keeps the picture visible.
    const juce::Graphics::ScopedSaveState state (g);
    // With an alpha of 0 the checkerboard shows through unchanged, which is the result when there
    // are no settings to read. The & 0xff below keeps each stored value within 0 to 255.
    int red = 255, green = 255, blue = 255, alpha = 0;
    if (auto* settings = owner != nullptr ? owner->getUserSettings() : nullptr)
    {
        using namespace corvane::settings;
        red = backgroundColorRed.read (*settings) & 0xff;
        green = backgroundColorGreen.read (*settings) & 0xff;
        blue = backgroundColorBlue.read (*settings) & 0xff;
        alpha = backgroundColorAlpha.read (*settings) & 0xff;
    }

    // The checkerboard colours are partly transparent, so they need this solid grey beneath them.
    // The user's colour goes on last and hides the pattern completely at alpha 255.
    g.setColour (juce::Colour (120, 120, 120));
    g.fillRect (area);
    g.fillCheckerBoard (area.toFloat(), 8.0f, 8.0f, juce::Colour::fromFloatRGBA (0.9f, 0.9f, 0.9f, 0.4f), juce::Colour::fromFloatRGBA (0.5f, 0.5f, 0.5f, 0.4f));
    g.setColour (juce::Colour ((juce::uint8) red, (juce::uint8) green, (juce::uint8) blue, (juce::uint8) alpha));
    g.fillRect (area);
}

// The order of drawing is the stacking order: tool underlay, shadow, background, picture, third
// image, mask tint, layer overlay, tool overlay. Without a displayed picture nothing is drawn,
// tool parts included.
void GenericAppDocument::paint (juce::Graphics& g)
{
    if (displayedFrameworkImage.isNull())
        return;

    if (auto* tool = routedTool(); tool != nullptr && ! toolsHidden)
        tool->paintUnderlay (g);

    const auto placement = getPlacement();
    const auto area = getPaintArea();

    paintShadow (g, placement);
    paintBackground (g, area);

    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    const auto& picture = secondFrameworkImage.isValid() ? secondFrameworkImage : displayedFrameworkImage;
    // Each image is stretched over the same area whatever its own size, so a smaller second image
    // or overlay still covers the whole picture.
    const auto drawWhole = [&g, area] (const juce::Image& image)
    { g.drawImage (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(), image.getHeight()); };

    drawWhole (picture);
    if (thirdFrameworkImage.isValid())
        drawWhole (thirdFrameworkImage);
    if (maskFrameworkImage.isValid())
        drawWhole (maskFrameworkImage);

    if (auto* owner = mainComponent())
    {
        if (auto* manager = owner->getLayerManager())
        {
            const auto selected = manager->getSelectedLayers();
            // With no layer or several selected there is no layer overlay.
            if (selected.size() == 1)
            {
                const auto r = getViewRect();
                selected.front()->paintOverlay (g, this, { r.left, r.top, r.right - r.left, r.bottom - r.top }, { 0, 0, getWidth() - 1, getHeight() - 1 });
            }
        }
    }

    if (auto* tool = routedTool(); tool != nullptr && ! toolsHidden)
    {
        // The same whole-pixel offsets as in getPaintArea, so the tool's overlay lines up with the
        // picture's edges.
        const auto dx = (float) (int) offsetX, dy = (float) (int) offsetY;
        tool->paintOverlay (g, { placement.left + dx, placement.top + dy, placement.right + dx, placement.bottom + dy });
    }
}

void GenericAppDocument::resized()
{
    // A default lastViewSize means that no layout has happened yet; that first call just records
    // the size. The fit test is skipped during an animation, whose values are still on their way.
    const auto size = juce::Point<float> ((float) getWidth(), (float) getHeight());

    // A picture fitted into the view stays fitted and centred as the window changes.
    if (lastViewSize != juce::Point<float>() && ! isAnimating() && isFittedTo (lastViewSize))
    {
        lastViewSize = size;
        fitInWindow (false);
        return;
    }

    if (lastViewSize != juce::Point<float>())
    {
        // Half the growth goes to each side, so the picture point at the view's centre stays
        // there: from 800 to 1000 wide, offsetX grows by 100.
        offsetX += (size.x - lastViewSize.x) * 0.5f;
        offsetY += (size.y - lastViewSize.y) * 0.5f;
    }

    lastViewSize = size;
}

//==============================================================================
SxTool* GenericAppDocument::routedTool()
{
    // Drawing and input get the tool through here. Null means that there is no tool, that it has
    // been deleted or that it is inactive. Setting document each time points the tool at this
    // document before it is used.
    auto* tool = activeTool.getComponent();
    if (tool == nullptr || ! tool->isToolActive())
        return nullptr;

    tool->document = this;
    return tool;
}

bool GenericAppDocument::isHostMode (int kind) const
{
    auto* owner = mainComponent();
    return owner != nullptr ? owner->isHostMode (kind) : kind == 0;
}

// False tells the caller that the key was not used. Hidden tools get no keys and aren't drawn, but
// the mouse handlers don't test toolsHidden.
bool GenericAppDocument::toolKeyPressed (const juce::KeyPress& key)
{
    auto* tool = routedTool();
    return tool != nullptr && ! toolsHidden && tool->handleKeyPress (key);
}

bool GenericAppDocument::toolKeyStateChanged (bool isKeyDown)
{
    auto* tool = routedTool();
    return tool != nullptr && ! toolsHidden && tool->handleKeyStateChange (isKeyDown);
}

// An intercepting callback takes the event whole: the tool doesn't see it. The other mouse
// handlers follow the same rule.
void GenericAppDocument::mouseMove (const juce::MouseEvent& e)
{
    if (mouseInterceptCallback != nullptr)
    {
        mouseInterceptCallback->documentMouseMove (e);
        return;
    }

    if (displayedFrameworkImage.isValid())
        if (auto* tool = routedTool())
            tool->handleMouseMove (e);
}

void GenericAppDocument::mouseEnter (const juce::MouseEvent& e)
{
    if (mouseInterceptCallback != nullptr)
    {
        mouseInterceptCallback->documentMouseEnter (e);
        return;
    }

    if (displayedFrameworkImage.isValid())
        if (auto* tool = routedTool())
            tool->handleMouseEnter (e);
}

void GenericAppDocument::mouseExit (const juce::MouseEvent& e)
{
    if (mouseInterceptCallback != nullptr)
    {
        mouseInterceptCallback->documentMouseExit (e);
        return;
    }

    if (displayedFrameworkImage.isValid())
        if (auto* tool = routedTool())
            tool->handleMouseExit (e);
}

void GenericAppDocument::mouseDown (const juce::MouseEvent& e)
{
    if (mouseInterceptCallback != nullptr)
    {
        mouseInterceptCallback->documentMouseDown (e);
        return;
    }

    // A copy is stored because the event passed in is valid just for this call. It is stored even
    // without a picture or tool, so getActivePointers reports the press anyway.
    pointers.push_back (std::make_unique<juce::MouseEvent> (e));

    if (displayedFrameworkImage.isValid())
    {
        if (auto* tool = routedTool())
        {
            // One hold covers the whole press, so a second finger doesn't take another. It is in
            // place before the tool reacts and ends in mouseUp.
            if (toolPressHold == nullptr)
                toolPressHold = corvane::holdOpens();
            tool->handleMouseDown (e);
        }
    }
}

void GenericAppDocument::mouseDrag (const juce::MouseEvent& e)
{
    if (mouseInterceptCallback != nullptr)
    {
        mouseInterceptCallback->documentMouseDrag (e);
        return;
    }

    // Sources, not indices, tell pointers apart: the mouse and a pen both have index 0.
    for (auto& pointer : pointers)
    {
        // Replacing the stored event keeps getActivePointers at the latest position of each
        // pointer. A source that isn't in the list adds nothing, though the tool still gets the
        // drag.
        if (pointer->source == e.source)
        {
            pointer = std::make_unique<juce::MouseEvent> (e);
            break;
        }
    }

    if (displayedFrameworkImage.isValid())
        if (auto* tool = routedTool())
            tool->handleMouseDrag (e);
}

// The hold is moved into a local, so it ends when the method returns, after the tool's
// handleMouseUp. The pointers are counted before any is removed: one or none means that this is
// the last release.
void GenericAppDocument::mouseUp (const juce::MouseEvent& e)
{
    // Let go once the tool has had the last release, whichever road this takes.
    const auto pressEnds = pointers.size() <= 1 ? std::move (toolPressHold) : std::unique_ptr<corvane::OpensHold>();

    if (mouseInterceptCallback != nullptr)
    {
        mouseInterceptCallback->documentMouseUp (e);
        return;
    }

    if (displayedFrameworkImage.isNull())
        return;

    // The last pointer is removed whatever its source; with several pressed, the source picks the
    // one released. Removal comes before handleMouseUp, so a tool calling getActivePointers there
    // sees the pointers still down.
    if (pointers.size() <= 1)
    {
        if (! pointers.empty())
            pointers.pop_back();
    }
    else
    {
        std::erase_if (pointers, [&e] (const auto& pointer)
                       { return pointer->source == e.source; });
    }

    if (auto* tool = routedTool())
        tool->handleMouseUp (e);
}

void GenericAppDocument::buttonClicked (juce::Button* button)
{
    // Buttons are told apart by component name, so renaming one without changing the string here
    // would stop it working.
    if (button->getName() == "zoomOutButton")
        zoomOut();
    else if (button->getName() == "zoomInButton")
        zoomIn();
}
