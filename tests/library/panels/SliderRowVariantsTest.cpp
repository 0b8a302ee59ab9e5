/*
 * Tests rows that combine one to three sliders with captions and buttons, placed in a parent 300
 * px wide. Simulated presses, drags and releases go through the window to a slider, which writes
 * its bound float at release; the row's listeners hear of it later, through the message queue.
 * Tests therefore run or flush that queue before they look at what a listener recorded. In the
 * other direction, update copies the bound floats into the sliders without telling the listeners.
 * Buttons report by a separate path, a receiver that may be left unset.
 */
#include "RowTestSupport.h"
#include "framework_changes/RelativeLayout.h"
#include "library/host/PanelTestHost.h"
#include "library/panels/SxButtonVariants.h"
#include "library/panels/SxSliderRowVariants.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"

#include <gtest/gtest.h>

#include <memory>

using corvane::test::CountingLayer;
using corvane::test::PanelHostFixture;
using corvane::test::runMessageLoopUntil;

namespace
{
// Keeps the sources in click order, repeats included. It does not own them, so they must be read
// while the rows still exist.
struct ClickRecorder : SxControlChangedCallback
{
    void controlChanged (juce::Component* source) override { sources.add (source); }
    juce::Array<juce::Component*> sources;
};

// Adds nothing to its base; the type gives these tests a suite name of their own.
struct SliderRowFixture : corvane::test::RowFixture
{
};
} // namespace

TEST_F (SliderRowFixture, RowsLayOutInAParentOf300)
{
    using R = juce::Rectangle<int>;

    auto* three = place (new SxLabelThreeSliders ("outlineSmoothingStrengthAndWidthSlider", nullptr, "Depth", "Crinkle", "Width"));
    EXPECT_EQ (three->getBounds(), R (0, 0, 300, 44));
    // The sliders join without gaps: 5 to 105, 105 to 200 and 200 to 300. Each caption starts 5 px
    // left of its slider, at 0, 100 and 195.
    EXPECT_EQ (three->firstSlider->getBounds(), R (5, 10, 100, 34));
    EXPECT_EQ (three->secondSlider->getBounds(), R (105, 10, 95, 34));
    EXPECT_EQ (three->thirdSlider->getBounds(), R (200, 10, 100, 34));
    EXPECT_EQ (three->labels[0]->getX(), 0);
    EXPECT_EQ (three->labels[1]->getX(), 100);
    EXPECT_EQ (three->labels[2]->getX(), 195);
    EXPECT_EQ (three->labels[2]->getText(), "Width");
    // All three carry the row's name, so a name cannot tell them apart. Listeners get ids such as
    // "secondSlider" instead.
    for (auto* s : { three->firstSlider, three->secondSlider, three->thirdSlider })
        EXPECT_EQ (s->getName(), "outlineSmoothingStrengthAndWidthSlider");

    auto* blackAndWhite = place (new SxBlackAndWhiteButtonSlider ("tone", nullptr, "Tone"), 80);
    EXPECT_EQ (blackAndWhite->slider->getX(), 5);
    EXPECT_EQ (blackAndWhite->slider->getWidth(), 196);
    // From left to right: slider 5 to 201, white 206 to 250, black 255 to 299, with 5 px between
    // neighbours.
    EXPECT_EQ (blackAndWhite->whiteButton->getBounds(), R (206, 12, 44, 23));
    EXPECT_EQ (blackAndWhite->blackButton->getBounds(), R (255, 12, 44, 23));
    EXPECT_EQ (blackAndWhite->whiteButton->getName(), "tonewhite");
    EXPECT_EQ (blackAndWhite->blackButton->fillColour, juce::Colours::black);

    auto* withButton = place (new SxLabelSliderButton ("amount", nullptr, "Amount", "Reset"), 160);
    EXPECT_EQ (withButton->getHeight(), 23);
    EXPECT_EQ (withButton->slider->getX(), 80);
    EXPECT_EQ (withButton->slider->getWidth(), 160);
    // The slider ends at 80 + 160 = 240; the button follows 5 px later and ends at 295, 5 px short
    // of the parent's edge.
    EXPECT_EQ (withButton->button->getBounds(), R (245, 2, 50, 21));
    EXPECT_EQ (withButton->button->getName(), "amountButton");
    EXPECT_EQ (withButton->label->getWidth(), 80);
    EXPECT_TRUE (withButton->label->getJustificationType().testFlags (juce::Justification::right));

    auto* hue = place (new SxHueSelectionSlider ("hue", nullptr, "Hue"), 240);
    EXPECT_EQ (hue->getX(), 10);
    EXPECT_EQ (hue->getHeight(), 67);
    // The slider fills the row below the caption: 19 + 48 = 67.
    EXPECT_EQ (hue->slider->getY(), 19);
    EXPECT_EQ (hue->slider->getHeight(), 48);
    EXPECT_NE (dynamic_cast<SxHueSelectSliderLookAndFeel*> (&hue->slider->getLookAndFeel()), nullptr);

    auto* two = place (new SxLabelTwoSliders ("pair", nullptr, "Size", "Soft"), 320);
    // The two sliders meet at 150, and the second caption again starts 5 px before its slider.
    EXPECT_EQ (two->slider->getBounds(), R (5, 10, 145, 34));
    EXPECT_EQ (two->secondSlider->getBounds(), R (150, 10, 150, 34));
    EXPECT_EQ (two->secondaryLabel->getX(), 145);
}

