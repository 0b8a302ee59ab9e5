#pragma once

#include "widgets/SxComponent.h"

class SxImageButton;
class SxImageComponent;

// The page dots and arrows of the picture-book wizards: a holder
// "wizardPageHolderComp" with one 9 px dot "PageButton<i>" a page, the current one
// lit, and the arrow buttons "leftButton" and "rightButton" beside it. They become
// children of the wizard, which owns them and listens to the arrows.
class SxWizardPageControls
{
public:
    // The holder is centred on the wizard, moved right by holderShift and placed
    // fromBottom above its bottom edge; the arrows go where their expressions say.
    void build (juce::Component& wizard, int pageCount, int currentPage, juce::Button::Listener* listener, int holderShift, int fromBottom, const juce::String& leftExpression, const juce::String& rightExpression);

    // Lights the current page's dot; the left arrow works from the second page on,
    // the right one up to the one before the last.
    void showPage (int currentPage);

    // 19 px a dot, less the gap after the last.
    static int holderWidth (int pageCount) { return 19 * pageCount - 10; }

    SxComponent* holder = nullptr;
    juce::Array<juce::Component*> indicators;
    SxImageButton* leftButton = nullptr;
    SxImageButton* rightButton = nullptr;

private:
    int pages = 0;
};
