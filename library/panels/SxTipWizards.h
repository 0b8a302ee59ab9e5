#pragma once

#include "framework_changes/ModalReleaseHook.h"
#include "framework_changes/SxMainWindowLookAndFeel.h"
#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxComponent.h"

#include <memory>
#include <vector>

// One-time hints over the main component. Each is remembered in the main settings
// file under a prefix and its name, so it shows once unless its creator forces it.
// They open through their show functions, which build nothing for a hint that is not
// due, and they delete themselves (from the message loop) once dismissed; the creator
// keeps no pointer.

// One picture at half its pixel size, at the bottom or in the middle of the main
// component; a mouse release on it or input outside it dismisses it.
class SxSingleWizardController : public juce::Component,
                                 public corvane::ModalReleaseHook
{
public:
    // The hint, or null when it was not due.
    static SxSingleWizardController* show (const juce::Image& picture, const juce::String& name, bool force, bool fadeIn, int bottomOffset, bool centred);

    static constexpr const char* keyPrefix = "SxSingleWizardShouldOpen_";

    void paint (juce::Graphics&) override;
    void resized() override {}
    void mouseUp (const juce::MouseEvent&) override;
    void inputAttemptWhenModal() override;
    void mouseUpAttemptWhenModal() override;

    juce::Image picture;
    EaseComponentAnimator animator;

private:
    SxSingleWizardController (const juce::Image& picture, bool fadeIn, int bottomOffset, bool centred);

    void dismiss();

    bool dismissed = false;
};

// One picture in a grey frame over a dark veil that covers the main component; a
// press anywhere on it dismisses it.
class SxWizardController : public SxComponent
{
public:
    static SxWizardController* show (const juce::Image& picture, const juce::String& name, bool force);

    static constexpr const char* keyPrefix = "SxWizardControllerShouldOpen_";
    static constexpr int frameThickness = 5;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    juce::Image picture;

private:
    explicit SxWizardController (const juce::Image& picture);

    bool dismissed = false;
};

// The tip texts: multi-line text in the label's own colours, framed.
class SxPopupWizardControllerLookAndFeel : public SxMainWindowLookAndFeel
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

// The call-out that carries a tip: blue with a cyan and white outline, placed only
// below or above its target when vertical, else only right or left of it.
class SxWizardCallOutBox : public SxCallOutBox
{
public:
    SxWizardCallOutBox (SxComponent* tipContent, const juce::Rectangle<int>& target, juce::Component* parent, bool vertical);

    void paint (juce::Graphics&) override;
};

// A tip of a chain: its text and the component it points at.
struct SxPopupWizardTip
{
    SxPopupWizardTip (const juce::String& tipText, juce::Component* tipTarget, bool besideVertically)
        : text (tipText), target (tipTarget), vertical (besideVertically)
    {
    }

    juce::String text;
    // Tips whose target is gone by their turn are skipped.
    juce::Component::SafePointer<juce::Component> target;
    bool vertical;
};

// A chain of text tips, each in a call-out pointing at its component; each tip shows
// when the previous call-out has been dismissed. The key is written when the chain
// ends (at once for a chain that is not due).
class SxPopupWizardController : public SxComponent,
                                private SxControlChangedCallback,
                                private juce::ComponentListener
{
public:
    // The running chain, or null when it was not due or had no tip to show.
    static SxPopupWizardController* show (const juce::String& name, std::vector<SxPopupWizardTip> tips, bool force);
    ~SxPopupWizardController() override;

    static constexpr const char* keyPrefix = "SxPopupWizardController";

    // Shows the next tip whose target still exists; past the last one the chain ends.
    void showNextTip();

    // The size of a tip's content: its text in bold 15 wrapped at 250, plus 5 each way.
    static juce::Point<int> measureTip (const juce::String& text);

    SxWizardCallOutBox* getCurrentCallOut() const { return currentCallOut.getComponent(); }
    int getCurrentIndex() const noexcept { return currentIndex; }

    std::unique_ptr<SxPopupWizardControllerLookAndFeel> lookAndFeel;

private:
    SxPopupWizardController (const juce::String& name, std::vector<SxPopupWizardTip> tips);

    void controlChanged (juce::Component* source) override;
    // The chain sits in no parent: it goes with the main component it shows over.
    void componentBeingDeleted (juce::Component& component) override;
    void closeCurrentCallOut();
    void endChain();

    juce::String name;
    int currentIndex = -1;
    std::vector<SxPopupWizardTip> tips;
    juce::Component::SafePointer<SxWizardCallOutBox> currentCallOut;
    std::unique_ptr<SxComponent> currentContent;
    juce::Component::SafePointer<juce::Component> mainComponent;
    bool ended = false;
};
