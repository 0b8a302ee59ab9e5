#pragma once

#include "platform/BufferRefusals.h"
#include "platform/LargeBuffers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

// Zero-filled pixel buffers of the picture types. Sizes are checked in 64 bits before
// anything is allocated, so a damaged size never turns into a huge allocation. Large
// buffers come from mappings of their own: zero without a serial clearing pass.
namespace corvane::pixelbuffer
{
// Buffers of at least this size are mapped (see the notes above).
constexpr std::size_t largeBufferBytes = std::size_t (4) << 20;

enum class Result
{
    ok,
    negativeSize,
    tooLarge,
    outOfMemory
};

// A buffer of width x height zeroed elements (null for an empty size).
template <typename T>
Result allocate (int width, int height, std::size_t maxCount, T*& out) noexcept
{
    out = nullptr;

    if (width < 0 || height < 0)
        return Result::negativeSize;

    const auto count = (std::uint64_t) width * (std::uint64_t) height;

    if (count >= maxCount)
        return Result::tooLarge;

    if (count == 0)
        return Result::ok;

    const auto bytes = (std::size_t) count * sizeof (T);

    if (bytes >= largeBufferBytes)
        out = static_cast<T*> (platform::mapZeroedBuffer (bytes, platform::pictureHugePages));
    else if (! platform::isBufferRefused())
        out = static_cast<T*> (std::calloc ((std::size_t) count, sizeof (T)));
    return out != nullptr ? Result::ok : Result::outOfMemory;
}

[[noreturn]] inline void throwFor (Result result)
{
    if (result == Result::negativeSize)
        throw std::bad_array_new_length();

    throw std::bad_alloc();
}

template <typename T>
T* allocateOrThrow (int width, int height, std::size_t maxCount)
{
    T* buffer = nullptr;

    if (const auto result = allocate (width, height, maxCount, buffer); result != Result::ok)
        throwFor (result);

    return buffer;
}

inline void release (void* buffer) noexcept
{
    // Mapped buffers start on a 2 MiB boundary; anything else came from calloc.
    constexpr std::uintptr_t hugePageMask = (std::uintptr_t (2) << 20) - 1;

    if ((reinterpret_cast<std::uintptr_t> (buffer) & hugePageMask) == 0 && platform::unmapBuffer (buffer))
        return;

    std::free (buffer);
}

} // namespace corvane::pixelbuffer
