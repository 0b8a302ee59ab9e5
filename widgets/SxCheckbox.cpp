/*
 * Makes a captioned row behave as one check box by stretching an image button over it. The
 * button's toggle flag holds the state; setChecked sets that flag and swaps the pictures to match,
 * while a click goes through buttonClicked, which flips the state and then tells the listener.
 * Painting falls back to a drawn box and tick when there is no valid picture.
 */
#include "SxCheckbox.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/InterfaceImages.h"

void SxCheckboxImageButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    if (! isEnabled())
        isMouseOver = isButtonDown = false;

    // The check box keeps its state in the toggle flag; a press shows the other state.
    const bool showsChecked = getToggleState() != isButtonDown;
    auto image = isButtonDown ? getDownImage() : (isMouseOver ? getOverImage() : getNormalImage());
    const int w = getWidth(), h = getHeight();

    if (image.isValid())
    {
        // Compares height-to-width ratios to find the limiting side. A 40 x 40 picture in a 190 x
        // 31 button has 1 against about 0.16, so the height limits it and it is drawn 31 x 31.
        const float imageRatio = (float) image.getHeight() / (float) image.getWidth();
        const float destRatio = (float) h / (float) w;
        int newW = w, newH = h;

        if (imageRatio > destRatio)
            newW = juce::roundToInt ((float) h / imageRatio);
        else
            newH = juce::roundToInt ((float) w * imageRatio);

        getLookAndFeel().drawImageButton (g, &image, 0, (h - newH) / 2, newW, newH, juce::Colours::transparentBlack, 1.0f, *this);
        return;
    }

    // Without artwork: an outlined box, filled with a tick when checked.
    const auto box = juce::Rectangle<float> (0.0f, 0.0f, (float) h, (float) h).reduced (6.0f);
    g.setColour (juce::Colour (0xffd0d0d0));
    g.drawRoundedRectangle (box, 3.0f, 1.5f);

    if (showsChecked)
    {
        g.setColour (juce::Colour (0xff4fc3d4));
        g.fillRoundedRectangle (box.reduced (3.0f), 2.0f);
        juce::Path tick;
        tick.startNewSubPath (box.getX() + box.getWidth() * 0.25f, box.getCentreY());
        tick.lineTo (box.getX() + box.getWidth() * 0.45f, box.getY() + box.getHeight() * 0.7f);
        tick.lineTo (box.getX() + box.getWidth() * 0.78f, box.getY() + box.getHeight() * 0.3f);
        g.setColour (juce::Colours::white);
        g.strokePath (tick, juce::PathStrokeType (2.0f));
    }
}

//==============================================================================
SxCheckbox::SxCheckbox (const juce::String& name, const juce::String& caption, SxControlChangedCallback* listenerToUse)
    : SxComponent (name), listener (listenerToUse)
{
    setBounds (0, 0, 190, 31);

    uncheckedImage = corvane::getInterfaceImage ("check_box_square_inactive");
    checkedImage = corvane::getInterfaceImage ("check_box_square_active");

    button = new SxCheckboxImageButton (name);
    addAndMakeVisible (button);
    corvane::setBoundsFromExpression (*button, "0,0, parent.width, parent.height");
    button->setName (name);
    button->addListener (this);

    label = new juce::Label ("SxPanelComponentTitleLabel", caption);
    label->setColour (juce::Label::textColourId, juce::Colour (240, 240, 240));
    label->setFont (juce::Font (11.0f));
    label->setSize (getWidth(), 23);
    label->setJustificationType (juce::Justification::centredLeft);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    const int pictureWidth = checkedImage.isValid() ? checkedImage.getWidth() : 32;
    corvane::setBoundsFromExpression (*label, "parent.height +1, (parent.height/2-1) - (parent.height - " + juce::String ((int) (label->getFont().getHeight() / 2.0f)) + ")/2 , parent.width - " + juce::String (pictureWidth) + ", parent.height");

    setChecked (false);
    // In front of the label, the button receives clicks over the caption too.
    button->toFront (true);
}

SxCheckbox::~SxCheckbox() { deleteAllChildren(); }

bool SxCheckbox::isChecked() const { return button->getToggleState(); }

void SxCheckbox::setChecked (bool checked)
{
    button->setToggleState (checked, juce::dontSendNotification);
    const auto& shown = checked ? checkedImage : uncheckedImage;
    const auto& other = checked ? uncheckedImage : checkedImage;
    // The pressed picture is that of the opposite state, previewing what a release will give. The
    // first argument keeps the button from resizing to the picture.
    button->setImages (false, true, true, shown, 1.0f, {}, shown, 1.0f, {}, other, 1.0f, {});
}

void SxCheckbox::buttonClicked (juce::Button*)
{
    // The button does not toggle itself, so the flip happens here, before the listener can ask for
    // the new state.
    setChecked (! isChecked());

    if (listener != nullptr)
        listener->controlChanged (this);
}

void SxCheckbox::fitToCaption()
{
    const int height = getHeight();
    const juce::Font font (juce::jmin ((float) height * 0.6f, 15.0f));
    // A height of 31 gives a font height of 15 and 32 extra; a height of 20 gives 12 and 28. The
    // extra leaves room beside the text for the picture.
    const int extra = height < 24 ? height + 8 : 32;
    setSize (font.getStringWidth (label->getText()) + extra, height);
}
