#include "framework_changes/RepaintPacer.h"
#include "support/TempHome.h"
#include "support/XInput.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <memory>

using corvane::RepaintPacer;
using corvane::test::hangGuardMs;
using corvane::test::runMessageLoopUntil;

namespace
{
struct PaintCounter : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        paintedWhilePacing = pacer != nullptr && pacer->isPacing();
        lastClip = g.getClipBounds();
        g.fillAll (colour);
    }

    const RepaintPacer* pacer = nullptr;
    juce::Colour colour = juce::Colours::grey;
    int paints = 0;
    bool paintedWhilePacing = false;
    juce::Rectangle<int> lastClip;
};

struct PacedWindow
{
    explicit PacedWindow (RepaintPacer& pacer)
        : window ("paced", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        content.pacer = &pacer;
        content.setSize (300, 200);
        window.setContentNonOwned (&content, true);
        window.setVisible (true);
        pacer.watchDesktopWindows();
    }

    ~PacedWindow() { window.clearContentComponent(); }

    juce::DocumentWindow window;
    PaintCounter content;
};
} // namespace

TEST (RepaintPacer, PaintsWhatIsAskedForAndThenRests)
{
    auto pacer = std::make_unique<RepaintPacer>();
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        EXPECT_EQ (display.verticalFrequencyHz, RepaintPacer::backstopHz);

    auto window = std::make_unique<PacedWindow> (*pacer);
    EXPECT_TRUE (pacer->isWatching (window->window));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return window->content.paints > 0 && ! pacer->isPacing(); },
                                      hangGuardMs));

    // At rest a repaint starts the frames; they stop once a frame has painted all that
    // was asked for. The toolkit's own timer, held to once a second, did not.
    for (int round = 0; round < 3; ++round)
    {
        const int before = window->content.paints;
        window->content.repaint();
        EXPECT_TRUE (pacer->isPacing());
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return window->content.paints > before; },
                                          hangGuardMs));
        EXPECT_TRUE (window->content.paintedWhilePacing);
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return ! pacer->isPacing(); },
                                          hangGuardMs));
    }

    // A window that comes later is taken up with the next frame; one that goes
    // takes its hook along.
    auto later = std::make_unique<juce::Component> ("later");
    later->setBounds (10, 10, 50, 50);
    later->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    later->setVisible (true);
    window->content.repaint();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return pacer->isWatching (*later); },
                                      hangGuardMs));
    later.reset();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! pacer->isPacing(); },
                                      hangGuardMs));

    // One that comes up while nothing else changes is taken up when it says so.
    juce::Component tip ("tip");
    tip.setBounds (20, 20, 40, 20);
    tip.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    tip.setVisible (true);
    RepaintPacer::takeUpNewWindows();
    EXPECT_TRUE (pacer->isWatching (tip));
    EXPECT_TRUE (pacer->isPacing());
    tip.removeFromDesktop();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! pacer->isPacing(); },
                                      hangGuardMs));

    // Going, the pacer leaves the windows as they were and the displays their rates.
    pacer.reset();
    EXPECT_EQ (window->window.getCachedComponentImage(), nullptr);
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        EXPECT_NE (display.verticalFrequencyHz, RepaintPacer::backstopHz);
}

