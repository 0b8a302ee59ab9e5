/*
 * Puts one-time hints over the main component: a bare picture, a framed picture on a dark veil, or
 * a chain of text call-outs. Each show function first asks the shown-once store whether the name
 * is due, and only then builds the hint and makes it modal. The picture hints write their key on
 * opening, while a chain that runs writes it when it ends. In a chain, control circles from
 * showNextTip to the open call-out, back through controlChanged when that is dismissed, and on to
 * the next tip until none is left.
 */
#include "SxTipWizards.h"

#include "DeferredDelete.h"
#include "ShownOnce.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/ToolkitHost.h"

using corvane::setBoundsFromExpression;

//==============================================================================
SxSingleWizardController* SxSingleWizardController::show (const juce::Image& picture, const juce::String& name, bool force, bool fadeIn, int bottomOffset, bool centred)
{
    if (! corvane::shownonce::shouldShow (keyPrefix, name, force))
        return nullptr;

    auto* hint = new SxSingleWizardController (picture, fadeIn, bottomOffset, centred);
    // Recorded on opening rather than on dismissal, so a hint still open when the program quits
    // counts as shown.
    corvane::shownonce::markShown (keyPrefix, name);
    corvane::enterModal (hint, 1);
    return hint;
}

SxSingleWizardController::SxSingleWizardController (const juce::Image& image, bool fadeIn, int bottomOffset, bool centred)
    : picture (image)
{
    // Pictures are drawn at half their pixel size.
    const auto w = juce::String (picture.getWidth() / 2);
    const auto h = picture.getHeight() / 2;
    corvane::addToMainComponent (*this);

    // A 400 x 200 picture is laid out as 200 x 100. In a 1000 x 600 parent its left is 500 - 100 =
    // 400; its top is (600 - 100) / 2 = 250 when centred, or 600 - 120 = 480 with a bottom offset
    // of 20, which leaves 20 free below it.
    const auto left = "(parent.width / 2) - (" + w + " / 2 )";
    const auto top = centred ? "(parent.height -" + juce::String (h) + ") / 2" : "parent.height -" + juce::String (bottomOffset + h);
    setBoundsFromExpression (*this, left + " , " + top + ", left + " + w + " , top + " + juce::String (h));

    if (fadeIn)
    {
        // Clear before the fade begins, so the picture does not flash at full strength first.
        setAlpha (0.0f);
        animator.fadeIn (this, 700);
    }
}

void SxSingleWizardController::paint (juce::Graphics& g)
{
    // The whole picture is scaled into the halved bounds, so a high-density display can still use
    // its full pixels.
    g.drawImage (picture, 0, 0, getWidth(), getHeight(), 0, 0, picture.getWidth(), picture.getHeight());
}

void SxSingleWizardController::mouseUp (const juce::MouseEvent&) { dismiss(); }

void SxSingleWizardController::inputAttemptWhenModal()
{
    // No beep: the release of the blocked click dismisses the hint.
    armModalReleaseHook (*this);
}

void SxSingleWizardController::mouseUpAttemptWhenModal() { dismiss(); }

// Releases on the picture and outside it both end here and share one dismissed flag.
void SxSingleWizardController::dismiss() { corvane::dismissAndDeleteAsync (this, dismissed); }

//==============================================================================
SxWizardController* SxWizardController::show (const juce::Image& picture, const juce::String& name, bool force)
{
    if (! corvane::shownonce::shouldShow (keyPrefix, name, force))
        return nullptr;

    auto* hint = new SxWizardController (picture);
    corvane::shownonce::markShown (keyPrefix, name);
    corvane::enterModal (hint, 0);
    return hint;
}

SxWizardController::SxWizardController (const juce::Image& image) : SxComponent ({}), picture (image)
{
    corvane::addToMainComponent (*this);
    setBoundsFromExpression (*this, "0, 0, left + parent.width, top + parent.height");
    repaint();
}

