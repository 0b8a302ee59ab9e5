#include "ImageFormats.h"

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <jerror.h> // after jpeglib.h, for the warning codes

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <vector>

namespace corvane
{
namespace
{
    // libjpeg reports errors through error_exit, which must not return: we jump back
    // to the frame that called setjmp. Nothing with a destructor lives in between.
    struct JpegErrorManager
    {
        jpeg_error_mgr pub;
        std::jmp_buf jump;
        bool endedEarly = false;
    };

    [[noreturn]] void jpegErrorExit (j_common_ptr cinfo)
    {
        std::longjmp (reinterpret_cast<JpegErrorManager*> (cinfo->err)->jump, 1);
    }

    void jpegOutputMessage (j_common_ptr) {}

    // Where the data runs out, or a scan's data stops at a marker, libjpeg warns and
    // fills the rest of the picture with grey; a picture that stops short is a
    // failure, not a picture. The last two rows of blocks may be decoded before
    // they are handed out, so data ending there only lacks its end marker or some
    // padding, and still loads.
    void jpegEmitMessage (j_common_ptr cinfo, int level)
    {
        const auto code = cinfo->err->msg_code;
        if (level >= 0 || (code != JWRN_JPEG_EOF && code != JWRN_HIT_MARKER) || ! cinfo->is_decompressor)
            return;

        const auto* dinfo = reinterpret_cast<j_decompress_ptr> (cinfo);
        const auto lastRows = (JDIMENSION) (2 * dinfo->max_v_samp_factor * DCTSIZE);
        if (dinfo->output_height == 0 || dinfo->output_scanline + lastRows < dinfo->output_height)
        {
            reinterpret_cast<JpegErrorManager*> (cinfo->err)->endedEarly = true;
            jpegErrorExit (cinfo);
        }
    }

    void setUpErrors (JpegErrorManager& err)
    {
        jpeg_std_error (&err.pub);
        err.pub.error_exit = jpegErrorExit;
        err.pub.output_message = jpegOutputMessage;
        err.pub.emit_message = jpegEmitMessage;
    }

    // A crafted progressive file can hold thousands of tiny scans that each cost a
    // pass over the whole picture.
    constexpr int maxScans = 500;

    void limitScans (j_common_ptr cinfo)
    {
        if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr> (cinfo)->input_scan_number > maxScans)
            jpegErrorExit (cinfo);
    }

    bool startsWith (const juce::MemoryBlock& block, const char* text, size_t length)
    {
        return block.getSize() >= length && std::memcmp (block.getData(), text, length) == 0;
    }

    //==============================================================================
    struct Marker
    {
        int code;
        juce::MemoryBlock payload;
    };

    // Where decoded rows go: three bytes B, G, R per pixel (the framework's RGB image)
    // or four, A, R, G, B with A = 255 (our picture's rows).
    struct JpegRowTarget
    {
        bool argb = false;
        // Called once the sides are known: sets firstRow and lineStride, or false.
        std::function<bool (int width, int height)> allocate;
        uint8_t* firstRow = nullptr;
        size_t lineStride = 0;

        uint8_t* row (int y) const noexcept { return firstRow + (size_t) y * lineStride; }
    };

    struct JpegReadState
    {
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        JpegRowTarget* target = nullptr;
        int width = 0, height = 0;
        std::vector<Marker> markers;
        std::vector<uint8_t> cmyk;
        std::vector<JSAMPROW> rows;
        int resX = 72, resY = 72;
        int rowsDone = 0;
        size_t consumed = 0;
    };

    inline uint8_t timesK (unsigned c, unsigned k) { return (uint8_t) (c * k / 255); }

