#include "framework_changes/ImageFormats.h"

// Every format of the list that understands the bytes decodes them.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto image = corvane::loadImage (data, size);
    if (image.isValid())
        (void) image.getPixelAt (0, 0);
    return 0;
}
