#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Local contrast by a histogram-equalisation series: the luminance of every pixel is
// replaced by a softened local histogram equalisation over a square box around it and
// put back into the pixel's colour. The cumulation function is expanded into a short
// sine series; each term becomes box filters of a cosine and a sine field of the
// luminance, so the cost is a fixed number of passes whatever the box size.
//
// Everything a call needs is passed to it: calls on several threads (the render and the
// preset-thumbnail renders) never share state.
namespace corvane
{
// The settings of one run. The effect fills it from its five arguments
// (makeHeSeriesOptions); the other settings keep the values given here.
struct HeSeriesOptions
{
    // 1 raw cosine field, 2 filtered cosine field, 3 raw sine field, 4 filtered sine field
    // of the last term, written as grey bytes instead of the result.
    int diagnosticOutput = 0;
    int termCount = 15;
    int firstTerm = 1; // the last term is used when diagnosticOutput is set
    int activeTerms = 0; // set by configuration
    bool verbose = false; // the configuration report on standard error
    bool hammingWindowing = true;
    bool gaussianSmoothing = true;
    bool windowAddback = true;
    bool clippingField = false; // with grey output: write nothing
    // 16-bit luminance (grey input: red byte high, green byte low; colour input: the
    // luminance in 1/256 grey levels) and double tables.
    bool twoBytePrecision = false;
    bool twoByteGrayOutput = false;
    int inputKind = 0; // 0 colour in and out, 1 colour in and grey out, 2 grey in and out
    int coefficientSource = 2; // 0 sign-function series, 1 coefficientList, 2 generalised series
    int filterMode = 0; // 0 box filtering, 1 biased diffusion over the bias planes below
    int windowWidth = 25, windowHeight = 25;
    float addbackFactor = 0.0f;
    int windowSource = 2; // 1 halfSizeList, 2 the same half-sizes for every term
    int prescaleRule = 2; // 0: prescale 1 with a coefficient source, else 1.7
    int passThruRule = 2; // 0: the pass-through factor becomes the HE factor, add-back off
    int addbackMode = 0; // 0 none, 1 zero-input, 2 local-mean
    float passThruFactor = 1.0f;
    float prescale = 1.0f;
    float heFactor = 0.0f;
    float inputOffset = 127.5f;
    float smootherWidth = 0.0f;
    float coefficientTolerance = 0.0f; // 0 means 0.0025, 1e-5 with two-byte precision
    int colourMode = 1;

    // The box fields come from this picture's luminance instead of the source's; it must
    // have the source's size.
    int separateHistogramReference = 0;
    const SxImageRgbaBytes* histogramReference = nullptr;

    // Biased diffusion: per pixel the horizontal bias o and the vertical bias b (0..255);
    // both must have the picture's size.
    const SxImageAlphaByte* horizontalBias = nullptr;
    const SxImageAlphaByte* verticalBias = nullptr;

    // The table print of the cumulation function and its series at tableSteps + 1 points
    // from tableFrom to tableTo; made during configuration.
    bool tablePrint = false;
    float tableFrom = -1.0f, tableTo = 1.0f;
    int tableSteps = 20;

    // Per term k = 1 .. termCount (index k - 1) when the sources above ask for lists:
    // series coefficients, and half-sizes cosine width, cosine height, sine width, sine height.
    std::vector<double> coefficientList;
    std::vector<std::array<int, 4>> halfSizeList;
};

// The first stage of the defaults: the report on, windowed add-back, 240 terms and the
// series centred at 127.5. Nothing else is touched.
void setHeSeriesBaseDefaults (HeSeriesOptions& options) noexcept;

// The effect's call: window (windowScale x 100 + 10) x (larger side / 1024), HE factor
// 1 - amount, trunc(termScale x 15) terms, smoother width smoothing x 100, pass-through
// factor 1 - baseToGrey.
HeSeriesOptions makeHeSeriesOptions (int width, int height, float windowScale, float amount, float termScale, float smoothing, float baseToGrey);

// The series after configuration: per term (index k - 1) the windowed coefficients, the
// add-back coefficients and the box half-sizes, which are kept inside the picture.
struct HeSeriesPlan
{
    std::vector<double> coefficients, addbackCoefficients, windows;
    std::vector<std::array<int, 4>> halfSizes; // cosine width, cosine height, sine width, sine height
    int activeTerms = 0;
    int firstTerm = 1;
    double heFactor = 0.0;
    float prescale = 1.0f, passThruFactor = 1.0f, addbackFactor = 0.0f;
    int addbackMode = 0;

