#include "platform/CrashHandler.h"
#include "ForkedChild.h"
#include "platform/PlatformFolders.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace corvane;

namespace
{
// Looked for in the dumped stack bytes next to its complement, a pair that is very unlikely to
// turn up by chance.
constexpr std::uint64_t stackMarker = 0x5ca1ab1e0ddba11ull;

// Reads a dump with every offset checked against the file's size; offsets are the
// file format's own, independent of the writer's structures.
class DumpReader
{
public:
    // One entry of the stream directory; rva counts bytes from the start of the file.
    struct Stream
    {
        std::uint32_t type = 0, size = 0, rva = 0;
    };

    // If the file cannot be loaded the data stays empty, so reads give zero and the expectations
    // fail instead of the test reading stray memory.
    explicit DumpReader (const juce::File& file) { file.loadFileAsData (data); }

    // A range that ends exactly at the file's end still counts as inside. The 64-bit parameters
    // keep the sum of a 32-bit offset and a 32-bit length from wrapping round.
    bool contains (std::uint64_t offset, std::uint64_t length) const { return offset + length <= data.getSize(); }

    // Copies the bytes out because fields in the file need not be aligned for T. Outside the file
    // the result is a zero value, so a test that must tell a missing field from a zero one has to
    // call contains first.
    template <typename T>
    T read (std::uint64_t offset) const
    {
        T value {};

        if (contains (offset, sizeof (T)))
            std::memcpy (&value, static_cast<const char*> (data.getData()) + offset, sizeof (T));

        return value;
    }

    // The file's header holds the number of streams at byte 8 and the offset of their directory at
    // byte 12.
    std::vector<Stream> streams() const
    {
        std::vector<Stream> result;
        const auto count = read<std::uint32_t> (8);
        const auto directory = read<std::uint32_t> (12);

        // Entries are 12 bytes long. Checking each one against the file's size ends the loop early
        // when a damaged count promises more entries than there are.
        for (std::uint32_t i = 0; i < count && contains (directory + 12ull * i, 12); ++i)
        {
            const auto entry = directory + 12ull * i;
            result.push_back ({ read<std::uint32_t> (entry), read<std::uint32_t> (entry + 4), read<std::uint32_t> (entry + 8) });
        }

        return result;
    }

    // Gives the first stream of the type, so a duplicate would go unnoticed here. An empty result
    // must be ruled out before it is dereferenced, which the tests do with ASSERT_TRUE.
    std::optional<Stream> find (std::uint32_t type) const
    {
        for (const auto& stream : streams())
            if (stream.type == type)
                return stream;

        return std::nullopt;
    }

    // Strings are stored as a 32-bit length in bytes, not in characters, followed by UTF-16 units:
    // "Linux " has the length 12.
    juce::String stringAt (std::uint32_t rva) const
    {
        const auto bytes = read<std::uint32_t> (rva);

        if (! contains (rva + 4ull, bytes))
            return "<outside the file>";

        // The extra zero unit ends the string whatever the file holds after it: a length of 12
        // bytes gives 7 units, 6 for the text and 1 for the end.
        std::vector<char16_t> units (bytes / 2 + 1, 0);
        std::memcpy (units.data(), static_cast<const char*> (data.getData()) + rva + 4, bytes);
        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (units.data())));
    }

    // The pattern has to lie wholly inside the range, but may start at any byte of it.
    bool rangeHolds (std::uint64_t offset, std::uint64_t length, const void* pattern, std::size_t patternSize) const
    {
        if (! contains (offset, length) || length < patternSize)
            return false;

        const auto* begin = static_cast<const char*> (data.getData()) + offset;
        const auto* end = begin + length;
        const auto* wanted = static_cast<const char*> (pattern);
        return std::search (begin, end, wanted, wanted + patternSize) != end;
    }

    juce::String firstBytes (int count) const { return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), std::min (count, (int) data.getSize())); }

private:
    juce::MemoryBlock data;
};

// These values are compared with the raw type field of the directory entries, so they must stay as
// the minidump format numbers them.
enum StreamType : std::uint32_t
{
    threadListStream = 3,
    moduleListStream = 4,
    memoryListStream = 5,
    exceptionStream = 6,
    systemInfoStream = 7,
    miscInfoStream = 15
};

//==============================================================================
void expectKilledBy (test::ForkedChild& child, int signal)
{
    // An ASSERT in a helper leaves the helper and not the test that called it, so the caller goes
    // on to its own checks after a failure here.
    ASSERT_TRUE (child.waitForEnd()) << "the crashed process did not end";
    // The exit code in the message tells the causes apart: the children use 3 when installing the
    // handler did not go as the test expects, and 4 when a pipe could not be made.
    ASSERT_TRUE (WIFSIGNALED (child.status())) << "exited normally with " << WEXITSTATUS (child.status());
    // The process has to die of the signal it crashed with, as its parent would see without a
    // handler; a clean exit or another signal fails here.
    EXPECT_EQ (WTERMSIG (child.status()), signal);
}

