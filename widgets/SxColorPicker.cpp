/*
 * Shows a colour on a button and lets the user change it in a selector that opens in a call-out
 * box or a dialog panel. The picker owns one selector and lends it to whichever host is open, so
 * closing takes it out before that host is destroyed. Changes arrive in changeListenerCallback,
 * which updates the button and the bound bytes and reports to the callback when reportLive is set.
 * A dismissed box comes back through controlChanged. SxLabelColorPicker puts a caption beside such
 * a picker, stores the reported colour in its own bytes and tells its listener.
 */
#include "SxColorPicker.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxAlertComponent.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxPanelComponent.h"
#include "widgets/SxSliderLookAndFeel.h"

#include <cmath>
#include <cstring>

using corvane::setBoundsFromExpression;

//==============================================================================
SxColorSelector::SxColorSelector (bool showAlpha)
    : juce::ColourSelector (juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace
                                | (showAlpha ? juce::ColourSelector::showAlphaChannel : 0),
                            4,
                            7)
{
    // The component sliders are the framework's own; they are reached as children.
    const char* const names[] = { "Red", "Green", "Blue", "Alpha" };
    const auto found = getComponentSliders();

    for (int i = 0; i < found.size() && i < 4; ++i)
    {
        found[i]->setName (names[i]);
        found[i]->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 40, 20);
    }
}

namespace
{
// The window lost the system's keyboard focus (to another program or window): its
// components lose theirs with it, but nobody finished an edit.
bool windowLostFocus (const juce::Component& component)
{
    const auto* peer = component.getPeer();
    return peer != nullptr && ! peer->isFocused();
}
} // namespace

void SxColorSelector::focusOfChildComponentChanged (FocusChangeType)
{
    // Focus moving between the selector's own children is not the end of an edit, hence the test
    // that includes them.
    if (delegate == nullptr || hasKeyboardFocus (true) || windowLostFocus (*this))
        return;

    // The focus is still being handed on (the box's editor may be going away), and the
    // delegate may close what holds this selector.
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<SxColorSelector> (this)]
                                     {
                                         // The conditions are tested again because the focus may
                                         // have returned, or the selector gone, before the message
                                         // runs.
                                         if (self != nullptr && self->delegate != nullptr && ! self->hasKeyboardFocus (true) && ! windowLostFocus (*self))
                                             self->delegate->colourSelectorFinished(); });
}

