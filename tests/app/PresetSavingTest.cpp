/*
 * Takes preset saving from a typed name to the file on disk: the naming dialog delivers a name,
 * the component writes a container file, and the tests read that file back and compare it with the
 * settings of the live component. Dialogs open and close with an animation, so the helpers run the
 * message loop until a dialog is ready or gone before they go on. Failures, confirmations and
 * timers are read from the component, where they are recorded. Tests that count files first empty
 * the shared preset folder, after a picture has been opened. The last tests cover the rebuilding
 * of factory presets, the clearing of the product's data folder and the placing of the dialog.
 */
#include "ContainerAppSupport.h"

#include "support/XInput.h"
#include "widgets/SxAlertComponent.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

using namespace corvane::test;
namespace container = corvane::container;

namespace
{
// Opens the naming dialog through the component, types into it as a user would (the
// dialog's filter applies) and presses Ok; returns once the dialog has gone.
bool saveThroughDialog (ContainerComponent& component, const juce::String& typed, bool layerPreset = false)
{
    if (layerPreset)
        component.saveSelectedLayersAsPreset();
    else
        component.showSavePresetDialog();

    // The SafePointer becomes null when the dialog is deleted, which is how the end of the dialog
    // is noticed below. A dialog that never opened, or one still animating at the time limit, ends
    // the helper with false before anything is typed.
    juce::Component::SafePointer<SxNamingDialog> dialog (component.getNamingDialog());
    if (dialog == nullptr || ! runMessageLoopUntil ([&]
                                                    { return ! dialog->animator.isAnimating (dialog); }))
        return false;

    dialog->nameBox->insertTextAtCaret (typed);
    dialog->buttonClicked (dialog->okButton);
    // True means only that the dialog has gone, not that a preset was written: a refused name and
    // a failed write also end here with true, so callers check the files and the failures
    // themselves.
    return runMessageLoopUntil ([&]
                                { return dialog == nullptr; },
                                hangGuardMs);
}

// Closes a dialog the test talked to directly, as its Cancel button does.
void dismiss (SxNamingDialog* shown)
{
    // A null pointer is accepted: the first wait then ends at once, no button is pressed and the
    // second wait ends at once too.
    juce::Component::SafePointer<SxNamingDialog> dialog (shown);
    runMessageLoopUntil ([&]
                         { return dialog == nullptr || ! dialog->animator.isAnimating (dialog); });
    // Checked again because the dialog may have been deleted while the message loop ran.
    if (dialog != nullptr)
        dialog->buttonClicked (dialog->cancelButton);
    runMessageLoopUntil ([&]
                         { return dialog == nullptr; },
                         hangGuardMs);
}

// A file that cannot be read gives an empty block, so a caller makes sure the file exists before
// it looks at offsets.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// Reads four bytes, lowest first, whatever the byte order of the machine: 0c 01 00 00 gives 12 +
// 256 = 268. The offset is not checked, so offset + 4 must lie within the block.
int32_t int32At (const juce::MemoryBlock& bytes, size_t offset)
{
    return (int32_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + offset);
}

// The test home is shared by the suite: each test starts with an empty folder.
juce::File freshPresetFolder (ContainerComponent& component)
{
    // The folder depends on the component's state: a single-layer component gives the folder of
    // its current effect, a multi-layer one the folder above. So this is called once the picture
    // is open.
    const auto folder = component.getPresetSaveFolder();
    folder.deleteRecursively();
    // Created again at once, since the tests put files of their own into it before anything is
    // saved.
    folder.createDirectory();
    return folder;
}
} // namespace

