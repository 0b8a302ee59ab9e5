/*
 * Drives the app's component through saving and opening projects as real files in a temporary
 * folder, then judges the outcome by pixels, stored keys and settings. Dialogs are scripted:
 * saveAnswer replies to the question about unsaved work and projectTarget to the save chooser,
 * while counters and the failures list record what was asked and what went wrong. A save made
 * through the chooser finishes later, on a timer, so tests run the message loop before they look
 * at the file. An open asked for over unsaved work is parked as a path in the user settings until
 * that save is done.
 */
#include "ContainerAppSupport.h"

#include "effects/LayerStoredSets.h"
#include "framework_changes/SettingsFile.h"
#include "image/PictureLoading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace corvane::test;
namespace container = corvane::container;
using corvane::platform::Answer;

namespace
{
// Saves through the chooser (scripted to answer `chosen`) and waits for timer 303's write.
bool saveProjectAs (ContainerWindow& test, const juce::File& chosen)
{
    // The scripted chooser answers from this field, so it has to be set before the save starts.
    test.component.projectTarget = chosen;
    test.component.saveProject();
    // True means that the timer stopped in time and the renders settled, not that a file was
    // written: a cancelled chooser leaves the timer idle too. Callers therefore check the file
    // itself. After a timeout the renders are not waited for.
    return runMessageLoopUntil ([&]
                                { return ! test.component.isTimerRunning (GenericAppComponent::projectSaveTimerId); },
                                hangGuardMs)
           && test.waitForRenders();
}

// Clones the render so that a test can compare it with a later one, after the component has moved
// on to other pictures. The result is null when nothing has been rendered, so callers assert on it
// before they call equals.
corvane::Retained<SxImageRgbaBytes> copyOfRender (GenericAppComponent& component)
{
    auto* rendered = component.getRenderedPicture();
    return corvane::Retained<SxImageRgbaBytes> (rendered != nullptr ? rendered->clone() : nullptr);
}

// Reads the level back from the file rather than from the running component. The first effect's
// settings are a set of their own, kept as XML text inside the project's set. An unreadable file
// and a missing level both give -1, a value no test here saves.
int storedLevel (const juce::File& project)
{
    container::ProjectContents contents;
    if (! container::readProjectFile (project, contents))
        return -1;
    return corvane::readNestedSetFromXmlText (contents.set, "EffectDictionary1").getIntValue ("level", -1);
}

// Gives the path of an open that waits for a save to finish, or an empty string when none is
// waiting.
juce::String pendingOpen (ContainerComponent& component)
{
    return corvane::settings::needsToLoadImagePath.read (*component.getUserSettings());
}
} // namespace

TEST (Projects, SavedProjectReopensToTheSameRender)
{
    TempFolder folder;
    ContainerWindow test;
    auto& component = test.component;
    ASSERT_TRUE (test.openPicture (folder, 77));
    component.setColors ({ 0x1e140affu, 0x01020304u });
    // Read back from the component instead of repeating the literals, so the later check compares
    // like with like.
    const auto colours = component.getColors();
    const auto before = copyOfRender (component);
    ASSERT_NE (before, nullptr);
    // The full picture is kept apart from the render: a wrong level would spoil only the render, a
    // badly stored picture would spoil both.
    const auto fullBefore = corvane::Retained<SxImageRgbaBytes> (component.getFullPicture()->clone());

    ASSERT_TRUE (saveProjectAs (test, folder.file ("typed")));
    const auto file = folder.file ("typed.zhp");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");
    EXPECT_TRUE (component.getFreshProject());
    EXPECT_EQ (component.suggestedProject,
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("project.zhp"));

    // The container holds the stack, the picture, its resolution and a thumbnail.
    container::ProjectContents contents;
    ASSERT_TRUE (container::readProjectFile (file, contents));
    EXPECT_EQ (contents.set.getValue ("ClassName1", {}), "LevelLayer");
    EXPECT_TRUE (contents.set.containsKey ("ORIG_IMAGE_data"));
    const auto resolution = component.getPictureResolution();
    // The resolution goes through a stored number and back, so it is compared within a thousandth
    // instead of exactly.
    EXPECT_NEAR (contents.set.getDoubleValue ("doc_WidthDPI", 0.0), resolution.x, 1.0e-3);
    EXPECT_TRUE (container::readThumbnail (file).isValid());

    // Changed and discarded: the project brings back the saved state.
    ASSERT_TRUE (test.setLevel (5));
    ASSERT_TRUE (test.setLevel (6));
    // With the colours emptied here, finding them again after the reopening proves that they came
    // from the file and were not just left over.
    component.ColorHistoryAddon::clear();
    ASSERT_FALSE (component.getFreshProject());
    // Answering no drops the changes, so the project opens without a save and the question is
    // counted once.
    component.saveAnswer = Answer::no;

    component.openProject (file);
    ASSERT_TRUE (test.waitForRenders());

    EXPECT_EQ (component.saveQuestions, 1);
    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");
    EXPECT_TRUE (component.getFullPicture()->equals (fullBefore.get()));
    const auto after = copyOfRender (component);
    ASSERT_NE (after, nullptr);
    EXPECT_TRUE (after->equals (before.get()));
    EXPECT_EQ (component.getColors(), colours);
    EXPECT_NEAR (component.getPictureResolution().y, resolution.y, 1.0e-3);

    // The effect panel edits the app's effect, which is the one the stack renders.
    auto* effectLayer = component.getEffectLayer();
    // Pointer identity matters here: were the stack given a fresh copy of the effect, the panel
    // would go on editing an object that is no longer rendered.
    EXPECT_EQ (effectLayer, component.level);
    EXPECT_EQ (component.getPanelLayer(), effectLayer);
    // 77 is the level at the time of the save; 6, the last one set before the reopening, would
    // mean that the file's effect settings were not applied.
    EXPECT_EQ (component.level->level.load(), 77);
    ASSERT_TRUE (test.setLevel (9));
    // The level shows up in the blue byte of the rendered pixels, so a 9 here proves that an edit
    // after the reopening reaches the render.
    EXPECT_EQ (component.getRenderedPicture()->getData()[0].b, 9);
    EXPECT_EQ (corvane::settings::imagePath.read (*component.getUserSettings()), file.getFullPathName());
}

