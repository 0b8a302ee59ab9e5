#include "ImageFormats.h"

#include "ImageFormatThreads.h"
#include "JpegDataChecks.h"
#include "JpegDataWatch.h"
#include "JpegMarkers.h"
#include "JpegWriter.h"

#include <jerror.h> // after jpeglib.h, for the error codes

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace corvane
{
namespace jpeg
{
    namespace
    {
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
            HeaderSegments header; // the COM and APPn segments before the picture's data
            std::vector<uint8_t> cmyk;
            std::vector<JSAMPROW> rows;
            int resX = 72, resY = 72;
            int64_t frameWidth = 0, frameHeight = 0; // as the frame header says, once read
            int rowsDone = 0;
            size_t consumed = 0;
            int decodeBands = 1; // 0: chosen by size and cores
            int coverSide = 0; // above 0: decoded at the smallest scale that still reaches it
            ScanSource source;
        };

        inline uint8_t timesK (unsigned c, unsigned k) { return (uint8_t) (c * k / 255); }

        //==============================================================================
        // A large baseline picture is decoded in bands of rows, each by a decompressor of its
        // own on the same bytes that skips to its first row. Skipping still decodes the
        // Huffman data above: on a 24 MP photograph at quality 92 that is about 0.68 of a
        // row's whole cost (thread CPU time), so the bands get shorter further down, each
        // then taking about as long as the first. By that figure more than three bands gain
        // almost nothing for their CPU time (three: 0.70 of the one-thread time for 2.1
        // times its CPU; eight: 0.68 for 5.4 times).
        namespace decodebands
        {
            constexpr double skipCost = 0.68;
            constexpr int maxBands = 3;
            constexpr int64_t minPixels = int64_t (1) << 20;

            // Row ranges of whole iMCU rows, top to bottom; empty ones left out.
            std::vector<std::pair<int, int>> split (int height, int rowsPerMcu, int bands)
            {
                std::vector<double> weights ((size_t) bands);
                double total = 0.0, weight = 1.0;
                for (auto& w : weights)
                {
                    w = weight;
                    total += weight;
                    weight *= 1.0 - skipCost;
                }

                std::vector<std::pair<int, int>> ranges;
                double sum = 0.0;
                int first = 0;
                for (int b = 0; b < bands && first < height; ++b)
                {
                    sum += weights[(size_t) b];
                    int end = b + 1 == bands ? height : (int) (height * (sum / total));
                    end = std::min (height, (end + rowsPerMcu - 1) / rowsPerMcu * rowsPerMcu);
                    if (end > first)
                        ranges.emplace_back (first, end);
                    first = std::max (first, end);
                }
                if (! ranges.empty())
                    ranges.back().second = height;
                return ranges;
            }

            struct BandErrors
            {
                JpegErrorManager manager;
                bool warned = false;
            };

            // Any warning means damage somewhere: the caller decodes again on one thread, so a
            // damaged file gives what it always gave.
            void noteWarning (j_common_ptr cinfo, int level)
            {
                if (level < 0)
                    reinterpret_cast<BandErrors*> (cinfo->err)->warned = true;
            }

            bool readBand (jpeg_decompress_struct& cinfo, BandErrors& err, const JpegReadState& s, int firstRow, int endRow)
            {
                if (setjmp (err.manager.jump))
                    return false;

                jpeg_create_decompress (&cinfo);
                jpeg_mem_src (&cinfo, s.bytes, (unsigned long) s.size);
                if (jpeg_read_header (&cinfo, TRUE) != JPEG_HEADER_OK)
                    return false;
                cinfo.out_color_space = JCS_EXT_ARGB;
                jpeg_start_decompress (&cinfo);
                if ((int) cinfo.output_width != s.width || (int) cinfo.output_height != s.height)
                    return false;

                if (firstRow > 0 && (int) jpeg_skip_scanlines (&cinfo, (JDIMENSION) firstRow) != firstRow)
                    return false;

                JSAMPROW rows[16];
                const int batch = std::clamp (cinfo.rec_outbuf_height, 1, 16);
                while ((int) cinfo.output_scanline < endRow && ! err.warned)
                {
                    const int y = (int) cinfo.output_scanline;
                    const int wanted = std::min (batch, endRow - y);
                    for (int i = 0; i < wanted; ++i)
                        rows[i] = s.target->row (y + i);
                    if (jpeg_read_scanlines (&cinfo, rows, (JDIMENSION) wanted) == 0)
                        return false;
                }
                return ! err.warned;
            }

            bool decodeBand (const JpegReadState& s, int firstRow, int endRow)
            {
                jpeg_decompress_struct cinfo;
                std::memset (&cinfo, 0, sizeof (cinfo));
                BandErrors err;
                setUpErrors (err.manager);
                err.manager.pub.emit_message = noteWarning;
                cinfo.err = &err.manager.pub;

                bool ok = false;
                try
                {
                    ok = readBand (cinfo, err, s, firstRow, endRow);
                }
                catch (const std::bad_alloc&)
                {
                    ok = false;
                }
                jpeg_destroy_decompress (&cinfo);
                return ok;
            }

            // True with every row decoded; false leaves rows to be decoded again.
            bool decode (const jpeg_decompress_struct& started, const JpegReadState& s)
            {
                // Arithmetic-coded data costs about as much to skip as to decode: its bands
                // would take the whole time of the first and all the more CPU.
                if (started.progressive_mode || started.arith_code || jpeg_has_multiple_scans (const_cast<j_decompress_ptr> (&started))
                    || ! s.target->argb || started.out_color_space != JCS_EXT_ARGB)
                    return false;

                int bands = s.decodeBands;
                if (bands == 0)
                    bands = (int64_t) s.width * s.height >= minPixels ? std::min (maxBands, getRowBandThreadCount()) : 1;
                if (bands < 2)
                    return false;

                const auto ranges = split (s.height, started.max_v_samp_factor * DCTSIZE, bands);
                if (ranges.size() < 2)
                    return false;

                std::atomic<bool> ok { true };
                detail::forEachPiece ((int) ranges.size(), [&] (int b)
                                      {
                                      if (ok && ! decodeBand (s, ranges[(size_t) b].first, ranges[(size_t) b].second))
                                          ok = false; });
                return ok;
            }
        } // namespace decodebands

        // Frames the library refuses while it reads their header, before their sides are
        // checked here, noted with the reason: a side of 0, a side past the library's bound
        // of 65500, samples of other than 8 bits.
        void noteRefusedFrame (const jpeg_decompress_struct& cinfo)
        {
            static_assert (JPEG_MAX_DIMENSION == 65500, "the bound the words below give");
            DecodeFailure failure { DecodeFailure::Kind::none, (int64_t) cinfo.image_width, (int64_t) cinfo.image_height };
            switch (cinfo.err->msg_code)
            {
                case JERR_EMPTY_IMAGE:
                    if (failure.width == 0 || failure.height == 0)
                        failure.kind = DecodeFailure::Kind::noPixels;
                    break;
                case JERR_IMAGE_TOO_BIG:
                    // Beyond the program's own limits it is told as every picture is.
                    failure.kind = DecodeFailure::Kind::beyondLimits;
                    if (isAcceptedImageSize (failure.width, failure.height))
                    {
                        failure.kind = DecodeFailure::Kind::unsupportedForm;
                        std::snprintf (failure.form, sizeof (failure.form), "a JPEG of more than 65,500 pixels on a side (%lld x %lld)", (long long) failure.width, (long long) failure.height);
                    }
                    break;
                case JERR_BAD_PRECISION:
                    failure.kind = DecodeFailure::Kind::unsupportedForm;
                    std::snprintf (failure.form, sizeof (failure.form), "a JPEG of %d-bit samples", cinfo.data_precision);
                    break;
                default:
                    break;
            }
            if (failure.kind != DecodeFailure::Kind::none)
                noteDecodeFailure (failure);
        }

        bool readJpeg (jpeg_decompress_struct& cinfo, JpegErrorManager& err, jpeg_progress_mgr& progress, JpegReadState& s)
        {
            if (setjmp (err.jump))
            {
                noteRefusedFrame (cinfo);
                return false;
            }

            jpeg_create_decompress (&cinfo);
            cinfo.progress = &progress;
            setUpScanSource (s.source, s.bytes, s.size);
            cinfo.src = &s.source.pub;
            err.arithmetic.source = &s.source;

            keepHeaderSegments (cinfo, s.header);

            if (jpeg_read_header (&cinfo, TRUE) != JPEG_HEADER_OK)
                return false;
            s.frameWidth = (int64_t) cinfo.image_width;
            s.frameHeight = (int64_t) cinfo.image_height;
            if (s.coverSide > 0)
            {
                // Decoded smaller: the picture's size is checked at its scale below.
                if (! isAcceptedImageSize (s.frameWidth, s.frameHeight))
                {
                    noteDecodeFailure ({ DecodeFailure::Kind::beyondLimits, s.frameWidth, s.frameHeight });
                    return false;
                }
            }
            else if (! isOpenableImageSize (cinfo.image_width, cinfo.image_height))
                return false;
            noteScanComponents (&cinfo);

            // A Huffman-coded file too short to hold its picture is refused before the
            // picture is allocated (libjpeg would fill it with grey first).
            if (! cinfo.arith_code)
            {
                std::array<JpegSampling, MAX_COMPONENTS> sampling;
                const auto count = (size_t) std::clamp (cinfo.num_components, 0, MAX_COMPONENTS);
                for (size_t c = 0; c < count; ++c)
                    sampling[c] = { cinfo.comp_info[c].h_samp_factor, cinfo.comp_info[c].v_samp_factor };
                if ((int64_t) s.size < smallestHuffmanJpegBytes (cinfo.image_width, cinfo.image_height, std::span (sampling.data(), count)))
                {
                    noteDecodeFailure ({ DecodeFailure::Kind::incomplete, (int64_t) cinfo.image_width, (int64_t) cinfo.image_height });
                    return false;
                }
            }
            else if (! jpeg_has_multiple_scans (&cinfo) && (int64_t) cinfo.image_width * cinfo.image_height > arithmeticPixelsPerByte * (int64_t) s.size
                     && ! arithmeticScanHoldsFrame (s.bytes, s.size))
            {
                // (The scans of a multi-scan file are all read before its rows are allocated,
                // those of a single-scan file as its rows are decoded.)
                err.endedEarly = true;
                return false;
            }

            const bool isCmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
            auto& target = *s.target;
            // libjpeg-turbo fills the alpha byte of JCS_EXT_ARGB with 255.
            cinfo.out_color_space = isCmyk ? JCS_CMYK : (target.argb ? JCS_EXT_ARGB : JCS_EXT_BGR);

            // An ICC profile of a CMYK source does not describe the RGB pixels we make.
            if (isCmyk)
            {
                SegmentList kept;
                forEachSegmentIn (s.header.segments, [&kept] (int code, const uint8_t* payload, size_t length)
                                  {
                                  if (code != JPEG_APP0 + 2 || ! startsWith (payload, length, "ICC_PROFILE", 11))
                                      kept.add (code, payload, length); });
                s.header.segments = std::move (kept);
            }

            if (cinfo.saw_JFIF_marker && (cinfo.density_unit == 1 || cinfo.density_unit == 2) && cinfo.X_density > 1 && cinfo.Y_density > 1)
            {
                // Per centimetre: back to the whole dots per inch it was made from.
                const double perInch = cinfo.density_unit == 2 ? 2.54 : 1.0;
                s.resX = (int) std::lround (cinfo.X_density * perInch);
                s.resY = (int) std::lround (cinfo.Y_density * perInch);
            }

            if (s.coverSide > 0)
            {
                // The smallest of the library's scales (n / 8) whose longer side still
                // reaches the side asked for, or the whole picture.
                for (unsigned eighths = 1; eighths <= 8; ++eighths)
                {
                    cinfo.scale_num = eighths;
                    cinfo.scale_denom = 8;
                    jpeg_calc_output_dimensions (&cinfo);
                    if ((int64_t) std::max (cinfo.output_width, cinfo.output_height) >= s.coverSide)
                        break;
                }
                if (! isOpenableImageSize (cinfo.output_width, cinfo.output_height))
                    return false;
            }

            jpeg_start_decompress (&cinfo);
            if (endedBeforeItsLastScan (&cinfo, err))
            {
                err.endedEarly = true;
                return false;
            }

            const int width = (int) cinfo.output_width, height = (int) cinfo.output_height;
            if (! isAcceptedImageSize (width, height))
                return false;

            if (! target.allocate (width, height))
            {
                noteAllocationFailure();
                return false;
            }
            s.width = width;
            s.height = height;

            if (! isCmyk && s.decodeBands != 1 && decodebands::decode (cinfo, s))
            {
                // The bands read no further than their last rows.
                s.rowsDone = height;
                return true;
            }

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
            progress.progress_monitor = watchScans;

            bool complete = false, outOfMemory = false;
            try
            {
                complete = readJpeg (cinfo, err, progress, state);
            }
            catch (const std::bad_alloc&)
            {
                outOfMemory = true;
                complete = false;
            }
            if (outOfMemory || state.header.outOfMemory)
                noteAllocationFailure();
            jpeg_destroy_decompress (&cinfo);
            return complete;
        }

        // The properties decodeImage gives its image.
        void setDecodedProperties (juce::NamedValueSet& props, const JpegReadState& state)
        {
            props.set ("originalImageHadAlpha", false);
            props.set ("resX", state.resX);
            props.set ("resY", state.resY);

            setKeptSegmentProperties (props, state.header.segments);
        }
    } // namespace
} // namespace jpeg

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

