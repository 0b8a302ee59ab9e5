/*
 * Reads a JPEG stream marker by marker, stores the wanted segments as sections and fills an info
 * record from what they contain. A read starts by clearing the previous result, then walks the
 * segments up to the start-of-scan marker, handing each known kind to its own handler. The Exif
 * handler sets the base pointer, length and byte order that the later offset-based reads share,
 * then walks a tree of tag directories, including the GPS and maker note ones. Offsets inside Exif
 * data count from its TIFF header, not from the segment. Problems are collected as messages:
 * nonfatal ones skip an entry or a block, fatal ones discard sections and info. The places of
 * orientation values are remembered during the walk, so they can be overwritten afterwards in a
 * segment of the same layout.
 */
#include "ExifReader.h"
#include "ExifReaderHelpers.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

namespace corvane
{
using namespace exif_helpers;

namespace
{
    // Keeps "not a JPEG" apart from "a broken JPEG", because a caller may ask for the first to
    // count as success, while the second is a failure in every mode.
    enum class ReadResult
    {
        ok,
        notJpeg,
        failed
    };

    // The start-of-frame markers run from C0 to CF with three gaps: C4 holds Huffman tables, C8 is
    // reserved and CC holds arithmetic coding conditions. None of the three carries the picture
    // size.
    bool isIsoMarker (int marker)
    {
        switch (marker)
        {
            case 0xc0:
            case 0xc1:
            case 0xc2:
            case 0xc3:
            case 0xc5:
            case 0xc6:
            case 0xc7:
            case 0xc9:
            case 0xca:
            case 0xcb:
            case 0xcd:
            case 0xce:
            case 0xcf:
                return true;
            default:
                return false;
        }
    }

    // The example tables of the JPEG standard, in the zigzag order of DQT segments.
    constexpr uint8_t zigzagToNatural[64] = {
        0,
        1,
        8,
        16,
        9,
        2,
        3,
        10,
        17,
        24,
        32,
        25,
        18,
        11,
        4,
        5,
        12,
        19,
        26,
        33,
        40,
        48,
        41,
        34,
        27,
        20,
        13,
        6,
        7,
        14,
        21,
        28,
        35,
        42,
        49,
        56,
        57,
        50,
        43,
        36,
        29,
        22,
        15,
        23,
        30,
        37,
        44,
        51,
        58,
        59,
        52,
        45,
        38,
        31,
        39,
        46,
        53,
        60,
        61,
        54,
        47,
        55,
        62,
        63
    };

    // Stored row by row, unlike the entries of a DQT segment, so entry i of a segment is compared
    // with standardLuminance[zigzagToNatural[i]]. Entry 2, for instance, maps to index 8, whose
    // value is 12.
    constexpr uint8_t standardLuminance[64] = {
        16,
        11,
        10,
        16,
        24,
        40,
        51,
        61,
        12,
        12,
        14,
        19,
        26,
        58,
        60,
        55,
        14,
        13,
        16,
        24,
        40,
        57,
        69,
        56,
        14,
        17,
        22,
        29,
        51,
        87,
        80,
        62,
        18,
        22,
        37,
        56,
        68,
        109,
        103,
        77,
        24,
        35,
        55,
        64,
        81,
        104,
        113,
        92,
        49,
        64,
        78,
        87,
        103,
        121,
        120,
        101,
        72,
        92,
        95,
        98,
        112,
        100,
        103,
        99
    };

