/*
 * Holds paths of cubic pieces, turns them into point lists, reshapes them in place and stores them
 * as text. The anchor list and the closed flag are the state behind it all: getNumSegments and
 * getSegment read them afresh, and flatten and chopByArcLength walk those segments at an even step
 * of t. The reshaping methods edit anchors and handles directly, so no cached data has to be
 * refreshed afterwards. Dropping, thinning and splitting measure straight distances between
 * anchors, while chopByArcLength measures between samples of the curve. Saving and loading share
 * one table of key endings.
 */
#include "library/filters/strokes/SxBezierCurve.h"

#include "effects/SpotlightEllipse.h"
#include "image/NumberText.h"
#include "image/SxPropertySet.h"
#include "image/SxStroke.h"
#include "library/filters/geometry/StoredNumbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace
{
using corvane::pointDistance;

// Guards the step 1 / n of the sampling loops: an infinite n would give a step of 0 and a loop
// that never ends. NaN fails the comparison and is refused too.
bool isUsableSampleCount (float n) noexcept
{
    return n > 0.0f && std::isfinite (n);
}

SxPathPoint madePoint (float x, float y) noexcept
{
    return SxPathPoint (x, y);
}

// x and y of the source, the target's other fields kept.
void moveTo (SxPathPoint& target, float x, float y) noexcept
{
    target.x = x;
    target.y = y;
}

// Key endings in the order of the coordinate array in saveToPropertySet and of the six columns in
// loadFromPropertySet. All three must change together, and a renamed ending no longer matches sets
// already saved.
const char* const stems[] = { "mAnchor.x", "mAnchor.y", "mHandle1.x", "mHandle1.y", "mHandle2.x", "mHandle2.y" };

} // namespace

// Each coordinate becomes a t^3 + b t^2 + c t + p0, worked out in the order c, b, a because each
// uses the ones before. Evenly spaced controls 0, 1, 2, 3 give c = 3, b = 0, a = 0, which is the
// straight 3t. The coefficients are not refreshed if p0 .. p3 are changed later.
SxBezierSegment::SxBezierSegment (SxPathPoint start, SxPathPoint control1, SxPathPoint control2, SxPathPoint end) noexcept
    : p0 (start), p1 (control1), p2 (control2), p3 (end)
{
    cx = 3.0 * ((double) p1.x - (double) p0.x);
    bx = 3.0 * ((double) p2.x - (double) p1.x) - cx;
    ax = (double) p3.x - (double) p0.x - cx - bx;
    cy = 3.0 * ((double) p1.y - (double) p0.y);
    by = 3.0 * ((double) p2.y - (double) p1.y) - cy;
    ay = (double) p3.y - (double) p0.y - cy - by;
}

SxPathPoint SxBezierSegment::pointAt (double t) const noexcept
{
    const double x = ((ax * t + bx) * t + cx) * t + (double) p0.x;
    const double y = ((ay * t + by) * t + cy) * t + (double) p0.y;
    return madePoint ((float) x, (float) y);
}

//==============================================================================
int SxBezierCurve::getNumSegments() const noexcept
{
    const int n = (int) points.size();
    if (n == 0)
        return 0;
    // An open curve with a lone anchor still counts as one segment, which getSegment answers with
    // its loop.
    return closed ? std::max (1, n) : std::max (1, n - 1);
}

SxBezierSegment SxBezierCurve::getSegment (int index) const noexcept
{
    const int n = (int) points.size();
    if (n == 0 || index < 0 || index >= getNumSegments())
        return {};

    const auto& from = points[(std::size_t) index];

    if (n == 1)
        return { from.mAnchor, from.mHandle2, from.mAnchor, from.mAnchor };

    // The wrap to the first anchor happens for closed curves alone: with two or more anchors, an
    // open curve's last valid index is n - 2.
    const auto& to = points[(std::size_t) (index == n - 1 ? 0 : index + 1)];
    return { from.mAnchor, from.mHandle2, to.mHandle1, to.mAnchor };
}

void SxBezierCurve::flatten (PointList& out, float samplesPerSegment) const
{
    if (! isUsableSampleCount (samplesPerSegment))
        return;

    const double step = 1.0 / (double) samplesPerSegment;
    // Adding up the step can land a hair above 1, so a tenth of a step of slack keeps the end
    // sample without letting another one in. With 5 samples the step is 0.2 and the limit 1.02,
    // which gives six points per segment.
    const double limit = 1.0 + 0.1 * step;

    for (int i = 0, segments = getNumSegments(); i < segments; ++i)
    {
        const auto segment = getSegment (i);
        for (double t = 0.0; t <= limit; t += step)
            out.push_back (segment.pointAt (t));
    }

    // The front of the whole list is taken as the curve's first point, so a closed curve needs an
    // empty list passed in. The extra point is added when rounding left the last sample slightly
    // off the start.
    if (closed && ! out.empty())
    {
        const auto first = out.front();
        if (out.back().x != first.x || out.back().y != first.y)
            out.push_back (first);
    }
}

