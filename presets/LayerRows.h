#pragma once

#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxCallbacks.h"
#include "widgets/SxComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class Layer;
class LayerController;
class LayerItem;
class SxImageButton;
class SxImageComponent;
class SxLabel;
class SxSliderBase;

// What a layer kind that lives under another layer does when its own settings or
// visibility change. No kind of it exists in this product.
class SubLayer
{
public:
    virtual ~SubLayer() = default;
    virtual void subLayerChanged() = 0;
};

class LayerCenterItemCallback
{
public:
    virtual ~LayerCenterItemCallback() = default;
    virtual void nameChanged (juce::String /*newName*/) {}
};

// The name plate of a layer row; its label edits on a single click while the row's
// layer is selected.
class LayerCenterItem : public SxComponent,
                        public juce::Button::Listener,
                        public juce::Label::Listener
{
public:
    LayerCenterItem (const juce::String& nameText, LayerCenterItemCallback* callbackToUse);
    ~LayerCenterItem() override;

    virtual void buttonHook() {}
    virtual void buildContents();

    void buttonClicked (juce::Button*) override { buttonHook(); }
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override;
    void labelTextChanged (juce::Label*) override;

    SxLabel* label = nullptr;
    LayerCenterItemCallback* callback;
    juce::String text;
    LayerItem* row = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerCenterItem)
};

class SubLayerCenterItem : public LayerCenterItem
{
public:
    using LayerCenterItem::LayerCenterItem;

    void buildContents() override;
    void mouseUp (const juce::MouseEvent&) override;
};

// One row of the layers panel: background plate, editable name, eye button,
// opacity slider (for layers that have one), a lock for a pinned layer and the
// sub-rows of the layer's sub-layers underneath.
class LayerItem : public SxComponent,
                  public juce::Button::Listener,
                  public SxControlChangedCallback,
                  public juce::MultiTimer,
                  public LayerCenterItemCallback,
                  public juce::Slider::Listener,
                  public juce::ComboBox::Listener
{
public:
    explicit LayerItem (Layer* layerToShow);
    ~LayerItem() override;

    static constexpr int rowHeight = 41;
    static constexpr int subRowHeight = 26;
    static constexpr int subRowsFadeTimerId = 150;

    virtual int getRowHeight() const { return rowHeight; }
    virtual int getTotalHeight() const;
    virtual bool hasSelectedSubRow() const;
    virtual void buildRow();
    virtual juce::Image getBackgroundImage (bool selected) const;
    virtual int getSubLayerCount() const;
    virtual LayerItem* addSubRow (Layer* subLayer, int index);
    virtual void moveSubRow (int newIndex, LayerItem* subRow);
    virtual void layoutSubRowsAnimated();
    virtual int findSubDropIndex (LayerItem* subRow) const;
    virtual void hideVisibilityToggle();

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override;
    void update() override;
    void controlChanged (juce::Component* source) override;
    void timerCallback (int timerId) override;
    void nameChanged (juce::String newName) override;
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void sliderValueChanged (juce::Slider* slider) override { controlChanged (slider); }
    void comboBoxChanged (juce::ComboBox* box) override { controlChanged (box); }

    // The row placed again at its place with its total height.
    void placeWithTotalHeight();

    Layer* layer;
    LayerController* owner = nullptr;
    EaseComponentAnimator animator;
    bool moved = false;
    const bool pinned;
    LayerCenterItem* centreItem = nullptr;
    SxSliderBase* opacitySlider = nullptr;
    std::vector<LayerItem*> subRows;
    SxImageComponent* background = nullptr;
    SxImageButton* visibilityToggle = nullptr;
    SxComponent* subRowContainer = nullptr;
    // Set on sub-rows only.
    LayerItem* parentRow = nullptr;

protected:
    void showEyeImages (const juce::String& normal, const juce::String& pressed);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerItem)
};

// The row of a sub-layer, under its parent's row.
class SubLayerItem : public LayerItem
{
public:
    SubLayerItem (Layer* layerToShow, SubLayer* subLayerToShow);

    void buildRow() override;
    void update() override;
    void controlChanged (juce::Component* source) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    SubLayer* subLayer;
};
