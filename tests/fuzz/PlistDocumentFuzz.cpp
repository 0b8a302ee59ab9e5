// Feeds arbitrary bytes as a small property-list file: every pair reads without a
// crash, and a document of elements only writes out and loads back with the same
// pairs.
#include "FuzzScratch.h"
#include "image/SafeXml.h"
#include "image/SxPlistDocument.h"
#include "image/Utf8Text.h"

#include <cstdlib>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

// Text between the dictionary's elements is no part of the form: pairs count
// places, and writing joins neighbouring texts, so such a document is only read.
bool dictionaryHasOnlyElements (const juce::String& text)
{
    const auto root = corvane::parseUntrustedXmlAllowingPlainDoctype (text);
    const auto* dict = root == nullptr ? nullptr : root->getTagName().equalsIgnoreCase ("dict") ? root.get()
                                                                                                : root->getChildByName ("dict");
    if (dict == nullptr)
        return false;

    for (const auto* child : dict->getChildIterator())
        if (child->isTextElement())
            return false;
    return true;
}

juce::File scratchFile;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    scratchFile = corvane::fuzz::makeScratchFolder ("plist").getChildFile ("in.plist");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = corvane::stringFromUntrustedUtf8 (data, size);
    SxPlistDocument document;
    if (! document.loadFromText (text))
        return 0;

    const int pairs = document.getNumPairs();
    for (int i = 0; i < juce::jmin (pairs, 64); ++i)
        (void) (document.getStringAt (i).length() + document.getIntAt (i) + document.getFloatAt (i) + document.getBoolAt (i));

    (void) (document.getString ("a").length() + document.getInt ("a") + document.getFloat ("a") + document.getBool ("a"));

    if (document.isValid() && dictionaryHasOnlyElements (text) && document.saveToFile (scratchFile))
    {
        SxPlistDocument again;
        check (again.loadFromFile (scratchFile) && again.getNumPairs() == pairs);
        for (int i = 0; i < juce::jmin (pairs, 64); ++i)
            check (again.getStringAt (i) == document.getStringAt (i));
    }

    return 0;
}
