/*
 * Turns parsed EXIF values and raw JPEG segments into readable text. The list functions walk data
 * that may be cut short, so they compare lengths with what remains before moving on. Finished text
 * goes through print(), which hands it to the sink from setOutput() or, without one, to stdout.
 * The two summaries take their values from fileName and info, so parsing has to come first. The
 * date helpers and name lookups stand apart and need no reader state.
 */
#include "ExifReader.h"
#include "ExifReaderHelpers.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace corvane
{
using namespace exif_helpers;

namespace
{
    // Pairs a number with its name for both the EXIF and the IPTC table. Only the EXIF table is
    // searched by bisection and depends on its order.
    struct TagName
    {
        int tag;
        const char* name;
    };

    // Sorted by tag for the binary search.
    constexpr TagName exifTagNames[] = {
        { 0x0100, "ImageWidth" },
        { 0x0101, "ImageLength" },
        { 0x0102, "BitsPerSample" },
        { 0x0103, "Compression" },
        { 0x0106, "PhotometricInterpretation" },
        { 0x010a, "FillOrder" },
        { 0x010d, "DocumentName" },
        { 0x010e, "ImageDescription" },
        { 0x010f, "Make" },
        { 0x0110, "Model" },
        { 0x0111, "StripOffsets" },
        { 0x0112, "Orientation" },
        { 0x0115, "SamplesPerPixel" },
        { 0x0116, "RowsPerStrip" },
        { 0x0117, "StripByteCounts" },
        { 0x011a, "XResolution" },
        { 0x011b, "YResolution" },
        { 0x011c, "PlanarConfiguration" },
        { 0x0128, "ResolutionUnit" },
        { 0x012d, "TransferFunction" },
        { 0x0131, "Software" },
        { 0x0132, "DateTime" },
        { 0x013b, "Artist" },
        { 0x013e, "WhitePoint" },
        { 0x013f, "PrimaryChromaticities" },
        { 0x0156, "TransferRange" },
        { 0x0200, "JPEGProc" },
        { 0x0201, "ThumbnailOffset" },
        { 0x0202, "ThumbnailLength" },
        { 0x0211, "YCbCrCoefficients" },
        { 0x0212, "YCbCrSubSampling" },
        { 0x0213, "YCbCrPositioning" },
        { 0x0214, "ReferenceBlackWhite" },
        { 0x1001, "RelatedImageWidth" },
        { 0x1002, "RelatedImageLength" },
        { 0x828d, "CFARepeatPatternDim" },
        { 0x828e, "CFAPattern" },
        { 0x828f, "BatteryLevel" },
        { 0x8298, "Copyright" },
        { 0x829a, "ExposureTime" },
        { 0x829d, "FNumber" },
        { 0x83bb, "IPTC/NAA" },
        { 0x8769, "ExifOffset" },
        { 0x8773, "InterColorProfile" },
        { 0x8822, "ExposureProgram" },
        { 0x8824, "SpectralSensitivity" },
        { 0x8825, "GPSInfo" },
        { 0x8827, "ISOSpeedRatings" },
        { 0x8828, "OECF" },
        { 0x9000, "ExifVersion" },
        { 0x9003, "DateTimeOriginal" },
        { 0x9004, "DateTimeDigitized" },
        { 0x9101, "ComponentsConfiguration" },
        { 0x9102, "CompressedBitsPerPixel" },
        { 0x9201, "ShutterSpeedValue" },
        { 0x9202, "ApertureValue" },
        { 0x9203, "BrightnessValue" },
        { 0x9204, "ExposureBiasValue" },
        { 0x9205, "MaxApertureValue" },
        { 0x9206, "SubjectDistance" },
        { 0x9207, "MeteringMode" },
        { 0x9208, "LightSource" },
        { 0x9209, "Flash" },
        { 0x920a, "FocalLength" },
        { 0x9211, "ImageNumber" },
        { 0x9212, "SecurityClassification" },
        { 0x9213, "ImageHistory" },
        { 0x9216, "TIFF/EPStandardID" },
        { 0x927c, "MakerNote" },
        { 0x9286, "UserComment" },
        { 0x9290, "SubSecTime" },
        { 0x9291, "SubSecTimeOriginal" },
        { 0x9292, "SubSecTimeDigitized" },
        { 0x9c9b, "XPTitle" },
        { 0x9c9c, "XPComment" },
        { 0x9c9d, "XPAuthor" },
        { 0x9c9e, "XPKeywords" },
        { 0x9c9f, "XPSubject" },
        { 0xa000, "FlashPixVersion" },
        { 0xa001, "ColorSpace" },
        { 0xa002, "ExifImageWidth" },
        { 0xa003, "ExifImageLength" },
        { 0xa004, "RelatedAudioFile" },
        { 0xa005, "InteroperabilityOffset" },
        { 0xa20b, "FlashEnergy" },
        { 0xa20c, "SpatialFrequencyResponse" },
        { 0xa20e, "FocalPlaneXResolution" },
        { 0xa20f, "FocalPlaneYResolution" },
        { 0xa210, "FocalPlaneResolutionUnit" },
        { 0xa214, "SubjectLocation" },
        { 0xa215, "ExposureIndex" },
        { 0xa217, "SensingMethod" },
        { 0xa300, "FileSource" },
        { 0xa301, "SceneType" },
        { 0xa401, "CustomRendered" },
        { 0xa402, "ExposureMode" },
        { 0xa403, "WhiteBalance" },
        { 0xa404, "DigitalZoomRatio" },
        { 0xa405, "FocalLengthIn35mmFilm" },
        { 0xa406, "SceneCaptureType" },
        { 0xa407, "GainControl" },
        { 0xa408, "Contrast" },
        { 0xa409, "Saturation" },
        { 0xa40a, "Sharpness" },
        { 0xa40c, "SubjectDistanceRange" },
    };

    // Indexed directly by GPS tag, 0 to 29, so an entry's position is its number. Inserting or
    // removing one in the middle would rename the tags after it.
    constexpr const char* gpsTagNames[] = {
        "GPSVersionID",
        "GPSLatitudeRef",
        "GPSLatitude",
        "GPSLongitudeRef",
        "GPSLongitude",
        "GPSAltitudeRef",
        "GPSAltitude",
        "GPSTimeStamp",
        "GPSSatellites",
        "GPSStatus",
        "GPSMeasureMode",
        "GPSDOP",
        "GPSSpeedRef",
        "GPSSpeed",
        "GPSTrackRef",
        "GPSTrack",
        "GPSImgDirectionRef",
        "GPSImgDirection",
        "GPSMapDatum",
        "GPSDestLatitudeRef",
        "GPSDestLatitude",
        "GPSDestLongitudeRef",
        "GPSDestLongitude",
        "GPSDestBearingRef",
        "GPSDestBearing",
        "GPSDestDistanceRef",
        "GPSDestDistance",
        "GPSProcessingMethod",
        "GPSAreaInformation",
        "GPSDateStamp",
    };

    // Indexed by the orientation value, 0 to 8; the order must not change.
    constexpr const char* orientationNames[] = {
        "Undefined",
        "Normal",
        "flip horizontal",
        "rotate 180",
        "flip vertical",
        "transpose",
        "rotate 90",
        "transverse",
        "rotate 270"
    };

    // Dataset numbers of record 2 only; the same number in another record means something else.
    // listIptcData() scans the table from start to end.
    constexpr TagName iptcNames[] = {
        { 0, "Record version" },
        { 5, "Object name" },
        { 7, "Edit status" },
        { 10, "Urgency" },
        { 15, "Category" },
        { 20, "Supplemental category" },
        { 25, "Keywords" },
        { 40, "Special instructions" },
        { 55, "Date created" },
        { 60, "Time created" },
        { 80, "By-line" },
        { 85, "By-line title" },
        { 90, "City" },
        { 92, "Sub-location" },
        { 95, "Province/State" },
        { 100, "Country code" },
        { 101, "Country name" },
        { 103, "Transmission reference" },
        { 105, "Headline" },
        { 110, "Credit" },
        { 115, "Source" },
        { 116, "Copyright notice" },
        { 118, "Contact" },
        { 120, "Caption" },
        { 122, "Caption writer" },
    };

    // The first byte is the most significant: 01 2c gives 300. The caller must have checked that
    // the bytes exist, and more than four would push the first ones out of the result.
    uint32_t bigEndian (const uint8_t* p, size_t bytes)
    {
        uint32_t v = 0;
        for (size_t i = 0; i < bytes; ++i)
            v = (v << 8) | p[i];
        return v;
    }

    // At most this many components or bytes of one value are listed.
    constexpr size_t maxListed = 16;

    // A number of the text at pos; false when there is no digit there.
    bool readNumber (const std::string& text, size_t& pos, int& value)
    {
        // Stopping after nine digits keeps the value within an int (at most 999999999). In a
        // longer run, pos is left on the tenth digit, where the caller expects a separator.
        const size_t start = pos;
        long long v = 0;
        while (pos < text.size() && pos - start < 9 && text[pos] >= '0' && text[pos] <= '9')
            v = v * 10 + (text[pos++] - '0');
        value = (int) v;
        return pos > start;
    }
} // namespace

//==============================================================================
std::optional<ExifDateTime> parseExifDateText (const std::string& text)
{
    // Holds the numbers in the order of the text, normally year, month, day, hour, minute, second.
    // All six are required; whatever follows the sixth is ignored.
    int n[6] = {};
    size_t pos = 0;
    for (int i = 0; i < 6; ++i)
    {
        if (i > 0)
        {
            if (pos >= text.size())
                return std::nullopt;
            // Any one character between the date numbers and before the time; colons in it.
            if (i >= 4 && text[pos] != ':')
                return std::nullopt;
            // Exactly one separator character is skipped, so two spaces before the time make the
            // next readNumber() fail and the text is rejected.
            ++pos;
        }
        if (! readNumber (text, pos, n[i]))
            return std::nullopt;
    }

    ExifDateTime t { n[0], n[1], n[2], n[3], n[4], n[5] };
    // Also accepts dates with the month first and the year last: "05.17.2024 10:20:30" has n[0] =
    // 5, n[1] = 17 and n[2] = 2024, and becomes 17 May 2024. The full stop at index 2 means that
    // the first number must have two digits.
    if (n[0] <= 12 && n[2] > 2000 && text.size() > 2 && text[2] == '.')
        t = { n[2], n[0], n[1], n[3], n[4], n[5] };

    // No lower limits are needed for the time, since readNumber() yields no negative values. The
    // placeholder "0000:00:00 00:00:00" fails on month 0. Day 31 passes in every month, and second
    // 60 leaves room for a leap second.
    const bool valid = t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 && t.minute <= 59 && t.second <= 60;
    if (! valid)
        return std::nullopt;
    return t;
}

// Writes the layout that parseExifDateText() reads, in local time and without fractions of a
// second.
std::string formatExifFileTime (juce::Time time)
{
    return time.formatted ("%Y:%m:%d %H:%M:%S").toStdString();
}

//==============================================================================
const char* ExifReader::getTagName (int tag)
{
    // lower_bound() stops at the first tag that is not smaller, which need not be the one sought:
    // 0x0104 lands on 0x0106. Hence the comparison before the name is returned; unknown tags give
    // null.
    const auto* end = std::end (exifTagNames);
    const auto* it = std::lower_bound (std::begin (exifTagNames), end, tag, [] (const TagName& t, int v)
                                       { return t.tag < v; });
    return it != end && it->tag == tag ? it->name : nullptr;
}

const char* ExifReader::getGpsTagName (int tag)
{
    return tag >= 0 && tag < (int) std::size (gpsTagNames) ? gpsTagNames[tag] : nullptr;
}

const char* ExifReader::getOrientationName (int orientation)
{
    return orientation >= 0 && orientation < (int) std::size (orientationNames) ? orientationNames[orientation] : nullptr;
}

void ExifReader::setOutput (std::function<void (const std::string&)> sink)
{
    // Passing an empty function switches back to stdout.
    output = std::move (sink);
}

void ExifReader::print (const char* format, ...) const
{
    va_list args;
    va_start (args, format);
    // No newline is added, and a sink receives one call per print(), not per line: the focal
    // length line of printSummary() arrives in two or three pieces.
    const auto text = vformat (format, args);
    va_end (args);

    if (output)
        output (text);
    else
        std::fputs (text.c_str(), stdout);
}

// Records a labelled byte range while offsets are being listed. Empty or reversed ranges are
// dropped, and the limit on entries keeps a file with very many of them from growing the map
// without end.
void ExifReader::mark (size_t start, size_t end, const char* format, ...)
{
    if ((listing & listOffsets) == 0 || end <= start || offsetMap.size() >= (size_t) maxEntries)
        return;

    va_list args;
    va_start (args, format);
    offsetMap.push_back ({ start, end, vformat (format, args) });
    va_end (args);
}

// Prints one directory entry as a line: indentation, name or bare tag number, then the value in a
// form chosen by its format. For formats other than 0, 2 and 7 the number indexes bytesPerFormat,
// so callers must pass one that the table covers.
void ExifReader::listEntry (const char* name, int tag, int format, size_t components, size_t valueAt, size_t byteCount, int nesting)
{
    // Four spaces to begin with and four for each level, so nesting 2 is indented by 12.
    std::string line (4 * (size_t) nesting + 4, ' ');
    line += name != nullptr ? formatted ("%s (%04x)", name, tag) : formatted ("Unknown tag %04x", tag);
    line += " = ";

    // The value may be cut short by the end of the data; list what is there.
    const size_t available = valueAt < exifLength ? std::min (byteCount, exifLength - valueAt) : 0;
    // The loops below index this pointer only below available, which is 0 when the value starts
    // past the end of the data.
    const uint8_t* value = exif + valueAt;

    if (format == 2)
    {
        // Text ends at its first NUL or after 200 bytes. Bytes outside printable ASCII become '?',
        // so control characters never reach the output.
        line += '"';
        for (size_t i = 0; i < available && i < 200; ++i)
        {
            if (value[i] == 0)
                break;
            line += value[i] >= 32 && value[i] < 127 ? (char) value[i] : '?';
        }
        line += '"';
    }
    else if (format == 7 || format == 0)
    {
        // Undefined data, and entries with format 0, have no numeric reading and are shown as hex
        // bytes.
        for (size_t i = 0; i < available && i < maxListed; ++i)
            line += formatted ("%02x ", value[i]);
        if (available > maxListed)
            line += "...";
    }
    else
    {
        const size_t size = bytesPerFormat[format];
        // The last condition leaves out a component that is only partly there: with 8-byte
        // components and 20 bytes available, two are listed, because the third would need 24.
        for (size_t i = 0; i < components && i < maxListed && (i + 1) * size <= available; ++i)
        {
            if (i > 0)
                line += ", ";
            const size_t at = valueAt + i * size;
            // Rationals are printed as the stored pair, unsigned for format 5 and signed for
            // format 10. That shows exactly what the file holds and needs no division by a
            // possibly zero denominator.
            if (format == 5)
                line += formatted ("%u/%u", get32u (at), get32u (at + 4));
            else if (format == 10)
                line += formatted ("%d/%d", (int) get32s (at), (int) get32s (at + 4));
            else
                line += formatted ("%.6g", convertAnyFormat (at, format));
        }
        // Marks a list shortened by the limit, not one shortened by missing data.
        if (components > maxListed)
            line += ", ...";
    }

    // 274 is 0x0112, the orientation tag. Text and undefined data are left out because they are
    // not numbers, and a value without a name gets no suffix.
    if (name != nullptr && tag == 274 && format != 2 && format != 7 && available > 0)
        if (const char* o = getOrientationName (toInt (convertAnyFormat (valueAt, format))))
            line += formatted (" (%s)", o);

    print ("%s\n", line.c_str());
}

void ExifReader::listHuffmanTables (const uint8_t* segment, size_t length) const
{
    // Skips the two length bytes at the head of the segment. One segment may hold several tables,
    // each with a class and id byte, 16 counts and then the symbols; 17 is the size of the part
    // before the symbols.
    size_t pos = 2;
    while (pos + 17 <= length)
    {
        // The high half of the byte is the class and the low half the id: 0x11 is AC table 1.
        const int tableClass = segment[pos] >> 4, id = segment[pos] & 15;
        size_t codes = 0;
        std::string counts;
        for (size_t i = 1; i <= 16; ++i)
        {
            // The counts add up to the number of codes, and as each code has one symbol byte, also
            // to the bytes to skip afterwards.
            codes += segment[pos + i];
            counts += formatted (" %u", (unsigned) segment[pos + i]);
        }
        print ("Huffman table %s %d, %u codes, per length:%s\n", tableClass == 0 ? "DC" : "AC", id, (unsigned) codes, counts.c_str());
        pos += 17;
        // The loop condition ensures that pos is at most length here, so the subtraction cannot
        // wrap. A table with missing symbols is still listed, then the walk ends.
        if (length - pos < codes)
            break;
        pos += codes;
    }
}

void ExifReader::listXmpText (const uint8_t* segment, size_t length) const
{
    print ("XMP data:\n");
    std::string line;
    // Keeps printable ASCII and turns a line feed into a space, except at the start of an output
    // line; other bytes are dropped.
    for (size_t i = 2; i < length; ++i)
    {
        const uint8_t c = segment[i];
        if (c >= 32 && c < 127)
            line += (char) c;
        else if (c == '\n' && ! line.empty())
            line += ' ';
        // At most one character is added per byte, so the test for exactly 100 cannot be jumped
        // over.
        if (line.size() == 100)
        {
            print ("%s\n", line.c_str());
            line.clear();
        }
    }
    if (! line.empty())
        print ("%s\n", line.c_str());
}

void ExifReader::listIptcData (const uint8_t* segment, size_t length) const
{
    // "Photoshop 3.0", then resource blocks: "8BIM", id, a padded Pascal name, size, data.
    static constexpr char header[] = "Photoshop 3.0";
    size_t pos = 2;
    // sizeof counts the terminating NUL, so 14 bytes are compared and the NUL must be in the
    // segment too. The subtraction is unsigned: length must be at least 2.
    if (length - pos < sizeof (header) || std::memcmp (segment + pos, header, sizeof (header)) != 0)
    {
        print ("IPTC: not a resource block segment\n");
        return;
    }
    pos += sizeof (header);

    print ("IPTC data:\n");
    // Seven bytes cover the signature, the two-byte id and the length byte of the name.
    while (length - pos >= 7 && std::memcmp (segment + pos, "8BIM", 4) == 0)
    {
        const auto id = bigEndian (segment + pos + 4, 2);
        const size_t nameLength = segment[pos + 6];
        // The name's length byte and its characters together are padded to an even size: an empty
        // name takes 2 bytes, one of 3 characters takes 4 and one of 4 takes 6.
        pos += 6 + ((nameLength + 2) & ~(size_t) 1);
        // A long name can carry pos past the end, so that is tested before the unsigned
        // subtraction, which would otherwise wrap to a huge value.
        if (pos > length || length - pos < 4)
            break;
        const size_t size = bigEndian (segment + pos, 4);
        pos += 4;
        if (size > length - pos)
        {
            print ("  (resource block %04x runs past the segment)\n", (unsigned) id);
            return;
        }

        // Resource 0x0404 holds the IPTC records; other resources are stepped over by their size.
        if (id == 0x0404)
        {
            size_t at = pos;
            const size_t end = pos + size;
            // Each record starts with the marker 0x1c, its record and dataset numbers and a
            // two-byte length, five bytes in all.
            while (end - at >= 5 && segment[at] == 0x1c)
            {
                const int record = segment[at + 1], dataset = segment[at + 2];
                const size_t dataLength = bigEndian (segment + at + 3, 2);
                at += 5;
                // A set top bit marks the extended length form, which is not decoded here. Either
                // case ends this block only; the outer loop goes on with the next resource.
                if ((dataLength & 0x8000) != 0 || dataLength > end - at)
                {
                    print ("  (record %d:%d runs past its block)\n", record, dataset);
                    break;
                }

                const char* name = nullptr;
                if (record == 2)
                    for (auto& n : iptcNames)
                        if (n.tag == dataset)
                            name = n.name;

                std::string text;
                // Only the listing is cut at 200 characters; at still advances by the full
                // dataLength to reach the next record.
                for (size_t i = 0; i < dataLength && i < 200; ++i)
                    text += segment[at + i] >= 32 && segment[at + i] < 127 ? (char) segment[at + i] : '?';
                if (name != nullptr)
                    print ("  %-22s: %s\n", name, text.c_str());
                else
                    print ("  Record %d:%-13d: %s\n", record, dataset, text.c_str());
                at += dataLength;
            }
        }
        // Data is padded to an even size, so 5 bytes advance pos by 6. If the last pad byte is
        // absent, pos ends up one past length, and the check below stops the loop before its
        // unsigned subtraction wraps.
        pos += size + (size & 1);
        if (pos > length)
            break;
    }
}

//==============================================================================
void ExifReader::printSummary() const
{
    // Zero or empty means that the file gave no value, and the line is then left out.
    const auto& i = info;
    if (fileName.isNotEmpty())
        print ("File name    : %s\n", fileName.toRawUTF8());
    if (! i.cameraMake.empty())
        print ("Camera make  : %s\n", i.cameraMake.c_str());
    if (! i.cameraModel.empty())
        print ("Camera model : %s\n", i.cameraModel.c_str());
    if (! i.dateTime.empty())
        print ("Date/Time    : %s\n", i.dateTime.c_str());
    if (i.frameWidth != 0 || i.frameHeight != 0)
        print ("Size         : %u x %u\n", i.frameWidth, i.frameHeight);
    // Values 0 and 1 call for no turning or flipping and get no line.
    if (i.orientation > 1)
        print ("Orientation  : %s\n", getOrientationName (i.orientation));
    if (i.xResolution != 0 || i.yResolution != 0)
        print ("Resolution   : %g x %g\n", (double) i.xResolution, (double) i.yResolution);
    if (i.frameWidth != 0 && ! i.isColour)
        print ("Colour       : black and white\n");
    // The lowest bit tells whether the flash fired. A known exposure time also brings up the line,
    // so a photo with flash 0 says "no" instead of nothing.
    if (i.flash != 0 || i.exposureTime != 0)
        print ("Flash used   : %s\n", (i.flash & 1) != 0 ? "yes" : "no");
    if (i.focalLength != 0)
    {
        print ("Focal length : %4.1fmm", (double) i.focalLength);
        if (i.focalLength35mm != 0)
            print ("  (35mm equivalent: %dmm)", i.focalLength35mm);
        print ("\n");
    }
    if (i.digitalZoomRatio > 1)
        print ("Digital zoom : %1.3fx\n", (double) i.digitalZoomRatio);
    if (i.sensorWidth != 0)
        print ("Sensor width : %4.2fmm\n", (double) i.sensorWidth);
    if (i.exposureTime != 0)
    {
        print ("Exposure time: %6.4f s", (double) i.exposureTime);
        // Short times are also given as a fraction: 0.004 s passes about 250.5 to toInt() for
        // 1/250, the added 0.5 being there to round rather than cut off.
        if (i.exposureTime <= 0.5f)
            print ("  (1/%d)", toInt (0.5 + 1.0 / i.exposureTime));
        print ("\n");
    }
    if (i.apertureNumber != 0)
        print ("Aperture     : f/%3.1f\n", (double) i.apertureNumber);
    // A negative distance stands for infinity, and 0 for unknown, which prints nothing.
    if (i.subjectDistance > 0)
        print ("Focus dist.  : %4.2fm\n", (double) i.subjectDistance);
    else if (i.subjectDistance < 0)
        print ("Focus dist.  : infinite\n");
    if (i.isoEquivalent != 0)
        print ("ISO equiv.   : %2d\n", i.isoEquivalent);
    if (i.exposureBias != 0)
        print ("Exposure bias: %4.2f\n", (double) i.exposureBias);
    if (i.whiteBalance != 0)
        print ("White balance: %s\n", i.whiteBalance == 1 ? "manual" : "auto");
    if (i.lightSource != 0)
        print ("Light source : %d\n", i.lightSource);
    if (i.meteringMode != 0)
        print ("Metering mode: %d\n", i.meteringMode);
    if (i.exposureProgram != 0)
        print ("Exposure prog: %d\n", i.exposureProgram);
    if (i.exposureMode != 0)
        print ("Exposure mode: %s\n", i.exposureMode == 1 ? "manual" : i.exposureMode == 2 ? "auto bracketing"
                                                                                           : "auto");
    if (i.distanceRange != 0)
        print ("Focus range  : %s\n", i.distanceRange == 1 ? "macro" : i.distanceRange == 2 ? "close"
                                                                   : i.distanceRange == 3   ? "distant"
                                                                                            : "unknown");
    // These are the JPEG frame markers: 0xc0 starts a baseline frame and 0xc2 a progressive one.
    if (i.process != 0)
        print ("JPEG process : %s\n", i.process == 0xc0 ? "baseline" : i.process == 0xc2 ? "progressive"
                                                                                         : "other");
    if (i.qualityGuess != 0)
        print ("JPEG quality : %d\n", i.qualityGuess);
    if (i.gpsPresent)
    {
        print ("GPS latitude : %s\n", i.gpsLatitude.c_str());
        print ("GPS longitude: %s\n", i.gpsLongitude.c_str());
        if (! i.gpsAltitude.empty())
            print ("GPS altitude : %s\n", i.gpsAltitude.c_str());
    }
    // A comment with wide characters is reported only by their number, since %s expects plain
    // bytes.
    if (! i.comment.empty() && i.commentWideChars == 0)
        print ("Comment      : %s\n", i.comment.c_str());
    else if (i.commentWideChars > 0)
        print ("Comment      : (%d wide characters)\n", i.commentWideChars);
}

void ExifReader::printConciseSummary() const
{
    const auto& i = info;
    // A dash holds the place of a missing file name, so the line still begins with a name column.
    std::string line = fileName.isNotEmpty() ? fileName.toStdString() : std::string ("-");
    if (! i.dateTime.empty())
        line += " " + i.dateTime;
    line += formatted (" %ux%u", i.frameWidth, i.frameHeight);
    // Uses the same 0.5 s boundary as printSummary(), but shows only one form: 0.004 s as a
    // fraction, 2 s as (2.0).
    if (i.exposureTime != 0)
        line += i.exposureTime <= 0.5f ? formatted (" (1/%d)", toInt (0.5 + 1.0 / i.exposureTime))
                                       : formatted (" (%1.1f)", (double) i.exposureTime);
    if (i.apertureNumber != 0)
        line += formatted (" f/%3.1f", (double) i.apertureNumber);
    if (i.focalLength35mm != 0)
        line += formatted (" f(35)=%dmm", i.focalLength35mm);
    if ((i.flash & 1) != 0)
        line += " (flash)";
    // Without a frame width there is no frame information to judge colour by, so nothing is
    // claimed.
    if (! i.isColour && i.frameWidth != 0)
        line += " (bw)";
    print ("%s\n", line.c_str());
}

} // namespace corvane
