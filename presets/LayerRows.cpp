/*
 * Builds the rows of the layers panel and turns clicks, renames, eye presses and opacity changes
 * into calls on the layer and the owning panel. Whoever creates a row sets its owner and bounds
 * first, then calls buildRow, which makes the child components and the sub-rows; update later
 * re-reads the layer's visible and selected state. Buttons, sliders and combo boxes all end in
 * controlChanged, which tells them apart by component name. A row does not change the selection
 * itself but asks the panel's selectRow, which updates the rows in turn. Children are held as raw
 * pointers and deleted by the destructors.
 */
#include "LayerRows.h"

#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "framework_changes/RelativeLayout.h"
#include "presets/LayersPanel.h"
#include "presets/PanelLayouts.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/SxSlider.h"
#include "widgets/SxSliderLookAndFeel.h"

using corvane::setBoundsFromExpression;

namespace
{
juce::Image rowImage (const juce::String& name, int width, int height)
{
    return corvane::getInterfaceImageOrStandIn (name, width, height, juce::Colour (0xff5a5a5a));
}

// A row may have no owner, and an owner no callback; the change to the layer then stands without
// anyone being told.
void tellSettingsChanged (LayerController* panel)
{
    if (panel != nullptr && panel->layerCallback != nullptr)
        panel->layerCallback->layerSettingsChanged();
}
} // namespace

//==============================================================================
LayerCenterItem::LayerCenterItem (const juce::String& nameText, LayerCenterItemCallback* callbackToUse)
    : SxComponent ({}), callback (callbackToUse), text (nameText)
{
}

// The children come from plain new, so they are deleted here; their layouts are dropped first,
// while the components they belong to still exist.
LayerCenterItem::~LayerCenterItem()
{
    corvane::forgetLayoutsBelow (*this);
    deleteAllChildren();
}

void LayerCenterItem::buildContents()
{
    auto* plate = new SxImageComponent ({});
    plate->setImage (rowImage ("layer_name_bkgnd", 200, 44));
    plate->setImagePlacement (juce::RectanglePlacement::stretchToFit);
    // Clicks pass through the plate, so they land on this item and reach its mouseUp.
    plate->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (plate);
    setBoundsFromExpression (*plate, "0, 0, left + parent.width, top + parent.height");

    label = new SxLabel ({}, {});
    label->setText (text, juce::dontSendNotification);
    setBoundsFromExpression (*label, "3, -1, left + 95, top + 22");
    // A finished edit arrives in labelTextChanged, which passes the new name to the callback.
    label->addListener (this);
    addAndMakeVisible (label);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setJustificationType (juce::Justification::centred);
    // The label covers part of the plate and would keep its clicks to itself; listening to it lets
    // a click on the name select the row as well.
    label->addMouseListener (this, false);

    // Fully transparent, so neither the idle label nor its open editor paints a box over the
    // plate.
    const auto clear = juce::Colours::white.withAlpha (0.0f);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setColour (juce::Label::backgroundColourId, clear);
    label->setColour (juce::Label::outlineColourId, clear);
    label->setColour (juce::Label::backgroundWhenEditingColourId, clear);
    label->setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    label->setColour (juce::Label::outlineWhenEditingColourId, clear);
    label->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    label->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff8ed2db));
    label->setColour (juce::TextEditor::focusedOutlineColourId, clear);
    label->setColour (juce::TextEditor::shadowColourId, clear);
    label->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
}

// Selects the row on a plain click. After a drag the panel has set moved, so the release does
// nothing, and for a layer already selected the click is left to the label, which update has made
// editable. A first click therefore selects and a second one edits the name.
void LayerCenterItem::mouseUp (const juce::MouseEvent&)
{
    if (row == nullptr || row->moved || row->layer == nullptr || row->layer->isSelected())
        return;

    if (row->owner != nullptr)
        row->owner->selectRow (row, false, false);
}

void LayerCenterItem::labelTextChanged (juce::Label* changed)
{
    if (callback != nullptr && changed != nullptr)
        callback->nameChanged (changed->getText());
}

// Without a plate and without a label listener: SubLayerItem's update does not make this label
// editable, so the name is only shown, and the mouse listener is there just to select.
void SubLayerCenterItem::buildContents()
{
    label = new SxLabel ({}, {});
    label->setText (text, juce::dontSendNotification);
    setBoundsFromExpression (*label, "0, 0, left + 95, top + 20");
    addAndMakeVisible (label);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colour (0xff343434));
    label->addMouseListener (this, false);
}