// decodeImage, at the smallest scale that reaches coverSide where it is above 0.
static juce::Image decodeToImage (juce::InputStream& in, int coverSide)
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
        jpeg::JpegRowTarget target;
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

        jpeg::JpegReadState state;
        state.bytes = static_cast<const uint8_t*> (bytes.getData());
        state.size = bytes.getSize();
        state.target = &target;
        state.coverSide = coverSide;
        jpeg::JpegErrorManager err;
        const bool complete = jpeg::decodeJpeg (state, err);
        bitmap.reset();

        if (err.endedEarly)
        {
            noteDecodeFailure ({ DecodeFailure::Kind::incomplete, state.frameWidth, state.frameHeight });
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

        jpeg::setDecodedProperties (*image.getProperties(), state);
        return image;
    }
    catch (const std::bad_alloc&)
    {
        noteAllocationFailure();
        return {};
    }
}

juce::Image JPEGImageFormat::decodeImage (juce::InputStream& in)
{
    return decodeToImage (in, 0);
}

juce::Image JPEGImageFormat::decodeImageReaching (juce::InputStream& in, int side)
{
    return decodeToImage (in, std::max (1, side));
}

bool JPEGImageFormat::decodeArgb (const void* data,
                                  size_t size,
                                  const std::function<uint8_t*(int width, int height)>& allocate,
                                  juce::NamedValueSet& properties,
                                  int bands)
{
    try
    {
        if (data == nullptr || size <= 16)
            return false;

        jpeg::JpegRowTarget target;
        target.argb = true;
        target.allocate = [&] (int width, int height)
        {
            target.firstRow = allocate (width, height);
            target.lineStride = (size_t) width * 4;
            return target.firstRow != nullptr;
        };

        jpeg::JpegReadState state;
        state.bytes = static_cast<const uint8_t*> (data);
        state.size = size;
        state.target = &target;
        state.decodeBands = std::max (0, bands);
        jpeg::JpegErrorManager err;
        const bool complete = jpeg::decodeJpeg (state, err);

        if (err.endedEarly)
        {
            noteDecodeFailure ({ DecodeFailure::Kind::incomplete, state.frameWidth, state.frameHeight });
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

        jpeg::setDecodedProperties (properties, state);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        noteAllocationFailure();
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
        jpeg::JpegRowSource src;
        src.layout = hasAlpha ? jpeg::JpegRowSource::Layout::premultipliedBgra : jpeg::JpegRowSource::Layout::bgr;
        src.firstRow = data.data;
        src.lineStride = (size_t) data.lineStride;
        src.width = data.width;
        src.height = data.height;
        return jpeg::encodeJpeg (src, *source.getProperties(), qualityPercent, out, defaultMcusPerEncodeBand);
    }
    catch (const std::bad_alloc&)
    {
        noteDecodeFailure ({ DecodeFailure::Kind::outOfMemory, source.getWidth(), source.getHeight() });
        return false;
    }
}

bool JPEGImageFormat::writeOpaqueArgb (const uint8_t* firstRow, int width, int height, const juce::NamedValueSet& properties, juce::OutputStream& out, int mcusPerBand)
{
    if (firstRow == nullptr || width < 1 || height < 1)
        return false;

    try
    {
        jpeg::JpegRowSource src;
        src.layout = jpeg::JpegRowSource::Layout::opaqueArgb;
        src.firstRow = firstRow;
        src.lineStride = (size_t) width * 4;
        src.width = width;
        src.height = height;
        return jpeg::encodeJpeg (src, properties, juce::roundToInt (defaultQuality * 100.0f), out, mcusPerBand);
    }
    catch (const std::bad_alloc&)
    {
        noteDecodeFailure ({ DecodeFailure::Kind::outOfMemory, width, height });
        return false;
    }
}

} // namespace corvane
