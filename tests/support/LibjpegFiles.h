#pragma once

#include "support/ImageFixtures.h"

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace corvane::test
{
// A file written by libjpeg itself: the encoder set up for these sides and colours,
// then changed by configure before it starts; the markers follow its own headers, and
// fill gives each row its samples.
inline juce::MemoryBlock compressWithLibjpeg (int width,
                                              int height,
                                              int components,
                                              J_COLOR_SPACE space,
                                              const std::function<void (jpeg_compress_struct&)>& configure,
                                              const std::function<void (int y, uint8_t* row)>& fill,
                                              const std::vector<JpegMarker>& markers = {})
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error (&err);
    jpeg_create_compress (&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest (&cinfo, &buffer, &size);
    cinfo.image_width = (JDIMENSION) width;
    cinfo.image_height = (JDIMENSION) height;
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults (&cinfo);
    configure (cinfo);
    jpeg_start_compress (&cinfo, TRUE);
    for (const auto& marker : markers)
        jpeg_write_marker (&cinfo, marker.code, static_cast<const JOCTET*> (marker.payload.getData()), (unsigned) marker.payload.getSize());

    std::vector<uint8_t> row ((size_t) width * (size_t) components);
    for (int y = 0; y < height; ++y)
    {
        fill (y, row.data());
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines (&cinfo, rows, 1);
    }
    jpeg_finish_compress (&cinfo);
    juce::MemoryBlock bytes (buffer, size);
    jpeg_destroy_compress (&cinfo);
    std::free (buffer);
    return bytes;
}

// A 64 x 64 arithmetic-coded file of noise whose frame header claims these sides: its
// data ends long before a frame of more blocks does.
inline juce::MemoryBlock arithmeticJpegClaimingSides (int width, int height)
{
    const auto noise = compressWithLibjpeg (
        64,
        64,
        3,
        JCS_RGB,
        [] (jpeg_compress_struct& c)
        { c.arith_code = TRUE; },
        [] (int y, uint8_t* row)
        {
            for (int x = 0; x < 64 * 3; ++x)
                row[x] = (uint8_t) ((x * 7 + y * 13) ^ (x * y));
        });
    return withFrameSides (noise, width, height);
}

} // namespace corvane::test
