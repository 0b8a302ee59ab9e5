#pragma once

#include "effects/SxTool.h"
#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxLayoutComponent.h"

#include <vector>

class Layer;
class SxImageComponent;
class SxLabel;
class SxTabSegmentController;

// The tab button of a page: an image button that remembers its normal, hover and
// selected pictures and a title.
class SxTabSegmentButton : public juce::ImageButton
{
public:
    explicit SxTabSegmentButton (const juce::String& name) : juce::ImageButton (name) {}

    juce::Image normalImage, hoverImage, selectedImage;
    juce::String title;
};

// One page of an effect's control panel: a scrolling column of controls with a
// tab button of its own. Its tab button belongs to the tab strip once the page
// is shown.
class SxMainTabComponent : public SxLayoutComponent,
                           public SxToolCallback,
                           public SxControlChangedCallback
{
public:
    SxMainTabComponent (bool fullWidth, bool showScrollBar);
    ~SxMainTabComponent() override;

    // Also the tab's title.
    void setName (const juce::String& newName) override;

    virtual void setTabImages (const juce::Image& normal, const juce::Image& hover, const juce::Image& selected);
    virtual void appendTaggedControl (juce::Component* control);
    virtual void addThreeColumns (juce::Component* first, juce::Component* second, juce::Component* third, bool keepOwnBounds);
    virtual SxSlider* findSlider (const juce::String& name);

    void build (int spacing, int topMargin) override;
    void paint (juce::Graphics&) override {}
    void resized() override {}
    void mouseUpAttemptWhenModal() override {}

    std::vector<void*> unused;
    SxMainTabComponentCallback* callback = nullptr;
    juce::Component::SafePointer<SxTabSegmentButton> tabButton;
    juce::String title;
    bool flag = false;
    int value = 0;

private:
    void registerForUpdate (juce::Component* control);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxMainTabComponent)
};

// Shows the pages of the current effect one at a time (by alpha); the pages stay
// their layer's.
class SxMainTabController : public SxComponent,
                            public juce::MultiTimer
{
public:
    SxMainTabController();
    ~SxMainTabController() override;

    virtual void clearTabs();
    virtual void addTab (SxMainTabComponent* page);
    virtual void layoutTabStrip();
    virtual void selectTab (int index, bool remember);
    virtual int selectTabByPage (SxMainTabComponent* page);

    void timerCallback (int) override {}

    Layer* layer = nullptr;
    SxTabSegmentController* tabStrip = nullptr;
    int currentIndex = -1;
    // The layer may delete its pages before the next clearTabs.
    std::vector<juce::Component::SafePointer<SxMainTabComponent>> pages;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxMainTabController)
};

// The row of tab buttons above the pages. It owns the buttons; with fewer than two
// it hides itself.
class SxTabSegmentController : public SxComponent,
                               public juce::Button::Listener
{
public:
    SxTabSegmentController();
    ~SxTabSegmentController() override;

    virtual void addButton (SxTabSegmentButton* button);
    virtual void selectTab (int index, bool notify, int remember);
    virtual void clearButtons();
    virtual void layoutButtons();

    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override;

    bool centred = true;
    // A click shows the tab's title above it for a moment.
    bool showsHoverText = true;
    int spacing = 14;
    const bool hideWhenSingle = true;
    juce::Colour highlightColour { 0xff343434 };
    juce::Colour backgroundColour { 0x00ffffff };
    SxMainTabController* owner = nullptr;
    SxComponent* strip = nullptr;
    SxTabSegmentButton* selectedButton = nullptr;
    std::vector<SxTabSegmentButton*> buttons;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxTabSegmentController)
};

// The short-lived caption shown above a clicked tab: fades in, holds, fades out
// and deletes itself with its background. Should the main component delete the
// background first (its end deletes its children), the caption goes at once with it.
class SxTabTextAnimationComponent : public SxComponent,
                                    public juce::MultiTimer,
                                    private juce::ComponentListener
{
public:
    SxTabTextAnimationComponent();
    ~SxTabTextAnimationComponent() override;

    virtual void setText (const juce::String& text);
    virtual void show (int milliseconds);
    virtual void hide (int milliseconds);
    virtual void showAt (juce::Button* target, int yOffset);

    void timerCallback (int timerID) override;

    // Shown in the main component, not in this object.
    juce::Component::SafePointer<SxImageComponent> background;
    SxLabel* label = nullptr;
    bool fadingOut = false;
    int holdTime = 1000;
    EaseComponentAnimator animator;

private:
    void componentBeingDeleted (juce::Component&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxTabTextAnimationComponent)
};
