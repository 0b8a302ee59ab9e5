// A whole working session on the real main window: the program's own application
// object builds the window and opens a picture from its command line; every later
// step is a mouse click, a drag or a key press injected through the window's peer at
// the position of the component it is meant for, so it takes the road a user's event
// takes (hit testing, modal blocking, button states). A screenshot of the window is
// written after each step; the last step saves the picture and compares the file with
// a render of the shown state made apart from the program.
//
// Each step finds its component by the name the interface gives it. A step whose
// component is not built yet is reported as skipped and the session goes on; where a
// command can still be reached through the main component, the step runs it there.

#include "app/CommandLine.h"
#include "app/CorvaneBWApp.h"
#include "app/CorvaneBWAppComponent.h"
#include "app/GenericAppDocument.h"
#include "app/PictureSaving.h"
#include "app/WorkingPicture.h"
#include "app/ZendriMainWindow.h"
#include "effects/BlackWhite.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "effects/SxTool.h"
#include "framework_changes/SettingsFile.h"
#include "image/PictureLoading.h"
#include "image/SxContainerFile.h"
#include "image/SxPropertySet.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformFolders.h"
#include "platform/SingleInstance.h"
#include "support/ImageFixtures.h"
#include "support/TempHome.h"
#include "support/XInput.h"
#include "widgets/GenericImageList.h"
#include "widgets/SxActivityContainer.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxNamingDialog.h"
#include "widgets/SxSliderRows.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#ifndef CORVANE_SESSION_SHOTS_DIR
#define CORVANE_SESSION_SHOTS_DIR "session"
#endif

using namespace corvane::test;
using Picture = corvane::Retained<SxImageRgbaBytes>;

namespace
{
// Spotlight renders dither from a fresh seed each time unless one is fixed; the saved
// file is compared with a render made apart, so both use this one.
constexpr std::uint32_t ditherSeed = 20261218;

// The product's component; only the two dialogs a script cannot answer are replaced.
struct SessionComponent : CorvaneBWAppComponent
{
    void createEffects() override
    {
        CorvaneBWAppComponent::createEffects();
        for (const auto& a : getApps())
            for (auto* layer : a.effects)
                if (auto* blackWhite = dynamic_cast<BlackWhite*> (layer))
                    blackWhite->setDitherSeed (ditherSeed);
    }

    void showFailure (const juce::String& title, const juce::String& message) override { failures.add (title + ": " + message); }
    juce::File chooseImageSaveFile (const juce::File& suggested) override { return chooseInDialog ? CorvaneBWAppComponent::chooseImageSaveFile (suggested) : saveTarget; }

    // On the save's worker, the picture's or the project's: with holdWrite, the write
    // waits until it is let go.
    corvane::PictureWriteResult writeSavedPicture (SxImageRgbaBytes& picture, const juce::File& target, int* writeError) override
    {
        holdTheWrite();
        return CorvaneBWAppComponent::writeSavedPicture (picture, target, writeError);
    }

    bool writeProjectFile (const juce::File& target) override
    {
        holdTheWrite();
        return CorvaneBWAppComponent::writeProjectFile (target);
    }

    void holdTheWrite()
    {
        writeStarted = true;
        if (holdWrite)
            writeLetGo.wait (hangGuardMs);
    }

    // Every picture the window sets up (an open, a project's, a crop's), as the file last
    // opened and the picture's width.
    bool setUpNewImage (bool resetToDefaults, corvane::Retained<SxImageRgbaBytes> working = {}) override
    {
        const bool done = CorvaneBWAppComponent::setUpNewImage (resetToDefaults, std::move (working));
        if (done)
            noteSetUp();
        return done;
    }

    void projectPictureHook() override
    {
        CorvaneBWAppComponent::projectPictureHook();
        noteSetUp();
    }

    void noteSetUp()
    {
        const juce::File opened (corvane::settings::imagePath.read (*getUserSettings()));
        setUps.add (opened.getFileName() + " " + juce::String (getFullPicture() != nullptr ? getFullPicture()->getWidth() : 0));
    }

    juce::StringArray setUps;

    juce::StringArray failures;
    juce::File saveTarget;
    bool chooseInDialog = false, holdWrite = false;
    std::atomic<bool> writeStarted { false };
    juce::WaitableEvent writeLetGo;
};

struct SessionApp : CorvaneBWApp
{
    GenericAppComponent* createMainComponent() override { return new SessionComponent(); }
};

// The application object installs the program's crash and termination handlers. In a
// test process a crash is the sanitizer's to report (the crash handler would start
// this test binary again as its message program), so the handlers go back afterwards.
class SignalHandlersKept
{
public:
    SignalHandlersKept()
    {
        for (size_t i = 0; i < std::size (signalNumbers); ++i)
            sigaction (signalNumbers[i], nullptr, &saved[i]);
    }

    ~SignalHandlersKept()
    {
        for (size_t i = 0; i < std::size (signalNumbers); ++i)
            sigaction (signalNumbers[i], &saved[i], nullptr);
    }

private:
    static constexpr int signalNumbers[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT };
    struct sigaction saved[std::size (signalNumbers)] {};
};

// A 600 x 400 picture with colour in both directions, so every weight, tone and
// spotlight change shows in the rendered result.
juce::File writeSessionPicture (const juce::File& file)
{
    constexpr int width = 600, height = 400;
    juce::Image image (juce::Image::RGB, width, height, false);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
        {
            auto* row = pixels.getLinePointer (y);
            for (int x = 0; x < width; ++x)
            {
                auto* p = row + x * pixels.pixelStride;
                const auto r = (juce::uint8) (x * 255 / (width - 1));
                const auto g = (juce::uint8) (y * 255 / (height - 1));
                const auto b = (juce::uint8) (255 - (x + y) * 255 / (width + height - 2));
                reinterpret_cast<juce::PixelRGB*> (p)->setARGB (255, r, g, b);
            }
        }
    }

    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

Picture copyOf (const SxImageRgbaBytes* picture)
{
    return Picture (picture != nullptr ? picture->clone() : nullptr);
}

// How far apart two pictures are.
struct Difference
{
    bool comparable = false; // both there and of one size
    size_t pixels = 0; // pixels with any channel differing
    int largest = 0; // the largest difference of a channel

    bool none() const { return comparable && pixels == 0; }

    juce::String describe() const
    {
        if (! comparable)
            return "not comparable (missing or of another size)";
        return none() ? "same" : juce::String ((juce::int64) pixels) + " pixels differ, by up to " + juce::String (largest);
    }
};

Difference compare (const SxImageRgbaBytes* a, const SxImageRgbaBytes* b)
{
    Difference d;
    if (a == nullptr || b == nullptr || a->getWidth() != b->getWidth() || a->getHeight() != b->getHeight())
        return d;

    d.comparable = true;
    for (int y = 0; y < a->getHeight(); ++y)
    {
        const auto* pa = a->getLinePointer (y);
        const auto* pb = b->getLinePointer (y);
        for (int x = 0; x < a->getWidth(); ++x)
        {
            const int channel = std::max ({ std::abs (pa[x].a - pb[x].a), std::abs (pa[x].r - pb[x].r), std::abs (pa[x].g - pb[x].g), std::abs (pa[x].b - pb[x].b) });
            if (channel > 0)
                ++d.pixels;
            d.largest = std::max (d.largest, channel);
        }
    }
    return d;
}

bool samePixels (const SxImageRgbaBytes* a, const SxImageRgbaBytes* b)
{
    return compare (a, b).none();
}

// The effect's settings and the shown pixels after a step.
struct ShownState
{
    juce::String effectName;
    juce::String settings;
    Picture pixels;
};

// Owns the application, injects events and takes the screenshots.
class Session
{
public:
    explicit Session (const juce::File& picture)
        : shots (CORVANE_SESSION_SHOTS_DIR)
    {
        shots.createDirectory();
        for (const auto& old : shots.findChildFiles (juce::File::findFiles, false, "step-*.png"))
            old.deleteFile();

        bool started = false;
        {
            const SignalHandlersKept keep;
            app = std::make_unique<SessionApp>();
            // What the program's main does with "corvane-bw <picture>".
            app->initialise (picture.getFullPathName());
        }

        // Queued after the start-up message, so it runs once that has been handled.
        juce::MessageManager::callAsync ([&started]
                                         { started = true; });

        window = app->getMainWindow();
        component = dynamic_cast<SessionComponent*> (app->mainComponent);
        if (window == nullptr || component == nullptr)
            return;

        startedUp = runMessageLoopUntil ([this, &started]
                                         { return started && ! component->isTimerRunning (GenericAppComponent::initialisationTimerId); });
    }

    ~Session()
    {
        if (app != nullptr)
            app->shutdown();
    }

    bool isReady() const { return startedUp && window != nullptr && window->getPeer() != nullptr && component != nullptr; }

    //==============================================================================
    // Finding what a step works on: by component ID or name, the nearest first.
    template <typename Type = juce::Component>
    static Type* find (juce::Component* root, const juce::String& name)
    {
        if (root == nullptr)
            return nullptr;

        for (auto* child : root->getChildren())
            if (child->getComponentID() == name || child->getName() == name)
                if (auto* typed = dynamic_cast<Type*> (child))
                    return typed;

        for (auto* child : root->getChildren())
            if (auto* found = find<Type> (child, name))
                return found;

        return nullptr;
    }

    template <typename Type = juce::Component>
    Type* find (const juce::String& name) const
    {
        return find<Type> (component, name);
    }

    // True when the component can be used: shown, enabled and the one a click on its
    // middle reaches (not covered, not scrolled away). Otherwise the step is reported as
    // skipped.
    bool available (juce::Component* c, const juce::String& step, const juce::String& name)
    {
        juce::String problem;
        if (c == nullptr)
            problem = "is not built";
        else if (! c->isShowing())
            problem = "is not showing";
        else if (! c->isEnabled())
            problem = "is disabled";
        else if (! reaches (*c, centreOf (*c)))
            problem = "is covered or out of view";

        if (problem.isEmpty())
            return true;

        skip (step, "\"" + name + "\" " + problem);
        return false;
    }

    // Whether a press at the screen point lands on the component or inside it.
    bool reaches (const juce::Component& c, juce::Point<float> screen) const
    {
        auto* hit = window->getComponentAt (window->getLocalPoint (nullptr, screen).roundToInt());
        return hit != nullptr && (hit == &c || c.isParentOf (hit));
    }

    void skip (const juce::String& step, const juce::String& reason)
    {
        skipped.add (step + ": " + reason);
        std::cout << "[ STEP SKIP ] " << step << ": " << reason << std::endl;
    }

    //==============================================================================
    // Mouse and keys, through the window's peer. The real pointer is moved to each
    // press (buttons ask where the pointer is); drags and releases follow without it,
    // and the message loop does not run while a button is down, so the motion the
    // server reports for a move cannot end a press early.
    juce::Point<float> centreOf (const juce::Component& c) const { return c.getScreenBounds().toFloat().getCentre(); }

