/*
 * Holds text pairs in the framework's property table, and beside them pictures with their paths
 * and named child sets. Values of other kinds, nested sets and XML included, become text on the
 * way in. Two forms carry the set outside: XML, where the pictures are flattened into numbered
 * pairs and rebuilt on reading, and a binary stream of the pairs alone, which files hold plain or
 * compressed behind a four-byte tag. Bulk loads fill the table through a temporary hash index.
 */
#include "image/SxPropertySet.h"

#include "image/BlockTextReader.h"
#include "image/ImageSerialisation.h"
#include "image/NumberText.h"
#include "image/SafeXml.h"
#include "image/ZlibStreams.h"
#include "platform/ReplacingFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

namespace
{
// Lists of characters and not string literals, so each array is exactly four bytes with no
// terminating zero; they are written and compared by length.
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

// Stores pairs read from a file into the table. The framework's own setter looks
// every key up by a linear search, so a file of many short pairs would take
// quadratic time; this keeps a hash index beside the table instead, with the same
// result: a new key is appended, a known one keeps its place and takes the value.
class PairTableFiller
{
public:
    // Indexes the pairs already present and keeps references to the table's own arrays. While the
    // filler lives the table must change through it alone, or the positions go stale.
    explicit PairTableFiller (juce::StringPairArray& table)
        // The table is ours and not const; only its accessors are.
        : keys (const_cast<juce::StringArray&> (table.getAllKeys())),
          values (const_cast<juce::StringArray&> (table.getAllValues()))
    {
        // The index tells keys apart by exact case, so a table that ignores case would disagree
        // with it about which keys are the same.
        jassert (! table.getIgnoresCase());
        for (int i = 0; i < keys.size(); ++i)
            index.emplace (keys[i], i);
    }

    void set (const juce::String& key, const juce::String& value)
    {
        // The size before the append is the place the new key is about to take: with 3 pairs
        // stored, a new key gets position 3.
        const auto [position, isNew] = index.try_emplace (key, keys.size());

        if (isNew)
        {
            keys.add (key);
            values.add (value);
        }
        else
        {
            values.set (position->second, value);
        }
    }

    // The value stored under a key, or null.
    const juce::String* find (const juce::String& key) const
    {
        const auto position = index.find (key);
        // The pointer refers into the values array, so it holds only until the table next changes.
        return position != index.end() ? &values.getReference (position->second) : nullptr;
    }

    // Removes every listed key in one pass, keeping the order of the rest.
    void remove (const juce::StringArray& unwanted)
    {
        std::unordered_map<juce::String, int, Hash> drop;
        for (const auto& key : unwanted)
            drop.emplace (key, 0);

        juce::StringArray keptKeys, keptValues;
        for (int i = 0; i < keys.size(); ++i)
        {
            if (drop.count (keys[i]) == 0)
            {
                keptKeys.add (keys[i]);
                keptValues.add (values[i]);
            }
        }

        // Swapping the contents leaves the references pointing at the table's own arrays. Keys
        // behind a removed one have moved down, so the index is rebuilt: with position 1 of 3
        // removed, the key at 2 is now at 1.
        keys.swapWith (keptKeys);
        values.swapWith (keptValues);
        index.clear();
        for (int i = 0; i < keys.size(); ++i)
            index.emplace (keys[i], i);
    }

private:
    struct Hash
    {
        size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hashCode64(); }
    };

    juce::StringArray& keys;
    juce::StringArray& values;
    std::unordered_map<juce::String, int, Hash> index;
};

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
    // Without this test a self-assignment would clear the very lists it is about to copy.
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

// Appends the pictures but assigns the path arrays, so the target's lists must be empty for a
// picture and its path to share an index. The copy constructor starts with empty lists, and the
// assignment clears them first.
void SxPropertySet::copyListsFrom (const SxPropertySet& other)
{
    for (auto& image : other.images)
        images.push_back (corvane::retainShared (image.get()));
    imagePaths = other.imagePaths;

    for (auto& image : other.alphaImages)
        alphaImages.push_back (corvane::retainShared (image.get()));
    alphaImagePaths = other.alphaImagePaths;

    childSets = other.childSets;
    childSetNames = other.childSetNames;
}

