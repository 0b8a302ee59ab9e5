/*
 * Rotates pictures by quarter turns, copies rectangles between pictures, assembles a nine-part
 * frame and shrinks a picture to suit a box. Rectangles name their last column and row, so a width
 * is right - left + 1. The copies first turn float coordinates into a clipped plan of whole rows
 * and columns and then move pixels by that plan alone. The two resize methods only work out a
 * target size and leave the resampling to resize.
 */
#include "image/PictureLoops.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <cstring>

namespace
{
using corvane::loops::CopyPlan;
using corvane::loops::floorSaturated;
using corvane::loops::truncSaturated;

// Columns trunc(left) .. right and rows trunc(top) .. bottom of a source of srcW x srcH
// placed with their first position at the truncated destination point.
CopyPlan planRectCopy (SxPixelRect r, SxPathPoint at, int srcW, int srcH, int dstW, int dstH)
{
    // The last column and row are floored, not truncated, so that a rectangle ending left of or
    // above the picture stays outside: a right edge of -0.5 becomes -1, where truncation would
    // give 0 and take in a column.
    return corvane::loops::planCopy (truncSaturated (r.left),
                                     truncSaturated (r.top),
                                     floorSaturated (r.right),
                                     floorSaturated (r.bottom),
                                     truncSaturated (at.x),
                                     truncSaturated (at.y),
                                     srcW,
                                     srcH,
                                     dstW,
                                     dstH);
}

// Returns a new picture that the caller owns; an empty source gives an empty result without
// running the rotation.
SxImageRgbaBytes* rotated (const SxImageRgbaBytes& picture, int quarterTurns)
{
    // One or three quarter turns swap the sides, so 400 x 300 becomes 300 x 400; two turns keep
    // them.
    const bool sideways = quarterTurns != 2;
    const auto w = picture.getWidth(), h = picture.getHeight();
    auto* result = new SxImageRgbaBytes (sideways ? h : w, sideways ? w : h);

    if (! picture.isEmpty())
        corvane::loops::rotate (picture.getData(), w, h, result->getData(), quarterTurns);

    return result;
}

} // namespace

SxImageRgbaBytes* SxImageRgbaBytes::createRotated90() const
{
    return rotated (*this, 1);
}

SxImageRgbaBytes* SxImageRgbaBytes::createRotated180() const
{
    return rotated (*this, 2);
}

SxImageRgbaBytes* SxImageRgbaBytes::createRotated270() const
{
    return rotated (*this, 3);
}

void SxImageRgbaBytes::copyRect (const SxImageRgbaBytes* src, float left, float top, float right, float bottom, SxPathPoint destination)
{
    if (src == nullptr || isEmpty() || src->isEmpty())
        return;

    // The rectangle covers the whole of an equally large picture and lands at the origin, so
    // copyFrom can do the job without a plan. The exact float comparisons only pick this route;
    // any other values take the general one.
    if (src->width == width && src->height == height && left == 0.0f && top == 0.0f
        && right == (float) (width - 1) && bottom == (float) (height - 1) && destination.x == 0.0f && destination.y == 0.0f)
    {
        copyFrom (src);
        return;
    }

    copyRectTo (src, { left, top, right, bottom }, destination);
}

void SxImageRgbaBytes::copyRectTo (const SxImageRgbaBytes* src, SxPixelRect sourceRect, SxPathPoint destination) noexcept
{
    if (src == nullptr || isEmpty() || src->isEmpty())
        return;

    const auto plan = planRectCopy (sourceRect, destination, src->width, src->height, width, height);

    if (plan.isEmpty())
        return;

    // Each row is one contiguous block, so a single byte count serves the whole plan.
    const auto bytes = (std::size_t) plan.columns * sizeof (SxRgbaPixel);
    const auto copyRow = [&] (int r)
    {
        // memmove, because within one picture the source and target parts of the same row can
        // overlap when the copy shifts sideways.
        std::memmove (static_cast<void*> (getLinePointer (plan.dstY + r) + plan.dstX), src->getLinePointer (plan.srcY + r) + plan.srcX, bytes);
    };

    // Within one picture, rows moving down are copied bottom-up so none is overwritten first.
    if (src == this && plan.dstY > plan.srcY)
        for (int r = plan.rows - 1; r >= 0; --r)
            copyRow (r);
    else
        for (int r = 0; r < plan.rows; ++r)
            copyRow (r);
}

void SxImageRgbaBytes::copyRectFromAlpha (const SxImageAlphaByte* mask, SxPixelRect sourceRect, SxPathPoint destination) noexcept
{
    if (mask == nullptr || isEmpty() || mask->isEmpty())
        return;

    const auto plan = planRectCopy (sourceRect, destination, mask->getWidth(), mask->getHeight(), width, height);

    // The column test keeps a plan without columns from forming row pointers at all.
    for (int r = 0; r < plan.rows && plan.columns > 0; ++r)
    {
        const auto* in = mask->getLinePointer (plan.srcY + r) + plan.srcX;
        auto* out = getLinePointer (plan.dstY + r) + plan.dstX;

        // The mask value goes into alpha and the three colour bytes alike, so a mask byte of 128
        // becomes a half-transparent mid grey.
        for (int i = 0; i < plan.columns; ++i)
            out[i] = { in[i], in[i], in[i], in[i] };
    }
}

