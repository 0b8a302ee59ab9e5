#pragma once

#include "effects/LayerCallbacks.h"
#include "library/tools/geometry/SxPlacement.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxCallbacks.h"
#include "widgets/SxComponent.h"
#include "widgets/SxPanelComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SxImageRgbaBytes;
class SxPropertySet;
class SxToolDocument;

// A decoration on the picture: a placement carrying a picture, the flags the
// decoration tools read, and an editor panel that opens in a call-out box over it.
// It saves flat keys into the set it is given and fits itself to the current working
// picture when loaded. The decoration tools draw, drag and save it; its owner sets
// the picture.
class SxFunItem : public SxPlacement,
                  protected SxControlChangedCallback
{
public:
    SxFunItem();
    ~SxFunItem() override;

    using SxPlacement::load;
    using SxPlacement::save;

    // Every field; the picture cloned when the other owns its own, shared otherwise;
    // then a fresh editor of this item's own.
    virtual void copyFrom (const SxFunItem& other);
    // A new default item of this class, for the caller to copy into and own.
    virtual SxFunItem* createInstance() const;
    virtual void loadSettings (const SxPropertySet& set);
    virtual void createEditor();
    virtual SxPathPoint getEditorSize() const { return { 320.0f, 320.0f }; }
    virtual void fillEditor (SxComponent* /*content*/) {}
    // 150 x the view's picture scale high, as wide as the picture's aspect gives.
    virtual SxPathPoint getDefaultSize();
    virtual void handleButton (juce::Button* /*button*/) {}
    virtual void handleClick (const juce::MouseEvent& /*event*/) {}
    // Opens the editor in a call-out box over the item and returns at once; the
    // editor's closing calls editorClosed.
    virtual void showEditor();
    virtual bool toggleLocked();
    virtual bool editorFitsAbove() const;
    virtual void editorClosed() {}
    virtual void refreshEditor();
    // Fits scale and centre from the stored picture size to the working picture's.
    virtual void load (const SxPropertySet& set, const LayerSettingsOptions& options);
    virtual void save (SxPropertySet& set, const LayerSettingsOptions& options) const;
    virtual juce::String getTypeName() const { return "FunItem"; }
    virtual SxImageRgbaBytes* getImage() { return image; }

    // Set while the call-out box shows the editor.
    bool isEditorShowing() const { return callOutBox != nullptr; }
    SxCallOutBox* getCallOutBox() const { return callOutBox.get(); }
    SxPanelComponent* getEditorPanel() const { return editorPanel.get(); }

    enum ToolButton
    {
        editToolButton = 0,
        lockToolButton = 1,
        closeToolButton = 2,
        cloneToolButton = 3,
        resetToolButton = 4,
    };

    //==============================================================================
    // The document view the item is drawn on (not owned).
    juce::Component* targetComponent = nullptr;
    juce::String placementImageFileName;
    // Released with the item when ownsImage is set.
    SxImageRgbaBytes* image = nullptr;
    bool ownsImage = true;
    bool editorBuilt = false;
    // Which buttons the decoration tools offer: edit, lock, close, clone, reset.
    bool toolButtonFlags[5] = { false, false, true, false, false };
    bool isCurrentlyLocked = false;
    // The editor panel has a title bar and margins.
    bool framedEditor = true;
    bool isFreeFormAspect = false;
    // The editor's content while createEditor runs.
    SxComponent* contentHolder = nullptr;
    std::vector<SxUpdateComponent*> editorWidgets;

protected:
    // The view the item is shown on, as the tools see it (the main one when unset).
    SxToolDocument* getToolDocument();
    // max (width, height) / 1024 of the view's picture; 1 without a view.
    float getViewImageScale();
    // That height, as wide as the picture's aspect gives (square without a picture).
    SxPathPoint sizeForHeight (float height) const;
    // Opens the call-out box pointing at the item's view rectangle.
    void openCallOut();
    // The call-out box reports its closing.
    void controlChanged (juce::Component* source) override;

    std::unique_ptr<SxPanelComponent> editorPanel;
    SxCallOutBoxHolder callOutBox;

private:
    void releaseImage();

    JUCE_DECLARE_WEAK_REFERENCEABLE (SxFunItem)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxFunItem)
};