TEST (PresetSaving, SavedPresetIsAContainerWithTheEffectSettingsAndAThumbnail)
{
    TempFolder pictures;
    ContainerWindow test;
    auto& component = test.component;
    // The 77 can be followed through the whole test: it is the "level" read back from the file and
    // the blue value of the thumbnail.
    ASSERT_TRUE (test.openPicture (pictures, 77));

    const auto folder = freshPresetFolder (component);
    EXPECT_EQ (folder, corvane::platform::getProductFolder ("Corvane Black & White").getChildFile ("EffectPresets/Invert"));
    // A thumbnail and a layer preset of that name are stale once the preset is written.
    folder.getChildFile ("My Look.jpg").replaceWithText ("old thumbnail");

    ASSERT_TRUE (saveThroughDialog (component, "My Look"));

    const auto file = folder.getChildFile ("My Look.pre");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");
    EXPECT_FALSE (folder.getChildFile ("My Look.jpg").exists());
    // Nothing else is left beside it: no thumbnail file, no temporary file.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // Taken from the live effect after the save, so it holds what the file should hold as long as
    // saving leaves the settings alone.
    SxPropertySet expected;
    component.getEffectLayer()->saveSettings (expected, {});

    const auto bytes = bytesOf (file);
    // The header is 12 bytes: a four-byte tag, the thumbnail's offset at 4 and its length at 8.
    // The settings follow from byte 12 and the thumbnail comes last. With 500 bytes of settings
    // and a 9000-byte thumbnail, the offset is 512 and the file ends at 9512, with no gap and
    // nothing after it.
    const auto offset = int32At (bytes, 4), length = int32At (bytes, 8);
    EXPECT_EQ (std::memcmp (bytes.getData(), "VER3", 4), 0);
    EXPECT_EQ (offset, 12 + (int32_t) expected.writeToMemory().getSize());
    EXPECT_EQ ((size_t) offset + (size_t) length, bytes.getSize());
    // A JPEG starts with the bytes ff d8. The cast is needed because the block hands out plain
    // char, which may be signed, and 0xff would then compare as -1.
    EXPECT_EQ ((uint8_t) bytes[(size_t) offset], 0xff);
    EXPECT_EQ ((uint8_t) bytes[(size_t) offset + 1], 0xd8);

    SxPropertySet read;
    juce::StringArray lines;
    ASSERT_TRUE (container::readPresetFile (file, read, lines));
    EXPECT_EQ (read.getIntValue ("level"), 77);
    EXPECT_EQ (read.getAllProperties(), expected.getAllProperties());

    // The render of the 300 x 200 picture covers the square: inverted red on the left
    // (0, 255, level), inverted blue on the right (255, 255, level).
    const auto thumbnail = container::readThumbnail (file);
    ASSERT_TRUE (thumbnail.isValid());
    EXPECT_EQ (thumbnail.getWidth(), 400);
    EXPECT_EQ (thumbnail.getHeight(), 400);
    // Both points are 140 pixels from the middle of the 400-pixel width, well away from the edge
    // between the two colours. The tolerance of 8 allows for the loss of JPEG compression.
    const auto left = thumbnail.getPixelAt (60, 200), right = thumbnail.getPixelAt (340, 200);
    EXPECT_NEAR (left.getRed(), 0, 8);
    EXPECT_NEAR (left.getGreen(), 255, 8);
    EXPECT_NEAR (left.getBlue(), 77, 8);
    EXPECT_NEAR (right.getRed(), 255, 8);
    EXPECT_NEAR (right.getBlue(), 77, 8);

    // The strip is rebuilt and the thumbnails rendered again, a moment after the name.
    EXPECT_TRUE (component.runningAfterName (GenericAppComponent::rebuildPresetPanelTimerId));
    EXPECT_TRUE (component.runningAfterName (GenericAppComponent::presetPreviewsTimerId));
}

