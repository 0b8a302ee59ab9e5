/*
 * Reads and writes the container that holds a property set and a JPEG thumbnail, and reads the
 * older XML and plain-text forms as well. The readers look at the first four bytes: a known magic
 * leads to the binary set, anything else to the text forms, and a read counts as successful only
 * if it yielded content. Writing goes the other way: the render becomes a thumbnail, the set and
 * the JPEG are streamed out behind a placeholder header, and the header is filled in last, once
 * the JPEG's place is known. readThumbnail relies on that header to reach the picture without
 * reading the set.
 */
#include "image/SxContainerFile.h"

#include "framework_changes/ImageFormats.h"
#include "image/PictureLoading.h"
#include "image/SafeXml.h"
#include "image/Utf8Text.h"
#include "platform/ReplacingFile.h"

#include <cstring>
#include <limits>

namespace corvane::container
{
namespace
{
    // The first int32 of a stream; a stream shorter than four bytes reads as 0, which
    // selects the text forms.
    int32_t readMagic (juce::InputStream& in)
    {
        // Moves the stream four bytes on. Callers that then take the text form have to go back, or
        // pass over those bytes on purpose.
        char bytes[4] {};
        if (in.read (bytes, 4) != 4)
            return 0;

        return (int32_t) juce::ByteOrder::littleEndianInt (bytes);
    }

    bool isBinaryForm (int32_t magic) noexcept { return magic == magicVer3 || magic == magicVer2; }

    // The set of a "VER3" or "VER2" container, read from just after the magic. A
    // header cut short leaves the set empty.
    void readBinaryForm (juce::InputStream& in, int32_t magic, SxPropertySet& set)
    {
        // Only this form has two int32 fields, the thumbnail's offset and length, between the
        // magic and the set. They are skipped here because the set follows them directly.
        if (magic == magicVer3)
        {
            char offsets[8];
            if (in.read (offsets, 8) != 8)
                return;
        }

        set.readFromStream (in);
    }

    juce::String textOf (const void* data, size_t size)
    {
        auto* bytes = static_cast<const uint8_t*> (data);

        // Editors put a byte-order mark before UTF-8 text.
        if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        {
            bytes += 3;
            size -= 3;
        }

        return stringFromUntrustedUtf8 (bytes, size);
    }

    // The XML form of a set; false when the text is not XML.
    bool readXmlForm (const juce::String& text, SxPropertySet& set)
    {
        const auto xml = parseUntrustedXmlAllowingPlainDoctype (text);
        if (xml == nullptr)
            return false;

        set.fromXml (xml.get());
        return true;
    }

    // The readers' test of success: a header cut short or XML without properties leaves the set
    // empty and so counts as a failure.
    bool hasProperties (SxPropertySet& set) { return set.getAllProperties().size() > 0; }

    // The bytes from the stream's position up to the next NUL (or the end); the
    // stream is left just after the NUL.
    juce::MemoryBlock readUpToNul (juce::InputStream& in)
    {
        juce::MemoryOutputStream text;
        char chunk[4096];

        for (;;)
        {
            // Kept because a chunk usually reads past the NUL. With start 4 and the NUL at index
            // 100 of the chunk, the stream is put back to 105, the first byte after it.
            const auto start = in.getPosition();
            const auto got = in.read (chunk, (int) sizeof (chunk));
            if (got <= 0)
                break;

            if (auto* nul = static_cast<const char*> (std::memchr (chunk, 0, (size_t) got)))
            {
                const auto length = (size_t) (nul - chunk);
                text.write (chunk, length);
                in.setPosition (start + (juce::int64) length + 1);
                break;
            }

            text.write (chunk, (size_t) got);
        }

        return text.getMemoryBlock();
    }
} // namespace

//==============================================================================
bool readPresetFile (const juce::File& file, SxPropertySet& set, juce::StringArray& textLines)
{
    set.clear();

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    if (const auto magic = readMagic (in); isBinaryForm (magic))
    {
        readBinaryForm (in, magic, set);
        return hasProperties (set);
    }

    // The four bytes taken as a magic are the start of the text here, so they are read again.
    in.setPosition (0);
    return readTextForm (in, set, textLines) && hasProperties (set);
}

bool readTextForm (juce::InputStream& in, SxPropertySet& set, juce::StringArray& textLines)
{
    // Checked before anything is loaded, so an oversized file never gets into memory.
    const auto size = in.getTotalLength() - in.getPosition();
    if (size <= 0 || size > maxTextFormSize)
        return false;

    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes);

    const auto text = textOf (bytes.getData(), bytes.getSize());
    if (readXmlForm (text, set))
        return true;

    // Text that is not XML is handed back as lines while the result is still false, so a caller
    // has to look at textLines to tell this case from a plain failure. Empty text leaves the
    // caller's lines untouched.
    if (text.isNotEmpty())
    {
        textLines.clear();
        textLines.addLines (text);
    }

    return false;
}

bool readPresetBlock (const void* data, size_t size, SxPropertySet& set)
{
    set.clear();

    if (data == nullptr || size == 0)
        return false;

    // The false makes the stream read the caller's bytes in place rather than copy them; data has
    // to stay valid during this call only.
    juce::MemoryInputStream in (data, size, false);

    // The result of the XML reader can be ignored: on failure, or when the text is too large to be
    // tried, the set stays empty and the last line returns false. Unlike readPresetFile, no text
    // lines are handed back.
    if (const auto magic = readMagic (in); isBinaryForm (magic))
        readBinaryForm (in, magic, set);
    else if ((juce::int64) size <= maxTextFormSize)
        readXmlForm (textOf (data, size), set);

    return hasProperties (set);
}

