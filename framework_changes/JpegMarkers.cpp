#include "JpegMarkers.h"

#include "ImageFormats.h"
#include "JpegDataWatch.h"

#include <jpegint.h> // the decompressor's states

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace corvane
{
namespace jpeg
{
    namespace
    {
        // COM and APPn segments are read by us, not saved by the library, which would append
        // each one at the end of its list by walking it (quadratic in their number). Every
        // one of the header is kept, in order; those after it are skipped. For APP0 and
        // APP14 we also note the JFIF and Adobe fields the library takes from them when it
        // reads them itself.
        void noteJfifOrAdobe (j_decompress_ptr cinfo, int code, const uint8_t* p, size_t length) noexcept
        {
            if (code == JPEG_APP0 && length >= 14 && std::memcmp (p, "JFIF\0", 5) == 0)
            {
                cinfo->saw_JFIF_marker = TRUE;
                cinfo->JFIF_major_version = p[5];
                cinfo->JFIF_minor_version = p[6];
                cinfo->density_unit = p[7];
                cinfo->X_density = (UINT16) ((p[8] << 8) | p[9]);
                cinfo->Y_density = (UINT16) ((p[10] << 8) | p[11]);
            }
            else if (code == JPEG_APP0 + 14 && length >= 12 && std::memcmp (p, "Adobe", 5) == 0)
            {
                cinfo->saw_Adobe_marker = TRUE;
                cinfo->Adobe_transform = p[11];
            }
        }

        boolean readMarkerSegment (j_decompress_ptr cinfo)
        {
            auto& s = *static_cast<HeaderSegments*> (cinfo->client_data);
            auto* src = cinfo->src;
            const auto fill = [cinfo, src]
            {
                // Our sources never suspend; at their end the library's warns (and ends a
                // header that is cut short).
                if (src->bytes_in_buffer == 0 && ! src->fill_input_buffer (cinfo))
                    jpegErrorExit (reinterpret_cast<j_common_ptr> (cinfo));
            };
            const auto nextByte = [&]
            {
                fill();
                --src->bytes_in_buffer;
                return (size_t) *src->next_input_byte++;
            };

            const size_t high = nextByte();
            const size_t length = (high << 8) | nextByte();
            if (length < 2)
                return TRUE; // a bogus length: nothing to read or keep, as the library has it
            const size_t payloadLength = length - 2;
            const int code = cinfo->unread_marker;

            // The segment lands in the state (nothing of ours with a destructor is left
            // behind should the source jump out), or only its first bytes are looked at.
            uint8_t* into = nullptr;
            if (cinfo->global_state == DSTATE_INHEADER)
            {
                try
                {
                    into = s.segments.add (code, payloadLength);
                }
                catch (const std::bad_alloc&)
                {
                    s.outOfMemory = true;
                }
                if (s.outOfMemory)
                    jpegErrorExit (reinterpret_cast<j_common_ptr> (cinfo));
            }

            uint8_t head[14];
            size_t at = 0;
            for (size_t remaining = payloadLength; remaining > 0;)
            {
                fill();
                const size_t n = std::min (remaining, (size_t) src->bytes_in_buffer);
                if (into != nullptr)
                    std::memcpy (into + at, src->next_input_byte, n);
                else if (at < sizeof (head))
                    std::memcpy (head + at, src->next_input_byte, std::min (n, sizeof (head) - at));
                src->next_input_byte += n;
                src->bytes_in_buffer -= n;
                at += n;
                remaining -= n;
            }

            noteJfifOrAdobe (cinfo, code, into != nullptr ? into : head, payloadLength);
            return TRUE;
        }
    } // namespace

    void keepHeaderSegments (jpeg_decompress_struct& cinfo, HeaderSegments& kept)
    {
        cinfo.client_data = &kept;
        jpeg_set_marker_processor (&cinfo, JPEG_COM, readMarkerSegment);
        for (int m = 0; m < 16; ++m)
            jpeg_set_marker_processor (&cinfo, JPEG_APP0 + m, readMarkerSegment);
    }

    void setKeptSegmentProperties (juce::NamedValueSet& props, const SegmentList& segments)
    {
        if (segments.count == 0)
            return;

        // (A file holds no more than a few hundred million segments of four bytes.)
        props.set ("markerCount", (int) std::min (segments.count, (size_t) std::numeric_limits<int>::max()));
        if (segments.count > (size_t) JPEGImageFormat::maxKeyedSegments)
        {
            props.set ("markerSegments", juce::var (juce::MemoryBlock (segments.bytes.data(), segments.bytes.size())));
            return;
        }

        int k = 0;
        forEachSegmentIn (segments, [&props, &k] (int code, const uint8_t* payload, size_t length)
                          {
                              props.set ("Marker" + juce::String (k), code);
                              props.set ("MarkerData" + juce::String (k), juce::MemoryBlock (payload, length).toBase64Encoding());
                              ++k; });
    }

    namespace
    {
        bool isSkippedMarker (int code, const uint8_t* payload, size_t length)
        {
            // The library writes its own JFIF header; an Adobe segment would describe a
            // colour transform we do not use.
            if (code == JPEG_APP0 && length > 4 && (startsWith (payload, length, "JFIF\0", 5) || startsWith (payload, length, "Adobe", 5)))
                return true;
            if (code == JPEG_APP0 + 14 && startsWith (payload, length, "Adobe", 5))
                return true;
            const bool known = (code >= JPEG_APP0 && code <= JPEG_APP0 + 15) || code == JPEG_COM;
            return ! known || length > 65533;
        }
    } // namespace

    // (Copied before the library's jumps can skip destructors.)
    void addSegmentsToWrite (const juce::NamedValueSet& props, SegmentList& into)
    {
        JPEGImageFormat::forEachKeptSegment (props, [&into] (int code, const uint8_t* payload, size_t length)
                                             {
                                                 if (! isSkippedMarker (code, payload, length))
                                                     into.add (code, payload, length); });
    }

    void writeSegments (jpeg_compress_struct& cinfo, const SegmentList& segments)
    {
        forEachSegmentIn (segments, [&cinfo] (int code, const uint8_t* payload, size_t length)
                          { jpeg_write_marker (&cinfo, code, payload, (unsigned int) length); });
    }
} // namespace jpeg

namespace
{
    // k of a name that is the prefix and then k in decimal (no sign, no leading zero),
    // where k is below count; else -1.
    int64_t indexAfter (const juce::String& name, const char* prefix, size_t prefixLength, int64_t count)
    {
        const char* text = name.toRawUTF8();
        if (std::strncmp (text, prefix, prefixLength) != 0)
            return -1;
        const char* digits = text + prefixLength;
        if (*digits == 0 || (digits[0] == '0' && digits[1] != 0))
            return -1;
        int64_t k = 0;
        for (const char* c = digits; *c != 0; ++c)
        {
            if (*c < '0' || *c > '9')
                return -1;
            k = k * 10 + (*c - '0');
            if (k >= count)
                return -1;
        }
        return k;
    }

    struct KeyedSegment
    {
        int64_t k;
        int codeAt, dataAt; // where the properties hold "Marker"+k and "MarkerData"+k; -1 for none
    };

    // The keyed segments in order of k, found in one pass over the properties (the
    // reader puts them in that order, so the sorts find little to do).
    std::vector<KeyedSegment> keyedSegments (const juce::NamedValueSet& props, int64_t count)
    {
        std::vector<std::pair<int64_t, int>> codes, data;
        for (int i = 0; i < props.size(); ++i)
        {
            const auto name = props.getName (i).toString();
            if (const auto k = indexAfter (name, "MarkerData", 10, count); k >= 0)
                data.emplace_back (k, i);
            else if (const auto m = indexAfter (name, "Marker", 6, count); m >= 0)
                codes.emplace_back (m, i);
        }
        std::sort (codes.begin(), codes.end());
        std::sort (data.begin(), data.end());

        std::vector<KeyedSegment> segments;
        segments.reserve (codes.size());
        auto d = data.begin();
        for (const auto& [k, at] : codes)
        {
            while (d != data.end() && d->first < k)
                ++d;
            segments.push_back ({ k, at, d != data.end() && d->first == k ? d->second : -1 });
        }
        return segments;
    }

    // A marker code as a byte; 0, which no segment has, for anything else.
    int markerCodeOf (const juce::var& value)
    {
        const double code = value;
        return code >= 1.0 && code <= 255.0 ? (int) code : 0;
    }

    int64_t keptSegmentCount (const juce::NamedValueSet& props)
    {
        const double count = props.getWithDefault ("markerCount", 0);
        return std::isfinite (count) && count >= 1.0 ? (int64_t) std::min (count, (double) std::numeric_limits<int>::max()) : 0;
    }
} // namespace

void JPEGImageFormat::forEachKeptSegment (const juce::NamedValueSet& props,
                                          const std::function<void (int code, const uint8_t* payload, size_t length)>& visit)
{
    const auto count = keptSegmentCount (props);
    if (count == 0)
        return;

    if (const auto* block = props.getVarPointer ("markerSegments"); block != nullptr && block->isBinaryData())
    {
        const auto& bytes = *block->getBinaryData();
        jpeg::forEachSegmentIn (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize(), (size_t) count, visit);
        return;
    }

    juce::MemoryBlock payload;
    for (const auto& segment : keyedSegments (props, count))
    {
        payload.reset();
        if (segment.dataAt >= 0)
            payload.fromBase64Encoding (props.getValueAt (segment.dataAt).toString());
        visit (markerCodeOf (props.getValueAt (segment.codeAt)), static_cast<const uint8_t*> (payload.getData()), payload.getSize());
    }
}

bool JPEGImageFormat::changeKeptSegments (juce::NamedValueSet& props,
                                          const std::function<bool (int code, uint8_t* payload, size_t length)>& change)
{
    const auto count = keptSegmentCount (props);
    if (count == 0)
        return false;

    bool changed = false;
    if (auto* block = props.getVarPointer ("markerSegments"); block != nullptr && block->isBinaryData())
    {
        auto& bytes = *block->getBinaryData();
        jpeg::forEachSegmentIn (static_cast<uint8_t*> (bytes.getData()), bytes.getSize(), (size_t) count, [&] (int code, uint8_t* payload, size_t length)
                                { changed = change (code, payload, length) || changed; });
        return changed;
    }

    for (const auto& segment : keyedSegments (props, count))
    {
        if (segment.dataAt < 0)
            continue;
        juce::MemoryBlock payload;
        payload.fromBase64Encoding (props.getValueAt (segment.dataAt).toString());
        if (change (markerCodeOf (props.getValueAt (segment.codeAt)), static_cast<uint8_t*> (payload.getData()), payload.getSize()))
        {
            *props.getVarPointerAt (segment.dataAt) = payload.toBase64Encoding();
            changed = true;
        }
    }
    return changed;
}

} // namespace corvane
