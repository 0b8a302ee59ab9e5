/*
 * Draws a bubble around a component it does not own, works out where that bubble fits beside its
 * target, and closes it along a single route. Placement runs from updatePosition through setBounds
 * to refreshPath, and the path built there serves both painting and hit testing. Escape, a click
 * released outside and the box going off screen end up in dismiss(), whose dismissed flag keeps
 * the report to one. The listener may delete the box during that report, so nothing follows it.
 */
#include "SxCallOutBox.h"

#include "widgets/ToolkitHost.h"

#include <utility>

SxCallOutBox::SxCallOutBox (juce::Component& contentToShow, const juce::Rectangle<int>& area, juce::Component* parent, bool onlyAboveOrBelow)
    : SxCallOutBox (contentToShow, area, parent, onlyAboveOrBelow ? belowOrAbove : anySide, defaultArrowSize)
{
}

SxCallOutBox::SxCallOutBox (juce::Component& contentToShow, const juce::Rectangle<int>& area, juce::Component* parent, int allowedSides, float arrowLength)
    : juce::ComponentMovementWatcher (this), sides (allowedSides), arrowSize (arrowLength), content (&contentToShow)
{
    setWantsKeyboardFocus (true);
    addAndMakeVisible (contentToShow);

    if (parent != nullptr)
    {
        parent->addAndMakeVisible (this);
        updatePosition (area, parent->getLocalBounds());
    }
    else
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (area);
        updatePosition (area, display != nullptr ? display->userArea : area.expanded (400));
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    // Adding and showing the box above can already send visibility changes, and under a hidden
    // parent these would find it not showing. Until this flag is set, componentVisibilityChanged
    // ignores them.
    constructed = true;
}

SxCallOutBox::~SxCallOutBox()
{
    if (auto* c = content.getComponent())
        removeChildComponent (c);
}

void SxCallOutBox::updatePosition (const juce::Rectangle<int>& newTargetArea, const juce::Rectangle<int>& newAvailableArea)
{
    targetArea = newTargetArea;
    availableArea = newAvailableArea;

    auto* c = content.getComponent();

    if (c == nullptr)
        return;

    // Content of 200 x 100 gives a box of 240 x 140, slides of 80 and 30, and with the default
    // arrow of 16 a tipInset of 4: the tip lies 4 inside the box's edge.
    const auto w = (float) (c->getWidth() + borderSpace * 2);
    const auto h = (float) (c->getHeight() + borderSpace * 2);
    const float hw = w / 2.0f, hh = h / 2.0f;
    // How far the arrow may slide from the box's middle, and how far the box's
    // edge lies behind the arrow's tip.
    const float slideX = hw - (float) borderSpace * 2.0f;
    const float slideY = hh - (float) borderSpace * 2.0f;
    const float tipInset = (float) borderSpace - arrowSize;

    const auto target = targetArea.toFloat();
    const auto targetCentre = target.getCentre();

    struct SideLine
    {
        juce::Point<float> tip;
        juce::Line<float> centres;
    };

    // Below, right of, left of and above the target, in that order of preference.
    const juce::Point<float> belowTip (target.getCentreX(), target.getBottom());
    const juce::Point<float> rightTip (target.getRight(), target.getCentreY());
    const juce::Point<float> leftTip (target.getX(), target.getCentreY());
    const juce::Point<float> aboveTip (target.getCentreX(), target.getY());

    const SideLine sideLines[] = {
        { belowTip, { belowTip.translated (-slideX, hh - tipInset), belowTip.translated (slideX, hh - tipInset) } },
        { rightTip, { rightTip.translated (hw - tipInset, -slideY), rightTip.translated (hw - tipInset, slideY) } },
        { leftTip, { leftTip.translated (-hw + tipInset, -slideY), leftTip.translated (-hw + tipInset, slideY) } },
        { aboveTip, { aboveTip.translated (-slideX, -hh + tipInset), aboveTip.translated (slideX, -hh + tipInset) } },
    };

    const auto centreArea = availableArea.toFloat().reduced (hw, hh);
    float nearest = std::numeric_limits<float>::max();
    // These values stand when sides holds none of the four flags: the box is then centred on the
    // target.
    juce::Point<float> bestCentre = targetCentre;
    arrowTip = belowTip;

    const int sideFlags[] = { below, right, left, above };

    for (int i = 0; i < 4; ++i)
    {
        if ((sides & sideFlags[i]) == 0)
            continue;

        const auto& side = sideLines[i];
        const juce::Line<float> constrained (centreArea.getConstrainedPoint (side.centres.getStart()),
                                             centreArea.getConstrainedPoint (side.centres.getEnd()));
        const auto centre = constrained.findNearestPointTo (targetCentre);
        // Take that 240 x 140 box in an 800 x 600 area with a 50 x 20 target at (100, 540). Below,
        // the centre is clamped from y 626 to 530, a distance of 30 that the penalty lifts to
        // 1030; above keeps its full 66 and wins.
        auto distance = centre.getDistanceFrom (side.tip);

        // A side whose arrow cannot reach the target at all comes last.
        if (! centreArea.intersects (side.centres))
            distance += 1000.0f;

        if (distance < nearest)
        {
            nearest = distance;
            bestCentre = centre;
            arrowTip = side.tip;
        }
    }

    setBounds ((int) (bestCentre.x - hw), (int) (bestCentre.y - hh), (int) w, (int) h);
    // A move without a change of size does not call resized(), yet it shifts the tip relative to
    // the box, so the path is rebuilt here too.
    refreshPath();
    repaint();
}