juce::Image readThumbnail (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk() || readMagic (in) != magicVer3)
        return {};

    char offsetBytes[4];
    if (in.read (offsetBytes, 4) != 4)
        return {};

    // Read as signed and then widened, so a value with the top bit set turns negative and fails
    // the lower bound below.
    const auto offset = (juce::int64) (int32_t) juce::ByteOrder::littleEndianInt (offsetBytes);
    // The offset comes from the file, so it has to lie behind the header and before the end. The
    // format check further down reads from the stream, which is why the position is set a second
    // time before decoding.
    if (offset < headerSize || offset >= in.getTotalLength() || ! in.setPosition (offset))
        return {};

    // Decoded at the size it is shown, whatever sides the file claims.
    if (! JPEGImageFormat().canUnderstand (in) || ! in.setPosition (offset))
        return {};
    return loadThumbnail (in, thumbnailSide);
}

bool readProjectFile (const juce::File& file, ProjectContents& contents)
{
    contents.set.clear();
    contents.oldFormPicture.reset();

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    if (const auto magic = readMagic (in); isBinaryForm (magic))
    {
        readBinaryForm (in, magic, contents.set);
        return hasProperties (contents.set);
    }

    // The old form: an ignored int32, the XML text ended by NUL, the picture record.
    if (! in.setPosition (4))
        return false;

    // Stops just after the NUL, exactly where the picture record begins, so the text has to be
    // read before the picture.
    const auto bytes = readUpToNul (in);
    if (! readXmlForm (textOf (bytes.getData(), bytes.getSize()), contents.set))
        return false;

    contents.oldFormPicture.reset (SxImageRgbaBytes::createFromStream (in));
    // A picture alone is enough here, even if the XML held no properties.
    return hasProperties (contents.set) || contents.oldFormPicture != nullptr;
}

//==============================================================================
SxPixelRect coverRect (int width, int height, SxPixelRect target)
{
    // Rectangle edges are inclusive: 0 to 99 is 100 pixels wide, hence the + 1 here and the - 1 in
    // the returned right and bottom.
    const auto boxWidth = (double) (int) (target.right - target.left + 1.0f);
    const auto boxHeight = (double) (int) (target.bottom - target.top + 1.0f);

    // Leaves before the division by height below.
    if (width <= 0 || height <= 0)
        return { 0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f };

    // Fits the width first and switches to the height if the box would not be filled. A 400 x 200
    // picture in a 100 x 100 box has aspect 2 and h = 50, too low, so h becomes 100 and w 200.
    // Centred, it runs from -50 to 149 across and 0 to 99 down.
    const double aspect = (double) width / (double) height;
    double w = boxWidth, h = boxWidth / aspect;

    if (boxHeight > h)
    {
        h = boxHeight;
        w = aspect * boxHeight;
    }

    const auto left = (float) (target.left - (w - boxWidth) * 0.5);
    const auto top = (float) (target.top - (h - boxHeight) * 0.5);
    return { left, top, (float) (left + w - 1.0), (float) (top + h - 1.0) };
}

Retained<SxImageRgbaBytes> makeThumbnail (const SxImageRgbaBytes* render)
{
    Retained<SxImageRgbaBytes> drawn (SxImageRgbaBytes::create (thumbnailSide, thumbnailSide));
    Retained<SxImageRgbaBytes> thumbnail (SxImageRgbaBytes::create (thumbnailSide, thumbnailSide));
    if (drawn == nullptr || thumbnail == nullptr)
        return {};

    // With a null or empty render nothing is drawn over this fill, and a thumbnail is still
    // produced.
    drawn->fill ({ 255, 0, 0, 0 });

    if (render != nullptr && ! render->isEmpty())
    {
        const auto side = (float) thumbnailSide - 1.0f;
        const SxPixelRect whole { 0.0f, 0.0f, (float) render->getWidth() - 1.0f, (float) render->getHeight() - 1.0f };
        drawn->drawScaled (render, whole, coverRect (render->getWidth(), render->getHeight(), { 0.0f, 0.0f, side, side }), SxResampleMode::boxAverage);
    }

    // Grey shows where the render was transparent.
    thumbnail->fill ({ 255, 127, 127, 127 });
    thumbnail->blendFrom (drawn.get());
    return thumbnail;
}

bool writeContainerFile (const juce::File& target, const SxPropertySet& set, const SxImageRgbaBytes* render)
{
    const auto thumbnail = makeThumbnail (render);
    if (thumbnail == nullptr || ! target.getParentDirectory().createDirectory())
        return false;

    // Nameless until committed, so nothing of the user's is overwritten or deleted on a
    // road that fails.
    platform::ReplacingFile out (target);
    // The two zeros hold the place of the thumbnail's offset and length, unknown until the JPEG is
    // written. The chain stops at the first write that fails.
    bool written = out.writeInt (magicVer3) && out.writeInt (0) && out.writeInt (0) && set.writeToStream (out);

    // Taken right after the set, so it is the position of the JPEG's first byte.
    const auto offset = out.getPosition();
    written = written
              && JPEGImageFormat::writeOpaqueArgb (reinterpret_cast<const uint8_t*> (thumbnail->getData()),
                                                   thumbnail->getWidth(),
                                                   thumbnail->getHeight(),
                                                   {},
                                                   out);

    const auto end = out.getPosition();
    constexpr auto limit = (juce::int64) std::numeric_limits<int32_t>::max();
    // Both fields are int32, and an end within the limit means offset and length fit too. Position
    // 4 is just behind the magic: a JPEG from 1000 to 5000 is recorded as 1000 and 4000.
    written = written && end <= limit && out.setPosition (4) && out.writeInt ((int) offset) && out.writeInt ((int) (end - offset));

    return written && out.commit();
}

} // namespace corvane::container
