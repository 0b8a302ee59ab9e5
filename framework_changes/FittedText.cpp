/*
 * Lays text out as positioned glyphs, wrapping it into lines and shrinking the font until it suits
 * a box. Wrapping goes through addJustifiedTextWithLineSpacing, which sets the whole text on one
 * long line, cuts that where findLineEnd says and moves each piece into place.
 * addFittedTextWithLineSpacing tries heights with the same layout on a scratch arrangement,
 * through measure, before it appends wrapped text. addShrinkToFitText searches whole font heights
 * instead and wraps at the box width only once a height is chosen. Nothing is kept between calls;
 * the results go into the caller's arrangement.
 */
#include "framework_changes/FittedText.h"

#include <algorithm>
#include <cmath>

namespace corvane
{
namespace
{
    bool isLineBreak (juce::juce_wchar c)
    {
        return c == '\n' || c == '\r';
    }

    // Index one past the last glyph of the line that starts at start.
    int findLineEnd (juce::GlyphArrangement& glyphs, int start, int end, float maxLineWidth)
    {
        // Measured from the line's own first glyph, because a line not yet moved still sits far
        // along the one long line. The small addition helps keep rounding from wrapping a line
        // that exactly fills the width.
        const float limit = glyphs.getGlyph (start).getLeft() + maxLineWidth + 0.0001f;
        int lastWhitespace = -1;

        for (int i = start; i < end; ++i)
        {
            const auto& glyph = glyphs.getGlyph (i);
            const auto c = glyph.getCharacter();
            if (isLineBreak (c))
                return (c == '\r' && i + 1 < end && glyphs.getGlyph (i + 1).getCharacter() == '\n') ? i + 2 : i + 1;

            // Blanks never cause a wrap, so they may hang past the edge. A word that crosses the
            // limit goes to the next line whole; without an earlier blank the cut falls before
            // glyph i. Since i > start, a line takes at least one glyph, even one wider than the
            // line, and the caller's loop always moves on.
            if (glyph.isWhitespace())
                lastWhitespace = i;
            else if (i > start && glyph.getRight() >= limit)
                return lastWhitespace >= start ? lastWhitespace + 1 : i;
        }
        return end;
    }

    // Moves the glyphs after each space so that the line's visible part fills the width.
    void spreadLine (juce::GlyphArrangement& glyphs, int start, int lastVisible, float extraSpace)
    {
        // Only blanks before the last visible glyph share the space: with 12 units and 3 blanks
        // each adds 4, and the last glyph moves by the full 12 to the edge.
        int spaces = 0;
        for (int i = start; i < lastVisible; ++i)
            if (glyphs.getGlyph (i).isWhitespace())
                ++spaces;
        if (spaces == 0 || extraSpace <= 0.0f)
            return;

        const float perSpace = extraSpace / (float) spaces;
        float shift = 0.0f;
        for (int i = start; i <= lastVisible; ++i)
        {
            // A blank moves by the shift gathered before it; its own share reaches only the glyphs
            // that follow.
            if (shift != 0.0f)
                glyphs.moveRangeOfGlyphs (i, 1, shift, 0.0f);
            if (glyphs.getGlyph (i).isWhitespace())
                shift += perSpace;
        }
    }

    int wholeHeight (float height)
    {
        // Beyond the framework's largest font every height lays out alike.
        if (! (height > 0.0f))
            return 0;
        // Cut off, not rounded: 20.7 gives 20. The cap keeps the value within int, as converting a
        // larger float is undefined. The negated test above also turns NaN into 0.
        return (int) std::min (height, 1.0e9f);
    }

    struct TextBlock
    {
        int lines = 0;
        float width = 0.0f, height = 0.0f;
    };

