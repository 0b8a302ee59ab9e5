/*
 * Builds a row of exclusive segment buttons from a list of labels and, in the second class, ties
 * that row to an int. Labels and tooltips are collected first; buildSegments then replaces the
 * buttons, using the control's current width, so it belongs after sizing and after adding labels.
 * A click runs through buttonClicked to setSelectedSegment and on to the callback, while a direct
 * setSelectedSegment reports nothing. SxLabelSegmentController receives that callback, stores the
 * index and tells its own listener; update carries the value the other way.
 */
#include "SegmentController.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/SxLabel.h"

using corvane::setBoundsFromExpression;

SegmentController::SegmentController (bool equal) : equalWidth (equal) {}

SegmentController::~SegmentController()
{
    forgetButtons();
}

// Clears the raw selectedButton pointer before the buttons it may point to are deleted. The holder
// is only their parent; the buttons array owns them and deletes them last. Labels and tooltips
// stay, so the row can be rebuilt.
void SegmentController::forgetButtons()
{
    selectedButton = nullptr;

    for (auto* button : buttons)
        button->removeListener (this);

    if (holder != nullptr)
        holder->setPositioner (nullptr);

    holder.reset();
    buttons.clear();
}

void SegmentController::addSegments (const juce::String& label, int count)
{
    // The size is read again on each pass, so numbering continues: with two labels present, an
    // empty label and a count of 3 append "3", "4" and "5".
    for (int i = 0; i < count; ++i)
        labels.add (label.isEmpty() ? juce::String (labels.size() + 1) : label);
}

void SegmentController::addTooltip (const juce::String& tooltip) { tooltips.add (tooltip); }

void SegmentController::setSegmentLabel (int index, const juce::String& text)
{
    if (! juce::isPositiveAndBelow (index, labels.size()))
        return;

    labels.set (index, text);
    // The whole row is rebuilt for one label, which also puts the selection back on the first
    // segment without a callback.
    forgetButtons();
    buildSegments();
}

void SegmentController::clearSegments()
{
    labels.clear();
    forgetButtons();
}

void SegmentController::buildSegments()
{
    forgetButtons();
    const int n = labels.size();

    if (n == 0)
        return;

    const int width = getWidth();
    // Integer division leaves a remainder that the last segment takes up. At width 200 with three
    // labels, equal widths give 66, 66 and 68; otherwise 10 pixels are held back first, giving 63,
    // 63 and 74.
    int w = equalWidth ? width / n : (width - 10) / n;

    holder = std::make_unique<juce::Component>();
    addAndMakeVisible (*holder);
    setBoundsFromExpression (*holder, "0, 0, parent.width, parent.height");

    int x = 0;

    for (int i = 0; i < n; ++i)
    {
        // A single segment does not count as last, so it keeps the computed width and the
        // left-hand shape.
        const bool last = i == n - 1 && n > 1;

        if (last && x + w < width)
            w = width - x;

        SxSegmentButton* button = nullptr;

        if (i == 0)
            button = new SxSegmentLeftButton (juce::String (i));
        else if (last)
            button = new SxSegmentRightButton (juce::String (i));
        else
            button = new SxSegmentCenterButton (juce::String (i));

        buttons.add (button);
        button->owner = this;
        holder->addAndMakeVisible (button);
        button->setTooltip (i < tooltips.size() ? tooltips[i] : defaultTooltip);
        button->setBounds (x, 0, w, getHeight());
        button->addListener (this);
        button->toFront (false);

        auto* label = new juce::Label ("SxSegmentButtonsLabel", labels[i]);
        label->setFont (juce::Font ((float) labelFontHeight));
        label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        button->addAndMakeVisible (label);
        label->setSize (w - 5, 23);
        label->setCentreRelative (0.5f, 0.5f);
        label->setJustificationType (juce::Justification::centred);
        // The label lies on top of the button, so it lets clicks through to it.
        label->setInterceptsMouseClicks (false, false);

        x += w;
    }

    setSelectedSegment (0);
}

