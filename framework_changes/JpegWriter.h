#pragma once

// The JPEG writer: pictures of one band coded on one thread, larger ones in bands of rows
// on all cores in two passes (see JpegWriter.cpp).

#include "JpegMarkers.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane
{
namespace jpeg
{
    struct JpegRowSource
    {
        enum class Layout
        {
            bgr, // the framework's RGB image
            premultipliedBgra, // the framework's ARGB image
            opaqueArgb // our picture's rows, alpha 255 throughout (not read)
        };

        Layout layout = Layout::bgr;
        const uint8_t* firstRow = nullptr;
        size_t lineStride = 0;
        int width = 0, height = 0;

        SegmentList segments; // written after the JFIF header
        std::vector<uint8_t> rows;
        std::vector<JSAMPROW> rowPointers;
    };

    // Writes the source with the properties' density and kept segments, in bands of about
    // mcusPerBand MCUs where it has two or more of them (0: on one thread), and flushes the
    // stream. Fails noting outOfMemory where the memory of the coder, the library's or
    // ours, could not be had.
    bool encodeJpeg (JpegRowSource& src, const juce::NamedValueSet& props, int qualityPercent, juce::OutputStream& out, int mcusPerBand);
} // namespace jpeg
} // namespace corvane
