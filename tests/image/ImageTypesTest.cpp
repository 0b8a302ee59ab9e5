/*
 * Checks the reference-counted picture types, the caches that hold them, the raw picture file and
 * the clamping of rectangles. Objects start with one reference, which a Retained takes over, so
 * the expected counts in these tests are that one plus whatever the cache or a caller has taken
 * since. Buffer addresses are compared to tell a deep copy from a shared or reused buffer. The raw
 * file tests work in a temporary folder, while the swap test uses the pictures' own folder and has
 * to create it first.
 */
#include "image/RawPictureFile.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageCache.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxImageRgbaFloat.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using corvane::Retained;

namespace
{
// Counts deletions in a variable outside the object, so the test can still read it once the object
// is gone. That variable has to outlive every object that refers to it.
struct CountedObject : SxSmartPtr
{
    explicit CountedObject (std::atomic<int>& deletions) : deleted (deletions) {}
    ~CountedObject() override { deleted.fetch_add (1); }
    std::atomic<int>& deleted;
};

juce::MemoryBlock readFile (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Copies the block into a vector, so that it can be compared with a braced list and a failure
// prints the single bytes.
std::vector<std::uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    auto* p = static_cast<const std::uint8_t*> (block.getData());
    return { p, p + block.getSize() };
}

} // namespace

TEST (SxSmartPtr, LastReleaseDeletesOnce)
{
    std::atomic<int> deletions { 0 };
    auto* object = new CountedObject (deletions);
    EXPECT_EQ (object->getReferenceCount(), 1);

    object->retain();
    object->release();
    EXPECT_EQ (deletions, 0);
    EXPECT_EQ (object->getReferenceCount(), 1);

    // Drops the creator's reference. The object is gone after this, so only the outside counter
    // may be read.
    object->release();
    EXPECT_EQ (deletions, 1);
}

TEST (SxSmartPtr, CountsStayExactAcrossThreads)
{
    std::atomic<int> deletions { 0 };
    auto* object = new CountedObject (deletions);
    constexpr int threads = 8, rounds = 20000;

    // Each worker owns one reference, churns, then drops its own.
    std::vector<std::thread> workers;
    // The count stands at 9 before the first worker starts: one for the test and one for each of
    // the 8 workers. Every worker ends by dropping its own, which brings it back to 1.
    for (int t = 0; t < threads; ++t)
        object->retain();

    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([object]
                              {
            for (int i = 0; i < rounds; ++i)
            {
                // Over all workers this makes 160000 pairs; a count that was not atomic would be
                // likely to lose some of them and end too high or too low.
                object->retain();
                object->release();
            }
            object->release(); });

    for (auto& w : workers)
        w.join();

    EXPECT_EQ (deletions, 0);
    EXPECT_EQ (object->getReferenceCount(), 1);
    object->release();
    EXPECT_EQ (deletions, 1);
}

TEST (SxImageRgbaBytes, IdsAreDistinctAcrossThreads)
{
    constexpr int threads = 8, perThread = 500;
    // The outer vector gets its full size before the threads start and each worker appends only to
    // its own inner list, so no lock is needed.
    std::vector<std::vector<juce::String>> ids (threads);
    std::vector<std::thread> workers;

    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&ids, t]
                              {
            // The picture dies at the end of this statement, so ids must also stay distinct from
            // those of pictures already deleted.
            for (int i = 0; i < perThread; ++i)
                ids[(size_t) t].push_back (Retained<SxImageRgbaBytes> (new SxImageRgbaBytes())->getId()); });

    for (auto& w : workers)
        w.join();

    std::set<juce::String> all;
    for (auto& list : ids)
        all.insert (list.begin(), list.end());

    // A set drops duplicates, so the size reaches 8 * 500 = 4000 only if no id was given twice.
    EXPECT_EQ (all.size(), (size_t) threads * perThread);

    // One after another, ids count up by one.
    Retained<SxImageRgbaBytes> a (new SxImageRgbaBytes (1, 1));
    // The step of one holds only because no other thread makes pictures between these two lines.
    Retained<SxImageRgbaBytes> b (new SxImageRgbaBytes (1, 1));
    EXPECT_EQ (b->getId().getIntValue(), a->getId().getIntValue() + 1);
}

