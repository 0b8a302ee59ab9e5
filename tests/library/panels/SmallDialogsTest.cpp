/*
 * Tests small transient panels: a text dialog that drops in from the top, a message that fades in
 * and out, a row of tools and a combo box row. The dialog and the message attach themselves to a
 * parent when constructed and delete themselves when done, so tests hold them through safe
 * pointers and run the message loop to see them go. Animations follow a manual clock: a test moves
 * the time on and then calls the animator's timer callback itself. Results arrive at small
 * receivers that record each call.
 */
#include "library/host/PanelTestHost.h"
#include "library/panels/SxSmallDialogs.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"

#include <gtest/gtest.h>

using corvane::test::PanelHostFixture;
using corvane::test::runMessageLoopUntil;

namespace
{
// Each call adds one entry to both lists, so equal indices belong together. The dialogs are not
// owned; the tests compare their addresses.
struct TextReceiver : SxNamingDialogCallback
{
    void nameEntered (juce::String text, SxDialogPanelComponent* dialog) override
    {
        texts.push_back (text);
        dialogs.push_back (dialog);
    }
    std::vector<juce::String> texts;
    std::vector<SxDialogPanelComponent*> dialogs;
};

struct ComboReceiver : SxComboBoxCallback
{
    void comboBoxChanged (juce::Component* box) override { boxes.push_back (box); }
    std::vector<juce::Component*> boxes;
};

struct DialogFixture : PanelHostFixture
{
    // The dialog adds itself to the window. The caller has to see it off, either by letting it
    // close or by deleting it, and watched follows the latest one.
    SxTextEditSimpleDialog* open (bool multiLine)
    {
        auto* dialog = new SxTextEditSimpleDialog ("bubbleTextDialog", &receiver, "Hello", juce::Font (14.0f), multiLine);
        watched = dialog;
        dialog->animator.setClock (clock.function());
        return dialog;
    }

    // Ends the running drop or lift.
    void finishAnimation (SxTextEditSimpleDialog& dialog)
    {
        // One second is taken to be longer than either movement, so a single callback brings the
        // animation to its end.
        clock.now += 1000;
        dialog.animator.timerCallback();
    }

    bool gone()
    {
        // Deletion happens from the message loop, not inside the call that ends the lift.
        return runMessageLoopUntil ([this]
                                    { return watched == nullptr; });
    }

    TextReceiver receiver;
    corvane::test::ManualClock clock;
    juce::Component::SafePointer<juce::Component> watched;
};
} // namespace

TEST_F (DialogFixture, DropsFromTheTopAndIsModal)
{
    auto* dialog = open (false);
    EXPECT_EQ (dialog->getParentComponent(), &window);
    // 200 px high and starting at -201, the dialog sits wholly above the window, one pixel clear
    // of its top edge.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (200, -201, 400, 200));
    EXPECT_EQ (host.entered.back().component, dialog);
    EXPECT_EQ (host.entered.back().beep, 1);

    // Done while it still drops does nothing.
    dialog->buttonClicked (dialog->doneButton);
    // The click is dropped, not kept for later: the dialog neither closes nor reports its text.
    EXPECT_FALSE (dialog->isClosing());
    EXPECT_TRUE (receiver.texts.empty());

    finishAnimation (*dialog);
    // Comes to -25, so the top 25 px of the dialog stay above the window.
    EXPECT_EQ (dialog->getY(), -201 + 200 - 24);

    // The initial text shows, dark on the editor's light ground.
    const auto shot = dialog->editor->createComponentSnapshot (dialog->editor->getLocalBounds());
    // Counts pixels darker than half brightness. More than 20 of them means that text was really
    // painted, while the pixel near the bottom right corner shows the plain ground.
    int dark = 0;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            dark += shot.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;
    EXPECT_EQ (pixelOf (*dialog->editor, dialog->editor->getWidth() - 20, dialog->editor->getHeight() - 10), juce::Colours::white);
    EXPECT_GT (dark, 20);
    // This dialog was never closed, so it would not delete itself.
    delete dialog;
}