void SxWizardController::paint (juce::Graphics& g)
{
    // The cast picks the overload that takes alpha from 0 to 255; 195 is about 76 percent opaque.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 195));

    // Centred by whole-number halves: a 400 x 300 picture in a 1000 x 700 component is drawn 200 x
    // 150 at x = 500 - 100 = 400, y = 350 - 75 = 275.
    const int w = picture.getWidth() / 2, h = picture.getHeight() / 2;
    const int x = getWidth() / 2 - w / 2, y = getHeight() / 2 - h / 2;
    // Images are drawn with the context's current opacity, so it is set to full here.
    g.setOpacity (1.0f);
    g.drawImage (picture, x, y, w, h, 0, 0, picture.getWidth(), picture.getHeight());
    g.setColour (juce::Colour (150, 150, 150));
    // The stroke is centred on the picture's edge, so half of its thickness covers the picture's
    // rim.
    g.drawRoundedRectangle ((float) x, (float) y, (float) w, (float) h, 7.0f, (float) frameThickness);
}

void SxWizardController::mouseDown (const juce::MouseEvent&) { corvane::dismissAndDeleteAsync (this, dismissed); }

//==============================================================================
void SxPopupWizardControllerLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // During an edit the label's text editor draws the text; drawing it here too would show it
    // twice.
    if (! label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);
        const auto border = label.getBorderSize().getLeft();
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        // The y value is the baseline of the first line, so passing the ascent puts the top of
        // that line at the label's top. The border counts only sideways: a label 205 wide with a
        // border of 5 wraps at 195.
        g.drawMultiLineText (label.getText(), border, (int) font.getAscent(), label.getWidth() - 2 * border);
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

//==============================================================================
SxWizardCallOutBox::SxWizardCallOutBox (SxComponent* tipContent, const juce::Rectangle<int>& target, juce::Component* parent, bool vertical)
    : SxCallOutBox (*tipContent, target, parent, vertical ? belowOrAbove : rightOrLeft, defaultArrowSize)
{
}

void SxWizardCallOutBox::paint (juce::Graphics& g)
{
    const auto& bubble = getOutline();
    // The opacity is clamped because a float alpha has to lie between 0 and 1.
    g.setColour (juce::Colour (58, 70, 184).withAlpha (juce::jlimit (0.0f, 1.0f, fillOpacity)));
    g.fillPath (bubble);
    g.setColour (juce::Colour (84, 197, 213));
    // Both strokes are centred on the outline, so the white one, 2 wide, covers the middle of this
    // one, 4 wide, and leaves 1 of cyan showing on either side.
    g.strokePath (bubble, juce::PathStrokeType (4.0f));
    g.setColour (juce::Colours::white);
    g.strokePath (bubble, juce::PathStrokeType (2.0f));
}

//==============================================================================
SxPopupWizardController* SxPopupWizardController::show (const juce::String& name, std::vector<SxPopupWizardTip> tips, bool force)
{
    if (! corvane::shownonce::shouldShow (keyPrefix, name, force))
    {
        // Skipped is as good as shown.
        corvane::shownonce::markShown (keyPrefix, name);
        return nullptr;
    }

    auto* chain = new SxPopupWizardController (name, std::move (tips));
    chain->showNextTip();
    // The first call may already have ended the chain, when no target is left or there is no main
    // component. Its deletion is deferred, so the flag can still be read here.
    return chain->ended ? nullptr : chain;
}

SxPopupWizardController::SxPopupWizardController (const juce::String& chainName, std::vector<SxPopupWizardTip> chainTips)
    : SxComponent ("SxPopupWizardController"),
      lookAndFeel (std::make_unique<SxPopupWizardControllerLookAndFeel>()),
      name (chainName),
      tips (std::move (chainTips)),
      mainComponent (corvane::getMainComponent())
{
    if (auto* main = mainComponent.getComponent())
        main->addComponentListener (this);
}

SxPopupWizardController::~SxPopupWizardController()
{
    // Null once componentBeingDeleted has run, which has already taken the listener off.
    if (auto* main = mainComponent.getComponent())
        main->removeComponentListener (this);

    // The call-out and its label go before the look they are drawn with.
    closeCurrentCallOut();
}

void SxPopupWizardController::componentBeingDeleted (juce::Component& component)
{
    component.removeComponentListener (this);
    // Both pointers are cleared before the delete, so the destructor neither removes the listener
    // again nor deletes a call-out that belongs to the main component. No member may be touched
    // after the delete.
    mainComponent = nullptr;
    // The open call-out is a child of the main component, which deletes it; its content
    // and the look go with this.
    currentCallOut = nullptr;
    delete this;
}

