/*
 * Packs a mask into a one-bit bitmap, has potrace trace it, and delivers the paths as open curves,
 * closed curves or shapes filled back into a mask. All three forms go through traceMask, which
 * owns the potrace objects and calls a visitor for each non-empty path. The path data is freed
 * when traceMask returns, so a visitor must copy what it needs. Visiting order carries meaning,
 * because fills overwrite each other and the last path is flagged.
 */
#include "library/filters/strokes/MaskTracing.h"

#include "library/filters/geometry/PointLists.h"

#include <potracelib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <type_traits>

// The header declares the word type without potrace's own header; the packed words are handed over
// by pointer, so the two types must be identical.
static_assert (std::is_same_v<potrace_word, corvane::TraceWord>, "packed words are potrace's own");

namespace corvane
{
namespace
{
    constexpr int wordBits = (int) (sizeof (TraceWord) * CHAR_BIT);

    std::array<TraceWord, 256> foregroundBits (int bandLow, int bandHigh) noexcept
    {
        std::array<TraceWord, 256> bits {};
        // A bandLow of -1 makes bandHigh irrelevant; any other bandLow above bandHigh leaves no
        // value in the foreground.
        for (int v = 0; v < 256; ++v)
            bits[(std::size_t) v] = (bandLow == -1 ? v >= 76 : (bandLow <= v && v <= bandHigh)) ? 1u : 0u;
        return bits;
    }

    struct ParamsDeleter
    {
        void operator() (potrace_param_t* p) const noexcept { potrace_param_free (p); }
    };

    struct StateDeleter
    {
        void operator() (potrace_state_t* s) const noexcept { potrace_state_free (s); }
    };

    // Packs and traces the mask, then hands every path to the visitor in potrace's
    // order with a flag for the last one.
    template <typename Visitor>
    void traceMask (const SxImageAlphaByte* mask, int turdSize, int bandLow, int bandHigh, Visitor&& visit)
    {
        if (mask == nullptr || mask->isEmpty())
            return;

        auto packed = packMaskForTrace (*mask, bandLow, bandHigh);
        if (packed.words == nullptr)
            return;

        std::unique_ptr<potrace_param_t, ParamsDeleter> params (potrace_param_default());
        if (params == nullptr)
        {
            std::fprintf (stderr, "Error allocating parameters: %s\n", std::strerror (errno));
            return;
        }

        params->turdsize = turdSize;
        params->alphamax = 1.0;

        // The bitmap borrows the packed words, which must live until the trace is done. Mask row y
        // is bitmap line y, so traced coordinates need no flip.
        potrace_bitmap_t bitmap {};
        bitmap.w = packed.width;
        bitmap.h = packed.height;
        bitmap.dy = packed.wordsPerLine;
        bitmap.map = packed.words.get();

        std::unique_ptr<potrace_state_t, StateDeleter> state (potrace_trace (params.get(), &bitmap));
        // An unfinished trace still returns a state, so the status has to be checked as well as
        // the pointer.
        if (state == nullptr || state->status != POTRACE_STATUS_OK)
        {
            std::fprintf (stderr, "Error tracing bitmap: %s\n", std::strerror (errno));
            return;
        }

        // The paths in the state do not refer to the bitmap, so its memory can go before the
        // visitors allocate theirs.
        packed.words.reset();

        // Visitors may count on at least one segment: traceMaskToCurves reads c[n - 1] and
        // closedCurveOf rotates by one element. If the last path is empty, no visit carries the
        // last flag.
        for (const auto* path = state->plist; path != nullptr; path = path->next)
            if (path->curve.n > 0)
                visit (*path, path->next == nullptr);
    }

    SxPathPoint pointOf (const potrace_dpoint_t& p) noexcept
    {
        return SxPathPoint ((float) p.x, (float) p.y);
    }

    SxBezierCurvePoint pointAt (const potrace_dpoint_t& p) noexcept
    {
        const auto q = pointOf (p);
        return { q, q, q };
    }

