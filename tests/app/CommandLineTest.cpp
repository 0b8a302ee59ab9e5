#include "app/CommandLine.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST (CommandLine, BatchForms)
{
    struct Case
    {
        const char* line;
        bool isBatch;
        const char* input;
        const char* output;
    };

    const Case cases[] = {
        { "-r /tmp/my-run/in.jpg,/tmp/out-r.png", true, "/tmp/my-run/in.jpg", "/tmp/out-r.png" },
        { "-r/tmp/in.jpg,/tmp/out.png", true, "/tmp/in.jpg", "/tmp/out.png" },
        { "-r IN, OUT", true, "IN", "OUT" },
        { "-r IN,  OUT  ", true, "IN", "OUT" },
        { "-r \"IN, OUT\"", true, "IN", "OUT" }, // one quoted argument holding both
        { "-r \"\\\\server\\in.jpg,out.png\"", true, "server\\in.jpg", "out.png" },
        { "-r IN OUT", true, "IN OUT", "" }, // no comma: all of it is the input
        { "-r in.jpg,in.jpg.png", true, "in.jpg", "in.jpg.png" }, // output repeating the input's text
        { "-r a,b,c", true, "a", "b,c" },
        { "-R in,out", false, "", "" },
        { " -r in,out", false, "", "" },
        { "/tmp/picture.jpg", false, "", "" },
        { "", false, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        const auto batch = parseBatchCommandLine (c.line);
        EXPECT_EQ (batch.isBatch, c.isBatch);
        EXPECT_EQ (batch.inputPath, juce::String (c.input));
        EXPECT_EQ (batch.outputPath, juce::String (c.output));
    }
}

TEST (CommandLine, SinglePathKeepsSpacesAndDropsQuotes)
{
    const std::pair<const char*, const char*> cases[] = {
        { "\"/tmp/my photos/a.jpg\"", "/tmp/my photos/a.jpg" },
        { "/tmp/a.jpg  ", "/tmp/a.jpg  " },
        { "\"\"\\\\/tmp/a.jpg\"", "/tmp/a.jpg" },
        { "/tmp/a\"", "/tmp/a" },
        { "", "" },
    };

    for (const auto& [line, expected] : cases)
        EXPECT_EQ (cleanCommandLinePath (line), juce::String (expected)) << line;
}

// The running instance reads the line against its own current folder, so a second
// start makes a path absolute against its own; the receiver's cleaning gives it back.
TEST (CommandLine, ASecondStartHandsOverAnAbsolutePath)
{
    const juce::File folder ("/home/user/photos");
    const std::pair<const char*, const char*> cases[] = {
        { "logo.png", "/home/user/photos/logo.png" },
        { "\"my logo.png\"", "/home/user/photos/my logo.png" },
        { "../logo.png", "/home/user/logo.png" },
        { "sub/logo.png  ", "/home/user/photos/sub/logo.png  " },
        { "/tmp/a.jpg", "/tmp/a.jpg" },
        { "/tmp/a\"\"", "/tmp/a\"" }, // what the first start would open
        { "holiday.zhp", "/home/user/photos/holiday.zhp" },
    };

    for (const auto& [line, expected] : cases)
    {
        const auto handedOver = commandLineForHandOver (line, folder);
        EXPECT_EQ (cleanCommandLinePath (handedOver), juce::String (expected)) << line;
    }

    // Nothing to resolve: the receiver ignores an empty line, and treats a batch line
    // as one name that does not exist.
    for (const char* line : { "", "-r in.jpg,out.png", "-r \"in.jpg, out.png\"" })
        EXPECT_EQ (commandLineForHandOver (line, folder), juce::String (line)) << line;
}
