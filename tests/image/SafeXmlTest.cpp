/*
 * Holds the XML reader to two duties: refusing input that declares entities, nests too deeply or
 * is malformed, and otherwise building the element tree the framework's own classes expect. One
 * table runs each text through the strict parser and the variant that lets a plain document type
 * pass. The other tests check the parsed tree, then write it out and read it again, so the reader
 * and the writers are tested against each other.
 */
#include "image/SafeXml.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace
{
// Gives depth opening tags and as many closing ones, so nested (2) is "<a><a></a></a>" and the
// innermost element sits at exactly that depth.
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

// Each level repeats the one before ten times, so lol3 would grow to 100 copies of "lol", or 300
// characters. That is small enough that the refusal cannot be left to running out of memory.
const char* const laughs =
    "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
    "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
    "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
    "<lolz>&lol3;</lolz>";
} // namespace

TEST (SafeXml, RefusesDeclarationsAndDeepNesting)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool strict, plistVariant; // accepted by parseUntrustedXml / the plist variant
    };
    // The two columns differ only for a document type that names an outside DTD and declares
    // nothing itself. Entity declarations are refused by both. The nesting limit is inclusive:
    // maxXmlNesting levels pass, one more fails.
    const Case cases[] = {
        { "plain", "<plist><dict/></plist>", true, true },
        { "recursive entity", "<!DOCTYPE a [<!ENTITY a \"&a;\">]><a>&a;</a>", false, false },
        { "entity expansion", laughs, false, false },
        { "external DTD", "<!DOCTYPE a SYSTEM \"/etc/passwd\"><a>&x;</a>", false, true },
        { "lower-case doctype", "<!doctype a><a/>", false, false }, // not a declaration to the parser either
        { "entity without doctype", "<a><!ENTITY x \"y\"></a>", false, false },
        { "plist document type", "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\"><dict/>", false, true },
        { "nested at the limit", nested (maxXmlNesting), true, true },
        { "nested too deep", nested (maxXmlNesting + 1), false, false },
        { "very deep", nested (200000), false, false },
        { "tags in comments and CDATA do not nest",
          "<a><!--" + juce::String::repeatedString ("<b>", 1000) + "--><![CDATA[" + juce::String::repeatedString ("<c>", 1000)
              + "]]><d x=\"" + juce::String::repeatedString ("<e>", 1000) + "\"/></a>",
          true,
          true },
        { "declaration and instruction before the root", "<?xml version=\"1.0\"?><?style x?><plist/>", true, true },
        { "instruction followed by text inside", "<a><?p?>text</a>", true, true },
        { "unclosed element", "<a><b></b>", false, false },
        { "attribute without quotes", "<a x=1/>", false, false },
        { "character reference to NUL", "<a>&#0;</a>", false, false },
        { "not XML", "just text", false, false },
        { "empty", "", false, false },
    };

    for (const auto& c : cases)
    {
        // Failures print the row's name rather than its text, which for the deepest row is 200000
        // * 7 = 1.4 million characters.
        EXPECT_EQ (parseUntrustedXml (c.text) != nullptr, c.strict) << c.name;
        EXPECT_EQ (parseUntrustedXmlAllowingPlainDoctype (c.text) != nullptr, c.plistVariant) << c.name;
    }
}

