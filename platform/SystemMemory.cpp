#include "SystemMemory.h"

#include "platform/ControlGroups.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace corvane::platform
{
namespace
{
    // The first number on the first line of the file that starts with the prefix, or
    // nothing.
    bool readNumber (const std::string& path, const char* prefix, uint64_t& value)
    {
        auto* file = std::fopen (path.c_str(), "re");
        if (file == nullptr)
            return false;

        bool found = false;
        char line[256];
        const auto prefixLength = std::strlen (prefix);
        while (! found && std::fgets (line, sizeof (line), file) != nullptr)
        {
            unsigned long long number = 0;
            found = std::strncmp (line, prefix, prefixLength) == 0 && std::sscanf (line + prefixLength, " %llu", &number) == 1;
            value = number;
        }
        std::fclose (file);
        return found;
    }
} // namespace

uint64_t getPhysicalMemorySize() noexcept
{
    const long pages = sysconf (_SC_PHYS_PAGES);
    const long pageSize = sysconf (_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return (uint64_t) pages * (uint64_t) pageSize;
}

uint64_t getAvailableMemorySize() noexcept
{
    try
    {
        uint64_t usable = UINT64_MAX;

        if (uint64_t available = 0; readNumber ("/proc/meminfo", "MemAvailable:", available))
            usable = std::min (usable, available * 1024);

        // What the group leaves changes with every process in it: read each time.
        usable = std::min (usable, getControlGroupMemoryRoom());

        // Nothing left is still a figure: 0 would say nothing is known.
        return usable == UINT64_MAX ? 0 : std::max<uint64_t> (usable, 1);
    }
    catch (...)
    {
        return 0;
    }
}

uint64_t getAddressSpaceLimit() noexcept
{
    if (rlimit limit {}; getrlimit (RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return std::max<uint64_t> (1, (uint64_t) limit.rlim_cur);
    return 0;
}

uint64_t getAddressSpaceInUse() noexcept
{
    // The first field of statm is the whole size in pages.
    auto* file = std::fopen ("/proc/self/statm", "re");
    if (file == nullptr)
        return 0;
    unsigned long long pages = 0;
    const bool read = std::fscanf (file, "%llu", &pages) == 1;
    std::fclose (file);
    const long pageSize = sysconf (_SC_PAGE_SIZE);
    return read && pageSize > 0 ? (uint64_t) pages * (uint64_t) pageSize : 0;
}

uint64_t getThreadStackBytes() noexcept
{
    size_t stack = 0, guard = 0;
    pthread_attr_t attributes;
    if (pthread_getattr_default_np (&attributes) == 0)
    {
        pthread_attr_getstacksize (&attributes, &stack);
        pthread_attr_getguardsize (&attributes, &guard);
        pthread_attr_destroy (&attributes);
    }
    // What the C library takes when nothing says otherwise.
    return stack > 0 ? (uint64_t) stack + guard : uint64_t (8) << 20;
}

} // namespace corvane::platform