TEST (PresetSaving, AnExistingNameIsReplacedOnlyAfterConfirmation)
{
    struct Case
    {
        const char* existing;
        bool replace;
    };

    // A name counts as taken by either kind of preset, so saving Foo.pre asks about an existing
    // Foo.prel as well.
    const Case cases[] = {
        { "Foo.pre", false },
        { "Foo.pre", true },
        { "Foo.prel", false },
        { "Foo.prel", true },
    };

    TempFolder pictures;
    ContainerWindow test;
    auto& component = test.component;
    ASSERT_TRUE (test.openPicture (pictures, 12));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.existing) + (c.replace ? " replaced" : " kept"));
        const auto folder = freshPresetFolder (component);
        folder.getChildFile (c.existing).replaceWithText ("the user's own");
        component.confirmations.clear();
        // Set before the save, because the confirmation is answered from this value while the
        // dialog's Ok is being handled.
        component.replaceAnswer = c.replace;
        // The dialog that came back for the case before, or is still to come.
        component.stopTimer (GenericAppComponent::savePresetDialogTimerId);
        // A case that was not replaced leaves the timer running or its dialog open. The timer is
        // stopped first, since dismiss runs the message loop, in which it could fire and open
        // another dialog.
        if (auto* back = component.getNamingDialog())
            dismiss (back);

        ASSERT_TRUE (saveThroughDialog (component, "Foo"));

        // Exactly one entry: the user is asked once for each save.
        EXPECT_EQ (component.confirmations, juce::StringArray ("Foo"));
        if (c.replace)
        {
            // The text put there before holds no thumbnail, so a valid one shows that the file was
            // really written anew.
            EXPECT_TRUE (container::readThumbnail (folder.getChildFile ("Foo.pre")).isValid());
            EXPECT_EQ (folder.getChildFile ("Foo.prel").exists(), false);
            EXPECT_FALSE (component.runningAfterName (GenericAppComponent::savePresetDialogTimerId));
        }
        else
        {
            // Nothing written; the dialog comes back for another name a moment later.
            EXPECT_EQ (folder.getChildFile (c.existing).loadFileAsString(), "the user's own");
            // In the .prel case this also rules out a Foo.pre written beside the file that was
            // kept.
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
            EXPECT_TRUE (component.runningAfterName (GenericAppComponent::savePresetDialogTimerId));
        }
    }
}

