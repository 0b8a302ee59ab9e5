/*
 * Backs an in-memory store of named images with one file per name. Adding writes the file and then
 * the memory entry; fetching asks memory first and falls back to decoding the file. Both find the
 * file through getFileFor, so a name leads to the same path each time.
 */
#include "framework_changes/ImageCacheFile.h"

#include "framework_changes/ImageFormats.h"
#include "platform/ReplacingFile.h"

namespace corvane
{
juce::File ImageCacheFile::getDefaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("ImageCache");
}

ImageCacheFile::ImageCacheFile (const juce::File& cacheFolder, int timerPeriodMs, int cacheTimeoutMs)
    : folder (cacheFolder), memory (timerPeriodMs, cacheTimeoutMs)
{
    // Files left by an earlier run may be stale or half written.
    folder.deleteRecursively();
}

ImageCacheFile::~ImageCacheFile()
{
    folder.deleteRecursively();
}

juce::File ImageCacheFile::getFileFor (const juce::String& name) const
{
    // The name must not reach outside the folder.
    return folder.getChildFile (juce::File::createLegalFileName (name.replaceCharacters ("/\\", "__")) + ".jpg");
}

bool ImageCacheFile::addImageToCache (const juce::Image& image, const juce::String& name)
{
    if (! image.isValid() || name.isEmpty())
        return false;

    bool written = false;
    const auto file = getFileFor (name);
    if (folder.createDirectory().wasOk())
    {
        platform::ReplacingFile out (file);
        // The bytes are ZRA whatever the extension says; getFromName still reads them because
        // loadImage picks the format by content. commit runs only after the whole picture was
        // written and flushed.
        written = RAWJuceImageFormat().writeImageToStream (image, out) && out.commit();
    }

    memory.addImageToCache (image, name);
    return written;
}

juce::Image ImageCacheFile::getFromName (const juce::String& name)
{
    if (name.isEmpty())
        return {};

    auto image = memory.getFromName (name);
    if (image.isValid())
        return image;

    juce::FileInputStream in (getFileFor (name));
    if (! in.openedOk())
        return {};

    image = loadImage (in);
    memory.addImageToCache (image, name);
    return image;
}

} // namespace corvane