    bool readJpeg (jpeg_decompress_struct& cinfo, JpegErrorManager& err, jpeg_progress_mgr& progress, JpegReadState& s)
    {
        if (setjmp (err.jump))
            return false;

        jpeg_create_decompress (&cinfo);
        cinfo.progress = &progress;
        jpeg_mem_src (&cinfo, s.bytes, (unsigned long) s.size);

        jpeg_save_markers (&cinfo, JPEG_COM, 0xffff);
        for (int m = 0; m < 16; ++m)
            jpeg_save_markers (&cinfo, JPEG_APP0 + m, 0xffff);

        if (jpeg_read_header (&cinfo, TRUE) != JPEG_HEADER_OK)
            return false;
        if (! isOpenableImageSize (cinfo.image_width, cinfo.image_height))
            return false;

        const bool isCmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
        auto& target = *s.target;
        // libjpeg-turbo fills the alpha byte of JCS_EXT_ARGB with 255.
        cinfo.out_color_space = isCmyk ? JCS_CMYK : (target.argb ? JCS_EXT_ARGB : JCS_EXT_BGR);

        for (auto* m = cinfo.marker_list; m != nullptr; m = m->next)
        {
            Marker marker { (int) m->marker, juce::MemoryBlock (m->data, m->data_length) };

            // An ICC profile of a CMYK source does not describe the RGB pixels we make.
            if (isCmyk && marker.code == JPEG_APP0 + 2 && startsWith (marker.payload, "ICC_PROFILE", 11))
                continue;
            s.markers.push_back (std::move (marker));
        }

        if (cinfo.saw_JFIF_marker && (cinfo.density_unit == 1 || cinfo.density_unit == 2) && cinfo.X_density > 1 && cinfo.Y_density > 1)
        {
            // Per centimetre: back to the whole dots per inch it was made from.
            const double perInch = cinfo.density_unit == 2 ? 2.54 : 1.0;
            s.resX = (int) std::lround (cinfo.X_density * perInch);
            s.resY = (int) std::lround (cinfo.Y_density * perInch);
        }

        jpeg_start_decompress (&cinfo);

        const int width = (int) cinfo.output_width, height = (int) cinfo.output_height;
        if (! isAcceptedImageSize (width, height))
            return false;

        if (! target.allocate (width, height))
            return false;
        s.width = width;
        s.height = height;

        const int batch = std::max (1, cinfo.rec_outbuf_height);
        s.rows.resize ((size_t) batch);
        if (isCmyk)
        {
            s.cmyk.resize ((size_t) width * 4 * (size_t) batch);
            for (int i = 0; i < batch; ++i)
                s.rows[(size_t) i] = s.cmyk.data() + (size_t) i * (size_t) width * 4;
        }

        while (cinfo.output_scanline < cinfo.output_height)
        {
            const int y = (int) cinfo.output_scanline;
            const int wanted = std::min (batch, height - y);

            if (! isCmyk)
                for (int i = 0; i < wanted; ++i)
                    s.rows[(size_t) i] = target.row (y + i);

            const int got = (int) jpeg_read_scanlines (&cinfo, s.rows.data(), (JDIMENSION) wanted);

            // libjpeg's CMYK comes Adobe-style inverted (255 = no ink), so the
            // colour is simply C, M, Y scaled by K.
            if (isCmyk)
                for (int i = 0; i < got; ++i)
                {
                    const uint8_t* p = s.rows[(size_t) i];
                    uint8_t* out = target.row (y + i);
                    if (target.argb)
                        for (int x = 0; x < width; ++x, p += 4, out += 4)
                        {
                            out[0] = 255;
                            out[1] = timesK (p[0], p[3]);
                            out[2] = timesK (p[1], p[3]);
                            out[3] = timesK (p[2], p[3]);
                        }
                    else
                        for (int x = 0; x < width; ++x, p += 4, out += 3)
                        {
                            out[0] = timesK (p[2], p[3]);
                            out[1] = timesK (p[1], p[3]);
                            out[2] = timesK (p[0], p[3]);
                        }
                }

            s.rowsDone = y + got;
        }

        jpeg_finish_decompress (&cinfo);
        s.consumed = s.size - (cinfo.src != nullptr ? cinfo.src->bytes_in_buffer : 0);
        return true;
    }

    // Decodes into the target; the markers and density land in the state. False with
    // nothing allocated, or with a picture that broke off (its rows from rowsDone on
    // are left to the caller); err.endedEarly tells a picture that stops short.
    bool decodeJpeg (JpegReadState& state, JpegErrorManager& err)
    {
        jpeg_decompress_struct cinfo;
        std::memset (&cinfo, 0, sizeof (cinfo));
        setUpErrors (err);
        cinfo.err = &err.pub;
        jpeg_progress_mgr progress {};
        progress.progress_monitor = limitScans;

        bool complete = false;
        try
        {
            complete = readJpeg (cinfo, err, progress, state);
        }
        catch (const std::bad_alloc&)
        {
            complete = false;
        }
        jpeg_destroy_decompress (&cinfo);
        return complete;
    }

