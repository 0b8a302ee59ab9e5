#pragma once

#include "widgets/SxCallbacks.h"
#include "widgets/SxScroller.h"
#include "widgets/SxSegmentButtons.h"

// A row of equal-width segment buttons, exactly one selected, in a horizontally
// scrolling strip with arrow buttons when the row is wider than the control.
// A segment click selects it and tells the callback; an arrow click scrolls the
// row by one segment.
class SxScrollingSegmentController : public juce::Component,
                                     public juce::Button::Listener,
                                     public SxScrollerCallback
{
public:
    explicit SxScrollingSegmentController (bool centred);
    ~SxScrollingSegmentController() override;

    void addSegment (const juce::String& title);
    void buildSegments();
    void setSelectedSegment (int index);
    void clearSegments();

    // Segment clicks are ignored until this is switched on; the component's own
    // enabled state (which dims the segments) is separate.
    void setClicksEnabled (bool shouldAcceptClicks) { acceptsClicks = shouldAcceptClicks; }

    void buttonClicked (juce::Button*) override;
    void scrollerMoved (SxScroller*, const juce::Rectangle<int>& visibleArea) override;
    void resized() override;
    void paint (juce::Graphics&) override {}

    bool centred;
    int segmentWidth = 50;
    juce::Array<SxSegmentButton*> buttons;
    juce::StringArray titles;
    SegmentControllerCallback* callback = nullptr;
    SxSegmentButton* selectedButton = nullptr;
    juce::Component* content = nullptr;
    juce::Component* container = nullptr;
    SxScroller* scroller = nullptr;
    juce::ImageButton* leftArrow = nullptr;
    juce::ImageButton* rightArrow = nullptr;
    bool acceptsClicks = false;

private:
    void scrollByOneSegment (int direction);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxScrollingSegmentController)
};
