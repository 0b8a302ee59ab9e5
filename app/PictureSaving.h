#pragma once

#include "image/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

namespace corvane
{
// The format of a saved picture, by the end of its path (compared without case,
// whether or not a dot comes before it): "png", then "tiff" or "tif", then "jpg" or
// "jpeg"; anything else is not written.
enum class PictureFileType
{
    png,
    tiff,
    jpeg,
    unsupported
};

PictureFileType getPictureFileType (const juce::String& path);

// The target itself when nothing is there (a link that leads nowhere takes the name
// too); otherwise the first free "<path without its extension> (n)<extension>",
// n = 1, 2, 3 ...
juce::File numberedOutputFile (const juce::File& target);

enum class PictureWriteResult
{
    written,
    unsupportedType,
    outOfMemory, // the writer's memory could not be had
    failed
};

// Whether a file can be made in the target's folder (tried with a platform::ReplacingFile
// that is never committed, so nothing is left): a folder that cannot be written is
// refused before the render. When it cannot, *errorNumber (if given) says why.
bool canCreateFileBeside (const juce::File& target, int* errorNumber = nullptr);

// Writes the picture as the target's type: PNG and TIFF with its alpha, JPEG (quality
// 0.85) flattened onto white first. properties are the opened file's framework image
// properties (kept JPEG segments); the resolution goes into every format. The bytes go
// to a platform::ReplacingFile beside the target, which takes its place only once every
// write and the sync succeeded, so a failed write leaves an existing file as it was.
//
// The picture's pixels are used up: they are changed in place while writing.
//
// When it failed, *errorNumber (if given) is the errno of the write, sync or rename that
// failed, for platform::describeWriteError; 0 when the writer gave up without one.
PictureWriteResult writePictureFile (SxImageRgbaBytes& picture,
                                     const juce::File& target,
                                     const juce::NamedValueSet& properties,
                                     float resolutionX,
                                     float resolutionY,
                                     int* errorNumber = nullptr);

// As writePictureFile, but an existing file or folder is never replaced: the picture
// goes to numberedOutputFile (target), the name claimed in the same step as the
// file is put there. written is the name used.
PictureWriteResult writeNewPictureFile (SxImageRgbaBytes& picture,
                                        const juce::File& target,
                                        const juce::NamedValueSet& properties,
                                        float resolutionX,
                                        float resolutionY,
                                        juce::File& written,
                                        int* errorNumber = nullptr);

} // namespace corvane
