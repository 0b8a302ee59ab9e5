#pragma once

#include "library/filters/SxCreaseData.h"
#include "library/tools/painting/SxLineEditTool.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxCallbacks.h"

#include <memory>
#include <mutex>
#include <vector>

class SxLayoutComponent;

// The owner of the creases: it keeps the two parallel lists (a line and a style per
// crease), renders and saves them.
class SxCreaseToolCallback
{
public:
    virtual ~SxCreaseToolCallback() = default;

    // Asked once, when the tool is made: the owner keeps these two vectors for the
    // tool's lifetime.
    virtual std::vector<SxSegment>* getCreaseSegments() = 0;
    virtual std::vector<SxCreaseData>* getCreaseData() = 0;
    virtual SxCreaseData makeDefaultCreaseData() { return {}; }
    virtual void creaseChanged (int /*index*/) {}
    virtual void creaseSelected (int /*index*/) {}
    // Held while the tool changes the lists: an owner whose render reads them on
    // another thread returns its lock. Never held while the owner is called.
    virtual std::mutex* getCreaseLock() { return nullptr; }
};

// Draws and edits the paper creases on the picture: a drag on empty picture draws a
// new crease; the selected one shows its ends, its middle and buttons to delete,
// duplicate and edit it (style, direction, depth, crinkle and width in a call-out).
// A click on empty picture hides all of it, the next shows it again. Message thread
// only.
class SxCreaseTool : public SxLineEditTool,
                     public SxControlChangedCallback,
                     public juce::Slider::Listener
{
public:
    SxCreaseTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, SxCreaseToolCallback* callback);
    ~SxCreaseTool() override;

    // The hit parts of the buttons.
    enum ButtonPart
    {
        deleteButton = 3,
        duplicateButton = 4,
        editButton = 5,
    };

    // A duplicate is placed this far right and down.
    static constexpr float duplicateOffset = 50.0f;
    static constexpr const char* editorName = "SegmentEditCalloutBox";

    virtual void setSelectedCrease (int index);
    virtual void notifyCreaseChanged();
    // Appends the crease, with the owner's default style while there is an owner, and
    // selects it.
    virtual void addCrease (SxSegment segment);
    // The index must be inside the lists; the selection is left as it is.
    virtual void removeCrease (int index);
    virtual void openCreaseEditor (int index);
    virtual void updateEditorControls();
    virtual void buildEditorControls (int index);
    // The editor's layout from now on (owned by the tool); null closes it.
    virtual void setEditorContent (SxLayoutComponent* content);

    // The 22 x 22 box (inclusive corners, view pixels) of a button of the selected
    // crease; unset without a selection.
    SxDirtyRect getButtonRect (int button) const;

    void setToolActive (bool shouldBeActive) override;
    void paintOverlay (juce::Graphics&, const SxPixelRect& viewRect) override;

    void controlChanged (juce::Component* source) override;
    void sliderValueChanged (juce::Slider*) override;

    SxCallOutBox* getEditorCallOut() const { return callOut.get(); }
    SxLayoutComponent* getEditorContent() const { return editorContent.get(); }
    const std::vector<juce::Component*>& getEditorControls() const noexcept { return editorControls; }

    bool handlesHidden = false;
    bool showEditButton = true;
    bool hideActionButtons = false;
    std::vector<SxSegment>* const segments;
    std::vector<SxCreaseData>* const creaseData;
    // The owner. The lists stay those it gave at construction; an owner that sets this
    // to null afterwards gets segments without style from addCrease.
    SxCreaseToolCallback* callback;

protected:
    std::vector<SxSegment>* editedLines() const override { return segments; }
    bool hasValidSelection() const override;
    void selectLine (int index) override { setSelectedCrease (index); }
    void appendDrawnLine (const SxSegment& line) override;
    std::unique_lock<std::mutex> lockLines() const override;
    bool isEditingOff() const override { return handlesHidden; }
    void switchEditing() override { handlesHidden = ! handlesHidden; }
    int hitOnSelection (SxPathPoint view, float reach) override;
    bool canDrag() const override { return ! handlesHidden && segments != nullptr && creaseData != nullptr; }
    void lineChanged() override { notifyCreaseChanged(); }
    void buttonReleased (int part) override;

private:
    SxCreaseData defaultData() const;
    // Appends a crease and its style under the lock.
    void appendCrease (const SxSegment& segment, const SxCreaseData& data);
    void closeEditor();

    SxCallOutBoxHolder callOut;
    std::unique_ptr<SxLayoutComponent> editorContent;
    std::vector<juce::Component*> editorControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxCreaseTool)
};
