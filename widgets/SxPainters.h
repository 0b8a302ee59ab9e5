#pragma once

#include "widgets/SxComponent.h"

#include <utility>
#include <vector>

class SxImageButton;

// Fills itself with one colour (transparent black until the owner sets one).
class ColorComponent : public SxComponent
{
public:
    ColorComponent() : SxComponent ({}) {}
    void paint (juce::Graphics&) override;

    juce::Colour colour { 0x00000000 };
};

// A white outer and a turquoise inner one-pixel frame laid over a list item.
class WhiteTurquoiseBorderComponent : public SxComponent
{
public:
    explicit WhiteTurquoiseBorderComponent (const juce::String& name = {}) : SxComponent (name) {}
    void paint (juce::Graphics&) override;
};

// The same frame with two-pixel lines.
class WhiteTurquoiseThickBorderComponent : public SxComponent
{
public:
    WhiteTurquoiseThickBorderComponent() : SxComponent ({}) {}
    void paint (juce::Graphics&) override;
};

// A category variant of the image list: the listener operations are left to a
// subclass, which must supply them all.
class CategoryImageList : public SxComponent,
                          public juce::Button::Listener,
                          public juce::MultiTimer,
                          public juce::ChangeListener,
                          public juce::AsyncUpdater,
                          public SxControlChangedCallback,
                          public juce::KeyListener
{
public:
    CategoryImageList() : SxComponent ("CategoryImageList") {}
};

class CategoryImageListSlideComponent : public SxComponent,
                                        public juce::Button::Listener,
                                        public juce::MultiTimer,
                                        public juce::ChangeListener,
                                        public juce::AsyncUpdater,
                                        public SxControlChangedCallback,
                                        public juce::KeyListener
{
public:
    CategoryImageListSlideComponent() : SxComponent ("CategoryImageListSlideComponent") {}
};

// A button showing the first picture of a content-pack category, with a shadow
// and a border laid over it.
class CategoryImageListButton : public SxComponent,
                                public juce::Button::Listener
{
public:
    // Pairs of texts; the second text of the first pair names the category.
    using Items = std::vector<std::pair<juce::String, juce::String>>;

    CategoryImageListButton() : SxComponent ({}) {}

    virtual void setItems (Items items);
    virtual void build (const Items& items);
    virtual void setButtonImage (const juce::Image& image);
    virtual void createButton();
    virtual void addShadowOverlay();
    virtual void addBorderOverlay();
    virtual void loadItemImage (Items items);

    void buttonClicked (juce::Button*) override {}

    SxImageButton* button = nullptr;
};
