// Opening TIFF files of the forms photographs come in, 24 megapixels each: as the program
// saves them, LZW with differences, uncompressed in strips of a row (libtiff's default for
// these sides), JPEG, 16-bit deflated, 32-bit floating point.
#include "BenchPictures.h"

#include "image/PictureLoading.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t photoWidth = 6000, photoHeight = 4000;

// The table fills this by position, so the order of the fields matters; a row may stop early and
// take the defaults for the rest.
struct TiffForm
{
    const char* name;
    uint16_t bits, samples, compression, format = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_RGB, predictor = PREDICTOR_NONE;
    uint32_t rowsPerStrip = 0; // 0: libtiff's default
};

// A row's position here is the benchmark's argument and the index of its file. photoHeight as the
// last value puts the whole picture in one strip; 16 rows suit JPEG's blocks with halved colour
// resolution and make 250 strips.
const TiffForm forms[] = {
    { "RGBA as saved", 8, 4, COMPRESSION_NONE, SAMPLEFORMAT_UINT, PHOTOMETRIC_RGB, PREDICTOR_NONE, photoHeight },
    { "RGB LZW", 8, 3, COMPRESSION_LZW, SAMPLEFORMAT_UINT, PHOTOMETRIC_RGB, PREDICTOR_HORIZONTAL },
    { "RGB in rows", 8, 3, COMPRESSION_NONE },
    { "JPEG YCbCr", 8, 3, COMPRESSION_JPEG, SAMPLEFORMAT_UINT, PHOTOMETRIC_YCBCR, PREDICTOR_NONE, 16 },
    { "RGB16 deflate", 16, 3, COMPRESSION_ADOBE_DEFLATE, SAMPLEFORMAT_UINT, PHOTOMETRIC_RGB, PREDICTOR_HORIZONTAL },
    { "RGB float32", 32, 3, COMPRESSION_NONE, SAMPLEFORMAT_IEEEFP },
};

// The preset photograph at 24 megapixels, in the form's samples, written once.
juce::File tiffFile (int index)
{
    // Filled on the first call and kept for the process, in the order of forms.
    static std::vector<juce::File> files;
    if (files.empty())
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("corvane-bench-tiffs");
        folder.createDirectory();
        const auto photo = benchpictures::makePhoto ((int) photoWidth, (int) photoHeight);
        for (const auto& form : forms)
        {
            // The name alone decides whether a file from an earlier run is reused, so names must
            // be unique, and a form changed under the same name needs its old file deleted. The
            // file is listed before that check, which keeps the indices in step with forms.
            const auto file = folder.getChildFile (juce::String (form.name).replaceCharacter (' ', '-') + ".tif");
            files.push_back (file);
            if (file.existsAsFile())
                continue;

            TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
            TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, photoWidth);
            TIFFSetField (tif, TIFFTAG_IMAGELENGTH, photoHeight);
            TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, form.bits);
            TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, form.samples);
            TIFFSetField (tif, TIFFTAG_SAMPLEFORMAT, form.format);
            TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, form.photometric);
            TIFFSetField (tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            // Comes before the predictor and JPEG colour mode, as libtiff knows those tags only
            // once the codec that owns them is chosen.
            TIFFSetField (tif, TIFFTAG_COMPRESSION, form.compression);
            if (form.predictor != PREDICTOR_NONE)
                TIFFSetField (tif, TIFFTAG_PREDICTOR, form.predictor);
            // Lets the rows below be handed over as RGB; the codec converts them to YCbCr.
            if (form.photometric == PHOTOMETRIC_YCBCR)
                TIFFSetField (tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            if (form.samples == 4)
            {
                const uint16_t extra[] = { EXTRASAMPLE_UNASSALPHA };
                TIFFSetField (tif, TIFFTAG_EXTRASAMPLES, 1, extra);
            }
            // The default strip size is worked out from the bytes in a row, so the width, bits and
            // samples must be set by now.
            TIFFSetField (tif, TIFFTAG_ROWSPERSTRIP, form.rowsPerStrip > 0 ? form.rowsPerStrip : TIFFDefaultStripSize (tif, 0));

            const size_t sampleBytes = form.bits / 8;
            std::vector<uint8_t> row ((size_t) photoWidth * form.samples * sampleBytes);
            for (uint32_t y = 0; y < photoHeight; ++y)
            {
                const auto* in = photo->getLinePointer ((int) y);
                for (uint32_t x = 0; x < photoWidth; ++x)
                    for (uint16_t s = 0; s < form.samples; ++s)
                    {
                        const uint8_t channels[] = { in[x].r, in[x].g, in[x].b, in[x].a };
                        const uint8_t v = channels[s];
                        // Samples are interleaved: in 16-bit RGB, green of pixel 2 starts at byte
                        // (2 * 3 + 1) * 2 = 14.
                        auto* out = row.data() + ((size_t) x * form.samples + s) * sampleBytes;
                        if (form.bits == 8)
                            *out = v;
                        else if (form.bits == 16)
                        {
                            // Stretches the byte over the full 16-bit range: 0 stays 0, 128
                            // becomes 32896 and 255 becomes 65535, so nothing overflows.
                            const uint16_t wide = (uint16_t) (v * 257);
                            std::memcpy (out, &wide, 2);
                        }
                        else
                        {
                            // Floating-point samples run from 0 to 1, with 255 becoming 1.
                            const float f = (float) v / 255.0f;
                            std::memcpy (out, &f, 4);
                        }
                    }
                TIFFWriteScanline (tif, row.data(), y, 0);
            }
            // Writes out the last strip and the directory, without which the file could not be
            // read back.
            TIFFClose (tif);
        }
    }
    return files[(size_t) index];
}

void TiffOpen (benchmark::State& state)
{
    // The first call may write all the files, which takes long, so it stays outside the timed
    // loop.
    const auto file = tiffFile ((int) state.range (0));
    state.SetLabel (forms[state.range (0)].name);
    for (auto _ : state)
    {
        corvane::Retained<SxImageRgbaBytes> picture (corvane::loadImageFile (file));
        if (picture == nullptr)
        {
            // SkipWithError does not leave the loop by itself, so the break must follow.
            state.SkipWithError ("not opened");
            break;
        }
        benchmark::DoNotOptimize (picture->getData());
    }
    // The size on disk, compressed where the form is, not that of the decoded pixels.
    state.counters["MB"] = (double) file.getSize() / 1.0e6;
}
// DenseRange includes both ends, hence the - 1: six forms give 0 to 5. Real time also counts
// waiting for the disk and work on other threads, which the main thread's CPU time would miss.
BENCHMARK (TiffOpen)->DenseRange (0, (int) std::size (forms) - 1)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
