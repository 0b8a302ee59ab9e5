#include "image/SxPlistDocument.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

TEST (PlistDocument, WritesAndReadsTypedPairs)
{
    corvane::test::TempFolder folder;
    const auto path = folder.file ("doc.plist");

    SxPlistDocument written;
    EXPECT_FALSE (written.isValid());
    written.setString ("name", "a<b");
    written.setInt ("count", -3);
    written.setFloat ("scale", 0.471924931f);
    written.setBool ("on", true);
    ASSERT_TRUE (written.saveToFile (path));

    const auto text = path.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\""));
    EXPECT_TRUE (text.contains ("<float>0.471925</float>"));

    SxPlistDocument read;
    ASSERT_TRUE (read.loadFromFile (path));
    EXPECT_EQ (read.getFile(), path);
    EXPECT_EQ (read.getString ("name"), "a<b");
    EXPECT_EQ (read.getInt ("count"), -3);
    EXPECT_FLOAT_EQ (read.getFloat ("scale"), 0.471925f);
    EXPECT_TRUE (read.getBool ("on"));
    EXPECT_EQ (read.getString ("missing"), "");

    // Every pair answers by index, the last ones included.
    ASSERT_EQ (read.getNumPairs(), 4);
    EXPECT_EQ (read.getStringAt (0), "a<b");
    EXPECT_TRUE (read.getBoolAt (3));
    EXPECT_EQ (read.getStringAt (4), "");
    EXPECT_EQ (read.getIntAt (-1), 0);

    EXPECT_TRUE (read.save());
    EXPECT_FALSE (read.loadFromFile (folder.file ("none.plist")));
}

TEST (PlistDocument, FindsTheDictionaryAndReadsBools)
{
    struct Case
    {
        const char* xml;
        bool valid;
        bool flag;
    };
    const Case cases[] = {
        { "<DICT><key>f</key><bool>TRUE</bool></DICT>", true, true },
        { "<plist version=\"1.0\"><dict><key>f</key><bool>1</bool></dict></plist>", true, true },
        { "<plist><dict><key>f</key><bool>yes</bool></dict></plist>", true, false },
        { "<plist><other/></plist>", false, false },
        { "<!DOCTYPE d [<!ENTITY e \"1\">]><dict><key>f</key><bool>&e;</bool></dict>", false, false },
    };

    for (const auto& c : cases)
    {
        SxPlistDocument doc;
        EXPECT_EQ (doc.loadFromText (c.xml), c.valid) << c.xml;
        EXPECT_EQ (doc.isValid(), c.valid) << c.xml;
        EXPECT_EQ (doc.getBool ("f"), c.flag) << c.xml;
    }
}

// Values come back byte for byte after a save, whatever line breaks they hold: a CR
// the reader keeps from CDATA must not turn into a line break on the way (found by
// the fuzzer with the document below).
TEST (PlistDocument, ValuesSurviveASaveAndReloadByteForByte)
{
    corvane::test::TempFolder folder;
    const auto path = folder.file ("doc.plist");

    SxPlistDocument cdata;
    ASSERT_TRUE (cdata.loadFromText ("<dict><e/><t><![CDATA[\r]]></></>"));
    ASSERT_EQ (cdata.getStringAt (0), "\r");

    SxPlistDocument written;
    for (const auto* value : { "\r", "a\r\nb", "\n\r\r\n", " ", "tab\tend", "x\r" })
        written.setString (value, value);

    for (auto* document : { &cdata, &written })
    {
        ASSERT_TRUE (document->saveToFile (path));
        SxPlistDocument read;
        ASSERT_TRUE (read.loadFromFile (path));
        ASSERT_EQ (read.getNumPairs(), document->getNumPairs());
        for (int i = 0; i < read.getNumPairs(); ++i)
            EXPECT_EQ (read.getStringAt (i), document->getStringAt (i)) << i;
    }

    // Lines still end in CR LF; the texts' own CRs, and texts of white space alone, are
    // written as references.
    const auto text = path.loadFileAsString();
    EXPECT_TRUE (text.contains ("<string>a&#13;\nb</string>\r\n"));
    EXPECT_TRUE (text.contains ("<string>&#32;</string>\r\n"));
}