void SxCallOutBox::refreshPosition() { updatePosition (targetArea, availableArea); }

void SxCallOutBox::resized()
{
    if (auto* c = content.getComponent())
        c->setTopLeftPosition (borderSpace, borderSpace);

    refreshPath();
}

void SxCallOutBox::childBoundsChanged (juce::Component* child)
{
    // Follows content that changes its own size. The comparison ends the recursion: once the box
    // fits again, the content equals the local bounds less the border.
    if (child != nullptr && child == content.getComponent()
        && child->getBounds() != getLocalBounds().reduced (borderSpace))
        refreshPosition();
}

void SxCallOutBox::refreshPath()
{
    outline.clear();

    if (auto* c = content.getComponent())
    {
        // The body reaches 4.5 beyond the content, which leaves 15.5 of the border for the arrow.
        // With an arrowSize of 0 the tip sits 20 inside the edge, within the body.
        const auto body = c->getBounds().toFloat().expanded (4.5f);
        const auto tip = arrowTip - getPosition().toFloat();
        outline.addBubble (body, getLocalBounds().toFloat(), tip, 9.0f, arrowSize * 0.7f);
    }
}

bool SxCallOutBox::hitTest (int x, int y) { return outline.contains ((float) x, (float) y); }

void SxCallOutBox::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (58, 58, 58).withAlpha (fillOpacity));
    g.fillPath (outline);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 204));
    g.strokePath (outline, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void SxCallOutBox::dismiss()
{
    if (dismissed)
        return;

    // Set first, because hiding the box below calls componentVisibilityChanged, which would
    // otherwise queue a second dismissal.
    dismissed = true;

    // During a quit the box neither leaves the modal state nor reports.
    if (corvane::isQuitRequested())
        return;

    const juce::Component::SafePointer<juce::Component> self (this);

    try
    {
        corvane::exitModal (this);
    }
    catch (...)
    {
    }

    if (self == nullptr)
        return;

    setVisible (false);

    if (self == nullptr)
        return;

    // The member is cleared before the call, as the box may be gone when it returns.
    if (auto* listener = std::exchange (dismissListener, nullptr))
        listener->controlChanged (this);
}

bool SxCallOutBox::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        dismiss();
        return true;
    }

    return false;
}

bool SxCallOutBox::canModalEventBeSentToComponent (const juce::Component* target)
{
    // Lets events through to the document view alone, and then when the opener asked for it;
    // SxColorPicker uses this to pick colours from the picture while its box is modal.
    if (! passDocumentClicks || target == nullptr)
        return false;

    auto* host = corvane::getToolkitHost();
    return host != nullptr && target == host->getDocumentView();
}

void SxCallOutBox::inputAttemptWhenModal()
{
    // No beep and no raising: a click outside closes the box when it is released.
    armModalReleaseHook (*this);
}

void SxCallOutBox::mouseUpAttemptWhenModal() { dismiss(); }

void SxCallOutBox::componentVisibilityChanged()
{
    if (! constructed || isShowing() || dismissed || dismissalPending)
        return;

    // This arrives in the middle of the framework's own bookkeeping (a parent
    // taking its children away, a window hiding), where the listener must not
    // delete the box yet.
    dismissalPending = true;
    // The safe pointer covers a box deleted before the message arrives. A box shown again by then
    // is dismissed all the same.
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<SxCallOutBox> (this)]
                                     {
                                         if (self != nullptr)
                                             self->dismiss(); });
}