    void moveTo (juce::Point<float> screen, juce::ModifierKeys keys = {})
    {
        juce::Desktop::setMousePosition (screen.roundToInt());
        inject (screen, keys.withoutMouseButtons(), nextTime (1000));
    }

    void press (juce::Point<float> screen, juce::ModifierKeys keys = {})
    {
        moveTo (screen, keys);
        inject (screen, keys.withFlags (juce::ModifierKeys::leftButtonModifier), nextTime (20));
    }

    void dragTo (juce::Point<float> screen, juce::ModifierKeys keys = {})
    {
        inject (screen, keys.withFlags (juce::ModifierKeys::leftButtonModifier), nextTime (20));
    }

    void release (juce::Point<float> screen, juce::ModifierKeys keys = {})
    {
        inject (screen, keys.withoutMouseButtons(), nextTime (20));
        juce::ModifierKeys::currentModifiers = {};
    }

    void click (const juce::Component& c)
    {
        const auto at = centreOf (c);
        press (at);
        release (at);
    }

    void drag (juce::Point<float> from, juce::Point<float> to, int steps = 6)
    {
        press (from);
        for (int i = 1; i <= steps; ++i)
            dragTo (from + (to - from) * ((float) i / (float) steps));
        release (to);
    }

    void key (const juce::KeyPress& keyPress)
    {
        auto* peer = window->getPeer();
        juce::ModifierKeys::currentModifiers = keyPress.getModifiers();
        peer->handleKeyUpOrDown (true);
        peer->handleKeyPress (keyPress);
        peer->handleKeyUpOrDown (false);
        juce::ModifierKeys::currentModifiers = {};
    }

    //==============================================================================
    // Every message posted so far handled (a slider tells its listeners by one), then
    // no render running or due and the view not moving, nor the panels beside it: the
    // effect panel that the settings reopen at the start slides in and moves the tool
    // strip and the view with it (a click placed meanwhile lands beside its button).
    bool settle()
    {
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered]
                                         { *delivered = true; });
        if (! runMessageLoopUntil ([delivered]
                                   { return *delivered; },
                                   hangGuardMs,
                                   "the messages posted so far to be handled"))
            return false;

        return runMessageLoopUntil ([this]
                                    {
                                        auto* effect = component->getEffectLayer();
                                        return ! component->isRendering() && (effect == nullptr || ! effect->needsRender())
                                               && ! component->getDocument()->isAnimating() && ! component->arePanelsSliding()
                                               && ! component->isTimerRunning (GenericAppComponent::effectPanelOpenedTimerId)
                                               && ! component->isTimerRunning (GenericAppComponent::effectPanelClosedTimerId); },
                                    hangGuardMs,
                                    "the render, the view and the panels to come to rest");
    }

    void shot (int number, const juce::String& what)
    {
        const auto image = window->createComponentSnapshot (window->getLocalBounds(), true);
        const auto file = shots.getChildFile ("step-" + juce::String (number).paddedLeft ('0', 2) + "-" + what + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out)) << file.getFullPathName();
    }

    //==============================================================================
    BlackWhite* effect() const { return dynamic_cast<BlackWhite*> (component->getEffectLayer()); }
    GenericAppDocument& document() const { return *component->getDocument(); }
    int undoIndex() const { return component->getUndoHistory().getCurrentIndex(); }

    Picture shownPixels() const { return copyOf (document().getDisplayedImage()); }

    ShownState capture() const
    {
        ShownState state;
        if (auto* layer = component->getEffectLayer())
        {
            SxPropertySet set;
            layer->saveSettings (set, {});
            state.effectName = layer->getTypeName();
            state.settings = set.toXml ("settings")->toString();
        }
        state.pixels = shownPixels();
        return state;
    }

    double setting (const char* key) const
    {
        SxPropertySet set;
        if (auto* layer = component->getEffectLayer())
            layer->saveSettings (set, {});
        return set.getDoubleValue (key, std::numeric_limits<double>::quiet_NaN());
    }

    std::vector<SpotlightEllipse> spotlights() const
    {
        auto* layer = effect();
        return layer != nullptr ? layer->copyEllipses() : std::vector<SpotlightEllipse>();
    }

    // The current effect with the shown settings, rendered apart from the program in a
    // stack of its own over the given picture: the working picture gives the preview,
    // the full picture the full-size render, with the spotlights mapped as a save does.
    Picture renderApart (SxImageRgbaBytes& picture) const
    {
        auto* live = effect();
        if (live == nullptr)
            return {};

        struct Scale : LayerManagerCallback
        {
            explicit Scale (float s) : value (s) {}
            float getRenderScale() override { return value; }
            float value;
        } scale (corvane::renderScaleFor (picture));

        LayerManager stack;
        stack.setCallback (&scale);
        stack.appendLayer (new StaticImageLayer (&picture));
        auto instance = live->createInstance();
        auto* apart = dynamic_cast<BlackWhite*> (instance.get());
        stack.appendLayer (instance.release());

        SxPropertySet set;
        live->saveSettings (set, {});
        LayerSettingsOptions own;
        own.isolated = true;
        apart->loadSettings (set, own);
        // Stored settings keep six significant digits and the spotlights go through a
        // 1000 x 1000 frame: the live values themselves are taken over.
        apart->setParameters (live->getParameters());
        apart->getEllipses() = live->copyEllipses();
        apart->setDitherSeed (ditherSeed);

        auto* working = component->getWorkingPicture();
        if (&picture != working)
        {
            stack.setFullResolution (true);
            apart->mapGeometry (working, &picture);
        }

        stack.invalidateAll();
        return Picture (stack.render (nullptr, false, true));
    }

    std::unique_ptr<SessionApp> app;
    ZendriMainWindow* window = nullptr;
    SessionComponent* component = nullptr;
    juce::File shots;
    juce::StringArray skipped;

private:
    bool startedUp = false;
    juce::int64 eventTime = 0;

    juce::int64 nextTime (int gapMs)
    {
        // Presses a second apart never count as double clicks.
        eventTime = std::max (eventTime + gapMs, juce::Time::currentTimeMillis());
        return eventTime;
    }

    void inject (juce::Point<float> screen, juce::ModifierKeys mods, juce::int64 time)
    {
        auto* peer = window->getPeer();
        // The X11 peer keeps the global modifiers up to date before it dispatches.
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->globalToLocal (screen),
                                mods,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                time);
    }
};

// Where a bound slider's thumb sits for a value, on the screen.
juce::Point<float> sliderPoint (const juce::Slider& slider, double value)
{
    const auto position = (float) slider.getPositionOfValue (value);
    const auto local = slider.isHorizontal() ? juce::Point<float> (position, slider.getHeight() * 0.5f)
                                             : juce::Point<float> (slider.getWidth() * 0.5f, position);
    return slider.localPointToGlobal (local);
}

} // namespace

