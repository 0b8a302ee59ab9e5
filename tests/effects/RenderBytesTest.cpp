// The three effects' renders pinned to the bytes they gave before the render road was
// reworked for speed: any change of arithmetic, pass order or buffer reuse shows here.
// Each case renders a set of odd-sized pictures (translucent and transparent pixels
// included), once on all cores and once more on one thread through the same layer, so
// reused buffers and the banding of rows are covered too.

#include "EffectTestSupport.h"

#include "image/ParallelRows.h"
#include "support/EveryPass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

using namespace corvane;
using namespace corvane::test;

namespace
{
struct RenderCase
{
    BlackWhiteParameters parameters;
    int spotlights = 0;
    float scaleFactor = 1.0f; // times the usual render scale: above 1, blurs wider than the picture
    bool fullResolution = false;
};

std::uint64_t hashBytes (std::uint64_t h, const SxImageRgbaBytes& p)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (p.getData());

    for (std::size_t i = 0; i < p.getNumPixels() * 4; ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;

    return h;
}

BlackWhiteParameters extremes (bool high)
{
    BlackWhiteParameters p;
    p.toneColor = high ? SxRgbaPixel { 255, 255, 0, 128 } : SxRgbaPixel { 0, 0, 0, 0 };
    p.toneColorStrength = high ? 1.0f : 0.0f;
    p.grainFileName = high ? "Grain-02" : "Grain-01";
    p.grainStrength = high ? 1.0f : 0.05f;
    // Loaded weights may sum to more than 1, or be all 0.
    p.redColorOutsideStrength = high ? 0.9f : 0.0f;
    p.greenColorOutsideStrength = high ? 0.8f : 0.0f;
    p.blueColorOutsideStrength = high ? 0.7f : 0.0f;
    p.saturationOutsideStrength = high ? 0.3f : 0.0f;
    p.contrastOutsideStrength = high ? 1.0f : -1.0f;
    p.brightnessOutsideStrength = high ? 0.0f : 1.0f;
    p.blurOutsideStrength = high ? 1.0f : -1.0f;
    p.brightnessStrength = high ? -1.0f : 1.0f;
    return p;
}

BlackWhiteParameters everyStepOff()
{
    auto p = plainParameters();
    p.contrastOutsideStrength = 0.0f;
    p.brightnessOutsideStrength = 0.0f;
    return p;
}

BlackWhiteParameters randomParameters (std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f), signedUnit (-1.0f, 1.0f);
    BlackWhiteParameters p;
    p.toneColor = { 255, (std::uint8_t) rng(), (std::uint8_t) rng(), (std::uint8_t) rng() };
    p.toneColorStrength = unit (rng);
    p.grainFileName = (rng() % 3) == 0 ? juce::String() : juce::String ("Grain-01");
    p.grainStrength = unit (rng);
    p.redColorOutsideStrength = unit (rng);
    p.greenColorOutsideStrength = unit (rng) * (1.0f - p.redColorOutsideStrength);
    p.blueColorOutsideStrength = 1.0f - p.redColorOutsideStrength - p.greenColorOutsideStrength;
    p.saturationOutsideStrength = unit (rng);
    p.contrastOutsideStrength = signedUnit (rng);
    p.brightnessOutsideStrength = unit (rng);
    p.blurOutsideStrength = signedUnit (rng);
    p.brightnessStrength = signedUnit (rng) * 0.5f;
    return p;
}

std::vector<RenderCase> makeCases()
{
    std::vector<RenderCase> cases {
        { everyPass (-0.3f), 1, 1.0f, false },
        { extremes (true), 0, 6.0f, true },
        { extremes (false), 2, 3.0f, false },
        { everyStepOff(), 0, 1.0f, true },
    };

    std::mt19937 rng (2026);

    for (int i = 0; i < 4; ++i)
        cases.push_back ({ randomParameters (rng), i % 3, i == 3 ? 4.0f : 1.0f, i % 2 == 1 });

    return cases;
}

// Noise with random alpha (many pixels transparent or translucent), a scene with holes.
std::vector<Picture> makeInputs()
{
    std::vector<Picture> inputs;
    inputs.push_back (makeNoisePicture (1, 1, 1));
    inputs.push_back (makeNoisePicture (1, 9, 2));
    inputs.push_back (makeNoisePicture (9, 1, 3));
    inputs.push_back (makeNoisePicture (37, 23, 4));

    auto scene = makeScene (301, 217);
    for (int y = 40; y < 90; ++y)
        for (int x = 10; x < 200; ++x)
            scene->getLinePointer (y)[x].a = (std::uint8_t) (x & 0xff);
    inputs.push_back (std::move (scene));
    return inputs;
}

std::uint64_t renderCase (BlackWhite& layer, const RenderCase& c, const std::vector<Picture>& inputs, std::uint64_t h)
{
    layer.setParameters (c.parameters);
    layer.setDitherSeed (17u);

    for (const auto& input : inputs)
    {
        const float w = (float) input->getWidth(), hgt = (float) input->getHeight();
        std::vector<SpotlightEllipse> list;

        for (int i = 0; i < c.spotlights; ++i)
            list.push_back (makeEllipse (w * (0.3f + 0.4f * (float) i), hgt * 0.5f, w * 0.3f + 1.0f, hgt * 0.4f + 1.0f, 0.2 * i));

        setEllipses (layer, list);

        LayerRenderRequest request;
        request.scale = std::max (w, hgt) / 1024.0f * c.scaleFactor;
        request.inputImage = input.get();
        request.baseImage = input.get();
        request.fullResolution = c.fullResolution;
        layer.setNeedsRender (true);

        const auto* out = layer.getRenderedImage (request);
        EXPECT_NE (out, nullptr);

        if (out == nullptr)
            return h;

        const auto parallel = hashBytes (h, *out);
        {
            ScopedSingleThreadRows oneThread;
            layer.setNeedsRender (true);
            out = layer.getRenderedImage (request);
        }
        const auto single = hashBytes (h, *out);
        EXPECT_EQ (parallel, single) << input->getWidth() << " x " << input->getHeight();
        h = parallel;
    }

    return h;
}

