// Feeds arbitrary bytes as what a second start hands to the running one: a
// command line is accepted only as valid UTF-8 without NUL, and then holds
// exactly the bytes sent.
#include "platform/SingleInstance.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto line = corvane::platform::commandLineFromHandOver (reinterpret_cast<const char*> (data), size);

    if (line.has_value())
    {
        const auto* utf8 = line->toRawUTF8();
        if (std::strlen (utf8) != size || std::memcmp (utf8, data, size) != 0)
            std::abort();
    }

    return 0;
}
