#include "framework_changes/SxMainWindowLookAndFeel.h"

#include <gtest/gtest.h>

// A bubble message is dark grey 58, 58, 58 with a white rim.
TEST (SxMainWindowLookAndFeel, BubbleIsDarkGreyWithAWhiteRim)
{
    SxMainWindowLookAndFeel look;
    juce::BubbleMessageComponent bubble;
    juce::Image image (juce::Image::ARGB, 120, 80, true);
    {
        juce::Graphics g (image);
        look.drawBubble (g, bubble, { 60.0f, 2.0f }, { 10.0f, 10.0f, 100.0f, 60.0f });
    }

    const auto body = image.getPixelAt (60, 40);
    EXPECT_EQ (body.getAlpha(), 255);
    EXPECT_EQ (body.getRed(), 58);
    EXPECT_EQ (body.getGreen(), 58);
    EXPECT_EQ (body.getBlue(), 58);

    // The rim is two pixels across the body's lower edge (y 69.5 after the half-pixel
    // inset); white at 0.8 over the grey is far lighter.
    const auto rim = image.getPixelAt (60, 69);
    EXPECT_GT (rim.getRed(), 180);
    EXPECT_EQ (rim.getRed(), rim.getBlue());

    // Outside the bubble nothing is drawn.
    EXPECT_EQ (image.getPixelAt (2, 75).getAlpha(), 0);
}
