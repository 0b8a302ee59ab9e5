/*
 * Shows the preset files of a folder as picture buttons in a scrolling strip or grid, with delete
 * crosses, favourite stars and layer badges on top. A rebuild reads the folder and makes all
 * components anew; buttons, crosses and stars carry their index in the sorted file list as their
 * name, so list and components must change together. A long press starts edit mode, which makes
 * the strip modal and its decorations clickable. The strip also listens to the mouse events of its
 * buttons, and one shared flag keeps presses that became something else from counting as clicks.
 */
#include "PresetImageList.h"

#include "framework_changes/ImageFormats.h"
#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"
#include "image/PictureLoading.h"
#include "image/SxContainerFile.h"
#include "image/SxImageRgbaBytes.h"
#include "platform/FileMoves.h"
#include "widgets/ImageListParts.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxPainters.h"
#include "widgets/SxScroller.h"
#include "widgets/ToolkitHost.h"

#include <algorithm>

namespace corvane
{
namespace
{
    // Takes plain ASCII digits only. The terminating zero is not a digit, so loops over a run of
    // digits stop at the end of the text.
    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    // A run of digits compared as a number of any length: leading zeros dropped, then
    // the longer run is the larger, then the digits decide.
    int compareDigitRuns (const char* a, size_t aLength, const char* b, size_t bLength)
    {
        // "007" and "7" become equal here, and a run of zeros shrinks to length 0, which makes
        // "000" equal to "0".
        while (aLength > 0 && *a == '0')
            ++a, --aLength;
        while (bLength > 0 && *b == '0')
            ++b, --bLength;

        // No number is ever computed, so a run of digits of any length cannot overflow: 12 is
        // above 9 simply because it has two digits.
        if (aLength != bLength)
            return aLength < bLength ? -1 : 1;

        // At equal length the first differing digit decides: 128 is below 131 because of 2 and 3.
        for (size_t i = 0; i < aLength; ++i)
            if (a[i] != b[i])
                return a[i] < b[i] ? -1 : 1;

        return 0;
    }
} // namespace

int compareFileNamesNaturally (const juce::String& first, const juce::String& second)
{
    // The lower-cased copies need names of their own, since the raw pointers below point into
    // them. Names that differ only in case compare as equal.
    const juce::String lowerFirst = first.toLowerCase(), lowerSecond = second.toLowerCase();
    const char* a = lowerFirst.toRawUTF8();
    const char* b = lowerSecond.toRawUTF8();

    for (;;)
    {
        // A name that is the beginning of the other comes first: "set" before "set 2".
        if (*a == 0)
            return *b == 0 ? 0 : -1;
        if (*b == 0)
            return 1;

        const bool aDigit = isDigit (*a), bDigit = isDigit (*b);

        // Both sides stand at a number, so the whole runs are compared: for "Preset 2" and "Preset
        // 10" the lengths 1 and 2 put the first one ahead.
        if (aDigit && bDigit)
        {
            size_t aLength = 0, bLength = 0;
            while (isDigit (a[aLength]))
                ++aLength;
            while (isDigit (b[bLength]))
                ++bLength;

            if (const int order = compareDigitRuns (a, aLength, b, bLength); order != 0)
                return order;

            // Equal numbers can differ in length, as "01" and "1" do, so each side skips its own
            // run.
            a += aLength;
            b += bLength;
            continue;
        }

        // A digit comes before every other character, even a space, which has the lower character
        // code: "a1" sorts before "a b".
        if (aDigit != bDigit)
            return aDigit ? -1 : 1;

        // Signed bytes: the bytes of multi-byte characters sort before all ASCII.
        const auto ca = (signed char) *a, cb = (signed char) *b;
        if (ca != cb)
            return ca < cb ? -1 : 1;

        ++a;
        ++b;
    }
}

// Reads the form that saveFavourites writes, in which every name is closed by a semicolon. Text
// after the last semicolon is dropped, and repeated semicolons after a name count as one: "A;;B;C"
// gives A and B.
std::vector<juce::String> parseFavouriteNames (const juce::String& stored)
{
    std::vector<juce::String> names;
    juce::String rest = stored;

    while (rest.containsChar (';'))
    {
        const int end = rest.indexOfChar (';');
        names.push_back (rest.substring (0, end));
        rest = rest.substring (end + 1);

        while (rest.startsWithChar (';'))
            rest = rest.substring (1);
    }

    return names;
}
} // namespace corvane

namespace
{
constexpr const char* presetLabelName = "presetLabel";
constexpr int fadeMilliseconds = 300;

juce::Image art (const juce::String& name, int width, int height)
{
    return corvane::getInterfaceImageOrStandIn (name, width, height, juce::Colour (0xff6a6a6a), corvane::StandIn::rounded);
}

// Names that compare as equal, such as two that differ only in case, may end up either way round.
void sortNaturally (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return corvane::compareFileNamesNaturally (a.getFileName(), b.getFileName()) < 0; });
}

// The files of a folder whose extension is one of those given, ignoring case (the
// framework's wildcards are case-sensitive here).
juce::Array<juce::File> filesWithExtensions (const juce::String& folderPath, std::initializer_list<const char*> extensions)
{
    juce::Array<juce::File> found;
    const juce::File folder (folderPath);

    // The folder methods return an empty path when no root is set, and that has to mean no files.
    if (folderPath.isEmpty() || ! corvane::platform::isFolder (folder))
        return found;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        for (const auto* extension : extensions)
            if (file.getFileExtension().equalsIgnoreCase (extension))
            {
                found.add (file);
                // One matching ending is enough; going on could add the same file twice.
                break;
            }

    return found;
}

