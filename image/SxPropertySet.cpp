#include "image/SxPropertySet.h"

#include "image/BlockTextReader.h"
#include "image/NumberText.h"
#include "image/SafeXml.h"
#include "image/ZlibStreams.h"

#include <cstring>

namespace
{
const char propTag[] = { 'P', 'R', 'O', 'P' };
const char compressedPropTag[] = { 'C', 'P', 'R', 'P' };

juce::String valueText (const juce::var& value)
{
    if (value.isDouble())
        return corvane::numberText ((double) value);
    if (value.isBool())
        return (bool) value ? "1" : "0";
    return value.toString();
}

// The text content of an element and all its descendants.
juce::String elementText (const juce::XmlElement& element)
{
    return element.getAllSubText();
}

const juce::XmlElement* firstChildElement (const juce::XmlElement& parent)
{
    for (auto* child : parent.getChildIterator())
        if (! child->isTextElement())
            return child;
    return nullptr;
}
} // namespace

//==============================================================================
SxPropertySet::SxPropertySet()
    : juce::PropertySet (false)
{
}

SxPropertySet::SxPropertySet (const SxPropertySet& other)
    : juce::PropertySet (other)
{
    copyListsFrom (other);
}

SxPropertySet& SxPropertySet::operator= (const SxPropertySet& other)
{
    if (this != &other)
    {
        clearLists();
        copyListsFrom (other);
        juce::PropertySet::operator= (other);
    }
    return *this;
}

SxPropertySet::~SxPropertySet()
{
    clearLists();
}

void SxPropertySet::copyListsFrom (const SxPropertySet& other)
{
    childSets = other.childSets;
    childSetNames = other.childSetNames;
}

void SxPropertySet::clearLists()
{
    childSets.clear();
    childSetNames.clear();
}

//==============================================================================
void SxPropertySet::setValue (juce::StringRef key, const juce::var& value)
{
    if (key.isNotEmpty())
        juce::PropertySet::setValue (key, juce::var (valueText (value)));
}

void SxPropertySet::setValue (juce::StringRef key, const juce::XmlElement* xml)
{
    setValue (key, xml == nullptr ? juce::var() : juce::var (corvane::xmlOneLineText (*xml)));
}

std::unique_ptr<juce::XmlElement> SxPropertySet::getXmlValue (juce::StringRef key) const
{
    if (! containsKey (key))
        return nullptr;
    return corvane::parseUntrustedXml (getValue (key));
}

void SxPropertySet::setString (const juce::String& key, const juce::String& value)
{
    setValue (key, juce::var (value));
}

void SxPropertySet::setInt (const juce::String& key, int value)
{
    setValue (key, juce::var (juce::String (value)));
}

void SxPropertySet::setFloat (const juce::String& key, float value)
{
    setValue (key, juce::var (corvane::numberText (value)));
}

void SxPropertySet::setBool (const juce::String& key, bool value)
{
    setValue (key, juce::var (value ? "1" : "0"));
}

void SxPropertySet::setColor (const juce::String& key, uint32_t pixel)
{
    // Memory order A, R, G, B: A is the lowest byte of the word.
    setInt (key + ".r", (int) ((pixel >> 8) & 0xff));
    setInt (key + ".g", (int) ((pixel >> 16) & 0xff));
    setInt (key + ".b", (int) ((pixel >> 24) & 0xff));
    setInt (key + ".a", (int) (pixel & 0xff));
}

uint32_t SxPropertySet::getColor (const juce::String& key, uint32_t defaultPixel) const
{
    const auto channel = [&] (const char* suffix, int shift)
    {
        const auto fallback = (int) ((defaultPixel >> shift) & 0xff);
        return ((uint32_t) getIntValue (key + suffix, fallback) & 0xffu) << shift;
    };

    return channel (".a", 0) | channel (".r", 8) | channel (".g", 16) | channel (".b", 24);
}

void SxPropertySet::setPropertySet (const juce::String& key, const SxPropertySet& set)
{
    setValue (key, set.toXml().get());
}

SxPropertySet SxPropertySet::getPropertySet (const juce::String& key) const
{
    SxPropertySet result;
    if (auto xml = getXmlValue (key))
        result.fromXml (xml.get());
    return result;
}

