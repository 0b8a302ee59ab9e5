#pragma once

#include "widgets/SxComponent.h"

class SxLayoutComponent;

// Pages of controls of which one shows at a time, chosen by an index in the
// owner's model (-1 for none). A switch fades the shown page out, then the chosen
// one in; update() sizes the controller to the chosen page's content.
class SxTabController : public SxComponent,
                        public juce::MultiTimer
{
public:
    // A null index reads as no page chosen.
    SxTabController (int* selectedIndex, const juce::String& name);
    ~SxTabController() override;

    // Makes count pages, each a column built with (spacing, top margin).
    virtual void buildTabs (int count, int spacing, int topMargin);
    virtual void showSelectedTab();

    void update() override;
    void resized() override;
    void timerCallback (int timerId) override;

    int getSelectedIndex() const noexcept { return *selectedIndex; }
    int getShownIndex() const noexcept { return shownIndex; }

    static constexpr int fadeInTimerId = 100;
    static constexpr int fadeMs = 200;
    // The new page starts 10 ms after the old one has gone.
    static constexpr int fadeInDelayMs = 210;

    int* selectedIndex;
    juce::Array<SxLayoutComponent*> tabs;
    juce::ComponentAnimator animator;
    int buildSpacing = 0, buildTopMargin = 0;

protected:
    // One fade of a page through the animator.
    virtual void fadePage (juce::Component& page, bool fadeIn, int milliseconds);

private:
    SxLayoutComponent* selectedPage() const;

    int shownIndex = -1;
    int noSelection = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxTabController)
};