void setThumbnailImages (SxScaleToFillImageButton& button, const juce::Image& picture, bool preserveProportions)
{
    // The three states share one picture and differ only in opacity, so a button brightens from
    // 0.9 to 1.0 under the mouse.
    button.setFillImages (false, true, preserveProportions, picture, 0.9f, picture, 1.0f, picture, 1.0f);
}

void setDecorationImages (juce::ImageButton& button, const juce::Image& image)
{
    const auto clear = juce::Colours::transparentBlack;
    button.setImages (false, true, true, image, 1.0f, clear, image, 1.0f, clear, image, 1.0f, clear);
}

// Sets at once the state in which a fade would end, for use while the list is being built. A
// decoration that is not clickable lets the click through to the preset button below it.
void showFaded (juce::Component& component, bool clickable)
{
    component.setAlpha (1.0f);
    component.setVisible (true);
    component.setInterceptsMouseClicks (clickable, clickable);
}

// Switching clicks off here goes with showEditDecorations, which switches them on again when it
// fades a decoration in.
void hideFaded (juce::Component& component)
{
    component.setAlpha (0.0f);
    component.setVisible (false);
    component.setInterceptsMouseClicks (false, false);
}
} // namespace

//==============================================================================
SxScaleToFillImageButton::SxScaleToFillImageButton (const juce::String& name, FileDropReceiver* receiver, bool drops)
    : SxImageButton (name), acceptsDrops (drops), dropReceiver (receiver)
{
}

// The base class gets the same images, but paintButton draws from the copies and opacities kept
// here, so both have to be set together.
void SxScaleToFillImageButton::setFillImages (bool resizeToImage, bool rescale, bool keepProportions, const juce::Image& normal, float normalAlpha, const juce::Image& over, float overAlpha, const juce::Image& down, float downAlpha)
{
    const auto clear = juce::Colours::transparentBlack;
    setImages (resizeToImage, rescale, keepProportions, normal, normalAlpha, clear, over, overAlpha, clear, down, downAlpha, clear);
    normalImage = normal;
    overImage = over;
    downImage = down;
    normalOpacity = normalAlpha;
    overOpacity = overAlpha;
    downOpacity = downAlpha;
    rescales = rescale;
    keepsProportions = keepProportions;
    repaint();
}

void SxScaleToFillImageButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // A disabled button is drawn in its normal state, unless it is toggled on, which counts as
    // pressed below.
    if (! isEnabled())
        shouldDrawButtonAsHighlighted = shouldDrawButtonAsDown = false;

    const bool down = shouldDrawButtonAsDown || getToggleState();
    // A missing pressed or hover image falls back to the normal one, still drawn with the opacity
    // of the state.
    const juce::Image& image = down ? (downImage.isValid() ? downImage : normalImage)
                                    : (shouldDrawButtonAsHighlighted && overImage.isValid() ? overImage : normalImage);
    const float opacity = down ? downOpacity : (shouldDrawButtonAsHighlighted ? overOpacity : normalOpacity);

    // Leaves before the proportions are worked out, so the division below never meets a width of
    // zero.
    if (! image.isValid())
        return;

    const int w = getWidth(), h = getHeight();
    const int iw = image.getWidth(), ih = image.getHeight();
    int drawWidth = iw, drawHeight = ih;

    if (rescales && keepsProportions)
    {
        // The picture covers the whole button and the excess is cut off. For a button of 100 x 100
        // and an image of 200 x 100 the ratios are 1 and 0.5, so the height becomes 100 and the
        // width 100 / 0.5 = 200.
        const double imageRatio = (double) ih / (double) iw;

        if ((double) h / (double) w > imageRatio)
        {
            drawHeight = h;
            drawWidth = juce::roundToInt ((double) h / imageRatio);
        }
        else
        {
            drawWidth = w;
            drawHeight = juce::roundToInt ((double) w * imageRatio);
        }
    }
    else if (rescales)
    {
        drawWidth = w;
        drawHeight = h;
    }

    // Centred, so a picture larger than the button starts at a negative offset: 200 wide in 100
    // starts at -50 and loses 50 on each side.
    imageArea = { (w - drawWidth) / 2, (h - drawHeight) / 2, drawWidth, drawHeight };

    getLookAndFeel().drawImageButton (g, const_cast<juce::Image*> (&image), imageArea.getX(), imageArea.getY(), imageArea.getWidth(), imageArea.getHeight(), juce::Colours::transparentBlack, opacity, *this);
}

bool SxScaleToFillImageButton::isInterestedInFileDrag (const juce::StringArray& files)
{
    return acceptsDrops && corvane::anyHasPictureFileEnding (files);
}

void SxScaleToFillImageButton::filesDropped (const juce::StringArray& files, int, int)
{
    // Of several dropped files only the first is passed on.
    if (acceptsDrops && dropReceiver != nullptr && ! files.isEmpty())
        dropReceiver->fileDropped (juce::File (files[0]));
}

