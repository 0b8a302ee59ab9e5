/*
 * Tests a row made of a caption, a slider and a number box that all show one float, the model.
 * Values enter by typing, by dragging or from the model through update, and the tests follow each
 * into the other parts. Range decides whether the number is a percentage. The listener hears less
 * than the model does: it is told when a drag ends or the box loses focus, while the model changes
 * sooner.
 */
#include "library/host/PanelTestHost.h"
#include "library/panels/EditableNumber.h"
#include "library/panels/SxLabelSliderPro.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxLabel.h"

#include <gtest/gtest.h>

using corvane::test::PanelHostFixture;
using corvane::test::runMessageLoopUntil;

namespace
{
// Keeps each reported value in order, so a test can tell one report from two and not only see the
// last value.
struct SliderReceiver : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider* s) override { values.push_back (s->getValue()); }
    std::vector<double> values;
};

// Owns the row and the float it points to. The row is deleted in the destructor body, while the
// model and the receiver it refers to still exist. Deleting through the safe pointer does nothing
// if the row has already gone.
struct ProSliderFixture : PanelHostFixture
{
    ProSliderFixture()
    {
        row = new SxLabelSliderPro ("redSlider", nullptr, "Red");
        watched = row;
        panelArea.addAndMakeVisible (row);
        row->setValuePointer (&model);
        row->setSliderListener (&receiver);
    }

    ~ProSliderFixture() override { delete watched.getComponent(); }

    // What the number box does with typed text: Return, or the focus leaving.
    void type (const juce::String& text, bool returnKey)
    {
        // The editor is filled without a change message, so only the closing call, Return or focus
        // loss, can pass the text on to the slider.
        row->numberBox->startEditing();
        row->numberBox->editor->setText (text, false);

        if (returnKey)
            row->numberBox->textEditorReturnKeyPressed (*row->numberBox->editor);
        else
            row->numberBox->textEditorFocusLost (*row->numberBox->editor);
    }

    juce::String shown() const { return row->numberBox->label->getText(); }

    float model = 0.0f;
    SliderReceiver receiver;
    SxLabelSliderPro* row = nullptr;
    juce::Component::SafePointer<SxLabelSliderPro> watched;
};
} // namespace

TEST_F (ProSliderFixture, TheRowPlacesCaptionSliderAndNumberBox)
{
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 0, 300, 34));
    EXPECT_EQ (row->caption->getName(), "SxLabelSliderProLabel");
    EXPECT_EQ (row->caption->getBounds(), juce::Rectangle<int> (0, 0, 80, 23));
    // The slider ends at 80 + 179 = 259, which leaves 4 px before the number box. It starts 4 px
    // above the row's top edge.
    EXPECT_EQ (row->slider->getBounds(), juce::Rectangle<int> (80, -4, 179, 34));
    EXPECT_EQ (row->numberBox->getBounds(), juce::Rectangle<int> (263, 2, 36, 18));
    EXPECT_FALSE (row->numberBox->background->isVisible());
}

