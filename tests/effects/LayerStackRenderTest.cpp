/*
 * Renders small stacks and checks both the pixels and how often each layer ran. A step layer
 * doubles the red value it receives and adds its step and gain, so a single pixel tells which
 * layers took part and in what order. Layers keep their output until they are marked, and the
 * per-layer counters show whether a pass reused it or rendered again. The other tests follow the
 * request handed to the layers, ownership of the returned image, selection, and edits to the
 * stack.
 */
#include "LayerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace corvane::test;

// A picture layer and three step layers (steps 1, 2, 3) above it.
class LayerStackRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.setCallback (&owner);
        manager.appendLayer (new StaticImageLayer (picture.get()));
        // The layer in steps[i] sits at stack index i + 1, because the picture has index 0.
        for (int step = 1; step <= 3; ++step)
        {
            auto* layer = new StepLayer (step);
            steps.push_back (layer);
            manager.appendLayer (layer);
        }
    }

    // Snapshot of the counters, which only grow; tests that run several passes compare two
    // snapshots.
    std::vector<int> renderCounts() const
    {
        std::vector<int> counts;
        for (auto* layer : steps)
            counts.push_back (layer->renders.load());
        return counts;
    }

    // Returns -1 for a missing image, a value no pixel can have, so a null result fails the
    // comparison instead of crashing.
    static int redOf (const SxImageRgbaBytes* image) { return image != nullptr ? image->getPixel (1, 1).r : -1; }

    corvane::Retained<SxImageRgbaBytes> picture = makePicture (4, 3, 10);
    RecordingOwner owner;
    LayerManager manager;
    std::vector<StepLayer*> steps;
};

// Doubling makes the order matter: 10 becomes 21, then 44, then 91, and another order of the steps
// would give another number.
TEST_F (LayerStackRenderTest, RendersBottomUp)
{
    auto* result = manager.render (nullptr, false, false);
    // ((10 * 2 + 1) * 2 + 2) * 2 + 3
    EXPECT_EQ (redOf (result), 91);
    EXPECT_EQ (renderCounts(), (std::vector<int> { 1, 1, 1 }));
    EXPECT_EQ (result->getWidth(), 4);
}

