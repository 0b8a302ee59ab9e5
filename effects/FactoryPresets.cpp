/*
 * Binds the preset files embedded in the program to three constant tables and serves them in two
 * ways: as pictures decoded in memory and as files written to disk. A caller picks a table with
 * getFactoryPresetTable and passes it to the other functions, which keep no state of their own.
 * Picture requests run in a chain: the grey mask is made from the colour picture, which is decoded
 * from the bytes that findPresetResource looks up by name. Installing bypasses the lookup and
 * walks the table from first entry to last, handing each one to installPresetFile.
 */
#include "effects/FactoryPresets.h"

#include <juce_graphics/juce_graphics.h>

#include <CorvanePresets.h>

namespace
{
// Constant data, in place before the program starts.
const EmbeddedPresetFile blackWhiteFiles[] = {
    { "B W 01.jpg", &CorvanePresets::B_W_01_jpg, CorvanePresets::B_W_01_jpgSize },
    { "B W 01.pre", &CorvanePresets::B_W_01_pre, CorvanePresets::B_W_01_preSize },
    { "B W 02.jpg", &CorvanePresets::B_W_02_jpg, CorvanePresets::B_W_02_jpgSize },
    { "B W 02.pre", &CorvanePresets::B_W_02_pre, CorvanePresets::B_W_02_preSize },
    { "B W 03.jpg", &CorvanePresets::B_W_03_jpg, CorvanePresets::B_W_03_jpgSize },
    { "B W 03.pre", &CorvanePresets::B_W_03_pre, CorvanePresets::B_W_03_preSize },
    { "B W 04.jpg", &CorvanePresets::B_W_04_jpg, CorvanePresets::B_W_04_jpgSize },
    { "B W 04.pre", &CorvanePresets::B_W_04_pre, CorvanePresets::B_W_04_preSize },
    { "B W 05.jpg", &CorvanePresets::B_W_05_jpg, CorvanePresets::B_W_05_jpgSize },
    { "B W 05.pre", &CorvanePresets::B_W_05_pre, CorvanePresets::B_W_05_preSize },
    { "B W 06.jpg", &CorvanePresets::B_W_06_jpg, CorvanePresets::B_W_06_jpgSize },
    { "B W 06.pre", &CorvanePresets::B_W_06_pre, CorvanePresets::B_W_06_preSize },
    { "B W 07.jpg", &CorvanePresets::B_W_07_jpg, CorvanePresets::B_W_07_jpgSize },
    { "B W 07.pre", &CorvanePresets::B_W_07_pre, CorvanePresets::B_W_07_preSize },
    { "B W 08.jpg", &CorvanePresets::B_W_08_jpg, CorvanePresets::B_W_08_jpgSize },
    { "B W 08.pre", &CorvanePresets::B_W_08_pre, CorvanePresets::B_W_08_preSize },
    { "B W 09.jpg", &CorvanePresets::B_W_09_jpg, CorvanePresets::B_W_09_jpgSize },
    { "B W 09.pre", &CorvanePresets::B_W_09_pre, CorvanePresets::B_W_09_preSize },
    { "B W 10.jpg", &CorvanePresets::B_W_10_jpg, CorvanePresets::B_W_10_jpgSize },
    { "B W 10.pre", &CorvanePresets::B_W_10_pre, CorvanePresets::B_W_10_preSize },
    { "B W 11.jpg", &CorvanePresets::B_W_11_jpg, CorvanePresets::B_W_11_jpgSize },
    { "B W 11.pre", &CorvanePresets::B_W_11_pre, CorvanePresets::B_W_11_preSize },
    { "B W 12.jpg", &CorvanePresets::B_W_12_jpg, CorvanePresets::B_W_12_jpgSize },
    { "B W 12.pre", &CorvanePresets::B_W_12_pre, CorvanePresets::B_W_12_preSize },
    { "B W 13.jpg", &CorvanePresets::B_W_13_jpg, CorvanePresets::B_W_13_jpgSize },
    { "B W 13.pre", &CorvanePresets::B_W_13_pre, CorvanePresets::B_W_13_preSize },
    { "B W 14.jpg", &CorvanePresets::B_W_14_jpg, CorvanePresets::B_W_14_jpgSize },
    { "B W 14.pre", &CorvanePresets::B_W_14_pre, CorvanePresets::B_W_14_preSize },
    { "B W 15.jpg", &CorvanePresets::B_W_15_jpg, CorvanePresets::B_W_15_jpgSize },
    { "B W 15.pre", &CorvanePresets::B_W_15_pre, CorvanePresets::B_W_15_preSize },
    { "B W 16.jpg", &CorvanePresets::B_W_16_jpg, CorvanePresets::B_W_16_jpgSize },
    { "B W 16.pre", &CorvanePresets::B_W_16_pre, CorvanePresets::B_W_16_preSize },
    { "B W 17.jpg", &CorvanePresets::B_W_17_jpg, CorvanePresets::B_W_17_jpgSize },
    { "B W 17.pre", &CorvanePresets::B_W_17_pre, CorvanePresets::B_W_17_preSize },
    { "B W 18.jpg", &CorvanePresets::B_W_18_jpg, CorvanePresets::B_W_18_jpgSize },
    { "B W 18.pre", &CorvanePresets::B_W_18_pre, CorvanePresets::B_W_18_preSize },
    { "B W 19.jpg", &CorvanePresets::B_W_19_jpg, CorvanePresets::B_W_19_jpgSize },
    { "B W 19.pre", &CorvanePresets::B_W_19_pre, CorvanePresets::B_W_19_preSize },
    { "B W 20.jpg", &CorvanePresets::B_W_20_jpg, CorvanePresets::B_W_20_jpgSize },
    { "B W 20.pre", &CorvanePresets::B_W_20_pre, CorvanePresets::B_W_20_preSize },
};

// The second column holds the address of the pointer variable, not the pointer itself. An address
// is a constant, so the table needs no code to run at start-up; findPresetResource and
// installFactoryPresetTable read the pointer through it when they need the bytes.
const EmbeddedPresetFile corvaneFiles[] = {
    { "Corvane 01.jpg", &CorvanePresets::Corvane_01_jpg, CorvanePresets::Corvane_01_jpgSize },
    { "Corvane 01.pre", &CorvanePresets::Corvane_01_pre, CorvanePresets::Corvane_01_preSize },
    { "Corvane 02.jpg", &CorvanePresets::Corvane_02_jpg, CorvanePresets::Corvane_02_jpgSize },
    { "Corvane 02.pre", &CorvanePresets::Corvane_02_pre, CorvanePresets::Corvane_02_preSize },
    { "Corvane 03.jpg", &CorvanePresets::Corvane_03_jpg, CorvanePresets::Corvane_03_jpgSize },
    { "Corvane 03.pre", &CorvanePresets::Corvane_03_pre, CorvanePresets::Corvane_03_preSize },
    { "Corvane 04.jpg", &CorvanePresets::Corvane_04_jpg, CorvanePresets::Corvane_04_jpgSize },
    { "Corvane 04.pre", &CorvanePresets::Corvane_04_pre, CorvanePresets::Corvane_04_preSize },
    { "Corvane 05.jpg", &CorvanePresets::Corvane_05_jpg, CorvanePresets::Corvane_05_jpgSize },
    { "Corvane 05.pre", &CorvanePresets::Corvane_05_pre, CorvanePresets::Corvane_05_preSize },
    { "Corvane 06.jpg", &CorvanePresets::Corvane_06_jpg, CorvanePresets::Corvane_06_jpgSize },
    { "Corvane 06.pre", &CorvanePresets::Corvane_06_pre, CorvanePresets::Corvane_06_preSize },
    { "Corvane 07.jpg", &CorvanePresets::Corvane_07_jpg, CorvanePresets::Corvane_07_jpgSize },
    { "Corvane 07.pre", &CorvanePresets::Corvane_07_pre, CorvanePresets::Corvane_07_preSize },
    { "Corvane 08.jpg", &CorvanePresets::Corvane_08_jpg, CorvanePresets::Corvane_08_jpgSize },
    { "Corvane 08.pre", &CorvanePresets::Corvane_08_pre, CorvanePresets::Corvane_08_preSize },
    { "Corvane 09.jpg", &CorvanePresets::Corvane_09_jpg, CorvanePresets::Corvane_09_jpgSize },
    { "Corvane 09.pre", &CorvanePresets::Corvane_09_pre, CorvanePresets::Corvane_09_preSize },
    { "Corvane 10.jpg", &CorvanePresets::Corvane_10_jpg, CorvanePresets::Corvane_10_jpgSize },
    { "Corvane 10.pre", &CorvanePresets::Corvane_10_pre, CorvanePresets::Corvane_10_preSize },
    { "Corvane 11.jpg", &CorvanePresets::Corvane_11_jpg, CorvanePresets::Corvane_11_jpgSize },
    { "Corvane 11.pre", &CorvanePresets::Corvane_11_pre, CorvanePresets::Corvane_11_preSize },
    { "Corvane 12.jpg", &CorvanePresets::Corvane_12_jpg, CorvanePresets::Corvane_12_jpgSize },
    { "Corvane 12.pre", &CorvanePresets::Corvane_12_pre, CorvanePresets::Corvane_12_preSize },
    { "Corvane 13.jpg", &CorvanePresets::Corvane_13_jpg, CorvanePresets::Corvane_13_jpgSize },
    { "Corvane 13.pre", &CorvanePresets::Corvane_13_pre, CorvanePresets::Corvane_13_preSize },
    { "Corvane 14.jpg", &CorvanePresets::Corvane_14_jpg, CorvanePresets::Corvane_14_jpgSize },
    { "Corvane 14.pre", &CorvanePresets::Corvane_14_pre, CorvanePresets::Corvane_14_preSize },
    { "Corvane 15.jpg", &CorvanePresets::Corvane_15_jpg, CorvanePresets::Corvane_15_jpgSize },
    { "Corvane 15.pre", &CorvanePresets::Corvane_15_pre, CorvanePresets::Corvane_15_preSize },
    { "Corvane 16.jpg", &CorvanePresets::Corvane_16_jpg, CorvanePresets::Corvane_16_jpgSize },
    { "Corvane 16.pre", &CorvanePresets::Corvane_16_pre, CorvanePresets::Corvane_16_preSize },
    { "Corvane 17.jpg", &CorvanePresets::Corvane_17_jpg, CorvanePresets::Corvane_17_jpgSize },
    { "Corvane 17.pre", &CorvanePresets::Corvane_17_pre, CorvanePresets::Corvane_17_preSize },
    { "Corvane 18.jpg", &CorvanePresets::Corvane_18_jpg, CorvanePresets::Corvane_18_jpgSize },
    { "Corvane 18.pre", &CorvanePresets::Corvane_18_pre, CorvanePresets::Corvane_18_preSize },
    { "Corvane 19.jpg", &CorvanePresets::Corvane_19_jpg, CorvanePresets::Corvane_19_jpgSize },
    { "Corvane 19.pre", &CorvanePresets::Corvane_19_pre, CorvanePresets::Corvane_19_preSize },
    { "Corvane 20.jpg", &CorvanePresets::Corvane_20_jpg, CorvanePresets::Corvane_20_jpgSize },
    { "Corvane 20.pre", &CorvanePresets::Corvane_20_pre, CorvanePresets::Corvane_20_preSize },
};

// The name, data and size of a row must belong to the same file, as nothing checks them against
// each other: the size goes unchanged to the image decoder and to the installer. Preset 07 has i =
// 6, so its thumbnail is entry 12 and its settings entry 13. Lookups go by name, so the order of
// rows decides only the order of installing.
const EmbeddedPresetFile infraredFiles[] = {
    { "Infrared 01.jpg", &CorvanePresets::Infrared_01_jpg, CorvanePresets::Infrared_01_jpgSize },
    { "Infrared 01.pre", &CorvanePresets::Infrared_01_pre, CorvanePresets::Infrared_01_preSize },
    { "Infrared 02.jpg", &CorvanePresets::Infrared_02_jpg, CorvanePresets::Infrared_02_jpgSize },
    { "Infrared 02.pre", &CorvanePresets::Infrared_02_pre, CorvanePresets::Infrared_02_preSize },
    { "Infrared 03.jpg", &CorvanePresets::Infrared_03_jpg, CorvanePresets::Infrared_03_jpgSize },
    { "Infrared 03.pre", &CorvanePresets::Infrared_03_pre, CorvanePresets::Infrared_03_preSize },
    { "Infrared 04.jpg", &CorvanePresets::Infrared_04_jpg, CorvanePresets::Infrared_04_jpgSize },
    { "Infrared 04.pre", &CorvanePresets::Infrared_04_pre, CorvanePresets::Infrared_04_preSize },
    { "Infrared 05.jpg", &CorvanePresets::Infrared_05_jpg, CorvanePresets::Infrared_05_jpgSize },
    { "Infrared 05.pre", &CorvanePresets::Infrared_05_pre, CorvanePresets::Infrared_05_preSize },
    { "Infrared 06.jpg", &CorvanePresets::Infrared_06_jpg, CorvanePresets::Infrared_06_jpgSize },
    { "Infrared 06.pre", &CorvanePresets::Infrared_06_pre, CorvanePresets::Infrared_06_preSize },
    { "Infrared 07.jpg", &CorvanePresets::Infrared_07_jpg, CorvanePresets::Infrared_07_jpgSize },
    { "Infrared 07.pre", &CorvanePresets::Infrared_07_pre, CorvanePresets::Infrared_07_preSize },
    { "Infrared 08.jpg", &CorvanePresets::Infrared_08_jpg, CorvanePresets::Infrared_08_jpgSize },
    { "Infrared 08.pre", &CorvanePresets::Infrared_08_pre, CorvanePresets::Infrared_08_preSize },
    { "Infrared 09.jpg", &CorvanePresets::Infrared_09_jpg, CorvanePresets::Infrared_09_jpgSize },
    { "Infrared 09.pre", &CorvanePresets::Infrared_09_pre, CorvanePresets::Infrared_09_preSize },
    { "Infrared 10.jpg", &CorvanePresets::Infrared_10_jpg, CorvanePresets::Infrared_10_jpgSize },
    { "Infrared 10.pre", &CorvanePresets::Infrared_10_pre, CorvanePresets::Infrared_10_preSize },
    { "Infrared 11.jpg", &CorvanePresets::Infrared_11_jpg, CorvanePresets::Infrared_11_jpgSize },
    { "Infrared 11.pre", &CorvanePresets::Infrared_11_pre, CorvanePresets::Infrared_11_preSize },
    { "Infrared 12.jpg", &CorvanePresets::Infrared_12_jpg, CorvanePresets::Infrared_12_jpgSize },
    { "Infrared 12.pre", &CorvanePresets::Infrared_12_pre, CorvanePresets::Infrared_12_preSize },
    { "Infrared 13.jpg", &CorvanePresets::Infrared_13_jpg, CorvanePresets::Infrared_13_jpgSize },
    { "Infrared 13.pre", &CorvanePresets::Infrared_13_pre, CorvanePresets::Infrared_13_preSize },
    { "Infrared 14.jpg", &CorvanePresets::Infrared_14_jpg, CorvanePresets::Infrared_14_jpgSize },
    { "Infrared 14.pre", &CorvanePresets::Infrared_14_pre, CorvanePresets::Infrared_14_preSize },
    { "Infrared 15.jpg", &CorvanePresets::Infrared_15_jpg, CorvanePresets::Infrared_15_jpgSize },
    { "Infrared 15.pre", &CorvanePresets::Infrared_15_pre, CorvanePresets::Infrared_15_preSize },
    { "Infrared 16.jpg", &CorvanePresets::Infrared_16_jpg, CorvanePresets::Infrared_16_jpgSize },
    { "Infrared 16.pre", &CorvanePresets::Infrared_16_pre, CorvanePresets::Infrared_16_preSize },
    { "Infrared 17.jpg", &CorvanePresets::Infrared_17_jpg, CorvanePresets::Infrared_17_jpgSize },
    { "Infrared 17.pre", &CorvanePresets::Infrared_17_pre, CorvanePresets::Infrared_17_preSize },
    { "Infrared 18.jpg", &CorvanePresets::Infrared_18_jpg, CorvanePresets::Infrared_18_jpgSize },
    { "Infrared 18.pre", &CorvanePresets::Infrared_18_pre, CorvanePresets::Infrared_18_preSize },
    { "Infrared 19.jpg", &CorvanePresets::Infrared_19_jpg, CorvanePresets::Infrared_19_jpgSize },
    { "Infrared 19.pre", &CorvanePresets::Infrared_19_pre, CorvanePresets::Infrared_19_preSize },
    { "Infrared 20.jpg", &CorvanePresets::Infrared_20_jpg, CorvanePresets::Infrared_20_jpgSize },
    { "Infrared 20.pre", &CorvanePresets::Infrared_20_pre, CorvanePresets::Infrared_20_preSize },
};

// Indexed by the numeric value of FactoryPresetSet, so the rows must stay in the order of its
// enumerators: blackWhite is 0, corvane 1, infrared 2. A new set needs its enumerator and its row
// at the same position. The counts come from the arrays themselves, 40 entries each for 20
// presets, and follow when rows are added or removed.
constexpr FactoryPresetTable tables[] = {
    { "B W", blackWhiteFiles, (int) std::size (blackWhiteFiles) },
    { "Corvane", corvaneFiles, (int) std::size (corvaneFiles) },
    { "Infrared", infraredFiles, (int) std::size (infraredFiles) },
};

} // namespace

