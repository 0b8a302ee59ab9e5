/*
 * Looks up value widths by format code, narrows doubles by clamping, and builds printf-style text
 * of bounded length.
 */
#pragma once

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

// Shared by the EXIF reader's source files only.
namespace corvane::exif_helpers
{
// Indexed by format code, 1 to 12; entry 0 is filler, so check the code's range before the lookup.
inline constexpr size_t bytesPerFormat[] = { 0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8 };

// Conversions of values read from the file: never undefined, whatever they hold.
inline int toInt (double v)
{
    // Clamping lets NaN through, and casting NaN to an integer is undefined, so it is caught
    // first.
    if (std::isnan (v))
        return 0;
    return (int) std::clamp (v, (double) INT_MIN, (double) INT_MAX);
}

inline unsigned toUnsigned (double v)
{
    if (std::isnan (v))
        return 0;
    // Negative values become 0, so -5.0 gives 0, and 1e300 gives UINT_MAX.
    return (unsigned) std::clamp (v, 0.0, (double) UINT_MAX);
}

inline float toFloat (double v)
{
    if (std::isnan (v))
        return 0.0f;
    return (float) std::clamp (v, (double) -FLT_MAX, (double) FLT_MAX);
}

inline std::string vformat (const char* format, va_list args)
{
    char buffer[512];
    // Longer text is cut to 511 characters plus the terminator; args is used up afterwards.
    std::vsnprintf (buffer, sizeof (buffer), format, args);
    return buffer;
}

#if defined(__GNUC__)
__attribute__ ((format (printf, 1, 2)))
#endif
inline std::string
    formatted (const char* format, ...)
{
    va_list args;
    va_start (args, format);
    auto text = vformat (format, args);
    va_end (args);
    return text;
}
} // namespace corvane::exif_helpers
