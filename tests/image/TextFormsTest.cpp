/*
 * Pins down the text forms used for numbers and bytes, and the repair of text from outside.
 * Numbers must come out the same under any locale, bytes must survive the framework's Base64 form
 * in both directions, and malformed UTF-8 must become valid text. Most tests run a table of inputs
 * with exact expected results, so a change in the stored form shows up as a failed row.
 */
#include "image/Base64Text.h"
#include "image/NumberText.h"
#include "image/Utf8Text.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace corvane;

namespace
{
// Copies by size rather than up to a zero, so blocks that contain zero bytes compare in full.
std::string bytesOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}
} // namespace

TEST (NumberText, SixSignificantDigitsInTheShortestForm)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // The exponent form starts where six digits no longer reach: 123456 stays plain, 1234567 is
    // rounded to 1.23457e+06. On the small side 0.0001 is plain and 0.00001 is not. The first row
    // widens a float whose exact value is slightly above 0.1, and rounding to six digits hides
    // that.
    const Case cases[] = {
        { (double) 0.1f, "0.1" },
        { 72.0, "72" },
        { 0.471924931, "0.471925" },
        { 1234567.0, "1.23457e+06" },
        { 0.00001, "1e-05" },
        { 0.0001, "0.0001" },
        { 123456.0, "123456" },
        { -2.5, "-2.5" },
        { 0.0, "0" },
        { 1e100, "1e+100" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (numberText (c.value), c.text) << c.value;

    EXPECT_EQ (numberText (0.1f), "0.1");
}

TEST (NumberText, IgnoresTheUsersLocale)
{
    // A locale with a decimal comma must not leak into stored files.
    const char* commaLocales[] = { "de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8" };
    // Copied into a string because later setlocale calls may overwrite the text the pointer refers
    // to.
    const std::string previous = std::setlocale (LC_ALL, nullptr);

    for (auto* name : commaLocales)
    {
        // A locale that is not installed is skipped, so how much this proves depends on the
        // machine.
        if (std::setlocale (LC_ALL, name) == nullptr)
            continue;
        EXPECT_EQ (numberText (0.5), "0.5") << name;
    }

    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // check above is an EXPECT, which lets a failure still get here.
    std::setlocale (LC_ALL, previous.c_str());
}

TEST (Base64Text, FrameworkTextForm)
{
    // The form is the byte count in decimal, a dot, then six bits per character: 3 bytes are 24
    // bits, hence four characters.
    EXPECT_EQ (toBase64Text ("abc", 3), "3.gI1X");
    EXPECT_EQ (toBase64Text (nullptr, 0), "0.");

    for (const auto* text : { "3.gI1X", "0." })
    {
        juce::MemoryBlock decoded;
        ASSERT_TRUE (fromBase64Text (text, decoded)) << text;
        EXPECT_EQ (bytesOf (decoded), juce::String (text) == "0." ? "" : "abc");
    }
}

TEST (Base64Text, RoundTripsEveryLength)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random random (17);

    // Lengths 0 to 69 include the empty block and each remainder modulo 3, where the last
    // character is only partly used.
    for (size_t size = 0; size < 70; ++size)
    {
        juce::MemoryBlock original (size);
        random.fillBitsRandomly (original.getData(), size);

        juce::MemoryBlock decoded;
        ASSERT_TRUE (fromBase64Text (toBase64Text (original), decoded)) << size;
        EXPECT_EQ (bytesOf (decoded), bytesOf (original)) << size;

        // Our reader and the framework's agree on the framework's own text.
        juce::MemoryBlock viaFramework;
        viaFramework.fromBase64Encoding (original.toBase64Encoding());
        EXPECT_EQ (bytesOf (viaFramework), bytesOf (decoded)) << size;
    }
}

TEST (Base64Text, ToleratesWhatTheFrameworkToleratesAndRefusesBadCounts)
{
    struct Case
    {
        const char* text;
        bool valid;
        const char* bytes;
    };
    // The count before the dot decides the length and is checked against the characters present.
    // It must begin with a digit, so a space or a sign is refused, and a count too large for an
    // integer fails like any other bad one.
    const Case cases[] = {
        { "3.gI\r\n1X", true, "abc" }, // characters outside the coded range are skipped
        { "4.gI1X", true, "abc" }, // one byte more than the text carries: it stays zero
        { "2.gI1X", true, "ab" }, // extra characters are ignored
        { "-1.", false, "" },
        { "2000000000.AAAA", false, "" },
        { "99999999999999999999999999.AAAA", false, "" },
        { "5.AAAA", false, "" }, // 4 characters carry 3 bytes; one more is allowed, not two
        { "4.AAAA", true, "" },
        { "3", false, "" },
        { ".AAAA", false, "" },
        { " 3.gI1X", false, "" },
        { "+3.gI1X", false, "" },
        { "", false, "" },
    };

    for (const auto& c : cases)
    {
        // Starts with old content to show that a refused text empties the block instead of leaving
        // it as it was.
        juce::MemoryBlock decoded ("stale", 5);
        EXPECT_EQ (fromBase64Text (c.text, decoded), c.valid) << c.text;

        if (! c.valid)
        {
            EXPECT_EQ (decoded.getSize(), 0u) << c.text;
        }
        else if (*c.bytes != 0)
        {
            // Compares only the leading bytes, since a count one too high adds a zero byte that
            // the table does not list. The check after the loop looks at that byte.
            EXPECT_EQ (bytesOf (decoded).substr (0, std::strlen (c.bytes)), c.bytes) << c.text;
        }
    }

    juce::MemoryBlock shortText;
    ASSERT_TRUE (fromBase64Text ("4.gI1X", shortText));
    // The length is given because the string would otherwise end at the zero byte.
    EXPECT_EQ (bytesOf (shortText), std::string ("abc\0", 4));
}

TEST (Utf8Text, KeepsWellFormedTextAndRepairsTheRest)
{
    struct Case
    {
        std::string bytes;
        std::string expected;
    };
    // The replacement character U+FFFD as UTF-8.
    const std::string fffd = "\xef\xbf\xbd";
    // Each malformed stretch gives one replacement, not one per byte: the three surrogate bytes
    // and the two stray continuation bytes each become a single character. A zero byte is replaced
    // as well, since it would end the text early.
    const Case cases[] = {
        { "plain", "plain" },
        { "gr\xc3\xbc\xc3\x9f", "gr\xc3\xbc\xc3\x9f" },
        { "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80" },
        { "a\xff"
          "b",
          "a" + fffd + "b" },
        { "\xc0\xaf", fffd }, // overlong '/'
        { "\xed\xa0\x80", fffd }, // surrogate
        { "\xf4\x90\x80\x80", fffd }, // past U+10FFFF
        { "ab\xe2\x82", "ab" + fffd }, // cut off
        { "\x80\x80x", fffd + "x" }, // stray continuation bytes
        { std::string ("a\0b", 3), "a" + fffd + "b" },
    };

    for (const auto& c : cases)
    {
        const auto text = stringFromUntrustedUtf8 (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (std::string (text.toRawUTF8()), c.expected);
        // Whatever came in, the result must itself be valid UTF-8.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()));
    }
}