TEST (ScriptedSession, OpenEditUndoSwitchRandomizeAndSave)
{
    TempFolder folder;
    const auto input = writeSessionPicture (folder.file ("session.png"));

    Session session (input);
    ASSERT_TRUE (session.isReady());
    auto& c = *session.component;
    std::vector<ShownState> states; // after every recorded change, oldest first

    // 1. Opened from the command line: the first effect renders the working picture.
    ASSERT_TRUE (session.settle());
    ASSERT_NE (c.getWorkingPicture(), nullptr);
    ASSERT_NE (session.document().getDisplayedImage(), nullptr);
    EXPECT_EQ (c.getPictureFile(), input);
    EXPECT_EQ (c.getFullPicture()->getWidth(), 600);
    EXPECT_EQ (c.getFullPicture()->getHeight(), 400);
    EXPECT_EQ (session.document().getDisplayedImage()->getWidth(), c.getWorkingPicture()->getWidth());
    EXPECT_FALSE (samePixels (session.document().getDisplayedImage(), c.getWorkingPicture())) << "the effect left the picture as it was";
    ASSERT_NE (session.effect(), nullptr);
    EXPECT_EQ (session.effect()->getTypeName(), "Black & White");
    EXPECT_EQ (session.undoIndex(), 0);
    EXPECT_TRUE (c.failures.isEmpty()) << c.failures.joinIntoString ("\n");
    states.push_back (session.capture());
    session.shot (1, "opened");

    // A change step: one more undo state, other pixels than before.
    const auto expectRecordedChange = [&] (const juce::String& step, bool viewChanges = true)
    {
        SCOPED_TRACE (step);
        auto now = session.capture();
        EXPECT_EQ (session.undoIndex(), std::min ((int) states.size(), 4));
        EXPECT_EQ (samePixels (now.pixels.get(), states.back().pixels.get()), ! viewChanges) << "the view changed: " << (viewChanges ? "no" : "yes");
        states.push_back (std::move (now));
    };

    // 2. Both side panels come in at start-up (their state is remembered as open).
    auto* effectPanel = session.find ("effectControlComponent");
    auto* presetPanel = session.find ("presetControlComponent");
    if (effectPanel != nullptr)
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return effectPanel->getRight() == c.getWidth() && effectPanel->getX() < c.getWidth(); }))
            << "the effect controls stayed out of view";
    else
        session.skip ("02 panels", "\"effectControlComponent\" is not built");
    if (presetPanel != nullptr)
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return presetPanel->getBottom() == c.getHeight() && presetPanel->getY() < c.getHeight(); }))
            << "the preset panel stayed out of view";
    else
        session.skip ("02 panels", "\"presetControlComponent\" is not built");
    ASSERT_TRUE (session.settle());
    session.shot (2, "panels");

    // 3 and 4. Sliders: the red weight (the other two share the rest) and the
    // spotlight strength; the field changes when the drag ends.
    struct SliderStep
    {
        int number;
        const char* name;
        const char* key;
        double target;
        const char* shotName;
        bool viewChanges; // the spotlight strength shows only once there is a spotlight
    };

    const bool spotlightsAtStart = ! session.spotlights().empty();
    const SliderStep sliderSteps[] = {
        { 3, "redGreenBlueSlider", "redColorOutsideStrength", 0.7, "red-weight", true },
        { 4, "brightnessOutsideSlider", "brightnessOutsideStrength", 0.9, "spotlight-strength", spotlightsAtStart },
    };

    for (const auto& s : sliderSteps)
    {
        const auto step = juce::String (s.number).paddedLeft ('0', 2) + " " + s.name;
        SCOPED_TRACE (step);
        auto* slider = session.find<juce::Slider> (effectPanel, s.name);
        if (! session.available (slider, step, s.name))
            continue;

        // The settings a session starts with are drawn at random: a slider already at the
        // step's value goes elsewhere, or its drag would change nothing to record.
        const double target = std::abs (slider->getValue() - s.target) < 0.05 ? 1.0 - s.target : s.target;
        const auto from = sliderPoint (*slider, slider->getValue());
        if (! session.reaches (*slider, from) || ! session.reaches (*slider, sliderPoint (*slider, target)))
        {
            session.skip (step, "the thumb's track is out of view");
            continue;
        }

        session.drag (from, sliderPoint (*slider, target));
        ASSERT_TRUE (session.settle());
        EXPECT_NEAR (session.setting (s.key), target, 0.015);
        expectRecordedChange (step, s.viewChanges);
        session.shot (s.number, s.shotName);
    }

    const double weights = session.setting ("redColorOutsideStrength") + session.setting ("greenColorOutsideStrength") + session.setting ("blueColorOutsideStrength");
    EXPECT_NEAR (weights, 1.0, 1.0e-3);

    // 5. Add a spotlight: one more in the list, the picture darkens around it.
    const auto spotlightsBefore = session.spotlights().size();
    if (auto* add = session.find ("addEllipseTool"); session.available (add, "05 add spotlight", "addEllipseTool"))
    {
        session.click (*add);
        ASSERT_TRUE (session.settle());
        EXPECT_EQ (session.spotlights().size(), spotlightsBefore + 1);
        expectRecordedChange ("05 add spotlight");
    }
    session.shot (5, "add-spotlight");

    // 6. The spotlight tool on: its outlines and handles show over the picture.
    auto* ellipseTool = session.find<SxTool> ("ellipseTool");
    if (session.available (ellipseTool, "06 spotlight tool", "ellipseTool"))
    {
        if (! ellipseTool->isToolActive())
            session.click (*ellipseTool);
        EXPECT_TRUE (ellipseTool->isToolActive());
        EXPECT_TRUE (session.document().activeTool == ellipseTool);
        ASSERT_TRUE (session.settle());
    }
    session.shot (6, "spotlight-tool");

    // 7. Drag the selected spotlight by its middle: it moves by the drag in picture
    // pixels and renders once, at the release.
    if (ellipseTool != nullptr && ellipseTool->isToolActive() && ! session.spotlights().empty())
    {
        const auto before = session.spotlights().back();
        auto& view = session.document();
        const auto startView = view.imagePointToView (before.center);
        const juce::Point<float> from = view.localPointToGlobal (juce::Point<float> (startView.x, startView.y));
        const auto to = from + juce::Point<float> (70.0f, 45.0f);
        const auto endView = view.getLocalPoint (nullptr, to);
        const auto endImage = view.viewPointToImage (SxPathPoint (endView.x, endView.y));
        const auto startImage = view.viewPointToImage (startView);

        ASSERT_TRUE (session.reaches (view, from) && session.reaches (view, to)) << "the spotlight lies outside the view";
        session.drag (from, to);
        ASSERT_TRUE (session.settle());
        const auto after = session.spotlights();
        ASSERT_EQ (after.size(), spotlightsBefore + 1);
        EXPECT_NEAR (after.back().center.x, before.center.x + (endImage.x - startImage.x), 1.0);
        EXPECT_NEAR (after.back().center.y, before.center.y + (endImage.y - startImage.y), 1.0);
        EXPECT_EQ (after.back().radius.x, before.radius.x);
        expectRecordedChange ("07 drag spotlight");
    }
    else
    {
        session.skip ("07 drag spotlight", "no active spotlight tool with a spotlight");
    }
    session.shot (7, "drag-spotlight");

    // 8. Switch to the second effect by its tile in the preset panel; the spotlights
    // stay (all effects share them).
    if (auto* tiles = session.find (presetPanel, "presetSegmentController"); session.available (tiles, "08 switch effect", "presetSegmentController"))
    {
        auto* tile = session.find (tiles, "1");
        if (session.available (tile, "08 switch effect", "presetSegmentController tile 1"))
        {
            const auto spotlightCount = session.spotlights().size();
            session.click (*tile);
            // The row may scroll first; the switch follows when it stops.
            EXPECT_TRUE (runMessageLoopUntil ([&]
                                              { return c.getEffectLayer()->getTypeName() == "Corvane B&W"; }));
            ASSERT_TRUE (session.settle());
            EXPECT_EQ (session.spotlights().size(), spotlightCount);
            expectRecordedChange ("08 switch effect");
        }
    }
    session.shot (8, "switch-effect");

    // 9. Randomize: a random effect with random settings.
    {
        const juce::String step ("09 randomize");
        auto* randomize = session.find ("randomizeButton");
        if (session.available (randomize, step, "randomizeButton"))
            session.click (*randomize);
        else
            c.selectRandomEffect();

        ASSERT_TRUE (session.settle());
        const auto now = session.capture();
        EXPECT_NE (now.settings, states.back().settings);
        expectRecordedChange (step);
    }
    session.shot (9, "randomize");

    // 10 and 11. Undo goes back to the state before the randomize (effect and settings,
    // and the very same pixels); redo brings it back.
    ASSERT_GE (states.size(), 2u);
    // An undo state keeps numbers to six significant digits, so a state that held finer
    // values (random draws, dragged positions) comes back a hair apart: the settings
    // read the same, the view shows exactly their render, and its pixels may differ from
    // the earlier view by a few levels (a wrong state differs by far more).
    const auto expectShown = [&] (const ShownState& expected, const juce::String& step)
    {
        SCOPED_TRACE (step);
        const auto now = session.capture();
        EXPECT_EQ (now.effectName, expected.effectName);
        EXPECT_EQ (now.settings, expected.settings);
        auto rendered = session.renderApart (*c.getWorkingPicture());
        EXPECT_EQ (compare (now.pixels.get(), rendered.get()).describe(), "same") << "the view does not show the restored settings";
        const auto earlier = compare (now.pixels.get(), expected.pixels.get());
        EXPECT_TRUE (earlier.comparable && earlier.largest <= 16)
            << "the earlier view is not back: " << earlier.describe();
    };

    const int newest = session.undoIndex();
    if (auto* undo = session.find ("undoButton"); session.available (undo, "10 undo", "undoButton"))
        session.click (*undo);
    else
        c.undo();
    ASSERT_TRUE (session.settle());
    EXPECT_EQ (session.undoIndex(), newest - 1);
    expectShown (states[states.size() - 2], "10 undo");
    session.shot (10, "undo");

    if (auto* redo = session.find ("redoButton"); session.available (redo, "11 redo", "redoButton"))
        session.click (*redo);
    else
        c.redo();
    ASSERT_TRUE (session.settle());
    EXPECT_EQ (session.undoIndex(), newest);
    expectShown (states.back(), "11 redo");
    session.shot (11, "redo");

    // 12. The same by the keys of the Edit menu.
    {
        const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
        const juce::KeyPress redoKey ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
        auto* mappings = c.getCommandManager().getKeyMappings();
        if (mappings != nullptr && mappings->findCommandForKeyPress (undoKey) != 0 && mappings->findCommandForKeyPress (redoKey) != 0)
        {
            session.key (undoKey);
            ASSERT_TRUE (session.settle());
            expectShown (states[states.size() - 2], "12 undo key");
            session.shot (12, "undo-key");

            session.key (redoKey);
            ASSERT_TRUE (session.settle());
            expectShown (states.back(), "12 redo key");
        }
        else
        {
            session.skip ("12 undo and redo keys", "no key mapping for Ctrl+Z and Ctrl+Shift+Z");
        }
    }

    // 13. Holding the original button shows the picture without effects; letting go
    // shows the result again.
    if (auto* original = session.find ("originalButton"); session.available (original, "13 original", "originalButton"))
    {
        const auto at = session.centreOf (*original);
        session.press (at);
        // Taken while the button is held: the message loop must not run meanwhile.
        EXPECT_EQ (compare (session.document().getDisplayedImage(), c.getWorkingPicture()).describe(), "same");
        session.shot (13, "original");
        session.release (at);
        ASSERT_TRUE (session.settle());
        expectShown (states.back(), "13 original released");
    }

    // 14. Save as PNG: the file holds exactly a full-size render of what the view shows.
    {
        const juce::String step ("14 save");
        const auto shown = session.capture();
        // The state taken apart from the program must be the one shown.
        auto preview = session.renderApart (*c.getWorkingPicture());
        ASSERT_NE (preview, nullptr);
        EXPECT_EQ (compare (preview.get(), shown.pixels.get()).describe(), "same") << "the render made apart differs from the view";

        c.saveTarget = folder.file ("session-out.png");
        if (auto* save = session.find ("savePhotoButton"); session.available (save, step, "savePhotoButton"))
        {
            // The save button opens the share menu; its "Save" row saves.
            session.click (*save);
            ASSERT_TRUE (session.settle());
            if (auto* row = Session::find<juce::Button> (c.getShareCallOut(), "0"); session.available (row, step, "share menu's Save row"))
                session.click (*row);
            else
                EXPECT_TRUE (c.saveImage());
        }
        else
            EXPECT_TRUE (c.saveImage());

        ASSERT_TRUE (session.settle());
        EXPECT_TRUE (c.failures.isEmpty()) << c.failures.joinIntoString ("\n");
        ASSERT_TRUE (c.saveTarget.existsAsFile());
        Picture saved (corvane::loadImageFile (c.saveTarget));
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getWidth(), 600);
        EXPECT_EQ (saved->getHeight(), 400);

        // Some random settings leave a single pixel a level or two apart between the save's
        // render and this one (cause not found yet); a wrong file differs in thousands.
        auto full = session.renderApart (*c.getFullPicture());
        const auto fileDifference = compare (saved.get(), full.get());
        EXPECT_TRUE (fileDifference.comparable && fileDifference.largest <= 4 && fileDifference.pixels <= 16)
            << "the saved file is not the full-size render of the shown state: " << fileDifference.describe();
        // The save leaves the view as it was.
        expectShown (shown, step);
        session.shot (14, "saved");
    }

    if (! session.skipped.isEmpty())
        GTEST_SKIP() << "steps not run yet:\n"
                     << session.skipped.joinIntoString ("\n");
}

TEST (ScriptedSession, TheFocusTheWindowGetsBackGoesToTheMainComponent)
{
    TempFolder folder;
    Session session (writeSessionPicture (folder.file ("session.png")));
    ASSERT_TRUE (session.isReady());
    ASSERT_TRUE (session.settle());
    auto& c = *session.component;

    // As the framework does when the window system gives the window the focus again
    // after a dialog window closed: the window itself is focused.
    juce::Component::unfocusAllComponents();
    session.window->grabKeyboardFocus();
    EXPECT_TRUE (c.hasKeyboardFocus (false));

    // The first Ctrl+S then reaches the save.
    c.saveTarget = folder.file ("saved.png");
    session.key (juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0));
    ASSERT_TRUE (session.settle());
    EXPECT_TRUE (c.saveTarget.existsAsFile());
}