TEST (Projects, TheChosenNameGetsTheProjectExtension)
{
    TempFolder folder;
    ContainerWindow test;
    ASSERT_TRUE (test.openPicture (folder, 3));

    // The three cases are a name with no extension, one with a foreign extension that is replaced,
    // and one that is already right and stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        { "typed", "typed.zhp" },
        { "picture.png", "picture.zhp" },
        { "again.zhp", "again.zhp" },
    };

    for (const auto& [chosen, written] : cases)
    {
        SCOPED_TRACE (chosen);
        ASSERT_TRUE (saveProjectAs (test, folder.file (chosen)));
        EXPECT_TRUE (folder.file (written).existsAsFile());
        // The file under the typed name must not exist unless it is also the expected name:
        // "typed" may not appear beside "typed.zhp", but "again.zhp" must be allowed to.
        EXPECT_FALSE (folder.file (chosen).existsAsFile() && juce::String (chosen) != written);
    }

    // With a project as the last opened file it is written over without a chooser.
    test.component.openProject (folder.file ("again.zhp"));
    ASSERT_TRUE (test.waitForRenders());
    // Taken as a snapshot, because the three saves above have already raised the count.
    const auto choosers = test.component.projectChoosers;
    ASSERT_TRUE (test.setLevel (200));
    ASSERT_TRUE (test.setLevel (201));
    EXPECT_FALSE (test.component.getFreshProject());
    // No message loop runs between this call and the checks, so writing over the open project has
    // to be complete when the call returns, unlike a save through the chooser.
    test.component.saveProject();
    EXPECT_EQ (test.component.projectChoosers, choosers);
    EXPECT_TRUE (test.component.getFreshProject());
    EXPECT_EQ (storedLevel (folder.file ("again.zhp")), 201);
}