// A sub-layer that is already selected is left alone; otherwise its click replaces the current
// selection.
void SubLayerCenterItem::mouseUp (const juce::MouseEvent&)
{
    if (row == nullptr || row->layer == nullptr || row->layer->isSelected() || row->owner == nullptr)
        return;

    row->owner->selectRow (row, false, false);
}

//==============================================================================
LayerItem::LayerItem (Layer* layerToShow)
    : SxComponent ({}), layer (layerToShow), pinned (layerToShow != nullptr && layerToShow->wantsBottomPosition())
{
    setWantsKeyboardFocus (true);
}

// The animator may still be moving or fading the sub-rows, so it is stopped before they are
// deleted.
LayerItem::~LayerItem()
{
    animator.cancelAllAnimations (false);
    corvane::forgetLayoutsBelow (*this);
    deleteAllChildren();
}

// Counts the layer's sub-layers, not the rows made for them, so it is right even before the
// sub-rows exist. Three expanded sub-layers give 41 + 3 * 26 = 119; collapsed, the row is 41 high.
int LayerItem::getTotalHeight() const
{
    if (layer == nullptr || ! layer->areSubLayersExpanded())
        return getRowHeight();

    return getRowHeight() + subRowHeight * getSubLayerCount();
}

// Lets the panel accept a row as the target for a new sub-layer when only one of its sub-rows is
// selected.
bool LayerItem::hasSelectedSubRow() const
{
    for (auto* sub : subRows)
        if (sub->layer != nullptr && sub->layer->isSelected())
            return true;
    return false;
}

juce::Image LayerItem::getBackgroundImage (bool selected) const
{
    return rowImage (selected ? "layer_layer_selected" : "layer_layer_inactive", 480, 110);
}

int LayerItem::getSubLayerCount() const
{
    return layer != nullptr ? (int) layer->getSubLayers().size() : 0;
}

void LayerItem::showEyeImages (const juce::String& normal, const juce::String& pressed)
{
    // The toggle exists only once buildRow has made it.
    if (visibilityToggle == nullptr)
        return;

    const auto up = rowImage (normal, 40, 40);
    const auto down = rowImage (pressed, 40, 40);
    const auto clear = juce::Colours::transparentBlack;
    visibilityToggle->setImages (false, true, true, up, 1.0f, clear, up, 1.0f, clear, down, 1.0f, clear);
}

// Reads the row's own bounds expression back and replaces only its fourth part. With two expanded
// sub-layers, "0, 42, left + parent.width, top + 41" ends in "top + 93". A row whose expression
// does not split into four parts stays as it is.
void LayerItem::placeWithTotalHeight()
{
    // The same place with the total height.
    const auto parts = juce::StringArray::fromTokens (corvane::getBoundsExpression (*this), ",", {});
    if (parts.size() == 4)
        setBoundsFromExpression (*this, parts[0] + ", " + parts[1] + ", " + parts[2] + ", top + " + juce::String (getTotalHeight()));
}