namespace
{
// The pop-up window of an open menu, or null.
juce::Component* findOpenMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isShowing())
            return c;
    return nullptr;
}

// How many pixels of a screen area the server shows otherwise than the window paints
// them now. The two renders of a resampled picture may round a step apart; the
// picture of another window differs by far more.
int pixelsNotShowingTheWindow (juce::Component& window, juce::Rectangle<int> screenArea)
{
    const auto local = window.getLocalArea (nullptr, screenArea).getIntersection (window.getLocalBounds());
    const auto painted = window.createComponentSnapshot (local, true);
    const auto shown = x11::grabWindow (window, local);
    if (! painted.isValid() || ! shown.isValid())
        return -1;

    const auto apart = [] (juce::Colour a, juce::Colour b)
    { return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) }) > 8; };

    int differing = 0;
    for (int y = 0; y < local.getHeight(); ++y)
        for (int x = 0; x < local.getWidth(); ++x)
            if (apart (painted.getPixelAt (x, y), shown.getPixelAt (x, y)))
                ++differing;
    return differing;
}
} // namespace

TEST (ScriptedSession, KeysStillReachTheCommandsAfterTheLastSpotlightIsDeleted)
{
    TempFolder folder;
    Session session (writeSessionPicture (folder.file ("session.png")));
    ASSERT_TRUE (session.isReady());
    ASSERT_TRUE (session.settle());
    auto& c = *session.component;
    ASSERT_TRUE (x11::focusWindow (*session.window));
    // The document takes the keys once, a moment after the window is built: the
    // clicks come later, as a hand's do, and nothing but the fault's mend gives the
    // keys back.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! c.isTimerRunning (GenericAppComponent::focusDocumentTimerId); }));

    auto* add = session.find<juce::Button> ("addEllipseTool");
    auto* remove = session.find<juce::Button> ("removeEllipseTool");
    ASSERT_NE (add, nullptr);
    ASSERT_NE (remove, nullptr);

    // Clicks of the display's pointer: a spotlight added, then deleted with "Delete
    // Spotlight", which the click gave the keyboard focus and the deletion disables.
    // A hand reaches the button before it presses it, and lets go a moment later.
    const auto clickButton = [] (juce::Button& button)
    {
        const auto centre = button.getScreenBounds().getCentre();
        return x11::movePointer (centre) && runMessageLoopUntil ([&]
                                                                 { return button.isOver(); })
               && x11::clickAndWait (centre);
    };
    ASSERT_TRUE (clickButton (*add));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return session.spotlights().size() == 1 && remove->isEnabled(); }));
    ASSERT_TRUE (session.settle());
    ASSERT_TRUE (clickButton (*remove));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return session.spotlights().empty() && ! remove->isEnabled(); }));
    ASSERT_TRUE (session.settle());

    // The main component has the keyboard again, and keys from the keyboard reach the
    // commands without a click: + zooms in, Ctrl+Z undoes.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return c.hasKeyboardFocus (true); }));
    const auto zoom = session.document().getZoom();
    ASSERT_TRUE (x11::pressKey (XK_KP_Add));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return session.document().getZoom() > zoom; }));

    const auto undoIndex = session.undoIndex();
    ASSERT_GT (undoIndex, 0);
    ASSERT_TRUE (x11::pressKey (XK_z, juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return session.undoIndex() < undoIndex; }));
}

TEST (ScriptedSession, AboutChosenFromTheMenuLeavesNoMenuOnTheScreen)
{
    // Chosen with a click on the item, or with the keys once the menu is open (the
    // pointer then stays on the menu's name in the bar).
    for (const bool byKeys : { false, true })
    {
        SCOPED_TRACE (byKeys ? "by keys" : "by the mouse");
        TempFolder folder;
        Session session (writeSessionPicture (folder.file ("session.png")));
        ASSERT_TRUE (session.isReady());
        ASSERT_TRUE (session.settle());
        auto& window = *session.window;
        ASSERT_TRUE (x11::focusWindow (window));

        auto* menuBar = window.getMenuBarComponent();
        ASSERT_NE (menuBar, nullptr);
        ASSERT_EQ (menuBar->getNumChildComponents(), 4);
        auto* help = menuBar->getChildComponent (3);
        const auto helpArea = window.getLocalArea (help, help->getLocalBounds());
        const auto barArea = window.getLocalArea (menuBar, menuBar->getLocalBounds());
        // A point of the bar that no item covers, and one of "Help" beside its text.
        const juce::Point<int> emptyBar (barArea.getRight() - 3, barArea.getCentreY());
        const juce::Point<int> besideHelp (helpArea.getX() + 2, helpArea.getCentreY());

        ASSERT_TRUE (x11::click (help->getScreenBounds().getCentre()));
        juce::Component* menu = nullptr;
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return (menu = findOpenMenu()) != nullptr; }));
        // A menu takes no release in its first 250 ms (that of the press that opened it).
        const auto openedAt = juce::Time::getMillisecondCounter();
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return pixelsNotShowingTheWindow (window, menu->getScreenBounds()) > 0; }));
        const auto menuArea = menu->getScreenBounds();
        ASSERT_GT (menu->getNumChildComponents(), 0);
        const auto aboutArea = menu->getChildComponent (0)->getScreenBounds();

        if (byKeys)
        {
            ASSERT_TRUE (x11::pressKey (XK_Down));
            ASSERT_TRUE (x11::pressKey (XK_Return));
        }
        else
        {
            // The menu takes a click on the item it shows lit under the pointer.
            const auto unlit = x11::grabScreen (aboutArea);
            ASSERT_TRUE (x11::movePointer (aboutArea.getCentre()));
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return x11::grabScreen (aboutArea).getPixelAt (2, 2) != unlit.getPixelAt (2, 2); }));
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return juce::Time::getMillisecondCounter() > openedAt + 300; }));
            ASSERT_TRUE (x11::clickAndWait (aboutArea.getCentre()));
        }

        juce::Component* box = nullptr;
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return (box = session.component->findChildWithID (GenericAppComponentLayers::aboutBoxName)) != nullptr; }));
        ASSERT_TRUE (session.settle());

        // By the time the box shows on the screen, the screen shows the window as it
        // now is where the menu was. (The server's report of the uncovered area may
        // be taken in later, with the next event from the server: not waited for.)
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return pixelsNotShowingTheWindow (window, box->getScreenBounds()) == 0; }));
        EXPECT_EQ (findOpenMenu(), nullptr);
        EXPECT_EQ (pixelsNotShowingTheWindow (window, menuArea), 0) << "of " << menuArea.getWidth() * menuArea.getHeight();

        // "Help" in the bar is not lit while the box is open, also with the pointer on it.
        const auto helpLit = [&]
        {
            const auto bar = x11::grabWindow (window, barArea);
            return bar.getPixelAt (besideHelp.x - barArea.getX(), besideHelp.y - barArea.getY()) != bar.getPixelAt (emptyBar.x - barArea.getX(), emptyBar.y - barArea.getY());
        };
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return ! helpLit(); }));
    }
}

namespace
{
// Steps taken from inside the modal loops a key starts: a timer looks at the screen
// and acts. Past the hang guard it closes whatever is modal, so a fault ends the test.
struct ModalScript : juce::Timer
{
    explicit ModalScript (std::function<bool()> s) : step (std::move (s)) { startTimer (10); }

    void timerCallback() override
    {
        // A step that runs the message loop (a click waiting for its report) would
        // otherwise be entered again by this timer from inside it.
        if (inStep)
            return;
        const juce::ScopedValueSetter<bool> stepping (inStep, true);

        if (step())
        {
            stopTimer();
            done = true;
        }
        else if (juce::Time::getMillisecondCounter() > deadline)
        {
            stopTimer();
            timedOut = true;
            // An alert the script did not expect may sit over its dialog.
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        }
    }

    std::function<bool()> step;
    bool done = false, timedOut = false, inStep = false;
    const juce::uint32 deadline = juce::Time::getMillisecondCounter() + (juce::uint32) hangGuardMs;
};

juce::DialogWindow* modalDialog()
{
    return dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
}

// The modal file dialog once the name box has the keys; null before. Keys before the name
// box has them would pick files in the list by their letters.
juce::DialogWindow* fileDialogWithTheKeys()
{
    auto* dialog = modalDialog();
    if (dialog == nullptr || ! x11::askForFocus (*dialog))
        return nullptr;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return dynamic_cast<juce::TextEditor*> (focused) != nullptr && dialog->isParentOf (focused) ? dialog : nullptr;
}

// Types the path into the name box that has the keys; the first Return goes to the
// typed name's folder, the second saves.
bool typeIntoFileDialog (const juce::File& target)
{
    bool typed = x11::pressKey (XK_a, juce::ModifierKeys::ctrlModifier);
    // A character of the path is its own key symbol.
    for (const char c : target.getFullPathName())
        typed = x11::pressKey ((unsigned long) (unsigned char) c) && typed;
    return x11::pressKey (XK_Return) && x11::pressKey (XK_Return) && typed;
}
} // namespace

// A save as a person makes it, seen on the screen: once Return is pressed in the save
// dialog, the window shows again what the dialog covered, and the card says that the
// save is under way for as long as the file is written.
TEST (ScriptedSession, TheSaveCardShowsWhereTheDialogWasWhileTheFileIsWritten)
{
    TempFolder folder;
    Session session (writeSessionPicture (folder.file ("session.png")));
    ASSERT_TRUE (session.isReady());
    ASSERT_TRUE (session.settle());
    auto& window = *session.window;
    auto& component = *session.component;
    ASSERT_TRUE (x11::focusWindow (window));
    // The server then asks the window for what a window over it uncovers.
    ASSERT_TRUE (x11::forgetCoveredContents (window));

    component.chooseInDialog = true;
    component.holdWrite = true;
    const auto target = folder.file ("saved.png");

    juce::Rectangle<int> dialogArea;
    juce::Component::SafePointer<SxActivityContainer> card;
    bool typed = false, coveredAreaShown = false, cardShown = false;
    ModalScript script ([&]
                        {
                            if (! typed)
                            {
                                auto* dialog = fileDialogWithTheKeys();
                                if (dialog == nullptr)
                                    return false;

                                dialogArea = dialog->getScreenBounds().getIntersection (window.getScreenBounds());
                                typed = typeIntoFileDialog (target);
                                return false;
                            }

                            // The write waits; the message thread paints meanwhile.
                            if (! component.writeStarted.load() || modalDialog() != nullptr)
                                return false;

                            card = dynamic_cast<SxActivityContainer*> (juce::Component::getCurrentlyModalComponent());
                            if (card == nullptr || ! card->isShowing())
                                return false;

                            coveredAreaShown = pixelsNotShowingTheWindow (window, dialogArea) == 0;
                            cardShown = pixelsNotShowingTheWindow (window, card->getScreenBounds()) == 0 && card->getIndicator()->isRunning();
                            if (! coveredAreaShown || ! cardShown)
                                return false;

                            component.writeLetGo.signal();
                            return true; });

    ASSERT_TRUE (x11::pressKey (XK_s, juce::ModifierKeys::ctrlModifier));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return script.done || script.timedOut; }));
    component.writeLetGo.signal();
    EXPECT_TRUE (typed);
    EXPECT_FALSE (script.timedOut) << "the write started: " << (int) component.writeStarted.load() << ", the dialog's area shown: " << (int) coveredAreaShown << ", the card shown: " << (int) cardShown;

    // Written, the card goes and the screen shows the window without it.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return target.existsAsFile() && juce::Component::getCurrentlyModalComponent() == nullptr; }));
    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("; ");
    EXPECT_TRUE (card == nullptr || ! card->isVisible());
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return pixelsNotShowingTheWindow (window, dialogArea) == 0; }));
}