TEST (Projects, CancelledSaveKeepsTheWorkUnsavedAndOpensNothing)
{
    TempFolder folder;
    ContainerWindow test;
    auto& component = test.component;
    ASSERT_TRUE (test.openPicture (folder, 3));

    // A project to open later, then unsaved changes over the picture.
    ASSERT_TRUE (saveProjectAs (test, folder.file ("other.zhp")));
    // This picture is 120 wide and the one inside other.zhp is 300, so the width tells later which
    // of them is open.
    ASSERT_TRUE (component.openFile (writePicture (folder.file ("second.png"), 120, 80), false));
    ASSERT_TRUE (test.setLevel (4));
    ASSERT_TRUE (test.setLevel (5));
    ASSERT_FALSE (component.getFreshProject());
    // Only the address is compared further on, to notice when another picture has taken its place;
    // it is not read through, since the picture may be gone by then.
    auto* picture = component.getFullPicture();

    // Yes, but the chooser is cancelled: nothing written, nothing opened.
    component.saveAnswer = Answer::yes;
    // An empty file is how the scripted chooser reports a cancel.
    component.projectTarget = juce::File();
    component.openProject (folder.file ("other.zhp"));
    test.waitForRenders();

    EXPECT_EQ (component.getFullPicture(), picture);
    EXPECT_FALSE (component.getFreshProject());
    EXPECT_TRUE (pendingOpen (component).isEmpty());
    EXPECT_FALSE (component.isTimerRunning (GenericAppComponent::projectSaveTimerId));

    // Cancel in the question: nothing at all.
    component.saveAnswer = Answer::cancel;
    component.openProject (folder.file ("other.zhp"));
    EXPECT_EQ (component.getFullPicture(), picture);
    // One chooser came from saving other.zhp and one from the cancelled save; the cancel in the
    // question must not bring up a third.
    EXPECT_EQ (component.projectChoosers, 2);

    // Yes with a chosen file: the save runs first, then the pending project opens.
    component.saveAnswer = Answer::yes;
    component.projectTarget = folder.file ("second.zhp");
    component.openProject (folder.file ("other.zhp"));
    // The call returns while the save is still under way, so the old picture is still open and the
    // requested path is parked in the settings.
    EXPECT_EQ (component.getFullPicture(), picture);
    EXPECT_EQ (pendingOpen (component), folder.file ("other.zhp").getFullPathName());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return component.getFullPicture() != picture; },
                                      hangGuardMs));
    ASSERT_TRUE (test.waitForRenders());

    EXPECT_TRUE (folder.file ("second.zhp").existsAsFile());
    // Level 5 is the unsaved work, which shows that the save took the state from before the other
    // project replaced it.
    EXPECT_EQ (storedLevel (folder.file ("second.zhp")), 5);
    EXPECT_EQ (component.getFullPicture()->getWidth(), 300);
    EXPECT_TRUE (pendingOpen (component).isEmpty());
    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");
}

TEST (Projects, OpeningAPictureOverUnsavedWorkSavesItBeforeOpening)
{
    TempFolder folder;
    ContainerWindow test;
    auto& component = test.component;
    // Makes openFile, too, ask about unsaved work before it replaces the picture.
    component.asksBeforeOpening = true;
    ASSERT_TRUE (test.openPicture (folder, 3));
    ASSERT_TRUE (test.setLevel (4));
    auto* picture = component.getFullPicture();
    const auto next = writePicture (folder.file ("next.png"), 120, 80);

    // The chooser is cancelled: neither saved nor opened.
    component.saveAnswer = Answer::yes;
    // No project target has been set yet, which counts as a cancelled chooser. openFile returns
    // false here and also below, where the open is merely postponed, so the return value alone
    // does not tell the two apart.
    EXPECT_FALSE (component.openFile (next, false));
    EXPECT_EQ (component.getFullPicture(), picture);
    EXPECT_TRUE (pendingOpen (component).isEmpty());

    // A chosen file: the work is saved as it was, and only then the next picture opens.
    component.projectTarget = folder.file ("work.zhp");
    EXPECT_FALSE (component.openFile (next, false));
    EXPECT_EQ (component.getFullPicture(), picture);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return component.getFullPicture() != picture; },
                                      hangGuardMs));
    ASSERT_TRUE (test.waitForRenders());

    container::ProjectContents saved;
    ASSERT_TRUE (container::readProjectFile (folder.file ("work.zhp"), saved));
    // The picture is decoded from the saved file: a width of 300 is the old work, while 120 would
    // mean that the next picture had slipped in before the write.
    corvane::Retained<SxImageRgbaBytes> stored (SxImageRgbaBytes::createFromPropertySet (saved.set, "ORIG_IMAGE", false));
    ASSERT_NE (stored.get(), nullptr);
    EXPECT_EQ (stored->getWidth(), 300);
    EXPECT_EQ (storedLevel (folder.file ("work.zhp")), 4);
    EXPECT_EQ (component.getFullPicture()->getWidth(), 120);
}

