/*
 * Checks that slider rows and the plain fields bound to them stay in step. update() copies a field
 * to its slider without telling anyone; a drag writes the field at the release and notifies
 * listeners later through the message queue, so a listener finds the new value in place. Other
 * tests cover byte fields, conversion between values and text, row placement, and a panel with a
 * small effect that reacts to edits by slider name. After a drag the message loop is run or
 * flushed before notifications are checked.
 */
#include "WidgetTestSupport.h"
#include "widgets/SxLayoutComponent.h"
#include "widgets/SxSliderRows.h"
#include "widgets/ToolkitHost.h"

#include <gtest/gtest.h>

using corvane::test::runMessageLoopUntil;
using corvane::test::TestWindow;

namespace
{
// Records, for each notification, what the bound field held at that moment.
struct FieldReader : juce::Slider::Listener
{
    explicit FieldReader (const float* f) : field (f) {}
    void sliderValueChanged (juce::Slider* s) override
    {
        seen.push_back (*field);
        names.add (s->getName());
    }
    const float* field;
    std::vector<float> seen;
    juce::StringArray names;
};

// Registers itself as the toolkit host for its lifetime and clears the host when destroyed, so two
// must not overlap. It keeps a reference to the main component, which has to be declared earlier
// so that it outlives the host.
struct MainComponentHost : corvane::ToolkitHost
{
    explicit MainComponentHost (juce::Component& c) : main (c) { corvane::setToolkitHost (this); }
    ~MainComponentHost() override { corvane::setToolkitHost (nullptr); }
    juce::Component* getMainComponent() override { return &main; }
    void enterModal (juce::Component* c, int) override { c->enterModalState (false); }
    juce::Component* exitModal (juce::Component* c) override
    {
        c->exitModalState (1);
        return juce::Component::getCurrentlyModalComponent();
    }
    juce::Component& main;
};

// Drags a slider's thumb from one value to another, release included.
void dragSlider (TestWindow& window, juce::Slider& slider, std::initializer_list<double> values, juce::int64 startTime = 1000)
{
    // Values are turned into pixel positions at mid-height, so the slider must already have its
    // size. The first value is the press, the others are drags 50 ms apart.
    const int y = slider.getHeight() / 2;
    auto time = startTime;
    bool first = true;

    for (auto v : values)
    {
        const juce::Point<int> at ((int) std::round (slider.getPositionOfValue (v)), y);
        if (first)
            window.press (slider, at, time);
        else
            window.drag (slider, at, time);
        first = false;
        time += 50;
    }

    // Releases where the last value lies, so the release adds no movement. The list must not be
    // empty, as its last element is read here.
    const juce::Point<int> end ((int) std::round (slider.getPositionOfValue (*(values.end() - 1))), y);
    window.release (slider, end, time);
}
} // namespace

TEST (SxSlider, ReleaseWritesTheFieldBeforeListenersHearOfIt)
{
    TestWindow window (400, 100);
    float field = 0.5f;
    auto* row = new SxSlider ("strengthSlider", nullptr);
    window.addAndMakeVisible (row);
    row->setBounds (10, 10, 305, 40);
    row->setValuePointer (&field);
    FieldReader reader (&field);
    row->addListener (&reader);
    row->addListener (nullptr);
    row->update();

    // Out and back before the release: nothing written, nobody told.
    dragSlider (window, *row->slider, { 0.5, 0.73, 0.5 });
    ASSERT_TRUE (corvane::test::flushMessageQueue());
    EXPECT_EQ (field, 0.5f);
    EXPECT_TRUE (reader.seen.empty());

    dragSlider (window, *row->slider, { 0.5, 0.6, 0.73 }, 5000);
    EXPECT_EQ (field, 0.73f); // written at the release itself
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! reader.seen.empty(); }));
    // Seeing 0.73 inside the callback proves the order: the field was written first and the
    // listener called after.
    EXPECT_EQ (reader.seen, std::vector<float> { 0.73f });
    EXPECT_EQ (reader.names[0], "strengthSlider");

    // The model changes elsewhere: update shows it and tells nobody.
    field = 0.2f;
    row->update();
    EXPECT_DOUBLE_EQ (row->slider->getValue(), 0.2);
    ASSERT_TRUE (corvane::test::flushMessageQueue());
    EXPECT_EQ (reader.seen.size(), 1u);

    delete row;
}

TEST (SxSlider, ShowsTheNearestStepButKeepsTheField)
{
    SxSlider row ("s", nullptr);
    float field = 0.125f;
    row.setValuePointer (&field);
    row.update();
    // Steps are 0.01 wide: 0.125 is 12.5 steps, which rounds up to 13, so the slider holds 0.13
    // and its text is 13.
    EXPECT_NEAR (row.slider->getValue(), 0.13, 1e-9);
    EXPECT_EQ (row.slider->getTextFromValue (row.slider->getValue()), "13");
    EXPECT_EQ (field, 0.125f);

    field = 7.0f; // outside the range
    row.update();
    // Limited to the maximum of 1.0 for display, while the model keeps 7.0: showing a value must
    // not edit it.
    EXPECT_EQ (row.slider->getValue(), 1.0);
    EXPECT_EQ (field, 7.0f);
}

