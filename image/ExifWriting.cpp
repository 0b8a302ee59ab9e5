/*
 * Edits the list of JPEG sections held by an ExifReader and writes the result back to disk.
 * Inserting, removing and replacing a thumbnail work on the sections in memory; writeJpegFile then
 * joins them into a file again. A section's data starts with its own two length bytes, high byte
 * first, so code that alters a payload must keep data, those bytes and size in step. File contents
 * go out through writeAtomically, which prepares the folder and commits only after a complete
 * write.
 */
#include "ExifReader.h"
#include "ExifReaderHelpers.h"
#include "platform/FileMoves.h"
#include "platform/ReplacingFile.h"

#include <cstring>

namespace corvane
{
using namespace exif_helpers;

namespace
{
    // Bytes 0 and 1 are the section length, so the signature is looked for at 2. The size test
    // keeps memcmp inside the data and tiffStart within its end.
    bool isExifPayload (const ExifSection& s)
    {
        return s.kind == 0xe1 && s.data.size() >= 8 && std::memcmp (s.data.data() + 2, "Exif", 4) == 0;
    }

    // Three markers between 0xc0 and 0xcf don't start a frame: 0xc4 (Huffman tables), 0xc8
    // (reserved) and 0xcc (arithmetic coding conditioning).
    bool isStartOfFrame (int kind)
    {
        return kind >= 0xc0 && kind <= 0xcf && kind != 0xc4 && kind != 0xc8 && kind != 0xcc;
    }

