#pragma once

#include "widgets/SxCallbacks.h"
#include "widgets/SxComponent.h"
#include "widgets/SxSegmentButtons.h"

#include <memory>

class SxLabel;

// A row of segment buttons of which exactly one is selected; a click on another
// segment selects it and tells the callback.
class SegmentController : public juce::Component,
                          public juce::Button::Listener
{
public:
    explicit SegmentController (bool equalWidth);
    ~SegmentController() override;

    // Appends count labels; an empty label stands for the segment's number from 1.
    void addSegments (const juce::String& label, int count);
    void addTooltip (const juce::String& tooltip);
    void setSegmentLabel (int index, const juce::String& text);
    // Removes every label and button; nothing is selected afterwards.
    void clearSegments();
    // Makes one button per label, as wide as the control allows, and selects the
    // first; with no label there is nothing to build.
    void buildSegments();
    // Indices past the last (negative ones too) select the last segment.
    void setSelectedSegment (int index);
    // -1 while none is selected.
    int getSelectedSegment() const;

    // Segment clicks are ignored while this is off (it is on after construction).
    void setClicksEnabled (bool shouldAcceptClicks) { acceptsClicks = shouldAcceptClicks; }

    void buttonClicked (juce::Button*) override;
    void resized() override {}

    bool equalWidth;
    juce::OwnedArray<SxSegmentButton> buttons;
    std::unique_ptr<juce::Component> holder;
    juce::StringArray labels;
    juce::StringArray tooltips;
    SegmentControllerCallback* callback = nullptr;
    SxSegmentButton* selectedButton = nullptr;
    juce::String defaultTooltip;
    int labelFontHeight = 12;
    bool acceptsClicks = true;

private:
    void forgetButtons();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentController)
};

// A captioned segment row bound to an int of a model (the selected index).
class SxLabelSegmentController : public SxComponent,
                                 public SegmentControllerCallback
{
public:
    SxLabelSegmentController (const juce::String& name, const juce::String& caption, int* indexValue, bool captionBeside, bool compact);
    ~SxLabelSegmentController() override;

    void addSegments (const juce::String& text, int count) { controller->addSegments (text, count); }
    void addTooltip (const juce::String& tooltip) { controller->addTooltip (tooltip); }
    void clearSegments() { controller->clearSegments(); }
    void setSelectedSegment (int index) { controller->setSelectedSegment (index); }
    void buildSegments() { controller->buildSegments(); }
    void setDefaultTooltip (const juce::String& tooltip) { controller->defaultTooltip = tooltip; }
    void setLabelFontHeight (int height) { controller->labelFontHeight = height; }
    void setIndexValuePointer (int* value) { indexValue = value; }

    // Comma-separated labels; empty fields are skipped and fewer than two
    // entries get two blank segments added.
    void setSegmentsFromString (const juce::String& text);
    juce::String getSegmentsAsString() const;

    // Splits text as setSegmentsFromString does, before the blank padding.
    static juce::StringArray splitSegments (juce::String text);

    void update() override;
    void segmentChanged (int index, juce::Component* controller) override;

    SxLabel* label = nullptr;
    SegmentController* controller = nullptr;
    int* indexValue;
    int lastIndex = 0;
    const bool captionBeside;
    SxControlChangedCallback* listener = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelSegmentController)
};