TEST (SxSlider, ByteFieldsTakeTheTruncatedLowByte)
{
    struct Case
    {
        double value;
        juce::uint8 stored;
    };

    // The fraction is cut off, then the low eight bits are kept: 255.7 becomes 255, 256 is 0x100
    // and leaves 0, 257.2 becomes 257 and leaves 1.
    const Case cases[] = { { 0.99, 0 }, { 1.0, 1 }, { 128.5, 128 }, { 255.7, 255 }, { 256.0, 0 }, { 257.2, 1 } };

    SxSliderBase slider ("byte");
    slider.setRange (0.0, 300.0, 0.01);
    // Starts at 77, which no case stores, so the first expected 0 can only come from a write.
    juce::uint8 byte = 77;
    float unused = -1.0f;
    slider.setValuePointer (&unused);
    slider.setByteValuePointer (&byte); // drops the float binding

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        slider.setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (byte, c.stored);
    }

    EXPECT_EQ (unused, -1.0f);
}

TEST (SxSlider, BothBindingsApplyTheByteLast)
{
    SxSliderBase slider ("both");
    slider.setRange (0.0, 255.0, 1.0);
    juce::uint8 byte = 200;
    float value = 10.0f;
    // Order matters: binding the float after the byte keeps both, whereas binding the byte last
    // drops the float, as in the test above.
    slider.setByteValuePointer (&byte);
    slider.setValuePointer (&value);
    // The float's 10 is applied first and the byte's 200 after it, so 200 is what stays. An edit,
    // by contrast, writes both fields.
    slider.refreshFromModel();
    EXPECT_EQ (slider.getValue(), 200.0);

    slider.setValue (31.0, juce::sendNotificationSync);
    EXPECT_EQ (value, 31.0f);
    EXPECT_EQ (byte, 31);
}

