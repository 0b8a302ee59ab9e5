/*
 * Edits the lights of a shading through markers drawn over the picture. A press decides what was
 * grabbed and stores it in pressMode, a drag moves just the drawn marker, and the release carries
 * out the action and tells the callback. Two functions convert between a light's azimuth and
 * elevation and a view point, and both painting and hit testing rely on them. The editor rows
 * point straight into the fields of one light, so they must be rebuilt when that light is
 * destroyed. The shading owns the lights; the tool holds plain pointers to them.
 */
#include "library/tools/painting/SxLightTool.h"

#include "effects/RandomSources.h"
#include "effects/SpotlightEllipse.h"
#include "framework_changes/RelativeLayout.h"
#include "library/tools/CanvasToolSupport.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLayoutComponent.h"
#include "widgets/SxSliderRows.h"
#include "widgets/ToolkitHost.h"

#include <algorithm>
#include <cmath>

namespace
{
using corvane::pointDistance;

constexpr double pi = 3.14159265358979323846;
// The horizon's marker ring passes through the picture's corners.
constexpr double cornerRadius = 1.4142133;

struct MarkerImages
{
    const char* plain;
    const char* selected;
};

constexpr MarkerImages markerImages[] = { { "light_marker", "light_marker_selected" }, { "light_marker_alt", "light_marker_alt_selected" } };

// The edges count as inside, which suits the inclusive boxes of getHandleRect.
bool inside (const SxDirtyRect& r, SxPathPoint p) noexcept
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// An invalid catalogue image is skipped silently. The opacity set here stays in the graphics
// context, so paintOverlay puts it back to 1 when it is done.
void drawInto (juce::Graphics& g, const char* name, float x, float y, int w, int h, float opacity)
{
    const auto& image = corvane::canvas::catalogueImage (name);
    if (! image.isValid())
        return;
    g.setOpacity (opacity);
    g.drawImage (image, (int) x, (int) y, w, h, 0, 0, image.getWidth(), image.getHeight());
}

void drawButton (juce::Graphics& g, const char* name, const SxDirtyRect& box)
{
    drawInto (g, name, box.left, box.top, 22, 22, 1.0f);
}
} // namespace

SxLightTool::SxLightTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, SxLightToolCallback* callbackToUse, SxShading* shadingToUse)
    : SxTool (name, normal, over, down), shading (shadingToUse), callback (callbackToUse)
{
}

SxLightTool::~SxLightTool()
{
    // The slider pointers go first because the rows belong to the layout. The call-out was built
    // around ownedEditor, so it must be released before that layout.
    editorSliders.clear();
    callOutBox.reset();
    ownedEditor.reset();
}

//==============================================================================
SxPixelRect SxLightTool::viewRect() const
{
    return document != nullptr ? document->getViewRect() : SxPixelRect();
}

void SxLightTool::tellChanged (SxLight* light)
{
    if (callback != nullptr)
        callback->lightChanged (light);
}

void SxLightTool::tellSelected (SxLight* light)
{
    if (callback != nullptr)
        callback->lightSelected (light);
}

// Needs a shading, as the pointer is not tested here. A light that is not in the list, or null,
// leaves nothing selected.
void SxLightTool::selectOnly (const SxLight* light)
{
    for (auto& l : shading->lights)
        l->selected = l.get() == light;
}

SxLight* SxLightTool::getSelectedLight() const
{
    if (shading == nullptr)
        return nullptr;

    for (auto& l : shading->lights)
        if (l->selected)
            return l.get();
    return nullptr;
}

void SxLightTool::setShading (SxShading* shadingToUse)
{
    shading = shadingToUse;
}

bool SxLightTool::canEditLight (const SxLight* light) const
{
    return light != nullptr && light->selected && ! locked;
}

