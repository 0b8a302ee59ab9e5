/*
 * Steps through a list of pictures in a modal panel that is created, shown and dismissed through a
 * single static entry point. Arrow buttons and clicks on the picture move currentPage, and refresh
 * then brings the page indicators and the painted picture into line with it. Buttons are told
 * apart by component name, so those names are part of the control flow. A sign-up request runs in
 * the background and may be answered after the wizard has gone, so its reply goes through a
 * guarded pointer. The ways of dismissing it end in close, which leaves deletion to a later
 * moment.
 */
#include "SxInfoWizardController.h"

#include "DeferredDelete.h"
#include "ShownOnce.h"
#include "SxSmallDialogs.h"
#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"
#include "platform/MakerSite.h"
#include "widgets/SxImageComponents.h"
#include "widgets/ToolkitHost.h"

using corvane::setBoundsFromExpression;

SxInfoWizardController* SxInfoWizardController::show (const std::vector<juce::Image>& pictures, const juce::String& name, bool force, const juce::String& link, float width, float height)
{
    // An empty picture list returns before the name is marked, so a later call with pictures can
    // still be due. A forced showing marks the name as well.
    if (pictures.empty() || ! corvane::shownonce::shouldShow (keyPrefix, name, force))
        return nullptr;

    auto* wizard = new SxInfoWizardController (pictures, link, width, height);
    corvane::shownonce::markShown (keyPrefix, name);
    corvane::enterModal (wizard, 0);
    return wizard;
}

SxInfoWizardController::SxInfoWizardController (const std::vector<juce::Image>& pictures, const juce::String& link, float width, float height)
    : SxComponent ({}), pages (pictures), url (link)
{
    corvane::addToMainComponent (*this);
    // The four parts are left, top, right and bottom. With a width of 680 and a height of 460 the
    // panel is 680 by 495, the last 35 being the button bar.
    setBoundsFromExpression (*this, "((effectControlComponent.left) / 2) - 340, ((presetControlComponent.top) / 2) - 230, left + " + juce::String (width) + ", top + " + juce::String (height) + " + 35");

    // One picture needs no way to page.
    if (pages.size() >= 2)
    {
        // With a bar of 35 this is 17 + 18 = 35, so the 30 px high arrows start at the top edge of
        // the bar.
        const auto arrowsFromBottom = juce::String (barHeight / 2 + 18);
        pageControls.build (*this, (int) pages.size(), currentPage, this, 0, barHeight, "10, parent.height - " + arrowsFromBottom + ", left + 41, top + 30", "parent.width - 51, parent.height - " + arrowsFromBottom + ", left + 41, top + 30");
    }

    if (url.isNotEmpty())
    {
        linkButton = new SxThreeImageButton ("urlButton", "More Info...", false);
        addAndMakeVisible (linkButton);
        // The link ends 61 px from the right edge, which leaves 10 px before the right arrow at
        // 51.
        setBoundsFromExpression (*linkButton, "parent.width - 51 - 100 - 10, parent.height - " + juce::String (barHeight / 2 + 14) + ", left + 100, top + 23");
        linkButton->addListener (this);
    }
}

SxInfoWizardController::~SxInfoWizardController()
{
    // A fade may still be running on the sign-up controls, which are deleted below, so it has to
    // stop first.
    animator.cancelAllAnimations (false);

    if (emailEditor != nullptr)
        emailEditor->removeListener (this);

    // Drops the expression-based positions first, so that no child is laid out again while its
    // siblings are being deleted.
    for (auto* child : getChildren())
        child->setPositioner (nullptr);

    deleteAllChildren();
}

// Can be called again: the previous editor stops reporting Return to the wizard, but earlier
// controls remain children until the wizard is destroyed.
void SxInfoWizardController::setSignUpComponents (juce::TextEditor* editor, juce::Button* submitButton, juce::Component* firstCompanion, juce::Component* secondCompanion)
{
    const auto adopt = [this] (juce::Component* c)
    {
        // A control that already has a parent is left where it is instead of being moved into the
        // wizard.
        if (c != nullptr && c->getParentComponent() == nullptr)
            addAndMakeVisible (c);
    };

    if (emailEditor != nullptr)
        emailEditor->removeListener (this);

    emailEditor = editor;
    adopt (editor);
    if (editor != nullptr)
        editor->addListener (this);

    if (submitButton != nullptr)
    {
        // buttonClicked recognises the button by this name, so whatever name it came with is
        // replaced.
        submitButton->setName ("submitButton");
        submitButton->addListener (this);
        adopt (submitButton);
    }

    companions[0] = firstCompanion;
    companions[1] = secondCompanion;
    adopt (firstCompanion);
    adopt (secondCompanion);
}

void SxInfoWizardController::rebuildShapes()
{
    repaint();
    outline.clear();
    // The inset of 2 leaves room for the 3 px stroke, which reaches 1.5 px outwards. The lower
    // limit of 0 keeps the size from going negative in a panel under 4 px.
    outline.addRoundedRectangle (2.0f, 2.0f, (float) juce::jmax (0, getWidth() - 4), (float) juce::jmax (0, getHeight() - 4), 10.0f);
}

