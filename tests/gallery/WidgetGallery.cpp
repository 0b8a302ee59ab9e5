// Shows the toolkit's widgets in one window, to look at them. Not a test.
//   widget_gallery [--seconds N] [--shot file.png] [--drag] [--page 2 [--show what]]
// --drag holds a slider mid-drag so its value bubble shows; --shot writes the
// window's own rendering after a short wait. Page 2 shows the tabs, tool row,
// chips and choosers; --show opens one of naming, alert, plugin, popover, chip,
// grain, preferences, tab, menu or tooltip over it.

#include "GalleryTeardown.h"
#include "ToolkitTwoPage.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/SxCheckbox.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxLabel.h"
#include "widgets/SxLayoutComponent.h"
#include "widgets/SxRoundedComponent.h"
#include "widgets/SxScrollingSegmentController.h"
#include "widgets/SxSliderRows.h"
#include "widgets/ToolkitHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Holds the numbers the slider rows are bound to by address. It is a member of Gallery, so it
// outlives the rows, which are deleted in the destructor body.
struct Model
{
    float saturation = 0.35f, brightness = 0.6f, contrast = 0.125f, tone = -0.25f;
    float red = 0.4f, green = 0.4f, blue = 0.2f;
    float grain = 0.8f;
};

// The first page, and the ToolkitHost while it exists. It lays out one panel of slider rows bound
// to the model, and beside it the segment controllers, cards and labels at fixed places.
class Gallery : public juce::Component,
                public corvane::ToolkitHost
{
public:
    Gallery()
    {
        setOpaque (true);
        corvane::setToolkitHost (this);

        panel = new SxLayoutComponent (false, true);
        addAndMakeVisible (panel);
        panel->setBounds (20, 40, 300, 420);

        auto* saturation = new SxLabelSlider ("saturationOutsideSlider", nullptr, "Saturation Outside", false);
        saturation->setValuePointer (&model.saturation);
        panel->addControl (saturation, false);

        // This row's slider is kept as dragTarget below, and holdDrag presses it at 0.6, the value
        // brightness starts with.
        auto* brightness = new SxLabelSlider ("brightnessSlider", nullptr, "Brightness", true);
        brightness->setValuePointer (&model.brightness);
        panel->addControl (brightness, false);

        // 0.125 is 12.5 per cent, a half that shows how the row rounds its number.
        auto* contrast = new SxLabelSlider ("contrastSlider", nullptr, "Contrast (0.125 shown as 13)", false);
        contrast->setValuePointer (&model.contrast);
        panel->addControl (contrast, false);

        auto* tone = new SxNegativeToOneLabelSlider ("toneSlider", nullptr, "Cool", "Warm");
        tone->setValuePointer (&model.tone);
        panel->addControl (tone, false);

        auto* weights = new SxRGBSlider ("redGreenBlueSlider", nullptr, "Filter", false);
        weights->setRedValuePointer (&model.red);
        weights->setGreenValuePointer (&model.green);
        weights->setBlueValuePointer (&model.blue);
        panel->addControl (weights, false);

        auto* disabled = new SxLabelSlider ("grainSlider", nullptr, "Grain Strength (disabled)", false);
        disabled->setValuePointer (&model.grain);
        disabled->setSliderEnabled (false);
        panel->addControl (disabled, false);

        auto* check = new SxCheckbox ("showToolTips", "Show Tool Tips", nullptr);
        check->setChecked (true);
        panel->addControl (check, true);

        // Layout and update come after the last row is added and the value pointers are set.
        panel->relayout();
        panel->update();
        dragTarget = brightness->slider;

        segments = new SxScrollingSegmentController (true);
        addAndMakeVisible (segments);
        segments->setBounds (360, 40, 400, 24);
        // Two segments take 200 of the 400 pixels, so 100 are left on each side when they are
        // centred. The second controller needs 7 x 80 = 560, more than its 400, which brings out
        // the arrows.
        segments->segmentWidth = 100;
        segments->addSegment ("Custom");
        segments->addSegment ("Square");
        segments->buildSegments();
        segments->setClicksEnabled (true);
        // Called by hand because setBounds ran before there were segments to place.
        segments->resized();

        manySegments = new SxScrollingSegmentController (false);
        addAndMakeVisible (manySegments);
        manySegments->setBounds (360, 80, 400, 30);
        manySegments->segmentWidth = 80;
        for (auto title : { "1:1", "4:3", "3:2", "16:9", "5:4", "7:5", "2:1" })
            manySegments->addSegment (title);
        manySegments->buildSegments();
        manySegments->setClicksEnabled (true);
        // Counts from zero, so this selects "3:2".
        manySegments->setSelectedSegment (2);
        manySegments->resized();

        auto* card = new SxRoundedComponent ("aboutBoxRounded", 4.5f, false, false, true, false);
        addAndMakeVisible (card);
        card->setBounds (350, 130, 400, 197);
        auto* cardText = new SxLabel ("aboutText", "Corvane Black & White 2.6.5");
        cardText->setColour (juce::Label::textColourId, juce::Colours::white);
        cardText->setJustificationType (juce::Justification::centred);
        // The text needs its parent before the expression is applied, as that reads the card's
        // size: 197 / 2 - 12 = 86.5, which centres the 24 pixel high label.
        card->addAndMakeVisible (cardText);
        corvane::setBoundsFromExpression (*cardText, "0, (parent.height / 2) - 12, left + parent.width, top + 24");

        auto* headed = new SxRoundedComponent ("headed", 4.5f, true, true, false, true);
        addAndMakeVisible (headed);
        headed->setBounds (360, 340, 190, 120);

        auto* swatch = new SxColorComponent();
        const juce::uint8 halfRed[4] = { 0x80, 0xff, 0x00, 0x00 };
        juce::uint32 value;
        // Copies the four bytes as they lie in memory, so the number depends on the byte order:
        // 0x0000ff80 on a little-endian machine.
        std::memcpy (&value, halfRed, 4);
        swatch->setColour (value);
        addAndMakeVisible (swatch);
        swatch->setBounds (570, 340, 80, 50);

        auto* label = new SxLabel ("widthLabel", "SxLabel width: ");
        // The width is measured before the new text is set, so the number shown is that of the
        // caption without the number.
        label->setText (label->getText() + juce::String (label->getTextWidth()), juce::dontSendNotification);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (label);
        label->setBounds (570, 400, 200, 23);
    }

    ~Gallery() override
    {
        // The host pointer is cleared while the page is still whole, so it does not outlast the
        // page.
        corvane::setToolkitHost (nullptr);
        gallery::deleteChildrenInOrder (*this);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff262626));
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.setFont (13.0f);
        g.drawText ("SxLayoutComponent (300 x 420) with slider rows", 20, 14, 320, 20, juce::Justification::left);
        g.drawText ("SxScrollingSegmentController: 2 x 100 in 400 (centred), 7 x 80 in 400 (arrows)", 360, 14, 600, 20, juce::Justification::left);
    }

    juce::Component* getMainComponent() override { return this; }
    // The beep flag is ignored on this page. The false leaves the keyboard focus where it is.
    void enterModal (juce::Component* c, int) override { c->enterModalState (false); }
    juce::Component* exitModal (juce::Component* c) override
    {
        if (c != nullptr)
            c->exitModalState (1);
        return juce::Component::getCurrentlyModalComponent();
    }

    // Presses the compact slider and drags it, leaving the button down.
    void holdDrag()
    {
        // getPeer returns null until the gallery is on the desktop, so addToDesktop must come
        // before this call.
        auto& peer = *getPeer();
        const auto at = [&] (double v)
        {
            // Turns a slider value into a point at mid-height on the slider, then into gallery
            // coordinates. The gallery is itself the desktop window, so these are also what the
            // peer expects.
            return getLocalPoint (dragTarget, juce::Point<float> ((float) dragTarget->getPositionOfValue (v), (float) dragTarget->getHeight() / 2.0f));
        };
        const auto t = juce::Time::currentTimeMillis();
        const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
        // The press lands on the thumb, at the starting value of 0.6. The second event has the
        // button still down 40 ms later at 0.72, so it counts as a drag; no release follows, and
        // the slider stays held.
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at (0.6), down, 1.0f, 0.0f, t);
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at (0.72), down, 1.0f, 0.0f, t + 40);
    }

