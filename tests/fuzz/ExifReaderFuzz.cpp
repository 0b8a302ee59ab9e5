#include "image/ExifReader.h"

#include <cstring>
#include <vector>

// The first byte picks the road: a whole file, or the rest as an EXIF segment's
// TIFF data (so the directory walk is reached without finding a JPEG first).
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    corvane::ExifReader reader;
    reader.setEchoesMessages (false);

    if ((data[0] & 1) == 0)
    {
        reader.readJpegData (data + 1, size - 1, data[0] & 2 ? corvane::ExifReader::readMetadata | corvane::ExifReader::readImageData : corvane::ExifReader::metadataOnly);
        return 0;
    }

    std::vector<uint8_t> segment (size - 1 + 8);
    segment[0] = (uint8_t) (segment.size() >> 8);
    segment[1] = (uint8_t) segment.size();
    std::memcpy (segment.data() + 2, "Exif\0\0", 6);
    std::memcpy (segment.data() + 8, data + 1, size - 1);
    reader.processHeader (segment.data(), segment.size());
    reader.resetOrientation (segment.data(), segment.size());
    return 0;
}
