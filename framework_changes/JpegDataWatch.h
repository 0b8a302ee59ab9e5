#pragma once

// What the JPEG reader, the data checks and the writers share over libjpeg: its errors
// turned into jumps, the source every file is read through, and the watch over its scans.
// Only the files of the JPEG format include it.

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>

namespace corvane
{
namespace jpeg
{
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

    // Jumps back to the frame that called setjmp; a segment cut short by the end of the
    // bytes counts as a file that ended early.
    [[noreturn]] void jpegErrorExit (j_common_ptr cinfo);

    // Errors jump, messages are kept quiet, and a decompressor's warnings of missing data
    // end its decode as a file that ended early.
    void setUpErrors (JpegErrorManager& err);

    void setUpScanSource (ScanSource& src, const uint8_t* bytes, size_t size);

    // Notes the components of the current scan in err.scannedComponents.
    void noteScanComponents (j_decompress_ptr cinfo);

    // The progress monitor of every decode: bounds the number of scans, notes their
    // components and watches each arithmetic-coded scan's decoder.
    void watchScans (j_common_ptr cinfo);

    // For a multi-scan file whose bytes ran out, once its scans are read: whether a scan
    // it needs never came.
    bool endedBeforeItsLastScan (j_decompress_ptr cinfo, const JpegErrorManager& err);

    // A single-scan arithmetic-coded file is watched as its rows are decoded. Where its
    // frame has many more pixels than it has bytes (a photograph has a byte for every 4
    // to 40 pixels, flat pictures for more), its data is first read through on its own,
    // coefficients only, before any row is allocated: a frame its bytes do not hold then
    // costs no more than those bytes (decodeWatchedMcu stops at the first MCU they
    // lack). Other files allocate no more than 128 times their bytes before their end.
    constexpr int64_t arithmeticPixelsPerByte = 32;

    // For such a file: false where its data ends before MCUs that need it.
    bool arithmeticScanHoldsFrame (const uint8_t* bytes, size_t size);
} // namespace jpeg
} // namespace corvane
