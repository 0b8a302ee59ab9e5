/*
 * Takes a host program's picture from an exchange file, turns it into 8-bit RGBA plus a mask, and
 * packs edited pixels back into the host's own layout. ExchangeFile carries the format:
 * little-endian 32-bit integers, and strings and blocks behind a length, with no field tags, so
 * readers and writers must keep the same order. A picture goes from readExchangeImage through
 * convertHostImage to packHostPixels and writeExchangeResult. The original HostImage must be kept
 * until packing, which starts from its bytes. checkHostImage guards both conversions, and their
 * loops index without further bounds checks.
 */
#include "HostExchange.h"

#include "image/ParallelRows.h"
#include "image/SafeXml.h"
#include "image/SxContainerFile.h"
#include "platform/FileMoves.h"
#include "platform/ReplacingFile.h"

#include <unistd.h>

namespace corvane::host
{
// The first match wins, so the order decides: a text naming both lightroom and photoshop gives 4.
// Empty or unmatched text gives 0.
int hostModeForHostText (const juce::String& hostText)
{
    if (hostText.isEmpty())
        return 0;

    if (hostText.containsIgnoreCase ("lightroom"))
        return 4;
    if (hostText.containsIgnoreCase ("photoshop"))
        return 2;
    if (hostText.containsIgnoreCase ("paintShop"))
        return 9;

    // When a separator is absent fromLastOccurrenceOf returns the whole text, so the two calls
    // strip a path with either kind of slash and leave a bare name as it is.
    const auto fileName = hostText.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    const auto stem = fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
    // The stem is compared whole and with case, because a search for "Photo" inside the text would
    // match far too much: "/opt/Photo.exe" gives 10, "/opt/Photos.exe" does not.
    if (stem == "Photo" || hostText.containsIgnoreCase ("Affinity"))
        return 10;

    return 0;
}

// Returns an empty string when the parent cannot be found or its link cannot be read;
// hostModeForHostText turns that into 0.
juce::String getParentProcessPath()
{
    // The parent's id is the fourth field of /proc/self/stat, after the name in
    // parentheses (which may itself hold spaces and parentheses).
    const auto stat = juce::File ("/proc/self/stat").loadFileAsString();
    // Cutting at the last parenthesis leaves the state first and the parent's id second: "812 (a)
    // b) S 640 1" becomes "S 640 1", and token 1 is 640. If the file could not be read, token 1 is
    // empty and counts as 0, which the next test refuses.
    const auto fields = stat.fromLastOccurrenceOf (")", false, false).trim();
    const auto parent = juce::StringArray::fromTokens (fields, " ", {})[1].getIntValue();

    if (parent <= 0)
        return {};

    char buffer[4096];
    const auto link = "/proc/" + juce::String (parent) + "/exe";
    // readlink adds no terminating zero, so the returned length is what bounds the text below. It
    // gives -1 on failure, for instance when the process belongs to another user.
    const auto length = ::readlink (link.toRawUTF8(), buffer, sizeof (buffer) - 1);
    if (length <= 0)
        return {};

    return juce::String::fromUTF8 (buffer, (int) length);
}

//==============================================================================
ExchangeFile::ExchangeFile (const juce::File& file)
    : handle (std::fopen (file.getFullPathName().toRawUTF8(), "rb"))
{
}

// The stream stays the caller's: close() only forgets the pointer, so the stream must outlive
// every write made through this object.
ExchangeFile::ExchangeFile (juce::OutputStream& destination) : out (&destination) {}

ExchangeFile::~ExchangeFile() { close(); }

// May be called more than once: the handle is nulled after fclose, so the destructor does not
// close it again after an explicit call.
void ExchangeFile::close()
{
    if (handle != nullptr)
        std::fclose (handle);
    handle = nullptr;
    out = nullptr;
}

// Measures by seeking to the end and back, so the read position is kept: at byte 12 of a 100-byte
// file it gives 88. A failure counts as nothing left, which makes readBlock refuse any block that
// is not empty.
std::int64_t ExchangeFile::bytesLeft()
{
    if (handle == nullptr)
        return 0;

    const auto here = ::ftello (handle);
    if (here < 0 || ::fseeko (handle, 0, SEEK_END) != 0)
        return 0;

    const auto end = ::ftello (handle);
    ::fseeko (handle, here, SEEK_SET);
    return end > here ? (std::int64_t) (end - here) : 0;
}

// All or nothing for the caller, though a short read has still moved the position. A size of 0
// succeeds without calling fread, since an empty block may have no buffer to read into.
bool ExchangeFile::readRaw (void* buffer, size_t size)
{
    return handle != nullptr && (size == 0 || std::fread (buffer, 1, size, handle) == size);
}

bool ExchangeFile::writeRaw (const void* data, size_t size)
{
    return out != nullptr && out->write (data, size);
}

// Built byte by byte, so the result does not depend on the machine's byte order: 20 00 00 00 in
// hex is 32. The value is left alone when the read fails.
bool ExchangeFile::readInt32 (std::int32_t& value)
{
    std::uint8_t b[4];
    if (! readRaw (b, 4))
        return false;

    // Widened to unsigned before shifting: a top byte of 128 or more shifted by 24 would not fit a
    // signed int.
    value = (std::int32_t) ((std::uint32_t) b[0] | ((std::uint32_t) b[1] << 8) | ((std::uint32_t) b[2] << 16) | ((std::uint32_t) b[3] << 24));
    return true;
}

bool ExchangeFile::readBlock (juce::MemoryBlock& block)
{
    std::int32_t size = 0;
    // The length is compared with what is left in the file before memory is taken, so a wrong
    // length of two billion in a small file costs no allocation. Zero is valid and gives an empty
    // block.
    if (! readInt32 (size) || size < 0 || size > bytesLeft())
        return false;

    block.setSize ((size_t) size, false);
    return readRaw (block.getData(), (size_t) size);
}

// Text ends at the first zero byte or at the end of the block, so both terminated and unterminated
// strings are read. The whole block is consumed either way, and the next field starts in the right
// place.
bool ExchangeFile::readString (juce::String& text)
{
    juce::MemoryBlock bytes;
    if (! readBlock (bytes))
        return false;

    const auto* data = static_cast<const char*> (bytes.getData());
    size_t length = 0;
    while (length < bytes.getSize() && data[length] != 0)
        ++length;

    text = juce::String::fromUTF8 (data, (int) length);
    return true;
}

// The file holds 14 integers of 32 bits, in the order writeHostRecord uses. All are read before
// the record is touched, so a short file leaves it unchanged.
bool ExchangeFile::readHostRecord (HostRecord& r)
{
    std::int32_t v[14];
    for (auto& value : v)
        if (! readInt32 (value))
            return false;

    // Clamps instead of cutting off the high bits: 70000 becomes 32767, where a plain cast would
    // give 4464, a wrong but plausible edge.
    const auto narrow = [] (std::int32_t x)
    { return (std::int16_t) juce::jlimit<std::int32_t> (-32768, 32767, x); };

    r.hiPlane = narrow (v[0]);
    r.loPlane = narrow (v[1]);
    r.left = narrow (v[2]);
    r.top = narrow (v[3]);
    r.right = narrow (v[4]);
    r.bottom = narrow (v[5]);
    r.imageMode = narrow (v[6]);
    // The row strides stay 32-bit, since a wide row exceeds 16 bits: 32767 pixels of 5 two-byte
    // planes take 327670 bytes.
    r.rowBytes = v[7];
    r.hasMask = (std::uint8_t) (v[8] != 0 ? 1 : 0);
    r.maskLeft = narrow (v[9]);
    r.maskTop = narrow (v[10]);
    r.maskRight = narrow (v[11]);
    r.maskBottom = narrow (v[12]);
    r.maskRowBytes = v[13];
    return true;
}

bool ExchangeFile::writeInt32 (std::int32_t value)
{
    const auto u = (std::uint32_t) value;
    const std::uint8_t b[4] = { (std::uint8_t) u, (std::uint8_t) (u >> 8), (std::uint8_t) (u >> 16), (std::uint8_t) (u >> 24) };
    return writeRaw (b, 4);
}

// The length counts the terminating zero: "abc" is written as 4 and then four bytes, and an empty
// text as 1 and a single zero.
bool ExchangeFile::writeString (const juce::String& text)
{
    const auto bytes = (size_t) text.getNumBytesAsUTF8();
    return writeInt32 ((std::int32_t) bytes + 1) && writeRaw (text.toRawUTF8(), bytes + 1);
}

bool ExchangeFile::writeBlob (const void* data, size_t size)
{
    // A larger size would turn negative in the 32-bit length, and readBlock refuses negative
    // lengths.
    if (size > (size_t) std::numeric_limits<std::int32_t>::max())
        return false;

    return writeInt32 ((std::int32_t) size) && writeRaw (data, size);
}

// Must list the fields in the order readHostRecord takes them apart; the 16-bit and 8-bit ones are
// widened to 32 bits here.
bool ExchangeFile::writeHostRecord (const HostRecord& r)
{
    const std::int32_t v[14] = { r.hiPlane, r.loPlane, r.left, r.top, r.right, r.bottom, r.imageMode, r.rowBytes, r.hasMask, r.maskLeft, r.maskTop, r.maskRight, r.maskBottom, r.maskRowBytes };
    for (auto value : v)
        if (! writeInt32 (value))
            return false;
    return true;
}

//==============================================================================
SxPropertySet readActionFile (const juce::File& file)
{
    // Stays empty when the file is missing, larger than 16 MiB or not parseable, so a caller
    // cannot tell these cases from an action without content. The size is tested before the file
    // is loaded.
    SxPropertySet action;
    if (file.existsAsFile() && file.getSize() <= 16 * 1024 * 1024)
        if (auto xml = corvane::parseUntrustedXml (file.loadFileAsString()))
            action.fromXml (xml.get());
    return action;
}

// Reads just the two leading fields, without loading the pixels. They are the same two that
// readExchangeImage starts with, so a change to the format has to reach both.
bool readExchangeHeader (const juce::File& file, juce::String& hostName, std::int32_t& replayFlag)
{
    ExchangeFile in (file);
    return in.isOpen() && in.readString (hostName) && in.readInt32 (replayFlag);
}

bool readExchangeImage (const juce::File& file, HostImage& image, juce::String& error)
{
    ExchangeFile in (file);
    if (! in.isOpen())
    {
        error = "the exchange file could not be opened";
        return false;
    }

    // The block after the replay flag is not used, but it must be read to bring the position to
    // the host record.
    juce::MemoryBlock discarded;
    if (! (in.readString (image.hostName) && in.readInt32 (image.replayFlag) && in.readBlock (discarded)
           && in.readHostRecord (image.record) && in.readBlock (image.pixels) && in.readBlock (image.maskBytes)))
    {
        error = "the exchange file is short or a length in it is wrong";
        return false;
    }

    // Up to here only the lengths are known to match the file; whether the record describes rows
    // that lie inside the blocks is decided by this call. On failure the image may already be
    // partly filled.
    return checkHostImage (image, error);
}

//==============================================================================
namespace
{
    // The largest side accepted: the record's fields are 16-bit.
    constexpr int maxSide = 32767;