// Azimuth is counted in whole turns and elevation from 0 at the horizon to 1 straight above. Since
// y grows downwards, a positive azimuth turns clockwise on screen. For a view rectangle 0..199 by
// 0..99, azimuth 0.125 at elevation 0 gives sx and sy of about 1, so the marker lands at about
// (199.5, 99.5), the lower right corner.
SxPathPoint SxLightTool::lightToViewPoint (const SxLight& light) const
{
    const auto r = viewRect();
    const double a = 2.0 * pi * light.azimuth;
    const double e = std::cos (light.elevation * pi / 2.0);
    const double sx = std::clamp (std::cos (a) * e * cornerRadius, -cornerRadius, cornerRadius);
    const double sy = std::clamp (std::sin (a) * e * cornerRadius, -cornerRadius, cornerRadius);

    return { (float) ((r.left + r.right) * 0.5 + (int) (r.right - r.left + 1.0f) * 0.5 * sx),
             (float) ((r.top + r.bottom) * 0.5 + (int) (r.bottom - r.top + 1.0f) * 0.5 * sy) };
}

// The inverse of lightToViewPoint: the distance from the centre, scaled so that a corner counts as
// 1, is the cosine of the elevation angle. In a 200 by 100 picture a point 50 pixels right of the
// centre gives 50 / 100 / 1.4142 = 0.354, hence an elevation of about 0.77 and azimuth 0.
void SxLightTool::setLightFromViewPoint (SxLight& light, float x, float y) const
{
    const auto r = viewRect();
    const int halfWidth = (int) (r.right - r.left + 1.0f) / 2;
    const int halfHeight = (int) (r.bottom - r.top + 1.0f) / 2;

    // A picture shown less than two pixels wide or high gives no direction.
    if (halfWidth == 0 || halfHeight == 0)
        return;

    const double nx = (x - (r.left + r.right) * 0.5) / halfWidth / cornerRadius;
    const double ny = (y - (r.top + r.bottom) * 0.5) / halfHeight / cornerRadius;
    const double e = std::sqrt (nx * nx + ny * ny);

    // The limit of 0.99999 keeps acos in its domain for points beyond the ellipse. Such points get
    // an elevation of about 0.003, just above the horizon, and keep their azimuth.
    light.elevation = (float) (std::acos (std::clamp (e, 0.0, 0.99999)) / (pi / 2.0));

    // Straight above has no direction on the picture: the azimuth stays.
    if (e > 0.0)
        light.azimuth = (float) (std::atan2 (ny, nx) / (2.0 * pi));
}

// The round trip brings the values into the ranges a marker can give: azimuth 0.75 comes back as
// -0.25, and an elevation of -0.2 as about 0.2, because the cosine loses the sign.
void SxLightTool::placeFirstLightAtHandle()
{
    if (! hasLights())
        return;

    auto& first = *shading->lights.front();
    const auto p = lightToViewPoint (first);
    setLightFromViewPoint (first, p.x, p.y);
}

SxDirtyRect SxLightTool::getHandleRect (float x, float y, int kind) const
{
    float cx = x, cy = y;

    switch (kind)
    {
        // The edit button takes the place to the left of the marker when it is offered, so delete
        // then moves above it. For a marker at (100, 100) the delete box is centred on (100, 72)
        // if editable, otherwise on (75, 88).
        case deleteHandle:
            if (editable)
            {
                cy = y - 28.0f;
            }
            else
            {
                cx = x - 25.0f;
                cy = y - 12.0f;
            }
            break;
        case editHandle:
            cx = x - 25.0f;
            cy = y - 12.0f;
            break;
        case duplicateHandle:
            cx = x + 25.0f;
            cy = y - 12.0f;
            break;
        default:
            break;
    }

    return { cx - 11.0f, cy - 11.0f, cx + 10.0f, cy + 10.0f };
}

//==============================================================================
void SxLightTool::duplicateSelectedLight()
{
    auto* source = getSelectedLight();
    if (source == nullptr)
        return;

    auto copy = std::make_unique<SxLight> (*source);
    // A small random shift keeps the copy's marker from lying exactly on the original's.
    copy->azimuth += corvane::randomFloat() * 0.05f - 0.0025f;
    copy->elevation += corvane::randomFloat() * 0.05f - 0.0025f;
    auto* added = shading->addLight (std::move (copy));
    // The copy took over the selected flag too, so until this call both lights are selected and
    // getSelectedLight would return the earlier one.
    selectOnly (added);

    repaintTarget();
    tellChanged (added);
    tellSelected (added);
}

