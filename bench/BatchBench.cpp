// The command-line batch ("-r in,out") as the program runs it, with the effect chosen
// by name instead of at random, and the time of each phase on standard error:
//
//   corvane_batch_bench <BlackWhite|CorvaneBlackWhite|CorvaneInfrared> in.jpg out.jpg [--seed N]
//
// Its own executable: it is the whole program (window, message loop, exit), not a
// Google Benchmark case. Needs a display (xvfb-run -a) like the program's batch.

#include "app/CorvaneBWApp.h"
#include "app/CorvaneBWAppComponent.h"
#include "effects/Layer.h"
#include "effects/RandomSources.h"
#include "image/PictureMemory.h"
#include "platform/ProcessLimits.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

struct PhaseTimes
{
    Clock::time_point mainEntered, batchStarted, renderStarted, renderEnded, saveEnded;
    double beforeMain = 0.0; // seconds from exec to main, where /proc tells it
};

PhaseTimes times;
int pictureWidth = 0, pictureHeight = 0;
int chosenEffect = -1;
std::string chosenName;

double seconds (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double> (to - from).count();
}

// Seconds from the process's start to now, from its start time in clock ticks
// since boot; 0 where that cannot be read.
double secondsSinceExec()
{
    std::ifstream stat ("/proc/self/stat");
    std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind (')');
    if (close == std::string::npos)
        return 0.0;

    // Field 22 is the start time; the fields after the name start at field 3.
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < text.size() && fields.size() < 20)
    {
        const auto space = text.find (' ', at);
        fields.push_back (text.substr (at, space - at));
        at = space == std::string::npos ? text.size() : space + 1;
    }
    if (fields.size() < 20)
        return 0.0;

    timespec now {};
    clock_gettime (CLOCK_BOOTTIME, &now);
    const double ticks = (double) sysconf (_SC_CLK_TCK);
    const double started = std::strtod (fields[19].c_str(), nullptr) / ticks;
    return std::max (0.0, (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9 - started);
}

// The process's peaks of address space and resident memory so far, in KiB, as
// /proc/self/status gives them (VmPeak, VmHWM): a limit on the address space (prlimit
// --as) meets the first, a memory control group the second. Beside them the batch's
// estimate for the picture it rendered, which its opening was judged by.
void printPeaks()
{
    std::ifstream status ("/proc/self/status");
    std::string line, peak = "?", resident = "?";
    while (std::getline (status, line))
    {
        const auto value = [&line]
        { return line.substr (line.find_first_not_of (" \t", line.find (':') + 1)); };
        if (line.rfind ("VmPeak:", 0) == 0)
            peak = value();
        else if (line.rfind ("VmHWM:", 0) == 0)
            resident = value();
    }
    const auto estimate = corvane::estimateRenderPeakBytes (pictureWidth, pictureHeight, corvane::PictureRoad::batch);
    std::fprintf (stderr, "peaks %s: VmPeak %s, VmHWM %s, estimate %llu kB for %d x %d\n", chosenName.c_str(), peak.c_str(), resident.c_str(), (unsigned long long) (estimate / 1024), pictureWidth, pictureHeight);
}

// The product's component with the effect fixed and its phases timed.
class TimedBatchComponent : public CorvaneBWAppComponent
{
public:
    bool processBatchRequest() override
    {
        times.batchStarted = Clock::now();

        // The index follows the product's effect order; the names are checked against
        // the layers so a reordering cannot measure the wrong effect.
        const char* typeNames[] = { "Black & White", "Corvane B&W", "Infrared" };
        const auto& appList = getApps();
        if (appList.empty() || chosenEffect >= (int) appList.front().effects.size()
            || appList.front().effects[(size_t) chosenEffect]->getTypeName() != typeNames[chosenEffect])
        {
            std::fprintf (stderr, "the effect \"%s\" is not where it was expected\n", chosenName.c_str());
            return false;
        }

        return CorvaneBWAppComponent::processBatchRequest();
    }

    void renderFullResolution() override
    {
        times.renderStarted = Clock::now();
        if (const auto* picture = getFullPicture())
        {
            pictureWidth = picture->getWidth();
            pictureHeight = picture->getHeight();
        }
        CorvaneBWAppComponent::renderFullResolution();
        times.renderEnded = Clock::now();
    }

    bool saveImage() override
    {
        const bool saved = CorvaneBWAppComponent::saveImage();
        times.saveEnded = Clock::now();
        return saved;
    }

    int pickRandomEffectIndex() override { return chosenEffect; }
};

class TimedBatchApp : public CorvaneBWApp
{
public:
    GenericAppComponent* createMainComponent() override { return new TimedBatchComponent(); }
};

juce::JUCEApplicationBase* createTimedBatchApp()
{
    return new TimedBatchApp();
}

int usage()
{
    std::fprintf (stderr, "usage: corvane_batch_bench <BlackWhite|CorvaneBlackWhite|CorvaneInfrared> in out [--seed N]\n");
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    times.mainEntered = Clock::now();
    times.beforeMain = secondsSinceExec();
    // As the program's own main: under an address-space limit the allocator keeps one arena.
    corvane::platform::adaptToProcessLimits();

    if (argc != 4 && argc != 6)
        return usage();

    const char* effectNames[] = { "BlackWhite", "CorvaneBlackWhite", "CorvaneInfrared" };
    for (int i = 0; i < 3; ++i)
        if (std::strcmp (argv[1], effectNames[i]) == 0)
            chosenEffect = i;
    if (chosenEffect < 0)
        return usage();
    chosenName = argv[1];

    if (argc == 6)
    {
        if (std::strcmp (argv[4], "--seed") != 0)
            return usage();
        corvane::seedSharedRandom (std::atoi (argv[5]));
    }

    const std::string pair = std::string (argv[2]) + "," + argv[3];
    const char* programArgs[] = { argv[0], "-r", pair.c_str(), nullptr };

    juce::JUCEApplicationBase::createInstance = &createTimedBatchApp;
    const int result = juce::JUCEApplicationBase::main (3, programArgs);
    const auto ended = Clock::now();
    printPeaks();

    if (times.saveEnded == Clock::time_point())
    {
        std::fprintf (stderr, "the batch did not save (exit %d)\n", result);
        return result != 0 ? result : 1;
    }

    // Open runs from the batch's start to its render (decode, working picture, effect
    // set-up); write is the save after its render: flatten, convert, encode, rename.
    std::fprintf (stderr,
                  "phases %s: start-up %.3f s (%.3f before main), open %.3f s, render %.3f s, write %.3f s, exit %.3f s\n",
                  chosenName.c_str(),
                  times.beforeMain + seconds (times.mainEntered, times.batchStarted),
                  times.beforeMain,
                  seconds (times.batchStarted, times.renderStarted),
                  seconds (times.renderStarted, times.renderEnded),
                  seconds (times.renderEnded, times.saveEnded),
                  seconds (times.saveEnded, ended));
    return result;
}
