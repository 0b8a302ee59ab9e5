// Feeds arbitrary bytes as a content pack file: the index, every listed item and the
// option data must read without a crash, a hang or a huge allocation.

#include "FuzzScratch.h"
#include "image/SxContentPack.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const auto file = corvane::fuzz::makeScratchFolder ("pack").getChildFile ("in.bin");
    if (! file.replaceWithData (data, size))
        return 0;

    const auto pack = corvane::ContentPack::read (file);
    int reads = 0;
    for (const auto& entry : pack.getEntries())
    {
        pack.getItemCount (entry.packName);
        pack.getOptionData (entry.packName, "a");
        for (const auto& name : pack.getItemNames (entry.packName, false))
        {
            juce::MemoryBlock bytes;
            pack.readItem (entry.packName, name, bytes);
            if (++reads > 16)
                return 0;
        }
    }
    return 0;
}
