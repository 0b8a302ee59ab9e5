#include "PictureSaving.h"

#include "framework_changes/ImageFormats.h"
#include "platform/BufferRefusals.h"
#include "platform/FileMoves.h"
#include "platform/ReplacingFile.h"
#include "platform/TerminationRequests.h"

#include <tiffio.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace corvane
{
namespace
{
    struct TiffCloser
    {
        void operator() (TIFF* tif) const noexcept { TIFFClose (tif); }
    };

    // libtiff's reads, writes and seeks on the replacing file's descriptor, past its buffer
    // (written out by takeDescriptor). Every write is checked, and the reason of the first
    // that fails is kept by the replacing file for the message that reports it.
    struct TiffOutput
    {
        platform::ReplacingFile& file;
        int fd;
    };

    tmsize_t tiffRead (thandle_t handle, void* data, tmsize_t size)
    {
        return ::read (static_cast<TiffOutput*> (handle)->fd, data, (size_t) size);
    }

    tmsize_t tiffWrite (thandle_t handle, void* data, tmsize_t size)
    {
        auto& out = *static_cast<TiffOutput*> (handle);
        if (platform::ReplacingFile::writeAll (out.fd, data, (size_t) size))
            return size;
        out.file.noteFailure (errno);
        return -1;
    }

    toff_t tiffSeek (thandle_t handle, toff_t offset, int whence)
    {
        auto& out = *static_cast<TiffOutput*> (handle);
        const auto position = ::lseek (out.fd, (off_t) offset, whence);
        if (position < 0)
            out.file.noteFailure (errno);
        return (toff_t) position;
    }

    // The descriptor stays the replacing file's.
    int tiffClose (thandle_t) { return 0; }

    toff_t tiffSize (thandle_t handle)
    {
        struct stat info = {};
        return ::fstat (static_cast<TiffOutput*> (handle)->fd, &info) == 0 ? (toff_t) info.st_size : 0;
    }

    int tiffMap (thandle_t, void**, toff_t*) { return 0; }
    void tiffUnmap (thandle_t, void*, toff_t) {}

    // libtiff's own lines ("Write error at scanline 87") stay off standard error: the failed
    // write's errno, kept by the replacing file, makes the program's sentence.
    int quietTiffMessage (TIFF*, void*, const char*, const char*, va_list) { return 1; }

    struct TiffOptionsFree
    {
        void operator() (TIFFOpenOptions* options) const noexcept { TIFFOpenOptionsFree (options); }
    };

    bool writeTiff (const SxImageRgbaBytes& picture, platform::ReplacingFile& file, float resolutionX, float resolutionY)
    {
        const auto width = (uint32_t) picture.getWidth(), height = (uint32_t) picture.getHeight();

        // The row and the strip buffer are ours, so that memory for them that cannot be had
        // is told as such, not as a failed write; made before libtiff has the file, which
        // writes out of the strip buffer until it is closed.
        if (platform::isBufferRefused())
            throw std::bad_alloc();
        std::vector<uint8_t> row ((size_t) width * 4), strip ((size_t) 1 << 20);

        const std::unique_ptr<TIFFOpenOptions, TiffOptionsFree> options (TIFFOpenOptionsAlloc());
        if (options == nullptr)
            throw std::bad_alloc();
        TIFFOpenOptionsSetErrorHandlerExtR (options.get(), quietTiffMessage, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR (options.get(), quietTiffMessage, nullptr);

        TiffOutput output { file, file.takeDescriptor() };
        if (output.fd < 0)
            return false;

        // libtiff seeks back over what it wrote, which a device (a name linked to /dev/null)
        // does not do: only a regular file takes a TIFF.
        struct stat info = {};
        if (::fstat (output.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            file.noteFailure (ENXIO);
            return false;
        }

        std::unique_ptr<TIFF, TiffCloser> tif (TIFFClientOpenExt (file.getTarget().getFullPathName().toRawUTF8(), "w", &output, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap, tiffUnmap, options.get()));
        if (tif == nullptr)
            return false;

        // The render keeps its alpha, which is straight, not premultiplied.
        const uint16_t extraSamples[] = { EXTRASAMPLE_UNASSALPHA };

        auto* t = tif.get();
        bool ok = TIFFSetField (t, TIFFTAG_IMAGEWIDTH, width) == 1
                  && TIFFSetField (t, TIFFTAG_IMAGELENGTH, height) == 1
                  && TIFFSetField (t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1
                  && TIFFSetField (t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1
                  && TIFFSetField (t, TIFFTAG_BITSPERSAMPLE, 8) == 1
                  && TIFFSetField (t, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == 1
                  && TIFFSetField (t, TIFFTAG_SAMPLESPERPIXEL, 4) == 1
                  && TIFFSetField (t, TIFFTAG_EXTRASAMPLES, 1, extraSamples) == 1
                  && TIFFSetField (t, TIFFTAG_XRESOLUTION, resolutionX) == 1
                  && TIFFSetField (t, TIFFTAG_YRESOLUTION, resolutionY) == 1
                  // Without a strip length the whole picture is one strip, and libtiff would
                  // gather all of it (and a tenth more) before writing: a megabyte at a time
                  // gives the same bytes.
                  && TIFFWriteBufferSetup (t, strip.data(), (tmsize_t) strip.size()) == 1;

        for (uint32_t y = 0; ok && y < height; ++y)
        {
            const auto* in = picture.getLinePointer ((int) y);
            auto* out = row.data();
            for (uint32_t x = 0; x < width; ++x, out += 4)
            {
                out[0] = in[x].r;
                out[1] = in[x].g;
                out[2] = in[x].b;
                out[3] = in[x].a;
            }
            ok = TIFFWriteScanline (t, row.data(), y, 0) == 1;
        }

        return ok && TIFFFlush (t) == 1;
    }

} // namespace

PictureFileType getPictureFileType (const juce::String& path)
{
    if (path.endsWithIgnoreCase ("png"))
        return PictureFileType::png;
    if (path.endsWithIgnoreCase ("tiff") || path.endsWithIgnoreCase ("tif"))
        return PictureFileType::tiff;
    if (path.endsWithIgnoreCase ("jpg") || path.endsWithIgnoreCase ("jpeg"))
        return PictureFileType::jpeg;
    return PictureFileType::unsupported;
}

namespace
{
    // Anything under the name, a link that leads nowhere too: the name is not free.
    bool nameInUse (const juce::File& file)
    {
        struct stat info = {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
    }

    // The file is made without a name and linked under its own at the end: a name longer
    // than the folder's file system takes would fail only then.
    bool nameFits (const juce::File& name)
    {
        const auto limit = ::pathconf (name.getParentDirectory().getFullPathName().toRawUTF8(), _PC_NAME_MAX);
        return (limit <= 0 || name.getFileName().getNumBytesAsUTF8() <= (size_t) limit)
               && name.getFullPathName().getNumBytesAsUTF8() < PATH_MAX;
    }
} // namespace

NewPictureCheck checkNewPicturePath (const juce::String& path, const juce::File& base, const juce::String& extensionIfNone)
{
    NewPictureCheck check;
    check.target = base.getChildFile (path);

    // Only a folder can be these: "folder/" would otherwise become "folder.jpg" beside it.
    // A folder at any other name only takes that name, as a file does.
    if (path.endsWithChar ('/') || path == "." || path == ".." || path.endsWith ("/.") || path.endsWith ("/.."))
    {
        check.result = NewPictureCheck::Result::namesFolder;
        return check;
    }

    if (check.target.getFileExtension().isEmpty())
    {
        check.addedExtension = extensionIfNone;
        check.target = juce::File (check.target.getFullPathName() + extensionIfNone);
    }
    check.name = check.target;

    if (getPictureFileType (check.target.getFullPathName()) == PictureFileType::unsupported)
        check.result = NewPictureCheck::Result::unsupportedType;
    else if (! platform::isFolder (check.target.getParentDirectory()))
        check.errorNumber = ENOTDIR;
    else if (canCreateNewFile (check.target, check.name, &check.errorNumber, check.addedExtension))
        check.result = NewPictureCheck::Result::writable;
    return check;
}

bool canCreateNewFile (const juce::File& target, juce::File& name, int* errorNumber, const juce::String& addedExtension)
{
    name = numberedOutputFile (target, addedExtension);

    // Made as writeNewPictureFile makes it, and never committed: gone again with the probe.
    const platform::ReplacingFile probe (name);
    int error = probe.isOpen() ? 0 : probe.getError();
    if (error == 0 && ! nameFits (name))
        error = ENAMETOOLONG;

    if (errorNumber != nullptr)
        *errorNumber = error;
    return error == 0;
}

juce::File numberedOutputFile (const juce::File& target, const juce::String& addedExtension)
{
    const auto given = target.getFullPathName().dropLastCharacters (addedExtension.length());
    const auto isFree = [&addedExtension] (const juce::String& name)
    { return ! nameInUse (juce::File (name)) && (addedExtension.isEmpty() || ! nameInUse (juce::File (name + addedExtension))); };

    if (isFree (given))
        return target;

    // Only the trailing extension goes: "x.png.d/out.png" and "x.png.png" keep the rest.
    const auto extension = juce::File (given).getFileExtension();
    const auto base = given.dropLastCharacters (extension.length());

    for (int n = 1;; ++n)
    {
        const auto candidate = base + " (" + juce::String (n) + ")" + extension;
        if (isFree (candidate))
            return juce::File (candidate + addedExtension);
    }
}

juce::File takenOutputName (const juce::File& target, const juce::String& addedExtension)
{
    const juce::File given (target.getFullPathName().dropLastCharacters (addedExtension.length()));
    return addedExtension.isNotEmpty() && nameInUse (given) ? given : target;
}

namespace
{
    bool writePictureBytes (SxImageRgbaBytes& picture,
                            PictureFileType type,
                            platform::ReplacingFile& file,
                            const juce::NamedValueSet& properties,
                            float resolutionX,
                            float resolutionY)
    {
        if (type == PictureFileType::tiff)
            return writeTiff (picture, file, resolutionX, resolutionY);

        if (type == PictureFileType::jpeg)
        {
            // Opaque once flattened: the encoder reads the picture's own rows.
            picture.flattenOnto (SxRgbaPixel (255, 255, 255, 255));

            juce::NamedValueSet jpegProperties (properties);
            jpegProperties.set ("resX", (double) resolutionX);
            jpegProperties.set ("resY", (double) resolutionY);

            return JPEGImageFormat::writeOpaqueArgb (reinterpret_cast<const uint8_t*> (picture.getData()), picture.getWidth(), picture.getHeight(), jpegProperties, file);
        }

        // The render is not needed afterwards: convert its own buffer instead of a copy.
        juce::Image image;
        picture.toJuceImageSharingPixels (image);

        auto& imageProperties = *image.getProperties();
        if (properties.size() > 0)
            imageProperties = properties;
        imageProperties.set ("resX", (double) resolutionX);
        imageProperties.set ("resY", (double) resolutionY);

        PNGImageFormat png;
        return png.writeImageToStream (image, file);
    }

    // Writes the picture into the replacing file beside its target, in the target's format.
    PictureWriteResult writeUncommittedPicture (SxImageRgbaBytes& picture,
                                                const juce::File& target,
                                                platform::ReplacingFile& file,
                                                const juce::NamedValueSet& properties,
                                                float resolutionX,
                                                float resolutionY)
    {
        const auto type = getPictureFileType (target.getFullPathName());
        if (type == PictureFileType::unsupported)
            return PictureWriteResult::unsupportedType;

        if (file.getError() == ENOMEM)
            return PictureWriteResult::outOfMemory;
        if (picture.isEmpty() || ! file.isOpen())
            return PictureWriteResult::failed;

        try
        {
            takeDecodeFailure();
            if (writePictureBytes (picture, type, file, properties, resolutionX, resolutionY))
                return PictureWriteResult::written;
            return takeDecodeFailure().kind == DecodeFailure::Kind::outOfMemory ? PictureWriteResult::outOfMemory : PictureWriteResult::failed;
        }
        catch (const std::bad_alloc&)
        {
            return PictureWriteResult::outOfMemory;
        }
    }
} // namespace

PictureWriteResult writePictureFile (SxImageRgbaBytes& picture,
                                     const juce::File& target,
                                     const juce::NamedValueSet& properties,
                                     float resolutionX,
                                     float resolutionY,
                                     int* errorNumber)
{
    platform::ReplacingFile file (target);
    auto result = writeUncommittedPicture (picture, target, file, properties, resolutionX, resolutionY);
    if (result == PictureWriteResult::written && ! file.commit())
        result = PictureWriteResult::failed;

    if (errorNumber != nullptr)
        *errorNumber = result == PictureWriteResult::failed ? file.getError() : 0;
    return result;
}

PictureWriteResult writeNewPictureFile (SxImageRgbaBytes& picture,
                                        const juce::File& target,
                                        const juce::NamedValueSet& properties,
                                        float resolutionX,
                                        float resolutionY,
                                        juce::File& written,
                                        int* errorNumber,
                                        const juce::String& addedExtension)
{
    if (errorNumber != nullptr)
        *errorNumber = 0;

    // Made beside the name it will most likely take, in the folder of that name (not where
    // a link at the target leads).
    platform::ReplacingFile file (numberedOutputFile (target, addedExtension));
    if (const auto result = writeUncommittedPicture (picture, target, file, properties, resolutionX, resolutionY);
        result != PictureWriteResult::written)
    {
        if (errorNumber != nullptr && result == PictureWriteResult::failed)
            *errorNumber = file.getError();
        return result;
    }

    // A name taken since it was found free only costs another number.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = numberedOutputFile (target, addedExtension);
        // Once the picture has its name, the grace of a request to end ends nothing more:
        // the program's exit code is then the written picture's.
        if (platform::placeUncutByTheGrace ([&]
                                            { return file.commitAs (candidate); }))
        {
            written = candidate;
            return PictureWriteResult::written;
        }

        if (errno != EEXIST)
            break;
    }

    if (errorNumber != nullptr)
        *errorNumber = file.getError() != 0 ? file.getError() : EEXIST;
    return PictureWriteResult::failed;
}

} // namespace corvane