mode_t permissionsOf (const juce::File& file)
{
    // Zeroed, so that a failed stat gives permissions of 0, which no test expects.
    struct stat info
    {
    };
    stat (file.getFullPathName().toRawUTF8(), &info);
    // The mask drops the file type: a regular file's mode 0100600 becomes 0600.
    return info.st_mode & 07777;
}

juce::Array<juce::File> dumpsIn (const juce::File& folder)
{
    // Looks in the folder itself and not below it. Files with another ending are left out, so
    // tests that care about leftovers also look at everything in the folder.
    return folder.findChildFiles (juce::File::findFiles, false, "*.dmp");
}

// ^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\.dmp$
bool isDumpName (const juce::String& name)
{
    // 36 characters of identifier and 4 of ".dmp" make 40, which also keeps the index below within
    // the name.
    if (name.length() != 40 || ! name.endsWith (".dmp"))
        return false;

    for (int i = 0; i < 36; ++i)
    {
        const auto c = name[i];
        // Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 8 + 5 = 13, 18 and 23.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;

        // True for a wrong character: something else where a dash belongs, or anything but a
        // lower-case hex digit elsewhere.
        if (dash ? c != '-' : ! ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }

    return true;
}

// Puts touch in place of the message program: the marker file then proves that the program ran and
// received its argument, and touch ends at once, so nobody has to close a window.
platform::CrashHandlerOptions touchingOptions (const juce::File& dumpFolder, const juce::File& marker)
{
    platform::CrashHandlerOptions options;
    options.dumpFolder = dumpFolder;
    options.messageProgram = "/usr/bin/touch";
    options.messageArguments = { marker.getFullPathName() };
    return options;
}

// The message is shown only where a display is named.
void nameADisplay() { setenv ("DISPLAY", ":0", 1); }

juce::String currentExecutable()
{
    // readlink adds no terminating zero, so the text is built from the returned length; on failure
    // the result is an empty string.
    char path[4096];
    const auto length = readlink ("/proc/self/exe", path, sizeof (path));
    return length > 0 ? juce::String::fromUTF8 (path, (int) length) : juce::String();
}

//==============================================================================
void writeToTarget (void* target) { *static_cast<volatile int*> (target) = 1; }
// The volatile access keeps the compiler from dropping a read whose value is unused.
void readFromTarget (void* target) { (void) *static_cast<volatile int*> (target); }
// On x86 the compiler emits an undefined instruction for this, which the kernel reports as SIGILL.
void executeIllegalInstruction (void*) { __builtin_trap(); }
// Written in assembly because an integer division by zero is undefined in C++ and might be
// optimised away. The instruction itself raises the processor's divide error, which arrives as
// SIGFPE.
void divideByZero (void*) { asm volatile("xorl %%ecx, %%ecx\n\tidivl %%ecx" ::
                                             : "eax", "ecx", "edx", "cc"); }
void callAbort (void*) { std::abort(); }
void killOwnProcess (void*) { kill (getpid(), SIGSEGV); }

// Kept out of line so that it has a stack frame of its own and an address inside this executable,
// which the module check relies on.
[[gnu::noinline]] void crashWithMarkerOnStack (void (*crash) (void*), void* target)
{
    // Volatile, so that the values are really stored on the stack, in this order; the test looks
    // for the same four words.
    volatile std::uint64_t marker[4] = { stackMarker, ~stackMarker, stackMarker, ~stackMarker };
    crash (target);
    // A use after the call keeps the frame alive during the crash; without it the call could
    // become a jump that gives the frame up first.
    static_cast<void> (marker[0]);
}

// The memory handed to the crash function. An access to a page without rights gives SIGSEGV, one
// to a mapped page wholly beyond the end of its file gives SIGBUS.
enum class Target
{
    none,
    noAccessPage,
    pastEndOfFile
};

// What the dump's exception address must hold. Two cases end in SIGSEGV, but the invalid write has
// the touched address there and the one sent with kill has 0.
enum class FaultAddress
{
    target, // the memory the code touched
    instruction, // the faulting instruction itself
    none // sent by kill/raise: no address
};

struct CrashCase
{
    // Also used as the last part of the test's name, where GoogleTest accepts just letters, digits
    // and underscores.
    const char* name;
    int signal;
    void (*crash) (void*);
    Target target;
    FaultAddress address;
};

// Found by GoogleTest through the namespace of CrashCase, so it must stay in the same one;
// otherwise a failing case would be printed as raw bytes.
void PrintTo (const CrashCase& crashCase, std::ostream* out) { *out << crashCase.name; }

const CrashCase crashCases[] = {
    { "InvalidWrite", SIGSEGV, writeToTarget, Target::noAccessPage, FaultAddress::target },
    { "ReadPastEndOfMappedFile", SIGBUS, readFromTarget, Target::pastEndOfFile, FaultAddress::target },
    { "IllegalInstruction", SIGILL, executeIllegalInstruction, Target::none, FaultAddress::instruction },
    { "DivideByZero", SIGFPE, divideByZero, Target::none, FaultAddress::instruction },
    { "Abort", SIGABRT, callAbort, Target::none, FaultAddress::none },
    { "KillSegv", SIGSEGV, killOwnProcess, Target::none, FaultAddress::none },
};

// Makes both mappings in the parent before the test forks. The child inherits them at the same
// addresses, which lets the parent compare its own pointer with the address in the dump.
class CrashHandlerCrash : public testing::TestWithParam<CrashCase>
{
protected:
    void SetUp() override
    {
        page = (std::size_t) sysconf (_SC_PAGESIZE);
        noAccessPage = mmap (nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE (noAccessPage, MAP_FAILED);

        // The file stays empty, so even the first byte of a page mapped from it lies past its end.
        const int fd = open (temp.file ("empty").getFullPathName().toRawUTF8(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE (fd, 0);
        pastEndOfFile = mmap (nullptr, page, PROT_READ, MAP_SHARED, fd, 0);
        // A mapping keeps the file open on its own, so the descriptor can go before the result is
        // checked.
        close (fd);
        ASSERT_NE (pastEndOfFile, MAP_FAILED);
    }

    void TearDown() override
    {
        munmap (noAccessPage, page);
        munmap (pastEndOfFile, page);
    }

    // Cases without a target get a null pointer, which their crash functions ignore.
    void* targetFor (Target target) const
    {
        return target == Target::noAccessPage ? noAccessPage : target == Target::pastEndOfFile ? pastEndOfFile
                                                                                               : nullptr;
    }

    test::TempFolder temp;
    std::size_t page = 0;
    void* noAccessPage = nullptr;
    void* pastEndOfFile = nullptr;
};

// Runs once for each entry of crashCases: the child crashes, then the parent goes through the
// folder, the dump's header and its streams, and the links between them.
TEST_P (CrashHandlerCrash, WritesOneDumpShowsTheMessageAndEnds)
{
    const auto& crashCase = GetParam();
    // Neither level exists yet, so the handler has to create both; the inner one must come out as
    // 0700.
    const auto folder = temp.get().getChildFile ("ZendriWorksCommon").getChildFile ("CrashDumps");
    const auto marker = temp.file ("message-shown");
    const auto options = touchingOptions (folder, marker);
    void* target = targetFor (crashCase.target);

    test::ForkedChild child ([&]
                             {
                                       // Set in the child, so the test process keeps its own
                                       // environment.
                                       nameADisplay();

                                       if (! platform::installCrashHandler (options))
                                           _exit (3);

                                       crashWithMarkerOnStack (crashCase.crash, target); });

    expectKilledBy (child, crashCase.signal);
    EXPECT_TRUE (marker.existsAsFile()) << "the message program did not run";
    EXPECT_EQ (permissionsOf (folder), 0700u);

    const auto dumps = dumpsIn (folder);
    ASSERT_EQ (dumps.size(), 1);
    // Counts everything in the folder, so a temporary file left beside the dump would fail here.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_TRUE (isDumpName (dumps[0].getFileName())) << dumps[0].getFileName();
    EXPECT_EQ (permissionsOf (dumps[0]), 0600u);

    const DumpReader dump (dumps[0]);
    EXPECT_EQ (dump.firstBytes (4), "MDMP");
    // Just the low half of this word is the format's version; the high half is left to the writer.
    EXPECT_EQ (dump.read<std::uint32_t> (4) & 0xffff, 0xa793u);

    const auto streams = dump.streams();
    // With the six different streams required below, a count of six also rules out duplicates and
    // extra ones.
    EXPECT_EQ (streams.size(), 6u);

    for (const auto& stream : streams)
        EXPECT_TRUE (stream.size > 0 && dump.contains (stream.rva, stream.size)) << "stream " << stream.type;

    const auto system = dump.find (systemInfoStream);
    const auto exception = dump.find (exceptionStream);
    const auto threads = dump.find (threadListStream);
    const auto modules = dump.find (moduleListStream);
    const auto memory = dump.find (memoryListStream);
    const auto misc = dump.find (miscInfoStream);
    // The checks that follow dereference all six, so the test has to stop here if one is missing.
    ASSERT_TRUE (system && exception && threads && modules && memory && misc);

    EXPECT_EQ (dump.read<std::uint32_t> (misc->rva + 8), (std::uint32_t) child.pid()) << "process id";

    // System: x86-64, the processors, the system's name.
    EXPECT_EQ (dump.read<std::uint16_t> (system->rva), 9);
    EXPECT_GE (dump.read<std::uint8_t> (system->rva + 6), 1);
    EXPECT_EQ (dump.read<std::uint32_t> (system->rva + 20), 0x8201u);
    // The field at 24 holds the offset of a string, not the string itself.
    EXPECT_TRUE (dump.stringAt (dump.read<std::uint32_t> (system->rva + 24)).startsWith ("Linux "));

    // Exception: the signal, the crashed thread, where it went wrong.
    EXPECT_EQ (exception->size, 168u);
    // The child crashes on its first thread, whose id on Linux equals the process id.
    EXPECT_EQ (dump.read<std::uint32_t> (exception->rva), (std::uint32_t) child.pid());
    EXPECT_EQ (dump.read<std::uint32_t> (exception->rva + 8), (std::uint32_t) crashCase.signal);
    // The exception record starts at byte 8 and is 152 bytes long, with the address 16 bytes into
    // it: 8 + 16 = 24. After it, at 8 + 152 = 160, come the size and offset of the registers,
    // which makes 168 bytes in all.
    const auto faultAddress = dump.read<std::uint64_t> (exception->rva + 24);
    const auto contextSize = dump.read<std::uint32_t> (exception->rva + 160);
    const auto contextRva = dump.read<std::uint32_t> (exception->rva + 164);
    ASSERT_EQ (contextSize, 1232u);
    ASSERT_TRUE (dump.contains (contextRva, contextSize));

    // The thread: its registers and the stack around them.
    const auto thread = threads->rva + 4;
    // The list is a 32-bit count followed by entries of 48 bytes, hence the first entry at rva +
    // 4.
    EXPECT_EQ (dump.read<std::uint32_t> (threads->rva), 1u);
    EXPECT_EQ (dump.read<std::uint32_t> (thread), (std::uint32_t) child.pid());
    // The thread and the exception point to the same copy of the registers, so they cannot
    // disagree.
    EXPECT_EQ (dump.read<std::uint32_t> (thread + 44), contextRva);

    const auto contextFlags = dump.read<std::uint32_t> (contextRva + 0x30);
    const auto rsp = dump.read<std::uint64_t> (contextRva + 0x98);
    const auto rip = dump.read<std::uint64_t> (contextRva + 0xf8);
    // 0x00100000 marks an x86-64 context, and 1, 2 and 8 stand for the control, integer and
    // floating-point parts. The mask lets the writer set further flags.
    EXPECT_EQ (contextFlags & 0x0010000b, 0x0010000bu) << "control, integer and floating-point registers";

    const auto stackStart = dump.read<std::uint64_t> (thread + 24);
    const auto stackSize = dump.read<std::uint32_t> (thread + 32);
    const auto stackRva = dump.read<std::uint32_t> (thread + 36);
    // The stack pointer must lie inside the saved range, since a debugger starts walking the
    // frames from there.
    EXPECT_TRUE (stackStart <= rsp && rsp < stackStart + stackSize);
    // The memory list repeats the thread's stack by start, size and offset, so both descriptions
    // must lead to the same bytes in the file.
    EXPECT_EQ (dump.read<std::uint32_t> (memory->rva), 1u) << "the stack is the one memory range";
    EXPECT_EQ (dump.read<std::uint64_t> (memory->rva + 4), stackStart);
    EXPECT_EQ (dump.read<std::uint32_t> (memory->rva + 12), stackSize);
    EXPECT_EQ (dump.read<std::uint32_t> (memory->rva + 16), stackRva);

    const std::uint64_t pattern[] = { stackMarker, ~stackMarker, stackMarker, ~stackMarker };
    EXPECT_TRUE (dump.rangeHolds (stackRva, stackSize, pattern, sizeof (pattern))) << "the caller's frame is not in the stack memory";

    switch (crashCase.address)
    {
        case FaultAddress::target:
            EXPECT_EQ (faultAddress, (std::uint64_t) (std::uintptr_t) target);
            break;
        case FaultAddress::instruction:
            // For these two signals the saved instruction pointer still stands at the faulting
            // instruction, not after it.
            EXPECT_EQ (faultAddress, rip);
            break;
        case FaultAddress::none:
            EXPECT_EQ (faultAddress, 0u);
            break;
    }

    // Modules: this executable, covering its own code.
    const auto moduleCount = dump.read<std::uint32_t> (modules->rva);
    // A 32-bit count and 108 bytes per module: two modules would take 4 + 216 = 220 bytes.
    EXPECT_EQ (modules->size, 4 + 108 * moduleCount);
    // Valid for the child too, because a fork keeps the parent's address layout, even where the
    // executable was loaded at a random base.
    const auto ownCode = (std::uint64_t) reinterpret_cast<std::uintptr_t> (&crashWithMarkerOnStack);
    bool foundSelf = false;

    for (std::uint32_t i = 0; i < moduleCount; ++i)
    {
        const auto module = modules->rva + 4 + 108ull * i;
        const auto base = dump.read<std::uint64_t> (module);
        const auto size = dump.read<std::uint32_t> (module + 8);
        const auto name = dump.stringAt (dump.read<std::uint32_t> (module + 20));
        // Mappings without a file behind them have no path, so a name that does not start with a
        // slash must not be listed.
        EXPECT_TRUE (name.startsWithChar ('/')) << name;

        // The module has to cover the function's address as well as bear the right name; its end
        // is exclusive.
        if (name == currentExecutable())
            foundSelf = base <= ownCode && ownCode < base + size;
    }

    EXPECT_TRUE (foundSelf) << "no module for the executable around its code";
}

INSTANTIATE_TEST_SUITE_P (Signals, CrashHandlerCrash, testing::ValuesIn (crashCases), [] (const auto& param)
                          { return std::string (param.param.name); });

//==============================================================================
TEST (CrashHandler, UsesTheExistingMakerFolderAndMakesItPrivate)
{
    test::TempHome home;
    test::TempFolder temp;
    const auto folder = platform::getCrashDumpFolder();
    ASSERT_TRUE (folder.createDirectory());
    // Opened up after it was made, so that the 0700 found later shows the handler tightening a
    // folder that was already there.
    chmod (folder.getFullPathName().toRawUTF8(), 0755);
    const auto older = folder.getChildFile ("older.dmp");
    ASSERT_TRUE (older.replaceWithText ("kept"));
    const auto marker = temp.file ("message-shown");
    // The empty dump folder leaves the choice to the handler, which is expected to use the one
    // from getCrashDumpFolder.
    const auto options = touchingOptions ({}, marker);

    test::ForkedChild child ([&]
                             {
                                       nameADisplay();

                                       if (! platform::installCrashHandler (options))
                                           _exit (3);

                                       raise (SIGSEGV); });

    expectKilledBy (child, SIGSEGV);
    EXPECT_TRUE (marker.existsAsFile());
    EXPECT_EQ (permissionsOf (folder), 0700u);
    EXPECT_EQ (older.loadFileAsString(), "kept");

    const auto dumps = dumpsIn (folder);
    ASSERT_EQ (dumps.size(), 2);
    // The order of a folder listing is not fixed, so the new dump is whichever one is not the
    // older file.
    const auto& fresh = dumps[0] == older ? dumps[1] : dumps[0];
    EXPECT_TRUE (isDumpName (fresh.getFileName())) << fresh.getFileName();
    EXPECT_EQ (DumpReader (fresh).firstBytes (4), "MDMP");
}

TEST (CrashHandler, WithoutADumpFolderStillShowsTheMessageAndEnds)
{
    test::TempFolder temp;
    // A plain file where the parent folder should be makes creating the dump folder fail, even for
    // a user whom permissions would not stop.
    const auto blocker = temp.file ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto marker = temp.file ("message-shown");
    const auto options = touchingOptions (blocker.getChildFile ("CrashDumps"), marker);

    test::ForkedChild child ([&]
                             {
                                       nameADisplay();

                                       // The condition is the reverse of the other tests':
                                       // installing has to report failure here, and the crash must
                                       // be handled all the same.
                                       if (platform::installCrashHandler (options))
                                           _exit (3);

                                       std::abort(); });

    expectKilledBy (child, SIGABRT);
    EXPECT_TRUE (marker.existsAsFile());
}

namespace
{
// Whether a thread of the process sits in pause(), as a crash handler that waits for
// another thread's does.
bool aThreadPauses (pid_t pid)
{
#ifdef SYS_pause
    // The first field of a thread's "syscall" file is the number of the call it is blocked in; a
    // running thread shows a word there instead and does not match.
    const auto pauseCall = juce::String (SYS_pause);
#else
    // Architectures without a pause call have the C library wait through ppoll instead.
    const auto pauseCall = juce::String (SYS_ppoll);
#endif
    for (const auto& task : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("syscall").loadFileAsString().upToFirstOccurrenceOf (" ", false, false) == pauseCall)
            return true;

    return false;
}
} // namespace

// A second thread that crashes while the first writes its dump must not end the
// process early: the first dump is finished and the process ends with its signal.
TEST (CrashHandler, CrashInAnotherThreadWaitsForTheFirst)
{
    test::TempFolder temp;
    const auto folder = temp.file ("dumps");
    const auto marker = temp.file ("message-shown");
    const std::string markerPath = marker.getFullPathName().toStdString();

    // The message stays until it reads a line from the test. Held open both ways, the
    // pipe lets the message's read wait for that line rather than for a writer.
    const auto closeMessage = temp.file ("close-message");
    ASSERT_EQ (mkfifo (closeMessage.getFullPathName().toRawUTF8(), 0600), 0);
    // Opening a pipe for both reading and writing does not block on Linux, though no other end is
    // open yet. Close-on-exec keeps the descriptor out of the message's shell, which opens the
    // pipe by its path.
    const int toMessage = open (closeMessage.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);
    ASSERT_GE (toMessage, 0);

    platform::CrashHandlerOptions options;
    options.dumpFolder = folder;
    options.messageProgram = "/bin/sh";
    // The shell takes the arguments after the script as $0 and $1, here the marker and the pipe.
    // The marker is touched before the read, so it appears while the message is still open.
    options.messageArguments = { "-c", "touch \"$0\"; read line < \"$1\"", marker.getFullPathName(), closeMessage.getFullPathName() };

    test::ForkedChild child ([&]
                             {
                                       nameADisplay();

                                       if (! platform::installCrashHandler (options))
                                           _exit (3);

                                       std::thread other ([&]
                                                          {
                                                              // The marker shows that the main thread's crash has
                                                              // reached its message, so the trap below is certain
                                                              // to come second, with the first crash still being
                                                              // handled.
                                                              while (access (markerPath.c_str(), F_OK) != 0)
                                                                  usleep (1000);

                                                              __builtin_trap();
                                                          });
                                       std::abort(); });

    // The message is closed once the other thread's crash waits for the first one.
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return ! child.isRunning() || aThreadPauses (child.pid()); }));
    // The wait above also ends if the child has died, so a handler that let the second crash end
    // the process fails below instead of using up the whole waiting time.
    EXPECT_EQ (write (toMessage, "\n", 1), 1);
    // SIGABRT belongs to the first crash; SIGILL here would mean that the second one had ended the
    // process.
    expectKilledBy (child, SIGABRT);
    close (toMessage);
    const auto dumps = dumpsIn (folder);
    ASSERT_EQ (dumps.size(), 1);
    const DumpReader dump (dumps[0]);
    const auto exception = dump.find (exceptionStream);
    ASSERT_TRUE (exception);
    // The one dump must describe the first crash too, not just the way the process ended.
    EXPECT_EQ (dump.read<std::uint32_t> (exception->rva + 8), (std::uint32_t) SIGABRT);
}

//==============================================================================
// Where nobody can close the message (a batch, no display, a message program that
// finds no display), the process must not wait on it: one line on standard error
// names the dump and the process ends with the signal.
TEST (CrashHandler, ReportsOnStandardErrorWhenNoMessageCanBeShown)
{
    struct Case
    {
        const char* name;
        bool showMessage;
        bool display;
        const char* messageScript; // $0 is the marker file
        // Whether the marker is expected. The scripts of the first two cases would touch it and
        // then sleep for ten minutes, so running them by mistake shows up twice.
        bool messageRuns;
        // Whether the line is expected on standard error. In the third case the message runs but
        // exits with 1, so the line has to be written after all.
        bool lineWritten;
    };

    // A message that never goes away stands for one nobody is there to close.
    const Case cases[] = {
        { "batch", false, true, "touch \"$0\"; exec sleep 600", false, true },
        { "no display", true, false, "touch \"$0\"; exec sleep 600", false, true },
        { "display cannot be opened", true, true, "touch \"$0\"; echo no display >&2; exit 1", true, true },
        { "message shown and closed", true, true, "touch \"$0\"", true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::TempFolder temp;
        const auto folder = temp.file ("dumps");
        const auto marker = temp.file ("message-shown");
        const auto errors = temp.file ("stderr.txt");

        platform::CrashHandlerOptions options;
        options.dumpFolder = folder;
        options.messageProgram = "/bin/sh";
        options.messageArguments = { "-c", c.messageScript, marker.getFullPathName() };
        options.showMessage = c.showMessage;
        const std::string errorsPath = errors.getFullPathName().toStdString();

        test::ForkedChild child ([&]
                                 {
                                     const int fd = open (errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                                     // Redirected in the child before anything else happens, so
                                     // the file collects all that the handler writes there.
                                     dup2 (fd, STDERR_FILENO);

                                     // A display inherited from whoever runs the tests has to be
                                     // removed, or the case without one would depend on the
                                     // machine.
                                     if (c.display)
                                         nameADisplay();
                                     else
                                         unsetenv ("DISPLAY");

                                     if (! platform::installCrashHandler (options))
                                         _exit (3);

                                     raise (SIGSEGV); });

        expectKilledBy (child, SIGSEGV);
        EXPECT_EQ (marker.existsAsFile(), c.messageRuns);

        const auto dumps = dumpsIn (folder);
        ASSERT_EQ (dumps.size(), 1);
        // The whole file is compared, so the text "no display" from the third case's script must
        // not get into it. SIGSEGV is number 11 on Linux.
        const auto expected = c.lineWritten ? "Crashed with signal 11; minidump written to " + dumps[0].getFullPathName() + "\n" : juce::String();
        EXPECT_EQ (errors.loadFileAsString(), expected);
    }
}

TEST (CrashHandler, ReportsAMissingDumpOnStandardError)
{
    test::TempFolder temp;
    const auto blocker = temp.file ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto errors = temp.file ("stderr.txt");
    const std::string errorsPath = errors.getFullPathName().toStdString();

    platform::CrashHandlerOptions options;
    options.dumpFolder = blocker.getChildFile ("CrashDumps");
    options.showMessage = false;

    test::ForkedChild child ([&]
                             {
                                       const int fd = open (errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                                       dup2 (fd, STDERR_FILENO);
                                       // The result is not looked at, because installing reports
                                       // failure for such a folder while the handler still does
                                       // its work.
                                       platform::installCrashHandler (options);
                                       std::abort(); });

    expectKilledBy (child, SIGABRT);
    EXPECT_EQ (errors.loadFileAsString(), "Crashed with signal 6; no minidump could be written\n");
}

// A full disk (a file-size limit the dump cannot fit under): no torn dump and no
// temporary is left, and the line does not claim a dump.
TEST (CrashHandler, ADumpThatCannotBeWrittenIsNotClaimed)
{
    test::TempFolder temp;
    const auto folder = temp.file ("dumps");
    const auto errors = temp.file ("stderr.txt");
    const std::string errorsPath = errors.getFullPathName().toStdString();

    platform::CrashHandlerOptions options;
    options.dumpFolder = folder;
    options.showMessage = false;

    test::ForkedChild child ([&]
                             {
                                 const int fd = open (errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                                 dup2 (fd, STDERR_FILENO);
                                 if (! platform::installCrashHandler (options))
                                     _exit (3);

                                 // Without this, the first write beyond the limit would kill the
                                 // process with SIGXFSZ; ignored, the write fails with an error
                                 // the handler can act on, as on a full disk.
                                 signal (SIGXFSZ, SIG_IGN);
                                 rlimit limit {};
                                 getrlimit (RLIMIT_FSIZE, &limit);
                                 // Lowers just the soft limit, read beforehand so that the hard
                                 // one stays as it is. The limit holds for each file, so the short
                                 // line on standard error still fits.
                                 limit.rlim_cur = 4096;
                                 setrlimit (RLIMIT_FSIZE, &limit);
                                 raise (SIGSEGV); });

    expectKilledBy (child, SIGSEGV);
    EXPECT_EQ (errors.loadFileAsString(), "Crashed with signal 11; no minidump could be written\n");
    EXPECT_TRUE (folder.isDirectory());
    // Lists all names, so neither a partial dump nor a temporary under another ending is missed.
    EXPECT_EQ (test::namesIn (folder), juce::StringArray());
}

//==============================================================================
constexpr int busyThreadCount = 3;

// What the crashing child tells the test, in memory shared with it.
struct ThreadCensus
{
    // Raised by each extra thread once it runs; the crash waits until all of them have done so.
    std::atomic<int> started { 0 };
    // One slot per busy thread, filled before the thread raises started, so the ids are complete
    // by the time of the crash.
    pid_t threadIds[busyThreadCount] {};
    int tasksAtCrash = 0;
};

// The index is raised by one because index 0 would otherwise leave stackMarker unchanged; the last
// digit 1 becomes 0, 3 and 2 for the three threads.
std::uint64_t busyMarker (int index) { return stackMarker ^ (std::uint64_t) (index + 1); }

// Runs in our own code until the process ends, with its marker on its stack.
[[gnu::noinline]] void spinWithMarker (ThreadCensus& census, int index)
{
    volatile std::uint64_t marker[2] = { busyMarker (index), ~busyMarker (index) };
    census.threadIds[index] = (pid_t) syscall (SYS_gettid);
    census.started.fetch_add (1);

    // Makes no system call, so the thread's saved instruction pointer lies in this executable and
    // not in a library. The "pause" here is a processor instruction, unlike the call that
    // aThreadPauses looks for.
    for (;;)
        asm volatile("pause" ::
                         : "memory");

    static_cast<void> (marker[0]);
}

int countTasks()
{
    // Linux keeps one folder per thread here.
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

TEST (CrashHandler, DumpHoldsEveryThreadWithItsRegistersAndStack)
{
    test::TempFolder temp;
    const auto folder = temp.file ("dumps");
    // Mapped as shared, so that what the child writes can be read by the parent after the child
    // has ended. The object is constructed before the fork.
    auto* census = new (mmap (nullptr, sizeof (ThreadCensus), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)) ThreadCensus();
    void* noAccess = mmap (nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE (noAccess, MAP_FAILED);

    platform::CrashHandlerOptions options;
    options.dumpFolder = folder;
    options.showMessage = false;

    test::ForkedChild child ([&]
                             {
                                       if (! platform::installCrashHandler (options))
                                           _exit (3);

                                       for (int i = 0; i < busyThreadCount; ++i)
                                           std::thread ([census, i] { spinWithMarker (*census, i); }).detach();

                                       // Most threads of a program wait in a system call.
                                       int never[2];
                                       // Both ends stay open and nothing is written, so a read
                                       // from this pipe blocks until the process ends.
                                       if (pipe (never) != 0)
                                           _exit (4);

                                       std::thread ([census, never]
                                                    {
                                                        census->started.fetch_add (1);
                                                        char byte;
                                                        static_cast<void> (read (never[0], &byte, 1)); })
                                           .detach();

                                       // Three busy threads and the waiting one make 4. Crashing
                                       // earlier could miss a thread that had not stored its id or
                                       // marker yet.
                                       while (census->started.load() < busyThreadCount + 1)
                                           std::this_thread::yield();

                                       // Taken last, when no more threads start or end, so the
                                       // number must match the dump's: 3 busy, 1 waiting and the
                                       // main one are 5.
                                       census->tasksAtCrash = countTasks();
                                       crashWithMarkerOnStack (writeToTarget, noAccess); });

    expectKilledBy (child, SIGSEGV);
    const auto dumps = dumpsIn (folder);
    ASSERT_EQ (dumps.size(), 1);
    const DumpReader dump (dumps[0]);
    const auto threads = dump.find (threadListStream);
    const auto exception = dump.find (exceptionStream);
    const auto modules = dump.find (moduleListStream);
    const auto memory = dump.find (memoryListStream);
    ASSERT_TRUE (threads && exception && modules && memory);

    // Where this executable's code lies, from the dump's own module list.
    std::uint64_t codeStart = 0, codeEnd = 0;

    for (std::uint32_t i = 0; i < dump.read<std::uint32_t> (modules->rva); ++i)
    {
        const auto module = modules->rva + 4 + 108ull * i;

        if (dump.stringAt (dump.read<std::uint32_t> (module + 20)) == currentExecutable())
        {
            codeStart = dump.read<std::uint64_t> (module);
            codeEnd = codeStart + dump.read<std::uint32_t> (module + 8);
        }
    }

    // Both bounds stay 0 when no module bears the executable's name, which fails here.
    ASSERT_LT (codeStart, codeEnd) << "no module for the executable";

    const auto threadCount = dump.read<std::uint32_t> (threads->rva);
    ASSERT_EQ (census->tasksAtCrash, busyThreadCount + 2);
    EXPECT_EQ (threadCount, (std::uint32_t) census->tasksAtCrash) << "every thread of the process";
    // For five threads that is 4 + 48 * 5 = 244 bytes.
    EXPECT_EQ (threads->size, 4 + 48 * threadCount);
    EXPECT_EQ (dump.read<std::uint32_t> (memory->rva), threadCount) << "each thread's stack is listed as memory";

    // The crashed thread comes first, with the exception's context.
    EXPECT_EQ (dump.read<std::uint32_t> (threads->rva + 4), (std::uint32_t) child.pid());
    // Byte 44 of the first thread entry and byte 164 of the exception both hold the offset of the
    // crashed thread's registers.
    EXPECT_EQ (dump.read<std::uint32_t> (threads->rva + 4 + 44), dump.read<std::uint32_t> (exception->rva + 164));

    std::map<std::uint32_t, std::uint32_t> entryOf; // thread id -> entry offset

    for (std::uint32_t i = 0; i < threadCount; ++i)
    {
        const auto entry = threads->rva + 4 + 48 * i;
        const auto threadId = dump.read<std::uint32_t> (entry);
        // emplace does not insert an id that is already there, so a thread listed twice shows up
        // here.
        EXPECT_TRUE (entryOf.emplace (threadId, (std::uint32_t) entry).second) << "thread " << threadId << " twice";

        const auto stackStart = dump.read<std::uint64_t> (entry + 24);
        const auto stackSize = dump.read<std::uint32_t> (entry + 32);
        const auto contextSize = dump.read<std::uint32_t> (entry + 40);
        const auto contextRva = dump.read<std::uint32_t> (entry + 44);
        ASSERT_EQ (contextSize, 1232u) << "thread " << threadId;
        ASSERT_TRUE (dump.contains (contextRva, contextSize));
        EXPECT_TRUE (stackSize > 0 && dump.contains (dump.read<std::uint32_t> (entry + 36), stackSize));

        const auto rsp = dump.read<std::uint64_t> (contextRva + 0x98);
        // Holds for the waiting thread as well, whose stack pointer was saved while it was in or
        // near a system call.
        EXPECT_TRUE (stackStart <= rsp && rsp < stackStart + stackSize) << "thread " << threadId;
        EXPECT_EQ (dump.read<std::uint32_t> (contextRva + 0x30) & 0x0010000bu, 0x0010000bu);
    }

    // The crashed thread and the busy ones were all running our code, each on its own stack.
    std::vector<std::pair<pid_t, std::uint64_t>> ours { { child.pid(), stackMarker } };

    // The waiting thread is left out, since it may be stopped in library code and has no marker on
    // its stack.
    for (int i = 0; i < busyThreadCount; ++i)
        ours.emplace_back (census->threadIds[i], busyMarker (i));

    for (const auto& [threadId, marker] : ours)
    {
        SCOPED_TRACE (threadId);
        const auto found = entryOf.find ((std::uint32_t) threadId);
        ASSERT_NE (found, entryOf.end()) << "thread missing from the dump";

        const auto entry = found->second;
        // Registers have to belong to the thread they are listed under, and these threads were all
        // executing code of this program.
        const auto rip = dump.read<std::uint64_t> (dump.read<std::uint32_t> (entry + 44) + 0xf8);
        EXPECT_TRUE (codeStart <= rip && rip < codeEnd) << std::hex << rip;

        // The markers differ from thread to thread, so a stack stored under the wrong thread is
        // not accepted. For the crashed thread this pair is the first half of its four words.
        const std::uint64_t pattern[] = { marker, ~marker };
        EXPECT_TRUE (dump.rangeHolds (dump.read<std::uint32_t> (entry + 36), dump.read<std::uint32_t> (entry + 32), pattern, sizeof (pattern)));
    }

    // The object was placed into the mapping by hand, so it is also destroyed by hand, before its
    // memory goes.
    census->~ThreadCensus();
    munmap (census, sizeof (ThreadCensus));
    munmap (noAccess, 4096);
}

} // namespace
