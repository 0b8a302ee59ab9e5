/*
 * Drives the product window through its main path: open a picture, change settings and effects
 * while renders run, then save. Rendering completes through the message loop, so the test must run
 * that loop until the component is idle before it checks the displayed image or saves.
 */
#include "AppTestSupport.h"

#include <gtest/gtest.h>

using namespace corvane::test;

TEST (ProductEffects, RenderWhileSettingsChangeThenSaveFullSize)
{
    TempFolder folder;
    ProductWindow shown;
    auto& component = shown.component;

    ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 900, 600), false));
    auto* first = component.getEffectLayer();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getClassName(), "BlackWhite");

    // Changes and effect switches while a render runs (refused, then caught up by its
    // completion) and after one has ended.
    for (int i = 0; i < 6; ++i)
    {
        // Turns work in pairs: an even one starts a render and does not wait, so the effect switch
        // of the next turn can land while it runs. Only odd turns wait for idle.
        if (i % 2 == 0)
            component.randomizeEffect();
        else
            component.selectRandomEffect();
        ASSERT_TRUE (component.isRendering()) << i;

        if (i % 2 == 1)
        {
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return ! component.isRendering(); },
                                              hangGuardMs))
                << i;
        }
    }

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! component.isRendering(); },
                                      hangGuardMs));
    EXPECT_FALSE (component.getEffectLayer()->needsRender());
    ASSERT_NE (component.getDocument()->getDisplayedImage(), nullptr);
    EXPECT_EQ (component.getDocument()->getDisplayedImage()->getWidth(), 1301);

    component.saveTarget = folder.file ("out.tif");
    ASSERT_TRUE (component.saveImage());
    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");

    corvane::Retained<SxImageRgbaBytes> saved (corvane::loadImageFile (folder.file ("out.tif")));
    ASSERT_NE (saved, nullptr);
    // The saved file has the size of the opened picture, 900 by 600, not that of the displayed
    // image checked above.
    EXPECT_EQ (saved->getWidth(), 900);
    EXPECT_EQ (saved->getHeight(), 600);
}
