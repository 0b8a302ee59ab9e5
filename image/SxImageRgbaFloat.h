/*
 * Declares a reference-counted picture whose rows of four-float pixels follow each other without
 * gaps in one buffer. A default-constructed picture is empty; the sized constructor throws when it
 * gets no buffer, while create() returns null. Copies own a separate buffer.
 */
#pragma once

#include "image/SxPixelRect.h"
#include "image/SxSmartPtr.h"

#include <cstddef>

// Four floats a pixel. Part of the picture model; the product does not construct it.
class SxImageRgbaFloat : public SxSmartPtr
{
public:
    struct Pixel
    {
        float v[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    };

    SxImageRgbaFloat() noexcept = default;
    SxImageRgbaFloat (int width, int height); // zero-filled; throws std::bad_alloc
    explicit SxImageRgbaFloat (const SxImageRgbaFloat* other);
    SxImageRgbaFloat (const SxImageRgbaFloat& other);
    // A memberwise assignment would leave two pictures releasing the same buffer.
    SxImageRgbaFloat& operator= (const SxImageRgbaFloat&) = delete;
    ~SxImageRgbaFloat() override;

    static SxImageRgbaFloat* create (int width, int height) noexcept;

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }
    bool ownsData() const noexcept { return ownsBuffer; }

    Pixel getPixel (int x, int y) const noexcept; // zero outside
    void getPixelIfInside (Pixel& out, int x, int y) const noexcept;
    void setPixel (float p0, float p1, float p2, float p3, int x, int y) noexcept;
    // The row is not checked; valid rows are 0 to height - 1.
    Pixel* getLinePointer (int row) noexcept { return data + (std::size_t) row * (std::size_t) width; }
    const Pixel* getLinePointer (int row) const noexcept { return data + (std::size_t) row * (std::size_t) width; }
    SxImageRgbaFloat* clone() const;
    void copyFrom (const SxImageRgbaFloat* other) noexcept;
    void clear() noexcept;
    // Unscaled row copy, kept inside both pictures.
    void copyRect (const SxImageRgbaFloat* src, SxPixelRect sourceRect, int destX, int destY) noexcept;

private:
    Pixel* data = nullptr;
    int width = 0, height = 0;
    // Tells the destructor whether to release data.
    bool ownsBuffer = false;
};

// Guards against padding, so a row takes exactly width * 16 bytes.
static_assert (sizeof (SxImageRgbaFloat::Pixel) == 16, "a float pixel is 16 bytes");
