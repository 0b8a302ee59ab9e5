// A small X client for the bench scripts: keys and clicks made by the X server
// itself (XTEST), windows found by their title, and the screen read back. Built by
// the scripts with the system compiler:
//   c++ -O2 -std=c++20 bench/x_probe.cpp -lX11 -lXtst -o x_probe
//
//   x_probe key KEYS...            keys such as ctrl+o, ctrl+shift+s, Escape, Return
//   x_probe type TEXT              the characters of TEXT
//   x_probe click X Y              a left click at a point of the screen
//   x_probe tap X Y                the same, its release sent with its press (a quick click)
//   x_probe move X Y               moves the pointer there, without a click
//   x_probe window TITLE [S]       waits up to S seconds (10) for a viewable window of
//                                  that title; prints its x y width height
//   x_probe gone TITLE [S]         waits until no viewable window has that title
//   x_probe focus TITLE            gives that window the keyboard focus
//   x_probe rest TITLE [S]         waits until that window has painted a patch of its
//                                  middle that a window of the probe uncovered (its
//                                  message loop runs), then until it has shown the same
//                                  for a second, or S seconds (120) have passed; prints
//                                  the ms from the start to each
//   x_probe save-run TITLE X Y W H NAME [S]
//       a save timed from the X server: presses Ctrl+S in the main window (its area
//       X Y W H) and reads the screen until the save dialog (a window of that title)
//       comes up; types NAME into its name box and presses Return, then reads the
//       screen until the dialog's part over the main window no longer shows the
//       dialog, and on until the overlay is gone or S seconds (120) have passed.
//       Prints, for the render and for the write, when the overlay was seen, and the
//       ms from Return to the dialog's area being repainted.
// The overlay counts as seen while the middle of the main window, where the view
// centres it, differs from what it showed before the key.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
Display* display = nullptr;

using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

struct Area
{
    int x = 0, y = 0, width = 0, height = 0;
};

std::optional<Window> findWindow (Window parent, const char* title)
{
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, parent, &root, &up, &children, &count) == 0)
        return std::nullopt;

    std::optional<Window> found;
    for (unsigned int i = 0; i < count && ! found; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;

        // The title may be UTF-8 (not what XFetchName answers); those looked for are ASCII.
        XTextProperty name {};
        if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
        {
            if (name.nitems == std::strlen (title) && std::memcmp (name.value, title, name.nitems) == 0)
                found = children[i];
            XFree (name.value);
        }

        if (! found)
            found = findWindow (children[i], title);
    }

    if (children != nullptr)
        XFree (children);
    return found;
}

