/*
 * Keeps a list of ellipses in picture pixels, lets the user add, delete and invert them, and draws
 * their union into a one-byte mask. createUI puts a tool and its buttons on the layer, and
 * controlChanged takes the clicks by component name and edits the list through the tool. render
 * works on a copy of the list, so editing can go on while a mask is drawn. Saving and loading
 * convert copies between picture pixels and the saved frame, while mapGeometry rescales the list
 * itself. getEllipses hands out the bare list, so its caller has to hold getEllipsesLock while
 * using it.
 */
#include "library/tools/addons/EllipseAddon.h"

#include "effects/Layer.h"
#include "effects/RandomSources.h"
#include "effects/RowDither.h"
#include "framework_changes/RelativeLayout.h"
#include "image/SxPropertySet.h"
#include "image/SxStroke.h"
#include "library/tools/CanvasToolSupport.h"
#include "library/tools/addons/BrushToolPanels.h"
#include "widgets/ColourBytes.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"
#include "widgets/ToolkitHost.h"

#include <cmath>

namespace
{
// The working picture's width and height; none without a picture.
bool workingPictureSize (float& width, float& height)
{
    // On failure width and height keep what the caller put in: makeDefaultEllipse stays at 0,
    // while saveSettings and loadSettings stay at frameSize and so rescale from 1000 to 1000.
    const auto* picture = corvane::canvas::getWorkingPicture();
    if (picture == nullptr || picture->getWidth() <= 0 || picture->getHeight() <= 0)
        return false;

    width = (float) picture->getWidth();
    height = (float) picture->getHeight();
    return true;
}

bool isFinite (const SpotlightEllipse& e) noexcept
{
    // Softness is not among the values read from a file, so it is not tested.
    return std::isfinite (e.center.x) && std::isfinite (e.center.y) && std::isfinite (e.radius.x)
           && std::isfinite (e.radius.y) && std::isfinite (e.orientation);
}

juce::String keyFor (const char* name, int index)
{
    // The first ellipse has the bare key, the next ones a number: ellipseXValue, ellipseXValue1,
    // ellipseXValue2. Saving and loading both depend on this form.
    return index == 0 ? juce::String (name) : juce::String (name) + juce::String (index);
}

void setButtonImages (juce::ImageButton& button, const char* normal, const char* over, const char* down)
{
    // The three flags leave the button's size alone, scale the images to it and keep their
    // proportions; the transparent colours add no tint.
    button.setImages (false, true, true, corvane::getInterfaceImage (normal), 1.0f, juce::Colours::transparentBlack, corvane::getInterfaceImage (over), 1.0f, juce::Colours::transparentBlack, corvane::getInterfaceImage (down), 1.0f, juce::Colours::transparentBlack);
}
} // namespace

EllipseAddon::EllipseAddon (Layer* hostLayer) : AddonCallback (hostLayer)
{
}

EllipseAddon::~EllipseAddon() = default;

std::mutex& EllipseAddon::getEllipsesLock() const
{
    // The mutex is the layer's and not recursive: code that holds it must not call
    // getEllipsesCopy, setEllipses or deselectAllEllipses, which lock it themselves.
    return getHost()->getFieldLock();
}

std::vector<SpotlightEllipse> EllipseAddon::getEllipsesCopy() const
{
    const std::scoped_lock lock (getEllipsesLock());
    return ellipses;
}

void EllipseAddon::setEllipses (std::vector<SpotlightEllipse> newEllipses)
{
    const std::scoped_lock lock (getEllipsesLock());
    // Just the list is replaced: the buttons and the layer are not told, so a caller that needs
    // them refreshed does it afterwards.
    ellipses = std::move (newEllipses);
}

void EllipseAddon::ellipsesChanged()
{
    auto* layer = getHost();
    layer->updateUI();
    if (auto* owner = layer->getLayerCallback())
        owner->layerSettingsChanged();
}

void EllipseAddon::deselectAllEllipses()
{
    const std::scoped_lock lock (getEllipsesLock());
    for (auto& e : ellipses)
        e.selected = false;
}

bool EllipseAddon::toggleInverted()
{
    inverted = ! inverted;
    return inverted;
}

