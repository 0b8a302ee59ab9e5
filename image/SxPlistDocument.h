#pragma once

#include <juce_core/juce_core.h>

// A small property-list file over a bare "dict" element: "key" elements, each
// followed by a typed value element ("string", "integer", "float", "bool").
class SxPlistDocument
{
public:
    SxPlistDocument();

    // The file must exist; it is remembered for save().
    bool loadFromFile (const juce::File& file);
    bool loadFromText (const juce::String& xmlText);

    // Writes the dictionary as the document root with the property-list
    // document type, through a platform::ReplacingFile (false, the old file kept, on failure).
    bool save() const;
    bool saveToFile (const juce::File& file) const;

    bool isValid() const noexcept { return dict != nullptr; }
    const juce::File& getFile() const noexcept { return file; }

    void setString (const juce::String& key, const juce::String& value);
    void setInt (const juce::String& key, int value);
    void setFloat (const juce::String& key, float value);
    void setBool (const juce::String& key, bool value);

    // The text of the element after the first element whose text is the key.
    juce::String getString (const juce::String& key) const;
    int getInt (const juce::String& key) const;
    float getFloat (const juce::String& key) const;
    bool getBool (const juce::String& key) const;

    int getNumPairs() const;
    juce::String getStringAt (int pairIndex) const;
    int getIntAt (int pairIndex) const;
    float getFloatAt (int pairIndex) const;
    bool getBoolAt (int pairIndex) const;

private:
    void add (const juce::String& key, const char* type, const juce::String& value);
    const juce::XmlElement* valueFor (const juce::String& key) const;
    const juce::XmlElement* valueAt (int pairIndex) const;
    static bool isTrueText (const juce::String& text);

    std::unique_ptr<juce::XmlElement> root;
    juce::XmlElement* dict = nullptr;
    juce::File file;

    JUCE_DECLARE_NON_COPYABLE (SxPlistDocument)
};
