#pragma once

#include "widgets/SxComponent.h"

class HorizontalTileComponent;

// The framed background of the toolkit's pop-up panels and dialogs: a 27 px title
// bar with a centred title, a dark framed body and a 27 px bottom bar, all built
// from children inside one full-size "mainContainer" child.
class SxPanelComponent : public SxComponent
{
public:
    SxPanelComponent (bool noTitleBar, bool bottomGap);
    ~SxPanelComponent() override;

    void setTitle (const juce::String& newTitle);

    // Builds the children; called once by the owner.
    virtual void buildPanel();
    virtual void buildTitleBar (juce::Component* container);

    const bool noTitleBar;
    const bool bottomGap;
    juce::String title;
    juce::Label* titleLabel = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPanelComponent)
};

// The same frame for drop-down dialogs.
class SxDialogPanelComponent : public SxPanelComponent
{
public:
    SxDialogPanelComponent() : SxPanelComponent (false, false) {}

    // Lays a flat 27 px strip over the top of the panel.
    virtual void buildTitleStrip();
};

namespace corvane
{
// A three-slice strip from the named interface images.
HorizontalTileComponent* makeTileStrip (const char* left, const char* centre, const char* right);

} // namespace corvane
