/*
 * Keeps a parsed XML tree with a pointer to the dict element inside it, and answers typed reads by
 * converting the text of value elements. Loading replaces the tree, the setters append to it, and
 * saving writes the dict element out. Lookup goes by key text or by pair position, and both routes
 * end in the same conversions. A document without a dict reads as empty until the first setter
 * creates one.
 */
#include "image/SxPlistDocument.h"

#include "image/NumberText.h"
#include "image/SafeXml.h"
#include "platform/ReplacingFile.h"

SxPlistDocument::SxPlistDocument() = default;

bool SxPlistDocument::loadFromFile (const juce::File& source)
{
    if (! source.existsAsFile())
        return false;

    file = source;
    return loadFromText (source.loadFileAsString());
}

bool SxPlistDocument::loadFromText (const juce::String& xmlText)
{
    root = corvane::parseUntrustedXmlAllowingPlainDoctype (xmlText);
    // dict points into the tree that root owns, and the assignment above has just freed the old
    // tree. Clearing it before the early return keeps isValid() false after a failed parse.
    dict = nullptr;

    if (root == nullptr)
        return false;

    dict = root->getTagName().equalsIgnoreCase ("dict") ? root.get() : root->getChildByName ("dict");
    return dict != nullptr;
}

bool SxPlistDocument::save() const
{
    return saveToFile (file);
}

bool SxPlistDocument::saveToFile (const juce::File& target) const
{
    // A document filled by loadFromText alone has no remembered file, so save() ends here with
    // false.
    if (dict == nullptr || target == juce::File())
        return false;

    juce::XmlElement::TextFormat format;
    format.dtd = "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";
    format.customEncoding = "UTF-8";
    const auto text = corvane::xmlDocumentText (*dict, format);
    return corvane::platform::replaceFileContent (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void SxPlistDocument::add (const juce::String& key, const char* type, const juce::String& value)
{
    if (dict == nullptr)
    {
        root = std::make_unique<juce::XmlElement> ("dict");
        dict = root.get();
    }

    // The pair goes in as two neighbouring elements, which valueFor and valueAt both rely on.
    dict->createNewChildElement ("key")->addTextElement (key);
    dict->createNewChildElement (type)->addTextElement (value);
}

void SxPlistDocument::setString (const juce::String& key, const juce::String& value) { add (key, "string", value); }
void SxPlistDocument::setInt (const juce::String& key, int value) { add (key, "integer", juce::String (value)); }
void SxPlistDocument::setFloat (const juce::String& key, float value) { add (key, "float", corvane::numberText (value)); }
void SxPlistDocument::setBool (const juce::String& key, bool value) { add (key, "bool", value ? "1" : "0"); }

const juce::XmlElement* SxPlistDocument::valueFor (const juce::String& key) const
{
    if (dict == nullptr)
        return nullptr;

    // A key that is the last element has no neighbour and gives null, as an unknown key does; the
    // getters then answer an empty string, 0 or false.
    for (auto* child = dict->getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (child->getAllSubText() == key)
            return child->getNextElement();

    return nullptr;
}

int SxPlistDocument::getNumPairs() const
{
    return dict != nullptr ? dict->getNumChildElements() / 2 : 0;
}

const juce::XmlElement* SxPlistDocument::valueAt (int pairIndex) const
{
    if (pairIndex < 0 || pairIndex >= getNumPairs())
        return nullptr;
    // Keys sit at even child positions and values at odd ones, so pair 2 has its value at child 5.
    // The halving in getNumPairs() leaves out an unpaired last element.
    return dict->getChildElement (pairIndex * 2 + 1);
}

bool SxPlistDocument::isTrueText (const juce::String& text)
{
    return text == "1" || text.equalsIgnoreCase ("true");
}

juce::String SxPlistDocument::getString (const juce::String& key) const
{
    auto* value = valueFor (key);
    return value != nullptr ? value->getAllSubText() : juce::String();
}

int SxPlistDocument::getInt (const juce::String& key) const { return getString (key).getIntValue(); }
float SxPlistDocument::getFloat (const juce::String& key) const { return getString (key).getFloatValue(); }
bool SxPlistDocument::getBool (const juce::String& key) const { return isTrueText (getString (key)); }

juce::String SxPlistDocument::getStringAt (int pairIndex) const
{
    auto* value = valueAt (pairIndex);
    return value != nullptr ? value->getAllSubText() : juce::String();
}

int SxPlistDocument::getIntAt (int pairIndex) const { return getStringAt (pairIndex).getIntValue(); }
float SxPlistDocument::getFloatAt (int pairIndex) const { return getStringAt (pairIndex).getFloatValue(); }
bool SxPlistDocument::getBoolAt (int pairIndex) const { return isTrueText (getStringAt (pairIndex)); }
