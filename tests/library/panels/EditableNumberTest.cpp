/*
 * Drives a small number box through its label, inner editor and callback, checking when an edit
 * starts, how it ends and which value is reported. Clicks open the editor, simulated key presses
 * fill it, and Return or a lost focus closes it; the receiver keeps these two endings in separate
 * lists. The typed text is kept as it is, while the value beside it is parsed and clamped to the
 * range. Boxes made on the heap are deleted by the test that made them.
 */
#include "library/panels/EditableNumber.h"
#include "library/host/PanelTestHost.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxLabel.h"

#include <gtest/gtest.h>

using corvane::test::PanelHostFixture;

namespace
{
struct NumberReceiver : EditableNumberCallback
{
    void numberEntered (juce::String text, int value) override { entered.push_back ({ text, value }); }
    void numberEditFinished (juce::String text, int value) override { ended.push_back ({ text, value }); }
    std::vector<std::pair<juce::String, int>> entered, ended;
};

struct NumberFixture : PanelHostFixture
{
    template <typename Box>
    Box* make()
    {
        auto* box = new Box ("+0", &receiver);
        panelArea.addAndMakeVisible (box);
        box->setBounds (10, 10, 40, 20);
        return box;
    }

    void type (EditableNumber& box, const juce::String& text)
    {
        // Keys go straight to the editor one at a time, so they pass its input filter without the
        // window needing keyboard focus.
        for (auto c : text)
            box.editor->keyPressed (juce::KeyPress (c, {}, c));
    }

    NumberReceiver receiver;
};
} // namespace

TEST (EditableNumber, ValueIsTheClampedLeadingInteger)
{
    struct Case
    {
        const char* text;
        int value;
    };
    // Parsing stops at the first character that cannot continue the number, so "12-3" gives 12,
    // and text without digits gives 0. Clamping follows: 300 becomes 255 and -5 becomes 0.
    const Case cases[] = { { "300", 255 }, { "-", 0 }, { "-5", 0 }, { "+12", 12 }, { "12-3", 12 }, { "", 0 }, { "255", 255 } };

    EditableNumber box ("0", nullptr);
    box.setRange (0.0, 255.0);

    for (const auto& c : cases)
    {
        box.editor->setText (c.text, false);
        EXPECT_EQ (box.getValue(), c.value) << c.text;
    }

    // Range ends are cut towards zero, so 0.5 to 99.9 becomes 0 to 99, and the -10.7 below becomes
    // -10 rather than -11.
    box.setRange (0.5, 99.9);
    EXPECT_EQ (box.minimum, 0);
    EXPECT_EQ (box.maximum, 99);
    box.setRange (-10.7, 5.2);
    box.editor->setText ("-50", false);
    EXPECT_EQ (box.getValue(), -10);
}

TEST_F (NumberFixture, ReturnReportsTheClampedValueAndKeepsTheTypedText)
{
    auto* box = make<EditableNumber>();
    box->setRange (0, 255);

    clickOn (*box->label, { 5, 5 });
    ASSERT_TRUE (box->editor->isVisible());
    EXPECT_TRUE (box->editHighlight->isVisible());
    EXPECT_EQ (box->editor->getText(), "+0");

    // Typing replaces the selected text, as when the editor takes the focus.
    box->editor->selectAll();
    type (*box, "300");
    box->editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (corvane::test::runMessageLoopUntil ([this]
                                                     { return ! receiver.entered.empty(); }));
    // Delivers whatever is still queued, so a second report would be counted by the checks below.
    ASSERT_TRUE (corvane::test::flushMessageQueue());

    ASSERT_EQ (receiver.entered.size(), 1u);
    EXPECT_EQ (receiver.entered[0].first, "300");
    EXPECT_EQ (receiver.entered[0].second, 255);
    EXPECT_EQ (box->label->getText(), "300");
    EXPECT_FALSE (box->editor->isVisible());
    EXPECT_FALSE (box->editHighlight->isVisible());
    // Hiding the editor lost its focus: that is not a second end.
    EXPECT_TRUE (receiver.ended.empty());
    delete box;
}

TEST_F (NumberFixture, LeavingTheEditorEndsTheEdit)
{
    auto* box = make<EditableNumber>();
    clickOn (*box, { 5, 5 });
    ASSERT_TRUE (box->editor->isVisible());
    box->editor->selectAll();
    type (*box, "-");
    box->textEditorFocusLost (*box->editor);
    // The edit ended with the first call, so this repeat must not report again.
    box->textEditorFocusLost (*box->editor);

    ASSERT_EQ (receiver.ended.size(), 1u);
    EXPECT_EQ (receiver.ended[0], std::make_pair (juce::String ("-"), 0));
    EXPECT_TRUE (receiver.entered.empty());
    delete box;
}

TEST_F (NumberFixture, TheFilterRefusesLettersAndAFifthCharacter)
{
    auto* box = make<EditableNumber>();
    clickOn (*box, { 5, 5 });
    box->editor->selectAll();
    // The letter is dropped and typing goes on, leaving four characters; the "5" after that is
    // refused and the text stays unchanged.
    type (*box, "12a34");
    EXPECT_EQ (box->editor->getText(), "1234");
    type (*box, "5");
    EXPECT_EQ (box->editor->getText(), "1234");
    delete box;
}

TEST_F (NumberFixture, NonEditableNumberNeverEdits)
{
    auto* box = make<NonEditableNumber>();
    // Both the box and its label are clicked, because either one opens the editor on the editable
    // kind.
    clickOn (*box, { 5, 5 });
    clickOn (*box->label, { 5, 5 });
    EXPECT_FALSE (box->editor->isVisible());
    EXPECT_FALSE (box->isEditing());

    // The owner still sets what it shows.
    box->label->setText ("42", juce::dontSendNotification);
    EXPECT_EQ (box->label->getText(), "42");
    delete box;
}

TEST_F (NumberFixture, WithoutACallbackEditsStillEnd)
{
    auto* box = new EditableNumber ("+0", nullptr);
    panelArea.addAndMakeVisible (box);
    box->setBounds (10, 10, 40, 20);

    // Ends one edit each way on the same box, which also shows that it can be opened again without
    // a callback.
    for (const bool byReturn : { true, false })
    {
        clickOn (*box, { 5, 5 });
        ASSERT_TRUE (box->editor->isVisible());
        box->editor->selectAll();
        type (*box, byReturn ? "7" : "8");
        if (byReturn)
            box->editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        else
            box->textEditorFocusLost (*box->editor);
        ASSERT_TRUE (corvane::test::runMessageLoopUntil ([box]
                                                         { return ! box->editor->isVisible(); }));
        EXPECT_EQ (box->label->getText(), byReturn ? "7" : "8");
    }
    delete box;
}