TEST (PresetSaving, NamesThatAreNoFileNamesAreRefused)
{
    TempFolder pictures;
    ContainerWindow test;
    auto& component = test.component;
    ASSERT_TRUE (test.openPicture (pictures, 12));
    const auto folder = freshPresetFolder (component);
    const auto above = folder.getParentDirectory();
    // Counted through all subfolders from one level up, so a file that "../x" placed beside the
    // preset folder would show, as would one that "a/b" placed in a subfolder.
    const auto filesAbove = above.findChildFiles (juce::File::findFiles, true).size();

    const juce::String refused[] = { "../x", "a/b", ".", "..", "   ", "a\\b", juce::String ("a\tb"), juce::String::charToString (0x1f) + "x" };

    for (const auto& name : refused)
    {
        SCOPED_TRACE (name.quoted().toStdString());
        EXPECT_FALSE (GenericAppComponent::isUsablePresetName (name));
        // The writer refuses the name by itself, without relying on a check made by its caller.
        EXPECT_FALSE (component.writePresetFile (name, false));

        // Delivered by a dialog, the name is refused with a message.
        component.failures.clear();
        component.showSavePresetDialog();
        auto* dialog = component.getNamingDialog();
        // Called directly to get past the dialog's filter, which would change most of these names
        // before they arrived. The current dialog has to be passed, as a name from any other
        // source is ignored.
        component.nameEntered (name, dialog);
        EXPECT_EQ (component.failures.size(), 1);
        dismiss (dialog);
    }

    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (above.findChildFiles (juce::File::findFiles, true).size(), filesAbove);

    // The dialog's own filter already drops what would leave the folder.
    ASSERT_TRUE (saveThroughDialog (component, "../x"));
    // The filter leaves "x" of "../x", so the save goes through under that name inside the folder.
    EXPECT_TRUE (folder.getChildFile ("x.pre").existsAsFile());

    // Only the current dialog is listened to.
    component.failures.clear();
    component.nameEntered ("Other", nullptr);
    EXPECT_FALSE (folder.getChildFile ("Other.pre").exists());
    EXPECT_TRUE (component.failures.isEmpty());

    // Ok on an empty box says so, as a blank name does; nothing is written.
    for (const char* typed : { "", "   " })
    {
        SCOPED_TRACE (juce::String (typed).quoted().toStdString());
        component.failures.clear();
        ASSERT_TRUE (saveThroughDialog (component, typed));
        EXPECT_EQ (component.failures, juce::StringArray ("Please type a name for the preset."));
        EXPECT_EQ (component.getNamingDialog(), nullptr);
    }
    // The one file is x.pre from the save above.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

// The alert over an empty name takes Return and Escape as the name box does, each
// closing it as its OK, and the shortcuts work again once it has gone. Keys from the
// display's keyboard, as a person presses them.
TEST (PresetSaving, TheAlertOfAnEmptyNameClosesOnReturnAndOnEscape)
{
    TempFolder pictures;
    ContainerWindow test;
    auto& component = test.component;
    // With this set a failure is shown as a real alert, which can take keys, and is still recorded
    // in the failures.
    component.showsAlerts = true;
    ASSERT_TRUE (test.openPicture (pictures, 12));
    component.installCommands();
    // The main component has the keys, as the main window gives it them.
    ASSERT_TRUE (x11::focusWindow (test.window));
    // Focus from the display arrives through the message loop, so the grab is repeated on each
    // pass until it holds.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          component.grabKeyboardFocus();
                                          return component.hasKeyboardFocus (true); }));

    // Keys go to whatever has the focus, so a key pressed before the name box has it would miss
    // the dialog.
    const auto nameBoxReady = [&]
    {
        auto* dialog = component.getNamingDialog();
        return dialog != nullptr && ! dialog->animator.isAnimating (dialog) && dialog->nameBox->hasKeyboardFocus (false);
    };
    const juce::ModifierKeys saveKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);

    for (const auto key : { XK_Return, XK_Escape })
    {
        SCOPED_TRACE (key == XK_Return ? "Return" : "Escape");
        // Ctrl+Shift+S brings the name box, Return in it with nothing typed the alert.
        ASSERT_TRUE (x11::pressKey (XK_s, saveKeys));
        ASSERT_TRUE (runMessageLoopUntil (nameBoxReady));
        ASSERT_TRUE (x11::pressKey (XK_Return));

        juce::Component::SafePointer<SxAlertComponent> alert;
        // The alert is looked up anew on each pass, since it appears only after the key has been
        // handled. It counts as ready once its timer 1 and its animation have stopped.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          {
                                              alert = findDescendant<SxAlertComponent> (component);
                                              return alert != nullptr && ! alert->isTimerRunning (1) && ! alert->animator.isAnimating (alert); }));
        EXPECT_EQ (alert->getName(), GenericAppComponent::failureAlertName);
        EXPECT_EQ (component.failures, juce::StringArray ("Please type a name for the preset."));
        // Cleared so that the second pass again finds exactly one message.
        component.failures.clear();
        EXPECT_FALSE (component.areMainControlsEnabled());

        ASSERT_TRUE (x11::pressKey (key));
        // Both conditions are awaited: the alert must be deleted and the main controls enabled
        // again before the next shortcut is pressed.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return alert == nullptr && component.areMainControlsEnabled(); }))
            << "the alert took no key";
    }

    // The second pass has already shown that the shortcut works after Return; this press shows it
    // after Escape.
    ASSERT_TRUE (x11::pressKey (XK_s, saveKeys));
    EXPECT_TRUE (runMessageLoopUntil (nameBoxReady)) << "the shortcuts stayed dead";
    dismiss (component.getNamingDialog());
}