TEST (Projects, ABrokenProjectKeepsTheOpenPicture)
{
    TempFolder folder;
    ContainerWindow test;
    auto& component = test.component;
    ASSERT_TRUE (test.openPicture (folder, 3));

    // A set without the picture.
    SxPropertySet noPicture;
    // Stores the layers alone; the picture's keys are written separately, so this set is well
    // formed but has nothing to show.
    component.getLayerManager()->saveDocument (noPicture, {});
    const auto withoutPicture = folder.file ("nopicture.zhp");
    ASSERT_TRUE (container::writeContainerFile (withoutPicture, noPicture, nullptr));

    // A good project cut short in its set.
    ASSERT_TRUE (saveProjectAs (test, folder.file ("good.zhp")));
    juce::MemoryBlock good;
    ASSERT_TRUE (folder.file ("good.zhp").loadFileAsData (good));
    const auto cut = folder.file ("cut.zhp");
    // A third of the bytes keeps the beginning of a real project and loses the rest.
    ASSERT_TRUE (cut.replaceWithData (good.getData(), good.getSize() / 3));

    const auto garbage = folder.file ("garbage.zhp");
    ASSERT_TRUE (garbage.replaceWithText ("VER3 but not really"));
    const auto bareXml = folder.file ("bare.zhp");
    // Readable XML, but without the container around it and without any of a project's keys.
    ASSERT_TRUE (bareXml.replaceWithText ("<?xml version=\"1.0\"?><plist><dict><key>a</key><string>b</string></dict></plist>"));

    // A pipe, whose reading would wait for a writer that never comes.
    const auto pipe = folder.file ("pipe.zhp");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    for (const auto& file : { withoutPicture, cut, garbage, bareXml, pipe, folder.file ("missing.zhp") })
    {
        SCOPED_TRACE (file.getFileName());
        component.failures.clear();
        // Marked as saved so that no question about unsaved work comes up and each round goes
        // straight to reading the file. Clearing the failures just before lets the count of
        // exactly one apply to this file alone.
        component.setFreshProject (true);
        // Addresses are kept, not just contents, because a failed open must leave the very same
        // objects in place, not replace them with equal ones.
        auto* full = component.getFullPicture();
        auto* working = component.getWorkingPicture();
        auto* effectLayer = component.getEffectLayer();
        const auto shown = copyOfRender (component);

        component.openProject (file);
        test.waitForRenders();

        EXPECT_EQ (component.failures.size(), 1);
        EXPECT_EQ (component.getFullPicture(), full);
        EXPECT_EQ (component.getWorkingPicture(), working);
        // The picture layer and the component must still share one working picture; a stack half
        // replaced by the failed open would break that link.
        EXPECT_EQ (component.getPictureLayer()->getPicture(), working);
        EXPECT_EQ (component.getEffectLayer(), effectLayer);
        const auto still = copyOfRender (component);
        ASSERT_NE (still, nullptr);
        EXPECT_TRUE (still->equals (shown.get()));
        // The last opened file must still be the picture, since a later save goes by this setting
        // when it decides whether to write over a project without asking.
        EXPECT_EQ (corvane::settings::imagePath.read (*component.getUserSettings()), folder.file ("in.png").getFullPathName());
    }
}

TEST (Projects, ALargeProjectOpensAtTheWorkingSize)
{
    TempFolder folder;
    ContainerWindow test;
    auto& component = test.component;

    corvane::Retained<SxImageRgbaBytes> picture (SxImageRgbaBytes::create (6000, 4000));
    ASSERT_NE (picture, nullptr);
    picture->fill ({ 255, 40, 80, 120 });

    // An old file: no resolution keys.
    SxPropertySet set;
    set.setInt ("LayerCount", 1);
    set.setInt ("SelectedLayer", 1);
    set.setString ("ClassName1", "LevelLayer");
    ASSERT_TRUE (picture->saveToPropertySet (set, "ORIG_IMAGE", false));
    const auto file = folder.file ("large.zhp");
    ASSERT_TRUE (container::writeContainerFile (file, set, nullptr));
    // Lets go of the test's own copy, about 96 MB at four bytes a pixel, before the component
    // loads another from the file.
    picture.reset();

    component.openProject (file);
    ASSERT_TRUE (test.waitForRenders());

    ASSERT_NE (component.getFullPicture(), nullptr);
    EXPECT_EQ (component.getFullPicture()->getWidth(), 6000);
    EXPECT_EQ (component.getFullPicture()->getHeight(), 4000);
    // The full picture keeps its size and only the working one shrinks, in the same 3:2 shape:
    // 1301 * 4000 / 6000 is 867.3, which gives 867 rows.
    EXPECT_EQ (component.getWorkingPicture()->getWidth(), 1301);
    EXPECT_EQ (component.getWorkingPicture()->getHeight(), 867);
    // Without resolution keys in the set, the picture falls back to 72 in both directions.
    EXPECT_EQ (component.getPictureResolution(), juce::Point<float> (72.0f, 72.0f));
    EXPECT_EQ (component.getEffectLayer(), component.level);
    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");
}

