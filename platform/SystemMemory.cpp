#include "SystemMemory.h"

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
    // nothing: "max" and absent files say there is no limit.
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

    // The tightest memory limit along this process's control group and its parents,
    // under the unified hierarchy or the first one's memory controller.
    uint64_t controlGroupLimit()
    {
        uint64_t limit = UINT64_MAX;
        auto* file = std::fopen ("/proc/self/cgroup", "re");
        if (file == nullptr)
            return limit;

        char line[4096];
        while (std::fgets (line, sizeof (line), file) != nullptr)
        {
            std::string entry (line);
            if (! entry.empty() && entry.back() == '\n')
                entry.pop_back();

            const auto first = entry.find (':'), second = entry.find (':', first + 1);
            if (first == std::string::npos || second == std::string::npos)
                continue;

            const auto controllers = entry.substr (first + 1, second - first - 1);
            std::string path = entry.substr (second + 1), root, limitFile;
            if (entry.compare (0, first, "0") == 0 && controllers.empty())
                root = "/sys/fs/cgroup", limitFile = "/memory.max";
            else if (controllers == "memory")
                root = "/sys/fs/cgroup/memory", limitFile = "/memory.limit_in_bytes";
            else
                continue;

            if (path.find ("..") != std::string::npos)
                continue;

            for (;;)
            {
                uint64_t value = 0;
                if (readNumber (root + (path == "/" ? "" : path) + limitFile, "", value) && value > 0)
                    limit = std::min (limit, value);
                if (path.empty() || path == "/")
                    break;
                path.erase (std::max<size_t> (path.rfind ('/'), 1));
            }
        }
        std::fclose (file);
        return limit;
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

        // The group rarely changes while a program runs.
        static const uint64_t groupLimit = controlGroupLimit();
        usable = std::min (usable, groupLimit);

        return usable == UINT64_MAX ? 0 : usable;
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