TEST (PresetSaving, AFailedWriteKeepsTheOldPresetAndTellsTheUser)
{
    TempFolder pictures;
    ContainerWindow test;
    auto& component = test.component;
    ASSERT_TRUE (test.openPicture (pictures, 12));
    const auto folder = freshPresetFolder (component);
    // The old preset is a folder, which the written file cannot replace (tests run as
    // root, so permissions would not stop the write).
    ASSERT_TRUE (folder.getChildFile ("Foo.pre/the user's own").create());
    folder.getChildFile ("Foo.pre/the user's own").replaceWithText ("kept");
    folder.getChildFile ("Foo.jpg").replaceWithText ("its thumbnail");

    ASSERT_TRUE (saveThroughDialog (component, "Foo"));

    EXPECT_EQ (folder.getChildFile ("Foo.pre/the user's own").loadFileAsString(), "kept");
    // The two are the folder Foo.pre and Foo.jpg. A temporary file left by the failed write would
    // make three.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    // The old thumbnail file is removed only when a new preset has taken its place; here it still
    // belongs to the old one.
    EXPECT_EQ (folder.getChildFile ("Foo.jpg").loadFileAsString(), "its thumbnail");
    ASSERT_EQ (component.failures.size(), 1);
    EXPECT_TRUE (component.failures[0].contains ("Foo"));
}

TEST (PresetSaving, MultiLayerWritesLayerPresetsOnAWorker)
{
    TempFolder pictures;
    ContainerWindow test (true);
    auto& component = test.component;
    ASSERT_TRUE (test.openPicture (pictures, 40));

    const auto folder = freshPresetFolder (component);
    EXPECT_EQ (folder, corvane::platform::getProductFolder ("Corvane Black & White").getChildFile ("EffectPresets"));
    folder.getChildFile ("Stack.pre").replaceWithText ("an effect preset");

    // The Stack.pre made above takes the name, so this save asks first. The test leaves
    // replaceAnswer alone and relies on its initial value letting the save go on.
    ASSERT_TRUE (saveThroughDialog (component, "Stack", true));
    EXPECT_EQ (component.confirmations, juce::StringArray ("Stack"));

    SxPropertySet expected;
    component.getLayerManager()->savePreset (expected);

    // The file is read as soon as the dialog has gone, so the test relies on the worker having
    // finished by then.
    const auto file = folder.getChildFile ("Stack.prel");
    SxPropertySet read;
    juce::StringArray lines;
    ASSERT_TRUE (container::readPresetFile (file, read, lines));
    EXPECT_EQ (read.getAllProperties(), expected.getAllProperties());
    EXPECT_TRUE (container::readThumbnail (file).isValid());
    EXPECT_FALSE (folder.getChildFile ("Stack.pre").exists());

    // The effect variant writes the whole stack's document.
    ASSERT_TRUE (saveThroughDialog (component, "Whole"));
    SxPropertySet document;
    component.getLayerManager()->saveDocument (document, {});
    ASSERT_TRUE (container::readPresetFile (folder.getChildFile ("Whole.pre"), read, lines));
    EXPECT_EQ (read.getAllProperties(), document.getAllProperties());
    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");
}

TEST (PresetSaving, RebuildingFactoryPresets)
{
    for (const bool multiLayer : { false, true })
    {
        SCOPED_TRACE (multiLayer ? "multi-layer" : "single layer");
        ContainerWindow test (multiLayer);
        auto& component = test.component;
        // Compared as a difference, because building the window may already have installed
        // presets.
        const auto installsBefore = component.level->installs;
        component.hookCalls.clear();

        EXPECT_TRUE (component.rebuildFactoryPresets());

        // A single-layer component has its effect install the presets once and calls no hook; a
        // multi-layer one installs nothing through the effect and calls the "rebuilt" hook
        // instead.
        EXPECT_EQ (component.level->installs - installsBefore, multiLayer ? 0 : 1);
        EXPECT_EQ (component.hookCalls, multiLayer ? juce::StringArray ("rebuilt") : juce::StringArray());
    }
}

