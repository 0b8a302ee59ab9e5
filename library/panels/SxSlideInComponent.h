#pragma once

#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxComponent.h"

class SxPanelComponent;
class SxSlideInComponent;
class SxThreeImageButton;

// The owner of a slide-in panel hears once how it was closed; the panel deletes
// itself afterwards.
class SxSlideInComponentCallback
{
public:
    virtual ~SxSlideInComponentCallback() = default;
    virtual void slideInClosed (SxSlideInComponent* panel) = 0;
    virtual void slideInDismissed (SxSlideInComponent* panel) = 0;
};

// A modal side panel that slides in from the right edge of the panel area, holds
// one content component under a title bar, and slides out again on its close
// button or a click outside. It deletes itself one second after closing starts.
class SxSlideInComponent : public SxComponent,
                           public juce::Button::Listener,
                           public juce::MultiTimer
{
public:
    SxSlideInComponent (const juce::String& name, SxSlideInComponentCallback* callback);
    ~SxSlideInComponent() override;

    // The content, when given, becomes the panel's and is deleted with it.
    virtual void showPanel (const juce::String& title, juce::Component* content, const juce::String& closeCaption);
    virtual void closePanel();

    void buttonClicked (juce::Button*) override;
    void inputAttemptWhenModalElsewhere() override;
    void timerCallback (int timerId) override;

    bool isClosing() const noexcept { return closing; }

    EaseComponentAnimator animator;
    SxSlideInComponentCallback* callback;
    SxPanelComponent* panel = nullptr;
    SxComponent* inside = nullptr;
    SxThreeImageButton* closeButton = nullptr;

private:
    void close (bool dismissed);

    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxSlideInComponent)
};

// The same panel, leaving the document view usable while it is open.
class SxSlideInComponentDocumentActive : public SxSlideInComponent
{
public:
    using SxSlideInComponent::SxSlideInComponent;

    bool canModalEventBeSentToComponent (const juce::Component* target) override;
};

namespace corvane
{
// The steps every panel that slides in from the right edge of its parent shares.
// The framed background under a title bar, filling the panel.
SxPanelComponent* addSlideInFrame (juce::Component& panel, const juce::String& title);
// The "closeButton" centred along the panel's bottom.
SxThreeImageButton* addSlideInCloseButton (juce::Component& panel, const juce::String& caption, juce::Button::Listener* listener);
// In to the parent's left edge over 300 ms; out past its right edge over 500 ms.
void slideInFromRight (EaseComponentAnimator& animator, juce::Component& panel);
void slideOutToRight (EaseComponentAnimator& animator, juce::Component& panel);
// Deletes the panel from a later message, never from inside one of its own calls.
void deletePanelSoon (juce::Component& panel);

} // namespace corvane
