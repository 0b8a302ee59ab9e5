/*
 * Drops files on a text property row and checks that the row, not its label, accepts them, writes
 * the first file's path relative to the root folder and opens the label's editor.
 */
#include "library/panels/SxTextPropertyComponent.h"

#include <gtest/gtest.h>

TEST (TextPropertyComponent, ADroppedFileBecomesItsPathFromTheRootAndOpensTheEditor)
{
    SxTextPropertyComponent row ("Texture", 200, false);
    row.setSize (300, 25);
    EXPECT_EQ (row.getRootFolder(), juce::File::getCurrentWorkingDirectory());
    row.setRootFolder (juce::File ("/tmp/r"));

    // The row takes the drop itself, not its label.
    auto* label = dynamic_cast<juce::Label*> (row.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    ASSERT_NE (dynamic_cast<juce::FileDragAndDropTarget*> (label), nullptr);
    EXPECT_FALSE (dynamic_cast<juce::FileDragAndDropTarget*> (label)->isInterestedInFileDrag ({ "/tmp/r/a/b.png" }));
    EXPECT_TRUE (row.isInterestedInFileDrag ({ "/tmp/r/a/b.png" }));

    struct Case
    {
        juce::StringArray dropped;
        const char* text;
    };

    const Case cases[] = {
        { { "/tmp/r/a/b.png", "/tmp/x" }, "a/b.png" },
        { { "/tmp/x.png" }, "../x.png" },
    };

    for (const auto& c : cases)
    {
        // The case before leaves the label in edit mode; closing the editor first, with its
        // contents discarded, means the check below can only pass through this drop.
        label->hideEditor (true);
        row.filesDropped (c.dropped, 5, 5);
        EXPECT_EQ (row.getText(), c.text);
        EXPECT_TRUE (label->isBeingEdited()) << c.text;
    }
}