private:
    Model model;
    SxLayoutComponent* panel;
    SxScrollingSegmentController* segments;
    SxScrollingSegmentController* manySegments;
    // Points into the brightness row, which the panel holds; it is not owned here.
    juce::Slider* dragTarget = nullptr;
};
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // StringArray gives an empty string for an index past the end, so a trailing "--seconds" reads
    // as 0 and a trailing "--shot" writes nothing.
    const int seconds = args.contains ("--seconds") ? args[args.indexOf ("--seconds") + 1].getIntValue() : 3;
    const auto shot = args.contains ("--shot") ? args[args.indexOf ("--shot") + 1] : juce::String();

    // Having a creator function makes JUCE treat the program as a standalone application, though
    // this one returns no application object.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return nullptr; };
    // Must outlive the components. Both pages live in inner blocks, so they are destroyed before
    // it.
    juce::ScopedJuceInitialiser_GUI juce;

    const auto writeShot = [&shot] (juce::Component& c)
    {
        if (shot.isEmpty())
            return;

        // Renders the component with its children; a pop-up in a desktop window of its own would
        // not be in the picture.
        auto image = c.createComponentSnapshot (c.getLocalBounds());
        juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (shot));
        // FileOutputStream adds to the end of an existing file, so an old picture has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    };

    if (args.contains ("--page") && args[args.indexOf ("--page") + 1] == "2")
    {
        gallery::ToolkitTwoPage page;
        page.setBounds (0, 0, 1100, 660);
        page.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        page.setVisible (true);
        // Lets the window appear and handle its first messages before something is opened over it.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

        if (args.contains ("--show"))
            page.show (args[args.indexOf ("--show") + 1]);

        // Long enough for the 300 ms slide of the preferences dialog to finish before the picture
        // is taken.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1200);
        writeShot (page);
        // 300 + 1200 = 1500 ms have already passed, so the default 3 seconds leave 1500 more. With
        // 1 second the difference is negative and jmax makes it 0.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmax (0, seconds * 1000 - 1500));
        page.removeFromDesktop();
        return 0;
    }

    {
        // The block ends the gallery's life before main returns and JUCE shuts down.
        Gallery gallery;
        gallery.setBounds (0, 0, 800, 480);
        gallery.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        gallery.setVisible (true);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

        if (args.contains ("--drag"))
            gallery.holdDrag();

        // Gives the held slider time to show its bubble before the picture is taken.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

        writeShot (gallery);

        // Two waits of 300 ms are taken off, so 3 seconds leave 2400 ms here.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmax (0, seconds * 1000 - 600));
        gallery.removeFromDesktop();
    }

    return 0;
}
