/*
 * Checks the two serial forms of a property set, a binary one and an XML one, along with its typed
 * accessors, nested sets and tagged files. Small helpers turn a set into bytes or text and back,
 * and pairsOf lists the result in table order, so the tests compare content and order together.
 * Writers are held to exact bytes, while readers are given short, odd or malformed input and must
 * return a defined result. The binary reader merges into the properties already present, whereas
 * the XML reader replaces them.
 */
#include "image/SafeXml.h"
#include "image/SxPropertySet.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
std::string bytesOf (const juce::MemoryBlock& block)
{
    // Passes the length explicitly, since the binary form is full of zero bytes and a plain C
    // string would end at the first one.
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

std::string binaryForm (const SxPropertySet& set)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (set.writeToStream (out));
    return bytesOf (out.getMemoryBlock());
}

// The set is taken by value, so the caller's stays as it was; passing a filled one shows how
// reading treats existing properties.
SxPropertySet readBinary (const std::string& bytes, SxPropertySet set = {})
{
    // False means the stream refers to the bytes without copying them, which works because they
    // outlive it.
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    set.readFromStream (in);
    return set;
}

std::string xmlFile (const SxPropertySet& set)
{
    return corvane::xmlFileText (*set.toXml()).toStdString();
}

SxPropertySet readXml (const juce::String& text, SxPropertySet set = {})
{
    auto xml = corvane::parseUntrustedXml (text);
    EXPECT_NE (xml, nullptr) << text;
    // If parsing failed, this passes null, which empties the set.
    set.fromXml (xml.get());
    return set;
}

// Keys and values in table order.
std::vector<std::pair<std::string, std::string>> pairsOf (SxPropertySet& set)
{
    std::vector<std::pair<std::string, std::string>> result;
    const auto& props = set.getAllProperties();
    for (int i = 0; i < props.size(); ++i)
        result.emplace_back (props.getAllKeys()[i].toStdString(), props.getAllValues()[i].toStdString());
    return result;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;
} // namespace

TEST (PropertySetBinaryForm, ExactBytes)
{
    SxPropertySet one;
    one.setString ("a", "1");
    // A four-byte count, lowest byte first, then key and value, each ended by a zero: 4 + 2 + 2 =
    // 8 bytes. The literal is split because an escape takes in the digits that follow it: "\x00a"
    // or "\01" in one piece would each be a single character.
    EXPECT_EQ (binaryForm (one), std::string ("\x01\x00\x00\x00"
                                              "a\0"
                                              "1\0",
                                              8));
    EXPECT_EQ (binaryForm (SxPropertySet()), std::string (4, '\0'));

    SxPropertySet empties;
    empties.setString ("k", "");
    // An empty value still writes its terminator, so the length is 4 + 2 + 1 = 7.
    EXPECT_EQ (binaryForm (empties), std::string ("\x01\x00\x00\x00k\0\0", 7));
    EXPECT_EQ (bytesOf (one.writeToMemory()), binaryForm (one));
}

TEST (PropertySetBinaryForm, ReaderRules)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        Pairs expected;
    };
    // The count is only an upper limit: reading also stops where the data ends, so the largest
    // count with one pair behind it gives one pair, and a zero or negative count gives none. A
    // text cut off by the end counts as complete, and a missing value is empty. An empty key loses
    // its value too, so the following pairs stay in step. Each invalid UTF-8 byte in the last case
    // becomes U+FFFD, the bytes ef bf bd.
    const Case cases[] = {
        { "ends after a key", std::string ("\x01\x00\x00\x00"
                                           "key\0",
                                           8),
          { { "key", "" } } },
        { "ends inside a key", std::string ("\x01\x00\x00\x00"
                                            "ke",
                                            6),
          { { "ke", "" } } },
        { "count larger than pairs", std::string ("\x05\x00\x00\x00"
                                                  "a\0"
                                                  "1\0",
                                                  8),
          { { "a", "1" } } },
        { "zero count", std::string ("\x00\x00\x00\x00"
                                     "a\0"
                                     "1\0",
                                     8),
          {} },
        { "negative count", std::string ("\xff\xff\xff\xff"
                                         "a\0"
                                         "1\0",
                                         8),
          {} },
        { "huge count", std::string ("\xff\xff\xff\x7f"
                                     "a\0"
                                     "1\0",
                                     8),
          { { "a", "1" } } },
        { "shorter than a count", std::string ("\x01\x00", 2), {} },
        { "empty key dropped with its value", std::string ("\x02\x00\x00\x00"
                                                           "\0"
                                                           "x\0"
                                                           "b\0"
                                                           "2\0",
                                                           10),
          { { "b", "2" } } },
        { "repeated key keeps place", std::string ("\x03\x00\x00\x00"
                                                   "a\0"
                                                   "1\0"
                                                   "b\0"
                                                   "2\0"
                                                   "a\0"
                                                   "3\0",
                                                   16),
          { { "a", "3" }, { "b", "2" } } },
        { "invalid UTF-8 repaired", std::string ("\x01\x00\x00\x00"
                                                 "k\xff\0"
                                                 "v\xc0\0",
                                                 9),
          { { "k\xef\xbf\xbd", "v\xef\xbf\xbd" } } },
    };

    for (const auto& c : cases)
    {
        auto set = readBinary (c.bytes);
        EXPECT_EQ (pairsOf (set), c.expected) << c.name;
    }
}

