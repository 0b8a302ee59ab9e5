// The blurs at the radii the effects give them (proportional to the render scale, the
// larger side / 1024): at the working size (1301 x 975) and at 24 MP (6000 x 4000), and
// the box unsharp mask at 1, 6, 24 and 48 MP with its cost per megapixel ("per_MP").
// Pictures and spares are made once per size, as the effects keep theirs between renders.

#include "BenchPictures.h"
#include "effects/BlackWhiteRenderConstants.h"
#include "effects/BlurWorkspace.h"
#include "effects/BoxBlurs.h"
#include "effects/FractionalBlurs.h"
#include "effects/UnsharpMasks.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <random>

using namespace corvane;

namespace
{
using benchpictures::noisePicture;

// Spares and masks are made on first use: the 48 MP run needs only two pictures.
struct Pictures
{
    std::unique_ptr<SxImageRgbaBytes> src, dst;
    BlackWhiteRadii radii;

    Pictures (int width, int height)
        : src (noisePicture (width, height, 1)),
          dst (noisePicture (width, height, 2)),
          radii (BlackWhiteRadii::forScale ((float) std::max (width, height) / 1024.0f))
    {
    }

    SxImageRgbaBytes* spare()
    {
        if (sparePicture == nullptr)
            sparePicture = std::make_unique<SxImageRgbaBytes> (src->getWidth(), src->getHeight());

        return sparePicture.get();
    }

    SxImageAlphaByte* mask()
    {
        if (maskPicture == nullptr)
            maskPicture = std::make_unique<SxImageAlphaByte> (src.get());

        return maskPicture.get();
    }

    SxImageAlphaByte* maskSpare()
    {
        if (maskSparePicture == nullptr)
            maskSparePicture = std::make_unique<SxImageAlphaByte> (src->getWidth(), src->getHeight());

        return maskSparePicture.get();
    }