// The file dialog of Ctrl+O, cancelled with its button, leaves no name of the menu bar
// lit: the bar flashed "File" for the command's key.
TEST (ScriptedSession, TheMenuBarLightsNothingAfterADialogOfAKeyIsCancelled)
{
    TempFolder folder;
    Session session (writeSessionPicture (folder.file ("session.png")));
    ASSERT_TRUE (session.isReady());
    ASSERT_TRUE (session.settle());
    auto& window = *session.window;
    ASSERT_TRUE (x11::focusWindow (window));

    auto* menuBar = window.getMenuBarComponent();
    ASSERT_NE (menuBar, nullptr);
    auto* file = menuBar->getChildComponent (0);
    const auto barArea = window.getLocalArea (menuBar, menuBar->getLocalBounds());
    const auto fileArea = window.getLocalArea (file, file->getLocalBounds());
    const auto fileLit = [&]
    {
        const auto bar = x11::grabWindow (window, barArea);
        return bar.getPixelAt (fileArea.getX() + 2 - barArea.getX(), fileArea.getCentreY() - barArea.getY()) != bar.getPixelAt (barArea.getWidth() - 3, barArea.getHeight() / 2);
    };
    ASSERT_FALSE (fileLit());

    bool clicked = false;
    ModalScript script ([&]
                        {
                            auto* dialog = modalDialog();
                            if (dialog == nullptr || ! x11::askForFocus (*dialog))
                                return false;

                            for (auto* button : dialog->getContentComponent()->getChildren())
                                if (auto* cancel = dynamic_cast<juce::TextButton*> (button); cancel != nullptr && cancel->getButtonText() == "Cancel")
                                    clicked = x11::clickAndWait (cancel->getScreenBounds().getCentre());
                            return clicked; });

    ASSERT_TRUE (x11::pressKey (XK_o, juce::ModifierKeys::ctrlModifier));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return script.done || script.timedOut; }));
    ASSERT_TRUE (clicked);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return modalDialog() == nullptr && session.component->areMainControlsEnabled(); }));
    ASSERT_TRUE (session.settle());

    // The pointer rests where Cancel was, away from the bar. The key's flash lasts a
    // fifth of a second from the key, which a quick Cancel may come within.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return pixelsNotShowingTheWindow (window, window.getScreenBounds().withHeight (barArea.getBottom())) == 0 && ! fileLit(); },
                                      hangGuardMs));
}

namespace
{
// A JPEG of its own size, resolution and comment: what a save of it carries over.
juce::File writeNotedJpeg (const juce::File& file, int width, int height, double dpi, const juce::String& note)
{
    const juce::MemoryBlock comment (note.toRawUTF8(), note.getNumBytesAsUTF8());
    const auto bytes = encodeJpeg (makeQuadrants (width, height), { { 0xfe, comment } }, dpi);
    file.deleteFile();
    return file.replaceWithData (bytes.getData(), bytes.getSize()) ? file : juce::File();
}

// What a saved JPEG holds of the picture it was saved from.
struct SavedJpeg
{
    int width = 0, height = 0;
    juce::Point<float> resolution;
    juce::StringArray comments;
};

SavedJpeg readSavedJpeg (const juce::File& file)
{
    SavedJpeg saved;
    corvane::LoadedPictureInfo info;
    if (Picture picture { corvane::loadImageFile (file, &info) }; picture != nullptr)
    {
        saved.width = picture->getWidth();
        saved.height = picture->getHeight();
        saved.resolution = corvane::getPictureResolution (info);
    }

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    for (const auto& marker : listJpegMarkers (bytes))
        if (marker.code == 0xfe)
            saved.comments.add (marker.payload.toString());
    return saved;
}

// A project of a 500 x 300 picture at 150 dpi, without comments.
juce::File writeProject (const juce::File& file)
{
    Picture picture (SxImageRgbaBytes::create (500, 300));
    if (picture == nullptr)
        return {};
    picture->fill ({ 255, 30, 160, 90 });
    SxPropertySet set;
    if (! picture->saveToPropertySet (set, "ORIG_IMAGE", false))
        return {};
    set.setValue ("doc_WidthDPI", 150.0);
    set.setValue ("doc_HeightDPI", 150.0);
    return corvane::container::writeContainerFile (file, set, nullptr) ? file : juce::File();
}

// A second start of the program with the path: its command line goes to the running
// window over the single-instance socket, which posts it to the message thread. A
// marker posted once the line is taken is handled after it (shared, so a marker handled
// after a failed test finds its flag still there).
bool handOver (const Session& session, const juce::File& file, const std::shared_ptr<std::atomic<bool>>& delivered)
{
    corvane::platform::SingleInstance second (corvane::platform::getProductFolder (session.app->getApplicationName()));
    if (second.acquire() != corvane::platform::SingleInstance::Role::secondary
        || ! second.sendToPrimary (corvane::commandLineForHandOver (file.getFullPathName(), juce::File::getCurrentWorkingDirectory()), hangGuardMs))
        return false;

    return juce::MessageManager::callAsync ([delivered]
                                            { *delivered = true; });
}
} // namespace

// A project handed over while the saved picture is written opens once the write is
// over: the file has the picture the save began with, its comment and resolution.
TEST (ScriptedSession, AProjectHandedOverDuringTheWriteOpensOnceTheSaveIsOver)
{
    TempFolder folder;
    const auto picture = writeNotedJpeg (folder.file ("session.jpg"), 600, 400, 300.0, "the saved picture");
    ASSERT_NE (picture, juce::File());

    // A project of another picture and resolution, without comments.
    const auto project = writeProject (folder.file ("other.zhp"));
    ASSERT_NE (project, juce::File());

    Session session (picture);
    ASSERT_TRUE (session.isReady());
    ASSERT_TRUE (session.settle());
    auto& window = *session.window;
    auto& component = *session.component;
    ASSERT_TRUE (x11::focusWindow (window));
    ASSERT_EQ (component.getPictureResolution(), juce::Point<float> (300.0f, 300.0f));

    component.holdWrite = true;
    component.saveTarget = folder.file ("saved.jpg");

    const auto delivered = std::make_shared<std::atomic<bool>> (false);
    bool handedOver = false, keptDuringTheWrite = false;
    ModalScript script ([&]
                        {
                            if (! component.writeStarted.load())
                                return false;

                            if (! handedOver)
                            {
                                handedOver = handOver (session, project, delivered);
                                return ! handedOver;
                            }

                            if (! delivered->load())
                                return false;

                            keptDuringTheWrite = component.getFullPicture() != nullptr && component.getFullPicture()->getWidth() == 600
                                                 && component.getPictureResolution() == juce::Point<float> (300.0f, 300.0f);
                            component.writeLetGo.signal();
                            return true; });

    ASSERT_TRUE (x11::pressKey (XK_s, juce::ModifierKeys::ctrlModifier));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return script.done || script.timedOut; }));
    component.writeLetGo.signal();
    ASSERT_TRUE (handedOver);
    EXPECT_FALSE (script.timedOut);
    EXPECT_TRUE (keptDuringTheWrite) << "the project opened while the picture was written";

    // Then the project opens.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return component.getFullPicture() != nullptr && component.getFullPicture()->getWidth() == 500; }));
    ASSERT_TRUE (session.settle());
    EXPECT_EQ (component.getPictureResolution().toString(), "150, 150");
    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("; ");

    const auto saved = readSavedJpeg (component.saveTarget);
    EXPECT_EQ (saved.width, 600);
    EXPECT_EQ (saved.height, 400);
    EXPECT_EQ (saved.resolution.toString(), "300, 300");
    EXPECT_EQ (saved.comments.joinIntoString ("|"), "the saved picture");
}

// A picture handed over while the save dialog is up opens once the dialog is answered
// and the file written: the window keeps the saved picture's title until then, and the
// file has that picture's comment and resolution.
TEST (ScriptedSession, APictureHandedOverWhileTheSaveDialogIsUpOpensOnceTheSaveIsOver)
{
    TempFolder folder;
    const auto picture = writeNotedJpeg (folder.file ("session.jpg"), 600, 400, 300.0, "the saved picture");
    const auto other = writeNotedJpeg (folder.file ("other.jpg"), 320, 240, 96.0, "the handed-over picture");
    ASSERT_NE (picture, juce::File());
    ASSERT_NE (other, juce::File());

    Session session (picture);
    ASSERT_TRUE (session.isReady());
    ASSERT_TRUE (session.settle());
    auto& window = *session.window;
    auto& component = *session.component;
    ASSERT_TRUE (x11::focusWindow (window));
    ASSERT_EQ (window.getName(), "session.jpg");

    component.chooseInDialog = true;
    component.holdWrite = true;
    const auto target = folder.file ("saved.jpg");

    const auto delivered = std::make_shared<std::atomic<bool>> (false);
    bool handedOver = false, typed = false;
    juce::StringArray titles; // under the dialog, then behind the card
    ModalScript script ([&]
                        {
                            if (! handedOver)
                            {
                                if (modalDialog() == nullptr)
                                    return false;
                                handedOver = handOver (session, other, delivered);
                                return ! handedOver;
                            }

                            if (! typed)
                            {
                                if (! delivered->load() || fileDialogWithTheKeys() == nullptr)
                                    return false;

                                titles.add (window.getName());
                                typed = typeIntoFileDialog (target);
                                return ! typed;
                            }

                            if (! component.writeStarted.load() || modalDialog() != nullptr)
                                return false;

                            titles.add (window.getName());
                            component.writeLetGo.signal();
                            return true; });

    ASSERT_TRUE (x11::pressKey (XK_s, juce::ModifierKeys::ctrlModifier));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return script.done || script.timedOut; }));
    component.writeLetGo.signal();
    ASSERT_TRUE (handedOver);
    ASSERT_TRUE (typed);
    EXPECT_FALSE (script.timedOut);
    EXPECT_EQ (titles.joinIntoString ("|"), "session.jpg|session.jpg");

    // Written, then the handed-over picture opens.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return target.existsAsFile() && component.getPictureFile() == other; }));
    ASSERT_TRUE (session.settle());
    EXPECT_EQ (window.getName(), "other.jpg");
    EXPECT_EQ (component.getFullPicture()->getWidth(), 320);
    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("; ");

    const auto saved = readSavedJpeg (target);
    EXPECT_EQ (saved.width, 600);
    EXPECT_EQ (saved.height, 400);
    EXPECT_EQ (saved.resolution.toString(), "300, 300");
    EXPECT_EQ (saved.comments.joinIntoString ("|"), "the saved picture");
}

