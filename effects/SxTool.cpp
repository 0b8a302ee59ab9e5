#include "SxTool.h"

SxTool::SxTool (const juce::String& name)
    : juce::ImageButton (name),
      optionsPanel (std::make_unique<juce::Component> ("toolUIComponent"))
{
}

SxTool::~SxTool() = default;

void SxTool::setToolActive (bool shouldBeActive)
{
    active = shouldBeActive;

    if (toolCallback != nullptr)
        toolCallback->toolActivated (this, active);
}
