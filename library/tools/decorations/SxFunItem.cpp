/*
 * Keeps a decoration's placement, picture and settings panel together over the item's lifetime.
 * Loading and saving move its fields between the item and a flat property set, fitting scale and
 * centre to the working picture's size. createEditor builds the panel and showEditor puts it into
 * a modal call-out box, whose closing comes back through controlChanged. The box is built on the
 * panel, so teardown drops the box first. Where the item closes a box itself, it clears the
 * listener beforehand, so editorClosed does not run for that close.
 */
#include "library/tools/decorations/SxFunItem.h"

#include "effects/SxToolDocument.h"
#include "framework_changes/RelativeLayout.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPropertySet.h"
#include "image/SxStroke.h"
#include "library/filters/geometry/StoredNumbers.h"
#include "library/tools/CanvasToolSupport.h"
#include "widgets/ToolkitHost.h"

#include <algorithm>
#include <cmath>

namespace
{
// Gives (0, 0) without a working picture, which load takes to mean that the size is unknown.
SxPathPoint workingPictureSize()
{
    if (auto* picture = corvane::canvas::getWorkingPicture())
        return { (float) picture->getWidth(), (float) picture->getHeight() };
    return { 0.0f, 0.0f };
}
} // namespace

SxFunItem::SxFunItem()
{
    centre = SxPathPoint (0.0f, 0.0f);
    scale = SxPathPoint (1.0f, 1.0f);
    orientation = 0.0;
    isSelected = false;
    // The corners are derived from centre, scale and orientation, so they are worked out after all
    // three are set.
    updateCorners();
}

SxFunItem::~SxFunItem()
{
    // A call-out still open leaves the modal state it entered, without reporting back.
    if (auto* box = callOutBox.get())
    {
        box->dismissListener = nullptr;
        box->dismiss();
    }
    callOutBox.reset();
    editorPanel.reset();
    releaseImage();
}

void SxFunItem::releaseImage()
{
    // A shared picture is only let go of. The pointer is cleared in both cases, so a second call
    // has nothing to release.
    if (image != nullptr && ownsImage)
        image->release();
    image = nullptr;
}

void SxFunItem::copyFrom (const SxFunItem& other)
{
    // Copying an item onto itself would release the very picture that is cloned further down.
    if (&other == this)
        return;

    // Assigns just the placement base, selection included. The class itself is non-copyable, so
    // the remaining fields follow one by one.
    static_cast<SxPlacement&> (*this) = other;
    targetComponent = other.targetComponent;
    placementImageFileName = other.placementImageFileName;
    std::copy (std::begin (other.toolButtonFlags), std::end (other.toolButtonFlags), std::begin (toolButtonFlags));
    isCurrentlyLocked = other.isCurrentlyLocked;
    framedEditor = other.framedEditor;
    isFreeFormAspect = other.isFreeFormAspect;

    // Must run while ownsImage still describes the old picture: with the other's flag already in
    // place, a shared picture could be released or an owned one leaked.
    releaseImage();
    ownsImage = other.ownsImage;
    if (other.image != nullptr)
        image = other.ownsImage ? other.image->clone() : other.image;

    // The other's editor stays the other's: this item builds its own.
    if (auto* box = callOutBox.get())
    {
        box->dismissListener = nullptr;
        box->dismiss();
    }
    callOutBox.reset();
    editorPanel.reset();
    // These pointers belong to the old editor. Left in the list, they would get update calls from
    // refreshEditor once the new editor is built.
    editorWidgets.clear();
    contentHolder = nullptr;
    editorBuilt = false;
    createEditor();
}

SxFunItem* SxFunItem::createInstance() const { return new SxFunItem(); }

void SxFunItem::loadSettings (const SxPropertySet& set) { load (set, LayerSettingsOptions {}); }

void SxFunItem::createEditor()
{
    updateCorners();

    editorPanel = std::make_unique<SxPanelComponent> (false, false);
    const auto size = getEditorSize();
    editorPanel->setSize ((int) size.x, (int) size.y);

    if (framedEditor)
    {
        editorPanel->setTitle ({});
        editorPanel->buildPanel();
    }

    contentHolder = new SxComponent ({});
    editorPanel->addAndMakeVisible (contentHolder);
    // Read as left, top, right and bottom, the framed form turns a 320 x 320 parent into content
    // from (10, 30) to (310, 306), clear of the title bar.
    corvane::setBoundsFromExpression (*contentHolder, framedEditor ? "10, 30, left + parent.width - 20, top + parent.height - top - 14" : "0, 0, left + parent.width, top + parent.height");

    fillEditor (contentHolder);
    // showEditor does nothing until this is set, so a call made while fillEditor runs opens no
    // half-filled box.
    editorBuilt = true;
    contentHolder = nullptr;
    refreshEditor();
}

SxToolDocument* SxFunItem::getToolDocument()
{
    // The view found here is stored, so later calls keep using it until the field is changed from
    // outside.
    if (targetComponent == nullptr)
        targetComponent = corvane::canvas::mainDocumentView();
    // Null when there is no view or when the component is not a tool document; callers have to
    // test for it.
    return dynamic_cast<SxToolDocument*> (targetComponent);
}

float SxFunItem::getViewImageScale()
{
    auto* view = getToolDocument();
    if (view == nullptr)
        return 1.0f;

    const auto shown = view->getImagePlacement();
    // A shown size of 2048 x 1536 gives 2.0, which makes getDefaultSize 300 high.
    return std::max (shown.x, shown.y) / 1024.0f;
}