void SegmentController::setSelectedSegment (int index)
{
    if (buttons.isEmpty())
        return;

    const int lastIndex = buttons.size() - 1;

    // Cast to unsigned, a negative index becomes huge, so one comparison covers both ends: with
    // four segments, -1 and 9 both select index 3.
    if ((unsigned int) index > (unsigned int) lastIndex)
        index = lastIndex;

    auto* chosen = buttons[index];

    if (chosen == selectedButton)
        return;

    if (selectedButton != nullptr)
    {
        selectedButton->selected = false;
        selectedButton->repaint();
    }

    chosen->selected = true;
    chosen->repaint();
    selectedButton = chosen;
}

int SegmentController::getSelectedSegment() const
{
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->selected)
            return i;

    return -1;
}

void SegmentController::buttonClicked (juce::Button* button)
{
    // Dropping a click on the selected segment keeps the callback to real changes.
    if (! acceptsClicks || button == selectedButton)
        return;

    // A button from elsewhere gives -1: a failed cast yields null, which the row does not hold.
    const int index = buttons.indexOf (dynamic_cast<SxSegmentButton*> (button));

    if (index < 0)
        return;

    setSelectedSegment (index);

    if (callback != nullptr)
        callback->segmentChanged (index, this);
}

//==============================================================================
SxLabelSegmentController::SxLabelSegmentController (const juce::String& name, const juce::String& caption, int* value, bool beside, bool compact)
    : SxComponent (name), indexValue (value), captionBeside (beside)
{
    label = new SxLabel ("SxLabelSegmentControllerLabel", caption);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setBounds (0, 0, 190, 20);
    label->setJustificationType (juce::Justification::left);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    controller = new SegmentController (true);
    corvane::setComponentName (*controller, "presetSegmentController");
    addAndMakeVisible (controller);
    setBoundsFromExpression (*controller, compact ? "8, 20, left + parent.width - 8, top + 22" : "8, 20, left + parent.width - 8, top + 27");
    controller->callback = this;

    if (captionBeside)
    {
        label->setTopLeftPosition (0, 3);
        // Replaces the placement set above. With a text width of 60 the row starts at x = 65 and
        // still ends at the parent's right edge.
        const int t = label->getTextWidth();
        setBoundsFromExpression (*controller, juce::String::formatted (compact ? "%d + 5, 0, left + parent.width - %d - 5, top + 22" : "%d + 5, 0, left + parent.width - %d - 5, top + 27", t, t));
    }
}

SxLabelSegmentController::~SxLabelSegmentController()
{
    controller->setPositioner (nullptr);
    deleteAllChildren();
}

juce::StringArray SxLabelSegmentController::splitSegments (juce::String text)
{
    juce::StringArray entries;

    while (text.isNotEmpty())
    {
        entries.add (text.upToFirstOccurrenceOf (",", false, false));
        text = text.fromFirstOccurrenceOf (",", false, false);

        // Skips runs of commas, so "a,,b" gives "a" and "b".
        while (text.startsWithChar (','))
            text = text.substring (1);
    }

    return entries;
}

void SxLabelSegmentController::setSegmentsFromString (const juce::String& text)
{
    auto entries = splitSegments (text);
    controller->clearSegments();

    if (entries.size() < 2)
    {
        // The padding is a space because addSegments would turn an empty label into a number. One
        // entry ends up as three segments.
        entries.add (" ");
        entries.add (" ");
    }

    for (const auto& entry : entries)
        controller->addSegments (entry, 1);

    controller->buildSegments();
}

juce::String SxLabelSegmentController::getSegmentsAsString() const
{
    juce::String result;

    // The padding counts as labels too, so after an empty text this returns " , ".
    for (const auto& segment : controller->labels)
        result = result.isEmpty() ? result + segment : result + "," + segment;

    return result;
}

void SxLabelSegmentController::update()
{
    if (indexValue != nullptr)
    {
        // lastIndex keeps the int as stored, even when the row settles on its last segment
        // instead.
        lastIndex = *indexValue;
        controller->setSelectedSegment (lastIndex);
    }
    else
    {
        lastIndex = 0;
    }
}

void SxLabelSegmentController::segmentChanged (int index, juce::Component*)
{
    lastIndex = index;

    // Stored before the listener is told, so the listener already reads the new index.
    if (indexValue != nullptr)
        *indexValue = index;

    if (listener != nullptr)
        listener->controlChanged (this);
}
