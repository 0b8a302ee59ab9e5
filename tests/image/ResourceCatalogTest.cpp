#include "image/ResourceCatalogNames.h"
#include "image/SxResourceCatalog.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
juce::Image decode (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}
} // namespace

TEST (ResourceCatalog, EveryListedNameHasADecodablePicture)
{
    const auto& catalogue = SxResourceCatalog::getInstance();
    const int mainCount = (int) std::size (corvane::resource_names::mainModule);
    const int secondCount = (int) std::size (corvane::resource_names::secondModule);
    ASSERT_EQ (catalogue.getNumEntries(), mainCount + secondCount);

    juce::StringArray seen;
    for (int i = 0; i < catalogue.getNumEntries(); ++i)
    {
        const auto& name = catalogue.getName (i);
        SCOPED_TRACE (name.toStdString());
        EXPECT_EQ (name, i < mainCount ? corvane::resource_names::mainModule[i] : corvane::resource_names::secondModule[i - mainCount]);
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
    EXPECT_EQ (a, b);
    EXPECT_EQ (exact, upper);

    const auto shadow = decode (a, exact);
    EXPECT_EQ (shadow.getWidth(), 44);
    EXPECT_EQ (shadow.getHeight(), 44);

    int size = 0;
    EXPECT_NE (SxResourceCatalog::findResource ("Tool_Save", size), nullptr);
    EXPECT_EQ (SxResourceCatalog::findResource ("tool_text", size), nullptr) << "second module only";
    EXPECT_EQ (size, 0);
    EXPECT_NE (findFunStuffImage ("TOOL_TEXT", size), nullptr);
    EXPECT_EQ (findFunStuffImage ("tool_save", size), nullptr);
    EXPECT_NE (catalogue.findInList ("tool_text", size), nullptr);
}

TEST (ResourceCatalog, UnknownNamesGiveNothing)
{
    const auto& catalogue = SxResourceCatalog::getInstance();
    for (const char* name : { "", "no-such-picture", "tool_save.png", "tool_sav" })
    {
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
        const auto* data = reinterpret_cast<const unsigned char*> (SxResourceCatalog::getInstance().findInList (name, size));
        ASSERT_GT (size, 4) << name;
        EXPECT_EQ (data[0], 0xFF);
        EXPECT_EQ (data[1], 0xD8);
    }
}

TEST (BinaryDataResources, IconByItsHashedNameOnly)
{
    // The lookup hashes the name as h * 31 + (signed char) byte.
    std::uint32_t hash = 0;
    for (const char* p = "icon_png"; *p != 0; ++p)
        hash = 31 * hash + (std::uint32_t) (signed char) *p;
    EXPECT_EQ (hash, 0xD4093963u);

    int size = 0;
    const char* icon = BinaryData::getNamedResource ("icon_png", size);
    ASSERT_NE (icon, nullptr);
    const auto image = decode (icon, size);
    EXPECT_EQ (image.getWidth(), 512);
    EXPECT_EQ (image.getHeight(), 512);

    for (const char* other : { "ICON_PNG", "icon.png", "tool_save_png", "" })
    {
        size = 5;
        EXPECT_EQ (BinaryData::getNamedResource (other, size), nullptr) << other;
        EXPECT_EQ (size, 0);
    }
    size = 5;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}
