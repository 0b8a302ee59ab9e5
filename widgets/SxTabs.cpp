/*
 * Runs a tabbed panel in which pages are stacked and shown or hidden by their alpha, with a strip
 * of buttons to choose between them. addTab takes a page and passes its button to the strip;
 * layoutTabStrip has to follow, since it places the buttons and selects the first. A click makes
 * the strip mark the button and call its owner's selectTab, and the page controller marks the
 * strip in turn with notification off, which ends the exchange. Pages belong to their layer,
 * buttons added to the strip are deleted by it, and the caption that fades in above a clicked
 * button deletes itself.
 */
#include "SxTabs.h"

#include "effects/Layer.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/ToolkitHost.h"

using corvane::setBoundsFromExpression;

namespace
{
// Shows a picture set on a tab button: normal and pressed alike, hover apart.
void showImages (SxTabSegmentButton& button, const juce::Image& normal, const juce::Image& hover, float normalOpacity)
{
    button.setImages (false, true, true, normal, normalOpacity, {}, hover, 1.0f, {}, normal, 1.0f, {});
}
} // namespace

//==============================================================================
SxMainTabComponent::SxMainTabComponent (bool isFullWidth, bool showScrollBarToUse)
    : SxLayoutComponent (isFullWidth, showScrollBarToUse)
{
    // A page always leaves room for the scroll bar.
    fullWidth = false;

    const auto normal = corvane::getInterfaceImageOrStandIn ("icon_tab_home", 48, 48, juce::Colour (0xff8a8e90), corvane::StandIn::rounded);
    const auto down = corvane::getInterfaceImageOrStandIn ("icon_tab_home_down", 48, 48, juce::Colour (0xff4fc3d4), corvane::StandIn::rounded);

    auto* button = new SxTabSegmentButton ("SxHomeTabButton");
    // The button is half the picture's size, so a 48 px picture is scaled down into 24 px.
    button->setSize (normal.getWidth() / 2, normal.getHeight() / 2);
    button->setImages (false, true, true, normal, 1.0f, {}, down, 1.0f, {}, down, 1.0f, {});
    // The strip reads these copies later to swap the button's look when it is selected or
    // released.
    button->normalImage = normal;
    button->hoverImage = down;
    button->selectedImage = down;
    button->title = title;
    tabButton = button;
}

SxMainTabComponent::~SxMainTabComponent()
{
    // A button never handed to a tab strip is still this page's.
    if (tabButton != nullptr && tabButton->getParentComponent() == nullptr)
        delete tabButton.getComponent();

    deleteAllChildren();
}

void SxMainTabComponent::setName (const juce::String& newName)
{
    SxLayoutComponent::setName (newName);
    title = newName;

    // The button carries its own copy of the title, which buttonClicked shows as the caption.
    if (tabButton != nullptr)
        tabButton->title = newName;
}

// Replaces the page's button. A button already sitting in a strip is left to that strip. The title
// is cleared as well, so setName has to come afterwards if the new button is to have a caption.
void SxMainTabComponent::setTabImages (const juce::Image& normal, const juce::Image& hover, const juce::Image& selected)
{
    if (tabButton != nullptr && tabButton->getParentComponent() == nullptr)
        delete tabButton.getComponent();

    auto* button = new SxTabSegmentButton ("SxHomeTabButton");
    button->setSize (normal.getWidth() / 2, normal.getHeight() / 2);
    showImages (*button, normal, hover, 0.9f);
    button->normalImage = normal;
    button->hoverImage = hover;
    button->selectedImage = selected;
    tabButton = button;
    title = {};
}

void SxMainTabComponent::registerForUpdate (juce::Component* control)
{
    // Controls of other types, and null, fail the cast and are passed over. The list does not own
    // what it holds.
    if (auto* bound = dynamic_cast<SxUpdateComponent*> (control))
        updateComponents.push_back (bound);
}

void SxMainTabComponent::build (int spacing, int topMargin)
{
    // Drops earlier registrations first, so what is registered during the base build remains in
    // the list.
    updateComponents.clear();
    SxLayoutComponent::build (spacing, topMargin);
}

