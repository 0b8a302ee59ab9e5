#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The compiled-in interface pictures by name. Built once, on first use, from the two
// picture modules (the main one, then the text-tool one) and never changed after, so
// any thread may read it.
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
