/*
 * Runs the application component through its settings step, the quit question and shutdown, and
 * checks both its answers and what it leaves on disk. Tests that work with files create a TempHome
 * first, because the product folder is looked up below it. The settings file is read back only
 * after shutdown(), which writes changes still waiting to be saved. Several components live in an
 * inner block, so that the test can look at the state after their end or start a second one on the
 * same files. Small derived structs give access to members that the component does not offer to
 * callers.
 */
#include "app/CorvaneBWAppComponent.h"
#include "app/GenericAppDocument.h"
#include "app/Utilities.h"
#include "effects/FactoryPresets.h"
#include "effects/Layer.h"
#include "effects/LayerFactory.h"
#include "effects/LayerManager.h"
#include "framework_changes/SettingsFile.h"
#include "platform/PlatformFolders.h"
#include "support/PropertiesXml.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const juce::String product = "Corvane Black & White";

// Worked out at each call and not kept as a constant like the name above, since the folder depends
// on the TempHome of the running test.
juce::File settingsFile()
{
    return corvane::platform::getProductFolder (product).getChildFile (product + ".plist");
}
} // namespace

// Needs no home folder, as these answers are asked without the settings step. The plain base
// component stands beside the product to show which answers the product overrides: the rebuild
// version is -1 in one and 134400 in the other.
TEST (MainComponent, ProductAnswers)
{
    GenericAppComponent base;
    const CorvaneBWAppComponent corvaneComponent;

    EXPECT_EQ (corvaneComponent.getProductName(), product);
    EXPECT_EQ (corvaneComponent.getProductId(), "CorvaneBW");
    EXPECT_EQ (corvaneComponent.getHashtag(), "#CorvaneBlackAndWhite");
    EXPECT_EQ (corvaneComponent.getPresetRebuildVersion(), 134400);
    EXPECT_EQ (base.getPresetRebuildVersion(), -1);
    EXPECT_EQ (corvaneComponent.getDataResetVersion(), -1);
    EXPECT_TRUE (corvaneComponent.rendersPresetThumbnails());
    EXPECT_FALSE (base.rendersPresetThumbnails());
    EXPECT_EQ (corvaneComponent.getMaxLayerCount(), 10);
    EXPECT_EQ (corvaneComponent.getProjectFileExtension(), "zhp");
    EXPECT_EQ (corvaneComponent.getMakerName(), "ZendriWorks");
    EXPECT_EQ (corvaneComponent.getWorkingPictureBounds(), juce::Rectangle<float> (0, 0, 1300, 1300));
    EXPECT_EQ (corvaneComponent.getMaxImageBounds(), juce::Rectangle<float> (0, 0, 3199, 3199));

    for (bool off : { corvaneComponent.supportsHostMode(), corvaneComponent.isMultiLayerMode(), corvaneComponent.usesPresetCategories(), corvaneComponent.canSaveLayersAsDefaults(), corvaneComponent.supportsProjects(), corvaneComponent.supportsManualRedraw(), corvaneComponent.usesToolTabs(), corvaneComponent.downscalesOnOpen(), corvaneComponent.sharpensWorkingPicture(), corvaneComponent.handlesInfoButtonItself(), corvaneComponent.cropClearsLayers() })
        EXPECT_FALSE (off);

    for (bool on : { corvaneComponent.showsCropButton(), corvaneComponent.showsOriginalButton(), corvaneComponent.isHostMode (0) })
        EXPECT_TRUE (on);
}

TEST (MainComponent, BusyOverlayAnswer)
{
    struct Exposed : GenericAppComponent
    {
        void suppressOnce() { suppressOverlayOnce = true; }
    } base;

    // Asking changes the state: one suppression turns exactly the next answer to false, and the
    // one after that is true again. An extra call between these lines would use it up.
    EXPECT_TRUE (base.shouldShowBusyOverlay());
    base.suppressOnce();
    EXPECT_FALSE (base.shouldShowBusyOverlay());
    EXPECT_TRUE (base.shouldShowBusyOverlay());

    CorvaneBWAppComponent product;
    // The product says no without any suppression, so its answer does not depend on the flag. The
    // local name hides the product name constant within this test.
    EXPECT_FALSE (product.shouldShowBusyOverlay());
}

