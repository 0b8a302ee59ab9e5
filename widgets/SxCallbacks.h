#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The toolkit's small notification interfaces. Widgets hand themselves to their
// owners through these; every operation has an empty default, and receivers tell
// sources apart by the source's name.

class SxComponent;
class SxScroller;
class SxPopoverComboBox;
class SxNamingDialog;
class SxDialogPanelComponent;
class GenericImageList;
class SxMainTabComponent;

// Re-reads every model value the widget is bound to and shows it, without
// notifying anybody.
class SxUpdateComponent
{
public:
    virtual ~SxUpdateComponent() = default;
    virtual void update() {}
};

class SxModelInputCallback
{
public:
    virtual ~SxModelInputCallback() = default;
    virtual void modalInputAttempted (SxComponent* /*source*/) {}
};

// The interfaces below without a virtual destructor are never deleted through.
class SxControlChangedCallback
{
public:
    virtual void controlChanged (juce::Component* /*source*/) {}

protected:
    ~SxControlChangedCallback() = default;
};

class SxColorPickerCallback
{
public:
    // colour: four bytes in memory order alpha, red, green, blue.
    virtual void colorChanged (juce::Button* /*picker*/, juce::uint32 /*colour*/) {}

protected:
    ~SxColorPickerCallback() = default;
};

class SxPopoverComboBoxCallback
{
public:
    virtual void itemChosen (SxPopoverComboBox* /*box*/, int /*index*/) {}
    virtual void popoverClosed (SxPopoverComboBox* /*box*/) {}

protected:
    ~SxPopoverComboBoxCallback() = default;
};

class SxNamingDialogCallback
{
public:
    // The dialog that took the text: a naming dialog or another text-entry dialog.
    virtual void nameEntered (juce::String /*name*/, SxDialogPanelComponent* /*dialog*/) {}

protected:
    ~SxNamingDialogCallback() = default;
};

class GenericImageListCallback
{
public:
    virtual ~GenericImageListCallback() = default;
    virtual void imageChosen (GenericImageList* /*list*/, int /*index*/) {}
};

class SegmentControllerCallback
{
public:
    virtual void segmentChanged (int /*index*/, juce::Component* /*controller*/) {}

protected:
    ~SegmentControllerCallback() = default;
};

class SxScrollerCallback
{
public:
    virtual void scrollerMoved (SxScroller* /*scroller*/, const juce::Rectangle<int>& /*visibleArea*/) {}

protected:
    ~SxScrollerCallback() = default;
};

class SxComboBoxCallback
{
public:
    virtual ~SxComboBoxCallback() = default;
    virtual void comboBoxChanged (juce::Component* /*box*/) {}
};

class SxMainTabControllerCallback
{
public:
    virtual ~SxMainTabControllerCallback() = default;
    virtual void tabControllerChanged (int /*first*/, int /*second*/) {}
};

class SxMainTabComponentCallback
{
public:
    virtual ~SxMainTabComponentCallback() = default;
    virtual void tabPageShown (SxMainTabComponent* /*page*/) {}
};

class EditableNumberCallback
{
public:
    virtual ~EditableNumberCallback() = default;
    virtual void numberEntered (juce::String /*text*/, int /*tag*/) {}
    virtual void numberEditFinished (juce::String /*text*/, int /*tag*/) {}
    virtual void numberEditStarted (int /*tag*/) {}
    virtual void numberStepped (int /*tag*/) {}
};

class ColorHistoryChangedCallback
{
public:
    virtual ~ColorHistoryChangedCallback() = default;
    virtual void colorHistoryChanged (std::vector<juce::uint32> /*colours*/) {}
};

class SxColorPaletteListCallback
{
public:
    virtual ~SxColorPaletteListCallback() = default;
    virtual void paletteChosen (juce::String /*name*/, std::vector<juce::uint32> /*colours*/) {}
};