    // Offset of the TIFF header from the start of an EXIF section's data.
    constexpr size_t tiffStart = 8;
} // namespace

//==============================================================================
const ExifSection* ExifReader::findSection (int kind) const
{
    for (auto& s : sections)
        if (s.kind == kind)
            return &s;
    return nullptr;
}

const ExifSection* ExifReader::findExifSection() const
{
    for (auto& s : sections)
        if (isExifPayload (s))
            return &s;
    return nullptr;
}

// Builds a section from a payload that doesn't include the length bytes and places it before the
// section now at index; an index past the end appends. On false the list is unchanged.
bool ExifReader::insertSection (size_t index, int kind, const void* payload, size_t payloadSize)
{
    // The 16-bit length counts its own two bytes, so at most 65533 payload bytes fit.
    if (payloadSize > 0xffff - 2 || sections.size() >= maxSections)
        return false;

    ExifSection s;
    s.kind = kind;
    s.size = (unsigned) payloadSize + 2;
    s.data.resize (payloadSize + 2);
    // High byte first: a payload of 300 bytes gives size 302, stored as 0x01 0x2e.
    s.data[0] = (uint8_t) (s.size >> 8);
    s.data[1] = (uint8_t) s.size;
    if (payloadSize > 0)
        std::memcpy (s.data.data() + 2, payload, payloadSize);

    sections.insert (sections.begin() + (std::ptrdiff_t) std::min (index, sections.size()), std::move (s));
    return true;
}

bool ExifReader::removeSectionsOfKind (int kind)
{
    const auto before = sections.size();
    std::erase_if (sections, [kind] (const ExifSection& s)
                   { return s.kind == kind; });
    return sections.size() != before;
}

// Returns how many sections were dropped. A JFIF section (0xe0) is among those that go;
// writeJpegFile then makes a new one from info.
int ExifReader::removeUnknownSections()
{
    const auto before = sections.size();
    std::erase_if (sections, [] (const ExifSection& s)
                   {
                       switch (s.kind)
                       {
                           case 0xc4: // Huffman tables
                           case 0xcc: // arithmetic coding conditioning
                           case 0xdb: // quantisation tables
                           case 0xdd: // restart interval
                           case 0xda: // start of scan
                           case 0xfe: // comment
                           case 0xe1: // EXIF (only kept when it is one)
                           case 0xed: // IPTC
                           case ExifSection::xmpKind:
                           case ExifSection::imageKind:
                               return false;
                           default:
                               return ! isStartOfFrame (s.kind);
                       } });
    return (int) (before - sections.size());
}

void ExifReader::keepOnlyMetadataSections()
{
    std::erase_if (sections, [] (const ExifSection& s)
                   { return ! (isExifPayload (s) || s.kind == ExifSection::xmpKind || s.kind == 0xfe || s.kind == 0xed); });
    // Tables and picture data are gone, so writeJpegFile must refuse from here on.
    haveAll = false;
}

//==============================================================================
juce::MemoryBlock ExifReader::buildMinimalExifPayload (const std::string& dateTime)
{
    // Both date values hold 19 characters and a terminating zero.
    char date[20] = {};
    std::memcpy (date, dateTime.data(), std::min<size_t> (dateTime.size(), 19));

    // JUCE writes shorts and ints low byte first, which matches the II byte order mark written
    // below.
    juce::MemoryOutputStream out;
    auto u16 = [&] (int v)
    { out.writeShort ((short) v); };
    auto u32 = [&] (uint32_t v)
    { out.writeInt ((int) v); };
    // One directory entry takes 12 bytes. A value longer than four bytes doesn't fit in it, so for
    // the dates the last field holds an offset.
    auto entry = [&] (int tag, int format, uint32_t count, uint32_t value)
    {
        u16 (tag);
        u16 (format);
        u32 (count);
        u32 (value);
    };

    // Offsets count from the II mark, not from Exif. The first directory starts at 8 and takes 30
    // bytes, so the first date is at 38, the second directory at 58 and the second date at 76.
    // They must follow the order of the writes below; one more entry shifts what comes after it.
    constexpr uint32_t ifd0 = 8, ifd0Size = 2 + 2 * 12 + 4;
    constexpr uint32_t date0 = ifd0 + ifd0Size, subIfd = date0 + 20, date1 = subIfd + 2 + 12 + 4;

    out.write ("Exif\0\0II", 8);
    u16 (42);
    u32 (ifd0);
    u16 (2);
    entry (306, 2, 20, date0);
    entry (34665, 4, 1, subIfd);
    u32 (0);
    out.write (date, 20);
    u16 (1);
    entry (36867, 2, 20, date1);
    u32 (0);
    out.write (date, 20);
    return out.getMemoryBlock();
}

bool ExifReader::insertMinimalExifSection (const std::string& dateTime)
{
    if (findExifSection() != nullptr)
    {
        message ("Image already has an EXIF header\n");
        return false;
    }

    const auto payload = buildMinimalExifPayload (dateTime);
    if (! insertSection (0, 0xe1, payload.getData(), payload.getSize()))
        return false;

    // The section went in at index 0, so it is the front one. Decoding it brings info in line with
    // the new header.
    auto& s = sections.front();
    processHeader (s.data.data(), s.data.size());
    return true;
}

// Renames the files in the folder that have the same name up to the last extension, such as
// shot.jpg and shot.xmp to trip.jpg and trip.xmp. Subfolders are not searched, and finding nothing
// to rename counts as success.
bool ExifReader::renameFilesSharingBaseName (const juce::File& file, const juce::String& newBaseName)
{
    if (newBaseName.isEmpty() || newBaseName.containsAnyOf ("/\\"))
    {
        message (formatted ("Invalid new name '%s'\n", newBaseName.toRawUTF8()));
        return false;
    }

    const auto folder = file.getParentDirectory();
    const auto base = file.getFileNameWithoutExtension();
    // The moves are collected first, so a target that already exists stops the job before a single
    // file has been renamed.
    std::vector<std::pair<juce::File, juce::File>> moves;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto& f = entry.getFile();
        if (f.getFileNameWithoutExtension() != base)
            continue;
        const auto target = folder.getChildFile (newBaseName + f.getFileExtension());
        if (target == f)
            continue;
        if (target.exists())
        {
            message (formatted ("Can't rename '%s': '%s' exists\n", f.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()));
            return false;
        }
        moves.emplace_back (f, target);
    }

    bool ok = true;
    // A failed move doesn't stop the rest, and moves already made are not undone.
    for (auto& [from, to] : moves)
        if (! from.moveFileTo (to))
        {
            message (formatted ("Could not rename '%s'\n", from.getFullPathName().toRawUTF8()));
            ok = false;
        }
    return ok;
}

