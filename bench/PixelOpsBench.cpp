/*
 * Times single pixel operations, such as grey mixes, blends, sharpening and grain, on noise
 * pictures at two sizes. A static initialiser registers each operation under a name as a small
 * lambda over Buffers; when the library later runs a benchmark, runOperation builds the buffers
 * for that size and calls the lambda in the timed loop. The buffers are not restored between
 * rounds, so an operation that reads what it writes goes on from its own last result. Adding an
 * operation takes one more registerOperation call in the initialiser.
 */
#include "BenchPictures.h"
#include "effects/BlendModes.h"
#include "effects/FilmGrain.h"
#include "effects/GrainTextures.h"
#include "effects/GreyAndContrast.h"
#include "effects/MultiplyBlends.h"
#include "effects/OverlayBlends.h"
#include "effects/Toning.h"
#include "effects/UnsharpMasks.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <random>

using namespace corvane;

namespace
{
using benchpictures::noisePicture;

// The working size of the live picture and a 24-megapixel photograph.
constexpr int sizes[][2] = { { 1301, 975 }, { 6000, 4000 } };

// Pictures made once per size and reused by every iteration.
struct Buffers
{
    // The declaration order matters: members are initialised in this order, and mask is built from
    // a, so a has to come before it.
    std::unique_ptr<SxImageRgbaBytes> dst, a, b;
    std::unique_ptr<SxImageAlphaByte> mask;

    // The three pictures differ only in the last argument to noisePicture, which keeps a blend
    // from being given two equal inputs.
    Buffers (int width, int height)
        : dst (noisePicture (width, height, 1)), a (noisePicture (width, height, 2)), b (noisePicture (width, height, 3)), mask (std::make_unique<SxImageAlphaByte> (a.get()))
    {
    }
};

using Operation = std::function<void (Buffers&)>;

void runOperation (benchmark::State& state, const Operation& op)
{
    // Each run gets buffers of its own, built before the clock starts. An operation that
    // overwrites the mask, such as generateGrain, therefore cannot change the input of the next
    // benchmark.
    Buffers buffers ((int) state.range (0), (int) state.range (1));

    for (auto _ : state)
    {
        op (buffers);
        benchmark::ClobberMemory();
    }

    // The ranges and the iteration count are 64-bit, so the pixel total does not overflow an int
    // in long runs.
    state.SetItemsProcessed (state.iterations() * state.range (0) * state.range (1));
}

void registerOperation (const char* name, Operation op)
{
    // The lambda copies op, because it is called long after registerOperation has returned; a
    // reference to the parameter would dangle by then. The returned pointer belongs to the library
    // and is used here only to set the options.
    auto* b = benchmark::RegisterBenchmark (name, [op] (benchmark::State& state)
                                            { runOperation (state, op); });

    for (const auto& size : sizes)
        b->Args ({ size[0], size[1] });

    // Rates are based on wall-clock time, so work an operation might hand to other threads would
    // still count with its full duration.
    b->Unit (benchmark::kMillisecond)->UseRealTime();
}

// One of the product's grain textures, made once.
const SxImageAlphaByte& grainTexture()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and both applyGrainTexture entries read the same texture.
    static const auto texture = generateGrainTexture (0);
    return *texture;
}

// The render road's scale: the larger side over 1024.
float renderScale (const Buffers& b)
{
    // About 1.27 for 1301 x 975 and 5.86 for 6000 x 4000. It makes filter radii grow with the
    // picture, so the larger size costs more per pixel in a filter whose work depends on its
    // radius.
    return (float) std::max (b.dst->getWidth(), b.dst->getHeight()) / 1024.0f;
}

