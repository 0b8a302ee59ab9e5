/*
 * Runs a table of byte strings through corvane::stringFromUntrustedUtf8 and checks the exact text
 * and its UTF-8 validity.
 */
#include "framework_changes/SafeUtf8.h"

#include <gtest/gtest.h>

TEST (SafeUtf8, MalformedSequencesBecomeReplacementCharacters)
{
    // U+FFFD, wrapped because juce::String takes a plain char literal as ASCII.
    const juce::String replacement = juce::CharPointer_UTF8 ("\xef\xbf\xbd");
    struct Case
    {
        // Carries its own length, so the case with an embedded NUL keeps all 5 bytes.
        std::string bytes;
        juce::String expected;
    };
    // Each bad byte gets its own replacement: the truncated e2 82 gives two, f4 90 80 80 (past
    // U+10FFFF) four. A NUL ends the text.
    const Case cases[] = {
        { "plain", "plain" },
        { "gr\xc3\xa4in", juce::CharPointer_UTF8 ("gr\xc3\xa4in") },
        { "\xf0\x9f\x98\x80", juce::CharPointer_UTF8 ("\xf0\x9f\x98\x80") },
        { "cut\xe0", "cut" + replacement },
        { "cut\xe2\x82", "cut" + replacement + replacement },
        { "\xc0\xaf", replacement + replacement }, // overlong "/"
        { "\xed\xa0\x80", replacement + replacement + replacement }, // surrogate
        { "\xf4\x90\x80\x80", replacement + replacement + replacement + replacement },
        { "\x80x", replacement + "x" },
        { std::string ("ab\0cd", 5), "ab" },
        { "", "" },
    };
    for (const auto& c : cases)
    {
        const auto text = corvane::stringFromUntrustedUtf8 (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (text, c.expected) << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()));
    }
}
