#pragma once

#include "image/SxImageRgbaBytes.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

// Framework pixel storage holding a premultiplied copy of a picture. The copy is made
// once and the picture may change or die afterwards, except for clones: a clone is
// converted again from the picture as it is then (not a copy of these pixels), so the
// picture must outlive every image that may be cloned.
class ImageRGBAPixelData : public juce::ImagePixelData
{
public:
    // Throws std::bad_alloc when the copy cannot be had.
    explicit ImageRGBAPixelData (const SxImageRgbaBytes* source);

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    juce::ImagePixelData::Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override;

    static constexpr int pixelStride = 4;
    const int lineStride;

private:
    std::unique_ptr<std::uint8_t[]> pixels;
    const SxImageRgbaBytes* source; // no reference is taken
};

// Framework pixel storage over a picture's own buffer, which must already hold the
// framework's premultiplied bytes (SxImageRgbaBytes::toJuceImageSharingPixels). Takes no
// reference: the picture must outlive every image over it. Clones share the buffer.
class ImageRGBAPixelDataNoCopy : public juce::ImagePixelData
{
public:
    explicit ImageRGBAPixelDataNoCopy (SxImageRgbaBytes* source);

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    juce::ImagePixelData::Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override;

    static constexpr int pixelStride = 4;
    const int lineStride;

private:
    SxImageRgbaBytes* source;
};