TEST (MainComponent, InstancePointerLivesWithTheComponent)
{
    // Holds only while no other component is alive, so a component that outlived an earlier test
    // would fail here.
    EXPECT_EQ (GenericAppComponent::getInstance(), nullptr);
    {
        CorvaneBWAppComponent component;
        EXPECT_EQ (GenericAppComponent::getInstance(), &component);
        // The free function takes no component; the suffix is the product's extension "zhp" with a
        // dot in front.
        EXPECT_EQ (getProjectFileSuffix(), ".zhp");
    }
    EXPECT_EQ (GenericAppComponent::getInstance(), nullptr);
}

// Covers two ways into the file: the version number written by the settings step itself, and a
// value set by a caller that only shutdown() brings to disk in time.
TEST (MainComponent, SettingsStepWritesTheVersionAndShutdownSavesLateChanges)
{
    corvane::test::TempHome home;
    {
        CorvaneBWAppComponent component;
        component.initialiseSettings();
        auto* settings = component.getUserSettings();
        // An assertion that ends the test, because the lines below dereference the pointer.
        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (settings->getFile(), home.getConfigFolder().getChildFile (product).getChildFile (product + ".plist"));
        EXPECT_EQ (corvane::settings::lastVersionNumber.read (*settings), 132613);

        // Changed just before quitting: the 3 s save delay must not lose it.
        settings->setValue ("presetFavString", "B W 07");
        component.shutdown();
    }

    const auto values = corvane::test::readPropertiesXml (settingsFile());
    EXPECT_EQ (values["lastVersionNumber"], "132613");
    EXPECT_EQ (values["presetFavString"], "B W 07");
}

// The file is written before the component exists, as if an older run had left it. The settings
// step must copy 132000 into lastVersion before it stores 132613; in the other order, the
// component could not tell that an older version ran last.
TEST (MainComponent, VersionOfTheLastRunIsReadBeforeItIsReplaced)
{
    corvane::test::TempHome home;
    settingsFile().getParentDirectory().createDirectory();
    settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                    "  <VALUE name=\"lastVersionNumber\" val=\"132000\"/>\n"
                                    "  <VALUE name=\"useImageLocation\" val=\"0\"/>\n</PROPERTIES>\n");

    struct Probe : CorvaneBWAppComponent
    {
        int last() const { return lastVersion; }
        bool imageLocation() const { return useImageLocation; }
    } component;

    component.initialiseSettings();
    EXPECT_EQ (component.last(), 132000);
    // The file holds 0 while the default is true, so false here can only have come from the file.
    EXPECT_FALSE (component.imageLocation());
    EXPECT_EQ (corvane::settings::lastVersionNumber.read (*component.getUserSettings()), 132613);
}

TEST (MainComponent, ASettingsFileThatDoesNotParseIsKeptAsideAndTheStartGoesOnWithDefaults)
{
    corvane::test::TempHome home;
    // A readable value comes first, followed by 200000 elements that are never closed. If the
    // loader kept what it had read before the failure, useImageLocation would be false; the test
    // expects the default, true.
    std::string deep = "<PROPERTIES><VALUE name=\"useImageLocation\" val=\"0\"/>";
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    settingsFile().getParentDirectory().createDirectory();
    settingsFile().replaceWithText (juce::String (deep));

    int notices = 0;
    // The handler holds a reference to the local counter, so it is taken out again right after the
    // settings step, before the counter can go out of scope.
    corvane::setSetAsideNotice ([&notices] (const juce::File&, const juce::File&, corvane::SetAsideReason)
                                { ++notices; });

    struct Probe : CorvaneBWAppComponent
    {
        int last() const { return lastVersion; }
        bool imageLocation() const { return useImageLocation; }
    } component;

    component.initialiseSettings();
    corvane::setSetAsideNotice ({});

    EXPECT_EQ (notices, 1);
    // With the old file set aside there is no earlier version to read, and lastVersion is 0.
    EXPECT_EQ (component.last(), 0);
    EXPECT_TRUE (component.imageLocation());
    // The set-aside file must still hold the full text, so nothing of the user's old settings is
    // lost when the fresh file takes its place.
    EXPECT_EQ (settingsFile().getSiblingFile (product + ".plist.damaged").loadFileAsString(), juce::String (deep));
    component.shutdown();
}

