#pragma once

#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxPanelComponent.h"
#include "widgets/ToolkitHost.h"

#include <memory>

class SxRoundRectangleButton;

// A small panel that slides down from the top of the main component, holds the
// keyboard until "Ok" or "Cancel" (Return or Escape), slides back up and then
// hands its result on: after "Ok" through the message the subclass makes, after
// "Cancel" by deleting itself. From its sliding in until it is deleted, once its
// result has been handled, opens wait.
class SxSlideDownDialog : public SxDialogPanelComponent,
                          public juce::Button::Listener,
                          public juce::ChangeListener
{
public:
    ~SxSlideDownDialog() override;

    bool keyPressed (const juce::KeyPress&) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // For the result messages: the document view gets the keyboard back.
    static void returnFocusToDocument();

    EaseComponentAnimator animator;
    SxRoundRectangleButton* okButton = nullptr;
    SxRoundRectangleButton* cancelButton = nullptr;
    juce::Button* clickedButton = nullptr;

protected:
    SxSlideDownDialog() = default;

    // Adds the panel to the main component, centred and just above its top edge.
    void placeAboveMainComponent (const juce::String& name, int width, int height);
    void addOkAndCancelButtons (int y);
    // Slides the panel in, makes it modal and gives focus to the text box.
    void slideIn (juce::Component& focus);

    // Called once after "Ok" has slid the panel out: reads what was entered into the
    // message that carries it on, and forgets the child pointers (the children are
    // deleted next; the message is posted after that).
    virtual juce::CallbackMessage* takeResult() = 0;

private:
    void deleteChildren();

    bool finished = false;
    std::unique_ptr<corvane::OpensHold> opensHold;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxSlideDownDialog)
};
