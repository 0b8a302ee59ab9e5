#pragma once

#include "image/SxBrush.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxStroke.h"
#include "library/filters/geometry/SxSegment.h"

#include <cstddef>
#include <vector>

// Pencil hatching: short straight segments found along the edges of a picture, chained
// where one continues another, wobbled and cut into strokes. Randomness comes from
// positionRandom with the seed, so a picture and a seed always give the same strokes.
namespace corvane
{
// True when every mask value on the Bresenham line between the truncated end points is
// at least the threshold (the start is tested first, the end last). A line that leaves
// the mask counts as below.
bool isLineAboveThreshold (SxPathPoint first, SxPathPoint second, int threshold, const SxImageAlphaByte* mask);

// Segments from grid seeds (every grid step, columns outer) whose mask value is above
// 100 and that no accepted segment covers yet: each seed floods the pixels above 100
// around it (flood step apart) until a point lies beyond 0.7 maxLen on an axis, and
// keeps the farthest point (|dx| + |dy|) beyond 0.7 minLen on an axis that it sees along
// a line above 100. Appends to segments.
void extractLineSegments (const SxImageAlphaByte* mask, std::vector<SxSegment>& segments, float minLen, float maxLen, float gridStep, float floodStep);

// Segments of two edge drawings of the picture (its contours and those of a dodged
// copy) made into strokes of the brush's diameter; density is a percentage of the
// segments that start a chain. Appends to strokes; only the brush's diameter is read.
void extractHatching (const SxImageRgbaBytes* picture, std::vector<SxStroke>& strokes, float density, int seed, float edgeScale, const SxBrush& brush);

// The same from one line sketch of the picture (edgeThreshold is its smoothing).
void extractHatchingFromEdges (const SxImageRgbaBytes* picture, std::vector<SxStroke>& strokes, float density, int seed, const SxBrush& brush, float edgeThreshold);

// The chaining step shared by both: every stride-th segment starts a chain; segments
// whose start lies within 5 of the chain's end and whose direction differs by less
// than 0.875 continue it (two passes over the list). A chain becomes up to five
// jittered strokes; a lone segment longer than 10 one straight stroke.
void hatchingStrokesFromSegments (const SxImageRgbaBytes* picture, const std::vector<SxSegment>& segments, std::vector<SxStroke>& strokes, float density, int seed, float diameter);

// Finds the segments that continue a chain: the lowest index above the last one whose
// start lies within 8.75 of the chain's end on both axes and within 5 of it, and whose
// direction (atan2 of dx, dy, not wrapped) differs from the chain's by less than 0.875.
// The segments' starts are kept in cells of at least 8.75, so a step looks only at the
// few near the end; the appends are those of a scan over the whole list.
class HatchChainFinder
{
public:
    // The list must outlive the finder.
    explicit HatchChainFinder (const std::vector<SxSegment>& segments);

    // The segments appended to the chain that starts with segment start, in order, over
    // two passes through the list; a segment may be appended more than once.
    void findChain (int start, std::vector<int>& appended) const;

    float angleOf (int index) const noexcept { return angles[(std::size_t) index]; }

private:
    const std::vector<SxSegment>& segments;
    std::vector<float> angles;
    std::vector<int> starts, indices;
    float originX = 0.0f, originY = 0.0f, cell = 8.75f;
    int columns = 0, rows = 0;

    int next (SxPathPoint end, float angle, int after) const;
    int cellOf (float v, float origin) const noexcept;
    std::size_t cellIndex (SxPathPoint p) const noexcept;
    bool continues (SxPathPoint end, float angle, int index) const noexcept;
};

// The stride of the chain starts for n segments: 1000 / density reduced by 1.5, held to
// 1 .. n before the reduction; 0 for no segments.
int hatchingStride (std::size_t segmentCount, float density) noexcept;

} // namespace corvane
