/*
 * Writes a crash dump of an x86-64 Linux process in the minidump format to a descriptor that is
 * already open, either from inside that process or from another one. The registers of each thread
 * go into one static table and their stack pointers into another; a single pass over
 * /proc/<pid>/maps then finds the stacks and the files with code. After that each stream is
 * written at an offset reserved for it and hands back its directory entry, and the directory and
 * the header close the dump. The tables and buffers are static and unlocked, so only one dump can
 * be written at a time. The facts about the system are gathered by a separate call and passed in.
 */
#include "MinidumpWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <unistd.h>

#if ! defined(__x86_64__) || ! defined(__linux__)
#error "The crash dump writer knows the x86-64 Linux register layout only"
#endif

#include <cpuid.h>

namespace corvane::platform
{
namespace
{
    using u8 = std::uint8_t;
    using u16 = std::uint16_t;
    using u32 = std::uint32_t;
    using u64 = std::uint64_t;

    constexpr u32 dumpSignature = 0x504d444d; // "MDMP" read as a little-endian word
    constexpr u32 dumpVersion = 0xa793;

    // These go into the type field of a directory entry, which is how a reader tells the streams
    // apart.
    enum StreamType : u32
    {
        threadListStream = 3,
        moduleListStream = 4,
        memoryListStream = 5,
        exceptionStream = 6,
        systemInfoStream = 7,
        miscInfoStream = 15
    };

    constexpr u16 architectureAmd64 = 9;
    constexpr u32 platformLinux = 0x8201;

    // The architecture bit is part of every group flag below, so or-ing groups together keeps it:
    // control, integer and segments give 0x00100007, and floating point makes that 0x0010000f.
    constexpr u32 contextAmd64 = 0x00100000;
    constexpr u32 contextControl = contextAmd64 | 0x1;
    constexpr u32 contextInteger = contextAmd64 | 0x2;
    constexpr u32 contextSegments = contextAmd64 | 0x4;
    constexpr u32 contextFloatingPoint = contextAmd64 | 0x8;

    // The most that is kept of one thread's stack. It is also the size of the buffer in
    // copyProcessMemory, so a range capped to it always fits there.
    constexpr std::size_t maxStackBytes = 64 * 1024;
    constexpr std::size_t pageSize = 4096;
    // A leaf function may keep live data in the 128 bytes below the stack pointer.
    constexpr std::uintptr_t redZoneBytes = 128;
    // After a stack overflow the stack pointer sits in the guard page just below the stack.
    constexpr std::uintptr_t stackSearchDistance = 64 * 1024;

    // These structures are written to the file as they lie in memory. Their sizes are therefore
    // part of the format, and the assertions stop the build if a changed field or padding moves
    // anything. Each "rva" is an offset from the start of the file.
    struct Header
    {
        u32 signature, version, streamCount, directoryRva, checkSum, timeStamp;
        u64 flags;
    };
    static_assert (sizeof (Header) == 32);

    struct DirectoryEntry
    {
        u32 type, size, rva;
    };
    static_assert (sizeof (DirectoryEntry) == 12);

    // Size and file offset of a block. All zeros means there is no such block, as for a thread
    // without registers.
    struct Location
    {
        u32 size, rva;
    };

    // start is an address in the dumped process; memory tells where the copy of those bytes lies
    // in the file.
    struct MemoryRange
    {
        u64 start;
        Location memory;
    };
    static_assert (sizeof (MemoryRange) == 16);

    struct MiscInfo
    {
        u32 size, flags, processId, processCreateTime, processUserTime, processKernelTime;
    };
    static_assert (sizeof (MiscInfo) == 24);
    constexpr u32 miscInfoHasProcessId = 0x1;

    struct ThreadEntry
    {
        u32 threadId, suspendCount, priorityClass, priority;
        u64 environmentBlock;
        MemoryRange stack;
        Location context;
    };
    static_assert (sizeof (ThreadEntry) == 48);

    struct ExceptionRecord
    {
        u32 threadId, alignment;
        u32 code, flags;
        u64 nestedRecord, address;
        u32 parameterCount, unused;
        u64 parameters[15];
        Location context;
    };
    static_assert (sizeof (ExceptionRecord) == 168);

    struct SystemInfo
    {
        u16 architecture, level, revision;
        u8 processorCount, productType;
        u32 majorVersion, minorVersion, buildNumber, platformId, descriptionRva;
        u16 suiteMask, reserved;
        u32 cpuVendor[3], cpuVersion, cpuFeatures, cpuExtendedFeatures;
    };
    static_assert (sizeof (SystemInfo) == 56);

#pragma pack(push, 4)
    // The packing matters for the last member: the fields before it take 92 bytes, and natural
    // alignment would move the 64-bit array to 96 and make the entry 112 bytes instead of 108. In
    // a list of modules every entry after the first would then be misplaced.
    struct ModuleEntry
    {
        u64 base;
        u32 size, checkSum, timeStamp, nameRva;
        u32 versionInfo[13];
        Location codeViewRecord, miscRecord;
        u64 reserved[2];
    };
#pragma pack(pop)
    static_assert (sizeof (ModuleEntry) == 108);