TEST (PropertySetBinaryForm, MergesIntoExistingProperties)
{
    SxPropertySet existing;
    existing.setString ("kept", "x");
    existing.setString ("a", "old");

    auto set = readBinary (std::string ("\x01\x00\x00\x00"
                                        "a\0"
                                        "new\0",
                                        10),
                           existing);
    // A key that exists already gets the new value in its old place, and properties the data does
    // not mention stay.
    EXPECT_EQ (pairsOf (set), (Pairs { { "kept", "x" }, { "a", "new" } }));
}

TEST (PropertySetBinaryForm, TextsLongerThanTheReadBuffer)
{
    SxPropertySet set;
    // Each of these characters takes two bytes, so the value is twice readBlockSize bytes long. It
    // starts at byte 17 of the binary form (4 + 6 + 2 + 5), so a block that ended at an even
    // offset would split a character in two.
    const juce::String longValue = juce::String::repeatedString ("\xc3\xa9", SxPropertySet::readBlockSize);
    set.setString ("first", "1");
    set.setString ("long", juce::String::fromUTF8 (longValue.toRawUTF8()));
    // A pair after the long one shows that the reader finds its place again.
    set.setString ("last", "2");

    auto read = readBinary (binaryForm (set));
    EXPECT_EQ (pairsOf (read), pairsOf (set));
}