void SxLightTool::deleteSelectedLight()
{
    auto* light = getSelectedLight();
    // The last light cannot be deleted, which is why front() below is valid after the erase.
    if (light == nullptr || shading->lights.size() < 2)
        return;

    auto& lights = shading->lights;
    lights.erase (std::find_if (lights.begin(), lights.end(), [light] (const auto& l)
                                { return l.get() == light; }));
    // The erased light is gone and its pointer must not be used again. Select the new light before
    // rebinding, because rebindEditor asks getSelectedLight which fields the rows should point to.
    auto* first = lights.front().get();
    selectOnly (first);
    rebindEditor();

    repaintTarget();
    tellChanged (first);
    tellSelected (first);
}

void SxLightTool::rebindEditor()
{
    if (editorLayout != nullptr)
        buildLightEditor (getSelectedLight());
}

//==============================================================================
juce::Button* SxLightTool::addResetLightButton (juce::Component& parent)
{
    // buttonClicked and controlChanged recognise the button by this name, so it must stay the same
    // in all three places.
    auto* button = new SxImageButton ("resetLightButton");
    const auto& normal = corvane::canvas::catalogueImage ("light_butn_reset");
    const auto& pressed = corvane::canvas::catalogueImage ("light_butn_reset_down");
    button->setImages (false, true, true, normal, 0.9f, juce::Colours::transparentBlack, normal, 1.0f, juce::Colours::transparentBlack, pressed, 1.0f, juce::Colours::transparentBlack);
    // The text the system has always shown on this button.
    button->setTooltip ("Add an image from your computer.");
    corvane::setBoundsFromExpression (*button, "0, 3, left + 38, top + 21");
    button->addListener (this);
    parent.addAndMakeVisible (button);
    return button;
}

void SxLightTool::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button->getName() == "resetLightButton")
    {
        // controlChanged does the reset and reports the change itself; returning here avoids a
        // second report.
        controlChanged (button);
        return;
    }

    SxTool::buttonClicked (button);

    // The tool is a button as well; a click on the tool itself changes no light.
    if (button != this)
        tellChanged (getSelectedLight());
}

void SxLightTool::controlChanged (juce::Component* source)
{
    const auto name = source != nullptr ? source->getName() : juce::String();

    if (name == "LightEditCalloutBox")
    {
        // The call-out was dismissed. Its rows, box and layout go in the same order as in the
        // destructor, then the editor layout falls back to the host panel, or to null when there
        // is none.
        editorSliders.clear();
        callOutBox.reset();
        ownedEditor.reset();
        editorLayout = hostPanel;
        return;
    }

    if (name == "resetLightButton" && shading != nullptr)
    {
        shading->clearLights();
        auto light = std::make_unique<SxLight> (-0.375f, 0.5f, SxRgbaPixel (127, 255, 255, 255));
        // Selected before rebindEditor runs, otherwise the rebuilt editor would find no light and
        // stay empty. The old rows pointed into the lights just cleared.
        light->selected = true;
        shading->addLight (std::move (light));
        rebindEditor();
    }

    tellChanged (getSelectedLight());
}

void SxLightTool::sliderValueChanged (juce::Slider*)
{
    tellChanged (getSelectedLight());
}

void SxLightTool::setToolActive (bool shouldBeActive)
{
    SxTool::setToolActive (shouldBeActive);

    if (! shouldBeActive)
        return;

    // A click on an empty spot may have hidden the markers; activating the tool brings them back.
    markersHidden = false;
    tellSelected (hasLights() ? getSelectedLight() : nullptr);
}

//==============================================================================
void SxLightTool::setEditorPanel (SxLayoutComponent* layout)
{
    // No rows are built here; they appear with the next buildLightEditor or rebindEditor.
    hostPanel = layout;
    editorLayout = layout;
    embeddedEditor = true;
}

