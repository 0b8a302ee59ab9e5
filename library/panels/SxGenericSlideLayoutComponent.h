#pragma once

#include "framework_changes/ModalReleaseHook.h"
#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxComponent.h"

#include <memory>

class SxCheckbox;
class SxGenericSlideLayoutComponent;
class SxLayoutController;
class SxScroller;
class SxThreeImageButton;

// The sliding container of a slide layout; a click released outside it while
// it is modal closes its owner's panel.
class SxGenericSlideLayoutComponentModalContainer : public juce::Component,
                                                    public corvane::ModalReleaseHook
{
public:
    SxGenericSlideLayoutComponentModalContainer (const juce::String& name, SxGenericSlideLayoutComponent* owner);
    ~SxGenericSlideLayoutComponentModalContainer() override;

    void inputAttemptWhenModal() override;
    void mouseUpAttemptWhenModal() override;

    SxGenericSlideLayoutComponent* owner;
};

// A button that slides a framed panel in from the right edge of the main
// component, 34 px below its top and down to the preset panel, holding a
// scrolling stack of the owner's controls. A click on one of those controls'
// buttons, when the owner registers the component on them, closes the panel
// while auto-close is on. The panel keeps its scroll position between openings.
class SxGenericSlideLayoutComponent : public SxComponent,
                                      public juce::Button::Listener,
                                      public juce::MultiTimer,
                                      public juce::ChangeListener,
                                      public juce::AsyncUpdater,
                                      public SxControlChangedCallback
{
public:
    SxGenericSlideLayoutComponent (const juce::String& name, const juce::String& caption);
    ~SxGenericSlideLayoutComponent() override;

    bool isOpen() const { return open; }
    // Acts as a click on the opening button.
    void openPanel();
    // Builds the button and the panel once; the panel then waits outside the
    // component tree until it opens.
    void buildSlidePanel();
    void closePanel();

    void buttonClicked (juce::Button*) override;
    void timerCallback (int timerID) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void handleAsyncUpdate() override {}
    void controlChanged (juce::Component* source) override;

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

    static constexpr int visibleWidth = 256;
    static constexpr int overhang = 50;
    static constexpr int panelTop = 34;
    static constexpr int slideMs = 300;
    static constexpr int pinTimerId = 100, parkTimerId = 101, exitModalTimerId = 103;

    // The owner's controls go in here.
    SxLayoutController* layoutController;
    bool insideFillsScroller = false;
    juce::String title { "null" };
    juce::String caption;
    SxScroller* scroller = nullptr;
    juce::Component* insideComponent = nullptr;
    std::unique_ptr<SxGenericSlideLayoutComponentModalContainer> slideContainer;
    SxThreeImageButton* openButton = nullptr;
    SxCheckbox* autoCloseCheckbox = nullptr;
    juce::ImageButton* cancelButton = nullptr;
    int savedViewX = 0, savedViewY = 0;
    EaseComponentAnimator animator;

private:
    void saveViewPosition();
    bool isSliding() const;

    bool open = false;
    // Lives in insideComponent while the panel is built, deleted here.
    std::unique_ptr<SxLayoutController> controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxGenericSlideLayoutComponent)
};