    // The lines and the extent of the text wrapped at maxLineWidth, its top at 0.
    TextBlock measure (const juce::Font& font, const juce::String& text, float maxLineWidth, juce::Justification justification, float lineSpacing);
} // namespace

void addJustifiedTextWithLineSpacing (juce::GlyphArrangement& glyphs,
                                      const juce::Font& font,
                                      const juce::String& text,
                                      float x,
                                      float y,
                                      float maxLineWidth,
                                      juce::Justification justification,
                                      float lineSpacing)
{
    const int first = glyphs.getNumGlyphs();
    glyphs.addLineOfText (font, text, x, y);
    const int end = glyphs.getNumGlyphs();

    float lineY = y;
    for (int start = first; start < end;)
    {
        const int lineEnd = findLineEnd (glyphs, start, end, maxLineWidth);

        // Trailing blanks and the line break must not count as width, or centred and right-aligned
        // lines would sit too far left. A line of blanks alone keeps its first glyph as
        // lastVisible.
        int lastVisible = lineEnd - 1;
        while (lastVisible > start && glyphs.getGlyph (lastVisible).isWhitespace())
            --lastVisible;

        const float left = glyphs.getGlyph (start).getLeft();
        const float freeSpace = maxLineWidth - (glyphs.getGlyph (lastVisible).getRight() - left);

        float offset = 0.0f;
        if (justification.testFlags (juce::Justification::horizontallyCentred))
            offset = freeSpace / 2.0f;
        else if (justification.testFlags (juce::Justification::right))
            offset = freeSpace;

        // Takes away the line's place on the long line and puts x there instead: a line whose
        // first glyph lies at 340 moves by x + offset - 340.
        glyphs.moveRangeOfGlyphs (start, lineEnd - start, x + offset - left, lineY - y);

        // The last line of a paragraph keeps its natural spacing under full justification;
        // otherwise a few words would be pulled apart across the width.
        const bool endsParagraph = lineEnd >= end || isLineBreak (glyphs.getGlyph (lineEnd - 1).getCharacter());
        if (justification.testFlags (juce::Justification::horizontallyJustified) && ! endsParagraph)
            spreadLine (glyphs, start, lastVisible, freeSpace);

        lineY += font.getHeight() * lineSpacing;
        start = lineEnd;
    }
}

namespace
{
    TextBlock measure (const juce::Font& font, const juce::String& text, float maxLineWidth, juce::Justification justification, float lineSpacing)
    {
        juce::GlyphArrangement scratch;
        addJustifiedTextWithLineSpacing (scratch, font, text, 0.0f, font.getAscent(), maxLineWidth, justification, lineSpacing);

        TextBlock block;
        float lastBaseline = 0.0f;
        for (int i = 0; i < scratch.getNumGlyphs(); ++i)
        {
            const auto& glyph = scratch.getGlyph (i);
            // A lower baseline marks a new line, which needs a positive lineSpacing. Empty lines
            // count too, as their line break is a glyph.
            if (block.lines == 0 || glyph.getBaselineY() > lastBaseline)
            {
                ++block.lines;
                lastBaseline = glyph.getBaselineY();
            }
            if (! glyph.isWhitespace())
                block.width = std::max (block.width, glyph.getRight());
        }

        // The spacing applies between baselines only: 3 lines of height 20 at spacing 1.5 take 2 x
        // 30 + 20 = 80.
        if (block.lines > 0)
            block.height = (float) (block.lines - 1) * font.getHeight() * lineSpacing + font.getHeight();
        return block;
    }