//==============================================================================
PresetImageButtonHoverOverComponent::PresetImageButtonHoverOverComponent (const juce::String& name, PresetImageListButton* sourceButton)
    : button (sourceButton)
{
    setName (name);
    setSize (300, 300);

    // The children are stacked in the order they are added, so the background has to come before
    // the picture and the caption. They are made with new and deleted in the destructor.
    auto* background = new ColorComponent();
    background->colour = juce::Colour (52, 52, 52);
    background->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (background);
    corvane::setBoundsFromExpression (*background, "0, 0, left + parent.width, top + parent.height");

    picture = new SxImageComponent ({});
    // Shared with addRenderedPreview, which calls it again when a new picture arrives while the
    // card is open.
    showButtonImage();
    addAndMakeVisible (picture);
    // The last two values are the right and bottom edges, not a size: on the 300 x 300 card the
    // picture is 300 x 278 and leaves the top 22 rows to the caption.
    corvane::setBoundsFromExpression (*picture, "0, 22, parent.width, parent.height");

    // Grid-mode buttons have no name label: the card's caption stays empty.
    auto* label = new juce::Label ("presetHoverOverLabel", button != nullptr && button->nameLabel != nullptr ? button->nameLabel->getText() : juce::String());
    label->setFont (juce::Font (17.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setMinimumHorizontalScale (1.0f);
    label->setJustificationType (juce::Justification::centredTop);
    addAndMakeVisible (label);
    corvane::setBoundsFromExpression (*label, "(parent.width / 2) - (250 / 2), 3, left + 250, top + 45");
}

void PresetImageButtonHoverOverComponent::showButtonImage()
{
    picture->setImage (button != nullptr ? button->getNormalImage() : juce::Image(), juce::RectanglePlacement::stretchToFit);
}

PresetImageButtonHoverOverComponent::~PresetImageButtonHoverOverComponent()
{
    // The layouts refer to the card's size, so they are dropped before the children are deleted
    // and cannot be evaluated halfway through.
    for (auto* child : getChildren())
        child->setPositioner (nullptr);
    deleteAllChildren();
}

//==============================================================================
PresetImageListButton::PresetImageListButton (const juce::String& name)
    : SxScaleToFillImageButton (name, nullptr, false)
{
}

PresetImageListButton::~PresetImageListButton()
{
    stopTimer (hoverTimerId);

    // When the application is quitting the box is left alone and only the card is released.
    if (hoverCard != nullptr && ImageListButton::getOpenHoverBox() != nullptr && ! corvane::isQuitRequested())
        closeHoverCard();

    hoverCard.reset();
}

void PresetImageListButton::closeHoverCard()
{
    // The box was made with a reference to the card, so it has to be closed before the card is
    // deleted.
    ImageListButton::closeOpenHoverBox();
    hoverCard.reset();
}

void PresetImageListButton::mouseEnter (const juce::MouseEvent& e)
{
    SxScaleToFillImageButton::mouseEnter (e);

    if (ownerStrip == nullptr || ! ownerStrip->showsHoverLabels)
        return;

    // The open box is shared by all buttons, so this also closes one that another button opened.
    closeHoverCard();
    hoverCard = std::make_unique<PresetImageButtonHoverOverComponent> ("hoverOverComponent", this);

    auto* main = corvane::getMainComponent();
    // The box gets the button's area in the main component's coordinates, or in screen coordinates
    // when there is no main component.
    const auto area = main != nullptr ? main->getLocalArea (getParentComponent(), getBounds()) : getScreenBounds();
    ImageListButton::setOpenHoverBox (new SxCallOutBox (*hoverCard, area, main, false));

    stopTimer (hoverTimerId);
    // The card closes after 10 seconds even if the mouse stays on the button.
    startTimer (hoverTimerId, 10000);
}

void PresetImageListButton::mouseExit (const juce::MouseEvent& e)
{
    SxScaleToFillImageButton::mouseExit (e);

    if (hoverCard != nullptr && ImageListButton::getOpenHoverBox() != nullptr)
    {
        stopTimer (hoverTimerId);
        closeHoverCard();
    }
}

void PresetImageListButton::mouseUp (const juce::MouseEvent& e)
{
    // The button sees the release before the strip, which listens through the scroller and clears
    // the flag only afterwards. Since the base class is not called, the pressed look has to be
    // taken off here.
    if (ownerStrip != nullptr && ownerStrip->suppressClick)
    {
        // The press became a long press, a drag or an edit-mode change: no click.
        setState (juce::Button::buttonNormal);
        return;
    }

    // Closed before the click goes out, because the click may lead to a rebuild that deletes this
    // button.
    if (hoverCard != nullptr)
        closeHoverCard();

    SxScaleToFillImageButton::mouseUp (e);
}

void PresetImageListButton::timerCallback (int timerId)
{
    // The timer would repeat, so stopping it makes it fire once.
    stopTimer (timerId);

    if (timerId == hoverTimerId && hoverCard != nullptr)
        closeHoverCard();
}

//==============================================================================
PresetImageList::PresetImageList (const juce::String& name, bool grid)
    : juce::Component (name), gridMode (grid)
{
    // Read once per strip. From then on this list is the working copy, and saveFavourites writes
    // it back whole.
    if (auto* settings = corvane::getUserSettings())
        favouriteNames = corvane::parseFavouriteNames (corvane::settings::presetFavString.read (*settings));
}

PresetImageList::~PresetImageList()
{
    stopTimer (longPressTimerId);
    stopTimer (reorderTimerId);
    clearChildren();
}

void PresetImageList::clearChildren()
{
    // Running fades hold the components they move.
    animator.cancelAllAnimations (false);
    // The lists are emptied before the scroller is deleted, so that none is left pointing at a
    // deleted component.
    deleteButtons.clear();
    favouriteStars.clear();
    layerBadges.clear();
    buttons.clear();
    corvane::deleteLaidOut (scroller);
    insideComponent = nullptr;
    highlight = nullptr;
}

// Nothing is read again here; the new folders take effect with the next rebuildList.
void PresetImageList::setPresetRoots (const juce::File& effectRoot, const juce::File& layerRoot, bool multi)
{
    effectPresetsRoot = effectRoot;
    layerPresetsRoot = layerRoot;
    multiLayer = multi;
}

juce::String PresetImageList::getEffectPresetFolder (const juce::String& subFolder)
{
    if (effectPresetsRoot == juce::File())
        return {};

    const auto separator = juce::File::getSeparatorString();
    juce::String folder = effectPresetsRoot.getFullPathName() + separator;

    // In single-layer mode the strip's name is the sub-folder, giving root/name/. In multi-layer
    // mode the presets lie directly in the root.
    if (! multiLayer)
        folder += getName() + separator;

    if (subFolder.isNotEmpty())
        folder += subFolder + separator;

    return folder;
}

// Unlike the effect folder this one never contains the strip's name. It is empty without a root,
// which the searches take as no files.
juce::String PresetImageList::getLayerPresetFolder (const juce::String& subFolder)
{
    if (layerPresetsRoot == juce::File())
        return {};

    const auto separator = juce::File::getSeparatorString();
    juce::String folder = layerPresetsRoot.getFullPathName() + separator;

    if (subFolder.isNotEmpty())
        folder += subFolder + separator;

    return folder;
}

juce::Array<juce::File> PresetImageList::findEffectPresetFiles (const juce::String& subFolder)
{
    // The strip's name must not climb out of the presets folder.
    if (getName().isEmpty() && ! multiLayer)
        return {};

    return filesWithExtensions (getEffectPresetFolder (subFolder), { ".pre", ".prel" });
}

juce::Array<juce::File> PresetImageList::findEffectThumbnails (const juce::String& subFolder)
{
    if (getName().isEmpty() && ! multiLayer)
        return {};

    return filesWithExtensions (getEffectPresetFolder (subFolder), { ".jpg" });
}

juce::Array<juce::File> PresetImageList::findLayerPresetFiles (const juce::String& subFolder)
{
    // Only ".pre" is looked for here. Such a file counts as a layer preset because it is in
    // layerPresetFiles, not because of its ending.
    return filesWithExtensions (getLayerPresetFolder (subFolder), { ".pre" });
}

juce::Array<juce::File> PresetImageList::findLayerThumbnails (const juce::String& subFolder)
{
    return filesWithExtensions (getLayerPresetFolder (subFolder), { ".jpg" });
}

juce::Array<juce::File> PresetImageList::collectPresetFiles()
{
    // Reads the disk without touching the strip's own lists. The result has the order of
    // presetFiles, not the order shown, which puts favourites first.
    auto files = findEffectPresetFiles ({});

    if (multiLayer)
        files.addArray (findLayerPresetFiles ({}));

    sortNaturally (files);
    return files;
}

bool PresetImageList::isFavourite (const juce::String& name) const
{
    // Favourites are kept by file name without extension, and the case must match.
    return std::find (favouriteNames.begin(), favouriteNames.end(), name) != favouriteNames.end();
}

bool PresetImageList::isLayerPreset (const juce::File& file) const
{
    // Either sign is enough: the ".prel" ending, or having been found in the layer folder by the
    // last rebuild.
    return file.getFileExtension().equalsIgnoreCase (".prel") || layerPresetFiles.contains (file);
}

bool PresetImageList::isPictureLoaded() const
{
    return callback != nullptr && callback->isPictureLoaded();
}

void PresetImageList::saveFavourites()
{
    juce::String text;
    // Every name is closed by a semicolon, the last one too, because parseFavouriteNames drops an
    // unclosed name.
    for (const auto& name : favouriteNames)
        text << name << ";";

    if (auto* settings = corvane::getUserSettings())
    {
        corvane::settings::presetFavString.write (*settings, text);
        settings->save();
    }
}

//==============================================================================
void PresetImageList::rebuildList()
{
    // 1. Everything of the last build goes.
    clearChildren();

    // 2. Files from disk.
    presetFiles = findEffectPresetFiles ({});
    // Cleared in both modes, as they are filled only for multi-layer. Old entries would otherwise
    // still count as layer presets.
    layerPresetFiles.clear();
    layerThumbnailFiles.clear();

    if (multiLayer)
    {
        layerPresetFiles = findLayerPresetFiles ({});
        // The layer files are merged into the common list but also kept apart, since isLayerPreset
        // needs to know where a file came from.
        presetFiles.addArray (layerPresetFiles);
    }

    sortNaturally (presetFiles);
    thumbnailFiles = findEffectThumbnails ({});

    if (multiLayer)
    {
        layerThumbnailFiles = findLayerThumbnails ({});
        thumbnailFiles.addArray (layerThumbnailFiles);
    }

    sortNaturally (thumbnailFiles);

    // 3. The scroller.
    scroller = new SxScroller ("ImageListScroller");
    scroller->horizontal = ! gridMode;
    // The second argument includes nested children, so the strip also hears presses that begin on
    // a preset button. Long presses and drags depend on this.
    scroller->addMouseListener (this, true);
    scroller->setComponentID ("scrollerComponent");
    scroller->setInterceptsMouseClicks (true, true);
    addAndMakeVisible (scroller);
    corvane::setBoundsFromExpression (*scroller, "0, 0, parent.width, parent.height");

    // 4. An empty folder shows an empty scroller.
    if (presetFiles.isEmpty())
        return;

    // 5, 6. Sizes and the inside component.
    nameLabelHeight = nameLabelRows;
    // From here on the order of presetFiles must not change until the next rebuild, because its
    // indices become component names.
    const int n = presetFiles.size();
    // Buttons are square. In the strip they take the height left under the label rows and a margin
    // of 13: with a height of 133 and 20 label rows that is 100.
    buttonSize = gridMode ? (float) ((getWidth() - 12) / gridColumns - 5) : (float) (getHeight() - nameLabelRows - 13);

    // The strip's width is exact: 4 buttons of 100 need 400 + 20 + 5 = 425. The grid's height is
    // only a generous first value and is cut to the rows used in step 8.
    auto* inside = new SxDeleteChildrenComponent ("insideComponent");
    insideComponent = inside;
    if (gridMode)
        inside->setBounds (0, 0, getWidth(), (int) (2.0f * (float) n * buttonSize));
    else
        inside->setBounds (0, 0, (int) ((float) n * buttonSize + 5.0f * (float) n + 5.0f), getHeight());
    inside->setVisible (true);

    // 7. Favourites first, then the rest, each in sorted order.
    float x = 5.0f, y = 5.0f;

    for (const bool favouritesPass : { true, false })
    {
        for (int i = 0; i < n; ++i)
        {
            // The two passes change the place of a button, not its index, so a favourite shown
            // first may well be number 7 of the list.
            if (isFavourite (presetFiles[i].getFileNameWithoutExtension()) != favouritesPass)
                continue;

            decorateButton (i, (int) x, (int) y);
            x = (float) (int) (buttonSize + 5.0f + x);

            // Starts a new row when the next button would not fit. In the strip of 425 the fourth
            // button starts at 320 and ends at 420, so all four stay in one row.
            if (x + buttonSize > (float) inside->getWidth())
            {
                x = 5.0f;
                y = (float) (int) (buttonSize + 5.0f + y);
            }
        }
    }

    // 8. Scrolling and centring.
    if (gridMode)
    {
        scroller->setScrollBarsShown (true, false);
        inside->setBounds (0, 0, scroller->getWidth(), (int) (y + buttonSize + 5.0f));
    }
    else
    {
        scroller->setScrollBarsShown (false, true);

        // Contents that are over 60 narrower than the strip get a scroller of their own width in
        // the middle: 400 in a strip of 800 starts at 200.
        if (inside->getWidth() < getWidth() - 60)
            corvane::setBoundsFromExpression (*scroller, "(parent.width / 2) - (width / 2), 0, left + " + juce::String (inside->getWidth()) + ", top + " + juce::String (scroller->getHeight()));
    }

    // 9.
    scroller->setScrollBarThickness (10);
    scroller->setViewedComponent (inside, true);
    // Passes mouse events on the buttons to the scroller, so that a drag beginning on a button
    // reaches it too.
    inside->addMouseListener (scroller, true);
    // The request holds for one build. deletePreset sets it anew before each rebuild it makes.
    rebuildInEditMode = false;
}

juce::Image PresetImageList::findPicture (const juce::File& preset) const
{
    // A preview rendered in this session wins over a thumbnail file of the same name, and that
    // over the picture stored in the preset itself.
    for (const auto& cached : renderedPreviews)
        if (cached->file == preset)
            return cached->image;

    const auto name = preset.getFileNameWithoutExtension();

    // A thumbnail that cannot be read does not end the search; the next one with the same name is
    // tried.
    for (const auto& thumbnail : thumbnailFiles)
        if (thumbnail.getFileNameWithoutExtension() == name)
            if (auto image = corvane::loadThumbnail (thumbnail, corvane::container::thumbnailSide); image.isValid())
                return image;

    return corvane::container::readThumbnail (preset);
}

void PresetImageList::setStarImage (juce::ImageButton& star, bool favourite)
{
    setDecorationImages (star, art (favourite ? "butn_favorite_active" : "butn_favorite", 46, 46));
}

void PresetImageList::decorateButton (int index, int x, int y)
{
    auto* inside = insideComponent.getComponent();
    if (inside == nullptr || ! juce::isPositiveAndBelow (index, presetFiles.size()))
        return;

    const auto& preset = presetFiles.getReference (index);
    const int size = (int) buttonSize;
    // Button, cross and star of a preset share this name, and buttonClicked turns it back into the
    // index.
    const juce::String indexName (index);

    // 1. Shadow.
    auto* shadow = new juce::ImageComponent();
    // Added before the button, so it lies underneath; being 6 larger, it shows along the right and
    // bottom edges.
    shadow->setImage (art ("shadow-preset", 88, 88), juce::RectanglePlacement::stretchToFit);
    shadow->setBounds (x, y, (int) (buttonSize + 6.0f), (int) (buttonSize + 6.0f));
    shadow->setInterceptsMouseClicks (false, false);
    inside->addAndMakeVisible (shadow);

    // 2 - 4. The button and its picture.
    auto* button = new PresetImageListButton (indexName);
    button->setVisible (true);
    button->presetFile = preset;
    // Pictures from disk keep their proportions and are cropped to the square.
    setThumbnailImages (*button, findPicture (preset), true);
    button->ownerStrip = this;
    button->setBounds (x, y, size, size);
    button->addListener (this);
    // The drawing is cached, so scrolling does not rescale the picture each time.
    // addRenderedPreview switches this off again.
    button->setBufferedToImage (true);

    // 5. Its name below it.
    if (! gridMode)
    {
        auto* label = new juce::Label (presetLabelName, preset.getFileNameWithoutExtension());
        label->setFont (juce::Font (9.0f, juce::Font::plain));
        label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        label->setSize (75, nameLabelHeight);
        label->setMinimumHorizontalScale (1.0f);
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        // Puts the label's top on the button's lower edge: with y 5, size 100 and a label height
        // of 20 the centre is at 115 and the top at 105.
        label->setCentrePosition (x + size / 2, (int) ((float) nameLabelHeight * 0.5f + (float) size + (float) y));
        inside->addAndMakeVisible (label);
        button->nameLabel = label;
    }

    // 6.
    inside->addAndMakeVisible (button);
    // Filled in the order shown, so a position in this list is not an index into presetFiles.
    buttons.push_back (button);

    // 7. The highlight border, hidden until a preset is chosen.
    if (index == 0 && addHighlightBorder)
    {
        // One border serves all buttons, so it is made with index 0 alone, and choosePreset moves
        // it to the chosen button.
        auto* border = new WhiteTurquoiseThickBorderComponent();
        border->setName ("borderImageComp");
        border->setBounds (x, y, size, size);
        border->setInterceptsMouseClicks (false, false);
        border->setAlpha (0.0f);
        inside->addChildComponent (border);
        highlight = border;
    }

    const bool favourite = isFavourite (preset.getFileNameWithoutExtension());

    // 8. Delete decoration.
    auto* remove = new juce::ImageButton (indexName);
    setDecorationImages (*remove, art ("butn_close", 46, 46));
    // The horizontal places grow with the button: at size 100 the cross starts 5 from its left
    // edge and the star 65.
    remove->setBounds ((int) ((float) x + 0.05f * (float) size), y + 2, 29, 29);
    remove->setTooltip ("Permanently deletes this preset");
    remove->addListener (this);
    inside->addChildComponent (remove);
    deleteButtons.add (remove);

    // 9. Favourite star.
    auto* star = new juce::ImageButton (indexName);
    setStarImage (*star, favourite);
    star->setBounds ((int) ((float) x + 0.65f * (float) size), y + 5, 23, 23);
    star->setTooltip ("Moves this preset to the beginning");
    star->addListener (this);
    inside->addChildComponent (star);
    favouriteStars.add (star);

    // 10. Layer-preset badge.
    juce::Component* badge = nullptr;
    // The badge sits in the same corner as the delete cross, so the code shows one while the other
    // is hidden.
    if (isLayerPreset (preset))
    {
        auto* image = new SxImageComponent (indexName);
        image->setImage (art ("icon_Mtab_append_preset_active", 46, 46));
        image->setBounds ((int) ((float) x + 0.05f * (float) size + 2.0f), y + 5, 23, 23);
        image->setInterceptsMouseClicks (false, false);
        inside->addChildComponent (image);
        layerBadges.add (image);
        badge = image;
    }

    // Initial state of the decorations.
    if (rebuildInEditMode)
        showFaded (*remove, true);
    else
        hideFaded (*remove);

    // Edit mode begun from the remove button is for deleting only and shows no stars at all.
    // Otherwise edit mode shows every star, and outside it favourites alone keep theirs, as a mark
    // that takes no clicks.
    if (editFromRemoveButton)
        hideFaded (*star);
    else if (rebuildInEditMode)
        showFaded (*star, true);
    else if (favourite)
        showFaded (*star, false);
    else
        hideFaded (*star);

    if (badge != nullptr)
    {
        if (rebuildInEditMode)
            hideFaded (*badge);
        else
            showFaded (*badge, false);
    }
}

//==============================================================================
void PresetImageList::showEditDecorations()
{
    // With no presets the call does nothing, not even end edit mode, so deletePreset has to do
    // that itself after the last one.
    if (deleteButtons.isEmpty())
        return;

    // Set for the release that is still to come, so that the press which switched the mode does
    // not choose a preset as well.
    suppressClick = true;

    // The method is a toggle. Callers that only want to leave edit mode have to test editMode
    // first.
    if (! editMode)
    {
        editMode = true;
        // While the strip is modal, mouse input elsewhere reaches it as an attempt, which is how a
        // click outside can end edit mode.
        corvane::enterModal (this, 0);

        for (auto* remove : deleteButtons)
        {
            animator.fadeIn (remove, fadeMilliseconds);
            // Clicks count from the start of the fade, not from its end.
            remove->setInterceptsMouseClicks (true, true);
        }

        for (auto* badge : layerBadges)
            animator.fadeOut (badge, fadeMilliseconds);

        if (! editFromRemoveButton)
            for (auto* star : favouriteStars)
            {
                animator.fadeIn (star, fadeMilliseconds);
                star->setInterceptsMouseClicks (true, true);
            }

        return;
    }

    editMode = false;
    corvane::exitModal (this);

    for (auto* remove : deleteButtons)
    {
        animator.fadeOut (remove, fadeMilliseconds);
        remove->setInterceptsMouseClicks (false, false);
    }

    for (auto* badge : layerBadges)
        animator.fadeIn (badge, fadeMilliseconds);

    for (int i = 0; i < favouriteStars.size(); ++i)
    {
        auto* star = favouriteStars[i];
        star->setInterceptsMouseClicks (false, false);

        // The stars were added in the order shown, so the loop counter is not the preset's index;
        // that has to come from the name.
        const int index = star->getName().getIntValue();
        // A favourite keeps its star visible after editing.
        if (! isFavourite (presetFiles[index].getFileNameWithoutExtension()))
            animator.fadeOut (star, fadeMilliseconds);
    }

    editFromRemoveButton = false;
    // Later than the fades of 300 ms, because the rebuild that may follow deletes the components
    // they are moving.
    startTimer (reorderTimerId, 350);
}

bool PresetImageList::isHighlightShown() const
{
    // A fade in shows the border at once and a fade out hides it at once.
    return highlight != nullptr && highlight->isVisible();
}

void PresetImageList::hideHighlight()
{
    if (highlight != nullptr)
        animator.fadeOut (highlight.getComponent(), fadeMilliseconds);
}

void PresetImageList::buttonClicked (juce::Button* button)
{
    if (suppressClick)
        return;

    const int index = button->getName().getIntValue();

    // All three kinds of button carry the same index as their name, so the list that holds the
    // button tells what was clicked.
    if (deleteButtons.contains (static_cast<juce::ImageButton*> (button)))
    {
        deletePreset (index);
        return;
    }

    if (favouriteStars.contains (static_cast<juce::ImageButton*> (button)))
    {
        toggleFavourite (index);
        return;
    }

    if (auto* presetButton = dynamic_cast<PresetImageListButton*> (button))
        choosePreset (*presetButton);
}

void PresetImageList::choosePreset (PresetImageListButton& button)
{
    // Choosing a preset ends edit mode first.
    if (editMode)
        showEditDecorations();

    // The choice decides: a dropped one leaves the highlight where it was.
    const juce::Component::SafePointer<PresetImageListButton> chosen (&button);
    const bool applied = callback != nullptr && callback->presetChosen (button.presetFile);

    // The callback may have rebuilt the strip, which deletes the button and the border, so both
    // are tested again after the call.
    if (! applied || chosen == nullptr || highlight == nullptr)
        return;

    // Only the position changes, as the border was made in the size all buttons share.
    highlight->setTopLeftPosition (chosen->getPosition());
    highlight->toFront (false);
    animator.fadeIn (highlight.getComponent(), fadeMilliseconds);
}

void PresetImageList::deletePreset (int index)
{
    // Does nothing while no picture is loaded.
    if (! isPictureLoaded() || ! juce::isPositiveAndBelow (index, presetFiles.size()))
        return;

    // A copy, since the rebuild below replaces the list while the name and path are still needed.
    const auto preset = presetFiles[index];

    // If the file cannot be deleted, favourites, previews and thumbnails stay as they are.
    if (! preset.deleteFile())
        return;

    const auto name = preset.getFileNameWithoutExtension();
    if (isFavourite (name))
    {
        // Stored at once: a name left in the settings would mark a later preset of
        // that name.
        favouriteNames.erase (std::remove (favouriteNames.begin(), favouriteNames.end(), name), favouriteNames.end());
        saveFavourites();
    }
    // Otherwise a later preset saved under the same path would show the picture of the deleted
    // one.
    removeRenderedPreview (preset);

    if (callback != nullptr)
        callback->presetDeleted (preset);

    // Thumbnails are matched by name without extension, the way findPicture looks them up.
    for (const auto& thumbnail : thumbnailFiles)
        if (thumbnail.getFileNameWithoutExtension() == name)
            thumbnail.deleteFile();

    // The decorations come back already shown, so that further presets can be deleted without
    // another long press.
    rebuildInEditMode = true;
    // The timer of this press may still be running; without a pending press its tick does not
    // toggle edit mode.
    longPressPending = false;
    rebuildList();

    // The last preset is gone. The rebuild returned early without clearing its request, and
    // showEditDecorations no longer acts, so the whole state is reset here.
    if (deleteButtons.isEmpty())
    {
        rebuildInEditMode = false;
        editMode = false;
        corvane::exitModal (this);
    }
}

void PresetImageList::toggleFavourite (int index)
{
    if (! isPictureLoaded() || ! editMode || ! juce::isPositiveAndBelow (index, presetFiles.size()))
        return;

    const auto name = presetFiles[index].getFileNameWithoutExtension();
    const bool nowFavourite = ! isFavourite (name);

    if (nowFavourite)
        favouriteNames.push_back (name);
    else
        favouriteNames.erase (std::remove (favouriteNames.begin(), favouriteNames.end(), name), favouriteNames.end());

    // Only the star changes for now. The buttons keep their places until edit mode ends and the
    // reorder timer rebuilds the strip.
    for (auto* star : favouriteStars)
        if (star->getName().getIntValue() == index)
            setStarImage (*star, nowFavourite);

    favouritesChanged = true;
    // The strip hears the release of this same click next, and would take it as the end of edit
    // mode without this flag.
    favouriteJustToggled = true;
    saveFavourites();
}

//==============================================================================
void PresetImageList::addRenderedPreview (juce::File preset, SxImageRgbaBytes* preview)
{
    if (preview == nullptr)
        return;

    juce::Image image;
    preview->toJuceImage (image);

    auto existing = std::find_if (renderedPreviews.begin(), renderedPreviews.end(), [&] (const auto& cached)
                                  { return cached->file == preset; });

    // One preview is kept per file and a newer one replaces it. The cache outlives rebuilds, where
    // findPicture asks it first.
    if (existing != renderedPreviews.end())
        (*existing)->image = image;
    else
        renderedPreviews.push_back (std::make_unique<PresetRenderedCacheImage> (image, preset));

    for (auto* button : buttons)
    {
        if (button->presetFile == preset)
        {
            button->setBufferedToImage (false);
            // Unlike a picture from disk, a rendered preview is stretched to fill the button,
            // without regard to proportions.
            setThumbnailImages (*button, image, false);
            if (button->hoverCard != nullptr)
                button->hoverCard->showButtonImage();
        }
    }
}

void PresetImageList::clearRenderedPreviews()
{
    if (editMode)
        showEditDecorations();

    // Only the cache goes. The buttons keep the pictures they show until the next rebuild.
    renderedPreviews.clear();
    hideHighlight();
}

void PresetImageList::removeRenderedPreview (const juce::File& preset)
{
    renderedPreviews.erase (std::remove_if (renderedPreviews.begin(), renderedPreviews.end(), [&] (const auto& cached)
                                            { return cached->file == preset; }),
                            renderedPreviews.end());
}

juce::StringArray PresetImageList::getRenderedPreviewPaths() const
{
    juce::StringArray paths;
    for (const auto& cached : renderedPreviews)
        paths.add (cached->file.getFullPathName());
    return paths;
}

//==============================================================================
void PresetImageList::mouseDown (const juce::MouseEvent&)
{
    // Each press starts afresh, whatever the last one left behind.
    suppressClick = false;
    longPressPending = true;
    startTimer (longPressTimerId, longPressMilliseconds);
}

void PresetImageList::mouseDrag (const juce::MouseEvent& e)
{
    // Up to 8 pixels still count as a click. Beyond that the press is a scroll; the long-press
    // timer runs on but finds nothing pending.
    if (e.getDistanceFromDragStart() > 8)
    {
        suppressClick = true;
        longPressPending = false;
    }
}

void PresetImageList::mouseUp (const juce::MouseEvent&)
{
    // Consumes the release that belongs to a click on a star, so that edit mode goes on.
    if (favouriteJustToggled)
    {
        stopTimer (longPressTimerId);
        favouriteJustToggled = false;
        return;
    }

    if (suppressClick)
    {
        // Cleared only now, after the pressed button has read the flag in its own mouseUp.
        suppressClick = false;
        longPressPending = false;
        return;
    }

    longPressPending = false;

    auto* host = corvane::getToolkitHost();
    const bool pictureShown = host != nullptr && ! host->getPictureArea().isEmpty();

    // A plain release in edit mode ends it, but not one that finished a scroll or came while no
    // picture area is shown.
    if (pictureShown && editMode && (scroller == nullptr || ! scroller->moved))
        showEditDecorations();
}

void PresetImageList::inputAttemptWhenModal()
{
    armModalReleaseHook (*this);
    juce::Component::inputAttemptWhenModal();
}

void PresetImageList::mouseUpAttemptWhenModal()
{
    // The test matters, since the toggle would otherwise switch edit mode on.
    if (editMode)
        showEditDecorations();
}

void PresetImageList::timerCallback (int timerId)
{
    // Both timers are meant to fire once per start, and they would repeat otherwise.
    stopTimer (timerId);

    switch (timerId)
    {
        case longPressTimerId:
            // The press may have ended or become a drag since the timer was started, so the
            // elapsed time alone does not start edit mode.
            if (isPictureLoaded() && longPressPending)
            {
                suppressClick = true;
                longPressPending = false;
                showEditDecorations();
            }
            break;

        case reorderTimerId:
            // Without a changed favourite the order is still right, and the rebuild is spared.
            if (favouritesChanged)
                rebuildList();
            break;

        default:
            break;
    }
}

void PresetImageList::resized()
{
    if (scroller == nullptr || gridMode)
        return;

    auto* inside = insideComponent.getComponent();

    // Narrower contents are centred at their own width; wider ones, or an empty strip, give the
    // scroller the full area. The present height goes into the centred layout as a fixed number.
    if (inside != nullptr && inside->getWidth() < getWidth())
        corvane::setBoundsFromExpression (*scroller, "(parent.width / 2) - (width / 2), 0, left + " + juce::String (inside->getWidth()) + ", top + " + juce::String (scroller->getHeight()));
    else
        corvane::setBoundsFromExpression (*scroller, "0, 0, parent.width, parent.height");
}
