#pragma once

#include "widgets/SxCallOutBox.h"
#include "widgets/SxComponent.h"
#include "widgets/ToolkitHost.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class SxCallOutBox;
class SxDialogPanelComponent;

// Told by a colour selector that the user is done with an edit there.
class SxColourSelectorDelegate
{
public:
    virtual ~SxColourSelectorDelegate() = default;
    virtual void colourSelectorFinished() {}
};

// The framework's colour selector with the toolkit's settings: colour at the top,
// sliders named "Red", "Green", "Blue" and "Alpha" with editable 40 x 20 text
// boxes, the colour space, and the alpha slider only when asked for.
class SxColorSelector : public juce::ColourSelector
{
public:
    explicit SxColorSelector (bool showAlpha = false);

    // The component sliders in the order red, green, blue, alpha.
    juce::Array<juce::Slider*> getComponentSliders() const;

    // An edit ends when the keyboard focus leaves the selector (a value typed into a box
    // and confirmed, or the box left); the delegate hears of it from a posted message,
    // once the focus has settled outside. The window losing the system's focus ends none.
    void focusOfChildComponentChanged (FocusChangeType) override;

    SxColourSelectorDelegate* delegate = nullptr;
};

// A colour chip: a button painting its colour that opens a colour selector in a
// call-out beside it (or, built by the panel library, in a "Select Color"
// dialog). Changes of the selector's colour show on the chip at once and are
// reported to the callback; while the call-out is open a click on the picture
// takes the colour under it. Colours cross the interface as four bytes alpha,
// red, green, blue in memory order.
class SxColorPicker : public GenericAppDocumentMouseInterceptCallback,
                      public juce::Button,
                      public SxUpdateComponent,
                      public juce::ChangeListener,
                      public juce::Button::Listener,
                      public SxControlChangedCallback,
                      public juce::KeyListener
{
public:
    SxColorPicker (const juce::String& name, juce::Colour colour, juce::Colour borderColour, bool allowAlpha, bool dialogMode);
    ~SxColorPicker() override;

    void setColor (juce::uint32 argb);
    juce::uint32 getColor() const;
    void setActive (bool shouldBeActive);
    void setReportLive (bool shouldReport) { reportLive = shouldReport; }
    void setReportOnClose (bool shouldReport) { reportOnClose = shouldReport; }
    // Told when an edit in the selector ends, whichever selector the picker shows.
    void setSelectorDelegate (SxColourSelectorDelegate* delegate);
    virtual void setShowAlpha (bool show);

    bool isOpen() const { return callOutBox != nullptr || dialogPanel != nullptr; }

    void update() override;
    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    // The open call-out reports its dismissal here.
    void controlChanged (juce::Component* source) override;
    using juce::Button::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component* originator) override;
    void documentMouseUp (const juce::MouseEvent&) override;

    SxColorPickerCallback* callback = nullptr;
    SxCallOutBoxHolder callOutBox;
    bool enabled = true;
    const bool dialogMode;
    bool reportOnOpen = false;
    bool reportLive = true;
    bool reportOnClose = false;
    bool wideDialog = false;
    juce::Colour colour;
    juce::Colour borderColour;
    std::unique_ptr<SxColorSelector> selector;
    std::unique_ptr<SxDialogPanelComponent> dialogPanel;
    juce::ImageButton* doneButton = nullptr;
    juce::uint8* colorValue = nullptr;
    const bool allowAlpha;
    bool showAlpha = false;

private:
    void open();
    void openCallOut();
    void openDialog();
    void closeCallOut();
    void closeDialog (bool report);
    void report (juce::Colour c);
    void setIntercept (bool install);

    bool interceptInstalled = false;
    SxColourSelectorDelegate* selectorDelegate = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxColorPicker)
};

// A caption and a colour chip bound to four model bytes alpha, red, green, blue.
class SxLabelColorPicker : public SxComponent,
                           public juce::Button::Listener,
                           public SxColorPickerCallback
{
public:
    SxLabelColorPicker (const juce::String& name, const juce::String& caption, juce::uint8* colorValue, bool large, bool dialogMode);
    ~SxLabelColorPicker() override;

    void setColorValuePointer (juce::uint8* value) { colorValue = value; }

    // The narrowest width at which the caption, right-aligned beside the chip, shows
    // whole (it is cut at the row's left edge below it).
    int getWidthForCaption() const;

    void colorChanged (juce::Button* picker, juce::uint32 colour) override;
    void update() override;
    void buttonClicked (juce::Button*) override;

    juce::Label* label = nullptr;
    SxColorPicker* picker = nullptr;
    SxControlChangedCallback* listener = nullptr;
    juce::uint8* colorValue;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelColorPicker)
};
