/*
 * Moves the marker of an angle-and-distance pad by mouse and by update(), and checks the marker,
 * the two bound floats, the text bubble and the callback. Angles are in radians, 0 to the right
 * and growing clockwise because y points down; distance is a fraction of the marker's travel, from
 * 0 to 1. A press or drag writes the floats at once and the receiver is told at the release, while
 * update() goes the other way, from the floats to the marker. The later tests place whole rows:
 * two that join a pad with a slider and colour chips, and one with a rotary slider.
 */
#include "RowTestSupport.h"
#include "library/panels/SxOffsetControl.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxColorPicker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using corvane::argbBytes;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Besides the source it can copy the bound angle at the moment of the call, which shows whether
// the value was written before the receiver was told. With angle left null it records the sources
// alone.
struct ReleaseRecorder : SxControlChangedCallback
{
    void controlChanged (juce::Component* source) override
    {
        sources.add (source);
        if (angle != nullptr)
            anglesAtCall.push_back (*angle);
    }
    const float* angle = nullptr;
    juce::Array<juce::Component*> sources;
    std::vector<float> anglesAtCall;
};

// A 54 x 54 pad in the panel area: marker side 19, radius of travel 17.5.
struct PadFixture : corvane::test::RowFixture
{
    PadFixture()
    {
        panelArea.addAndMakeVisible (pad);
        pad.setBounds (100, 100, 54, 54);
        pad.setAngleBinding (&angle);
        pad.setDistanceBinding (&distance);
    }

    // An assertion can end a test between press and release, so a bubble the press opened is
    // removed here.
    ~PadFixture() override { pad.deleteBubble(); }

    void press (juce::Point<float> at)
    {
        // Time moves on 100 before a press and 20 before a drag or release, so the events of a
        // test carry rising time stamps.
        time += 100;
        window.press (pad, at.roundToInt(), time);
    }

    void drag (juce::Point<float> at) { window.drag (pad, at.roundToInt(), time += 20); }
    void release (juce::Point<float> at) { window.release (pad, at.roundToInt(), time += 20); }

    SxOffsetControl pad { "shadowOffset" };
    // Both start at 9, which is no result the pad gives in these tests, so a value that was never
    // written stands out.
    float angle = 9.0f, distance = 9.0f;
    juce::int64 time = 1000;
};
} // namespace

TEST_F (PadFixture, PressesPutTheMarkerOnOrInsideItsCircle)
{
    // The travel follows from this side: (54 - 19) / 2 = 17.5, so at the circle the marker's edge
    // just touches the pad's edge.
    ASSERT_FLOAT_EQ (pad.getMarkerSide(), 19.0f);

    struct Case
    {
        juce::Point<float> at;
        bool rim;
        juce::Point<float> centre;
        float distance, angle;
    };

    // The centre of the pad is (27, 27). A press at (53, 27) is 26 away, beyond 17.5, so the
    // marker stops at 27 + 17.5 = 44.5 with distance 1. A press at (27, 36) is 9 below the centre,
    // so the marker stays there with distance 9 / 17.5, about 0.51. In rim mode (27, 30) is just 3
    // away, yet the marker is pushed out to 44.5. On the centre itself no direction exists, and
    // the angle is written as 0.
    const Case cases[] = {
        // Beyond the circle on the right: on the circle, straight right.
        { { 53, 27 }, false, { 44.5f, 27 }, 1.0f, 0.0f },
        { { 27, 27 }, false, { 27, 27 }, 0.0f, 0.0f },
        { { 27, 36 }, false, { 27, 36 }, 9.0f / 17.5f, pi / 2 },
        // In rim mode even a press near the centre lands on the circle.
        { { 27, 30 }, true, { 27, 44.5f }, 1.0f, pi / 2 },
        { { 20, 27 }, true, { 9.5f, 27 }, 1.0f, pi },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.at.toString() + (c.rim ? " rim" : ""));
        pad.rimMode = c.rim;
        press (c.at);
        EXPECT_NEAR (pad.getMarkerCentre().x, c.centre.x, 1e-4f);
        EXPECT_NEAR (pad.getMarkerCentre().y, c.centre.y, 1e-4f);
        // Written at the press already.
        EXPECT_NEAR (distance, c.distance, 1e-5f);
        EXPECT_NEAR (angle, c.angle, 1e-5f);
        release (c.at);
    }
}

TEST (OffsetControl, DegreesCountClockwiseFromUp)
{
    struct Case
    {
        float angle;
        const char* text;
    };

    // The text counts from up while the pad counts from the right, a quarter turn apart: -pi / 2
    // reads 0, 0 reads 90 and pi reads 270. A hair to the left of up the text is 0 as well, not
    // 360.
    const Case cases[] = { { -pi / 2, "0" }, { 0.0f, "90" }, { pi / 2, "180" }, { pi, "270" }, { -3 * pi / 4, "316" }, { -pi / 2 - 0.001f, "0" } };

    for (const auto& c : cases)
        EXPECT_EQ (SxOffsetControl::degreesText (c.angle), c.text) << c.angle;
}