TEST (SxImageRgbaBytes, SizedPicturesStartTransparentBlack)
{
    // The sizes with a zero side have no pixels, yet the picture must keep the sides as given,
    // such as height 5 with width 0.
    const struct
    {
        int w, h;
    } sizes[] = { { 0, 0 }, { 1, 1 }, { 3, 2 }, { 0, 5 }, { 640, 480 } };

    for (auto s : sizes)
    {
        SCOPED_TRACE (juce::String (s.w) + "x" + juce::String (s.h));

        Retained<SxImageRgbaBytes> made[] = { Retained<SxImageRgbaBytes> (new SxImageRgbaBytes (s.w, s.h)),
                                              Retained<SxImageRgbaBytes> (SxImageRgbaBytes::create (s.w, s.h)) };

        // Taken by reference, since a copied Retained would add to the count that is expected to
        // be 1.
        for (auto& picture : made)
        {
            ASSERT_NE (picture, nullptr);
            EXPECT_EQ (picture->getWidth(), s.w);
            EXPECT_EQ (picture->getHeight(), s.h);
            EXPECT_TRUE (picture->ownsData());
            EXPECT_EQ (picture->getReferenceCount(), 1);
            EXPECT_EQ (picture->getLineStride(), s.w * 4);
            EXPECT_EQ (picture->getBounds(), juce::Rectangle<int> (0, 0, s.w, s.h));

            for (size_t i = 0; i < picture->getNumPixels(); ++i)
                ASSERT_EQ (picture->getData()[i], SxRgbaPixel());
        }
    }

    // Made without a size, a picture has no buffer at all, unlike the 0 x 0 one above, which
    // reports that it owns its data.
    Retained<SxImageRgbaBytes> empty (new SxImageRgbaBytes());
    EXPECT_TRUE (empty->isEmpty());
    EXPECT_EQ (empty->getData(), nullptr);
    EXPECT_FALSE (empty->ownsData());
}

TEST (SxImageRgbaBytes, RefusesNegativeAndOversizedPictures)
{
    // Each size defeats a simpler check. -5 * -5 is a positive 25; 2^15 * 2^15 pixels of 4 bytes
    // make 2^32 bytes, which wraps to 0 in 32 bits; and 2^30 * 4 wraps already as a count of
    // pixels.
    const struct
    {
        int w, h;
    } bad[] = { { -1, 10 }, { 10, -1 }, { -5, -5 }, { 1 << 15, 1 << 15 }, { 1 << 30, 4 }, { 0x7fffffff, 0x7fffffff } };

    for (auto s : bad)
    {
        SCOPED_TRACE (juce::String (s.w) + "x" + juce::String (s.h));
        // Constructors report a refused size by throwing, the create functions by returning null.
        // A mask has one byte a pixel and is still refused at 2^30 pixels.
        EXPECT_THROW (SxImageRgbaBytes (s.w, s.h), std::bad_alloc);
        EXPECT_THROW (SxImageAlphaByte (s.w, s.h), std::bad_alloc);
        EXPECT_EQ (SxImageRgbaBytes::create (s.w, s.h), nullptr);
        EXPECT_EQ (SxImageAlphaByte::create (s.w, s.h), nullptr);
        EXPECT_EQ (SxImageRgbaFloat::create (s.w, s.h), nullptr);
    }
}

TEST (SxImageRgbaBytes, WrappedBufferStaysWithItsOwner)
{
    std::vector<SxRgbaPixel> buffer (6, SxRgbaPixel (255, 1, 2, 3));
    {
        Retained<SxImageRgbaBytes> view (new SxImageRgbaBytes (3, 2, buffer.data()));
        EXPECT_FALSE (view->ownsData());
        EXPECT_EQ (view->getData(), buffer.data());
        // Row 1, column 2 of a picture 3 wide is index 1 * 3 + 2 = 5, the last pixel of the
        // caller's buffer.
        view->getLinePointer (1)[2] = SxRgbaPixel (9, 9, 9, 9);
    }
    // The view is deleted by now, so this also shows that the buffer outlived it with the written
    // pixel in place.
    EXPECT_EQ (buffer[5], SxRgbaPixel (9, 9, 9, 9));
}

