#include "image/ParallelRows.h"
#include "image/PictureMemory.h"
#include "platform/CpuCount.h"
#include "platform/SystemMemory.h"

#include "support/ChildProcess.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>

using namespace corvane;

namespace
{
int allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO (&set);
    return sched_getaffinity (0, sizeof (set), &set) == 0 ? CPU_COUNT (&set) : 0;
}
} // namespace

// The pool starts a thread for each processor the process may run on (itself among
// them), and the program's address space counts their stacks, not one per processor
// of the machine.
TEST (RowPool, HasAThreadForEachProcessorTheProcessMayUse)
{
    const int allowed = allowedCpus();
    ASSERT_GT (allowed, 0);
    // The affinity, and no more than a control group's CPU quota gives.
    const int usable = countUsableCpus ({});
    EXPECT_EQ (getRowBandThreadCount(), std::min (usable, 64));
    EXPECT_EQ (getRowPoolWorkerCount(), std::min (usable, 64) - 1);
    EXPECT_LT (getProgramAddressSpace(), uint64_t (64 + 8) * 1048576 + uint64_t (allowed + 8) * platform::getThreadStackBytes());
}

// The same suite run on two processors only (as under taskset -c 0-1): the pool follows.
TEST (RowPool, FollowsTheAffinityTheProgramStartsWith)
{
    cpu_set_t all, two;
    CPU_ZERO (&all);
    CPU_ZERO (&two);
    ASSERT_EQ (sched_getaffinity (0, sizeof (all), &all), 0);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    {
        if (CPU_ISSET (cpu, &all))
        {
            CPU_SET (cpu, &two);
            ++taken;
        }
    }

    char self[4096] = {};
    ASSERT_GT (readlink ("/proc/self/exe", self, sizeof (self) - 1), 0);

    // The child takes the mask of the thread that starts it.
    test::TempFolder output;
    ASSERT_EQ (sched_setaffinity (0, sizeof (two), &two), 0);
    test::ChildProcess child ({ self, "--gtest_filter=RowPool.HasAThreadForEachProcessorTheProcessMayUse" }, output.get());
    sched_setaffinity (0, sizeof (all), &all);

    ASSERT_TRUE (child.waitForExit (test::hangGuardMs));
    EXPECT_EQ (child.getExitCode(), 0) << child.getStdout() << child.getStderr();
    EXPECT_TRUE (child.getStdout().contains ("[  PASSED  ] 1 test")) << child.getStdout();
}
