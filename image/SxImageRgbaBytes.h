#pragma once

#include "image/SxPathPoint.h"
#include "image/SxPixelRect.h"
#include "image/SxResampleMode.h"
#include "image/SxRgbaPixel.h"
#include "image/SxSmartPtr.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

class SxImageAlphaByte;
class SxPropertySet;

// A colour picture: width x height SxRgbaPixel, rows top to bottom without gaps.
// Made with its creator's reference; pass it by raw pointer, retain to keep it.
class SxImageRgbaBytes : public SxSmartPtr
{
public:
    //==============================================================================
    // Construction. The sized constructors throw std::bad_alloc (negative sizes
    // std::bad_array_new_length) when no buffer results; create() reports that as null.

    SxImageRgbaBytes() noexcept;
    SxImageRgbaBytes (int width, int height);
    // Wraps a buffer that the caller keeps alive and frees.
    SxImageRgbaBytes (int width, int height, SxRgbaPixel* externalData) noexcept;
    explicit SxImageRgbaBytes (const juce::Image& image);
    explicit SxImageRgbaBytes (const SxImageRgbaBytes* other);
    SxImageRgbaBytes (const SxImageRgbaBytes& other);
    SxImageRgbaBytes& operator= (const SxImageRgbaBytes&) = delete;
    ~SxImageRgbaBytes() override;

    // A zero-filled picture, or null when the size is negative, too large or memory is short.
    static SxImageRgbaBytes* create (int width, int height) noexcept;

    // Pictures with width x height at or above this are refused.
    static constexpr std::size_t maxPixelCount = std::size_t (1) << 30;

