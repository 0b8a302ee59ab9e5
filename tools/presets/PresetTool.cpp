// Writes the built-in presets of the three effects into resources/presets:
//     corvane_presettool write <resources folder>
// For each effect twenty settings files ("B W 01.pre" ...) from the table of looks below,
// and their thumbnails, rendered by the effects themselves from resources/photos/coffee.png
// with fixed dither seeds and the generated grain textures, so a second run writes the
// same bytes.
//     corvane_presettool grains <folder>    the grain textures as PNG files, for looking at them
//     corvane_presettool preview <resources folder> <folder>    full-size renders of every preset

#include "effects/BlackWhite.h"
#include "effects/CorvaneBlackWhite.h"
#include "effects/CorvaneInfrared.h"
#include "effects/GrainTextures.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "image/ContentPackBuilder.h"
#include "image/PictureLoading.h"
#include "image/SxContentPack.h"
#include "image/SxPropertySet.h"
#include "platform/ReplacingFile.h"

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <charconv>
#include <functional>
#include <iostream>

namespace
{
// One ellipse of light. presetText writes the five numbers unchanged, so centre and radii reach
// the settings file in frame units, not in pixels of the photograph.
struct Spot
{
    float x, y, radiusX, radiusY, orientation; // in the 1000 x 1000 frame
};

// One row of the tables below. The rows are filled by position, so the members must keep this
// order: swapping two floats here would still compile and silently give every look the wrong
// settings.
struct Look
{
    // In every row the three add up to 1, within float rounding, for example 0.30 + 0.59 + 0.11.
    float red, green, blue; // channel weights
    // spotlight is stored as brightnessOutsideStrength and brightness as brightnessStrength, so
    // the two are easily confused. softenSharpen is signed and becomes blurOutsideStrength; the
    // tables use -0.80 to 0.90.
    float strength, contrast, spotlight, softenSharpen, brightness;
    float toneStrength;
    int toneRed, toneGreen, toneBlue;
    const char* grain;
    float grainStrength;
    std::vector<Spot> spots;
};

// Spotlights that suit the photograph: the whole picture, the cup, the cup and saucer,
// the spoon.
const Spot wide { 500.0f, 500.0f, 760.0f, 760.0f, 0.0f };
// The far corner (1000, 1000) is about 728 from this centre, so a radius of 640 leaves it outside.
// The 760 of the wide spot takes in all four corners, which are about 707 from the middle.
const Spot open { 490.0f, 480.0f, 640.0f, 640.0f, 0.02f };
const Spot saucer { 470.0f, 520.0f, 430.0f, 470.0f, -0.05f };
const Spot cup { 480.0f, 410.0f, 330.0f, 430.0f, 0.03f };
const Spot spoon { 610.0f, 690.0f, 120.0f, 200.0f, 0.35f };

// "B W": the plain effect.
const std::vector<Look> blackWhiteLooks = {
    { 0.471924931f, 0.388334811f, 0.139740229f, 1.0f, 0.592453599f, 0.934744835f, 0.0149999857f, 0.0f, 0.0f, 15, 39, 17, "Grain-01", 0.0f, { { 493.5401f, 497.413788f, 629.494507f, 622.30603f, -3.15330696f } } },
    { 0.30f, 0.59f, 0.11f, 1.0f, 0.35f, 0.20f, 0.0f, 0.0f, 0.0f, 103, 91, 26, "Grain-01", 0.0f, { wide } },
    { 0.75f, 0.20f, 0.05f, 1.0f, 0.55f, 0.55f, 0.10f, 0.0f, 0.0f, 103, 91, 26, "Grain-02", 0.10f, { open } },
    { 0.15f, 0.70f, 0.15f, 1.0f, 0.40f, 0.45f, 0.05f, 0.05f, 0.0f, 103, 91, 26, "Grain-01", 0.0f, { open } },
    { 0.10f, 0.25f, 0.65f, 1.0f, 0.30f, 0.35f, 0.0f, 0.15f, 0.0f, 103, 91, 26, "Grain-03", 0.15f, { wide } },
    { 0.35f, 0.45f, 0.20f, 1.0f, 0.20f, 0.05f, -0.30f, 0.45f, 0.0f, 103, 91, 26, "Grain-01", 0.0f, { wide } },
    { 0.45f, 0.40f, 0.15f, 1.0f, 0.70f, 0.85f, 0.20f, -0.35f, 0.0f, 103, 91, 26, "Grain-04", 0.20f, { cup } },
    { 0.33f, 0.50f, 0.17f, 1.0f, 0.40f, 0.50f, 0.0f, 0.05f, 0.60f, 112, 66, 20, "Grain-03", 0.15f, { saucer } },
    { 0.40f, 0.45f, 0.15f, 1.0f, 0.50f, 0.60f, 0.05f, 0.0f, 0.35f, 70, 60, 92, "Grain-02", 0.10f, { open } },
    { 0.20f, 0.30f, 0.50f, 1.0f, 0.45f, 0.40f, 0.0f, 0.10f, 0.75f, 20, 70, 120, "Grain-01", 0.0f, { wide } },
    { 0.40f, 0.40f, 0.20f, 1.0f, 0.50f, 0.55f, 0.15f, 0.0f, 0.0f, 103, 91, 26, "Grain-05", 0.60f, { open } },
    { 0.38f, 0.42f, 0.20f, 0.95f, 0.30f, 0.30f, -0.70f, 0.15f, 0.0f, 103, 91, 26, "Grain-01", 0.0f, { wide } },
    { 0.50f, 0.35f, 0.15f, 1.0f, 0.60f, 0.60f, 0.80f, 0.0f, 0.0f, 103, 91, 26, "Grain-01", 0.0f, { saucer } },
    { 0.42f, 0.40f, 0.18f, 0.90f, 0.35f, 0.80f, -0.30f, 0.05f, 0.45f, 120, 95, 60, "Grain-08", 0.40f, { saucer } },
    { 0.60f, 0.30f, 0.10f, 1.0f, 0.95f, 0.90f, 0.25f, -0.20f, 0.0f, 103, 91, 26, "Grain-06", 0.25f, { cup } },
    { 0.50f, 0.35f, 0.15f, 1.0f, 0.30f, 0.60f, -0.20f, 0.10f, 0.10f, 95, 80, 60, "Grain-01", 0.0f, { { 430.0f, 420.0f, 360.0f, 420.0f, -0.12f } } },
    { 0.36f, 0.44f, 0.20f, 0.85f, 0.15f, 0.25f, -0.10f, 0.25f, 0.20f, 90, 80, 65, "Grain-07", 0.20f, { wide } },
    { 0.45f, 0.40f, 0.15f, 1.0f, 0.50f, 0.85f, 0.10f, 0.0f, 0.0f, 103, 91, 26, "Grain-02", 0.15f, { cup, spoon, { 180.0f, 560.0f, 150.0f, 260.0f, 0.20f } } },
    { 0.45f, 0.42f, 0.13f, 1.0f, 0.60f, 0.65f, 0.05f, 0.0f, 0.30f, 130, 80, 40, "Grain-02", 0.30f, { saucer } },
    { 0.45f, 0.45f, 0.10f, 1.0f, 0.80f, 0.70f, 0.30f, -0.05f, 0.0f, 103, 91, 26, "Grain-10", 0.50f, { open } },
};

// "Corvane": the product's own look with local contrast.
const std::vector<Look> corvaneLooks = {
    { 0.30f, 0.59f, 0.11f, 1.0f, 0.45f, 0.75f, 0.0f, 0.0f, 0.0f, 103, 91, 26, "Grain-01", 0.0f, { open } },
    { 0.50f, 0.35f, 0.15f, 1.0f, 0.70f, 0.80f, 0.10f, 0.0f, 0.0f, 103, 91, 26, "Grain-02", 0.15f, { saucer } },
    { 0.70f, 0.22f, 0.08f, 1.0f, 0.90f, 0.90f, 0.20f, 0.0f, 0.0f, 103, 91, 26, "Grain-03", 0.20f, { cup } },
    { 0.20f, 0.65f, 0.15f, 1.0f, 0.55f, 0.55f, 0.05f, 0.0f, 0.0f, 103, 91, 26, "Grain-01", 0.0f, { open } },
    { 0.12f, 0.28f, 0.60f, 1.0f, 0.40f, 0.45f, 0.0f, 0.0f, 0.0f, 103, 91, 26, "Grain-04", 0.20f, { wide } },
    { 0.40f, 0.45f, 0.15f, 1.0f, 1.0f, 0.90f, 0.35f, 0.0f, 0.0f, 103, 91, 26, "Grain-06", 0.30f, { cup } },
    { 0.35f, 0.45f, 0.20f, 1.0f, 0.15f, 0.30f, -0.40f, 0.0f, 0.0f, 103, 91, 26, "Grain-01", 0.0f, { wide } },
    { 0.42f, 0.44f, 0.14f, 1.0f, 0.50f, 0.60f, 0.05f, 0.0f, 0.55f, 115, 70, 25, "Grain-03", 0.20f, { saucer } },
    { 0.40f, 0.45f, 0.15f, 1.0f, 0.60f, 0.70f, 0.10f, 0.0f, 0.40f, 65, 60, 95, "Grain-02", 0.10f, { open } },
    { 0.25f, 0.35f, 0.40f, 1.0f, 0.50f, 0.50f, 0.0f, 0.0f, 0.70f, 25, 75, 125, "Grain-01", 0.0f, { wide } },
    { 0.45f, 0.40f, 0.15f, 1.0f, 0.65f, 0.65f, 0.20f, 0.0f, 0.0f, 103, 91, 26, "Grain-09", 0.55f, { open } },
    { 0.40f, 0.40f, 0.20f, 0.95f, 0.35f, 0.40f, -0.60f, 0.0f, 0.10f, 100, 90, 75, "Grain-01", 0.0f, { wide } },
    { 0.55f, 0.33f, 0.12f, 1.0f, 0.80f, 0.75f, 0.90f, 0.0f, 0.0f, 103, 91, 26, "Grain-01", 0.0f, { saucer } },
    { 0.42f, 0.40f, 0.18f, 0.90f, 0.45f, 0.85f, -0.25f, 0.0f, 0.45f, 125, 100, 60, "Grain-08", 0.45f, { saucer } },
    { 0.62f, 0.30f, 0.08f, 1.0f, 0.95f, 0.85f, 0.15f, 0.0f, 0.15f, 60, 60, 70, "Grain-11", 0.35f, { cup } },
    { 0.50f, 0.36f, 0.14f, 1.0f, 0.35f, 0.65f, -0.15f, 0.0f, 0.12f, 100, 82, 62, "Grain-01", 0.0f, { { 440.0f, 430.0f, 380.0f, 430.0f, -0.10f } } },
    { 0.36f, 0.44f, 0.20f, 0.80f, 0.25f, 0.20f, -0.10f, 0.0f, 0.25f, 92, 82, 66, "Grain-07", 0.25f, { wide } },
    { 0.45f, 0.40f, 0.15f, 1.0f, 0.60f, 0.90f, 0.10f, 0.0f, 0.0f, 103, 91, 26, "Grain-02", 0.20f, { cup, spoon } },
    { 0.45f, 0.42f, 0.13f, 1.0f, 0.75f, 0.70f, 0.05f, 0.0f, 0.30f, 135, 85, 45, "Grain-12", 0.30f, { saucer } },
    { 0.48f, 0.44f, 0.08f, 1.0f, 0.85f, 0.80f, 0.30f, 0.0f, 0.0f, 103, 91, 26, "Grain-10", 0.60f, { open } },
};

// "Infrared": weights of 0.2 vanish in the stretched grey conversion, 0.6 count fully.
const std::vector<Look> infraredLooks = {
    { 0.20f, 0.60f, 0.20f, 1.0f, 0.25f, 0.85f, 0.0f, 0.0f, 0.0f, 103, 91, 26, "Grain-01", 0.0f, { open } },
    { 0.25f, 0.55f, 0.20f, 1.0f, 0.40f, 0.70f, 0.10f, 0.10f, 0.0f, 103, 91, 26, "Grain-05", 0.35f, { open } },
    { 0.40f, 0.45f, 0.15f, 1.0f, 0.35f, 0.60f, -0.35f, 0.20f, 0.0f, 103, 91, 26, "Grain-03", 0.20f, { wide } },
    { 0.55f, 0.30f, 0.15f, 1.0f, 0.50f, 0.80f, 0.05f, 0.0f, 0.0f, 103, 91, 26, "Grain-02", 0.15f, { saucer } },
    { 0.20f, 0.45f, 0.35f, 1.0f, 0.30f, 0.50f, 0.0f, 0.15f, 0.0f, 103, 91, 26, "Grain-01", 0.0f, { wide } },
    { 0.30f, 0.50f, 0.20f, 1.0f, 0.70f, 0.85f, 0.25f, -0.20f, 0.0f, 103, 91, 26, "Grain-06", 0.30f, { cup } },
    { 0.25f, 0.55f, 0.20f, 0.90f, 0.20f, 0.30f, -0.60f, 0.35f, 0.0f, 103, 91, 26, "Grain-01", 0.0f, { wide } },
    { 0.30f, 0.50f, 0.20f, 1.0f, 0.35f, 0.70f, -0.10f, 0.10f, 0.55f, 118, 72, 28, "Grain-04", 0.25f, { saucer } },
    { 0.25f, 0.55f, 0.20f, 1.0f, 0.40f, 0.70f, 0.05f, 0.05f, 0.40f, 70, 62, 98, "Grain-02", 0.15f, { open } },
    { 0.22f, 0.50f, 0.28f, 1.0f, 0.35f, 0.55f, 0.0f, 0.10f, 0.70f, 22, 72, 122, "Grain-01", 0.0f, { wide } },
    { 0.30f, 0.50f, 0.20f, 1.0f, 0.45f, 0.80f, 0.15f, 0.0f, 0.0f, 103, 91, 26, "Grain-11", 0.60f, { open } },
    { 0.35f, 0.45f, 0.20f, 0.95f, 0.20f, 0.40f, -0.80f, 0.25f, 0.0f, 103, 91, 26, "Grain-01", 0.0f, { wide } },
    { 0.45f, 0.40f, 0.15f, 1.0f, 0.60f, 0.80f, 0.75f, -0.05f, 0.0f, 103, 91, 26, "Grain-01", 0.0f, { saucer } },
    { 0.30f, 0.50f, 0.20f, 0.90f, 0.30f, 0.90f, -0.30f, 0.10f, 0.45f, 122, 98, 62, "Grain-08", 0.45f, { saucer } },
    { 0.35f, 0.50f, 0.15f, 1.0f, 0.90f, 0.90f, 0.20f, -0.30f, 0.0f, 103, 91, 26, "Grain-09", 0.30f, { cup } },
    { 0.30f, 0.50f, 0.20f, 1.0f, 0.25f, 0.60f, -0.20f, 0.20f, 0.12f, 98, 84, 64, "Grain-01", 0.0f, { { 440.0f, 430.0f, 380.0f, 430.0f, -0.10f } } },
    { 0.25f, 0.50f, 0.25f, 0.80f, 0.15f, 0.25f, -0.15f, 0.30f, 0.25f, 92, 84, 70, "Grain-07", 0.25f, { wide } },
    { 0.30f, 0.50f, 0.20f, 1.0f, 0.40f, 0.90f, 0.10f, 0.0f, 0.0f, 103, 91, 26, "Grain-02", 0.20f, { cup, spoon } },
    { 0.28f, 0.52f, 0.20f, 1.0f, 0.55f, 0.75f, 0.05f, 0.05f, 0.30f, 135, 85, 45, "Grain-12", 0.30f, { saucer } },
    { 0.35f, 0.50f, 0.15f, 1.0f, 0.75f, 0.80f, 0.30f, -0.10f, 0.0f, 103, 91, 26, "Grain-10", 0.55f, { open } },
};

// Ties an effect to its looks, to the table that names its saved parameters and to a factory. The
// looks are pointed at, not copied, so they must live as long as the entry.
struct EffectPresets
{
    const char* prefix;
    const std::vector<Look>* looks;
    // Kept as a function and called from run, so the parameter table is not asked for while this
    // file's constants are still being set up.
    const corvane::EffectParameterTable& (*parameterTable)();
    // Returns the base type, which lets renderPreset treat the three effects alike.
    std::function<std::unique_ptr<BlackWhite>()> make;
};

// The order matters: run hands out dither seeds while walking this list, so moving an entry
// changes the seeds, and with them the rendered thumbnails, of the effects it passes.
const std::vector<EffectPresets> effects = {
    { "B W", &blackWhiteLooks, corvane::getBlackWhiteParameterTable, []
      { return std::make_unique<BlackWhite>(); } },
    { "Corvane", &corvaneLooks, corvane::getCorvaneBlackWhiteParameterTable, []
      { return std::make_unique<CorvaneBlackWhite>(); } },
    { "Infrared", &infraredLooks, corvane::getInfraredParameterTable, []
      { return std::make_unique<CorvaneInfrared>(); } },
};

// Up to nine significant digits, "0" and "1" without a point, whatever the locale.
juce::String number9 (double value)
{
    // Nine significant digits with sign, point and exponent stay far below 64 characters, so the
    // conversion cannot run out of room. They are also enough to restore a float exactly: 0.59f is
    // written as 0.589999974. std::to_chars adds no terminator, hence the explicit length below.
    char text[64];
    const auto result = std::to_chars (text, text + sizeof (text), value, std::chars_format::general, 9);
    return juce::String (text, (size_t) (result.ptr - text));
}

// The parameters in the order and under the keys the effects save them.
juce::String presetText (const corvane::EffectParameterTable& table, const Look& look)
{
    // Starts from the defaults of BlackWhiteParameters, so a parameter that Look has no field for
    // is written with its default value.
    BlackWhiteParameters p;
    p.grainFileName = look.grain;
    p.grainStrength = look.grainStrength;
    p.redColorOutsideStrength = look.red;
    p.greenColorOutsideStrength = look.green;
    p.blueColorOutsideStrength = look.blue;
    p.saturationOutsideStrength = look.strength;
    p.contrastOutsideStrength = look.contrast;
    p.brightnessOutsideStrength = look.spotlight;
    p.blurOutsideStrength = look.softenSharpen;
    p.brightnessStrength = look.brightness;
    p.toneColorStrength = look.toneStrength;
    // The casts keep only the low eight bits, so the tone numbers in the tables must stay within 0
    // to 255; 256 would turn into 0.
    p.toneColor = { 255, (std::uint8_t) look.toneRed, (std::uint8_t) look.toneGreen, (std::uint8_t) look.toneBlue };

    SxPropertySet set;
    const auto add = [&set] (const juce::String& key, double value)
    { set.setValue (key, number9 (value)); };

    // The effect's own table decides which keys are written. The same filled-in parameters serve
    // all three effects, and a field that the table does not list is left out of the file.
    for (const auto& row : table.rows)
    {
        if (row.type == corvane::ParameterType::text)
            set.setValue (row.key, p.*row.text);
        else
            add (row.key, row.getValue (p));
    }

    // The first spot uses the bare keys and later ones add their index: a look with three spots
    // writes ellipseXValue, ellipseXValue1 and ellipseXValue2. The count is written once, along
    // with the first spot, so a look needs at least one spot for numberEllipses to appear.
    for (size_t i = 0; i < look.spots.size(); ++i)
    {
        const auto& s = look.spots[i];
        const auto suffix = i == 0 ? juce::String() : juce::String ((int) i);
        add ("ellipseXValue" + suffix, s.x);
        add ("ellipseYValue" + suffix, s.y);
        add ("ellipseRadiusXValue" + suffix, s.radiusX);
        add ("ellipseRadiusYValue" + suffix, s.radiusY);
        add ("mOrientation" + suffix, s.orientation);

        if (i == 0)
            add ("numberEllipses", (double) look.spots.size());
    }

    // The line ending is fixed so that the file has the same bytes on every platform.
    juce::XmlElement::TextFormat format;
    format.newLineChars = "\n";
    return set.toXml()->toString (format);
}

// The render scale of the picture: its larger side / 1024.
struct ScaleOfPicture : public LayerManagerCallback
{
    float scale = 1.0f;
    float getRenderScale() override { return scale; }
};

// Renders one preset's settings on the picture with the effect, dither seed fixed.
corvane::Retained<SxImageRgbaBytes> renderPreset (SxImageRgbaBytes& picture, const EffectPresets& effect, const juce::String& settingsText, std::uint32_t seed)
{
    LayerManager manager;
    ScaleOfPicture scale;
    // The cast comes before the division, which keeps the fraction: a 3000 x 2000 picture gives
    // about 2.93, and so does a 2000 x 3000 one.
    scale.scale = (float) std::max (picture.getWidth(), picture.getHeight()) / 1024.0f;
    manager.setCallback (&scale);
    manager.appendLayer (new StaticImageLayer (&picture));

    auto layer = effect.make();
    layer->setDitherSeed (seed);
    // Ownership leaves the smart pointer here, so nothing in this function deletes the layer. The
    // raw pointer is kept just to load the settings once the layer is in the manager.
    auto* effectLayer = layer.release();
    manager.appendLayer (effectLayer);

    // The settings are parsed back from the text instead of being taken from the Look. The render
    // therefore shows what the preset file itself yields, with its key names and rounded numbers.
    SxPropertySet set;
    const auto xml = juce::parseXML (settingsText);
    set.fromXml (xml.get());
    effectLayer->loadSettings (set, { false, true, false });

    // The result can be null when rendering fails; run checks for that before using it.
    return corvane::Retained<SxImageRgbaBytes> (manager.render (nullptr, false, true));
}

// The middle square of the render, 400 x 400, as the preset files carry it.
juce::MemoryBlock thumbnailJpeg (const SxImageRgbaBytes& render)
{
    // A 1500 x 1000 render gives side 1000, left 250 and top 0, so the source runs from 250 to
    // 1249 across and from 0 to 999 down. The corners name the last pixel included, hence the - 1
    // here and the 399 for a width of 400.
    const int side = std::min (render.getWidth(), render.getHeight());
    const float left = (float) ((render.getWidth() - side) / 2), top = (float) ((render.getHeight() - side) / 2);
    SxImageRgbaBytes thumbnail (400, 400);
    thumbnail.drawScaled (&render, { left, top, left + (float) side - 1.0f, top + (float) side - 1.0f }, { 0.0f, 0.0f, 399.0f, 399.0f }, 4);
    // JPEG has no alpha channel, so transparency is resolved against opaque black before the image
    // is converted to RGB.
    thumbnail.flattenOnto ({ 255, 0, 0, 0 });

    juce::Image image;
    thumbnail.toJuceImage (image);

    juce::MemoryOutputStream out;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.5f);
    jpeg.writeImageToStream (image.convertedToFormat (juce::Image::RGB), out);
    return out.getMemoryBlock();
}

