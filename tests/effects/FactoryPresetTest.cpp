/*
 * Checks the three built-in preset tables from their bytes to their files on disk. The tests look
 * at table layout and name lookup, parse settings into an SxPropertySet, load those into effect
 * layers to check the resulting parameters and spotlights, and finally install the tables under a
 * temporary home. presetSets ties each table to its name prefix and target folder, and nameOf
 * rebuilds the file names the tests look up.
 */
#include "EffectTestSupport.h"

#include "effects/CorvaneBlackWhite.h"
#include "effects/CorvaneInfrared.h"
#include "effects/FactoryPresets.h"
#include "image/SafeXml.h"
#include "image/SxPropertySet.h"
#include "platform/PlatformFolders.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace
{
struct PresetSet
{
    FactoryPresetSet which;
    const char* prefix;
    const char* folder;
};

const PresetSet presetSets[] = {
    { FactoryPresetSet::blackWhite, "B W", "Black & White" },
    { FactoryPresetSet::corvane, "Corvane", "Corvane Black & White" },
    { FactoryPresetSet::infrared, "Infrared", "Infrared Photo" },
};

juce::String nameOf (const char* prefix, int number, const char* extension)
{
    return juce::String (prefix) + " " + juce::String (number).paddedLeft ('0', 2) + extension;
}

// Looks up the entry, decodes its bytes as UTF-8 and loads the parsed XML into a property set. The
// name has to exist in the table, as an unknown one comes back with null data.
SxPropertySet settingsOf (const FactoryPresetTable& table, const juce::String& fileName)
{
    const auto resource = findPresetResource (table, fileName);
    SxPropertySet set;
    const auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) resource.data, resource.size));
    set.fromXml (xml.get());
    return set;
}

} // namespace

TEST (FactoryPresets, TablesHoldTwentyPresetsInOrder)
{
    for (const auto& s : presetSets)
    {
        const auto& table = getFactoryPresetTable (s.which);
        // Entries come in pairs, thumbnail at 2 * i and settings at 2 * i + 1, so for i = 4
        // entries 8 and 9 are number 05. The count is asserted because the loop reads up to entry
        // 39.
        ASSERT_EQ (table.count, 40);
        EXPECT_STREQ (table.prefix, s.prefix);

        for (int i = 0; i < 20; ++i)
        {
            EXPECT_EQ (juce::String (table.entries[2 * i].fileName), nameOf (s.prefix, i + 1, ".jpg"));
            EXPECT_EQ (juce::String (table.entries[2 * i + 1].fileName), nameOf (s.prefix, i + 1, ".pre"));

            const auto text = juce::String::fromUTF8 (*table.entries[2 * i + 1].data, table.entries[2 * i + 1].size);
            EXPECT_TRUE (text.startsWith ("<?xml"));
            const auto xml = juce::parseXML (text);
            ASSERT_NE (xml, nullptr);
            EXPECT_TRUE (xml->hasTagName ("plist"));

            const corvane::Retained<SxImageRgbaBytes> thumbnail (getPresetImage (table, nameOf (s.prefix, i + 1, ".jpg")));
            ASSERT_NE (thumbnail, nullptr);
            EXPECT_EQ (thumbnail->getWidth(), 400);
            EXPECT_EQ (thumbnail->getHeight(), 400);
        }
    }

    const auto& table = getFactoryPresetTable (FactoryPresetSet::blackWhite);
    // The lookup ignores case, and 21 is the first number past the end.
    EXPECT_NE (findPresetResource (table, "b w 01.PRE").data, nullptr);
    EXPECT_EQ (findPresetResource (table, "B W 21.pre").data, nullptr);
    EXPECT_EQ (getPresetImage (table, "missing.jpg"), nullptr);
    const corvane::Retained<SxImageAlphaByte> grey (getPresetGrayImage (table, "B W 02.jpg"));
    EXPECT_NE (grey, nullptr);
}

TEST (FactoryPresets, FirstPresetIsTheDocumentedOne)
{
    const auto set = settingsOf (getFactoryPresetTable (FactoryPresetSet::blackWhite), "B W 01.pre");
    // Values are compared as stored text, so a number that was merely rounded differently would
    // fail too.
    EXPECT_EQ (set.getValue ("grainFileName", {}), "Grain-01");
    EXPECT_EQ (set.getValue ("redColorOutsideStrength", {}), "0.471924931");
    EXPECT_EQ (set.getValue ("blurOutsideStrength", {}), "0.0149999857");
    EXPECT_EQ (set.getValue ("toneColorGreen", {}), "39");
    EXPECT_EQ (set.getValue ("ellipseXValue", {}), "493.5401");
    EXPECT_EQ (set.getValue ("mOrientation", {}), "-3.15330696");
    EXPECT_EQ (set.getValue ("numberEllipses", {}), "1");
    EXPECT_FALSE (set.containsKey ("layerName"));
}

