/*
 * Lays out a scrolling list of titled sections and clickable icon rows, and passes clicks and the
 * Escape key to the owner's callback. createScroller must run first, because addSection and
 * addTargetButton do nothing without its content component. Both place their parts at the shared
 * running offset nextY, advance it and grow the content to match. A row's item id travels as its
 * button's name, which buttonClicked turns back into a number. reset takes the parts down in
 * dependency order and restores the starting offset for the next build.
 */
#include "ShareMenu.h"

#include "widgets/InterfaceImages.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxScroller.h"

namespace
{
juce::Image separatorImage()
{
    return corvane::getInterfaceImageOrStandIn ("breaker-bar_share", 294, 2, juce::Colour (0xff5a5a5a));
}

// Clicks pass through the label, so one on a row's text reaches the button beneath it. The caller
// must keep the returned label alive while it is shown.
std::unique_ptr<juce::Label> makeRowLabel (const juce::String& text, float height)
{
    auto label = std::make_unique<juce::Label> ("SxShareDialogButtonLabel", text);
    label->setFont (juce::Font (height));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setInterceptsMouseClicks (false, false);
    return label;
}
} // namespace

SxProShareController::SxProShareController (SxProShareDialogCallback* cb)
    : SxComponent ("SxProShareController"), callback (cb)
{
    setWantsKeyboardFocus (true);
}

SxProShareController::~SxProShareController()
{
    // Inside a destructor this virtual call runs this class's own reset, not an override.
    reset();
}

void SxProShareController::createScroller()
{
    built = true;

    scroller = std::make_unique<SxScroller> ("SxProShareControllerScroller");
    scroller->setComponentID ("scrollerComponent");
    scroller->horizontal = false;
    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (10);
    scroller->addMouseListener (this, true);
    addAndMakeVisible (*scroller);
    scroller->setBounds (getLocalBounds());

    auto colour = std::make_unique<SxColorComponent>();
    colour->setColour (0x00000000);
    content = std::move (colour);
    // Size the panel before building: parts take their widths from the content as they are added.
    // The floor of 1 covers a panel without a size yet.
    content->setSize (juce::jmax (1, scroller->getWidth()), nextY + 5);
    scroller->setViewedComponent (content.get(), false);
    content->addMouseListener (scroller.get(), true);
}

void SxProShareController::addSection (const juce::String& title)
{
    if (content == nullptr)
        return;

    // nextY is 8 only while the content is empty, so the first title gets no extra gap. After one
    // section with one row it is 8 + 10 + 5 + 45 = 68; the next section then starts at 83, with
    // its label at 73.
    if (nextY != 8)
        nextY += 15;

    auto label = makeRowLabel (title, 18.0f);
    label->setBounds (margin - 15, nextY - 10, 260, 20);
    content->addAndMakeVisible (*label);
    parts.push_back (std::move (label));
    sectionTitles.add (title);
    nextY += 10;

    const auto separator = separatorImage();
    auto bar = std::make_unique<SxImageComponent> (juce::String());
    bar->setImage (separator, juce::RectanglePlacement::stretchToFit);
    bar->setInterceptsMouseClicks (false, false);
    // The bar is half the image's height, so an image 2 pixels high gives a line of 1.
    bar->setBounds (10, nextY, content->getWidth() - 20, separator.getHeight() / 2);
    content->addAndMakeVisible (*bar);
    parts.push_back (std::move (bar));
    nextY += 5;

    content->setSize (content->getWidth(), nextY + 10);
}

