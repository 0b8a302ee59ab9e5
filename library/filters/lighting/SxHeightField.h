#pragma once

#include "image/SxPathPoint.h"

#include <cstddef>
#include <memory>

class SxImageAlphaByte;

// A relief: row-major float heights, width x height, row length = width. Either owns
// its array or borrows one that the caller keeps alive.
class SxHeightField
{
public:
    SxHeightField() noexcept = default;
    // Zero-filled and owned; throws std::bad_alloc for a negative or too large size.
    SxHeightField (int width, int height);
    SxHeightField (SxHeightField&& other) noexcept;
    SxHeightField& operator= (SxHeightField&& other) noexcept;
    SxHeightField (const SxHeightField&) = delete;
    SxHeightField& operator= (const SxHeightField&) = delete;
    ~SxHeightField() = default;

    // Wraps heights that stay the caller's.
    static SxHeightField borrow (float* heights, int width, int height) noexcept;

    static constexpr std::size_t maxPointCount = std::size_t (1) << 30;

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }
    bool isEmpty() const noexcept { return data == nullptr || width <= 0 || height <= 0; }
    bool ownsData() const noexcept { return owned != nullptr; }
    std::size_t getNumPoints() const noexcept { return (std::size_t) width * (std::size_t) height; }

    float* getData() noexcept { return data; }
    const float* getData() const noexcept { return data; }
    float* getLinePointer (int row) noexcept { return data + (std::size_t) row * (std::size_t) width; }
    const float* getLinePointer (int row) const noexcept { return data + (std::size_t) row * (std::size_t) width; }
    float getValue (int x, int y) const noexcept { return data[(std::size_t) y * (std::size_t) width + (std::size_t) x]; }
    void setValue (float value, int x, int y) noexcept { data[(std::size_t) y * (std::size_t) width + (std::size_t) x] = value; }

    void fill (float value) noexcept;
    void clear() noexcept { fill (0.0f); }

    // Each height = mask byte / 255 over the overlapping top-left area.
    void setFromAlpha (const SxImageAlphaByte* mask) noexcept;

private:
    std::unique_ptr<float[]> owned;
    float* data = nullptr;
    int width = 0, height = 0;
};

using HeightField = SxHeightField;

namespace corvane
{
// x the smallest and y the largest height; an empty field gives 65535 and -65535.
SxPathPoint heightFieldRange (const SxHeightField* field) noexcept;
} // namespace corvane
