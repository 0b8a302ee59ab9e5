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
//
// addedExtension is the end of target that a name given without extension was given. The
// name as given is numbered then, and the extension follows it: "out", where a file or a
// folder is, gives "out (1).jpg". A number is free only when neither name is taken, so
// "out.jpg" is never replaced either.
juce::File numberedOutputFile (const juce::File& target, const juce::String& addedExtension = {});

// The taken name that made numberedOutputFile number: the one given (target without the
// added extension) when something is there, else target.
juce::File takenOutputName (const juce::File& target, const juce::String& addedExtension = {});

enum class PictureWriteResult
{
    written,
    unsupportedType,
    outOfMemory, // the writer's memory could not be had
    failed
};

// The checks a path given for a new picture passes before anything is rendered for it.
struct NewPictureCheck
{
    enum class Result
    {
        writable,
        namesFolder, // it ends in a slash, "." or "..", which only a folder can be
        unsupportedType,
        cannotCreate // errorNumber says why
    };

    Result result = Result::cannotCreate;
    juce::File target; // the path from base, with extensionIfNone when it had no extension
    juce::String addedExtension; // extensionIfNone when the path had none, else empty
    juce::File name; // the name the write would take (numberedOutputFile)
    int errorNumber = 0;
};

// Checks a path given for a picture that replaces nothing (writeNewPictureFile), relative to
// base, in this order: what it names, its type, then whether the file can be made where it
// will go (canCreateNewFile). A name that a file or a folder holds is numbered, as any taken
// name is.
NewPictureCheck checkNewPicturePath (const juce::String& path, const juce::File& base, const juce::String& extensionIfNone);

// Whether writeNewPictureFile could make its file for the target now, as it would: under
// the name it would take (numberedOutputFile, set in name), in that name's own folder and
// never where a link at the target leads, the name within the bounds of that folder's file
// system (else ENAMETOOLONG). Tried with a platform::ReplacingFile that is never committed,
// so nothing is left. When it cannot, *errorNumber (if given) says why.
bool canCreateNewFile (const juce::File& target, juce::File& name, int* errorNumber = nullptr, const juce::String& addedExtension = {});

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
// goes to numberedOutputFile (target, addedExtension), the name claimed in the same step
// as the file is put there. written is the name used. The grace of a request to end never
// cuts in once the picture has its name (platform::placeUncutByTheGrace).
PictureWriteResult writeNewPictureFile (SxImageRgbaBytes& picture,
                                        const juce::File& target,
                                        const juce::NamedValueSet& properties,
                                        float resolutionX,
                                        float resolutionY,
                                        juce::File& written,
                                        int* errorNumber = nullptr,
                                        const juce::String& addedExtension = {});

} // namespace corvane
