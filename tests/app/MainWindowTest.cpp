/*
 * Checks the content size worked out from the width of the work area, and the calls that a command
 * line causes. The command lines go to a component that records calls to open a file or project
 * and opens nothing; a batch request is read back through the base class. A first start and a
 * later start go through separate functions with different rules, so each table row says which of
 * the two it uses.
 */
#include "app/GenericAppComponent.h"
#include "app/ZendriMainWindow.h"
#include "support/SpecialFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

TEST (MainWindow, ContentSizeFollowsTheWorkAreaWidth)
{
    struct Case
    {
        int workAreaWidth, width, height;
    };

    // The rows fit a width of 30 percent of the work area, kept between 1024 and 1920, and a
    // height of 65 percent of the unclamped width, at least 601. For 7680 that is 2304, cut to
    // 1920, and a height of 1497 from the 2304.
    const Case cases[] = {
        { 1920, 1024, 601 },
        { 2560, 1024, 601 },
        { 3413, 1024, 664 }, // height from the unclamped 1023
        { 3840, 1152, 748 },
        { 7680, 1920, 1497 },
        { 1024, 1024, 601 },
        { 0, 1024, 601 },
    };

    for (const auto& c : cases)
    {
        const auto size = corvane::computeMainWindowContentSize (c.workAreaWidth);
        EXPECT_EQ (size.x, c.width) << c.workAreaWidth;
        EXPECT_EQ (size.y, c.height) << c.workAreaWidth;
    }
}

namespace
{
// Records what the command line asked of the component.
struct RecordingComponent : GenericAppComponent
{
    juce::StringArray calls;

    bool openFile (const juce::File& f, bool fit) override
    {
        calls.add ("file " + f.getFileName() + (fit ? " fit" : ""));
        return true;
    }
    void openProject (const juce::File& f) override { calls.add ("project " + f.getFileName()); }
};
} // namespace

TEST (MainWindow, CommandLinesReachTheComponent)
{
    corvane::test::TempFolder folder;
    const auto picture = folder.file ("my photo.jpg");
    picture.create();
    const auto picturePath = picture.getFullPathName();
    const auto missing = folder.file ("missing.jpg").getFullPathName();

    struct Case
    {
        bool secondStart;
        juce::String line;
        juce::String expectedCall; // empty: nothing happens
        bool batch;
    };

    // A first start leaves a missing file alone, while a later start hands on a project by its
    // ending, in capitals or not, even if the file is gone.
    std::vector<Case> cases {
        { false, "\"" + picturePath + "\"", "file my photo.jpg fit", false },
        { false, picturePath + " ", "", false }, // trailing space kept: no such file
        { false, missing, "", false },
        { false, "-r " + picturePath + ", out.png", "", true },
        { false, "-r " + missing + ",out.png", "", false },
        { true, "\"" + picturePath + "\"", "file my photo.jpg fit", false },
        { true, folder.file ("gone.ZRP").getFullPathName(), "project gone.ZRP", false },
        { true, folder.file ("gone.zhp").getFullPathName(), "project gone.zhp", false },
        { true, "-r " + picturePath + ",out.png", "", false }, // a later start runs no batch
        { true, folder.get().getFullPathName(), "", false }, // a folder is not opened
        { true, "", "", false },
    };

    // A handed-over path where anything but a folder stands is opened, which then says what
    // it is; a socket and a block device are no folders.
    for (const auto& kind : corvane::test::everyFileKind())
        if (const auto file = folder.file (juce::String (kind.what) + ".jpg"); corvane::test::makeFileKind (kind, file))
            cases.push_back ({ true, file.getFullPathName(), kind.isFolder() ? juce::String() : "file " + file.getFileName() + " fit", false });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        RecordingComponent component;

        if (c.secondStart)
            corvane::applySecondStartCommandLine (component, c.line);
        else
            corvane::applyFirstStartCommandLine (component, c.line);

        EXPECT_EQ (component.calls.joinIntoString ("|"), c.expectedCall);
        EXPECT_EQ (component.isBatchRequested(), c.batch);
        if (c.batch)
        {
            // The comma parts the input from the output, and the blank after it is dropped: ",
            // out.png" gives "out.png". The input path may contain blanks without being quoted.
            EXPECT_EQ (component.getBatchInputPath(), picturePath);
            EXPECT_EQ (component.getBatchOutputPath(), "out.png");
        }
    }
}