TEST (SafeXml, BuildsTheFrameworksElementTree)
{
    // One text gathers the awkward parts: a byte order mark, comments, both kinds of quotes,
    // decimal and hexadecimal references, CDATA, an instruction, an unknown entity, and text after
    // the root, which is ignored.
    auto xml = parseUntrustedXml (juce::String::fromUTF8 ("\xef\xbb\xbf<?xml version=\"1.0\"?>\r\n<!-- c --><root a=\"1 &amp; &#x41;\" b='&lt;'>"
                                                          "\r\n  <k>x&#233;<!-- skip -->y\r\nz</k>\r\n  <e/><?pi?>\r\n  <![CDATA[ <raw> ]]>&unknown;</root>trailing"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "root");
    EXPECT_EQ (xml->getStringAttribute ("a"), "1 & A");
    EXPECT_EQ (xml->getStringAttribute ("b"), "<");
    // The four are k, e, the CDATA text and the unknown entity's text. White space between
    // elements and the instruction leave no nodes.
    ASSERT_EQ (xml->getNumChildElements(), 4);
    // The comment vanishes and the text on either side joins up, while the carriage return and
    // line feed become a single line feed.
    EXPECT_EQ (xml->getChildElement (0)->getAllSubText(), juce::String::fromUTF8 ("x\xc3\xa9y\nz"));
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "e");
    EXPECT_EQ (xml->getChildElement (2)->getText(), " <raw> ");
    // An entity nobody declared is read as its bare name.
    EXPECT_EQ (xml->getChildElement (3)->getText(), "unknown");

    // Whatever the framework writes, we read back the same.
    juce::XmlElement written ("plist");
    // Covers the characters that need escaping, one outside the 16-bit range, and a tab.
    written.createNewChildElement ("dict")->createNewChildElement ("key")->addTextElement (juce::String::fromUTF8 ("<&>\"' \xf0\x9f\x98\x80\t"));
    for (const auto& text : { xmlFileText (written), xmlOneLineText (written) })
    {
        auto read = parseUntrustedXml (text);
        ASSERT_NE (read, nullptr);
        // With false, the order of attributes counts as well.
        EXPECT_TRUE (read->isEquivalentTo (&written, false)) << text;
    }
}

TEST (SafeXml, OneLineTextIsTheFrameworksEvenForTextBeforeNestedElements)
{
    // Trees the framework's single-line writer handles: the same text.
    for (const char* text : { "<a/>",
                              "<a x=\"1 &amp; &lt;&gt;&quot;\" y=\"&#10;&#233;\">t\r\nu<b/>v</a>",
                              "<plist><dict><key>k</key><string>v&#233;</string></dict></plist>" })
    {
        const auto xml = parseUntrustedXml (text);
        ASSERT_NE (xml, nullptr) << text;
        // The framework's output is the reference here, first with the XML header and then without
        // it.
        EXPECT_EQ (xmlOneLineText (*xml), xml->toString (juce::XmlElement::TextFormat().singleLine())) << text;
        EXPECT_EQ (xmlOneLineElementText (*xml), xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())) << text;
    }

    // An element after text with elements inside: the framework's writer reads a
    // null line break there and crashes.
    const auto mixed = parseUntrustedXml ("<p>text<b><c/></b></p>");
    ASSERT_NE (mixed, nullptr);
    // The expected text is written out by hand, as the framework's writer cannot supply it for
    // this tree.
    EXPECT_EQ (xmlOneLineElementText (*mixed), "<p>text<b><c/></b></p>");
    EXPECT_EQ (xmlOneLineText (*mixed), "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <p>text<b><c/></b></p>");
}

TEST (SafeXml, AnAmpersandBeforeWhiteSpaceIsPlainTextAndSurvivesWriting)
{
    // A line break inside a would-be reference was kept raw, so the text changed
    // once written out and read again.
    const auto xml = parseUntrustedXml ("<d><e>&\r];</e><f>a & b;</f></d>");
    ASSERT_NE (xml, nullptr);
    // The carriage return comes back as a line feed, and the ampersand stays because white space
    // cannot be part of a reference.
    EXPECT_EQ (xml->getChildElement (0)->getAllSubText(), "&\n];");
    EXPECT_EQ (xml->getChildElement (1)->getAllSubText(), "a & b;");

    // Writing must escape the bare ampersand, or this second reading would see something other
    // than plain text.
    const auto again = parseUntrustedXml (xmlFileText (*xml));
    ASSERT_NE (again, nullptr);
    EXPECT_TRUE (again->isEquivalentTo (xml.get(), false));
}

TEST (SafeXml, UnknownEntitiesReadNothingFromOutside)
{
    auto xml = parseUntrustedXmlAllowingPlainDoctype ("<!DOCTYPE a SYSTEM \"/etc/hostname\"><a>&x;</a>");
    ASSERT_NE (xml, nullptr);
    // The reference yields only its own name. Any content taken from the named file would show up
    // in this text.
    EXPECT_EQ (xml->getAllSubText(), "x");
}