// Prints the reason for a failure itself, so callers just return their exit code.
bool writeBytes (const juce::File& file, const void* data, size_t size)
{
    if (corvane::platform::replaceFileContent (file, data, size))
        return true;

    std::cerr << "corvane_presettool: cannot write " << file.getFullPathName() << ": " << corvane::platform::describeWriteError (errno) << "\n";
    return false;
}

// The grain textures come from a pack built here, the same as the build's.
bool useGeneratedGrains (const juce::File& scratch)
{
    // Has to succeed before the first render, because the looks refer to grain textures by name.
    // The pack goes through a file since it is written by the builder and read back by
    // ContentPack. The final count turns a pack without textures into a failure here, before any
    // preset is rendered.
    corvane::ContentPackBuilder builder (1);
    corvane::addGrainTexturesToPack (builder);

    if (! builder.writeTo (scratch))
        return false;

    corvane::useGrainTexturePack (std::make_shared<corvane::ContentPack> (corvane::ContentPack::read (scratch)));
    return corvane::getGrainTextureCount() > 0;
}

// Returns the exit code: 0 when everything was written, 1 when reading, rendering or writing
// failed, 2 for wrong arguments. The first failure ends the run, and files written before it stay
// in place.
int run (const juce::StringArray& args)
{
    // Handled first because it needs neither the photograph nor a pack: the textures come straight
    // from the generator.
    if (args.size() == 2 && args[0] == "grains")
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
        folder.createDirectory();

        for (int i = 0; i < corvane::getGeneratedGrainCount(); ++i)
        {
            const auto png = corvane::encodeGreyPng (*corvane::generateGrainTexture (i));
            if (! writeBytes (folder.getChildFile (corvane::getGrainTextureName (i) + ".png"), png.getData(), png.getSize()))
                return 1;
        }

        return 0;
    }

    // The word and the number of arguments must both fit, so "preview" with a single folder ends
    // at the usage text.
    const bool preview = args.size() == 3 && args[0] == "preview";

    if (! preview && ! (args.size() == 2 && args[0] == "write"))
    {
        std::cerr << "usage: corvane_presettool write <resources folder>\n"
                     "       corvane_presettool grains <folder>\n"
                     "       corvane_presettool preview <resources folder> <folder>\n";
        return 2;
    }

    const auto resources = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    // getChildFile takes an absolute path as it is, so both arguments may be absolute or relative
    // to the working directory. In write mode the output always lies inside the resources folder.
    const auto output = preview ? juce::File::getCurrentWorkingDirectory().getChildFile (args[2]) : resources.getChildFile ("presets");
    output.createDirectory();

    const corvane::Retained<SxImageRgbaBytes> photo (corvane::loadImageFile (resources.getChildFile ("photos/coffee.png")));

    if (photo == nullptr)
    {
        std::cerr << "corvane_presettool: cannot read the photograph\n";
        return 1;
    }

    // Deletes its file when run returns. Declared at this level, it stays for the whole loop and
    // is also cleaned up on the early returns.
    const juce::TemporaryFile scratch (".bin");

    if (! useGeneratedGrains (scratch.getFile()))
    {
        std::cerr << "corvane_presettool: cannot build the grain textures\n";
        return 1;
    }

    // Goes up by one for each look across all effects: the tables hold twenty looks each, so
    // "Corvane 01" gets 20240021 and "Infrared 01" gets 20240041. Inserting a look shifts the
    // seeds of all that follow; adding one at the very end leaves the others unchanged.
    std::uint32_t seed = 20240001;

    for (const auto& effect : effects)
    {
        for (size_t i = 0; i < effect.looks->size(); ++i)
        {
            const auto name = juce::String (effect.prefix) + " " + juce::String ((int) i + 1).paddedLeft ('0', 2);
            // The same text is rendered and later saved, so thumbnail and settings file cannot
            // disagree.
            const auto text = presetText (effect.parameterTable(), (*effect.looks)[i]);
            // The seed advances in preview mode as well, so a preview has the same dither seed as
            // the thumbnail of that preset.
            const auto render = renderPreset (*photo, effect, text, seed++);

            if (render == nullptr)
            {
                std::cerr << "corvane_presettool: cannot render " << name << "\n";
                return 1;
            }

            if (preview)
            {
                juce::Image image;
                render->toJuceImage (image);
                juce::MemoryOutputStream png;
                juce::PNGImageFormat().writeImageToStream (image, png);
                if (! writeBytes (output.getChildFile (name + ".png"), png.getData(), png.getDataSize()))
                    return 1;
                continue;
            }

            const auto jpeg = thumbnailJpeg (*render);
            const auto utf8 = text.toStdString();

            // The thumbnail goes first and || stops at a failure, so the settings file is not
            // written when its thumbnail could not be. The size of the UTF-8 text leaves out the
            // terminator.
            if (! writeBytes (output.getChildFile (name + ".jpg"), jpeg.getData(), jpeg.getSize())
                || ! writeBytes (output.getChildFile (name + ".pre"), utf8.data(), utf8.size()))
                return 1;
        }
    }

    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    // The framework's image code keeps caches that it frees at shut-down.
    const juce::ScopedJuceInitialiser_GUI framework;
    // The program name is skipped, so args[0] in run is the command word.
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // Everything local to run is gone by the time it returns, before the framework object shuts
    // down.
    return run (args);
}
