#include "platform/ControlGroups.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace corvane::platform
{
namespace
{
    // The small files here never need more; a longer one is cut, not read whole.
    constexpr size_t maxFileBytes = 64 * 1024;

    bool readText (const std::string& path, std::string& text)
    {
        auto* file = std::fopen (path.c_str(), "re");
        if (file == nullptr)
            return false;

        text.assign (maxFileBytes, '\0');
        const auto length = std::fread (text.data(), 1, text.size(), file);
        std::fclose (file);
        text.resize (length);
        return true;
    }

    // A whole number at the start of the text (after blanks); "max", "-1" and the
    // like are no number.
    bool parseCount (const char* text, uint64_t& value)
    {
        while (*text == ' ' || *text == '\t')
            ++text;
        if (*text < '0' || *text > '9')
            return false;

        errno = 0;
        char* end = nullptr;
        const auto parsed = std::strtoull (text, &end, 10);
        if (errno == ERANGE)
            return false;
        value = (uint64_t) parsed;
        return true;
    }

    bool readCount (const std::string& path, uint64_t& value)
    {
        std::string text;
        return readText (path, text) && parseCount (text.c_str(), value);
    }

    // The number after "key " on a line of memory.stat.
    bool readStat (const std::string& path, const char* key, uint64_t& value)
    {
        std::string text;
        if (! readText (path, text))
            return false;

        const auto keyLength = std::strlen (key);
        for (size_t at = 0; at < text.size();)
        {
            const auto end = std::min (text.find ('\n', at), text.size());
            if (end - at > keyLength && text.compare (at, keyLength, key) == 0 && text[at + keyLength] == ' ')
                return parseCount (text.c_str() + at + keyLength + 1, value);
            at = end + 1;
        }
        return false;
    }

    bool exists (const std::string& path)
    {
        struct stat info
        {
        };
        return ::stat (path.c_str(), &info) == 0;
    }

    bool listsController (const std::string& controllers, const char* name)
    {
        for (size_t at = 0; at <= controllers.size();)
        {
            const auto end = std::min (controllers.find (',', at), controllers.size());
            if (controllers.compare (at, end - at, name) == 0)
                return true;
            at = end + 1;
        }
        return false;
    }

    enum class Hierarchy
    {
        unified,
        first
    };

    // Calls visit (level folder, hierarchy) for the process's group and each of its
    // parents, for the unified hierarchy and for the first one's hierarchy that holds
    // the controller.
    void forEachLevel (const ControlGroupFiles& files, const char* controller, const std::function<void (const std::string&, Hierarchy)>& visit)
    {
        std::string membership;
        if (! readText (files.membership, membership))
            return;

        for (size_t at = 0; at < membership.size();)
        {
            const auto end = std::min (membership.find ('\n', at), membership.size());
            const auto entry = membership.substr (at, end - at);
            at = end + 1;

            const auto first = entry.find (':'), second = first == std::string::npos ? first : entry.find (':', first + 1);
            if (second == std::string::npos)
                continue;

            const auto controllers = entry.substr (first + 1, second - first - 1);
            auto path = entry.substr (second + 1);
            if (path.empty() || path.front() != '/' || path.find ("..") != std::string::npos)
                continue;

            std::string root;
            Hierarchy hierarchy;
            if (entry.compare (0, first, "0") == 0 && controllers.empty())
            {
                // A unified hierarchy mounted beside the first one sits in a folder of its own.
                root = exists (files.mountRoot + "/cgroup.controllers") ? files.mountRoot : files.mountRoot + "/unified";
                hierarchy = Hierarchy::unified;
            }
            else if (listsController (controllers, controller))
            {
                root = files.mountRoot + "/" + controllers;
                hierarchy = Hierarchy::first;
            }
            else
                continue;

            for (;;)
            {
                visit (root + (path == "/" ? "" : path), hierarchy);
                if (path == "/")
                    break;
                path.erase (std::max<size_t> (path.rfind ('/'), 1));
            }
        }
    }

    // The first hierarchy writes "no limit" as the largest page-aligned signed number.
    constexpr uint64_t noFirstHierarchyLimit = uint64_t (1) << 62;
} // namespace

uint64_t getControlGroupMemoryRoom (const ControlGroupFiles& files) noexcept
{
    try
    {
        uint64_t room = UINT64_MAX;
        forEachLevel (files, "memory", [&room] (const std::string& level, Hierarchy hierarchy)
                      {
                          const bool unified = hierarchy == Hierarchy::unified;
                          uint64_t limit = 0, used = 0, droppable = 0;
                          if (! readCount (level + (unified ? "/memory.max" : "/memory.limit_in_bytes"), limit)
                              || (! unified && limit >= noFirstHierarchyLimit))
                              return;

                          // A limited level whose use cannot be read is taken as full: nothing
                          // says what is left.
                          if (! readCount (level + (unified ? "/memory.current" : "/memory.usage_in_bytes"), used))
                              used = limit;
                          if (readStat (level + "/memory.stat", unified ? "inactive_file" : "total_inactive_file", droppable))
                              used -= std::min (used, droppable);

                          room = std::min (room, limit > used ? limit - used : 0); });
        return room;
    }
    catch (...)
    {
        // Without memory to read the groups, nothing is known of them.
        return UINT64_MAX;
    }
}

int getControlGroupCpuLimit (const ControlGroupFiles& files) noexcept
{
    try
    {
        uint64_t cpus = 0;
        forEachLevel (files, "cpu", [&cpus] (const std::string& level, Hierarchy hierarchy)
                      {
                          uint64_t quota = 0, period = 0;
                          if (hierarchy == Hierarchy::unified)
                          {
                              // "quota period", or "max period" without a quota.
                              std::string text;
                              if (! readText (level + "/cpu.max", text) || ! parseCount (text.c_str(), quota))
                                  return;
                              const auto space = text.find (' ');
                              if (space == std::string::npos || ! parseCount (text.c_str() + space, period))
                                  return;
                          }
                          else if (! readCount (level + "/cpu.cfs_quota_us", quota) || ! readCount (level + "/cpu.cfs_period_us", period))
                              return;

                          if (quota == 0 || period == 0)
                              return;
                          const auto levelCpus = quota / period + (quota % period != 0 ? 1 : 0);
                          cpus = cpus == 0 ? levelCpus : std::min (cpus, levelCpus); });
        return (int) std::min<uint64_t> (cpus, 1 << 20);
    }
    catch (...)
    {
        return 0;
    }
}

} // namespace corvane::platform