// An area the window system uncovers is painted at the next frame, not left to the
// toolkit's timer of once a second: the window system asks for it, the toolkit is not
// told, and until then the screen shows there whatever covered it.
TEST (RepaintPacer, AnUncoveredAreaIsPaintedAtTheNextFrame)
{
    RepaintPacer pacer;
    PacedWindow paced (pacer);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return paced.content.paints > 0 && ! pacer.isPacing(); },
                                      hangGuardMs));
    ASSERT_TRUE (corvane::test::x11::forgetCoveredContents (paced.window));

    const auto area = paced.content.getScreenBounds().withSizeKeepingCentre (120, 80);
    const auto centre = [&]
    { return corvane::test::x11::grabScreen (area).getPixelAt (60, 40); };

    for (int round = 0; round < 2; ++round)
    {
        auto cover = std::make_unique<corvane::test::x11::ScopedCover> (area, juce::Colours::red);
        ASSERT_TRUE (cover->isShown());
        ASSERT_EQ (centre(), juce::Colours::red);

        const int before = paced.content.paints;
        cover.reset();
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return paced.content.paints > before; },
                                          hangGuardMs));
        EXPECT_TRUE (paced.content.paintedWhilePacing) << "the uncovered area waited for the toolkit's own timer";
        EXPECT_TRUE (paced.content.lastClip.intersects (paced.content.getLocalArea (nullptr, area)));
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return centre() == juce::Colours::grey; },
                                          hangGuardMs));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return ! pacer.isPacing(); },
                                          hangGuardMs));
    }
}

// What a frame paints reaches the screen with the frame, also when the program then
// sleeps: nothing else wakes it here, and the toolkit's own timer would send it a second
// later. The screen is read through a display connection of the test's own.
TEST (RepaintPacer, AFramesPaintsReachTheScreenWhileTheProgramSleeps)
{
    RepaintPacer pacer;
    PacedWindow paced (pacer);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return paced.content.paints > 0 && ! pacer.isPacing(); },
                                      hangGuardMs));

    const auto area = paced.content.getScreenBounds().withSizeKeepingCentre (40, 40);
    for (const auto colour : { juce::Colours::blue, juce::Colours::orange })
    {
        const int before = paced.content.paints;
        paced.content.colour = colour;
        paced.content.repaint();
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return paced.content.paints > before && ! pacer.isPacing(); },
                                          hangGuardMs));

        // The message loop no longer runs.
        EXPECT_TRUE (corvane::test::waitUntil ([&]
                                               { return corvane::test::x11::grabScreen (area).getPixelAt (20, 20) == colour; }))
            << "the frame's paint stayed in the program's connection";
    }
}

// An event a frame reads from the display connection is handled after the frame: a
// modal loop it starts (a dialog opened by a key) is paced as at any other time, and
// its repaints do not wait for the toolkit's own timer.
TEST (RepaintPacer, AModalLoopStartedByAnEventAFrameReadIsPaced)
{
    struct KeyedContent : PaintCounter
    {
        void paint (juce::Graphics& g) override
        {
            PaintCounter::paint (g);
            if (! sendKeyInPaint)
                return;

            // The key reaches the program's connection, and the toolkit's question about
            // the pointer reads it into the X library's queue while the frame paints.
            sendKeyInPaint = false;
            keySent = corvane::test::x11::pressKey (XK_space);
            juce::Desktop::getMousePosition();
        }

        bool keyPressed (const juce::KeyPress&) override
        {
            if (keyHandled)
                return true;

            keyHandled = true;
            const int before = paints;
            repaint();
            pacedInside = runMessageLoopUntil ([&]
                                               { return paints > before && ! pacer->isPacing(); },
                                               hangGuardMs);
            return true;
        }

        bool sendKeyInPaint = false, keySent = false, keyHandled = false, pacedInside = false;
    };

    RepaintPacer pacer;
    juce::DocumentWindow window ("paced", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    KeyedContent content;
    content.pacer = &pacer;
    content.setWantsKeyboardFocus (true);
    content.setSize (300, 200);
    window.setContentNonOwned (&content, true);
    window.setVisible (true);
    pacer.watchDesktopWindows();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return content.paints > 0 && ! pacer.isPacing(); },
                                      hangGuardMs));
    ASSERT_TRUE (corvane::test::x11::focusWindow (window));
    content.grabKeyboardFocus();

    content.sendKeyInPaint = true;
    content.repaint();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return content.keyHandled; },
                                      hangGuardMs));
    EXPECT_TRUE (content.keySent);
    EXPECT_TRUE (content.pacedInside) << "the frames stopped inside the loop the event started";
    window.clearContentComponent();
}
