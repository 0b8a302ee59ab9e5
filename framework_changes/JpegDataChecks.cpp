#include "JpegDataChecks.h"

#include "JpegDataWatch.h"

#include <jerror.h> // after jpeglib.h, for the warning codes
#include <jpegint.h> // the entropy decoder's interface, which the watch stands in front of

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace corvane
{
namespace jpeg
{
    [[noreturn]] void jpegErrorExit (j_common_ptr cinfo)
    {
        // Once the bytes ran out, the library reads the end marker it put in their place:
        // a segment cut short then breaks on it.
        auto& err = *reinterpret_cast<JpegErrorManager*> (cinfo->err);
        if (err.ranOutOfBytes)
            err.endedEarly = true;
        std::longjmp (err.jump, 1);
    }

    namespace
    {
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
    } // namespace

    void setUpErrors (JpegErrorManager& err)
    {
        jpeg_std_error (&err.pub);
        err.pub.error_exit = jpegErrorExit;
        err.pub.output_message = jpegOutputMessage;
        err.pub.emit_message = jpegEmitMessage;
    }

    namespace
    {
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
    } // namespace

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

    namespace
    {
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
    } // namespace

    void noteScanComponents (j_decompress_ptr cinfo)
    {
        auto& err = *reinterpret_cast<JpegErrorManager*> (cinfo->err);
        for (int i = 0; i < std::min (cinfo->comps_in_scan, MAX_COMPS_IN_SCAN); ++i)
            if (cinfo->cur_comp_info[i] != nullptr)
                err.scannedComponents |= 1u << (cinfo->cur_comp_info[i]->component_index & 31);
    }

    namespace
    {
        // A crafted progressive file can hold thousands of tiny scans that each cost a
        // pass over the whole picture.
        constexpr int maxScans = 500;
    } // namespace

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

    namespace
    {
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
    } // namespace

    bool arithmeticScanHoldsFrame (const uint8_t* bytes, size_t size)
    {
        return streamHoldsItsFrame (bytes, size, readArithmeticScan);
    }

    namespace
    {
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
    } // namespace
} // namespace jpeg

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
    progress.progress_monitor = jpeg::watchScans;
    return jpeg::streamHoldsItsFrame (static_cast<const uint8_t*> (data), size, [&progress] (jpeg_decompress_struct& cinfo, jpeg::JpegErrorManager& err, jpeg::ScanSource& src)
                                      { jpeg::readAllScans (cinfo, err, progress, src); });
}

} // namespace corvane