    // The properties decodeImage gives its image.
    void setDecodedProperties (juce::NamedValueSet& props, const JpegReadState& state)
    {
        props.set ("originalImageHadAlpha", false);
        props.set ("resX", state.resX);
        props.set ("resY", state.resY);

        if (! state.markers.empty())
        {
            props.set ("markerCount", (int) state.markers.size());
            for (size_t k = 0; k < state.markers.size(); ++k)
            {
                props.set ("Marker" + juce::String ((int) k), state.markers[k].code);
                props.set ("MarkerData" + juce::String ((int) k), state.markers[k].payload.toBase64Encoding());
            }
        }
    }

    //==============================================================================
    struct JpegWriteState
    {
        jpeg_destination_mgr dest;
        juce::OutputStream* out = nullptr;
        std::vector<uint8_t> buffer;
    };

    void initDestination (j_compress_ptr cinfo)
    {
        auto* s = reinterpret_cast<JpegWriteState*> (cinfo->dest);
        s->dest.next_output_byte = s->buffer.data();
        s->dest.free_in_buffer = s->buffer.size();
    }

    boolean emptyOutputBuffer (j_compress_ptr cinfo)
    {
        auto* s = reinterpret_cast<JpegWriteState*> (cinfo->dest);
        if (! s->out->write (s->buffer.data(), s->buffer.size()))
            jpegErrorExit (reinterpret_cast<j_common_ptr> (cinfo));
        initDestination (cinfo);
        return TRUE;
    }

    void termDestination (j_compress_ptr cinfo)
    {
        auto* s = reinterpret_cast<JpegWriteState*> (cinfo->dest);
        const size_t used = s->buffer.size() - s->dest.free_in_buffer;
        if (used > 0 && ! s->out->write (s->buffer.data(), used))
            jpegErrorExit (reinterpret_cast<j_common_ptr> (cinfo));
    }

    int densityFrom (const juce::NamedValueSet& props, const char* key)
    {
        const double v = props.getWithDefault (key, 72);
        if (! std::isfinite (v) || v <= 0.0)
            return 72;
        return (int) std::clamp (v, 1.0, 65535.0);
    }

    bool isSkippedMarker (int code, const juce::MemoryBlock& payload)
    {
        // The library writes its own JFIF header; an Adobe segment would describe a
        // colour transform we do not use.
        if (code == JPEG_APP0 && payload.getSize() > 4 && (startsWith (payload, "JFIF\0", 5) || startsWith (payload, "Adobe", 5)))
            return true;
        if (code == JPEG_APP0 + 14 && startsWith (payload, "Adobe", 5))
            return true;
        const bool known = (code >= JPEG_APP0 && code <= JPEG_APP0 + 15) || code == JPEG_COM;
        return ! known || payload.getSize() > 65533;
    }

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

