/*
 * Turns drags into scrolling along one axis and runs two timed motions on top of that. mouseDown
 * records a point and a time, mouseDrag turns the distance and time since the last event into a
 * step and a speed, and mouseUp leaves a fast enough speed to glideStep. scrollToAnimated instead
 * sets up a start, distance and duration for easeStep. A press stops both timers, and
 * scrollToAnimated stops the glide.
 */
#include "SxScroller.h"

#include "widgets/Easing.h"

SxScroller::SxScroller (const juce::String& name)
    : scrollerLook (std::make_unique<SxScrollerLookAndFeel>()),
      clock ([]
             { return juce::Time::getMillisecondCounter(); })
{
    setName (name);
    setLookAndFeel (scrollerLook.get());
    // Only our own drag handling scrolls; the framework's would scroll twice.
    setScrollOnDragMode (ScrollOnDragMode::never);
}

SxScroller::~SxScroller()
{
    stopTimer (glideTimerId);
    stopTimer (easeTimerId);

    if (auto* content = getViewedComponent())
        content->deleteAllChildren();

    // scrollerLook is destroyed after this body, so the component must let go of it first.
    setLookAndFeel (nullptr);
}

void SxScroller::visibleAreaChanged (const juce::Rectangle<int>& area)
{
    if (callback != nullptr)
        callback->scrollerMoved (this, area);
}

void SxScroller::mouseDown (const juce::MouseEvent& e)
{
    if (! dragScrolling)
        return;

    stopTimer (glideTimerId);
    stopTimer (easeTimerId);
    setViewPosition (getViewPosition());
    moved = false;
    // Positions are taken relative to the scroller, because an event from a row carries
    // coordinates that move with the content.
    lastPoint = e.getEventRelativeTo (this).getPosition();
    lastEventTime = e.eventTime.toMilliseconds();
}

void SxScroller::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragScrolling)
        return;

    moved = false;
    const auto p = e.getEventRelativeTo (this).getPosition();
    // Positive when the pointer moves left or up: going from x 120 to 110 gives 10, and the view
    // moves 10 further into the content.
    const int step = horizontal ? lastPoint.x - p.x : lastPoint.y - p.y;
    direction = step < 0 ? -1 : 1;

    const auto now = e.eventTime.toMilliseconds();
    const auto interval = now - lastEventTime;
    lastInterval = interval == 0 ? 1.0f : (float) interval;
    lastEventTime = now;
    lastDistance = (float) step;
    speed = std::abs ((float) step / lastInterval);

    const int fromPress = horizontal ? e.getDistanceFromDragStartX() : e.getDistanceFromDragStartY();

    // Up to 8 pixels from the press nothing scrolls and lastPoint stays put, so the first move
    // catches up the whole distance.
    if (std::abs (fromPress) > 8)
    {
        auto view = getViewPosition();

        if (horizontal)
        {
            setViewPosition (view.x + step, view.y);
            lastPoint.x = p.x;
        }
        else
        {
            setViewPosition (view.x, view.y + step);
            lastPoint.y = p.y;
        }

        moved = true;
    }

    // The row under the pointer must not take the release as a click.
    if (e.eventComponent != this && moved)
        setInterceptsMouseClicks (false, false);
}

void SxScroller::mouseUp (const juce::MouseEvent& e)
{
    if (! dragScrolling)
        return;

    if (e.eventComponent != this)
        setInterceptsMouseClicks (true, true);

    if (moved)
    {
        lastPoint = e.getEventRelativeTo (this).getPosition();

        if (speed > 0.07f)
            startTimer (glideTimerId, 30);
    }
}

juce::Point<int> SxScroller::clampedViewPosition (juce::Point<int> position) const
{
    auto* content = getViewedComponent();

    if (content == nullptr)
        return {};

    const int maxX = juce::jmax (0, content->getWidth() - getMaximumVisibleWidth());
    const int maxY = juce::jmax (0, content->getHeight() - getMaximumVisibleHeight());
    return { juce::jlimit (0, maxX, position.x), juce::jlimit (0, maxY, position.y) };
}

bool SxScroller::scrollToAnimated (int x, int y, bool keepX, bool keepY)
{
    stopTimer (glideTimerId);
    const auto view = getViewPosition();

    if (! keepX)
    {
        startX = (float) view.x;
        deltaX = (float) (x - view.x);
    }

    if (! keepY)
    {
        startY = (float) view.y;
        deltaY = (float) (y - view.y);
    }

    const auto target = juce::Point<int> (view.x + (int) deltaX, view.y + (int) deltaY);

    // Both ends are clamped before comparing, so a target past the edge counts as no move when the
    // view already rests there. The glide has been stopped even when this returns false.
    if (clampedViewPosition (view) == clampedViewPosition (target))
        return false;

    // Zero marks that no tick has come yet; easeStep then counts from its first tick, not from
    // this call.
    animationLastTime = 0;
    animationElapsed = 0;
    animationDuration = 400;
    startTimer (easeTimerId, 30);
    return true;
}

void SxScroller::timerCallback (int timerID)
{
    if (timerID == glideTimerId)
        glideStep();
    else if (timerID == easeTimerId)
        easeStep();
}

void SxScroller::glideStep()
{
    // Takes 7% off per tick, but at least 0.005, so the speed reaches zero instead of shrinking
    // forever: 0.5 becomes 0.465, which moves about 14 pixels in a 30 ms tick.
    speed = (float) ((double) speed - juce::jmax ((double) speed * 0.07, 0.005));
    speed = juce::jmax (0.0f, speed);

    const auto view = getViewPosition();
    const float step = speed * 30.0f * (float) direction;

    if (horizontal)
        setViewPosition ((int) ((float) view.x + step), view.y);
    else
        setViewPosition (view.x, (int) ((float) view.y + step));

    if (speed <= 0.0f)
        stopTimer (glideTimerId);
}

void SxScroller::easeStep()
{
    const auto now = clock();

    if (animationLastTime == 0)
        animationLastTime = now;

    animationElapsed += (int) (now - animationLastTime);
    animationLastTime = now;
    // A late tick is cut to the duration: 390 plus 35 ms gives 400, not 425.
    animationElapsed = juce::jmin (animationElapsed, animationDuration);

    const auto t = (float) animationElapsed;
    const auto d = (float) animationDuration;
    const int x = deltaX == 0.0f ? (int) startX : (int) corvane::easeValue (1, t, startX, deltaX, d);
    const int y = deltaY == 0.0f ? (int) startY : (int) corvane::easeValue (1, t, startY, deltaY, d);

    setViewPosition (x, y);
    repaint();

    if (animationElapsed >= animationDuration)
        stopTimer (easeTimerId);
}