    // The register block as the format lays it out. The fields before rax take 48 + 8 + 12 + 4 +
    // 48 = 120 bytes, which is the 0x78 asserted below, so the order and the widths must stay as
    // they are.
    struct Context
    {
        u64 home[6];
        u32 contextFlags, mxCsr;
        u16 segCs, segDs, segEs, segFs, segGs, segSs;
        u32 eFlags;
        u64 debugRegisters[6];
        u64 rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
        u64 r8, r9, r10, r11, r12, r13, r14, r15;
        u64 rip;
        u8 floatSave[512]; // the FXSAVE area, the same layout the kernel hands us
        u8 vectorRegisters[26 * 16];
        u64 vectorControl, debugControl;
        u64 lastBranchToRip, lastBranchFromRip, lastExceptionToRip, lastExceptionFromRip;
    };
    static_assert (sizeof (Context) == 1232);
    static_assert (offsetof (Context, rax) == 0x78 && offsetof (Context, rip) == 0xf8);
    static_assert (offsetof (Context, floatSave) == 0x100 && offsetof (Context, vectorControl) == 0x4a0);

    //==============================================================================
    // All the dump's writes go through pwrite at offsets handed out by reserve, so the
    // parts can be written in any order. The raw system call is used on purpose: it
    // lets the kernel copy memory we may not be able to read, and no sanitizer
    // interceptor gets to inspect (and object to) the stack it is given.
    class DumpFile
    {
    public:
        // The descriptor stays the caller's: it is written to and given its final length here, but
        // not closed.
        explicit DumpFile (int fileDescriptor) : fd (fileDescriptor) {}

        // Hands out the next free offset, rounded up to a multiple of 8: with end at 33 the block
        // starts at 40. Nothing is written yet, so a table can be reserved first and filled in
        // once the offsets it refers to are known.
        u32 reserve (std::size_t size)
        {
            const u64 rva = (end + 7) & ~u64 { 7 };
            end = rva + size;

            // Offsets in the format have 32 bits. A dump growing past them is marked as failed,
            // which finish reports.
            if (end > 0xffffffffu)
                ok = false;

            return (u32) rva;
        }

        // A failed write marks the dump as failed but doesn't stop it, so the remaining parts are
        // still attempted.
        void write (u32 rva, const void* data, std::size_t size)
        {
            if (copy (rva, data, size) != size)
                ok = false;
        }

        // Memory that turns out to be unreadable is left as zeros.
        void copyMemory (u32 rva, const void* data, std::size_t size)
        {
            // When the source can't be read the kernel stops short and the next try fails with
            // EFAULT. The range is then left unwritten from that point on, and the length set in
            // finish makes the hole read as zeros. Any other error counts as a failed dump.
            if (copy (rva, data, size) != size && errno != EFAULT)
                ok = false;
        }

        // Reads another process's memory page by page, so one unreadable page costs only
        // itself. When the process refuses us altogether, our own copy of it is used.
        void copyProcessMemory (u32 rva, pid_t processId, std::uintptr_t address, std::size_t size)
        {
            // Static to keep 64 KiB off the stack of whoever is writing the dump. It keeps the
            // bytes of the previous call.
            static char buffer[maxStackBytes];

            // Id 0 stands for this process, whose memory can be given to the kernel directly.
            if (processId == 0 || size > sizeof (buffer))
            {
                copyMemory (rva, reinterpret_cast<const void*> (address), size);
                return;
            }

            std::size_t done = 0;

            while (done < size)
            {
                const std::uintptr_t from = address + done;
                // Each read ends at a page edge. From an address 0xf80 into a page the first read
                // takes 128 bytes, and those after it take whole pages until the size is used up.
                const std::size_t length = std::min (size - done, pageSize - (from % pageSize));
                iovec local { buffer + done, length };
                iovec remote { reinterpret_cast<void*> (from), length };
                const long got = syscall (SYS_process_vm_readv, processId, &local, 1ul, &remote, 1ul, 0ul);

                // An error other than EFAULT isn't about this one page, so the pages gathered so
                // far are dropped and the range is copied afresh from its start.
                if (got < 0 && errno != EFAULT)
                {
                    copyMemory (rva, reinterpret_cast<const void*> (address), size);
                    return;
                }

                // The buffer still holds an earlier stack, so a page that wasn't read in full must
                // be cleared or those old bytes would pass for this thread's memory.
                if (got != (long) length)
                    std::memset (buffer + done, 0, length);

                done += length;
            }

            write (rva, buffer, size);
        }

        // Must come after the last reserve. Setting the length to end puts every reserved block
        // inside the file, even one whose tail was never written, and cuts off anything longer
        // that was there before. The result is false if any step since construction failed.
        bool finish()
        {
            if (ftruncate (fd, (off_t) end) != 0)
                ok = false;

            return ok;
        }