SpotlightEllipse EllipseAddon::makeDefaultEllipse() const
{
    float w = 0.0f, h = 0.0f;
    workingPictureSize (w, h);
    // The sides are cut to whole pixels before they are divided: a width of 1001 gives centre 500
    // and radius 200.
    const int width = (int) w, height = (int) h;

    SpotlightEllipse e;
    e.center = SxPathPoint ((float) (width / 2), (float) (height / 2));
    e.radius = SxPathPoint ((float) (width / 5), (float) (height / 5));
    const auto* owner = getHost()->getLayerCallback();
    // A random value of 0.75 gives 0.75 * 0.2 - 0.1 = 0.05. A layer without a callback gets the
    // random turn too.
    e.orientation = owner != nullptr && owner->isHostMode (7) ? 0.0 : (double) (corvane::randomFloat() * 0.2f - 0.1f);
    e.softness = 0.4;
    e.selected = true;
    return e;
}

//==============================================================================
void EllipseAddon::drawEllipses (SxImageAlphaByte& mask, std::vector<SpotlightEllipse> list) const
{
    for (auto& e : list)
    {
        // The list came by value, so the larger radii stay out of the stored ellipses: a stored
        // 100 is drawn as 120. updateCache has to follow the change, or the cached values would
        // belong to the old radii.
        e.radius.x = (float) ((double) e.radius.x * maskRadiusScale);
        e.radius.y = (float) ((double) e.radius.y * maskRadiusScale);
        e.updateCache();
    }

    corvane::drawEllipseUnionMask (&mask, list, inverted, corvane::freshDitherSeed());
}

void EllipseAddon::drawDetailMask (SxImageAlphaByte* mask)
{
    auto list = getEllipsesCopy();
    // An empty list leaves the mask's old content in place, unlike render, which clears a reused
    // mask.
    if (mask == nullptr || mask->isEmpty() || list.empty())
        return;

    drawEllipses (*mask, std::move (list));
}

void EllipseAddon::render (const LayerRenderRequest& request)
{
    // A skipped render leaves detailMask as the last one drew it.
    if (! renderEnabled || request.inputImage == nullptr || request.inputImage->isEmpty())
        return;

    auto list = getEllipsesCopy();
    const int width = request.inputImage->getWidth(), height = request.inputImage->getHeight();

    // Every pixel is written again, so a mask of the right size is reused as it is.
    if (detailMask == nullptr || detailMask->getWidth() != width || detailMask->getHeight() != height)
    {
        detailMask.reset (SxImageAlphaByte::create (width, height));
        if (detailMask == nullptr)
            return;
    }
    else if (list.empty())
    {
        // With no ellipse nothing is drawn below, so the ellipses of the last render have to be
        // wiped here. The value is 0 whether or not the mask is inverted.
        detailMask->fill (0);
    }

    if (! list.empty())
        drawEllipses (*detailMask, std::move (list));
}

//==============================================================================
void EllipseAddon::refreshButtons (size_t count)
{
    if (addEllipseButton != nullptr)
        addEllipseButton->setEnabled ((int) count < ellipseLimit());
    if (removeEllipseButton != nullptr)
        removeEllipseButton->setEnabled (count > 0);
}

void EllipseAddon::controlChanged (juce::Component* source)
{
    if (source == nullptr)
        return;

    // The names compared here are those createUI gives the buttons; a renamed button would no
    // longer be recognised.
    const auto name = source->getName();

    if (name == "invertEllipseButton")
    {
        // Only the flag flips; the mask follows at the next drawing.
        toggleInverted();
        return;
    }

    if (ellipseTool == nullptr || (name != "addEllipseTool" && name != "removeEllipseTool"))
        return;

    if (name == "addEllipseTool")
    {
        float w = 0.0f, h = 0.0f;
        // Without a picture a default ellipse would have no size.
        if (getEllipsesCopy().size() >= (size_t) ellipseLimit() || ! workingPictureSize (w, h))
            return;

        // The new ellipse comes selected, so deselecting the others first makes it the only
        // selected one. The lock is free again before the tool edits the list.
        deselectAllEllipses();
        ellipseTool->addEllipse (makeDefaultEllipse());
    }
    else
    {
        ellipseTool->removeSelectedEllipse (true);
    }

    // The tool may have changed the list, so its length is read again. With a limit of 4, adding
    // the fourth ellipse disables the add button and deleting one enables it again.
    const auto count = getEllipsesCopy().size();
    if (name == "addEllipseTool")
    {
        if ((int) count >= ellipseLimit() && addEllipseButton != nullptr)
            addEllipseButton->setEnabled (false);
        if (count > 0 && removeEllipseButton != nullptr)
            removeEllipseButton->setEnabled (true);
    }
    else
    {
        if ((int) count < ellipseLimit() && addEllipseButton != nullptr)
            addEllipseButton->setEnabled (true);
        if (count == 0 && removeEllipseButton != nullptr)
            removeEllipseButton->setEnabled (false);
    }

    ellipseTool->setOverlayHidden (false);
    if (! ellipseTool->isToolActive())
    {
        if (auto* owner = getHost()->getLayerCallback())
        {
            // The current tool is let go before this one is activated. A tool that is already
            // active skips both steps and is not restarted.
            owner->activateTool (nullptr);
            owner->activateTool (ellipseTool);
        }
    }

    if (auto* main = corvane::getToolkitHost())
        if (auto* view = main->getDocumentView())
            view->repaint();
}

