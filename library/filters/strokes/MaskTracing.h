#pragma once

#include "image/SxImageAlphaByte.h"
#include "library/filters/strokes/SxBezierCurve.h"

#include <cstdlib>
#include <memory>
#include <vector>

// Masks traced into Bézier paths by potrace. A mask value v is foreground when
// v >= 76 with a band low bound of -1, otherwise when low <= v <= high.
namespace corvane
{
// potrace's bitmap word.
using TraceWord = unsigned long;

struct FreeDeleter
{
    void operator() (void* p) const noexcept { std::free (p); }
};

// The one-bit picture potrace reads: wordsPerLine words a line, pixel x of line y at
// bit (bits - 1 - x mod bits) of word y * wordsPerLine + x / bits, most significant
// bit first; bits past the width are 0.
struct PackedTraceBitmap
{
    int width = 0, height = 0, wordsPerLine = 0;
    std::unique_ptr<TraceWord[], FreeDeleter> words;
};

// Null words when the mask is empty or the allocation fails.
PackedTraceBitmap packMaskForTrace (const SxImageAlphaByte& mask, int bandLow, int bandHigh);

// One open curve per traced path, starting at the path's start; positivePath is true
// for outer boundaries. Appends to out.
void traceMaskToCurves (std::vector<std::unique_ptr<SxBezierCurve>>& out, const SxImageAlphaByte* mask, int turdSize, int bandLow, int bandHigh);

// One closed curve per path, anchors at the segment ends; the last path always counts
// as positive. Appends to out.
void traceMaskToCurveList (std::vector<SxBezierCurve>& out, const SxImageAlphaByte* mask, int turdSize, int bandLow, int bandHigh);

// Fills the smoothed traced shapes into the destination (255 for outer paths, 0 for
// holes, in potrace's order); the destination is not cleared first.
void redrawMaskFromTrace (const SxImageAlphaByte* source, SxImageAlphaByte* destination, int turdSize, int bandLow, int bandHigh, float smoothing);

} // namespace corvane