TEST (Projects, MultiLayerProjectRebuildsTheStack)
{
    TempFolder folder;
    // The flag gives the window a stack of several layers, where reopening builds new layer
    // objects instead of filling the app's own effect.
    ContainerWindow test (true);
    auto& component = test.component;
    ASSERT_TRUE (test.openPicture (folder, 33));
    const auto before = copyOfRender (component);
    ASSERT_NE (before, nullptr);
    const auto layersBefore = component.getLayerManager()->getNumLayers();

    ASSERT_TRUE (saveProjectAs (test, folder.file ("stack.zhp")));
    ASSERT_TRUE (test.setLevel (1));
    ASSERT_TRUE (test.setLevel (2));

    component.openProject (folder.file ("stack.zhp"));
    ASSERT_TRUE (test.waitForRenders());

    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");
    EXPECT_EQ (component.getLayerManager()->getNumLayers(), layersBefore);
    const auto after = copyOfRender (component);
    ASSERT_NE (after, nullptr);
    EXPECT_TRUE (after->equals (before.get()));
    // The stack's layers are its own copies; the app's effect stays out of it.
    EXPECT_NE (component.getEffectLayer(), component.level);
    // The panel has to follow the rebuilt stack's selected layer, or its controls would edit an
    // effect that is not in the render.
    EXPECT_EQ (component.getPanelLayer(), component.getLayerManager()->getSelectedLayer());
}

// A picture or a project asked to open while a project is saved, with the save chooser
// up or the file being written, opens once the file is written; the file holds the
// picture it was saved from.
TEST (Projects, AnOpenDuringAProjectSaveWaitsUntilTheFileIsWritten)
{
    // Runs four combinations, a picture or a project asked for at either moment, each with a new
    // folder and window so that no parked path carries over.
    for (const bool duringTheWrite : { false, true })
    {
        for (const bool project : { false, true })
        {
            SCOPED_TRACE (juce::String (project ? "a project" : "a picture") + (duringTheWrite ? " during the write" : " while the chooser is up"));
            TempFolder folder;
            ContainerWindow test;
            auto& component = test.component;
            ASSERT_TRUE (test.openPicture (folder, 12));
            const corvane::Retained<SxImageRgbaBytes> saved (component.getFullPicture()->clone());

            auto other = writePicture (folder.file ("other.png"), 90, 70);
            if (project)
            {
                // The project variant wraps the same 90 by 70 picture in a set without layer keys,
                // so one width check serves both kinds.
                corvane::Retained<SxImageRgbaBytes> picture (corvane::loadImageFile (other));
                ASSERT_NE (picture, nullptr);
                SxPropertySet set;
                ASSERT_TRUE (picture->saveToPropertySet (set, "ORIG_IMAGE", false));
                other = folder.file ("other.zhp");
                ASSERT_TRUE (container::writeContainerFile (other, set, nullptr));
            }

            bool keptMeanwhile = false;
            juce::WaitableEvent asked;
            const auto open = [&]
            {
                if (project)
                    component.openProject (other);
                else
                    component.openFile (other, false);
                // Noted straight after the request, on the thread that made it: the old picture
                // must still be open at that moment, even though the new one arrives soon after.
                keptMeanwhile = component.getFullPicture()->getWidth() == saved->getWidth();
                asked.signal();
            };

            if (duringTheWrite)
            {
                // The open comes from the message thread while the worker waits.
                component.beforeProjectWrite = [&]
                {
                    // This hook blocks the worker until the message thread has made its request,
                    // which guarantees that the request falls before the write. The wait has a
                    // limit, so a request that never runs cannot hang the test. The captured
                    // locals stay alive because saveProjectAs waits for the write below.
                    juce::MessageManager::callAsync (open);
                    asked.wait (hangGuardMs);
                };
            }
            else
            {
                component.whileChoosingProject = open;
            }

            const auto target = folder.file ("saved.zhp");
            ASSERT_TRUE (saveProjectAs (test, target));
            EXPECT_TRUE (keptMeanwhile);
            // The postponed open runs from the message loop some time after the save, so the test
            // waits for the new width instead of checking it at once.
            EXPECT_TRUE (runMessageLoopUntil ([&]
                                              { return component.getFullPicture()->getWidth() == 90; }));
            ASSERT_TRUE (test.waitForRenders());
            EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");

            container::ProjectContents contents;
            ASSERT_TRUE (container::readProjectFile (target, contents));
            const corvane::Retained<SxImageRgbaBytes> stored (SxImageRgbaBytes::createFromPropertySet (contents.set, "ORIG_IMAGE", false));
            ASSERT_NE (stored, nullptr);
            // All pixels are compared with the copy taken before the save, so a file that picked
            // up the newly requested picture would fail here.
            EXPECT_TRUE (stored->equals (saved.get()));
        }
    }
}