TEST (SxImageRgbaBytes, CopiesAreDeepAndEqual)
{
    Retained<SxImageRgbaBytes> original (new SxImageRgbaBytes (3, 2));
    // Gives every pixel its own value: the multiples run from 0x01020304 to 0x060C1218 without a
    // carry between bytes, so a misplaced pixel or channel shows.
    for (int i = 0; i < 6; ++i)
        original->getData()[i] = SxRgbaPixel::fromWord (0x01020304u * (std::uint32_t) (i + 1));

    Retained<SxImageRgbaBytes> cloned (original->clone());
    Retained<SxImageRgbaBytes> fromPointer (new SxImageRgbaBytes (original.get()));
    Retained<SxImageRgbaBytes> copied (new SxImageRgbaBytes (*original));

    for (auto* copy : { cloned.get(), fromPointer.get(), copied.get() })
    {
        // A different address proves the copy has its own buffer; the id is new as well, and
        // equals must not take it into account.
        EXPECT_NE (copy->getData(), original->getData());
        EXPECT_NE (copy->getId(), original->getId());
        EXPECT_EQ (copy->getReferenceCount(), 1);
        EXPECT_TRUE (copy->equals (original.get()));
    }

    // Pixel (2, 1) held 0x060C1218, so transparent black is a real change there, and the original
    // must not follow it.
    cloned->setPixel (SxRgbaPixel(), 2, 1);
    EXPECT_FALSE (cloned->equals (original.get()));
    // The temporary Retained lives until the end of the full expression, so the pointer stays
    // valid during the comparison and the picture is freed afterwards.
    EXPECT_FALSE (original->equals (Retained<SxImageRgbaBytes> (new SxImageRgbaBytes (2, 3)).get()));
}