void SxMainTabComponent::appendTaggedControl (juce::Component* control)
{
    registerForUpdate (control);
    controller->appendTagged (control);
}

void SxMainTabComponent::addThreeColumns (juce::Component* first, juce::Component* second, juce::Component* third, bool keepOwnBounds)
{
    for (auto* c : { first, second, third })
        registerForUpdate (c);

    controller->addThreeColumns (first, second, third, keepOwnBounds);
}

SxSlider* SxMainTabComponent::findSlider (const juce::String& name) { return controller->findSlider (name); }

//==============================================================================
SxMainTabController::SxMainTabController() : SxComponent ({}) {}

SxMainTabController::~SxMainTabController()
{
    // The pages are their layer's.
    removeAllChildren();
}

void SxMainTabController::clearTabs()
{
    removeAllChildren();
    pages.clear();

    // The pages were merely detached above, but the strip deletes its buttons.
    if (tabStrip != nullptr)
        tabStrip->clearButtons();

    // With no current index, a following selectTab (0) is not mistaken for a repeat and ignored.
    currentIndex = -1;
}

void SxMainTabController::addTab (SxMainTabComponent* page)
{
    if (page == nullptr)
        return;

    pages.push_back (page);
    addAndMakeVisible (page);
    // Looks redundant, but it copies the title to the button, which setTabImages may have
    // replaced.
    page->setName (page->title);
    setBoundsFromExpression (*page, "0, 0, parent.width, parent.height");
    // Every page starts transparent; selectTab raises the chosen one to full alpha.
    page->setAlpha (0.0f);

    if (tabStrip != nullptr && page->tabButton != nullptr)
        tabStrip->addButton (page->tabButton);
}

void SxMainTabController::layoutTabStrip()
{
    if (tabStrip != nullptr)
        tabStrip->layoutButtons();
}

void SxMainTabController::selectTab (int index, bool remember)
{
    if (index == currentIndex || index < 0 || index >= (int) pages.size())
        return;

    // Notification is off because the strip would otherwise call its owner again.
    if (tabStrip != nullptr)
        tabStrip->selectTab (index, false, true);

    // A page may have been deleted by its layer since it was added, in which case the pointer is
    // null.
    auto* page = pages[(size_t) index].getComponent();

    if (page == nullptr)
        return;

    if (currentIndex >= 0 && currentIndex < (int) pages.size())
        if (auto* previous = pages[(size_t) currentIndex].getComponent())
            previous->setAlpha (0.0f);

    page->setAlpha (1.0f);
    currentIndex = index;

    // The strip's automatic first selection passes remember as 0, so it does not overwrite the
    // layer's preferred tab.
    if (layer != nullptr && remember)
        layer->setPreferredTabIndex (index);

    // Runs last, when the page is already visible and currentIndex is up to date.
    if (page->callback != nullptr)
        page->callback->tabPageShown (page);
}

int SxMainTabController::selectTabByPage (SxMainTabComponent* page)
{
    for (int i = 0; i < (int) pages.size(); ++i)
    {
        // The null test keeps a null argument from matching the entry of a deleted page.
        if (page == nullptr || pages[(size_t) i].getComponent() != page)
            continue;

        if (i != currentIndex)
            selectTab (i, true);

        return currentIndex;
    }

    // An unknown page yields the page count, one past the last valid index: 3 for three pages.
    return (int) pages.size();
}

//==============================================================================
SxTabSegmentController::SxTabSegmentController() : SxComponent ({}) {}

SxTabSegmentController::~SxTabSegmentController()
{
    // Buttons not yet laid out have no parent, so deleteAllChildren alone would miss them.
    clearButtons();
    deleteAllChildren();
}

void SxTabSegmentController::addButton (SxTabSegmentButton* button)
{
    button->addListener (this);
    // The name holds the button's index as text, which buttonClicked parses back, so it must not
    // be changed afterwards.
    button->setName (juce::String ((int) buttons.size()));
    buttons.push_back (button);
}

