/*
 * Describes three black-and-white effects as tables of rows and resets, saves, loads and
 * randomizes a BlackWhiteParameters by walking them. A row pairs a key with a pointer to a member,
 * so the loops reach a field without naming it. The rows and the draw rounds are compile-time
 * arrays, and the tables the getters hand out only view them. A random draw goes from a round's
 * key through find to its row, whose draw kind then picks the formula. Table order is the order of
 * saving; round order decides which number of the shared generator a parameter receives.
 */
#include "effects/BlackWhiteParameters.h"

#include "effects/RandomSources.h"
#include "image/SxPropertySet.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace corvane
{
float EffectParameter::getValue (const BlackWhiteParameters& p) const noexcept
{
    // The type says which of the three member pointers is set; the other two are null in the
    // tables below, so none may be used before this test. A text row has no number and reads as 0.
    switch (type)
    {
        case ParameterType::number:
            return p.*number;
        case ParameterType::colourByte:
            return (float) (p.toneColor.*toneByte);
        case ParameterType::text:
            break;
    }

    return 0.0f;
}

void EffectParameter::setValue (BlackWhiteParameters& p, float value) const noexcept
{
    switch (type)
    {
        case ParameterType::number:
            p.*number = value;
            break;
        case ParameterType::colourByte:
            // The cast through int drops the fraction, so 69.9 is stored as 69. Nothing is clamped
            // here: callers must keep the value within 0 to 255, since 300 would wrap to 44.
            p.toneColor.*toneByte = (std::uint8_t) (int) value;
            break;
        // Callers write a text row through its text pointer themselves, so a number given to it is
        // ignored.
        case ParameterType::text:
            break;
    }
}

const EffectParameter* EffectParameterTable::find (juce::StringRef key) const noexcept
{
    // Compares the characters of the keys, not their addresses. The result points into the table's
    // own rows, and an unknown key gives null, which the caller has to handle.
    for (const auto& row : rows)
        if (key == juce::StringRef (row.key))
            return &row;

    return nullptr;
}

namespace
{
    // The draw runs from offset up to offset + span: uniform (-0.5, 1) covers -0.5 to 0.5, and
    // uniform (25, 45) covers 25 to 70.
    constexpr RandomDraw uniform (float offset, float span) { return { RandomDrawKind::uniform, offset, span }; }
    constexpr RandomDraw weight (float span) { return { RandomDrawKind::weightShare, 0.0f, span }; }
    constexpr RandomDraw notDrawn { RandomDrawKind::none, 0.0f, 0.0f };

    // The upper limit is 1 for every number row. Only the lower one varies: 0 for a plain
    // strength, -1 for a value with two directions, which then also gets a negativeCaption.
    constexpr EffectParameter numberRow (const char* key, float BlackWhiteParameters::*field, float defaultValue, float minValue, RandomDraw draw, const char* caption, const char* negativeCaption = nullptr, bool readByRender = true)
    {
        return { key, ParameterType::number, field, nullptr, nullptr, defaultValue, nullptr, minValue, 1.0f, draw, readByRender, caption, negativeCaption };
    }

    // The tone colour's bytes are edited by the colour chip, not by sliders of their own.
    constexpr EffectParameter toneRow (const char* key, std::uint8_t SxRgbaPixel::*byte, float defaultValue, RandomDraw draw)
    {
        return { key, ParameterType::colourByte, nullptr, byte, nullptr, defaultValue, nullptr, 0.0f, 255.0f, draw, true, nullptr, nullptr };
    }

    using P = BlackWhiteParameters;
    // Has to equal the number of rows in makeRows. With fewer rows the array would still compile,
    // and its last entries would have null keys.
    constexpr size_t rowCount = 15;

    // The rows in the order saveSettings writes them (the stored files keep this order). The
    // three effects differ only in the arguments.
    constexpr std::array<EffectParameter, rowCount> makeRows (float contrast, float spotlight, bool rendersBrightness)
    {
        return { {
            { "grainFileName", ParameterType::text, nullptr, nullptr, &P::grainFileName, 0.0f, "Grain-01", 0.0f, 0.0f, { RandomDrawKind::grainItem, 0.0f, 0.0f }, true, "Grain", nullptr },
            numberRow ("grainStrength", &P::grainStrength, 0.0f, 0.0f, uniform (0.0f, 0.65f), "Grain Strength"),
            numberRow ("redColorOutsideStrength", &P::redColorOutsideStrength, 0.2f, 0.0f, weight (0.6f), "RGB"),
            numberRow ("greenColorOutsideStrength", &P::greenColorOutsideStrength, 0.2f, 0.0f, weight (1.0f), "RGB"),
            numberRow ("blueColorOutsideStrength", &P::blueColorOutsideStrength, 0.6f, 0.0f, { RandomDrawKind::weightRest, 0.0f, 0.0f }, "RGB"),
            numberRow ("saturationOutsideStrength", &P::saturationOutsideStrength, 1.0f, 0.0f, uniform (0.75f, 0.25f), "Black and White Strength"),
            numberRow ("contrastOutsideStrength", &P::contrastOutsideStrength, contrast, 0.0f, uniform (0.25f, 0.75f), "Contrast"),
            numberRow ("brightnessOutsideStrength", &P::brightnessOutsideStrength, spotlight, 0.0f, uniform (0.5f, 0.5f), "Spotlight"),
            numberRow ("blurOutsideStrength", &P::blurOutsideStrength, 0.0f, -1.0f, uniform (-0.5f, 1.0f), "Sharpen", "Soften"),
            numberRow ("brightnessStrength", &P::brightnessStrength, 0.0f, -1.0f, uniform (-0.5f, 1.0f), "Brighten", "Darken", rendersBrightness),
            numberRow ("toneColorStrength", &P::toneColorStrength, 0.0f, 0.0f, uniform (0.0f, 0.35f), "Tone"),
            toneRow ("toneColorRed", &SxRgbaPixel::r, 103.0f, uniform (25.0f, 45.0f)),
            toneRow ("toneColorGreen", &SxRgbaPixel::g, 91.0f, uniform (25.0f, 45.0f)),
            toneRow ("toneColorBlue", &SxRgbaPixel::b, 26.0f, uniform (25.0f, 45.0f)),
            toneRow ("toneColorAlpha", &SxRgbaPixel::a, 255.0f, notDrawn),
        } };
    }

    // Every effect draws this round first; the sequence of draws is part of the behaviour
    // (equal seeds give equal settings).
    constexpr const char* firstRound[] = { "grainFileName", "grainStrength", "toneColorStrength", "toneColorRed", "toneColorGreen", "toneColorBlue", "redColorOutsideStrength", "greenColorOutsideStrength", "blueColorOutsideStrength", "saturationOutsideStrength", "contrastOutsideStrength", "brightnessOutsideStrength", "blurOutsideStrength", "brightnessStrength" };

    // The second round of the product's own effect keeps the grain name and the brightness.
    constexpr const char* corvaneSecondRound[] = { "toneColorStrength", "toneColorRed", "toneColorGreen", "toneColorBlue", "redColorOutsideStrength", "greenColorOutsideStrength", "blueColorOutsideStrength", "saturationOutsideStrength", "contrastOutsideStrength", "brightnessOutsideStrength", "blurOutsideStrength", "grainStrength" };

    // Draws again what the first round drew, except the grain name, and takes the grain strength
    // last instead of near the start. Red, green and blue stay in that order because each weight
    // depends on those before it.
    constexpr const char* infraredSecondRound[] = { "toneColorStrength", "toneColorRed", "toneColorGreen", "toneColorBlue", "redColorOutsideStrength", "greenColorOutsideStrength", "blueColorOutsideStrength", "saturationOutsideStrength", "contrastOutsideStrength", "brightnessOutsideStrength", "blurOutsideStrength", "brightnessStrength", "grainStrength" };

    constexpr auto blackWhiteRows = makeRows (0.25f, 0.75f, true);
    // With false, the brightness row is still saved, loaded and drawn in the first round; only its
    // readByRender flag changes.
    constexpr auto corvaneRows = makeRows (0.45f, 0.75f, false);
    constexpr auto infraredRows = makeRows (0.25f, 0.85f, true);

    // A table keeps spans, not copies, so the arrays of keys and of rounds need static storage, as
    // they have here.
    constexpr std::span<const char* const> blackWhiteRounds[] = { firstRound };
    constexpr std::span<const char* const> corvaneRounds[] = { firstRound, corvaneSecondRound };
    constexpr std::span<const char* const> infraredRounds[] = { firstRound, infraredSecondRound };

    // Both endings are four characters long, and loadParameters cuts exactly four. An ending of
    // another length, such as ".jpeg", would need a different cut.
    bool isPictureExtension (const juce::String& name)
    {
        return name.endsWithIgnoreCase (".jpg") || name.endsWithIgnoreCase (".png");
    }

} // namespace

const EffectParameterTable& getBlackWhiteParameterTable()
{
    static const EffectParameterTable table { blackWhiteRows, blackWhiteRounds };
    return table;
}

const EffectParameterTable& getCorvaneBlackWhiteParameterTable()
{
    static const EffectParameterTable table { corvaneRows, corvaneRounds };
    return table;
}

const EffectParameterTable& getInfraredParameterTable()
{
    static const EffectParameterTable table { infraredRows, infraredRounds };
    return table;
}

//==============================================================================
void storeDefaultParameters (const EffectParameterTable& table, BlackWhiteParameters& p)
{
    for (const auto& row : table.rows)
    {
        // setValue does nothing for a text row, so the text has to be assigned separately.
        if (row.type == ParameterType::text)
            p.*row.text = row.defaultText;
        else
            row.setValue (p, row.defaultValue);
    }
}

void saveParameters (const EffectParameterTable& table, const BlackWhiteParameters& p, SxPropertySet& set)
{
    for (const auto& row : table.rows)
    {
        if (row.type == ParameterType::text)
            set.setString (row.key, p.*row.text);
        else
            set.setFloat (row.key, row.getValue (p));
    }
}

void loadParameters (const EffectParameterTable& table, const SxPropertySet& set, BlackWhiteParameters& p)
{
    for (const auto& row : table.rows)
    {
        const bool stored = set.containsKey (row.key);

        if (row.type == ParameterType::text)
        {
            auto name = stored ? set.getValue (row.key, {}) : juce::String (row.defaultText);

            // Old presets name the grain texture with its file's extension.
            if (isPictureExtension (name))
                name = name.dropLastCharacters (4);

            p.*row.text = name;
            continue;
        }

        // A missing key takes the same path as a stored number, with the row's default in its
        // place.
        const double value = stored ? set.getDoubleValue (row.key, (double) row.defaultValue) : (double) row.defaultValue;
        // The finite test comes first because std::clamp lets NaN through, and converting NaN to a
        // byte is undefined. Clamping happens in double, before the narrowing: a stored blur of -3
        // becomes -1, and a colour byte of 300 becomes 255 rather than wrapping.
        row.setValue (p, std::isfinite (value) ? (float) std::clamp (value, (double) row.minValue, (double) row.maxValue) : row.defaultValue);
    }
}

void drawRandomParameters (const EffectParameterTable& table, std::span<const char* const> round, const juce::StringArray& grainNames, BlackWhiteParameters& p)
{
    // The grey weights drawn so far in this round: the next one shares what they leave.
    float weights = 0.0f;

    for (const char* key : round)
    {
        const auto* row = table.find (key);
        jassert (row != nullptr);

        // jassert does nothing in a release build, so an unknown key is skipped there. It takes no
        // number from the generator, and the later draws of the round move up by one.
        if (row == nullptr)
            continue;

        switch (row->draw.kind)
        {
            case RandomDrawKind::none:
                break;

            case RandomDrawKind::uniform:
                row->setValue (p, row->draw.offset + sharedRandomFloat() * row->draw.span);
                break;

            case RandomDrawKind::weightShare:
            {
                // With r at 0.5 twice, red gets 0.5 x 0.6 x 1 = 0.3 and green 0.5 x 1 x 0.7 =
                // 0.35. The span of 0.6 keeps red from using up the whole sum.
                const float value = sharedRandomFloat() * row->draw.span * (1.0f - weights);
                row->setValue (p, value);
                weights += value;
                break;
            }

            case RandomDrawKind::weightRest:
                // Makes the three weights add up to 1: after 0.3 and 0.35, blue gets 0.35. It must
                // follow both shares in the round, and setting the sum to 1 leaves nothing for a
                // later share.
                row->setValue (p, 1.0f - weights);
                weights = 1.0f;
                break;

            case RandomDrawKind::grainItem:
            {
                // The number is taken even when there are no grain names, so the draws after it
                // stay the same whatever the list holds.
                const float pick = sharedRandomFloat();
                // Of 10 names, a pick of 0.37 takes index 3. The clamp holds the index inside the
                // list even for a pick of 1, and the empty list is tested first because its upper
                // limit would be -1.
                p.*row->text = grainNames.isEmpty() ? juce::String() : grainNames[std::clamp ((int) (pick * (float) grainNames.size()), 0, grainNames.size() - 1)];
                break;
            }
        }
    }
}

} // namespace corvane