//==============================================================================
bool ExifReader::ensurePathExists (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    if (platform::isFolder (folder))
        return true;

    // The nearest existing ancestor must be a folder; anything else there blocks the path.
    for (auto f = folder; f.getFullPathName().isNotEmpty() && f != f.getParentDirectory(); f = f.getParentDirectory())
    {
        if (platform::isFolder (f))
            break;
        // Given /a/b/c with a plain file at b, c is passed over as missing and b is the conflict.
        if (f.exists())
        {
            message (formatted ("Can't create path '%s' due to file conflict\n", folder.getFullPathName().toRawUTF8()));
            return false;
        }
    }

    if (! folder.createDirectory().wasOk())
    {
        message (formatted ("Could not create directory '%s'\n", folder.getFullPathName().toRawUTF8()));
        return false;
    }
    return true;
}

// The commit runs only if write returned true, so a callback must report a failed write instead of
// ignoring it.
bool ExifReader::writeAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
{
    if (! ensurePathExists (target))
        return false;

    platform::ReplacingFile out (target);
    const bool ok = write (out) && out.commit();
    if (! ok)
        message (formatted ("Could not write '%s'\n", target.getFullPathName().toRawUTF8()));
    return ok;
}

//==============================================================================
bool ExifReader::saveThumbnail (const juce::File& target)
{
    const auto* s = findExifSection();
    if (s == nullptr)
    {
        message ("No EXIF header to take a thumbnail from\n");
        return false;
    }

    // Decoded again so the place fits this section, whatever was decoded last.
    ExifReader scratch;
    scratch.setEchoesMessages (false);
    scratch.processHeader (s->data.data(), s->data.size());
    const auto& found = scratch.getInfo();

    // The stored offset counts from the TIFF header, so an offset of 200 is byte 208 of the
    // section.
    const size_t at = tiffStart + found.thumbnailOffset;
    // Comparing at with the size first keeps the subtraction from wrapping below zero.
    if (found.thumbnailSize == 0 || found.thumbnailOffset == 0 || at > s->data.size() || s->data.size() - at < found.thumbnailSize)
    {
        message ("Image contains no thumbnail\n");
        return false;
    }

    const uint8_t* bytes = s->data.data() + at;
    const size_t size = found.thumbnailSize;
    return writeAtomically (target, [&] (juce::OutputStream& out)
                            { return out.write (bytes, size); });
}

