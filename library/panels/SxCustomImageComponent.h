#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "widgets/SxCallbacks.h"
#include "widgets/SxComponent.h"

#include <memory>
#include <vector>

class SxImageButton;

// Hears of the pictures a custom image row is given.
class SxCustomImageComponentCallback
{
public:
    virtual ~SxCustomImageComponentCallback() = default;

    // False: the listener is told only the file (with a null picture).
    virtual bool wantsCustomImage() { return true; }
    // The picture belongs to the row and goes right after the call: copy it to keep
    // it. An empty file and a null picture when the picture was cleared.
    virtual void customImageChosen (juce::File /*file*/, SxImageRgbaBytes* /*picture*/) {}
    virtual void customImageCancelled() {}
    virtual void customImageRemoved() {}
};

// A 60 px row for a picture of the user's own: a caption, a thumbnail button that
// opens a file chooser (pictures may also be dropped on the row) and, on the
// thumbnail's corner, a close button that removes the picture again.
class SxCustomImageComponent : public SxComponent,
                               public SxControlChangedCallback,
                               public juce::Button::Listener,
                               public juce::FileDragAndDropTarget
{
public:
    // The name is not used: the row's own name is empty.
    SxCustomImageComponent (const juce::String& name, const juce::String& caption);
    ~SxCustomImageComponent() override;

    // Decodes the file for each listener and shows it. The row counts as holding a
    // picture only once a decode worked or a listener that declines pictures was told.
    void setImageFile (const juce::File& file, bool notify);
    // An existing file is set; anything else clears the picture.
    void setImagePath (const juce::String& path, bool notify);
    void clearImage();
    // Null shows the placeholder (and leaves the close button); anything else a
    // 200 x 200 cut of it that covers the square.
    void setThumbnail (const SxImageRgbaBytes* picture);
    void setThumbnailFromMask (const SxImageAlphaByte* mask);
    void openImageChooser();

    void buttonClicked (juce::Button*) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // The copy of a w x h picture that the thumbnail is cut from: fitted into 300 x 300
    // (integer division) and one pixel larger each way.
    static juce::Point<int> fittedCopySize (int width, int height);

    std::vector<SxCustomImageComponentCallback*> callbacks;
    bool hasImage = false;
    SxImageButton* closeButton = nullptr;
    juce::Label* captionLabel = nullptr;
    SxImageButton* imageButton = nullptr;

private:
    void showPlaceholder();
    void showThumbnailImage (const SxImageRgbaBytes& thumbnail);

    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxCustomImageComponent)
};
