#include "app/ZendriMainWindow.h"

#include <gtest/gtest.h>

TEST (MainWindow, ContentSizeFollowsTheWorkAreaWidth)
{
    struct Case
    {
        int workAreaWidth, width, height;
    };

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