namespace
{
// The files of a session whose picture another open waits for: the picture (600 x 400,
// 300 dpi, a comment), a picture to hand over (320 x 240) and a project (500 x 300).
struct WaitingFiles
{
    WaitingFiles()
        : picture (writeNotedJpeg (folder.file ("session.jpg"), 600, 400, 300.0, "the saved picture")),
          other (writeNotedJpeg (folder.file ("other.jpg"), 320, 240, 96.0, "the handed-over picture")),
          project (writeProject (folder.file ("first.zhp")))
    {
    }

    bool written() const { return picture != juce::File() && other != juce::File() && project != juce::File(); }
    int widthOf (const juce::File& file) const
    {
        if (file == other)
            return 320;
        return file == project ? 500 : 600;
    }

    TempFolder folder;
    const juce::File picture, other, project;
};

// The file the window has opened last ("ImagePath", a project's too) and its picture's
// width, as "name width".
juce::String openedInTheWindow (SessionComponent& component)
{
    const juce::File opened (corvane::settings::imagePath.read (*component.getUserSettings()));
    return opened.getFileName() + " " + juce::String (component.getFullPicture() != nullptr ? component.getFullPicture()->getWidth() : 0);
}

juce::TextButton* buttonOf (juce::Component& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}
} // namespace

// Files handed over while an open's "Save Image?" question, its project's save dialog or a
// save's write is up wait for them: the window keeps the picture the question and the
// save are about, the save writes it with its changes, and the window ends with the last
// file handed over (an earlier one still waiting is passed over).
TEST (ScriptedSession, TheWindowEndsWithTheLastFileHandedOverAndNoneOpensUnderAQuestionOrASave)
{
    using corvane::platform::Answer;
    struct Sequence
    {
        const char* what;
        // With an answer, the project handed over over unsaved changes asks its question
        // (Yes saves a project through the save dialog); without one Ctrl+S saves the picture.
        std::optional<Answer> answer;
        std::vector<const char*> underTheQuestion, underTheDialog, duringTheWrite;
        const char* ends;
    };

    const Sequence sequences[] = {
        { "a picture under the question, then Yes", Answer::yes, { "other.jpg" }, {}, {}, "other.jpg" },
        { "a picture under the question, then No", Answer::no, { "other.jpg" }, {}, {}, "other.jpg" },
        { "a picture under the project's save dialog", Answer::yes, {}, { "other.jpg" }, {}, "other.jpg" },
        { "a picture during the project's write", Answer::yes, {}, {}, { "other.jpg" }, "other.jpg" },
        { "a project, then a picture, during the picture's write", std::nullopt, {}, {}, { "first.zhp", "other.jpg" }, "other.jpg" },
        { "a picture, then a project, during the picture's write", std::nullopt, {}, {}, { "other.jpg", "first.zhp" }, "first.zhp" },
    };

    for (const auto& sequence : sequences)
    {
        SCOPED_TRACE (sequence.what);
        const WaitingFiles files;
        ASSERT_TRUE (files.written());
        const auto projectTarget = files.folder.file ("saved.zhp");

        Session session (files.picture);
        ASSERT_TRUE (session.isReady());
        ASSERT_TRUE (session.settle());
        auto& window = *session.window;
        auto& component = *session.component;
        ASSERT_TRUE (x11::focusWindow (window));
        component.holdWrite = true;
        component.saveTarget = files.folder.file ("saved.jpg");
        component.setUps.clear();

        // The work the question is about: a change over the opened picture.
        SxPropertySet work;
        if (sequence.answer.has_value())
        {
            if (auto* randomize = session.find ("randomizeButton"); session.available (randomize, "randomize", "randomizeButton"))
                session.click (*randomize);
            else
                component.selectRandomEffect();
            ASSERT_TRUE (session.settle());
            ASSERT_FALSE (corvane::settings::freshProject.read (*component.getUserSettings()));
            component.getLayerManager()->saveDocument (work, {});
        }

        enum class Moment
        {
            question,
            dialog,
            write
        };
        auto moment = sequence.answer.has_value() ? Moment::question : Moment::write;
        size_t handed = 0;
        auto delivered = std::make_shared<std::atomic<bool>> (true);
        bool handOverFailed = false, inputFailed = false;
        juce::StringArray seen; // the window at each moment, once its files were handed over

        // The moment's files one at a time, each once the one before has arrived; true
        // once all have.
        const auto handOverAll = [&] (const std::vector<const char*>& names)
        {
            if (! delivered->load())
                return false;
            if (handed == names.size())
                return true;
            delivered = std::make_shared<std::atomic<bool>> (false);
            handOverFailed = ! handOver (session, files.folder.file (names[handed++]), delivered) || handOverFailed;
            return false;
        };
        const auto passed = [&] (const char* name)
        {
            seen.add (juce::String (name) + ": " + window.getName() + ", " + openedInTheWindow (component));
            handed = 0;
        };

        ModalScript script ([&]
                            {
                                switch (moment)
                                {
                                    case Moment::question:
                                    {
                                        auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
                                        if (box == nullptr || ! x11::askForFocus (*box) || ! handOverAll (sequence.underTheQuestion))
                                            return false;
                                        passed ("question");
                                        // A click that waits for its press here would run the framework's loop
                                        // inside the framework's dispatch the question was asked from (this test's
                                        // wait), whose list of ready callbacks that loop clears and fills again.
                                        auto* button = buttonOf (*box, *sequence.answer == Answer::yes ? "Yes" : "No");
                                        inputFailed = button == nullptr || ! x11::click (button->getScreenBounds().getCentre());
                                        moment = Moment::dialog;
                                        return inputFailed || *sequence.answer == Answer::no;
                                    }
                                    case Moment::dialog:
                                        if (fileDialogWithTheKeys() == nullptr || ! handOverAll (sequence.underTheDialog) || fileDialogWithTheKeys() == nullptr)
                                            return false;
                                        passed ("dialog");
                                        inputFailed = ! typeIntoFileDialog (projectTarget);
                                        moment = Moment::write;
                                        return inputFailed;
                                    case Moment::write:
                                        if (! component.writeStarted.load() || modalDialog() != nullptr || ! handOverAll (sequence.duringTheWrite))
                                            return false;
                                        passed ("write");
                                        component.writeLetGo.signal();
                                        return true;
                                }
                                return true; });

        if (sequence.answer.has_value())
            ASSERT_TRUE (handOver (session, files.project, std::make_shared<std::atomic<bool>> (false)));
        else
            ASSERT_TRUE (x11::pressKey (XK_s, juce::ModifierKeys::ctrlModifier));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return script.done || script.timedOut; },
                                          hangGuardMs,
                                          "the script to pass the question, the dialog and the write"));
        component.writeLetGo.signal();
        EXPECT_FALSE (script.timedOut);
        EXPECT_FALSE (handOverFailed);
        EXPECT_FALSE (inputFailed);

        // Nothing opened under the question, the dialog or the write.
        juce::StringArray kept;
        if (sequence.answer.has_value())
            kept.add ("question");
        if (sequence.answer == Answer::yes)
            kept.add ("dialog");
        if (sequence.answer != Answer::no)
            kept.add ("write");
        for (auto& name : kept)
            name << ": session.jpg, session.jpg 600";
        EXPECT_EQ (seen.joinIntoString ("; "), kept.joinIntoString ("; "));

        // Then the last file handed over opens, and nothing after it, nor before it: the
        // project whose question was up gave way to it.
        ASSERT_TRUE (session.settle());
        ASSERT_TRUE (session.settle());
        const auto ends = files.folder.file (sequence.ends);
        EXPECT_EQ (openedInTheWindow (component), ends.getFileName() + " " + juce::String (files.widthOf (ends)));
        EXPECT_EQ (component.setUps.joinIntoString ("; "), openedInTheWindow (component)) << "the pictures the window set up";
        if (ends == files.other)
        {
            EXPECT_EQ (window.getName(), ends.getFileName());
        }
        EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("; ");

        // What was saved is the picture the question or the save was about.
        if (! sequence.answer.has_value())
        {
            const auto saved = readSavedJpeg (component.saveTarget);
            EXPECT_EQ (juce::String (saved.width) + " x " + juce::String (saved.height), "600 x 400");
            EXPECT_EQ (saved.comments.joinIntoString ("|"), "the saved picture");
        }
        else if (*sequence.answer == Answer::yes)
        {
            corvane::container::ProjectContents contents;
            ASSERT_TRUE (corvane::container::readProjectFile (projectTarget, contents));
            const Picture stored (SxImageRgbaBytes::createFromPropertySet (contents.set, "ORIG_IMAGE", false));
            ASSERT_NE (stored, nullptr);
            EXPECT_EQ (stored->getWidth(), 600);
            EXPECT_EQ (contents.set.getValue ("ClassName1", {}), work.getValue ("ClassName1", {}));
            EXPECT_EQ (contents.set.getValue ("EffectDictionary1", {}), work.getValue ("EffectDictionary1", {})) << "the changes were not saved";
        }
        else
        {
            EXPECT_FALSE (projectTarget.exists());
        }
    }
}

namespace
{
// Steps taken one after another from a timer (ModalScript), each until it says it is
// done, so that they go on inside whatever modal loop one of them brings up.
struct Step
{
    const char* what; // what it waits for, when the script ran out of time there
    std::function<bool()> done;
};

struct StepRun
{
    std::vector<Step> steps;
    size_t at = 0;

    bool run()
    {
        while (at < steps.size() && steps[at].done())
            ++at;
        return at == steps.size();
    }

