/*
 * Lays short texts into a juce::GlyphArrangement with three layout functions and reads the
 * resulting glyphs back. The tests start from plain line placement and wrapping, go on to the
 * search for a height that fits a box, and end with both together. Positions are found by
 * character through the two helpers, then compared with values worked out from the font height,
 * the line spacing and the box. Where a result depends on the typeface, the test measures a word
 * first or checks bounds and not an exact number.
 */
#include "framework_changes/FittedText.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace
{
// Takes the first match in arrangement order, so a repeated character gives its earliest glyph. A
// missing character records a failure and yields 0, and the calling test carries on.
float baselineOf (juce::GlyphArrangement& glyphs, juce::juce_wchar character)
{
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (glyphs.getGlyph (i).getCharacter() == character)
            return glyphs.getGlyph (i).getBaselineY();
    ADD_FAILURE() << "no glyph " << (int) character;
    return 0.0f;
}

// The same first-match search as baselineOf, for the horizontal position.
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
    // The pair "\r\n" has to count as one break. Taken as two, it would put B at 30 + 2 * 13 = 56
    // and not at 43.
    for (const char* text : { "A\nB", "A\r\nB", "A\rB" })
    {
        juce::GlyphArrangement glyphs;
        addJustifiedTextWithLineSpacing (glyphs, font, text, 10.0f, 30.0f, 1000.0f, juce::Justification::left, 0.65f);
        EXPECT_FLOAT_EQ (baselineOf (glyphs, 'A'), 30.0f);
        // The spacing is a multiple of the font height: 30 + 20 * 0.65 = 43. The message spells
        // out the control characters so that a failure shows which text it was.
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
    // Wide enough for one word but not for two with their space, so the text has to break between
    // them.
    const float width = wordWidth * 1.5f;

    juce::GlyphArrangement left;
    addJustifiedTextWithLineSpacing (left, font, "WWW XXX", 5.0f, 0.0f, width, juce::Justification::left, 1.0f);
    EXPECT_FLOAT_EQ (baselineOf (left, 'X'), 20.0f) << "the second word wraps";
    EXPECT_FLOAT_EQ (leftOf (left, 'X'), 5.0f);

    juce::GlyphArrangement centred;
    addJustifiedTextWithLineSpacing (centred, font, "WWW XXX", 5.0f, 0.0f, width, juce::Justification::centred, 1.0f);
    // The line is 1.5 words wide, so half of the free space is a quarter of a word on the left.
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
    // An expected -1 stands for no layout at all. A start of 20.7 is tried as 20. In a box too
    // small for any height, a minimum of 1 still ends with text at 7, while a minimum of 7 gives
    // -1.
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
        // Holds for -1 as well, so it can stand before the check for a refused layout.
        EXPECT_EQ (height, std::floor (height));
        if (height < 0.0f)
        {
            EXPECT_EQ (glyphs.getNumGlyphs(), 0);
            continue;
        }
        ASSERT_EQ (glyphs.getNumGlyphs(), 3);
        // The text starts at y = 0 although it is centred and the box may be much taller: the box
        // height limits the size and does not move the glyphs down.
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

TEST (FittedText, FittedTextShrinksAndWrapsIntoTheBoxWithItsLineSpacing)
{
    const juce::Font font (225.0f);
    const juce::Rectangle<float> box (10.0f, 20.0f, 180.0f, 120.0f);
    // A squeeze of 1 allows no horizontal narrowing, so by default a text can be made to fit by
    // wrapping and a smaller height alone.
    const auto fit = [&] (const juce::String& text, juce::Justification justification, int lines, float squeeze = 1.0f)
    {
        juce::GlyphArrangement glyphs;
        addFittedTextWithLineSpacing (glyphs, font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification, lines, squeeze, 0.85f);
        return glyphs;
    };

    // Far too large at 225: shrunk until the two words fit, on two lines 0.85 heights apart.
    auto two = fit ("Cool Beans", juce::Justification::horizontallyCentred | juce::Justification::top, 8);
    // Nine letters and the space between the words, which keeps its glyph when the line breaks
    // there.
    ASSERT_EQ (two.getNumGlyphs(), 10);
    const auto bounds = two.getBoundingBox (0, -1, false);
    EXPECT_TRUE (box.expanded (0.5f).contains (bounds)) << bounds.toString();
    const float height = two.getGlyph (0).getBounds().getHeight();
    EXPECT_LT (height, 225.0f);
    EXPECT_NEAR (baselineOf (two, 'B') - baselineOf (two, 'C'), height * 0.85f, 0.01f);
    EXPECT_NEAR (two.getBoundingBox (0, -1, true).getY(), box.getY(), 0.01f) << "top justified";

    // One line only: smaller again, and placed by the justification across the box.
    auto left = fit ("Cool Beans", juce::Justification::left | juce::Justification::top, 1);
    auto right = fit ("Cool Beans", juce::Justification::right | juce::Justification::top, 1);
    // Equal baselines show that the limit of one line was kept.
    EXPECT_FLOAT_EQ (baselineOf (left, 'B'), baselineOf (left, 'C'));
    EXPECT_LT (left.getGlyph (0).getBounds().getHeight(), height);
    EXPECT_NEAR (left.getBoundingBox (0, -1, false).getX(), box.getX(), 2.0f);
    EXPECT_NEAR (right.getBoundingBox (0, -1, false).getRight(), box.getRight(), 0.5f);

    // A text that fits keeps the font's height; centred down the box.
    const juce::Font small (20.0f);
    juce::GlyphArrangement fits;
    addFittedTextWithLineSpacing (fits, small, "Hi", box.getX(), box.getY(), box.getWidth(), box.getHeight(), juce::Justification::centred, 8, 1.0f, 0.85f);
    EXPECT_FLOAT_EQ (fits.getGlyph (0).getBounds().getHeight(), 20.0f);
    EXPECT_NEAR (fits.getBoundingBox (0, -1, true).getCentreY(), box.getCentreY(), 0.01f);

    // A single line a little too wide is squeezed at a minimum scale below 1.
    juce::GlyphArrangement squeezed;
    // Ten wide letters at height 40 do not fit 180 across. The minimum scale of 0.1 lets them be
    // narrowed, so the height stays 40 and the right edge meets that of the box.
    addFittedTextWithLineSpacing (squeezed, juce::Font (40.0f), "WWWWWWWWWW", box.getX(), box.getY(), box.getWidth(), box.getHeight(), juce::Justification::left, 1, 0.1f, 0.85f);
    EXPECT_FLOAT_EQ (squeezed.getGlyph (0).getBounds().getHeight(), 40.0f);
    EXPECT_NEAR (squeezed.getBoundingBox (0, -1, true).getRight(), box.getRight(), 0.5f);

    EXPECT_EQ (fit ("   ", juce::Justification::left, 8).getNumGlyphs(), 0);
}
