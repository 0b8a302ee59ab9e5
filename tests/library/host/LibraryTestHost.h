#pragma once

// The library's panels on the program's real main window: the application object
// builds the window around a recording main component, in a home folder of its own.
// Events go in through the window's peer, so they take a user's road (hit testing,
// modal blocking, keyboard focus).

#include "app/CorvaneBWApp.h"
#include "app/CorvaneBWAppComponent.h"
#include "app/GenericAppDocument.h"
#include "app/ZendriMainWindow.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "image/ContentPackBuilder.h"
#include "image/ContentPackOverride.h"
#include "platform/MakerSite.h"
#include "presets/Confirm.h"
#include "presets/LayersPanel.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace corvane::test
{
// The product's main component with what the panels call on it recorded; questions a
// test cannot answer on screen go to settable functions.
struct LibraryHostComponent : CorvaneBWAppComponent
{
    // The multi-layer configuration (with its layers panel) when asked for.
    explicit LibraryHostComponent (bool multiLayerMode = false) : multiLayer (multiLayerMode) {}

    bool isMultiLayerMode() const override { return multiLayer; }

    // Each undo snapshot of the layer settings.
    void layerSettingsChanged() override
    {
        ++settingsSnapshots;
        CorvaneBWAppComponent::layerSettingsChanged();
    }

    // The layers panel; null unless multi-layer.
    LayerController* getLayersPanel() const { return dynamic_cast<LayerController*> (layerController); }

    struct ModalEntry
    {
        juce::Component* component;
        int beep;
    };

    struct ModalExit
    {
        juce::Component* component;
        juce::Component* stillModal; // what exitModal answered
    };

    struct Drop
    {
        juce::StringArray files;
        juce::Point<int> at;
    };

    void enterModal (juce::Component* component, int beep) override
    {
        entered.push_back ({ component, beep });
        CorvaneBWAppComponent::enterModal (component, beep);
    }

    juce::Component* exitModal (juce::Component* component) override
    {
        auto* stillModal = CorvaneBWAppComponent::exitModal (component);
        exited.push_back ({ component, stillModal });
        return stillModal;
    }

    bool isInterestedInFileDrag (const juce::StringArray& files) override
    {
        dragQuestions.add (files.joinIntoString ("|"));
        return interestedInDrags;
    }

    void filesDropped (const juce::StringArray& files, int x, int y) override { drops.push_back ({ files, { x, y } }); }

    bool rebuildFactoryPresets() override
    {
        ++presetRebuilds;
        return true;
    }

    void showProductInfo() override { ++productInfoShown; }

    bool openUrl (const juce::String& url) override
    {
        openedUrls.add (url);
        return true;
    }

    void activateTool (SxTool* tool) override
    {
        activatedTools.push_back (tool);
        CorvaneBWAppComponent::activateTool (tool);
    }

    juce::Component* getPanelParent() override { return panelParent; }

    // The tools' immediate renders: recorded, then rendered as the product does.
    struct RegionRender
    {
        SxPixelRect region;
        bool flag;
    };

    void renderRegionNow (float x1, float y1, float x2, float y2, bool flag) override
    {
        regionRenders.push_back ({ { x1, y1, x2, y2 }, flag });
        CorvaneBWAppComponent::renderRegionNow (x1, y1, x2, y2, flag);
    }

    bool usesToolTabs() const override { return showsToolTabs; }

    // Each on or off a tool gave the tool tab row.
    void setToolTabsEnabled (bool enabled) override
    {
        toolTabStates.push_back (enabled);
        CorvaneBWAppComponent::setToolTabsEnabled (enabled);
    }

    // Host mode 7 (the touch host) switches the tools' two-finger pinch on.
    void setHostMode (int mode) { hostMode = mode; }

    // Pictures are fitted into this box for the document view; the product's unless set.
    juce::Rectangle<float> getWorkingPictureBounds() const override
    {
        return workingPictureBox.isEmpty() ? CorvaneBWAppComponent::getWorkingPictureBounds() : workingPictureBox;
    }

    // The file choosers: what chooseFile answers (an invalid File cancels).
    juce::File chooseImageSaveFile (const juce::File& suggested) override { return choose (suggested); }
    juce::File chooseProjectSaveFile (const juce::File& suggested) override { return choose (suggested); }

    void chooseAndOpenPicture() override
    {
        const auto file = choose ({});
        if (file != juce::File())
            openFile (file, false);
    }

    // The panels' open choosers answer as the framework's does: from a posted message.
    void chooseFileToOpen (std::unique_ptr<juce::FileChooser>&, const juce::String& title, const juce::String& patterns, std::function<void (const juce::File&)> done) override
    {
        openChooserTitles.add (title + " " + patterns);
        juce::MessageManager::callAsync ([this, done]
                                         { done (choose ({})); });
    }

    void showFailure (const juce::String& title, const juce::String& message) override { failures.add (title + ": " + message); }

    juce::File choose (const juce::File& suggested)
    {
        chooserRequests.push_back (suggested);
        return chooseFile != nullptr ? chooseFile (suggested) : juce::File();
    }

    std::vector<ModalEntry> entered;
    std::vector<ModalExit> exited;
    juce::StringArray dragQuestions;
    bool interestedInDrags = true;
    std::vector<Drop> drops;
    int presetRebuilds = 0, productInfoShown = 0;
    juce::StringArray openedUrls, failures;
    std::vector<SxTool*> activatedTools;
    juce::Component* panelParent = nullptr;
    std::function<juce::File (const juce::File& suggested)> chooseFile;
    std::vector<juce::File> chooserRequests;
    juce::StringArray openChooserTitles;
    std::vector<RegionRender> regionRenders;
    // The product answers false; tools that lay out tool tabs are tried with true.
    bool showsToolTabs = false;
    std::vector<bool> toolTabStates;
    juce::Rectangle<float> workingPictureBox;
    const bool multiLayer;
    int settingsSnapshots = 0;
};

// The effect layer of the tests: it hosts the add-on under test, the test's owner of a
// tool derives from it and records every call it gets (record). Its render copies the
// input to its output and then runs renderHook, on whichever thread renders; it renders
// on every pass, since the owners' data changes behind its back. holdRenders makes the
// next render wait inside it until releaseRenders, so a test can keep the render thread
// busy for as long as it needs.
struct TestEffectLayer : Layer
{
    struct Call
    {
        juce::String name;
        juce::StringArray args;
    };

    ~TestEffectLayer() override { releaseRenders(); }

    juce::String getTypeName() const override { return "TestEffectLayer"; }

    // Any number of arguments that juce::String can be made from (numbers, text, bool).
    template <typename... Args>
    void record (const juce::String& name, const Args&... args)
    {
        Call call { name, {} };
        (call.args.add (toText (args)), ...);
        const std::scoped_lock lock (callsLock);
        calls.push_back (std::move (call));
    }

    std::vector<Call> getCalls (const juce::String& name = {}) const
    {
        const std::scoped_lock lock (callsLock);
        std::vector<Call> result;
        for (const auto& call : calls)
            if (name.isEmpty() || call.name == name)
                result.push_back (call);
        return result;
    }

    int countCalls (const juce::String& name) const { return (int) getCalls (name).size(); }

    void clearCalls()
    {
        const std::scoped_lock lock (callsLock);
        calls.clear();
    }

    //==============================================================================
    SxImageRgbaBytes* getRenderedImage (LayerRenderRequest& request) override
    {
        invalidate();
        return Layer::getRenderedImage (request);
    }

    void render (const LayerRenderRequest& request) override
    {
        Layer::render (request);
        auto* output = getOutputImage();
        if (output != nullptr && request.inputImage != nullptr)
            output->copyFrom (request.inputImage);

        {
            std::unique_lock lock (latchLock);
            ++waitingRenders;
            latchChanged.notify_all();
            // Bounded as every wait: a test that never lets go ends, its render late.
            if (! latchChanged.wait_for (lock, std::chrono::milliseconds (corvane::test::hangGuardMs), [this]
                                         { return ! rendersHeld; }))
                ADD_FAILURE() << "A held render waited " << corvane::test::hangGuardMs / 1000 << " s to be let go, in vain";
            --waitingRenders;
        }

        if (renderHook != nullptr && output != nullptr)
            renderHook (request, *output);

        {
            const std::scoped_lock lock (callsLock);
            renderThreads.push_back (std::this_thread::get_id());
        }
        ++rendersDone;
    }

    // The next renders wait until releaseRenders.
    void holdRenders()
    {
        const std::scoped_lock lock (latchLock);
        rendersHeld = true;
    }

    void releaseRenders()
    {
        const std::scoped_lock lock (latchLock);
        rendersHeld = false;
        latchChanged.notify_all();
    }

    // True once a render is waiting at the latch (false after the hang guard).
    bool waitForHeldRender()
    {
        std::unique_lock lock (latchLock);
        return latchChanged.wait_for (lock, std::chrono::milliseconds (hangGuardMs), [this]
                                      { return waitingRenders > 0; });
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        record ("keyPressed", key.getTextDescription());
        return keyHandler != nullptr && keyHandler (key);
    }

    std::vector<std::thread::id> getRenderThreads() const
    {
        const std::scoped_lock lock (callsLock);
        return renderThreads;
    }

    std::atomic<int> rendersDone { 0 };
    // Set before the renders it should see start.
    std::function<void (const LayerRenderRequest&, SxImageRgbaBytes& output)> renderHook;
    std::function<bool (const juce::KeyPress&)> keyHandler;

private:
    template <typename Value>
    static juce::String toText (const Value& value)
    {
        if constexpr (std::is_same_v<Value, bool>)
            return value ? "true" : "false";
        else
            return juce::String (value);
    }

    std::vector<Call> calls;
    // The thread of each finished render, in order.
    std::vector<std::thread::id> renderThreads;
    mutable std::mutex callsLock;
    std::mutex latchLock;
    std::condition_variable latchChanged;
    bool rendersHeld = false;
    int waitingRenders = 0;
};

struct LibraryHostApp : CorvaneBWApp
{
    explicit LibraryHostApp (bool multiLayerMode) : multiLayer (multiLayerMode) {}

    GenericAppComponent* createMainComponent() override { return new LibraryHostComponent (multiLayer); }

    const bool multiLayer;
};

// The application object installs the program's crash and termination handlers; in
// a test process a crash is the sanitizer's to report, so they go back afterwards.
class KeptSignalHandlers
{
public:
    KeptSignalHandlers()
    {
        for (size_t i = 0; i < std::size (numbers); ++i)
            sigaction (numbers[i], nullptr, &saved[i]);
    }

    ~KeptSignalHandlers()
    {
        for (size_t i = 0; i < std::size (numbers); ++i)
            sigaction (numbers[i], &saved[i], nullptr);
    }

private:
    static constexpr int numbers[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT };
    struct sigaction saved[std::size (numbers)] {};
};

// Owns the running application and drives its window.
class LibraryHost
{
public:
    // multiLayer: the main component runs the multi-layer configuration.
    explicit LibraryHost (bool multiLayer = false)
    {
        // Where the window opens the screen pointer would rest over a preset tile, whose
        // hover card opens on its own after a while: the pointer waits off the window.
        parkPointer ({});

        {
            const KeptSignalHandlers keep;
            app = std::make_unique<LibraryHostApp> (multiLayer);
            app->initialise ({});
        }

        bool started = false;
        // Queued after the start-up message, so it runs once that has been handled.
        juce::MessageManager::callAsync ([&started]
                                         { started = true; });

        window = app->getMainWindow();
        component = dynamic_cast<LibraryHostComponent*> (app->mainComponent);

        if (window != nullptr && component != nullptr)
            ready = runMessageLoopUntil ([this, &started]
                                         { return started && ! component->isTimerRunning (GenericAppComponent::initialisationTimerId); },
                                         hangGuardMs)
                    && window->getPeer() != nullptr;

        if (ready)
            parkPointer (window->getScreenBounds());
    }

    ~LibraryHost()
    {
        // Whatever a test left open goes before the window.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);

        settle();
        removeEffectLayer();

        if (app != nullptr)
            app->shutdown();

        maker::setSiteRoot ({});
    }

    bool isReady() const { return ready; }

    // Opens a picture of the given size (left half red, right half blue) as the user
    // would, and waits for its first render: the main controls work from then on.
    bool openPicture (int width = 64, int height = 48)
    {
        juce::Image image (juce::Image::RGB, width, height, false);
        image.clear ({ 0, 0, width / 2, height }, juce::Colours::red);
        image.clear ({ width / 2, 0, width - width / 2, height }, juce::Colours::blue);
        return openImage (image, "picture.png");
    }

    bool openImage (const juce::Image& image, const juce::String& name)
    {
        const auto file = home.getHome().getChildFile (name);
        file.deleteFile();
        {
            juce::FileOutputStream out (file);
            if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
                return false;
        }

        // Settled once the panels that slide in with a first picture stand still:
        // the view and everything placed beside them follow their slide.
        return component->openFile (file, false) && runUntil ([this]
                                                              { return ! component->isRendering() && ! component->arePanelsSliding(); });
    }

    // The picture the tools work on: 640 x 480, red rising from left to right, green from
    // top to bottom, blue 128, opened through the shell like a user's photo. The view
    // shows it at that size (the product would fit it into its 1300-pixel box).
    static constexpr int pictureWidth = 640, pictureHeight = 480;

    static juce::Colour gradientColourAt (int x, int y)
    {
        return juce::Colour ((juce::uint8) (x * 255 / (pictureWidth - 1)), (juce::uint8) (y * 255 / (pictureHeight - 1)), (juce::uint8) 128);
    }

    bool openGradientPicture()
    {
        juce::Image image (juce::Image::RGB, pictureWidth, pictureHeight, false);
        for (int y = 0; y < pictureHeight; ++y)
            for (int x = 0; x < pictureWidth; ++x)
                image.setPixelAt (x, y, gradientColourAt (x, y));

        component->workingPictureBox = { 0.0f, 0.0f, (float) pictureWidth - 1.0f, (float) pictureHeight - 1.0f };
        return openImage (image, "gradient.png");
    }

    LibraryHostComponent& main() const { return *component; }
    GenericAppDocument& document() const { return *component->getDocument(); }

    //==============================================================================
    // Seams.
    // Every OK/Cancel question is answered by this function while the host lives.
    void answerConfirmations (ScopedConfirmAnswerer::Answerer answerer) { confirmAnswerer.emplace (std::move (answerer)); }
    // The network requests go to this root (https, or http to a loopback server).
    bool setNetworkHost (const juce::String& root) { return maker::setSiteRoot (root); }
    // The content pack the readers see from now on, written by the pack builder into the
    // host's home; the product's own pack comes back with the host's end.
    bool usePack (const corvane::ContentPackBuilder& builder)
    {
        const auto file = home.getHome().getChildFile ("TestPack.bin");
        if (! builder.writeTo (file))
            return false;

        pack.reset();
        pack = std::make_unique<SxContentPack::ScopedPackFile> (file);
        return true;
    }
    void setDocumentZoom (float zoom)
    {
        document().zoom = zoom;
        document().repaint();
    }

    // Zoom and pan as a tool sees them: picture point p shows at p x zoom + offset.
    void setZoom (float zoom, juce::Point<float> offset = {})
    {
        document().zoom = zoom;
        document().offsetX = offset.x;
        document().offsetY = offset.y;
        document().repaint();
    }

    //==============================================================================
    // The effect layer under test: it takes the place of the current effect in the
    // stack (which goes back at the host's end) and renders once before this returns.
    template <typename LayerType>
    LayerType& installEffectLayer (std::unique_ptr<LayerType> layer)
    {
        removeEffectLayer();
        auto& installed = *layer;
        previousEffect = component->getEffectLayer();
        effectLayer = std::move (layer);
        component->addLayerForEffect (effectLayer.get(), false);
        if (auto* picture = component->getWorkingPicture())
            effectLayer->imageChanged (picture, false);
        renderNow();
        return installed;
    }

    // A full render on the render thread, waited for.
    bool renderNow()
    {
        component->requestRender();
        return runUntil ([this]
                         { return ! component->isRendering(); });
    }

    // Puts the product's effect back and deletes the test's layer, with its tools and
    // add-ons. A held render is let go and finished first.
    void removeEffectLayer()
    {
        if (effectLayer == nullptr)
            return;

        if (auto* test = dynamic_cast<TestEffectLayer*> (effectLayer.get()))
            test->releaseRenders();
        runUntil ([this]
                  { return ! component->isRendering(); });

        component->activateTool (nullptr);
        if (previousEffect != nullptr)
            component->addLayerForEffect (previousEffect, false);
        if (auto* manager = component->getLayerManager())
            manager->detachLayer (effectLayer.get());
        effectLayer.reset();
        previousEffect = nullptr;
    }

    // Makes the tool the active one on the document view, as its button would.
    void activate (SxTool& tool) { component->activateTool (&tool); }

    //==============================================================================
    // Driving. Points are in the target component's own coordinates.
    juce::Point<float> toPeer (const juce::Component& target, juce::Point<float> local) const
    {
        return window->getPeer()->globalToLocal (target.localPointToGlobal (local));
    }

    void move (const juce::Component& target, juce::Point<float> at) { inject (toPeer (target, at), {}, 1000); }

    void press (const juce::Component& target, juce::Point<float> at)
    {
        move (target, at);
        inject (toPeer (target, at), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 20);
    }

    void drag (const juce::Component& target, juce::Point<float> to) { inject (toPeer (target, to), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 20); }

    void release (const juce::Component& target, juce::Point<float> at)
    {
        inject (toPeer (target, at), {}, 20);
        juce::ModifierKeys::currentModifiers = {};
    }

    // Press and release at one point; the target may be deleted by the release.
    void click (const juce::Component& target, juce::Point<float> at)
    {
        const auto peerPoint = toPeer (target, at);
        move (target, at);
        inject (peerPoint, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 20);
        inject (peerPoint, {}, 20);
        juce::ModifierKeys::currentModifiers = {};
    }

    void click (const juce::Component& target) { click (target, target.getLocalBounds().toFloat().getCentre()); }

    // The framework's click, which arrives through a posted message: handled on return.
    void triggerClick (juce::Button& button)
    {
        button.triggerClick();
        settle();
    }

    // A key through the peer: to the component with the keyboard focus, as typed.
    bool keyPressed (const juce::KeyPress& key)
    {
        auto* peer = window->getPeer();
        juce::ModifierKeys::currentModifiers = key.getModifiers();
        peer->handleKeyUpOrDown (true);
        const bool used = peer->handleKeyPress (key);
        peer->handleKeyUpOrDown (false);
        juce::ModifierKeys::currentModifiers = {};
        return used;
    }

    // Files dragged over the main component and dropped there, through the peer.
    bool dropFiles (const juce::StringArray& files, juce::Point<int> at)
    {
        juce::ComponentPeer::DragInfo info;
        info.files = files;
        info.position = toPeer (*component, at.toFloat()).roundToInt();
        auto* peer = window->getPeer();
        peer->handleDragMove (info);
        const bool taken = peer->handleDragDrop (info);

        // A refused drop ends as the pointer leaves, so the next drag starts afresh.
        if (! taken)
            peer->handleDragExit (info);

        // The framework hands the files over in a posted message.
        settle();
        return taken;
    }

    // Asks for the system's keyboard focus for the window when it lacks it (tests
    // running beside this one on the same display may have taken it); true while
    // the window has it. For use inside a wait.
    bool holdWindowFocus()
    {
        auto* peer = window->getPeer();
        if (! peer->isFocused())
            peer->grabFocus();
        return peer->isFocused();
    }

    // Waits until the window has the keyboard focus.
    bool focusWindow()
    {
        return runUntil ([this]
                         { return holdWindowFocus(); });
    }

    //==============================================================================
    // Pointers on the document view, in its own coordinates. Each builds the event the
    // framework would and hands it to the view's own handler, so the view's list of
    // pointers stays right; the screen pointer moves along for tools that ask for it.
    // A press that moved 4 pixels or more counts as dragged from then on, as in the
    // framework (a click is a press and release without that). Pressure 0 is what
    // every X11 mouse event carries.
    void move (float x, float y, juce::ModifierKeys mods = {}, float pressure = juce::MouseInputSource::defaultPressure)
    {
        document().mouseMove (pointerEvent (mainPointer, x, y, mods, pressure));
    }

    void press (float x, float y, juce::ModifierKeys mods = {}, float pressure = juce::MouseInputSource::defaultPressure)
    {
        beginPress (mainPointer, x, y);
        document().mouseDown (pointerEvent (mainPointer, x, y, withButton (mods), pressure));
    }

    void drag (float x, float y, juce::ModifierKeys mods = {}, float pressure = juce::MouseInputSource::defaultPressure)
    {
        document().mouseDrag (pointerEvent (mainPointer, x, y, withButton (mods), pressure));
    }

    void release (float x, float y, juce::ModifierKeys mods = {}, float pressure = juce::MouseInputSource::defaultPressure)
    {
        document().mouseUp (pointerEvent (mainPointer, x, y, mods, pressure));
        mainPointer.down = false;
    }

    void enter (float x, float y) { document().mouseEnter (pointerEvent (mainPointer, x, y, {}, 0.0f)); }
    void exit (float x, float y) { document().mouseExit (pointerEvent (mainPointer, x, y, {}, 0.0f)); }

    // A second finger. This system's framework makes no touch sources, so it is the
    // pen's source, which the view tells apart from the mouse's.
    void pressSecond (float x, float y)
    {
        beginPress (secondPointer, x, y);
        document().mouseDown (pointerEvent (secondPointer, x, y, withButton ({}), 1.0f));
    }

    void dragSecond (float x, float y) { document().mouseDrag (pointerEvent (secondPointer, x, y, withButton ({}), 1.0f)); }

    void releaseSecond (float x, float y)
    {
        document().mouseUp (pointerEvent (secondPointer, x, y, {}, 1.0f));
        secondPointer.down = false;
    }

    // The main component's key handling, which hands keys to the effect layer and then
    // to the active tool.
    bool pressKey (const juce::KeyPress& key) { return component->keyPressed (key); }

    // The colour of the document view at a view point, painted now (tool overlays too).
    juce::Colour viewPixel (int x, int y) const { return pixelOf (document(), x, y); }

    // Runs the message loop (timers, animations, posted messages) until done holds.
    static bool runUntil (const std::function<bool()>& done) { return runMessageLoopUntil (done, hangGuardMs); }

    // Every message posted so far has been handled.
    static bool settle()
    {
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered]
                                         { *delivered = true; });
        return runMessageLoopUntil ([delivered]
                                    { return *delivered; },
                                    hangGuardMs);
    }

    //==============================================================================
    // Painting: the colour of one pixel of a component as drawn now.
    static juce::Colour pixelOf (juce::Component& c, int x, int y)
    {
        return c.createComponentSnapshot ({ x, y, 1, 1 }, true, 1.0f).getPixelAt (0, 0);
    }

    // The first child, anywhere below root, with that name or component ID.
    template <typename Type = juce::Component>
    static Type* find (juce::Component& root, const juce::String& name)
    {
        for (auto* child : root.getChildren())
            if (child->getName() == name || child->getComponentID() == name)
                if (auto* typed = dynamic_cast<Type*> (child))
                    return typed;

        for (auto* child : root.getChildren())
            if (auto* found = find<Type> (*child, name))
                return found;

        return nullptr;
    }