// The value is of no interest; initialising it runs the lambda during static initialisation, which
// puts the operations on the library's list before the benchmarks are run. Only lambdas are stored
// at this point, and no picture is made yet.
const bool registered = []
{
    // Live on the render road.
    registerOperation ("channelMixToGrey", [] (Buffers& b)
                       { channelMixToGrey (b.dst.get(), b.a.get(), 0.2f, 0.2f, 0.6f, 0.85f); });
    registerOperation ("splitTintByLuminance", [] (Buffers& b)
                       { splitTintByLuminance (b.dst.get(), b.a.get(), { 255, 200, 170, 120 }, 0.4f); });
    // A member call on dst, which is both input and output: each round blends the result of the
    // previous one further toward a.
    registerOperation ("blendImageToward", [] (Buffers& b)
                       { b.dst->blendImageToward (b.a.get(), 0.65f); });
    registerOperation ("adjustBrightnessContrast", [] (Buffers& b)
                       { adjustBrightnessContrast (b.dst.get(), b.a.get(), 0.1225f, 0.0375f); });
    registerOperation ("screenBlend", [] (Buffers& b)
                       { screenBlend (b.dst.get(), b.a.get(), b.b.get()); });
    // The sigma follows the picture size, about 5.1 at 1301 x 975 and 23.4 at 6000 x 4000.
    registerOperation ("sharpenGaussian/sigma4s", [] (Buffers& b)
                       { sharpenGaussian (b.dst.get(), b.a.get(), renderScale (b) * 4.0, 0.95); });
    // The same function with a small sigma that stays 0.65 at both sizes, to set against the
    // scaled one above.
    registerOperation ("sharpenGaussian/open0.65", [] (Buffers& b)
                       { sharpenGaussian (b.dst.get(), b.a.get(), 0.65, 0.65); });
    // The radius is about 102 at the small size and 469 at the large one.
    registerOperation ("unsharpMaskBox/radius80s", [] (Buffers& b)
                       { unsharpMaskBox (b.dst.get(), b.a.get(), renderScale (b) * 80.0, 0.25); });
    registerOperation ("applyGrainTexture/bilinear", [] (Buffers& b)
                       { applyGrainTexture (b.dst.get(), grainTexture(), true, 0.3f); });
    // Differs from the entry above only in the flag, so the two timings compare the two ways of
    // sampling the texture.
    registerOperation ("applyGrainTexture/box", [] (Buffers& b)
                       { applyGrainTexture (b.dst.get(), grainTexture(), false, 0.3f); });
    registerOperation ("generateGrain", [] (Buffers& b)
                       { generateGrain (b.mask.get(), 6.0f, renderScale (b), 0); });

    // The rest of the family.
    registerOperation ("unsharpMaskBoxAlpha", [] (Buffers& b)
                       { unsharpMaskBoxAlpha (b.mask.get(), b.mask.get(), 10.0, 0.5); });
    registerOperation ("unsharpMaskBoxFractional", [] (Buffers& b)
                       { unsharpMaskBoxFractional (b.dst.get(), b.a.get(), nullptr, 0.5f, 7.5f); });
    // The three weights add up to 1.
    registerOperation ("channelMixToAlpha", [] (Buffers& b)
                       { channelMixToAlpha (b.mask.get(), b.a.get(), 0.3f, 0.59f, 0.11f); });
    registerOperation ("adjustBrightnessContrastShift", [] (Buffers& b)
                       { adjustBrightnessContrastShift (b.dst.get(), b.a.get(), 0.1f, 0.2f); });
    registerOperation ("screenBlendColour", [] (Buffers& b)
                       { screenBlendColour (b.dst.get(), b.a.get(), { 128, 200, 90, 20 }); });
    registerOperation ("hardLightBlend", [] (Buffers& b)
                       { hardLightBlend (b.dst.get(), b.a.get(), b.b.get(), 0.7f); });
    registerOperation ("blendThreeImages", [] (Buffers& b)
                       { blendThreeImages (b.dst.get(), b.a.get(), b.b.get()); });
    registerOperation ("lightenBlend", [] (Buffers& b)
                       { lightenBlend (b.dst.get(), b.a.get(), b.b.get(), 0.7f); });
    registerOperation ("darkenBlend", [] (Buffers& b)
                       { darkenBlend (b.dst.get(), b.a.get(), b.b.get()); });
    registerOperation ("alphaMergeBlend", [] (Buffers& b)
                       { alphaMergeBlend (b.dst.get(), b.a.get(), b.b.get()); });
    registerOperation ("colorDodgeBlend", [] (Buffers& b)
                       { colorDodgeBlend (b.dst.get(), b.a.get(), b.b.get()); });
    registerOperation ("colorBurnBlend", [] (Buffers& b)
                       { colorBurnBlend (b.dst.get(), b.a.get(), b.b.get(), 0.7f); });
    // The mask was built from a, so in the masked operations its values follow the picture they
    // are applied to and are not independent noise.
    registerOperation ("colorBurnByMask", [] (Buffers& b)
                       { colorBurnByMask (b.dst.get(), b.a.get(), b.mask.get(), 0.7f); });
    registerOperation ("linearBurnBlend", [] (Buffers& b)
                       { linearBurnBlend (b.dst.get(), b.a.get(), b.b.get()); });
    registerOperation ("dodgeBurnMixBlend", [] (Buffers& b)
                       { dodgeBurnMixBlend (b.dst.get(), b.a.get(), b.b.get()); });
    registerOperation ("greyDodgeBurnBlend", [] (Buffers& b)
                       { greyDodgeBurnBlend (b.dst.get(), b.a.get(), b.b.get(), 0.7f); });
    registerOperation ("softDodgeBlend", [] (Buffers& b)
                       { softDodgeBlend (b.dst.get(), b.a.get(), b.b.get()); });
    registerOperation ("multiplyBlend", [] (Buffers& b)
                       { multiplyBlend (b.dst.get(), b.a.get(), b.b.get()); });
    registerOperation ("multiplyColourByMask", [] (Buffers& b)
                       { multiplyColourByMask (b.dst.get(), b.a.get(), b.mask.get(), { 128, 200, 90, 20 }); });
    registerOperation ("multiplyByMask", [] (Buffers& b)
                       { multiplyByMask (b.dst.get(), b.a.get(), b.mask.get(), 0.7f); });
    // The one mask serves as both mask arguments, so this entry reads the same memory twice, not
    // two separate masks.
    registerOperation ("multiplyByMaskWithCoverage", [] (Buffers& b)
                       { multiplyByMaskWithCoverage (b.dst.get(), b.a.get(), b.mask.get(), b.mask.get(), 0.7f); });
    // Here dst is changed in place, so its content carries over from round to round.
    registerOperation ("multiplyMaskedInPlace", [] (Buffers& b)
                       { multiplyMaskedInPlace (b.dst.get(), b.a.get(), b.mask.get(), 0.7f); });
    registerOperation ("blendImagesMasked", [] (Buffers& b)
                       { blendImagesMasked (b.dst.get(), b.a.get(), b.b.get()); });
    registerOperation ("blendImagesMaskedScaled", [] (Buffers& b)
                       { blendImagesMaskedScaled (b.dst.get(), b.a.get(), b.b.get(), 0.7f); });
    registerOperation ("overlayBlendThroughMask", [] (Buffers& b)
                       { overlayBlendThroughMask (b.dst.get(), b.a.get(), b.b.get(), b.mask.get()); });
    registerOperation ("overlayColourThroughMask", [] (Buffers& b)
                       { overlayColourThroughMask (b.dst.get(), b.a.get(), b.mask.get(), { 128, 200, 90, 20 }); });
    registerOperation ("overlayByGreyDistance", [] (Buffers& b)
                       { overlayByGreyDistance (b.dst.get(), b.a.get(), b.b.get(), 0.7f, 10); });
    return true;
}();

} // namespace