TEST_F (SliderRowFixture, EachSliderWritesItsFieldAtReleaseThenTheLayerHears)
{
    float depth = 0.5f, crinkle = 0.5f, width = 0.5f;
    auto* row = place (new SxLabelThreeSliders ("crease", nullptr, "Depth", "Crinkle", "Width"));
    // The first slider is bound through the row's general setter, the other two through setters of
    // their own.
    row->setValuePointer (&depth);
    row->bindSecondSlider (&crinkle);
    row->bindThirdSlider (&width);
    CountingLayer layer;
    row->addSliderListener (&layer);
    // A null listener has to be tolerated, both here and when the drags below notify.
    row->addSliderListener (nullptr);

    struct Case
    {
        SxSliderBase* slider;
        float* field;
        const char* id;
    };

    const Case cases[] = { { row->firstSlider, &depth, "firstSlider" }, { row->secondSlider, &crinkle, "secondSlider" }, { row->thirdSlider, &width, "thirdSlider" } };
    // Time stamp for the simulated mouse events. Each release comes 200 ms after its press and
    // each drag starts 1000 ms after the one before, so the events stay in order.
    juce::int64 t = 10000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        layer.ids.clear();
        corvane::test::pressAndDragSlider (window, *c.slider, 0.5, 0.8, t);
        EXPECT_EQ (*c.field, 0.5f); // nothing written while the button is held
        corvane::test::releaseSlider (window, *c.slider, 0.8, t + 200);
        // The drag need not land on 0.8 exactly, hence the tolerance. The next check is the strict
        // one: the field must equal what the slider shows.
        EXPECT_NEAR (*c.field, 0.8f, 0.015f);
        EXPECT_FLOAT_EQ (*c.field, (float) c.slider->getValue());
        // The field is already written at this point, while the listener's call is still on its
        // way through the message queue.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return ! layer.ids.isEmpty(); }));
        // Comparing the whole list also proves that one release makes one call, not several.
        EXPECT_EQ (layer.ids, juce::StringArray (c.id));
        t += 1000;
    }

    // Each drag wrote its own field only.
    EXPECT_FLOAT_EQ (depth, (float) row->firstSlider->getValue());
    // The width field needs no second look: its drag was the last, so nothing came after it that
    // could have overwritten it.
    EXPECT_FLOAT_EQ (crinkle, (float) row->secondSlider->getValue());
}