    // The in-place blurs' rows, kept between renders as the effects keep theirs.
    BlurWorkspace workspace;

private:
    std::unique_ptr<SxImageRgbaBytes> sparePicture;
    std::unique_ptr<SxImageAlphaByte> maskPicture, maskSparePicture;
};

using Blur = std::function<void (Pictures&)>;

void runBlur (benchmark::State& state, const Blur& blur)
{
    Pictures pictures ((int) state.range (0), (int) state.range (1));
    blur (pictures); // first touches out of the timing

    for (auto _ : state)
    {
        blur (pictures);
        benchmark::ClobberMemory();
    }

    const double megapixels = (double) state.range (0) * (double) state.range (1) / 1.0e6;
    state.SetItemsProcessed (state.iterations() * state.range (0) * state.range (1));
    // Time per megapixel, printed with its unit (e.g. "6.8ms").
    state.counters["per_MP"] = benchmark::Counter ((double) state.iterations() * megapixels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

benchmark::internal::Benchmark* registerBlur (const char* name, Blur blur)
{
    return benchmark::RegisterBenchmark (name, [blur] (benchmark::State& state)
                                         { runBlur (state, blur); })
        ->Unit (benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
}

const bool registered = []
{
    const auto atWorkingSizeAnd24MP = [] (benchmark::internal::Benchmark* b)
    { b->Args ({ 1301, 975 })->Args ({ 6000, 4000 }); };

    // The plain effect's two unsharp masks (radius 80 s, box 1.75 times that).
    atWorkingSizeAnd24MP (registerBlur ("Blur/unsharpMaskBox", [] (Pictures& p)
                                        { unsharpMaskBox (p.dst.get(), p.src.get(), p.radii.unsharpMask, 0.25); }));
    atWorkingSizeAnd24MP (registerBlur ("Blur/boxBlurRgba/unsharpBox", [] (Pictures& p)
                                        { boxBlurRgba (p.src.get(), p.dst.get(), p.radii.unsharpMask * 1.75f); }));
    // "Soften": two box passes at half of 18 s through the spare.
    atWorkingSizeAnd24MP (registerBlur ("Blur/blurRgbaFractional/soften", [] (Pictures& p)
                                        { blurRgbaFractional (p.src.get(), p.dst.get(), p.radii.soften, p.spare()); }));
    // The infrared luminance mask, in place with a spare mask, as the effect runs it.
    atWorkingSizeAnd24MP (registerBlur ("Blur/blurFractional/infrared", [] (Pictures& p)
                                        { blurFractional (p.mask(), p.mask(), p.radii.infraredLuminance, p.maskSpare()); }));
    atWorkingSizeAnd24MP (registerBlur ("Blur/boxBlurAlpha/unsharpBox", [] (Pictures& p)
                                        { boxBlurAlpha (p.mask(), p.maskSpare(), p.radii.unsharpMask * 1.75f); }));
    atWorkingSizeAnd24MP (registerBlur ("Blur/boxBlurRgba/inPlace", [] (Pictures& p)
                                        { boxBlurRgba (p.dst.get(), p.dst.get(), p.radii.unsharpMask * 1.75f); }));

    // The same masks and blurs written over their own picture, as the effects run them,
    // beside their twins through a second picture: "Sharpen" (a Gaussian of sigma 4 s),
    // "Soften" (moved half-way toward its blur) and the box unsharp mask.
    atWorkingSizeAnd24MP (registerBlur ("Blur/sharpenGaussian", [] (Pictures& p)
                                        { sharpenGaussian (p.dst.get(), p.src.get(), p.radii.sharpen, 0.95); }));
    atWorkingSizeAnd24MP (registerBlur ("Blur/sharpenGaussianInPlace", [] (Pictures& p)
                                        { sharpenGaussianInPlace (*p.dst, p.radii.sharpen, 0.95, &p.workspace); }));
    atWorkingSizeAnd24MP (registerBlur ("Blur/sharpenGaussianThrough/spare", [] (Pictures& p)
                                        { sharpenGaussianThrough (*p.dst, *p.spare(), p.radii.sharpen, 0.95); }));
    atWorkingSizeAnd24MP (registerBlur ("Blur/soften", [] (Pictures& p)
                                        {
                                            blurRgbaFractional (p.dst.get(), p.src.get(), p.radii.soften, p.spare());
                                            p.dst->blendImageToward (p.src.get(), 0.5f); }));
    atWorkingSizeAnd24MP (registerBlur ("Blur/blendTowardFractionalBlur/soften", [] (Pictures& p)
                                        { blendTowardFractionalBlur (*p.dst, p.radii.soften, 0.5f, &p.workspace); }));
    // ... and with a spare picture, as a batch's effect goes through its spent input.
    atWorkingSizeAnd24MP (registerBlur ("Blur/blendTowardFractionalBlur/softenThroughASpare", [] (Pictures& p)
                                        { blendTowardFractionalBlur (*p.dst, *p.spare(), p.radii.soften, 0.5f); }));
    atWorkingSizeAnd24MP (registerBlur ("Blur/blurFractionalInPlace/infrared", [] (Pictures& p)
                                        { blurFractionalInPlace (*p.mask(), p.radii.infraredLuminance, &p.workspace); }));
    atWorkingSizeAnd24MP (registerBlur ("Blur/unsharpMaskBoxInPlace", [] (Pictures& p)
                                        { unsharpMaskBoxInPlace (*p.dst, p.radii.unsharpMask, 0.25, &p.workspace); }));

    // Cost per megapixel: 3:2 pictures of 1, 6, 24 and 48 MP.
    registerBlur ("Blur/unsharpMaskBox/perMegapixel", [] (Pictures& p)
                  { unsharpMaskBox (p.dst.get(), p.src.get(), p.radii.unsharpMask, 0.25); })
        ->Args ({ 1225, 816 })
        ->Args ({ 3000, 2000 })
        ->Args ({ 6000, 4000 })
        ->Args ({ 8485, 5657 });
    return true;
}();

} // namespace
