#pragma once

#include "image/SxPathPoint.h"
#include "image/SxPixelRect.h"
#include "image/SxResampleMode.h"
#include "image/SxSmartPtr.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>

class SxImageRgbaBytes;
class SxPropertySet;

// One byte a pixel (masks, grain, brush dabs, grey planes): 0 none or black, 255 full
// or white. Rows top to bottom, stride = width. The buffer always belongs to the mask.
class SxImageAlphaByte : public SxSmartPtr
{
public:
    // The sized constructors throw std::bad_alloc (negative sizes
    // std::bad_array_new_length) when no buffer results; create() reports that as null.
    SxImageAlphaByte() noexcept = default;
    SxImageAlphaByte (int width, int height);
    // The integer mean of the three colour bytes; alpha is ignored.
    explicit SxImageAlphaByte (const SxImageRgbaBytes* picture);
    explicit SxImageAlphaByte (const SxImageAlphaByte* other);
    explicit SxImageAlphaByte (const juce::Image& image);
    SxImageAlphaByte (const SxImageAlphaByte& other);
    SxImageAlphaByte& operator= (const SxImageAlphaByte&) = delete;
    ~SxImageAlphaByte() override;

    static SxImageAlphaByte* create (int width, int height) noexcept;

    static constexpr std::size_t maxPixelCount = std::size_t (1) << 30;

    //=======================================================================
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }
    std::size_t getNumPixels() const noexcept { return (std::size_t) width * (std::size_t) height; }
    bool isEmpty() const noexcept { return data == nullptr || width <= 0 || height <= 0; }
    std::uint8_t* getData() noexcept { return data; }
    const std::uint8_t* getData() const noexcept { return data; }
    std::uint8_t* getLinePointer (int row) noexcept { return data + (std::size_t) row * (std::size_t) width; }
    const std::uint8_t* getLinePointer (int row) const noexcept { return data + (std::size_t) row * (std::size_t) width; }
    std::uint8_t getValue (int x, int y) const noexcept { return data[(std::size_t) y * (std::size_t) width + (std::size_t) x]; }
    void setValue (std::uint8_t value, int x, int y) noexcept { data[(std::size_t) y * (std::size_t) width + (std::size_t) x] = value; }

    void swapContentsWith (SxImageAlphaByte& other) noexcept;

    // Takes the picture's size and the integer mean of its three colour bytes; throws
    // std::bad_alloc like the sized constructor when a new buffer cannot be had.
    void setFromRgba (const SxImageRgbaBytes* picture);
    // Takes the picture's size and its alpha bytes; throws like setFromRgba.
    void copyAlphaOf (const SxImageRgbaBytes* picture);

    // A new mask with the same size and bytes; null when there is no memory for it.
    SxImageAlphaByte* clone() const noexcept;

    // Every byte d moves toward the other mask's byte s by t in 1/256 steps:
    // (d (256 - e) + s e + 127) >> 8 with e = trunc(t x 256), over the overlap of both.
    void blendWith (const SxImageAlphaByte* other, float t);

    // A framework ARGB image with every pixel opaque grey (v, v, v).
    void toJuceImage (juce::Image& out) const;
    // The same for a region (inclusive corners, kept inside both; all zero is the
    // whole picture) of an ARGB framework image, which is told of the change when asked.
    void writeToJuceImage (juce::Image& target, SxPixelRect region, bool notify) const;

    //=======================================================================
    void fill (std::uint8_t value) noexcept;
    void copyFrom (const SxImageAlphaByte* other) noexcept;
    void copyRect (const SxImageAlphaByte* src, SxPixelRect sourceRect, SxPathPoint destination) noexcept;
    void drawScaled (const SxImageAlphaByte* src, SxPixelRect sourceRect, SxPixelRect destRect, int mode);
    void sample (std::uint8_t& out, float x, float y, int mode) const noexcept;
    void screenWith (const SxImageAlphaByte* other, const SxPixelRect* rect = nullptr);
    void invert (const SxPixelRect* rect = nullptr);
    // Each byte becomes max(byte - other's byte, 0), over the overlap of both masks.
    void subtract (const SxImageAlphaByte* other);
    void fillRect (float left, float top, float right, float bottom, std::uint8_t value) noexcept;
    void resize (int newWidth, int newHeight, int mode);
    SxIntBounds getBoundsAbove (std::uint8_t threshold) const noexcept;
    void rotate90();
    void rotate180();
    void rotate270();
    void copyFromFloatArray (const float* values, int valuesWidth, int valuesHeight) noexcept;
    void drawLine (SxPathPoint start, SxPathPoint end, std::uint8_t value) noexcept;
    void drawThickLine (SxPathPoint start, SxPathPoint end, float lineWidth, std::uint8_t value);
    void fillFramedRect (SxPixelRect rect, std::uint8_t fillGrey, std::uint8_t frameGrey, float cornerSize, float frameWidth);

    // Each byte v inside the rectangle (inclusive corners, clamped to both masks; null is
    // the whole overlap) becomes trunc(mask / 255 x v).
    void multiplyByMask (const SxImageAlphaByte* mask, const SxPixelRect* rect = nullptr) noexcept;

    //=======================================================================
    // The property-set form, one byte a pixel (ImageSerialisation.cpp). False for a
    // side above 65535; the reader gives null for damaged input and never throws.
    virtual bool saveToPropertySet (SxPropertySet& set, const juce::String& keyPrefix, bool raw) const;
    static SxImageAlphaByte* createFromPropertySet (const SxPropertySet& set, const juce::String& keyPrefix, bool raw);

private:
    std::uint8_t* data = nullptr;
    int width = 0, height = 0;

    void takeOver (SxImageAlphaByte& replacement) noexcept;
    // Reallocates (zero-filled) to the picture's size unless it has it already.
    void takeSizeOf (const SxImageRgbaBytes* picture);
    void setGreyMeanOf (const SxImageRgbaBytes* picture) noexcept;
};