void SxTabSegmentController::selectTab (int index, bool notify, int remember)
{
    if (index < 0 || index >= (int) buttons.size())
        return;

    if (selectedButton != nullptr)
    {
        showImages (*selectedButton, selectedButton->normalImage, selectedButton->hoverImage, 1.0f);
        selectedButton->setInterceptsMouseClicks (true, true);
    }

    selectedButton = buttons[(size_t) index];
    const auto& selected = selectedButton->selectedImage;
    selectedButton->setImages (false, true, true, selected, 1.0f, {}, selected, 1.0f, {}, selected, 1.0f, {});
    // The selected button ignores clicks until another is chosen, when the block above restores
    // them.
    selectedButton->setInterceptsMouseClicks (false, false);

    if (notify && owner != nullptr)
        owner->selectTab (index, remember != 0);

    repaint();
}

void SxTabSegmentController::clearButtons()
{
    // The list is emptied before the first delete, so nothing running during the deletions finds a
    // dead button in it. The strip goes afterwards, as the buttons detach themselves from it.
    for (auto* button : std::exchange (buttons, {}))
        delete button;

    selectedButton = nullptr;
    delete strip;
    strip = nullptr;
}

void SxTabSegmentController::layoutButtons()
{
    // An existing strip counts as laid out; clearButtons has to run before a new layout can be
    // made.
    if (buttons.empty() || strip != nullptr)
        return;

    const int buttonWidth = buttons.front()->selectedImage.getWidth() / 2;
    const int count = (int) buttons.size();
    // Each button has half the spacing on either side. Three 24 px buttons with a spacing of 20
    // need 132 px and start at 10, 54 and 98. The sum takes the first button's width for all, so
    // they should be equally wide.
    const int total = count * spacing + count * buttonWidth;

    strip = new SxComponent ({});
    addAndMakeVisible (strip);

    if (centred)
        setBoundsFromExpression (*strip, juce::String::formatted ("(parent.width / 2) - (%d), 0, left + %d, top + parent.height", total / 2, total));
    else
        setBoundsFromExpression (*strip, juce::String::formatted ("0, 0, left + %d, top + parent.height", total));

    int x = spacing / 2;

    for (auto* button : buttons)
    {
        strip->addAndMakeVisible (button);
        button->setTopLeftPosition (x, (int) ((float) (strip->getHeight() - button->getHeight()) * 0.5f));
        x += button->getWidth() + spacing;

        if (selectedButton == nullptr)
            selectedButton = button;
    }

    // A lone tab needs no strip, yet the selection below still runs so that its page is shown.
    strip->setVisible (count >= 2);
    selectTab (0, true, 0);
}

void SxTabSegmentController::buttonClicked (juce::Button* button)
{
    if (owner == nullptr || button == selectedButton)
        return;

    const int index = button->getName().getIntValue();

    if (showsHoverText)
    {
        // Nothing keeps this pointer: the timer started by show leads to hide, whose own timer
        // deletes the caption.
        auto* caption = new SxTabTextAnimationComponent();

        if (auto* tab = dynamic_cast<SxTabSegmentButton*> (button))
            caption->setText (tab->title);

        caption->showAt (button, -5);
        caption->show (300);
    }

    selectTab (index, true, true);
}

void SxTabSegmentController::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    if (selectedButton != nullptr && buttons.size() >= 2 && strip != nullptr)
    {
        g.setColour (highlightColour);
        // The highlight takes in half the spacing on each side, so neighbouring areas touch. With
        // a spacing of 20, 24 px buttons at 10 and 54 in the strip give 0 to 44 and 44 to 88.
        g.fillRect (selectedButton->getX() + strip->getX() - spacing / 2, 0, spacing + selectedButton->getWidth(), strip->getHeight());
    }
}

