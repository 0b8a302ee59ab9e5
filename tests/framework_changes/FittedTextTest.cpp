#include "framework_changes/FittedText.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace
{
float baselineOf (juce::GlyphArrangement& glyphs, juce::juce_wchar character)
{
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (glyphs.getGlyph (i).getCharacter() == character)
            return glyphs.getGlyph (i).getBaselineY();
    ADD_FAILURE() << "no glyph " << (int) character;
    return 0.0f;
}

float leftOf (juce::GlyphArrangement& glyphs, juce::juce_wchar character)
{
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (glyphs.getGlyph (i).getCharacter() == character)
            return glyphs.getGlyph (i).getLeft();
    ADD_FAILURE() << "no glyph " << (int) character;
    return 0.0f;
}
} // namespace

TEST (FittedText, LineSpacingSetsTheDistanceOfLines)
{
    const juce::Font font (20.0f);
    for (const char* text : { "A\nB", "A\r\nB", "A\rB" })
    {
        juce::GlyphArrangement glyphs;
        addJustifiedTextWithLineSpacing (glyphs, font, text, 10.0f, 30.0f, 1000.0f, juce::Justification::left, 0.65f);
        EXPECT_FLOAT_EQ (baselineOf (glyphs, 'A'), 30.0f);
        EXPECT_FLOAT_EQ (baselineOf (glyphs, 'B'), 30.0f + 20.0f * 0.65f) << juce::String (text).replace ("\r", "\\r").replace ("\n", "\\n");
        EXPECT_FLOAT_EQ (leftOf (glyphs, 'B'), 10.0f);
    }
}

TEST (FittedText, WrapsAtSpacesAndPlacesLinesByJustification)
{
    const juce::Font font (20.0f);
    juce::GlyphArrangement one;
    one.addLineOfText (font, "WWW", 0.0f, 0.0f);
    const float wordWidth = one.getBoundingBox (0, -1, false).getWidth();
    const float width = wordWidth * 1.5f;

    juce::GlyphArrangement left;
    addJustifiedTextWithLineSpacing (left, font, "WWW XXX", 5.0f, 0.0f, width, juce::Justification::left, 1.0f);
    EXPECT_FLOAT_EQ (baselineOf (left, 'X'), 20.0f) << "the second word wraps";
    EXPECT_FLOAT_EQ (leftOf (left, 'X'), 5.0f);

    juce::GlyphArrangement centred;
    addJustifiedTextWithLineSpacing (centred, font, "WWW XXX", 5.0f, 0.0f, width, juce::Justification::centred, 1.0f);
    EXPECT_NEAR (leftOf (centred, 'W'), 5.0f + (width - wordWidth) / 2.0f, 0.01f);

    juce::GlyphArrangement right;
    addJustifiedTextWithLineSpacing (right, font, "WWW", 5.0f, 0.0f, width, juce::Justification::right, 1.0f);
    EXPECT_NEAR (right.getBoundingBox (0, -1, false).getRight(), 5.0f + width, 0.01f);
}

TEST (FittedText, ShrinkToFitFindsAWholeHeight)
{
    const juce::Font font (26.0f);
    struct Case
    {
        const char* what;
        float start, minimum, boxWidth, boxHeight;
        float expected; // 0: any whole height below the start
    };
    const Case cases[] = {
        { "start not above the minimum", 7.9f, 7.0f, 100.0f, 100.0f, -1.0f },
        { "fits at once", 20.7f, 1.0f, 1000.0f, 1000.0f, 20.0f },
        { "never fits, stops at 7", 40.0f, 1.0f, 5.0f, 5.0f, 7.0f },
        { "never fits, minimum 7", 40.0f, 7.0f, 5.0f, 5.0f, -1.0f },
        { "the notification circle", 3550.0f, 1.0f, 36.0f, 36.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::GlyphArrangement glyphs;
        const float height = addShrinkToFitText (glyphs, font, c.start, c.minimum, "13+", c.boxWidth, c.boxHeight, juce::Justification::centred, 0.65f);
        if (c.expected != 0.0f)
        {
            EXPECT_EQ (height, c.expected);
        }
        EXPECT_EQ (height, std::floor (height));
        if (height < 0.0f)
        {
            EXPECT_EQ (glyphs.getNumGlyphs(), 0);
            continue;
        }
        ASSERT_EQ (glyphs.getNumGlyphs(), 3);
        EXPECT_NEAR (glyphs.getBoundingBox (0, -1, true).getY(), 0.0f, 0.01f);
        if (c.expected == 0.0f)
        {
            const auto bounds = glyphs.getBoundingBox (0, -1, false);
            EXPECT_LT (bounds.getWidth(), c.boxWidth * 0.95f);
            EXPECT_GT (height, 7.0f);
        }
    }
    EXPECT_EQ (font.getHeight(), 26.0f) << "the caller's font is not changed";
}
