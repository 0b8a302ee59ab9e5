#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// Parses XML text that came from outside (presets, projects, settings, pack
// index) into the framework's element tree. Text with a document type or entity
// declaration, or nested deeper than maxXmlNesting, gives null, as does any
// malformed markup. Nothing outside the text is ever read.
//
// This is our own reader rather than the framework's XmlDocument, which expands
// entities without limit, recurses once per nesting level (a deep document
// overflows the stack) and never returns from a processing instruction that is
// followed by text inside an element.
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

// The property-list files carry a document type naming a public DTD. That DTD is
// never fetched; this variant skips such a declaration before the root and still
// refuses an internal subset (where entities are declared).
std::unique_ptr<juce::XmlElement> parseUntrustedXmlAllowingPlainDoctype (const juce::String& text);

// Deepest element nesting parseUntrustedXml accepts.
constexpr int maxXmlNesting = 256;

// The document text of an element as a file of its own: declaration, empty line,
// two-space indent, CR LF after every line.
juce::String xmlFileText (const juce::XmlElement& element);

// The element's document text in that format, every CR of a text written as a
// reference: the readers turn a CR as it stands into a line break, so a value would
// not read back as it was written.
juce::String xmlDocumentText (const juce::XmlElement& element, juce::XmlElement::TextFormat format);

// The same document on one line: the declaration, one space, then the elements.
juce::String xmlOneLineText (const juce::XmlElement& element);

// The element alone on one line, without the declaration.
juce::String xmlOneLineElementText (const juce::XmlElement& element);

// Writes text escaped as the framework's writer escapes it: in an attribute every line
// break too, in a text element's content the line breaks as they are.
void writeXmlEscaped (juce::MemoryOutputStream& out, const juce::String& text, bool inAttribute);

} // namespace corvane