TEST (PropertySetXmlForm, ExactFileLayout)
{
    SxPropertySet grain;
    grain.setFloat ("grainStrength", 0.1f);
    EXPECT_EQ (xmlFile (grain),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plist>\r\n  <dict>\r\n    <key>grainStrength</key>\r\n"
               "    <string>0.1</string>\r\n  </dict>\r\n</plist>\r\n");

    // A set without pairs still writes its dictionary element, self-closed, while an empty value
    // below is written as an open and a close tag.
    EXPECT_EQ (xmlFile (SxPropertySet()),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plist>\r\n  <dict/>\r\n</plist>\r\n");

    SxPropertySet empty;
    empty.setString ("e", "");
    EXPECT_EQ (corvane::xmlOneLineText (*empty.toXml()),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist><dict><key>e</key><string></string></dict></plist>");
}

TEST (PropertySetXmlForm, Escaping)
{
    SxPropertySet set;
    // Markup characters and the double quote become named entities; the tab and the non-ASCII
    // letter become numeric references. The apostrophe, the backslash and the CR LF pass through
    // as they are, so even the one-line form can hold a line break inside a value.
    set.setString ("k", juce::String::fromUTF8 ("a&b\"c>d<e\r\nf'g\\h\t\xc3\xa9"));
    EXPECT_EQ (corvane::xmlOneLineText (*set.toXml()),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist><dict><key>k</key>"
               "<string>a&amp;b&quot;c&gt;d&lt;e\r\nf'g\\h&#9;&#233;</string></dict></plist>");
}

TEST (PropertySetXmlForm, RoundTripsThroughBothForms)
{
    SxPropertySet set;
    set.setFloat ("f", 0.471924931f);
    set.setInt ("i", -12);
    set.setBool ("b", true);
    set.setString ("s", juce::String::fromUTF8 ("<&> gr\xc3\xbc\xc3\x9f \xf0\x9f\x98\x80"));
    set.setString ("empty", "");
    set.setValue ("d", 72.0);
    set.setColor ("c", SxRgbaPixel (0xff, 0x11, 0x22, 0x33));

    // Taken after the setters have turned numbers into text. 0.471924931 is already shortened to
    // 0.471925 here, so the round trips compare stored text and lose nothing more.
    const auto expected = pairsOf (set);
    EXPECT_EQ (set.getValue ("d"), "72");
    EXPECT_EQ (set.getValue ("f"), "0.471925");

    auto viaXml = readXml (xmlFile (set));
    EXPECT_EQ (pairsOf (viaXml), expected);
    auto viaOneLine = readXml (corvane::xmlOneLineText (*set.toXml()));
    EXPECT_EQ (pairsOf (viaOneLine), expected);
    auto viaBinary = readBinary (binaryForm (set));
    EXPECT_EQ (pairsOf (viaBinary), expected);

    EXPECT_EQ (viaXml.getColor ("c", {}), SxRgbaPixel (0xff, 0x11, 0x22, 0x33));
    // A colour is stored as separate decimal properties named after its key, such as "c.r"; 0x11
    // reads as 17.
    EXPECT_EQ (viaXml.getValue ("c.r"), "17");
    EXPECT_EQ (viaXml.getColor ("missing", SxRgbaPixel (1, 2, 3, 4)), SxRgbaPixel (1, 2, 3, 4));
    // A component outside the byte range keeps its low eight bits: 263 - 256 = 7.
    viaXml.setInt ("c.g", 256 + 7);
    EXPECT_EQ (viaXml.getColor ("c", {}).g, 7);
}

TEST (PropertySetXmlForm, ReaderRules)
{
    struct Case
    {
        const char* name;
        const char* xml;
        Pairs expected;
    };
    // Elements under the dictionary are paired by position, first key, then value, whatever their
    // tags. A last one without a partner gets an empty value. Unlike the binary reader, this one
    // keeps an empty key. A text of white space alone reads as empty, and text inside nested
    // elements is joined, so k, e and y make "key".
    const Case cases[] = {
        { "tags are ignored", "<plist><anything><a>k</a><b>v</b></anything></plist>", { { "k", "v" } } },
        { "odd last element", "<plist><dict><key>k</key><string>v</string><key>lone</key></dict></plist>", { { "k", "v" }, { "lone", "" } } },
        { "empty key kept", "<plist><dict><key></key><string>v</string></dict></plist>", { { "", "v" } } },
        { "repeated key keeps place", "<plist><dict><key>a</key><string>1</string><key>b</key><string>2</string><key>a</key><string>3</string></dict></plist>", { { "a", "3" }, { "b", "2" } } },
        { "white space only", "<plist><dict><key>w</key><string>   </string></dict></plist>", { { "w", "" } } },
        { "nested text concatenated", "<plist><dict><key>k<i>e</i>y</key><string>v</string></dict></plist>", { { "key", "v" } } },
        { "no dictionary", "<plist/>", {} },
    };

    for (const auto& c : cases)
    {
        auto set = readXml (c.xml);
        EXPECT_EQ (pairsOf (set), c.expected) << c.name;
    }

    SxPropertySet set;
    set.setString ("x", "1");
    // Null is accepted and clears the set, as a document without pairs would.
    set.fromXml (nullptr);
    EXPECT_EQ (set.getAllProperties().size(), 0);
}

TEST (PropertySetXmlForm, ReadingRemovesPropertiesButKeepsNestedSets)
{
    SxPropertySet child;
    child.setString ("inner", "1");

    SxPropertySet set;
    set.setString ("old", "x");
    set.addChildSet (child, "c");
    // The set is passed as a copy and assigned back, so this also relies on copies carrying the
    // nested sets along.
    set = readXml ("<plist><dict><key>new</key><string>y</string></dict></plist>", set);

    EXPECT_EQ (pairsOf (set), (Pairs { { "new", "y" } }));
    EXPECT_EQ (set.getChildSet ("c").getValue ("inner"), "1");
}

TEST (PropertySet, TypedAccessorsAndFrameworkReaders)
{
    SxPropertySet set;
    set.setString ("t", "true");
    set.setString ("two", "2");
    set.setString ("half", "1.5");
    set.setString ("nine", "0.123456789");
    set.setBool ("yes", true);
    set.setBool ("no", false);
    set.setValue ("", "ignored");

    // Booleans are read as integers: the word "true" has the value 0 and reads as false, although
    // the fallback is true, because the key exists. Any non-zero number, like 2, is true, which is
    // why setBool stores 1 and 0.
    EXPECT_FALSE (set.getBoolValue ("t", true));
    EXPECT_TRUE (set.getBoolValue ("two", false));
    EXPECT_EQ (set.getIntValue ("half", 0), 1);
    EXPECT_DOUBLE_EQ (set.getDoubleValue ("nine", 0), 0.123456789);
    EXPECT_EQ (set.getValue ("yes"), "1");
    EXPECT_EQ (set.getValue ("no"), "0");
    EXPECT_EQ (set.getIntValue ("missing", 7), 7);
    EXPECT_FALSE (set.containsKey (""));
}

TEST (PropertySet, NestedSetsCopiesAndXmlValues)
{
    SxPropertySet inner;
    inner.setString ("a", "1");

    SxPropertySet set;
    set.addChildSet (inner, "n");
    // The parent holds its own copy, so this later change does not reach the nested set.
    inner.setString ("a", "2");
    set.addChildSet (inner, "n"); // name taken: the first stays
    EXPECT_EQ (set.getNumChildSets(), 1);
    EXPECT_EQ (set.getChildSet ("n").getValue ("a"), "1");
    EXPECT_EQ (set.getChildSet ("none").getAllProperties().size(), 0);

    SxPropertySet copy (set);
    SxPropertySet assigned;
    assigned = set;
    EXPECT_EQ (copy.getChildSet ("n").getValue ("a"), "1");
    EXPECT_EQ (assigned.getChildSet ("n").getValue ("a"), "1");

    // Nested sets belong to neither serial form.
    EXPECT_EQ (readXml (xmlFile (set)).getNumChildSets(), 0);
    EXPECT_EQ (readBinary (binaryForm (set)).getNumChildSets(), 0);

    // Unlike addChildSet, this stores the set as one-line XML text in an ordinary property, so it
    // travels with both serial forms. Reading it back parses that text again, and a missing key
    // gives an empty set.
    set.setPropertySet ("stored", inner);
    EXPECT_TRUE (set.getValue ("stored").startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist>"));
    EXPECT_EQ (set.getPropertySet ("stored").getValue ("a"), "2");
    EXPECT_EQ (set.getPropertySet ("missing").getAllProperties().size(), 0);

    // A value that declares a document type is refused by the parser, so both readers give their
    // empty result, null or a set without pairs.
    set.setString ("hostile", "<!DOCTYPE a [<!ENTITY e \"x\">]><plist><dict><key>&e;</key></dict></plist>");
    EXPECT_EQ (set.getXmlValue ("hostile"), nullptr);
    EXPECT_EQ (set.getPropertySet ("hostile").getAllProperties().size(), 0);
}

TEST (PropertySetFile, TaggedFormsRoundTrip)
{
    corvane::test::TempFolder folder;
    SxPropertySet set;
    set.setString ("name", "value");
    set.setFloat ("f", 2.5f);

    // Only the writer is told which form to use; createFromFile gets just the file and has to tell
    // the forms apart by the four-letter tag.
    for (const bool compressed : { false, true })
    {
        const auto file = folder.file (compressed ? "c.prop" : "p.prop");
        ASSERT_TRUE (set.writeToFile (file, compressed));

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto data = bytesOf (bytes);
        if (compressed)
        {
            // Only the start of the compressed data is compared here; its content is proved by
            // reading the file back below.
            EXPECT_EQ (data.substr (0, 6), "CPRP\x78\xda");
        }
        else
        {
            EXPECT_EQ (data.substr (0, 4), "PROP");
            EXPECT_EQ (data.substr (4), binaryForm (set));
        }

        auto read = SxPropertySet::createFromFile (file);
        EXPECT_EQ (pairsOf (read), pairsOf (set)) << compressed;
    }

    EXPECT_EQ (SxPropertySet::createFromFile (folder.file ("missing")).getAllProperties().size(), 0);
    // Writing does not create missing folders; it reports failure.
    EXPECT_FALSE (set.writeToFile (folder.file ("no/such/folder/x.prop"), false));
}

TEST (PropertySet, ManyPairsReadInBoundedTime)
{
    // A table searched key by key would take many minutes here, past the test's
    // time-out; a wall-clock limit of our own would only fail on a busy machine.
    constexpr int numPairs = 200000;
    juce::MemoryOutputStream binary;
    // Builds the binary form by hand: writeInt puts the lowest byte first, and writeString ends
    // each text with a zero, just as the reader expects.
    binary.writeInt (numPairs);
    juce::MemoryOutputStream xml;
    xml << "<plist><dict>";

    for (int i = 0; i < numPairs; ++i)
    {
        binary.writeString (juce::String (i));
        binary.writeString ("v");
        xml << "<key>" << i << "</key><string>v</string>";
    }
    xml << "</dict></plist>";

    auto fromBinary = readBinary (bytesOf (binary.getMemoryBlock()));
    auto fromXml = readXml (xml.toString());

    EXPECT_EQ (fromBinary.getAllProperties().size(), numPairs);
    EXPECT_EQ (fromXml.getAllProperties().size(), numPairs);
    // The last key must be found with its own value, which the count alone would not show.
    EXPECT_EQ (fromXml.getValue (juce::String (numPairs - 1)), "v");
}
