#include "effects/FilmGrain.h"

#include "effects/ValueNoise.h"
#include "image/ParallelRows.h"
#include "image/PictureLoops.h"
#include "image/PixelLanes.h"
#include "image/PixelRules.h"
#include "image/SamplingKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace corvane
{
namespace
{
    float smooth (float t) noexcept
    {
        return t * t * (3.0f - 2.0f * t);
    }

    int truncToInt (float v) noexcept
    {
        if (! (v > -2147483648.0f))
            return v != v ? 0 : INT32_MIN;

        return v >= 2147483648.0f ? INT32_MAX : (int) v;
    }

    // The noise of the grain: seven octaves from lattice size 4 up.
    ValueNoise makeGrainNoise (int seed)
    {
        ValueNoise noise;
        noise.init (seed);
        noise.setLacunarity (5.0f);
        noise.setScale (20.0f);
        noise.setOctaves (7);
        noise.setPersistence (0.75f);
        return noise;
    }

} // namespace

void generateGrainRowRange (std::uint8_t* rows,
                            std::size_t stride,
                            int width,
                            int firstRow,
                            int rowCount,
                            float grainSize,
                            float scale,
                            int seed,
                            float offsetX,
                            float offsetY)
{
    if (rows == nullptr || width <= 0 || rowCount <= 0)
        return;

    const float d = grainSize / 15.0f * scale;

    // No grain size, nothing to scale the lattice by: the neutral mask.
    if (! (d > 0.0f))
    {
        for (int y = 0; y < rowCount; ++y)
            std::memset (rows + (std::size_t) y * stride, 127, (std::size_t) width);

        return;
    }

    const auto noise = makeGrainNoise (seed);
    const int octaves = noise.octaves;
    const int s = truncToInt (noise.seed);
    const auto w = (std::size_t) width;

    // The column positions are the same on every row: lattice cell and smoothed fraction.
    std::vector<std::int32_t> cells (w * (std::size_t) octaves);
    std::vector<float> weights (w * (std::size_t) octaves);

    for (int i = 0; i < octaves; ++i)
    {
        const float f = noise.frequencies[i];

        for (int x = 0; x < width; ++x)
        {
            const float px = ((float) x + offsetX) * f / d;
            const int ix = truncToInt (px);
            cells[(std::size_t) i * w + (std::size_t) x] = ix;
            weights[(std::size_t) i * w + (std::size_t) x] = smooth (px - (float) ix);
        }
    }

    std::vector<std::int32_t> sums (w);
    const auto* hash = getNoiseHashTable();
    const auto h = [hash] (int a, int b)
    { return (int) hash[(unsigned) (a ^ b) & 0xffffu]; };

    for (int row = 0; row < rowCount; ++row)
    {
        std::fill (sums.begin(), sums.end(), 0);

        for (int i = 0; i < octaves; ++i)
        {
            const float f = noise.frequencies[i];
            const float a = noise.amplitudes[i];
            const float py = ((float) (firstRow + row) + offsetY) * f / d;
            const int iy = truncToInt (py);
            const float wy = smooth (py - (float) iy);
            const int kA = truncToInt ((float) h (iy, s) + noise.seed);
            const int kB = truncToInt ((float) h (iy + 1, s) + noise.seed);
            const auto* cell = cells.data() + (std::size_t) i * w;
            const auto* wx = weights.data() + (std::size_t) i * w;

            for (std::size_t x = 0; x < w; ++x)
            {
                const int ix = cell[x];
                const int lA = h (ix, kA), rA = h (ix + 1, kA);
                const int lB = h (ix, kB), rB = h (ix + 1, kB);
                const int top = (int) ((float) (rA - lA) * wx[x] + (float) lA);
                const int bottom = (int) ((float) (rB - lB) * wx[x] + (float) lB);
                sums[x] = (int) ((float) sums[x] + a * ((float) (bottom - top) * wy + (float) top));
            }
        }

        auto* out = rows + (std::size_t) row * stride;

        for (std::size_t x = 0; x < w; ++x)
            out[x] = (std::uint8_t) std::clamp (sums[x] / 257, 0, 255);
    }
}

namespace
{
    // Rows first .. first + count - 1 of the mask, spread over the cores; row r of them is
    // row r + rowBase of the noise (plus offsetY). A row depends on nothing but its number,
    // so the bands give the bytes of one pass.
    void fillGrainRows (SxImageAlphaByte& mask, int first, int count, int rowBase, float grainSize, float scale, int seed, float offsetX, float offsetY)
    {
        const int width = mask.getWidth();

        parallelRows (count, width, [&] (int begin, int end)
                      { generateGrainRowRange (mask.getLinePointer (first + begin), (std::size_t) width, width, rowBase + begin, end - begin, grainSize, scale, seed, offsetX, offsetY); });
    }

} // namespace

void generateGrainRows (SxImageAlphaByte* mask, float grainSize, float scale, int seed, float offsetX, float offsetY)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    fillGrainRows (*mask, 0, mask->getHeight(), 0, grainSize, scale, seed, offsetX, offsetY);
}

