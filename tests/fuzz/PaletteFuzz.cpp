// Feeds arbitrary bytes as a saved colour palette: a big-endian 16-bit length, then
// its colour list (".zpl", a property list) and the rest as its tile picture (".jpg").
// Read as the palette list reads them: at most the history's number of colours, the
// same colours through the list, and a tile, if any, of sane size.
#include "FuzzChecks.h"
#include "FuzzScratch.h"
#include "framework_changes/ImageFormats.h"
#include "library/panels/SxColorPalettes.h"
#include "widgets/ColorHistoryAddon.h"

using corvane::fuzz::check;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    corvane::fuzz::useFrameworkServices();
    // The palette folder lives under the user's settings.
    const auto home = corvane::fuzz::makeScratchFolder ("palette");
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;

    const size_t listSize = std::min<size_t> (((size_t) data[0] << 8) | data[1], size - 2);
    const auto folder = corvane::getColorPaletteFolder();
    folder.deleteRecursively();
    check (folder.createDirectory());

    const auto list = folder.getChildFile ("P.zpl");
    const auto tile = folder.getChildFile ("P.jpg");
    check (corvane::fuzz::writeInputFile (list, data + 2, listSize));
    check (corvane::fuzz::writeInputFile (tile, data + 2 + listSize, size - 2 - listSize));

    const auto colours = corvane::readColorPalette (list);
    check (colours.size() <= (size_t) ColorHistoryAddon::maximumProjectColors);

    SxColorPaletteList palettes;
    palettes.loadPalettes();
    check (palettes.palettes.size() == 1 && palettes.palettes[0] == colours && palettes.names[0] == "P");

    const auto picture = corvane::loadImage (tile);
    check (! picture.isValid() || (picture.getWidth() > 0 && picture.getHeight() > 0));
    return 0;
}