juce::Array<juce::Slider*> SxColorSelector::getComponentSliders() const
{
    juce::Array<juce::Slider*> found;

    for (auto* child : getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            found.add (slider);

    return found;
}

//==============================================================================
namespace
{
std::unique_ptr<SxColorSelector> makeSelector (bool showAlpha, juce::Colour colour)
{
    auto selector = std::make_unique<SxColorSelector> (showAlpha);
    // The look-and-feel is shared and stays unowned by the selector, so the picker clears it
    // before dropping a selector.
    selector->setLookAndFeel (corvane::getSharedSliderLookAndFeel());
    selector->setCurrentColour (colour, juce::dontSendNotification);
    return selector;
}
} // namespace

SxColorPicker::SxColorPicker (const juce::String& name, juce::Colour initialColour, juce::Colour border, bool alpha, bool inDialog)
    : juce::Button (name), dialogMode (inDialog), colour (initialColour), borderColour (border), allowAlpha (alpha)
{
    addListener (this);
    selector = makeSelector (false, colour);
    repaint();
}

SxColorPicker::~SxColorPicker()
{
    if (callOutBox != nullptr)
    {
        // The listener goes first, so that ending the modal state cannot call back into a picker
        // being destroyed.
        callOutBox->dismissListener = nullptr;
        corvane::exitModal (callOutBox.get());
        callOutBox.reset();
    }

    if (dialogPanel != nullptr)
    {
        if (! wideDialog)
            corvane::exitModal (dialogPanel.get());

        // The selector is the picker's own and has to leave the panel before the panel goes.
        dialogPanel->removeChildComponent (selector.get());
        dialogPanel.reset();
    }

    // Otherwise the host would keep a pointer to a deleted picker.
    setIntercept (false);
    selector->removeChangeListener (this);
    selector->setLookAndFeel (nullptr);
    selector.reset();
    removeListener (this);
}

void SxColorPicker::setIntercept (bool install)
{
    // Repeated calls do nothing. closeDialog relies on that: it asks for removal without
    // openDialog having installed an intercept, and so leaves another owner's in place.
    if (install == interceptInstalled)
        return;

    interceptInstalled = install;

    if (auto* host = corvane::getToolkitHost())
        host->setDocumentMouseIntercept (install ? this : nullptr);
}

void SxColorPicker::setColor (juce::uint32 argb)
{
    if (! enabled)
        return;

    colour = corvane::colourFromArgbBytes (argb);
    // Without a notification the new colour does not come back through changeListenerCallback, and
    // no report is made.
    selector->setCurrentColour (colour, juce::dontSendNotification);
    repaint();
}

juce::uint32 SxColorPicker::getColor() const { return corvane::argbBytesFromColour (selector->getCurrentColour()); }

void SxColorPicker::setActive (bool shouldBeActive)
{
    // An inactive picker ignores clicks, setColor and changes from the selector.
    enabled = shouldBeActive;
    repaint();
}

void SxColorPicker::setShowAlpha (bool show)
{
    showAlpha = show;

    // The framework fixes the selector's alpha slider when it is made.
    const auto current = selector->getCurrentColour();
    auto* parent = selector->getParentComponent();
    const auto bounds = selector->getBounds();
    selector->removeChangeListener (this);

    if (parent != nullptr)
        parent->removeChildComponent (selector.get());

    selector->setLookAndFeel (nullptr);
    selector = makeSelector (show, current);
    selector->delegate = selectorDelegate;
    selector->setBounds (bounds);

    // A parent means the selector is open, so the new one takes the old one's place and listener
    // at once. A closed one gets its listener when it next opens.
    if (parent != nullptr)
    {
        parent->addAndMakeVisible (*selector);
        selector->addChangeListener (this);
    }
}

void SxColorPicker::update()
{
    if (colorValue != nullptr)
    {
        juce::uint32 value;
        std::memcpy (&value, colorValue, 4);
        setColor (value);
    }
}

void SxColorPicker::report (juce::Colour c)
{
    // Without showAlpha the callback gets an opaque colour: alpha 128 with red 255 is reported as
    // alpha 255 with red 255.
    if (callback != nullptr)
        callback->colorChanged (this, corvane::argbBytesFromColour (showAlpha ? c : c.withAlpha ((juce::uint8) 255)));
}

void SxColorPicker::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const int w = getWidth(), h = getHeight();
    const auto fill = showAlpha ? colour : colour.withAlpha ((juce::uint8) 255);

    // The checkerboard stands for a fully transparent colour and needs showAlpha; a partly
    // transparent one is filled over what lies behind.
    if (fill.getAlpha() != 0 || ! showAlpha)
    {
        g.setColour (enabled ? fill : juce::Colour (105, 105, 105));
        g.fillAll();
    }
    else
    {
        g.fillCheckerBoard (juce::Rectangle<float> (-1.0f, -1.0f, (float) w + 1.0f, (float) h + 1.0f), 2.0f, 2.0f, juce::Colours::black, juce::Colours::white);
    }

    if (isButtonDown)
    {
        g.setColour (juce::Colour ((juce::uint8) 51, (juce::uint8) 51, (juce::uint8) 51, (juce::uint8) 89));
        g.fillAll();
    }
    else if (isMouseOver)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 89));
        g.fillAll();
    }

    if (borderColour != juce::Colours::black)
    {
        g.setColour (juce::Colours::black);
        g.drawRect (1, 1, w - 2, h - 2, 1);
    }

    g.setColour (borderColour);
    g.drawRect (0, 0, w, h, 1);
}

void SxColorPicker::buttonClicked (juce::Button* button)
{
    if (button == this)
    {
        if (enabled && ! isOpen())
            open();
    }
    else if (button == doneButton && doneButton != nullptr)
    {
        closeDialog (true);
    }
}

void SxColorPicker::open()
{
    // With reportOnOpen the callback hears the current colour before the selector appears, so a
    // click alone applies it.
    if (reportOnOpen)
    {
        colour = selector->getCurrentColour();
        repaint();
        report (colour);
    }

    if (dialogMode)
        openDialog();
    else
        openCallOut();
}

void SxColorPicker::setSelectorDelegate (SxColourSelectorDelegate* delegate)
{
    // Kept here as well, because setShowAlpha replaces the selector and has to pass the delegate
    // on.
    selectorDelegate = delegate;
    selector->delegate = delegate;
}

void SxColorPicker::openCallOut()
{
    // The box measures its content when it is made, so the size comes first: 300 plus a border of
    // 20 on both sides gives 340.
    selector->setBounds (0, 0, 300, 300);
    // The listener stays on after closing; adding it again at the next opening has no effect.
    selector->addChangeListener (this);

    auto* window = corvane::getMainWindow();
    // In the main window's coordinates when that is the parent; without a window the box goes on
    // the desktop and needs screen ones.
    const auto area = window != nullptr ? window->getLocalArea (getParentComponent(), getBounds()) : getScreenBounds();

    // The call-out closes asynchronously: its dismissal comes back through
    // controlChanged, so nothing waits here while the user picks.
    callOutBox.reset (new SxCallOutBox (*selector, area, window, false));
    callOutBox->passDocumentClicks = true;
    callOutBox->dismissListener = this;

    // Document clicks let through the modal state now reach documentMouseUp.
    setIntercept (true);
    // The colour goes into the settings of the picture it was picked over.
    corvane::enterModal (callOutBox.get(), 0);
    corvane::holdOpensWhileModal (*callOutBox.get());
}