TEST_F (ProSliderFixture, TheNumberShowsWholeValuesInPercentUpToOne)
{
    struct Case
    {
        double minimum, maximum, step, value;
        bool percent;
        int boxMinimum, boxMaximum;
        const char* text;
    };

    // The percent cases have bounds no further than 1 from zero, and the box then gets the bounds
    // times 100. The two modes treat fractions differently: 0.125 becomes 12.5 and shows 13, but
    // outside percent mode 100.7 is cut to 100.
    const Case cases[] = {
        { 0, 1, 0.01, 0.5, true, 0, 100, "50" },
        { -1, 1, 0.01, -0.25, true, -100, 100, "-25" },
        { 0, 255, 1, 100.7, false, 0, 255, "100" },
        // Scaled, then rounded: 0..0.5 types 0 to 50.
        { 0, 0.5, 0.01, 0.333, true, 0, 50, "33" },
        { -0.5, 0.5, 0.01, 0.125, true, -50, 50, "13" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        row->setRange (c.minimum, c.maximum, c.step);
        // The number has to follow even when no notification is sent.
        row->setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (row->isPercentMode(), c.percent);
        EXPECT_EQ (row->numberBox->minimum, c.boxMinimum);
        EXPECT_EQ (row->numberBox->maximum, c.boxMaximum);
        EXPECT_EQ (shown(), c.text);
        EXPECT_EQ (row->numberBox->editor->getText(), c.text);
        // The slider itself moves continuously.
        EXPECT_EQ (row->slider->getInterval(), 0.0);
    }
}

TEST_F (ProSliderFixture, ATypedNumberMovesSliderAndModelAndTellsTheListenerOnlyWhenTheBoxIsLeft)
{
    type ("37", true);
    // The default range is in percent, so 37 is divided by 100 on its way to slider and model.
    EXPECT_DOUBLE_EQ (row->slider->getValue(), 0.37);
    EXPECT_FLOAT_EQ (model, 0.37f);
    EXPECT_EQ (shown(), "37");
    // Return commits the number but the box keeps the report back until it is left, as the next
    // entry does.
    EXPECT_TRUE (receiver.values.empty());

    type ("80", false);
    EXPECT_FLOAT_EQ (model, 0.8f);
    ASSERT_EQ (receiver.values.size(), 1u);
    EXPECT_DOUBLE_EQ (receiver.values[0], 0.8);

    // Leaves percent mode, so the 200 typed next is taken as it stands.
    row->setRange (0, 255, 0);
    type ("200", true);
    EXPECT_FLOAT_EQ (model, 200.0f);

    // The slider's own late notification changes nothing more.
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered]
                                     { *delivered = true; });
    ASSERT_TRUE (runMessageLoopUntil ([delivered]
                                      { return *delivered; }));
    EXPECT_EQ (shown(), "200");
    EXPECT_EQ (receiver.values.size(), 1u);
}

TEST_F (ProSliderFixture, ADragIsReportedWhenItEnds)
{
    row->setRange (0, 255, 0);
    auto& s = *row->slider;
    const int y = s.getHeight() / 2;
    // Times only ever increase across the gesture, and the points stay at mid height so that the
    // drag is purely horizontal.
    window.press (s, { 20, y }, time += 100);
    window.drag (s, { 90, y }, time += 20);
    window.drag (s, { 120, y }, time += 20);
    EXPECT_TRUE (receiver.values.empty());
    // The number follows the drag.
    EXPECT_EQ (shown(), juce::String ((int) s.getValue()));
    EXPECT_GT (model, 0.0f);

    window.release (s, { 120, y }, time += 20);
    ASSERT_EQ (receiver.values.size(), 1u);
    // One report for the whole gesture, carrying the final value and none of those passed on the
    // way.
    EXPECT_EQ (receiver.values[0], s.getValue());

    // An update shows the model without telling anybody.
    model = 12.0f;
    row->update();
    EXPECT_EQ (s.getValue(), 12.0);
    EXPECT_EQ (shown(), "12");
    EXPECT_EQ (receiver.values.size(), 1u);
}

TEST_F (ProSliderFixture, TheCaptionLightsUpWhileThePointerIsOverTheRow)
{
    const auto captionColour = [this]
    { return row->caption->findColour (juce::Label::textColourId); };

    window.move (*row->caption, { 40, 10 }, time += 100);
    EXPECT_EQ (captionColour(), juce::Colour (87, 195, 211));
    EXPECT_TRUE (row->numberBox->background->isVisible());

    // Over the number box it stays lit; off the row it goes back.
    window.move (*row->numberBox->label, { 10, 5 }, time += 100);
    EXPECT_EQ (captionColour(), juce::Colour (87, 195, 211));
    window.move (view, { 10, 10 }, time += 100);
    EXPECT_EQ (captionColour(), juce::Colour (250, 250, 250));
    EXPECT_FALSE (row->numberBox->background->isVisible());
}
