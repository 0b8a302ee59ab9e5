#pragma once

// The library's panels on the program's real main window: the application object
// builds the window around a recording main component, in a home folder of its own.
// Events go in through the window's peer, so they take a user's road (hit testing,
// modal blocking, keyboard focus).

#include "app/CorvaneBWApp.h"
#include "app/CorvaneBWAppComponent.h"
#include "app/GenericAppDocument.h"
#include "app/MakerSite.h"
#include "app/ZendriMainWindow.h"
#include "image/ContentPackBuilder.h"
#include "image/ContentPackOverride.h"
#include "presets/Confirm.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace corvane::test
{
// The product's main component with what the panels call on it recorded; questions a
// test cannot answer on screen go to settable functions.
struct LibraryHostComponent : CorvaneBWAppComponent
{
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

    // The file choosers: what chooseFile answers (an invalid File cancels).
    juce::File chooseImageSaveFile (const juce::File& suggested) override { return choose (suggested); }
    juce::File chooseProjectSaveFile (const juce::File& suggested) override { return choose (suggested); }

    void chooseAndOpenPicture() override
    {
        const auto file = choose ({});
        if (file != juce::File())
            openFile (file, false);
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
};

struct LibraryHostApp : CorvaneBWApp
{
    GenericAppComponent* createMainComponent() override { return new LibraryHostComponent(); }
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
    LibraryHost()
    {
        // Where the window opens the screen pointer would rest over a preset tile, whose
        // hover card opens on its own after a while: the pointer waits off the window.
        parkPointer ({});

        {
            const KeptSignalHandlers keep;
            app = std::make_unique<LibraryHostApp>();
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
        const auto file = home.getHome().getChildFile ("picture.png");
        file.deleteFile();
        {
            juce::FileOutputStream out (file);
            if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
                return false;
        }

        return component->openFile (file, false) && runUntil ([this]
                                                              { return ! component->isRendering(); });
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