TEST_F (LayerStackRenderTest, RerendersOnlyInvalidatedLayersAndTheirDependants)
{
    struct Case
    {
        const char* name;
        int invalidated; // index into steps
        bool topDependsOnBelow;
        std::vector<int> expectedExtraRenders;
    };

    // A mark spreads upwards only, through layers that depend on what lies below. In the last case
    // the top layer is independent, so it keeps its output although the middle one renders again.
    const Case cases[] = {
        { "top layer", 2, true, { 0, 0, 1 } },
        { "middle layer", 1, true, { 0, 1, 1 } },
        { "bottom effect", 0, true, { 1, 1, 1 } },
        { "middle, top independent", 1, false, { 0, 1, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        steps[2]->setDependsOnLayersBelow (c.topDependsOnBelow);
        // A full pass after changing the dependency flag leaves no layer marked, so the counts
        // taken next are a clean baseline for this case.
        manager.invalidateAll();
        manager.render (nullptr, false, false);
        const auto before = renderCounts();

        manager.render (nullptr, false, false);
        EXPECT_EQ (renderCounts(), before) << "nothing marked, nothing renders";

        manager.invalidateFrom (steps[(size_t) c.invalidated], false);
        manager.render (nullptr, false, false);

        const auto after = renderCounts();
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ (after[i] - before[i], c.expectedExtraRenders[i]) << "layer " << i;
    }
}

TEST_F (LayerStackRenderTest, ChangedSettingsShowInTheNextPass)
{
    manager.render (nullptr, false, false);
    // Writing the field alone marks nothing; layerChanged() marks the layer and those above it and
    // tells the owner. Red then goes 10, 23, 48, 99.
    steps[0]->gain = 2.0f;
    steps[0]->layerChanged (nullptr);

    EXPECT_EQ (owner.getNumChanges(), 1);
    EXPECT_EQ (redOf (manager.render (nullptr, false, false)), ((10 * 2 + 3) * 2 + 2) * 2 + 3);
}

TEST_F (LayerStackRenderTest, RegionChangeAsksForThatRegion)
{
    const SxPixelRect region (1.0f, 1.0f, 2.0f, 2.0f);
    steps[1]->layerChanged (&region);

    ASSERT_EQ (owner.getNumChanges(), 1);
    EXPECT_TRUE (owner.changes[0].hasRegion);
    EXPECT_EQ (owner.changes[0].region, region);
    EXPECT_TRUE (steps[2]->needsRender());
}

TEST_F (LayerStackRenderTest, HiddenLayersAreSkipped)
{
    // A hidden layer passes its input through: 10 becomes 21, the second step is left out, and the
    // third gives 45.
    steps[1]->setVisible (false);
    EXPECT_EQ (redOf (manager.render (nullptr, false, false)), (10 * 2 + 1) * 2 + 3);
    EXPECT_EQ (steps[1]->renders.load(), 0);

    for (auto* layer : steps)
        layer->setVisible (false);
    // With no effect to run, the picture itself comes back, not a copy.
    EXPECT_EQ (manager.render (nullptr, false, false), picture.get());
}

TEST_F (LayerStackRenderTest, PictureAloneIsCopiedWhenTaken)
{
    manager.clearLayers (false, true);
    // The clear above deleted the step layers, so the pointers kept here would dangle.
    steps.clear();

    EXPECT_EQ (manager.render (nullptr, false, false), picture.get());

    // The third argument hands the result to the caller. The picture still belongs to the stack,
    // so a copy with equal content is returned instead.
    corvane::Retained<SxImageRgbaBytes> taken (manager.render (nullptr, false, true));
    ASSERT_NE (taken, nullptr);
    EXPECT_NE (taken.get(), picture.get());
    EXPECT_TRUE (taken->equals (picture.get()));
}

TEST_F (LayerStackRenderTest, TakenResultIsHandedOverAndRenderedAgainNextTime)
{
    corvane::Retained<SxImageRgbaBytes> taken (manager.render (nullptr, false, true));
    ASSERT_NE (taken, nullptr);
    EXPECT_EQ (redOf (taken.get()), 91);
    // The top layer gave its buffer away and has nothing cached. The next pass renders it again
    // into another image, while the two layers below reuse their output, hence the counts 1, 1, 2.
    EXPECT_FALSE (steps[2]->holdsOutput());

    auto* again = manager.render (nullptr, false, false);
    EXPECT_NE (again, taken.get());
    EXPECT_EQ (redOf (again), 91);
    EXPECT_EQ (renderCounts(), (std::vector<int> { 1, 1, 2 }));
}

TEST_F (LayerStackRenderTest, ScaleComesFromOwnerOrPendingRequest)
{
    owner.scale = 1.25f;
    manager.render (nullptr, false, false);
    EXPECT_FLOAT_EQ (steps[0]->lastScale.load(), 1.25f);

    LayerRenderRequest pending;
    pending.scale = 0.5f;
    pending.thumbnailRender = true;
    pending.region = { 0.0f, 0.0f, 1.0f, 1.0f };
    manager.setPendingRequest (pending);
    // Without new marks the layers would reuse their output and never see the pending scale.
    manager.invalidateAll();
    manager.render (nullptr, false, false);

    EXPECT_FLOAT_EQ (steps[0]->lastScale.load(), 0.5f);
    // The layer keeps the request it last rendered with, so it can be inspected after the pass.
    // Rectangles include their last pixel: the whole 4 x 3 picture is 0, 0 to 3, 2.
    const auto* stored = steps[0]->getRenderRequest();
    EXPECT_TRUE (stored->thumbnailRender);
    EXPECT_EQ (stored->region, SxPixelRect (0.0f, 0.0f, 3.0f, 2.0f)) << "the whole picture replaces the pending region";
    EXPECT_NE (stored->regionMask, nullptr);

    // Consumed: the next pass asks the owner again.
    manager.invalidateAll();
    manager.render (nullptr, false, false);
    EXPECT_FLOAT_EQ (steps[0]->lastScale.load(), 1.25f);
}

TEST_F (LayerStackRenderTest, RegionArgumentIsClampedToThePicture)
{
    // Only the horizontal edges lie outside the 4 x 3 picture: -5 becomes 0 and 100 becomes 3, the
    // last column. The rows 1 to 2 are already inside and stay as they are.
    const SxPixelRect region (-5.0f, 1.0f, 100.0f, 2.0f);
    manager.render (&region, true, false);
    const auto* stored = steps[0]->getRenderRequest();
    EXPECT_EQ (stored->region, SxPixelRect (0.0f, 1.0f, 3.0f, 2.0f));
    // The second argument of render() arrives in the request as this flag.
    EXPECT_TRUE (stored->requestFlag);
}

TEST (LayerStackRenderEdgeTest, NoCallbackAndEmptyStack)
{
    LayerManager manager;
    // An empty stack gives null even when the caller asks to take the result.
    EXPECT_EQ (manager.render (nullptr, false, true), nullptr);

    auto picture = makePicture (2, 2, 0);
    manager.appendLayer (new StaticImageLayer (picture.get()));
    auto* layer = new StepLayer();
    manager.appendLayer (layer);
    EXPECT_NE (manager.render (nullptr, false, false), nullptr);
    // With no owner to ask, the scale falls back to 1.
    EXPECT_FLOAT_EQ (layer->lastScale.load(), 1.0f);
}

// Only the one layer above the picture may write over it, only when the owner says nothing
// reads the picture after the pass, and the request the layer keeps never says so.
TEST (LayerStackRenderEdgeTest, OnlyTheLayerAboveASpentPictureMayWriteOverIt)
{
    for (const int layersAbove : { 1, 2 })
        for (const bool spent : { false, true })
        {
            LayerManager manager;
            auto picture = makePicture (2, 2, 0);
            manager.appendLayer (new StaticImageLayer (picture.get()));
            std::vector<StepLayer*> steps;

            for (int i = 0; i < layersAbove; ++i)
            {
                steps.push_back (new StepLayer());
                manager.appendLayer (steps.back());
            }

            manager.setPictureSpentByRender (spent);
            manager.render (nullptr, false, false);
            // True only for one layer with a spent picture. With two layers the lower one may not
            // overwrite it even then, and the upper one reads the lower layer's output, not the
            // picture.
            EXPECT_EQ (steps[0]->lastMayOverwrite.load(), spent && layersAbove == 1) << layersAbove << " " << spent;
            // The permission holds for one pass. If the kept request still carried it, a later use
            // of that request could overwrite a picture that is needed.
            EXPECT_FALSE (steps.back()->getRenderRequest()->inputMayBeOverwritten);

            if (layersAbove == 2)
            {
                EXPECT_FALSE (steps[1]->lastMayOverwrite.load());
            }
        }
}

// In full resolution the layers below the top do not hold their output after the pass. Back in
// normal mode, a complete pass fills those caches again.
TEST_F (LayerStackRenderTest, FullResolutionPassFreesOutputsBelow)
{
    manager.setFullResolution (true);
    corvane::Retained<SxImageRgbaBytes> taken (manager.render (nullptr, false, true));
    EXPECT_EQ (redOf (taken.get()), 91);
    EXPECT_FALSE (steps[0]->holdsOutput());
    EXPECT_FALSE (steps[1]->holdsOutput());

    manager.setFullResolution (false);
    manager.invalidateAll();
    manager.render (nullptr, false, false);
    EXPECT_TRUE (steps[0]->holdsOutput());
    EXPECT_TRUE (steps[1]->holdsOutput());
}

TEST_F (LayerStackRenderTest, InvalidationOutsideAndAtTheTop)
{
    manager.render (nullptr, false, false);
    // False means there was nothing above to mark. The layer passed in is not marked itself, as
    // the steps[0] check below shows.
    EXPECT_FALSE (manager.invalidateAbove (steps[2], false));
    EXPECT_FALSE (steps[2]->needsRender());
    EXPECT_TRUE (manager.invalidateAbove (steps[0], false));
    EXPECT_TRUE (steps[2]->needsRender());
    EXPECT_FALSE (steps[0]->needsRender());

    StepLayer outsider;
    // Cleared by hand so that the mark checked later can only come from invalidateFrom(). The
    // render after it does the same for the layers on the stack.
    outsider.setNeedsRender (false);
    manager.render (nullptr, false, false);
    // A layer outside the stack is marked itself and the owner is notified, but no stack layer is
    // touched. The earlier calls passed false, so this is the single change counted.
    manager.invalidateFrom (&outsider, true);
    EXPECT_TRUE (outsider.needsRender());
    EXPECT_FALSE (steps[0]->needsRender());
    EXPECT_EQ (owner.getNumChanges(), 1);
}

TEST_F (LayerStackRenderTest, Selection)
{
    EXPECT_EQ (manager.getSelectedLayer(), nullptr);
    EXPECT_EQ (manager.getSelectedIndex(), 0);

    manager.selectLayer (steps[1], true);
    // Passing false adds to the selection. With two layers selected, the index is that of the
    // lower one, here 2.
    manager.selectLayer (steps[2], false);
    EXPECT_EQ (manager.getSelectedLayers(), (std::vector<Layer*> { steps[1], steps[2] }));
    EXPECT_EQ (manager.getSelectedIndex(), 2);
    EXPECT_EQ (owner.selectionChanges.load(), 2);

    // Here the flag reverses the meaning: the named layer is kept and the others are deselected.
    manager.deselectLayers (steps[2], true);
    EXPECT_EQ (manager.getSelectedLayers(), (std::vector<Layer*> { steps[2] }));

    auto* sub = new StepLayer();
    sub->setParent (steps[0]);
    steps[0]->addSubLayer (sub);
    manager.selectLayer (sub, true);
    EXPECT_EQ (manager.getSelectedLayer(), sub);
    // A sub-layer has no stack index of its own, so the result is 0, the same as with no
    // selection.
    EXPECT_EQ (manager.getSelectedIndex(), 0);

    // A new layer goes directly above the selection's parent.
    auto* added = new StepLayer();
    manager.addLayer (added);
    // The parent steps[0] is at index 1, so the new layer goes in at 2.
    EXPECT_EQ (manager.findLayer (added), 2);
    EXPECT_EQ (manager.findLayer (nullptr), 0);

    StepLayer outsider;
    // Not found is reported as the layer count, one past the last valid index.
    EXPECT_EQ (manager.findLayer (&outsider), manager.getNumLayers());
}

TEST_F (LayerStackRenderTest, StackEditing)
{
    // Detach everything above the picture and put it back.
    manager.clearLayers (false, false);
    EXPECT_EQ (manager.getNumLayers(), 1);
    EXPECT_EQ (manager.getEffectLayer(), nullptr);
    for (auto* layer : steps)
        manager.appendLayer (layer);

    StepLayer outsider;
    auto* refused = new StepLayer();
    manager.insertLayerBefore (refused, &outsider);
    EXPECT_EQ (manager.getNumLayers(), 4);
    // The anchor is not on the stack, so the layer was not taken over and the test must delete it.
    const std::unique_ptr<Layer> keepRefused (refused);

    auto* inserted = new StepLayer (9);
    // The index names the layer to insert above, so 1 puts the new layer at 2.
    manager.insertLayerAt (inserted, 1);
    EXPECT_EQ (manager.getLayer (2), inserted);

    auto* replacement = new StepLayer (7);
    manager.replaceLayer (replacement, inserted);
    EXPECT_EQ (manager.getLayer (2), replacement);
    // The old pointer is only compared as an address here, never read.
    EXPECT_EQ (manager.findLayer (inserted), manager.getNumLayers());

    manager.removeLayer (replacement);
    EXPECT_EQ (manager.getLayers(), (std::vector<Layer*> { manager.getLayer (0), steps[0], steps[1], steps[2] }));

    // The effect swap of the two-layer stack keeps the old effect alive.
    manager.clearLayers (false, true);
    steps.clear();
    // These two live in the test's own frame, so the manager must not delete them. That is why the
    // swaps pass false, and why the second is detached before the function ends.
    StepLayer first (1), second (2);
    manager.setEffectLayer (&first, false);
    manager.setEffectLayer (&second, false);
    EXPECT_EQ (manager.getNumLayers(), 2);
    EXPECT_EQ (manager.getEffectLayer(), &second);
    EXPECT_EQ (second.getManager(), &manager);
    manager.detachLayer (&second);
}

} // namespace
