/*
 * Checks that embedded pictures are found by name and that the loaders turn them into the
 * project's own colour and mask pictures just as the framework decodes them. The helpers fetch
 * bytes from the catalogue or from BinaryData and decode them with juce, which gives the expected
 * image. A loader's result goes straight into expectPicture or expectMask, which takes over its
 * reference, compares it and releases it. An invalid expected image stands for a loader that must
 * return null, so tests have to prove their expected images valid before they rely on them.
 */
#include "image/ResourceCatalogNames.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxResourceCatalog.h"

#include "support/TempHome.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{
juce::Image decode (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// Searches the whole catalogue, whichever module holds the name. A missing name gives an invalid
// image rather than a failure, so a caller that needs the picture must check isValid itself.
juce::Image catalogueImage (const char* name)
{
    int size = 0;
    const char* data = SxResourceCatalog::getInstance().findInList (name, size);
    return data != nullptr ? decode (data, size) : juce::Image();
}

juce::Image iconImage()
{
    int size = 0;
    const char* data = BinaryData::getNamedResource ("icon_png", size);
    return decode (data, size);
}

// The loaders must give what the framework decodes from the same bytes, converted: the
// picture pixel for pixel, the mask as its colour mean. Null where nothing is expected.
void expectPicture (SxImageRgbaBytes* loaded, const juce::Image& expected)
{
    // Takes over the reference the loader returned without adding one, which is why the count
    // checked below is 1. It also releases the picture on each early return.
    const corvane::Retained<SxImageRgbaBytes> got (loaded);
    if (! expected.isValid())
    {
        EXPECT_EQ (got, nullptr);
        return;
    }
    // A failed ASSERT leaves only this helper; the calling test goes on with its next check.
    ASSERT_NE (got, nullptr);
    const SxImageRgbaBytes want (expected);
    EXPECT_EQ (got->getWidth(), expected.getWidth());
    EXPECT_EQ (got->getHeight(), expected.getHeight());
    EXPECT_TRUE (got->equals (&want));
    EXPECT_EQ (got->getReferenceCount(), 1) << "the caller holds the only reference";
}

void expectMask (SxImageAlphaByte* loaded, const juce::Image& expected)
{
    const corvane::Retained<SxImageAlphaByte> got (loaded);
    if (! expected.isValid())
    {
        EXPECT_EQ (got, nullptr);
        return;
    }
    ASSERT_NE (got, nullptr);
    // The expected mask is built in two steps, image to colour picture to mask, so it uses the
    // same colour mean that the loader is held to.
    const SxImageRgbaBytes colour (expected);
    const SxImageAlphaByte want (&colour);
    // Sizes are asserted, not just expected, because the memcmp below reads as many bytes as the
    // expected mask has pixels. A smaller loaded mask would be read past its end.
    ASSERT_EQ (got->getWidth(), expected.getWidth());
    ASSERT_EQ (got->getHeight(), expected.getHeight());
    EXPECT_EQ (std::memcmp (got->getData(), want.getData(), want.getNumPixels()), 0);
}

// Encodes in memory. PNG keeps fully opaque and fully transparent pixels unchanged, and the tests
// here use no others, so the source image can serve as the expected picture.
juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}
} // namespace

