#pragma once

#include "image/SxRgbaPixel.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <span>

class SxPropertySet;

// The values a black-and-white effect is made of. Each is saved under a key of its own
// name; the controls bind straight to these fields.
struct BlackWhiteParameters
{
    SxRgbaPixel toneColor; // alpha, red, green, blue
    float toneColorStrength = 0.0f;
    float grainStrength = 0.0f;
    juce::String grainFileName; // an item of the grain pack; empty = no grain
    float redColorOutsideStrength = 0.2f;
    float greenColorOutsideStrength = 0.2f;
    float blueColorOutsideStrength = 0.6f;
    float saturationOutsideStrength = 1.0f; // "Black and White Strength"
    float contrastOutsideStrength = 0.25f;
    float brightnessOutsideStrength = 0.75f; // "Spotlight": how dark outside the spotlights
    float blurOutsideStrength = 0.0f; // below 0 soften, above 0 sharpen
    float brightnessStrength = 0.0f; // "Brighten" / "Darken"
};

namespace corvane
{
// How a parameter is held: a float field, a byte of the tone colour (stored as a float
// 0..255), or a text (the grain name).
enum class ParameterType
{
    number,
    colourByte,
    text
};

// How randomize picks a parameter's value from r, a fresh uniform number in [0, 1) of the
// shared generator:
//   uniform       offset + r x span (a colour byte keeps the truncated value)
//   weightShare   r x (1 - the weights drawn before it in the round)
//   weightRest    1 - (the weights drawn before it); takes no number from the generator
//   grainItem     the grain pack's item at trunc(r x item count)
//   none          keeps its value
enum class RandomDrawKind
{
    none,
    uniform,
    weightShare,
    weightRest,
    grainItem
};

struct RandomDraw
{
    RandomDrawKind kind = RandomDrawKind::none;
    float offset = 0.0f, span = 0.0f;
};

// One row of an effect's parameter table: where the value lives, the key it is saved
// under, the value a missing key loads as (and reset stores), the range loads are clamped
// to and a slider spans, the random draw, and the captions of its control (the second
// one names the left half of a control that runs from -1 to 1).
struct EffectParameter
{
    const char* key;
    ParameterType type;
    float BlackWhiteParameters::*number; // number rows
    std::uint8_t SxRgbaPixel::*toneByte; // colour-byte rows: a byte of toneColor
    juce::String BlackWhiteParameters::*text; // text rows
    float defaultValue;
    const char* defaultText;
    float minValue, maxValue;
    RandomDraw draw;
    bool readByRender; // false: saved and loaded, but the render ignores it (no control)
    const char* caption;
    const char* negativeCaption;

    float getValue (const BlackWhiteParameters& p) const noexcept;
    // Numbers and colour bytes; a colour byte takes the truncated value.
    void setValue (BlackWhiteParameters& p, float value) const noexcept;
};

// An effect's parameters in the order they are saved, and its random draws: each round
// names rows in the order they take their numbers from the generator.
struct EffectParameterTable
{
    std::span<const EffectParameter> rows;
    std::span<const std::span<const char* const>> drawRounds;

    const EffectParameter* find (juce::StringRef key) const noexcept;
};

// The tables of the three black-and-white effects. They share keys, order, ranges and
// draws; the product's own effect starts with more contrast, draws a second round without
// the brightness and does not render the brightness; the infrared effect starts with a
// stronger spotlight and draws a second round with the brightness.
const EffectParameterTable& getBlackWhiteParameterTable();
const EffectParameterTable& getCorvaneBlackWhiteParameterTable();
const EffectParameterTable& getInfraredParameterTable();

// Every row's default (what a reset stores before its random draws).
void storeDefaultParameters (const EffectParameterTable& table, BlackWhiteParameters& p);

// Writes every row under its key, in table order: numbers and colour bytes as floats,
// the text as it is.
void saveParameters (const EffectParameterTable& table, const BlackWhiteParameters& p, SxPropertySet& set);

// Reads every row: a missing key or a value that is not finite gives the row's default,
// a value outside the row's range is clamped to it, a colour byte is truncated. A grain
// name ending in ".jpg" or ".png" (any case) loses the extension.
void loadParameters (const EffectParameterTable& table, const SxPropertySet& set, BlackWhiteParameters& p);

// Draws the rows of one round, in its order, from the shared generator. grainNames are
// the items of the grain pack (an empty list draws an empty name).
void drawRandomParameters (const EffectParameterTable& table, std::span<const char* const> round, const juce::StringArray& grainNames, BlackWhiteParameters& p);

} // namespace corvane