TEST (SxImageRgbaBytes, PixelWordIsLittleEndianArgb)
{
    // Alpha is the lowest byte of the word and blue the highest: A 0x11, R 0x22, G 0x33, B 0x44
    // give 0x44332211.
    const SxRgbaPixel p (0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ (p.toWord(), 0x44332211u);
    EXPECT_EQ (SxRgbaPixel::fromWord (0x44332211u), p);

    std::uint32_t word = 0;
    std::memcpy (&word, &p, 4);
    EXPECT_EQ (word, p.toWord()); // the memory order is A, R, G, B on this machine
}

TEST (SxImageRgbaBytes, PixelAccessOutsideTheEdges)
{
    Retained<SxImageRgbaBytes> picture (new SxImageRgbaBytes (2, 2));
    picture->fill (SxRgbaPixel (255, 10, 20, 30));

    // Outside the edges getPixel gives the default pixel. With a side of 2, x = 2 is the first
    // column outside.
    EXPECT_EQ (picture->getPixel (-1, 0), SxRgbaPixel());
    EXPECT_EQ (picture->getPixel (2, 1), SxRgbaPixel());
    EXPECT_EQ (picture->getPixel (1, 1), SxRgbaPixel (255, 10, 20, 30));

    // getPixelIfInside leaves its output alone when the position is outside, so the value put in
    // here must survive the first call.
    SxRgbaPixel out (1, 2, 3, 4);
    picture->getPixelIfInside (out, -1, 0);
    EXPECT_EQ (out, SxRgbaPixel (1, 2, 3, 4));
    picture->getPixelIfInside (out, 0, 1);
    EXPECT_EQ (out, SxRgbaPixel (255, 10, 20, 30));
}

TEST (SxImageAlphaByte, FromPictureTakesTheIntegerMeanOfTheColours)
{
    Retained<SxImageRgbaBytes> picture (new SxImageRgbaBytes (2, 1));
    // (10 + 11 + 13) / 3 = 34 / 3 gives 11, and the pixel below, 764 / 3, gives 254 where rounding
    // would give 255. The alphas 0 and 7 do not enter the mean.
    picture->setPixel (SxRgbaPixel (0, 10, 11, 13), 0, 0);
    picture->setPixel (SxRgbaPixel (7, 255, 255, 254), 1, 0);

    Retained<SxImageAlphaByte> mask (new SxImageAlphaByte (picture.get()));
    ASSERT_EQ (mask->getWidth(), 2);
    EXPECT_EQ (mask->getValue (0, 0), 11);
    EXPECT_EQ (mask->getValue (1, 0), 254);

    Retained<SxImageAlphaByte> copy (new SxImageAlphaByte (mask.get()));
    EXPECT_NE (copy->getData(), mask->getData());
    EXPECT_EQ (copy->getValue (0, 0), 11);
}

TEST (SxImageAlphaByte, SetFromRgbaTakesThePictureSizeAndMean)
{
    Retained<SxImageRgbaBytes> picture (new SxImageRgbaBytes (2, 1));
    picture->setPixel (SxRgbaPixel (255, 255, 255, 255), 0, 0);
    picture->setPixel (SxRgbaPixel (255, 1, 1, 0), 1, 0);

    // Starts with another size and a non-zero fill, so that a side or a byte left from before
    // would show.
    Retained<SxImageAlphaByte> mask (new SxImageAlphaByte (5, 4));
    mask->fill (77);
    mask->setFromRgba (picture.get());
    ASSERT_EQ (mask->getWidth(), 2);
    ASSERT_EQ (mask->getHeight(), 1);
    EXPECT_EQ (mask->getValue (0, 0), 255);
    // (1 + 1 + 0) / 3 is 0 in integer division.
    EXPECT_EQ (mask->getValue (1, 0), 0);

    // Same size again: the buffer stays and every byte is rewritten.
    const auto* buffer = mask->getData();
    // (30 + 60 + 91) / 3 = 181 / 3 gives 60; the alpha of 0 does not darken it.
    picture->setPixel (SxRgbaPixel (0, 30, 60, 91), 0, 0);
    mask->setFromRgba (picture.get());
    EXPECT_EQ (mask->getData(), buffer);
    EXPECT_EQ (mask->getValue (0, 0), 60);
    EXPECT_EQ (mask->getValue (1, 0), 0);

    // A null picture empties the mask; it does not leave the old contents standing.
    mask->setFromRgba (nullptr);
    EXPECT_TRUE (mask->isEmpty());
    EXPECT_EQ (mask->getWidth(), 0);

    // The alpha bytes, at the picture's size.
    mask->copyAlphaOf (picture.get());
    ASSERT_EQ (mask->getWidth(), 2);
    // The alphas are the reverse of the means here: pixel 0 has alpha 0 and mean 60, pixel 1 has
    // alpha 255 and mean 0. Mixing up the two sources would fail both checks.
    EXPECT_EQ (mask->getValue (0, 0), 0);
    EXPECT_EQ (mask->getValue (1, 0), picture->getPixel (1, 0).a);
}

TEST (SxImageRgbaFloat, AccessAndCopies)
{
    Retained<SxImageRgbaFloat> picture (new SxImageRgbaFloat (3, 2));
    // The four channel values come first and the position last; they land in v[0] to v[3] in that
    // order.
    picture->setPixel (0.5f, 1.0f, 2.0f, 3.0f, 2, 1);
    EXPECT_EQ (picture->getPixel (2, 1).v[3], 3.0f);
    EXPECT_EQ (picture->getPixel (3, 1).v[0], 0.0f);

    SxImageRgbaFloat::Pixel untouched { { 7, 7, 7, 7 } };
    picture->getPixelIfInside (untouched, -1, 0);
    EXPECT_EQ (untouched.v[0], 7.0f);

    Retained<SxImageRgbaFloat> cloned (picture->clone());
    EXPECT_EQ (cloned->getPixel (2, 1).v[1], 1.0f);

    // The copy lands at (0, 0) and the part beyond the target is dropped.
    Retained<SxImageRgbaFloat> target (new SxImageRgbaFloat (2, 2));
    target->copyRect (picture.get(), { 1, 0, 2, 1 }, 0, 0);
    // The rectangle is left, top, right, bottom with the last two included. Columns 1 to 2 and
    // rows 0 to 1 move to (0, 0), so source pixel (2, 1) arrives at (1, 1).
    EXPECT_EQ (target->getPixel (1, 1).v[2], 2.0f);
    // Only source pixel (0, 0) still fits when the copy starts at (1, 1); it is zero and
    // overwrites the 2.0 placed there before.
    target->copyRect (picture.get(), { 0, 0, 2, 1 }, 1, 1);
    EXPECT_EQ (target->getPixel (1, 1).v[0], 0.0f);

    cloned->clear();
    EXPECT_EQ (cloned->getPixel (2, 1).v[3], 0.0f);
}

TEST (SxImageCache, HoldsItsOwnReferences)
{
    SxColorImageCache cache;
    // Kept as a raw pointer: the test owns the first reference and has to release it itself at the
    // end.
    auto* picture = new SxImageRgbaBytes (2, 2);

    cache.addImage ("a", picture);
    cache.addImage ("a", picture); // key taken: ignored
    EXPECT_EQ (cache.size(), 1);
    // One reference is the test's and one the cache's. The second addImage must not take another,
    // or the picture would never be deleted.
    EXPECT_EQ (picture->getReferenceCount(), 2);

    // getImage hands out a reference of its own, which the caller has to release.
    auto* fetched = cache.getImage ("a");
    EXPECT_EQ (fetched, picture);
    EXPECT_EQ (picture->getReferenceCount(), 3);
    fetched->release();

    // Keys are case-sensitive.
    EXPECT_EQ (cache.getImage ("A"), nullptr);

    cache.clear();
    EXPECT_EQ (cache.size(), 0);
    EXPECT_EQ (picture->getReferenceCount(), 1);
    picture->release();

    SxGrayImageCache grays;
    // The temporary drops its reference at the end of the statement, so from then on the cache
    // alone keeps the mask alive. Fetching it makes the count 2.
    grays.addImage ("m", Retained<SxImageAlphaByte> (new SxImageAlphaByte (1, 1)).get());
    Retained<SxImageAlphaByte> mask (grays.getImage ("m"));
    ASSERT_NE (mask, nullptr);
    EXPECT_EQ (mask->getReferenceCount(), 2);
}

TEST (RawPictureFile, LayoutAndBoundaries)
{
    corvane::test::TempFolder folder;

    Retained<SxImageRgbaBytes> one (new SxImageRgbaBytes (1, 1));
    one->setPixel (SxRgbaPixel (255, 1, 2, 3), 0, 0);
    ASSERT_TRUE (corvane::writeRawPictureFile (*one, folder.file ("one.raw")));
    // Width and height come first as 16-bit values, low byte first, then each pixel as A, R, G, B.
    EXPECT_EQ (bytesOf (readFile (folder.file ("one.raw"))), (std::vector<std::uint8_t> { 0x01, 0x00, 0x01, 0x00, 0xFF, 0x01, 0x02, 0x03 }));

    // Sides are unsigned 16-bit values.
    Retained<SxImageRgbaBytes> wide (new SxImageRgbaBytes (40000, 1));
    // A side of 40000 is above 32767 and would turn negative if read as signed. The mark is in the
    // last column, so a row cut short would lose it.
    wide->setPixel (SxRgbaPixel (1, 2, 3, 4), 39999, 0);
    ASSERT_TRUE (corvane::writeRawPictureFile (*wide, folder.file ("wide.raw")));
    Retained<SxImageRgbaBytes> back (corvane::readRawPictureFile (folder.file ("wide.raw")));
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->equals (wide.get()));

    // 65536 needs 17 bits and would be written as 0, so the writer has to refuse it and leave no
    // file behind.
    Retained<SxImageRgbaBytes> tooWide (new SxImageRgbaBytes (65536, 1));
    EXPECT_FALSE (corvane::writeRawPictureFile (*tooWide, folder.file ("too-wide.raw")));
    EXPECT_FALSE (folder.file ("too-wide.raw").exists());
}

