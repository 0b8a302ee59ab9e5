/*
 * Stores a picture as a four-byte size header followed by its raw pixel bytes, and loads such a
 * file into a new picture. Writing goes into a ReplacingFile and ends with commit; reading checks
 * the header and the file length first, then allocates, then fills the pixels. Both directions
 * move the pixels in bounded chunks.
 */
#include "image/RawPictureFile.h"

#include "platform/PlatformFolders.h"
#include "platform/ReplacingFile.h"

#include <cstring>

namespace corvane
{
namespace
{
    // The largest side that two header bytes can hold.
    constexpr int maxStoredSide = 65535;
    constexpr std::int64_t chunkBytes = std::int64_t (1) << 24;

    bool writeAll (juce::OutputStream& out, const void* bytes, std::size_t count)
    {
        auto* p = static_cast<const char*> (bytes);

        while (count > 0)
        {
            const auto n = (std::size_t) juce::jmin ((std::int64_t) count, chunkBytes);

            if (! out.write (p, n))
                return false;

            p += n;
            count -= n;
        }

        return true;
    }

    bool readAll (juce::InputStream& in, void* bytes, std::size_t count)
    {
        auto* p = static_cast<char*> (bytes);

        while (count > 0)
        {
            // Limiting each read to 16 MiB keeps the count within an int, whatever the picture's
            // size.
            const auto n = (int) juce::jmin ((std::int64_t) count, chunkBytes);

            if (in.read (p, n) != n)
                return false;

            p += n;
            count -= (std::size_t) n;
        }

        return true;
    }

} // namespace

bool writeRawPictureFile (const SxImageRgbaBytes& picture, const juce::File& file)
{
    const auto w = picture.getWidth();
    const auto h = picture.getHeight();

    if (w < 0 || h < 0 || w > maxStoredSide || h > maxStoredSide)
        return false;

    platform::ReplacingFile out (file);
    // Low byte first: a width of 300 is stored as 44, 1 and read back as 44 + 256.
    const std::uint8_t header[4] = { (std::uint8_t) w, (std::uint8_t) (w >> 8), (std::uint8_t) h, (std::uint8_t) (h >> 8) };
    auto ok = out.write (header, sizeof (header));

    if (ok && ! picture.isEmpty())
        ok = writeAll (out, picture.getData(), picture.getNumPixels() * sizeof (SxRgbaPixel));

    return ok && out.commit();
}

SxImageRgbaBytes* readRawPictureFile (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return nullptr;

    std::uint8_t header[4] = {};

    if (in.read (header, 4) != 4)
        return nullptr;

    const int w = header[0] | (header[1] << 8);
    const int h = header[2] | (header[3] << 8);

    if (w == 0 || h == 0)
        return nullptr;

    // 64 bits are needed: 65535 x 65535 pixels of four bytes come to 17179344900 bytes.
    const auto pixelBytes = (std::int64_t) w * (std::int64_t) h * (std::int64_t) sizeof (SxRgbaPixel);

    if (in.getTotalLength() - 4 < pixelBytes)
        return nullptr;

    // The holder keeps the picture through the early return; release hands a completely read one
    // to the caller.
    Retained<SxImageRgbaBytes> picture (SxImageRgbaBytes::create (w, h));

    if (picture == nullptr || ! readAll (in, picture->getData(), (std::size_t) pixelBytes))
        return nullptr;

    return picture.release();
}

juce::File getPictureFilesFolder()
{
    return platform::getProductFolder ("Corvane Black & White");
}

} // namespace corvane
