#pragma once

#include <csignal>
#include <cstdint>
#include <sys/types.h>
#include <sys/user.h>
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

// Threads beyond this many are left out of a dump.
inline constexpr int maxDumpedThreads = 512;

// Another thread of the crashed process, held still by a tracer, with the registers
// ptrace read from it.
struct StoppedThread
{
    pid_t threadId = 0;
    user_regs_struct registers {};
    user_fpregs_struct floatingPoint {};
    bool hasFloatingPoint = false;
};

// Writes a minidump of the crashed thread only (system info, exception, the thread's
// registers and stack, the loaded modules) into fd, which must be a new empty file.
// Runs inside the crashed process, for when no helper process can be started.
// Async-signal-safe: only system calls and static buffers, no allocation, no locks.
// Not re-entrant: the caller makes sure only one thread is in here.
bool writeMinidump (int fd, const CrashedThread& thread, const MinidumpSystemFacts& facts);

// Writes a minidump of every thread of processId from a helper process: the crashed
// thread with the registers of its signal context, then the stopped threads. Memory is
// read from processId; when that is refused, from this process, which as a fork of
// the crashed one holds the same addresses. A processId of 0 means this process. Async-signal-safe and not re-entrant, as above.
bool writeMinidump (int fd, pid_t processId, const CrashedThread& crashed, const StoppedThread* others, int otherCount, const MinidumpSystemFacts& facts);

} // namespace corvane::platform
