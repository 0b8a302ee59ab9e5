/*
 * Sends keyboard, pointer and focus requests to the X server and reads pixels back from it, mostly
 * over one connection of its own that is opened on first use. When that connection could not be
 * had, the functions give up with false or an empty image. Xlib buffers requests, so the functions
 * that change something on the server finish with XSync, which waits until the server has
 * processed them. The toolkit hears of the result on its own connection and handles it once the
 * message loop runs, which is why some functions here run that loop and the others leave the
 * waiting to the caller.
 */
#include "XInput.h"

#include "TempHome.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

namespace corvane::test::x11
{
namespace
{
    // A connection of the test's own, beside the toolkit's; open for the process.
    Display* display()
    {
        // The static keeps the first outcome, a failed one too: without a display or without XTEST
        // it stays null and is not tried again. One null check therefore tells a caller that both
        // are there.
        static Display* const opened = []() -> Display*
        {
            auto* d = XOpenDisplay (nullptr);
            int event = 0, error = 0, major = 0, minor = 0;
            if (d != nullptr && ! XTestQueryExtension (d, &event, &error, &major, &minor))
            {
                XCloseDisplay (d);
                return nullptr;
            }
            return d;
        }();
        return opened;
    }

    bool fakeKey (Display* d, KeySym sym, bool down)
    {
        // Code 0 means that no key carries the symbol, and nothing is sent then.
        const auto code = XKeysymToKeycode (d, sym);
        return code != 0 && XTestFakeKeyEvent (d, code, down ? True : False, CurrentTime) != 0;
    }
} // namespace

bool pressKey (unsigned long keysym, juce::ModifierKeys modifiers)
{
    auto* d = display();
    if (d == nullptr)
        return false;

    const auto code = XKeysymToKeycode (d, (KeySym) keysym);
    if (code == 0)
        return false;

    // Compares the two lowest levels of the key in its first group. On a US layout XK_A shares a
    // key with XK_a: level 0 gives a, level 1 gives A, so Shift is added. For XK_a level 0 already
    // matches and it is not.
    const bool shifted = XkbKeycodeToKeysym (d, code, 0, 0) != (KeySym) keysym && XkbKeycodeToKeysym (d, code, 0, 1) == (KeySym) keysym;

    std::vector<KeySym> held;
    if (modifiers.isCtrlDown())
        held.push_back (XK_Control_L);
    if (modifiers.isShiftDown() || shifted)
        held.push_back (XK_Shift_L);
    if (modifiers.isAltDown())
        held.push_back (XK_Alt_L);

    // The call stands left of "&& ok" in each step, so it is made even after an earlier one
    // failed. The other way round, a failure would skip the releases, and a modifier would stay
    // down on the server for whatever comes next.
    bool ok = true;
    for (auto sym : held)
        ok = fakeKey (d, sym, true) && ok;
    ok = XTestFakeKeyEvent (d, code, True, CurrentTime) != 0 && ok;
    ok = XTestFakeKeyEvent (d, code, False, CurrentTime) != 0 && ok;
    // Released in the opposite order, so that the modifiers nest around the key.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        ok = fakeKey (d, *it, false) && ok;

    XSync (d, False);
    return ok;
}

bool movePointer (juce::Point<int> screenPosition)
{
    auto* d = display();
    if (d == nullptr)
        return false;

    // Screen -1 stands for the screen the pointer is on already.
    const bool ok = XTestFakeMotionEvent (d, -1, screenPosition.x, screenPosition.y, CurrentTime) != 0;
    XSync (d, False);
    return ok;
}

bool click (juce::Point<int> screenPosition)
{
    auto* d = display();
    if (d == nullptr || ! movePointer (screenPosition))
        return false;

    // Press and release go out back to back, with no message loop run in between: the toolkit
    // finds both waiting. Where it has to act on the press first, clickAndWait is the one to use.
    bool ok = XTestFakeButtonEvent (d, 1, True, CurrentTime) != 0;
    ok = XTestFakeButtonEvent (d, 1, False, CurrentTime) != 0 && ok;
    XSync (d, False);
    return ok;
}

bool clickAndWait (juce::Point<int> screenPosition)
{
    auto* d = display();
    if (d == nullptr || ! movePointer (screenPosition))
        return false;

    // The toolkit brings the pressed window to the front and gives it the focus. Once
    // the server has done that, the reports of the focus change come before the release.
    const auto focusIsUnderPointer = [d]
    {
        // Asked of the root window, XQueryPointer gives as child the top-level window under the
        // pointer, or 0 over the bare root. The focus can be 0 as well when no window has it, so
        // without the test for 0 two absent windows would count as a match.
        Window root = 0, child = 0, focus = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0, revert = 0;
        unsigned int mask = 0;
        XQueryPointer (d, DefaultRootWindow (d), &root, &child, &rootX, &rootY, &x, &y, &mask);
        XGetInputFocus (d, &focus, &revert);
        return child != 0 && focus == child;
    };

    bool ok = XTestFakeButtonEvent (d, 1, True, CurrentTime) != 0;
    XSync (d, False);
    // The wait is also left of "&& ok", and the release below follows whatever it answers: a wait
    // that ran out must not leave the button held down on the server.
    ok = runMessageLoopUntil ([&]
                              { return juce::ModifierKeys::currentModifiers.isLeftButtonDown() && focusIsUnderPointer(); },
                              hangGuardMs,
                              "the toolkit to see the press and the pressed window to have the focus")
         && ok;
    ok = XTestFakeButtonEvent (d, 1, False, CurrentTime) != 0 && ok;
    XSync (d, False);
    return ok;
}

bool pressButton (juce::Point<int> screenPosition)
{
    auto* d = display();
    if (d == nullptr || ! movePointer (screenPosition))
        return false;

    // The button is still down on return, and stays down on the server until releaseButton is
    // called.
    const bool ok = XTestFakeButtonEvent (d, 1, True, CurrentTime) != 0;
    XSync (d, False);
    return ok;
}

bool releaseButton()
{
    auto* d = display();
    if (d == nullptr)
        return false;

    const bool ok = XTestFakeButtonEvent (d, 1, False, CurrentTime) != 0;
    XSync (d, False);
    return ok;
}

bool askForFocus (juce::Component& window)
{
    auto* d = display();
    auto* peer = window.getPeer();
    if (d == nullptr || peer == nullptr || ! window.isShowing())
        return false;
    // This is the toolkit's own view, which changes only once it has handled the server's report.
    // The call that asks for the focus therefore still returns false, and a caller repeats it with
    // the message loop running in between, as focusWindow does.
    if (peer->isFocused())
        return true;

    // Only a window on screen takes the focus (another is an X error, which ends the
    // process): a window not mapped yet is asked again on the next call.
    const auto handle = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (d, handle, &attributes) != 0 && attributes.map_state == IsViewable)
        XSetInputFocus (d, handle, RevertToParent, CurrentTime);
    XSync (d, False);
    return false;
}