// Runs inside the box's dismiss() and deletes the box there, which works because dismiss() touches
// nothing after its report.
void SxColorPicker::closeCallOut()
{
    setIntercept (false);
    // The callback may delete the picker, hence the check before the members are used again.
    const juce::Component::SafePointer<juce::Component> self (this);

    if (reportOnClose)
        report (colour);

    if (self == nullptr)
        return;

    if (callOutBox != nullptr)
        callOutBox->removeChildComponent (selector.get());

    callOutBox.reset();
}

void SxColorPicker::openDialog()
{
    auto* main = corvane::getMainComponent();
    int w = main != nullptr ? main->getWidth() : 320;
    int h = main != nullptr ? main->getHeight() : 405;
    // A main component 1024 wide gets a 320 x 405 panel in a call-out; one of 320 or less is
    // covered by the panel.
    wideDialog = w > 320;

    if (wideDialog)
    {
        w = 320;
        h = 405;
    }

    dialogPanel = std::make_unique<SxDialogPanelComponent>();

    if (! wideDialog && main != nullptr)
        main->addAndMakeVisible (*dialogPanel);

    dialogPanel->setBounds (0, 0, w, h);
    dialogPanel->setTitle ("Select Color");
    dialogPanel->buildPanel();

    selector->addChangeListener (this);
    dialogPanel->addAndMakeVisible (*selector);
    // In the 405 high panel the selector spans y 45 to 365. The narrow layout leaves 95 under it
    // for the Done button.
    setBoundsFromExpression (*selector, wideDialog ? "15, 45, left + parent.width - 30, top + parent.height - 85" : "15, 45, left + parent.width - 30, top + parent.height - 140");

    const auto normal = corvane::blueDialogButtonImage();
    doneButton = new SxCaptionedImageButton ("sxAlertDoneButton");
    corvane::setDialogButtonImages (*doneButton, normal, corvane::blueDialogButtonDownImage());
    doneButton->setSize (normal.getWidth() / 2, normal.getHeight() / 2);
    dialogPanel->addAndMakeVisible (doneButton);
    const auto halfW = juce::String (normal.getWidth() / 2), halfH = juce::String (normal.getHeight() / 2);
    setBoundsFromExpression (*doneButton, "(parent.width / 2) - (width / 2), parent.height - " + halfH + " - 36, left + " + halfW + ", top + " + halfH);
    doneButton->addListener (this);
    auto* doneLabel = corvane::addCentredButtonCaption (*doneButton, "doneLabel", "Done", 0.47f);

    if (wideDialog)
    {
        // In a call-out, a click outside or Escape ends the choice, so Done is hidden.
        doneLabel->setVisible (false);
        doneButton->setVisible (false);

        auto* window = corvane::getMainComponent();
        const auto area = window != nullptr ? window->getLocalArea (getParentComponent(), getBounds()) : getScreenBounds();
        callOutBox.reset (new SxCallOutBox (*dialogPanel, area, window, false));
        callOutBox->dismissListener = this;
        corvane::enterModal (callOutBox.get(), 0);
        corvane::holdOpensWhileModal (*callOutBox.get());
        return;
    }

    // The narrow dialog covers the main component; Escape acts as Done.
    dialogPanel->addKeyListener (this);
    dialogPanel->setWantsKeyboardFocus (true);

    if (dialogPanel->isShowing())
        dialogPanel->grabKeyboardFocus();
}

void SxColorPicker::closeDialog (bool shouldReport)
{
    setIntercept (false);

    if (wideDialog && callOutBox != nullptr)
    {
        // The picker is closing the box itself and wants no report that would bring it back here.
        callOutBox->dismissListener = nullptr;
        corvane::exitModal (callOutBox.get());
    }

    callOutBox.reset();

    if (dialogPanel != nullptr)
    {
        dialogPanel->removeKeyListener (this);
        dialogPanel->removeChildComponent (selector.get());
        dialogPanel.reset();
    }

    doneButton = nullptr;

    // Last, because the callback may delete the picker.
    if (shouldReport)
        report (selector->getCurrentColour());
}

void SxColorPicker::controlChanged (juce::Component* source)
{
    if (source == nullptr || source != callOutBox.get())
        return;

    // A dismissed dialog reports when reportOnClose is set, while Done reports regardless.
    if (dialogPanel != nullptr)
        closeDialog (reportOnClose);
    else
        closeCallOut();
}

