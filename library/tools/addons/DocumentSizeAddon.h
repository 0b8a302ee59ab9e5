#pragma once

#include "image/SxPathPoint.h"
#include "widgets/SxCallOutBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DocumentSizeAddon;
class SxComponent;
class SxLabel;

// The host of the document-size display: it decides whether the size may be edited and
// gets the size the user applies.
class DocumentSizeAddonListener
{
public:
    virtual ~DocumentSizeAddonListener() = default;

    // Reported as typed, also when it equals the shown size: the listener validates.
    virtual void documentSizeChosen (DocumentSizeAddon*, SxPathPoint size) = 0;
    virtual bool canChangeDocumentSize (DocumentSizeAddon*) = 0;
};

// "Doc Size: <width> x <height>" between two thin dividers at the right end of a host
// component; a click on the text opens a pop-over with a width and a height field and
// an Apply button. The display belongs to the host component; the pop-over and its
// call-out belong to the add-on. Message thread only.
class DocumentSizeAddon : public juce::MouseListener,
                          public juce::Button::Listener
{
public:
    explicit DocumentSizeAddon (DocumentSizeAddonListener* listener);
    // Closes an open pop-over and lets go of the label it listens to.
    ~DocumentSizeAddon() override;

    // Builds the display in the host, or rebuilds it in place.
    void showIn (juce::Component* host);
    // Rebuilds the display when it has been shown.
    void setDocumentSize (SxPathPoint size);
    SxPathPoint getDocumentSize() const noexcept { return documentSize; }

    void mouseUp (const juce::MouseEvent&) override;
    // Opens the pop-over, unless the listener refuses.
    void showSizeEditor();
    void buttonClicked (juce::Button*) override;

    // The fields take at most this many characters of these.
    static constexpr int maxFieldLength = 4;
    static constexpr const char* fieldCharacters = "0123456789+-";

    SxComponent* getContainer() const { return container.getComponent(); }
    SxLabel* getSizeLabel() const { return sizeLabel.getComponent(); }
    SxComponent* getPopOver() const { return popOver.get(); }
    juce::TextEditor* getWidthEditor() const { return widthEditor; }
    juce::TextEditor* getHeightEditor() const { return heightEditor; }
    SxCallOutBox* getCallOut() const { return callOut.get(); }

private:
    void closeSizeEditor();

    DocumentSizeAddonListener* listener;
    SxPathPoint documentSize { 0.0f, 0.0f };
    // The host owns these.
    juce::Component::SafePointer<SxComponent> container;
    juce::Component::SafePointer<SxLabel> sizeLabel;
    juce::Component::SafePointer<juce::Component> host;
    std::unique_ptr<SxComponent> popOver;
    juce::TextEditor* widthEditor = nullptr;
    juce::TextEditor* heightEditor = nullptr;
    SxCallOutBoxHolder callOut;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DocumentSizeAddon)
};
