#include "ImageFormats.h"

#include "ImageFormatThreads.h"
#include "platform/BufferRefusals.h"

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <jerror.h> // after jpeglib.h, for the warning codes
#include <jpegint.h> // the entropy coder's interface, which the banded encoder replaces

// Made public by the library for its own optimising coder; we build the same tables
// from counts taken over all bands.
extern "C" void jpeg_gen_optimal_table (j_compress_ptr cinfo, JHUFF_TBL* htbl, long freq[]);

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace corvane
{
namespace
{
    struct ScanSource;

    // What the arithmetic decoder of the current scan has done so far (see
    // decodeWatchedMcu).
    struct ArithmeticWatch
    {
        ScanSource* source = nullptr; // the decoder is watched only on one of these
        boolean (*decodeMcu) (j_decompress_ptr, JBLOCKROW*) = nullptr; // the library's own
        int scan = -1; // the input scan number the rest is about
        int64_t mcusDone = 0;
        int zerosAtBusyMcu = -1; // see decodeWatchedMcu
        JCOEF lastDc[MAX_COMPS_IN_SCAN] {}; // by the scan's component
    };

    // libjpeg reports errors through error_exit, which must not return: we jump back
    // to the frame that called setjmp. Nothing with a destructor lives in between.
    struct JpegErrorManager
    {
        jpeg_error_mgr pub;
        std::jmp_buf jump;
        bool endedEarly = false;
        bool ranOutOfBytes = false; // the data ended without its end marker
        unsigned scannedComponents = 0; // bit c: component c was in a scan
        ArithmeticWatch arithmetic;
    };

    [[noreturn]] void jpegErrorExit (j_common_ptr cinfo)
    {
        // Once the bytes ran out, the library reads the end marker it put in their place:
        // a segment cut short then breaks on it.
        auto& err = *reinterpret_cast<JpegErrorManager*> (cinfo->err);
        if (err.ranOutOfBytes)
            err.endedEarly = true;
        std::longjmp (err.jump, 1);
    }

    void jpegOutputMessage (j_common_ptr) {}

    [[noreturn]] void endEarly (j_common_ptr cinfo)
    {
        reinterpret_cast<JpegErrorManager*> (cinfo->err)->endedEarly = true;
        jpegErrorExit (cinfo);
    }

    // Where data is missing, libjpeg warns and fills the rest of the picture with grey;
    // a picture that stops short is a failure, not a picture. Huffman-coded data says
    // so exactly: a bit the decoder needs is not there (JWRN_HIT_MARKER, wherever the
    // data stops, in whatever row). The end of the bytes (JWRN_JPEG_EOF) loses nothing
    // where only the end marker or the last byte's padding is missing, so it ends the
    // decode only before the picture's data. Arithmetic-coded data stops short where its
    // decoder needs a byte past the file's end (fillScanSource); the zeros it reads after
    // a marker without a word are watched MCU by MCU (decodeWatchedMcu), and a code its
    // decoder cannot read leaves the rest of the scan unread. Whether a multi-scan file
    // lost a whole scan is told once its scans are read (endedBeforeItsLastScan).
    void jpegEmitMessage (j_common_ptr cinfo, int level)
    {
        if (level >= 0 || ! cinfo->is_decompressor)
            return;

        auto& err = *reinterpret_cast<JpegErrorManager*> (cinfo->err);
        const auto code = cinfo->err->msg_code;
        if (code == JWRN_HIT_MARKER)
            endEarly (cinfo);

        if (code == JWRN_ARITH_BAD_CODE)
            endEarly (cinfo);

        if (code == JWRN_JPEG_EOF)
        {
            if (reinterpret_cast<j_decompress_ptr> (cinfo)->global_state == DSTATE_INHEADER)
                endEarly (cinfo);
            err.ranOutOfBytes = true;
        }
    }

    void setUpErrors (JpegErrorManager& err)
    {
        jpeg_std_error (&err.pub);
        err.pub.error_exit = jpegErrorExit;
        err.pub.output_message = jpegOutputMessage;
        err.pub.emit_message = jpegEmitMessage;
    }

    //==============================================================================
    // Every file is read through this source: the library's memory source, but for
    // arithmetic-coded scans. Their decoder reads zeros without a word once it meets a
    // marker, and an encoder leaves out the zero bytes its data would end with (a flat
    // stretch codes to next to nothing), so their data may well end before their last
    // MCUs. While such a scan is decoded, the source hands out its data only, then, where
    // a marker follows it, zero bytes one at a time, counted, then an end marker;
    // decodeWatchedMcu judges the MCUs made from them. Data that runs to the end of the
    // file gets no zeros: a decoder that needs a byte past it is cut short. The decoder of
    // a whole file from libjpeg reads one to three zeros past its data, and a cut of a
    // single byte can need no more and still change the last blocks, so no count of zeros
    // there tells a file that lacks only its end marker from one that lacks data.
    struct ScanSource
    {
        jpeg_source_mgr pub; // first: the library sees only this
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        bool inScan = false;
        size_t scanEnd = 0; // where the scan's data ends: its next marker, or the end
        int zerosGiven = 0;
        bool gaveEndMarker = false;

        // Whether the scan's next MCU may read past its data: no MCU reads more than
        // this many bytes (ten blocks of 64 coefficients, each of a few dozen decisions
        // of at most two bytes).
        bool nearScanEnd() const noexcept
        {
            constexpr size_t mostBytesOfAnMcu = 64 * 1024;
            const bool inData = pub.next_input_byte >= bytes && pub.next_input_byte <= bytes + size;
            return inScan && (! inData || pub.bytes_in_buffer < mostBytesOfAnMcu);
        }
    };

    // What whole files may draw from the zeros after a marker. The decoder holds up to
    // three bytes it has not used yet when it asks for the next; and a scan's last
    // decisions can come from zeros after a stretch that coded to zeros, where the
    // encoder's final interval took them in (its last bytes were zeros, left out).
    // Measured on thousands of files of every layout: MCUs that got anything from zeros
    // came within 4 of them past the data, or within 5 of the scan's last zero.
    constexpr int arithmeticLookaheadBytes = 8;
    constexpr int arithmeticClosingZeroBytes = 16;
    // Zeros handed out before an end marker: enough for every judgement above, and a
    // bound on what a marker reader looking for a restart marker skips.
    constexpr int arithmeticZeroBytesAtMost = 64 * 1024;

    void noSourceAction (j_decompress_ptr) {}

    boolean fillScanSource (j_decompress_ptr cinfo)
    {
        static const JOCTET zero[1] = { 0 };
        static const JOCTET endMarker[2] = { 0xff, JPEG_EOI };
        auto& src = *reinterpret_cast<ScanSource*> (cinfo->src);

        if (src.inScan && src.scanEnd >= src.size)
            endEarly (reinterpret_cast<j_common_ptr> (cinfo));
        if (! src.inScan)
            WARNMS (cinfo, JWRN_JPEG_EOF);

        if (src.inScan && src.zerosGiven < arithmeticZeroBytesAtMost)
        {
            ++src.zerosGiven;
            src.pub.next_input_byte = zero;
            src.pub.bytes_in_buffer = 1;
            return TRUE;
        }

        src.gaveEndMarker = src.inScan;
        src.pub.next_input_byte = endMarker;
        src.pub.bytes_in_buffer = 2;
        return TRUE;
    }

    void skipScanSource (j_decompress_ptr cinfo, long count)
    {
        auto* src = cinfo->src;
        if (count <= 0)
            return;
        while ((size_t) count > src->bytes_in_buffer)
        {
            count -= (long) src->bytes_in_buffer;
            fillScanSource (cinfo);
        }
        src->next_input_byte += count;
        src->bytes_in_buffer -= (size_t) count;
    }

    void setUpScanSource (ScanSource& src, const uint8_t* bytes, size_t size)
    {
        src.bytes = bytes;
        src.size = size;
        src.pub.init_source = noSourceAction;
        src.pub.fill_input_buffer = fillScanSource;
        src.pub.skip_input_data = skipScanSource;
        src.pub.resync_to_restart = jpeg_resync_to_restart;
        src.pub.term_source = noSourceAction;
        src.pub.next_input_byte = bytes;
        src.pub.bytes_in_buffer = size;
    }

    // Where entropy-coded data from at on ends: at the first marker that is not a
    // restart marker (an FF byte of the data is followed by a zero, fill bytes by more
    // FF bytes), or at the end of the bytes.
    size_t scanDataEnd (const uint8_t* b, size_t size, size_t at) noexcept
    {
        for (size_t i = at; i < size; ++i)
        {
            if (b[i] != 0xff)
                continue;
            size_t j = i + 1;
            while (j < size && b[j] == 0xff)
                ++j;
            if (j >= size)
                return size;
            if (b[j] != 0 && (b[j] < JPEG_RST0 || b[j] > JPEG_RST0 + 7))
                return i;
            i = j;
        }
        return size;
    }

    void beginScanData (ScanSource& src)
    {
        const auto* next = src.pub.next_input_byte;
        const size_t at = next >= src.bytes && next <= src.bytes + src.size ? (size_t) (next - src.bytes) : src.size;
        src.inScan = true;
        src.scanEnd = scanDataEnd (src.bytes, src.size, at);
        src.zerosGiven = 0;
        src.gaveEndMarker = false;
        src.pub.next_input_byte = src.bytes + at;
        src.pub.bytes_in_buffer = src.scanEnd - at;
    }

    // Back to the marker after the scan's data, for the library's marker reader.
    void endScanData (j_decompress_ptr cinfo, ScanSource& src)
    {
        if (src.gaveEndMarker && cinfo->unread_marker == JPEG_EOI)
            cinfo->unread_marker = 0;
        src.inScan = false;
        src.pub.next_input_byte = src.bytes + src.scanEnd;
        src.pub.bytes_in_buffer = src.size - src.scanEnd;
    }

    // Past its data a scan's decoder reads zeros. An MCU made from them must be what zeros
    // give with no byte to stand for (no coefficient added, each block's DC that of the
    // block before), as in a flat stretch, unless it draws only on the bytes read ahead
    // or closes the scan: an MCU that gets anything from zeros beyond the first few, with
    // more than a few read after it, lacks bytes the file does not have. The file is cut
    // short, or its frame claims more than its scan holds.
    boolean decodeWatchedMcu (j_decompress_ptr cinfo, JBLOCKROW* blocks)
    {
        auto& watch = reinterpret_cast<JpegErrorManager*> (cinfo->err)->arithmetic;
        auto& src = *watch.source;
        if (cinfo->input_scan_number != watch.scan)
        {
            watch.scan = cinfo->input_scan_number;
            watch.mcusDone = 0;
            watch.zerosAtBusyMcu = -1;
            std::fill (std::begin (watch.lastDc), std::end (watch.lastDc), JCOEF (0)); // the scan's predictor
            beginScanData (src);
        }

        // Scans that code DC values from their first bit, every block of theirs holding
        // one; the others only add to coefficients.
        const bool codesDc = cinfo->Ss == 0 && cinfo->Ah == 0;
        const int count = std::clamp (cinfo->blocks_in_MCU, 0, D_MAX_BLOCKS_IN_MCU);
        const auto component = [cinfo] (int block)
        { return std::clamp (cinfo->MCU_membership[block], 0, MAX_COMPS_IN_SCAN - 1); };

        // The blocks as they were, wherever this MCU may read past the data.
        const bool nearEnd = blocks != nullptr && src.nearScanEnd();
        const int zerosBefore = src.zerosGiven;
        JBLOCK before[D_MAX_BLOCKS_IN_MCU];
        if (nearEnd)
            for (int b = 0; b < count; ++b)
                std::memcpy (before[b], blocks[b][0], sizeof (JBLOCK));

        const auto done = watch.decodeMcu (cinfo, blocks);

        bool nothingNew = true;
        if (blocks != nullptr)
            for (int b = 0; b < count; ++b)
            {
                const JCOEF* after = blocks[b][0];
                auto& lastDc = watch.lastDc[component (b)];
                if (nearEnd)
                    nothingNew = nothingNew
                                 && (codesDc ? after[0] == lastDc && std::memcmp (after + 1, before[b] + 1, (DCTSIZE2 - 1) * sizeof (JCOEF)) == 0
                                             : std::memcmp (after, before[b], sizeof (JBLOCK)) == 0);
                if (codesDc)
                    lastDc = after[0];
            }

        if (! nothingNew && src.zerosGiven > arithmeticLookaheadBytes && watch.zerosAtBusyMcu < 0)
            watch.zerosAtBusyMcu = zerosBefore;
        if (watch.zerosAtBusyMcu >= 0 && src.zerosGiven > watch.zerosAtBusyMcu + arithmeticClosingZeroBytes)
            endEarly (reinterpret_cast<j_common_ptr> (cinfo));

        if (++watch.mcusDone == (int64_t) cinfo->MCUs_per_row * (int64_t) cinfo->MCU_rows_in_scan)
            endScanData (cinfo, src);
        return done;
    }

    // Puts the watch between an arithmetic decoder reading from a ScanSource and its
    // callers; again after a progressive scan's start, which sets a decoder of its own.
    void watchArithmeticDecoder (j_decompress_ptr cinfo)
    {
        auto& watch = reinterpret_cast<JpegErrorManager*> (cinfo->err)->arithmetic;
        if (! cinfo->arith_code || watch.source == nullptr || cinfo->entropy == nullptr || cinfo->entropy->decode_mcu == decodeWatchedMcu)
            return;
        watch.decodeMcu = cinfo->entropy->decode_mcu;
        cinfo->entropy->decode_mcu = decodeWatchedMcu;
    }

    void noteScanComponents (j_decompress_ptr cinfo)
    {
        auto& err = *reinterpret_cast<JpegErrorManager*> (cinfo->err);
        for (int i = 0; i < std::min (cinfo->comps_in_scan, MAX_COMPS_IN_SCAN); ++i)
            if (cinfo->cur_comp_info[i] != nullptr)
                err.scannedComponents |= 1u << (cinfo->cur_comp_info[i]->component_index & 31);
    }

    // A crafted progressive file can hold thousands of tiny scans that each cost a
    // pass over the whole picture.
    constexpr int maxScans = 500;

    void watchScans (j_common_ptr cinfo)
    {
        if (! cinfo->is_decompressor)
            return;
        auto* dinfo = reinterpret_cast<j_decompress_ptr> (cinfo);
        if (dinfo->input_scan_number > maxScans)
            jpegErrorExit (cinfo);
        noteScanComponents (dinfo);
        watchArithmeticDecoder (dinfo);
    }

    // For a multi-scan file whose bytes ran out, once its scans are read: whether a scan
    // it needs never came, which leaves coefficients (progressive) or a whole
    // component (sequential) of every row unread. A file whose scans all came only
    // lacked its end marker.
    bool endedBeforeItsLastScan (j_decompress_ptr cinfo, const JpegErrorManager& err)
    {
        if (! err.ranOutOfBytes || ! jpeg_has_multiple_scans (cinfo))
            return false;

        if (cinfo->progressive_mode)
        {
            if (cinfo->coef_bits == nullptr)
                return true;
            for (int c = 0; c < cinfo->num_components; ++c)
                for (int k = 0; k < DCTSIZE2; ++k)
                    if (cinfo->coef_bits[c][k] != 0)
                        return true;
            return false;
        }

        const auto all = cinfo->num_components >= 32 ? ~0u : (1u << cinfo->num_components) - 1;
        return (err.scannedComponents & all) != all;
    }

    bool startsWith (const uint8_t* payload, size_t size, const char* text, size_t length)
    {
        return size >= length && std::memcmp (payload, text, length) == 0;
    }

    //==============================================================================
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
        SegmentList segments; // the COM and APPn segments before the picture's data
        std::vector<uint8_t> cmyk;
        std::vector<JSAMPROW> rows;
        int resX = 72, resY = 72;
        int64_t frameWidth = 0, frameHeight = 0; // as the frame header says, once read
        int rowsDone = 0;
        size_t consumed = 0;
        int decodeBands = 1; // 0: chosen by size and cores
        int coverSide = 0; // above 0: decoded at the smallest scale that still reaches it
        bool outOfMemory = false; // for a kept segment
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

    //==============================================================================
    // A single-scan arithmetic-coded file is watched as its rows are decoded. Where its
    // frame has many more pixels than it has bytes (a photograph has a byte for every 4
    // to 40 pixels, flat pictures for more), its data is first read through on its own,
    // coefficients only, before any row is allocated: a frame its bytes do not hold then
    // costs no more than those bytes (decodeWatchedMcu stops at the first MCU they
    // lack). Other files allocate no more than 128 times their bytes before their end.
    constexpr int64_t arithmeticPixelsPerByte = 32;

    bool readArithmeticScan (jpeg_decompress_struct& cinfo, JpegErrorManager& err, ScanSource& src)
    {
        if (setjmp (err.jump))
            return false;

        jpeg_create_decompress (&cinfo);
        cinfo.src = &src.pub;
        err.arithmetic.source = &src;
        if (jpeg_read_header (&cinfo, TRUE) != JPEG_HEADER_OK)
            return false;
        // The smallest scale keeps the library's row buffers small; no row is made.
        cinfo.scale_num = 1;
        cinfo.scale_denom = 8;
        jpeg_start_decompress (&cinfo);
        if (cinfo.entropy == nullptr || cinfo.blocks_in_MCU > D_MAX_BLOCKS_IN_MCU)
            return false;
        watchArithmeticDecoder (&cinfo);

        JBLOCK blocks[D_MAX_BLOCKS_IN_MCU];
        JBLOCKROW mcu[D_MAX_BLOCKS_IN_MCU];
        for (int b = 0; b < D_MAX_BLOCKS_IN_MCU; ++b)
            mcu[b] = &blocks[b];

        const auto total = (int64_t) cinfo.MCUs_per_row * (int64_t) cinfo.MCU_rows_in_scan;
        for (int64_t m = 0; m < total; ++m)
        {
            // The decoder writes only the coefficients that are not zero.
            std::memset (blocks, 0, (size_t) cinfo.blocks_in_MCU * sizeof (JBLOCK));
            cinfo.entropy->decode_mcu (&cinfo, mcu);
        }
        return true;
    }

    // Reads a stream with read (cinfo, err, src) under the reader's rules: false where
    // they find it cut short. A stream the library cannot read at all counts as whole:
    // its decode says so in its own way.
    template <typename Read>
    bool streamHoldsItsFrame (const uint8_t* bytes, size_t size, Read&& read)
    {
        jpeg_decompress_struct cinfo;
        std::memset (&cinfo, 0, sizeof (cinfo));
        JpegErrorManager err;
        setUpErrors (err);
        cinfo.err = &err.pub;
        ScanSource src;
        setUpScanSource (src, bytes, size);
        try
        {
            read (cinfo, err, src);
        }
        catch (const std::bad_alloc&)
        {
        }
        jpeg_destroy_decompress (&cinfo);
        return ! err.endedEarly;
    }

    // False where the data ends before MCUs that need it.
    bool arithmeticScanHoldsFrame (const JpegReadState& s)
    {
        return streamHoldsItsFrame (s.bytes, s.size, readArithmeticScan);
    }

    // Runs the whole of a stream's entropy-coded data through the decoder at its smallest
    // scale, without colour conversion, so that the rules above judge it; false where
    // they stop it (a bit its rows need is missing, a scan never came).
    bool readAllScans (jpeg_decompress_struct& cinfo, JpegErrorManager& err, jpeg_progress_mgr& progress, ScanSource& src)
    {
        if (setjmp (err.jump))
            return false;

        jpeg_create_decompress (&cinfo);
        cinfo.progress = &progress;
        cinfo.src = &src.pub;
        err.arithmetic.source = &src;
        if (jpeg_read_header (&cinfo, TRUE) != JPEG_HEADER_OK)
            return false;

        cinfo.scale_num = 1;
        cinfo.scale_denom = 8;
        cinfo.out_color_space = cinfo.jpeg_color_space;
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
        jpeg_start_decompress (&cinfo);
        if (endedBeforeItsLastScan (&cinfo, err))
        {
            err.endedEarly = true;
            return false;
        }

        // The library's own pool: nothing with a destructor may live past the setjmp.
        const auto batch = (JDIMENSION) std::max (1, cinfo.rec_outbuf_height);
        auto rows = (*cinfo.mem->alloc_sarray) (reinterpret_cast<j_common_ptr> (&cinfo), JPOOL_IMAGE, std::max<JDIMENSION> (1, cinfo.output_width * (JDIMENSION) cinfo.output_components), batch);
        while (cinfo.output_scanline < cinfo.output_height)
            jpeg_read_scanlines (&cinfo, rows, batch);
        return true;
    }

    //==============================================================================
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
        auto& s = *static_cast<JpegReadState*> (cinfo->client_data);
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

    bool readJpeg (jpeg_decompress_struct& cinfo, JpegErrorManager& err, jpeg_progress_mgr& progress, JpegReadState& s)
    {
        if (setjmp (err.jump))
            return false;

        jpeg_create_decompress (&cinfo);
        cinfo.progress = &progress;
        setUpScanSource (s.source, s.bytes, s.size);
        cinfo.src = &s.source.pub;
        err.arithmetic.source = &s.source;

        cinfo.client_data = &s;
        jpeg_set_marker_processor (&cinfo, JPEG_COM, readMarkerSegment);
        for (int m = 0; m < 16; ++m)
            jpeg_set_marker_processor (&cinfo, JPEG_APP0 + m, readMarkerSegment);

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
                 && ! arithmeticScanHoldsFrame (s))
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
            forEachSegmentIn (s.segments, [&kept] (int code, const uint8_t* payload, size_t length)
                              {
                                  if (code != JPEG_APP0 + 2 || ! startsWith (payload, length, "ICC_PROFILE", 11))
                                      kept.add (code, payload, length); });
            s.segments = std::move (kept);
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

        bool complete = false;
        try
        {
            complete = readJpeg (cinfo, err, progress, state);
        }
        catch (const std::bad_alloc&)
        {
            state.outOfMemory = true;
            complete = false;
        }
        if (state.outOfMemory)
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

        const auto& segments = state.segments;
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

    // (Copied before the library's jumps can skip destructors.)
    void readKeptMarkers (const juce::NamedValueSet& props, JpegRowSource& src)
    {
        JPEGImageFormat::forEachKeptSegment (props, [&src] (int code, const uint8_t* payload, size_t length)
                                             {
                                                 if (! isSkippedMarker (code, payload, length))
                                                     src.segments.add (code, payload, length); });
    }

    // Everything but the Huffman coding, the same for the whole picture and for its bands.
    void configureCompressor (jpeg_compress_struct& cinfo, const JpegRowSource& src, int height, int quality, int densityX, int densityY)
    {
        const bool argb = src.layout == JpegRowSource::Layout::opaqueArgb;
        cinfo.image_width = (JDIMENSION) src.width;
        cinfo.image_height = (JDIMENSION) height;
        cinfo.input_components = argb ? 4 : 3;
        cinfo.in_color_space = argb ? JCS_EXT_ARGB : JCS_EXT_BGR;
        jpeg_set_defaults (&cinfo);

        cinfo.write_JFIF_header = TRUE;
        cinfo.density_unit = 1;
        cinfo.X_density = (UINT16) densityX;
        cinfo.Y_density = (UINT16) densityY;
        cinfo.dct_method = JDCT_FLOAT;
        jpeg_set_quality (&cinfo, quality, TRUE);
    }

    void writeKeptMarkers (jpeg_compress_struct& cinfo, const JpegRowSource& src)
    {
        forEachSegmentIn (src.segments, [&cinfo] (int code, const uint8_t* payload, size_t length)
                          { jpeg_write_marker (&cinfo, code, payload, (unsigned int) length); });
    }

    // Hands rows firstRow..endRow - 1 of the source to the compressor, which counts
    // them from its own first row. rows and rowPointers are the caller's scratch.
    void writeRows (jpeg_compress_struct& cinfo,
                    const JpegRowSource& src,
                    int firstRow,
                    int endRow,
                    std::vector<uint8_t>& rows,
                    std::vector<JSAMPROW>& rowPointers)
    {
        const int width = src.width;
        const int batch = (int) rowPointers.size();

        for (int y = firstRow; y < endRow; y += batch)
        {
            const int count = std::min (batch, endRow - y);
            for (int i = 0; i < count; ++i)
            {
                const uint8_t* p = src.firstRow + (size_t) (y + i) * src.lineStride;
                if (src.layout != JpegRowSource::Layout::premultipliedBgra)
                {
                    rowPointers[(size_t) i] = const_cast<JSAMPROW> (p);
                    continue;
                }

                uint8_t* out = rows.data() + (size_t) i * (size_t) width * 3;
                rowPointers[(size_t) i] = out;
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
            jpeg_write_scanlines (&cinfo, rowPointers.data(), (JDIMENSION) count);
        }
    }

    constexpr int rowBatch = 16;

    void prepareRowScratch (const JpegRowSource& src, std::vector<uint8_t>& rows, std::vector<JSAMPROW>& rowPointers)
    {
        rowPointers.resize (rowBatch);
        if (src.layout == JpegRowSource::Layout::premultipliedBgra)
            rows.resize ((size_t) src.width * 3 * rowBatch);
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

        configureCompressor (cinfo, src, src.height, quality, densityX, densityY);
        cinfo.optimize_coding = TRUE;

        jpeg_start_compress (&cinfo, TRUE);
        writeKeptMarkers (cinfo, src);
        writeRows (cinfo, src, 0, src.height, src.rows, src.rowPointers);
        jpeg_finish_compress (&cinfo);
        return true;
    }

    //==============================================================================
    // Large pictures are encoded in bands of whole MCU rows on all cores and joined with
    // restart markers into one baseline file. Each band's compressor does the colour
    // conversion, subsampling, DCT and quantisation exactly as the whole picture's would
    // (a band other than the last has no bottom edge to pad), so the decoded pixels are
    // the same; only the Huffman coding is ours: one set of optimal tables counted over
    // all bands, as the library makes them, then each band coded with them.
    //
    // The bands go through their compressors twice: once to count their symbols, and once
    // the tables are made to code them, a few bands at a time, each written as soon as the
    // bands before it are. Keeping the symbols between the passes instead would take
    // 4 bytes a symbol, and a grainy picture has nearly one a pixel; this way the writer
    // holds the coded bytes of a few bands whatever the picture holds.
    namespace bands
    {
        constexpr int maxTables = NUM_HUFF_TBLS * 2; // DC tables, then AC tables

        // A block has at most 64 coefficients plus 3 runs of 16 zeros and its end, each of
        // at most 16 + 11 bits: at most 230 bytes, each possibly stuffed.
        constexpr size_t mostBytesOfABlock = 68 * 8;

        // Codes and lengths by symbol, from a table's counts per length and symbols.
        struct CodeTable
        {
            uint16_t code[256] {};
            uint8_t length[256] {};
        };

        CodeTable makeCodeTable (const JHUFF_TBL& table)
        {
            CodeTable result;
            unsigned code = 0;
            int p = 0;
            for (int length = 1; length <= 16; ++length)
            {
                for (int i = 0; i < table.bits[length] && p < 256; ++i, ++p)
                {
                    result.code[table.huffval[p]] = (uint16_t) code++;
                    result.length[table.huffval[p]] = (uint8_t) length;
                }
                code <<= 1;
            }
            return result;
        }

        // A band's coded bytes, from the heap: gone as soon as they are written.
        struct CodedBytes
        {
            uint8_t* data = nullptr;
            size_t size = 0, capacity = 0;

            CodedBytes() = default;
            CodedBytes (const CodedBytes&) = delete;
            CodedBytes& operator= (const CodedBytes&) = delete;
            ~CodedBytes() { release(); }

            void release() noexcept
            {
                std::free (data);
                data = nullptr;
                size = capacity = 0;
            }

            bool reserve (size_t wanted) noexcept
            {
                if (wanted <= capacity)
                    return true;
                if (platform::isBufferRefused())
                    return false;
                auto* grown = static_cast<uint8_t*> (std::realloc (data, wanted));
                if (grown == nullptr)
                    return false;
                data = grown;
                capacity = wanted;
                return true;
            }
        };

        struct Band
        {
            int firstRow = 0, endRow = 0;
            long counts[maxTables][257] {};
            CodedBytes coded;
            bool ok = false, outOfMemory = false;
        };

        // Stands in for the library's Huffman encoder in a band's compressor: it is given
        // each MCU's quantised blocks, in coding order with the edge's dummy blocks, and
        // counts their symbols (first pass, counts set) or codes them (second pass, tables
        // and out set).
        struct BandCoder
        {
            jpeg_entropy_encoder pub; // first: the library sees only this
            int lastDc[MAX_COMPS_IN_SCAN] {};
            long (*counts)[257] = nullptr;
            const CodeTable* tables = nullptr;
            CodedBytes* out = nullptr;
            uint64_t pending = 0;
            int pendingBits = 0;
            bool outOfMemory = false;
        };

        void coderStartPass (j_compress_ptr, boolean) {}
        void coderFinishPass (j_compress_ptr) {}

        // The JPEG zig-zag order: the k-th coded coefficient is at naturalOrder[k].
        constexpr uint8_t naturalOrder[64] = { 0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63 };

        inline int bitLength (unsigned v) noexcept
        {
            return v == 0 ? 0 : 32 - __builtin_clz (v);
        }

        // Bit k set where coefficient k is not zero.
        inline uint64_t nonZeroMask (const int16_t* c) noexcept
        {
            uint64_t mask = 0;
#if defined(__SSE2__)
            const __m128i zero = _mm_setzero_si128();
            for (int i = 0; i < 64; i += 16)
            {
                const __m128i a = _mm_cmpeq_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (c + i)), zero);
                const __m128i b = _mm_cmpeq_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (c + i + 8)), zero);
                const auto zeros = (unsigned) _mm_movemask_epi8 (_mm_packs_epi16 (a, b));
                mask |= (uint64_t) (~zeros & 0xffffu) << i;
            }
#else
            for (int k = 0; k < 64; ++k)
                mask |= (uint64_t) (c[k] != 0) << k;
#endif
            return mask;
        }

        // Hands each symbol of the MCU to emit (table, symbol, extra bits, their count):
        // the same symbols and limits as the library's own coder.
        template <typename Emit>
        inline void forEachSymbol (j_compress_ptr cinfo, JBLOCKROW* mcu, BandCoder& coder, Emit&& emit)
        {
            for (int b = 0; b < cinfo->blocks_in_MCU; ++b)
            {
                const int ci = cinfo->MCU_membership[b];
                const auto* component = cinfo->cur_comp_info[ci];
                const JCOEF* block = mcu[b][0];
                const int dcTable = component->dc_tbl_no, acTable = NUM_HUFF_TBLS + component->ac_tbl_no;

                const int diff = block[0] - coder.lastDc[ci];
                coder.lastDc[ci] = block[0];
                const int dcBits = bitLength ((unsigned) std::abs (diff));
                if (dcBits > 11)
                    jpegErrorExit (reinterpret_cast<j_common_ptr> (cinfo));
                emit (dcTable, dcBits, (uint32_t) (diff < 0 ? diff - 1 : diff), dcBits);

                // Most coefficients are zero: walk only the others, in zig-zag order.
                int16_t zigzag[64];
                for (int k = 0; k < 64; ++k)
                    zigzag[k] = block[naturalOrder[k]];

                int last = 0;
                for (uint64_t nonZero = nonZeroMask (zigzag) & ~uint64_t (1); nonZero != 0; nonZero &= nonZero - 1)
                {
                    const int k = __builtin_ctzll (nonZero);
                    int run = k - last - 1;
                    last = k;

                    for (; run > 15; run -= 16)
                        emit (acTable, 0xf0, 0u, 0);

                    const int v = zigzag[k];
                    const int bits = bitLength ((unsigned) std::abs (v));
                    if (bits > 10)
                        jpegErrorExit (reinterpret_cast<j_common_ptr> (cinfo));
                    emit (acTable, (run << 4) + bits, (uint32_t) (v < 0 ? v - 1 : v), bits);
                }

                if (last < 63)
                    emit (acTable, 0, 0u, 0);
            }
        }

        boolean countMcu (j_compress_ptr cinfo, JBLOCKROW* mcu)
        {
            auto& coder = *reinterpret_cast<BandCoder*> (cinfo->entropy);
            auto* counts = coder.counts;
            forEachSymbol (cinfo, mcu, coder, [counts] (int table, int symbol, uint32_t, int)
                           { ++counts[table][symbol]; });
            return TRUE;
        }

        // Bits into bytes, 0xff bytes stuffed; out has room for them.
        struct BitWriter
        {
            uint8_t* out;
            uint64_t pending;
            int pendingBits;

            inline void put (uint32_t bits, int count) noexcept
            {
                pending = (pending << count) | bits;
                pendingBits += count;
                while (pendingBits >= 8)
                {
                    pendingBits -= 8;
                    const auto byte = (uint8_t) (pending >> pendingBits);
                    *out++ = byte;
                    if (byte == 0xff)
                        *out++ = 0;
                }
            }
        };

        boolean codeMcu (j_compress_ptr cinfo, JBLOCKROW* mcu)
        {
            auto& coder = *reinterpret_cast<BandCoder*> (cinfo->entropy);
            auto& coded = *coder.out;

            const size_t most = (size_t) cinfo->blocks_in_MCU * mostBytesOfABlock;
            if (coded.capacity - coded.size < most && ! coded.reserve (std::max (coded.capacity + coded.capacity / 2, coded.size + most)))
            {
                coder.outOfMemory = true;
                jpegErrorExit (reinterpret_cast<j_common_ptr> (cinfo));
            }

            BitWriter writer { coded.data + coded.size, coder.pending, coder.pendingBits };
            const auto* tables = coder.tables;
            forEachSymbol (cinfo, mcu, coder, [&writer, tables, cinfo] (int table, int symbol, uint32_t extra, int extraBits)
                           {
                               const auto& codes = tables[table];
                               // Every symbol was counted in the first pass, so it has a code.
                               if (codes.length[symbol] == 0)
                                   jpegErrorExit (reinterpret_cast<j_common_ptr> (cinfo));
                               writer.put (codes.code[symbol], codes.length[symbol]);
                               if (extraBits > 0)
                                   writer.put (extra & ((1u << extraBits) - 1), extraBits); });

            coded.size = (size_t) (writer.out - coded.data);
            coder.pending = writer.pending;
            coder.pendingBits = writer.pendingBits;
            return TRUE;
        }

        // The headers and the trailer a band's compressor writes are not wanted.
        struct DiscardingDestination
        {
            jpeg_destination_mgr pub;
            JOCTET scratch[4096];
        };

        void discardInit (j_compress_ptr cinfo)
        {
            auto* d = reinterpret_cast<DiscardingDestination*> (cinfo->dest);
            d->pub.next_output_byte = d->scratch;
            d->pub.free_in_buffer = sizeof (d->scratch);
        }

        boolean discardEmpty (j_compress_ptr cinfo)
        {
            discardInit (cinfo);
            return TRUE;
        }

        void discardTerm (j_compress_ptr) {}

        // The band's rows through a compressor of its own, its blocks given to coder.
        bool runBand (jpeg_compress_struct& cinfo,
                      JpegErrorManager& err,
                      DiscardingDestination& dest,
                      BandCoder& coder,
                      const JpegRowSource& src,
                      int quality,
                      const Band& band,
                      std::vector<uint8_t>& rows,
                      std::vector<JSAMPROW>& rowPointers)
        {
            if (setjmp (err.jump))
                return false;

            jpeg_create_compress (&cinfo);
            dest.pub.init_destination = discardInit;
            dest.pub.empty_output_buffer = discardEmpty;
            dest.pub.term_destination = discardTerm;
            cinfo.dest = &dest.pub;

            configureCompressor (cinfo, src, band.endRow - band.firstRow, quality, 72, 72);
            cinfo.optimize_coding = FALSE;
            jpeg_start_compress (&cinfo, TRUE);

            // The library's coder has been set up for the pass; ours takes its place
            // for the blocks.
            coder.pub.start_pass = coderStartPass;
            coder.pub.encode_mcu = coder.tables != nullptr ? codeMcu : countMcu;
            coder.pub.finish_pass = coderFinishPass;
            cinfo.entropy = &coder.pub;

            writeRows (cinfo, src, band.firstRow, band.endRow, rows, rowPointers);
            jpeg_finish_compress (&cinfo);
            return true;
        }

        // The bits the band's symbols take with these tables.
        uint64_t codedBits (const Band& band, const CodeTable* tables)
        {
            uint64_t bits = 0;
            for (int table = 0; table < maxTables; ++table)
                for (int symbol = 0; symbol < 256; ++symbol)
                    if (const auto count = band.counts[table][symbol]; count > 0)
                        bits += (uint64_t) count * (uint64_t) (tables[table].length[symbol] + (table < NUM_HUFF_TBLS ? symbol : (symbol & 15)));
            return bits;
        }

        // One pass over a band: its symbols counted (tables null) or coded with the
        // tables into band.coded, the last byte padded with ones.
        void passOverBand (const JpegRowSource& src, int quality, Band& band, const CodeTable* tables)
        {
            jpeg_compress_struct cinfo;
            std::memset (&cinfo, 0, sizeof (cinfo));
            JpegErrorManager err;
            setUpErrors (err);
            cinfo.err = &err.pub;
            DiscardingDestination dest;
            BandCoder coder;
            coder.counts = band.counts;
            coder.tables = tables;
            coder.out = &band.coded;

            try
            {
                // Room for the bytes the counts say and a little stuffing; more where the
                // stuffing takes more.
                if (tables != nullptr)
                {
                    const auto bytes = (size_t) (codedBits (band, tables) / 8);
                    if (! band.coded.reserve (bytes + bytes / 64 + C_MAX_BLOCKS_IN_MCU * mostBytesOfABlock + 16))
                        throw std::bad_alloc();
                }

                std::vector<uint8_t> rows;
                std::vector<JSAMPROW> rowPointers;
                prepareRowScratch (src, rows, rowPointers);
                band.ok = runBand (cinfo, err, dest, coder, src, quality, band, rows, rowPointers);

                if (band.ok && tables != nullptr && coder.pendingBits > 0)
                {
                    if (! band.coded.reserve (band.coded.size + 2))
                        throw std::bad_alloc();
                    BitWriter writer { band.coded.data + band.coded.size, coder.pending, coder.pendingBits };
                    writer.put ((1u << (8 - coder.pendingBits)) - 1, 8 - coder.pendingBits);
                    band.coded.size = (size_t) (writer.out - band.coded.data);
                }
            }
            catch (const std::bad_alloc&)
            {
                band.ok = false;
                coder.outOfMemory = true;
            }

            band.outOfMemory = ! band.ok && (coder.outOfMemory || err.pub.msg_code == JERR_OUT_OF_MEMORY);
            jpeg_destroy_compress (&cinfo);
        }

        struct Plan
        {
            int rowsPerBand = 0, bandCount = 0;
            unsigned restartInterval = 0;
        };

        // Whole MCU rows per band, within the 16 bits of a restart interval; no plan for
        // a picture of one band.
        std::optional<Plan> planBands (const jpeg_compress_struct& started, int mcusPerBand)
        {
            const auto mcusPerRow = (int64_t) started.MCUs_per_row;
            const auto mcuRows = (int64_t) started.MCU_rows_in_scan;
            if (started.comps_in_scan != started.num_components || mcusPerRow < 1 || mcusPerRow > 65535)
                return std::nullopt;

            const int64_t mcuHeight = started.comps_in_scan == 1 ? DCTSIZE : (int64_t) started.max_v_samp_factor * DCTSIZE;
            const int64_t rowsPerBandInMcus = std::clamp<int64_t> ((mcusPerBand + mcusPerRow - 1) / mcusPerRow, 1, 65535 / mcusPerRow);
            const int64_t bandCount = (mcuRows + rowsPerBandInMcus - 1) / rowsPerBandInMcus;
            if (bandCount < 2)
                return std::nullopt;

            return Plan { (int) (rowsPerBandInMcus * mcuHeight), (int) bandCount, (unsigned) (rowsPerBandInMcus * mcusPerRow) };
        }

        enum class Result
        {
            notInBands, // nothing written: too small, or a band could not be counted
            written,
            failed,
            outOfMemory
        };

        // The file up to its first coded byte: everything the one-thread coder writes,
        // with tables counted over all bands, and the restart interval.
        Result writeHeader (jpeg_compress_struct& cinfo,
                            JpegErrorManager& err,
                            JpegWriteState& dest,
                            const JpegRowSource& src,
                            int quality,
                            int densityX,
                            int densityY,
                            int mcusPerBand,
                            std::vector<std::unique_ptr<Band>>& bandList,
                            CodeTable* codeTables)
        {
            if (setjmp (err.jump))
                return err.pub.msg_code == JERR_OUT_OF_MEMORY ? Result::outOfMemory : Result::notInBands;

            jpeg_create_compress (&cinfo);
            dest.dest.init_destination = initDestination;
            dest.dest.empty_output_buffer = emptyOutputBuffer;
            dest.dest.term_destination = termDestination;
            cinfo.dest = &dest.dest;

            configureCompressor (cinfo, src, src.height, quality, densityX, densityY);
            cinfo.optimize_coding = FALSE;
            jpeg_start_compress (&cinfo, TRUE);

            const auto plan = planBands (cinfo, mcusPerBand);
            if (! plan)
                return Result::notInBands;

            for (int b = 0; b < plan->bandCount; ++b)
            {
                auto band = std::make_unique<Band>();
                band->firstRow = b * plan->rowsPerBand;
                band->endRow = std::min (src.height, (b + 1) * plan->rowsPerBand);
                bandList.push_back (std::move (band));
            }

            detail::forEachPiece (plan->bandCount, [&] (int b)
                                  { passOverBand (src, quality, *bandList[(size_t) b], nullptr); });

            for (auto& band : bandList)
                if (! band->ok)
                    return band->outOfMemory ? Result::outOfMemory : Result::notInBands;

            // The tables the components use, each made once from the counts of all bands
            // (making one changes its counts).
            bool made[maxTables] {};
            for (int ci = 0; ci < cinfo.comps_in_scan; ++ci)
            {
                const auto* component = cinfo.cur_comp_info[ci];
                for (const int table : { component->dc_tbl_no, NUM_HUFF_TBLS + component->ac_tbl_no })
                {
                    if (made[table])
                        continue;
                    made[table] = true;

                    long counts[257] {};
                    for (auto& band : bandList)
                        for (int s = 0; s < 257; ++s)
                            counts[s] += band->counts[table][s];

                    const bool isDc = table < NUM_HUFF_TBLS;
                    auto*& huffman = isDc ? cinfo.dc_huff_tbl_ptrs[table] : cinfo.ac_huff_tbl_ptrs[table - NUM_HUFF_TBLS];
                    if (huffman == nullptr)
                        huffman = jpeg_alloc_huff_table (reinterpret_cast<j_common_ptr> (&cinfo));
                    jpeg_gen_optimal_table (&cinfo, huffman, counts);
                    codeTables[table] = makeCodeTable (*huffman);
                }
            }

            writeKeptMarkers (cinfo, src);
            cinfo.restart_interval = plan->restartInterval;

            // No rows: the first call writes the frame and scan headers.
            JSAMPROW none = nullptr;
            jpeg_write_scanlines (&cinfo, &none, 0);

            const size_t used = dest.buffer.size() - dest.dest.free_in_buffer;
            if (used > 0 && ! dest.out->write (dest.buffer.data(), used))
                return Result::failed;
            return Result::written;
        }

        Result encodeInBands (JpegRowSource& src, int quality, int densityX, int densityY, int mcusPerBand, juce::OutputStream& out)
        {
            JpegWriteState dest;
            dest.out = &out;
            dest.buffer.resize (65536);

            jpeg_compress_struct cinfo;
            std::memset (&cinfo, 0, sizeof (cinfo));
            JpegErrorManager err;
            setUpErrors (err);
            cinfo.err = &err.pub;

            std::vector<std::unique_ptr<Band>> bandList;
            CodeTable codeTables[maxTables];
            const auto startPosition = out.getPosition();

            auto header = Result::failed;
            try
            {
                header = writeHeader (cinfo, err, dest, src, quality, densityX, densityY, mcusPerBand, bandList, codeTables);
            }
            catch (const std::bad_alloc&)
            {
                header = Result::outOfMemory;
            }
            jpeg_destroy_compress (&cinfo);

            if (header != Result::written)
                return header == Result::notInBands && out.getPosition() != startPosition ? Result::failed : header;

            // Each band is written as soon as the bands before it are, at most two a thread
            // ahead of the writing: the coded bytes waiting for it stay a few MB.
            const bool written = detail::makeAndWriteInOrder (
                (int) bandList.size(),
                2 * getRowBandThreadCount(),
                [&] (int b)
                {
                    auto& band = *bandList[(size_t) b];
                    passOverBand (src, quality, band, codeTables);
                    return band.ok;
                },
                [&] (int b)
                {
                    auto& band = *bandList[(size_t) b];
                    const uint8_t marker[2] = { 0xff, (uint8_t) ((size_t) b + 1 < bandList.size() ? JPEG_RST0 + (b & 7) : JPEG_EOI) };
                    const bool ok = out.write (band.coded.data, band.coded.size) && out.write (marker, 2);
                    band.coded.release();
                    return ok;
                });

            if (written)
                return Result::written;
            for (auto& band : bandList)
                if (band->outOfMemory)
                    return Result::outOfMemory;
            return Result::failed;
        }
    } // namespace bands

    // Fails noting outOfMemory where the memory of the coder, the library's or ours, could
    // not be had.
    bool encodeJpeg (JpegRowSource& src, const juce::NamedValueSet& props, int qualityPercent, juce::OutputStream& out, int mcusPerBand)
    {
        readKeptMarkers (props, src);
        const int densityX = densityFrom (props, "resX"), densityY = densityFrom (props, "resY");
        const auto ranOutOfMemory = [&src]
        {
            noteDecodeFailure ({ DecodeFailure::Kind::outOfMemory, src.width, src.height });
            return false;
        };

        if (mcusPerBand > 0)
        {
            switch (bands::encodeInBands (src, qualityPercent, densityX, densityY, mcusPerBand, out))
            {
                case bands::Result::written:
                    return flushAndCheck (out);
                case bands::Result::failed:
                    return false;
                case bands::Result::outOfMemory:
                    return ranOutOfMemory();
                case bands::Result::notInBands:
                    break;
            }
        }

        prepareRowScratch (src, src.rows, src.rowPointers);

        JpegWriteState dest;
        dest.out = &out;
        dest.buffer.resize (65536);

        jpeg_compress_struct cinfo;
        std::memset (&cinfo, 0, sizeof (cinfo));
        JpegErrorManager err;
        setUpErrors (err);
        cinfo.err = &err.pub;

        bool ok = false, outOfMemory = false;
        try
        {
            ok = writeJpeg (cinfo, err, dest, qualityPercent, densityX, densityY, src);
        }
        catch (const std::bad_alloc&)
        {
            outOfMemory = true;
        }
        jpeg_destroy_compress (&cinfo);

        if (outOfMemory || (! ok && err.pub.msg_code == JERR_OUT_OF_MEMORY))
            return ranOutOfMemory();
        if (! ok)
            return false;

        return flushAndCheck (out);
    }
} // namespace

