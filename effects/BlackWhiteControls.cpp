/*
 * Puts the effect's controls on screen and turns what the user does with them into parameter
 * changes. The "Adjust" page is made from a fixed list of rows matched against the effect's
 * parameter table, and its sliders write straight into the fields of parameters. The spotlight
 * strip holds the ellipse tool and its two buttons. Changes come back by component name: grey
 * weights are rebalanced first, then an undo step and a render follow. The tool is deleted here,
 * while the other controls belong to the page or strip and are only pointed to.
 */
#include "effects/BlackWhite.h"

#include "effects/GrainTextures.h"
#include "widgets/GenericImageList.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxPainters.h"
#include "widgets/SxSliderRows.h"
#include "widgets/SxTabs.h"

#include <algorithm>

// One flag for all effects, because the tool dies with its effect. It carries the state over only
// if the old effect's releaseUI runs before the next one's createTools.
std::atomic<bool> BlackWhite::spotlightToolWasActive { false };

namespace
{
using P = BlackWhiteParameters;

// Selects the case in fillAdjustPage that builds the row. A new value needs a case there, or its
// row is silently left out.
enum class RowWidget
{
    weights,
    strength,
    toneChip,
    twoSided,
    grainList
};

// One row of the "Adjust" page. The key, range, default and captions come from the
// effect's parameter table (the row of `field`); a field the table marks as not
// rendered gets no row.
struct AdjustRow
{
    RowWidget widget;
    // controlChanged compares names as text, so the name of the weights row has to change in both
    // places or the grey weights stop being rebalanced.
    const char* componentName;
    float P::*field;
    // Null sets no tooltip on the row's slider.
    const char* tooltip;
    const char* secondTooltip; // the colour chip's or the thumbnail list's
};

// Rows appear on the page in this order. The weights row names only the red field; fillAdjustPage
// looks up green and blue itself.
constexpr AdjustRow adjustRows[] = {
    { RowWidget::weights, "redGreenBlueSlider", &P::redColorOutsideStrength, nullptr, nullptr },
    { RowWidget::strength, "saturationOutsideSlider", &P::saturationOutsideStrength, "Move slider right to increase the opacity of the Black and White effect or left to blend the original color back in.", nullptr },
    { RowWidget::toneChip, "toneStrengthSlider", &P::toneColorStrength, "Create a mood or add depth using the tone slider. Select a color then move slider right to tone the image.", "Select a tone color" },
    { RowWidget::twoSided, "brightnessSlider", &P::brightnessStrength, "Enhances the lighter tones in the image.", nullptr },
    { RowWidget::strength, "contrastOutsideSlider", &P::contrastOutsideStrength, "Increase highlights in the image and darken shadows. Move slider right to increase contrast strength.", nullptr },
    { RowWidget::twoSided, "blurOutsideSlider", &P::blurOutsideStrength, "Move slider left to for a dreamy feel or right to bring out details in the image.", nullptr },
    { RowWidget::strength, "brightnessOutsideSlider", &P::brightnessOutsideStrength, "Fade black in and around the placed spotlight. Move slider right to increase spotlight opacity.", nullptr },
    { RowWidget::grainList, "grainImageListSlider", &P::grainStrength, "Add interest to the image by choosing a darkroom-style grain. Move slider right to increase  grain opacity.", "Choose a darkroom-style grain" },
};

// Matches by pointer to member, so it works for any table over the same parameter struct. The type
// is tested first, so row.number is compared only on number rows. Null means the effect has no
// such parameter.
const corvane::EffectParameter* findRow (const corvane::EffectParameterTable& table, float P::*field)
{
    for (const auto& row : table.rows)
        if (row.type == corvane::ParameterType::number && row.number == field)
            return &row;

    return nullptr;
}

// The first text row wins, and the caller takes it for the grain name. A second text parameter
// placed before it in the table would supply the wrong caption.
const corvane::EffectParameter* findTextRow (const corvane::EffectParameterTable& table)
{
    for (const auto& row : table.rows)
        if (row.type == corvane::ParameterType::text)
            return &row;

    return nullptr;
}

juce::String textOf (const char* text) { return text != nullptr ? juce::String (text) : juce::String(); }

// The row must be a number row, since its member pointer picks the field. The slider then works on
// that field directly, so parameters must stay at the same address for as long as the slider is in
// use.
void bindSlider (SxSliderBase& slider, const corvane::EffectParameter& row, P& parameters)
{
    slider.setRange (row.minValue, row.maxValue, 0.01);
    slider.setValuePointer (&(parameters.*row.number));
}

juce::Image catalogImage (const char* name) { return corvane::getInterfaceImage (name); }

// The strip's captions: 12 px plain, near-white, no clicks.
juce::Label* makeStripLabel (const char* name, const char* text, juce::Rectangle<int> bounds)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setBounds (bounds);
    // A scale of 1 keeps JUCE from squeezing the letters when a caption is wider than its bounds.
    label->setMinimumHorizontalScale (1.0f);
    label->setJustificationType (juce::Justification::left);
    // Captions overlap their neighbours: "Add Spotlight:" covers x 98 to 188 and is added after
    // the tool, which covers 43 to 103. Without this the caption would take the clicks on the
    // tool's last 5 pixels.
    label->setInterceptsMouseClicks (false, false);
    return label;
}