TEST (SxSlider, ValueTexts)
{
    struct Case
    {
        double minimum, maximum, value;
        const char* suffix;
        const char* text;
    };

    // Ranges that end at 1 show hundredths, the 0 to 255 range the plain number. 0.29 * 100 falls
    // just under 29 in binary floating point, so cutting off the fraction would give 28; it has to
    // be rounded.
    const Case cases[] = {
        { 0, 1, 0.5, "", "50" },
        { -1, 1, -0.25, "", "-25" },
        { -1, 1, -1.0, "", "-100" },
        { -1, 1, 1.0, "", "100" },
        { 0, 1, 0.29, "", "29" },
        { 0, 1, 0.5, "%", "50%" },
        { 0, 255, 128, "", "128" },
        { 0, 255, 2.5, "", "2" }, // ties go to the even neighbour
        { 0, 255, 3.5, "", "4" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        SxSliderBase slider ("t");
        slider.setRange (c.minimum, c.maximum, 0.0);
        slider.setTextValueSuffix (c.suffix);
        EXPECT_EQ (slider.getTextFromValue (c.value), c.text);
    }
}

TEST (SxSlider, TypedTextReadsBack)
{
    struct Case
    {
        double minimum, maximum;
        const char* suffix;
        const char* typed;
        double value;
    };

    // Reading undoes the display: 75 on a 0 to 1 range is 0.75, while on 0 to 255 the number stays
    // as it is. Leading blanks and plus signs are skipped, trailing text is ignored, and text
    // without a number gives 0.
    const Case cases[] = {
        { 0, 1, "%", "75%", 0.75 },
        { 0, 1, "%", "  75", 0.75 },
        { 0, 1, "%", "+ +40%", 0.40 },
        { -1, 1, "", "-25", -0.25 },
        { 0, 1, "", "abc", 0.0 },
        { 0, 255, "", "128 units", 128.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        SxSliderBase slider ("t");
        slider.setRange (c.minimum, c.maximum, 0.0);
        slider.setTextValueSuffix (c.suffix);
        EXPECT_NEAR (slider.getValueFromText (c.typed), c.value, 1e-12);
    }
}

namespace
{
// Stands in for an effect layer: its panel's sliders are bound to its fields, it
// hears of edits by slider name and marks itself for rendering.
struct TestEffectLayer : juce::Slider::Listener,
                         SxControlChangedCallback
{
    float brightness = 0.5f;
    float red = 0.4f, green = 0.4f, blue = 0.2f;
    bool needsRender = false;
    juce::StringArray changed;
    SxRGBSlider* weights = nullptr;

    void sliderValueChanged (juce::Slider* slider) override { controlChanged (slider); }

    void controlChanged (juce::Component* source) override
    {
        const auto name = source->getName();
        changed.add (name);

        // The prefix matches all three weight sliders; the red one carries it without a suffix.
        if (name.startsWith ("redGreenBlueSlider"))
            keepWeightsSummingToOne (name);

        needsRender = true;
    }

    // Keeps the edited weight and shares what is left between the other two in their old
    // proportion. With green moved to 0.6 beside red 0.4 and blue 0.2, rest is 0.4 and total 0.6,
    // so red becomes 0.4 * 0.4 / 0.6 = 0.267 and blue 0.4 - 0.267 = 0.133.
    void keepWeightsSummingToOne (const juce::String& name)
    {
        float* moved = name.endsWith ("Green") ? &green : (name.endsWith ("Blue") ? &blue : &red);
        float* others[2];
        int n = 0;
        for (auto* w : { &red, &green, &blue })
            if (w != moved)
                others[n++] = w;

        const float rest = 1.0f - *moved;
        // The floor of 0.01 below keeps both weights from reaching zero, so this total is still
        // above zero on the next edit and can be divided by.
        const float total = *others[0] + *others[1];
        *others[0] = juce::jmax (rest * *others[0] / total, 0.01f);
        *others[1] = juce::jmax (rest - *others[0], 0.01f);

        // update() shows the new weights without notifying; a refresh that notified would come
        // straight back here.
        if (weights != nullptr)
            weights->update();
    }
};
} // namespace

TEST (SxSlider, PanelEditReachesTheEffectAndMarksItForRendering)
{
    TestWindow window (420, 300);
    // The host must exist before the drag, because the value bubble is added to its main
    // component.
    MainComponentHost host (window);
    TestEffectLayer layer;

    auto* panel = new SxLayoutComponent (false, true);
    window.addAndMakeVisible (panel);
    panel->setBounds (0, 0, 320, 300);

    auto* brightness = new SxLabelSlider ("brightnessSlider", nullptr, "Brightness", false);
    brightness->setValuePointer (&layer.brightness);
    brightness->addListener (&layer);
    panel->addControl (brightness, false);

    auto* weights = new SxRGBSlider ("redGreenBlueSlider", panel, "Filter", false);
    weights->setRedValuePointer (&layer.red);
    weights->setGreenValuePointer (&layer.green);
    weights->setBlueValuePointer (&layer.blue);
    weights->addSliderListener (&layer);
    layer.weights = weights;
    panel->addControl (weights, false);

    // Layout comes first, as the pixel positions used for dragging depend on the sliders' widths;
    // update() then loads the fields.
    panel->relayout();
    panel->update();
    EXPECT_NEAR (weights->greenSlider->getValue(), 0.4, 1e-9);

    // While dragging, the value bubble shows inside the main component.
    const int childrenBefore = window.getNumChildComponents();
    auto& inner = *brightness->slider;
    const int y = inner.getHeight() / 2;
    window.press (inner, { (int) inner.getPositionOfValue (0.5), y }, 1000);
    window.drag (inner, { (int) inner.getPositionOfValue (0.8), y }, 1050);
    EXPECT_EQ (window.getNumChildComponents(), childrenBefore + 1);
    EXPECT_FALSE (layer.needsRender);
    window.release (inner, { (int) inner.getPositionOfValue (0.8), y }, 1100);

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return layer.needsRender; }));
    EXPECT_NEAR (layer.brightness, 0.8f, 0.011f);
    EXPECT_EQ (layer.changed, juce::StringArray { "brightnessSlider" });

    // A weight edit: the effect restores the sum and the row shows it without
    // sending anything more.
    layer.needsRender = false;
    dragSlider (window, *weights->greenSlider, { 0.4, 0.6 }, 3000);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return layer.needsRender; }));
    // Lets any further notification arrive. The list below gains just the green entry, so
    // correcting red and blue sent nothing.
    ASSERT_TRUE (corvane::test::flushMessageQueue());
    EXPECT_EQ (layer.changed, (juce::StringArray { "brightnessSlider", "redGreenBlueSliderGreen" }));
    EXPECT_NEAR (layer.green, 0.6f, 1e-6f);
    EXPECT_NEAR (layer.red + layer.blue, 0.4f, 1e-5f);
    // Red is about 0.267 while the slider shows 0.27; the tolerance is half a step and a little
    // more.
    EXPECT_NEAR (weights->slider->getValue(), layer.red, 0.006);
    EXPECT_NEAR (weights->blueSlider->getValue(), layer.blue, 0.006);
}