// Call it once, after owner and the bounds expression are set: the sub-rows copy owner, and
// placeWithTotalHeight rewrites the expression. Children added later lie over earlier ones, so the
// background comes first.
void LayerItem::buildRow()
{
    background = new SxImageComponent ({});
    setBoundsFromExpression (*background, "0, 0, left + parent.width, top + " + juce::String (rowHeight));
    background->addMouseListener (this, true);
    addAndMakeVisible (background);

    // The row is the name plate's callback, so a rename ends in nameChanged.
    centreItem = new LayerCenterItem (layer != nullptr ? layer->getLayerName() : juce::String(), this);
    centreItem->buildContents();
    centreItem->setSize (100, 20);
    addAndMakeVisible (centreItem);
    centreItem->setCentrePosition (130, 22);
    // The plate and the panel's mouse handling find the row through this pointer; without it a
    // click on the name selects nothing.
    centreItem->row = this;

    background->setImage (getBackgroundImage (layer != nullptr && layer->isSelected()));
    background->setImagePlacement (juce::RectanglePlacement::stretchToFit);
    // Presses go through the background to the row, whose own mouseUp selects it.
    background->setInterceptsMouseClicks (false, false);

    if (layer != nullptr && layer->hasOpacityControl())
    {
        // controlChanged looks for this very name; renaming the slider would stop the opacity from
        // being set.
        opacitySlider = new SxSliderBase ("layerOpacitySlider");
        // A whole drag sends one change, on release, instead of one for each step on the way.
        opacitySlider->setChangeNotificationOnlyOnRelease (true);
        opacitySlider->setLookAndFeel (corvane::getSharedSliderLookAndFeel());
        addAndMakeVisible (opacitySlider);
        opacitySlider->setBounds (192, 15, 33, 14);
        opacitySlider->setRange (0.0, 1.0, 0.01);
        opacitySlider->setScrollWheelEnabled (false);
        // Set silently and before the listener is added, so that showing the stored opacity does
        // not count as an edit.
        opacitySlider->setValue (layer->getOpacity(), juce::dontSendNotification);
        opacitySlider->addListener (this);
        opacitySlider->setPopupDisplayEnabled (false, false, nullptr);
        opacitySlider->setSliderStyle (juce::Slider::LinearBar);
        opacitySlider->setTextValueSuffix ("%");
        opacitySlider->setColour (juce::Slider::thumbColourId, juce::Colour (0xff414141));
        opacitySlider->setColour (juce::Slider::backgroundColourId, juce::Colour (0xff6d6d6d));
        opacitySlider->setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffffffff));
        opacitySlider->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff6d6d6d));
        opacitySlider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff000000));
        opacitySlider->setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0xff8ed2db));
        opacitySlider->setTooltip ("Change the layers opacity click then drag left or right or click in the box then type the number.");
    }

    if (pinned)
    {
        auto* lock = new SxImageComponent ({});
        const auto image = rowImage ("layer_lock", 24, 24);
        lock->setImage (image);
        // Shown at half its pixel size, so a picture of 24 by 24 pixels takes 12 by 12.
        lock->setBounds (190, 10, image.getWidth() / 2, image.getHeight() / 2);
        lock->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (lock);
    }

    // The name is matched in controlChanged here and in SubLayerItem.
    visibilityToggle = new SxImageButton ("layerVisibleCheckbox");
    addAndMakeVisible (visibilityToggle);
    setBoundsFromExpression (*visibilityToggle, "6, 11, left + 20, top + 20");
    visibilityToggle->addListener (this);

    // Hiding such a layer would not keep it from being rendered, so it gets no eye to click.
    if (layer != nullptr && layer->rendersWhenHidden())
        hideVisibilityToggle();

    placeWithTotalHeight();

    // The container starts at 40 and layoutSubRowsAnimated puts the first sub-row at 1 inside it,
    // together the 41 of rowHeight.
    subRowContainer = new SxComponent ("ItemLayerContainer");
    setBoundsFromExpression (*subRowContainer, "0, 40, left + parent.width, top + " + juce::String (subRowHeight * getSubLayerCount()));
    addAndMakeVisible (subRowContainer);

    if (layer != nullptr)
    {
        const auto subs = layer->getSubLayers();
        int y = 0;
        for (int i = (int) subs.size() - 1; i >= 0; --i)
        {
            // The cast gives null for a layer that is no SubLayer; the sub-row then works without
            // the subLayerChanged call.
            auto* sub = new SubLayerItem (subs[(size_t) i], dynamic_cast<SubLayer*> (subs[(size_t) i]));
            // The parent and the owner must be set before the sub-row's buildRow, whose update
            // picks the eye picture by the parent's visibility.
            sub->parentRow = this;
            sub->owner = owner;
            sub->setName ("SubLayer" + juce::String (i));
            setBoundsFromExpression (*sub, "0, " + juce::String (y) + ", left + parent.width, top + " + juce::String (subRowHeight));
            subRowContainer->addAndMakeVisible (sub);
            sub->buildRow();
            subRows.push_back (sub);
            y += subRowHeight;
        }
    }

    update();
    layoutSubRowsAnimated();
}

void LayerItem::hideVisibilityToggle()
{
    if (visibilityToggle != nullptr)
        visibilityToggle->setVisible (false);
}

// Keeps no state of its own: the pictures and the label follow the layer each time, so it can be
// called as often as needed.
void LayerItem::update()
{
    const bool visible = layer == nullptr || layer->isVisible();
    // The pressed image shows what a click makes of the layer.
    showEyeImages (visible ? "layer_show" : "layer_hide", visible ? "layer_hide" : "layer_show");

    const bool selected = layer != nullptr && layer->isSelected();
    if (background != nullptr)
        background->setImage (getBackgroundImage (selected));

    // The sub-rows' eyes are dimmed while this layer is hidden, so they have to follow its change.
    for (auto* sub : subRows)
        sub->update();

    // Editable on a single click only, and an edit that loses the focus is kept, not discarded.
    if (centreItem != nullptr && centreItem->label != nullptr)
        centreItem->label->setEditable (selected, false, false);
}