void SxInfoWizardController::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    {
        // The clip must end before the outline is stroked, or the outer half of the stroke would
        // be cut away.
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (outline);
        g.fillAll (juce::Colour::greyLevel (0.23f));

        if (juce::isPositiveAndBelow (currentPage, (int) pages.size()))
        {
            const auto& page = pages[(size_t) currentPage];
            // The picture is stretched to the area above the bar, whatever its own proportions.
            g.drawImage (page, 0, 0, getWidth(), getHeight() - barHeight, 0, 0, page.getWidth(), page.getHeight());
        }
    }

    g.setColour (juce::Colours::white);
    g.strokePath (outline, juce::PathStrokeType (3.0f));
}

void SxInfoWizardController::updatePageIndicators() { pageControls.showPage (currentPage); }

void SxInfoWizardController::refresh()
{
    updatePageIndicators();
    repaint();
}

void SxInfoWizardController::buttonClicked (juce::Button* button)
{
    // currentPage is public, so it is brought into range before use. With no pages the upper limit
    // is jmax (0, -1) = 0.
    currentPage = juce::jlimit (0, juce::jmax (0, (int) pages.size() - 1), currentPage);
    const auto name = button->getName();

    if (name == "rightButton")
    {
        if (currentPage < (int) pages.size() - 1)
        {
            ++currentPage;
            refresh();
        }
    }
    else if (name == "leftButton")
    {
        if (currentPage != 0)
        {
            --currentPage;
            refresh();
        }
    }
    else if (name == "urlButton")
    {
        if (auto* host = corvane::getToolkitHost())
        {
            if (url == "infoPage")
                host->showProductInfo();
            else
                host->openUrl (url);
        }
    }
    else if (name == "submitButton")
    {
        submitEmail();
    }
    else
    {
        refresh();
    }
}

void SxInfoWizardController::mouseDown (const juce::MouseEvent& e)
{
    // The button bar under the picture.
    if (e.getEventRelativeTo (this).y >= getHeight() - barHeight)
        return;

    // Unlike the right arrow, which does nothing on the last page, a click on the last picture
    // closes the wizard.
    if (currentPage < (int) pages.size() - 1)
    {
        ++currentPage;
        refresh();
    }
    else
    {
        close();
    }
}

void SxInfoWizardController::inputAttemptWhenModal()
{
    // No beep: the release of the blocked click closes the wizard.
    armModalReleaseHook (*this);
}

void SxInfoWizardController::mouseUpAttemptWhenModal() { close(); }

void SxInfoWizardController::close() { corvane::dismissAndDeleteAsync (this, closing); }

bool SxInfoWizardController::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The wizard accepts just what the main component would accept, and nothing if that is no drop
    // target.
    auto* main = dynamic_cast<juce::FileDragAndDropTarget*> (corvane::getMainComponent());
    return main != nullptr && main->isInterestedInFileDrag (files);
}

void SxInfoWizardController::filesDropped (const juce::StringArray& files, int x, int y)
{
    auto* mainComponent = corvane::getMainComponent();
    // Converted before closing, while the wizard still has its place in the main component. For a
    // wizard at 100, 50 a drop at 10, 20 is passed on as 110, 70.
    const auto at = mainComponent != nullptr ? mainComponent->getLocalPoint (this, juce::Point<int> (x, y)) : juce::Point<int> (x, y);
    close();

    if (auto* main = dynamic_cast<juce::FileDragAndDropTarget*> (mainComponent))
        main->filesDropped (files, at.x, at.y);
}

void SxInfoWizardController::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    editor.giveAwayKeyboardFocus();
    submitEmail();
}

void SxInfoWizardController::submitEmail()
{
    if (emailEditor == nullptr)
        return;

    const auto message = corvane::getProductName();
    const auto address = emailEditor->getText();

    // The callback holds a SafePointer because the answer can take up to signUpTimeoutMs, by which
    // time the wizard may be deleted. The setting is written before that pointer is looked at, as
    // it does not depend on the wizard.
    corvane::maker::sendInBackground (corvane::maker::getSignupRequestUrl (address, message), signUpTimeoutMs, [self = SafePointer<SxInfoWizardController> (this)] (bool succeeded)
                                      {
                                          if (succeeded)
                                              if (auto* settings = corvane::getUserSettings())
                                                  settings->setValue (signedUpKey, true);

                                          // A wizard closed meanwhile is not touched.
                                          if (self != nullptr && ! self->closing)
                                              self->signUpAnswered (succeeded); });
}

void SxInfoWizardController::signUpAnswered (bool succeeded)
{
    if (! succeeded)
    {
        // The controls stay visible after a failure, so the address can be sent again.
        new SxAlertFadeMessage (fadeMessageName, "Sign-up failed", nullptr, 800, this);
        return;
    }

    new SxAlertFadeMessage (fadeMessageName, "Registered", nullptr, 800, this);

    // Each of the three may be null. The cast gives the list a single element type.
    for (auto* c : { static_cast<juce::Component*> (emailEditor), companions[0], companions[1] })
        if (c != nullptr)
            animator.fadeOut (c, 1000);
}
