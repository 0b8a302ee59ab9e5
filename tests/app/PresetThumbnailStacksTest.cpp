// Preset thumbnails of the multi-layer configuration: every preset, layer presets
// included, rendered on a layer stack of its own from the working picture.

#include "ContainerAppSupport.h"

#include "app/PresetThumbnailThread.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "presets/PresetImageList.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace corvane::test;
namespace container = corvane::container;

namespace
{
// The set a stack of one selected level layer gives as a layer preset, or as the
// whole document of an effect preset.
SxPropertySet stackSet (int level, bool layerPreset)
{
    SxImageRgbaBytes picture (4, 4);
    LayerManager stack;
    stack.appendLayer (new StaticImageLayer (&picture));
    auto* layer = new LevelLayer();
    layer->level.store (level);
    stack.appendLayer (layer);
    stack.selectLayer (layer, true);

    SxPropertySet set;
    if (layerPreset)
        stack.savePreset (set);
    else
        stack.saveDocument (set, {});
    return set;
}

juce::File writePreset (const juce::File& file, const SxPropertySet& set)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (container::writeContainerFile (file, set, nullptr)) << file.getFullPathName();
    return file;
}

// The thumbnail's pixel in the left, red half of the opened picture.
SxRgbaPixel leftPixel (const juce::Image& thumbnail)
{
    const auto colour = thumbnail.getPixelAt (20, thumbnail.getHeight() / 2);
    return SxRgbaPixel (colour.getAlpha(), colour.getRed(), colour.getGreen(), colour.getBlue());
}
} // namespace

TEST (PresetThumbnailStacks, MultiLayerRendersEveryPresetOnAStackOfItsOwn)
{
    TempFolder pictures;
    ContainerWindow test (true);
    auto& component = test.component;
    ASSERT_TRUE (test.openPicture (pictures, 40));

    auto* strip = component.getPresetPanel()->getStrip();
    const juce::File effectRoot (strip->getEffectPresetFolder ({}));
    const juce::File layerRoot (strip->getLayerPresetFolder ({}));
    ASSERT_NE (effectRoot, juce::File());
    ASSERT_NE (layerRoot, juce::File());
    effectRoot.deleteRecursively();
    layerRoot.deleteRecursively();

    struct Case
    {
        juce::File file;
        int blue; // the top layer's level
        bool redInverted; // one inversion over the picture, not two
    };

    // A layer preset goes on top of the effect with random settings (two inversions);
    // an effect preset's stack replaces it; a file without a set leaves the effect alone.
    const Case cases[] = {
        { writePreset (effectRoot.getChildFile ("Warm.prel"), stackSet (200, true)), 200, false },
        { writePreset (layerRoot.getChildFile ("Cool.pre"), stackSet (120, true)), 120, false },
        { writePreset (effectRoot.getChildFile ("Whole.pre"), stackSet (50, false)), 50, true },
        { writePreset (effectRoot.getChildFile ("Empty.pre"), {}), 0, true },
    };

    const int layersBefore = component.getLayerManager()->getNumLayers();
    component.getPresetPanel()->buildPanel();
    ASSERT_EQ (strip->getButtons().size(), std::size (cases));

    component.startPresetPreviews();
    ASSERT_NE (component.getPresetPreviewThread(), nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return strip->getRenderedPreviewPaths().size() == (int) std::size (cases); },
                                      hangGuardMs));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        const auto button = std::find_if (strip->getButtons().begin(), strip->getButtons().end(), [&] (auto* b)
                                          { return b->presetFile == c.file; });
        ASSERT_NE (button, strip->getButtons().end());

        const auto thumbnail = (*button)->getNormalImage();
        ASSERT_EQ (thumbnail.getWidth(), corvane::presetThumbnailSide);
        const auto pixel = leftPixel (thumbnail);
        EXPECT_EQ ((int) pixel.b, c.blue);
        EXPECT_EQ ((int) pixel.r, c.redInverted ? 0 : 255);
    }

    // The live stack and its effect are as they were.
    EXPECT_EQ (component.getLayerManager()->getNumLayers(), layersBefore);
    EXPECT_EQ (dynamic_cast<InvertLayer&> (*component.getEffectLayer()).level.load(), 40);

    effectRoot.deleteRecursively();
    layerRoot.deleteRecursively();
}

TEST (PresetThumbnailStacks, SingleLayerSkipsLayerPresets)
{
    TempFolder pictures;
    ContainerWindow test (false);
    auto& component = test.component;
    ASSERT_TRUE (test.openPicture (pictures, 40));

    auto* strip = component.getPresetPanel()->getStrip();
    const auto folder = component.getPresetSaveFolder();
    folder.deleteRecursively();
    writePreset (folder.getChildFile ("Layers.prel"), stackSet (200, true));
    writePreset (folder.getChildFile ("Plain.pre"), {});
    component.getPresetPanel()->buildPanel();
    ASSERT_EQ (strip->getButtons().size(), 2u);

    component.startPresetPreviews();
    auto* thread = component.getPresetPreviewThread();
    ASSERT_NE (thread, nullptr);
    ASSERT_TRUE (thread->waitForThreadToExit (hangGuardMs)) << "waited for the thumbnail thread to end its run";
    EXPECT_EQ (thread->getPostedCount(), 1);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return strip->getRenderedPreviewPaths().size() == 1; },
                                      hangGuardMs));
    EXPECT_EQ (strip->getRenderedPreviewPaths()[0], folder.getChildFile ("Plain.pre").getFullPathName());
    folder.deleteRecursively();
}
