/*
 * Compares the position a mouse-enter event carries with the desktop's current pointer position
 * and, when they are too far apart, feeds the window's peer a mouse event at the current one. The
 * check runs inside the event callback and the correction later from the message queue; only a
 * safe pointer to the top-level window passes between them.
 */
#include "PointerCheck.h"

namespace corvane
{
PointerPositionCheck::PointerPositionCheck (juce::Component& windowToCheck) : window (&windowToCheck)
{
    // The true takes in nested children, so e.eventComponent may be any descendant.
    windowToCheck.addMouseListener (this, true);
}

PointerPositionCheck::~PointerPositionCheck()
{
    if (window != nullptr)
        window->removeMouseListener (this);
}

void PointerPositionCheck::mouseEnter (const juce::MouseEvent& e)
{
    if (e.source.isTouch() || e.mods.isAnyMouseButtonDown() || e.eventComponent == nullptr)
        return;

    // A pointer in motion is a little further on by now; only a jump is a wrong report.
    constexpr float tolerance = 24.0f;
    // Reported (100, 100) with the pointer at (110, 110) is about 14 apart and passes; at (400,
    // 100) it is 300 and gets corrected.
    if (juce::Desktop::getMousePosition().toFloat().getDistanceFrom (e.getScreenPosition().toFloat()) <= tolerance)
        return;

    // Queued so the peer is not re-entered during this event; capturing no this lets the checker
    // be destroyed first.
    juce::MessageManager::callAsync ([window = juce::Component::SafePointer<juce::Component> (e.eventComponent->getTopLevelComponent())]
                                     {
                                         auto* peer = window != nullptr ? window->getPeer() : nullptr;
                                         // Tested again because a button may have gone down since
                                         // the enter, turning the move into a drag.
                                         if (peer == nullptr || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
                                             return;

                                         // What the window system would send for the pointer where it is.
                                         const auto real = juce::Desktop::getMousePosition().toFloat();
                                         peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                                                 peer->globalToLocal (real),
                                                                 juce::ModifierKeys::currentModifiers,
                                                                 juce::MouseInputSource::defaultPressure,
                                                                 juce::MouseInputSource::defaultOrientation,
                                                                 juce::Time::currentTimeMillis()); });
}

} // namespace corvane
