#pragma once

#include <cstdint>
#include <string>

// What the process's control groups allow it: memory left under their limits and the
// processors their CPU quotas give. Both walk from the process's own group up to the
// root of its hierarchy, under the unified hierarchy or the first one's controllers,
// and take the tightest level.
namespace corvane::platform
{
// Where the groups are read: the process's membership list and the folder the
// hierarchies are mounted in. Tests point them at a tree of their own.
struct ControlGroupFiles
{
    std::string membership = "/proc/self/cgroup";
    std::string mountRoot = "/sys/fs/cgroup";
};

// The memory the process may still take before a group's limit is met: at each level
// with a limit (memory.max, or memory.limit_in_bytes of the first hierarchy), the limit
// less the level's use (memory.current, memory.usage_in_bytes), which counts this
// process and every other one in it; the file pages the kernel can drop first
// (inactive_file of memory.stat) are not counted as used. The least of the levels; 0
// when nothing is left, UINT64_MAX when no level has a limit.
uint64_t getControlGroupMemoryRoom (const ControlGroupFiles& files = {}) noexcept;

// The processors a group's CPU quota gives (cpu.max, or cpu.cfs_quota_us over
// cpu.cfs_period_us), rounded up, at the tightest level; 0 when no level has a quota.
int getControlGroupCpuLimit (const ControlGroupFiles& files = {}) noexcept;

} // namespace corvane::platform