void EllipseAddon::createUI (Layer* layer)
{
    if (! wantsPanel() || layer == nullptr)
        return;

    using corvane::getInterfaceImage;
    const auto normal = getInterfaceImage ("Ellipse_New_Toolbar");
    ellipseTool = new SxEllipseTool ("ellipseTool", normal, normal, getInterfaceImage ("Ellipse_New_Toolbar_Active"));
    layer->addTool (ellipseTool);
    ellipseTool->setBounds (115, 0, 50, 27);
    // Through this pointer the tool reaches the list and the lock of this object and reports its
    // edits to ellipsesChanged.
    ellipseTool->ellipseCallback = this;
    ellipseTool->setTooltip ("Show or hide the detail tool ellipse. Move and resize the ellipse to an area where fine detail or focus is needed.");

    auto& panel = *ellipseTool->getOptionsPanel();

    const auto addCaption = [&panel] (const char* name, const char* text, int x, int width)
    {
        auto* label = corvane::brush_panels::addLabel (panel, name, text);
        label->setMinimumHorizontalScale (1.0f);
        // The captions overlap the buttons: Delete Detail spans x 103 to 202 and its button starts
        // at 167. Clicks on a caption have to pass through to the button.
        label->setInterceptsMouseClicks (false, false);
        label->setBounds (x, 2, width, 23);
    };

    const auto addImageButton = [&panel, layer] (const char* name, const char* tooltip, const char* image, juce::Rectangle<int> bounds)
    {
        auto* button = new juce::ImageButton (name);
        const juce::String base (image);
        // The temporary strings live until the call ends, so their raw pointers stay valid while
        // the images are fetched.
        setButtonImages (*button, image, (base + "_hover").toRawUTF8(), (base + "_active").toRawUTF8());
        button->setTooltip (tooltip);
        button->setBounds (bounds);
        // The layer hears the clicks, not this object; controlChanged expects the button as its
        // source.
        button->addListener (layer);
        panel.addAndMakeVisible (button);
        return button;
    };

    addCaption ("Add Detail", "Add Detail:", 0, 90);
    addEllipseButton = addImageButton ("addEllipseTool", "Add a detail tool ellipse or several. Move and resize each ellipse to the area where fine detail or focus is needed.", "tool_ellipseadd", { 52, 0, 52, 27 });
    addCaption ("Delete Detail", "Delete Detail:", 103, 99);
    removeEllipseButton = addImageButton ("removeEllipseTool", "Use this to delete the detail tool ellipse(s).", "tool_ellipsedelete", { 167, 0, 50, 27 });

    using corvane::argbBytes;
    auto* invert = new SxRoundRectangleButton ("invertEllipseButton", "Invert", "Invert the strokes in the image.", 3, argbBytes (255, 69, 69, 69), argbBytes (255, 129, 129, 129), argbBytes (255, 79, 195, 212), argbBytes (255, 59, 59, 59));
    panel.addAndMakeVisible (invert);
    corvane::setBoundsFromExpression (*invert, "220, 5, left + 65, top+20");
    invert->addListener (layer);

    auto* apply = new SxRoundRectangleButton ("applyButton", "Apply", "Apply your ellipse changes to the image. You can also see the changes by changing any other control in the adjust area.", 3, argbBytes (255, 79, 195, 212), argbBytes (255, 79, 195, 212), argbBytes (255, 81, 196, 212), argbBytes (255, 61, 176, 192));
    panel.addAndMakeVisible (apply);
    apply->setBounds (412, 6, 75, 18);
    apply->addListener (layer);
}

void EllipseAddon::imageChanged (SxImageRgbaBytes*, bool)
{
    // The ellipses stay as they are when the picture changes; fitting them to another size is the
    // work of mapGeometry.
    if (removeEllipseButton != nullptr)
        removeEllipseButton->setEnabled (! getEllipsesCopy().empty());
}