class RenderBytes : public ::testing::Test
{
protected:
    ScopedGrainPack grains;
    ScopedSharedSpotlights spotlights;
};

// Sends pictures of every size down the road that writes over its own rows, for the
// guard's lifetime; the process-wide threshold is put back even when a test fails.
class ScopedOverwritingRoad
{
public:
    ScopedOverwritingRoad() : previous (BlackWhite::overwritingFromPixels.exchange (1)) {}
    ~ScopedOverwritingRoad() { BlackWhite::overwritingFromPixels = previous; }

private:
    const std::size_t previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedOverwritingRoad)
};

// FNV-1a over the outputs of every input, per effect and case.
const std::uint64_t recordedBytes[3][8] = {
    { 0xe615dbda282a3857ull, 0x44fbc00acc155b74ull, 0x43643fa7de6cf502ull, 0x2f9b7b3466111ee6ull, 0x579f7f3e4629b258ull, 0xe87d4dff9c92dfb0ull, 0x385cb48f657f292ull, 0xde2b15dd9eeba6abull },
    { 0x5bcf3ede2eb1c7a9ull, 0x7032a97a741fbfc7ull, 0xa92907202b0366e8ull, 0x9bab739389cb8397ull, 0xd28afa9c7c77a892ull, 0x16e7e2011a894004ull, 0x79c28e245752de54ull, 0xbd929a536cd18b15ull },
    { 0x91d05a5f03ed8b10ull, 0xaeaaecc3ed1df7dull, 0xece825921c1a147full, 0x1a299d99f523c9ecull, 0x3652c47ea45644a5ull, 0xe41e55989361fb6full, 0x1216b484ffb22b7aull, 0x72ce4cf9ed721e3cull },
};

void expectRecordedBytes()
{
    const auto cases = makeCases();
    const auto inputs = makeInputs();

    for (int k = 0; k < 3; ++k)
    {
        for (size_t i = 0; i < cases.size(); ++i)
        {
            SCOPED_TRACE (juce::String (kinds[k].name) + " case " + juce::String ((int) i));
            auto layer = kinds[k].make();
            const auto h = renderCase (*layer, cases[i], inputs, 14695981039346656037ull);
            EXPECT_EQ (h, recordedBytes[k][i]) << "0x" << std::hex << h;
        }
    }
}

TEST_F (RenderBytes, EveryEffectGivesTheRecordedBytesOnOneThreadAndOnAll)
{
    expectRecordedBytes();
}

// The road of large pictures, whose blurs write over their own rows, taken by every size.
TEST_F (RenderBytes, RenderedOverTheirOwnRowsTheEffectsGiveTheSameBytes)
{
    const ScopedOverwritingRoad everySize;
    expectRecordedBytes();
}

// Through their input, which the request lets them write over once they have read it (a
// batch's picture): the bytes of the other roads, and an opaque input written over (that
// road was taken); a translucent one keeps its bytes, as its transparency is read last.
TEST_F (RenderBytes, ThroughASpentInputTheEffectsGiveTheSameBytes)
{
    const ScopedOverwritingRoad everySize;
    const auto cases = makeCases();
    const auto opaque = makeScene (301, 217);
    const auto translucent = makeNoisePicture (37, 23, 4);

    for (const auto& kind : kinds)
        for (size_t i = 0; i < cases.size(); ++i)
            for (const auto* original : { opaque.get(), translucent.get() })
            {
                SCOPED_TRACE (juce::String (kind.name) + " case " + juce::String ((int) i) + " " + juce::String (original->getWidth()));
                const auto& c = cases[i];
                auto layer = kind.make();
                layer->setParameters (c.parameters);
                layer->setDitherSeed (17u);

                const auto renderOf = [&] (SxImageRgbaBytes& input, bool spent) -> Picture
                {
                    LayerRenderRequest request;
                    request.scale = (float) std::max (input.getWidth(), input.getHeight()) / 1024.0f * c.scaleFactor;
                    request.inputImage = &input;
                    request.baseImage = &input;
                    request.fullResolution = c.fullResolution;
                    request.inputMayBeOverwritten = spent;
                    layer->setNeedsRender (true);
                    const auto* out = layer->getRenderedImage (request);
                    return out != nullptr ? std::make_unique<SxImageRgbaBytes> (*out) : nullptr;
                };

                SxImageRgbaBytes kept (*original), spent (*original);
                const auto expected = renderOf (kept, false);
                const auto through = renderOf (spent, true);
                ASSERT_NE (expected, nullptr);
                ASSERT_NE (through, nullptr);
                EXPECT_TRUE (through->equals (expected.get()));

                if (original == translucent.get())
                {
                    EXPECT_TRUE (spent.equals (original));
                }
                else if (c.parameters.contrastOutsideStrength != 0.0f)
                {
                    EXPECT_FALSE (spent.equals (original));
                }
            }
}

} // namespace