    private:
        // Returns how many bytes were written. Fewer than size means it gave up, and errno then
        // holds the reason, which copyMemory relies on. Partial writes are continued from where
        // they stopped.
        std::size_t copy (u32 rva, const void* data, std::size_t size)
        {
            std::size_t done = 0;

            while (done < size)
            {
                const long written = syscall (SYS_pwrite64, fd, static_cast<const char*> (data) + done, size - done, (off_t) (rva + done));
                if (written < 0 && errno == EINTR)
                    continue;

                if (written < 0)
                    break;

                // Nothing written and no error: a stale EFAULT must not pass it for unreadable memory.
                if (written == 0)
                {
                    errno = EIO;
                    break;
                }

                done += (std::size_t) written;
            }

            return done;
        }

        int fd;
        // The first free offset, kept in 64 bits so that passing the 32-bit limit is noticed
        // instead of wrapping round.
        u64 end = 0;
        // Goes false on the first failure and stays so.
        bool ok = true;
    };

    //==============================================================================
    std::size_t utf8ToUtf16 (const char* text, std::size_t length, char16_t* out, std::size_t capacity)
    {
        // A byte that doesn't start a valid sequence becomes U+FFFD and decoding goes on with the
        // next byte, so bad input can't stop the loop or make it read past length. Output ends
        // when capacity is reached, and no terminating zero is added.
        std::size_t count = 0;

        for (std::size_t i = 0; i < length;)
        {
            const u32 lead = (u8) text[i];
            char32_t codePoint = 0xfffd;
            std::size_t used = 1;

            if (lead < 0x80)
            {
                codePoint = lead;
            }
            else
            {
                // The number of continuation bytes the lead byte announces. It is 0 for a stray
                // continuation byte or an impossible lead, which leaves the replacement character
                // in place.
                const std::size_t extra = (lead & 0xe0) == 0xc0 ? 1 : (lead & 0xf0) == 0xe0 ? 2
                                                                  : (lead & 0xf8) == 0xf0   ? 3
                                                                                            : 0;

                if (extra > 0 && i + extra < length)
                {
                    // The mask keeps the lead byte's own data bits: 0x1f, 0x0f or 0x07 for one,
                    // two or three continuation bytes. For C3 A9 that is 3, and (3 << 6) | 0x29
                    // gives 0xe9.
                    char32_t value = lead & (0x3fu >> extra);
                    bool valid = true;

                    for (std::size_t k = 1; k <= extra; ++k)
                    {
                        const u32 next = (u8) text[i + k];
                        valid = valid && (next & 0xc0) == 0x80;
                        value = (value << 6) | (next & 0x3f);
                    }

                    // Indexed by the number of continuation bytes. A smaller value was encoded
                    // longer than necessary: C0 80 decodes to 0, below 0x80, and is refused.
                    // Surrogates and values above 0x10ffff are refused too.
                    constexpr char32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };

                    if (valid && value >= smallest[extra] && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff))
                    {
                        codePoint = value;
                        used = extra + 1;
                    }
                }
            }

            i += used;

            if (codePoint >= 0x10000)
            {
                // Both halves must fit, so a full buffer doesn't end in half a pair.
                if (count + 2 > capacity)
                    break;

                // U+1F600 less 0x10000 is 0xf600; its upper bits 0x3d give 0xd83d and its lower
                // ten bits 0x200 give 0xde00.
                out[count++] = (char16_t) (0xd800 + ((codePoint - 0x10000) >> 10));
                out[count++] = (char16_t) (0xdc00 + ((codePoint - 0x10000) & 0x3ff));
            }
            else
            {
                if (count + 1 > capacity)
                    break;

                out[count++] = (char16_t) codePoint;
            }
        }