void SxLightTool::updateEditor()
{
    for (auto* slider : editorSliders)
        slider->update();
}

void SxLightTool::openLightEditor (SxLight* light)
{
    auto* main = corvane::getMainComponent();
    if (light == nullptr || main == nullptr || document == nullptr)
        return;

    editorSliders.clear();
    callOutBox.reset();
    ownedEditor.reset();

    const auto m = lightToViewPoint (*light);
    auto* view = corvane::canvas::viewComponent (document.get());
    const auto at = view != nullptr ? main->getLocalPoint (view, juce::Point<float> (m.x, m.y + 25.0f)) : juce::Point<float> (m.x, m.y + 25.0f);

    ownedEditor = std::make_unique<SxLayoutComponent> (false, false);
    // The height follows the rows that buildLightEditor will add for the same flags. The tests run
    // in order, so a hidden light strength gives 135 whatever the other flags say.
    const int height = ! showLightStrength ? 135 : ! showShadowControls ? 65
                                               : ! showShadowSoftness   ? 125
                                                                        : 165;
    ownedEditor->setSize (250, height);
    editorLayout = ownedEditor.get();
    buildLightEditor (light);

    const int px = (int) at.x, py = (int) at.y;
    // Below the marker if the editor fits, otherwise above it. With a main component 600 high and
    // an editor of 165, py = 400 gives 410, while py = 450 would reach 625 and gives 390.
    const int top = height + py + 10 < main->getHeight() ? py + 10 : py - 60;

    auto* box = new SxCallOutBox (*ownedEditor, { px, top, 5, 5 }, main, false);
    callOutBox.reset (box);
    const auto tip = box->getArrowTip();
    // Scaling about the arrow tip leaves the tip where it points.
    box->setTransform (juce::AffineTransform::scale (0.75f, 0.75f, tip.x, tip.y));
    box->dismissListener = this;
    // controlChanged looks for this name to clean up after dismissal.
    box->setName ("LightEditCalloutBox");
    corvane::enterModal (box, 0);
}

void SxLightTool::buildLightEditor (SxLight* light)
{
    auto* layout = editorLayout.getComponent();
    if (layout == nullptr)
        return;

    // Cleared before build, which drops the rows these pointers refer to.
    editorSliders.clear();
    // Rebuilding the column drops its rows.
    if (embeddedEditor && layout == hostPanel.getComponent())
        layout->build (5, 5);
    else
        layout->build (-5, 0);

    if (light == nullptr)
        return;

    // Ranges first: binding then reads the fields as they are.
    auto* lightRow = new SxColorChipSelectionSlider ("lightColorSlider", nullptr, "Light Strength", reinterpret_cast<juce::uint8*> (&light->lightColor), false, false);
    lightRow->setValuePointer (&light->lightStrength);
    auto* shadowRow = new SxColorChipSelectionSlider ("shadowColorStrengthSlider", nullptr, "Shadow Strength", reinterpret_cast<juce::uint8*> (&light->shadowColor), false, false);
    shadowRow->setValuePointer (&light->shadowStrength);
    auto* heightRow = new SxLabelSlider ("shadowHeightSlider", nullptr, "Shadow Height", false);
    heightRow->slider->setRange (0.0, 15.0, 1.0);
    heightRow->setValuePointer (&light->shadowHeight);
    auto* softnessRow = new SxLabelSlider ("shadowRadiusSlider", nullptr, "Shadow Softness", false);
    softnessRow->slider->setRange (0.0, 25.0, 1.0);
    softnessRow->setValuePointer (&light->shadowRadius);

    for (auto* row : { lightRow, shadowRow })
    {
        row->addListener (this);
        row->colorListener = this;
    }
    heightRow->addListener (this);
    softnessRow->addListener (this);

    const bool embedded = embeddedEditor && layout == hostPanel.getComponent();
    // A panel at least 400 high gets one row per line and the longer tooltips; a lower one gets
    // two columns.
    const bool tall = embedded && layout->getHeight() >= 400;

    lightRow->slider->setTooltip ("The overall strength of the light. Moving the slider right will show more details and left will show less details.");
    lightRow->picker->setTooltip (tall ? "Changes light temperature and colorcast." : "Change light color.");
    shadowRow->slider->setTooltip (tall ? "Adjusts the shadow darkness." : "Controls the overall strength of the shadow.");
    shadowRow->picker->setTooltip ("Change shadow color.");
    heightRow->slider->setTooltip (tall ? "Increases the distance of the shadow off the paper." : "Change how high the shadow is.");
    softnessRow->slider->setTooltip (tall ? "Softens the edge of the shadow making it translucent." : "Change the softness of the shadow.");

    std::vector<SxSlider*> shown;

    if (embedded && ! tall)
    {
        layout->addTwoColumns (lightRow, shadowRow, false);
        layout->addTwoColumns (heightRow, softnessRow, false);
        shown = { lightRow, shadowRow, heightRow, softnessRow };
    }
    else
    {
        const bool all = embedded;
        // A host panel shows all four rows; the show flags apply to the call-out alone.
        const bool rows[] = { all || showLightStrength, all || showShadowControls, all || showShadowControls, all || (showShadowControls && showShadowSoftness) };
        SxSlider* controls[] = { lightRow, shadowRow, heightRow, softnessRow };

        for (int i = 0; i < 4; ++i)
        {
            if (rows[i])
            {
                layout->addControl (controls[i], false);
                shown.push_back (controls[i]);
            }
            else
            {
                // No layout took this row over, so it is deleted here.
                delete controls[i];
            }
        }
    }

    // Must be set before updateEditor, which walks this list to refresh the controls.
    editorSliders = shown;
    layout->relayout();
    updateEditor();
}

