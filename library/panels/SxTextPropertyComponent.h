#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A text property row that takes a file dropped on it: the first file's path,
// relative to the root folder, becomes its text, and its editor opens for a change.
class SxTextPropertyComponent : public juce::TextPropertyComponent,
                                public juce::FileDragAndDropTarget
{
public:
    SxTextPropertyComponent (const juce::String& propertyName, int maxNumChars, bool multiLine, bool isEditable = true);

    // The folder dropped paths are made relative to; the working directory until set.
    void setRootFolder (const juce::File& folder) { rootFolder = folder; }
    const juce::File& getRootFolder() const noexcept { return rootFolder; }

    // Any file, as the framework's row takes them.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    juce::File rootFolder = juce::File::getCurrentWorkingDirectory();
};