    // As convertHostImage reads them, 1 and 10 hold one grey plane and 3 and 11 three colour
    // planes, with 10 and 11 using two bytes a sample. Planes beyond those are optional. A mode
    // added here needs its own branch in both conversions, whose last branch takes whatever is
    // left.
    bool modeAndPlanesKnown (int mode, int planes)
    {
        switch (mode)
        {
            case 1:
            case 10:
                return planes == 1 || planes == 2;
            case 3:
            case 11:
                return planes >= 3 && planes <= 5;
            default:
                return false;
        }
    }

    // Rows of stride bytes, the last needing only rowLength bytes, within size bytes.
    bool rowsFit (std::int64_t stride, std::int64_t rowLength, int rows, std::int64_t size)
    {
        // The last row may lack its padding: 3 rows of 12 bytes with a stride of 16 need 16 * 2 +
        // 12 = 44 bytes, not 48. A zero or negative stride is refused, as rowLength must be
        // positive. The 64-bit product cannot overflow with these ranges.
        return stride >= rowLength && rowLength > 0 && rows > 0 && stride * (rows - 1) + rowLength <= size;
    }
} // namespace

bool checkHostImage (const HostImage& image, juce::String& error)
{
    const auto& r = image.record;
    const int width = r.getWidth(), height = r.getHeight(), planes = r.getPlanes();

    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
    {
        error = "the picture rectangle is empty or too large";
        return false;
    }

    if (! modeAndPlanesKnown (r.imageMode, planes))
    {
        error = "the picture's mode " + juce::String (r.imageMode) + " with " + juce::String (planes) + " planes is not supported";
        return false;
    }

    const auto rowLength = (std::int64_t) width * planes * r.getBytesPerSample();
    if (! rowsFit (r.rowBytes, rowLength, height, (std::int64_t) image.pixels.getSize()))
    {
        error = "the pixel rows do not fit the pixel block";
        return false;
    }

    // A record that announces a mask but comes with an empty block counts as having none.
    // convertHostImage repeats this condition, and the two must stay alike, or it would read rows
    // that were not checked.
    if (r.hasMask != 0 && image.maskBytes.getSize() > 0)
    {
        // The mask may be larger than the picture but not smaller, because one mask byte is read
        // for every picture pixel.
        const int maskWidth = r.maskRight - r.maskLeft, maskHeight = r.maskBottom - r.maskTop;
        if (maskWidth < width || maskHeight < height
            || ! rowsFit (r.maskRowBytes, width, height, (std::int64_t) image.maskBytes.getSize()))
        {
            error = "the mask rows do not fit the mask block";
            return false;
        }
    }

    return true;
}

// Full scale is 32768, which divides to 256 and is capped at 255; 16384 gives 128. It undoes the
// grey * 128 of packHostPixels exactly.
std::uint8_t greySample16 (unsigned v) noexcept
{
    return (std::uint8_t) juce::jmin (255u, v / 128u);
}

// Scales 0..32768 to 0..255, rounding down: 16384 gives 127. Values above 32768 are capped, and
// even 65535 * 255 fits 32 bits.
std::uint8_t colourSample16 (unsigned v) noexcept
{
    return (std::uint8_t) juce::jmin (255u, (v * 255u) >> 15);
}

// Checks the image itself, so it can be given one that did not come from readExchangeImage. The
// result is assigned only at the end; after a failure it still holds what it held before.
bool convertHostImage (const HostImage& image, HostPicture& result, juce::String& error)
{
    if (! checkHostImage (image, error))
        return false;

    const auto& r = image.record;
    const int width = r.getWidth(), height = r.getHeight(), planes = r.getPlanes();
    const int mode = r.imageMode;

    Retained<SxImageRgbaBytes> picture (SxImageRgbaBytes::create (width, height));
    Retained<SxImageAlphaByte> mask (SxImageAlphaByte::create (width, height));
    if (picture == nullptr || mask == nullptr || picture->isEmpty() || mask->isEmpty())
    {
        error = "there is not enough memory for the picture";
        return false;
    }

    const auto* pixels = static_cast<const std::uint8_t*> (image.pixels.getData());
    auto* out = picture->getData();
    auto* maskOut = mask->getData();
    const bool fivePlanes = planes == 5;

    // Each band writes only its own rows of the picture and the mask and otherwise just reads, so
    // no band depends on another.
    corvane::forEachRowBand (height, 16, [&] (int begin, int end)
                             {
                                 for (int y = begin; y < end; ++y)
                                 {
                                     const auto* s = pixels + (std::int64_t) y * r.rowBytes;
                                     auto* d = out + (std::int64_t) y * width;
                                     auto* m = maskOut + (std::int64_t) y * width;
                                     // Without a selection from the host the whole picture is edited.
                                     std::fill (m, m + width, (std::uint8_t) 255);

                                     for (int x = 0; x < width; ++x, s += planes * r.getBytesPerSample())
                                     {
                                         // Every branch below sets r, g and b; a keeps its
                                         // starting value when the host sends no plane for it.
                                         SxRgbaPixel p (255, 0, 0, 0);

                                         if (mode == 1)
                                         {
                                             p.r = p.g = p.b = s[0];
                                             if (planes == 2)
                                                 p.a = s[1];
                                         }
                                         else if (mode == 10)
                                         {
                                             p.r = p.g = p.b = greySample16 ((unsigned) s[0] | ((unsigned) s[1] << 8));
                                         }
                                         else if (mode == 3)
                                         {
                                             p.r = s[0];
                                             p.g = s[1];
                                             p.b = s[2];
                                             if (planes >= 4)
                                                 p.a = s[3];
                                             // The fifth plane runs opposite to the mask: 0 from
                                             // the host becomes 255, fully edited, and 255 becomes
                                             // 0.
                                             if (fivePlanes)
                                                 m[x] = (std::uint8_t) (255 - s[4]);
                                         }
                                         else
                                         {
                                             // Only mode 11 gets this far, since checkHostImage
                                             // lets no other through. Samples are stored low byte
                                             // first.
                                             const auto sample = [s] (int i)
                                             { return colourSample16 ((unsigned) s[2 * i] | ((unsigned) s[2 * i + 1] << 8)); };
                                             p.r = sample (0);
                                             p.g = sample (1);
                                             p.b = sample (2);
                                             if (planes >= 4)
                                                 p.a = sample (3);
                                             if (fivePlanes)
                                                 m[x] = (std::uint8_t) (255 - sample (4));
                                         }

                                         d[x] = p;
                                     }
                                 } });

    // Runs after the bands, so a separate mask replaces whatever a fifth plane put there. It is
    // inverted in the same way.
    if (r.hasMask != 0 && image.maskBytes.getSize() > 0)
    {
        const auto* maskIn = static_cast<const std::uint8_t*> (image.maskBytes.getData());
        for (int y = 0; y < height; ++y)
        {
            const auto* s = maskIn + (std::int64_t) y * r.maskRowBytes;
            auto* m = maskOut + (std::int64_t) y * width;
            for (int x = 0; x < width; ++x)
                m[x] = (std::uint8_t) (255 - s[x]);
        }
    }

    result.picture = std::move (picture);
    result.mask = std::move (mask);
    return true;
}

// Returns an empty block when the original fails its check or the picture's size differs from it;
// the error text is dropped, so emptiness is the caller's only sign.
juce::MemoryBlock packHostPixels (const SxImageRgbaBytes& picture, const HostImage& original)
{
    juce::String error;
    const auto& r = original.record;
    if (! checkHostImage (original, error) || picture.getWidth() != r.getWidth() || picture.getHeight() != r.getHeight())
        return {};

    // Starting from a copy of the host's bytes keeps what is not written below: row padding, a
    // fifth plane, and the second plane of mode 10.
    juce::MemoryBlock block (original.pixels);
    const int width = r.getWidth(), planes = r.getPlanes(), step = planes * r.getBytesPerSample();
    auto* bytes = static_cast<std::uint8_t*> (block.getData());
    const auto* in = picture.getData();

    corvane::forEachRowBand (r.getHeight(), 16, [&] (int begin, int end)
                             {
                                 for (int y = begin; y < end; ++y)
                                 {
                                     auto* d = bytes + (std::int64_t) y * r.rowBytes;
                                     const auto* s = in + (std::int64_t) y * width;

                                     for (int x = 0; x < width; ++x, d += step)
                                     {
                                         const auto& p = s[x];
                                         // The integer mean leaves a pixel with equal channels as
                                         // it was; one coloured by an edit is rounded down, so
                                         // 254, 255, 255 gives 254.
                                         const std::uint8_t grey = (std::uint8_t) ((p.r + p.g + p.b) / 3);
                                         const auto put16 = [d] (int i, unsigned v)
                                         {
                                             d[2 * i] = (std::uint8_t) v;
                                             d[2 * i + 1] = (std::uint8_t) (v >> 8);
                                         };

                                         switch (r.imageMode)
                                         {
                                             case 1:
                                                 d[0] = grey;
                                                 if (planes == 2)
                                                     d[1] = p.a;
                                                 break;
                                             case 10:
                                                 put16 (0, grey * 128u);
                                                 break;
                                             case 3:
                                                 d[0] = p.r;
                                                 d[1] = p.g;
                                                 d[2] = p.b;
                                                 if (planes >= 4)
                                                     d[3] = p.a;
                                                 break;
                                             default:
                                                 // Rounds up, because colourSample16 rounds down: 1
                                                 // becomes 129, which reads back as 1, whereas 128
                                                 // would read back as 0. 255 becomes exactly 32768.
                                                 put16 (0, (p.r * 32768u + 254u) / 255u);
                                                 put16 (1, (p.g * 32768u + 254u) / 255u);
                                                 put16 (2, (p.b * 32768u + 254u) / 255u);
                                                 if (planes >= 4)
                                                     put16 (3, (p.a * 32768u + 254u) / 255u);
                                                 break;
                                         }
                                     }
                                 } });

    return block;
}

//==============================================================================
namespace
{
    // The commit is reached only when every write has succeeded, so a half-written result is not
    // committed.
    bool writeReplacing (const juce::File& target, const std::function<bool (ExchangeFile&)>& write)
    {
        platform::ReplacingFile file (target);
        ExchangeFile out (file);
        return write (out) && file.commit();
    }
} // namespace

// The order is the format: name, action, pixels, each behind its length. Any failed write stops
// the chain.
bool writeExchangeResult (const juce::File& file, const juce::String& applicationName, const juce::String& actionXml, const juce::MemoryBlock& pixels)
{
    return writeReplacing (file, [&] (ExchangeFile& out)
                           { return out.writeString (applicationName) && out.writeString (actionXml) && out.writeBlob (pixels.getData(), pixels.getSize()); });
}

// The whole file is one integer, the four bytes 20 00 00 00 in hex.
bool writeExchangeDataFile (const juce::File& file)
{
    return writeReplacing (file, [] (ExchangeFile& out)
                           { return out.writeInt32 (32); });
}

bool writeSettingsContainer (const juce::File& file, const SxPropertySet& settings)
{
    // Refused before the output is opened: an unset path, or one whose folder does not exist.
    if (file == juce::File() || ! platform::isFolder (file.getParentDirectory()))
        return false;

    platform::ReplacingFile out (file);
    // The stream's own writeInt is little-endian as well, so this number has the byte order of the
    // exchange files. It must come before the settings, and the commit last.
    return out.writeInt (container::magicVer2) && settings.writeToStream (out) && out.commit();
}

} // namespace corvane::host
