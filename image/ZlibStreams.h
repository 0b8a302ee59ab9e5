#pragma once

#include <juce_core/juce_core.h>

#include <zlib.h>

namespace corvane
{
// Collects deflated data in memory as one zlib stream (RFC 1950: header, deflate
// data, Adler-32), default 32 KiB window. Level 1 gives the header 78 01,
// level 9 gives 78 DA.
class ZlibCompressor
{
public:
    explicit ZlibCompressor (int level);
    ~ZlibCompressor();

    // False once anything has failed; the result is then unusable.
    bool write (const void* data, size_t numBytes);
    bool finish();

    const juce::MemoryBlock& getResult() const noexcept { return result; }

private:
    bool run (int flushMode);

    z_stream stream {};
    juce::MemoryBlock result;
    size_t resultSize = 0;
    bool ok = false, finished = false;

    JUCE_DECLARE_NON_COPYABLE (ZlibCompressor)
};

// Inflates a zlib stream read from another stream, on demand. A damaged or cut
// off stream simply ends early: readers get what could be inflated. Only as much
// is inflated as is asked for, so a tiny stream that would inflate to gigabytes
// costs nothing beyond what the caller reads.
class ZlibInputStream : public juce::InputStream
{
public:
    // Takes compressed data from source (not owned), at most maxCompressedBytes of
    // it when that is not negative. The source is read ahead in blocks.
    explicit ZlibInputStream (juce::InputStream& source, juce::int64 maxCompressedBytes = -1);
    ~ZlibInputStream() override;

    int read (void* dest, int maxBytesToRead) override;
    size_t readFully (void* dest, size_t numBytes);

    // Unsigned little-endian fields; false when the stream ends first.
    bool readUInt8 (uint8_t& value);
    bool readUInt16 (uint16_t& value);

    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return finished; }
    juce::int64 getPosition() override { return position; }
    // Only forward: the skipped bytes are inflated and dropped.
    bool setPosition (juce::int64 newPosition) override;

private:
    juce::InputStream& source;
    juce::int64 compressedLeft;
    juce::int64 position = 0;
    z_stream stream {};
    juce::HeapBlock<Bytef> input;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE (ZlibInputStream)
};

} // namespace corvane
