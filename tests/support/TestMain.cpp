/*
 * Runs all the tests with HOME and the XDG folders redirected from before the first test until
 * after the last.
 */
#include "TempHome.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    corvane::test::TempHome home;
    return RUN_ALL_TESTS();
}