SxPathPoint SxFunItem::sizeForHeight (float height) const
{
    // Without a picture of its own the item is square.
    if (image == nullptr || image->getHeight() <= 0)
        return { height, height };
    // A 400 x 200 picture at height 150 gives 300 x 150. The height was tested above, so the
    // division is not by zero.
    return { height * (float) image->getWidth() / (float) image->getHeight(), height };
}

SxPathPoint SxFunItem::getDefaultSize() { return sizeForHeight (150.0f * getViewImageScale()); }

void SxFunItem::showEditor()
{
    if (editorBuilt)
        openCallOut();
}

void SxFunItem::openCallOut()
{
    auto* view = getToolDocument();
    if (view == nullptr || editorPanel == nullptr)
        return;

    const auto bounds = getBounds();
    const auto a = view->imagePointToView ({ bounds.left, bounds.top });
    const auto b = view->imagePointToView ({ bounds.right, bounds.bottom });
    // The widgets take over the item's current values before the box appears.
    refreshEditor();

    // No nested loop: the box's closing runs the rest (controlChanged), so input that
    // reaches the application meanwhile (an undo deleting this item) finds no
    // suspended call of the item's on the stack.
    if (auto* old = callOutBox.get())
    {
        // Without its listener the old box closes silently, so replacing it does not count as the
        // editor closing.
        old->dismissListener = nullptr;
        old->dismiss();
    }

    // Right and bottom of the bounds are inclusive, so the size takes one more: view positions 100
    // to 199 make a width of 100.
    auto* box = new SxCallOutBox (*editorPanel, { (int) a.x, (int) a.y, (int) (b.x - a.x + 1.0f), (int) (b.y - a.y + 1.0f) }, targetComponent, false);
    callOutBox.reset (box);
    // Holder and listener are in place before the modal state begins, so a close that follows at
    // once is still recognised by controlChanged.
    box->dismissListener = this;
    corvane::enterModal (box, 0);
}

void SxFunItem::controlChanged (juce::Component* source)
{
    // A report from a box that has since been replaced is ignored.
    if (source == nullptr || source != callOutBox.get())
        return;

    // Taken before the box goes away, in case the item is deleted along the way. editorClosed then
    // runs only on a living item, and isEditorShowing already answers false inside it.
    const juce::WeakReference<SxFunItem> self (this);
    callOutBox.reset();
    if (self != nullptr)
        editorClosed();
}

bool SxFunItem::toggleLocked()
{
    isCurrentlyLocked = ! isCurrentlyLocked;
    return isCurrentlyLocked;
}

bool SxFunItem::editorFitsAbove() const
{
    auto* main = corvane::getMainComponent();
    // With the default editor height of 320 the main component must be at least 470 high.
    return main != nullptr && (float) main->getHeight() >= getEditorSize().y + 150.0f;
}

void SxFunItem::refreshEditor()
{
    for (auto* widget : editorWidgets)
        if (widget != nullptr)
            widget->update();

    if (targetComponent == nullptr)
        targetComponent = corvane::canvas::mainDocumentView();
}

void SxFunItem::load (const SxPropertySet& set, const LayerSettingsOptions&)
{
    placementImageFileName = set.getValue ("placementImageFileName", {});

    // Projects come from outside: a missing, non-positive or non-finite size leaves
    // scale and centre as stored, and damaged numbers read as their defaults.
    const SxPathPoint stored (corvane::readStoredFloat (set, "imageSize.x", 0.0f), corvane::readStoredFloat (set, "imageSize.y", 0.0f));
    auto current = workingPictureSize();
    // Without a working picture the stored size stands in for it, so the fits below get the same
    // size as old and new.
    if (current.x <= 0.0f || current.y <= 0.0f)
        current = stored;

    SxPathPoint s (corvane::readStoredFloat (set, "scaleX", 0.0f), corvane::readStoredFloat (set, "scaleY", 0.0f));
    // Scale is fitted with mode 3 and centre with mode 4, the same pair SxPlacement::load uses for
    // values stored in pixels.
    s.fitToSize (current.x, current.y, stored.x, stored.y, 3);
    scale = s;

    SxPathPoint c (corvane::readStoredFloat (set, "centerX", 0.0f), corvane::readStoredFloat (set, "centerY", 0.0f));
    c.fitToSize (current.x, current.y, stored.x, stored.y, 4);
    centre = c;

    orientation = (double) corvane::readStoredFloat (set, "orientation", 0.0f);
    isCurrentlyLocked = set.getBoolValue ("isCurrentlyLocked", false);
    // A set without this key loads as free-form, whereas a newly built item starts with the flag
    // off.
    isFreeFormAspect = corvane::readStoredWhole (set, "isFreeFormAspect", 1) != 0;
}

void SxFunItem::save (SxPropertySet& set, const LayerSettingsOptions&) const
{
    // An empty name writes no key, and load reads a missing key as an empty name.
    if (placementImageFileName.isNotEmpty())
        set.setString ("placementImageFileName", placementImageFileName);

    // Centre and scale are saved as they stand, so they can be fitted to another picture only with
    // the size saved beside them.
    const auto size = workingPictureSize();
    set.setFloat ("imageSize.x", size.x);
    set.setFloat ("imageSize.y", size.y);
    set.setFloat ("scaleX", scale.x);
    set.setFloat ("scaleY", scale.y);
    set.setFloat ("centerX", centre.x);
    set.setFloat ("centerY", centre.y);
    set.setFloat ("orientation", (float) orientation);
    set.setBool ("isCurrentlyLocked", isCurrentlyLocked);
    set.setInt ("isFreeFormAspect", isFreeFormAspect ? 1 : 0);
}
