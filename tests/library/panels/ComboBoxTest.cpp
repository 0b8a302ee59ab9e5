/*
 * Checks the font combo box and the two look-and-feel classes used with it and with the hue
 * slider. The box is driven by selecting ids with synchronous notification, so its listener count
 * can be read after each step. The drawing classes are mostly tested through the functions that
 * compute sizes, gradients and paths, and only the spectrum's margins are read from painted
 * pixels.
 */
#include "library/host/PanelTestHost.h"
#include "library/panels/SxComboBox.h"
#include "widgets/SxSliderLookAndFeel.h"

#include <gtest/gtest.h>

using corvane::test::PanelHostFixture;

namespace
{
struct ChangeCounter : juce::ComboBox::Listener
{
    void comboBoxChanged (juce::ComboBox*) override { ++changes; }
    int changes = 0;
};
} // namespace

TEST_F (PanelHostFixture, FirstSelectionIsSilentAndRepeatsDoNothing)
{
    // The 250 comes back as popupValue, and the last argument turns on the font preview.
    SxComboBox box ("textFontComboBox", 250, true);
    panelArea.addAndMakeVisible (box);
    box.setBounds (0, 0, 200, 24);
    box.addItem ("NoSuchTypefaceAnywhere", 1);
    box.addItem ("Second", 2);
    ChangeCounter counter;
    box.addListener (&counter);

    struct Step
    {
        int id;
        int changes;
    };
    // Each step pairs an id with the total of changes so far. The very first selection adds
    // nothing, nor does choosing the shown id again; only moving on to 2 and then back to 1
    // counts, which ends at 2.
    const Step steps[] = { { 1, 0 }, { 1, 0 }, { 2, 1 }, { 2, 1 }, { 1, 2 } };
    for (const auto& s : steps)
    {
        box.setSelectedId (s.id, juce::sendNotificationSync);
        EXPECT_EQ (counter.changes, s.changes) << s.id;
        EXPECT_EQ (box.getSelectedId(), s.id);
    }

    // The shown item is in its own typeface, or the fallback, at height 17.
    ASSERT_NE (box.getTextLabel(), nullptr);
    EXPECT_EQ (box.getTextLabel()->getText(), "NoSuchTypefaceAnywhere");
    EXPECT_EQ (box.getTextLabel()->getFont().getHeight(), 17.0f);
    EXPECT_EQ (box.popupValue, 250);
    // The counter was declared after the box and is destroyed before it, so it has to be detached
    // first.
    box.removeListener (&counter);
}

TEST (ComboLook, ColoursPreviewFontsAndMenuSizes)
{
    SxComboBox box ("box", 1, true);
    EXPECT_EQ (box.findColour (juce::ComboBox::backgroundColourId), juce::Colour (65, 65, 65));
    EXPECT_EQ (box.findColour (SxComboBoxLookAndFeel::bubbleColourId), juce::Colour (65, 65, 65));
    // A cast to a reference throws if the box has some other look, which fails the test here.
    auto& look = dynamic_cast<SxComboBoxLookAndFeel&> (box.getLookAndFeel());
    EXPECT_TRUE (look.fontPreview);
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (119, 119, 119));

    // An unknown name falls back to the default font; a known one is the list font.
    EXPECT_EQ (SxComboBoxLookAndFeel::findPreviewFont ("NoSuchTypefaceAnywhere").getTypefaceName(), juce::Font().getTypefaceName());
    juce::Array<juce::Font> installed;
    juce::Font::findFonts (installed);
    // A machine without fonts has nothing to look up, so this part is left out there.
    if (! installed.isEmpty())
    {
        const auto name = installed.getFirst().getTypefaceName();
        // The search ignores case and returns the installed spelling, not the one asked for.
        EXPECT_EQ (SxComboBoxLookAndFeel::findPreviewFont (name.toUpperCase()).getTypefaceName(), name);
        EXPECT_EQ (SxComboBoxLookAndFeel::findPreviewFont (name).getHeight(), 15.0f);
    }

    struct Case
    {
        bool separator;
        int standard, width, height;
    };
    const int textWidth = juce::Font (13.0f).getStringWidth ("Item");
    // A separator is 50 wide and half the standard height, 24 giving 12, or 10 when no standard is
    // given. A text item takes the standard height, or 13 * 1.3 = 16.9 rounded to 17, and adds
    // twice its height to the text's width: 48 or 34.
    const Case cases[] = {
        { true, 0, 50, 10 },
        { true, 24, 50, 12 },
        { false, 24, textWidth + 48, 24 },
        { false, 0, textWidth + 2 * juce::roundToInt (13.0f * 1.3f), juce::roundToInt (13.0f * 1.3f) },
    };
    for (const auto& c : cases)
    {
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize ("Item", c.separator, c.standard, w, h);
        EXPECT_EQ (w, c.width) << c.separator << " " << c.standard;
        EXPECT_EQ (h, c.height);
    }
}

TEST (HueLook, SpectrumStopsAndMarkers)
{
    SxHueSelectSliderLookAndFeel look;
    juce::Slider slider;
    EXPECT_EQ (look.getSliderThumbRadius (slider), 10);

    const auto gradient = SxHueSelectSliderLookAndFeel::makeHueGradient (0, 10, 200, 20);
    ASSERT_EQ (gradient.getNumColours(), 51);
    EXPECT_NEAR (gradient.getColourPosition (50), 0.9999996, 1e-6);
    // Needed beside the check above, whose tolerance would also accept exactly 1.
    EXPECT_LT (gradient.getColourPosition (50), 1.0);
    EXPECT_EQ (gradient.getColour (0), juce::Colour (255, 0, 0));

    // f = 8: triangles down from the top and up from the bottom.
    const auto markers = SxHueSelectSliderLookAndFeel::makeMarkers (42, 0, 30, 8.0f);
    EXPECT_EQ (markers.getBounds(), juce::Rectangle<float> (42, 0, 16, 30));
    // Each triangle is 2 * 8 = 16 wide, so x 50 is the middle. The points near the top and the
    // bottom are inside, and halfway down lies the gap between the two tips.
    EXPECT_TRUE (markers.contains (50.0f, 2.0f));
    EXPECT_TRUE (markers.contains (50.0f, 28.0f));
    EXPECT_FALSE (markers.contains (50.0f, 15.0f));

    // The spectrum fills the slider less the thumb radius all round.
    slider.setSize (200, 40);
    // The image starts out cleared, so a pixel with alpha 0 is one that was never painted.
    juce::Image image (juce::Image::ARGB, 200, 40, true);
    juce::Graphics g (image);
    look.drawLinearSliderBackground (g, 0, 0, 200, 40, 0, 0, 0, juce::Slider::LinearHorizontal, slider);
    // With the radius of 10, x 5 and y 5 fall in the margin and x 11 is just inside the spectrum.
    EXPECT_EQ (image.getPixelAt (5, 20).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (11, 20).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (100, 5).getAlpha(), 0);
}
