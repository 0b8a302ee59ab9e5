/*
 * Writes invented membership lists and control group trees into temporary folders and compares
 * what the platform code reads from them with figures worked out by hand. The paths travel in a
 * ControlGroupFiles value, so the machine's own groups do not affect the results. The memory and
 * quota tests are tables of cases run through one loop. The last test also depends on the real
 * affinity of the process, which it reads first to derive its expected counts, and it narrows that
 * affinity in a forked child.
 */
#include "platform/ControlGroups.h"
#include "platform/CpuCount.h"

#include "ForkedChild.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <sched.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

using namespace corvane;
using namespace corvane::platform;

namespace
{
// A membership list and a mounted tree of control groups, in a folder of their own.
struct FakeGroups
{
    test::TempFolder folder;

    // Paths in groupFiles are relative to the folder "mount", which stands for the mount point.
    // The explicit "\n" keeps the line endings as given, where JUCE would otherwise write "\r\n",
    // which the kernel's files do not contain.
    FakeGroups (const char* membership, std::initializer_list<std::pair<const char*, const char*>> groupFiles)
    {
        folder.file ("cgroup").replaceWithText (membership, false, false, "\n");
        for (const auto& [path, text] : groupFiles)
        {
            // Each file's folder has to exist before the text is written, since paths such as
            // "session/batch/memory.max" lie several levels deep.
            const auto file = folder.file ("mount").getChildFile (path);
            file.getParentDirectory().createDirectory();
            file.replaceWithText (text, false, false, "\n");
        }
    }

    ControlGroupFiles files() const
    {
        return { folder.file ("cgroup").getFullPathName().toStdString(), folder.file ("mount").getFullPathName().toStdString() };
    }
};

// Decimal, like the limits in the cases, so that the expected rooms are exact: gigabyte * 3 / 2 is
// 1500000000 and gigabyte / 10 is 100000000.
constexpr uint64_t gigabyte = 1000000000;
} // namespace

// What a group leaves is its limit less what every process in it uses, the reclaimable
// file pages apart; a parent's tighter room wins, and no limit anywhere says nothing.
TEST (ControlGroups, MemoryRoomIsTheLimitLessTheGroupsUse)
{
    // In the first case 1600000000 are used, 100000000 of them inactive file pages, so 3000000000
    // - 1500000000 leaves 1500000000; taking off the whole "file" line instead would give
    // 1600000000. In the older layout total_inactive_file counts rather than inactive_file:
    // 3000000000 - (2000000000 - 500000000) is again 1500000000. The parent's case leaves
    // 2000000000 - 1900000000, a tenth of a gigabyte.
    const struct
    {
        const char* name;
        FakeGroups groups;
        // UINT64_MAX means that no limit was found, while 0 means that a limit exists and nothing
        // is left under it, or that its use is unknown.
        uint64_t room;
    } cases[] = {
        { "unified: 3 GB, another process holds 1.5 GB",
          { "0::/session/batch\n",
            { { "cgroup.controllers", "memory cpu\n" },
              { "session/batch/memory.max", "3000000000\n" },
              { "session/batch/memory.current", "1600000000\n" },
              { "session/batch/memory.stat", "anon 1400000000\nfile 200000000\ninactive_file 100000000\nactive_file 100000000\n" },
              { "session/memory.max", "max\n" },
              { "session/memory.current", "1600000000\n" } } },
          gigabyte * 3 / 2 },
        { "unified: the parent's limit is the tighter",
          { "0::/session/batch\n",
            { { "cgroup.controllers", "memory\n" },
              { "session/batch/memory.max", "max\n" },
              { "session/batch/memory.current", "100000000\n" },
              { "session/memory.max", "2000000000\n" },
              { "session/memory.current", "1900000000\n" } } },
          gigabyte / 10 },
        { "unified: used beyond the limit leaves nothing",
          { "0::/a\n", { { "cgroup.controllers", "memory\n" }, { "a/memory.max", "1000000\n" }, { "a/memory.current", "1200000\n" } } },
          0 },
        { "unified: a limit whose use cannot be read leaves nothing",
          { "0::/a\n", { { "cgroup.controllers", "memory\n" }, { "a/memory.max", "1000000\n" } } },
          0 },
        { "unified: no limit",
          { "0::/a\n", { { "cgroup.controllers", "memory\n" }, { "a/memory.max", "max\n" }, { "a/memory.current", "5000\n" } } },
          UINT64_MAX },
        { "first hierarchy beside an empty unified one",
          { "4:memory:/user/job\n1:cpu,cpuacct:/user/job\n0::/\n",
            { { "unified/cgroup.procs", "" },
              { "memory/memory.limit_in_bytes", "9223372036854771712\n" },
              { "memory/user/job/memory.limit_in_bytes", "3000000000\n" },
              { "memory/user/job/memory.usage_in_bytes", "2000000000\n" },
              { "memory/user/job/memory.stat", "cache 600000000\nrss 1400000000\ninactive_file 1\ntotal_inactive_file 500000000\n" } } },
          gigabyte * 3 / 2 },
        { "first hierarchy without a limit",
          { "4:memory:/\n", { { "memory/memory.limit_in_bytes", "9223372036854771712\n" }, { "memory/memory.usage_in_bytes", "700000000\n" } } },
          UINT64_MAX },
        { "no membership list", { "", {} }, UINT64_MAX },
    };

    for (const auto& c : cases)
        EXPECT_EQ (getControlGroupMemoryRoom (c.groups.files()), c.room) << c.name;

    // A path that climbs out of the mount is not followed.
    const FakeGroups outside ("0::/../a\n", { { "cgroup.controllers", "memory\n" }, { "a/memory.max", "1\n" }, { "a/memory.current", "1\n" } });
    // The group files lie in "mount/a", where a path clipped at the mount's root would end up.
    // Reading them would leave 1 - 1 = 0, so UINT64_MAX shows that they were not used.
    EXPECT_EQ (getControlGroupMemoryRoom (outside.files()), UINT64_MAX);
}

