#include "InterfaceImages.h"

#include "image/SxResourceCatalog.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace corvane
{
namespace
{
    std::atomic<bool> blankImages { false };

    // Far beyond any artwork: a damaged header cannot ask for a huge picture.
    constexpr int largestBlankSide = 8192;
} // namespace

void useBlankInterfaceImages (bool blank) noexcept
{
    blankImages = blank;
}

bool readPngSize (const void* bytes, std::size_t size, int& width, int& height) noexcept
{
    static constexpr unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    const auto* b = static_cast<const unsigned char*> (bytes);

    // The signature, then the header chunk: length, "IHDR", width and height big-endian.
    if (b == nullptr || size < 24 || std::memcmp (b, signature, sizeof (signature)) != 0 || std::memcmp (b + 12, "IHDR", 4) != 0)
        return false;

    // Bytes are widened to unsigned 32 bits before shifting, so a high first byte cannot reach an
    // int's sign bit; 00 00 00 C2 gives 194.
    const auto readBigEndian = [b] (int at)
    { return ((std::uint32_t) b[at] << 24) | ((std::uint32_t) b[at + 1] << 16) | ((std::uint32_t) b[at + 2] << 8) | (std::uint32_t) b[at + 3]; };

    const auto w = readBigEndian (16), h = readBigEndian (20);
    // Compared while unsigned: 0x80000000 is refused here instead of turning negative in the
    // casts. The outputs stay untouched whenever the result is false.
    if (w == 0 || h == 0 || w > (std::uint32_t) largestBlankSide || h > (std::uint32_t) largestBlankSide)
        return false;

    width = (int) w;
    height = (int) h;
    return true;
}

juce::Image getInterfaceImage (const juce::String& name)
{
    const auto& catalog = SxResourceCatalog::getInstance();

    if (blankImages)
    {
        int size = 0, width = 0, height = 0;
        const char* bytes = catalog.findInList (name, size);
        if (bytes == nullptr || size <= 0)
            return {};
        // Data that is not a PNG, or has a refused size, goes on to ordinary decoding.
        if (readPngSize (bytes, (std::size_t) size, width, height))
            return juce::Image (juce::Image::ARGB, width, height, true);
    }

    return catalog.getImage (name);
}

juce::Image getInterfaceImageOrStandIn (const juce::String& name, int width, int height, juce::Colour colour, StandIn shape)
{
    auto image = getInterfaceImage (name);

    // A clear image counts as valid, so no shape is drawn over it.
    if (image.isValid() || width <= 0 || height <= 0)
        return image;

    image = juce::Image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (colour);

    const auto area = image.getBounds().toFloat();

    switch (shape)
    {
        case StandIn::rounded:
            g.fillRoundedRectangle (area.reduced (1.0f), (float) juce::jmin (width, height) * 0.25f);
            break;
        case StandIn::frame:
            // For 194 x 62 the line is 62 / 18 = 3 px thick.
            g.drawRect (area, (float) juce::jmax (2, juce::jmin (width, height) / 18));
            break;
        case StandIn::flat:
            g.fillAll();
            break;
    }

    return image;
}

} // namespace corvane
