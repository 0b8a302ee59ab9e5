#pragma once

#include "framework_changes/ModalReleaseHook.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxImageComponents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PresetImageList;
class PresetImageListButton;
class SxImageRgbaBytes;
class SxScroller;

namespace corvane
{
// The order of preset and thumbnail file names: lower-cased, byte by byte, with runs
// of digits compared as numbers of any length ("B W 2" before "B W 10"). Negative,
// zero or positive like strcmp.
int compareFileNamesNaturally (const juce::String& first, const juce::String& second);

// Favourite names from their stored text: every name is followed by ";".
std::vector<juce::String> parseFavouriteNames (const juce::String& stored);
} // namespace corvane

// An image button whose picture covers its whole area (the overflow is cut off by
// the button's bounds). The framework keeps an image button's opacities to itself,
// so this one keeps copies of what it was given.
class SxScaleToFillImageButton : public SxImageButton,
                                 public juce::FileDragAndDropTarget
{
public:
    // Takes the first file dropped on a button that accepts drops.
    class FileDropReceiver
    {
    public:
        virtual ~FileDropReceiver() = default;
        virtual void fileDropped (const juce::File& file) = 0;
    };

    SxScaleToFillImageButton (const juce::String& name, FileDropReceiver* receiver, bool acceptsDrops);

    // The framework's setImages, remembered for painting.
    void setFillImages (bool resizeToImage, bool rescale, bool keepProportions, const juce::Image& normal, float normalOpacity, const juce::Image& over, float overOpacity, const juce::Image& down, float downOpacity);

    // Where the picture was last drawn, in the button's coordinates.
    juce::Rectangle<int> getImageArea() const noexcept { return imageArea; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    bool acceptsDrops;
    FileDropReceiver* dropReceiver;
    juce::Image normalImage, overImage, downImage;
    float normalOpacity = 1.0f, overOpacity = 1.0f, downOpacity = 1.0f;
    bool rescales = true, keepsProportions = true;
    juce::Rectangle<int> imageArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxScaleToFillImageButton)
};

// The 300 x 300 card of a hovered preset: its picture over its name.
class PresetImageButtonHoverOverComponent : public SxColorComponent
{
public:
    PresetImageButtonHoverOverComponent (const juce::String& name, PresetImageListButton* button);
    ~PresetImageButtonHoverOverComponent() override;

    // Shows the button's picture again (it was rendered anew while the card was open).
    void showButtonImage();

    PresetImageListButton* button;

private:
    SxImageComponent* picture = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetImageButtonHoverOverComponent)
};

// One preset of the strip. While the mouse rests on it a call-out shows its card
// (at most ten seconds, one call-out in the whole process).
class PresetImageListButton : public SxScaleToFillImageButton,
                              public juce::MultiTimer
{
public:
    explicit PresetImageListButton (const juce::String& name);
    ~PresetImageListButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void timerCallback (int timerId) override;

    PresetImageList* ownerStrip = nullptr;
    // A sibling in the strip; its text is the card's caption.
    juce::Label* nameLabel = nullptr;
    std::unique_ptr<PresetImageButtonHoverOverComponent> hoverCard;
    juce::File presetFile;

    static constexpr int hoverTimerId = 1;

private:
    void closeHoverCard();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetImageListButton)
};

// A preview rendered on the current picture, for the preset file it was made for.
class PresetRenderedCacheImage
{
public:
    PresetRenderedCacheImage (const juce::Image& preview, const juce::File& preset) : image (preview), file (preset) {}
    virtual ~PresetRenderedCacheImage() = default;

    juce::Image image;
    juce::File file;
};

// Told of the strip's clicks.
class PresetImageListCallback
{
public:
    // False when the choice was dropped (a render runs): the highlight stays where it was.
    virtual bool presetChosen (const juce::File&) { return false; }
    virtual void presetDeleted (const juce::File&) {}
    // Whether a picture is open: deleting, favourites and edit mode need one.
    virtual bool isPictureLoaded() { return false; }

protected:
    ~PresetImageListCallback() = default;
};

