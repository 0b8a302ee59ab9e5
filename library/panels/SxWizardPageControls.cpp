/*
 * Builds the page dots and the two arrows as children of a wizard and updates them for the current
 * page. build runs once, before showPage is of use: it keeps the page count, fills the dot list in
 * page order and ends with showPage for the first state. The pointers kept here own nothing, so
 * they hold only while the wizard keeps its children.
 */
#include "SxWizardPageControls.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"

#include <cstdlib>

using corvane::setBoundsFromExpression;

namespace
{
juce::Image dotImage (bool current)
{
    return corvane::getInterfaceImageOrStandIn (current ? "BlueButton" : "BlueButtonDisabled", 18, 18, current ? juce::Colour (0xff4a90d9) : juce::Colour (0xff3b4a5a), corvane::StandIn::rounded);
}

SxImageButton* makeArrow (const juce::String& name, const juce::String& picture, juce::Button::Listener* listener)
{
    auto* arrow = new SxImageButton (name);
    const auto normal = corvane::getInterfaceImageOrStandIn (picture, 82, 60, juce::Colour (0xff606060));
    const auto down = corvane::getInterfaceImageOrStandIn (picture + "_down", 82, 60, juce::Colour (0xff808080));
    // The pressed picture doubles as the hover picture at 0.8 opacity. The first flag sizes the
    // arrow to its picture until build sets the bounds.
    arrow->setImages (true, true, true, normal, 1.0f, {}, down, 0.8f, {}, down, 1.0f, {});
    arrow->addListener (listener);
    return arrow;
}
} // namespace

void SxWizardPageControls::build (juce::Component& wizard, int pageCount, int currentPage, juce::Button::Listener* listener, int holderShift, int fromBottom, const juce::String& leftExpression, const juce::String& rightExpression)
{
    pages = pageCount;
    const auto w = juce::String (holderWidth (pageCount));

    holder = new SxComponent ("wizardPageHolderComp");
    wizard.addAndMakeVisible (holder);
    // The sign is written apart from the number: -20 becomes " - 20" rather than " + -20", and 0
    // adds nothing.
    const auto shift = holderShift == 0 ? juce::String() : (holderShift > 0 ? " + " : " - ") + juce::String (std::abs (holderShift));
    setBoundsFromExpression (*holder, "(parent.width / 2) - (" + w + " / 2)" + shift + ", parent.height - " + juce::String (fromBottom) + ", left + " + w + ", top + 35");

    for (int i = 0; i < pageCount; ++i)
    {
        auto* dot = new SxImageComponent ("PageButton" + juce::String (i));
        holder->addAndMakeVisible (dot);
        // Five dots start at 0, 19, 38, 57 and 76; the last ends at 85, which is holderWidth (5).
        setBoundsFromExpression (*dot, juce::String (19 * i) + ", (parent.height / 2) - (9/2) - 2, left + 9, top + 9");
        indicators.add (dot);
    }

    rightButton = makeArrow ("rightButton", "ui_arrow-right", listener);
    wizard.addAndMakeVisible (rightButton);
    setBoundsFromExpression (*rightButton, rightExpression);

    leftButton = makeArrow ("leftButton", "ui_arrow-left", listener);
    wizard.addAndMakeVisible (leftButton);
    setBoundsFromExpression (*leftButton, leftExpression);

    showPage (currentPage);
}

void SxWizardPageControls::showPage (int currentPage)
{
    for (int i = 0; i < indicators.size(); ++i)
        if (auto* dot = dynamic_cast<SxImageComponent*> (indicators[i]))
            dot->setImage (dotImage (i == currentPage), juce::RectanglePlacement::stretchToFit);

    // With three pages, page 0 enables only the right arrow, page 1 both and page 2 only the left;
    // a single page enables neither.
    if (leftButton != nullptr)
        leftButton->setEnabled (currentPage >= 1);

    if (rightButton != nullptr)
        rightButton->setEnabled (currentPage < pages - 1);
}