        std::vector<Marker> markers;
        std::vector<uint8_t> rows;
        std::vector<JSAMPROW> rowPointers;
    };

    void readKeptMarkers (const juce::NamedValueSet& props, JpegRowSource& src)
    {
        const int markerCount = juce::jlimit (0, 65536, (int) props.getWithDefault ("markerCount", 0));
        for (int k = 0; k < markerCount; ++k)
        {
            const int code = props.getWithDefault ("Marker" + juce::String (k), 0);
            juce::MemoryBlock payload;
            payload.fromBase64Encoding (props.getWithDefault ("MarkerData" + juce::String (k), juce::String()).toString());
            if (! isSkippedMarker (code, payload))
                src.markers.push_back ({ code, std::move (payload) });
        }
    }

    bool writeJpeg (jpeg_compress_struct& cinfo,
                    JpegErrorManager& err,
                    JpegWriteState& dest,
                    int quality,
                    int densityX,
                    int densityY,
                    JpegRowSource& src)
    {
        if (setjmp (err.jump))
            return false;

        jpeg_create_compress (&cinfo);
        dest.dest.init_destination = initDestination;
        dest.dest.empty_output_buffer = emptyOutputBuffer;
        dest.dest.term_destination = termDestination;
        cinfo.dest = &dest.dest;

        const bool argb = src.layout == JpegRowSource::Layout::opaqueArgb;
        cinfo.image_width = (JDIMENSION) src.width;
        cinfo.image_height = (JDIMENSION) src.height;
        cinfo.input_components = argb ? 4 : 3;
        cinfo.in_color_space = argb ? JCS_EXT_ARGB : JCS_EXT_BGR;
        jpeg_set_defaults (&cinfo);

        cinfo.write_JFIF_header = TRUE;
        cinfo.density_unit = 1;
        cinfo.X_density = (UINT16) densityX;
        cinfo.Y_density = (UINT16) densityY;
        cinfo.dct_method = JDCT_FLOAT;
        cinfo.optimize_coding = TRUE;
        jpeg_set_quality (&cinfo, quality, TRUE);

        jpeg_start_compress (&cinfo, TRUE);

        for (auto& m : src.markers)
            jpeg_write_marker (&cinfo,
                               m.code,
                               static_cast<const JOCTET*> (m.payload.getData()),
                               (unsigned int) m.payload.getSize());

        const int width = src.width, height = src.height;
        const int batch = (int) src.rowPointers.size();

        for (int y = 0; y < height; y += batch)
        {
            const int count = std::min (batch, height - y);
            for (int i = 0; i < count; ++i)
            {
                const uint8_t* p = src.firstRow + (size_t) (y + i) * src.lineStride;
                if (src.layout != JpegRowSource::Layout::premultipliedBgra)
                {
                    src.rowPointers[(size_t) i] = const_cast<JSAMPROW> (p);
                    continue;
                }

                uint8_t* out = src.rows.data() + (size_t) i * (size_t) width * 3;
                src.rowPointers[(size_t) i] = out;
                for (int x = 0; x < width; ++x, p += 4, out += 3)
                {
                    const unsigned a = p[3];
                    if (a == 255 || a == 0)
                    {
                        out[0] = a == 0 ? 0 : p[0];
                        out[1] = a == 0 ? 0 : p[1];
                        out[2] = a == 0 ? 0 : p[2];
                    }
                    else
                    {
                        out[0] = (uint8_t) std::min (255u, p[0] * 255u / a);
                        out[1] = (uint8_t) std::min (255u, p[1] * 255u / a);
                        out[2] = (uint8_t) std::min (255u, p[2] * 255u / a);
                    }
                }
            }
            jpeg_write_scanlines (&cinfo, src.rowPointers.data(), (JDIMENSION) count);
        }

        jpeg_finish_compress (&cinfo);
        return true;
    }

    bool encodeJpeg (JpegRowSource& src, const juce::NamedValueSet& props, int qualityPercent, juce::OutputStream& out)
    {
        readKeptMarkers (props, src);

        constexpr int batch = 16;
        src.rowPointers.resize (batch);
        if (src.layout == JpegRowSource::Layout::premultipliedBgra)
            src.rows.resize ((size_t) src.width * 3 * batch);

        JpegWriteState dest;
        dest.out = &out;
        dest.buffer.resize (65536);

        jpeg_compress_struct cinfo;
        std::memset (&cinfo, 0, sizeof (cinfo));
        JpegErrorManager err;
        setUpErrors (err);
        cinfo.err = &err.pub;

        bool ok = false;
        try
        {
            ok = writeJpeg (cinfo, err, dest, qualityPercent, densityFrom (props, "resX"), densityFrom (props, "resY"), src);
        }
        catch (const std::bad_alloc&)
        {
            ok = false;
        }
        jpeg_destroy_compress (&cinfo);

        if (! ok)
            return false;

        return flushAndCheck (out);
    }
} // namespace

//==============================================================================
bool JPEGImageFormat::canUnderstand (juce::InputStream& in)
{
    uint8_t header[10];
    return in.read (header, 10) == 10 && header[0] == 0xff && header[1] == 0xd8 && header[2] == 0xff;
}

bool JPEGImageFormat::usesFileExtension (const juce::File& f)
{
    return f.hasFileExtension ("jpeg;jpg");
}

