#include "image/SafeXml.h"

#include "image/Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace corvane
{
namespace
{
    // Our own reader for the XML we accept. The framework's parser expands entity
    // declarations without limit, can fetch external DTDs, recurses once per
    // nesting level and loops for ever on a processing instruction followed by
    // text; this one keeps an explicit stack, knows no declarations and builds
    // the same element tree (text runs that are only white space are dropped,
    // CR LF becomes LF, end-tag names are not checked).
    class Parser
    {
    public:
        Parser (const juce::String& text, bool allowPlainDoctype)
            : p (text.toRawUTF8()),
              end (p + std::strlen (p)),
              plainDoctypeAllowed (allowPlainDoctype)
        {
        }

        std::unique_ptr<juce::XmlElement> parse()
        {
            if (! skipProlog() || ! at ('<') || ! isNameStart (peek (1)))
                return nullptr;

            ++p;
            std::unique_ptr<juce::XmlElement> root;
            bool selfClosing = false;
            if (! readStartTag (root, selfClosing))
                return nullptr;

            if (selfClosing)
                return root;

            stack.push_back ({ root.get(), {} });

            while (! stack.empty())
                if (! readContent())
                    return nullptr;

            return root;
        }

    private:
        struct Open
        {
            juce::XmlElement* element;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
        };

        const char* p;
        const char* const end;
        const bool plainDoctypeAllowed;
        std::vector<Open> stack;

        char peek (size_t offset = 0) const { return (size_t) (end - p) > offset ? p[offset] : 0; }
        bool at (char c) const { return p < end && *p == c; }

        bool startsWith (const char* literal) const
        {
            const auto length = std::strlen (literal);
            return (size_t) (end - p) >= length && std::memcmp (p, literal, length) == 0;
        }

        bool skipPast (const char* literal)
        {
            const auto length = std::strlen (literal);
            for (; p + length <= end; ++p)
            {
                if (std::memcmp (p, literal, length) == 0)
                {
                    p += length;
                    return true;
                }
            }
            p = end;
            return false;
        }

        static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

        static bool isNameStart (char c)
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (uint8_t) c >= 0x80;
        }

        static bool isNameChar (char c)
        {
            return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
        }

        void skipSpace()
        {
            while (p < end && isSpace (*p))
                ++p;
        }

        bool readName (juce::String& name)
        {
            const auto* start = p;
            if (! isNameStart (peek()))
                return false;
            while (p < end && isNameChar (*p))
                ++p;
            name = stringFromUntrustedUtf8 (start, (size_t) (p - start));
            return true;
        }

        bool skipProlog()
        {
            if (startsWith ("\xef\xbb\xbf"))
                p += 3;

            for (;;)
            {
                skipSpace();

                if (startsWith ("<?"))
                {
                    if (! skipPast ("?>"))
                        return false;
                }
                else if (startsWith ("<!--"))
                {
                    if (! skipPast ("-->"))
                        return false;
                }
                else if (startsWith ("<!DOCTYPE") && plainDoctypeAllowed)
                {
                    // Only an external identifier: an internal subset is refused.
                    while (p < end && *p != '>')
                        if (*p++ == '[')
                            return false;
                    if (p == end)
                        return false;
                    ++p;
                }
                else
                {
                    return true;
                }
            }
        }

        // Appends one character given by its code point, refusing what is not one.
        static bool appendCodePoint (std::string& out, uint32_t c)
        {
            if (c == 0 || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
                return false;

            char buffer[4];
            const auto length = juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) c);
            juce::CharPointer_UTF8 (buffer).write ((juce::juce_wchar) c);
            out.append (buffer, length);
            return true;
        }

        // At '&': appends what the reference stands for. Named references the
        // framework's writer never produces give their name, a lone '&' itself.
        bool readReference (std::string& out)
        {
            ++p;
            const auto* semicolon = p;
            // No reference name holds white space: an '&' before a line break is a
            // lone one, and the break is read (and normalised) as text.
            while (semicolon < end && semicolon - p <= 32 && *semicolon != ';' && *semicolon != '<' && *semicolon != '&'
                   && ! isSpace (*semicolon))
                ++semicolon;

            if (semicolon == end || *semicolon != ';')
            {
                out += '&';
                return true;
            }

            const std::string name (p, (size_t) (semicolon - p));
            p = semicolon + 1;

            if (name.size() > 1 && name[0] == '#')
            {
                const bool hex = name[1] == 'x' || name[1] == 'X';
                const auto digits = name.substr (hex ? 2 : 1);
                if (digits.empty() || digits.size() > 8)
                    return false;

                uint32_t value = 0;
                for (const auto c : digits)
                {
                    const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (uint8_t) c);
                    if (digit < 0 || (! hex && digit > 9))
                        return false;
                    value = value * (hex ? 16u : 10u) + (uint32_t) digit;
                }
                return appendCodePoint (out, value);
            }

            const juce::String entity (name.c_str());
            if (entity.equalsIgnoreCase ("amp"))
                out += '&';
            else if (entity.equalsIgnoreCase ("lt"))
                out += '<';
            else if (entity.equalsIgnoreCase ("gt"))
                out += '>';
            else if (entity.equalsIgnoreCase ("quot"))
                out += '"';
            else if (entity.equalsIgnoreCase ("apos"))
                out += '\'';
            else
                out += name;

            return true;
        }

        // After '<': the name, the attributes and the closing "/>" or ">".
        bool readStartTag (std::unique_ptr<juce::XmlElement>& element, bool& selfClosing)
        {
            juce::String name;
            if (! readName (name))
                return false;

            element = std::make_unique<juce::XmlElement> (name);

            for (;;)
            {
                skipSpace();

                if (startsWith ("/>"))
                {
                    p += 2;
                    selfClosing = true;
                    return true;
                }

                if (at ('>'))
                {
                    ++p;
                    selfClosing = false;
                    return true;
                }

                juce::String attribute;
                if (! readName (attribute))
                    return false;

                skipSpace();
                if (! at ('='))
                    return false;
                ++p;
                skipSpace();

                const auto quote = peek();
                if (quote != '"' && quote != '\'')
                    return false;
                ++p;

                std::string value;
                while (p < end && *p != quote)
                {
                    if (*p == '&')
                    {
                        if (! readReference (value))
                            return false;
                    }
                    else
                        value += *p++;
                }

                if (p == end)
                    return false;
                ++p;

                element->setAttribute (attribute, stringFromUntrustedUtf8 (value.data(), value.size()));
            }
        }

        void addText (const std::string& text, bool alwaysKeep)
        {
            bool keep = alwaysKeep;
            for (size_t i = 0; ! keep && i < text.size(); ++i)
                keep = ! isSpace (text[i]);

            if (keep)
                stack.back().children.emplace_back (juce::XmlElement::createTextElement (stringFromUntrustedUtf8 (text.data(), text.size())));
        }

        // A run of character data up to the next markup other than a comment.
        bool readText()
        {
            std::string text;
            bool referenced = false;

            while (p < end)
            {
                if (*p == '<')
                {
                    if (! startsWith ("<!--"))
                        break;
                    if (! skipPast ("-->"))
                        return false;
                }
                else if (*p == '&')
                {
                    if (! readReference (text))
                        return false;
                    referenced = true;
                }
                else if (*p == '\r')
                {
                    text += '\n';
                    p += peek (1) == '\n' ? 2 : 1;
                }
                else
                {
                    text += *p++;
                }
            }

            // White space written as references is content, not layout.
            addText (text, referenced);
            return true;
        }

        void close()
        {
            auto open = std::move (stack.back());
            stack.pop_back();

            // Prepending in reverse keeps each append O(1).
            for (auto i = open.children.rbegin(); i != open.children.rend(); ++i)
                open.element->prependChildElement (i->release());
        }

        bool readContent()
        {
            if (p >= end)
                return false; // an element is still open

            if (! at ('<'))
                return readText();

            if (startsWith ("</"))
            {
                if (! skipPast (">"))
                    return false;
                close();
                return true;
            }

            if (startsWith ("<!--"))
                return skipPast ("-->");

            if (startsWith ("<![CDATA["))
            {
                p += 9;
                const auto* start = p;
                if (! skipPast ("]]>"))
                    return false;
                addText (std::string (start, (size_t) (p - 3 - start)), true);
                return true;
            }

            if (startsWith ("<?"))
                return skipPast ("?>");

            if (startsWith ("<!"))
                return false; // declarations have no place inside elements

            ++p;
            std::unique_ptr<juce::XmlElement> child;
            bool selfClosing = false;
            if (! readStartTag (child, selfClosing))
                return false;

            auto* element = child.get();
            stack.back().children.push_back (std::move (child));

            if (! selfClosing)
            {
                if ((int) stack.size() >= maxXmlNesting)
                    return false;
                stack.push_back ({ element, {} });
            }

            return true;
        }
    };

} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return nullptr;

    try
    {
        return Parser (text, false).parse();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

std::unique_ptr<juce::XmlElement> parseUntrustedXmlAllowingPlainDoctype (const juce::String& text)
{
    if (text.containsIgnoreCase ("<!ENTITY"))
        return nullptr;

    try
    {
        return Parser (text, true).parse();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

juce::String xmlFileText (const juce::XmlElement& element)
{
    return xmlDocumentText (element, juce::XmlElement::TextFormat());
}

juce::String xmlDocumentText (const juce::XmlElement& element, juce::XmlElement::TextFormat format)
{
    // The framework writes a text's CR and a text of white space alone as they are; the
    // readers turn a CR into a line break and take such a text for layout. The line
    // breaks go in as a control character no written text holds (the writer escapes
    // those), so white space between tags that does not follow one is a text's own.
    const juce::String lineBreak (format.newLineChars != nullptr ? format.newLineChars : "");
    if (format.newLineChars != nullptr)
        format.newLineChars = "\x01";
    const auto written = element.toString (format).toStdString();

    // On the UTF-8 bytes: what is looked for is ASCII, which no longer sequence holds.
    std::string text;
    text.reserve (written.size() + 64);
    for (size_t i = 0; i < written.size();)
    {
        text += written[i];
        if (written[i++] != '>')
            continue;

        const auto end = std::min (written.find ('<', i), written.size());
        const auto run = std::string_view (written).substr (i, end - i);
        const bool layout = run.empty() || run[0] == '\x01';
        const bool whiteSpaceOnly = run.find_first_not_of (" \t\r\n") == std::string_view::npos;
        for (const char c : run)
        {
            if (c == '\r' || (whiteSpaceOnly && ! layout))
                text += "&#" + std::to_string ((int) c) + ';';
            else
                text += c;
        }
        i = end;
    }

    const auto result = juce::String::fromUTF8 (text.data(), (int) text.size());
    return format.newLineChars != nullptr ? result.replace ("\x01", lineBreak) : result;
}

namespace
{
    // The characters the framework's writer leaves as they are.
    bool isPlainXmlCharacter (juce::juce_wchar c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || (c < 128 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int) c) != nullptr);
    }

    // The framework's single-line writer, less its fault: an element that follows
    // text inside its parent is written as if indented, with a null line break.
    void writeOneLine (juce::MemoryOutputStream& out, const juce::XmlElement& element)
    {
        if (element.isTextElement())
        {
            writeXmlEscaped (out, element.getText(), false);
            return;
        }

        out << '<' << element.getTagName();

        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            out << ' ' << element.getAttributeName (i) << "=\"";
            writeXmlEscaped (out, element.getAttributeValue (i), true);
            out << '"';
        }

        if (element.getFirstChildElement() == nullptr)
        {
            out << "/>";
            return;
        }

        out << '>';
        for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
            writeOneLine (out, *child);
        out << "</" << element.getTagName() << '>';
    }
} // namespace

void writeXmlEscaped (juce::MemoryOutputStream& out, const juce::String& text, bool inAttribute)
{
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();

        if (isPlainXmlCharacter (c))
            out << (char) c;
        else if (c == '&')
            out << "&amp;";
        else if (c == '"')
            out << "&quot;";
        else if (c == '>')
            out << "&gt;";
        else if (c == '<')
            out << "&lt;";
        else if ((c == '\n' || c == '\r') && ! inAttribute)
            out << (char) c;
        else
            out << "&#" << (int) c << ';';
    }
}

juce::String xmlOneLineText (const juce::XmlElement& element)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + xmlOneLineElementText (element);
}

juce::String xmlOneLineElementText (const juce::XmlElement& element)
{
    juce::MemoryOutputStream out;
    writeOneLine (out, element);
    return out.toUTF8();
}

} // namespace corvane
