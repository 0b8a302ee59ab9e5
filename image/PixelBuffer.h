#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

// Zero-filled pixel buffers of the picture types. Sizes are checked in 64 bits before
// anything is allocated, so a damaged size never turns into a huge allocation.
namespace corvane::pixelbuffer
{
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
    std::free (buffer);
}

} // namespace corvane::pixelbuffer