        return count;
    }

    // A length-prefixed UTF-16 string with a terminating zero that the length leaves out.
    u32 writeString (DumpFile& file, const char* utf8, std::size_t length)
    {
        static char16_t units[8192];
        // One unit is held back for the terminating zero, so longer text is cut at 8191 units.
        const std::size_t count = utf8ToUtf16 (utf8, length, units, std::size (units) - 1);
        units[count] = 0;

        // For "abc" the length field says 6, while 4 + 6 + 2 = 12 bytes are reserved for the
        // length, the text and the zero.
        const u32 byteLength = (u32) (count * sizeof (char16_t));
        const u32 rva = file.reserve (sizeof (u32) + byteLength + sizeof (char16_t));
        file.write (rva, &byteLength, sizeof (byteLength));
        file.write (rva + (u32) sizeof (u32), units, byteLength + sizeof (char16_t));
        return rva;
    }

    //==============================================================================
    // Where one thread's stack lies, found from its stack pointer.
    struct StackProbe
    {
        // Zero marks a thread whose registers aren't known; the scan passes over it.
        std::uintptr_t stackPointer;
        std::uintptr_t stackStart, stackEnd; // readable mapping holding the stack pointer
        std::uintptr_t nextStart, nextEnd; // else the nearest readable mapping above it
    };

    // What the crash path takes from the process's maps: the executable file mappings,
    // grouped by file, and for each thread the mapping that holds its stack pointer.
    struct ModuleSpan
    {
        // From the file's first mapping to the end of its last, with any gaps between them
        // included.
        std::uintptr_t start, end;
        // The name lies in MapsScan::names and has no terminating zero, so it must be used with
        // its length.
        std::size_t nameOffset, nameLength;
        bool executable;
    };

    // Everything has a fixed size, so the scan needs no heap, which may be damaged or locked at
    // the time of a crash. While the scan runs, only the last module may still be without an
    // executable mapping.
    struct MapsScan
    {
        static constexpr int maxModules = 1024;
        ModuleSpan modules[maxModules];
        int moduleCount;
        char names[256 * 1024];
        std::size_t namesUsed;
        // Entry i belongs to the same thread as entry i of ThreadTable's arrays.
        StackProbe stacks[maxDumpedThreads];
        int stackCount;
    };

    MapsScan scan;
    char mapsBuffer[16 * 1024];

    struct MapsLine
    {
        std::uintptr_t start = 0, end = 0;
        bool readable = false, executable = false;
        // Points into the line being parsed, so it must be copied before the buffer is refilled.
        const char* path = nullptr;
        std::size_t pathLength = 0;
    };

    // Leaves p on the first character that isn't a digit: "7f-" gives 0x7f with p on the "-".
    // False when there is no digit at all. Only lower-case letters count, as the kernel prints
    // them.
    bool parseHex (const char*& p, const char* end, std::uintptr_t& value)
    {
        const char* first = p;
        value = 0;

        for (; p < end; ++p)
        {
            const char c = *p;
            const int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                                                                        : -1;

            if (digit < 0)
                break;

            value = (value << 4) | (std::uintptr_t) digit;
        }

        return p > first;
    }

    void skipSpaces (const char*& p, const char* end)
    {
        while (p < end && *p == ' ')
            ++p;
    }

    void skipField (const char*& p, const char* end)
    {
        skipSpaces (p, end);

        while (p < end && *p != ' ')
            ++p;
    }

    // "start-end perms offset dev inode   path"
    bool parseMapsLine (const char* line, std::size_t length, MapsLine& out)
    {
        // "1000-3000 r-xp 0 08:01 42   /a" gives 0x1000 to 0x3000, readable and executable, with
        // the path "/a". The path is the whole rest of the line, spaces included, and is empty for
        // anonymous memory.
        const char* p = line;
        const char* end = line + length;
        std::uintptr_t offset = 0;

        // The test for the end comes before the read of the "-", so a line cut off after the first
        // number isn't read beyond its end.
        if (! parseHex (p, end, out.start) || p == end || *p++ != '-' || ! parseHex (p, end, out.end))
            return false;

        skipSpaces (p, end);

        if (end - p < 4)
            return false;

        out.readable = p[0] == 'r';
        out.executable = p[2] == 'x';
        p += 4;
        skipSpaces (p, end);

        if (! parseHex (p, end, offset))
            return false;

        skipField (p, end); // device
        skipField (p, end); // inode
        skipSpaces (p, end);
        out.path = p;
        out.pathLength = (std::size_t) (end - p);
        return out.end > out.start;
    }

    // Whether a file has code is known only once its last mapping has been seen, so this is called
    // when another file begins and again at the end of the scan. Names are stored in module order,
    // so stepping namesUsed back frees exactly the dropped name.
    void dropLastModuleUnlessExecutable()
    {
        if (scan.moduleCount > 0 && ! scan.modules[scan.moduleCount - 1].executable)
        {
            --scan.moduleCount;
            scan.namesUsed = scan.modules[scan.moduleCount].nameOffset;
        }
    }

    void placeStack (const MapsLine& line, StackProbe& stack)
    {
        const auto stackPointer = stack.stackPointer;

        if (line.start <= stackPointer && stackPointer < line.end)
        {
            stack.stackStart = line.start;
            stack.stackEnd = line.end;
        }
        else if (line.start > stackPointer && line.start - stackPointer <= stackSearchDistance
                 && (stack.nextEnd == 0 || line.start < stack.nextStart))
        {
            // Of several mappings above the stack pointer the lowest wins: with the pointer at
            // 0x7000, one starting at 0x9000 is kept over one at 0xc000. It is used only if no
            // mapping holds the pointer itself.
            stack.nextStart = line.start;
            stack.nextEnd = line.end;
        }
    }

    void addMapping (const MapsLine& line)
    {
        if (line.readable)
            for (int i = 0; i < scan.stackCount; ++i)
                if (scan.stacks[i].stackPointer != 0)
                    placeStack (line, scan.stacks[i]);

        // Anonymous memory and entries such as "[stack]" aren't files. The stacks often lie in
        // just these, so they have to be looked at before this return.
        if (line.pathLength == 0 || line.path[0] != '/')
            return;

        if (scan.moduleCount > 0)
        {
            auto& last = scan.modules[scan.moduleCount - 1];

            // The maps are sorted by address and a loaded file's parts follow one another, so
            // comparing with the last file is enough. A read-only part at 0x1000-0x2000 and a code
            // part at 0x2000-0x5000 become one executable module from 0x1000 to 0x5000.
            if (last.nameLength == line.pathLength && std::memcmp (scan.names + last.nameOffset, line.path, line.pathLength) == 0)
            {
                last.end = std::max (last.end, line.end);
                last.executable = last.executable || line.executable;
                return;
            }
        }

        // Data files (fonts, caches) are mapped too; only files with code are modules.
        dropLastModuleUnlessExecutable();

        // With a full table the file is left out, but later lines are still searched for stacks.
        if (scan.moduleCount == MapsScan::maxModules || scan.namesUsed + line.pathLength > sizeof (scan.names))
            return;

        std::memcpy (scan.names + scan.namesUsed, line.path, line.pathLength);
        scan.modules[scan.moduleCount++] = { line.start, line.end, scan.namesUsed, line.pathLength, line.executable };
        scan.namesUsed += line.pathLength;
    }

    void handleMapsLine (const char* line, std::size_t length)
    {
        MapsLine parsed;

        if (parseMapsLine (line, length, parsed))
            addMapping (parsed);
    }

    // "/proc/<pid>/maps" without the C library's formatting, which may take locks.
    void mapsPath (pid_t processId, char (&path)[32])
    {
        char digits[12];
        int count = 0;

        // Digits come out last first, so 123 is stored as "321" and turned round below. The test
        // on count makes 0 yield one digit. An id has at most ten digits, so the path needs 22 of
        // its 32 bytes.
        for (auto value = (unsigned) processId; count == 0 || value != 0; value /= 10)
            digits[count++] = (char) ('0' + value % 10);

        char* p = path;
        std::memcpy (p, "/proc/", 6);
        p += 6;

        while (count > 0)
            *p++ = digits[--count];

        // Six bytes, so the terminating zero is copied along.
        std::memcpy (p, "/maps", 6);
    }

    // The stack pointers must be in scan.stacks (stackCount of them) before this runs.
    void scanMaps (pid_t processId)
    {
        // Clears the results of an earlier scan but keeps the stack pointers, which are this
        // scan's input.
        scan.moduleCount = 0;
        scan.namesUsed = 0;

        for (int i = 0; i < scan.stackCount; ++i)
            scan.stacks[i].stackStart = scan.stacks[i].stackEnd = scan.stacks[i].nextStart = scan.stacks[i].nextEnd = 0;

        char path[32];
        mapsPath (processId, path);
        const int fd = open (path, O_RDONLY | O_CLOEXEC);

        // Without the maps there are no modules and no stacks, but the dump can still be written
        // with the registers.
        if (fd < 0)
            return;

        std::size_t filled = 0;

        for (;;)
        {
            // Reads in behind the unfinished line that the previous round moved to the front of
            // the buffer.
            const ssize_t got = read (fd, mapsBuffer + filled, sizeof (mapsBuffer) - filled);

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                break;

            filled += (std::size_t) got;
            std::size_t lineStart = 0;

            for (std::size_t i = 0; i < filled; ++i)
            {
                if (mapsBuffer[i] == '\n')
                {
                    handleMapsLine (mapsBuffer + lineStart, i - lineStart);
                    lineStart = i + 1;
                }
            }

            // A line cut by the end of the read is kept for the next round. The ranges overlap,
            // hence memmove.
            std::memmove (mapsBuffer, mapsBuffer + lineStart, filled - lineStart);
            filled -= lineStart;

            if (filled == sizeof (mapsBuffer)) // no line is this long; skip it rather than stall
                filled = 0;
        }

        if (filled > 0)
            handleMapsLine (mapsBuffer, filled);

        close (fd);
        // No further file comes to settle the last one, so it is checked here.
        dropLastModuleUnlessExecutable();
    }

    //==============================================================================
    void fillContext (Context& c, const ucontext_t& uc)
    {
        // Fields that get no value below stay zero, among them the debug and vector registers.
        std::memset (&c, 0, sizeof (c));
        const greg_t* g = uc.uc_mcontext.gregs;

        c.contextFlags = contextControl | contextInteger | contextSegments;
        c.rax = (u64) g[REG_RAX];
        c.rcx = (u64) g[REG_RCX];
        c.rdx = (u64) g[REG_RDX];
        c.rbx = (u64) g[REG_RBX];
        c.rsp = (u64) g[REG_RSP];
        c.rbp = (u64) g[REG_RBP];
        c.rsi = (u64) g[REG_RSI];
        c.rdi = (u64) g[REG_RDI];
        c.r8 = (u64) g[REG_R8];
        c.r9 = (u64) g[REG_R9];
        c.r10 = (u64) g[REG_R10];
        c.r11 = (u64) g[REG_R11];
        c.r12 = (u64) g[REG_R12];
        c.r13 = (u64) g[REG_R13];
        c.r14 = (u64) g[REG_R14];
        c.r15 = (u64) g[REG_R15];
        c.rip = (u64) g[REG_RIP];
        c.eFlags = (u32) g[REG_EFL];

        // The signal frame packs CS, GS and FS into one word, 16 bits each from the bottom up. DS,
        // ES and SS aren't taken from it and stay zero.
        const auto segments = (u64) g[REG_CSGSFS];
        c.segCs = (u16) segments;
        c.segGs = (u16) (segments >> 16);
        c.segFs = (u16) (segments >> 32);

        // The frame may come without floating-point state. The flag is set only when the area has
        // been filled, so a reader doesn't take zeros for register values.
        if (const auto* fp = uc.uc_mcontext.fpregs)
        {
            static_assert (sizeof (*fp) == sizeof (c.floatSave));
            std::memcpy (c.floatSave, fp, sizeof (c.floatSave));
            c.mxCsr = fp->mxcsr;
            c.contextFlags |= contextFloatingPoint;
        }
    }

    // The same for a thread stopped from outside, whose register set has all six segment registers
    // in fields of their own.
    void fillContext (Context& c, const StoppedThread& thread)
    {
        std::memset (&c, 0, sizeof (c));
        const auto& r = thread.registers;

        c.contextFlags = contextControl | contextInteger | contextSegments;
        c.rax = r.rax;
        c.rcx = r.rcx;
        c.rdx = r.rdx;
        c.rbx = r.rbx;
        c.rsp = r.rsp;
        c.rbp = r.rbp;
        c.rsi = r.rsi;
        c.rdi = r.rdi;
        c.r8 = r.r8;
        c.r9 = r.r9;
        c.r10 = r.r10;
        c.r11 = r.r11;
        c.r12 = r.r12;
        c.r13 = r.r13;
        c.r14 = r.r14;
        c.r15 = r.r15;
        c.rip = r.rip;
        c.eFlags = (u32) r.eflags;
        c.segCs = (u16) r.cs;
        c.segDs = (u16) r.ds;
        c.segEs = (u16) r.es;
        c.segFs = (u16) r.fs;
        c.segGs = (u16) r.gs;
        c.segSs = (u16) r.ss;

        if (thread.hasFloatingPoint)
        {
            static_assert (sizeof (thread.floatingPoint) == sizeof (c.floatSave));
            std::memcpy (c.floatSave, &thread.floatingPoint, sizeof (c.floatSave));
            c.mxCsr = thread.floatingPoint.mxcsr;
            c.contextFlags |= contextFloatingPoint;
        }
    }

    // si_addr means something only for faults the kernel raised; for a signal sent by
    // kill or raise the same bytes hold the sender's ids.
    u64 faultAddress (const CrashedThread& thread)
    {
        if (thread.info == nullptr || thread.info->si_code <= 0 || thread.signal == SIGABRT)
            return 0;

        return (u64) (std::uintptr_t) thread.info->si_addr;
    }

    DirectoryEntry writeSystemInfo (DumpFile& file, const MinidumpSystemFacts& facts)
    {
        SystemInfo info {};
        info.architecture = architectureAmd64;
        info.level = facts.processorLevel;
        info.revision = facts.processorRevision;
        info.processorCount = facts.processorCount;
        info.majorVersion = facts.majorVersion;
        info.minorVersion = facts.minorVersion;
        info.buildNumber = facts.buildNumber;
        info.platformId = platformLinux;
        std::memcpy (info.cpuVendor, facts.cpuVendor, sizeof (info.cpuVendor));
        info.cpuVersion = facts.cpuVersion;
        info.cpuFeatures = facts.cpuFeatures;
        info.cpuExtendedFeatures = facts.cpuExtendedFeatures;

        // The structure holds the string's offset, so its place is reserved first, then the string
        // is written, then the structure itself.
        const u32 rva = file.reserve (sizeof (info));
        info.descriptionRva = writeString (file, facts.osDescription, strnlen (facts.osDescription, sizeof (facts.osDescription)));
        file.write (rva, &info, sizeof (info));
        return { systemInfoStream, sizeof (info), rva };
    }

    MemoryRange writeStack (DumpFile& file, pid_t processId, const StackProbe& stack)
    {
        const auto stackPointer = stack.stackPointer;
        std::uintptr_t low = 0, high = 0;

        if (stack.stackEnd != 0)
        {
            // Starts 128 bytes below the stack pointer, but not below the mapping: a pointer 40
            // bytes above its start goes back only 40.
            low = stackPointer - std::min (redZoneBytes, stackPointer - stack.stackStart);
            high = stack.stackEnd;
        }
        else if (stack.nextEnd != 0)
        {
            // The stack pointer has run off the stack, so the copy begins at the bottom of the
            // mapping above, where the innermost frames lie.
            low = stack.nextStart;
            high = stack.nextEnd;
        }

        // Stacks grow downwards, so cutting at the upper end keeps the newest frames and loses the
        // oldest.
        high = std::min (high, low + maxStackBytes);

        MemoryRange range {};
        range.start = low;

        // With no stack found the range keeps size 0, which is how writeMemoryList knows to leave
        // it out.
        if (stackPointer != 0 && high > low)
        {
            const auto size = (u32) (high - low);
            const u32 rva = file.reserve (size);
            file.copyProcessMemory (rva, processId, low, size);
            range.memory = { size, rva };
        }

        return range;
    }

    //==============================================================================
    // The threads being written; the crashed one comes first.
    struct ThreadTable
    {
        // Index i means the same thread in every array here and in scan.stacks. Only entry 0 can
        // be without a context.
        u32 ids[maxDumpedThreads];
        Context contexts[maxDumpedThreads];
        bool hasContext[maxDumpedThreads];
        Location contextLocations[maxDumpedThreads];
        MemoryRange stacks[maxDumpedThreads];
        int count;
    };

    ThreadTable threads;

    // The thread's context must already be in contexts[threads.count], since the stack pointer is
    // read from there. There is no check for a full table: the caller has to stay below
    // maxDumpedThreads.
    void addThread (u32 threadId, bool hasContext)
    {
        const int i = threads.count++;
        threads.ids[i] = threadId;
        threads.hasContext[i] = hasContext;
        scan.stacks[i].stackPointer = hasContext ? (std::uintptr_t) threads.contexts[i].rsp : 0;
        scan.stackCount = threads.count;
    }

    DirectoryEntry writeThreadList (DumpFile& file)
    {
        const auto count = (u32) threads.count;
        // Entries follow the 4-byte count without padding. Three threads take 4 + 3 * 48 = 148
        // bytes, and the third entry starts at offset 100.
        const u32 size = (u32) (sizeof (count) + count * sizeof (ThreadEntry));
        const u32 rva = file.reserve (size);
        file.write (rva, &count, sizeof (count));

        for (u32 i = 0; i < count; ++i)
        {
            ThreadEntry thread {};
            thread.threadId = threads.ids[i];
            thread.stack = threads.stacks[i];
            thread.context = threads.contextLocations[i];
            file.write (rva + (u32) (sizeof (count) + i * sizeof (ThreadEntry)), &thread, sizeof (thread));
        }

        return { threadListStream, size, rva };
    }

    DirectoryEntry writeException (DumpFile& file, const CrashedThread& thread, const Location& context)
    {
        ExceptionRecord record {};
        record.threadId = (u32) thread.threadId;
        // The signal number takes the place of the exception code, and si_code that of the flags.
        record.code = (u32) thread.signal;
        record.flags = thread.info != nullptr ? (u32) thread.info->si_code : 0;
        record.address = faultAddress (thread);
        // Points at the context already written for the crashed thread, so the registers are in
        // the file once.
        record.context = context;

        const u32 rva = file.reserve (sizeof (record));
        file.write (rva, &record, sizeof (record));
        return { exceptionStream, sizeof (record), rva };
    }

    // Debuggers find memory through this list, so the stacks are listed here as well.
    DirectoryEntry writeMemoryList (DumpFile& file)
    {
        // Counted beforehand because the size is needed to reserve the list. The second loop must
        // use the same test, or entries would run over the reserved space.
        u32 count = 0;

        for (int i = 0; i < threads.count; ++i)
            if (threads.stacks[i].memory.size > 0)
                ++count;

        const u32 size = (u32) (sizeof (count) + count * sizeof (MemoryRange));
        const u32 rva = file.reserve (size);
        file.write (rva, &count, sizeof (count));
        u32 written = 0;

        for (int i = 0; i < threads.count; ++i)
            if (threads.stacks[i].memory.size > 0)
                file.write (rva + (u32) (sizeof (count) + written++ * sizeof (MemoryRange)), &threads.stacks[i], sizeof (MemoryRange));

        return { memoryListStream, size, rva };
    }

    DirectoryEntry writeMiscInfo (DumpFile& file, pid_t processId)
    {
        // The flag declares only the process id as valid; the times are left at zero.
        const MiscInfo info { sizeof (MiscInfo), miscInfoHasProcessId, (u32) processId, 0, 0, 0 };
        const u32 rva = file.reserve (sizeof (info));
        file.write (rva, &info, sizeof (info));
        return { miscInfoStream, sizeof (info), rva };
    }

    DirectoryEntry writeModuleList (DumpFile& file)
    {
        const auto count = (u32) scan.moduleCount;
        const u32 size = (u32) (sizeof (count) + count * sizeof (ModuleEntry));
        const u32 rva = file.reserve (size);
        file.write (rva, &count, sizeof (count));

        for (u32 i = 0; i < count; ++i)
        {
            const auto& span = scan.modules[i];
            ModuleEntry module {};
            module.base = span.start;
            // The field has 32 bits, so a larger span is capped rather than wrapped to a small
            // size.
            module.size = (u32) std::min<std::uintptr_t> (span.end - span.start, 0xffffffffu);
            // Each name goes behind the reserved table, and its offset is then stored in the
            // entry.
            module.nameRva = writeString (file, scan.names + span.nameOffset, span.nameLength);
            file.write (rva + (u32) (sizeof (count) + i * sizeof (ModuleEntry)), &module, sizeof (module));
        }

        return { moduleListStream, size, rva };
    }

    u32 secondsSinceEpoch()
    {
        timespec now {};
        clock_gettime (CLOCK_REALTIME, &now);
        return (u32) now.tv_sec;
    }
} // namespace

