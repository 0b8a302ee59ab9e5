#pragma once

#include "SxWizardPageControls.h"
#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxComponent.h"

#include <vector>

class SxThreeImageButton;

// A modal picture book over the main component: full-panel pictures stepped through
// with the arrows or by clicking the picture, an optional "More Info..." link and a
// newsletter sign-up. It shows once per name unless forced, and deletes itself (from
// the message loop) when a click on the last picture, input outside it or a file
// drop dismisses it.
class SxInfoWizardController : public SxComponent,
                               public juce::Button::Listener,
                               public juce::FileDragAndDropTarget,
                               public juce::TextEditor::Listener
{
public:
    // The wizard, or null when it was not due. The picture area is width x height,
    // the button bar adds 35 below it; url "infoPage" shows the product information.
    static SxInfoWizardController* show (const std::vector<juce::Image>& pages, const juce::String& name, bool force, const juce::String& url, float width, float height);

    ~SxInfoWizardController() override;

    static constexpr const char* keyPrefix = "SxInfoWizardControllerShouldOpen_";
    static constexpr const char* signedUpKey = "SxInfoWizardPageSignedUp";

    virtual void rebuildShapes();
    virtual void updatePageIndicators();
    // Sends the address in the e-mail editor to the maker's newsletter in the
    // background. Only a 2xx answer counts: then "SxInfoWizardPageSignedUp" is set
    // (even when the wizard has closed meanwhile) and, while it is open, "Registered"
    // shows and the sign-up controls fade away; otherwise a message says it failed.
    virtual void submitEmail();

    // The sign-up controls of a page: the editor, its "submitButton" and two companions
    // that fade out with it. The wizard owns them; each may be null.
    void setSignUpComponents (juce::TextEditor* editor, juce::Button* submitButton, juce::Component* firstCompanion, juce::Component* secondCompanion);

    void paint (juce::Graphics&) override;
    void resized() override { rebuildShapes(); }
    void mouseDown (const juce::MouseEvent&) override;
    void inputAttemptWhenModal() override;
    void mouseUpAttemptWhenModal() override;

    void buttonClicked (juce::Button*) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    bool isClosing() const noexcept { return closing; }

    int currentPage = 0;
    const int barHeight = 35;
    std::vector<juce::Image> pages;
    SxThreeImageButton* linkButton = nullptr;
    juce::TextEditor* emailEditor = nullptr;
    juce::Component* companions[2] = { nullptr, nullptr };
    SxWizardPageControls pageControls;
    EaseComponentAnimator animator;
    juce::Path outline;
    juce::String url;
    // How long the sign-up waits for the server.
    int signUpTimeoutMs = 15000;

    static constexpr const char* fadeMessageName = "sxInfoWizardFadeMessage";

private:
    SxInfoWizardController (const std::vector<juce::Image>& pages, const juce::String& url, float width, float height);

    void refresh();
    void close();
    void signUpAnswered (bool succeeded);

    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxInfoWizardController)
};