void SxBezierCurve::chopByArcLength (std::vector<PointList>& out, float pieceLength, float samplesPerSegment) const
{
    if (! isUsableSampleCount (samplesPerSegment) || points.empty() || (! closed && points.size() == 1))
        return;

    const double step = 1.0 / (double) samplesPerSegment;
    const double limit = 1.0 + 0.1 * step;

    PointList piece;
    float travelled = 0.0f;
    // Starting from the curve's first point makes the first sample add no length. The repeated
    // sample at each joint adds practically none either, so length runs on across segments.
    auto previous = getSegment (0).pointAt (0.0);

    for (int i = 0, segments = getNumSegments(); i < segments; ++i)
    {
        const auto segment = getSegment (i);

        for (double t = 0.0; t <= limit; t += step)
        {
            const auto sample = segment.pointAt (t);
            piece.push_back (sample);
            travelled += pointDistance (previous, sample);

            // The cut falls on a sample, and that sample also starts the next piece, so
            // neighbouring pieces touch. With a pieceLength of 20 and samples 6 apart the sums are
            // 6, 12, 18, 24, so the piece is 24 long; the 4 too many are not carried over.
            if (travelled > pieceLength)
            {
                out.push_back (piece);
                piece.clear();
                travelled = 0.0f;
                piece.push_back (sample);
            }

            previous = sample;
        }
    }
}

void SxBezierCurve::interpolateAnchors (PointList& out, float samplesPerPiece) const
{
    const int n = (int) points.size();
    if (n == 0 || ! isUsableSampleCount (samplesPerPiece))
        return;

    // One extra anchor: the first anchor of the last segment.
    std::vector<SxPathPoint> anchors;
    anchors.reserve ((std::size_t) n + 1);
    for (const auto& p : points)
        anchors.push_back (p.mAnchor);
    anchors.push_back (anchors[(std::size_t) (closed ? n - 1 : std::max (0, n - 2))]);

    const int m = n + 1;
    const int ends = closed ? m : m - 1;
    const float step = 1.0f / samplesPerPiece;

    for (int j = 0, pieces = std::max (1, ends - 1); j < pieces; ++j)
    {
        const auto p = anchors[(std::size_t) j];
        const auto q = anchors[(std::size_t) j + 1];
        const auto a = anchors[(std::size_t) std::max (0, j - 1)];
        // Past the last full neighbourhood the piece's own end q stands in for the anchor after
        // it, just as p stands in for a missing one before the first piece.
        const auto b = anchors[(std::size_t) (j < ends - 2 ? j + 2 : j + 1)];

        // Mixes two curves that both run from p at v = 0 to q at v = 1, one shaped by the anchor
        // before and one by the anchor after. The smoothstep s moves the weight from the first to
        // the second, so the path meets p and q exactly whatever a and b are.
        const auto blend = [] (float v, float pv, float qv, float av, float bv)
        {
            const float w = 1.0f - v * v * v;
            const float h = (v + 1.0f) / 2.0f;
            const float s = v * v * (3.0f - 2.0f * v);
            const float c = 1.0f - (1.0f - v) * (1.0f - v) * (1.0f - v);
            return s * (pv + v * (bv - pv) / 2.0f + (qv - (bv + pv) / 2.0f) * c)
                   + (1.0f - s) * (av + (qv - av) * h + (pv - (qv + av) / 2.0f) * w);
        };

        // The bound of one step past 1 lets v = 1 itself be sampled: 4 samples per piece give 0,
        // 0.25, 0.5, 0.75 and 1.
        for (float v = 0.0f; v < 1.0f + step; v += step)
            out.push_back (madePoint (blend (v, p.x, q.x, a.x, b.x), blend (v, p.y, q.y, a.y, b.y)));
    }
}

// Centre of the box around the control points, not of the drawn curve itself. The first incoming
// and the last outgoing handle are left out, as they shape no segment of an open curve.
SxPathPoint SxBezierCurve::getBoundsCenter() const noexcept
{
    if (points.empty())
        return {};

    float minX = points.front().mAnchor.x, maxX = minX;
    float minY = points.front().mAnchor.y, maxY = minY;

    const auto include = [&] (SxPathPoint p)
    {
        minX = std::min (minX, p.x);
        maxX = std::max (maxX, p.x);
        minY = std::min (minY, p.y);
        maxY = std::max (maxY, p.y);
    };

    for (std::size_t i = 0; i < points.size(); ++i)
    {
        include (points[i].mAnchor);
        if (i > 0)
            include (points[i].mHandle1);
        if (i + 1 < points.size())
            include (points[i].mHandle2);
    }

    return madePoint ((minX + maxX) / 2.0f, (minY + maxY) / 2.0f);
}

