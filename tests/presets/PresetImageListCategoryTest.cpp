/*
 * Checks which files a category strip lists from its folder under a temporary root, and which
 * folder path it reports. One table drives it: each row builds a fresh strip, sets its roots and
 * project listing, then compares the sorted file names. A strip that was given no root closes the
 * test.
 */
#include "presets/PresetImageListCategory.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

using corvane::test::TempFolder;

namespace
{
juce::StringArray listed (PresetImageListCategory& strip)
{
    juce::StringArray names;
    for (const auto& file : strip.findEffectPresetFiles ({}))
        names.add (file.getFileName());
    // Sorted because the order of a folder scan is not fixed, while the table compares whole
    // arrays.
    names.sort (true);
    return names;
}
} // namespace

TEST (PresetImageListCategory, ListsItsCategoryFolder)
{
    TempFolder root;
    // "Projects" and "projects" are separate folders only where file names are case-sensitive;
    // elsewhere their files would mix and the rows fail.
    for (const auto* name : { "Projects/a.pre", "Projects/b.zhp", "Projects/c.prel", "Projects/d.jpg", "projects/e.pre", "projects/f.zhp", "Plain/g.pre", "Plain/h.zhp", "Plain/Sub/i.pre" })
    {
        root.file (name).getParentDirectory().createDirectory();
        root.file (name).replaceWithText ("x");
    }

    struct Case
    {
        const char* category;
        bool listsProjects;
        bool multiLayer;
        juce::StringArray files;
    };

    // With listing on, "Projects" gives a.pre, b.zhp and c.prel; off, b.zhp drops out. d.jpg is
    // absent either way.
    const Case cases[] = {
        { "Projects", true, false, { "a.pre", "b.zhp", "c.prel" } },
        { "Projects", false, false, { "a.pre", "c.prel" } },
        // Only the exact name holds projects.
        { "projects", true, false, { "e.pre" } },
        // No sub-folders; multi-layer mode keeps the category in the path.
        { "Plain", true, true, { "g.pre" } },
        { "Missing", true, false, {} },
        // A name that would leave the root lists nothing.
        { "..", true, false, {} },
        { "", true, true, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.category) + " " + (c.listsProjects ? "projects" : "") + (c.multiLayer ? " multi" : ""));
        PresetImageListCategory strip (c.category, false);
        strip.setPresetRoots (root.get(), root.file ("Layer_Presets"), c.multiLayer);
        strip.setCategoryRoot (root.get());
        strip.setProjectListing (c.listsProjects, "zhp");
        EXPECT_EQ (listed (strip), c.files);
        if (juce::String (c.category).isNotEmpty() && c.category != juce::String (".."))
        {
            // "Missing" gets here too, so the path is expected even for a folder that was never
            // created.
            EXPECT_EQ (strip.getEffectPresetFolder ({}), root.file (c.category).getFullPathName() + "/");
            EXPECT_EQ (strip.getEffectPresetFolder ("Sub"), root.file (c.category).getFullPathName() + "/Sub/");
        }
    }

    // Without a root there is no folder at all.
    PresetImageListCategory unrooted ("Projects", false);
    EXPECT_TRUE (unrooted.getEffectPresetFolder ({}).isEmpty());
    EXPECT_TRUE (unrooted.findEffectPresetFiles ({}).isEmpty());
}
