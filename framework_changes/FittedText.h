#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvane
{
// Appends the text word-wrapped at maxLineWidth and placed by the justification, the
// first baseline at y and every next one font height x lineSpacing lower.
void addJustifiedTextWithLineSpacing (juce::GlyphArrangement& glyphs,
                                      const juce::Font& font,
                                      const juce::String& text,
                                      float x,
                                      float y,
                                      float maxLineWidth,
                                      juce::Justification justification,
                                      float lineSpacing);

// Appends the text at the largest whole font height, found by shrinking from startHeight
// in 5 % steps, whose layout fits 95 % of the box (line breaks only start new lines while
// searching); the result is laid out at the box width with its top at 0. Returns that
// height, or -1 (nothing appended) when the search falls to minimumHeight. The search
// stops shrinking at 7, so a text that never fits is laid out at 7 and overflows.
float addShrinkToFitText (juce::GlyphArrangement& glyphs,
                          juce::Font font,
                          float startHeight,
                          float minimumHeight,
                          const juce::String& text,
                          float boxWidth,
                          float boxHeight,
                          juce::Justification justification,
                          float lineSpacing);

// Appends the text fitted into the box: at the font's height when it fits there, else at
// the largest height (shrinking in 5 % steps, never below 8) at which it wraps into at
// most maximumLines lines that fit the box. A single line that is at most
// 1 / minimumHorizontalScale too wide is squeezed instead. Lines lie font height x
// lineSpacing apart; the justification places them across and down the box.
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
                                   float lineSpacing);

} // namespace corvane
