// The drawing canvas in its dialog on the program's real main window; strokes are
// drawn with the mouse through the window's peer.

#include "effects/BrushDabs.h"
#include "library/host/LibraryTestHost.h"
#include "library/panels/SxDrawOnCanvas.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxInputCloseComponent.h"

#include <gtest/gtest.h>

#include <cmath>

using corvane::test::LibraryHost;
using corvane::test::LibraryHostFixture;

namespace
{
// Keeps the sender beside each drawing, so a test can check both how often the owner was told and
// that the dialog, not its canvas, was named as the source.
struct StrokeOwner : SxDrawOnCanvasComponentCallback
{
    void strokesChanged (juce::Component* source, SxDrawing drawing) override
    {
        sources.push_back (source);
        drawings.push_back (std::move (drawing));
    }

    std::vector<juce::Component*> sources;
    std::vector<SxDrawing> drawings;
};

// A mask with every byte different from its neighbours, so a restore must be exact.
corvane::Retained<SxImageAlphaByte> makePatternedMask (int width, int height)
{
    corvane::Retained<SxImageAlphaByte> mask (SxImageAlphaByte::create (width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask->setValue ((std::uint8_t) (128 + (x * 7 + y * 13) % 127), x, y);
    return mask;
}

bool sameBytes (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    // The sizes are compared first because memcmp reads as many bytes from b as a has pixels.
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight()
           && std::memcmp (a.getData(), b.getData(), a.getNumPixels()) == 0;
}

struct CanvasFixture : LibraryHostFixture
{
    // With the default size the mask matches the 700 x 250 canvas, so mouse and mask positions
    // coincide. The fatal assertions here leave this helper but do not stop the calling test.
    void open (int maskWidth = 700, int maskHeight = 250)
    {
        mask.reset (SxImageAlphaByte::create (maskWidth, maskHeight));
        mask->fill (255);
        dialog.showDialog ({}, mask.get(), "Sign here");
        ASSERT_NE (dialog.canvas, nullptr);
        ASSERT_EQ (dialog.canvas->getBounds(), juce::Rectangle<int> (50, 70, 700, 250));
    }

    // The mask a single dab of the default brush at a mask position gives.
    corvane::Retained<SxImageAlphaByte> expectedDabs (std::initializer_list<juce::Point<float>> at)
    {
        // Built on white at the mask's size, so it can match only a mask that was also white
        // before the stroke. The comparison is byte for byte, which makes the brush settings part
        // of the expectation.
        corvane::Retained<SxImageAlphaByte> expected (SxImageAlphaByte::create (mask->getWidth(), mask->getHeight()));
        expected->fill (255);
        SxBrush brush (15, 1.0f, 1.0f);
        for (auto p : at)
            corvane::stampBrushSegment (expected.get(), nullptr, p.x, p.y, 1.0f, &brush, 1.0f);
        return expected;
    }

    // Plays press, drags and release in canvas coordinates, releasing at the last point. A single
    // point gives a press and release with no drag. The list must not be empty, since its first
    // element is read unconditionally.
    void stroke (std::initializer_list<juce::Point<float>> points)
    {
        auto* canvas = dialog.canvas.getComponent();
        auto it = points.begin();
        host.press (*canvas, *it);
        for (++it; it != points.end(); ++it)
            host.drag (*canvas, *it);
        host.release (*canvas, *std::prev (points.end()));
    }

    // The mask outlives the dialog, as its owner's does.
    corvane::Retained<SxImageAlphaByte> mask;
    StrokeOwner owner;
    // Declared last so that it is destroyed first, while the mask and owner it was given still
    // exist.
    SxDrawCanvasDialogComponent dialog { "drawDialog", &owner };
};
} // namespace

TEST_F (CanvasFixture, TheDialogIsAModalFrameOverTheMainComponent)
{
    auto& main = host.main();
    // Emptied so that the last entry checked below can only come from opening this dialog.
    main.entered.clear();
    open();

    auto* frame = dialog.frame.getComponent();
    ASSERT_NE (frame, nullptr);
    EXPECT_EQ (frame->getParentComponent(), &main);
    EXPECT_EQ (frame->getName(), "sxDrawCanvasDialogComponent");
    EXPECT_EQ (frame->getWidth(), 800);
    EXPECT_EQ (frame->getHeight(), 396);
    // Passing false asks whether the frame is modal at all, not whether it is the foremost modal
    // component.
    EXPECT_TRUE (frame->isCurrentlyModal (false));
    ASSERT_FALSE (main.entered.empty());
    EXPECT_EQ (main.entered.back().component, frame);

    EXPECT_EQ (dialog.applyButton->getBounds(), juce::Rectangle<int> (550, 330, 72, 26));
    EXPECT_EQ (dialog.cancelButton->getBounds(), juce::Rectangle<int> (458, 330, 72, 26));
    EXPECT_EQ (dialog.clearButton->getBounds(), juce::Rectangle<int> (258, 330, 72, 26));
    EXPECT_EQ (host.find<juce::Label> (*frame, "editorLabel")->getText(), "Sign here");
}

TEST_F (CanvasFixture, AClickIsOnePointAndOneDab)
{
    open();
    stroke ({ { 100.0f, 100.0f } });

    ASSERT_EQ (dialog.canvas->getStrokes().size(), 1u);
    ASSERT_EQ (dialog.canvas->getStrokes()[0].size(), 1u);
    const auto point = dialog.canvas->getStrokes()[0][0];
    EXPECT_EQ (point.x, 100.0f);
    EXPECT_EQ (point.y, 100.0f);
    EXPECT_EQ (point.weight, 1.0f);
    EXPECT_TRUE (sameBytes (*mask, *expectedDabs ({ { 100.0f, 100.0f } })));

    // The canvas tells its own receiver (the dialog) at the release; the owner waits for Apply.
    EXPECT_TRUE (owner.drawings.empty());
    // What the canvas shows is the mask.
    const auto v = mask->getValue (100, 100);
    // Guards the pixel check that follows: on an untouched white mask it would pass without
    // showing that a dab appears.
    EXPECT_LT (v, 255);
    EXPECT_EQ (LibraryHost::pixelOf (*dialog.canvas, 100, 100), juce::Colour (v, v, v));
}

TEST_F (CanvasFixture, PointsFollowTheDragOneStepApart)
{
    open();
    // The spacing is a seventh of the 15 px brush, about 2.14 px. A 10 px move holds 4.67 of
    // these, so four points join the pressed one and the remaining 1.43 px adds none.
    const float step = 15.0f / 7.0f;

    // One move of 10 px: four steps.
    stroke ({ { 100.0f, 100.0f }, { 110.0f, 100.0f } });
    const auto& first = dialog.canvas->getStrokes().back();
    ASSERT_EQ (first.size(), 5u);
    for (int k = 1; k < 5; ++k)
        EXPECT_NEAR (first[(size_t) k].x, 100.0f + (float) k * step, 1.0e-4f) << k;

    // 2 px is short of a step; 1 px more reaches one, measured from the last point.
    stroke ({ { 200.0f, 50.0f }, { 202.0f, 50.0f }, { 203.0f, 50.0f } });
    const auto& second = dialog.canvas->getStrokes().back();
    ASSERT_EQ (second.size(), 2u);
    EXPECT_NEAR (second[1].x - second[0].x, step, 1.0e-4f);
    EXPECT_EQ (second[1].y, 50.0f);
    EXPECT_EQ (dialog.canvas->getStrokes().size(), 2u);
}

TEST_F (CanvasFixture, DabsLandAtTheMasksScaleOfTheCanvas)
{
    // The mask is twice the canvas in both directions, so (100, 60) lands at (200, 120). The dab
    // itself is not doubled: the expected one uses the same 15 px brush.
    open (1400, 500);
    stroke ({ { 100.0f, 60.0f } });
    EXPECT_TRUE (sameBytes (*mask, *expectedDabs ({ { 200.0f, 120.0f } })));
}

TEST_F (CanvasFixture, ClearWhitensTheMaskAndTellsNobody)
{
    open();
    stroke ({ { 100.0f, 100.0f }, { 140.0f, 120.0f } });
    host.triggerClick (*dialog.clearButton);

    EXPECT_TRUE (dialog.canvas->getStrokes().empty());
    corvane::Retained<SxImageAlphaByte> white (SxImageAlphaByte::create (700, 250));
    white->fill (255);
    EXPECT_TRUE (sameBytes (*mask, *white));
    EXPECT_TRUE (owner.drawings.empty());
    EXPECT_TRUE (dialog.isOpen());
}

TEST_F (CanvasFixture, CancelAndAClickOutsidePutTheMaskBackApplyKeepsTheMarks)
{
    auto& main = host.main();
    enum class Close
    {
        cancel,
        outside,
        apply
    };

    for (const auto how : { Close::cancel, Close::outside, Close::apply })
    {
        SCOPED_TRACE ((int) how);
        // Resets the records in place; the dialog holds the owner's address, which does not
        // change.
        owner = {};
        mask = makePatternedMask (700, 250);
        // An independent copy taken before the dialog opens, since the strokes are drawn straight
        // into the mask.
        const corvane::Retained<SxImageAlphaByte> before (mask->clone());
        dialog.showDialog ({}, mask.get(), "Sign");
        // Turns null when the frame is deleted, which is what the wait below watches for.
        juce::Component::SafePointer<juce::Component> frame (dialog.frame.getComponent());
        stroke ({ { 300.0f, 100.0f }, { 320.0f, 110.0f } });
        // Without a visible change here, the restore checks would pass even if closing restored
        // nothing.
        ASSERT_FALSE (sameBytes (*mask, *before));
        const auto drawn = corvane::Retained<SxImageAlphaByte> (mask->clone());

        if (how == Close::cancel)
            host.triggerClick (*dialog.cancelButton);
        else if (how == Close::apply)
            host.triggerClick (*dialog.applyButton);
        else
            host.click (main, { 5.0f, (float) main.getHeight() - 5.0f });

        ASSERT_TRUE (host.runUntil ([&]
                                    { return frame == nullptr; }));
        EXPECT_FALSE (dialog.isOpen());
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        EXPECT_EQ (dialog.canvas, nullptr);

        if (how == Close::apply)
        {
            EXPECT_TRUE (sameBytes (*mask, *drawn));
            ASSERT_EQ (owner.drawings.size(), 1u);
            // The owner sees the dialog as the source, although the strokes were collected by the
            // canvas.
            EXPECT_EQ (owner.sources[0], &dialog);
            ASSERT_EQ (owner.drawings[0].size(), 1u);
            // In canvas coordinates, whatever the mask's size.
            EXPECT_EQ (owner.drawings[0][0].front().x, 300.0f);
        }
        else
        {
            EXPECT_TRUE (sameBytes (*mask, *before));
            EXPECT_TRUE (owner.drawings.empty());
        }
    }
}

TEST_F (CanvasFixture, WithoutAMaskTheMouseRecordsNothing)
{
    open();
    dialog.canvas->setTargetMask (nullptr);
    stroke ({ { 100.0f, 100.0f }, { 130.0f, 100.0f } });
    EXPECT_TRUE (dialog.canvas->getStrokes().empty());
}

TEST_F (CanvasFixture, TheBrushSizeReachesTheOpenCanvasOnly)
{
    open();
    // The fraction is dropped, giving a 30 px brush. Steps of about 4.29 px fit twice into the 10
    // px drag, so the stroke has three points with the pressed one.
    dialog.setBrushSize (30.7f);
    stroke ({ { 100.0f, 100.0f }, { 110.0f, 100.0f } });
    // A 30 px dab: steps of 30 / 7.
    EXPECT_EQ (dialog.canvas->getStrokes().back().size(), 3u);
    EXPECT_EQ (dialog.canvas->getBrush()->getDiameter(), 30.0f);

    host.triggerClick (*dialog.cancelButton);
    ASSERT_TRUE (host.runUntil ([this]
                                { return dialog.canvas == nullptr; }));
    // The frame took its canvas with it.
    dialog.setBrushSize (10.0f);
}

TEST_F (CanvasFixture, ADialogGoneWhileOpenTakesItsFrameAlong)
{
    mask.reset (SxImageAlphaByte::create (700, 250));
    mask->fill (255);
    juce::Component::SafePointer<juce::Component> frame;
    {
        // A local dialog is used instead of the fixture's so that its destructor runs at the
        // closing brace.
        SxDrawCanvasDialogComponent shortLived ("drawDialog", &owner);
        shortLived.showDialog ({}, mask.get(), "Sign");
        frame = shortLived.frame.getComponent();
        ASSERT_NE (frame, nullptr);
    }
    // Checked without running the message loop, so the destructor itself must remove the frame and
    // end the modal state.
    EXPECT_EQ (frame, nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (DrawOnCanvas, RedrawingMapsTheDialogCanvasOntoTheMask)
{
    SxDrawOnCanvasComponent canvas ("canvas", nullptr);
    // The size sets the mapping: 1400 over 700 and 500 over 250 both give 2, so the point (100,
    // 50) is drawn at (200, 100).
    canvas.setSize (700, 250);
    corvane::Retained<SxImageAlphaByte> mask (SxImageAlphaByte::create (1400, 500));
    // Starting from black shows that redrawing whitens the mask before it stamps the strokes,
    // because the expected mask is white around the dab.
    mask->fill (0);
    canvas.setTargetMask (mask.get());
    canvas.setStrokes ({ { SxPathPoint (100.0f, 50.0f) } });
    // New strokes do not draw themselves.
    EXPECT_EQ (mask->getValue (200, 100), 0);

    canvas.redrawStrokes();

    corvane::Retained<SxImageAlphaByte> expected (SxImageAlphaByte::create (1400, 500));
    expected->fill (255);
    SxBrush brush (15, 1.0f, 1.0f);
    corvane::stampBrushSegment (expected.get(), nullptr, 200.0f, 100.0f, 1.0f, &brush, 1.0f);
    EXPECT_TRUE (sameBytes (*mask, *expected));
}
