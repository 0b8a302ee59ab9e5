#pragma once

// A JPEG's COM and APPn segments: read by our own marker reader as the header is read,
// kept as the image's properties, and put back by the writers.

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corvane
{
namespace jpeg
{
    inline bool startsWith (const uint8_t* payload, size_t size, const char* text, size_t length)
    {
        return size >= length && std::memcmp (payload, text, length) == 0;
    }

    // COM and APPn segments one after another, each as its marker code, its payload's
    // length in two bytes (big-endian) and its payload: no more bytes than the file gave
    // them. "markerSegments" holds this form.
    struct SegmentList
    {
        std::vector<uint8_t> bytes;
        size_t count = 0;

        // Room for a segment with a payload of that length (at most 65533 bytes), where
        // the payload goes.
        uint8_t* add (int code, size_t length)
        {
            const size_t at = bytes.size();
            bytes.resize (at + 3 + length);
            bytes[at] = (uint8_t) code;
            bytes[at + 1] = (uint8_t) (length >> 8);
            bytes[at + 2] = (uint8_t) length;
            ++count;
            return bytes.data() + at + 3;
        }

        void add (int code, const uint8_t* payload, size_t length)
        {
            if (length > 0)
                std::memcpy (add (code, length), payload, length);
            else
                add (code, 0);
        }
    };

    // Calls visit (code, payload, length) for the first most segments of the form; one
    // whose length runs past the end ends them.
    template <typename Byte, typename Visit>
    void forEachSegmentIn (Byte* bytes, size_t size, size_t most, Visit&& visit)
    {
        for (size_t at = 0, n = 0; n < most && at + 3 <= size; ++n)
        {
            const size_t length = ((size_t) bytes[at + 1] << 8) | bytes[at + 2];
            if (length > size - at - 3)
                return;
            visit ((int) bytes[at], bytes + at + 3, length);
            at += 3 + length;
        }
    }

    template <typename Visit>
    void forEachSegmentIn (const SegmentList& list, Visit&& visit)
    {
        forEachSegmentIn (list.bytes.data(), list.bytes.size(), list.count, visit);
    }

    // Where the marker reader keeps the segments of a header.
    struct HeaderSegments
    {
        SegmentList segments; // every COM and APPn segment before the picture's data
        bool outOfMemory = false; // a segment's memory could not be had
    };

    // Reads the COM and APPn segments of the decompressor's header into kept (through its
    // client data) and notes the JFIF and Adobe fields the library would take from them.
    void keepHeaderSegments (jpeg_decompress_struct& cinfo, HeaderSegments& kept);

    // The segments as decodeImage gives them in its image's properties.
    void setKeptSegmentProperties (juce::NamedValueSet& props, const SegmentList& segments);

    // Adds the properties' kept segments a writer puts back to into: all but a JFIF or
    // Adobe header, which describe the file written, and what no segment can carry.
    void addSegmentsToWrite (const juce::NamedValueSet& props, SegmentList& into);

    void writeSegments (jpeg_compress_struct& cinfo, const SegmentList& segments);
} // namespace jpeg
} // namespace corvane
