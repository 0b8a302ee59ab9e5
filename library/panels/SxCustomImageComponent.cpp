/*
 * Shows a captioned slot for one picture: a thumbnail button, with a small close button on it once
 * a picture is set. A click on the slot opens a chooser, and its result, like a dropped file, goes
 * to setImageFile, which serves the listeners one by one, handing over either just the file or the
 * file with the loaded picture. clearImage empties the slot again and tells the listeners.
 * hasImage, the button's image and the close button's visibility together make up the shown state.
 */
#include "SxCustomImageComponent.h"

#include "SxSimpleComponents.h"
#include "framework_changes/RelativeLayout.h"
#include "image/PictureLoading.h"
#include "image/SxContainerFile.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"
#include "widgets/ToolkitHost.h"

using corvane::setBoundsFromExpression;

namespace
{
constexpr int thumbnailSide = 200;
constexpr const char* closeButtonName = "SxCustomImageComponentCloseButton";

juce::Image placeholderImage()
{
    return corvane::getInterfaceImageOrStandIn ("box_big_drag_here", 88, 88, juce::Colour (0xff505050), corvane::StandIn::frame);
}

// Where a whole picture of that size is drawn so that it covers the thumbnail.
SxPixelRect thumbnailPlacement (int width, int height)
{
    // Extents are one less than the pixel count, so 200 pixels run from 0 to 199; wholeOf counts
    // the same way.
    const auto side = (float) thumbnailSide - 1.0f;
    return corvane::container::coverRect (width, height, { 0.0f, 0.0f, side, side });
}

SxPixelRect wholeOf (int width, int height) { return { 0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f }; }

// The square cut of a picture or mask, box averaged; null when memory is short.
template <typename Picture>
corvane::Retained<Picture> coverThumbnail (const Picture& source)
{
    corvane::Retained<Picture> thumbnail (Picture::create (thumbnailSide, thumbnailSide));
    const auto w = source.getWidth(), h = source.getHeight();

    if (thumbnail != nullptr)
        thumbnail->drawScaled (&source, wholeOf (w, h), thumbnailPlacement (w, h), SxResampleMode::boxAverage);

    return thumbnail;
}
} // namespace

SxCustomImageComponent::SxCustomImageComponent (const juce::String&, const juce::String& caption) : SxComponent ({})
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width, top + 60");

    captionLabel = new juce::Label ("SxLabelColorPickerLabel", caption);
    captionLabel->setFont (juce::Font (12.0f));
    captionLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    captionLabel->setInterceptsMouseClicks (false, false);
    captionLabel->setJustificationType (juce::Justification::right);
    addAndMakeVisible (captionLabel);
    // The four parts are left, top, right and bottom. In a component 300 wide the caption runs
    // from x 80 to 230, and the image button below from 245 to 295.
    setBoundsFromExpression (*captionLabel, "parent.width - 50 - 20 - 150, (parent.height / 2) - 5, left + 150, top + 23");

    imageButton = new SxImageButton ("SxCustomImageComponentButton");
    addAndMakeVisible (imageButton);
    showPlaceholder();
    setBoundsFromExpression (*imageButton, "parent.width - 50 - 5, 10, left + 50, top + 50");
    imageButton->addListener (this);

    // On the thumbnail's corner, as the delete buttons of the palette tiles.
    closeButton = new SxImageButton (closeButtonName);
    const auto close = corvane::getInterfaceImageOrStandIn ("butn_close", 46, 46, juce::Colour (0xff303030), corvane::StandIn::rounded);
    closeButton->setImages (false, true, true, close, 1.0f, {}, close, 1.0f, {}, close, 1.0f, {});
    // Added hidden, since an empty slot has nothing to remove.
    imageButton->addChildComponent (closeButton);
    setBoundsFromExpression (*closeButton, "0, 0, left + 23, top + 23");
    closeButton->addListener (this);

    auto* border = new SxBorderComponent (juce::Colour (150, 150, 150));
    // The border is the topmost child and covers the whole component, so it has to let clicks
    // through to the image button.
    border->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (border);
    setBoundsFromExpression (*border, "0, 0, left + parent.width, top + parent.height");
}

SxCustomImageComponent::~SxCustomImageComponent()
{
    // Dropped before the buttons that a chosen file would change.
    chooser.reset();
    imageButton->removeListener (this);
    closeButton->removeListener (this);
    // The framework button does not delete its children.
    corvane::deleteLaidOut (closeButton);

    // The positioners go while all the children still exist, so that no layout expression is left
    // to work during the deletion.
    for (auto* child : getChildren())
        child->setPositioner (nullptr);

    deleteAllChildren();
}

// Brings the longer side to 300, enlarging small pictures too, and adds 1 to both sides: 600 x 300
// gives 301 x 151, and 300 x 600 gives 151 x 301. The added 1 also keeps a very thin picture at
// least one pixel wide.
juce::Point<int> SxCustomImageComponent::fittedCopySize (int width, int height)
{
    // Keeps the divisions below away from zero; 0 x 50 gives 1 x 51.
    if (width <= 0 || height <= 0)
        return { juce::jmax (width, 0) + 1, juce::jmax (height, 0) + 1 };

    // The product is 64 bits wide because a height above about 7.1 million times 300 would not fit
    // an int.
    const auto tall = (juce::int64) height * 300 / width;

    if (tall <= 300)
        return { 301, (int) tall + 1 };

    return { (int) ((juce::int64) width * 300 / height) + 1, 301 };
}