juce::Image JPEGImageFormat::decodeImage (juce::InputStream& in)
{
    try
    {
        const auto start = in.getPosition();
        juce::MemoryBlock bytes;
        in.readIntoMemoryBlock (bytes);
        if (bytes.getSize() <= 16)
            return {};

        juce::Image image;
        std::optional<juce::Image::BitmapData> bitmap; // outside the jump's reach
        JpegRowTarget target;
        target.allocate = [&] (int width, int height)
        {
            image = createImage (juce::Image::RGB, width, height, false);
            if (image.isNull())
                return false;
            bitmap.emplace (image, juce::Image::BitmapData::writeOnly);
            target.firstRow = bitmap->data;
            target.lineStride = (size_t) bitmap->lineStride;
            return true;
        };

        JpegReadState state;
        state.bytes = static_cast<const uint8_t*> (bytes.getData());
        state.size = bytes.getSize();
        state.target = &target;
        JpegErrorManager err;
        const bool complete = decodeJpeg (state, err);
        bitmap.reset();

        if (err.endedEarly)
        {
            noteDecodeFailure ({ DecodeFailure::Kind::incomplete, (int64_t) image.getWidth(), (int64_t) image.getHeight() });
            return {};
        }

        if (image.isNull())
            return {};

        if (complete)
            in.setPosition (start + (juce::int64) state.consumed);
        else
        {
            // A picture that breaks off keeps what was decoded; the rest is black.
            juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
            for (int y = state.rowsDone; y < data.height; ++y)
                std::memset (data.getLinePointer (y), 0, (size_t) data.width * (size_t) data.pixelStride);
        }

        setDecodedProperties (*image.getProperties(), state);
        return image;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

bool JPEGImageFormat::decodeArgb (const void* data, size_t size, const std::function<uint8_t*(int width, int height)>& allocate, juce::NamedValueSet& properties)
{
    try
    {
        if (data == nullptr || size <= 16)
            return false;

        JpegRowTarget target;
        target.argb = true;
        target.allocate = [&] (int width, int height)
        {
            target.firstRow = allocate (width, height);
            target.lineStride = (size_t) width * 4;
            return target.firstRow != nullptr;
        };

        JpegReadState state;
        state.bytes = static_cast<const uint8_t*> (data);
        state.size = size;
        state.target = &target;
        JpegErrorManager err;
        const bool complete = decodeJpeg (state, err);

        if (err.endedEarly)
        {
            noteDecodeFailure ({ DecodeFailure::Kind::incomplete, (int64_t) state.width, (int64_t) state.height });
            return false;
        }

        if (target.firstRow == nullptr)
            return false;

        if (! complete)
        {
            // As decodeImage: the rows after a break are opaque black.
            for (int y = state.rowsDone; y < state.height; ++y)
            {
                auto* p = target.row (y);
                for (int x = 0; x < state.width; ++x, p += 4)
                {
                    p[0] = 255;
                    p[1] = p[2] = p[3] = 0;
                }
            }
        }

        setDecodedProperties (properties, state);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool JPEGImageFormat::writeImageToStream (const juce::Image& source, juce::OutputStream& out)
{
    if (source.isNull() || source.getWidth() < 1 || source.getHeight() < 1)
        return false;

    try
    {
        auto image = source;
        if (image.getFormat() != juce::Image::RGB && image.getFormat() != juce::Image::ARGB)
            image = source.convertedToFormat (juce::Image::ARGB);
        const bool hasAlpha = image.getFormat() == juce::Image::ARGB;

        float q = quality;
        if (q < 0.0f)
        {
            q = defaultQuality;
            quality = q;
        }
        const int qualityPercent = juce::jlimit (0, 100, juce::roundToInt (q * 100.0f));

        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        JpegRowSource src;
        src.layout = hasAlpha ? JpegRowSource::Layout::premultipliedBgra : JpegRowSource::Layout::bgr;
        src.firstRow = data.data;
        src.lineStride = (size_t) data.lineStride;
        src.width = data.width;
        src.height = data.height;
        return encodeJpeg (src, *source.getProperties(), qualityPercent, out);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool JPEGImageFormat::writeOpaqueArgb (const uint8_t* firstRow, int width, int height, const juce::NamedValueSet& properties, juce::OutputStream& out)
{
    if (firstRow == nullptr || width < 1 || height < 1)
        return false;

    try
    {
        JpegRowSource src;
        src.layout = JpegRowSource::Layout::opaqueArgb;
        src.firstRow = firstRow;
        src.lineStride = (size_t) width * 4;
        src.width = width;
        src.height = height;
        return encodeJpeg (src, properties, juce::roundToInt (defaultQuality * 100.0f), out);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

} // namespace corvane
