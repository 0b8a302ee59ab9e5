#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// Parses XML text that came from outside (presets, projects, settings, pack
// index). The framework's parser expands internal entities without a limit, may
// load external DTD files and recurses once per nesting level, so text with a
// document type or entity declaration, or nested deeper than any of our files,
// is refused (null). Parsing works on the string alone: no file is ever opened.
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

// The property-list files carry a document type naming a public DTD. Since the
// text is parsed on its own, that DTD is never fetched; only an internal subset
// (where entities are declared) is dangerous, so this variant refuses that and
// any entity declaration but lets a plain document type through.
std::unique_ptr<juce::XmlElement> parseUntrustedXmlAllowingPlainDoctype (const juce::String& text);

// Deepest element nesting parseUntrustedXml accepts.
constexpr int maxXmlNesting = 256;

// The document text of an element as a file of its own: declaration, empty line,
// two-space indent, CR LF after every line.
juce::String xmlFileText (const juce::XmlElement& element);

// The same document on one line: the declaration, one space, then the elements.
juce::String xmlOneLineText (const juce::XmlElement& element);

} // namespace corvane
