#include "image/SafeXml.h"

#include <cstring>

namespace corvane
{
namespace
{
    bool startsWith (const char* p, const char* end, const char* literal)
    {
        const auto length = std::strlen (literal);
        return (size_t) (end - p) >= length && std::memcmp (p, literal, length) == 0;
    }

    const char* skipPast (const char* p, const char* end, const char* literal)
    {
        const auto length = std::strlen (literal);
        for (; p + length <= end; ++p)
            if (std::memcmp (p, literal, length) == 0)
                return p + length;
        return end;
    }

    // A conservative pass over the markup: start tags deepen, end tags and empty
    // tags do not; comments, CDATA, processing instructions and quoted attribute
    // values are stepped over, so no text in them is mistaken for a tag.
    bool nestingWithinLimit (const juce::String& text)
    {
        const char* p = text.toRawUTF8();
        const char* const end = p + std::strlen (p);
        int depth = 0;

        while (p < end)
        {
            p = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)));
            if (p == nullptr)
                return true;

            if (startsWith (p, end, "<!--"))
                p = skipPast (p + 4, end, "-->");
            else if (startsWith (p, end, "<![CDATA["))
                p = skipPast (p + 9, end, "]]>");
            else if (startsWith (p, end, "<?"))
                p = skipPast (p + 2, end, "?>");
            else if (startsWith (p, end, "</"))
            {
                --depth;
                p = skipPast (p + 2, end, ">");
            }
            else
            {
                char quote = 0;
                bool selfClosing = false;
                for (++p; p < end; ++p)
                {
                    if (quote != 0)
                    {
                        if (*p == quote)
                            quote = 0;
                    }
                    else if (*p == '"' || *p == '\'')
                        quote = *p;
                    else if (*p == '>')
                    {
                        selfClosing = p[-1] == '/';
                        ++p;
                        break;
                    }
                }

                if (! selfClosing && ++depth > maxXmlNesting)
                    return false;
            }
        }

        return true;
    }
    bool startsWithIgnoringCase (const char* p, const char* end, const char* literal)
    {
        const auto length = std::strlen (literal);
        if ((size_t) (end - p) < length)
            return false;
        for (size_t i = 0; i < length; ++i)
            if (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (uint8_t) p[i]) != (juce::juce_wchar) literal[i])
                return false;
        return true;
    }

    // True when a document type declaration carries an internal subset ("[").
    bool hasInternalSubset (const juce::String& text)
    {
        const char* p = text.toRawUTF8();
        const char* const end = p + std::strlen (p);

        for (; p < end; ++p)
        {
            if (*p != '<' || ! startsWithIgnoringCase (p, end, "<!DOCTYPE"))
                continue;

            for (p += 9; p < end && *p != '>'; ++p)
                if (*p == '[')
                    return true;
        }
        return false;
    }

    std::unique_ptr<juce::XmlElement> parseFromText (const juce::String& text)
    {
        if (! nestingWithinLimit (text))
            return nullptr;

        // Constructed from a string, the document has no input source, so nothing
        // outside the text can be read.
        juce::XmlDocument document (text);
        return document.getDocumentElement();
    }
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return nullptr;

    return parseFromText (text);
}

std::unique_ptr<juce::XmlElement> parseUntrustedXmlAllowingPlainDoctype (const juce::String& text)
{
    if (text.containsIgnoreCase ("<!ENTITY") || hasInternalSubset (text))
        return nullptr;

    return parseFromText (text);
}

juce::String xmlFileText (const juce::XmlElement& element)
{
    return element.toString (juce::XmlElement::TextFormat());
}

juce::String xmlOneLineText (const juce::XmlElement& element)
{
    return element.toString (juce::XmlElement::TextFormat().singleLine());
}

} // namespace corvane
