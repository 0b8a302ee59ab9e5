/*
 * Tests that drive the application component through its own window, with timers and clicks called
 * by hand so that each step happens at a known moment. The fixture opens a 160 x 120 picture, ends
 * the preset panel's slide and hands every test an idle component with the panel open. From there
 * a preset choice runs from the strip to the component, changes the effect's settings, adds an
 * undo step and starts a render, while thumbnails come from a separate thread and reach the strip
 * through the message loop. Tests therefore wait for renders before the next choice, since one
 * made during a render is dropped. The last test needs no window and reads preset files directly.
 */
#include "AppTestSupport.h"
#include "app/PresetThumbnailThread.h"
#include "effects/FactoryPresetFolders.h"
#include "image/SxContainerFile.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace corvane::test;

namespace
{
// The product with its whole interface, a picture opened and the panels restored.
struct ProductUi : ::testing::Test
{
    ProductUi()
        : window ("test", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        component.initialiseSettings();
        component.buildUserInterface();
        component.setSize (1024, 601);
        window.setContentNonOwned (&component, true);
        window.setVisible (true);
    }

    // The window does not own the component, so it lets go of it here, after the shutdown and
    // while both still exist. The component is declared last and so is the first member to be
    // destroyed.
    ~ProductUi() override
    {
        component.shutdown();
        window.clearContentComponent();
    }

    // A fatal failure in here keeps GoogleTest from running the test body, so the tests may rely
    // on an open picture, a finished render and an open panel.
    void SetUp() override
    {
        ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 160, 120), false));
        ASSERT_TRUE (waitForRenders());
        // Called directly instead of waiting for the timer, which makes the start-up step happen
        // now.
        component.timerCallback (GenericAppComponent::initialisationTimerId);
        auto& panel = presetPanel();
        // Passing true moves the animated components to their final positions instead of leaving
        // them halfway. The timer that follows the slide is then run by hand too, if it is
        // pending.
        panel.getSlideAnimator().cancelAllAnimations (true);
        if (panel.isTimerRunning (PresetManager::slidUpTimerId))
            panel.timerCallback (PresetManager::slidUpTimerId);
        ASSERT_TRUE (component.isPresetPanelOpen());
    }

    // Messages keep being handled during the wait. Callers assert the result, so a render that
    // does not end fails the test instead of being overlooked.
    bool waitForRenders()
    {
        return runMessageLoopUntil ([this]
                                    { return ! component.isRendering(); },
                                    hangGuardMs);
    }

    PresetManager& presetPanel() { return *component.getPresetPanel(); }
    PresetImageList& strip() { return *presetPanel().getStrip(); }

    // The settings as XML text, so that two states can be compared with a plain string comparison,
    // whichever setting differs.
    juce::String effectSettings()
    {
        SxPropertySet set;
        component.getEffectLayer()->saveSettings (set, {});
        return set.toXml ("settings")->toString();
    }

    // Worked out anew at each call from the current effect, so after an effect switch it names the
    // new effect's folder.
    juce::File effectFolder() { return corvane::getEffectPresetsRoot().getChildFile (component.getEffectLayer()->getEffectName()); }

    // The pixels of what the strip's buttons show, one picture per preset (read out: a
    // copy of the image would be made again from the thumbnail, which its message freed).
    std::vector<std::vector<juce::uint8>> shownThumbnails()
    {
        std::vector<std::vector<juce::uint8>> shown;
        for (auto* button : strip().getButtons())
        {
            // One common format makes the bytes comparable whatever format a button holds. Rows
            // are copied one by one because a line in memory may be longer than its pixels: at 4
            // bytes a pixel, a row of 10 pixels gives 40 bytes, without any padding.
            const auto image = button->getNormalImage().convertedToFormat (juce::Image::ARGB);
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
            auto& bytes = shown.emplace_back();
            for (int y = 0; y < image.getHeight(); ++y)
                bytes.insert (bytes.end(), pixels.getLinePointer (y), pixels.getLinePointer (y) + image.getWidth() * pixels.pixelStride);
        }
        return shown;
    }

    // No render, no timer 3005 and no thumbnail thread at work: nothing more will come
    // but what is posted.
    bool thumbnailWorkDone()
    {
        auto* thread = component.getPresetPreviewThread();
        // A null thread counts as finished, because the component drops its thread when the effect
        // is switched.
        return ! component.isRendering() && ! component.isTimerRunning (GenericAppComponent::presetPreviewsTimerId)
               && (thread == nullptr || ! thread->isThreadRunning());
    }

    // Order matters: home is built before the component and destroyed after it, so it is in place
    // for the component's whole life.
    TempHome home;
    TempFolder folder;
    juce::DocumentWindow window;
    CorvaneBWAppComponent component;
};
} // namespace