TEST (SxSliderRows, CaptionsAndPlacement)
{
    juce::Component panel;
    panel.setSize (300, 200);

    auto* plain = new SxLabelSlider ("a", nullptr, "Saturation", false);
    // The row sizes itself when it joins a parent, here to the panel's width of 300, so the panel
    // needs its size first.
    panel.addAndMakeVisible (plain);
    EXPECT_EQ (plain->getBounds(), juce::Rectangle<int> (0, 0, 300, 44));
    EXPECT_EQ (plain->label->getName(), "SxLabelSliderLabel");
    EXPECT_EQ (plain->label->getBounds(), juce::Rectangle<int> (0, 0, 190, 23));
    EXPECT_EQ (plain->slider->getBounds(), juce::Rectangle<int> (5, 10, 295, 34));

    // Compact: the slider starts where the caption text ends.
    auto* shortCaption = new SxLabelSlider ("b", nullptr, "Grain", true);
    auto* longCaption = new SxLabelSlider ("c", nullptr, "Grain Strength", true);
    panel.addAndMakeVisible (shortCaption);
    panel.addAndMakeVisible (longCaption);
    EXPECT_EQ (shortCaption->getHeight(), 34);
    EXPECT_EQ (shortCaption->label->getY(), 5);
    EXPECT_EQ (shortCaption->slider->getX(), shortCaption->label->getTextWidth());
    EXPECT_GT (longCaption->slider->getX(), shortCaption->slider->getX());
    EXPECT_EQ (longCaption->slider->getRight(), 300);

    auto* bipolar = new SxNegativeToOneLabelSlider ("d", nullptr, "Cool", "Warm");
    panel.addAndMakeVisible (bipolar);
    EXPECT_EQ (bipolar->getBounds(), juce::Rectangle<int> (0, 0, 295, 44));
    EXPECT_EQ (bipolar->slider->getComponentID(), "sliderControlComponent");
    EXPECT_EQ (bipolar->slider->getMinimum(), -1.0);
    EXPECT_EQ (bipolar->slider->getValue(), 0.0);
    for (auto [value, text] : { std::pair { -1.0, "-100" }, { 0.0, "0" }, { 1.0, "100" } })
        EXPECT_EQ (bipolar->slider->getTextFromValue (value), text);
    juce::StringArray labels;
    for (auto* child : bipolar->getChildren())
    {
        if (auto* l = dynamic_cast<juce::Label*> (child))
        {
            labels.add (l->getName());
            if (l->getName() == "SxNegativeToOneLabelSliderLabel2")
            {
                EXPECT_EQ (l->getBounds(), juce::Rectangle<int> (242, 0, 190, 23));
            }
        }
    }
    EXPECT_EQ (labels, (juce::StringArray { "SxNegativeToOneLabelSliderLabel", "SxNegativeToOneLabelSliderLabel2" }));

    // Without a second caption text just one label is created.
    auto* oneCaption = new SxNegativeToOneLabelSlider ("e", nullptr, "Amount", {});
    panel.addAndMakeVisible (oneCaption);
    int captions = 0;
    for (auto* child : oneCaption->getChildren())
        captions += dynamic_cast<juce::Label*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (captions, 1);
}

TEST (SxSliderRows, ColourWeightRowLayout)
{
    juce::Component panel;
    panel.setSize (300, 200);
    auto* row = new SxRGBSlider ("redGreenBlueSlider", nullptr, "ignored", false);
    panel.addAndMakeVisible (row);
    row->setBounds (0, 0, 300, 45);

    EXPECT_EQ (row->slider->getName(), "redGreenBlueSlider");
    EXPECT_EQ (row->greenSlider->getName(), "redGreenBlueSliderGreen");
    EXPECT_EQ (row->blueSlider->getName(), "redGreenBlueSliderBlue");
    // The three sliders fill 5 to 300 without gaps: 5 + 100 = 105, 105 + 95 = 200, 200 + 100 =
    // 300.
    EXPECT_EQ (row->slider->getBounds(), juce::Rectangle<int> (5, 10, 100, 34));
    EXPECT_EQ (row->greenSlider->getBounds(), juce::Rectangle<int> (105, 10, 95, 34));
    EXPECT_EQ (row->blueSlider->getBounds(), juce::Rectangle<int> (200, 10, 100, 34));
    EXPECT_EQ (row->greenSlider->getTooltip(), "Green Filter Strength.");

    auto* caption = dynamic_cast<juce::Label*> (row->findChildWithID ({}));
    for (auto* child : row->getChildren())
    {
        if (child->getName() == "SxRGBSliderGreenLabel")
            caption = dynamic_cast<juce::Label*> (child);
    }
    ASSERT_NE (caption, nullptr);
    // The row supplies this caption itself; the text passed to the constructor is not used for it.
    EXPECT_EQ (caption->getText(), "Green");
    EXPECT_NEAR (caption->getBounds().getCentreX(), row->greenSlider->getBounds().getCentreX(), 1);
}
