#include "presets/CropWithAspect.h"
#include "support/RunLoopDescriptors.h"
#include "widgets/SxImageComponents.h"
#include "widgets/ToolkitTestHost.h"

#include <gtest/gtest.h>

#include <memory>

using corvane::test::TestWindow;
using corvane::test::ToolkitTestHost;

namespace
{
struct Receiver : CropPictureReceiver
{
    bool takeCroppedPicture (CropWithAspectController*, SxImageRgbaBytes* picture) override
    {
        ++deliveries;
        if (picture != nullptr)
            size = { picture->getWidth(), picture->getHeight() };
        if (keeps)
            kept.reset (picture);
        return keeps;
    }

    int deliveries = 0;
    bool keeps = true;
    juce::Point<int> size;
    corvane::Retained<SxImageRgbaBytes> kept;
};

// A main window of 600 x 600 (panels of 400) with the toolkit's host.
struct AspectFixture
{
    AspectFixture() : main (600, 600), host (main) {}

    // Shows the panel framing (x, y, width, height) of the picture; while its loop
    // runs, step looks at it and ends it.
    void show (SxImageRgbaBytes* picture, juce::Rectangle<float> frame, SxImageRgbaBytes* aspect, std::function<void (CropWithAspectController&)> step)
    {
        auto* panel = new CropWithAspectController (&receiver);
        juce::MessageManager::callAsync ([panel = juce::Component::SafePointer<CropWithAspectController> (panel), step]
                                         {
                                             if (panel != nullptr)
                                                 step (*panel); });
        panel->showForPicture (picture, frame.getX(), frame.getY(), frame.getRight(), frame.getBottom(), aspect, &main);
    }

    TestWindow main;
    ToolkitTestHost host;
    Receiver receiver;
};

SxImageRgbaBytes* newPicture (int width, int height) { return SxImageRgbaBytes::create (width, height); }
} // namespace

TEST (CropWithAspect, AWholeFrameTakesTheAspectPicturesRatioAndApplies)
{
    AspectFixture f;
    SxImageRgbaBytes wide (200, 100);
    juce::Rectangle<float> seen;

    f.show (newPicture (400, 400), { 0.0f, 0.0f, 400.0f, 400.0f }, &wide, [&] (CropWithAspectController& panel)
            {
                EXPECT_TRUE (f.host.modalEntries == 1);
                seen = panel.getCropRect();
                panel.controlChanged (panel.applyButton); });

    // As wide as the picture and half as high, centred.
    EXPECT_NEAR (seen.getWidth(), 400.0f, 3.0f);
    EXPECT_NEAR (seen.getHeight(), 200.0f, 3.0f);
    EXPECT_NEAR (seen.getCentreY(), 200.0f, 3.0f);
    ASSERT_EQ (f.receiver.deliveries, 1);
    EXPECT_NEAR (f.receiver.size.x, 400, 3);
    EXPECT_NEAR (f.receiver.size.y, 200, 3);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (CropWithAspect, APartFrameStaysAndAFrameOutsideIsClamped)
{
    AspectFixture f;
    SxImageRgbaBytes wide (200, 100);
    juce::Rectangle<float> seen;

    f.show (newPicture (400, 300), { 100.0f, 50.0f, 200.0f, 300.0f }, &wide, [&] (CropWithAspectController& panel)
            {
                seen = panel.getCropRect();
                panel.controlChanged (panel.applyButton); });

    // No aspect fit for a frame that is not the whole picture.
    EXPECT_NEAR (seen.getX(), 100.0f, 2.0f);
    EXPECT_NEAR (seen.getWidth(), 200.0f, 3.0f);
    // Its bottom reached past the picture: cut at the last row.
    ASSERT_EQ (f.receiver.deliveries, 1);
    EXPECT_NEAR (f.receiver.size.y, 250, 3);
}

TEST (CropWithAspect, DismissalAndRefusalDeliverNothingToKeep)
{
    {
        AspectFixture f;
        f.show (newPicture (300, 300), { 0.0f, 0.0f, 300.0f, 300.0f }, nullptr, [&] (CropWithAspectController& panel)
                { panel.callOutBox->mouseUpAttemptWhenModal(); });
        EXPECT_EQ (f.receiver.deliveries, 0);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }
    {
        AspectFixture f;
        f.receiver.keeps = false;
        f.show (newPicture (300, 300), { 0.0f, 0.0f, 300.0f, 300.0f }, nullptr, [&] (CropWithAspectController& panel)
                { panel.controlChanged (panel.applyButton); });
        EXPECT_EQ (f.receiver.deliveries, 1);
        EXPECT_EQ (f.receiver.kept, nullptr);
    }
    {
        // No picture: the panel goes at once, nothing is shown.
        AspectFixture f;
        f.show (nullptr, {}, nullptr, [] (CropWithAspectController&) {});
        EXPECT_EQ (f.host.modalEntries, 0);
    }
}

// Shown from inside the message loop's dispatch, as a click shows it, the panel applies
// also when more descriptors are ready while it waits than the loop ever had: its loop
// leaves that dispatch's own walk through the ready callbacks as it was.
TEST (CropWithAspect, ShownInsideADispatchItAppliesWhateverTheRunLoopReadsMeanwhile)
{
    AspectFixture f;
    SxImageRgbaBytes wide (200, 100);
    std::unique_ptr<corvane::test::RunLoopDescriptors> ready;

    // Applied once its loop has read all those descriptors.
    const auto whileItWaits = [&] (CropWithAspectController& panel)
    {
        const juce::Component::SafePointer<CropWithAspectController> shown (&panel);
        ready = corvane::test::ringMoreThanEverReady ([shown]
                                                      {
                                                          if (shown != nullptr)
                                                              shown->controlChanged (shown->applyButton); });
    };
    ASSERT_TRUE (corvane::test::runInsideADispatch ([&]
                                                    { f.show (newPicture (400, 400), { 0.0f, 0.0f, 400.0f, 400.0f }, &wide, whileItWaits); }));

    EXPECT_NE (ready, nullptr);
    EXPECT_EQ (f.receiver.deliveries, 1);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (CropWithAspect, WithoutAnAspectPictureCornersKeepASquare)
{
    CropWithAspectInsideComponent frame;
    const auto s = frame.constrainSize ({ 120.0f, 80.0f });
    EXPECT_FLOAT_EQ (frame.getAspectRatio(), 1.0f);
    EXPECT_FLOAT_EQ (s.x, 80.0f);
    EXPECT_FLOAT_EQ (s.y, 80.0f);
}
