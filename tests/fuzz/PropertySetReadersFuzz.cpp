// Feeds arbitrary bytes to the property-set readers. The first byte picks the
// reader: the binary form, the XML form (as text, through the safe parser) or
// the base-64 text reader. Whatever is read must write out and read back alike.
#include "image/Base64Text.h"
#include "image/SafeXml.h"
#include "image/SxPropertySet.h"
#include "image/Utf8Text.h"

#include <cstdlib>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

void roundTrip (SxPropertySet& set)
{
    juce::MemoryOutputStream binary;
    check (set.writeToStream (binary));

    SxPropertySet again;
    juce::MemoryInputStream in (binary.getData(), binary.getDataSize(), false);
    again.readFromStream (in);
    check (again.getAllProperties() == set.getAllProperties() || set.containsKey (""));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto mode = data[0] % 3;
    ++data;
    --size;

    if (mode == 0)
    {
        SxPropertySet set;
        juce::MemoryInputStream in (data, size, false);
        set.readFromStream (in);
        roundTrip (set);
    }
    else if (mode == 1)
    {
        SxPropertySet set;
        if (auto xml = corvane::parseUntrustedXml (corvane::stringFromUntrustedUtf8 (data, size)))
        {
            set.fromXml (xml.get());
            roundTrip (set);
            check (corvane::parseUntrustedXml (corvane::xmlFileText (*set.toXml())) != nullptr);
        }
    }
    else
    {
        // Never more bytes than the text could carry.
        const auto text = corvane::stringFromUntrustedUtf8 (data, size);
        juce::MemoryBlock decoded;
        if (corvane::fromBase64Text (text, decoded))
            check (decoded.getSize() <= text.getNumBytesAsUTF8() * 6 / 8 + 1);
    }

    return 0;
}