// Adds the sub-layer to the layer and a row for it; -1 appends. Returns null, with nothing
// changed, when either layer is missing.
LayerItem* LayerItem::addSubRow (Layer* subLayer, int index)
{
    if (layer == nullptr || subLayer == nullptr)
        return nullptr;

    if (index == -1)
        layer->addSubLayer (subLayer);
    else
        layer->insertSubLayer (index, subLayer);
    subLayer->setParent (layer);
    subLayer->setLayerCallback (layer->getLayerCallback());

    // The height comes from the layer's sub-layer count, so this has to follow the insertion
    // above.
    placeWithTotalHeight();

    auto* sub = new SubLayerItem (subLayer, dynamic_cast<SubLayer*> (subLayer));
    sub->parentRow = this;
    sub->owner = owner;
    sub->setName ("SubLayer" + juce::String ((int) subRows.size()));
    setBoundsFromExpression (*sub, "0, 0, left + parent.width, top + " + juce::String (subRowHeight));
    subRowContainer->addAndMakeVisible (sub);
    sub->buildRow();

    // The new row goes directly behind the one at index: with three rows, index 0 makes it the
    // second. -1 or an index past the end appends.
    if (index == -1 || index >= (int) subRows.size())
        subRows.push_back (sub);
    else
        subRows.insert (subRows.begin() + index + 1, sub);

    setBoundsFromExpression (*subRowContainer, "0, 40, left + parent.width, top + " + juce::String (subRowHeight * (int) subRows.size()));
    layoutSubRowsAnimated();
    // This row has grown, so the panel has to move the other rows to make room.
    if (owner != nullptr)
        owner->layoutRowsAnimated();
    return sub;
}

// Finds the slot whose centre lies nearest to the middle of the dragged sub-row. Slots are 26 high
// from 1 on, so their centres are 14, 40 and 66; a sub-row at y 30 has its middle at 43 and gets
// the slot at 40. Equal distances keep the upper slot.
int LayerItem::findSubDropIndex (LayerItem* subRow) const
{
    if (subRow == nullptr)
        return -1;

    float best = 10000.0f;
    auto it = std::find (subRows.begin(), subRows.end(), subRow);
    int result = it != subRows.end() ? (int) (it - subRows.begin()) : -1;
    int slotTop = 1;
    const float centre = (float) subRow->getY() + (float) subRow->getHeight() / 2.0f;
    for (int i = (int) subRows.size() - 1; i >= 0; --i)
    {
        const float slotCentre = (float) (slotTop + subRowHeight / 2);
        const float distance = std::abs (slotCentre - centre);
        if (distance < best)
        {
            best = distance;
            result = i;
        }
        slotTop += subRowHeight;
    }
    return result;
}

// newIndex is the place after the move, within the present number of sub-rows; an unknown row, an
// index out of range or the same place changes nothing.
void LayerItem::moveSubRow (int newIndex, LayerItem* subRow)
{
    auto it = std::find (subRows.begin(), subRows.end(), subRow);
    if (it == subRows.end() || layer == nullptr || newIndex < 0 || newIndex >= (int) subRows.size())
        return;

    const int oldIndex = (int) (it - subRows.begin());
    if (oldIndex == newIndex)
        return;

    layer->removeSubLayer (subRow->layer);
    subRows.erase (it);

    // The list is one shorter now. Of three sub-rows, moving one to index 2 leaves no entry there,
    // so its sub-layer is appended.
    if (newIndex < (int) subRows.size())
    {
        // Before the sub-layer now at that place.
        const auto subs = layer->getSubLayers();
        const auto at = std::find (subs.begin(), subs.end(), subRows[(size_t) newIndex]->layer);
        layer->insertSubLayer ((int) (at - subs.begin()) - 1, subRow->layer);
    }
    else
    {
        layer->addSubLayer (subRow->layer);
    }

    subRows.insert (subRows.begin() + newIndex, subRow);
    layoutSubRowsAnimated();
}

// The last entry of subRows goes on top. The timer's 175 ms let the 150 ms slide end before the
// fade-in starts.
void LayerItem::layoutSubRowsAnimated()
{
    int y = 1;
    for (auto it = subRows.rbegin(); it != subRows.rend(); ++it)
    {
        auto* sub = *it;
        animator.animateComponent (sub, { 0, y, sub->getWidth(), sub->getHeight() }, sub->getAlpha(), 150, false, 0.5, 0.5, 0);
        y += subRowHeight;
    }

    if (! subRows.empty())
        startTimer (subRowsFadeTimerId, 175);
}