void generateGrain (SxImageAlphaByte* mask, float grainSize, float scale, int seed)
{
    generateGrainRows (mask, grainSize, scale, seed, 0.0f, 0.0f);
}

namespace
{
    // The texture's sampling as the mask's scaled draw does it, so the bytes match.
    using sampling::fixedAlongRow;
    using sampling::FixedAxis;
    using sampling::fixedAxis;
    using sampling::fixedBetweenRows;
    using sampling::MaskBox;
    using sampling::maskBoxFor;

    // The offset of each mask byte added to eight pixels at a time.
    __attribute__ ((target ("avx2"))) int addGrainLanes (SxRgbaPixel* row, const std::uint8_t* mask, int width, const std::array<float, 256>& offsets) noexcept
    {
        int x = 0;

        for (; x + 8 <= width; x += 8)
        {
            const __m256i p = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (row + x));
            const __m256i m = _mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (mask + x)));
            const __m256 g = _mm256_i32gather_ps (offsets.data(), m, 4);
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (row + x),
                                 lanes::packPixels (p, _mm256_add_ps (lanes::channelFloats<8> (p), g), _mm256_add_ps (lanes::channelFloats<16> (p), g), _mm256_add_ps (lanes::channelFloats<24> (p), g)));
        }

        return x;
    }

    void addGrainRow (SxRgbaPixel* row, const std::uint8_t* mask, int width, const std::array<float, 256>& offsets) noexcept
    {
        for (int x = lanes::hasAvx2() ? addGrainLanes (row, mask, width, offsets) : 0; x < width; ++x)
        {
            const float g = offsets[mask[x]];
            auto& p = row[x];
            p.r = truncToByte ((float) p.r + g);
            p.g = truncToByte ((float) p.g + g);
            p.b = truncToByte ((float) p.b + g);
        }
    }

    // Texture rows stretched to the picture's width along the bilinear axis, as the first
    // half of fixedBilinear; the two rows of the last call are kept.
    class HorizontalRows
    {
    public:
        HorizontalRows (const SxImageAlphaByte& t, const std::vector<FixedAxis>& a) : texture (t), axes (a)
        {
            for (auto& r : rows)
                r.assign (axes.size(), 0);
        }

        // Rows i0 and i1; a row is stretched only when neither kept row is it, into the
        // place the other one does not hold.
        std::pair<const std::uint8_t*, const std::uint8_t*> pair (int i0, int i1)
        {
            const auto* top = kept (i0);
            if (top == nullptr)
                top = stretch (indices[0] == i1 ? 1 : 0, i0);

            const auto* bottom = kept (i1);
            if (bottom == nullptr)
                bottom = stretch (indices[0] == i0 ? 1 : 0, i1);

            return { top, bottom };
        }

    private:
        const SxImageAlphaByte& texture;
        const std::vector<FixedAxis>& axes;
        std::vector<std::uint8_t> rows[2];
        int indices[2] = { -1, -1 };

        const std::uint8_t* kept (int index) const
        {
            for (int i = 0; i < 2; ++i)
                if (indices[i] == index)
                    return rows[i].data();
            return nullptr;
        }

        const std::uint8_t* stretch (int slot, int index)
        {
            indices[slot] = index;
            const auto* in = texture.getLinePointer (index);
            auto* out = rows[slot].data();

            for (size_t x = 0; x < axes.size(); ++x)
                out[x] = (std::uint8_t) fixedAlongRow (in, axes[x]);
            return out;
        }
    };

} // namespace