//==============================================================================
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
        forEachSegmentIn (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize(), (size_t) count, visit);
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
        forEachSegmentIn (static_cast<uint8_t*> (bytes.getData()), bytes.getSize(), (size_t) count, [&] (int code, uint8_t* payload, size_t length)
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
        state.coverSide = coverSide;
        JpegErrorManager err;
        const bool complete = decodeJpeg (state, err);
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

        setDecodedProperties (*image.getProperties(), state);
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
        state.decodeBands = std::max (0, bands);
        JpegErrorManager err;
        const bool complete = decodeJpeg (state, err);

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

        setDecodedProperties (properties, state);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        noteAllocationFailure();
        return false;
    }
}

int64_t smallestHuffmanJpegBytes (int64_t width, int64_t height, std::span<const JpegSampling> components) noexcept
{
    int maxH = 1, maxV = 1;
    for (const auto& c : components)
    {
        maxH = std::max (maxH, c.horizontal);
        maxV = std::max (maxV, c.vertical);
    }

    const auto blocksAcross = [] (int64_t side, int factor, int maxFactor)
    { return ((side * std::max (1, factor) + maxFactor - 1) / maxFactor + 7) / 8; };

    int64_t fewest = -1;
    for (const auto& c : components)
    {
        const auto blocks = blocksAcross (width, c.horizontal, maxH) * blocksAcross (height, c.vertical, maxV);
        fewest = fewest < 0 ? blocks : std::min (fewest, blocks);
    }
    return fewest <= 0 ? 0 : (fewest + 7) / 8;
}

bool jpegDataHoldsItsFrame (const void* data, size_t size) noexcept
{
    jpeg_progress_mgr progress {};
    progress.progress_monitor = watchScans;
    return streamHoldsItsFrame (static_cast<const uint8_t*> (data), size, [&progress] (jpeg_decompress_struct& cinfo, JpegErrorManager& err, ScanSource& src)
                                { readAllScans (cinfo, err, progress, src); });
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
        return encodeJpeg (src, *source.getProperties(), qualityPercent, out, defaultMcusPerEncodeBand);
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
        JpegRowSource src;
        src.layout = JpegRowSource::Layout::opaqueArgb;
        src.firstRow = firstRow;
        src.lineStride = (size_t) width * 4;
        src.width = width;
        src.height = height;
        return encodeJpeg (src, properties, juce::roundToInt (defaultQuality * 100.0f), out, mcusPerBand);
    }
    catch (const std::bad_alloc&)
    {
        noteDecodeFailure ({ DecodeFailure::Kind::outOfMemory, width, height });
        return false;
    }
}

} // namespace corvane
