/*
 * Asks the user for one image file and gives back its path or the picture loaded from it.
 */
#include "app/PictureChooser.h"

#include "framework_changes/FileDialogs.h"
#include "image/PictureLoading.h"

namespace corvane
{
juce::String chooseImageFile()
{
    const auto file = showFileDialog ("Image Selection", juce::File(), "*.jpg;*.jpeg;*.png;*.tiff;*.tif", false, false);
    return file == juce::File() ? juce::String() : file.getFullPathName();
}

SxImageRgbaBytes* chooseAndLoadImageFile()
{
    const auto path = chooseImageFile();
    // A cancelled dialog gives null without trying a load.
    return path.isEmpty() ? nullptr : loadImageFile (juce::File (path));
}

} // namespace corvane