TEST (ResourceCatalog, EveryListedNameHasADecodablePicture)
{
    const auto& catalogue = SxResourceCatalog::getInstance();
    const int mainCount = (int) std::size (corvane::resource_names::mainModule);
    const int secondCount = (int) std::size (corvane::resource_names::secondModule);
    const int lightCount = (int) std::size (corvane::resource_names::lightToolModule);
    // The three tables together must account for the whole catalogue, since the loop below turns a
    // catalogue index into a table index by subtracting these counts.
    ASSERT_EQ (catalogue.getNumEntries(), mainCount + secondCount + lightCount);

    juce::StringArray seen;
    for (int i = 0; i < catalogue.getNumEntries(); ++i)
    {
        const auto& name = catalogue.getName (i);
        SCOPED_TRACE (name.toStdString());
        // The catalogue lists the main module first, then the second, then the light tool's. With
        // 648 and 19 names in the first two, index 650 is secondModule[2] and index 667 is
        // lightToolModule[0].
        const char* listed = i < mainCount                 ? corvane::resource_names::mainModule[i]
                             : i < mainCount + secondCount ? corvane::resource_names::secondModule[i - mainCount]
                                                           : corvane::resource_names::lightToolModule[i - mainCount - secondCount];
        EXPECT_EQ (name, listed);
        // Lookup ignores case, so two names that differ only in case could not both be reached.
        EXPECT_FALSE (seen.contains (name, true)) << "names must be unique without regard to case";
        seen.add (name);

        int size = 0;
        const char* data = catalogue.findInList (name, size);
        ASSERT_NE (data, nullptr);
        const auto image = decode (data, size);
        EXPECT_TRUE (image.isValid());
        EXPECT_GT (image.getWidth(), 0);
    }
}

TEST (ResourceCatalog, LookupIgnoresCaseAndSeparatesTheModules)
{
    const auto& catalogue = SxResourceCatalog::getInstance();
    int exact = 0, upper = 0;
    const char* a = catalogue.findInList ("doc_shadow-up-L", exact);
    const char* b = catalogue.findInList ("DOC_SHADOW-UP-L", upper);
    ASSERT_NE (a, nullptr);
    // This compares addresses, not text: both spellings must lead to the same embedded bytes.
    EXPECT_EQ (a, b);
    EXPECT_EQ (exact, upper);

    const auto shadow = decode (a, exact);
    EXPECT_EQ (shadow.getWidth(), 44);
    EXPECT_EQ (shadow.getHeight(), 44);

    int size = 0;
    // Three lookups with different reach: findResource sees the main module, findFunStuffImage the
    // second, and findInList both. Each name is tried where it belongs and where it must be
    // missing.
    EXPECT_NE (SxResourceCatalog::findResource ("Tool_Save", size), nullptr);
    EXPECT_EQ (SxResourceCatalog::findResource ("tool_text", size), nullptr) << "second module only";
    // The lookup before left a picture's size here, so zero shows that a miss clears it.
    EXPECT_EQ (size, 0);
    EXPECT_NE (findFunStuffImage ("TOOL_TEXT", size), nullptr);
    EXPECT_EQ (findFunStuffImage ("tool_save", size), nullptr);
    EXPECT_NE (catalogue.findInList ("tool_text", size), nullptr);
}

TEST (ResourceCatalog, UnknownNamesGiveNothing)
{
    const auto& catalogue = SxResourceCatalog::getInstance();
    // The last two are near misses of the listed tool_save, one longer and one shorter. They would
    // be found if the lookup compared only the beginning of a name.
    for (const char* name : { "", "no-such-picture", "tool_save.png", "tool_sav" })
    {
        // A value that is neither zero nor a likely size, so the check below proves that the miss
        // wrote to it.
        int size = 123;
        EXPECT_EQ (catalogue.findInList (name, size), nullptr) << name;
        EXPECT_EQ (size, 0);
        size = 123;
        EXPECT_EQ (SxResourceCatalog::findResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0);
    }
}

TEST (ResourceCatalog, JpegPicturesAreJpeg)
{
    for (const char* name : { "segment-button", "segment-button-pressed" })
    {
        int size = 0;
        // Read as unsigned, because a signed char holding 0xFF is -1 and would not equal 0xFF
        // below.
        const auto* data = reinterpret_cast<const unsigned char*> (SxResourceCatalog::getInstance().findInList (name, size));
        // Also catches a name that is not found, as a miss sets the size to 0. The bytes are read
        // only after this.
        ASSERT_GT (size, 4) << name;
        // A JPEG stream begins with the two-byte marker FF D8.
        EXPECT_EQ (data[0], 0xFF);
        EXPECT_EQ (data[1], 0xD8);
    }
}

