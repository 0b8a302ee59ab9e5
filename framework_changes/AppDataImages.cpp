/*
 * Turns a bare file name into a path in the product folder, then encodes the image as a JPEG into
 * a replacing file, which is committed last.
 */
#include "framework_changes/AppDataImages.h"

#include "framework_changes/ImageFormats.h"
#include "platform/PlatformFolders.h"
#include "platform/ReplacingFile.h"

#include <juce_events/juce_events.h>

namespace corvane
{
namespace
{
    constexpr float jpegQuality = 0.8f;

    juce::String runningApplicationName()
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            return app->getApplicationName();
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension();
    }
} // namespace

juce::File getApplicationDataFile (const juce::String& fileName)
{
    // The name must not reach outside the folder.
    if (fileName.trim().isEmpty() || fileName == "." || fileName == ".." || fileName.containsAnyOf ("/\\"))
        return {};
    // Trimming served only the emptiness test: spaces around a name are passed on.
    return platform::getProductFolder (runningApplicationName()).getChildFile (fileName);
}

bool saveAsJpegInAppData (const juce::Image& image, const juce::String& fileName)
{
    const auto target = getApplicationDataFile (fileName);
    // A refused name stops here, before any folder is made; a folder that already exists counts as
    // success.
    if (target == juce::File() || ! image.isValid() || ! target.getParentDirectory().createDirectory().wasOk())
        return false;

    platform::ReplacingFile out (target);
    JPEGImageFormat jpeg;
    jpeg.setQuality (jpegQuality);
    // A failed encode short-circuits past commit(), so a partly written JPEG is not put in the old
    // file's place.
    return jpeg.writeImageToStream (image, out) && out.commit();
}

} // namespace corvane