TEST_F (PadFixture, TheBubbleLivesFromPressToReleaseAndTheReceiverHearsTheRelease)
{
    juce::Component bubbleHost;
    window.addAndMakeVisible (bubbleHost);
    bubbleHost.setBounds (window.getLocalBounds());
    // The host covers the whole window, so it has to let the mouse through or the presses would
    // never reach the pad.
    bubbleHost.setInterceptsMouseClicks (false, false);
    pad.bubbleEnabled = true;
    pad.bubbleParent = &bubbleHost;
    ReleaseRecorder recorder;
    recorder.angle = &angle;
    pad.clickReceiver = &recorder;

    press ({ 50, 27 });
    auto* bubble = pad.getBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_EQ (bubble->getParentComponent(), &bubbleHost);
    EXPECT_TRUE (bubble->isVisible());
    EXPECT_TRUE (bubble->isAlwaysOnTop());
    // Outside rim mode it shows the direction too.
    EXPECT_EQ (bubble->getText(), "90");

    drag ({ 27, 50 });
    // The drag changes the text of the bubble that is already there instead of making a new one.
    EXPECT_EQ (pad.getBubble(), bubble);
    EXPECT_EQ (bubble->getText(), "180");
    EXPECT_NEAR (angle, pi / 2, 1e-5f);
    EXPECT_TRUE (recorder.sources.isEmpty());

    release ({ 27, 50 });
    EXPECT_EQ (pad.getBubble(), nullptr);
    EXPECT_EQ (bubbleHost.getNumChildComponents(), 0);
    EXPECT_EQ (recorder.sources, juce::Array<juce::Component*> { &pad });
    // The angle copied during the call equals the final one, so the release stores its value
    // before it tells the receiver.
    EXPECT_EQ (recorder.anglesAtCall, std::vector<float> { angle });

    // Without a parent the bubble is a window of its own, gone at the release.
    pad.bubbleParent = nullptr;
    // Counted while no bubble is open, so an equal count after the release shows that the bubble's
    // window is gone.
    const int windows = juce::Desktop::getInstance().getNumComponents();
    press ({ 27, 5 });
    ASSERT_NE (pad.getBubble(), nullptr);
    EXPECT_TRUE (pad.getBubble()->isOnDesktop());
    EXPECT_EQ (pad.getBubble()->getText(), "0");
    release ({ 27, 5 });
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows);

    // Its own timer, should anything start it, takes it away through the pad.
    press ({ 27, 5 });
    // The pad has to learn of this deletion, or getBubble() would return a dangling pointer. The
    // release that follows then finds no bubble to remove.
    pad.getBubble()->timerCallback();
    EXPECT_EQ (pad.getBubble(), nullptr);
    release ({ 27, 5 });
}

TEST_F (PadFixture, UpdatePlacesTheMarkerFromTheModel)
{
    angle = pi / 2;
    distance = 0.5f;
    pad.update();
    EXPECT_NEAR (pad.getMarkerCentre().x, 27.0f, 1e-4f);
    EXPECT_NEAR (pad.getMarkerCentre().y, 27.0f + 8.75f, 1e-4f);

    pad.rimMode = true;
    // Rim mode ignores the stored 0.5 and uses the full radius, so the marker moves from 27 + 8.75
    // to 27 + 17.5.
    pad.update();
    EXPECT_NEAR (pad.getMarkerCentre().y, 27.0f + 17.5f, 1e-4f);

    // Unbound, nothing is read or written: the marker rests at the centre.
    SxOffsetControl loose ("loose");
    panelArea.addAndMakeVisible (loose);
    loose.setBounds (0, 0, 54, 54);
    loose.update();
    EXPECT_EQ (loose.getMarkerCentre(), juce::Point<float> (27.0f, 27.0f));
    // Without bindings a press still moves the marker, held to the circle at 44.5 as usual.
    window.press (loose, { 50, 27 }, 9000);
    window.release (loose, { 50, 27 }, 9020);
    EXPECT_NEAR (loose.getMarkerCentre().x, 44.5f, 1e-4f);
}