bool focusWindow (juce::Component& window)
{
    // The toolkit has seen the server's report of it once the program counts as active.
    return runMessageLoopUntil ([&]
                                { return askForFocus (window) && juce::Process::isForegroundProcess(); },
                                hangGuardMs,
                                "the window to have the X focus");
}

bool forgetCoveredContents (juce::Component& window)
{
    auto* d = display();
    auto* peer = window.getPeer();
    if (d == nullptr || peer == nullptr)
        return false;

    XSetWindowAttributes attributes {};
    attributes.backing_store = NotUseful;
    // CWBackingStore names the one field the server is to take over; the other attributes of the
    // window stay as they are.
    XChangeWindowAttributes (d, (Window) (juce::pointer_sized_uint) peer->getNativeHandle(), CWBackingStore, &attributes);
    XSync (d, False);
    return true;
}

ScopedCover::ScopedCover (juce::Rectangle<int> area, juce::Colour colour)
{
    auto* d = display();
    // The window stays 0 here, which isShown, takeFocus and the destructor go by. An empty area
    // has to stop here because X refuses a window without width or height.
    if (d == nullptr || area.isEmpty())
        return;

    // Placed by no window manager, above the program's windows.
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    // Packed as 0xRRGGBB, so red 255, green 128 and blue 0 give 0xff8000. This suits a true-colour
    // screen with eight bits a channel in that order; the alpha is dropped. The server paints the
    // background itself, so the cover needs no event handling.
    attributes.background_pixel = ((unsigned long) colour.getRed() << 16) | ((unsigned long) colour.getGreen() << 8) | colour.getBlue();
    window = XCreateWindow (d, DefaultRootWindow (d), area.getX(), area.getY(), (unsigned) area.getWidth(), (unsigned) area.getHeight(), 0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised (d, (Window) window);
    XSync (d, False);
}

bool ScopedCover::takeFocus()
{
    auto* d = display();
    if (d == nullptr || window == 0)
        return false;

    // X takes the focus request only for a viewable window. The cover is one by now: no window
    // manager delays its mapping, and the constructor waited for the server.
    XSetInputFocus (d, (Window) window, RevertToParent, CurrentTime);
    XSync (d, False);
    return true;
}

ScopedCover::~ScopedCover()
{
    if (auto* d = display(); d != nullptr && window != 0)
    {
        XDestroyWindow (d, (Window) window);
        // Once this returns the server has uncovered the area, so the exposures it causes are
        // already on their way to the program's windows.
        XSync (d, False);
    }
}

namespace
{
    juce::Image grab (Display* d, Window drawable, juce::Rectangle<int> area)
    {
        if (d == nullptr || area.isEmpty())
            return {};

        XSync (d, False);
        // The area must lie inside the drawable, or the request is an X error. grabWindow checks
        // that beforehand; grabScreen leaves it to its caller.
        auto* grabbed = XGetImage (d, drawable, area.getX(), area.getY(), (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
        if (grabbed == nullptr)
            return {};

        // The masks say where each colour sits in a pixel (a true-colour screen).
        const auto channel = [] (unsigned long pixel, unsigned long mask)
        {
            // A mask without a set bit would keep the loop below from ending.
            if (mask == 0)
                return (juce::uint8) 0;
            int shift = 0;
            while (((mask >> shift) & 1) == 0)
                ++shift;
            // Stretches a channel of any width to 0..255. With the mask 0xf800 the shift is 11 and
            // bits is 31, so a stored 16 becomes 16 * 255 / 31 = 131; with eight bits the value
            // comes out unchanged.
            const auto bits = mask >> shift;
            return (juce::uint8) (((pixel >> shift) & bits) * 255 / bits);
        };

        // Left uncleared, since the loops write each pixel.
        juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (grabbed, x, y);
                image.setPixelAt (x, y, juce::Colour (channel (pixel, grabbed->red_mask), channel (pixel, grabbed->green_mask), channel (pixel, grabbed->blue_mask)));
            }

        XDestroyImage (grabbed);
        return image;
    }
} // namespace

juce::Image grabScreen (juce::Rectangle<int> area)
{
    auto* d = display();
    return d != nullptr ? grab (d, DefaultRootWindow (d), area) : juce::Image();
}

juce::Image grabWindow (juce::Component& window, juce::Rectangle<int> area)
{
    auto* d = display();
    auto* peer = window.getPeer();
    if (d == nullptr || peer == nullptr)
        return {};

    // An area reaching outside the window is an X error, which ends the process.
    const auto handle = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (d, handle, &attributes) == 0)
        return {};

    const auto scale = peer->getPlatformScaleFactor();
    // Turns the component's units into the window's pixels, rounded outwards: at scale 1.5, x 10
    // and width 5 span 15 to 22.5, which becomes x 15 and width 8. If clipping to the window
    // changes that, the answer is an empty image, not a smaller one.
    const auto inside = (area.toDouble() * scale).getSmallestIntegerContainer().getIntersection ({ attributes.width, attributes.height });
    return inside == (area.toDouble() * scale).getSmallestIntegerContainer() ? grab (d, handle, inside) : juce::Image();
}

bool hasSettingsManager()
{
    // A connection for this call alone, so the answer does not depend on XTEST being there.
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return false;

    // The selection is named for the screen's number, as "_XSETTINGS_S0" for screen 0. With False
    // the atom is made if nobody has used the name yet, so the owner is always asked of a valid
    // atom.
    const auto selection = "_XSETTINGS_S" + std::to_string (DefaultScreen (d));
    const bool owned = XGetSelectionOwner (d, XInternAtom (d, selection.c_str(), False)) != None;
    XCloseDisplay (d);
    return owned;
}

} // namespace corvane::test::x11
