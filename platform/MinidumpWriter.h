#pragma once

#include <csignal>
#include <cstdint>
#include <sys/types.h>
#include <ucontext.h>

namespace corvane::platform
{
// Facts about the machine, gathered once at start-up so that writing a dump after a
// crash needs nothing that is unsafe inside a signal handler.
struct MinidumpSystemFacts
{
    std::uint16_t processorLevel = 0;
    std::uint16_t processorRevision = 0;
    std::uint8_t processorCount = 0;
    std::uint32_t majorVersion = 0, minorVersion = 0, buildNumber = 0;
    std::uint32_t cpuVendor[3] {};
    std::uint32_t cpuVersion = 0, cpuFeatures = 0, cpuExtendedFeatures = 0;
    char osDescription[320] {}; // "Linux <release> <version> <machine>"
};

MinidumpSystemFacts gatherSystemFacts();

struct CrashedThread
{
    int signal = 0;
    const siginfo_t* info = nullptr;
    const ucontext_t* context = nullptr;
    pid_t threadId = 0;
};

// Writes a minidump of the crashed thread (system info, exception, the thread's
// registers and stack, the loaded modules) into fd, which must be a new empty file.
// Async-signal-safe: only system calls and static buffers, no allocation, no locks.
// Not re-entrant: the caller makes sure only one thread is in here.
bool writeMinidump (int fd, const CrashedThread& thread, const MinidumpSystemFacts& facts);

} // namespace corvane::platform