juce::ImageButton* makeStripButton (const char* name, const char* normal, const char* over, const char* down, const char* tooltip, juce::Rectangle<int> bounds)
{
    auto* button = new juce::ImageButton (name);
    // The button keeps its own bounds and the images scale to them in proportion. The empty
    // overlay colours are transparent, so the images are not tinted.
    button->setImages (false, true, true, catalogImage (normal), 1.0f, {}, catalogImage (over), 1.0f, {}, catalogImage (down), 1.0f, {});
    button->setTooltip (tooltip);
    button->setBounds (bounds);
    return button;
}

} // namespace

//==============================================================================
juce::String BlackWhite::getTabName (int index) const
{
    switch (index)
    {
        case 0:
            return "Adjust";
        case 1:
            return "Filter";
        case 2:
            return "Grain";
        default:
            return {};
    }
}

// The floor applies to the share of the remainder, not to the weight itself. With moved at 1 both
// others become 0 and their ratio is lost; moving back to 0.7 then gives each 0.15.
void BlackWhite::shareRemainingWeight (float moved, float& first, float& second) noexcept
{
    // Twice, so that a share raised to the minimum is brought back into proportion.
    for (int pass = 0; pass < 2; ++pass)
    {
        // With moved 0.4 and both others 0, the first pass gives 0.006 each and the second, now
        // seeing equal shares of 0.5, gives 0.3 each, so the three sum to 1. One pass alone would
        // leave the sum at 0.412.
        const float sum = first + second;
        // 0 / 0 has no ratio to keep: both count as the minimum share.
        const float firstShare = sum > 0.0f ? std::max (first / sum, 0.01f) : 0.01f;
        const float secondShare = sum > 0.0f ? std::max (second / sum, 0.01f) : 0.01f;
        first = (1.0f - moved) * firstShare;
        second = (1.0f - moved) * secondShare;
    }
}

//==============================================================================
void BlackWhite::createUI()
{
    Layer::createUI();

    if (! tabPages.empty())
        fillAdjustPage (*tabPages.front());

    // Runs after the page is filled, because the grain list must exist before the current name can
    // be selected in it.
    updateUI();
}