TEST_F (PadFixture, ChipRowsWriteEachChipsOwnBindingWhateverTheRowIsCalled)
{
    juce::uint32 first = argbBytes (255, 1, 1, 1), second = argbBytes (255, 2, 2, 2);
    auto* row = place (new SxLabelSliderDualColorPickerRoundSlider ("xcolor2", nullptr, "Shadow", &first, &second, false), 200);
    ReleaseRecorder recorder;
    row->clickReceiver = &recorder;

    // Each chip writes to the address it was bound to, so 10 lands in first and 20 in second. In
    // this row the receiver is given the chip itself as the source, not the row.
    row->colorChanged (row->chip, argbBytes (255, 10, 10, 10));
    row->colorChanged (row->secondChip, argbBytes (255, 20, 20, 20));
    EXPECT_EQ (first, argbBytes (255, 10, 10, 10));
    EXPECT_EQ (second, argbBytes (255, 20, 20, 20));
    EXPECT_EQ (recorder.sources, (juce::Array<juce::Component*> { row->chip, row->secondChip }));

    // Layout: slider, pad, chip and chip in a chain.
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 0, 295, 51));
    EXPECT_EQ (row->slider->getBounds(), juce::Rectangle<int> (5, 21, 132, 20));
    // A part starts 5 pixels after the end of the one before: 5 + 132 + 5 = 142 for the pad and
    // 142 + 54 + 5 = 201 for the first chip.
    EXPECT_EQ (row->offsetControl->getBounds(), juce::Rectangle<int> (142, 0, 54, 54));
    EXPECT_EQ (row->chip->getX(), 201);
    EXPECT_EQ (row->secondChip->getX(), 250);
    EXPECT_EQ (row->offsetControl->getName(), "xcolor2Blue");
    EXPECT_TRUE (row->offsetControl->bubbleEnabled);

    // The single-chip row tells the row itself, and its update reaches the pad.
    float padAngle = pi, padDistance = 1.0f;
    auto* single = place (new SxLabelSliderColorPickerRoundSlider ("glow", nullptr, "Glow", &first, false), 300);
    single->offsetControl->setAngleBinding (&padAngle);
    single->offsetControl->setDistanceBinding (&padDistance);
    single->clickReceiver = &recorder;
    single->colorChanged (single->chip, argbBytes (255, 30, 30, 30));
    EXPECT_EQ (first, argbBytes (255, 30, 30, 30));
    EXPECT_EQ (recorder.sources.getLast(), single);
    EXPECT_EQ (single->chip->getColor(), first);
    // The test never updates the pad itself. Angle pi at distance 1 puts the marker at 27 - 17.5 =
    // 9.5, which shows that the row passed its update on.
    EXPECT_NEAR (single->offsetControl->getMarkerCentre().x, 27.0f - 17.5f, 1e-4f);
    EXPECT_EQ (single->offsetControl->getBounds(), juce::Rectangle<int> (295 - 109, 0, 54, 54));
}

TEST_F (PadFixture, TheRoundRowIsACaptionedRotarySliderInTheStandardSettings)
{
    using R = juce::Rectangle<int>;
    auto* row = place (new SxLabelRoundSlider ("angle", nullptr, "Angle"), 200);
    EXPECT_EQ (row->getBounds(), R (0, 0, 295, 37));
    EXPECT_EQ (row->label->getName(), "SxLabelSliderLabel");
    EXPECT_EQ (row->label->getText(), "Angle");
    EXPECT_EQ (row->label->getBounds(), R (0, 0, 190, 23));

    auto& s = *row->slider;
    EXPECT_EQ (s.getBounds(), R (5, 0, 290, 40));
    EXPECT_EQ (s.getSliderStyle(), juce::Slider::Rotary);
    EXPECT_FALSE (s.isScrollWheelEnabled());
    EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (s.getMinimum(), 0.0);
    EXPECT_EQ (s.getMaximum(), 1.0);
    EXPECT_EQ (s.getInterval(), 0.01);
    EXPECT_DOUBLE_EQ (s.getValue(), 0.5);

    // It shows its binding like any row, and tells nobody of it.
    float amount = 0.25f;
    corvane::test::CountingLayer layer;
    row->addListener (&layer);
    row->setValuePointer (&amount);
    row->update();
    EXPECT_DOUBLE_EQ (s.getValue(), 0.25);
    // A slider may post its change notifications, so the queue is emptied before the empty list
    // can count as proof.
    ASSERT_TRUE (corvane::test::flushMessageQueue());
    EXPECT_TRUE (layer.ids.isEmpty());
}

TEST_F (PadFixture, TheRoundRowsDialIsDrawnWholeInsideTheRow)
{
    // No bounds are set here, so the row is checked at the size it gives itself.
    auto row = std::make_unique<SxLabelRoundSlider> ("angle", nullptr, "Angle");
    panelArea.addAndMakeVisible (*row);

    // The slider is taller than the row; its arc leaves the foot open.
    const auto ink = corvane::test::inkBounds (*row->slider);
    // Checked first, because an empty rectangle would say nothing about where the dial is drawn.
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_TRUE (row->getLocalBounds().contains (ink)) << ink.toString() << " in " << row->getLocalBounds().toString();
}