namespace
{
    // The whole texture stretched over width x height (bilinear, or the box average over
    // each pixel's source span), row by row to rowOut (y, bytes) on the threads of the row
    // pool; std::bad_alloc without room for the tables.
    template <typename RowOut>
    void stretchTextureRows (const SxImageAlphaByte& texture, int width, int height, bool bilinear, const RowOut& rowOut)
    {
        const int sw = texture.getWidth(), sh = texture.getHeight();

        // End points map to end points, in the scaled draw's float steps.
        const float spanX = (float) sw, spanY = (float) sh;
        const auto u = [&] (int x)
        { return (float) x * spanX / (float) width + 0.0f; };
        const auto v = [&] (int y)
        { return (float) y * spanY / (float) height + 0.0f; };

        if (bilinear)
        {
            std::vector<FixedAxis> axes ((size_t) width);

            for (int x = 0; x < width; ++x)
                axes[(size_t) x] = fixedAxis (u (x), sw);

            parallelRows (height, width, [&] (int begin, int end)
                          {
                              // Several picture rows fall between the same two texture rows: each
                              // texture row is stretched across once and kept while they last.
                              std::vector<std::uint8_t> mask ((size_t) width);
                              HorizontalRows across (texture, axes);

                              for (int y = begin; y < end; ++y)
                              {
                                  const auto ay = fixedAxis (v (y), sh);
                                  const auto [top, bottom] = across.pair (ay.i0, ay.i1);
                                  const int hy = ay.h;

                                  for (int x = 0; x < width; ++x)
                                      mask[(size_t) x] = fixedBetweenRows (top[x], bottom[x], hy);

                                  rowOut (y, mask.data());
                              } });
            return;
        }

        std::vector<MaskBox> boxes ((size_t) width);

        for (int x = 0; x < width; ++x)
            boxes[(size_t) x] = maskBoxFor (u (x), u (x + 1), sw);

        parallelRows (height, width, [&] (int begin, int end)
                      {
                          // The box sums by column first: the same integer sums, far fewer reads.
                          std::vector<std::int64_t> columns ((size_t) sw);
                          std::vector<std::uint8_t> mask ((size_t) width);
                          const auto* boxOf = boxes.data();

                          for (int y = begin; y < end; ++y)
                          {
                              const auto rowBox = maskBoxFor (v (y), v (y + 1), sh);
                              std::fill (columns.begin(), columns.end(), 0);

                              for (int k = rowBox.inFirst; k < rowBox.inEnd; ++k)
                              {
                                  const auto* in = texture.getLinePointer (k);
                                  for (int l = 0; l < sw; ++l)
                                      columns[(size_t) l] += in[l];
                              }

                              for (int x = 0; x < width; ++x)
                              {
                                  const auto colBox = boxOf[x];
                                  const auto count = colBox.count * rowBox.count;
                                  std::int64_t sum = 0;

                                  for (int l = colBox.inFirst; l < colBox.inEnd; ++l)
                                      sum += columns[(size_t) l];

                                  mask[(size_t) x] = count == 0 ? 0 : truncToByte ((float) sum * (1.0f / (float) count));
                              }

                              rowOut (y, mask.data());
                          } });
    }

} // namespace

void applyGrainTexture (SxImageRgbaBytes* picture, const SxImageAlphaByte& texture, bool bilinear, float strength)
{
    if (picture == nullptr || picture->isEmpty() || texture.isEmpty())
        return;

    std::array<float, 256> offsets;
    for (int m = 0; m < 256; ++m)
        offsets[(size_t) m] = (float) (m - 127) * strength;

    const int width = picture->getWidth(), height = picture->getHeight();

    // Same size: the texture is the mask.
    if (texture.getWidth() == width && texture.getHeight() == height)
    {
        parallelRows (height, width, [&] (int begin, int end)
                      {
                          for (int y = begin; y < end; ++y)
                              addGrainRow (picture->getLinePointer (y), texture.getLinePointer (y), width, offsets); });
        return;
    }

    stretchTextureRows (texture, width, height, bilinear, [&] (int y, const std::uint8_t* mask)
                        { addGrainRow (picture->getLinePointer (y), mask, width, offsets); });
}

bool stretchGrainTexture (const SxImageAlphaByte& texture, bool bilinear, SxImageAlphaByte& mask)
{
    if (texture.isEmpty() || mask.isEmpty())
        return false;

    const int width = mask.getWidth();
    stretchTextureRows (texture, width, mask.getHeight(), bilinear, [&] (int y, const std::uint8_t* row)
                        { std::memcpy (mask.getLinePointer (y), row, (std::size_t) width); });
    return true;
}

GenerateGrainThread::GenerateGrainThread() : juce::Thread ("GenerateGrainThread")
{
}

GenerateGrainThread::~GenerateGrainThread()
{
    // The run never looks at the exit flag: wait for it to finish its rows.
    stopThread (-1);
}

void GenerateGrainThread::run()
{
    if (target == nullptr || target->isEmpty() || firstRow < 0 || firstRow >= target->getHeight())
        return;

    const int available = target->getHeight() - firstRow;
    const int count = rowCount < 0 ? available : std::min (rowCount, available);
    fillGrainRows (*target, firstRow, count, 0, grainSize, scale, seed, offsetX, offsetY);
}

} // namespace corvane
