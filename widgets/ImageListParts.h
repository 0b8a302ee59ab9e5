#pragma once

#include "widgets/SxColorComponent.h"
#include "widgets/SxPainters.h"

#include <memory>

class GenericImageList;
class SxCallOutBox;
class SxCheckbox;
class ImageListButtonHoverOverComponent;

// A three-slice image strip: the caps at half their pixel width at both ends,
// the centre stretched between them, all at full height.
class HorizontalTileComponent : public juce::Component
{
public:
    HorizontalTileComponent (const juce::Image& leftCap, const juce::Image& centre, const juce::Image& rightCap);
    void paint (juce::Graphics&) override;

    juce::Image leftCap, centre, rightCap;
};

// A plain container that deletes its children.
class SxDeleteChildrenComponent : public juce::Component
{
public:
    explicit SxDeleteChildrenComponent (const juce::String& name) : juce::Component (name) {}
    ~SxDeleteChildrenComponent() override { deleteAllChildren(); }
};

// The sliding panel of an image list; a click released outside it closes the list.
class ImageListModalContainer : public juce::Component,
                                public corvane::ModalReleaseHook
{
public:
    explicit ImageListModalContainer (const juce::String& name) : juce::Component (name) {}
    ~ImageListModalContainer() override { deleteAllChildren(); }

    void inputAttemptWhenModal() override;
    void mouseUpAttemptWhenModal() override;

    GenericImageList* imageList = nullptr;
};

// A thumbnail button that shows an enlarged preview in a call-out while the mouse
// rests on it (at most ten seconds). One preview exists in the whole process.
class ImageListButton : public juce::ImageButton,
                        public juce::MultiTimer
{
public:
    explicit ImageListButton (const juce::String& name);
    ~ImageListButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback (int timerID) override;

    // Hides and deletes the open preview box, then this button's card.
    void closePreview();

    static SxCallOutBox* getOpenHoverBox();
    // The slot is shared by every kind of thumbnail button: a new call-out replaces
    // (closes and deletes) the open one.
    static void setOpenHoverBox (SxCallOutBox* box);
    static void closeOpenHoverBox();

    std::unique_ptr<ImageListButtonHoverOverComponent> hoverComponent;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageListButton)
};

// The 300 x 300 card of a hover preview: the button's picture on dark grey.
class ImageListButtonHoverOverComponent : public SxColorComponent
{
public:
    ImageListButtonHoverOverComponent (const juce::String& name, ImageListButton* button);
    ~ImageListButtonHoverOverComponent() override;

    ImageListButton* button;
};

namespace corvane
{
// The framed pop-up of the thumbnail choosers and of the slide layout: title bar,
// body and bottom bar of panel strips reaching overhang px beyond the container's
// right edge, the insets over the body, and the title.
struct PopupFrameStyle
{
    int overhang = 0;
    // "centerInsetImgComp" over the body.
    bool centreInset = true;
    // A flat (32, 32, 32) fill at this expression, when there is one.
    juce::String centreFill;
    // Top and centre inset, and bottom inset, drawn as opaque.
    bool opaqueInsets = false;
    bool opaqueBottomInset = false;
    juce::String titleBounds { "0, 3, left + parent.width, top + 23" };
};

// Adds the frame's children to the container; returns the title label.
juce::Label* buildPopupFrame (juce::Component& container, const PopupFrameStyle& style, const juce::String& title);

// The pop-up's "ImageListCancel" button captioned "Close", told to the listener.
juce::ImageButton* makePopupCloseButton (juce::Button::Listener* listener, const juce::Image& normal, const juce::Image& down, bool resizeToImage, float hitTestAlpha);

// The pop-up's "shouldCloseImageListCheckbox" box, "Check to Auto-Close",
// 160 x 14, showing the setting; it reports to the receiver.
SxCheckbox* makeAutoCloseCheckbox (SxControlChangedCallback* receiver);

// The "shouldCloseImageList" setting (true when absent or without settings),
// and storing it, saved at once.
bool readShouldCloseImageList();
void writeShouldCloseImageList (bool shouldClose);

} // namespace corvane
