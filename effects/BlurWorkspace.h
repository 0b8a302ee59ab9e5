#pragma once

#include "image/PixelBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace corvane
{
// The working rows of the blurs that write over their own picture (rings of rows, column
// sums), kept from one blur to the next so that a render's passes fault their pages in
// once. Large buffers are mappings of their own (huge pages: a pass striding through rows
// far apart then rarely misses the address cache). A buffer's bytes are whatever the last
// user left there. One user at a time.
class BlurWorkspace
{
public:
    BlurWorkspace() = default;
    ~BlurWorkspace() { release(); }

    // Buffer number slot (0 .. slots - 1), at least bytes long.
    std::uint8_t* get (int slot, std::size_t bytes)
    {
        auto& b = buffers[slot];

        if (b.bytes < bytes)
        {
            pixelbuffer::release (b.data);
            b = {};

            if (bytes > (std::size_t) std::numeric_limits<int>::max()
                || pixelbuffer::allocate<std::uint8_t> ((int) bytes, 1, std::numeric_limits<std::size_t>::max(), b.data) != pixelbuffer::Result::ok)
                throw std::bad_alloc();

            b.bytes = bytes;
        }

        return b.data;
    }

    void release() noexcept
    {
        for (auto& b : buffers)
        {
            pixelbuffer::release (b.data);
            b = {};
        }
    }

    static constexpr int slots = 9;

    BlurWorkspace (const BlurWorkspace&) = delete;
    BlurWorkspace& operator= (const BlurWorkspace&) = delete;

private:
    struct Buffer
    {
        std::uint8_t* data = nullptr;
        std::size_t bytes = 0;
    };

    Buffer buffers[slots];
};

// Rows of a picture kept aside while the rows around them are overwritten: row y lives in
// slot y % capacity, so a ring holds the last capacity rows put in.
class RowRing
{
public:
    RowRing (BlurWorkspace& workspace, int slot, std::size_t rowBytesToUse, int capacityRows)
        : RowRing (workspace.get (slot, rowBytesToUse * (std::size_t) std::max (1, capacityRows)), rowBytesToUse, capacityRows)
    {
    }

    // On capacityRows rows of rowBytesToUse bytes at storageToUse.
    RowRing (std::uint8_t* storageToUse, std::size_t rowBytesToUse, int capacityRows)
        : rowBytes (rowBytesToUse), capacity (std::max (1, capacityRows)), storage (storageToUse)
    {
    }

    std::uint8_t* row (int y) const noexcept { return storage + (std::size_t) (y % capacity) * rowBytes; }

private:
    const std::size_t rowBytes;
    const int capacity;
    std::uint8_t* const storage;
};

} // namespace corvane