TEST_F (ProductUi, StripShowsTheFactoryPresetsWithRenderedThumbnailsAndAClickApplies)
{
    ASSERT_EQ (strip().getButtons().size(), 20u);
    EXPECT_EQ (strip().getInsideComponent()->getWidth(), 1625);

    // Timer 3005 starts the thumbnails: one per preset, from the opened picture.
    component.timerCallback (GenericAppComponent::presetPreviewsTimerId);
    // The callback stops its own timer, so one call stands for one run.
    EXPECT_FALSE (component.isTimerRunning (GenericAppComponent::presetPreviewsTimerId));
    ASSERT_NE (component.getPresetPreviewThread(), nullptr);
    // The paths are filled in as messages are handled, so the loop has to run until all 20 are
    // there.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return strip().getRenderedPreviewPaths().size() == 20; },
                                      hangGuardMs));

    auto* first = strip().getButtons()[0];
    EXPECT_EQ (first->getNormalImage().getWidth(), corvane::presetThumbnailSide);
    EXPECT_EQ (first->getNormalImage().getHeight(), corvane::presetThumbnailSide);

    // A click on a thumbnail applies its preset: new settings, an undo step, a render.
    const auto before = effectSettings();
    // Taken before the click, so the test checks one added step and not an absolute index.
    const int undoBefore = component.getUndoHistory().getCurrentIndex();
    auto* chosen = strip().getButtons()[5];
    strip().buttonClicked (chosen);

    EXPECT_EQ (component.getChosenPresetFile(), chosen->presetFile);
    EXPECT_NE (effectSettings(), before);
    EXPECT_EQ (component.getUndoHistory().getCurrentIndex(), undoBefore + 1);
    EXPECT_TRUE (strip().isHighlightShown());
    ASSERT_TRUE (waitForRenders());

    component.undo();
    ASSERT_TRUE (waitForRenders());
    EXPECT_EQ (effectSettings(), before);

    // A new picture clears the previews; the next run renders them all again.
    ASSERT_TRUE (component.openFile (writePicture (folder.file ("second.png"), 90, 120), false));
    // Checked before the message loop runs again: opening the picture itself has to empty the
    // list, not a later message.
    EXPECT_TRUE (strip().getRenderedPreviewPaths().isEmpty());
    ASSERT_TRUE (waitForRenders());
}