    // Takes text up to the first zero byte, the end of the value or the limit, whichever comes
    // first, so the source needs no terminator. A 40-byte value without a zero and a limit of 31
    // gives 31 characters.
    std::string boundedText (const uint8_t* p, size_t size, size_t limit)
    {
        const size_t n = std::min (size, limit);
        const auto* end = std::find (p, p + n, (uint8_t) 0);
        return std::string (p, end);
    }
} // namespace

ExifReader::ExifReader() { resetSections(); }

// Drops the results of the last read, messages included, but leaves the listing and echo settings
// as the caller made them.
void ExifReader::resetSections()
{
    sections.clear();
    haveAll = false;
    info = {};
    messages.clear();
}

//==============================================================================
void ExifReader::message (const std::string& text)
{
    // The cap bounds the memory a badly damaged file can use up in messages. Echoing is not
    // capped, so later messages still reach stderr.
    if (messages.size() < 1000)
        messages.push_back (text);
    if (echoMessages)
        std::cerr << text << std::flush;
}

// The text is cut to 255 characters by the buffer, and the prefix is added afterwards, so it is
// never what gets cut.
void ExifReader::errorNonfatal (const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start (args, format);
    std::vsnprintf (buffer, sizeof (buffer), format, args);
    va_end (args);
    message (std::string ("\nNonfatal Error : ") + buffer + "\n");
}

// Only records the text. The caller has to set its own failure result and leave its loop, as no
// exception is thrown here.
void ExifReader::fatal (const char* text)
{
    message (std::string ("\nError : ") + text + "\n");
}

//==============================================================================
bool ExifReader::readJpegFile (const juce::File& file, int mode)
{
    // Done before the file is opened, so that a failed open does not leave the sections or info of
    // an earlier file behind.
    resetSections();
    fileName = file.getFullPathName();
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
    {
        message (formatted ("can't open '%s'\n", file.getFullPathName().toRawUTF8()));
        return false;
    }
    juce::BufferedInputStream buffered (stream, 8192);
    return readJpegStream (buffered, mode);
}

bool ExifReader::readJpegData (const void* data, size_t size, int mode)
{
    resetSections();
    fileName = {};
    // The stream refers to the caller's memory without copying it, so the data must stay valid for
    // the whole call. Afterwards it may go, since sections hold their own copies.
    juce::MemoryInputStream stream (data, size, false);
    return readJpegStream (stream, mode);
}

// Turns running out of memory into an ordinary failed read, and makes sure that a failed read
// leaves no half-filled result.
bool ExifReader::readJpegStream (juce::InputStream& in, int mode)
{
    bool ok = false;
    try
    {
        ok = readJpegSections (in, mode);
    }
    catch (const std::bad_alloc&)
    {
        fatal ("Could not allocate memory");
        ok = false;
    }

    if (! ok)
    {
        // The messages are kept on purpose here: they are all that tells the caller why the read
        // failed.
        sections.clear();
        haveAll = false;
        info = {};
        return false;
    }
    return true;
}

// Each pass of the outer loop reads one marker, its two length bytes and its payload, stores them
// as a section, lets a handler look at it and then decides whether the section stays. The loop
// ends at the scan marker, at an end-of-image marker or at an error.
bool ExifReader::readJpegSections (juce::InputStream& in, int mode)
{
    auto result = ReadResult::failed;
    uint8_t start[2] = {};

    // A JPEG starts with the bytes FF D8. A stream too short to hold them also counts as not being
    // a JPEG.
    if (in.read (start, 2) != 2 || start[0] != 0xff || start[1] != 0xd8)
    {
        result = ReadResult::notJpeg;
    }
    else
    {
        bool commentSeen = false;
        result = ReadResult::ok;

        for (;;)
        {
            if (sections.size() >= maxSections)
            {
                fatal ("Too many sections in jpeg");
                result = ReadResult::failed;
                break;
            }

            // The marker is the first byte other than FF after an FF.
            int previous = 0, marker = 0;
            // Counts the bytes read up to and including the marker. A marker found means at least
            // two of them, so the subtractions below cannot wrap; running out of input leaves the
            // loop before they are reached.
            size_t count = 0;
            bool eof = false;
            for (;;)
            {
                uint8_t b;
                if (in.read (&b, 1) != 1)
                {
                    eof = true;
                    break;
                }
                ++count;
                if (previous == 0xff && b != 0xff)
                {
                    marker = b;
                    break;
                }
                previous = b;
            }

            uint8_t lengthBytes[2];
            if (eof || in.read (lengthBytes, 2) != 2)
            {
                fatal ("Unexpected end of file");
                result = ReadResult::failed;
                break;
            }

            // Reports ten or more surplus bytes and passes over fewer in silence. Eleven FF bytes
            // followed by E1 give a count of 12, which is reported as 10 padding bytes.
            if (count - 1 > 10)
                errorNonfatal ("Extraneous %d padding bytes before section %02X", (int) std::min<size_t> (count - 2, INT_MAX), marker);

            const unsigned length = ((unsigned) lengthBytes[0] << 8) | lengthBytes[1];
            // The length counts its own two bytes, so 2 means an empty payload. Smaller values
            // must stop here, because the code below writes two length bytes and computes length -
            // 2.
            if (length < 2)
            {
                fatal ("invalid marker");
                result = ReadResult::failed;
                break;
            }

            // The stored data begins with the two length bytes and leaves out the marker, which
            // goes into kind. Handlers therefore start reading at index 2.
            ExifSection section;
            section.kind = marker;
            section.size = length;
            section.data.resize (length);
            section.data[0] = lengthBytes[0];
            section.data[1] = lengthBytes[1];
            if (length > 2 && in.read (section.data.data() + 2, (int) length - 2) != (int) length - 2)
            {
                fatal ("Premature end of file?");
                result = ReadResult::failed;
                break;
            }

            sections.push_back (std::move (section));
            // This reference holds only while the vector is left alone; the handlers below finish
            // with it before a section is added or removed.
            auto& s = sections.back();
            const uint8_t* data = s.data.data();
            const uint8_t* payload = data + 2;
            const size_t payloadLength = length - 2;
            bool keep = true;

            // Compressed image data follows the scan header and has no length of its own, so the
            // marker walk cannot go on. Either the rest of the stream is taken as one block or
            // reading stops here; both count as success.
            if (marker == 0xda)
            {
                if ((mode & readImageData) != 0)
                {
                    ExifSection image;
                    image.kind = ExifSection::imageKind;
                    juce::MemoryBlock rest;
                    in.readIntoMemoryBlock (rest);
                    image.data.assign ((const uint8_t*) rest.getData(), (const uint8_t*) rest.getData() + rest.getSize());
                    // Only the recorded size is capped to fit its type; the data vector holds the
                    // whole rest.
                    image.size = (unsigned) std::min<size_t> (rest.getSize(), UINT_MAX);
                    sections.push_back (std::move (image));
                    haveAll = true;
                }
                break;
            }

            switch (marker)
            {
                // An end-of-image marker before any scan means there is no picture, which is
                // treated like a file that is not a JPEG.
                case 0xd9:
                    message ("No image in jpeg!\n");
                    result = ReadResult::notJpeg;
                    break;

                case 0xfe:
                    // Only the first comment segment is used and kept; later ones are dropped, so
                    // they cannot replace its text.
                    if (! commentSeen && (mode & readMetadata) != 0)
                    {
                        processComment (data, length);
                        commentSeen = true;
                    }
                    else
                        keep = false;
                    break;

                case 0xe0:
                    if (payloadLength < 5 || std::memcmp (payload, "JFIF\0", 5) != 0)
                        message ("Header missing JFIF marker\n");
                    // The shortest complete header takes 16 bytes: 2 of length, 5 of name, 2 of
                    // version, 1 of units, 4 of densities and 2 of thumbnail size. Units thus sit
                    // at payload[7], and density bytes 01 2C mean 300.
                    if (length >= 16)
                    {
                        info.jfifPresent = true;
                        info.jfifUnits = payload[7];
                        info.jfifXDensity = (uint16_t) ((payload[8] << 8) | payload[9]);
                        info.jfifYDensity = (uint16_t) ((payload[10] << 8) | payload[11]);
                    }
                    else
                        message ("Jfif header too short\n");
                    // The header's values now live in info, so the section itself is not kept.
                    keep = false;
                    break;

                // Exif and XMP share this marker and are told apart by their first bytes. An XMP
                // section gets a kind of its own, so that a search by kind does not mistake it for
                // Exif.
                case 0xe1:
                    if ((mode & readMetadata) == 0)
                        keep = false;
                    else if (payloadLength >= 4 && std::memcmp (payload, "Exif", 4) == 0)
                        processHeader (data, length);
                    else if (payloadLength >= 5 && std::memcmp (payload, "http:", 5) == 0)
                    {
                        s.kind = ExifSection::xmpKind;
                        if ((listing & listXmp) != 0)
                            listXmpText (data, length);
                    }
                    else
                        keep = false;
                    break;

                case 0xed:
                    keep = (mode & readMetadata) != 0;
                    if (keep && (listing & listIptc) != 0)
                        listIptcData (data, length);
                    break;

                case 0xdb:
                    // Runs in every mode, because the quality guess does not depend on metadata
                    // being asked for.
                    processQuantisation (data, length);
                    break;

                case 0xc4:
                    if ((listing & listTables) != 0)
                        listHuffmanTables (data, length);
                    break;

                default:
                    // A frame header holds one byte of sample precision, then height before width,
                    // both high byte first, then the number of components. Bytes 04 38 give a
                    // height of 1080. Exactly three components count as colour.
                    if (isIsoMarker (marker) && payloadLength >= 6)
                    {
                        info.frameHeight = ((unsigned) payload[1] << 8) | payload[2];
                        info.frameWidth = ((unsigned) payload[3] << 8) | payload[4];
                        info.isColour = payload[5] == 3;
                        info.process = marker;
                    }
                    break;
            }

            // Must wait until the handlers are done, since data and payload point into the section
            // being removed.
            if (! keep)
                sections.pop_back();
            if (result != ReadResult::ok)
                break;
        }
    }

    if (result == ReadResult::notJpeg)
    {
        // Nothing of a file that is not a JPEG describes it.
        sections.clear();
        info = {};
        // With this mode bit the call succeeds with no sections and an empty info, so a true
        // result alone does not prove that the input was a JPEG.
        if ((mode & acceptNonJpeg) != 0)
            return true;
        message (formatted ("Not JPEG: %s\n", fileName.toRawUTF8()));
        return false;
    }
    return result == ReadResult::ok;
}

// Cleans the text as it copies: CR LF becomes a single LF, and other control characters except tab
// and LF become '?'. Bytes from 128 up pass unchanged. The limit of 2000 counts from the segment
// start, so at most 1998 characters result.
void ExifReader::processComment (const uint8_t* segment, size_t length)
{
    const size_t n = std::min<size_t> (length, 2000);
    std::string text;
    for (size_t i = 2; i < n; ++i)
    {
        const uint8_t c = segment[i];
        if (c == '\r' && i + 1 < n && segment[i + 1] == '\n')
            continue;
        text += (c < 32 && c != '\t' && c != '\n') ? '?' : (char) c;
    }
    // Replaces any comment already there, whereas the Exif comment tags fill only an empty one. A
    // comment segment therefore wins whichever comes first.
    info.comment = std::move (text);
    info.commentWideChars = 0;
}

// One segment may hold several tables, each a byte of precision and id followed by 64 entries of
// one or two bytes. Table 0 yields the quality guess.
void ExifReader::processQuantisation (const uint8_t* segment, size_t length)
{
    size_t pos = 2;
    while (pos < length)
    {
        const int precision = segment[pos] >> 4;
        const int id = segment[pos] & 15;
        ++pos;
        const size_t entrySize = precision != 0 ? 2 : 1;
        // The increment leaves pos at most equal to length, so the subtraction cannot wrap. A
        // table cut short ends the segment without a message.
        if (length - pos < 64 * entrySize)
            break;

        if ((listing & listTables) != 0)
        {
            print ("Quantisation table %d, %d-bit entries:\n", id, entrySize == 2 ? 16 : 8);
            for (int i = 0; i < 64; ++i)
            {
                const size_t at = pos + entrySize * (size_t) i;
                print ("%4u%s", entrySize == 2 ? ((unsigned) segment[at] << 8) | segment[at + 1] : (unsigned) segment[at], i % 8 == 7 ? "\n" : "");
            }
        }

        if (id == 0)
        {
            double sum = 0;
            bool allOnes = true;
            for (int i = 0; i < 64; ++i)
            {
                const unsigned entry = entrySize == 2 ? ((unsigned) segment[pos + 2 * (size_t) i] << 8) | segment[pos + 2 * (size_t) i + 1]
                                                      : segment[pos + (size_t) i];
                allOnes = allOnes && entry == 1;
                // Adds up each entry as a percentage of the standard one, so that s below is the
                // mean scale of the table.
                sum += 100.0 * entry / standardLuminance[zigzagToNatural[i]];
            }
            const double s = sum / 64.0;
            // Inverts the scaling rule of libjpeg. Entries at half the standard values give s = 50
            // and quality 75; entries at twice the values give s = 200 and quality 25. A table of
            // ones is the finest possible and is set to 100 directly, as the formula would come
            // out slightly lower. The division by s happens only above 100, never at zero.
            const double quality = allOnes ? 100.0 : s <= 100.0 ? (200.0 - s) / 2.0
                                                                : 5000.0 / s;
            info.qualityGuess = toInt (quality + 0.5);
        }
        pos += 64 * entrySize;
    }
}

//==============================================================================
unsigned ExifReader::get16u (size_t at) const
{
    if (at > exifLength || exifLength - at < 2)
        return 0;
    const uint8_t* p = exif + at;
    return motorola ? ((unsigned) p[0] << 8) | p[1] : ((unsigned) p[1] << 8) | p[0];
}

// Works like get16u for four bytes. A result of 0 may mean a stored zero or a read past the end,
// so callers that care must check the range themselves.
unsigned ExifReader::get32u (size_t at) const
{
    if (at > exifLength || exifLength - at < 4)
        return 0;
    const uint8_t* p = exif + at;
    return motorola ? ((unsigned) p[0] << 24) | ((unsigned) p[1] << 16) | ((unsigned) p[2] << 8) | p[3]
                    : ((unsigned) p[3] << 24) | ((unsigned) p[2] << 16) | ((unsigned) p[1] << 8) | p[0];
}

int32_t ExifReader::get32s (size_t at) const { return (int32_t) get32u (at); }

// Reads just the first component of a value as a number, whatever its numeric format. Text (2) and
// undefined bytes (7) are refused with a message. A value past the end or a zero denominator gives
// 0 without one.
double ExifReader::convertAnyFormat (size_t at, int format)
{
    const size_t size = format >= 1 && format <= 12 ? bytesPerFormat[format] : 0;
    if (size == 0 || format == 2 || format == 7)
    {
        errorNonfatal ("Illegal format code %d in Exif header", format);
        return 0;
    }
    if (at > exifLength || exifLength - at < size)
        return 0;

    const uint8_t* p = exif + at;
    switch (format)
    {
        case 1:
            return p[0];
        case 6:
            // The cast brings back the sign: byte FF is -1 here but 255 in format 1.
            return (int8_t) p[0];
        case 3:
            return get16u (at);
        case 8:
            return (int16_t) get16u (at);
        case 4:
            return get32u (at);
        case 9:
            return get32s (at);
        case 5:
        {
            const unsigned den = get32u (at + 4);
            return den == 0 ? 0.0 : (double) get32u (at) / den;
        }
        case 10:
        {
            const int32_t den = get32s (at + 4);
            return den == 0 ? 0.0 : (double) get32s (at) / den;
        }
        case 11:
        {
            float f;
            std::memcpy (&f, p, 4);
            return f;
        }
        default:
        {
            double d;
            std::memcpy (&d, p, 8);
            return d;
        }
    }
}

// Draws on one budget shared by the ordinary, GPS and maker note directories of a header. It
// bounds the total work even when damaged data names many directories with huge entry counts.
bool ExifReader::takeEntry()
{
    if (entriesLeft <= 0)
        return false;
    --entriesLeft;
    return true;
}

//==============================================================================
void ExifReader::processHeader (const uint8_t* segment, size_t length)
{
    // Walk state belongs to one header. Visited offsets or a spent entry budget left over from
    // another header would make this walk skip directories.
    orientationCount = 0;
    orientationPlaces.clear();
    largestDimension = 0;
    focalPlaneXRes = 0;
    focalPlaneUnits = 0;
    entriesLeft = maxEntries;
    visitedDirectories.clear();
    offsetMap.clear();

    // Sixteen bytes are the least that can hold 2 of length, 6 of Exif name and the 8-byte TIFF
    // header.
    if (length < 16 || std::memcmp (segment + 2, "Exif\0\0", 6) != 0)
    {
        errorNonfatal ("Incorrect Exif header");
        return;
    }

    if (std::memcmp (segment + 8, "II", 2) == 0)
        motorola = false;
    else if (std::memcmp (segment + 8, "MM", 2) == 0)
        motorola = true;
    else
    {
        errorNonfatal ("Invalid Exif alignment marker.");
        return;
    }

    // From here on offsets count from the TIFF header. Adding exifBase turns them back into
    // positions in the segment, as the orientation places need.
    exifBase = 8;
    exif = segment + exifBase;
    exifLength = length - 8;

    // This is the first read that uses the byte order, so a wrong II or MM mark shows up here too:
    // 42 would read as 10752.
    if (get16u (2) != 42)
    {
        errorNonfatal ("Invalid Exif start (1)");
        return;
    }

    const unsigned firstOffset = get32u (4);
    // Offsets 8 to 16 are taken without comment. Below 8 the directory would overlap the header
    // and is refused; above 16 it is accepted with a warning as long as it is no more than length
    // - 16. With a length of 100, 20 is walked and 90 is refused.
    if (firstOffset < 8 || firstOffset > 16)
    {
        if (firstOffset < 16 || (size_t) firstOffset > length - 16)
        {
            errorNonfatal ("invalid offset for first Exif IFD value");
            return;
        }
        errorNonfatal ("Suspicious offset of first Exif IFD value");
    }

    mark (0, 8, "TIFF header");
    processDirectory (firstOffset, 0);

    if ((listing & listOffsets) != 0)
    {
        // The walk follows pointers, not byte order, so the entries have to be sorted before they
        // read as a map. The printed end is inclusive, hence the - 1.
        std::sort (offsetMap.begin(), offsetMap.end(), [] (const MapEntry& a, const MapEntry& b)
                   { return a.start < b.start; });
        print ("Map of the EXIF data (%u bytes):\n", (unsigned) exifLength);
        for (auto& entry : offsetMap)
            print ("  %05u-%05u %s\n", (unsigned) entry.start, (unsigned) entry.end - 1, entry.what.c_str());
    }

    // Can be decided only now, since later directories may still raise largestExifOffset. A
    // thumbnail at 5000 with the largest other offset at 900 counts as being at the end.
    info.thumbnailAtEnd = info.thumbnailOffset >= info.largestExifOffset;

    // The tags for pixels, resolution and unit may come in any order and in different directories,
    // so this waits for the end of the walk. 2400 pixels at 2540 per inch give 2400 * 25.4 / 2540
    // = 24 mm; a 50 mm lens then equals 50 / 24 * 36 = 75 mm. A 35 mm value stored in the file
    // takes precedence.
    if (focalPlaneXRes != 0 && largestDimension != 0)
    {
        info.sensorWidth = toFloat (largestDimension * focalPlaneUnits / focalPlaneXRes);
        if (info.focalLength != 0 && info.focalLength35mm == 0 && info.sensorWidth != 0)
            info.focalLength35mm = toInt (info.focalLength / info.sensorWidth * 36 + 0.5);
    }
}

// A directory is a two-byte entry count, that many 12-byte entries and a four-byte link to the
// next directory. Both subdirectories and the next link are walked by recursion with nesting + 1,
// so a long chain reaches the nesting limit just as deep nesting does.
void ExifReader::processDirectory (size_t start, int nesting)
{
    if (nesting >= maxNesting)
    {
        errorNonfatal ("Maximum Exif directory nesting exceeded (corrupt Exif header)");
        return;
    }

    // A directory reached twice is a loop (or a crafted fan-out); walk it once.
    if (! visitedDirectories.insert (start).second)
        return;

    if (start > exifLength || exifLength - start < 2)
    {
        errorNonfatal ("Illegally sized Exif subdirectory (%d entries)", 0);
        return;
    }

    const unsigned entries = get16u (start);
    const size_t dirEnd = start + 2 + 12 * (size_t) entries;
    // Accepts a last directory whose link is missing altogether or cut to two bytes. With start 8
    // and two entries dirEnd is 34, so lengths 34, 36 and from 38 up pass, while 35 and 37 are
    // refused.
    if (dirEnd + 4 > exifLength && dirEnd != exifLength && dirEnd + 2 != exifLength)
    {
        errorNonfatal ("Illegally sized Exif subdirectory (%d entries)", (int) entries);
        return;
    }

    // Offset and size of the thumbnail come from two separate tags, so they are gathered here and
    // stored once the entries are done.
    size_t thumbOffset = 0, thumbSize = 0;
    bool haveThumb = false;

    mark (start, std::min (dirEnd + 4, exifLength), "directory, %u entries", entries);
    if ((listing & listTags) != 0)
        print ("%*s(directory at %u has %u entries)\n", 4 * nesting, "", (unsigned) start, entries);

    for (unsigned i = 0; i < entries; ++i)
    {
        // With the budget spent the whole directory is abandoned, including its link and any
        // thumbnail gathered so far.
        if (! takeEntry())
            return;

        // An entry holds a two-byte tag, a two-byte format, a four-byte component count and four
        // bytes for the value or its offset.
        const size_t entry = start + 2 + 12 * (size_t) i;
        const int tag = (int) get16u (entry);
        const int format = (int) get16u (entry + 2);
        const size_t components = get32u (entry + 4);

        if (format > 12)
        {
            errorNonfatal ("Illegal number format %d for tag %04x in Exif", format, tag);
            continue;
        }
        if (components > 65536)
        {
            errorNonfatal ("Too many components %d for tag %04x in Exif", (int) std::min<size_t> (components, INT_MAX), tag);
            continue;
        }

        // Values of up to four bytes sit in the entry itself; longer ones are replaced there by an
        // offset. Two 16-bit numbers are thus inline, while a single 8-byte rational never is.
        const size_t byteCount = components * bytesPerFormat[format];
        size_t valueAt = entry + 8;
        if (byteCount > 4)
        {
            const size_t offset = get32u (entry + 8);
            // Comparing with the space left after offset, rather than adding the two, avoids a sum
            // that could wrap. Past this check the whole value lies inside the Exif data, which
            // the later direct reads rely on.
            if (offset > exifLength || byteCount > exifLength - offset)
            {
                errorNonfatal ("Illegal value pointer for tag %04x in Exif", tag);
                continue;
            }
            valueAt = offset;
            info.largestExifOffset = std::max (info.largestExifOffset, (unsigned) offset);
            mark (offset, offset + byteCount, "value of tag %04x", tag);
        }

        if ((listing & listTags) != 0)
            listEntry (getTagName (tag), tag, format, components, valueAt, byteCount, nesting);

        // The two thumbnail tags are finished here and do not reach processTag.
        if (tag == 513)
        {
            thumbOffset = toUnsigned (convertAnyFormat (valueAt, format));
            haveThumb = true;
            continue;
        }
        if (tag == 514)
        {
            thumbSize = toUnsigned (convertAnyFormat (valueAt, format));
            info.thumbnailSizeOffset = (unsigned) valueAt;
            thumbnailSizeFormat = format;
            continue;
        }

        processTag (tag, format, components, valueAt, byteCount, nesting);
    }

    if (dirEnd + 4 <= exifLength)
    {
        const size_t link = get32u (dirEnd);
        if (link != 0)
        {
            // Links that point up to 20 bytes past the end are ignored in silence; with 1000 bytes
            // of data, 1000 to 1020 pass quietly and 1021 is reported. None of them is followed.
            if (link < exifLength)
            {
                info.largestExifOffset = std::max (info.largestExifOffset, (unsigned) link);
                processDirectory (link, nesting + 1);
            }
            else if (link > exifLength + 20)
                errorNonfatal ("Illegal subdirectory link in Exif header");
        }
    }

    // Stored after the linked directories have been walked, so a thumbnail named here replaces one
    // found further down the chain.
    if (haveThumb)
    {
        info.thumbnailAtEnd = false;
        if (thumbOffset <= exifLength)
        {
            info.thumbnailOffset = (unsigned) thumbOffset;
            // The size is cut to what the data holds: offset 900 and size 500 in 1000 bytes give
            // 100.
            info.thumbnailSize = (unsigned) std::min (thumbSize, exifLength - thumbOffset);
            mark (thumbOffset, thumbOffset + info.thumbnailSize, "thumbnail");
        }
    }
}

// Turns one entry into info fields. Where several tags describe the same thing, the preferred one
// overwrites and the others fill only an empty field, so the outcome does not hang on their order.
// Callers must have checked that the value lies inside the Exif data.
void ExifReader::processTag (int tag, int format, size_t components, size_t valueAt, size_t byteCount, int nesting)
{
    const uint8_t* value = exif + valueAt;
    const size_t valueBytes = std::min (byteCount, exifLength - valueAt);
    // Converted on demand, because converting a text or undefined value would report an illegal
    // format for tags that never need a number.
    auto v = [&]
    { return convertAnyFormat (valueAt, format); };

    auto rememberDate = [&]
    {
        if (info.dateTimeOffsets.size() >= 10)
        {
            errorNonfatal ("More than %d date fields in Exif.  This is nuts", 10);
            return;
        }
        info.dateTimeOffsets.push_back ((unsigned) valueAt);
    };

    // Accepts only whole offsets inside the data. The test is made on the double, before the cast,
    // so negative, fractional, oversized and NaN values all give no result.
    auto subDirectory = [&]() -> std::optional<size_t>
    {
        const double d = v();
        if (d >= 0 && d < (double) exifLength && d == std::floor (d))
            return (size_t) d;
        return std::nullopt;
    };

    switch (tag)
    {
        case 271:
            info.cameraMake = boundedText (value, valueBytes, 31);
            break;
        case 272:
            info.cameraModel = boundedText (value, valueBytes, 39);
            break;

        case 274:
        {
            // Two are expected, as the main picture and the thumbnail can each have one. Only the
            // first sets info.orientation, but the places of both are remembered so that both can
            // be reset.
            if (orientationCount >= 2)
            {
                errorNonfatal ("More than two orientation in Exif");
                break;
            }
            ++orientationCount;
            // Lists the formats that convertAnyFormat can turn into a number; other values are
            // neither remembered for a reset nor read.
            const bool numeric = format >= 1 && format <= 12 && format != 2 && format != 7 && components >= 1;
            if (numeric)
                orientationPlaces.push_back ({ exifBase + valueAt, format });
            if (orientationCount == 1)
            {
                // The -1 sends an unreadable value down the same path as an out-of-range one,
                // which is reported and stored as 0.
                const double d = numeric ? v() : -1.0;
                if (d >= 0 && d <= 8 && d == std::floor (d))
                    info.orientation = (int) d;
                else
                {
                    errorNonfatal ("Undefined rotation value %d in Exif", toInt (d));
                    info.orientation = 0;
                }
            }
            break;
        }

        case 282:
        case 283:
            // Directories below the first, such as the one for the thumbnail, describe another
            // picture and must not overwrite these values.
            if (nesting == 0)
            {
                const float r = toFloat (v());
                auto& mine = tag == 282 ? info.xResolution : info.yResolution;
                auto& other = tag == 282 ? info.yResolution : info.xResolution;
                mine = r;
                // A file that gives one direction only is taken to have square pixels. With 72 for
                // tag 282 both become 72; a later 300 for tag 283 then changes just the vertical
                // one.
                if (other == 0)
                    other = r;
            }
            break;

        case 296:
            if (nesting == 0)
                info.resolutionUnit = toInt (v());
            break;

        case 306:
            // Fills in for a missing or blank date and leaves one that starts with a digit,
            // whereas tag 36867 below always overwrites. The cast matters because isdigit is
            // undefined for negative char values. Nineteen characters hold "YYYY:MM:DD HH:MM:SS".
            if (info.dateTime.empty() || ! std::isdigit ((unsigned char) info.dateTime[0]))
                info.dateTime = boundedText (value, valueBytes, 19);
            rememberDate();
            break;
        case 36867:
            info.dateTime = boundedText (value, valueBytes, 19);
            rememberDate();
            break;
        case 36868:
            rememberDate();
            break;

        case 33434:
            info.exposureTime = toFloat (v());
            break;
        case 37377:
            // Used only if no direct exposure time is known yet. The value is the negative base-2
            // logarithm of the time: 7 gives 1/128 second.
            if (info.exposureTime == 0)
                info.exposureTime = toFloat (1.0 / std::exp2 (v()));
            break;
        case 33437:
            info.apertureNumber = toFloat (v());
            break;
        case 37378:
        case 37381:
            // Fallback from a logarithmic value, where the f-number is 2 to the power of half of
            // it: 4 gives f/4. The direct tag 33437 overwrites the result if it comes later.
            if (info.apertureNumber == 0)
                info.apertureNumber = toFloat (std::exp2 (v() / 2));
            break;
        case 37380:
            info.exposureBias = toFloat (v());
            break;
        case 37382:
            info.subjectDistance = toFloat (v());
            break;
        case 37386:
            info.focalLength = toFloat (v());
            break;
        case 37383:
            info.meteringMode = toInt (v());
            break;
        case 37384:
            info.lightSource = toInt (v());
            break;
        case 37385:
            info.flash = toInt (v());
            break;
        case 34850:
            info.exposureProgram = toInt (v());
            break;
        case 34855:
            info.isoEquivalent = toInt (v());
            break;
        case 41493:
            if (info.isoEquivalent == 0)
                info.isoEquivalent = toInt (v());
            break;
        case 40962:
        case 40963:
            // Keeps the longer side whichever tag comes first, so portrait and landscape pictures
            // give the same sensor width.
            largestDimension = std::max (largestDimension, toUnsigned (v()));
            break;
        case 41486:
            focalPlaneXRes = v();
            // NaN differs from zero, so it would pass the test in processHeader and spoil the
            // sensor width.
            if (std::isnan (focalPlaneXRes))
                focalPlaneXRes = 0;
            break;
        case 41488:
            // Stores the unit as its length in millimetres. An unknown code leaves the earlier
            // value, and if that is 0 the sensor width comes out as 0 and no 35 mm length is
            // derived.
            switch (toInt (v()))
            {
                case 1:
                case 2:
                    focalPlaneUnits = 25.4;
                    break;
                case 3:
                    focalPlaneUnits = 10;
                    break;
                case 4:
                    focalPlaneUnits = 1;
                    break;
                case 5:
                    focalPlaneUnits = 0.001;
                    break;
                default:
                    break;
            }
            break;
        case 41986:
            info.exposureMode = toInt (v());
            break;
        case 41987:
            info.whiteBalance = toInt (v());
            break;
        case 41988:
            info.digitalZoomRatio = toFloat (v());
            break;
        case 41989:
            info.focalLength35mm = toInt (v());
            break;
        case 41996:
            info.distanceRange = toInt (v());
            break;

        case 37510:
            if (info.comment.empty())
            {
                std::string text (value, value + std::min<size_t> (valueBytes, 1999));
                while (! text.empty() && text.back() == ' ')
                    text.pop_back();

                // The text follows an eight-byte character code, here "ASCII" padded with zeros.
                // The loop looks for the first byte at index 5 to 9 that is neither zero nor a
                // space: in "ASCII", three zeros, "Hello" it stops at 8 and takes "Hello".
                if (valueBytes >= 6 && std::memcmp (value, "ASCII", 5) == 0)
                {
                    for (size_t i = 5; i < 10 && i < text.size(); ++i)
                        if (text[i] != 0 && text[i] != ' ')
                        {
                            info.comment = boundedText ((const uint8_t*) text.data() + i, text.size() - i, 1999);
                            break;
                        }
                }
                else
                    info.comment = boundedText ((const uint8_t*) text.data(), text.size(), 1999);
            }
            break;

        case 40092:
            if (info.comment.empty() && valueBytes >= 2)
            {
                const size_t n = std::min<size_t> (valueBytes, 2000);
                // The value is 16-bit text, so its raw bytes are kept, zeros included, instead of
                // being cut at the first zero. A nonzero commentWideChars marks this form and
                // gives the length in 16-bit units, 5 for ten bytes.
                info.comment.assign (value, value + n);
                info.commentWideChars = (int) (n / 2);
            }
            break;

        case 34665:
        case 40965:
            if (auto at = subDirectory())
                processDirectory (*at, nesting + 1);
            else
                errorNonfatal ("Illegal Exif or interop ofset directory link");
            break;

        case 34853:
            // GPS directories number their tags from a small range of their own, so they need
            // their own walker and not processDirectory.
            if (auto at = subDirectory())
                processGpsInfo (*at);
            else
                errorNonfatal ("Illegal GPS directory link in Exif");
            break;

        case 37500:
            processMakerNote (valueAt, valueBytes);
            break;

        default:
            break;
    }
}

// Walks the GPS directory and builds the position as text. The first character of each coordinate
// is the hemisphere letter and that of the altitude is the sign; these come from separate tags, so
// each side preserves what the other has written and either order works.
void ExifReader::processGpsInfo (size_t start)
{
    info.gpsPresent = true;
    info.gpsLatitude = "? ?";
    info.gpsLongitude = "? ?";

    if (start > exifLength || exifLength - start < 2)
    {
        errorNonfatal ("GPS info directory goes past end of exif");
        return;
    }

    const unsigned entries = get16u (start);
    for (unsigned i = 0; i < entries; ++i)
    {
        const size_t entry = start + 2 + 12 * (size_t) i;
        // Checked for each entry rather than once for the whole directory, so the entries before a
        // cut are still used.
        if (entry + 12 > exifLength)
        {
            errorNonfatal ("GPS info directory goes past end of exif");
            return;
        }
        if (! takeEntry())
            return;

        const int tag = (int) get16u (entry);
        const int format = (int) get16u (entry + 2);
        const size_t components = get32u (entry + 4);

        if (format < 1 || format > 12)
        {
            errorNonfatal ("Illegal number format %d for Exif gps tag %04x", format, tag);
            continue;
        }

        const size_t byteCount = components * bytesPerFormat[format];
        size_t valueAt = entry + 8;
        if (byteCount > 4)
        {
            const size_t offset = get32u (entry + 8);
            if (offset > exifLength || byteCount > exifLength - offset)
            {
                errorNonfatal ("Illegal value pointer for Exif gps tag %04x", tag);
                continue;
            }
            valueAt = offset;
            mark (offset, offset + byteCount, "value of GPS tag %04x", tag);
        }
        const uint8_t* value = exif + valueAt;

        if ((listing & listTags) != 0)
            listEntry (getGpsTagName (tag), tag, format, components, valueAt, byteCount, 1);

        switch (tag)
        {
            case 1:
            case 3:
                if (components >= 1)
                    (tag == 1 ? info.gpsLatitude : info.gpsLongitude)[0] = (char) value[0];
                break;

            case 2:
            case 4:
            {
                // A coordinate is three unsigned rationals of eight bytes each: degrees, minutes
                // and seconds.
                if (format != 5)
                {
                    errorNonfatal ("Inappropriate format (%d) for Exif GPS coordinates!", format);
                    break;
                }
                if (components < 3)
                    break;

                std::string text;
                const char* units[] = { "d", "m", "s" };
                for (int k = 0; k < 3; ++k)
                {
                    unsigned den = get32u (valueAt + 8 * (size_t) k + 4);
                    int digits = 0;
                    // The denominator decides the number of decimals: 100 gives two, 1 gives none,
                    // and six is the most. The rationals 48/1, 51/1 and 2950/100 with the letter N
                    // come out as "N 48d 51m 29.50s".
                    while (den > 1 && digits <= 6)
                    {
                        den /= 10;
                        ++digits;
                    }
                    digits = std::min (digits, 6);
                    const int width = digits != 0 ? digits + 3 : 2;
                    const double number = convertAnyFormat (valueAt + 8 * (size_t) k, 5);
                    char buffer[64];
                    std::snprintf (buffer, sizeof (buffer), "%*.*f%s", width, digits, number, units[k]);
                    if (k > 0)
                        text += ' ';
                    text += buffer;
                }
                auto& target = tag == 2 ? info.gpsLatitude : info.gpsLongitude;
                std::string composed;
                composed += target[0];
                composed += ' ';
                composed += text;
                composed.resize (std::min<size_t> (composed.size(), 30));
                target = std::move (composed);
                break;
            }

            case 5:
                if (components >= 1)
                {
                    // If the altitude has not been read yet, this makes a string of just the sign,
                    // which tag 6 picks up. Otherwise the sign replaces the first character of the
                    // finished text, so " 12.50m" becomes "-12.50m".
                    if (info.gpsAltitude.empty())
                        info.gpsAltitude.assign (1, ' ');
                    info.gpsAltitude[0] = value[0] != 0 ? '-' : ' ';
                }
                break;

            case 6:
            {
                const char sign = info.gpsAltitude.empty() ? ' ' : info.gpsAltitude[0];
                char buffer[64];
                std::snprintf (buffer, sizeof (buffer), "%.2fm", convertAnyFormat (valueAt, format));
                std::string composed;
                composed += sign;
                composed += buffer;
                composed.resize (std::min<size_t> (composed.size(), 19));
                info.gpsAltitude = std::move (composed);
                break;
            }

            default:
                break;
        }
    }
}

// Reads the maker note of Canon cameras, which has the layout of a directory without needing its
// link. It depends on the camera make being known already, which holds when tag 271 in the first
// directory comes before the note. Offsets in the note count from the TIFF header too.
void ExifReader::processMakerNote (size_t start, size_t valueLength)
{
    if (info.cameraMake.find ("Canon") == std::string::npos)
        return;

    const bool savedOrder = motorola;
    // The note is read in little-endian order whatever the header says, so the shared flag is
    // switched for its duration.
    motorola = false;

    // The lambda lets each early return end just the walk, so that control still reaches the line
    // that restores the byte order.
    [&]
    {
        if (valueLength < 2 || start > exifLength || exifLength - start < 2)
        {
            errorNonfatal ("Illegally sized Exif makernote subdir (%d entries)", 0);
            return;
        }

        const unsigned entries = get16u (start);
        if (start + 2 + 12 * (size_t) entries > exifLength)
        {
            errorNonfatal ("Illegally sized Exif makernote subdir (%d entries)", (int) entries);
            return;
        }

        for (unsigned i = 0; i < entries; ++i)
        {
            if (! takeEntry())
                return;

            const size_t entry = start + 2 + 12 * (size_t) i;
            const int tag = (int) get16u (entry);
            const int format = (int) get16u (entry + 2);
            const size_t components = get32u (entry + 4);

            if (format < 1 || format > 12)
            {
                errorNonfatal ("Illegal Exif number format %d for maker tag %04x", format, tag);
                continue;
            }
            if (components > 65536)
            {
                errorNonfatal ("Too many components (%d) for Exif maker tag %04x", (int) std::min<size_t> (components, INT_MAX), tag);
                continue;
            }

            const size_t byteCount = components * bytesPerFormat[format];
            size_t valueAt = entry + 8;
            if (byteCount > 4)
            {
                const size_t offset = get32u (entry + 8);
                if (offset > exifLength || byteCount > exifLength - offset)
                {
                    errorNonfatal ("Illegal value pointer for Exif maker tag %04x", tag);
                    continue;
                }
                valueAt = offset;
            }

            // Element 16 of 16-bit values starts at byte 32, which is why 17 components and 34
            // bytes are required.
            if (tag == 1 && components >= 17 && byteCount >= 34)
            {
                const unsigned code = get16u (valueAt + 32);
                // Each step of the code doubles the sensitivity: 16 gives 50, 18 gives 200 and 24
                // gives 12800. Other codes leave the stored value alone.
                if (code >= 16 && code <= 24)
                    info.isoEquivalent = 50 << (code - 16);
            }

            if (tag == 4 && format == 3 && components >= 8)
            {
                // Element 7 is translated into the numbering that tag 37384 uses, so
                // info.lightSource means the same from either source. Unlisted codes change
                // nothing.
                switch (get16u (valueAt + 14))
                {
                    case 1:
                    case 2:
                        info.lightSource = 1;
                        break;
                    case 3:
                        info.lightSource = 3;
                        break;
                    case 4:
                        info.lightSource = 2;
                        break;
                    case 5:
                        info.lightSource = 4;
                        break;
                    default:
                        break;
                }

                // Element 19 is read only if no positive distance is stored yet. It counts
                // hundredths, so 250 gives 2.5, while 65535 is a special value stored as -1.
                if (components >= 20 && info.subjectDistance <= 0)
                {
                    const unsigned distance = get16u (valueAt + 38);
                    info.subjectDistance = distance == 65535 ? -1.0f : (float) distance / 100.0f;
                }
            }
        }
    }();

    // Entries after the note are read in the header's byte order again, and so is the order in
    // which resetOrientation writes.
    motorola = savedOrder;
}

//==============================================================================
bool ExifReader::resetOrientation (uint8_t* segment, size_t length) const
{
    bool any = false;
    for (auto& place : orientationPlaces)
    {
        const size_t size = bytesPerFormat[place.format];
        // The caller may pass another buffer than the one parsed, so each place is checked against
        // this length before it is written.
        if (place.offset > length || length - place.offset < size)
            continue;

        uint8_t* p = segment + place.offset;
        auto put = [&] (uint64_t v, size_t bytes, uint8_t* at)
        {
            // Byte i, counted from the lowest, goes to the far end in Motorola order. The value 1
            // in two bytes becomes 00 01 there and 01 00 otherwise.
            for (size_t i = 0; i < bytes; ++i)
                at[motorola ? bytes - 1 - i : i] = (uint8_t) (v >> (8 * i));
        };

        switch (place.format)
        {
            case 1:
            case 6:
                p[0] = 1;
                break;
            case 3:
            case 8:
                put (1, 2, p);
                break;
            case 4:
            case 9:
                put (1, 4, p);
                break;
            case 5:
            case 10:
                put (1, 4, p);
                // The denominator is written as well, so the rational reads 1/1 whatever it held
                // before.
                put (1, 4, p + 4);
                break;
            case 11:
            {
                const float one = 1.0f;
                std::memcpy (p, &one, 4);
                break;
            }
            case 12:
            {
                const double one = 1.0;
                std::memcpy (p, &one, 8);
                break;
            }
            default:
                // Continues the loop over the places, skipping the line that marks something as
                // written.
                continue;
        }
        any = true;
    }
    return any;
}

// Serves callers that hold an Exif payload without the two length bytes. It builds a segment with
// them in front, parses and patches that with a temporary reader, and copies the result back. The
// payload keeps its size, and is left untouched if no orientation was found.
bool ExifReader::resetOrientationInPayload (juce::MemoryBlock& payload)
{
    std::vector<uint8_t> segment (payload.getSize() + 2);
    // The length field counts itself: a payload of 1000 bytes gives 1002, stored as 03 EA. It is
    // capped at the largest 16-bit value, while the parser below is given the real size.
    const auto length = std::min<size_t> (segment.size(), 0xffff);
    segment[0] = (uint8_t) (length >> 8);
    segment[1] = (uint8_t) length;
    if (! payload.isEmpty())
        std::memcpy (segment.data() + 2, payload.getData(), payload.getSize());

    ExifReader reader;
    // Set before parsing, so that problems in the payload do not appear on stderr; the messages
    // vanish with the reader.
    reader.setEchoesMessages (false);
    reader.processHeader (segment.data(), segment.size());
    if (! reader.resetOrientation (segment.data(), segment.size()))
        return false;

    payload.copyFrom (segment.data() + 2, 0, payload.getSize());
    return true;
}

} // namespace corvane