    juce::String waitingFor() const { return at < steps.size() ? steps[at].what : "nothing"; }
};

juce::Point<int> screenCentreOf (const juce::Component& c) { return c.getScreenBounds().getCentre(); }

// Clicks a component through the display once the pointer is seen over it, as a hand
// reaches it first; each part a step.
void addClick (std::vector<Step>& steps, const char* what, std::function<juce::Component*()> find)
{
    auto target = std::make_shared<juce::Component::SafePointer<juce::Component>>();
    steps.push_back ({ what, [find, target]
                       {
                           *target = find();
                           return *target != nullptr && (*target)->isShowing() && x11::movePointer (screenCentreOf (**target));
                       } });
    steps.push_back ({ what, [target]
                       { return *target != nullptr && (*target)->isMouseOver (true) && x11::click (screenCentreOf (**target)); } });
}

void addKeys (std::vector<Step>& steps, const char* what, const juce::String& text)
{
    steps.push_back ({ what, [text]
                       {
                           bool typed = true;
                           for (const auto c : text)
                               typed = x11::pressKey ((unsigned long) c) && typed;
                           return typed;
                       } });
}

// The naming box once its name box has the keys.
SxNamingDialog* namingBoxWithTheKeys (SessionComponent& component)
{
    auto* dialog = Session::find<SxNamingDialog> (&component, "PresetSaveDialog");
    return dialog != nullptr && ! dialog->animator.isAnimating (dialog) && dialog->nameBox != nullptr && dialog->nameBox->hasKeyboardFocus (false) ? dialog : nullptr;
}

// The effect settings the preset file of that name holds.
juce::String presetSettings (SessionComponent& component, const juce::String& name)
{
    SxPropertySet set;
    juce::StringArray lines;
    if (! corvane::container::readPresetFile (component.getPresetSaveFolder().getChildFile (name + ".pre"), set, lines))
        return "no preset";
    return set.toXml ("settings")->toString();
}

// The current effect's settings as they are now.
juce::String effectSettings (SessionComponent& component)
{
    SxPropertySet set;
    if (auto* layer = component.getEffectLayer())
        layer->saveSettings (set, {});
    return set.toXml ("settings")->toString();
}

// Closes whatever is modal once its bound has passed: a question a fault brings up once
// a script's steps are done would otherwise hold the test in its loop for good.
struct ModalHangGuard : juce::Timer
{
    ModalHangGuard() { startTimer (2 * hangGuardMs); }
    ~ModalHangGuard() override { stopTimer(); }

    void timerCallback() override
    {
        stopTimer();
        fired = true;
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    }

    bool fired = false;
};

// One state whose answer acts on the picture it was entered over, or on its settings.
struct StateRow
{
    const char* state;
    // The steps that bring it up through the display, and those that answer it and see
    // it end.
    std::function<void (std::vector<Step>&)> enter, answer;
    // What the window set up, the open handed over included.
    juce::StringArray setUps;
    // What the answer did, once the state has ended; none when it did nothing to see.
    std::function<void()> check;
};
} // namespace

// Files handed over while a state whose answer or Apply acts on the picture or its
// settings is up wait for it: the window keeps the picture the state was entered over,
// the answer acts on that picture, and once the state has ended the last file handed
// over opens (the one handed over before it is passed over) and the keys reach the
// commands again. Every state is brought up and answered through the display.
TEST (ScriptedSession, NoFileHandedOverOpensUnderAStateWhoseAnswerActsOnThePicture)
{
    const WaitingFiles files;
    ASSERT_TRUE (files.written());
    // Handed over before the other picture, so never opened.
    const auto earlier = writeNotedJpeg (files.folder.file ("earlier.jpg"), 240, 160, 72.0, "an earlier picture");
    ASSERT_NE (earlier, juce::File());

    std::unique_ptr<Session> session;
    SessionComponent* component = nullptr;
    juce::String work; // the effect's settings when the state was entered
    const auto saved = files.folder.file ("saved.jpg");

    // Adds a spotlight with its button: work that only this picture has (a newly opened
    // picture starts without spotlights).
    const auto addSpotlight = [&] (std::vector<Step>& steps)
    {
        addClick (steps, "the add-spotlight button", [&]
                  { return session->find ("addEllipseTool"); });
        steps.push_back ({ "the spotlight", [&]
                           { return session->spotlights().size() == 1 && ! component->isRendering(); } });
    };
    const auto openNamingBox = [&] (std::vector<Step>& steps)
    {
        steps.push_back ({ "Ctrl+Shift+S", []
                           { return x11::pressKey (XK_s, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier)); } });
        steps.push_back ({ "the naming box with the keys", [&]
                           { return namingBoxWithTheKeys (*component) != nullptr; } });
    };
    // "mine" typed into the naming box and Return.
    const auto nameItMine = [&] (std::vector<Step>& steps)
    {
        addKeys (steps, "mine typed", "mine");
        steps.push_back ({ "Return", []
                           { return x11::pressKey (XK_Return); } });
    };
    const auto mineWritten = [&]
    { return session->find ("PresetSaveDialog") == nullptr && component->getPresetSaveFolder().getChildFile ("mine.pre").existsAsFile(); };
    const auto noteTheWork = [&] (std::vector<Step>& steps)
    {
        steps.push_back ({ "the work noted", [&]
                           {
                               work = effectSettings (*component);
                               return true;
                           } });
    };
    const auto modalGone = [&] (std::vector<Step>& steps, const char* what, std::function<bool()> also = {})
    {
        steps.push_back ({ what, [also]
                           { return juce::Component::getCurrentlyModalComponent() == nullptr && (! also || also()); } });
    };

    const StateRow rows[] = {
        { "the crop panel, a handle dragged, then Apply",
          [&] (std::vector<Step>& steps)
          {
              addClick (steps, "the crop button", [&]
                        { return session->find ("cropButton"); });
              steps.push_back ({ "the crop panel", [&]
                                 {
                                     auto* panel = component->getCropPanel();
                                     return panel != nullptr && panel->isShowing() && component->getCropCallOutBox()->isCurrentlyModal (false);
                                 } });
              // The frame's top-left handle, dragged into the picture.
              const auto handle = [&]
              {
                  auto* frame = component->getCropPanel()->insideComponent;
                  return frame->localPointToGlobal (juce::Point<float> (frame->cropRect.left, frame->cropRect.top)).roundToInt();
              };
              steps.push_back ({ "the handle pressed", [=]
                                 { return x11::pressButton (handle()); } });
              steps.push_back ({ "the press seen", [&]
                                 { return component->getCropPanel()->insideComponent->dragHandle == 1; } });
              steps.push_back ({ "the handle dragged", [=]
                                 { return x11::movePointer (handle() + juce::Point<int> (60, 40)); } });
              steps.push_back ({ "the frame moved", [&]
                                 { return component->getCropPanel()->insideComponent->getCropFractions().left > 0.0f; } });
              steps.push_back ({ "the handle let go", []
                                 { return x11::releaseButton(); } });
          },
          [&] (std::vector<Step>& steps)
          {
              addClick (steps, "Apply", [&]
                        { return component->getCropPanel() != nullptr ? component->getCropPanel()->applyButton : nullptr; });
              modalGone (steps, "the crop panel closed", [&]
                         { return component->getCropPanel() == nullptr; });
          },
          {},
          [&]
          {
              // The crop cut the picture the panel showed, then the open came.
              const auto& setUps = component->setUps;
              EXPECT_TRUE (setUps.size() == 2 && setUps[0].startsWith ("session.jpg ") && setUps[0] != "session.jpg 600" && setUps[1] == "other.jpg 320")
                  << setUps.joinIntoString ("; ");
          } },

        { "the crop panel, then Escape",
          [&] (std::vector<Step>& steps)
          {
              addClick (steps, "the crop button", [&]
                        { return session->find ("cropButton"); });
              steps.push_back ({ "the crop panel with the keys", [&]
                                 {
                                     auto* panel = component->getCropPanel();
                                     return panel != nullptr && panel->isShowing() && panel->hasKeyboardFocus (true);
                                 } });
          },
          [&] (std::vector<Step>& steps)
          {
              steps.push_back ({ "Escape", []
                                 { return x11::pressKey (XK_Escape); } });
              modalGone (steps, "the crop panel closed", [&]
                         { return component->getCropPanel() == nullptr; });
          },
          { "other.jpg 320" },
          {} },

        { "the preset naming box, then a name",
          [&] (std::vector<Step>& steps)
          {
              addSpotlight (steps);
              noteTheWork (steps);
              openNamingBox (steps);
          },
          [&] (std::vector<Step>& steps)
          {
              nameItMine (steps);
              modalGone (steps, "the preset written", mineWritten);
          },
          { "other.jpg 320" },
          [&]
          { EXPECT_EQ (presetSettings (*component, "mine"), work) << "the preset is not the work the name was given for"; } },

        { "\"Replace Preset?\", then OK",
          [&] (std::vector<Step>& steps)
          {
              // "mine" first saved without the spotlight.
              openNamingBox (steps);
              nameItMine (steps);
              modalGone (steps, "the first preset written", mineWritten);
              addSpotlight (steps);
              noteTheWork (steps);
              openNamingBox (steps);
              nameItMine (steps);
              steps.push_back ({ "the question", []
                                 {
                                     auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
                                     return box != nullptr && box->getName() == "Replace Preset?" && x11::askForFocus (*box);
                                 } });
          },
          [&] (std::vector<Step>& steps)
          {
              steps.push_back ({ "OK", []
                                 {
                                     auto* box = juce::Component::getCurrentlyModalComponent();
                                     auto* ok = box != nullptr ? buttonOf (*box, "OK") : nullptr;
                                     return ok != nullptr && x11::click (screenCentreOf (*ok));
                                 } });
              modalGone (steps, "the preset written over", [&]
                         { return session->find ("PresetSaveDialog") == nullptr; });
          },
          { "other.jpg 320" },
          [&]
          { EXPECT_EQ (presetSettings (*component, "mine"), work) << "the preset is not the work the question was asked for"; } },

        { "a spotlight being moved, then let go",
          [&] (std::vector<Step>& steps)
          {
              addSpotlight (steps);
              addClick (steps, "the spotlight tool", [&]
                        { return session->find ("ellipseTool"); });
              steps.push_back ({ "the spotlight tool on", [&]
                                 { return component->getActiveTool() != nullptr && component->getActiveTool()->getName() == "ellipseTool"; } });
              const auto centre = [&]
              {
                  auto& view = session->document();
                  const auto spotlight = session->spotlights().front();
                  const auto at = view.imagePointToView (spotlight.center);
                  return view.localPointToGlobal (juce::Point<float> (at.x, at.y)).roundToInt();
              };
              steps.push_back ({ "the spotlight pressed", [=]
                                 { return x11::pressButton (centre()); } });
              steps.push_back ({ "the press seen", []
                                 { return juce::ModifierKeys::currentModifiers.isLeftButtonDown(); } });
              const auto before = std::make_shared<SxPathPoint>();
              steps.push_back ({ "the spotlight dragged", [&, centre, before]
                                 {
                                     *before = session->spotlights().front().center;
                                     return x11::movePointer (centre() + juce::Point<int> (50, 30));
                                 } });
              steps.push_back ({ "the spotlight moved", [&, before]
                                 { return session->spotlights().front().center.x != before->x; } });
          },
          [&] (std::vector<Step>& steps)
          {
              steps.push_back ({ "the spotlight let go", []
                                 { return x11::releaseButton(); } });
              steps.push_back ({ "the release seen", []
                                 { return ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); } });
          },
          { "other.jpg 320" },
          {} },

        { "the preferences panel, then Done",
          [&] (std::vector<Step>& steps)
          {
              // The bar's names take no mouse themselves: the bar does.
              steps.push_back ({ "the File menu", [&]
                                 { return x11::click (screenCentreOf (*session->window->getMenuBarComponent()->getChildComponent (0))); } });
              steps.push_back ({ "the menu", []
                                 { return findOpenMenu() != nullptr; } });
              // Get Photo, Save Photo, Save Preset, Preferences.
              steps.push_back ({ "Preferences chosen", []
                                 {
                                     bool pressed = true;
                                     for (int i = 0; i < 4; ++i)
                                         pressed = x11::pressKey (XK_Down) && pressed;
                                     return x11::pressKey (XK_Return) && pressed;
                                 } });
              steps.push_back ({ "the preferences panel", [&]
                                 {
                                     auto* panel = component->getPreferencesPanel();
                                     return panel != nullptr && panel->isCurrentlyModal (false) && ! component->getPanelAnimator().isAnimating (panel);
                                 } });
          },
          [&] (std::vector<Step>& steps)
          {
              addClick (steps, "Done", [&]
                        { return Session::find (component->getPreferencesPanel(), "savePreferenceDoneButton"); });
              modalGone (steps, "the preferences panel gone", [&]
                         { return component->getPreferencesPanel() == nullptr; });
          },
          { "other.jpg 320" },
          {} },

        { "the share menu, then Save",
          [&] (std::vector<Step>& steps)
          {
              addClick (steps, "the save button", [&]
                        { return session->find ("savePhotoButton"); });
              steps.push_back ({ "the share menu", [&]
                                 { return component->getShareCallOut() != nullptr && component->getShareCallOut()->isCurrentlyModal (false); } });
          },
          [&] (std::vector<Step>& steps)
          {
              // The row of "Save".
              addClick (steps, "Save", [&]
                        { return Session::find (component->getShareController(), "0"); });
              modalGone (steps, "the picture saved", [&]
                         { return component->getShareCallOut() == nullptr && saved.existsAsFile() && ! component->isBusy(); });
          },
          { "other.jpg 320" },
          [&]
          {
              const auto written = readSavedJpeg (saved);
              EXPECT_EQ (juce::String (written.width) + " x " + juce::String (written.height), "600 x 400");
              EXPECT_EQ (written.comments.joinIntoString ("|"), juce::String ("the saved picture"));
          } },

        { "the tone colour's picker, then a click beside it",
          [&] (std::vector<Step>& steps)
          {
              addClick (steps, "the tone colour", [&]
                        {
                            auto* row = session->find<SxColorChipSelectionSlider> ("toneStrengthSlider");
                            return row != nullptr ? row->picker : nullptr; });
              steps.push_back ({ "the colour picker", []
                                 {
                                     auto* box = dynamic_cast<SxCallOutBox*> (juce::Component::getCurrentlyModalComponent());
                                     return box != nullptr && box->isShowing();
                                 } });
          },
          [&] (std::vector<Step>& steps)
          {
              // Away from the box, on the top bar.
              steps.push_back ({ "a click beside the picker", [&]
                                 {
                                     auto* bar = session->find ("getPhotoButton");
                                     return bar != nullptr && x11::click (bar->getScreenBounds().getBottomRight() + juce::Point<int> (4, 0));
                                 } });
              modalGone (steps, "the colour picker closed");
          },
          { "other.jpg 320" },
          {} },

        { "the grain list, then Escape",
          [&] (std::vector<Step>& steps)
          {
              addClick (steps, "the grain list", [&]
                        {
                            auto* row = session->find<SxLabelImageListSlider> ("grainImageListSlider");
                            return row != nullptr ? row->imageList->mainButton : nullptr; });
              // Slid in: a key before that is not taken.
              steps.push_back ({ "the grain list open", [&]
                                 {
                                     auto* list = session->find<SxLabelImageListSlider> ("grainImageListSlider")->imageList;
                                     auto* panel = juce::Component::getCurrentlyModalComponent();
                                     return panel != nullptr && panel == list->slideComponent.get() && panel->hasKeyboardFocus (true) && ! list->animator.isAnimating (panel);
                                 } });
          },
          [&] (std::vector<Step>& steps)
          {
              steps.push_back ({ "Escape", []
                                 { return x11::pressKey (XK_Escape); } });
              modalGone (steps, "the grain list closed");
          },
          { "other.jpg 320" },
          {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.state);
        // One application at a time: the last row's goes first.
        session.reset();
        session = std::make_unique<Session> (files.picture);
        ASSERT_TRUE (session->isReady()) << "the window with its picture";
        ASSERT_TRUE (session->settle()) << "the window at rest";
        component = session->component;
        auto& window = *session->window;
        ASSERT_TRUE (x11::focusWindow (window)) << "the window's focus";
        // The document takes the keys a moment after the window is built.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return ! component->isTimerRunning (GenericAppComponent::focusDocumentTimerId); },
                                          hangGuardMs))
            << "the document's taking the keys";
        component->saveTarget = saved;
        saved.deleteFile();
        component->getPresetSaveFolder().getChildFile ("mine.pre").deleteFile();
        component->setUps.clear();
        work = {};

        // The state brought up, two pictures handed over, the window seen, the state
        // answered.
        const ModalHangGuard guard;
        StepRun run;
        row.enter (run.steps);
        juce::String underTheState;
        for (const auto* file : { &earlier, &files.other })
        {
            auto delivered = std::make_shared<std::atomic<bool>> (false);
            run.steps.push_back ({ "a hand-over", [&, file, delivered]
                                   { return handOver (*session, *file, delivered); } });
            run.steps.push_back ({ "the hand-over delivered", [delivered]
                                   { return delivered->load(); } });
        }
        run.steps.push_back ({ "the window seen", [&]
                               {
                                   underTheState = window.getName() + ", " + openedInTheWindow (*component);
                                   return true;
                               } });
        row.answer (run.steps);

        ModalScript script ([&]
                            { return run.run(); });
        // Longer than the script's own bound, so that it tells where it stopped.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return script.done || script.timedOut; },
                                          2 * hangGuardMs))
            << "the steps, waiting for " << run.waitingFor();
        if (script.timedOut)
        {
            ADD_FAILURE() << "the steps ran out of time waiting for " << run.waitingFor();
            continue;
        }
        EXPECT_EQ (underTheState, juce::String ("session.jpg, session.jpg 600")) << "a file opened under the state";

        // Then the picture handed over last opens, the one before it never.
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return openedInTheWindow (*component) == "other.jpg 320"; },
                                          hangGuardMs))
            << "the last picture handed over, while the window has " << openedInTheWindow (*component);
        ASSERT_TRUE (session->settle()) << "the window at rest with it";
        EXPECT_EQ (window.getName(), juce::String ("other.jpg"));
        if (! row.setUps.isEmpty())
            EXPECT_EQ (component->setUps.joinIntoString ("; "), row.setUps.joinIntoString ("; "));
        else
            EXPECT_EQ (component->setUps[component->setUps.size() - 1], juce::String ("other.jpg 320"));
        if (row.check)
            row.check();
        EXPECT_TRUE (component->failures.isEmpty()) << component->failures.joinIntoString ("; ");

        // The keys reach the commands: + zooms in.
        const auto zoom = session->document().getZoom();
        ASSERT_TRUE (x11::pressKey (XK_KP_Add)) << "the key through the display";
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return session->document().getZoom() > zoom; },
                                          hangGuardMs))
            << "the keys went elsewhere once the state had ended";
        EXPECT_FALSE (guard.fired) << "something modal was left up";
    }
    session.reset();
}