// Cuts the EXIF section at the thumbnail, appends the source file's bytes and corrects the size
// tag and the section length. An empty source leaves a thumbnail of size 0. The checks come before
// the first change, so a failure leaves the section as it was.
bool ExifReader::replaceThumbnail (const juce::File& source)
{
    ExifSection* s = nullptr;
    for (auto& each : sections)
        if (isExifPayload (each))
        {
            s = &each;
            break;
        }
    if (s == nullptr)
    {
        message ("No EXIF header to put a thumbnail in\n");
        return false;
    }

    ExifReader scratch;
    scratch.setEchoesMessages (false);
    scratch.processHeader (s->data.data(), s->data.size());
    const auto& found = scratch.getInfo();

    // Everything from the thumbnail's offset on is cut off, so data behind it would be lost.
    if (found.thumbnailOffset == 0 || found.thumbnailSizeOffset == 0 || ! found.thumbnailAtEnd)
    {
        message ("Image contains no thumbnail at the end of its EXIF header to replace\n");
        return false;
    }

    const size_t keep = tiffStart + found.thumbnailOffset;
    // The whole section may hold 65535 bytes. With a thumbnail offset of 1000, keep is 1008 and
    // 64527 bytes remain.
    const size_t room = keep < 0xffff ? 0xffff - keep : 0;
    const auto sourceSize = source.getSize();
    if (! source.existsAsFile() || sourceSize < 0)
    {
        message (formatted ("Could not read thumbnail file '%s'\n", source.getFullPathName().toRawUTF8()));
        return false;
    }
    // Tested before loading, so a huge file isn't read into memory, and again afterwards because
    // the file may have grown meanwhile.
    if ((juce::uint64) sourceSize > room)
    {
        message ("Thumbnail is too large to insert into the EXIF header\n");
        return false;
    }

    juce::MemoryBlock thumbnail;
    if (sourceSize > 0 && ! source.loadFileAsData (thumbnail))
    {
        message (formatted ("Could not read thumbnail file '%s'\n", source.getFullPathName().toRawUTF8()));
        return false;
    }
    if (thumbnail.getSize() > room)
    {
        message ("Thumbnail is too large to insert into the EXIF header\n");
        return false;
    }

    // The size tag's value, in the header's byte order.
    const size_t sizeAt = tiffStart + found.thumbnailSizeOffset;
    const size_t sizeBytes = scratch.thumbnailSizeFormat == 3 ? 2 : 4;
    if (scratch.thumbnailSizeFormat != 3 && scratch.thumbnailSizeFormat != 4)
    {
        message ("Thumbnail size tag has an unexpected format\n");
        return false;
    }
    // The size value is patched after the cut, so it must lie wholly in the bytes that are kept.
    if (sizeAt > keep || keep - sizeAt < sizeBytes)
    {
        message ("Thumbnail size tag lies in the thumbnail\n");
        return false;
    }

    const auto newSize = (uint32_t) thumbnail.getSize();
    if (sizeBytes == 2 && newSize > 0xffff)
    {
        message ("Thumbnail is too large for its size tag\n");
        return false;
    }

    std::vector<uint8_t> data (s->data.begin(), s->data.begin() + (std::ptrdiff_t) keep);
    data.insert (data.end(), (const uint8_t*) thumbnail.getData(), (const uint8_t*) thumbnail.getData() + thumbnail.getSize());
    // i counts from the low byte. For size 0x1234 in two bytes, Motorola order puts 0x12 at sizeAt
    // and 0x34 at sizeAt + 1; the other order swaps them.
    for (size_t i = 0; i < sizeBytes; ++i)
        data[sizeAt + (scratch.motorola ? sizeBytes - 1 - i : i)] = (uint8_t) (newSize >> (8 * i));

    const auto length = (unsigned) data.size();
    data[0] = (uint8_t) (length >> 8);
    data[1] = (uint8_t) length;
    s->data = std::move (data);
    s->size = length;

    info.thumbnailOffset = found.thumbnailOffset;
    info.thumbnailSize = newSize;
    return true;
}

//==============================================================================
bool ExifReader::writeJpegFile (const juce::File& target)
{
    if (! haveAll)
    {
        message ("Can't write back - didn't read all\n");
        return false;
    }

    return writeAtomically (target, [this] (juce::OutputStream& out)
                            {
                                bool ok = out.writeByte ((char) 0xff) && out.writeByte ((char) 0xd8);

                                // A JFIF header first, unless the sections bring one.
                                if (sections.empty() || sections.front().kind != 0xe0)
                                {
                                    // The length 0x0010 counts the 16 bytes after the marker.
                                    // Densities go high byte first: 300 becomes 0x01 0x2c.
                                    const uint8_t jfif[] = { 0xff, 0xe0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01,
                                                             info.jfifUnits,
                                                             (uint8_t) (info.jfifXDensity >> 8), (uint8_t) info.jfifXDensity,
                                                             (uint8_t) (info.jfifYDensity >> 8), (uint8_t) info.jfifYDensity,
                                                             0x00, 0x00 };
                                    ok = ok && out.write (jfif, sizeof (jfif));
                                }

                                for (auto& s : sections)
                                {
                                    // Picture data goes out as stored, with no marker in front.
                                    if (s.kind == ExifSection::imageKind)
                                    {
                                        ok = ok && out.write (s.data.data(), s.data.size());
                                        continue;
                                    }
                                    // xmpKind exists only in memory; in the file XMP shares marker
                                    // 0xe1 with EXIF. The length bytes are already at the start of
                                    // data.
                                    const int marker = s.kind == ExifSection::xmpKind ? 0xe1 : s.kind;
                                    ok = ok && out.writeByte ((char) 0xff) && out.writeByte ((char) marker)
                                         && out.write (s.data.data(), s.data.size());
                                }
                                return ok; });
}

} // namespace corvane