void SxPropertySet::clearLists()
{
    images.clear();
    imagePaths.clear();
    alphaImages.clear();
    alphaImagePaths.clear();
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
    // A null element stores an empty text, so the key is present all the same.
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

// Writes through one filler instead of calling setValue for each pair, so there is a single
// propertyChanged at the end and no linear search per key. Entries beyond the shorter array are
// ignored: 3 keys with 2 values store at most 2 pairs.
void SxPropertySet::setStrings (const juce::StringArray& keys, const juce::StringArray& values)
{
    const juce::ScopedLock guard (getLock());
    PairTableFiller filler (getAllProperties());
    bool changed = false;

    for (int i = 0; i < std::min (keys.size(), values.size()); ++i)
    {
        if (keys[i].isNotEmpty())
        {
            filler.set (keys[i], values[i]);
            changed = true;
        }
    }

    if (changed)
        propertyChanged();
}

void SxPropertySet::setBool (const juce::String& key, bool value)
{
    setValue (key, juce::var (value ? "1" : "0"));
}

void SxPropertySet::setColor (const juce::String& key, SxRgbaPixel colour)
{
    setInt (key + ".r", colour.r);
    setInt (key + ".g", colour.g);
    setInt (key + ".b", colour.b);
    setInt (key + ".a", colour.a);
}

SxRgbaPixel SxPropertySet::getColor (const juce::String& key, SxRgbaPixel defaultColour) const
{
    // Each channel keeps the low 8 bits of what is stored.
    const auto channel = [&] (const char* suffix, uint8_t fallback)
    { return (uint8_t) getIntValue (key + suffix, fallback); };

    // The initialiser takes alpha first. A channel without an entry falls back to its own default,
    // so a partly stored colour comes out mixed. A stored 300 is read as 44, and -1 as 255.
    return { channel (".a", defaultColour.a), channel (".r", defaultColour.r), channel (".g", defaultColour.g), channel (".b", defaultColour.b) };
}

void SxPropertySet::setPropertySet (const juce::String& key, const SxPropertySet& set)
{
    // The XML tree is a temporary that lives to the end of this statement, long enough for
    // setValue to turn it into text. Pictures of the nested set travel inside that text.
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
namespace
{
// The two lists run in parallel, index for index. A path already listed keeps its first picture,
// and a null picture is refused, so a null from findIn means an unknown path.
template <typename Picture>
void addTo (std::vector<corvane::Retained<Picture>>& list, juce::StringArray& paths, Picture* image, const juce::String& path)
{
    if (image == nullptr || paths.contains (path))
        return;

    list.push_back (corvane::retainShared (image));
    paths.add (path);
}

// Goes by pointer and drops the first match alone; a picture added under two paths stays listed
// under the second. Both lists lose the same index.
template <typename Picture>
void removeFrom (std::vector<corvane::Retained<Picture>>& list, juce::StringArray& paths, Picture* image)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].get() == image)
        {
            list.erase (list.begin() + (std::ptrdiff_t) i);
            paths.remove ((int) i);
            return;
        }
    }
}

template <typename Picture>
Picture* findIn (const std::vector<corvane::Retained<Picture>>& list, const juce::StringArray& paths, const juce::String& path)
{
    const auto index = paths.indexOf (path);
    return index >= 0 ? list[(size_t) index].get() : nullptr;
}
} // namespace

void SxPropertySet::addImage (SxImageRgbaBytes* image, const juce::String& path) { addTo (images, imagePaths, image, path); }
void SxPropertySet::removeImage (SxImageRgbaBytes* image) { removeFrom (images, imagePaths, image); }
SxImageRgbaBytes* SxPropertySet::findImagePath (const juce::String& path) const { return findIn (images, imagePaths, path); }

void SxPropertySet::addAlphaImage (SxImageAlphaByte* image, const juce::String& path) { addTo (alphaImages, alphaImagePaths, image, path); }
void SxPropertySet::removeAlphaImage (SxImageAlphaByte* image) { removeFrom (alphaImages, alphaImagePaths, image); }
SxImageAlphaByte* SxPropertySet::findAlphaImagePath (const juce::String& path) const { return findIn (alphaImages, alphaImagePaths, path); }

