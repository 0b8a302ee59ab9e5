#pragma once

#include "image/SxImageRgbaBytes.h"
#include "image/SxPropertySet.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// The file form of presets (".pre", ".prel") and projects: a 12-byte header
// ("VER3", the thumbnail's offset and length as little-endian int32), the binary
// property set, then a 400 x 400 JPEG of the picture as it looked when written.
// Older files are read too: "VER2" (header and set, no thumbnail), bare XML, and
// for projects the old form (an ignored int32, NUL-terminated XML, a picture record).
// The first int32 alone tells the forms apart; the extension decides nothing.
namespace corvane::container
{
constexpr int32_t magicVer3 = 0x33524556;
constexpr int32_t magicVer2 = 0x32524556;
constexpr int headerSize = 12;
constexpr int thumbnailSide = 400;

// Text forms larger than this are refused rather than read into memory whole.
constexpr juce::int64 maxTextFormSize = 256 * 1024 * 1024;

// Reads a preset file: "VER3", "VER2", bare XML, else plain text lines. True when `set` received at
// least one property; when the file is non-empty text that is not XML, `textLines` gets its lines.
bool readPresetFile (const juce::File& file, SxPropertySet& set, juce::StringArray& textLines);
// The rest of a stream read as text: true when it is XML (`set` then holds its XML
// form, which may be empty); otherwise `textLines` gets the lines of non-empty text.
// Nothing is read beyond maxTextFormSize.
bool readTextForm (juce::InputStream& in, SxPropertySet& set, juce::StringArray& textLines);
// The same from a memory block ("VER3", "VER2", bare XML).
bool readPresetBlock (const void* data, size_t size, SxPropertySet& set);
// The embedded thumbnail of a "VER3" container (only 12 <= offset < file size), else an invalid image.
juce::Image readThumbnail (const juce::File& file);

//==============================================================================
// What a project file holds: its set, and with the old form the unedited picture
// (the newer forms keep it inside the set).
struct ProjectContents
{
    SxPropertySet set;
    Retained<SxImageRgbaBytes> oldFormPicture;
};

// Reads a project: "VER3", "VER2" or the old form. False when the file cannot be
// opened, its XML text does not parse or its set holds no property.
bool readProjectFile (const juce::File& file, ProjectContents& contents);

//==============================================================================
// The rectangle, in target pixels, that the whole picture of width x height is
// drawn into so that it covers the target with its aspect kept and is centred on
// it. Inclusive float corners; an empty picture gives its own rectangle.
SxPixelRect coverRect (int width, int height, SxPixelRect target);

// The opaque 400 x 400 thumbnail of a render: the render scaled to cover the
// square (box average) over black, then over grey 127, so transparent areas come
// out grey. A null or empty render gives black. Null only when memory is short.
Retained<SxImageRgbaBytes> makeThumbnail (const SxImageRgbaBytes* render);

// Writes the container: header, set and the thumbnail of the render go to a
// platform::ReplacingFile beside the target (missing folders are made), which
// replaces the target only when every byte was written and synced. False, with the
// target untouched and no temporary file left, on any failure.
bool writeContainerFile (const juce::File& target, const SxPropertySet& set, const SxImageRgbaBytes* render);

} // namespace corvane::container
