/*
 * Builds preset folder paths from a stored product name and writes preset files beneath them.
 * setEffectPresetsProduct has to run first with a non-empty name: until then the root is an empty
 * juce::File, which the folder lookup passes on and installPresetFile answers with false. A mutex
 * guards the name, the only state shared here.
 */
#include "effects/FactoryPresetFolders.h"

#include "effects/Layer.h"
#include "platform/FileMoves.h"
#include "platform/PlatformFolders.h"
#include "platform/ReplacingFile.h"

#include <mutex>

namespace corvane
{
namespace
{
    std::mutex productLock;
    juce::String presetsProduct;
} // namespace

void setEffectPresetsProduct (const juce::String& productName)
{
    const std::scoped_lock lock (productLock);
    presetsProduct = productName;
}

juce::File getEffectPresetsRoot()
{
    juce::String product;
    {
        // Copying under the lock lets the path be built after its release.
        const std::scoped_lock lock (productLock);
        product = presetsProduct;
    }

    if (product.isEmpty())
        return {};

    return platform::getProductFolder (product).getChildFile ("EffectPresets");
}

juce::File getEffectPresetFolder (const juce::String& folderName)
{
    const auto root = getEffectPresetsRoot();
    if (root == juce::File() || folderName.isEmpty())
        return {};

    return root.getChildFile (folderName);
}

bool hasStoredPresets (const juce::File& folder)
{
    if (! platform::isFolder (folder))
        return false;

    const auto whatToCount = juce::File::findFiles | juce::File::ignoreHiddenFiles;
    // A single visible file is not enough: one gives false, two give true. Subfolders are not
    // counted.
    return folder.getNumberOfChildFiles (whatToCount, "*") > 1;
}

bool installPresetFile (const juce::File& presetsRoot, const juce::String& effectName, const FactoryPresetEntry& entry)
{
    const auto folderName = entry.folderName.isNotEmpty() ? entry.folderName : effectName;
    // Null data is accepted only with size 0; a negative size must stop here, since the cast to
    // size_t below would make it huge.
    if (presetsRoot == juce::File() || folderName.isEmpty() || entry.fileName.isEmpty()
        || entry.size < 0 || (entry.size > 0 && entry.data == nullptr))
        return false;

    const auto folder = presetsRoot.getChildFile (folderName);
    if (! folder.createDirectory())
        return false;

    // An empty preset left under its name by a crash would count as installed.
    return platform::replaceFileContent (folder.getChildFile (entry.fileName), entry.data, (size_t) entry.size);
}

bool installPresetFile (const Layer& layer, const FactoryPresetEntry& entry)
{
    return installPresetFile (getEffectPresetsRoot(), layer.getEffectName(), entry);
}

} // namespace corvane