// The scrolling strip of the current effect's presets with their names, favourites
// first. A long press or the panel's remove button switches it into an edit mode
// with delete buttons and favourite stars, in which it is the modal component.
// Previews rendered on the current picture replace the stored thumbnails as they
// arrive; they are kept by full path until the picture changes.
class PresetImageList : public juce::Component,
                        public juce::Button::Listener,
                        public juce::MultiTimer,
                        public corvane::ModalReleaseHook
{
public:
    PresetImageList (const juce::String& name, bool gridMode);
    ~PresetImageList() override;

    // The folders below which the strip's name is the effect's folder; set by the panel.
    void setPresetRoots (const juce::File& effectPresetsRoot, const juce::File& layerPresetsRoot, bool multiLayer);

    virtual juce::Array<juce::File> findEffectPresetFiles (const juce::String& subFolder);
    virtual juce::Array<juce::File> findEffectThumbnails (const juce::String& subFolder);
    virtual juce::Array<juce::File> findLayerPresetFiles (const juce::String& subFolder);
    virtual juce::Array<juce::File> findLayerThumbnails (const juce::String& subFolder);
    // The sorted preset files of the current folder, read from disk.
    virtual juce::Array<juce::File> collectPresetFiles();
    // Keeps a framework copy of the preview and shows it on the buttons of that preset.
    virtual void addRenderedPreview (juce::File preset, SxImageRgbaBytes* preview);
    // Toggles edit mode.
    virtual void showEditDecorations();
    virtual void rebuildList();
    virtual void decorateButton (int index, int x, int y);
    virtual juce::String getEffectPresetFolder (const juce::String& subFolder);
    virtual juce::String getLayerPresetFolder (const juce::String& subFolder);

    void clearRenderedPreviews();
    // A preset written again: its preview no longer shows what it holds.
    void removeRenderedPreview (const juce::File& preset);
    // The full paths of the previews kept, for the thumbnail thread's snapshot.
    juce::StringArray getRenderedPreviewPaths() const;
    bool isInEditMode() const noexcept { return editMode; }
    bool isHighlightShown() const;
    void hideHighlight();
    void saveFavourites();
    bool isLayerPreset (const juce::File& file) const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override {}
    void inputAttemptWhenModal() override;
    void mouseUpAttemptWhenModal() override;
    void buttonClicked (juce::Button*) override;
    void timerCallback (int timerId) override;

    // Read by the buttons.
    bool suppressClick = false;
    bool showsHoverLabels = true;
    // Set by the panel's remove button before it toggles edit mode: no stars then.
    bool editFromRemoveButton = false;

    PresetImageListCallback* callback = nullptr;

    const std::vector<PresetImageListButton*>& getButtons() const noexcept { return buttons; }
    const juce::Array<juce::ImageButton*>& getDeleteButtons() const noexcept { return deleteButtons; }
    const juce::Array<juce::ImageButton*>& getFavouriteStars() const noexcept { return favouriteStars; }
    const std::vector<juce::String>& getFavouriteNames() const noexcept { return favouriteNames; }
    const juce::Array<juce::File>& getPresetFiles() const noexcept { return presetFiles; }
    juce::Component* getInsideComponent() const noexcept { return insideComponent.getComponent(); }
    SxScroller* getScroller() const noexcept { return scroller; }
    juce::Component* getHighlight() const noexcept { return highlight.getComponent(); }
    float getButtonSize() const noexcept { return buttonSize; }

    enum TimerIds
    {
        longPressTimerId = 100,
        reorderTimerId = 200,
    };

    static constexpr int nameLabelRows = 24;
    static constexpr int longPressMilliseconds = 1000;

private:
    bool isPictureLoaded() const;
    bool isFavourite (const juce::String& name) const;
    juce::Image findPicture (const juce::File& preset) const;
    void setStarImage (juce::ImageButton& star, bool favourite);
    void deletePreset (int index);
    void toggleFavourite (int index);
    void choosePreset (PresetImageListButton& button);
    void clearChildren();

    bool longPressPending = false;
    // Recreated by every rebuild; a child, with the inside component as its content.
    SxScroller* scroller = nullptr;
    juce::ComponentAnimator animator;
    juce::Component::SafePointer<juce::Component> highlight;
    juce::Component::SafePointer<juce::Component> insideComponent;
    bool rebuildInEditMode = false;
    bool gridMode;
    bool addHighlightBorder = true;
    int gridColumns = 1;
    bool favouritesChanged = false;
    bool favouriteJustToggled = false;
    bool editMode = false;

    std::vector<PresetImageListButton*> buttons;
    std::vector<std::unique_ptr<PresetRenderedCacheImage>> renderedPreviews;
    juce::Array<juce::ImageButton*> deleteButtons;
    juce::Array<juce::ImageButton*> favouriteStars;
    juce::Array<juce::Component*> layerBadges;
    std::vector<juce::String> favouriteNames;
    juce::Array<juce::File> presetFiles, thumbnailFiles, layerPresetFiles, layerThumbnailFiles;
    float buttonSize = 100.0f;
    int nameLabelHeight = 10;

    juce::File effectPresetsRoot, layerPresetsRoot;
    bool multiLayer = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetImageList)
};
