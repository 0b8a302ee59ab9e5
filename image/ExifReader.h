#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane
{
// What the metadata of a JPEG file says. Filled by ExifReader; the system uses the
// orientation and the resolutions, the rest is kept for completeness.
struct ExifImageInfo
{
    int orientation = 0; // 0..8, 0 when the file has none
    float xResolution = 0.0f, yResolution = 0.0f;
    int resolutionUnit = 0;

    bool jfifPresent = false;
    uint8_t jfifUnits = 1;
    uint16_t jfifXDensity = 300, jfifYDensity = 300;

    unsigned frameHeight = 0, frameWidth = 0;
    bool isColour = false;
    int process = 0; // the SOFn marker code

    std::string cameraMake; // at most 31 characters
    std::string cameraModel; // at most 39
    std::string dateTime; // at most 19

    float exposureTime = 0, apertureNumber = 0, focalLength = 0, subjectDistance = 0;
    float exposureBias = 0, digitalZoomRatio = 0, sensorWidth = 0;
    int focalLength35mm = 0, flash = 0, meteringMode = 0, exposureProgram = 0, exposureMode = 0;
    int whiteBalance = 0, lightSource = 0, isoEquivalent = 0, distanceRange = 0;

    std::string comment; // at most 2000 bytes; UTF-16 bytes when commentWideChars > 0
    int commentWideChars = 0;

    unsigned thumbnailOffset = 0, thumbnailSize = 0, thumbnailSizeOffset = 0;
    unsigned largestExifOffset = 0;
    bool thumbnailAtEnd = false;

    std::vector<unsigned> dateTimeOffsets; // at most 10

    bool gpsPresent = false;
    std::string gpsLatitude, gpsLongitude; // at most 30 characters each
    std::string gpsAltitude; // at most 19

    int qualityGuess = 0;
};

// One marker segment as read: the two length bytes followed by the payload.
struct ExifSection
{
    static constexpr int xmpKind = 4321; // an APP1 holding XMP
    static constexpr int imageKind = 291; // the compressed data after start of scan

    std::vector<uint8_t> data;
    int kind = 0; // the marker code, or one of the kinds above
    unsigned size = 0; // the segment's length field
};

// A date and time as EXIF texts give them ("2005:12:31 23:59:58").
struct ExifDateTime
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;

    bool operator== (const ExifDateTime&) const = default;
};

// Year, month, day, hour, minute and second: the date numbers may be separated by any
// one character, then one character, then the time with colons. A text whose first number
// is at most 12, whose third is above 2000 and whose third character is a point is read
// as month, day, year. Nothing when a number is missing or out of its range.
std::optional<ExifDateTime> parseExifDateText (const std::string& text);

// A time as EXIF writes it: "%Y:%m:%d %H:%M:%S" in local time.
std::string formatExifFileTime (juce::Time time);

// Reads a JPEG file's marker segments up to the image data and decodes its EXIF
// directories. Every read is bounded by the segment and the EXIF data; a crafted
// file costs at most a fixed number of directory entries. One object per read
// sequence; objects are independent, so reads may run on any thread.
class ExifReader
{
public:
    enum Mode
    {
        readMetadata = 1, // keep and decode EXIF, comments, XMP and IPTC
        readImageData = 2, // also keep the compressed data as a section
        acceptNonJpeg = 4, // a file that is not a JPEG still counts as success
        metadataOnly = readMetadata | acceptNonJpeg
    };

    ExifReader();

    // Prepares a read: drops the sections and clears the record.
    void resetSections();

    // Reads the file's sections; false on failure (the record is then cleared).
    bool readJpegFile (const juce::File& file, int mode);
    bool readJpegData (const void* data, size_t size, int mode);
    bool readJpegStream (juce::InputStream& in, int mode);

    // Decodes one APP1 segment given as its two length bytes and payload.
    void processHeader (const uint8_t* segment, size_t length);

    const ExifImageInfo& getInfo() const noexcept { return info; }
    const std::vector<ExifSection>& getSections() const noexcept { return sections; }
    bool hasImageData() const noexcept { return haveAll; }

    // Writes 1 into the orientation values of the segment last decoded by
    // processHeader, which must still be the same bytes; true when any was found.
    bool resetOrientation (uint8_t* segment, size_t length) const;

    // The same for an APP1 payload kept by the JPEG reader (without the length bytes).
    static bool resetOrientationInPayload (juce::MemoryBlock& payload);

    // Messages of the last read, for the caller: what a read could not use is passed
    // over without a word, unless they are switched on to go to standard error too.
    const std::vector<std::string>& getMessages() const noexcept { return messages; }
    void setEchoesMessages (bool shouldEcho) noexcept { echoMessages = shouldEcho; }

    //==============================================================================
    // Listing: what the reader meets, printed as it goes. Off unless switched on.
    enum Listing
    {
        listTags = 1, // directory entries with names and values
        listOffsets = 2, // a map of what lies where in the EXIF data
        listTables = 4, // quantisation and Huffman tables
        listXmp = 8, // the XMP text
        listIptc = 16 // the IPTC records of an APP13 segment
    };
    void setListing (int listingFlags) noexcept { listing = listingFlags; }

