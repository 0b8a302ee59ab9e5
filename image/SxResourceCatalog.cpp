/*
 * Looks up embedded pictures by name and decodes their bytes into colour pictures or grey masks.
 * One static map links file names without extension to the bytes. The singleton's constructor
 * copies pointers and sizes from it into parallel lists, while the per-module lookups walk a name
 * table and ask the map directly. A failed lookup gives null and 0, which the decoders accept, so
 * the loaders pass results on unchecked. The by-name resource loaders try the catalogue first and
 * then fall back to other sources.
 */
#include "image/SxResourceCatalog.h"

#include "framework_changes/ImageFormats.h"
#include "framework_changes/NamedImageCache.h"
#include "image/PictureFromImage.h"
#include "image/PictureLoading.h"
#include "image/ResourceCatalogNames.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <BinaryData.h>

#include <CorvaneArtwork.h>

#include <iterator>
#include <map>

namespace
{
// A view of embedded bytes, which belong to the program image and are not freed here. The null and
// 0 defaults double as the not-found answer.
struct Blob
{
    const char* data = nullptr;
    int size = 0;
};

// The embedded files by name without extension. The generated module names its files
// after the pictures, so this is the only place that knows about extensions.
const std::map<juce::String, Blob>& artworkFiles()
{
    // Built on the first call under the language's thread-safe static initialisation and not
    // changed afterwards, so references to it stay valid.
    static const std::map<juce::String, Blob> files = []
    {
        std::map<juce::String, Blob> result;
        for (int i = 0; i < CorvaneArtwork::namedResourceListSize; ++i)
        {
            const char* id = CorvaneArtwork::namedResourceList[i];
            const juce::String file (juce::CharPointer_UTF8 (CorvaneArtwork::getNamedResourceOriginalFilename (id)));
            Blob blob;
            blob.data = CorvaneArtwork::getNamedResource (id, blob.size);
            // Cuts at the last dot only, so "a.b.png" is filed under "a.b". Files differing only
            // in extension share a key, and the later one in the list wins.
            result[file.upToLastOccurrenceOf (".", false, false)] = blob;
        }
        return result;
    }();
    return files;
}

Blob artworkFor (const char* name)
{
    const auto& files = artworkFiles();
    const auto it = files.find (juce::String (juce::CharPointer_UTF8 (name)));
    return it != files.end() ? it->second : Blob {};
}

// The table is compared ignoring case but the map is case-sensitive, so the search goes on with
// the table's own spelling: asking for "LOGO" where the table has "logo" looks up "logo". The
// first match ends the search, even when it has no artwork.
template <size_t N>
const char* searchTable (const char* const (&table)[N], const juce::String& name, int& numBytes)
{
    for (const char* entry : table)
    {
        if (name.equalsIgnoreCase (juce::String (juce::CharPointer_UTF8 (entry))))
        {
            const auto blob = artworkFor (entry);
            numBytes = blob.size;
            return blob.data;
        }
    }
    numBytes = 0;
    return nullptr;
}

bool isFilePath (const juce::String& name)
{
    return name.isNotEmpty() && juce::File::isAbsolutePath (name);
}
} // namespace

const SxResourceCatalog& SxResourceCatalog::getInstance()
{
    static const SxResourceCatalog catalogue;
    return catalogue;
}

// The order of the three groups decides which entry wins when modules share a name, since
// findInList stops at the first match.
SxResourceCatalog::SxResourceCatalog()
{
    getResourceNames();
    buildFunStuffImageNames();

    for (const char* name : corvane::resource_names::lightToolModule)
        append (name);
}

// Adds to all three lists together because findInList uses one index for them. A name without
// artwork is still listed, with null and 0.
void SxResourceCatalog::append (const char* name)
{
    const auto blob = artworkFor (name);
    names.add (juce::String (juce::CharPointer_UTF8 (name)));
    data.push_back (blob.data);
    sizes.push_back (blob.size);
}

void SxResourceCatalog::getResourceNames()
{
    for (const char* name : corvane::resource_names::mainModule)
        append (name);
}

