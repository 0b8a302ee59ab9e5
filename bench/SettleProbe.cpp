// Input and frames of a window on an X server, for bench/settle_times.sh: the pointer
// and its button through XTEST, as a hand would, and what the screen shows read back
// from the server. Plain Xlib, no toolkit.
//
//   settle_probe COMMAND... (one after another; coordinates within the program's window:
//                            the largest on the screen, or the one in a window
//                            manager's frame)
//
//   window                       prints the window's place and size: X Y W H
//   move X Y                     the pointer there
//   press / release              the left button
//   click X Y                    moves there, presses, and lets go 60 ms later
//   drag X1 Y1 X2 Y2             press at the first point, move to the second in steps
//   settle X Y W H QUIET MAX     waits until the area shows no change for QUIET ms (MAX at most)
//   measure X Y W H QUIET MAX INPUT...
//                                reads the area, gives the input (release | click X Y),
//                                then reads it again and again until it has shown no
//                                change for QUIET ms after a change (MAX at most, or
//                                without one); prints
//                                "frames N settled MS", MS from the input to the first
//                                reading of the area as it stayed; with
//                                SETTLE_PROBE_FRAMES=FOLDER the reading before the
//                                input and each changed one are written there
//                                (frame-0.ppm, frame-1.ppm, ...)
//   away X Y                     after each measured input the pointer moves there at once
//   shot FILE                    the whole screen as a PPM picture
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

Display* display = nullptr;
int originX = 0, originY = 0;
// Where the pointer goes right after a measured input, when set: a hand that clicked or
// let go moves on, so no tip of the control comes up over the area read.
bool movesAway = false;
int awayX = 0, awayY = 0;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

void pause (int ms)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

// The largest viewable window in a window, with its place on the screen.
bool largestChild (Window parent, Window& found, int& x, int& y, int& w, int& h)
{
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, parent, &root, &up, &children, &count) == 0)
        return false;

    long best = 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes a {};
        if (XGetWindowAttributes (display, children[i], &a) == 0 || a.map_state != IsViewable)
            continue;
        const long area = (long) a.width * a.height;
        if (area > best)
        {
            Window ignored = 0;
            best = area;
            found = children[i];
            XTranslateCoordinates (display, children[i], DefaultRootWindow (display), 0, 0, &x, &y, &ignored);
            w = a.width;
            h = a.height;
        }
    }
    if (children != nullptr)
        XFree (children);
    return best > 0;
}

// The program's main window: the largest on the screen, or, under a window manager,
// the window inside the manager's frame around it.
bool findWindow (int& x, int& y, int& w, int& h)
{
    Window window = 0;
    if (! largestChild (DefaultRootWindow (display), window, x, y, w, h))
        return false;

    for (;;)
    {
        Window inner = 0;
        int ix = 0, iy = 0, iw = 0, ih = 0;
        if (! largestChild (window, inner, ix, iy, iw, ih) || (long) iw * ih * 10 < (long) w * h * 8)
            return true;
        window = inner;
        x = ix;
        y = iy;
        w = iw;
        h = ih;
    }
}

void movePointer (int x, int y)
{
    XTestFakeMotionEvent (display, -1, originX + x, originY + y, CurrentTime);
    XSync (display, False);
}

void button (bool down)
{
    XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
    XSync (display, False);
}

// The area's pixels, as the server holds them.
std::vector<unsigned long> grab (int x, int y, int w, int h)
{
    std::vector<unsigned long> pixels;
    auto* image = XGetImage (display, DefaultRootWindow (display), originX + x, originY + y, (unsigned) w, (unsigned) h, AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;

    pixels.reserve ((size_t) w * (size_t) h);
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column)
            pixels.push_back (XGetPixel (image, column, row));
    XDestroyImage (image);
    return pixels;
}

void settle (int x, int y, int w, int h, int quietMs, int maxMs)
{
    const auto start = Clock::now();
    auto last = grab (x, y, w, h);
    auto lastChange = Clock::now();

    while (msSince (lastChange) < quietMs && msSince (start) < maxMs)
    {
        pause (20);
        auto now = grab (x, y, w, h);
        if (now != last)
        {
            last = std::move (now);
            lastChange = Clock::now();
        }
    }
}

bool giveInput (char** args, int count, int& used)
{
    if (count >= 1 && std::strcmp (args[0], "release") == 0)
    {
        button (false);
        used = 1;
        return true;
    }

    if (count >= 3 && std::strcmp (args[0], "click") == 0)
    {
        movePointer (std::atoi (args[1]), std::atoi (args[2]));
        button (true);
        pause (60);
        button (false);
        used = 3;
        return true;
    }

    return false;
}