//==============================================================================
SxDirtyRect SxLightTool::markerArea (SxPathPoint at) const
{
    // The marker picture is larger than the ring of buttons: they reach at most 39 pixels from the
    // light point, the picture at least 55, so this area covers the buttons too.
    SxDirtyRect r { at.x - (float) markerPointX, at.y - (float) markerPointY, at.x - (float) markerPointX + (float) markerWidth, at.y - (float) markerPointY + (float) markerHeight };
    r.expand (5.0f);
    return r;
}

void SxLightTool::paintOverlay (juce::Graphics& g, const SxPixelRect&)
{
    if (markersHidden || ! hasLights() || document == nullptr)
        return;

    const auto& markers = markerImages[alternateMarkers ? 1 : 0];
    const bool several = shading->lights.size() > 1;

    for (auto& l : shading->lights)
    {
        const bool selected = l->selected;
        // A grabbed marker follows the pointer, because the light itself keeps its old direction
        // until the release. The offset keeps the spot that was grabbed under the pointer.
        const auto at = (selected && pressMode == pressedMarker) ? SxPathPoint (lastDragPoint.x + dragOffset.x, lastDragPoint.y + dragOffset.y)
                                                                 : lightToViewPoint (*l);

        drawInto (g, selected ? markers.selected : markers.plain, at.x - (float) markerPointX, at.y - (float) markerPointY, markerWidth, markerHeight, selected ? 0.85f : 1.0f);

        if (! selected || locked)
            continue;

        // The conditions for drawing each button match those for pressing it in handleMouseDown;
        // change them together.
        if (several)
            drawButton (g, "light_butn_delete", getHandleRect (at.x, at.y, deleteHandle));
        drawButton (g, "light_butn_duplicate", getHandleRect (at.x, at.y, duplicateHandle));
        if (editable)
            drawButton (g, "light_butn_edit", getHandleRect (at.x, at.y, editHandle));
    }

    g.setOpacity (1.0f);
}