void BlackWhite::fillAdjustPage (SxMainTabComponent& page)
{
    page.build (5, 3);
    page.setName (getTabName (0));

    const auto normal = catalogImage ("icon_Mtab_adjust");
    const auto active = catalogImage ("icon_Mtab_adjust_active");
    auto* tabButton = new SxTabSegmentButton ({});
    tabButton->setImages (false, true, true, normal, 1.0f, {}, active, 1.0f, {}, active, 1.0f, {});
    // The button takes half the image's pixel size: an image 64 pixels wide gives a button 32
    // wide. An odd pixel is dropped.
    tabButton->setSize (normal.getWidth() / 2, normal.getHeight() / 2);
    tabButton->normalImage = normal;
    tabButton->hoverImage = active;
    tabButton->selectedImage = active;

    // A button never handed to a tab strip is still the page's.
    if (page.tabButton != nullptr && page.tabButton->getParentComponent() == nullptr)
        delete page.tabButton.getComponent();

    page.tabButton = tabButton;

    // The getter is virtual, so a derived effect gets its own ranges, captions and choice of rows
    // from this same loop.
    const auto& table = getParameterTable();

    for (const auto& spec : adjustRows)
    {
        const auto* row = findRow (table, spec.field);

        if (row == nullptr || ! row->readByRender)
            continue;

        SxSlider* added = nullptr;

        switch (spec.widget)
        {
            case RowWidget::weights:
            {
                const auto* green = findRow (table, &P::greenColorOutsideStrength);
                const auto* blue = findRow (table, &P::blueColorOutsideStrength);

                // This continue leaves the switch and goes on to the next row. It comes before the
                // widget is created, so nothing is leaked when a weight is absent from the table.
                if (green == nullptr || blue == nullptr)
                    continue;

                auto* weights = new SxRGBSlider (spec.componentName, nullptr, row->caption, false);
                bindSlider (*weights->slider, *row, parameters);
                bindSlider (*weights->greenSlider, *green, parameters);
                bindSlider (*weights->blueSlider, *blue, parameters);
                weights->addSliderListener (this);
                rgbSlider = weights;
                added = weights;
                break;
            }

            case RowWidget::strength:
            {
                auto* strength = new SxLabelSlider (spec.componentName, nullptr, row->caption, false);
                bindSlider (*strength->slider, *row, parameters);
                strength->addListener (this);
                added = strength;
                break;
            }

            case RowWidget::toneChip:
            {
                // The chip receives the address of the tone colour as plain bytes. The cast hides
                // the type from the compiler, so changing the type or layout of toneColor would
                // still build but alter the bytes the chip works on.
                auto* tone = new SxColorChipSelectionSlider (spec.componentName, nullptr, row->caption, reinterpret_cast<juce::uint8*> (&parameters.toneColor), false, false);
                bindSlider (*tone->slider, *row, parameters);
                tone->addListener (this);
                tone->colorListener = this;
                tone->picker->setTooltip (textOf (spec.secondTooltip));
                added = tone;
                break;
            }

            case RowWidget::twoSided:
            {
                // The table's second caption names the left (negative) end.
                auto* twoSided = new SxNegativeToOneLabelSlider (spec.componentName, nullptr, textOf (row->negativeCaption), row->caption);
                bindSlider (*twoSided->slider, *row, parameters);
                twoSided->addListener (this);

                // Both two-sided rows use the same widget class, so the field tells which pointer
                // to keep. A further two-sided row would work without one.
                if (spec.field == &P::brightnessStrength)
                    brightnessSlider = twoSided;
                else if (spec.field == &P::blurOutsideStrength)
                    blurSlider = twoSided;

                added = twoSided;
                break;
            }

            case RowWidget::grainList:
            {
                const auto* grainName = findTextRow (table);
                auto* grain = new SxLabelImageListSlider (spec.componentName, nullptr, row->caption, corvane::grainThumbnailPackName, grainName != nullptr ? textOf (grainName->caption) : juce::String(), false, false, "0, 0, left + parent.width, top + parent.height", true, true, false);
                bindSlider (*grain->slider, *row, parameters);
                grain->addSliderListener (this);
                // The slider covers only the grain strength; a picked thumbnail arrives separately
                // in imageChosen.
                grain->imageList->callback = this;

                if (grain->imageList->mainButton != nullptr)
                    grain->imageList->mainButton->setTooltip (textOf (spec.secondTooltip));

                grainListSlider = grain;
                added = grain;
                break;
            }
        }

        if (added == nullptr)
            continue;

        if (spec.tooltip != nullptr)
            added->slider->setTooltip (spec.tooltip);

        page.addControl (added, false);
    }

    // Laid out once, after the last row has been added.
    page.relayout();
}

