#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// The save-and-load currency of layers, undo, presets, projects and settings: the
// framework's ordered text table (case-sensitive keys) plus colour and alpha
// images with paths, and named nested sets. Numbers are stored as text in a fixed
// form (see numberText) that stored files rely on.
//
// Two serial forms: the XML form ("plist" / "dict" / key-string pairs, images
// flattened into numbered base-64 entries) and the binary form (an int32 count,
// then NUL-terminated UTF-8 key and value texts). Nested sets belong to neither.
class SxPropertySet : public juce::PropertySet
{
public:
    SxPropertySet();
    SxPropertySet (const SxPropertySet& other);
    SxPropertySet& operator= (const SxPropertySet& other);
    ~SxPropertySet() override;

    //==============================================================================
    // The framework's setter would write a double as "72.0" with up to 17 digits,
    // and an XML element without its declaration; these write our stored forms.
    // An empty key is ignored.
    using juce::PropertySet::setValue;
    void setValue (juce::StringRef key, const juce::var& value);
    void setValue (juce::StringRef key, const juce::XmlElement* xml);

    // The stored text parsed as XML, refusing document types and entities; null
    // when the key is missing or the text is not acceptable XML.
    std::unique_ptr<juce::XmlElement> getXmlValue (juce::StringRef key) const;

    void setString (const juce::String& key, const juce::String& value);
    void setInt (const juce::String& key, int value);
    void setFloat (const juce::String& key, float value);
    void setBool (const juce::String& key, bool value);

    // Each key's text, as setString stores it, in time linear in the number of pairs
    // (the framework's setter searches the table for every key). Pairs go by position.
    void setStrings (const juce::StringArray& keys, const juce::StringArray& values);

    // A colour as four ints 0..255 under key + ".r", ".g", ".b", ".a".
    void setColor (const juce::String& key, SxRgbaPixel colour);
    SxRgbaPixel getColor (const juce::String& key, SxRgbaPixel defaultColour) const;

    // Another set stored as its one-line XML document under the key / read back
    // (an empty set when the key is missing or its text is not XML).
    void setPropertySet (const juce::String& key, const SxPropertySet& set);
    SxPropertySet getPropertySet (const juce::String& key) const;

    //==============================================================================
    // Pictures with a path each, shared with every copy of the set (one reference
    // per set). Adding under a path already listed does nothing; finding takes no
    // new reference.
    void addImage (SxImageRgbaBytes* image, const juce::String& path);
    void removeImage (SxImageRgbaBytes* image);
    SxImageRgbaBytes* findImagePath (const juce::String& path) const;
    int getNumImages() const noexcept { return (int) images.size(); }

    void addAlphaImage (SxImageAlphaByte* image, const juce::String& path);
    void removeAlphaImage (SxImageAlphaByte* image);
    SxImageAlphaByte* findAlphaImagePath (const juce::String& path) const;
    int getNumAlphaImages() const noexcept { return (int) alphaImages.size(); }

    //==============================================================================
    // Nested sets, kept as copies. Adding under a name already listed does nothing.
    void addChildSet (const SxPropertySet& set, const juce::String& name);
    SxPropertySet getChildSet (const juce::String& name) const;
    int getNumChildSets() const noexcept { return (int) childSets.size(); }

    //==============================================================================
    // The XML form. The root is always "plist"; name is accepted for callers that
    // pass one and ignored. The pictures are written as numbered entries
    // ("propertyImageCount", "propertyImage" + i + "_data", "propertyPath" + i, and
    // the same with "Alpha"); a picture with a side above 65535 cannot be stored
    // and is left out.
    std::unique_ptr<juce::XmlElement> toXml (const juce::String& name = {}) const;

    // Reads the XML form: removes all properties first (images and nested sets
    // stay). A null root or a root without a child element leaves the set empty.
    // Pictures are read while their "_data" entries exist (whatever the stored
    // count says); those that cannot be read are skipped.
    void fromXml (const juce::XmlElement* root);

    //==============================================================================
    // The binary form. Writing reports whether every byte reached the stream.
    bool writeToStream (juce::OutputStream& out) const;

    // Merges the pairs of the stream into the set. A damaged stream gives what
    // could be read; the source's position afterwards is undefined (it is read
    // ahead), so a caller reading further data seeks to it.
    void readFromStream (juce::InputStream& in);

    // The binary form in memory.
    juce::MemoryBlock writeToMemory() const;

    // A file of its own: the tag "PROP" and the binary form, or "CPRP" and the
    // binary form as a zlib stream (level 9). Written through a platform::ReplacingFile,
    // which replaces the target only when everything was written and synced.
    bool writeToFile (const juce::File& file, bool compressed) const;
    static SxPropertySet createFromFile (const juce::File& file);

    // The read buffer of the binary reader, and its growth step for long texts.
    static constexpr int readBlockSize = 231072;

private:
    // The framework only hands out the table for writing.
    const juce::StringPairArray& properties() const noexcept { return const_cast<SxPropertySet*> (this)->getAllProperties(); }

    std::vector<corvane::Retained<SxImageRgbaBytes>> images;
    juce::StringArray imagePaths;
    std::vector<corvane::Retained<SxImageAlphaByte>> alphaImages;
    juce::StringArray alphaImagePaths;
    std::vector<SxPropertySet> childSets;
    juce::StringArray childSetNames;

    void copyListsFrom (const SxPropertySet& other);
    void clearLists();
};
