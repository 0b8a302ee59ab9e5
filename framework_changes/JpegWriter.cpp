#include "JpegWriter.h"

#include "ImageFormatThreads.h"
#include "ImageFormats.h"
#include "JpegDataWatch.h"
#include "platform/BufferRefusals.h"

#include <jerror.h> // after jpeglib.h, for the error codes
#include <jpegint.h> // the entropy coder's interface, which the banded encoder replaces

// Made public by the library for its own optimising coder; we build the same tables
// from counts taken over all bands.
extern "C" void jpeg_gen_optimal_table (j_compress_ptr cinfo, JHUFF_TBL* htbl, long freq[]);

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

namespace corvane
{
namespace jpeg
{
    namespace
    {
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

        // A compressor of the whole picture into the file's stream; called under the caller's
        // setjmp, which catches the library's errors.
        void createFileCompressor (jpeg_compress_struct& cinfo, JpegWriteState& dest, const JpegRowSource& src, int quality, int densityX, int densityY)
        {
            jpeg_create_compress (&cinfo);
            dest.dest.init_destination = initDestination;
            dest.dest.empty_output_buffer = emptyOutputBuffer;
            dest.dest.term_destination = termDestination;
            cinfo.dest = &dest.dest;
            configureCompressor (cinfo, src, src.height, quality, densityX, densityY);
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

            createFileCompressor (cinfo, dest, src, quality, densityX, densityY);
            cinfo.optimize_coding = TRUE;

            jpeg_start_compress (&cinfo, TRUE);
            writeSegments (cinfo, src.segments);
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

                createFileCompressor (cinfo, dest, src, quality, densityX, densityY);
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

                writeSegments (cinfo, src.segments);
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
    } // namespace

    bool encodeJpeg (JpegRowSource& src, const juce::NamedValueSet& props, int qualityPercent, juce::OutputStream& out, int mcusPerBand)
    {
        addSegmentsToWrite (props, src.segments);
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
} // namespace jpeg

} // namespace corvane
