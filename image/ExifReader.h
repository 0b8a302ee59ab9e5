#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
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
    void processExifHeader (const uint8_t* segment, size_t length);

    const ExifImageInfo& getInfo() const noexcept { return info; }
    const std::vector<ExifSection>& getSections() const noexcept { return sections; }
    bool hasImageData() const noexcept { return haveAll; }

    // Writes 1 into the orientation values of the segment last decoded by
    // processExifHeader, which must still be the same bytes; true when any was found.
    bool resetOrientation (uint8_t* segment, size_t length) const;

    // The same for an APP1 payload kept by the JPEG reader (without the length bytes).
    static bool resetOrientationInPayload (juce::MemoryBlock& payload);

    // Messages of the last read, also written to standard error unless switched off.
    const std::vector<std::string>& getMessages() const noexcept { return messages; }
    void setEchoesMessages (bool shouldEcho) noexcept { echoMessages = shouldEcho; }

    static constexpr int maxNesting = 5;
    static constexpr int maxEntries = 10000;
    static constexpr size_t maxSections = 10000;

private:
    struct ValuePlace
    {
        size_t offset; // from the start of the segment handed to processExifHeader
        int format;
    };

    bool readSections (juce::InputStream& in, int mode);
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

    void nonFatal (const char* format, ...);
    void fatal (const char* text);
    void message (const std::string& text);

    ExifImageInfo info;
    std::vector<ExifSection> sections;
    bool haveAll = false;
    std::vector<std::string> messages;
    bool echoMessages = true;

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
};

} // namespace corvane
