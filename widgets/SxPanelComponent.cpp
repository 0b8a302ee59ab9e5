/*
 * Builds a framed panel out of tiled strips and stretched images whose positions are expressions
 * on the parent's size. buildPanel creates one full-size container, lets buildTitleBar add the
 * title parts, then stacks body, bottom bar, insets and fill, each drawn over the ones before. The
 * title label belongs to the panel itself and is added after the container, so it stays above all
 * of it. A title set before buildPanel is kept and handed to the label when that is made.
 */
#include "SxPanelComponent.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/ImageListParts.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxPainters.h"

using corvane::setBoundsFromExpression;

namespace corvane
{
namespace
{
    // Stand-in shades of the panel artwork, by the name's role.
    juce::Colour standInShade (const juce::String& name)
    {
        // Inset is tested first because such names can also hold another keyword:
        // "ui_inset-rpanel-top" must get the inset shade, not the one for "top".
        if (name.contains ("inset"))
            return juce::Colour (0xff1a1a1a);
        if (name.contains ("top"))
            return juce::Colour (0xff4a4a4a);
        if (name.contains ("bottom"))
            return juce::Colour (0xff3c3c3c);
        return juce::Colour (0xff2e2e2e);
    }

    juce::Image panelImage (const juce::String& name)
    {
        const bool cap = name.endsWith ("left") || name.endsWith ("right");
        const int width = name.contains ("inset") ? 446 : (cap ? 52 : 118);
        return getInterfaceImageOrStandIn (name, width, 54, standInShade (name));
    }
} // namespace

HorizontalTileComponent* makeTileStrip (const char* left, const char* centre, const char* right)
{
    return new HorizontalTileComponent (panelImage (left), panelImage (centre), panelImage (right));
}

} // namespace corvane

SxPanelComponent::SxPanelComponent (bool withoutTitleBar, bool withBottomGap)
    : SxComponent ({}), noTitleBar (withoutTitleBar), bottomGap (withBottomGap)
{
}

SxPanelComponent::~SxPanelComponent()
{
    // The label is a child with or without a title bar, so it is deleted here too and its pointer
    // must not be used afterwards.
    deleteAllChildren();
    titleLabel = nullptr;
}

void SxPanelComponent::setTitle (const juce::String& newTitle)
{
    title = newTitle;

    if (titleLabel != nullptr)
        titleLabel->setText (title, juce::sendNotification);
}

void SxPanelComponent::buildPanel()
{
    auto* container = new SxComponent ("mainContainer");
    addAndMakeVisible (container);
    setBoundsFromExpression (*container, "0,0, left + parent.width, top + parent.height");

    buildTitleBar (container);

    auto* body = corvane::makeTileStrip ("ui_bpanel-left", "ui_bpanel-center", "ui_bpanel-right");
    container->addAndMakeVisible (body);
    // The four parts are left, top, right and bottom. In a panel 200 high with a title bar, the
    // body runs from 27 to 27 + 200 - 54 = 173, where the bottom bar begins; without one it runs
    // from 0 to 173.
    setBoundsFromExpression (*body, noTitleBar ? "0, 0, left + parent.width, top + parent.height - 27" : "0, 27, left + parent.width, top + parent.height - 27 - 27");
    body->setOpaque (true);

    auto* bottom = corvane::makeTileStrip ("ui_rpanel-bottom-left", "ui_rpanel-bottom-center", "ui_rpanel-bottom-right");
    container->addAndMakeVisible (bottom);
    bottom->setOpaque (true);
    setBoundsFromExpression (*bottom, "0, parent.height - 27, left + parent.width, top+27");

    auto* topInset = new SxImageComponent ("topInsetImgComp");
    container->addAndMakeVisible (topInset);
    topInset->setImage (corvane::panelImage ("ui_inset-rpanel-top"), juce::RectanglePlacement::stretchToFit);
    setBoundsFromExpression (*topInset, noTitleBar ? "3, 23, left+parent.width - 6, top+27" : "3, 30, left+parent.width - 6, top+27");

    auto* centreInset = new SxImageComponent ("centerInsetImgComp");
    container->addAndMakeVisible (centreInset);
    centreInset->setImage (corvane::panelImage ("ui_inset-rpanel-center"), juce::RectanglePlacement::stretchToFit);
    setBoundsFromExpression (*centreInset, noTitleBar ? "3, 23, left+parent.width - 6, top+parent.height - 27" : "3, 27, left+parent.width - 6, top+parent.height - 27 - 27");

    // The gap layout replaces either placement above, so its top is 27 even without a title bar.
    // At height 200 the inset then ends at 163 instead of 173.
    if (bottomGap)
        setBoundsFromExpression (*centreInset, "3, 27, left+parent.width - 6, top+parent.height - 27 - 27 - 10");

    auto* fill = new ColorComponent();
    fill->colour = juce::Colour (32, 32, 32);
    container->addAndMakeVisible (fill);
    // Being opaque is a promise to cover the whole area, which holds only because the colour set
    // above has full alpha; the component's default colour is transparent.
    fill->setOpaque (true);
    setBoundsFromExpression (*fill, noTitleBar ? "5, 23, left+parent.width - 10, top+parent.height - 27" : "5, 27, left+parent.width - 10, top+parent.height - 27 - 27");

    if (bottomGap)
        setBoundsFromExpression (*fill, "5, 27, left+parent.width - 10, top+parent.height - 27 - 27 - 10");
}

void SxPanelComponent::buildTitleBar (juce::Component* container)
{
    if (! noTitleBar)
    {
        auto* strip = corvane::makeTileStrip ("ui_rpanel-top-left", "ui_rpanel-top-center", "ui_rpanel-top-right");
        container->addAndMakeVisible (strip);
        setBoundsFromExpression (*strip, "0, 0, left+parent.width, top+27");
    }

    titleLabel = new juce::Label ("SxPanelComponentTitleLabel", title);
    titleLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    titleLabel->setJustificationType (juce::Justification::centred);

    if (noTitleBar)
    {
        // Never shown, but it still follows setTitle; owned like every child.
        addChildComponent (titleLabel);
        return;
    }

    addAndMakeVisible (titleLabel);
    // The size comes first because the expression reads the label's own width. In a panel 400 wide
    // the left edge is 200 - 95 = 105.
    titleLabel->setSize (190, 23);
    setBoundsFromExpression (*titleLabel, "(parent.width / 2) - (width / 2), 3, left + 190, top + 23");
}

void SxDialogPanelComponent::buildTitleStrip()
{
    // The strip is a child of the panel, not of the container, so the order of calls matters:
    // after buildPanel it lies above the title label, before buildPanel it lies beneath the
    // container.
    auto* strip = corvane::makeTileStrip ("ui_inset-rpanel-center", "ui_inset-rpanel-center", "ui_inset-rpanel-center");
    addAndMakeVisible (strip);
    setBoundsFromExpression (*strip, "0, 0, left+parent.width, top+27");
}
