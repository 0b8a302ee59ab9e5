#include "effects/FactoryPresetFolders.h"

#include "effects/Layer.h"
#include "platform/FileMoves.h"
#include "platform/PlatformFolders.h"

#include <cstdio>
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
    if (! folder.isDirectory())
        return false;

    const auto whatToCount = juce::File::findFiles | juce::File::ignoreHiddenFiles;
    return folder.getNumberOfChildFiles (whatToCount, "*") > 1;
}

bool installPresetFile (const juce::File& presetsRoot, const juce::String& effectName, const FactoryPresetEntry& entry)
{
    const auto folderName = entry.folderName.isNotEmpty() ? entry.folderName : effectName;
    if (presetsRoot == juce::File() || folderName.isEmpty() || entry.fileName.isEmpty()
        || entry.size < 0 || (entry.size > 0 && entry.data == nullptr))
        return false;

    const auto folder = presetsRoot.getChildFile (folderName);
    if (! folder.createDirectory())
        return false;

    const auto target = folder.getChildFile (entry.fileName);
    const auto temporary = folder.getChildFile ("." + entry.fileName + ".partial");
    temporary.deleteFile();

    bool written = false;
    if (auto* out = std::fopen (temporary.getFullPathName().toRawUTF8(), "wb"))
    {
        written = entry.size == 0 || std::fwrite (entry.data, 1, (size_t) entry.size, out) == (size_t) entry.size;
        written = std::fclose (out) == 0 && written;
    }

    // An empty preset left under its name by a crash would count as installed.
    if (written && platform::syncAndRename (temporary, target, true))
        return true;

    temporary.deleteFile();
    return false;
}

bool installPresetFile (const Layer& layer, const FactoryPresetEntry& entry)
{
    return installPresetFile (getEffectPresetsRoot(), layer.getEffectName(), entry);
}

} // namespace corvane