//==============================================================================
void SxPropertySet::addChildSet (const SxPropertySet& set, const juce::String& name)
{
    // The first set under a name stays. What is stored is a copy, so later changes to the caller's
    // set do not show here.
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
namespace
{
// Flattens one picture list into numbered entries of the copy.
template <typename Picture>
void writePictures (SxPropertySet& copy,
                    const std::vector<corvane::Retained<Picture>>& list,
                    const juce::StringArray& paths,
                    const juce::String& countKey,
                    const juce::String& imagePrefix,
                    const juce::String& pathPrefix)
{
    if (list.empty())
        return;

    copy.setInt (countKey, (int) list.size());

    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto index = juce::String ((int) i);
        const bool stored = list[i]->saveToPropertySet (copy, imagePrefix + index, false);
        jassert (stored); // a side above 65535 has no stored form
        juce::ignoreUnused (stored);
        copy.setString (pathPrefix + index, paths[(int) i]);
    }
}

// Reads numbered pictures back while their data entries exist, so a stored count
// cannot make us loop beyond what the document holds. Pictures that cannot be
// read are skipped; the path entries are collected for removal.
template <typename Picture>
void readPictures (SxPropertySet& set,
                   const PairTableFiller& table,
                   const juce::String& imagePrefix,
                   const juce::String& pathPrefix,
                   void (SxPropertySet::*add) (Picture*, const juce::String&),
                   juce::StringArray& pathKeys)
{
    for (int i = 0;; ++i)
    {
        const auto index = juce::String (i);
        // The numbers must run without a gap: with data for 0 and 2 only, reading stops at 1.
        const auto* data = table.find (imagePrefix + index + "_data");
        if (data == nullptr)
            return;

        const auto* path = table.find (pathPrefix + index);
        corvane::Retained<Picture> picture (corvane::pictureFromCompressedText<Picture> (*data));

        // A picture without a path entry goes in under an empty path. Adding touches the picture
        // lists and not the table, so data and path stay valid.
        if (picture != nullptr)
            (set.*add) (picture.get(), path != nullptr ? *path : juce::String());

        // Noted for a skipped picture too. Removal waits until reading is over, because it
        // rebuilds the arrays that data and path point into.
        pathKeys.add (pathPrefix + index);
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> SxPropertySet::toXml (const juce::String&) const
{
    // The flattened picture entries go into a copy, so writing XML leaves this set's own pairs
    // unchanged.
    SxPropertySet copy (*this);
    writePictures (copy, images, imagePaths, "propertyImageCount", "propertyImage", "propertyPath");
    writePictures (copy, alphaImages, alphaImagePaths, "propertyAlphaImageCount", "propertyAlphaImage", "propertyAlphaPath");

    auto plist = std::make_unique<juce::XmlElement> ("plist");
    auto* dict = plist->createNewChildElement ("dict");

    const juce::ScopedLock guard (getLock());
    const auto& pairs = copy.properties();

    // Built from the end with prepends: the framework appends a child by walking the
    // whole list, which would make a set of many pairs quadratic.
    for (int i = pairs.size(); --i >= 0;)
    {
        // Always a text child, so an empty value is written <string></string>.
        auto value = std::make_unique<juce::XmlElement> ("string");
        value->addTextElement (pairs.getAllValues()[i]);
        dict->prependChildElement (value.release());

        // Each prepend lands in front of the last one, so the value goes in first and its key then
        // ends up before it.
        auto name = std::make_unique<juce::XmlElement> ("key");
        name->addTextElement (pairs.getAllKeys()[i]);
        dict->prependChildElement (name.release());
    }

    return plist;
}

void SxPropertySet::fromXml (const juce::XmlElement* root)
{
    const juce::ScopedLock guard (getLock());
    auto& pairs = getAllProperties();
    // The table is emptied before the filler is built, because the filler indexes what it finds.
    pairs.clear();
    PairTableFiller filler (pairs);

    // toXml puts dict inside plist, so the pairs are read from the root's first child element,
    // whatever its tag. A null root leaves the table empty.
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

            filler.set (elementText (*key), elementText (*child));
            key = nullptr;
        }

        if (key != nullptr)
            filler.set (elementText (*key), {});
    }

    // Pictures wait until all pairs are in the table, since a data entry and its path may stand in
    // any order. The path entries are then dropped: the paths now live beside the pictures, and
    // toXml writes them anew.
    juce::StringArray pathKeys;
    readPictures<SxImageRgbaBytes> (*this, filler, "propertyImage", "propertyPath", &SxPropertySet::addImage, pathKeys);
    readPictures<SxImageAlphaByte> (*this, filler, "propertyAlphaImage", "propertyAlphaPath", &SxPropertySet::addAlphaImage, pathKeys);
    filler.remove (pathKeys);

    if (pairs.size() > 0)
        propertyChanged();
}

//==============================================================================
bool SxPropertySet::writeToStream (juce::OutputStream& out) const
{
    const juce::ScopedLock guard (getLock());
    const auto& pairs = properties();

    // The count comes first, then keys and values in turn, each text ending in a zero byte: a=1
    // and b=2 take 4 + 4 * 2 = 12 bytes. The first failed write ends the loop.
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

    // The table is not cleared: pairs from the stream join those present, and a known key takes
    // the new value.
    PairTableFiller pairs (getAllProperties());

    try
    {
        // The count comes from the stream, so the end of the data stops the loop as well; a
        // negative count reads nothing.
        for (int32_t i = 0; i < count && ! reader.isExhausted(); ++i)
        {
            // Both texts are read before the key is tested, so a pair with an empty key is
            // consumed whole and the next pair starts at its key.
            const auto key = reader.readStringInBlocks (readBlockSize);
            const auto value = reader.readStringInBlocks (readBlockSize);

            if (key.isNotEmpty())
                pairs.set (key, value);
        }
    }
    catch (const std::bad_alloc&)
    {
        // A text too large for memory ends the read; what came before stays.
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
    corvane::platform::ReplacingFile out (file);
    bool ok = true;

    if (compressed)
    {
        const auto binary = writeToMemory();
        corvane::ZlibCompressor compressor (9);
        // The tag stays outside the compressed data, so createFromFile can tell the two forms
        // apart before inflating. The chain also fixes the order: finish() runs before the result
        // is fetched, and a failure skips the rest.
        ok = out.write (compressedPropTag, 4)
             && compressor.write (binary.getData(), binary.getSize())
             && compressor.finish()
             && out.write (compressor.getResult().getData(), compressor.getResult().getSize());
    }
    else
    {
        ok = out.write (propTag, 4) && writeToStream (out);
    }

    return ok && out.commit();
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

    // The tag has been consumed, so both branches start at the data behind it. Anything but the
    // compressed tag is read as the plain form.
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