// Parts are indexed row by row from the top left, as the enum below lists them, and any of them
// may be null. Sizes are multiplied by scale, and a null part counts as zero wide and high, so its
// neighbours extend into its place.
void SxImageRgbaBytes::composeScaledLayers (const SxImageRgbaBytes* const parts[9], float scale, float left, float top, float right, float bottom)
{
    if (parts == nullptr || isEmpty())
        return;

    const auto w = [&] (int i)
    { return parts[i] != nullptr ? (float) parts[i]->width * scale : 0.0f; };
    const auto h = [&] (int i)
    { return parts[i] != nullptr ? (float) parts[i]->height * scale : 0.0f; };
    const auto draw = [&] (int i, float l, float t, float r, float b)
    {
        // The source rectangle is the whole part; its last column and row are the size less one.
        if (parts[i] != nullptr && ! parts[i]->isEmpty())
            drawScaled (parts[i], { 0.0f, 0.0f, (float) parts[i]->width - 1.0f, (float) parts[i]->height - 1.0f }, { l, t, r, b }, 1);
    };

    enum
    {
        topLeft,
        topEdge,
        topRight,
        leftEdge,
        centre,
        rightEdge,
        bottomLeft,
        bottomEdge,
        bottomRight
    };

    // Corners at their scaled size, edges stretched between them, the centre inside.
    draw (centre, left + w (leftEdge), top + h (topEdge), right - w (rightEdge), bottom - h (bottomEdge));
    // The +1 and -1 terms make neighbours meet without sharing a column or row. With left 0, right
    // 99 and side parts 10 wide after scaling, the left edge takes 0 to 9, the centre 10 to 89 and
    // the right edge 90 to 99.
    draw (topEdge, left + w (topLeft), top, right - w (topRight), top + h (topEdge) - 1.0f);
    draw (bottomEdge, left + w (bottomLeft), bottom - h (bottomEdge) + 1.0f, right - w (bottomRight), bottom);
    draw (leftEdge, left, top + h (topLeft), left + w (leftEdge) - 1.0f, bottom - h (bottomLeft));
    draw (rightEdge, right - w (rightEdge) + 1.0f, top + h (topRight), right, bottom - h (bottomRight));
    draw (topLeft, left, top, left + w (topLeft) - 1.0f, top + h (topLeft) - 1.0f);
    draw (topRight, right - w (topRight) + 1.0f, top, right, top + h (topRight) - 1.0f);
    draw (bottomLeft, left, bottom - h (bottomLeft) + 1.0f, left + w (bottomLeft) - 1.0f, bottom);
    draw (bottomRight, right - w (bottomRight) + 1.0f, bottom - h (bottomRight) + 1.0f, right, bottom);
}

// Shrinks the picture to the largest size of its own proportions that lies within the box; it is
// never enlarged.
void SxImageRgbaBytes::resizeToClippedRect (const SxPixelRect* rect)
{
    if (rect == nullptr || isEmpty())
        return;

    const std::int64_t boxW = truncSaturated (rect->right - rect->left + 1.0f);
    const std::int64_t boxH = truncSaturated (rect->bottom - rect->top + 1.0f);

    if (boxW <= 0 || boxH <= 0)
        return;

    // The picture's aspect ratio fitted inside the box.
    std::int64_t fitW = boxW, fitH = boxH;

    // Compares the two aspect ratios by cross-multiplying, in 64 bits and without rounding. 400 x
    // 300 in a 200 x 200 box gives 80000 > 60000, so the width fills the box and the height
    // becomes 300 * 200 / 400 = 150.
    if ((std::int64_t) width * boxH > (std::int64_t) height * boxW)
        fitH = (std::int64_t) height * boxW / width;
    else
        fitW = (std::int64_t) width * boxH / height;

    // Skips a size that would enlarge, would change nothing, or has rounded down to zero on a very
    // thin picture.
    if (fitW >= 1 && fitH >= 1 && fitW <= width && fitH <= height && (fitW != width || fitH != height))
        resize ((int) fitW, (int) fitH, 4);
}

// Sizes the picture by one side of the box only, chosen by orientation, so the other side can
// extend past it: 400 x 300 with a 200 x 200 box becomes 266 x 200.
void SxImageRgbaBytes::resizeToFittedRect (float left, float top, float right, float bottom)
{
    if (isEmpty())
        return;

    const int boxW = truncSaturated (right - left + 1.0f);
    const int boxH = truncSaturated (bottom - top + 1.0f);

    if (width <= boxW && height <= boxH)
        return;

    // Landscape pictures take the box's height, others its width; never larger than now.
    const float ratio = (float) width / (float) height;
    int newW, newH;

    if (ratio > 1.0f)
    {
        newH = boxH;
        newW = truncSaturated ((float) boxH * ratio);
    }
    else
    {
        newW = boxW;
        newH = truncSaturated ((float) boxW / ratio);
    }

    // The chosen box side can exceed the picture's own even though the other side is too large.
    // 400 x 300 with a box of 100 x 500 would need a height of 500, so the picture stays as it is.
    if (newW > width || newH > height)
        return;

    if (newW >= 1 && newH >= 1 && (newW != width || newH != height))
        resize (newW, newH, 4);
}