std::optional<Window> waitForWindow (const char* title, double seconds)
{
    const auto start = Clock::now();
    for (;;)
    {
        if (auto window = findWindow (DefaultRootWindow (display), title))
            return window;
        if (msSince (start) > seconds * 1000.0)
            return std::nullopt;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

Area screenArea (Window window)
{
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

bool fakeKeySym (KeySym sym, bool down)
{
    const auto code = XKeysymToKeycode (display, sym);
    return code != 0 && XTestFakeKeyEvent (display, code, down ? True : False, CurrentTime) != 0;
}

bool pressCombination (const std::string& combination)
{
    std::vector<KeySym> held;
    std::string rest = combination;
    for (;;)
    {
        const auto plus = rest.find ('+');
        if (plus == std::string::npos || plus == rest.size() - 1)
            break;
        const auto modifier = rest.substr (0, plus);
        rest = rest.substr (plus + 1);
        if (modifier == "ctrl")
            held.push_back (XK_Control_L);
        else if (modifier == "shift")
            held.push_back (XK_Shift_L);
        else if (modifier == "alt")
            held.push_back (XK_Alt_L);
    }

    const auto sym = XStringToKeysym (rest.c_str());
    if (sym == NoSymbol)
        return false;

    bool ok = true;
    for (auto h : held)
        ok = fakeKeySym (h, true) && ok;
    ok = fakeKeySym (sym, true) && ok;
    ok = fakeKeySym (sym, false) && ok;
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        ok = fakeKeySym (*it, false) && ok;
    XSync (display, False);
    return ok;
}

bool typeText (const std::string& text)
{
    bool ok = true;
    for (const char c : text)
    {
        std::string name (1, c);
        if (c == '.')
            name = "period";
        else if (c == ' ')
            name = "space";
        else if (c == '_')
            name = "shift+underscore";
        else if (c == '-')
            name = "minus";
        else if (c == '/')
            name = "slash";
        else if (c >= 'A' && c <= 'Z')
            name = "shift+" + std::string (1, (char) (c - 'A' + 'a'));
        ok = pressCombination (name) && ok;
    }
    return ok;
}

// The area's pixels as 0xRRGGBB, read from the root window (what the screen shows).
std::vector<unsigned long> grab (const Area& area)
{
    std::vector<unsigned long> pixels;
    auto* image = XGetImage (display, DefaultRootWindow (display), area.x, area.y, (unsigned) area.width, (unsigned) area.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    pixels.reserve ((size_t) area.width * (size_t) area.height);
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            pixels.push_back (XGetPixel (image, x, y) & 0xffffff);
    XDestroyImage (image);
    return pixels;
}

double sameFraction (const std::vector<unsigned long>& a, const std::vector<unsigned long>& b)
{
    if (a.empty() || a.size() != b.size())
        return 0.0;
    size_t same = 0;
    for (size_t i = 0; i < a.size(); ++i)
        same += a[i] == b[i] ? 1 : 0;
    return (double) same / (double) a.size();
}

// When the overlay was on the screen, in ms from the start.
struct Sightings
{
    std::optional<double> first, last;

    void print() const
    {
        if (first)
            std::printf ("; overlay on screen from %.0f ms to %.0f ms\n", *first, *last);
        else
            std::printf ("; overlay not seen\n");
    }
};

// Where the card shows, whatever the panels leave of the view: it takes about a
// quarter of this area.
Area middleOf (const Area& window)
{
    return { window.x + window.width / 2 - 200, window.y + window.height / 2 - 120, 400, 240 };
}

// Reads the middle once; true while the overlay is there.
bool lookForOverlay (const Area& middle, const std::vector<unsigned long>& before, Sightings& seen, double now)
{
    if (sameFraction (grab (middle), before) >= 0.85)
        return false;
    if (! seen.first)
        seen.first = now;
    seen.last = now;
    return true;
}

// The fraction of the area's pixels that still show the dialog, among those where the
// dialog differs from what the window showed there before.
double stillShowingDialog (const std::vector<unsigned long>& now, const std::vector<unsigned long>& dialog, const std::vector<unsigned long>& windowBefore)
{
    size_t distinct = 0, still = 0;
    for (size_t i = 0; i < now.size() && i < dialog.size() && i < windowBefore.size(); ++i)
    {
        if (dialog[i] == windowBefore[i])
            continue;
        ++distinct;
        still += now[i] == dialog[i] ? 1 : 0;
    }
    return distinct == 0 ? 0.0 : (double) still / (double) distinct;
}

std::vector<unsigned long> crop (const std::vector<unsigned long>& pixels, const Area& from, const Area& part)
{
    std::vector<unsigned long> cropped;
    cropped.reserve ((size_t) part.width * (size_t) part.height);
    for (int y = part.y; y < part.y + part.height; ++y)
        for (int x = part.x; x < part.x + part.width; ++x)
            cropped.push_back (pixels[(size_t) (y - from.y) * (size_t) from.width + (size_t) (x - from.x)]);
    return cropped;
}

// The window's patch is covered by a window of a colour the program does not paint and
// uncovered again: without backing store the server leaves the patch as it was, and only
// the program's paint, once its message loop runs, changes it. Then the whole window
// is read until it has shown the same for a second (panels moving in, thumbnails drawn).
int waitForRest (const char* title, double seconds)
{
    const auto start = Clock::now();
    const auto timedOut = [&]
    { return msSince (start) > seconds * 1000.0; };

    const auto window = waitForWindow (title, seconds);
    if (! window)
        return 1;
    const auto area = screenArea (*window);
    const Area patch { area.x + area.width / 2 - 32, area.y + area.height / 2 - 32, 64, 64 };
    constexpr unsigned long coverColour = 0xff00ff;
    const auto showsCover = [&]
    {
        const auto pixels = grab (patch);
        return ! pixels.empty() && std::all_of (pixels.begin(), pixels.end(), [] (unsigned long p)
                                                { return p == coverColour; });
    };

    XWindowAttributes kept {};
    XGetWindowAttributes (display, *window, &kept);
    XSetWindowAttributes attributes {};
    attributes.backing_store = NotUseful;
    XChangeWindowAttributes (display, *window, CWBackingStore, &attributes);

    attributes.override_redirect = True;
    attributes.background_pixel = coverColour;
    const auto cover = XCreateWindow (display, DefaultRootWindow (display), patch.x, patch.y, (unsigned) patch.width, (unsigned) patch.height, 0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised (display, cover);
    XSync (display, False);
    while (! showsCover() && ! timedOut())
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    XDestroyWindow (display, cover);
    XSync (display, False);

    while (showsCover() && ! timedOut())
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    const double paintedAt = msSince (start);

    attributes.backing_store = kept.backing_store;
    XChangeWindowAttributes (display, *window, CWBackingStore, &attributes);
    XSync (display, False);

    auto shown = grab (area);
    auto sameSince = Clock::now();
    while (! timedOut() && msSince (sameSince) < 1000.0)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        if (auto now = grab (area); now != shown)
        {
            shown = std::move (now);
            sameSince = Clock::now();
        }
    }

    if (timedOut())
        return 1;
    std::printf ("%.0f %.0f\n", paintedAt, msSince (start));
    return 0;
}

int saveRun (const char* title, const Area& window, const char* name, double seconds)
{
    const auto middle = middleOf (window);
    const auto before = grab (middle);
    const auto windowBefore = grab (window);
    auto start = Clock::now();
    pressCombination ("ctrl+s");

    Sightings rendering;
    std::optional<Window> dialog;
    double dialogAt = 0.0;
    while (! dialog && msSince (start) < seconds * 1000.0)
    {
        dialogAt = msSince (start);
        lookForOverlay (middle, before, rendering, dialogAt);
        dialog = findWindow (DefaultRootWindow (display), title);
    }

    if (! dialog)
    {
        std::printf ("render: no dialog within %.0f s", seconds);
        rendering.print();
        return 1;
    }
    std::printf ("render: dialog after %.0f ms", dialogAt);
    rendering.print();

    // The dialog's part over the main window, as it shows once it has painted.
    const auto dialogArea = screenArea (*dialog);
    Area inside { std::max (window.x, dialogArea.x), std::max (window.y, dialogArea.y), 0, 0 };
    inside.width = std::min (window.x + window.width, dialogArea.x + dialogArea.width) - inside.x;
    inside.height = std::min (window.y + window.height, dialogArea.y + dialogArea.height) - inside.y;
    if (inside.width <= 0 || inside.height <= 0)
    {
        std::fprintf (stderr, "the dialog does not cover the main window\n");
        return 1;
    }

    std::this_thread::sleep_for (std::chrono::milliseconds (1000));
    XSetInputFocus (display, *dialog, RevertToParent, CurrentTime);
    XSync (display, False);
    pressCombination ("ctrl+a");
    typeText (name);
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    const auto dialogPixels = grab (inside);
    const auto underBefore = crop (windowBefore, window, inside);

    start = Clock::now();
    pressCombination ("Return");

    std::optional<double> repaintedAt;
    Sightings writing;
    while (msSince (start) < seconds * 1000.0)
    {
        const double now = msSince (start);
        if (! repaintedAt)
        {
            if (stillShowingDialog (grab (inside), dialogPixels, underBefore) >= 0.05)
                continue;
            repaintedAt = now;
        }

        // Gone, the middle shows the picture again, as before the save.
        if (! lookForOverlay (middle, before, writing, now) && (writing.first || now - *repaintedAt > 2000.0))
            break;
    }

    if (repaintedAt)
        std::printf ("write: dialog's area repainted %.0f ms after Return", *repaintedAt);
    else
        std::printf ("write: dialog's area not repainted within %.0f s", seconds);
    writing.print();
    return repaintedAt ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    display = XOpenDisplay (nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (display == nullptr || ! XTestQueryExtension (display, &event, &error, &major, &minor))
    {
        std::fprintf (stderr, "no X display with XTEST\n");
        return 2;
    }

    // Windows come and go while the tree is read: a window gone meanwhile is skipped.
    XSetErrorHandler ([] (Display*, XErrorEvent*)
                      { return 0; });

    const std::string command = argc > 1 ? argv[1] : "";
    const auto number = [&] (int index, double fallback)
    { return argc > index ? std::atof (argv[index]) : fallback; };

    if (command == "key" && argc > 2)
    {
        for (int i = 2; i < argc; ++i)
            if (! pressCombination (argv[i]))
                return 1;
        return 0;
    }
    if (command == "type" && argc > 2)
        return typeText (argv[2]) ? 0 : 1;
    if (command == "click" && argc > 3)
    {
        XTestFakeMotionEvent (display, -1, std::atoi (argv[2]), std::atoi (argv[3]), CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XSync (display, False);
        std::this_thread::sleep_for (std::chrono::milliseconds (60));
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
        return 0;
    }
    if (command == "tap" && argc > 3)
    {
        XTestFakeMotionEvent (display, -1, std::atoi (argv[2]), std::atoi (argv[3]), CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
        return 0;
    }
    if (command == "move" && argc > 3)
    {
        XTestFakeMotionEvent (display, -1, std::atoi (argv[2]), std::atoi (argv[3]), CurrentTime);
        XSync (display, False);
        return 0;
    }
    if (command == "window" && argc > 2)
    {
        const auto window = waitForWindow (argv[2], number (3, 10.0));
        if (! window)
            return 1;
        const auto area = screenArea (*window);
        std::printf ("%d %d %d %d\n", area.x, area.y, area.width, area.height);
        return 0;
    }
    if (command == "gone" && argc > 2)
    {
        const auto start = Clock::now();
        while (findWindow (DefaultRootWindow (display), argv[2]))
        {
            if (msSince (start) > number (3, 10.0) * 1000.0)
                return 1;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return 0;
    }
    if (command == "rest" && argc > 2)
        return waitForRest (argv[2], number (3, 120.0));
    if (command == "focus" && argc > 2)
    {
        const auto window = waitForWindow (argv[2], 10.0);
        if (! window)
            return 1;
        XSetInputFocus (display, *window, RevertToParent, CurrentTime);
        XSync (display, False);
        return 0;
    }
    if (command == "save-run" && argc > 7)
        return saveRun (argv[2], { std::atoi (argv[3]), std::atoi (argv[4]), std::atoi (argv[5]), std::atoi (argv[6]) }, argv[7], number (8, 120.0));

    std::fprintf (stderr, "usage: see the top of x_probe.cpp\n");
    return 2;
}
