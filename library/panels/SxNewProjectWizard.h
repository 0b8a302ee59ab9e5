#pragma once

#include "SxCustomImageComponent.h"
#include "SxSimpleComponents.h"
#include "SxWizardPageControls.h"
#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxCallbacks.h"
#include "widgets/SxComponent.h"

#include <memory>
#include <vector>

class GenericImageList;
class SxColorPickerStandAlone;
class SxImageComponent;
class SxLabelSegmentController;
class SxNewProjectImageSizeButton;
class SxNewProjectTextBoxItem;
class SxNewProjectWizard;
class SxRoundedComponent;
class SxThreeImageButton;

// What the new-project wizard hands its owner.
struct SxNewProjectSettings
{
    int width = 0, height = 0;
    // 0 "Image", 1 "Color", 2 "Paper".
    int backgroundMode = 1;
    // Bytes alpha, red, green, blue.
    juce::uint8 colour[4] = { 255, 255, 255, 255 };
    juce::String textureName;
    juce::String imagePath;
};

class SxNewProjectWizardOwner
{
public:
    virtual ~SxNewProjectWizardOwner() = default;
    // The wizard has built its children.
    virtual void newProjectWizardBuilt (SxNewProjectWizard*) {}
    virtual void newProjectChosen (std::unique_ptr<SxNewProjectSettings> /*settings*/) {}
    virtual void newProjectWizardClosed (SxNewProjectWizard*) {}
    virtual void openProjectChosen (SxNewProjectWizard*) {}
};

// The start panel of a product that makes pictures from scratch: a project size
// (square, tall, wide or custom), a background (a picture of the user's own, a
// colour or a paper texture of the pack "ScrapbookPapers"), tip pictures with
// captions, and "New Project", "Open Project" and "More Info...". The choices are
// kept in the main settings file. "New Project", a dropped or chosen picture and a
// click on the document view close it; it then deletes itself from the message loop.
class SxNewProjectWizard : public SxComponent,
                           public juce::Button::Listener,
                           public SxControlChangedCallback,
                           public GenericImageListCallback,
                           public SxCustomImageComponentCallback,
                           public juce::FileDragAndDropTarget,
                           public juce::MultiTimer,
                           public SxPaintComponentCallback
{
public:
    // Builds nothing: the creator sizes the wizard and calls buildWizard.
    SxNewProjectWizard (SxNewProjectWizardOwner* owner, std::vector<juce::Image> tipPictures, const juce::String& url, juce::StringArray tipCaptions);
    ~SxNewProjectWizard() override;

    virtual void resetState();
    virtual bool isBuilt() const { return container != nullptr; }
    virtual void buildWizard();
    virtual void closeWizard();

    void controlChanged (juce::Component* source) override;
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void imageChosen (GenericImageList* list, int index) override;
    void customImageChosen (juce::File file, SxImageRgbaBytes* picture) override;
    void customImageCancelled() override;
    void customImageRemoved() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void timerCallback (int timerId) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override {}
    void paintComponent (SxPaintComponent* component, juce::Graphics& g) override;

    // Moves the editing from the focused size box to the other one.
    void switchSizeEditor();

    bool isClosing() const noexcept { return closing; }

    // The width and height of a size mode other than Custom.
    static juce::Point<int> presetSize (int sizeMode);
    // 'D', 'O', 'N', 'E'.
    static constexpr int doneTimerId = 1146048069;

    SxNewProjectWizardOwner* owner;
    EaseComponentAnimator animator;
    int currentTip = 0;
    std::vector<juce::Image> tipPictures;
    juce::String url;
    int backgroundMode = 1;
    int sizeMode = 2;
    juce::uint8 colour[4] = { 255, 255, 255, 255 };
    juce::String textureName;
    juce::String imagePath;
    int width = 4000, height = 2500;
    // Set when a preset size is chosen; the size boxes read and clear it.
    bool presetSizeChosen = false;

    SxPaintComponent* separator = nullptr;
    SxRoundedComponent* container = nullptr;
    SxLabelSegmentController* backgroundSegmentControl = nullptr;
    SxCustomImageComponent* customImage = nullptr;
    SxColorPickerStandAlone* colorPicker = nullptr;
    GenericImageList* imageList = nullptr;
    juce::Label* tipCaptionLabel = nullptr;
    juce::StringArray tipCaptions;
    SxWizardPageControls pageControls;
    SxPaintComponent* tipPictureArea = nullptr;
    SxComponent* sizeBoxContainer = nullptr;
    SxComponent* startRow = nullptr;
    SxNewProjectImageSizeButton* squareButton = nullptr;
    SxNewProjectImageSizeButton* tallButton = nullptr;
    SxNewProjectImageSizeButton* wideButton = nullptr;
    SxNewProjectImageSizeButton* customButton = nullptr;
    juce::Label* imageSizeLabel = nullptr;
    juce::Label* widthLabel = nullptr;
    juce::Label* heightLabel = nullptr;
    SxNewProjectTextBoxItem* widthBox = nullptr;
    SxNewProjectTextBoxItem* heightBox = nullptr;
    SxThreeImageButton* doneButton = nullptr;

    static constexpr const char* backgroundModeKey = "newProjectWizardBackgroundMode";
    static constexpr const char* sizeModeKey = "newProjectWizardCurrentSelectedSizeMode";
    static constexpr const char* customWidthKey = "newProjectWizardCustomWidth";
    static constexpr const char* customHeightKey = "newProjectWizardCustomHeight";
    static constexpr const char* textureKey = "newProjectWizardTextureImage";

private:
    void chooseSize (SxNewProjectImageSizeButton* button, int mode);
    void moveStartRow (int y);
    void showSizesInBoxes();
    void commonTail();
    void storeColourAndTexture();
    void selectColourBackground();
    void clearChildPointers();

    juce::Component::SafePointer<juce::Component> documentView;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxNewProjectWizard)
};