void EllipseAddon::releaseUI()
{
    // The layer owns the tool, the tool's panel the buttons.
    ellipseTool = nullptr;
    // Without a tool, ellipseLimit falls back to 4 and controlChanged ignores add and delete.
    addEllipseButton = nullptr;
    removeEllipseButton = nullptr;
}

//==============================================================================
void EllipseAddon::mapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    if (from == nullptr || to == nullptr || from->isEmpty() || to->isEmpty())
        return;

    // The lock is held over the whole loop, so a render copies either the old list or the rescaled
    // one, not a mixture.
    const std::scoped_lock lock (getEllipsesLock());
    for (auto& e : ellipses)
    {
        e.updateCache();
        // The new size comes first, the old one second: going from 2000 to 1000 pixels wide moves
        // a centre x of 500 to 250.
        e.rescale ((float) to->getWidth(), (float) to->getHeight(), (float) from->getWidth(), (float) from->getHeight(), 1);
    }
}

void EllipseAddon::unmapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    // The way back is computed with the pictures swapped, not restored from a copy, so ellipses
    // edited in between are carried along.
    mapGeometry (to, from);
}

//==============================================================================
void EllipseAddon::saveSettings (SxPropertySet& set, const LayerSettingsOptions&)
{
    auto list = getEllipsesCopy();
    // Nothing is written for an empty list. On loading, the missing radii read as 0, the first
    // ellipse is turned down and the list is empty again.
    if (list.empty())
        return;

    // Copies go into the frame: the list itself stays in picture pixels.
    float w = frameSize, h = frameSize;
    workingPictureSize (w, h);

    for (size_t i = 0; i < list.size(); ++i)
    {
        auto e = list[i];
        // In a picture of 2000 x 1000, a centre at (500, 250) is saved as (250, 250).
        e.rescale (frameSize, frameSize, w, h, 1);
        const int index = (int) i;
        set.setFloat (keyFor ("ellipseXValue", index), e.center.x);
        set.setFloat (keyFor ("ellipseYValue", index), e.center.y);
        set.setFloat (keyFor ("ellipseRadiusXValue", index), e.radius.x);
        set.setFloat (keyFor ("ellipseRadiusYValue", index), e.radius.y);
        set.setFloat (keyFor ("mOrientation", index), (float) e.orientation);

        if (i == 0)
            set.setInt ("numberEllipses", (int) list.size());
    }
}

void EllipseAddon::loadSettings (const SxPropertySet& set, const LayerSettingsOptions&)
{
    float w = frameSize, h = frameSize;
    workingPictureSize (w, h);

    const auto readEllipse = [&] (int index)
    {
        // The template supplies the fields that are not saved, such as softness.
        auto e = SpotlightEllipse::makeLoadTemplate();
        e.center.x = corvane::readStoredFloat (set, keyFor ("ellipseXValue", index), 0.0f);
        e.center.y = corvane::readStoredFloat (set, keyFor ("ellipseYValue", index), 0.0f);
        e.radius.x = corvane::readStoredFloat (set, keyFor ("ellipseRadiusXValue", index), 0.0f);
        e.radius.y = corvane::readStoredFloat (set, keyFor ("ellipseRadiusYValue", index), 0.0f);
        const double orientation = set.getDoubleValue (keyFor ("mOrientation", index), 0.0);
        // A damaged orientation becomes 0 and the ellipse is kept; a damaged centre or radius
        // makes usable reject it.
        e.orientation = std::isfinite (orientation) ? orientation : 0.0;
        e.rescale (w, h, frameSize, frameSize, 1);
        e.updateCache();
        return e;
    };

    // Damaged files give no ellipse that a mask cannot be drawn of.
    const auto usable = [] (const SpotlightEllipse& e)
    { return isFinite (e) && e.radius.x >= 1.0e-6f && e.radius.y >= 1.0e-6f; };

    std::vector<SpotlightEllipse> loaded;
    if (auto first = readEllipse (0); usable (first))
        loaded.push_back (first);

    // The first ellipse is read whatever the count says. A count of 3 adds indices 1 and 2; a
    // missing, zero or negative count adds none.
    const int n = std::min (set.getIntValue ("numberEllipses", 0), maxLoadedEllipses);
    for (int i = 1; i < n; ++i)
        if (auto e = readEllipse (i); usable (e))
            loaded.push_back (e);

    // The old list is replaced in one step after all reading is done, also when nothing usable was
    // found.
    setEllipses (std::move (loaded));
}
