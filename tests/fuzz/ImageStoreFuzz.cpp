// Feeds arbitrary bytes to the image store. With the first byte even, the rest is a
// whole database file, whose keys and pictures are read as an image list reads them:
// the three loaders agree on which keys hold a picture and on its size. With it odd,
// the rest is one stored value, written into a fresh database: it reads back
// unchanged, and decodes, if at all, to a picture of sane size.
#include "FuzzChecks.h"
#include "FuzzScratch.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageStore.h"

using corvane::fuzz::check;

namespace
{
const juce::String table = "images";

// The database and the files SQLite may keep beside it, so no run sees the last one's.
void removeDatabase (const juce::String& name)
{
    const auto file = SxImageStore::getDatabasePath (name);
    for (const char* suffix : { "", "-journal", "-wal", "-shm" })
        juce::File (file.getFullPathName() + suffix).deleteFile();
}

void checkPicture (const juce::Image& image)
{
    check (! image.isValid() || (image.getWidth() > 0 && image.getHeight() > 0));
}

void readDatabase (const uint8_t* data, size_t size)
{
    const juce::String name = "in.db";
    removeDatabase (name);
    check (SxImageStore::getDatabasePath (name).replaceWithData (data, size) || size == 0);

    const auto keys = SxImageStore::getKeys (table, name);
    check (SxImageStore::countKeys (table, name) == keys.size());

    for (int i = 0; i < juce::jmin (keys.size(), 8); ++i)
    {
        const auto image = SxImageStore::loadImage (keys[i], table, name);
        checkPicture (image);

        const corvane::Retained<SxImageRgbaBytes> colour (SxImageStore::loadColorImage (keys[i], table, name));
        const corvane::Retained<SxImageAlphaByte> grey (SxImageStore::loadGrayImage (keys[i], table, name));
        check ((colour != nullptr) == image.isValid() && (grey != nullptr) == image.isValid());
        if (image.isValid())
            check (colour->getWidth() == image.getWidth() && colour->getHeight() == image.getHeight()
                   && grey->getWidth() == image.getWidth() && grey->getHeight() == image.getHeight());
    }
}

void storeValue (const uint8_t* data, size_t size)
{
    const juce::String name = "value.db";
    removeDatabase (name);

    const int written = SxImageStore::writeBlob (data, size, "key", table, name);
    check (written == 0 || size == 0);
    juce::MemoryBlock back;
    check (SxImageStore::readBlob (back, "key", table, name) == (size > 0));
    check (size == 0 || back == juce::MemoryBlock (data, size));
    checkPicture (SxImageStore::loadImage ("key", table, name));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The databases live in the product's folder under the user's settings.
    const auto home = corvane::fuzz::makeScratchFolder ("store");
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    SxImageStore::getDatabasePath ("in.db").getParentDirectory().createDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return corvane::fuzz::byFirstByte (data, size, readDatabase, storeValue);
}