void LayerItem::timerCallback (int timerId)
{
    // A MultiTimer keeps firing until stopped, so each timer is made to run once.
    stopTimer (timerId);

    if (timerId == subRowsFadeTimerId)
        for (auto* sub : subRows)
            animator.fadeIn (sub, 150);
}

// Ctrl or Command adds the row to the selection or takes it out. The list keeps its scroll
// position, since the clicked row is already in view.
void LayerItem::mouseUp (const juce::MouseEvent& event)
{
    if (! moved && owner != nullptr)
        owner->selectRow (this, event.mods.isCtrlDown() || event.mods.isCommandDown(), true);
}

void LayerItem::nameChanged (juce::String newName)
{
    // Free text, stored as the layer's name only.
    if (layer != nullptr)
        layer->setLayerName (newName);
}

void LayerItem::controlChanged (juce::Component* source)
{
    if (source == nullptr || layer == nullptr)
        return;

    const auto name = source->getName();

    if (name == "layerVisibleCheckbox")
    {
        layer->setVisible (! layer->isVisible());
        // The layers above are invalidated before anyone is notified, so whoever reacts finds them
        // already marked.
        if (auto* manager = layer->getManager())
            manager->invalidateAbove (layer, false);
        if (owner != nullptr && owner->layerManager != nullptr)
            owner->layerManager->notifyChanged (nullptr);
        update();
        tellSettingsChanged (owner);
        return;
    }

    // Set before the layer's own controlChanged runs, so that the layer already sees the new
    // opacity there.
    if (name == "layerOpacitySlider" && opacitySlider != nullptr)
        layer->setOpacity ((float) opacitySlider->getValue());

    layer->controlChanged (source);
}

//==============================================================================
SubLayerItem::SubLayerItem (Layer* layerToShow, SubLayer* subLayerToShow)
    : LayerItem (layerToShow), subLayer (subLayerToShow)
{
}

// A sub-row has neither slider nor lock nor sub-rows of its own, so those members stay empty.
void SubLayerItem::buildRow()
{
    background = new SxImageComponent ({});
    setBoundsFromExpression (*background, "0, 0, left + parent.width, top + " + juce::String (subRowHeight));
    background->setImagePlacement (juce::RectanglePlacement::stretchToFit);
    background->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (background);

    centreItem = new SubLayerCenterItem (layer != nullptr ? layer->getLayerName() : juce::String(), this);
    centreItem->buildContents();
    centreItem->setSize (100, 20);
    addAndMakeVisible (centreItem);
    centreItem->setCentrePosition (130, 14);
    centreItem->row = this;

    visibilityToggle = new SxImageButton ("layerVisibleCheckbox");
    addAndMakeVisible (visibilityToggle);
    setBoundsFromExpression (*visibilityToggle, "43, 3, left + 20, top + 20");
    visibilityToggle->setTooltip ("Click to hide or show the chosen layer");
    visibilityToggle->addListener (this);

    update();
}

// Under a hidden parent a visible sub-layer shows the dimmed eye, since it is switched on but
// cannot be seen; a hidden one looks the same either way.
void SubLayerItem::update()
{
    const bool parentVisible = parentRow == nullptr || parentRow->layer == nullptr || parentRow->layer->isVisible();
    const bool visible = layer == nullptr || layer->isVisible();

    if (parentVisible)
        showEyeImages (visible ? "layer_show" : "layer_hide", visible ? "layer_hide" : "layer_show");
    else
        showEyeImages (visible ? "layer_dim" : "layer_hide", visible ? "layer_hide" : "layer_dim");

    if (background != nullptr)
        background->setImage (rowImage (layer != nullptr && layer->isSelected() ? "sublayer_fx_selected" : "sublayer_fx_inactive", 480, 52));
}

// The eye of a sub-row leaves the consequences to subLayerChanged and does not touch the manager
// or the panel; other controls take the common path.
void SubLayerItem::controlChanged (juce::Component* source)
{
    if (source != nullptr && source->getName() == "layerVisibleCheckbox" && layer != nullptr)
    {
        layer->setVisible (! layer->isVisible());
        if (subLayer != nullptr)
            subLayer->subLayerChanged();
        update();
        return;
    }

    LayerItem::controlChanged (source);
}

// Selects on the press already, while a full row waits for the release. Modifier keys are not
// looked at, so a sub-row replaces the selection.
void SubLayerItem::mouseDown (const juce::MouseEvent&)
{
    if (! moved && owner != nullptr)
        owner->selectRow (this, false, false);
}

void SubLayerItem::mouseUp (const juce::MouseEvent&)
{
    if (! moved && owner != nullptr)
        owner->selectRow (this, false, false);
}
