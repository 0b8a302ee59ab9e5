#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

class SxImageAlphaByte;
class SxImageRgbaBytes;

// The compiled-in interface pictures by name. Built once, on first use, from the
// picture modules (the main one, the text-tool one, then the light tool's) and never
// changed after, so any thread may read it.
class SxResourceCatalog
{
public:
    static const SxResourceCatalog& getInstance();

    // The first entry whose name equals the given one, ignoring case; null and 0 when none.
    const char* findInList (const juce::String& name, int& numBytes) const;

    // The same over the main module's own table only.
    static const char* findResource (const juce::String& name, int& numBytes);

    // The picture decoded through the framework's image cache (decoded once while in use);
    // a null image when the name is unknown.
    juce::Image getImage (const juce::String& name) const;

    // The main module's picture decoded into a new picture or mask (caller's reference),
    // or null.
    static SxImageRgbaBytes* loadColorImage (const juce::String& name);
    static SxImageAlphaByte* loadGrayImage (const juce::String& name);

    int getNumEntries() const noexcept { return names.size(); }
    const juce::String& getName (int index) const { return names.getReference (index); }

private:
    SxResourceCatalog();

    void getResourceNames();
    void buildFunStuffImageNames();
    void append (const char* name);

    juce::StringArray names;
    std::vector<const char*> data;
    std::vector<int> sizes;

    JUCE_DECLARE_NON_COPYABLE (SxResourceCatalog)
};

// The text-tool module's own lookup: its entry named as given (ignoring case), or null and 0.
const char* findFunStuffImage (const juce::String& name, int& numBytes);

// The text-tool module's picture decoded, or null.
SxImageRgbaBytes* loadFunStuffImage (const juce::String& name);
SxImageAlphaByte* loadFunStuffAlphaImage (const juce::String& name);

// Encoded bytes (more than 4 of them) or a stream decoded by the system's formats into a
// new picture with the caller's reference; null when nothing decodes or memory is short.
SxImageRgbaBytes* decodeColorImage (const void* data, size_t numBytes);
SxImageRgbaBytes* decodeColorImage (juce::InputStream* stream);
// The same as a mask holding the integer mean of the colour bytes.
SxImageAlphaByte* decodeGrayImage (const void* data, size_t numBytes);
SxImageAlphaByte* decodeGrayImage (juce::InputStream* stream);

// By name from the catalogue, else from the framework-kind resources (colour only),
// else the name taken as an absolute file path; null when none of them has it.
SxImageRgbaBytes* loadColorImageResource (const juce::String& name);
SxImageAlphaByte* loadGrayImageResource (const juce::String& name);