    // The per-term arrays for n terms, room kept for (n / 10) x 10 + 10 of them; false (and
    // nothing held) for n outside 1..1000.
    bool allocateArrays (int termCount);
    void releaseArrays() noexcept;
};

// False for settings out of range, missing lists and pictures without pixels.
bool configureHeSeries (const HeSeriesOptions& options, int width, int height, HeSeriesPlan& plan);

// The check of the requested box sizes against the picture, made before the first term of a
// box-filtering run: the message of the first failing test, or empty. It only informs;
// the run goes on either way (the boxes are kept inside the picture).
std::string heSeriesWindowCheck (const HeSeriesOptions& options, int width, int height);

// The table print: per point x, "%4g" x, " %6g" the cumulation function sign(x) |2x|^alpha
// less the pass-through share pt x 2x, and " %6g\n" the configured series there. Returns 99
// (and no text) when the plan's terms do not match the options' term count, else 0.
int formatHeSeriesTable (const HeSeriesOptions& options, const HeSeriesPlan& plan, std::string& text);

// The series of a configured plan and the function it stands for, q(x) = sign(x) |2x|^alpha
// less the pass-through share pt x 2x, at one luminance difference x in -1..1.
struct HeSeriesPoint
{
    double series = 0.0, target = 0.0;
};

HeSeriesPoint evaluateHeSeries (const HeSeriesPlan& plan, double x) noexcept;

// One row of luminance bytes mapped through a 256-entry table.
void mapRowThroughTable (const std::uint8_t* in, const std::int32_t (&table)[256], std::int32_t* out, int count) noexcept;

// The message for a bad command argument: at most 100 characters of the given text, then
// "\nargument number: %u\n\t\"". Always answers 99.
int formatHeSeriesArgumentError (const char* message, unsigned argumentNumber, std::string& text);

// What is left of a row interface over a picture: a row pointer that starts at the first
// row and moves down one row of pixels at a time. The rest answers constants and does
// nothing.
class HeSeriesImageRows
{
public:
    explicit HeSeriesImageRows (SxImageRgbaBytes* picture) noexcept;

    // The current row; null past the last row and for a missing or empty picture.
    SxRgbaPixel* getRow() const noexcept { return row < rows ? first + (std::size_t) row * rowLength : nullptr; }
    void nextRow() noexcept { row += row < rows ? 1 : 0; }

    int getRowKind() const noexcept { return 2; }
    int open() noexcept { return 99; }
    int close() noexcept { return 0; }
    void flush() noexcept {}
    void rewind() noexcept {}

private:
    SxRgbaPixel* first = nullptr;
    std::size_t rowLength = 0;
    int row = 0, rows = 0;
};

// The generalised coefficient 2^(alpha + 1) x integral from 0 to 1 of x^alpha sin((k - 1/2) pi x) dx.
double heSeriesCoefficient (int k, double alpha);

// The buffers of a run, kept between calls of one caller so that large pictures are not
// allocated again for every render. A buffer is replaced only when the need grows or falls
// below 90 % of what it holds. Box filtering with one box for every term holds the
// luminance bytes and column sums per tile; diffusion, two-byte precision and boxes that
// differ between terms hold 32-bit planes of the picture's size.
class LocalContrastWorkspace
{
public:
    LocalContrastWorkspace();
    ~LocalContrastWorkspace();

    // Frees every plane, and forgets lent bytes.
    void release() noexcept;
    std::size_t getAllocatedBytes() const noexcept;

    // Memory of the caller's (neither the target nor the source of a run) that runs keep
    // their luminance plane in while it is large enough, instead of a plane of their own;
    // nullptr takes it back. Its bytes are written over.
    void lendLuminanceBytes (std::uint8_t* bytes, std::size_t size) noexcept;

private:
    friend struct LocalContrastRun;
    friend bool runHeSeries (SxImageRgbaBytes*, const SxImageRgbaBytes*, const struct HeSeriesOptions&, LocalContrastWorkspace&);
    struct Planes;
    std::unique_ptr<Planes> planes;
};

// The luminance of target is replaced as described above; source gives the colours and
// luminance (it may be the same picture). Alpha is never written. Pictures of different
// sizes are left alone.
void localContrastSeries (SxImageRgbaBytes* target,
                          const SxImageRgbaBytes* source,
                          float windowScale,
                          float amount,
                          float termScale,
                          float smoothing,
                          float baseToGrey,
                          LocalContrastWorkspace& workspace);

void localContrastSeries (SxImageRgbaBytes* target, const SxImageRgbaBytes* source, float windowScale, float amount, float termScale, float smoothing, float baseToGrey);

// The same with options of one's own; false (and nothing written) when they cannot run
// (bad settings, a reference or bias plane missing or of another size).
bool runHeSeries (SxImageRgbaBytes* target, const SxImageRgbaBytes* source, const HeSeriesOptions& options, LocalContrastWorkspace& workspace);

} // namespace corvane