bool SxColorPicker::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey) && doneButton != nullptr)
    {
        buttonClicked (doneButton);
        return true;
    }

    return false;
}

void SxColorPicker::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! enabled)
        return;

    colour = selector->getCurrentColour();
    repaint();

    if (colorValue != nullptr)
    {
        // Written before the report, so the callback finds the new value in place. The alpha is
        // the colour's own here, even when report() would make it opaque.
        const juce::uint8 bytes[4] = { colour.getAlpha(), colour.getRed(), colour.getGreen(), colour.getBlue() };
        std::memcpy (colorValue, bytes, 4);
    }

    if (reportLive)
        report (colour);
}

void SxColorPicker::documentMouseUp (const juce::MouseEvent& e)
{
    auto* host = corvane::getToolkitHost();

    if (host == nullptr)
        return;

    const auto viewPoint = e.position;
    const auto imagePoint = host->viewPointToImage (viewPoint);
    const auto picture = host->getPictureArea();

    // Beside the picture, or with no picture at all, the click counts as outside.
    if (picture.isEmpty() || imagePoint.x < 0.0f || imagePoint.y < 0.0f
        || imagePoint.x >= (float) picture.getWidth() || imagePoint.y >= (float) picture.getHeight())
    {
        // Closes the box as a click outside it would; the picker may be gone afterwards, so
        // nothing more is done.
        if (callOutBox != nullptr)
            callOutBox->mouseUpAttemptWhenModal();

        return;
    }

    const auto argb = host->getImageColourAtViewPoint (viewPoint.x, viewPoint.y);
    const auto picked = corvane::colourFromArgbBytes (argb);

    // A fully transparent pixel picks nothing. With the notification, a picked colour takes the
    // same path as one chosen in the selector.
    if (picked.getAlpha() != 0)
        selector->setCurrentColour (picked, juce::sendNotification);
}

//==============================================================================
SxLabelColorPicker::SxLabelColorPicker (const juce::String& name, const juce::String& caption, juce::uint8* value, bool large, bool dialogMode)
    : SxComponent (name), colorValue (value)
{
    setBoundsFromExpression (*this, large ? "0, 0, left + parent.width, top + 60" : "0, 0, left + parent.width, top + 35");

    label = new juce::Label ("SxLabelColorPickerLabel", caption);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centredRight);
    label->setInterceptsMouseClicks (false, false);
    label->setSize (large ? 150 : 190, 23);
    addAndMakeVisible (label);
    setBoundsFromExpression (*label, large ? "parent.width - 50 - 10 - 150, (parent.height / 2) - 5, left + 150, top + 23" : "parent.width - (23  - 1) - 5 - 190, 0, left + 190, top + 23");

    picker = new SxColorPicker (name + "Color", juce::Colours::white, juce::Colours::white, false, dialogMode);
    addAndMakeVisible (picker);
    setBoundsFromExpression (*picker, large ? "parent.width - 50 - 1, 10, left + 50, top + 50" : "parent.width - 23 - 1, 0, left + 23, top + 23");
    picker->callback = this;
    // Replaces the initial white with the bound colour; with a null value the white stays.
    update();
}

SxLabelColorPicker::~SxLabelColorPicker() { deleteAllChildren(); }

int SxLabelColorPicker::getWidthForCaption() const
{
    // The label keeps its distance from the row's right edge whatever the width.
    const auto border = label->getBorderSize();
    const auto text = (int) std::ceil (label->getFont().getStringWidthFloat (label->getText()));
    // In a small row the label ends 27 from the right edge, so a text 80 wide with label borders
    // of 5 needs 27 + 5 + 80 + 5 = 117.
    return getWidth() - label->getRight() + border.getRight() + text + border.getLeft();
}

void SxLabelColorPicker::colorChanged (juce::Button*, juce::uint32 newColour)
{
    // An unchanged colour ends here, so opening or closing without a choice does not disturb the
    // listener.
    if (colorValue == nullptr || std::memcmp (colorValue, &newColour, 4) == 0)
        return;

    std::memcpy (colorValue, &newColour, 4);

    const juce::Component::SafePointer<juce::Component> self (this);

    // The listener may delete this row, and it may also change the stored bytes, which update()
    // then shows.
    if (listener != nullptr)
        listener->controlChanged (this);

    if (self != nullptr)
        update();
}

void SxLabelColorPicker::update()
{
    if (colorValue == nullptr)
        return;

    juce::uint32 value;
    std::memcpy (&value, colorValue, 4);
    picker->setColor (value);
    picker->repaint();
}

void SxLabelColorPicker::buttonClicked (juce::Button*)
{
    if (listener != nullptr)
        listener->controlChanged (this);
}
