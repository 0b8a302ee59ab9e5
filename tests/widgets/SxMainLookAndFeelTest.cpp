/*
 * Checks the look's tooltips, popup menu items and alert sound. The first two are painted into
 * small images whose pixels are then read back: exact colours for outlines and fills, and the
 * brightest red level in a region as a sign of white text, whatever the glyph shapes. The alert
 * test swaps the beep for a counter and reaches it first directly, then through a click outside a
 * modal dialog.
 */
#include "widgets/SxMainLookAndFeel.h"
#include "ToolkitTestHost.h"

#include <gtest/gtest.h>

namespace
{
juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

// Compares red, green and blue and leaves alpha out. A tolerance of 0 demands an exact match.
void expectNear (juce::Colour actual, juce::Colour expected, int tolerance, const char* what)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << what;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << what;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << what;
}

// The brightest red level of an image region: where text was drawn in white.
int brightest (const juce::Image& image, juce::Rectangle<int> area)
{
    // An empty area gives 0. Red alone is enough because white and the grey backgrounds have equal
    // channels.
    int best = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = juce::jmax (best, (int) image.getPixelAt (x, y).getRed());
    return best;
}
} // namespace

TEST (SxMainLookAndFeel, TooltipIsDarkOutlinedAndEightPixelsLargerThanItsText)
{
    SxMainLookAndFeel look;
    const juce::String shortTip ("Crop");
    const auto layout = SxMainLookAndFeel::layoutTooltipText (shortTip);
    const auto size = SxMainLookAndFeel::getTooltipSize (shortTip);
    // The sum is truncated to whole pixels after adding, so a text 30.6 wide gives 38.
    EXPECT_EQ (size, juce::Point<int> ((int) (layout.getWidth() + 8.0f), (int) (layout.getHeight() + 8.0f)));
    EXPECT_EQ (layout.getNumLines(), 1);

    // On the near side the tip sits 24 right of and 6 below the pointer: 100 + 24 = 124, 100 + 6 =
    // 106. When flipped, the sideways gap is 12.
    const auto bounds = look.getTooltipBounds (shortTip, { 100, 100 }, { 0, 0, 1000, 800 });
    EXPECT_EQ (bounds, juce::Rectangle<int> (124, 106, size.x, size.y));
    // In the far half of the screen it flips to the other side of the pointer.
    EXPECT_EQ (look.getTooltipBounds (shortTip, { 900, 700 }, { 0, 0, 1000, 800 }).getTopLeft(),
               juce::Point<int> (900 - size.x - 12, 700 - size.y - 6));

    juce::Image image (juce::Image::RGB, size.x, size.y, true);
    {
        juce::Graphics g (image);
        look.drawTooltip (g, shortTip, size.x, size.y);
    }
    expectNear (pixel (image, 0, 0), juce::Colours::white, 0, "outline");
    expectNear (pixel (image, size.x - 1, size.y / 2), juce::Colours::white, 0, "outline");
    expectNear (pixel (image, 1, 1), juce::Colour (0xff424242), 0, "fill");
    // The area leaves out the border, whose white outline would pass this check without any text.
    EXPECT_GT (brightest (image, { 4, 3, size.x - 8, size.y - 6 }), 240); // white text

    const auto longTip = juce::String ("Drag the slider to set how strongly the grain texture shows in the picture, ") + "from none at all to the full texture at the right end.";
    const auto longLayout = SxMainLookAndFeel::layoutTooltipText (longTip);
    EXPECT_GT (longLayout.getNumLines(), 1);
    EXPECT_LE (longLayout.getWidth(), 300.0f);
    EXPECT_TRUE (longLayout.getLine (0).runs.getFirst()->font.isBold());
    EXPECT_EQ (longLayout.getLine (0).runs.getFirst()->font.getHeight(), 13.0f);
}

TEST (SxMainLookAndFeel, MenuItemsSeparatorsDisabledAndHighlighted)
{
    SxMainLookAndFeel look;
    look.setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    look.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff0000ff));
    const juce::Colour background (100, 100, 100);

    // Paints one item over plain grey on a fresh image, so a pixel still at 100 shows that nothing
    // was drawn there. With textColour left null the look's own colour applies.
    const auto draw = [&] (int w, int h, bool separator, bool active, bool highlighted, const juce::Colour* textColour = nullptr)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (background);
        look.drawPopupMenuItem (g, { 0, 0, w, h }, separator, active, highlighted, false, false, "Save Preset", {}, nullptr, textColour);
        return image;
    };

    // An odd height puts each separator line on one whole pixel row.
    const auto separator = draw (120, 9, true, true, false);
    expectNear (pixel (separator, 60, 4), background.overlaidWith (juce::Colour (0x33000000)), 2, "dark line");
    expectNear (pixel (separator, 60, 5), background.overlaidWith (juce::Colour (0x66ffffff)), 2, "light line");
    expectNear (pixel (separator, 2, 4), background, 0, "inset");

    const int active = brightest (draw (150, 24, false, true, false), { 30, 0, 120, 24 });
    const int inactive = brightest (draw (150, 24, false, false, false), { 30, 0, 120, 24 });
    EXPECT_GT (active, 240);
    // White at 30% over grey 100 adds 0.3 * 155 = 46, giving 146; the 6 leaves room for blending.
    EXPECT_NEAR (inactive, 100 + (int) (0.3f * 155.0f), 6);

    const auto highlighted = draw (150, 24, false, true, true);
    expectNear (pixel (highlighted, 0, 0), background, 0, "margin");
    expectNear (pixel (highlighted, 1, 1), juce::Colour (0xff0000ff), 0, "highlight");

    // An item's own text colour is used.
    const juce::Colour red (0xffff0000);
    const auto coloured = draw (150, 24, false, true, false, &red);
    // Grey and white have equal red and green, so the difference stays 0 unless red text was
    // drawn.
    int reddest = 0;
    for (int x = 30; x < 120; ++x)
        for (int y = 0; y < 24; ++y)
            reddest = juce::jmax (reddest, pixel (coloured, x, y).getRed() - pixel (coloured, x, y).getGreen());
    EXPECT_GT (reddest, 100);
}

TEST (SxMainLookAndFeel, BeepsOnlyWhileTheModalFlagAsksForIt)
{
    corvane::test::TestWindow window;
    corvane::test::ToolkitTestHost host (window);
    SxMainLookAndFeel look;
    int beeps = 0;
    look.beep = [&]
    { ++beeps; };

    // The flag is read at the moment of the call: 0, 1, 0 gives one beep, and clearing it silences
    // the look again.
    for (int flag : { 0, 1, 0 })
    {
        host.beepFlag = flag;
        look.playAlertSound();
    }
    EXPECT_EQ (beeps, 1);

    // Through the framework: a click outside a modal component of this look.
    juce::Component dialog;
    dialog.setLookAndFeel (&look);
    window.addAndMakeVisible (dialog);
    dialog.setBounds (200, 100, 100, 100);
    juce::TextButton behind;
    window.addAndMakeVisible (behind);
    behind.setBounds (0, 0, 50, 30);

    // Only the round entered with flag 1 may beep, taking the count from 1 to 2. JUCE itself calls
    // the look when the modal dialog blocks the click.
    for (int flag : { 1, 0 })
    {
        corvane::enterModal (&dialog, flag);
        corvane::test::click (window, behind, { 5, 5 }, 1000 + flag * 100);
        corvane::exitModal (&dialog);
    }
    EXPECT_EQ (beeps, 2);
    // A component does not own its look, so the link is cut before the two go out of scope.
    dialog.setLookAndFeel (nullptr);
}
