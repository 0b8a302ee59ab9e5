#pragma once

#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxComponent.h"

#include <memory>
#include <vector>

class SxCallOutBox;
class SxCheckbox;
class SxPanelComponent;
class SxScroller;

// The thumbnail chooser. In its pop-up form it shows one small button with the
// current choice; a click slides a panel of thumbnails in from the right edge of
// the main component (or shows it in a call-out), and a click on a thumbnail
// makes it the choice and tells the callback. The thumbnails come from a content
// pack, from an image-store table, or from a table of compiled-in images, and
// stay in the named image cache while in use.
class GenericImageList : public SxComponent,
                         public juce::Button::Listener,
                         public juce::MultiTimer,
                         public juce::ChangeListener,
                         public juce::AsyncUpdater,
                         public SxControlChangedCallback,
                         public juce::KeyListener
{
public:
    GenericImageList (bool fullWindow, bool inCallOut, const juce::String& panelLayout, bool notifyCancel);
    ~GenericImageList() override;

    virtual bool isListOpen() { return isOpen; }
    virtual void clickMainButton();
    virtual void rebuild();
    virtual void reloadSource();
    virtual void removeList() { removeImageList(); }
    virtual void setSource (const juce::String& pack, const juce::String& database);
    virtual void setColumnsAndRebuild (int newColumns);
    virtual void selectByName (const juce::String& name);
    virtual void selectIndex (int index);
    virtual void closeList() { slideOut(); }
    virtual void slideOut();
    virtual void buildImageList (bool withoutThumbnails = false);
    virtual void removeImageList();

    // The items of a content pack, any compiled-in table dropped first.
    void setPackSource (const juce::String& pack);
    // A table of encoded pictures in memory; the names are copied, the two
    // tables are kept and must outlive the list.
    void setMemorySource (int count, const void* const* data, const char* const* itemNames, const int* sizes);

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override {}

    void buttonClicked (juce::Button*) override;
    void timerCallback (int timerID) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void handleAsyncUpdate() override;
    void controlChanged (juce::Component* source) override;
    using SxComponent::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component* originator) override;

    // The width of the sliding panel inside the main component, and how far the
    // panel reaches beyond its right edge.
    static constexpr int panelWidth = 256;
    static constexpr int panelTop = 33;

    bool showSelectionBorder = true;
    bool showNumbers = true;
    bool insetTiles = false;
    bool popUp = false;
    const bool fullWindow;
    const bool inCallOut;
    bool notifyCancel;
    bool showShadows = true;
    bool hoverPreviews = false;
    juce::String panelLayout;
    juce::String title { "null" };
    SxScroller* scroller = nullptr;
    std::vector<juce::ImageButton*> tiles;
    std::unique_ptr<juce::Component> slideComponent;
    std::vector<juce::String> names;
    const void* const* memoryImages = nullptr;
    const int* memoryImageSizes = nullptr;
    juce::int32 itemCount = 0;
    juce::String packName;
    juce::String databaseName;
    juce::int32 selectedIndex = 0;
    juce::int32 tileSize = 100;
    bool isOpen = false;
    juce::int32 columns = 0;
    juce::int32 rows = 0;
    bool singleRow = false;
    GenericImageListCallback* callback = nullptr;
    SxControlChangedCallback* cancelListener = nullptr;
    juce::ImageButton* cancelButton = nullptr;
    juce::ImageComponent* selectionBorder = nullptr;
    juce::ImageButton* mainButton = nullptr;
    SxCheckbox* autoCloseCheckbox = nullptr;
    SxCallOutBoxHolder callOutBox;
    std::unique_ptr<SxPanelComponent> callOutPanel;
    juce::int32 savedViewX = 0, savedViewY = 0;
    EaseComponentAnimator animator;

protected:
    // Shows an item on the closed-state button, when there is one and the index
    // names an item.
    virtual void showOnMainButton (int index);
    // The number badge on a tile: a circle with the item's number, centred.
    void addNumberBadge (juce::Component& tile, int index);
    // The selection frame around the tile at (x, y), shown with the frame flag.
    void addSelectionBorder (juce::Component& area, int x, int y);

private:
    juce::Image loadPanelImage (int index);
    juce::Image loadMainButtonImage (int index);
    void setMainButtonImage (const juce::Image& image);
    void placeSelectionAt (int index);
    void rememberViewFor (int index);
    bool shouldCloseOnChoice() const;
    juce::String closedPanelExpression() const;

    // The values of the last opening, for placing the panel back outside.
    int openWidth = panelWidth, openTop = panelTop, openHeight = 256;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericImageList)
};

namespace corvane
{
// All "*.JPG" files below a subfolder of the program's folder.
juce::Array<juce::File> findListJpegFiles (const juce::String& subfolder);

} // namespace corvane