// The deletion belongs to canQuit(), not to shutdown() or the destructor: the file is already gone
// while the component is still alive. The settings step is not needed for it.
TEST (MainComponent, QuittingDeletesTheWorkingCopyOfThePicture)
{
    corvane::test::TempHome home;
    auto temp = corvane::platform::getProductFolder (product).getChildFile ("origBeforeEdit.tmp");
    // Also creates the missing folders above the file, so the product folder need not exist
    // beforehand.
    temp.create();
    ASSERT_TRUE (temp.existsAsFile());

    CorvaneBWAppComponent component;
    EXPECT_TRUE (component.canQuit());
    EXPECT_FALSE (temp.exists());
}

TEST (Utilities, SmallHelpers)
{
    EXPECT_EQ (maxInt (3, 3), 3);
    EXPECT_EQ (minInt (3, 3), 3);
    EXPECT_EQ (maxInt (-2, 5), 5);
    EXPECT_EQ (minInt (-2, 5), -2);
    // Every ordered comparison with NaN is false, so the result depends on how the helper is
    // written. These two lines fix it: with NaN as the first argument, the second is returned.
    EXPECT_EQ (minFloat (std::nanf (""), 2.0f), 2.0f);
    EXPECT_EQ (maxFloat (std::nanf (""), 2.0f), 2.0f);
    EXPECT_EQ (absFloat (-0.0f), 0.0f);
    // Minus zero compares equal to zero, so the line above would pass with the sign still set.
    // Only the sign bit shows that it was removed.
    EXPECT_FALSE (std::signbit (absFloat (-0.0f)));
    EXPECT_EQ (absFloat (-2.5f), 2.5f);
    EXPECT_GE (getCpuCount(), 1);

    // The rows pin down the rules: upper and lower case are treated alike, "struct" is left alone,
    // a name without the word passes unchanged, and the word is removed inside a name too, so
    // "class a::class B" gives "a::B".
    const std::pair<const char*, const char*> names[] = {
        { "class CorvaneInfrared", "CorvaneInfrared" },
        { "CLASS X", "X" },
        { "BlackWhite", "BlackWhite" },
        { "struct Foo", "struct Foo" },
        { "class a::class B", "a::B" },
    };
    for (auto& [in, out] : names)
        EXPECT_EQ (stripClassPrefix (in), juce::String (out)) << in;
}

TEST (MainComponent, SettingsStepMakesTheThreeEffectsAndInstallsTheirPresets)
{
    corvane::test::TempHome home;
    {
        CorvaneBWAppComponent component;
        component.initialiseSettings();

        // Ends the test on a wrong count, because front() on an empty list is undefined.
        ASSERT_EQ (component.getApps().size(), 1u);
        const auto& app = component.getApps().front();
        // Compares addresses: the current app is the entry in the list itself, not a copy of it.
        EXPECT_EQ (component.getCurrentApp(), &app);
        EXPECT_EQ (app.name, product);
        // The application icon, made 128 pixels square.
        ASSERT_TRUE (app.icon.isValid());
        EXPECT_EQ (app.icon.getBounds(), juce::Rectangle<int> (128, 128));
        EXPECT_GT (app.icon.getPixelAt (64, 64).getAlpha(), 0);
        juce::StringArray classes;
        for (auto* effect : app.effects)
            classes.add (effect->getClassName());
        // The comparison includes the order, so rearranging the effects fails here as well as
        // adding or dropping one.
        EXPECT_EQ (classes, juce::StringArray ({ "BlackWhite", "CorvaneBlackWhite", "CorvaneInfrared" }));

        // The stored stacks find the effects by name.
        for (const auto& name : classes)
            EXPECT_NE (corvane::createLayerByClassName (name), nullptr) << name;

        for (auto* effect : app.effects)
            EXPECT_TRUE (effect->hasStoredPresets()) << effect->getEffectName();

        // No picture yet: the stack stays empty and nothing renders.
        EXPECT_EQ (component.getLayerManager()->getNumLayers(), 0);
        EXPECT_NE (component.getDocument(), nullptr);

        auto* settings = component.getUserSettings();
        EXPECT_EQ (corvane::settings::lastVersionNumber.read (*settings), 132613);
        EXPECT_TRUE (corvane::settings::hasRebuilt21Presets.read (*settings));
        component.shutdown();
    }

    // The prototypes go with their component.
    EXPECT_EQ (corvane::createLayerByClassName ("BlackWhite"), nullptr);
}