TEST_F (SliderRowFixture, UpdateShowsTheModelWithoutTellingAndSkipsUnboundSliders)
{
    float first = 0.1f, second = 0.2f;
    auto* row = place (new SxLabelThreeSliders ("crease", nullptr, "Depth", "Crinkle", "Width"));
    row->setValuePointer (&first);
    row->bindSecondSlider (&second);
    CountingLayer layer;
    row->addSliderListener (&layer);
    // This slider has no field. The odd value of 0.7 would be lost if update wrote to it anyway.
    row->thirdSlider->setValue (0.7, juce::dontSendNotification);

    row->update();
    // As a double, 0.1f is about 0.1000000015, so this comparison holds only because the value is
    // rounded on its way into the slider.
    EXPECT_DOUBLE_EQ (row->firstSlider->getValue(), 0.1);
    EXPECT_DOUBLE_EQ (row->secondSlider->getValue(), 0.2);
    EXPECT_DOUBLE_EQ (row->thirdSlider->getValue(), 0.7);

    auto* two = place (new SxLabelTwoSliders ("pair", nullptr, "Size", "Soft"));
    // Here the first slider is the unbound one, and it keeps the 0.5 it started with.
    two->bindSecondSlider (&second);
    two->addSliderListener (&layer);
    second = 0.9f;
    two->update();
    EXPECT_DOUBLE_EQ (two->secondSlider->getValue(), 0.9);
    EXPECT_DOUBLE_EQ (two->slider->getValue(), 0.5);

    // Listeners are told through the queue, so the list would be empty without this flush even if
    // update had notified them.
    ASSERT_TRUE (corvane::test::flushMessageQueue());
    EXPECT_TRUE (layer.ids.isEmpty());

    // Disabling reaches every slider and keeps each one's own look.
    row->setSliderEnabled (false);
    for (auto* s : { row->firstSlider, row->secondSlider, row->thirdSlider })
        EXPECT_FALSE (s->isEnabled());
    auto* hue = place (new SxHueSelectionSlider ("hue", nullptr, "Hue"));
    hue->setSliderEnabled (false);
    // Changing the enabled state must not swap the hue slider's own look and feel for a general
    // one.
    EXPECT_NE (dynamic_cast<SxHueSelectSliderLookAndFeel*> (&hue->slider->getLookAndFeel()), nullptr);
}

TEST_F (SliderRowFixture, ButtonsReachOnlyASetReceiverByName)
{
    auto* blackAndWhite = place (new SxBlackAndWhiteButtonSlider ("tone", nullptr, "Tone"), 100);
    auto* withButton = place (new SxLabelSliderButton ("amount", nullptr, "Amount", "Reset"), 200);

    // Without a receiver a click does nothing.
    clickOn (*blackAndWhite->whiteButton, { 10, 10 });
    clickOn (*withButton->button, { 10, 10 });

    ClickRecorder recorder;
    blackAndWhite->clickReceiver = &recorder;
    withButton->clickReceiver = &recorder;
    clickOn (*blackAndWhite->blackButton, { 10, 10 });
    clickOn (*withButton->button, { 10, 10 });
    // Exactly two: the clicks made before a receiver was set are not delivered late. The assert
    // also stops the test before it reads sources that are missing.
    ASSERT_EQ (recorder.sources.size(), 2);
    // A button's name is the row's name plus a suffix, here "tone" + "black", and that is what a
    // receiver tells buttons apart by.
    EXPECT_EQ (recorder.sources[0]->getName(), "toneblack");
    EXPECT_EQ (recorder.sources[1]->getName(), "amountButton");
}

TEST_F (SliderRowFixture, BlackAndWhiteRowWithoutCaptionIsABareSlider)
{
    // The empty caption is what drops the buttons and the label. Their pointers stay null, so code
    // that uses such a row has to check them.
    auto* bare = place (new SxBlackAndWhiteButtonSlider ("tone", nullptr, {}));
    EXPECT_EQ (bare->getNumChildComponents(), 1);
    EXPECT_EQ (bare->whiteButton, nullptr);
    EXPECT_EQ (bare->label, nullptr);
    EXPECT_EQ (corvane::getBoundsExpression (*bare), juce::String());
    // In a parent 300 px wide the slider would run from 0 to 295.
    EXPECT_EQ (corvane::getBoundsExpression (*bare->slider), "0, 0, left + parent.width - 5, top + 20");
}

TEST_F (SliderRowFixture, WithoutAPopUpParentOnlyTheFirstSliderBubblesInTheMainComponent)
{
    auto* row = place (new SxLabelTwoSliders ("pair", nullptr, "Size", "Soft"));
    juce::int64 t = 20000;

    for (auto* s : { row->slider, row->secondSlider })
    {
        // The first slider's bubble becomes a child of the window, the second's a desktop window
        // of its own. Both counts are taken anew in each round, before the press, and each round
        // ends with a release and a flush.
        const bool first = s == row->slider;
        SCOPED_TRACE (first ? "first" : "second");
        const int windowChildren = window.getNumChildComponents();
        const int desktopWindows = juce::Desktop::getInstance().getNumComponents();

        corvane::test::pressAndDragSlider (window, *s, 0.5, 0.6, t);
        EXPECT_EQ (window.getNumChildComponents(), windowChildren + (first ? 1 : 0));
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopWindows + (first ? 0 : 1));
        corvane::test::releaseSlider (window, *s, 0.6, t + 200);
        ASSERT_TRUE (corvane::test::flushMessageQueue());
        t += 1000;
    }
}