// An opened project's picture is what the thumbnails show, as an opened picture is.
TEST_F (ProductUi, TheThumbnailsShowTheOpenedProjectsPicture)
{
    // Usable for a second picture only because openFile empties the paths at once. Otherwise the
    // previous picture's full list would end the wait immediately.
    const auto allRendered = [this]
    { return strip().getRenderedPreviewPaths().size() == (int) strip().getButtons().size(); };

    // The project's picture, opened as a picture: the thumbnails it makes.
    juce::Image yellow (juce::Image::RGB, 120, 160, false);
    // The image is created without being cleared, so this fills every pixel first. At 120 x 160 it
    // is upright, unlike the 160 x 120 picture of the fixture, and the green band covers its top
    // 40 rows.
    yellow.clear (yellow.getBounds(), juce::Colours::yellow);
    yellow.clear ({ 0, 0, 120, 40 }, juce::Colours::darkgreen);
    const auto projectPicture = folder.file ("project.png");
    {
        // The inner scope closes the stream, so the file is complete before it is opened as a
        // picture.
        juce::FileOutputStream out (projectPicture);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (yellow, out));
    }
    ASSERT_TRUE (component.openFile (projectPicture, false));
    ASSERT_TRUE (runMessageLoopUntil (allRendered, hangGuardMs)) << "waited for the thumbnails of the project's picture";
    const auto expected = shownThumbnails();
    ASSERT_TRUE (waitForRenders());
    const auto project = folder.file ("yellow.zhp");
    ASSERT_TRUE (component.writeProjectFile (project));

    // Another picture, and its thumbnails.
    ASSERT_TRUE (component.openFile (folder.file ("in.png"), false));
    ASSERT_TRUE (runMessageLoopUntil (allRendered, hangGuardMs)) << "waited for the thumbnails of the other picture";
    // Were the two pictures' thumbnails alike, the comparison at the end would pass even with the
    // wrong picture showing.
    ASSERT_FALSE (shownThumbnails() == expected);

    component.openProject (project);
    // 120 < 160 holds for the project's picture, while the one opened before it is 160 wide and
    // 120 high.
    ASSERT_LT (component.getWorkingPicture()->getWidth(), component.getWorkingPicture()->getHeight()) << "the project's picture is open";
    // Ends on a match or when the work is over, so wrong thumbnails are reported by the final
    // comparison and not by a long wait.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return shownThumbnails() == expected || thumbnailWorkDone(); },
                                      hangGuardMs))
        << "waited for the thumbnails of the project's picture, or for the thumbnail work to end";
    // The thread may have ended with thumbnails still posted; they have to be delivered before the
    // buttons are compared.
    ASSERT_TRUE (flushMessageQueue());
    EXPECT_TRUE (shownThumbnails() == expected);
}

