/*
 * Paints a colour chip and runs the selector that changes its colour, either through the base
 * class or in a panel over the main component. In dialog mode a click on the chip lends the
 * selector to the panel, its change messages update the chip and go to the callback, and the done
 * button takes the selector back and reports once more. Opening also registers the change
 * listener; removing undoes both, and does nothing when no panel is open.
 */
#include "SxTransparentColorPicker.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxAlertComponent.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxPanelComponent.h"

SxTransparentColorPicker::SxTransparentColorPicker (const juce::String& name, juce::Colour initialColour, juce::Colour border, bool alpha, bool inDialog)
    : SxColorPicker (name, initialColour, border, alpha, inDialog)
{
    // The framework fixes the alpha slider when the selector is made: a new one.
    setShowAlpha (true);
    // The new selector needs the chip's colour again; setting it silently keeps construction from
    // reporting a change.
    selector->setCurrentColour (colour, juce::dontSendNotification);
    addKeyListener (this);
    setWantsKeyboardFocus (true);
    repaint();
}

SxTransparentColorPicker::~SxTransparentColorPicker()
{
    // The open dialog goes with the picker, so its button never calls a dead listener.
    removeSelectColorDialog();
    removeKeyListener (this);
}

void SxTransparentColorPicker::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const int w = getWidth(), h = getHeight();

    // A disabled chip is grey, but a fully transparent colour shows the board whether enabled or
    // not.
    if (colour.getAlpha() != 0)
    {
        g.setColour (enabled ? colour : juce::Colour (0xff696969));
        g.fillAll();
    }
    else
    {
        // The board starts one pixel outside the top left corner, hence the extra width: -1 + (w +
        // 1) still ends at w.
        g.fillCheckerBoard (juce::Rectangle<float> (-1.0f, -1.0f, (float) w + 1.0f, (float) h + 1.0f), 2.0f, 2.0f, juce::Colours::white, juce::Colours::black);
    }

    if (isButtonDown)
    {
        g.setColour (juce::Colour::fromFloatRGBA (0.2f, 0.2f, 0.2f, 0.35f));
        g.fillAll();
    }
    else if (isMouseOver)
    {
        g.setColour (juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.35f));
        g.fillAll();
    }

    g.setColour (juce::Colours::black);
    g.drawRect (1, 1, w - 2, h - 2, 1);
    g.setColour (borderColour);
    g.drawRect (0, 0, w, h, 1);
}

void SxTransparentColorPicker::buttonClicked (juce::Button* button)
{
    if (! enabled)
        return;

    // While open only the dialog's done button acts; the chip does nothing.
    if (dialogPanel != nullptr)
    {
        if (button == doneButton && doneButton != nullptr)
        {
            if (auto* host = corvane::getToolkitHost())
                host->setDocumentMouseIntercept (nullptr);

            // This deletes the clicked button, which must not be used afterwards. The report comes
            // last, so no member is touched once the callback has run.
            removeSelectColorDialog();
            reportColour (selector->getCurrentColour());
        }

        return;
    }

    if (button != this || isOpen())
        return;

    if (! dialogMode)
    {
        SxColorPicker::buttonClicked (button);
        return;
    }

    if (reportOnOpen)
    {
        colour = selector->getCurrentColour();
        repaint();
        // The callback may delete the picker; the safe pointer then turns null and the dialog is
        // not opened.
        const juce::Component::SafePointer<juce::Component> self (this);
        reportColour (colour);

        if (self == nullptr)
            return;
    }

    openSelectColorDialog();
}

void SxTransparentColorPicker::openSelectColorDialog()
{
    auto* main = corvane::getMainComponent();

    if (main == nullptr)
        return;

    selector->setBounds (0, 0, main->getWidth(), main->getHeight());
    selector->addChangeListener (this);

    // Not modal: the main window stays usable until the OK button closes it.
    dialogPanel = std::make_unique<SxDialogPanelComponent>();
    main->addAndMakeVisible (*dialogPanel);
    corvane::setBoundsFromExpression (*dialogPanel, "0, 0, left + parent.width, top + parent.height");
    dialogPanel->setTitle ("Select Color");
    dialogPanel->buildPanel();

    dialogPanel->addAndMakeVisible (*selector);
    corvane::setBoundsFromExpression (*selector, "0, 0, left + parent.width, top + parent.height - 100");

    const auto normal = corvane::blueDialogButtonImage();
    auto* done = new SxCaptionedImageButton ({});
    dialogPanel->addAndMakeVisible (done);
    // The size has to be set before centring, which works out the top left corner from it. In a
    // main component 800 px high the selector ends at 700 and the button's centre lies at 720.
    done->setSize (normal.getWidth() / 2, normal.getHeight() / 2);
    done->setName ("sxAlertDoneButton");
    corvane::setDialogButtonImages (*done, normal, corvane::blueDialogButtonDownImage());
    done->setCentreRelative (0.5f, 0.9f);
    done->addListener (this);
    corvane::addCentredButtonCaption (*done, "doneLabel", "OK", 0.45f);
    doneButton = done;
}

void SxTransparentColorPicker::removeSelectColorDialog()
{
    if (dialogPanel == nullptr)
        return;

    selector->removeChangeListener (this);
    // The picker keeps the selector for the next opening, so it leaves the panel before the panel
    // is deleted.
    dialogPanel->removeChildComponent (selector.get());
    doneButton = nullptr;
    dialogPanel.reset();
}

void SxTransparentColorPicker::reportColour (juce::Colour c)
{
    if (callback != nullptr)
        callback->colorChanged (this, corvane::argbBytesFromColour (c));
}

void SxTransparentColorPicker::takeSelectorColour()
{
    if (! enabled)
        return;

    // Storing and repainting come before the report, so the chip already holds the new colour when
    // the callback runs.
    colour = selector->getCurrentColour();
    repaint();
    reportColour (colour);
}

void SxTransparentColorPicker::changeListenerCallback (juce::ChangeBroadcaster*) { takeSelectorColour(); }

bool SxTransparentColorPicker::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (! key.isKeyCode (juce::KeyPress::escapeKey))
        return false;

    // The key counts as handled even while the chip is disabled and no colour is taken; an open
    // dialog stays open.
    takeSelectorColour();
    return true;
}