TEST (FactoryPresets, EveryPresetLoadsWithinTheRanges)
{
    ScopedSharedSpotlights spotlights;
    auto picture = makePicture (1000, 1000);
    PictureCallback callback (picture.get());
    std::set<juce::String> looks;

    for (const auto& s : presetSets)
    {
        const auto& table = getFactoryPresetTable (s.which);

        for (int i = 1; i <= 20; ++i)
        {
            const auto name = nameOf (s.prefix, i, ".pre");
            SCOPED_TRACE (name);
            const auto set = settingsOf (table, name);
            // A new layer per preset keeps one preset's values from showing up in the next.
            // Presets of all three sets go through the same class.
            CorvaneBlackWhite layer;
            layer.setLayerCallback (&callback);
            layer.loadSettings (set, { false, true, false });
            const auto p = layer.getParameters();

            // The red, green and blue shares must sum to one; 1.0e-5 leaves room for float
            // rounding.
            EXPECT_NEAR (p.redColorOutsideStrength + p.greenColorOutsideStrength + p.blueColorOutsideStrength, 1.0f, 1.0e-5f);
            for (float v : { p.redColorOutsideStrength, p.greenColorOutsideStrength, p.blueColorOutsideStrength, p.saturationOutsideStrength, p.contrastOutsideStrength, p.brightnessOutsideStrength, p.toneColorStrength, p.grainStrength })
            {
                EXPECT_GE (v, 0.0f);
                EXPECT_LE (v, 1.0f);
            }
            EXPECT_GE (p.blurOutsideStrength, -1.0f);
            EXPECT_LE (p.blurOutsideStrength, 1.0f);
            EXPECT_EQ (p.toneColor.a, 255);

            const auto count = layer.copyEllipses().size();
            EXPECT_GE (count, 1u);
            EXPECT_LE (count, 4u);

            const auto settingsText = juce::String::fromUTF8 ((const char*) findPresetResource (table, name).data, findPresetResource (table, name).size);
            // Only the text after the first dict tag is kept, so presets that differ just in their
            // XML heading count as one look.
            looks.insert (settingsText.fromFirstOccurrenceOf ("<dict>", false, false));
        }
    }

    // The set drops duplicates, so 3 tables of 20 give 60 only if no two presets share their
    // settings.
    EXPECT_EQ (looks.size(), 60u);

    const auto set = settingsOf (getFactoryPresetTable (FactoryPresetSet::blackWhite), "B W 18.pre");
    BlackWhite layer;
    layer.setLayerCallback (&callback);
    layer.loadSettings (set, { false, false, false });
    const auto list = layer.copyEllipses();
    ASSERT_EQ (list.size(), 3u);
    // Of the three loaded spotlights just the first is selected. The size is asserted above
    // because the list is indexed here.
    EXPECT_TRUE (list[0].selected);
    EXPECT_FALSE (list[1].selected);
    EXPECT_FALSE (list[2].selected);
}

TEST (FactoryPresets, InstallWritesFortyFilesPerEffectAndRepeatsTheSameBytes)
{
    TempHome home;
    const auto root = platform::getProductFolder ("Corvane Black & White").getChildFile ("EffectPresets");
    // Everything below is written under root, so it must lie in the temporary home and not in the
    // user's own.
    EXPECT_TRUE (root.isAChildOf (home.getHome()));

    for (const auto& s : presetSets)
        EXPECT_EQ (installFactoryPresetTable (root, s.folder, getFactoryPresetTable (s.which)), 40);

    // Holds the bytes of the first install by full path, 3 * 20 * 2 = 120 files, to compare with
    // after the second.
    std::map<juce::String, juce::MemoryBlock> first;

    for (const auto& s : presetSets)
    {
        const auto folder = root.getChildFile (s.folder);
        const auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
        EXPECT_EQ (files.size(), 40) << s.folder;

        for (int i = 1; i <= 20; ++i)
            for (const char* extension : { ".jpg", ".pre" })
            {
                const auto file = folder.getChildFile (nameOf (s.prefix, i, extension));
                ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
                file.loadFileAsData (first[file.getFullPathName()]);
            }
    }

    // A user preset of the same name is replaced; the second install leaves the same bytes.
    const auto user = root.getChildFile ("Black & White").getChildFile ("B W 05.pre");
    ASSERT_TRUE (user.replaceWithText ("mine"));

    for (const auto& s : presetSets)
        installFactoryPresetTable (root, s.folder, getFactoryPresetTable (s.which));

    for (const auto& [path, bytes] : first)
    {
        // loadFileAsData appends to the block it is given, so each file needs a fresh one.
        juce::MemoryBlock now;
        juce::File (path).loadFileAsData (now);
        EXPECT_EQ (now, bytes) << path;
    }

    EXPECT_TRUE (root.getChildFile ("Black & White").getChildFile ("B W 05.pre").loadFileAsString().startsWith ("<?xml"));
}
