/*
 * Shows a short message as a speech bubble inside the main component, placed relative to another
 * component. Without a main component or a target it does nothing.
 */
#include "BubbleMessage.h"

#include "widgets/ToolkitHost.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace corvane
{
void showBubbleMessage (juce::Component* target, juce::AttributedString text, juce::Point<float> offset, int milliseconds)
{
    auto* main = getMainComponent();

    if (main == nullptr || target == nullptr)
        return;

    auto* bubble = new juce::BubbleMessageComponent (150);
    bubble->setLookAndFeel (&main->getTopLevelComponent()->getLookAndFeel());
    main->addAndMakeVisible (bubble, 0);

    text.setColour (juce::Colours::white);

    const auto corner = main->getLocalPoint (target, juce::Point<int>()).toFloat();
    const juce::Point<int> at ((int) (corner.x + offset.x), (int) (corner.y + offset.y));
    // The last argument makes the bubble delete itself after use, so no pointer is kept.
    bubble->showAt (juce::Rectangle<int> (at.x, at.y, 0, 0), text, milliseconds, true, true);
}

} // namespace corvane
