#pragma once

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <unistd.h>

namespace corvane::test
{
// What the calls write to standard error (its descriptor: the C and C++ streams and
// plain writes alike), which goes to a temporary file meanwhile.
inline std::string standardErrorOf (const std::function<void()>& calls)
{
    std::cerr.flush();
    std::fflush (stderr);
    FILE* capture = std::tmpfile();
    if (capture == nullptr)
        return "(no temporary file to take standard error)";

    struct Restore
    {
        int saved = ::dup (STDERR_FILENO);
        ~Restore()
        {
            std::cerr.flush();
            std::fflush (stderr);
            ::dup2 (saved, STDERR_FILENO);
            ::close (saved);
        }
    };
    {
        const Restore restore;
        ::dup2 (::fileno (capture), STDERR_FILENO);
        calls();
    }

    std::string text;
    std::rewind (capture);
    for (int c; (c = std::fgetc (capture)) != EOF;)
        text += (char) c;
    std::fclose (capture);
    return text;
}
} // namespace corvane::test
