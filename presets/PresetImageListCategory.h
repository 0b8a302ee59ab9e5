#pragma once

#include "presets/PresetImageList.h"

// The preset strip of one category folder (a sub-folder of the effect presets
// folder, named by the strip's name). A category named exactly "Projects" also
// lists project files while the owner lists projects. Only the category panel
// makes it.
class PresetImageListCategory : public PresetImageList
{
public:
    PresetImageListCategory (const juce::String& name, bool showsGrid);

    // The folder that holds the category folders.
    void setCategoryRoot (const juce::File& root) { categoryRoot = root; }
    // Whether a "Projects" folder lists its projects, and their extension (no dot).
    void setProjectListing (bool shouldListProjects, const juce::String& extension);

    // The "*.pre*" files of the category folder; in "Projects" its projects first.
    juce::Array<juce::File> findEffectPresetFiles (const juce::String& subFolder) override;
    // Root + name + separator (also in multi-layer mode), then the sub-folder.
    juce::String getEffectPresetFolder (const juce::String& subFolder) override;

private:
    juce::File categoryRoot;
    bool listsProjects = false;
    juce::String projectExtension;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetImageListCategory)
};
