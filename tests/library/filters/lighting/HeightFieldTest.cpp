/*
 * Checks the storage rules of a height field, which either owns its array or borrows one from the
 * caller, and two helpers that fill it from a mask and find its range. Ownership passes on by
 * moving, and a borrowed array stays the caller's.
 */
#include "image/SxImageAlphaByte.h"
#include "library/filters/lighting/SxHeightField.h"

#include <gtest/gtest.h>

#include <new>

TEST (SxHeightField, OwnsOrBorrowsAndMoves)
{
    SxHeightField owned (3, 2);
    EXPECT_TRUE (owned.ownsData());
    EXPECT_EQ (owned.getValue (2, 1), 0.0f);
    owned.setValue (4.5f, 2, 1);

    SxHeightField moved (std::move (owned));
    EXPECT_TRUE (owned.isEmpty());
    EXPECT_EQ (moved.getValue (2, 1), 4.5f);

    float heights[6] = { 1, 2, 3, 4, 5, 6 };
    auto borrowed = SxHeightField::borrow (heights, 3, 2);
    EXPECT_FALSE (borrowed.ownsData());
    EXPECT_EQ (borrowed.getLinePointer (1)[0], 4.0f);
    // Cell (2, 1) is heights[5]. Assignment must swap the array, not copy into it, or the caller's
    // 6 would turn into 4.5.
    borrowed = std::move (moved);
    EXPECT_EQ (heights[5], 6.0f); // the borrowed array is left alone

    EXPECT_THROW (SxHeightField (-1, 4), std::bad_alloc);
    // 65536 x 65536 is 2^32 cells, which wraps to 0 in 32 bits.
    EXPECT_THROW (SxHeightField (1 << 16, 1 << 16), std::bad_alloc);
}

TEST (SxHeightField, SetFromAlphaWritesTheOverlapOnly)
{
    SxImageAlphaByte mask (2, 3);
    mask.fill (51);
    SxHeightField field (3, 2);
    field.fill (-1.0f);
    // The overlap is 2 x 2 and 51 / 255 = 0.2; column 2 has no mask value and keeps -1.
    field.setFromAlpha (&mask);

    EXPECT_FLOAT_EQ (field.getValue (0, 0), 0.2f);
    EXPECT_FLOAT_EQ (field.getValue (1, 1), 0.2f);
    EXPECT_EQ (field.getValue (2, 0), -1.0f);
}

TEST (SxHeightField, Range)
{
    float heights[4] = { 0.5f, -2.0f, 3.0f, 1.0f };
    const auto field = SxHeightField::borrow (heights, 2, 2);
    const auto r = corvane::heightFieldRange (&field);
    EXPECT_EQ (r.x, -2.0f);
    EXPECT_EQ (r.y, 3.0f);

    const SxHeightField empty;
    const auto e = corvane::heightFieldRange (&empty);
    // With no cells the range comes back inverted, minimum above maximum, so callers must expect x
    // > y.
    EXPECT_EQ (e.x, 65535.0f);
    EXPECT_EQ (e.y, -65535.0f);
}
