/*
 * Reduces pictures to few colours in two separate ways, with libimagequant or with a posterizer
 * that finds its own levels. The palette-search calls go through quantise, which searches a
 * palette on a picture or a small sample of it and then, if there is a target, has the library
 * write palette indices that are turned back into colour bytes. remapToPalette uses the same
 * remapping step but feeds the library fixed colours. Both paths hold a QuantiserMemory for the
 * whole library call, and it has to outlive every library object. posterizeOptimal uses no library
 * and maps alpha and colour through shared level tables.
 */
#include "library/filters/ColourQuantising.h"

#include "image/ParallelRows.h"

#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace corvane
{
namespace
{
    // The inverse of the 2.2 exponent in lin, as 1 / 2.2 = 0.45455. Pictures and fixed colours are
    // given to the library with this same value, so that it compares them on one scale.
    constexpr double quantiserGamma = 0.45455;
    constexpr int defaultSpeed = 6;

    // Held per thread, so a probe affects only calls made on the thread that created it. Null
    // means no probe is active there.
    thread_local ScopedQuantiserProbe* currentProbe = nullptr;

    // The overloads let one deleter type serve all four handle kinds. unique_ptr does not call it
    // for a null handle, so a failed create needs no clean-up of its own.
    struct LiqDeleter
    {
        void operator() (liq_attr* p) const noexcept { liq_attr_destroy (p); }
        void operator() (liq_image* p) const noexcept { liq_image_destroy (p); }
        void operator() (liq_histogram* p) const noexcept { liq_histogram_destroy (p); }
        void operator() (liq_result* p) const noexcept { liq_result_destroy (p); }
    };

    using Attr = std::unique_ptr<liq_attr, LiqDeleter>;
    using Image = std::unique_ptr<liq_image, LiqDeleter>;
    using Histogram = std::unique_ptr<liq_histogram, LiqDeleter>;
    using Result = std::unique_ptr<liq_result, LiqDeleter>;

    // The library reads R, G, B, A rows converted on the fly; the picture is never rotated.
    void readPictureRow (liq_color rowOut[], int row, int width, void* userInfo)
    {
        const auto* picture = static_cast<const SxImageRgbaBytes*> (userInfo);
        const SxRgbaPixel* in = picture->getLinePointer (row);

        // Members are copied by name because the two pixel types differ in order: liq_color starts
        // with red, SxRgbaPixel with alpha.
        for (int x = 0; x < width; ++x)
            rowOut[x] = { in[x].r, in[x].g, in[x].b, in[x].a };
    }

    // Only the picture's address is passed on, and readPictureRow fetches rows from it when the
    // library asks. The picture must therefore outlive the returned Image and keep its pixels
    // until the library has finished reading. The const_cast is there for the void pointer
    // parameter; the callback casts back to const.
    Image makeImage (const liq_attr* attr, const SxImageRgbaBytes* picture)
    {
        return Image (liq_image_create_custom (attr, readPictureRow, const_cast<SxImageRgbaBytes*> (picture), picture->getWidth(), picture->getHeight(), quantiserGamma));
    }

    // Returning 0 tells the library to stop, so the palette search does not report LIQ_OK and the
    // caller takes its failure path.
    int abortingProgress (float, void*) { return 0; }

    // The library (2.17) loses a row buffer of every image above 4 megapixels that it
    // remaps. Its blocks come from here, calls run one at a time, and what is left once a
    // call has destroyed its objects is that call's loss and is freed.
    class QuantiserMemory
    {
    public:
        // The call lock is held for the object's whole life. The block set is shared by the
        // process, so without the lock one call's destructor would free blocks that another call
        // still uses.
        QuantiserMemory() : callLock (callMutex()) {}

        // Must run after every library object of the call is destroyed, or those objects would be
        // left with freed memory. The member callLock is released only after this body, so no
        // other call can start while the set is being emptied.
        ~QuantiserMemory()
        {
            const std::lock_guard<std::mutex> lock (blockMutex());

            for (auto* block : blocks())
                std::free (block);

            blocks().clear();
        }

        QuantiserMemory (const QuantiserMemory&) = delete;
        QuantiserMemory& operator= (const QuantiserMemory&) = delete;

        // Static, because the library takes plain function pointers with no user data. A block
        // counts as handed out only once it is in the set.
        static void* allocate (std::size_t size) noexcept
        {
            void* block = std::malloc (size);

            if (block == nullptr)
                return nullptr;

            // Inserting can throw when memory is short, and an exception must not leave a noexcept
            // function called from C. The untracked block is freed and null is returned, which the
            // library sees as an ordinary failed allocation.
            try
            {
                const std::lock_guard<std::mutex> lock (blockMutex());
                blocks().insert (block);
            }
            catch (...)
            {
                std::free (block);
                return nullptr;
            }

            return block;
        }

        static void release (void* block) noexcept
        {
            if (block == nullptr)
                return;

            {
                // The entry is erased before the block is freed. In the other order another thread
                // could be given the same address by malloc and insert it, and this erase would
                // then drop the record of a live block.
                const std::lock_guard<std::mutex> lock (blockMutex());
                blocks().erase (block);
            }

            std::free (block);
        }

    private:
        std::lock_guard<std::mutex> callLock;

        static std::mutex& callMutex()
        {
            static std::mutex m;
            return m;
        }

        // Separate from callMutex, which the calling thread already holds while the library
        // allocates; locking that one again from allocate would deadlock. This one also guards the
        // set when library worker threads allocate at the same time.
        static std::mutex& blockMutex()
        {
            static std::mutex m;
            return m;
        }

        static std::unordered_set<void*>& blocks()
        {
            static std::unordered_set<void*> live;
            return live;
        }
    };

    // Returns null when the library cannot create its options, which callers check. The allocator
    // pair is fixed here, and objects made from these options take their memory from it.
    Attr makeOptions (int colourCount, int speed)
    {
        Attr attr (liq_attr_create_with_allocator (QuantiserMemory::allocate, QuantiserMemory::release));

        if (attr == nullptr)
            return attr;

        // The library takes 2 .. 256 colours only.
        liq_set_max_colors (attr.get(), std::clamp (colourCount, 2, 256));
        // The library accepts speeds 1 to 10, so 0 becomes 1 and 20 becomes 10. The minimum
        // quality of 0 below means a search is never refused for a poor match.
        liq_set_speed (attr.get(), std::clamp (speed, 1, 10));
        liq_set_quality (attr.get(), 0, 100);

        if (currentProbe != nullptr && currentProbe->abortSearch)
            liq_attr_set_progress_callback (attr.get(), abortingProgress, nullptr);

        return attr;
    }

    // Colour bytes from the palette by index; alpha stays. Indices come from the library's
    // remap, so they are inside the palette.
    void writeBack (SxImageRgbaBytes* picture, const std::uint8_t* indices, const liq_palette* palette)
    {
        const int width = picture->getWidth();

        // Bands can run side by side because each writes only its own rows, while the indices and
        // the palette are only read.
        forEachRowBand (picture->getHeight(), 16, [&] (int begin, int end)
                        {
                            for (int y = begin; y < end; ++y)
                            {
                                SxRgbaPixel* row = picture->getLinePointer (y);
                                const std::uint8_t* rowIndices = indices + (std::size_t) y * (std::size_t) width;

                                for (int x = 0; x < width; ++x)
                                {
                                    const liq_color c = palette->entries[rowIndices[x]];
                                    row[x].r = c.r;
                                    row[x].g = c.g;
                                    row[x].b = c.b;
                                }
                            } });
    }

    // Copies the entries, since the library's palette belongs to the result and goes away with it.
    // Each colour is stored opaque, whatever alpha the library gave it.
    SxColourPalette paletteOf (const liq_palette* palette)
    {
        SxColourPalette list;
        list.reserve (palette->count);

        for (unsigned i = 0; i < palette->count; ++i)
            list.push_back ({ 255, palette->entries[i].r, palette->entries[i].g, palette->entries[i].b });

        return list;
    }

    // Remaps picture with result; false (picture untouched) when the library fails.
    bool remapAndWriteBack (liq_result* result, const liq_attr* attr, SxImageRgbaBytes* picture, bool dither, SxImageAlphaByte* indexPicture)
    {
        liq_set_dithering_level (result, dither ? 1.0f : 0.0f);
        // Built from the full picture even when the palette was searched on a sample, so that
        // every pixel gets an index.
        const Image full = makeImage (attr, picture);

        if (full == nullptr)
            return false;

        const int width = picture->getWidth(), height = picture->getHeight();
        std::vector<std::uint8_t> ownIndices;
        std::uint8_t* indices = nullptr;

        // The caller's index picture is filled directly only if its size matches exactly;
        // otherwise it is left alone and a temporary buffer is used. Rows are laid out width bytes
        // apart, so getData must refer to rows without padding.
        if (indexPicture != nullptr && indexPicture->getWidth() == width && indexPicture->getHeight() == height)
        {
            indices = indexPicture->getData();
        }
        else
        {
            ownIndices.resize (picture->getNumPixels());
            indices = ownIndices.data();
        }

        std::vector<unsigned char*> rows ((std::size_t) height);

        for (int y = 0; y < height; ++y)
            rows[(std::size_t) y] = indices + (std::size_t) y * (std::size_t) width;

        // Colours are written only after this call has finished, because the library reads its
        // rows from the same picture through readPictureRow.
        if (liq_write_remapped_image_rows (result, full.get(), rows.data()) != LIQ_OK)
            return false;

        // The palette is fetched after remapping because the library may still refine it while it
        // remaps.
        writeBack (picture, indices, liq_get_palette (result));
        return true;
    }

    // The palette is searched on paletteSource (or a 250 x 250 sample of it drawn with
    // sampleMode); target, when given, is remapped to it.
    SxColourPalette quantiseWithLibrary (SxImageRgbaBytes* target, const SxImageRgbaBytes* paletteSource, int colourCount, bool dither, int speed, int sampleMode, SxImageAlphaByte* indexPicture)
    {
        if (paletteSource == nullptr || paletteSource->isEmpty() || (target != nullptr && target->isEmpty()))
            return {};

        std::unique_ptr<SxImageRgbaBytes> sample;
        const SxImageRgbaBytes* searched = paletteSource;

        // Large pictures are never fed whole to the palette search.
        if (paletteSource->getWidth() >= quantiserSampleThreshold || paletteSource->getHeight() >= quantiserSampleThreshold)
        {
            sample = std::make_unique<SxImageRgbaBytes> (quantiserSampleSide, quantiserSampleSide);
            // Both rectangles end at size - 1, so the last source column and row land on the last
            // ones of the sample. The proportions of the source are not kept.
            sample->drawScaled (paletteSource,
                                { 0.0f, 0.0f, (float) (paletteSource->getWidth() - 1), (float) (paletteSource->getHeight() - 1) },
                                { 0.0f, 0.0f, (float) (quantiserSampleSide - 1), (float) (quantiserSampleSide - 1) },
                                sampleMode);
            searched = sample.get();
        }

        // Recorded before any library call, so the probe shows the searched size even when the
        // search is then aborted or fails.
        if (currentProbe != nullptr)
        {
            currentProbe->sampleWidth = searched->getWidth();
            currentProbe->sampleHeight = searched->getHeight();
        }

        const Attr attr = makeOptions (colourCount, speed);

        if (attr == nullptr)
            return {};

        // The library computes its own noise and edge maps while it adds the image.
        const Image sampleImage = makeImage (attr.get(), searched);
        const Histogram histogram (liq_histogram_create (attr.get()));

        if (sampleImage == nullptr || histogram == nullptr || liq_histogram_add_image (histogram.get(), attr.get(), sampleImage.get()) != LIQ_OK)
            return {};

        liq_result* rawResult = nullptr;

        if (liq_histogram_quantize (histogram.get(), attr.get(), &rawResult) != LIQ_OK || rawResult == nullptr)
            return {};

        // Declared last, so it is destroyed first, followed by the histogram, the image and the
        // options.
        const Result result (rawResult);

        if (target != nullptr && ! remapAndWriteBack (result.get(), attr.get(), target, dither, indexPicture))
            return {};

        return paletteOf (liq_get_palette (result.get()));
    }

    // Kept apart from quantiseWithLibrary so that all library objects die when the inner function
    // returns, before memory frees what is left. The returned palette is a copy and does not
    // depend on those blocks.
    SxColourPalette quantise (SxImageRgbaBytes* target, const SxImageRgbaBytes* paletteSource, int colourCount, bool dither, int speed, int sampleMode, SxImageAlphaByte* indexPicture)
    {
        const QuantiserMemory memory;
        return quantiseWithLibrary (target, paletteSource, colourCount, dither, speed, sampleMode, indexPicture);
    }

    // Every pixel to the nearest of the palette's first 256 entries, which the library
    // gives back as they are when they are its only colours.
    void remapWithLibrary (SxImageRgbaBytes* picture, const SxColourPalette& palette, bool dither)
    {
        // The minimum is taken before the cast, so a huge palette cannot overflow int. Entries
        // after the first 256 are ignored.
        const int count = (int) std::min<std::size_t> (palette.size(), 256);
        const Attr attr = makeOptions (count, defaultSpeed);

        if (attr == nullptr)
            return;

        const Image image = makeImage (attr.get(), picture);
        const Histogram histogram (liq_histogram_create (attr.get()));

        if (image == nullptr || histogram == nullptr || liq_histogram_add_image (histogram.get(), attr.get(), image.get()) != LIQ_OK)
            return;

        // The colour limit in the options equals the number of fixed colours, which leaves the
        // search no room to add colours from the picture.
        for (int i = 0; i < count; ++i)
        {
            const auto c = palette[(std::size_t) i];

            if (liq_histogram_add_fixed_color (histogram.get(), { c.r, c.g, c.b, 255 }, quantiserGamma) != LIQ_OK)
                return;
        }

        liq_result* rawResult = nullptr;

        if (liq_histogram_quantize (histogram.get(), attr.get(), &rawResult) != LIQ_OK || rawResult == nullptr)
            return;

        const Result result (rawResult);
        remapAndWriteBack (result.get(), attr.get(), picture, dither, nullptr);
    }

    //==============================================================================
    // Posterizing.

    using LevelTable = std::array<std::uint8_t, 256>;

    // Turns a byte into linear light from 0 to 1. Half the light lies well above the middle byte:
    // 186 gives about 0.499 and 187 about 0.505.
    double lin (int v) noexcept
    {
        return std::pow ((double) v / 255.0, 2.2);
    }

    // For every value its lower and upper neighbouring level (equal when it is a level).
    void neighbours (const std::array<bool, 256>& isLevel, std::array<int, 256>& below, std::array<int, 256>& above) noexcept
    {
        // The start values make 0 and 255 act as levels even if they are not marked. With levels
        // 0, 100 and 255, value 60 gets 0 below and 100 above, while 100 gets itself twice.
        int last = 0;

        for (int v = 0; v < 256; ++v)
        {
            if (isLevel[(std::size_t) v])
                last = v;

            below[(std::size_t) v] = last;
        }

        last = 255;

        for (int v = 255; v >= 0; --v)
        {
            if (isLevel[(std::size_t) v])
                last = v;

            above[(std::size_t) v] = last;
        }
    }

    enum class Lean
    {
        nearest, // to the upper level when it is no farther in light (ties go up)
        down, // to the upper level only when it is at most half as far as the lower
        up // to the lower level only when it is less than half as far as the upper
    };

    // Chooses one of the two neighbouring levels for each byte by distance in light. With only 0
    // and 255 as levels, nearest sends 187 and up to 255, down does so from 213 and up from 155.
    LevelTable buildTable (const std::array<bool, 256>& isLevel, Lean lean)
    {
        std::array<int, 256> below {}, above {};
        neighbours (isLevel, below, above);
        LevelTable table {};

        for (int v = 0; v < 256; ++v)
        {
            const int b = below[(std::size_t) v], d = above[(std::size_t) v];
            const double toUpper = lin (d) - lin (v), toLower = lin (v) - lin (b);
            bool up = true;

            // When both neighbours are equal, v is itself a level and maps to itself under every
            // lean.
            if (b != d)
            {
                if (lean == Lean::nearest)
                    up = toUpper <= toLower;
                else if (lean == Lean::down)
                    up = toUpper <= toLower / 2.0;
                else
                    up = ! (toLower < toUpper / 2.0);
            }

            table[(std::size_t) v] = (std::uint8_t) (up ? d : b);
        }

        return table;
    }

    // The dithering table that prefers the other neighbour: the upper level unless the
    // lower is less than half as far.
    LevelTable buildAlternateLevels (const std::array<bool, 256>& isLevel)
    {
        return buildTable (isLevel, Lean::up);
    }

    // Alpha goes through the same table as the colours. If it lands on 0, the whole pixel is
    // cleared, so no colour remains under a fully clear pixel.
    void mapPixel (SxRgbaPixel& p, const LevelTable& table) noexcept
    {
        if (table[p.a] == 0)
        {
            p = {};
            return;
        }

        p = { table[p.a], table[p.r], table[p.g], table[p.b] };
    }

} // namespace

// Remembers the probe it replaces, so probes can be nested; the innermost one is in force. They
// must end in reverse order on the thread that created them, or currentProbe could point to a
// destroyed probe.
ScopedQuantiserProbe::ScopedQuantiserProbe() noexcept : previous (currentProbe)
{
    currentProbe = this;
}

ScopedQuantiserProbe::~ScopedQuantiserProbe()
{
    currentProbe = previous;
}

// The picture is both palette source and target. A null or empty picture, or a library failure,
// gives an empty palette and leaves the picture's pixels as they were.
SxColourPalette quantizeImageColors (SxImageRgbaBytes* picture, int colourCount, bool dither, SxImageAlphaByte* indexPicture)
{
    return quantise (picture, picture, colourCount, dither, defaultSpeed, 1, indexPicture);
}

SxColourPalette quantizeImageColorsFrom (SxImageRgbaBytes* picture, int colourCount, bool dither, const SxImageRgbaBytes* paletteSource)
{
    // Needed because quantise takes a null target to mean that only a palette is wanted, and would
    // return one with nothing remapped.
    if (picture == nullptr)
        return {};

    return quantise (picture, paletteSource, colourCount, dither, defaultSpeed, 1, nullptr);
}

// With a null target nothing is remapped, so the picture is only read. The speed is limited to the
// library's range in makeOptions.
SxColourPalette computePalette (const SxImageRgbaBytes* picture, int colourCount, int speed)
{
    return quantise (nullptr, picture, colourCount, false, speed, 0, nullptr);
}

void remapToPalette (SxImageRgbaBytes* picture, const SxColourPalette& palette, bool dither)
{
    if (picture == nullptr || picture->isEmpty() || palette.empty())
        return;

    // One colour needs no search.
    if (palette.size() == 1)
    {
        // The alpha of each pixel is kept. The library could not be held to a single colour, since
        // makeOptions raises the count to at least 2.
        const auto c = palette.front();

        for (std::size_t i = 0; i < picture->getNumPixels(); ++i)
        {
            auto& p = picture->getData()[i];
            p = { p.a, c.r, c.g, c.b };
        }

        return;
    }

    // Must exist before remapWithLibrary starts and last until it has returned, as in quantise.
    const QuantiserMemory memory;
    remapWithLibrary (picture, palette, dither);
}

void quantizeMask (SxImageAlphaByte* mask, int colourCount, bool dither)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    // The mask is quantised through a picture copy and changed only on success, which an empty
    // palette rules out.
    SxImageRgbaBytes grey (mask->getWidth(), mask->getHeight());
    grey.copyFromAlpha (mask);

    if (quantizeImageColors (&grey, colourCount, dither).empty())
        return;

    for (std::size_t i = 0; i < mask->getNumPixels(); ++i)
    {
        const auto p = grey.getData()[i];
        // The palette may not be exactly grey, so the three channels are averaged and rounded
        // down: 100, 101 and 101 give 302 / 3 = 100. The sum is an int and cannot overflow a byte.
        mask->getData()[i] = (std::uint8_t) ((p.r + p.g + p.b) / 3);
    }
}