// The constructor calls this before closeButton is made, so it must not touch that button.
void SxCustomImageComponent::showPlaceholder()
{
    const auto placeholder = placeholderImage();
    imageButton->setImages (false, true, true, placeholder, 0.9f, {}, placeholder, 1.0f, {}, placeholder, 1.0f, {});
}

void SxCustomImageComponent::showThumbnailImage (const SxImageRgbaBytes& thumbnail)
{
    juce::Image image;
    thumbnail.toJuceImage (image);
    hasImage = true;
    imageButton->setImages (false, true, true, image, 0.9f, {}, image, 1.0f, {}, image, 1.0f, {});
    closeButton->setVisible (true);
}

void SxCustomImageComponent::setThumbnail (const SxImageRgbaBytes* picture)
{
    if (picture == nullptr || picture->isEmpty())
    {
        hasImage = false;
        showPlaceholder();
        return;
    }

    // When no thumbnail can be made, the slot keeps what it showed before.
    if (const auto thumbnail = coverThumbnail (*picture))
        showThumbnailImage (*thumbnail);
}

void SxCustomImageComponent::setThumbnailFromMask (const SxImageAlphaByte* mask)
{
    if (mask == nullptr || mask->isEmpty())
    {
        hasImage = false;
        showPlaceholder();
        return;
    }

    // Scaling comes before the conversion, so copyFromAlpha handles 200 x 200 pixels whatever the
    // mask's size.
    const auto scaled = coverThumbnail (*mask);
    const corvane::Retained<SxImageRgbaBytes> thumbnail (SxImageRgbaBytes::create (thumbnailSide, thumbnailSide));
    if (scaled == nullptr || thumbnail == nullptr)
        return;

    thumbnail->copyFromAlpha (scaled.get());
    showThumbnailImage (*thumbnail);
}

// Loading and the thumbnail both happen inside the loop over listeners, so at least one has to be
// added before a file can show. With notify false the picture is shown and no listener is called.
void SxCustomImageComponent::setImageFile (const juce::File& file, bool notify)
{
    // Listeners may add others while they are told.
    const auto listeners = callbacks;

    for (auto* listener : listeners)
    {
        // This listener gets the file alone. The slot counts as filled, but its thumbnail is not
        // changed here; setThumbnail and setThumbnailFromMask are there for that.
        if (notify && ! listener->wantsCustomImage())
        {
            hasImage = true;
            closeButton->setVisible (true);
            listener->customImageChosen (file, nullptr);
            continue;
        }

        const corvane::Retained<SxImageRgbaBytes> picture (corvane::loadImageFile (file));
        // A file that does not load leaves the slot as it was, and this listener is not called.
        if (picture == nullptr)
            continue;

        const auto w = picture->getWidth(), h = picture->getHeight();
        // The thumbnail is made in two steps, first this copy of at most 301 a side, then the box
        // averaged square. The listener below still gets the full-size picture, even when the copy
        // fails.
        const auto size = fittedCopySize (w, h);
        const corvane::Retained<SxImageRgbaBytes> copy (SxImageRgbaBytes::create (size.x, size.y));

        if (copy != nullptr)
        {
            copy->drawScaled (picture.get(), wholeOf (w, h), wholeOf (size.x, size.y), SxResampleMode::bilinear);
            setThumbnail (copy.get());
        }

        if (notify)
            listener->customImageChosen (file, picture.get());
    }
}

void SxCustomImageComponent::setImagePath (const juce::String& path, bool notify)
{
    // juce::File expects an absolute path, so a relative or empty one becomes an empty file, which
    // does not exist and leads to clearImage. There the listeners are told whatever notify says.
    const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());

    if (file.existsAsFile())
        setImageFile (file, notify);
    else
        clearImage();
}

void SxCustomImageComponent::clearImage()
{
    hasImage = false;
    closeButton->setVisible (false);
    showPlaceholder();

    const auto listeners = callbacks;
    // The empty file marks a cleared slot; a listener that loads for itself also gets a null
    // picture, but with a real file.
    for (auto* listener : listeners)
        listener->customImageChosen (juce::File(), nullptr);
}

void SxCustomImageComponent::openImageChooser()
{
    // The choice arrives later, when this component may already be deleted; the SafePointer then
    // reads null.
    const SafePointer<SxCustomImageComponent> self (this);
    corvane::chooseFileToOpen (chooser, "Image Selection", "*.jpg;*.jpeg;*.png;*.tiff;*.tif", [self] (const juce::File& result)
                               {
                                   if (self == nullptr)
                                       return;

                                   // An empty file means the chooser was cancelled, and the slot
                                   // stays as it is.
                                   if (result == juce::File())
                                   {
                                       const auto listeners = self->callbacks;
                                       for (auto* listener : listeners)
                                           listener->customImageCancelled();
                                   }
                                   else
                                   {
                                       self->setImageFile (result, true);
                                   } });
}

void SxCustomImageComponent::buttonClicked (juce::Button* button)
{
    // Both buttons report here and are told apart by name. On removal each listener gets
    // customImageRemoved first and then, through clearImage, customImageChosen with an empty file.
    if (button->getName() == closeButtonName)
    {
        const auto listeners = callbacks;
        for (auto* listener : listeners)
            listener->customImageRemoved();

        clearImage();
        return;
    }

    openImageChooser();
}

bool SxCustomImageComponent::isInterestedInFileDrag (const juce::StringArray& files) { return corvane::anyHasPictureFileEnding (files); }

// Takes the first file of the drop and ignores the rest.
void SxCustomImageComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (! files.isEmpty())
        setImageFile (juce::File (files[0]), true);
}