// A quota gives its processors rounded up, the tightest level's; without one there is none.
TEST (ControlGroups, CpuQuotaGivesItsProcessorsRoundedUp)
{
    // The result is quota over period, rounded up: 150000 / 100000 is 1.5 and gives 2, and 5000 /
    // 100000 is 0.05 and gives 1, so a small quota does not turn into the 0 that stands for none.
    const struct
    {
        const char* name;
        FakeGroups groups;
        // 0 stands for no quota, written as "max" in the unified layout and as -1 in the older
        // one.
        int cpus;
    } cases[] = {
        { "unified: one and a half", { "0::/a\n", { { "cgroup.controllers", "cpu\n" }, { "a/cpu.max", "150000 100000\n" } } }, 2 },
        { "unified: a parent's quota under the group's none",
          { "0::/a/b\n", { { "cgroup.controllers", "cpu\n" }, { "a/b/cpu.max", "max 100000\n" }, { "a/cpu.max", "600000 100000\n" } } },
          6 },
        { "unified: the tighter of two", { "0::/a/b\n", { { "cgroup.controllers", "cpu\n" }, { "a/b/cpu.max", "200000 100000\n" }, { "a/cpu.max", "600000 100000\n" } } }, 2 },
        { "unified: no quota", { "0::/a\n", { { "cgroup.controllers", "cpu\n" }, { "a/cpu.max", "max 100000\n" } } }, 0 },
        { "first hierarchy: a twentieth", { "3:cpu,cpuacct:/job\n", { { "cpu,cpuacct/job/cpu.cfs_quota_us", "5000\n" }, { "cpu,cpuacct/job/cpu.cfs_period_us", "100000\n" } } }, 1 },
        { "first hierarchy: no quota", { "3:cpu:/job\n", { { "cpu/job/cpu.cfs_quota_us", "-1\n" }, { "cpu/job/cpu.cfs_period_us", "100000\n" } } }, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (getControlGroupCpuLimit (c.groups.files()), c.cpus) << c.name;
}

// The work is spread over the processors the process may run on: its affinity (taskset,
// a container's CPU set) and its group's quota, whichever allows fewer.
TEST (CpuCount, FollowsTheAffinityAndTheQuota)
{
    // The expected counts come from the affinity this process really has, so the test holds on a
    // machine or in a container with any number of processors that fits the set.
    cpu_set_t all;
    CPU_ZERO (&all);
    ASSERT_EQ (sched_getaffinity (0, sizeof (all), &all), 0);
    const int allowed = CPU_COUNT (&all);

    // Two of the allowed processors (one where there is only one), for a child of its own.
    cpu_set_t two;
    CPU_ZERO (&two);
    // The allowed processors need not start at 0 or be adjacent: with 4, 5, 6 and 7 allowed, the
    // set becomes 4 and 5.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    {
        if (CPU_ISSET (cpu, &all))
        {
            CPU_SET (cpu, &two);
            ++taken;
        }
    }
    const int affinityOfTwo = std::min (allowed, 2);
    // Three processors more than are allowed, so that the affinity decides: with 8 allowed the
    // text is "1100000 100000", a quota of 11.
    const auto above = std::to_string ((allowed + 3) * 100000) + " 100000\n";

    const struct
    {
        const char* name;
        FakeGroups groups;
        int cpus, cpusOfTwo; // with the test's affinity, and with two processors of it
    } cases[] = {
        { "no quota", { "0::/a\n", { { "cgroup.controllers", "cpu\n" }, { "a/cpu.max", "max 100000\n" } } }, allowed, affinityOfTwo },
        { "half a processor", { "0::/a\n", { { "cgroup.controllers", "cpu\n" }, { "a/cpu.max", "50000 100000\n" } } }, 1, 1 },
        { "a quota above the allowed processors", { "0::/a\n", { { "cgroup.controllers", "cpu\n" }, { "a/cpu.max", above.c_str() } } }, allowed, affinityOfTwo },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (countUsableCpus (c.groups.files()), c.cpus);

        const auto files = c.groups.files();
        // The affinity is narrowed in a child because the change would otherwise stay with this
        // process and spoil the first expectation of the next case.
        test::ForkedChild child ([&]
                                 {
                                     // The order matters: the count is taken after the affinity
                                     // has been set, and a failure of either step ends in exit
                                     // code 1.
                                     const bool counted = sched_setaffinity (0, sizeof (two), &two) == 0 && countUsableCpus (files) == c.cpusOfTwo;
                                     _exit (counted ? 0 : 1); });
        ASSERT_TRUE (child.waitForEnd());
        EXPECT_TRUE (WIFEXITED (child.status()) && WEXITSTATUS (child.status()) == 0);
    }
}