// Sums the straight steps between anchors, without a closing step. A total equal to the length
// counts as shorter, and a curve of one anchor or none has a total of 0.
bool SxBezierCurve::isShorterThan (float length) const noexcept
{
    float total = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += pointDistance (points[i].mAnchor, points[i - 1].mAnchor);
    return length >= total;
}

void SxBezierCurve::translate (float dx, float dy) noexcept
{
    for (auto& p : points)
        for (auto* q : { &p.mAnchor, &p.mHandle1, &p.mHandle2 })
            moveTo (*q, q->x + dx, q->y + dy);
}

// Turns and scales about the centre in double, rounding once at the end. Each point is replaced
// whole, so just x and y carry over, unlike in translate.
void SxBezierCurve::rotateAndScale (double angle, SxPathPoint centre, float scale) noexcept
{
    const double c = std::cos (angle), s = std::sin (angle);
    const double cx = centre.x, cy = centre.y, k = scale;

    for (auto& p : points)
        for (auto* q : { &p.mAnchor, &p.mHandle1, &p.mHandle2 })
        {
            const double x = (double) q->x - cx, y = (double) q->y - cy;
            *q = madePoint ((float) (cx + k * (c * x - s * y)), (float) (cy + k * (s * x + c * y)));
        }
}

// Handles are set along the direction from previous to next anchor, each half as long as the
// distance to its own neighbour, then mixed with the old handle by strength. For anchors at x = 0,
// 10 and 30 on a line, full strength puts the middle handles at 5 and 20. The end anchors keep
// their handles, also in a closed curve.
void SxBezierCurve::smoothHandles (float strength) noexcept
{
    const float a = strength, keep = 1.0f - strength;

    for (std::size_t i = 1; i + 1 < points.size(); ++i)
    {
        const auto previous = points[i - 1].mAnchor, next = points[i + 1].mAnchor;
        auto& point = points[i];
        const auto anchor = point.mAnchor;

        const float dx = next.x - previous.x, dy = next.y - previous.y;
        const float d = std::sqrt (dx * dx + dy * dy);
        if (! (d > 0.0f))
            continue;

        const float ux = dx / d, uy = dy / d;
        const float before = pointDistance (anchor, previous) / 2.0f;
        const float after = pointDistance (next, anchor) / 2.0f;

        // The old handles are copied first because the next lines overwrite them with the anchor,
        // whose other fields the new handles take; moveTo then sets x and y.
        const auto h1 = point.mHandle1, h2 = point.mHandle2;
        point.mHandle1 = anchor;
        point.mHandle2 = anchor;
        moveTo (point.mHandle1, a * (anchor.x - ux * before) + keep * h1.x, a * (anchor.y - uy * before) + keep * h1.y);
        moveTo (point.mHandle2, a * (anchor.x + ux * after) + keep * h2.x, a * (anchor.y + uy * after) + keep * h2.y);
    }
}

// Works in place from front to back, so each anchor is pulled towards a neighbour that has already
// moved. Handles are smoothed last because they depend on the final anchors.
void SxBezierCurve::relaxAnchors (float strength) noexcept
{
    const float keep = 1.0f - strength;

    for (std::size_t i = 1; i + 1 < points.size(); ++i)
    {
        const auto previous = points[i - 1].mAnchor, next = points[i + 1].mAnchor;
        auto& anchor = points[i].mAnchor;
        moveTo (anchor,
                strength * (previous.x + next.x) / 2.0f + keep * anchor.x,
                strength * (previous.y + next.y) / 2.0f + keep * anchor.y);
    }

    smoothHandles (strength);
}

void SxBezierCurve::removeCloseAnchors (float distance)
{
    if (points.empty())
        return;

    std::vector<SxBezierCurvePoint> kept;
    kept.push_back (points.front());

    // Distance is taken from the last kept anchor, not the one just before, and the final anchor
    // stays however close it is. With distance 5, anchors at 0, 3, 6 and 10 leave 0, 6 and 10.
    for (std::size_t i = 1; i < points.size(); ++i)
        if (pointDistance (points[i].mAnchor, kept.back().mAnchor) >= distance || i + 1 == points.size())
            kept.push_back (points[i]);

    points = std::move (kept);
}

