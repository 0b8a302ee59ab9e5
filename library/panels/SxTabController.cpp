#include "SxTabController.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/SxLayoutComponent.h"

SxTabController::SxTabController (int* index, const juce::String& name)
    : SxComponent ({}), selectedIndex (index != nullptr ? index : &noSelection)
{
    setName (name);
}

SxTabController::~SxTabController()
{
    stopTimer (fadeInTimerId);
    animator.cancelAllAnimations (false);

    for (auto* child : getChildren())
        child->setPositioner (nullptr);

    deleteAllChildren();
}

void SxTabController::buildTabs (int count, int spacing, int topMargin)
{
    // Pages of an earlier build stay children until the controller goes.
    tabs.clear();
    buildSpacing = spacing;
    buildTopMargin = topMargin;

    for (int i = 0; i < count; ++i)
    {
        auto* page = new SxLayoutComponent (true, false);
        page->build (spacing, topMargin);
        corvane::setBoundsFromExpression (*page, "0, 0, left + parent.width, top + parent.height");
        tabs.add (page);
        // Hidden as well as clear: a clear page on top would still take the clicks
        // meant for the one shown.
        addChildComponent (page, -1);
        page->setAlpha (0.0f);
    }
}

void SxTabController::resized()
{
    for (auto* page : tabs)
    {
        page->setPositioner (nullptr);
        page->setBounds (0, 0, getWidth(), getHeight());
    }
}

void SxTabController::fadePage (juce::Component& page, bool fadeIn, int milliseconds)
{
    if (fadeIn)
        animator.fadeIn (&page, milliseconds);
    else
        animator.fadeOut (&page, milliseconds);
}

void SxTabController::showSelectedTab()
{
    const int selected = getSelectedIndex();

    if (shownIndex == selected)
        return;

    if (juce::isPositiveAndBelow (shownIndex, tabs.size()))
        fadePage (*tabs[shownIndex], false, fadeMs);

    if (selected >= 0)
        startTimer (fadeInTimerId, fadeInDelayMs);
    else
        shownIndex = -1; // nothing shows now, so choosing the old page again brings it back
}

void SxTabController::timerCallback (int timerId)
{
    stopTimer (timerId);
    const int selected = getSelectedIndex();

    if (selected == -1)
        return;

    if (timerId == fadeInTimerId && juce::isPositiveAndBelow (selected, tabs.size()))
        fadePage (*tabs[selected], true, fadeMs);

    shownIndex = selected;
}

SxLayoutComponent* SxTabController::selectedPage() const
{
    const int selected = getSelectedIndex();
    return juce::isPositiveAndBelow (selected, tabs.size()) ? tabs[selected] : nullptr;
}

void SxTabController::update()
{
    for (auto* page : tabs)
        page->update();

    showSelectedTab();

    // Without a chosen page the controller keeps its height.
    auto* page = selectedPage();

    if (page == nullptr || page->controller == nullptr)
        return;

    const int height = page->controller->getContentHeight();

    juce::StringArray parts;
    parts.addTokens (corvane::getBoundsExpression (*this), ",", {});

    if (parts.size() == 4)
    {
        // Taken as it is: a "%" in it is no format.
        const auto expression = parts[0].removeCharacters (" ") + ", " + parts[1].removeCharacters (" ") + ", " + parts[2].removeCharacters (" ") + ", top + " + juce::String (height);
        corvane::setBoundsFromExpression (*this, expression);
    }

    setSize (getWidth(), height);
}
