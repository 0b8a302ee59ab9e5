/*
 * Turns the raw command line into either a batch request or a single path, and rewrites a path so
 * that a process with another current folder can open it.
 */
#include "CommandLine.h"

namespace corvane
{
namespace
{
    juce::String stripQuotes (juce::String text)
    {
        // Trims the whole run of leading quotes, then the backslashes behind it; a text without a
        // leading quote keeps its backslashes.
        if (text.startsWithChar ('"'))
            text = text.trimCharactersAtStart ("\"").trimCharactersAtStart ("\\");

        if (text.endsWithChar ('"'))
            text = text.dropLastCharacters (1);

        return text;
    }
} // namespace

BatchCommand parseBatchCommandLine (const juce::String& commandLine)
{
    BatchCommand result;

    if (! commandLine.startsWith ("-r"))
        return result;

    result.isBatch = true;
    // The quotes go before the comma is looked for, so one pair may enclose both paths: -r
    // "in.png, out.png" gives in.png and out.png.
    auto rest = stripQuotes (commandLine.substring (2).trim());
    const int comma = rest.indexOfChar (',');

    if (comma < 0)
    {
        result.inputPath = rest;
        return result;
    }

    result.inputPath = rest.substring (0, comma);
    result.outputPath = rest.substring (comma + 1).trim();
    return result;
}

juce::String cleanCommandLinePath (const juce::String& commandLine)
{
    return stripQuotes (commandLine);
}

juce::String commandLineForHandOver (const juce::String& commandLine, const juce::File& currentFolder)
{
    if (commandLine.isEmpty() || parseBatchCommandLine (commandLine).isBatch)
        return commandLine;

    return "\"" + currentFolder.getChildFile (cleanCommandLinePath (commandLine)).getFullPathName() + "\"";
}

} // namespace corvane