TEST (PresetSaving, ClearingTheDataFolderStaysInsideIt)
{
    // The data folder is found from the product name, so a name that can be changed lets one
    // component aim at different folders.
    struct NamedComponent : ContainerComponent
    {
        NamedComponent() : ContainerComponent (false) {}
        juce::String getProductName() const override { return name; }
        juce::String name;
    };

    const auto appData = corvane::platform::getUserApplicationDataFolder();
    const auto bystander = appData.getChildFile ("Other Product/keep.txt");
    ASSERT_TRUE (bystander.getParentDirectory().createDirectory());
    ASSERT_TRUE (bystander.replaceWithText ("keep"));

    NamedComponent component;
    // These names are blank or lead to the application data folder itself or out of it. Clearing
    // must return false for each and leave the other product's file in place.
    for (const auto* name : { "", "  ", "..", "../Other Product", "." })
    {
        SCOPED_TRACE (name);
        component.name = name;
        EXPECT_FALSE (component.clearUserDataFolder());
        EXPECT_TRUE (bystander.existsAsFile());
    }

    component.name = "Cleared Product";
    const auto folder = appData.getChildFile ("Cleared Product");
    ASSERT_TRUE (folder.getChildFile ("EffectPresets/Invert/a.pre").create());
    ASSERT_TRUE (folder.getChildFile ("settings.plist").create());
    ASSERT_TRUE (folder.getChildFile (".hidden").create());

    // Clearing empties the folder but keeps it, and entries whose name starts with a dot stay.
    EXPECT_TRUE (component.clearUserDataFolder());
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_FALSE (folder.getChildFile ("EffectPresets").exists());
    EXPECT_FALSE (folder.getChildFile ("settings.plist").exists());
    EXPECT_TRUE (folder.getChildFile (".hidden").exists());
    EXPECT_TRUE (bystander.existsAsFile());
}

TEST (PresetSaving, TimerFourHundredPlacesTheShownNamingDialog)
{
    TempFolder pictures;
    ContainerWindow test;
    auto& component = test.component;
    ASSERT_TRUE (test.openPicture (pictures, 12));

    component.showSavePresetDialog();
    juce::Component::SafePointer<SxNamingDialog> dialog (component.getNamingDialog());
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! dialog->animator.isAnimating (dialog); }));

    // The long interval keeps the timer from firing by itself. The callback is called by hand, so
    // a timer found stopped afterwards was stopped by the callback.
    component.startTimer (GenericAppComponent::placeNamingDialogTimerId, 100000);
    component.timerCallback (GenericAppComponent::placeNamingDialogTimerId);
    EXPECT_FALSE (component.isTimerRunning (GenericAppComponent::placeNamingDialogTimerId));
    // Centred across the component and 5 from the top: a width of 1000 gives 500 - 300 = 200 as
    // the left edge of the 600 x 200 dialog.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (component.getWidth() / 2 - 300, 5, 600, 200));

    // The placement follows the window.
    test.window.setSize (1300, 800);
    // The width is read again after the resize, so the expected left edge moves with it: a
    // component 1300 wide gives 350.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (component.getWidth() / 2 - 300, 5, 600, 200));

    // Cancelled, the dialog is gone and the component forgets it: the timer finds
    // nothing to place.
    dismiss (dialog);
    ASSERT_EQ (dialog, nullptr);
    EXPECT_EQ (component.getNamingDialog(), nullptr);
    // Started again so that the check below shows the callback stopping the timer even without a
    // dialog.
    component.startTimer (GenericAppComponent::placeNamingDialogTimerId, 100000);
    component.timerCallback (GenericAppComponent::placeNamingDialogTimerId);
    EXPECT_FALSE (component.isTimerRunning (GenericAppComponent::placeNamingDialogTimerId));
}
