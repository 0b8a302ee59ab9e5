#pragma once

#include "widgets/SxComponent.h"
#include "widgets/SxImageComponents.h"

#include <memory>

// Held down, it asks the main component to show the unedited picture; the
// owner names it "originalButton".
class SxOriginalButton : public juce::ImageButton,
                         public SxUpdateComponent
{
public:
    explicit SxOriginalButton (const juce::String& name);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override {}

    bool pressed = false;

private:
    void notifyMainComponent();
};

// A three-slice text button with an arrow at its right end.
class SxRightArrowThreeImageButton : public SxThreeImageButton
{
public:
    SxRightArrowThreeImageButton (const juce::String& name, const juce::String& caption);

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    juce::Image arrowImage, arrowDownImage;
};

// A colour swatch; pressed and hovered it shows a shifted colour, and with the
// frame flag it is outlined.
class SxColorButton : public juce::Button,
                      public SxUpdateComponent
{
public:
    SxColorButton (const juce::String& name, juce::Colour fillColour, juce::Colour frameColour, bool framed);

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    // The fill shown pressed (or hovered): channels above the drop are lowered by
    // it, then channels below 90 are raised by 90; a clear fill shows alpha 40.
    static juce::Colour shiftedFill (juce::Colour fill, int drop);

    juce::Colour fillColour, frameColour;
    bool framed;
};

// The chip that stands for no colour: a checker board.
class SxTransparencyColorButton : public juce::Button,
                                  public SxUpdateComponent
{
public:
    explicit SxTransparencyColorButton (const juce::String& name);

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
};

// A menu button with a small number badge in its lower right corner.
class SxNotifyButton : public SxMainMenuButton
{
public:
    SxNotifyButton (const juce::String& name, const juce::Image& image, const juce::String& tooltip);
    ~SxNotifyButton() override;

    // Shows 1 to 9 (larger counts show 9); 0 or less hides the badge.
    virtual void setNumber (int count);

    int count = 0;
    SxImageComponent* badge = nullptr;
    juce::Label* numberLabel = nullptr;
};

// A centred row of page dots, the selected one active.
class SxCircleTabsComponent : public SxComponent
{
public:
    explicit SxCircleTabsComponent (int numberOfDots);
    ~SxCircleTabsComponent() override;

    // An index outside the dots selects nothing.
    virtual void selectTab (int index);
    // Lays the dots out with the first active; nothing while the width is 0.
    virtual void build();
    virtual void setNumberOfTabs (int count);

    int numberOfDots;
    SxComponent* holder = nullptr;
    juce::Array<SxImageComponent*> dots;

private:
    // Every holder built since the last setNumberOfTabs: a second build leaves
    // the earlier dots in place.
    juce::Array<SxComponent*> holders;
};

// A strip of picture tiles with captions, optionally centred. The owner listens
// to the tiles itself.
class SxTiledButtons : public SxComponent,
                       public juce::Button::Listener
{
public:
    explicit SxTiledButtons (bool centred);
    ~SxTiledButtons() override;

    void addImage (const juce::Image& image);
    void addButton (const juce::Image& normal, const juce::Image& over, const juce::Image& down, const juce::String& caption);
    // Places the tiles side by side; does nothing before the first tile.
    void layoutTiles();

    void buttonClicked (juce::Button*) override;

    bool centred;
    juce::OwnedArray<SxImageButton> tiles;
    juce::OwnedArray<SxImageComponent> extraImages;
    juce::StringArray captions;
    juce::OwnedArray<juce::Label> tileLabels;
    std::unique_ptr<juce::Component> holder;
};