//==============================================================================
SxTabTextAnimationComponent::SxTabTextAnimationComponent() : SxComponent ({})
{
    auto* image = new SxImageComponent ({});
    image->setSize (150, 20);
    image->setImage (corvane::getInterfaceImageOrStandIn ("activity-window_small", 300, 40, juce::Colour (0xe0303030), corvane::StandIn::rounded), juce::RectanglePlacement::stretchToFit);
    image->setAlpha (0.0f);
    image->setInterceptsMouseClicks (false, false);
    // The visible part lives in the main component, where the narrow tab strip cannot clip it.
    corvane::addToMainComponent (*image);
    image->addComponentListener (this);
    background = image;

    label = new SxLabel ("SxTabControllerMessageLabel", {});
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    image->addAndMakeVisible (label);
    label->setSize (190, 40);
    label->setCentrePosition (image->getWidth() / 2, image->getHeight() / 2);
    label->setJustificationType (juce::Justification::centred);
}

SxTabTextAnimationComponent::~SxTabTextAnimationComponent()
{
    for (int id : { 100, 101, 103 })
        stopTimer (id);

    animator.cancelAllAnimations (false);

    // The background lives in the main component; it goes with this caption.
    if (auto* image = background.getComponent())
    {
        // Must come before the delete, which would otherwise call componentBeingDeleted and delete
        // this object a second time.
        image->removeComponentListener (this);
        image->deleteAllChildren();
        delete image;
    }
}

void SxTabTextAnimationComponent::componentBeingDeleted (juce::Component&)
{
    // The background (the one component listened to), deleted by its parent, which
    // leaves the children: the label goes, then the caption. Else the label outlived
    // it, and the caption's timers the window.
    background = nullptr;
    delete label;
    label = nullptr;
    // The background pointer is already null, so the destructor leaves the image to the parent
    // deleting it.
    delete this;
}

void SxTabTextAnimationComponent::setText (const juce::String& text) { label->setText (text, juce::dontSendNotification); }

void SxTabTextAnimationComponent::showAt (juce::Button* target, int yOffset)
{
    auto* main = corvane::getMainComponent();
    auto* image = background.getComponent();

    if (target == nullptr || main == nullptr || image == nullptr)
        return;

    // Measures the text, so setText has to be called first. The extra 30 px leave 15 on each side.
    const int w = label->getTextWidth() + 30;
    const auto r = main->getLocalArea (target->getParentComponent(), target->getBounds());
    int x = r.getX() + r.getWidth() / 2 - w / 2;
    // Pulls the caption back inside the main component: at a width of 400, a 100 px caption at 350
    // moves to 300. The left edge wins if it is wider than the window.
    x = juce::jmax (x + juce::jmin (main->getWidth() - x - w, 0), 0);

    image->setSize (w, image->getHeight());
    // The offset of -5 from buttonClicked leaves 9 px between caption and button.
    image->setTopLeftPosition (x, r.getY() - image->getHeight() - 4 + yOffset);
    label->setCentrePosition (image->getWidth() / 2, image->getHeight() / 2);
}

void SxTabTextAnimationComponent::show (int milliseconds)
{
    animator.cancelAllAnimations (false);

    for (int id : { 100, 101, 103 })
        stopTimer (id);

    fadingOut = false;

    // Start and end bounds are the same, so the animation changes the alpha alone.
    if (auto* image = background.getComponent())
        animator.animateComponent (image, image->getBounds(), 1.0f, milliseconds, false, 1.0, 1.0, 0);

    // Counts the fade-in as well, so the caption stays fully visible for holdTime before it is
    // hidden.
    startTimer (101, milliseconds + holdTime);
}

void SxTabTextAnimationComponent::hide (int milliseconds)
{
    fadingOut = true;

    if (auto* image = background.getComponent())
        animator.animateComponent (image, image->getBounds(), 0.0f, milliseconds, false, 1.0, 1.0, 0);

    // The 50 ms margin lets the fade finish before the caption is deleted: a 300 ms fade ends in
    // deletion at 350.
    startTimer (103, milliseconds + 50);
}

void SxTabTextAnimationComponent::timerCallback (int timerID)
{
    // These timers repeat by nature; stopping them here makes each fire once.
    stopTimer (timerID);

    if (timerID == 101)
    {
        hide (300);
    }
    else if (timerID == 103)
    {
        fadingOut = false;
        // Has to stay the last statement, as no member may be touched after it.
        delete this;
    }
}