void SxLightTool::handleMouseDown (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    const auto pointers = document->getActivePointers().size();

    if (pointers == 2)
    {
        // Stays set until the last finger lifts, so that the rest of the gesture neither drags nor
        // clicks.
        pinching = true;
        SxTool::handleMouseDown (e);
        return;
    }

    if (pointers != 1 || pinching || ! hasLights())
        return;

    pressMode = pressedNothing;
    lightAtPress = getSelectedLight();
    pressPoint = lastDragPoint = corvane::canvas::viewPointOf (e);

    if (auto* selected = getSelectedLight())
    {
        const auto m = lightToViewPoint (*selected);

        // Buttons are tested before the marker because they overlap its 25 pixel grab circle: the
        // nearest corner of the duplicate box is only about 14 pixels from the light point.
        if (shading->lights.size() > 1 && ! locked && inside (getHandleRect (m.x, m.y, deleteHandle), pressPoint))
        {
            pressMode = pressedDelete;
        }
        else if (! locked && inside (getHandleRect (m.x, m.y, duplicateHandle), pressPoint))
        {
            pressMode = pressedDuplicate;
        }
        else if (editable && ! locked && inside (getHandleRect (m.x, m.y, editHandle), pressPoint))
        {
            pressMode = pressedEdit;
        }
        else if (pointDistance (pressPoint, m) < markerRadius)
        {
            pressMode = pressedMarker;
            // With the marker at (100, 100) and a press at (98, 103) the offset is (2, -3), so the
            // marker does not jump to the pointer.
            dragOffset = SxPathPoint (m.x - pressPoint.x, m.y - pressPoint.y);
        }
    }

    if (pressMode == pressedNothing)
    {
        // The selected light had the first chance above; among the others, the first in the list
        // within reach wins.
        for (auto& l : shading->lights)
        {
            const auto m = lightToViewPoint (*l);
            if (pointDistance (pressPoint, m) >= markerRadius)
                continue;

            pressMode = pressedMarker;
            dragOffset = SxPathPoint (m.x - pressPoint.x, m.y - pressPoint.y);
            selectOnly (l.get());
            tellSelected (l.get());
            break;
        }
    }

    repaintTarget();
}

void SxLightTool::handleMouseDrag (const juce::MouseEvent& e)
{
    if (document == nullptr || document->getActivePointers().size() != 1 || pinching || pressMode != pressedMarker)
        return;

    // Only the marker moves while dragging; the light follows at the release. The
    // areas are those of the marker as drawn, at the pointer plus the grab offset.
    const auto now = corvane::canvas::viewPointOf (e);
    auto r = markerArea ({ lastDragPoint.x + dragOffset.x, lastDragPoint.y + dragOffset.y });
    const auto next = markerArea ({ now.x + dragOffset.x, now.y + dragOffset.y });
    r.add (next.left, next.top, next.right, next.bottom);
    corvane::canvas::repaintViewRect (document.get(), r);
    lastDragPoint = now;
}

void SxLightTool::handleMouseUp (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    const auto pointers = document->getActivePointers().size();

    if (pointers == 0 && ! pinching)
    {
        const auto up = corvane::canvas::viewPointOf (e);

        switch (pressMode)
        {
            case pressedNothing:
                // A click that hit neither button nor marker shows or hides the markers.
                markersHidden = ! markersHidden;
                break;
            case pressedMarker:
                // A shorter move only selects, leaving the direction untouched. The distance is
                // from press to release, not along the path: from (100, 100) to (103, 104) is
                // exactly 5 and moves the light.
                if (auto* light = getSelectedLight(); light != nullptr && pointDistance (up, pressPoint) >= moveThreshold)
                {
                    setLightFromViewPoint (*light, up.x + dragOffset.x, up.y + dragOffset.y);
                    tellChanged (light);
                }
                break;
            case pressedDelete:
                deleteSelectedLight();
                break;
            case pressedDuplicate:
                duplicateSelectedLight();
                break;
            case pressedEdit:
                // Opens only if the light selected at the press is still the selected one.
                if (auto* light = getSelectedLight(); light != nullptr && light == lightAtPress)
                    openLightEditor (light);
                break;
            default:
                break;
        }

        // From here on paintOverlay takes the marker position from the light again.
        pressMode = pressedNothing;
        repaintTarget();
    }
    else if (pointers == 1)
    {
        SxTool::handleMouseUp (e);
    }

    // Cleared after the branches above: done earlier, the last finger of a pinch would count as a
    // click.
    if (pointers == 0)
        pinching = false;
}