TEST_F (DialogFixture, ReturnConfirmsOnlyASingleLineEditor)
{
    struct Case
    {
        bool multiLine;
        std::vector<juce::String> texts;
        const char* editorText;
    };
    // With one line, Return leaves "Hello" as it is and confirms it. With several, it adds a line
    // break and nobody is called.
    const Case cases[] = { { false, { "Hello" }, "Hello" }, { true, {}, "Hello\n" } };

    for (const auto& c : cases)
    {
        receiver.texts.clear();
        receiver.dialogs.clear();
        auto* dialog = open (c.multiLine);
        finishAnimation (*dialog);
        dialog->editor->grabKeyboardFocus();
        // Puts the line break after "Hello" rather than at wherever the caret starts.
        dialog->editor->moveCaretToEnd();
        juce::KeyPress ret (juce::KeyPress::returnKey);
        // Follows the way a key press travels: the editor is asked first, and the dialog gets the
        // key only if the editor did not use it.
        if (! dialog->editor->keyPressed (ret))
            dialog->keyPressed (ret);

        EXPECT_EQ (receiver.texts, c.texts) << c.multiLine;
        // The dialog hands itself over, so a receiver can tell it by its name.
        EXPECT_EQ (receiver.dialogs, std::vector<SxDialogPanelComponent*> (c.texts.size(), dialog));
        EXPECT_EQ (dialog->editor->getText(), c.editorText);
        EXPECT_EQ (dialog->isClosing(), ! c.multiLine);

        // A closing dialog deletes itself after the lift, so deleting it here as well would free
        // it twice. The one that stays open is the test's to delete.
        if (dialog->isClosing())
        {
            finishAnimation (*dialog);
            EXPECT_TRUE (gone());
            // The dialog is gone by now; only its address is compared.
            EXPECT_EQ (host.exited.back(), dialog);
        }
        else
        {
            delete dialog;
        }
    }
}

TEST_F (DialogFixture, CancelAndEscapeCloseWithoutACall)
{
    auto* dialog = open (true);
    finishAnimation (*dialog);
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (dialog->isClosing());
    // Clicks during the lift are ignored.
    dialog->buttonClicked (dialog->doneButton);
    finishAnimation (*dialog);
    EXPECT_TRUE (gone());
    EXPECT_TRUE (receiver.texts.empty());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (PanelHostFixture, FadeMessageFadesInStaysFadesOutAndGoes)
{
    corvane::test::ManualClock clock;
    auto* message = new SxAlertFadeMessage ("signedUp", "Thank you", nullptr, 800, &panelArea);
    juce::Component::SafePointer<juce::Component> watched (message);
    message->animator.setClock (clock.function());
    // The message covers the whole of the parent it was given.
    EXPECT_EQ (message->getBounds(), panelArea.getLocalBounds());
    EXPECT_EQ (message->getAlpha(), 0.0f);
    EXPECT_TRUE (message->isTimerRunning (1));

    // Timer 1 at 0 ms starts the fade in; it is complete at 800 ms.
    message->timerCallback (1);
    // Timer 2 starts as the fade in does, so its 2300 ms cover the 800 ms fade and leave 1500 ms
    // at full strength.
    EXPECT_EQ (message->getTimerInterval (2), 2300);
    clock.now += 800;
    message->animator.timerCallback();
    EXPECT_EQ (message->getAlpha(), 1.0f);

    // Timer 2 at 2300 ms fades out over 800 ms; timer 3 then removes it.
    message->timerCallback (2);
    EXPECT_EQ (message->getTimerInterval (3), 800);
    // The fade out runs on a stand-in picture; the message itself is hidden.
    EXPECT_FALSE (message->isVisible());
    EXPECT_TRUE (message->animator.isAnimating());
    clock.now += 800;
    message->animator.timerCallback();
    EXPECT_FALSE (message->animator.isAnimating());
    // Nothing is left to show by now; this timer removes the message itself, and the loop below
    // waits for it.
    message->timerCallback (3);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return watched == nullptr; }));
}