TEST_F (ProductUi, PresetFormsApplyAsTheyShould)
{
    const auto factory = strip().getPresetFiles()[3];
    const auto factorySettings = [&]
    {
        SxPropertySet set;
        juce::StringArray lines;
        corvane::container::readPresetFile (factory, set, lines);
        return set;
    }();

    auto write = [this] (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        auto file = folder.file (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    };

    const auto emptyVer3 = [&]
    {
        // A file of 16 bytes: the four letters and three 32-bit integers. Choosing it is expected
        // to change no setting and start no render.
        juce::MemoryOutputStream out;
        out.write ("VER3", 4);
        out.writeInt (16);
        out.writeInt (0);
        out.writeInt (0);
        return write ("empty.pre", out.getMemoryBlock());
    }();
    // 3 + 1 + 3 = 7 bytes, which leaves out the literal's closing NUL.
    const auto text = write ("notes.pre", juce::MemoryBlock ("one\ntwo", 7));

    struct Case
    {
        juce::File file;
        bool settingsChange;
        bool renders;
    };

    const Case cases[] = {
        { factory, true, true },
        { emptyVer3, false, false },
        { text, false, true }, // only a render with the same settings
        { folder.file ("missing.pre"), false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        // Moves the settings away from whatever the previous case left, so that applying the
        // factory preset shows as a change. The wait matters as well, since a choice during a
        // render would be dropped.
        component.randomizeEffect();
        ASSERT_TRUE (waitForRenders());
        const auto before = effectSettings();
        const int undoBefore = component.getUndoHistory().getCurrentIndex();

        // True even for the missing file, so the result does not say that anything was applied.
        EXPECT_TRUE (component.presetChosen (c.file));
        EXPECT_EQ (effectSettings() != before, c.settingsChange);
        // Read before the message loop runs again, while a render started by the choice still
        // counts as running.
        EXPECT_EQ (component.isRendering(), c.renders);
        // Only new settings make an undo step.
        EXPECT_EQ (component.getUndoHistory().getCurrentIndex(), undoBefore + (c.settingsChange ? 1 : 0));
        ASSERT_TRUE (waitForRenders());
    }

    SxPropertySet applied;
    component.getEffectLayer()->saveSettings (applied, {});
    EXPECT_EQ (applied.getValue ("mDepth"), factorySettings.getValue ("mDepth"));
}

TEST_F (ProductUi, LargePresetsWaitAndChoicesDuringARenderAreDropped)
{
    // 5000 KB and more: applied by timer 300, 100 ms later.
    const auto factoryText = strip().getPresetFiles()[2].loadFileAsString();
    ASSERT_TRUE (factoryText.startsWith ("<") || factoryText.startsWith ("VER"));
    auto large = folder.file ("large.pre");

    if (factoryText.startsWith ("<"))
    {
        // Line breaks after the closing tag add size without changing what the XML says.
        large.replaceWithText (factoryText + juce::String::repeatedString ("\n", 5000 * 1024));
    }
    else
    {
        ASSERT_TRUE (strip().getPresetFiles()[2].copyFileTo (large));
        // JUCE opens an existing file for appending, so the zeros follow the copied preset instead
        // of overwriting it.
        juce::FileOutputStream out (large);
        out.writeRepeatedByte (0, 5000 * 1024);
    }

    // The padding alone is 5000 * 1024 bytes, and dividing by 1024 gives at least 5000. A smaller
    // file would be applied at once and miss the path tested here.
    ASSERT_GE (large.getSize() / 1024, GenericAppComponent::synchronousPresetLimitKb);

    const auto before = effectSettings();
    EXPECT_TRUE (component.presetChosen (large));
    EXPECT_TRUE (component.isTimerRunning (GenericAppComponent::applyPresetTimerId));
    EXPECT_EQ (effectSettings(), before);
    // Run by hand in place of the 100 ms wait. No messages are handled in between, so the settings
    // were still the old ones just above.
    component.timerCallback (GenericAppComponent::applyPresetTimerId);
    EXPECT_NE (effectSettings(), before);
    ASSERT_TRUE (waitForRenders());

    // While a render runs a choice is dropped, and a waiting one finds the render too.
    component.getEffectLayer()->setNeedsRender (true);
    component.requestRender();
    // The checks need a render in progress; if it has already ended there is nothing to refuse a
    // choice.
    if (component.isRendering())
    {
        // False marks a dropped choice, unlike the true given for a preset that merely waits for
        // its timer.
        EXPECT_FALSE (component.presetChosen (strip().getPresetFiles()[0]));
        const auto during = effectSettings();
        component.timerCallback (GenericAppComponent::applyPresetTimerId);
        EXPECT_EQ (effectSettings(), during);
    }
    ASSERT_TRUE (waitForRenders());
}

TEST_F (ProductUi, EffectSwitchStopsTheThumbnailsAndRendersTheNewFolder)
{
    component.timerCallback (GenericAppComponent::presetPreviewsTimerId);
    ASSERT_NE (component.getPresetPreviewThread(), nullptr);

    // Switching effects stops the thread at once (its queued thumbnails are dropped).
    component.effectTileChosen (2);
    // Checked without running the message loop, so the thread has to be gone when effectTileChosen
    // returns.
    EXPECT_EQ (component.getPresetPreviewThread(), nullptr);
    ASSERT_TRUE (waitForRenders());
    EXPECT_EQ (strip().getName(), component.getEffectLayer()->getEffectName());
    EXPECT_EQ (effectFolder(), strip().getPresetFiles()[0].getParentDirectory());

    component.timerCallback (GenericAppComponent::presetPreviewsTimerId);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      {
                                          // Only paths in the current effect's folder are counted,
                                          // so leftovers from the previous effect could not make
                                          // up the 20.
                                          const auto paths = strip().getRenderedPreviewPaths();
                                          int inFolder = 0;
                                          for (const auto& path : paths)
                                              inFolder += juce::File (path).getParentDirectory() == effectFolder() ? 1 : 0;
                                          return inFolder == 20; },
                                      hangGuardMs));
}

TEST_F (ProductUi, PanelSessionDisablesTheStripAndEditModeKeepsItUsable)
{
    component.beginPanelSession (nullptr);
    EXPECT_FALSE (strip().isEnabled());
    component.endPanelSession();
    EXPECT_TRUE (strip().isEnabled());

    // Edit mode makes the strip modal: the main controls go off, the strip stays on.
    strip().showEditDecorations();
    ASSERT_TRUE (strip().isInEditMode());
    EXPECT_FALSE (component.areMainControlsEnabled());
    EXPECT_FALSE (presetPanel().acceptsTileChoices());
    EXPECT_TRUE (strip().isEnabled());
    // The same call enters and leaves edit mode, so calls have to come in pairs to restore the
    // controls.
    strip().showEditDecorations();
    EXPECT_FALSE (strip().isInEditMode());
    EXPECT_TRUE (component.areMainControlsEnabled());
}