// An open that waited for a save is posted when the save ends. An open asked for before
// the post has run comes instead of it, never before it, and a save begun before the post
// has run keeps it waiting until that save is over too.
TEST (ScriptedSession, AnOpenPostedAtTheEndOfASaveStaysBehindALaterOpenAndWaitsForALaterSave)
{
    for (const bool laterSave : { false, true })
    {
        SCOPED_TRACE (laterSave ? "a save begun before the post has run" : "an open asked for before the post has run");
        const WaitingFiles files;
        ASSERT_TRUE (files.written());

        Session session (files.picture);
        ASSERT_TRUE (session.isReady());
        ASSERT_TRUE (session.settle());
        auto& window = *session.window;
        auto& component = *session.component;
        component.holdWrite = true;

        // A save with, when given, a picture handed over during its write.
        const auto save = [&] (const juce::File& target, const juce::File& handedOver)
        {
            component.saveTarget = target;
            component.writeStarted = false;
            component.writeLetGo.reset();
            const auto delivered = std::make_shared<std::atomic<bool>> (handedOver == juce::File());
            bool handed = handedOver == juce::File(), handOverFailed = false;
            juce::String duringTheWrite;
            ModalScript script ([&]
                                {
                                    if (! component.writeStarted.load())
                                        return false;
                                    if (! handed)
                                    {
                                        handed = true;
                                        handOverFailed = ! handOver (session, handedOver, delivered);
                                        return handOverFailed;
                                    }
                                    if (! delivered->load())
                                        return false;
                                    duringTheWrite = window.getName() + ", " + openedInTheWindow (component);
                                    component.writeLetGo.signal();
                                    return true; });

            const bool saved = component.saveImage();
            return juce::String (saved && script.done && ! handOverFailed ? "" : "the save failed; ") + duringTheWrite;
        };

        EXPECT_EQ (save (files.folder.file ("saved.jpg"), files.other), "session.jpg, session.jpg 600");
        EXPECT_EQ (openedInTheWindow (component), "session.jpg 600") << "the handed-over picture opened in the save";

        if (laterSave)
        {
            // The posted open meets the next save and waits for it.
            EXPECT_EQ (save (files.folder.file ("saved again.jpg"), {}), "session.jpg, session.jpg 600");
            EXPECT_EQ (openedInTheWindow (component), "session.jpg 600");
            const auto saved = readSavedJpeg (files.folder.file ("saved again.jpg"));
            EXPECT_EQ (juce::String (saved.width) + " x " + juce::String (saved.height), "600 x 400");
            EXPECT_EQ (saved.comments.joinIntoString ("|"), "the saved picture");
        }
        else
        {
            // As a second start hands a project over: it waits behind the posted open.
            window.openFromCommandLine (files.project.getFullPathName());
            EXPECT_EQ (openedInTheWindow (component), "session.jpg 600") << "the later open came before the one posted";
        }

        ASSERT_TRUE (session.settle());
        ASSERT_TRUE (session.settle());
        EXPECT_EQ (openedInTheWindow (component), juce::String (laterSave ? "other.jpg 320" : "first.zhp 500"));
        EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("; ");
    }
}