TEST (BinaryDataResources, IconByItsHashedNameOnly)
{
    // The lookup hashes the name as h * 31 + (signed char) byte.
    std::uint32_t hash = 0;
    // The sum wraps modulo 2^32. It starts with 'i' = 105, then 'c' = 99 gives 105 * 31 + 99 =
    // 3354, and so on through the name.
    for (const char* p = "icon_png"; *p != 0; ++p)
        hash = 31 * hash + (std::uint32_t) (signed char) *p;
    EXPECT_EQ (hash, 0xD4093963u);

    int size = 0;
    const char* icon = BinaryData::getNamedResource ("icon_png", size);
    ASSERT_NE (icon, nullptr);
    const auto image = decode (icon, size);
    EXPECT_EQ (image.getWidth(), 512);
    EXPECT_EQ (image.getHeight(), 512);

    // Unlike the catalogue, this lookup is sensitive to case, and a catalogue picture cannot be
    // reached through it under a name made in the same style.
    for (const char* other : { "ICON_PNG", "icon.png", "tool_save_png", "" })
    {
        size = 5;
        EXPECT_EQ (BinaryData::getNamedResource (other, size), nullptr) << other;
        EXPECT_EQ (size, 0);
    }
    // A null name counts as a miss like the others: null comes back and the size is cleared.
    size = 5;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (ResourceCatalog, MainModuleHoldsFourJpegsAmongItsPictures)
{
    // 648 in the main module (the three wizard pages included), 19 in the second.
    ASSERT_EQ (std::size (corvane::resource_names::mainModule), 648u);
    ASSERT_EQ (std::size (corvane::resource_names::secondModule), 19u);

    // Filled in table order, so the joined text below fixes the order of the four names as well as
    // which they are.
    juce::StringArray jpegs;
    for (const char* name : corvane::resource_names::mainModule)
    {
        int size = 0;
        const auto* bytes = (const unsigned char*) SxResourceCatalog::findResource (name, size);
        ASSERT_NE (bytes, nullptr) << name;
        ASSERT_GT (size, 3) << name;
        // Told by the bytes alone, since the names carry no extension. wizard-page-3 is not in the
        // expected list, so it must be stored in another format.
        if (bytes[0] == 0xff && bytes[1] == 0xd8)
            jpegs.add (name);
    }
    EXPECT_EQ (jpegs.joinIntoString (","), "segment-button,segment-button-pressed,wizard-page-1,wizard-page-2");

    for (const char* page : { "wizard-page-1", "wizard-page-2", "wizard-page-3" })
    {
        // The loader picks the decoder from the bytes, so the JPEG pages and the third page load
        // by the same call. Each picture is released at the end of its turn.
        const corvane::Retained<SxImageRgbaBytes> picture (SxResourceCatalog::loadColorImage (page));
        ASSERT_NE (picture, nullptr) << page;
        EXPECT_EQ (picture->getWidth(), 640);
        EXPECT_EQ (picture->getHeight(), 400);
    }
}

TEST (BinaryDataResources, EntitlementsListByItsHash)
{
    // Only the hash of the packaging's key is known; the file is named to match it.
    const char* name = "Entitlements_cmedfvl_plist";
    std::uint32_t hash = 0;
    for (const char* p = name; *p != 0; ++p)
        hash = 31 * hash + (std::uint32_t) (signed char) *p;
    // Everything after this depends on the name reaching the right entry, so a changed name stops
    // the test here.
    ASSERT_EQ (hash, 0x5D4C04C9u);

    int size = 0;
    const char* data = BinaryData::getNamedResource (name, size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (size, 369);

    // The size is passed along so that the text does not depend on a terminating zero after the
    // embedded bytes.
    const auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("plist"));
    juce::StringArray keys;
    // Collects the key names in document order and leaves their values unchecked. Without a dict
    // the list stays empty and the comparison below fails.
    if (auto* dict = xml->getChildByName ("dict"))
        for (auto* key : dict->getChildWithTagNameIterator ("key"))
            keys.add (key->getAllSubText());
    EXPECT_EQ (keys.joinIntoString (","),
               "com.apple.security.app-sandbox,com.apple.security.files.user-selected.read-write,com.apple.security.print");
}

TEST (ResourceCatalog, LoadersDecodeByNameIntoOwnPictures)
{
    corvane::test::TempFolder folder;
    // Cleared to transparent, then given one opaque pixel off the diagonal, so that swapped
    // coordinates or a wrong row length would show.
    juce::Image known (juce::Image::ARGB, 3, 2, true);
    known.setPixelAt (1, 0, juce::Colour (0xff336699));
    const auto png = pngOf (known);
    const auto file = folder.file ("known.png");
    ASSERT_TRUE (file.replaceWithData (png.getData(), png.getSize()));
    const auto path = file.getFullPathName();

    using ColourLoader = SxImageRgbaBytes* (*) (const juce::String&);
    using GreyLoader = SxImageAlphaByte* (*) (const juce::String&);
    // One row runs a colour loader and its mask counterpart on the same name. Both share a
    // signature, so plain function pointers are enough.
    struct Case
    {
        const char* what;
        ColourLoader colour;
        GreyLoader grey;
        juce::String name;
        juce::Image expectedColour, expectedGrey;
    };
    const auto shadow = catalogueImage ("doc_shadow-up-L");
    const auto textTool = catalogueImage ("tool_text");
    const auto segment = catalogueImage ("segment-button");
    // Empty images mean that null is expected. The first two loader pairs each keep to one module.
    // The resource pair finds catalogue names and full file paths, but refuses a relative name
    // even though a file called that exists in the folder. It gives the icon in colour only, so
    // there the mask must be null while the picture is not.
    const Case cases[] = {
        { "main module, any case", SxResourceCatalog::loadColorImage, SxResourceCatalog::loadGrayImage, "DOC_SHADOW-UP-L", shadow, shadow },
        { "main module JPEG", SxResourceCatalog::loadColorImage, SxResourceCatalog::loadGrayImage, "segment-button", segment, segment },
        { "main module lacks the second's", SxResourceCatalog::loadColorImage, SxResourceCatalog::loadGrayImage, "tool_text", {}, {} },
        { "main module, unknown", SxResourceCatalog::loadColorImage, SxResourceCatalog::loadGrayImage, "no-such-picture", {}, {} },
        { "second module", loadFunStuffImage, loadFunStuffAlphaImage, "Tool_Text", textTool, textTool },
        { "second module lacks the main's", loadFunStuffImage, loadFunStuffAlphaImage, "doc_shadow-up-L", {}, {} },
        { "resource from the catalogue", loadColorImageResource, loadGrayImageResource, "tool_text", textTool, textTool },
        { "resource of the framework kind (colour only)", loadColorImageResource, loadGrayImageResource, "icon_png", iconImage(), {} },
        { "resource from a file", loadColorImageResource, loadGrayImageResource, path, known, known },
        { "resource from a missing file", loadColorImageResource, loadGrayImageResource, path + "x", {}, {} },
        { "resource from a relative name", loadColorImageResource, loadGrayImageResource, "known.png", {}, {} },
        { "resource, empty name", loadColorImageResource, loadGrayImageResource, "", {}, {} },
    };
    // Without this, a name missing from the catalogue would give an invalid expected image, and
    // its rows would then demand null and pass for the wrong reason.
    ASSERT_TRUE (shadow.isValid() && textTool.isValid() && segment.isValid());
    EXPECT_EQ (shadow.getWidth(), 44);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        expectPicture (c.colour (c.name), c.expectedColour);
        expectMask (c.grey (c.name), c.expectedGrey);
    }

    // The file's pixels, straight colour and mean: (0x33 + 0x66 + 0x99) / 3 = 102.
    const corvane::Retained<SxImageRgbaBytes> picture (loadColorImageResource (path));
    const corvane::Retained<SxImageAlphaByte> mask (loadGrayImageResource (path));
    ASSERT_NE (picture, nullptr);
    ASSERT_NE (mask, nullptr);
    // SxRgbaPixel takes alpha first, then red, green and blue.
    EXPECT_EQ (picture->getPixel (1, 0), SxRgbaPixel (255, 0x33, 0x66, 0x99));
    // An untouched pixel is fully transparent and equals the default pixel; its mask value below
    // is 0.
    EXPECT_EQ (picture->getPixel (0, 0), SxRgbaPixel());
    EXPECT_EQ (mask->getValue (1, 0), 102);
    EXPECT_EQ (mask->getValue (0, 0), 0);
}