TEST (MainComponent, SettingsStepLoadsTheColourHistory)
{
    corvane::test::TempHome home;
    {
        // A separate history object writes the file and is gone before the component starts, so
        // the colour can reach the component only through the disk.
        ColorHistoryAddon history;
        history.load();
        history.addColor (0xff336699);
        history.save();
    }

    CorvaneBWAppComponent component;
    component.initialiseSettings();
    // ColorHistoryAddon is a base of the component, and the qualified name selects its contains().
    EXPECT_TRUE (component.ColorHistoryAddon::contains (0xff336699));
}

// Two starts share one home folder. The first cannot install everything and must leave out the
// version number and the rebuilt flag; their absence is what makes the second start install again.
TEST (MainComponent, APartialPresetInstallIsRetriedAtTheNextStart)
{
    corvane::test::TempHome home;
    const auto infraredFolder = corvane::platform::getProductFolder (product).getChildFile ("EffectPresets").getChildFile ("Infrared Photo");
    const auto blocked = infraredFolder.getChildFile ("Infrared 05.pre");

    // A folder in the way of one file: the other 39 land, so the effect's folder
    // looks filled, but the install is not complete.
    ASSERT_TRUE (blocked.createDirectory());
    {
        CorvaneBWAppComponent component;
        component.initialiseSettings();
        auto* settings = component.getUserSettings();
        EXPECT_FALSE (settings->containsKey ("lastVersionNumber"));
        EXPECT_FALSE (corvane::settings::hasRebuilt21Presets.read (*settings));
        // The preset after the blocked one is there, so one failure does not stop the rest of the
        // install.
        EXPECT_TRUE (infraredFolder.getChildFile ("Infrared 06.pre").existsAsFile());
        component.shutdown();
    }

    auto values = corvane::test::readPropertiesXml (settingsFile());
    EXPECT_FALSE (values.containsKey ("lastVersionNumber"));
    // Accepts a missing entry as well as a stored 0, since both mean that the rebuild is not done.
    EXPECT_NE (values["hasRebuilt21Presets"], "1");

    // Clears the path between the two starts, so the second one finds nothing in its way.
    ASSERT_TRUE (blocked.deleteRecursively());
    {
        CorvaneBWAppComponent component;
        component.initialiseSettings();
        component.shutdown();
    }

    EXPECT_TRUE (blocked.existsAsFile());
    // Comparing with the size of the built-in resource shows that the whole preset was written,
    // not just an empty file.
    EXPECT_EQ (blocked.getSize(), (juce::int64) corvane::findPresetResource (corvane::getFactoryPresetTable (corvane::FactoryPresetSet::infrared), "Infrared 05.pre").size);
    values = corvane::test::readPropertiesXml (settingsFile());
    EXPECT_EQ (values["lastVersionNumber"], "132613");
    EXPECT_EQ (values["hasRebuilt21Presets"], "1");
}