void SxProShareController::addTargetButton (const juce::String& name, const juce::Image& icon, int id)
{
    if (content == nullptr)
        return;

    auto item = std::make_unique<ProShareObject>();
    item->name = name;
    item->icon = icon.isValid() ? icon : corvane::getInterfaceImageOrStandIn ("share_unknown_app_icon", 64, 64, juce::Colour (0xff808080), corvane::StandIn::rounded);
    item->id = id;

    const auto highlight = corvane::getInterfaceImageOrStandIn ("ShareTableButton_Down", 516, 72, juce::Colour (0xff4fc3d4));
    // The name must stay the plain decimal id: findRowButton compares it and buttonClicked parses
    // it.
    auto button = std::make_unique<SxImageButton> (juce::String (id));
    // All three states share one picture and differ in opacity: invisible at rest, 0.9 under the
    // mouse, full when pressed.
    button->setImages (false, true, false, highlight, 0.0f, {}, highlight, 0.9f, {}, highlight, 1.0f, {});
    button->addListener (this);
    button->setBounds (margin, nextY, content->getWidth() - 2 * margin, rowHeight);
    content->addAndMakeVisible (*button);

    auto iconPart = std::make_unique<SxImageComponent> (juce::String());
    iconPart->setImage (item->icon, juce::RectanglePlacement::stretchToFit);
    iconPart->setInterceptsMouseClicks (false, false);
    // With a row height of 32 the icon is 28 square and ends at x = 33, so the label starts at 36.
    iconPart->setBounds (5, 2, rowHeight - 4, rowHeight - 4);
    button->addAndMakeVisible (*iconPart);

    auto label = makeRowLabel (name, 14.0f);
    label->setBounds (iconPart->getRight() + 3, 7, 190, 20);
    button->addAndMakeVisible (*label);

    const auto separator = separatorImage();
    auto bar = std::make_unique<SxImageComponent> (juce::String());
    bar->setImage (separator, juce::RectanglePlacement::stretchToFit);
    bar->setInterceptsMouseClicks (false, false);
    bar->setBounds (margin + 3, button->getBottom() + 5, content->getWidth() - margin - 13, separator.getHeight() / 2);
    content->addAndMakeVisible (*bar);

    // A plain pointer for lookups; parts owns the button.
    rowButtons.push_back (button.get());
    // Children before their row, so each is gone before its parent.
    parts.push_back (std::move (button));
    parts.push_back (std::move (iconPart));
    parts.push_back (std::move (label));
    parts.push_back (std::move (bar));
    items.push_back (std::move (item));

    // One row takes 32 + 8 + 5 = 45 pixels, which leaves room for the separator 5 below the
    // button.
    nextY += rowHeight + rowGap + 5;
    content->setSize (content->getWidth(), nextY + 5);
}

void SxProShareController::reset()
{
    if (scroller != nullptr)
        removeChildComponent (scroller.get());

    // Dropped before the buttons they point to are deleted.
    rowButtons.clear();
    // Deleted last first: a row's icon and label go before the row.
    while (! parts.empty())
        parts.pop_back();

    items.clear();
    sectionTitles.clear();

    if (scroller != nullptr)
        scroller->setViewedComponent (nullptr, false);

    // The content has the scroller as its mouse listener, so it goes first, once the scroller has
    // let go of it.
    content.reset();
    scroller.reset();

    rowHeight = 32;
    rowGap = 8;
    margin = 20;
    // Must equal the value addSection tests for, or a rebuilt menu would open with the extra gap.
    nextY = 8;
    built = false;
}

// Rows are searched in the order they were added, so with a repeated id the first one is returned.
juce::Button* SxProShareController::findRowButton (int id) const
{
    for (auto* button : rowButtons)
        if (button->getName() == juce::String (id))
            return button;

    return nullptr;
}

juce::StringArray SxProShareController::getSectionTitles() const
{
    return sectionTitles;
}

void SxProShareController::buttonClicked (juce::Button* button)
{
    if (callback == nullptr || button == nullptr)
        return;

    // No member is used after either callback returns.
    if (button->getName() == "closeImage")
        callback->shareDialogClosed();
    else
        callback->shareItemChosen (button->getName().getIntValue());
}

bool SxProShareController::keyPressed (const juce::KeyPress& key)
{
    // Without a callback Escape is reported as unhandled, so JUCE can offer it to the parent.
    if (key == juce::KeyPress::escapeKey && callback != nullptr)
    {
        callback->shareDialogClosed();
        return true;
    }

    return false;
}

// Only the scroller and the content follow a new size; existing rows and bars keep the bounds they
// were given when added.
void SxProShareController::resized()
{
    if (scroller != nullptr)
    {
        scroller->setBounds (getLocalBounds());
        if (content != nullptr)
            content->setSize (getWidth(), content->getHeight());
    }
}

void SxProShareController::visibilityChanged()
{
    // Escape reaches keyPressed only while this panel or a child has the focus, so the panel takes
    // it as soon as it is on screen.
    if (isShowing())
    {
        toFront (false);
        if (getPeer() != nullptr)
            grabKeyboardFocus();
    }
}