private:
    struct Pointer
    {
        bool pen = false;
        bool down = false, moved = false;
        juce::Point<float> downAt;
        juce::int64 downTime = 0;
    };

    static Pointer penPointer()
    {
        Pointer pointer;
        pointer.pen = true;
        return pointer;
    }

    static juce::ModifierKeys withButton (juce::ModifierKeys mods) { return mods.withFlags (juce::ModifierKeys::leftButtonModifier); }

    void beginPress (Pointer& pointer, float x, float y)
    {
        eventTime += 20;
        pointer.down = true;
        pointer.moved = false;
        pointer.downAt = { x, y };
        pointer.downTime = eventTime;
    }

    juce::MouseInputSource sourceFor (const Pointer& pointer)
    {
        auto& desktop = juce::Desktop::getInstance();
        if (! pointer.pen)
            return desktop.getMainMouseSource();

        // The framework makes the pen's source for the first pen event a peer gets; it
        // goes to a point of the window away from the document view.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            for (auto& source : desktop.getMouseSources())
                if (source.isPen())
                    return source;

            window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::pen, { 1.0f, 1.0f }, {}, 0.0f, 0.0f, ++eventTime);
        }

        jassertfalse;
        return desktop.getMainMouseSource();
    }

    juce::MouseEvent pointerEvent (Pointer& pointer, float x, float y, juce::ModifierKeys mods, float pressure)
    {
        eventTime += 20;
        auto& view = document();
        const juce::Point<float> at (x, y);
        if (pointer.down && at.getDistanceFrom (pointer.downAt) >= 4.0f)
            pointer.moved = true;

        if (! pointer.pen)
            juce::Desktop::setMousePosition (view.localPointToGlobal (at).roundToInt());

        const juce::Time now (eventTime), downTime (pointer.down ? pointer.downTime : eventTime);
        return { sourceFor (pointer), at, mods, pressure, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, now, pointer.down ? pointer.downAt : at, downTime, 1, pointer.moved };
    }

    // Moves the screen pointer to a corner of the main display outside the given area.
    static void parkPointer (juce::Rectangle<int> avoid)
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        const auto screen = display != nullptr ? display->totalArea : juce::Rectangle<int> (0, 0, 1, 1);

        for (const auto corner : { screen.getTopLeft(), screen.getBottomRight() - juce::Point<int> (1, 1), screen.getTopRight() - juce::Point<int> (1, 0), screen.getBottomLeft() - juce::Point<int> (0, 1) })
        {
            if (! avoid.contains (corner))
            {
                juce::Desktop::setMousePosition (corner);
                return;
            }
        }
    }

    void inject (juce::Point<float> peerPoint, juce::ModifierKeys mods, int gapMs)
    {
        // Event times of our own: presses far apart never make double clicks.
        eventTime += gapMs;
        // The framework asks the screen pointer where the mouse is (hover and button
        // states), so it moves along. The loop must not run while a button is held.
        auto* peer = window->getPeer();
        juce::Desktop::setMousePosition (peer->localToGlobal (peerPoint).roundToInt());
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peerPoint,
                                mods,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                eventTime);
    }

    TempHome home;
    std::unique_ptr<LibraryHostApp> app;
    ZendriMainWindow* window = nullptr;
    LibraryHostComponent* component = nullptr;
    std::optional<ScopedConfirmAnswerer> confirmAnswerer;
    std::unique_ptr<SxContentPack::ScopedPackFile> pack;
    std::unique_ptr<Layer> effectLayer;
    Layer* previousEffect = nullptr;
    Pointer mainPointer, secondPointer = penPointer();
    juce::int64 eventTime = 1000000;
    bool ready = false;
};

// A test with the host started; it fails at once when the window did not come up.
struct LibraryHostFixture : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (host.isReady()) << "the main window did not start"; }

    LibraryHost host;
};

} // namespace corvane::test