TEST_F (PanelHostFixture, AClickRemovesTheFadeMessageAtOnce)
{
    auto* message = new SxAlertFadeMessage ("signedUp", "Thank you", nullptr, 800, nullptr);
    juce::Component::SafePointer<juce::Component> watched (message);
    // With no parent given, the message goes to the window.
    EXPECT_EQ (message->getParentComponent(), &window);
    message->setAlpha (1.0f);
    clickOn (*message, { 5, 5 });
    // It vanishes at once and its pending timer is stopped, so no fade can start on a message that
    // awaits deletion.
    EXPECT_FALSE (message->isVisible());
    EXPECT_FALSE (message->isTimerRunning (1));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return watched == nullptr; }));
}

TEST_F (PanelHostFixture, ToolRowsPlaceOneOrTwoToolsOverTheDivider)
{
    struct Case
    {
        bool two;
        const char* divider;
        // The pair's positions are cut to whole pixels: 251 * 0.385 - 25 = 71.6 gives 71 for the
        // first tool and 251 * 0.61 - 25 = 128.1 gives 128 for the second.
        int firstX;
    };
    const Case cases[] = { { false, "tool_divider_1", 100 }, { true, "tool_divider_2or4", (int) (251 * 0.385 - 25) } };

    for (const auto& c : cases)
    {
        auto* first = new juce::Component();
        auto* second = c.two ? new juce::Component() : nullptr;
        auto* row = new SxToolHoldingComponent ("brushTools", "Brush", first, second);
        panelArea.addAndMakeVisible (row);

        EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 0, 300, 50));
        EXPECT_EQ (row->divider->imagePath, c.divider);
        // The divider ends at 15 + 47 = 62, which is 12 px below the 50 px row.
        EXPECT_EQ (row->divider->getBounds(), juce::Rectangle<int> (5, 15, 251, 47));
        // The tools are children of the divider, so the x positions below are measured from its
        // left edge, not the row's.
        EXPECT_EQ (first->getParentComponent(), row->divider);
        EXPECT_EQ (first->getX(), c.firstX);
        EXPECT_EQ (first->getHeight(), 30);
        if (second != nullptr)
        {
            EXPECT_EQ (second->getX(), (int) (251 * 0.61 - 25));
        }
        delete row;
    }

    // Without a first tool the row stays empty and unsized.
    SxToolHoldingComponent empty ("none", "None", nullptr, nullptr);
    EXPECT_EQ (empty.getNumChildComponents(), 0);
    EXPECT_TRUE (empty.getBounds().isEmpty());
}

TEST_F (PanelHostFixture, ComboRowTellsItsReceiverOfPicks)
{
    ComboReceiver receiver;
    auto* row = new SxLabelComboBox ("fontRow", "Font", &receiver, 250);
    panelArea.addAndMakeVisible (row);
    row->addItem ("Sans", 1);
    row->addItem ("Serif", 2);
    // An item with an empty text or with the id 0 is left out, so four calls make two items.
    row->addItem ("", 3);
    row->addItem ("Zero", 0);
    EXPECT_EQ (row->comboBox->getNumItems(), 2);
    // The box starts 5 px after the caption's text, so a longer caption pushes it to the right.
    EXPECT_EQ (row->comboBox->getX(), row->label->getTextWidth() + 5);
    EXPECT_EQ (row->comboBox->findColour (juce::PopupMenu::backgroundColourId), juce::Colour (65, 65, 65));

    // The box's first selection is silent, later ones are heard.
    row->setSelectedId (1);
    EXPECT_TRUE (receiver.boxes.empty());
    row->setSelectedId (2);
    EXPECT_EQ (receiver.boxes, std::vector<juce::Component*> { row->comboBox });
    // Ids start at 1 and indices at 0, so id 2 is index 1.
    EXPECT_EQ (row->getSelectedItemIndex(), 1);

    SxLabelComboBox unheard ("fontRow", "Font", nullptr, 250);
    unheard.addItem ("Sans", 1);
    unheard.setSelectedId (1);
    // Called directly because the selection above is the box's first and thus silent. The test
    // passes if the missing receiver is simply skipped.
    unheard.comboBoxChanged (unheard.comboBox);
    delete row;
}