namespace corvane
{
// The reference points to static data, so it stays valid for the whole run and callers may keep
// it.
const FactoryPresetTable& getFactoryPresetTable (FactoryPresetSet which) noexcept
{
    // The index is not range-checked: the argument must be one of the declared enumerators.
    return tables[(int) which];
}

// Linear search that ends at the first match. The result points straight at the embedded bytes:
// nothing is copied, and the caller must neither free nor change them.
PresetResource findPresetResource (const FactoryPresetTable& table, const juce::String& fileName)
{
    // The whole name has to match, extension included, as it alone tells a preset's thumbnail from
    // its settings. In the black and white table "b w 02.JPG" passes entries 0 and 1 and stops at
    // entry 2.
    for (int i = 0; i < table.count; ++i)
        if (fileName.equalsIgnoreCase (table.entries[i].fileName))
            return { *table.entries[i].data, table.entries[i].size };

    // The default members give null and 0, which getPresetImage tests for.
    return {};
}

// Goes from embedded bytes to a JUCE image to a newly created picture, and gives up with null at
// whichever step fails. Each call decodes afresh, so two calls for the same name give two separate
// pictures.
SxImageRgbaBytes* getPresetImage (const FactoryPresetTable& table, const juce::String& fileName)
{
    const auto resource = findPresetResource (table, fileName);

    // An unknown name ends here, before the decoder is given a null pointer.
    if (resource.data == nullptr)
        return nullptr;

    // JUCE recognises the format from the bytes, not from the file name, and reports failure
    // through an invalid image rather than an exception.
    const auto image = juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);