//==============================================================================
MinidumpSystemFacts gatherSystemFacts()
{
    // Uses the C library's formatting and scanning, which the crash path does without, so this
    // belongs in normal running, with the result kept for writeMinidump.
    MinidumpSystemFacts facts;
    // The field is one byte: a failed query (-1) becomes 1, and 300 processors become 255.
    facts.processorCount = (u8) std::clamp<long> (sysconf (_SC_NPROCESSORS_ONLN), 1, 255);

    utsname names {};

    if (uname (&names) == 0)
    {
        std::snprintf (facts.osDescription, sizeof (facts.osDescription), "%s %s %s %s", names.sysname, names.release, names.version, names.machine);
        // A release such as "6.8.0-45-generic" gives 6, 8 and 0; scanning stops at the first part
        // that doesn't fit.
        std::sscanf (names.release, "%u.%u.%u", &facts.majorVersion, &facts.minorVersion, &facts.buildNumber);
    }

    unsigned a = 0, b = 0, c = 0, d = 0;

    if (__get_cpuid (0, &a, &b, &c, &d))
    {
        // The twelve bytes of the vendor text come in the order EBX, EDX, ECX.
        facts.cpuVendor[0] = b;
        facts.cpuVendor[1] = d;
        facts.cpuVendor[2] = c;
    }

    if (__get_cpuid (1, &a, &b, &c, &d))
    {
        facts.cpuVersion = a;
        facts.cpuFeatures = d;

        // For a signature of 0x000906ea the family is 6 and the model 0xe; the extended model 9
        // makes it 0x9e, and with the stepping 0xa the revision becomes 0x9e0a.
        u32 family = (a >> 8) & 0xf, model = (a >> 4) & 0xf;

        if (family == 0x6 || family == 0xf)
            model += ((a >> 16) & 0xf) << 4;

        // Must follow the model step, which tests the base family. For 0x00a20f10 the family
        // becomes 0xf + 0xa = 0x19.
        if (family == 0xf)
            family += (a >> 20) & 0xff;

        facts.processorLevel = (u16) family;
        facts.processorRevision = (u16) ((model << 8) | (a & 0xf));
    }

    if (__get_cpuid (0x80000001, &a, &b, &c, &d))
        facts.cpuExtendedFeatures = d;

    return facts;
}