TEST (RawPictureFile, DamagedFilesGiveNull)
{
    corvane::test::TempFolder folder;

    // The first four bytes are the two sides. "short pixels" claims 2 x 1, which needs 8 pixel
    // bytes, but has 5; the huge one claims 65535 x 65535, about 17 GB, with 4 bytes following.
    const struct
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        { "empty", {} },
        { "half a header", { 0x01, 0x00 } },
        { "zero width", { 0x00, 0x00, 0x01, 0x00, 1, 2, 3, 4 } },
        { "zero height", { 0x01, 0x00, 0x00, 0x00, 1, 2, 3, 4 } },
        { "short pixels", { 0x02, 0x00, 0x01, 0x00, 1, 2, 3, 4, 5 } },
        { "huge size, short body", { 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.file ("damaged.raw");
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        EXPECT_EQ (corvane::readRawPictureFile (file), nullptr);
    }

    EXPECT_EQ (corvane::readRawPictureFile (folder.file ("missing.raw")), nullptr);
}

TEST (SxImageRgbaBytes, SwapsPixelsOutAndBackIn)
{
    ASSERT_TRUE (corvane::getPictureFilesFolder().createDirectory());

    Retained<SxImageRgbaBytes> picture (new SxImageRgbaBytes (4, 3));
    picture->setPixel (SxRgbaPixel (200, 1, 2, 3), 3, 2);
    // Taken before the swap, as the reference for the pixels that come back.
    Retained<SxImageRgbaBytes> expected (picture->clone());
    const auto file = picture->getSwapFile();
    EXPECT_EQ (file.getFileName(), picture->getId() + ".tmp");

    EXPECT_FALSE (picture->swapInFromTempFile (true)); // not swapped out yet

    // With both arguments false the file is written while the pixels stay in memory. The picture
    // counts as swapped out from here on, although its buffer is dropped only by
    // releaseSwappedPixels below.
    ASSERT_TRUE (picture->swapOutToTempFile (false, false));
    EXPECT_TRUE (picture->isSwappedOut());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (picture->swapOutToTempFile (false, false)); // already out, nothing written
    EXPECT_FALSE (picture->swapInFromTempFile (true)); // pixels still resident

    picture->releaseSwappedPixels();
    EXPECT_EQ (picture->getData(), nullptr);

    // Reading back succeeds only now that the pixels are released. It also deletes the file and
    // ends the swapped state, so the picture could be swapped out again.
    ASSERT_TRUE (picture->swapInFromTempFile (true));
    EXPECT_FALSE (picture->isSwappedOut());
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (picture->equals (expected.get()));

    // A picture that dies swapped out takes its file with it.
    juce::File leftOver;
    {
        Retained<SxImageRgbaBytes> other (picture->clone());
        ASSERT_TRUE (other->swapOutToTempFile (false, true));
        // The path is kept outside the block, because the picture can no longer be asked for it
        // once it is deleted.
        leftOver = other->getSwapFile();
        EXPECT_TRUE (leftOver.existsAsFile());
    }
    EXPECT_FALSE (leftOver.exists());

    // A wrapped buffer is not the picture's to swap.
    SxRgbaPixel pixel;
    // Declared after the pixel it wraps, so the view is destroyed first.
    Retained<SxImageRgbaBytes> view (new SxImageRgbaBytes (1, 1, &pixel));
    EXPECT_FALSE (view->swapOutToTempFile (true, true));
}

TEST (SxPixelRect, ClampingToBounds)
{
    // Fields are left, top, right, bottom. An all-zero rectangle and the empty marker both stand
    // for the whole bounds; otherwise each edge is clamped by itself, so -3 becomes 0 and 20
    // becomes 9, while fractions inside the bounds stay.
    const struct
    {
        SxPixelRect in, expected;
    } cases[] = {
        { { 0, 0, 0, 0 }, { 0, 0, 9, 4 } },
        { SxPixelRect::emptyMarker(), { 0, 0, 9, 4 } },
        { { -3, 1, 20, 2 }, { 0, 1, 9, 2 } },
        { { 12, 7, 30, 9 }, { 9, 4, 9, 4 } }, // wholly outside collapses onto the edge
        { { 2.5f, 1.5f, 3.5f, 2.5f }, { 2.5f, 1.5f, 3.5f, 2.5f } },
    };

    for (const auto& c : cases)
    {
        // The clamp works in place, so it gets a copy of the constant table entry.
        auto r = c.in;
        corvane::clampRectToBounds (&r, 0, 0, 9, 4);
        EXPECT_EQ (r, c.expected);
    }
}
