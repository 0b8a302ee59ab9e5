/*
 * Turns a file drop on the row into a path relative to the root folder and opens the row's editor
 * on it.
 */
#include "SxTextPropertyComponent.h"

SxTextPropertyComponent::SxTextPropertyComponent (const juce::String& propertyName, int maxNumChars, bool multiLine, bool isEditable)
    : juce::TextPropertyComponent (propertyName, maxNumChars, multiLine, isEditable)
{
    // The row's own label would take the drop and append the full paths.
    setInterestedInFileDrag (false);
}

bool SxTextPropertyComponent::isInterestedInFileDrag (const juce::StringArray& files) { return ! files.isEmpty(); }

void SxTextPropertyComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;

    // With root /work and a drop of /work/img/a.png the text becomes img/a.png; further files of
    // the same drop are ignored.
    setText (juce::File (files[0]).getRelativePathFrom (rootFolder));

    for (auto* child : getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            label->showEditor();
            break;
        }
    }
}