bool writeMinidump (int fd, const CrashedThread& thread, const MinidumpSystemFacts& facts)
{
    return writeMinidump (fd, 0, thread, nullptr, 0, facts);
}

// processId 0 means this process, written from inside.
bool writeMinidump (int fd, pid_t processId, const CrashedThread& crashed, const StoppedThread* others, int otherCount, const MinidumpSystemFacts& facts)
{
    // The tables still hold the previous dump's threads, so both counts start again from zero.
    threads.count = 0;
    scan.stackCount = 0;

    if (crashed.context != nullptr)
        fillContext (threads.contexts[0], *crashed.context);

    // The crashed thread takes entry 0 even without a context; it is then listed with neither
    // registers nor stack.
    addThread ((u32) crashed.threadId, crashed.context != nullptr);

    // Threads beyond the table's size are left out. The crashed one already has its place.
    for (int i = 0; i < otherCount && threads.count < maxDumpedThreads; ++i)
    {
        fillContext (threads.contexts[threads.count], others[i]);
        addThread ((u32) others[i].threadId, true);
    }

    // The maps and the process id field need the real id, while writeStack gets the original 0,
    // which tells it to copy memory directly.
    const pid_t dumpedProcess = processId != 0 ? processId : getpid();
    // Needs all threads added, and has to run before the stacks and the module list are written
    // from its results.
    scanMaps (dumpedProcess);

    DumpFile file (fd);
    constexpr u32 streamCount = 6;
    // The first reservation, so the header lands at offset 0. The directory follows at 32 and,
    // with 6 * 12 = 72 bytes, ends at 104, where the first stream begins.
    const u32 headerRva = file.reserve (sizeof (Header));
    const u32 directoryRva = file.reserve (streamCount * sizeof (DirectoryEntry));
    DirectoryEntry directory[streamCount] {};

    directory[0] = writeSystemInfo (file, facts);

    // The thread, exception and memory lists refer to these blocks, so contexts and stacks are
    // written before them.
    for (int i = 0; i < threads.count; ++i)
    {
        threads.contextLocations[i] = {};

        if (threads.hasContext[i])
        {
            threads.contextLocations[i] = { sizeof (Context), file.reserve (sizeof (Context)) };
            file.write (threads.contextLocations[i].rva, &threads.contexts[i], sizeof (Context));
        }

        threads.stacks[i] = writeStack (file, processId, scan.stacks[i]);
    }

    directory[1] = writeThreadList (file);
    directory[2] = writeException (file, crashed, threads.contextLocations[0]);
    directory[3] = writeModuleList (file);
    directory[4] = writeMemoryList (file);
    directory[5] = writeMiscInfo (file, dumpedProcess);

    // The signature is written near the end, so a new file whose writing breaks off earlier isn't
    // taken for a complete dump.
    const Header header { dumpSignature, dumpVersion, streamCount, directoryRva, 0, secondsSinceEpoch(), 0 };
    file.write (headerRva, &header, sizeof (header));
    file.write (directoryRva, directory, sizeof (directory));
    return file.finish();
}

} // namespace corvane::platform