// Pixels of 24-bit colour, as the server's true-colour screen holds them.
void writeArea (const std::string& file, const std::vector<unsigned long>& pixels, int w, int h)
{
    auto* out = std::fopen (file.c_str(), "wb");
    if (out == nullptr)
        return;

    std::fprintf (out, "P6\n%d %d\n255\n", w, h);
    for (const auto p : pixels)
    {
        const unsigned char rgb[3] = { (unsigned char) (p >> 16), (unsigned char) (p >> 8), (unsigned char) p };
        std::fwrite (rgb, 1, 3, out);
    }
    std::fclose (out);
}

void measure (int x, int y, int w, int h, int quietMs, int maxMs, char** input, int inputCount, int& used)
{
    // The reading before the input and each one that changed, kept for a look when the
    // variable names a folder.

    const char* framesFolder = std::getenv ("SETTLE_PROBE_FRAMES");
    auto last = grab (x, y, w, h);
    if (framesFolder != nullptr)
        writeArea (std::string (framesFolder) + "/frame-0.ppm", last, w, h);
    if (! giveInput (input, inputCount, used))
    {
        std::fprintf (stderr, "settle_probe: measure needs an input (release | click X Y)\n");
        std::exit (2);
    }
    if (movesAway)
        movePointer (awayX, awayY);

    const auto start = Clock::now();
    double settledAt = 0.0;
    int frames = 0;
    auto lastChange = Clock::now();

    // Until the area has stayed for the quiet time after a change, or the longest time
    // has passed without one.
    while (frames == 0 ? msSince (start) < maxMs : msSince (lastChange) < quietMs && msSince (start) < maxMs)
    {
        auto now = grab (x, y, w, h);
        if (now != last)
        {
            ++frames;
            settledAt = msSince (start);
            if (framesFolder != nullptr)
                writeArea (std::string (framesFolder) + "/frame-" + std::to_string (frames) + ".ppm", now, w, h);
            last = std::move (now);
            lastChange = Clock::now();
        }
    }

    std::printf ("frames %d settled %.1f\n", frames, settledAt);
    std::fflush (stdout);
}

void shot (const char* file)
{
    const int w = DisplayWidth (display, DefaultScreen (display));
    const int h = DisplayHeight (display, DefaultScreen (display));
    const int savedX = originX, savedY = originY;
    originX = originY = 0;
    writeArea (file, grab (0, 0, w, h), w, h);
    originX = savedX;
    originY = savedY;
}
} // namespace

int main (int argc, char** argv)
{
    display = XOpenDisplay (nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (display == nullptr || ! XTestQueryExtension (display, &event, &error, &major, &minor))
    {
        std::fprintf (stderr, "settle_probe: no display with XTEST\n");
        return 1;
    }

    int w = 0, h = 0;
    if (! findWindow (originX, originY, w, h))
    {
        std::fprintf (stderr, "settle_probe: no window on the display\n");
        return 1;
    }

    for (int i = 1; i < argc;)
    {
        const std::string command = argv[i];
        const auto arg = [&] (int n)
        { return i + n < argc ? std::atoi (argv[i + n]) : 0; };

        if (command == "window")
        {
            std::printf ("%d %d %d %d\n", originX, originY, w, h);
            i += 1;
        }
        else if (command == "move")
        {
            movePointer (arg (1), arg (2));
            i += 3;
        }
        else if (command == "away")
        {
            movesAway = true;
            awayX = arg (1);
            awayY = arg (2);
            i += 3;
        }
        else if (command == "click")
        {
            int used = 0;
            giveInput (argv + i, argc - i, used);
            i += 3;
        }
        else if (command == "press" || command == "release")
        {
            button (command == "press");
            i += 1;
        }
        else if (command == "drag")
        {
            const int x1 = arg (1), y1 = arg (2), x2 = arg (3), y2 = arg (4);
            movePointer (x1, y1);
            pause (50);
            button (true);
            constexpr int steps = 12;
            for (int s = 1; s <= steps; ++s)
            {
                pause (15);
                movePointer (x1 + (x2 - x1) * s / steps, y1 + (y2 - y1) * s / steps);
            }
            pause (100);
            i += 5;
        }
        else if (command == "settle")
        {
            settle (arg (1), arg (2), arg (3), arg (4), arg (5), arg (6));
            i += 7;
        }
        else if (command == "measure")
        {
            int used = 0;
            measure (arg (1), arg (2), arg (3), arg (4), arg (5), arg (6), argv + i + 7, argc - i - 7, used);
            i += 7 + used;
        }
        else if (command == "shot" && i + 1 < argc)
        {
            shot (argv[i + 1]);
            i += 2;
        }
        else
        {
            std::fprintf (stderr, "settle_probe: unknown command %s\n", command.c_str());
            return 2;
        }
    }

    XCloseDisplay (display);
    return 0;
}