// May run while no controls exist: the pointers are then null and each part is skipped.
void BlackWhite::updateUI()
{
    Layer::updateUI();

    if (grainListSlider != nullptr)
    {
        juce::String name;
        {
            // Only the copy is made under the lock. The list is called after its release, because
            // imageChosen takes the same lock and the list may report a selection back.
            const std::scoped_lock lock (getFieldLock());
            name = parameters.grainFileName;
        }
        grainListSlider->selectImageByName (name);
    }

    if (addEllipseButton != nullptr && removeEllipseButton != nullptr && ellipseTool != nullptr)
    {
        // Counts the active list, which may be the one shared between layers, so spotlights placed
        // in another effect count towards the limit too.
        const auto count = (int) copyEllipses().size();
        addEllipseButton->setEnabled (count < ellipseTool->getMaxEllipses());
        removeEllipseButton->setEnabled (count > 0);
    }
}

//==============================================================================
juce::Component* BlackWhite::createTools()
{
    Layer::createTools();
    // A tool left from an earlier strip is removed first, since ellipseTool can track only one.
    deleteSpotlightTool();

    auto* strip = new ColorComponent();
    strip->setSize (370, 28);

    strip->addAndMakeVisible (makeStripLabel ("Spotlight", "Spotlight:", { 0, 2, 62, 23 }));

    auto* tool = new SxEllipseTool ("ellipseTool", catalogImage ("tool_ellipse"), catalogImage ("tool_ellipse_hover"), catalogImage ("tool_ellipse_active"));
    strip->addAndMakeVisible (tool);
    tool->setBounds (43, 0, 60, 27);
    tool->ellipseCallback = this;
    tool->setTooltip ("Show or hide the spotlight(s) placed on the image.");
    ellipseTool = tool;

    auto* callback = getLayerCallback();

    if (callback != nullptr)
        callback->activateTool (tool);

    strip->addAndMakeVisible (makeStripLabel ("Add Spotlight", "Add Spotlight:", { 98, 2, 90, 23 }));

    // The names of this button and the delete button are what controlChanged dispatches on, so
    // they must match the strings there.
    auto* add = makeStripButton ("addEllipseTool", "tool_ellipseadd", "tool_ellipseadd_hover", "tool_ellipseadd_active", "Add a spotlight to the image - use multiple ones for a creative look. Resize the spotlight using anchor points on ellipses place on top of the image.", { 170, 0, 50, 27 });
    strip->addAndMakeVisible (add);
    add->addListener (this);
    addEllipseButton = add;

    strip->addAndMakeVisible (makeStripLabel ("Delete Spotlight", "Delete Spotlight:", { 221, 2, 99, 23 }));

    auto* remove = makeStripButton ("removeEllipseTool", "tool_ellipsedelete", "tool_ellipsedelete_hover", "tool_ellipsedelete_active", "Delete spotlight(s) placed on the image.", { 304, 0, 50, 27 });
    strip->addAndMakeVisible (remove);
    remove->addListener (this);
    removeEllipseButton = remove;

    // The tool stays on across a switch of effects.
    if (callback != nullptr)
    {
        // Undoes the activation made above, so the tool ends up on only if it was on when the last
        // effect released its controls.
        callback->activateTool (nullptr);

        if (spotlightToolWasActive)
            callback->activateTool (tool);
    }

    // Needs the tool and both buttons to be set already; otherwise their enabled states would not
    // be updated.
    updateUI();
    return strip;
}

SxTool* BlackWhite::getDefaultTool() { return ellipseTool.getComponent(); }