    // Without a top or bottom flag the text is centred. In a box of 100, text of 60 gets 40 for
    // bottom and 20 for centre; text taller than the box gets a negative offset in both cases and
    // sticks out above.
    float verticalOffset (juce::Justification justification, float boxHeight, float textHeight)
    {
        if (justification.testFlags (juce::Justification::top))
            return 0.0f;
        if (justification.testFlags (juce::Justification::bottom))
            return boxHeight - textHeight;
        return (boxHeight - textHeight) / 2.0f;
    }
} // namespace

void addFittedTextWithLineSpacing (juce::GlyphArrangement& glyphs,
                                   const juce::Font& font,
                                   const juce::String& text,
                                   float x,
                                   float y,
                                   float width,
                                   float height,
                                   juce::Justification justification,
                                   int maximumLines,
                                   float minimumHorizontalScale,
                                   float lineSpacing)
{
    const auto trimmed = text.trim();
    // The negated comparisons also turn away NaN, which a plain <= 0 would let through.
    if (trimmed.isEmpty() || ! (width > 0.0f) || ! (height > 0.0f))
        return;

    constexpr float smallestHeight = 8.0f;
    const auto across = justification.getOnlyHorizontalFlags();
    auto f = font;

    // One line a little too wide is squeezed rather than wrapped.
    if (! trimmed.containsAnyOf ("\r\n") && f.getHeight() <= height && minimumHorizontalScale > 0.0f && minimumHorizontalScale < 1.0f)
    {
        const auto line = measure (f, trimmed, 1.0e9f, across, lineSpacing);
        if (line.width > width && line.width * minimumHorizontalScale <= width)
        {
            const int first = glyphs.getNumGlyphs();
            glyphs.addLineOfText (f, trimmed, x, y + verticalOffset (justification, height, f.getHeight()) + f.getAscent());
            glyphs.stretchRangeOfGlyphs (first, glyphs.getNumGlyphs() - first, width / line.width);
            return;
        }
    }

    auto block = measure (f, trimmed, width, across, lineSpacing);
    // A maximumLines below 1 counts as 1. Width needs its own test because a glyph wider than the
    // box still gets a line; the half unit absorbs rounding. At height 8 the loop ends whether or
    // not the text fits, and a font that starts at 8 or less is not shrunk.
    while (! (block.lines <= std::max (1, maximumLines) && block.height <= height && block.width <= width + 0.5f) && f.getHeight() > smallestHeight)
    {
        f.setHeight (std::max (smallestHeight, f.getHeight() * 0.95f));
        block = measure (f, trimmed, width, across, lineSpacing);
    }

    // The layout expects a baseline, hence the ascent added to the top of the block.
    addJustifiedTextWithLineSpacing (glyphs, f, trimmed, x, y + verticalOffset (justification, height, block.height) + f.getAscent(), width, across, lineSpacing);
}

float addShrinkToFitText (juce::GlyphArrangement& glyphs,
                          juce::Font font,
                          float startHeight,
                          float minimumHeight,
                          const juce::String& text,
                          float boxWidth,
                          float boxHeight,
                          juce::Justification justification,
                          float lineSpacing)
{
    int height = wholeHeight (startHeight);
    // The start height is already cut to a whole number here, so 12.9 with a minimum of 12 returns
    // -1 at once.
    if (! ((float) height > minimumHeight))
        return -1.0f;

    for (;;)
    {
        font.setHeight ((float) height);
        juce::GlyphArrangement scratch;
        addJustifiedTextWithLineSpacing (scratch, font, text, 0.0f, 0.0f, 500000.0f, justification, lineSpacing);
        const auto bounds = scratch.getBoundingBox (0, -1, false);
        if (bounds.getWidth() < boxWidth * 0.95f && bounds.getHeight() < boxHeight * 0.95f)
            break;

        const float shrunk = (float) height * 0.95f;
        // Tested before the cut to a whole number: 8 gives 7.6 and goes on as 7, while 7 gives
        // 6.65 and ends the search.
        if (shrunk <= 7.0f)
            break;

        // The cut makes a step at least 1, so the search ends: 20, 19, 18, 17 and so on.
        height = (int) shrunk;
        if (! ((float) height > minimumHeight))
            return -1.0f;
    }

    font.setHeight ((float) height);
    addJustifiedTextWithLineSpacing (glyphs, font, text, 0.0f, 0.0f, boxWidth, justification, lineSpacing);
    // Both calls cover the whole arrangement, not just the new glyphs, so the new text's top is
    // sure to land at 0 only if the arrangement was empty on entry.
    glyphs.moveRangeOfGlyphs (0, -1, 0.0f, -glyphs.getBoundingBox (0, -1, true).getY());
    return (float) height;
}

} // namespace corvane