//==============================================================================
void SxPropertySet::addChildSet (const SxPropertySet& set, const juce::String& name)
{
    if (childSetNames.contains (name))
        return;

    childSets.push_back (set);
    childSetNames.add (name);
}

SxPropertySet SxPropertySet::getChildSet (const juce::String& name) const
{
    const auto index = childSetNames.indexOf (name);
    return index >= 0 ? childSets[(size_t) index] : SxPropertySet();
}

//==============================================================================
std::unique_ptr<juce::XmlElement> SxPropertySet::toXml (const juce::String&) const
{
    const SxPropertySet copy (*this);

    auto plist = std::make_unique<juce::XmlElement> ("plist");
    auto* dict = plist->createNewChildElement ("dict");

    const juce::ScopedLock lock (getLock());
    const auto& pairs = copy.properties();

    for (int i = 0; i < pairs.size(); ++i)
    {
        // Always a text child, so an empty value is written <string></string>.
        dict->createNewChildElement ("key")->addTextElement (pairs.getAllKeys()[i]);
        dict->createNewChildElement ("string")->addTextElement (pairs.getAllValues()[i]);
    }

    return plist;
}

void SxPropertySet::fromXml (const juce::XmlElement* root)
{
    const juce::ScopedLock lock (getLock());
    auto& pairs = getAllProperties();
    pairs.clear();

    const auto* dict = root != nullptr ? firstChildElement (*root) : nullptr;

    if (dict != nullptr)
    {
        // Children pair up by position whatever their tags; an odd last one is a
        // key with an empty value. Written straight into the table, so an empty
        // key is kept and a repeated key keeps its first place.
        const juce::XmlElement* key = nullptr;

        for (auto* child : dict->getChildIterator())
        {
            if (child->isTextElement())
                continue;

            if (key == nullptr)
            {
                key = child;
                continue;
            }

            pairs.set (elementText (*key), elementText (*child));
            key = nullptr;
        }

        if (key != nullptr)
            pairs.set (elementText (*key), {});
    }

    if (pairs.size() > 0)
        propertyChanged();
}

//==============================================================================
bool SxPropertySet::writeToStream (juce::OutputStream& out) const
{
    const juce::ScopedLock lock (getLock());
    const auto& pairs = properties();

    bool ok = out.writeInt (pairs.size());

    for (int i = 0; ok && i < pairs.size(); ++i)
        ok = out.writeString (pairs.getAllKeys()[i]) && out.writeString (pairs.getAllValues()[i]);

    return ok;
}

void SxPropertySet::readFromStream (juce::InputStream& in)
{
    corvane::BlockTextReader reader (in, readBlockSize);

    int32_t count = 0;
    if (! reader.readInt32 (count))
        return;

    auto& pairs = getAllProperties();

    for (int32_t i = 0; i < count && ! reader.isExhausted(); ++i)
    {
        const auto key = reader.readStringInBlocks (readBlockSize);
        const auto value = reader.readStringInBlocks (readBlockSize);

        if (key.isNotEmpty())
            pairs.set (key, value);
    }
}

juce::MemoryBlock SxPropertySet::writeToMemory() const
{
    juce::MemoryOutputStream out;
    writeToStream (out);
    return out.getMemoryBlock();
}

bool SxPropertySet::writeToFile (const juce::File& file, bool compressed) const
{
    juce::TemporaryFile temp (file);

    {
        juce::FileOutputStream out (temp.getFile(), 32768);
        if (! out.openedOk())
            return false;

        bool ok = true;

        if (compressed)
        {
            const auto binary = writeToMemory();
            corvane::ZlibCompressor compressor (9);
            ok = out.write (compressedPropTag, 4)
                 && compressor.write (binary.getData(), binary.getSize())
                 && compressor.finish()
                 && out.write (compressor.getResult().getData(), compressor.getResult().getSize());
        }
        else
        {
            ok = out.write (propTag, 4) && writeToStream (out);
        }

        out.flush();
        if (! ok || out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

SxPropertySet SxPropertySet::createFromFile (const juce::File& file)
{
    SxPropertySet set;
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return set;

    char tag[4] {};
    if (in.read (tag, 4) != 4)
        return set;

    if (std::memcmp (tag, compressedPropTag, 4) == 0)
    {
        corvane::ZlibInputStream inflated (in);
        set.readFromStream (inflated);
    }
    else
    {
        set.readFromStream (in);
    }

    return set;
}
