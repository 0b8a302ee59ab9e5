/*
 * Builds the path of one category folder from the root, the strip's name and a sub-folder, and
 * lists the files there through findCategoryPresetFiles. The root must be set first: without it
 * the path comes back empty and so does the listing.
 */
#include "PresetImageListCategory.h"

#include "presets/PresetCategories.h"

PresetImageListCategory::PresetImageListCategory (const juce::String& name, bool showsGrid)
    : PresetImageList (name, showsGrid)
{
}

void PresetImageListCategory::setProjectListing (bool shouldListProjects, const juce::String& extension)
{
    listsProjects = shouldListProjects;
    projectExtension = extension;
}

juce::String PresetImageListCategory::getEffectPresetFolder (const juce::String& subFolder)
{
    if (categoryRoot == juce::File())
        return {};

    const auto separator = juce::File::getSeparatorString();
    // Each part ends in a separator so that the next can be appended: root /P, name Warm and
    // sub-folder Old give /P/Warm/Old/.
    auto folder = categoryRoot.getFullPathName() + separator + getName() + separator;

    if (subFolder.isNotEmpty())
        folder += subFolder + separator;

    return folder;
}

juce::Array<juce::File> PresetImageListCategory::findEffectPresetFiles (const juce::String& subFolder)
{
    // The name is a category folder's own name; anything that would climb out of the
    // root lists nothing.
    const auto name = getName();
    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\"))
        return {};

    const auto folder = getEffectPresetFolder (subFolder);
    if (folder.isEmpty())
        return {};

    return corvane::categories::findCategoryPresetFiles (juce::File (folder), listsProjects, projectExtension);
}