juce::Point<int> SxPopupWizardController::measureTip (const juce::String& text)
{
    juce::AttributedString attributed;
    attributed.setText (text);
    attributed.setFont (juce::Font (15.0f, juce::Font::bold));
    attributed.setJustification (juce::Justification::left);
    attributed.setWordWrap (juce::AttributedString::byWord);

    juce::TextLayout layout;
    layout.createLayout (attributed, 250.0f);
    // The casts drop fractions and the added 5 more than makes up for them: a layout of 180.6 x
    // 35.2 gives 185 x 40.
    return { (int) layout.getWidth() + 5, (int) layout.getHeight() + 5 };
}

void SxPopupWizardController::showNextTip()
{
    closeCurrentCallOut();

    auto* main = mainComponent.getComponent();

    // The index starts at -1 and moves on before each look. With three tips and the second target
    // gone, the calls show tip 0, then pass over 1 to show 2, then reach 3 and end the chain.
    while (main != nullptr && ++currentIndex < (int) tips.size())
    {
        const auto& tip = tips[(size_t) currentIndex];
        auto* target = tip.target.getComponent();

        if (target == nullptr)
            continue;

        const auto size = measureTip (tip.text);
        currentContent = std::make_unique<SxComponent> (juce::String());
        currentContent->setSize (size.x, size.y);

        auto* label = new juce::Label ("tipLabel", tip.text);
        // The label holds only a plain pointer to this look, so the look has to outlive it.
        label->setLookAndFeel (lookAndFeel.get());
        label->setBorderSize ({ 5, 5, 5, 5 });
        label->setMinimumHorizontalScale (0.9f);
        label->setFont (juce::Font (15.0f));
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setJustificationType (juce::Justification::topLeft);
        label->setInterceptsMouseClicks (false, false);
        label->setBounds (0, 0, size.x, size.y);
        currentContent->addAndMakeVisible (label);

        const auto* parent = target->getParentComponent();
        // A component's bounds are in its parent's coordinates, so they are converted from the
        // parent; a target without one is converted from its own local area.
        const auto area = parent != nullptr ? main->getLocalArea (parent, target->getBounds()) : main->getLocalArea (target, target->getLocalBounds());

        auto* box = new SxWizardCallOutBox (currentContent.get(), area, main, tip.vertical);
        box->refreshPosition();
        // The listener and currentCallOut are set before the box goes modal, because
        // controlChanged accepts only a dismissal from the box recorded there.
        box->dismissListener = this;
        currentCallOut = box;
        corvane::enterModal (box, 0);
        return;
    }

    endChain();
}

void SxPopupWizardController::controlChanged (juce::Component* source)
{
    // The null test matters: with no call-out open, a null source would equal the empty pointer
    // and advance the chain.
    if (source == nullptr || source != currentCallOut.getComponent())
        return;

    // Out of the box's own dismissal before it is deleted.
    juce::MessageManager::callAsync ([self = SafePointer<SxPopupWizardController> (this)]
                                     {
                                         // The chain may have been deleted or have ended before
                                         // this message runs; the pointer and the flag cover the
                                         // two cases.
                                         if (self != nullptr && ! self->ended)
                                             self->showNextTip(); });
}

void SxPopupWizardController::closeCurrentCallOut()
{
    // Does nothing when no call-out is open, so endChain and the destructor can both call it after
    // the last box has gone.
    if (auto* box = currentCallOut.getComponent())
    {
        // Cut off first, so that closing the box here is not reported as a dismissal, which would
        // queue another step.
        box->dismissListener = nullptr;

        if (! box->dismissed)
            corvane::exitModal (box);

        delete box;
    }

    currentCallOut = nullptr;
    // Released after the box, which was built around this content.
    currentContent.reset();
}

void SxPopupWizardController::endChain()
{
    if (ended)
        return;

    // Set before the clean-up, so a step still queued by controlChanged does nothing while the
    // chain waits to be deleted.
    ended = true;
    closeCurrentCallOut();
    // Reached only when the tips run out or there is no main component; a chain deleted along with
    // the main component during a tip does not write its key.
    corvane::shownonce::markShown (keyPrefix, name);
    // Deferred because showNextTip, and show on the first tip, are still running on this object.
    corvane::deleteAsync (this);
}