// Builds a weighted histogram of all channels, moves a set of levels towards the values in use,
// then maps the pixels in place. The histogram must be complete before the last pass, which
// overwrites the pixels it was taken from.
void posterizeOptimal (SxImageRgbaBytes* picture, int levelCount, bool dither)
{
    if (picture == nullptr || picture->isEmpty())
        return;

    const int width = picture->getWidth(), height = picture->getHeight();

    // Integer tallies, so the sums do not depend on how the rows are split.
    struct Tally
    {
        std::array<std::int64_t, 256> colourAlpha {}, alphaCount {};
        std::int64_t clearPixels = 0;
    };

    Tally total;
    std::mutex totalLock;

    forEachRowBand (height, 16, [&] (int begin, int end)
                    {
                        Tally t;

                        for (int y = begin; y < end; ++y)
                        {
                            const SxRgbaPixel* row = picture->getLinePointer (y);

                            for (int x = 0; x < width; ++x)
                            {
                                const auto p = row[x];

                                // The colour of a fully clear pixel is not looked at; it is
                                // counted apart and later weighs as four zeros.
                                if (p.a == 0)
                                {
                                    ++t.clearPixels;
                                    continue;
                                }

                                t.colourAlpha[p.r] += p.a;
                                t.colourAlpha[p.g] += p.a;
                                t.colourAlpha[p.b] += p.a;
                                ++t.alphaCount[p.a];
                            }
                        }

                        // Each band counts into its own tally and takes the lock once, for the
                        // merge, rather than for every pixel.
                        const std::lock_guard<std::mutex> lock (totalLock);

                        for (std::size_t v = 0; v < 256; ++v)
                        {
                            total.colourAlpha[v] += t.colourAlpha[v];
                            total.alphaCount[v] += t.alphaCount[v];
                        }

                        total.clearPixels += t.clearPixels; });

    std::array<double, 256> h {};

    // Colours weigh by their alpha and alpha itself weighs 1. An opaque pixel with red 10 adds 1
    // at 10 and 1 at 255; with alpha 51 its red adds only 0.2.
    for (int v = 0; v < 256; ++v)
        h[(std::size_t) v] = (double) total.colourAlpha[(std::size_t) v] / 255.0 + (double) total.alphaCount[(std::size_t) v];

    h[0] += 4.0 * (double) total.clearPixels;

    int count = std::clamp (levelCount, 2, 256);

    // When value 0 is in use, one level is taken off the count, so 8 becomes 7. The count never
    // falls below 2, which also keeps the divisor count - 1 above zero.
    if (h[0] != 0.0 && count > 2)
    {
        h[0] = 0.0;
        --count;
    }

    if (h[255] != 0.0 && count > 2)
        h[255] = 0.0;

    // Evenly spaced first levels.
    std::array<bool, 256> isLevel {};

    // Rounds to the nearest byte and always includes both ends: a count of 4 gives 0, 85, 170 and
    // 255.
    for (int i = 0; i < count; ++i)
        isLevel[(std::size_t) ((i * 255 + (count - 1) / 2) / (count - 1))] = true;

    double previousError = 65535.0;

    // Each round assigns the values to their nearest level, then moves the levels to the mean of
    // what they received. The limit of 100 ends the loop even if the error never settles.
    for (int iteration = 0; iteration < 100; ++iteration)
    {
        const auto nearest = buildTable (isLevel, Lean::nearest);
        std::array<double, 256> weighted {}, weights {};

        for (int v = 0; v < 256; ++v)
        {
            weighted[nearest[(std::size_t) v]] += (double) v * h[(std::size_t) v];
            weights[nearest[(std::size_t) v]] += h[(std::size_t) v];
        }

        std::array<bool, 256> next {};
        // The two ends are fixed, so black, white, full and zero alpha stay reachable whatever the
        // histogram holds.
        next[0] = next[255] = true;

        for (int level = 1; level < 255; ++level)
        {
            if (! isLevel[(std::size_t) level])
                continue;

            // A level that no value maps to keeps its place.
            const double w = weights[(std::size_t) level];
            // The mean is taken over byte values, not light, and rounded down. A level that
            // received 100 with weight 3 and 120 with weight 1 moves to 420 / 4 = 105.
            const int moved = w > 0.0 ? std::clamp ((int) std::floor (weighted[(std::size_t) level] / w), 0, 255) : level;
            next[(std::size_t) moved] = true;
        }

        isLevel = next;
        const auto mapped = buildTable (isLevel, Lean::nearest);
        double error = 0.0;

        for (int v = 0; v < 256; ++v)
        {
            const double diff = lin (v) - lin (mapped[(std::size_t) v]);
            error += h[(std::size_t) v] * diff * diff;
        }

        // Exact comparison works here because unchanged levels repeat the same sums in the same
        // order and give the same error.
        if (error == previousError)
            break;

        previousError = error;
    }

    const auto plain = buildTable (isLevel, Lean::nearest);
    // Dithering alternates these two tables like a chessboard. With levels 0 and 255 only, values
    // 155 to 212 become 0 on even cells and 255 on odd ones, while values outside that range map
    // alike on both.
    const auto evenTable = buildTable (isLevel, Lean::down);
    const auto oddTable = buildAlternateLevels (isLevel);

    forEachRowBand (height, 16, [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                        {
                            SxRgbaPixel* row = picture->getLinePointer (y);

                            for (int x = 0; x < width; ++x)
                                mapPixel (row[x], ! dither ? plain : (((x + y) & 1) == 0 ? evenTable : oddTable));
                        } });
}

} // namespace corvane
