#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// "-r <input>,<output>": render <input> through the current effect into <output> and quit.
struct BatchCommand
{
    bool isBatch = false;
    juce::String inputPath;
    juce::String outputPath;
};

// Splits a first-start command line of the batch form. Only the leading switch is
// removed, so paths that contain "-r" or repeat the input's text come through intact.
BatchCommand parseBatchCommandLine (const juce::String& commandLine);

// A command line that names one path: leading double quotes (and then backslashes)
// and one closing quote are removed. White space is kept: it may belong to the name.
juce::String cleanCommandLinePath (const juce::String& commandLine);

// What a second start hands to the running instance, whose current folder is another:
// a path made absolute against this process's folder (as the first start reads it),
// enclosed in double quotes so that cleaning it gives it back exactly. An empty line
// and a batch line go as they are.
juce::String commandLineForHandOver (const juce::String& commandLine, const juce::File& currentFolder);

} // namespace corvane