void SxResourceCatalog::buildFunStuffImageNames()
{
    for (const char* name : corvane::resource_names::secondModule)
        append (name);
}

const char* SxResourceCatalog::findInList (const juce::String& name, int& numBytes) const
{
    for (int i = 0; i < names.size(); ++i)
    {
        if (names.getReference (i).equalsIgnoreCase (name))
        {
            numBytes = sizes[(size_t) i];
            return data[(size_t) i];
        }
    }
    numBytes = 0;
    return nullptr;
}

const char* SxResourceCatalog::findResource (const juce::String& name, int& numBytes)
{
    return searchTable (corvane::resource_names::mainModule, name, numBytes);
}

juce::Image SxResourceCatalog::getImage (const juce::String& name) const
{
    int size = 0;
    if (const char* bytes = findInList (name, size); bytes != nullptr && size > 0)
        return corvane::NamedImageCache::getInstance().getFromMemory (bytes, size);
    return {};
}

const char* findFunStuffImage (const juce::String& name, int& numBytes)
{
    return searchTable (corvane::resource_names::secondModule, name, numBytes);
}

SxImageRgbaBytes* SxResourceCatalog::loadColorImage (const juce::String& name)
{
    int size = 0;
    const char* bytes = findResource (name, size);
    return decodeColorImage (bytes, (size_t) size);
}

SxImageAlphaByte* SxResourceCatalog::loadGrayImage (const juce::String& name)
{
    int size = 0;
    const char* bytes = findResource (name, size);
    return decodeGrayImage (bytes, (size_t) size);
}

SxImageRgbaBytes* loadFunStuffImage (const juce::String& name)
{
    int size = 0;
    const char* bytes = findFunStuffImage (name, size);
    return decodeColorImage (bytes, (size_t) size);
}

SxImageAlphaByte* loadFunStuffAlphaImage (const juce::String& name)
{
    int size = 0;
    const char* bytes = findFunStuffImage (name, size);
    return decodeGrayImage (bytes, (size_t) size);
}

SxImageRgbaBytes* decodeColorImage (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes <= 4)
        return nullptr;
    return corvane::newPictureFrom (corvane::loadImage (data, numBytes));
}

SxImageRgbaBytes* decodeColorImage (juce::InputStream* stream)
{
    if (stream == nullptr)
        return nullptr;
    return corvane::newPictureFrom (corvane::loadImage (*stream));
}

SxImageAlphaByte* decodeGrayImage (const void* data, size_t numBytes)
{
    return corvane::newGreyMaskReplacing (decodeColorImage (data, numBytes));
}

SxImageAlphaByte* decodeGrayImage (juce::InputStream* stream)
{
    return corvane::newGreyMaskReplacing (decodeColorImage (stream));
}

SxImageRgbaBytes* loadColorImageResource (const juce::String& name)
{
    int size = 0;
    // A null result covers both an unknown name and a listed name without artwork, and either
    // moves on to the next source. Once bytes are found the decoder's answer is final: a picture
    // that fails to decode is not looked for elsewhere.
    if (const char* bytes = SxResourceCatalog::getInstance().findInList (name, size))
        return decodeColorImage (bytes, (size_t) size);

    if (const char* bytes = BinaryData::getNamedResource (name.toRawUTF8(), size))
        return decodeColorImage (bytes, (size_t) size);

    if (isFilePath (name))
        return corvane::loadImageFile (juce::File (name));
    return nullptr;
}

SxImageAlphaByte* loadGrayImageResource (const juce::String& name)
{
    int size = 0;
    if (const char* bytes = SxResourceCatalog::getInstance().findInList (name, size))
        return decodeGrayImage (bytes, (size_t) size);

    if (isFilePath (name))
    {
        // The braces matter: with round brackets around name this line would declare a function
        // instead of opening a stream.
        juce::FileInputStream stream (juce::File { name });
        if (stream.openedOk())
            return decodeGrayImage (&stream);
    }
    return nullptr;
}