    // The closed curve potrace describes, an anchor at every segment end.
    SxBezierCurve closedCurveOf (const potrace_path_t& path, bool isLast)
    {
        const auto& curve = path.curve;
        std::vector<SxPathPoint> collected;
        collected.reserve ((std::size_t) curve.n * 3);

        for (int i = 0; i < curve.n; ++i)
        {
            const auto* c = curve.c[i];
            // potrace leaves c[0] unused for a corner, so the segment's end point stands in for
            // it.
            collected.push_back (pointOf (curve.tag[i] == POTRACE_CURVETO ? c[0] : c[2]));
            collected.push_back (pointOf (c[2]));
            collected.push_back (pointOf (c[1]));
        }

        // Moves each segment's c[0] into the triple before it, the first one wrapping round to the
        // end. Segments a and b go from a0 a2 a1 b0 b2 b1 to a2 a1 b0 b2 b1 a0, so each triple
        // holds an end point and the control points on both sides of it.
        std::rotate (collected.begin(), collected.begin() + 1, collected.end());

        SxBezierCurve result;
        result.closed = true;
        result.positivePath = path.sign == '+' || isLast;
        result.points.reserve ((std::size_t) curve.n);

        for (std::size_t i = 0; i + 2 < collected.size(); i += 3)
            result.points.emplace_back (collected[i], collected[i + 1], collected[i + 2]);

        return result;
    }

} // namespace

PackedTraceBitmap packMaskForTrace (const SxImageAlphaByte& mask, int bandLow, int bandHigh)
{
    PackedTraceBitmap packed;
    if (mask.isEmpty())
        return packed;

    const int w = mask.getWidth(), h = mask.getHeight();
    // Rounds up to whole words: a width of 70 with 64-bit words takes 2.
    const int dy = (w + wordBits - 1) / wordBits;

    // Comes from calloc because FreeDeleter releases it with free.
    packed.words.reset (static_cast<TraceWord*> (std::calloc ((std::size_t) dy * (std::size_t) h, sizeof (TraceWord))));
    if (packed.words == nullptr)
        return packed;

    // Set after the allocation has succeeded, so null words go with zero sizes.
    packed.width = w;
    packed.height = h;
    packed.wordsPerLine = dy;

    const auto bits = foregroundBits (bandLow, bandHigh);

    for (int y = 0; y < h; ++y)
    {
        const auto* row = mask.getLinePointer (y);
        auto* line = packed.words.get() + (std::size_t) y * (std::size_t) dy;

        for (int word = 0; word < dy; ++word)
        {
            const int first = word * wordBits;
            // The last word may be partly used: at width 70 with 64-bit words it takes 6 pixels,
            // in bits 63 down to 58.
            const int count = std::min (wordBits, w - first);
            TraceWord value = 0;

            for (int b = 0; b < count; ++b)
                value |= bits[row[first + b]] << (wordBits - 1 - b);

            line[word] = value;
        }
    }

    return packed;
}

void traceMaskToCurves (std::vector<std::unique_ptr<SxBezierCurve>>& out, const SxImageAlphaByte* mask, int turdSize, int bandLow, int bandHigh)
{
    traceMask (mask, turdSize, bandLow, bandHigh, [&] (const potrace_path_t& path, bool)
               {
        const auto& curve = path.curve;
        auto made = std::make_unique<SxBezierCurve>();
        made->closed = false;
        made->positivePath = path.sign == '+';
        made->points.reserve ((std::size_t) curve.n * 2 + 1);
        // A potrace path is a loop whose first segment begins where the last one ends. The curve
        // therefore starts and finishes on the same point although closed is false.
        made->points.push_back (pointAt (curve.c[curve.n - 1][2]));

        for (int i = 0; i < curve.n; ++i)
        {
            const auto* c = curve.c[i];
            if (curve.tag[i] == POTRACE_CURVETO)
            {
                made->points.emplace_back (pointOf (c[1]), pointOf (c[0]), pointOf (c[2]));
            }
            else
            {
                // A corner is two straight pieces, to the vertex c[1] and on to c[2], so it adds
                // two points. Four corners give 9 points with the start, the most that the reserve
                // allows for.
                made->points.push_back (pointAt (c[1]));
                made->points.push_back (pointAt (c[2]));
            }
        }

        out.push_back (std::move (made)); });
}

void traceMaskToCurveList (std::vector<SxBezierCurve>& out, const SxImageAlphaByte* mask, int turdSize, int bandLow, int bandHigh)
{
    traceMask (mask, turdSize, bandLow, bandHigh, [&] (const potrace_path_t& path, bool isLast)
               { out.push_back (closedCurveOf (path, isLast)); });
}

void redrawMaskFromTrace (const SxImageAlphaByte* source, SxImageAlphaByte* destination, int turdSize, int bandLow, int bandHigh, float smoothing)
{
    if (destination == nullptr || destination->isEmpty())
        return;

    traceMask (source, turdSize, bandLow, bandHigh, [&] (const potrace_path_t& path, bool isLast)
               {
        auto curve = closedCurveOf (path, isLast);
        curve.relaxAnchors (smoothing);
        curve.smoothHandles (smoothing);
        curve.closed = true;

        PointList outline;
        curve.flatten (outline, 100.0f);
        // A fill of 0 shows only if it lands after the fill around it, so the paths must be drawn
        // in the order visited.
        fillPolygonMask (outline, destination, curve.positivePath ? 255 : 0); });
}

} // namespace corvane