// The first start installs the presets twice (the install and the version line's
// rebuild); when they do not all land the user hears of it once, after the start-up.
TEST (MainComponent, PresetsThatCouldNotAllBeInstalledAreToldOnce)
{
    corvane::test::TempHome home;
    const auto root = corvane::platform::getProductFolder (product).getChildFile ("EffectPresets");
    ASSERT_TRUE (root.getChildFile ("Infrared Photo").getChildFile ("Infrared 05.pre").createDirectory());

    struct Recording : CorvaneBWAppComponent
    {
        // Collects the messages in place of showing them, so the test can count them and compare
        // their text.
        void showFailure (const juce::String& title, const juce::String& message) override { failures.add (title + ": " + message); }
        juce::StringArray failures;
    } component;

    component.initialiseSettings();
    EXPECT_TRUE (component.failures.isEmpty()) << "not before the start-up is over";
    // The qualified call runs the base class's step directly, whatever a derived class may
    // override. The failure noted during the settings step is reported here, as one message.
    component.GenericAppComponent::initialisationComplete();
    EXPECT_EQ (component.failures, juce::StringArray ("Presets: The factory presets could not all be installed in \"" + root.getFullPathName() + "\". They will be installed again at the next start."));

    // A rebuild asked for later is told at once.
    EXPECT_FALSE (component.rebuildFactoryPresets());
    EXPECT_EQ (component.failures.size(), 2);
    component.shutdown();
}

TEST (MainComponent, AnswersTheToolkitsHostQuestions)
{
    corvane::test::TempHome home;
    // Uses the plain base component, which is why the settings file below carries the name
    // "Generic App" and not the product's.
    struct Probe : GenericAppComponent
    {
        bool imageLocation() const { return useImageLocation; }
    } component;
    corvane::ToolkitHost& host = component;
    // Constructing the component is enough to register it as the toolkit's host; the settings step
    // comes later.
    ASSERT_EQ (corvane::getToolkitHost(), &host);

    EXPECT_EQ (corvane::getUserSettings(), nullptr) << "no settings before the settings step";
    EXPECT_EQ (host.getDocumentView(), nullptr);
    component.initialiseSettings();
    ASSERT_NE (corvane::getUserSettings(), nullptr);
    EXPECT_EQ (corvane::getUserSettings()->getFile().getFileName(), "Generic App.plist");
    // The cast gives both sides the same pointer type, so the comparison is between addresses of
    // the same base part.
    EXPECT_EQ (host.getDocumentView(), static_cast<juce::Component*> (component.getDocument()));

    // The alert sounds for input blocked by the last modal component only when it
    // allowed it; while an earlier one stays modal it is silent.
    juce::Component first, second;
    corvane::enterModal (&first, 1);
    EXPECT_EQ (corvane::getModalBeepFlag(), 1);
    corvane::enterModal (&second, 0);
    EXPECT_EQ (corvane::getModalBeepFlag(), 0);
    // Entering the same component again updates its flag and does not stack it twice: a single
    // exit below already leads back to the first one.
    corvane::enterModal (&second, 1);
    EXPECT_EQ (corvane::getModalBeepFlag(), 1);
    EXPECT_EQ (corvane::exitModal (&second), &first);
    // The first component entered with 1, yet the flag is 0 once it is on top again. Only when no
    // modal component is left does it return to 1.
    EXPECT_EQ (corvane::getModalBeepFlag(), 0);
    EXPECT_EQ (corvane::exitModal (&first), nullptr);
    EXPECT_EQ (corvane::getModalBeepFlag(), 1);

    host.setUseImageLocation (false);
    EXPECT_FALSE (component.imageLocation());
    host.setUseImageLocation (true);
    EXPECT_TRUE (component.imageLocation());

    EXPECT_FALSE (corvane::isQuitRequested());
    // Asking whether the program can quit also records the request, as the checks before and after
    // show. Code that only wants to know whether quitting has begun should ask isQuitRequested().
    EXPECT_TRUE (component.canQuit());
    EXPECT_TRUE (corvane::isQuitRequested());
    component.shutdown();
}