// Cuts fall on existing anchors, which both neighbouring pieces keep, so no segment is divided and
// handles stay as they were. With a length of 200 and steps of 90, the third step reaches 270 and
// ends the piece.
std::vector<std::unique_ptr<SxBezierCurve>> SxBezierCurve::splitByLength (float length) const
{
    std::vector<std::unique_ptr<SxBezierCurve>> result;
    if (points.size() < 2)
        return result;

    auto current = std::make_unique<SxBezierCurve>();
    current->points.push_back (points.front());
    float travelled = 0.0f;

    for (std::size_t i = 1; i < points.size(); ++i)
    {
        travelled += pointDistance (points[i].mAnchor, points[i - 1].mAnchor);
        current->points.push_back (points[i]);

        if (travelled > length)
        {
            result.push_back (std::move (current));
            current = std::make_unique<SxBezierCurve>();
            current->points.push_back (points[i]);
            travelled = 0.0f;
        }
    }

    // After a cut at the last anchor the current piece is a lone anchor of no length, and it is
    // not returned.
    if (travelled != 0.0f)
    {
        current->points.push_back (points.back());
        result.push_back (std::move (current));
    }

    return result;
}

//==============================================================================
void SxBezierCurve::saveToPropertySet (SxPropertySet& parent, const juce::String& key) const
{
    SxPropertySet nested;
    nested.setInt ("Closed", closed ? 1 : 0);
    nested.setInt ("PositivePath", positivePath ? 1 : 0);
    nested.setInt ("PointCount", (int) points.size());

    // Written in one pass: a long traced curve has tens of thousands of keys.
    juce::StringArray keys, values;
    keys.ensureStorageAllocated ((int) points.size() * 6);
    values.ensureStorageAllocated ((int) points.size() * 6);

    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const auto& p = points[i];
        const float coordinates[] = { p.mAnchor.x, p.mAnchor.y, p.mHandle1.x, p.mHandle1.y, p.mHandle2.x, p.mHandle2.y };
        const juce::String index ((int) i);

        for (int k = 0; k < 6; ++k)
        {
            keys.add (index + stems[k]);
            values.add (corvane::numberText (coordinates[k]));
        }
    }

    nested.setStrings (keys, values);
    parent.setValue (key, nested.toXml().get());
}

void SxBezierCurve::loadFromPropertySet (const SxPropertySet& parent, const juce::String& key)
{
    auto xml = parent.getXmlValue (key);
    if (xml == nullptr)
        return;

    SxPropertySet nested;
    nested.fromXml (xml.get());

    closed = corvane::readStoredWhole (nested, "Closed", 0) != 0;
    positivePath = corvane::readStoredWhole (nested, "PositivePath", 0) != 0;

    // The count comes from a file: no more points than the set has entries.
    const auto& pairs = nested.getAllProperties();
    const int stored = corvane::readStoredWhole (nested, "PointCount", 0);
    // The count is held down before it sizes the arrays, so a damaged number cannot ask for a huge
    // allocation.
    const int count = std::clamp (stored, 0, pairs.size());

    // One pass over the entries rather than a search per key, so a damaged file of many
    // entries still loads promptly. Keys are "<i>" + stem with i in plain decimal.
    std::vector<std::array<float, 6>> coordinates ((std::size_t) count, std::array<float, 6> {});
    const auto& keys = pairs.getAllKeys();
    const auto& texts = pairs.getAllValues();

    for (int e = 0; e < keys.size(); ++e)
    {
        const auto& entry = keys[e];
        int digits = 0;
        std::int64_t index = 0;

        // Stopping once the index reaches the count also keeps a long run of digits from
        // overflowing. With a count of 3, "12mAnchor.x" reads 12 and is skipped below.
        while (digits < entry.length() && juce::CharacterFunctions::isDigit (entry[digits]) && index < count)
            index = index * 10 + (entry[digits++] - '0');

        // Skips keys without a number, such as "Closed", and numbers with a leading zero, so "01"
        // cannot overwrite point 1. Coordinates whose key is absent stay 0.
        if (digits == 0 || index >= count || (digits > 1 && entry[0] == '0'))
            continue;

        const auto stem = entry.substring (digits);

        for (int k = 0; k < 6; ++k)
            if (stem == stems[k])
                coordinates[(std::size_t) index][(std::size_t) k] = corvane::storedFloatFromText (texts[e], 0.0f);
    }

    points.clear();
    points.reserve ((std::size_t) count);

    for (const auto& c : coordinates)
        points.emplace_back (madePoint (c[0], c[1]), madePoint (c[2], c[3]), madePoint (c[4], c[5]));
}