void BlackWhite::deleteSpotlightTool()
{
    if (ellipseTool == nullptr)
        return;

    // The callback has to let go of the tool before the delete, or it could be left with a pointer
    // to a destroyed component.
    if (auto* callback = getLayerCallback())
        callback->activateTool (nullptr);

    delete ellipseTool.getComponent();
    ellipseTool = nullptr;
}

void BlackWhite::releaseUI()
{
    Layer::releaseUI();

    // Read before deleteSpotlightTool, which switches the tool off and clears the pointer. Without
    // a tool the flag becomes false.
    spotlightToolWasActive = ellipseTool != nullptr && ellipseTool->isToolActive();

    rgbSlider = nullptr;
    brightnessSlider = nullptr;
    blurSlider = nullptr;
    grainListSlider = nullptr;
    deleteSpotlightTool();
    addEllipseButton = nullptr;
    removeEllipseButton = nullptr;
}

//==============================================================================
void BlackWhite::controlChanged (juce::Component* source)
{
    Layer::controlChanged (source);

    if (source == nullptr)
        return;

    const auto name = source->getName();

    if (name == "addEllipseTool" && ellipseTool != nullptr)
    {
        // Checked here as well as through the button's enabled state, so the limit holds even if
        // that state is out of date.
        if ((int) copyEllipses().size() >= ellipseTool->getMaxEllipses())
            return;

        // The default ellipse comes selected, so the others are deselected first to leave it as
        // the single selection.
        deselectAllEllipses();
        ellipseTool->addEllipse (makeDefaultEllipse());
        updateUI();
        // Returns before the undo step and render below: edits made with the spotlight tool get
        // theirs through ellipsesChanged.
        return;
    }

    if (name == "removeEllipseTool" && ellipseTool != nullptr)
    {
        ellipseTool->removeSelectedEllipse (true);
        updateUI();
        return;
    }

    if (name == "resetButton")
    {
        resetToolState();
        return;
    }

    auto& p = parameters;

    // The moved slider has already written its field, and the other two give way. With green 0.6
    // and blue 0.2, moving red to 0.5 gives green 0.375 and blue 0.125, keeping their ratio of 3
    // to 1.
    if (name == "redGreenBlueSlider")
        shareRemainingWeight (p.redColorOutsideStrength, p.greenColorOutsideStrength, p.blueColorOutsideStrength);
    else if (name == "redGreenBlueSliderGreen")
        shareRemainingWeight (p.greenColorOutsideStrength, p.redColorOutsideStrength, p.blueColorOutsideStrength);
    else if (name == "redGreenBlueSliderBlue")
        shareRemainingWeight (p.blueColorOutsideStrength, p.redColorOutsideStrength, p.greenColorOutsideStrength);

    updateUI();
    // Comes after the rebalancing, so the undo step holds weights that are already adjusted.
    settingsChanged();
    layerChanged (nullptr);
}

void BlackWhite::imageChosen (GenericImageList* list, int index)
{
    // Ignores calls from a list that is not the current grain list, including calls arriving after
    // releaseUI has cleared the pointer.
    if (list == nullptr || grainListSlider == nullptr || list != grainListSlider->imageList)
        return;

    const auto names = corvane::getGrainTextureNames();

    // Rejects a negative index such as -1 as well as one past the end. The index is applied to the
    // texture names, so the thumbnails must be in the same order.
    if (! juce::isPositiveAndBelow (index, names.size()))
        return;

    const auto& chosen = names[index];
    corvane::Retained<SxImageAlphaByte> dropped;
    {
        const std::scoped_lock lock (getFieldLock());

        // The list repeats the current choice whenever it slides out: not an edit.
        if (chosen == parameters.grainFileName)
            return;

        // Texture and name change under one lock, so a render cannot pair the new name with the
        // old texture. The empty grainTexture makes the next request load by the new name.
        dropped.swap (grainTexture);
        parameters.grainFileName = chosen;
    }

    // The old texture is released outside the lock (a render may still hold it).
    dropped.reset();
    settingsChanged();
    layerChanged (nullptr);
}