    // Reached when the entry exists but its bytes do not decode as a picture, which the caller
    // sees as the same null as an unknown name.
    if (! image.isValid())
        return nullptr;

    // This wrapper is a local object that ends with the function, so its address cannot be
    // returned. It serves as the source for the picture created next, which outlives the call.
    const SxImageRgbaBytes decoded (image);
    auto* picture = SxImageRgbaBytes::create (decoded.getWidth(), decoded.getHeight());

    // Creation can yield null; the copy is then skipped and that null is what the caller gets.
    if (picture != nullptr)
        picture->copyFrom (&decoded);

    return picture;
}

// Builds on getPresetImage, so the mask has the thumbnail's size and the same lookup and decoding
// failures lead to null.
SxImageAlphaByte* getPresetGrayImage (const FactoryPresetTable& table, const juce::String& fileName)
{
    // The colour picture is only an intermediate step: the holder takes it at once and keeps it
    // until the function returns, as the grey conversion below still reads from it.
    const corvane::Retained<SxImageRgbaBytes> colour (getPresetImage (table, fileName));

    if (colour == nullptr)
        return nullptr;

    auto* mask = SxImageAlphaByte::create (colour->getWidth(), colour->getHeight());

    if (mask != nullptr)
    {
        // The conversion from colour to one byte per pixel happens in this constructor. The result
        // is local, so its content is copied into the created mask, the same pattern as in
        // getPresetImage.
        const SxImageAlphaByte grey (colour.get());
        mask->copyFrom (&grey);
    }

    return mask;
}

// A failure does not stop the loop, so a partial install is possible: with 40 entries and two
// failed writes the answer is 38. Compare the result with table.count to tell a complete install
// from a partial one.
int installFactoryPresetTable (const juce::File& presetsRoot, const juce::String& effectFolder, const FactoryPresetTable& table)
{
    int written = 0;

    for (int i = 0; i < table.count; ++i)
    {
        const auto& entry = table.entries[i];
        // The folder name is left empty so that effectFolder decides where the file goes. The
        // entry carries a pointer to the embedded bytes, not a copy of them.
        const FactoryPresetEntry file { entry.fileName, *entry.data, entry.size, {} };

        // Counts successes only, so an empty table and a table whose writes all fail both give 0.
        if (installPresetFile (presetsRoot, effectFolder, file))
            ++written;
    }

    return written;
}

} // namespace corvane