    // Where the listing and the summaries go; standard output unless replaced.
    void setOutput (std::function<void (const std::string&)> sink);

    static const char* getTagName (int tag); // null when not an EXIF tag we know
    static const char* getGpsTagName (int tag);
    static const char* getOrientationName (int orientation); // null outside 0..8

    // The record in full, one field a line, skipping what the file did not give.
    void printSummary() const;
    // The record in one line: file name, date, size, exposure and flash.
    void printConciseSummary() const;

    //==============================================================================
    // Sections of the last read.
    const ExifSection* findSection (int kind) const;
    const ExifSection* findExifSection() const; // the first APP1 holding EXIF
    // Adds a section made of the payload (the length bytes are added) before the one at
    // the given index (appended past the end); false when the payload is too long.
    bool insertSection (size_t index, int kind, const void* payload, size_t payloadSize);
    bool removeSectionsOfKind (int kind); // true when any was removed
    int removeUnknownSections(); // keeps the frame, tables, scan, metadata and image data
    void keepOnlyMetadataSections(); // EXIF, XMP, comment and IPTC

    // Writes the bytes of the EXIF thumbnail to the file (replaced through a temporary file).
    bool saveThumbnail (const juce::File& target);
    // Puts the file's bytes in place of the EXIF thumbnail, which must be the last thing in
    // its segment; the thumbnail size tag follows.
    bool replaceThumbnail (const juce::File& source);

    // Writes the kept sections back as a JPEG file: start of image, a JFIF header from the
    // record's density, the sections and the image data (which needs readImageData).
    bool writeJpegFile (const juce::File& target);

    // An EXIF payload (from "Exif") holding only the date: DateTime in the first directory
    // and DateTimeOriginal in the EXIF directory, Intel byte order.
    static juce::MemoryBlock buildMinimalExifPayload (const std::string& dateTime);
    // Puts such a segment first when the sections have no EXIF yet and decodes it.
    bool insertMinimalExifSection (const std::string& dateTime);

    // Renames every file beside the given one that shares its base name (the name before the
    // last dot) to the new base name, keeping each extension. Nothing is renamed when a
    // target exists already; false then or when a rename fails.
    bool renameFilesSharingBaseName (const juce::File& file, const juce::String& newBaseName);

    // Creates the missing folders above the file; false (with a message) when that fails.
    bool ensurePathExists (const juce::File& file);

    static constexpr int maxNesting = 5;
    static constexpr int maxEntries = 10000;
    static constexpr size_t maxSections = 10000;

private:
    struct ValuePlace
    {
        size_t offset; // from the start of the segment handed to processHeader
        int format;
    };

    struct MapEntry
    {
        size_t start, end;
        std::string what;
    };

    bool readJpegSections (juce::InputStream& in, int mode);
    void print (const char* format, ...) const;
    void listEntry (const char* name, int tag, int format, size_t components, size_t valueAt, size_t byteCount, int nesting);
    void listHuffmanTables (const uint8_t* segment, size_t length) const;
    void listXmpText (const uint8_t* segment, size_t length) const;
    void listIptcData (const uint8_t* segment, size_t length) const;
    void mark (size_t start, size_t end, const char* format, ...);
    // Through a platform::ReplacingFile: the target changes only when every byte and the
    // sync succeeded.
    bool writeAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write);
    void processComment (const uint8_t* segment, size_t length);
    void processQuantisation (const uint8_t* segment, size_t length);
    void processDirectory (size_t start, int nesting);
    void processGpsInfo (size_t start);
    void processMakerNote (size_t start, size_t valueLength);
    void processTag (int tag, int format, size_t components, size_t valueAt, size_t byteCount, int nesting);

    unsigned get16u (size_t at) const;
    int32_t get32s (size_t at) const;
    unsigned get32u (size_t at) const;
    double convertAnyFormat (size_t at, int format);
    bool takeEntry();

    void errorNonfatal (const char* format, ...);
    void fatal (const char* text);
    void message (const std::string& text);

    ExifImageInfo info;
    std::vector<ExifSection> sections;
    bool haveAll = false;
    std::vector<std::string> messages;
    bool echoMessages = false;
    int listing = 0;
    std::function<void (const std::string&)> output;
    juce::String fileName; // of the last readJpegFile
    std::vector<MapEntry> offsetMap;

    // State of the EXIF segment being decoded.
    const uint8_t* exif = nullptr; // the TIFF header inside the segment
    size_t exifLength = 0;
    size_t exifBase = 0; // offset of the TIFF header from the segment's start
    bool motorola = false;
    int orientationCount = 0;
    std::vector<ValuePlace> orientationPlaces;
    unsigned largestDimension = 0;
    double focalPlaneXRes = 0, focalPlaneUnits = 0;
    int entriesLeft = 0;
    std::set<size_t> visitedDirectories;
    int thumbnailSizeFormat = 0;
};

} // namespace corvane