TEST_F (ProductUi, ThePanelReachesItsStrip)
{
    auto& panel = presetPanel();

    // The highlight of the applied preset, and hidden again.
    EXPECT_FALSE (panel.isStripHighlightShown());
    strip().buttonClicked (strip().getButtons()[3]);
    EXPECT_TRUE (panel.isStripHighlightShown());
    panel.hideStripHighlight();
    EXPECT_FALSE (panel.isStripHighlightShown());
    // The click started a render, which has to end before the panel is tried further.
    ASSERT_TRUE (waitForRenders());

    // Edit mode, through the panel.
    panel.toggleStripEditMode();
    EXPECT_TRUE (panel.isStripInEditMode());
    EXPECT_TRUE (strip().isInEditMode());
    panel.toggleStripEditMode();
    EXPECT_FALSE (panel.isStripInEditMode());

    // The second enable switch also reaches the strip; the first leaves it on.
    panel.setEnabledIncludingStrip (false);
    EXPECT_FALSE (strip().isEnabled());
    EXPECT_FALSE (panel.acceptsTileChoices());
    panel.setEnabledIncludingStrip (true);
    EXPECT_TRUE (strip().isEnabled());
    panel.setEnabled (false);
    EXPECT_TRUE (strip().isEnabled());
    panel.setEnabled (true);

    // The app menu: a dismissed menu changes nothing, item n is app n - 1.
    component.addApp ("Second", {});
    // The added app becomes the current one at index 1, which lets the choice of item 1 show as a
    // move to index 0.
    ASSERT_EQ (component.getCurrentAppIndex(), 1);
    panel.appMenuChosen (0);
    EXPECT_EQ (component.getCurrentAppIndex(), 1);
    panel.appMenuChosen (1);
    EXPECT_EQ (component.getCurrentAppIndex(), 0);
    ASSERT_TRUE (waitForRenders());
}

TEST (PresetFiles, TheTwoTextFormsAsTheyRead)
{
    struct Case
    {
        const char* what;
        // An empty string still creates a file of no bytes, which is a different case from no file
        // at all.
        std::optional<juce::String> text; // none: no file
        juce::String level; // the XML form's value
        juce::StringArray lines;
    };

    SxPropertySet set;
    set.setInt ("level", 5);
    const auto xml = set.toXml()->toString();

    const Case cases[] = {
        { "XML", xml, "5", {} },
        { "XML after a byte-order mark", juce::String::fromUTF8 ("\xef\xbb\xbf") + xml, "5", {} },
        { "text with three kinds of line end", juce::String ("one\r\ntwo\rthree\nfour"), {}, { "one", "two", "three", "four" } },
        { "an empty file", juce::String(), {}, {} },
        { "no file", std::nullopt, {}, {} },
    };

    TempHome home;
    TempFolder folder;
    CorvaneBWAppComponent component;
    component.initialiseSettings();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.file ("preset.pre");
        // All cases share one name. Without this the stream below would append to the previous
        // case's text, and the case without a file would find one.
        file.deleteFile();
        if (c.text.has_value())
        {
            juce::FileOutputStream out (file);
            // Raw bytes keep the mixed line ends and the byte-order mark exactly as the case gives
            // them.
            out.write (c.text->toRawUTF8(), c.text->getNumBytesAsUTF8());
        }

        // Both readers get every file: XML yields a value and no lines, plain text yields lines
        // and no value. The pair "\r\n" counts as one line end, so that text gives four lines and
        // no empty one.
        EXPECT_EQ (component.loadPropertySetFromXmlFile (file).getValue ("level", {}), c.level);
        EXPECT_EQ (component.loadPropertySetFromFile (file), c.lines);
    }

    component.shutdown();
}