    //==============================================================================
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }
    std::size_t getNumPixels() const noexcept { return (std::size_t) width * (std::size_t) height; }
    bool isEmpty() const noexcept { return data == nullptr || width <= 0 || height <= 0; }
    SxRgbaPixel* getData() noexcept { return data; }
    const SxRgbaPixel* getData() const noexcept { return data; }
    bool ownsData() const noexcept { return ownsBuffer; }
    bool isSwappedOut() const noexcept { return swappedOut; }
    const juce::String& getId() const noexcept { return id; }
    void setId (const juce::String& newId) { id = newId; }

    // Exchanges buffer, size and ownership with another picture; ids stay.
    void swapContentsWith (SxImageRgbaBytes& other) noexcept;

    SxImageRgbaBytes* clone() const;
    juce::Rectangle<int> getBounds() const noexcept { return { 0, 0, width, height }; }
    int getLineStride() const noexcept { return width * 4; }
    bool equals (const SxImageRgbaBytes* other) const noexcept;

    //==============================================================================
    // Framework images (premultiplied ARGB).

    void toJuceImage (juce::Image& out) const;
    // Converts this buffer in place to the framework's bytes and shares it; afterwards
    // the buffer no longer holds SxRgbaPixel values, and this picture must outlive out.
    void toJuceImageSharingPixels (juce::Image& out);
    // Refreshes a region of an ARGB framework image of this size; an all-zero region is
    // the whole picture.
    void writeToJuceImage (juce::Image& target, SxPixelRect region, bool notify) const;
    void readFromJuceImage (const juce::Image& source, SxPixelRect region);

    void premultiplyInPlace();
    void unpremultiplyInPlace();
    void unpremultiplyReverseChannels();
    void convertArgbToRgba();
    void convertRgbaToArgb();

    //==============================================================================
    // Swap file in the product folder, named by the id.

    bool swapOutToTempFile (bool force, bool freePixels);
    void releaseSwappedPixels() noexcept;
    bool swapInFromTempFile (bool deleteFile);
    juce::File getSwapFile() const;

    //==============================================================================
    // Pixel access and sampling.

    SxRgbaPixel getPixel (int x, int y) const noexcept;
    void getPixelIfInside (SxRgbaPixel& out, int x, int y) const noexcept;
    void setPixel (SxRgbaPixel value, int x, int y) noexcept { data[(std::size_t) y * (std::size_t) width + (std::size_t) x] = value; }
    SxRgbaPixel* getLinePointer (int row) noexcept { return data + (std::size_t) row * (std::size_t) width; }
    const SxRgbaPixel* getLinePointer (int row) const noexcept { return data + (std::size_t) row * (std::size_t) width; }
    void sample (SxRgbaPixel& out, float x, float y, int mode) const noexcept;
    float getDirectionAngle (float x, float y) const noexcept;
    SxIntBounds getAlphaBoundsAbove (std::uint8_t threshold) const noexcept;

    //==============================================================================
    // Whole-picture operations. A second picture or mask of another size is read over
    // the overlapping top-left region only.

    void clear() noexcept;
    void fill (SxRgbaPixel value);
    void invertColors();
    void copyFrom (const SxImageRgbaBytes* other);
    void copyFromAlpha (const SxImageAlphaByte* mask);
    void extractChannel (SxImageAlphaByte* out, int channel) const;
    void insertChannel (const SxImageAlphaByte* mask, int channel);
    void flattenOnto (SxRgbaPixel background);
    void flip (bool horizontal);
    void blendThroughMask (const SxImageRgbaBytes* other, const SxImageAlphaByte* mask, float amount);
    void raiseAlpha (float amount);
    void blendTowardColor (SxRgbaPixel colour, float amount);
    void multiplyAlphaByMask (const SxImageAlphaByte* mask);
    void fillThroughInvertedMask (SxRgbaPixel colour, const SxImageAlphaByte* mask);

    //==============================================================================
    // Rectangle operations (null = the whole picture). Regions are kept inside every
    // picture the operation touches.

    void clearRect (float left, float top, float right, float bottom);
    void fillRect (SxPixelRect rect, SxRgbaPixel value);
    void blendFrom (const SxImageRgbaBytes* src, const SxPixelRect* rect = nullptr);
    void blendFromWithOpacity (const SxImageRgbaBytes* src, float opacity, const SxPixelRect* rect = nullptr);
    void compositeThroughMask (const SxImageRgbaBytes* src, const SxImageAlphaByte* mask, const SxPixelRect* rect = nullptr);
    // The same with a mask of any size: each pixel weighs by the mask's bilinear sample
    // at its position times the mask's size over this picture's.
    void compositeThroughScaledMask (const SxImageRgbaBytes* src, const SxImageAlphaByte* mask, const SxPixelRect* rect = nullptr);
    void compositeThroughMaskWithOpacity (const SxImageRgbaBytes* src, const SxImageAlphaByte* mask, float opacity, const SxPixelRect* rect = nullptr);
    void compositeThroughInvertedMask (const SxImageRgbaBytes* src, const SxImageAlphaByte* mask, const SxPixelRect* rect = nullptr);
    void fillThroughMask (SxRgbaPixel colour, const SxImageAlphaByte* mask, const SxPixelRect* rect = nullptr);
    void fillThroughMaskAt (SxRgbaPixel colour, const SxImageAlphaByte* mask, int dx, int dy, const SxPixelRect* maskRect = nullptr);
    void multiplyAlphaFrom (const SxImageRgbaBytes* other, const SxPixelRect* rect = nullptr);
    // Every pixel takes the alpha of other's pixel at the same place; colours are kept.
    void copyAlphaFrom (const SxImageRgbaBytes* other, const SxPixelRect* rect = nullptr);
    void blendImageToward (const SxImageRgbaBytes* other, float amount, const SxPixelRect* rect = nullptr);
    // The same for one row of count pixels moving toward another row.
    static void blendRowToward (SxRgbaPixel* row, const SxRgbaPixel* toward, int count, float amount) noexcept;
    void scaleAlpha (float amount, const SxPixelRect* rect = nullptr);
    void fillFramedRect (SxPixelRect rect, SxRgbaPixel fillColour, SxRgbaPixel frameColour, float cornerSize, float frameWidth);

    //==============================================================================
    // Geometry. The rotations return a new picture (creator's reference); the resizes
    // swap a new buffer in and throw std::bad_alloc when it cannot be had.

    SxImageRgbaBytes* createRotated90() const;
    SxImageRgbaBytes* createRotated180() const;
    SxImageRgbaBytes* createRotated270() const;
    void resize (int newWidth, int newHeight, int mode);
    void scaleToCover (float left, float top, float right, float bottom, int mode);
    void resizeToClippedRect (const SxPixelRect* rect);
    void resizeToFittedRect (float left, float top, float right, float bottom);
    void copyRect (const SxImageRgbaBytes* src, float left, float top, float right, float bottom, SxPathPoint destination);
    void drawScaled (const SxImageRgbaBytes* src, SxPixelRect sourceRect, SxPixelRect destRect, int mode);
    void copyRectTo (const SxImageRgbaBytes* src, SxPixelRect sourceRect, SxPathPoint destination) noexcept;
    void copyRectFromAlpha (const SxImageAlphaByte* mask, SxPixelRect sourceRect, SxPathPoint destination) noexcept;
    void resampleFrom (const SxImageRgbaBytes* src, float scale);

    // Frame parts in reading order: top-left, top, top-right, left, centre, right,
    // bottom-left, bottom, bottom-right; null parts are skipped.
    void composeScaledLayers (const SxImageRgbaBytes* const parts[9], float scale, float left, float top, float right, float bottom);

    //==============================================================================
    // Stored forms (ImageSerialisation.cpp). Sides are 16-bit fields: the writers give
    // false for a side above 65535; the readers give null for damaged input and never
    // throw.

    // The raw picture file in the product folder.
    bool saveToAppDataFile (const juce::String& fileName) const;
    // Empties the picture, then reads it back; false (and an empty picture) for a
    // missing, short or damaged file.
    bool loadFromAppDataFile (const juce::String& fileName, bool deleteAfter);

    // The image record: "IMAG", the block length, the zlib block (level 1).
    bool writeToStream (juce::OutputStream& out) const;
    // Reads an image record, or a bare zlib block, from the current position.
    static SxImageRgbaBytes* createFromStream (juce::InputStream& in);

    // Entries keyPrefix + "_data" (compressed) or "_width", "_height", "_data" (raw).
    virtual bool saveToPropertySet (SxPropertySet& set, const juce::String& keyPrefix, bool raw) const;
    static SxImageRgbaBytes* createFromPropertySet (const SxPropertySet& set, const juce::String& keyPrefix, bool raw);

    //==============================================================================
    // Drawing (set pixels only inside the picture).

    void drawLine (SxPathPoint start, SxPathPoint end, SxRgbaPixel value) noexcept;
    void drawCircle (SxPathPoint centre, float radius, SxRgbaPixel value) noexcept;
    void fillCircle (SxPathPoint centre, float radius, SxRgbaPixel value) noexcept;

private:
    SxRgbaPixel* data = nullptr;
    int width = 0, height = 0;
    bool ownsBuffer = false;
    bool swappedOut = false;
    juce::String id;

    void freeBuffer() noexcept;
    void takeOver (SxImageRgbaBytes& replacement) noexcept;
};