TEST (ResourceCatalog, DecodingRefusesShortDamagedAndMissingInput)
{
    juce::Image known (juce::Image::ARGB, 2, 2, true);
    known.setPixelAt (0, 1, juce::Colours::white);
    const auto png = pngOf (known);
    auto damaged = png;
    // The first 16 bytes are the PNG signature and the length and type of the first chunk. They
    // stay, so the data is still recognised as PNG, but the width, the height and all that follows
    // are overwritten.
    for (size_t i = 16; i < damaged.getSize(); ++i)
        damaged[i] = (char) 0x5A;

    struct Case
    {
        const char* what;
        // Points into png or damaged without owning the bytes, so both blocks must outlive the
        // table.
        const void* data;
        size_t size;
        juce::Image expected;
    };
    const Case cases[] = {
        { "whole PNG", png.getData(), png.getSize(), known },
        { "null bytes", nullptr, png.getSize(), {} },
        { "no bytes", png.getData(), 0, {} },
        { "four bytes", png.getData(), 4, {} },
        { "cut short", png.getData(), png.getSize() / 2, {} },
        { "damaged after the header", damaged.getData(), damaged.getSize(), {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        expectPicture (decodeColorImage (c.data, c.size), c.expected);
        expectMask (decodeGrayImage (c.data, c.size), c.expected);

        // The stream reads the caller's bytes in place, as the last argument asks for no copy. The
        // null row becomes an empty stream, because its size is not zero and there is nothing to
        // read behind it.
        juce::MemoryInputStream stream (c.data != nullptr ? c.data : "", c.data != nullptr ? c.size : 0, false);
        expectPicture (decodeColorImage (&stream), c.expected);
    }
    // The one-argument form takes a pointer too, and null gives null rather than a crash.
    EXPECT_EQ (decodeColorImage (nullptr), nullptr);
    EXPECT_EQ (decodeGrayImage (nullptr), nullptr);
}

// A segment piece's selected state changes its colour, never its outline: each
// "-active" or "_active" piece is opaque exactly where its plain twin is (the rounded
// ends of a row's outer pieces among them).
TEST (ResourceCatalog, SelectedSegmentPiecesKeepTheirPlainTwinsOutline)
{
    int pairs = 0;
    for (const auto* name : corvane::resource_names::mainModule)
    {
        const juce::String active (name);
        if (! active.startsWith ("seg_") || ! (active.endsWith ("-active") || active.endsWith ("_active")))
            continue;

        // Both endings have seven characters, so one cut serves either: "seg_x-active" becomes
        // "seg_x".
        const auto plainName = active.dropLastCharacters (7);
        const auto selected = catalogueImage (name), plain = catalogueImage (plainName.toRawUTF8());
        // A piece without a plain twin fails here, since the lookup then gives an invalid image.
        ASSERT_TRUE (selected.isValid() && plain.isValid()) << name;
        // The loops below run over the plain piece's size and read both images, so the sizes have
        // to agree first.
        ASSERT_EQ (selected.getBounds(), plain.getBounds()) << name;
        ++pairs;

        // Counts pixels whose alpha differs by more than 64 of 255, which leaves room for small
        // changes in edge smoothing: 200 against 255 passes, 180 against 255 does not.
        int differing = 0;
        for (int y = 0; y < plain.getHeight(); ++y)
            for (int x = 0; x < plain.getWidth(); ++x)
                differing += std::abs ((int) selected.getPixelAt (x, y).getAlpha() - (int) plain.getPixelAt (x, y).getAlpha()) > 64 ? 1 : 0;
        EXPECT_EQ (differing, 0) << name;
    }
    // Keeps the test from passing on nothing if the names change and the filter above no longer
    // matches them.
    EXPECT_GT (pairs, 10);
}
