#pragma once

#include "widgets/SxCallbacks.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The toolkit's image views and buttons. Interface images are drawn at half
// their pixel size.

class SxImageComponent : public juce::ImageComponent,
                         public SxUpdateComponent
{
public:
    explicit SxImageComponent (const juce::String& name);

    // Shows the interface image of that name; an unknown name leaves the image.
    // Only names of the compiled-in catalogue are looked up, never files.
    void setImagePath (const juce::String& path);

    juce::String imagePath;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxImageComponent)
};

class SxImageButton : public juce::ImageButton,
                      public SxUpdateComponent
{
public:
    explicit SxImageButton (const juce::String& name);

    // Catalogue names of the normal and the over/down picture; the images change
    // once both are set and both are found.
    void setNormalImagePath (const juce::String& path);
    void setDownImagePath (const juce::String& path);

    juce::String normalImagePath;
    juce::String downImagePath;

private:
    void reloadImages();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxImageButton)
};

// A framework image button that deletes its children (its caption, or the
// number on a thumbnail) with itself.
class SxCaptionedImageButton : public juce::ImageButton
{
public:
    explicit SxCaptionedImageButton (const juce::String& name) : juce::ImageButton (name) {}
    ~SxCaptionedImageButton() override { deleteAllChildren(); }
};

// A tool button of the main window's bars: an icon whose round background shows
// only under the mouse or while pressed. With notifyPressAndRelease it also tells
// the main component about presses and releases (the unedited-picture button).
class SxMainMenuButton : public SxImageButton
{
public:
    SxMainMenuButton (const juce::String& name, const juce::Image& icon, const juce::String& tooltip);
    ~SxMainMenuButton() override;

    void setHighlighted (bool shouldBeHighlighted);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void enablementChanged() override;

    bool notifyPressAndRelease = false;
    bool highlighted = false;
    bool pressed = false;

    // A disabled button's icon is dimmed to this, as the framework dims the pictures
    // of its own disabled image buttons (the background never shows then).
    static constexpr float disabledIconAlpha = 0.35f;

private:
    void setBackgroundImages (float opacity);

    juce::Component* iconView = nullptr;
    void notifyMainComponent();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxMainMenuButton)
};

// A flat rounded text button in four colours (bytes alpha, red, green, blue).
class SxRoundRectangleButton : public juce::Button,
                               public SxUpdateComponent
{
public:
    SxRoundRectangleButton (const juce::String& name, const juce::String& caption, const juce::String& tooltip, int cornerSize, juce::uint32 borderColour, juce::uint32 borderColourDown, juce::uint32 fillColour, juce::uint32 fillColourDown);
    ~SxRoundRectangleButton() override;

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    juce::Label* label = nullptr;
    juce::String caption;
    int cornerSize;
    juce::uint32 borderColour, borderColourDown, fillColour, fillColourDown;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxRoundRectangleButton)
};

// A text button drawn from three cyan slices; with activeLook the active slices
// show while it is enabled.
class SxThreeImageButton : public juce::Button,
                           public SxUpdateComponent
{
public:
    SxThreeImageButton (const juce::String& name, const juce::String& caption, bool activeLook);
    ~SxThreeImageButton() override;

    virtual juce::Label* getLabel() { return label; }

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    juce::Image leftImage, centreImage, rightImage;
    juce::Image leftActiveImage, centreActiveImage, rightActiveImage;
    bool activeLook;
    juce::String caption;
    juce::Label* label = nullptr;

protected:
    void enablementChanged() override;

private:
    void loadImages();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxThreeImageButton)
};

namespace corvane
{
// The caption label of the toolkit's text buttons: 12 px near-white, centred
// text, filling the button, never taking clicks.
juce::Label* addButtonCaption (juce::Button& button, const juce::String& labelName, const juce::String& text);

// The same style on a 190 x 23 label centred on a point of the button given as
// fractions of its size (the dialogs' image buttons). It stays centred when the
// button is sized later.
juce::Label* addCentredButtonCaption (juce::Button& button, const juce::String& labelName, const juce::String& text, float relativeCentreY);

// The framework image button settings every dialog button uses: pictures
// rescaled with the button, proportions kept, transparent overlays.
void setDialogButtonImages (juce::ImageButton& button, const juce::Image& normal, const juce::Image& down);

} // namespace corvane
