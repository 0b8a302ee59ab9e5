// What the slider and scroll-bar looks, the colour fill, the two-line frames and the
// category button put on screen, probed pixel by pixel.

#include "framework_changes/NamedImageCache.h"
#include "image/SxContentPack.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxPainters.h"
#include "widgets/SxScrollerLookAndFeel.h"
#include "widgets/SxSliderLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour background (0xff202020);

// Equal up to the resampler's rounding at the picture's edge.
bool close (juce::Colour a, juce::Colour b)
{
    // A difference of up to 2 in each channel passes: 0x20 matches 0x22 but not 0x23. Alpha is
    // compared too, so a transparent pixel does not pass for an opaque dark one.
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
           && std::abs (a.getBlue() - b.getBlue()) <= 2 && std::abs (a.getAlpha() - b.getAlpha()) <= 2;
}

// Paints the component with its children into a cleared image of its own size. Pixels nothing was
// drawn on stay transparent black, which several tests rely on. No window is needed, but the
// component must have a size.
juce::Image paintOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

// A slider in the shared look, 200 x 30 (or 30 x 200): the thumb radius is 9, so the
// track runs from 9 to 191 and the look's r is 7.
struct LookedSlider
{
    explicit LookedSlider (juce::Slider::SliderStyle style, double value, bool enabled = true)
    {
        slider.setLookAndFeel (corvane::getSharedSliderLookAndFeel());
        slider.setSliderStyle (style);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setColour (juce::Slider::backgroundColourId, background);
        slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xff3366cc));
        // The range comes before the value, because a slider limits its value to the range it has
        // at that moment.
        slider.setRange (0.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setEnabled (enabled);
        const bool vertical = style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical;
        slider.setSize (vertical ? 30 : 200, vertical ? 200 : 30);
    }

    // The look is shared and outlives this slider, so the slider lets go of it before it is
    // destroyed.
    ~LookedSlider() { slider.setLookAndFeel (nullptr); }

    juce::Slider slider;
};
} // namespace

TEST (SxSliderLookAndFeel, TrackColoursFollowTheThumbAndTheEnabledState)
{
    // The track is two pixels high from y = 15 - 2; the value colour from x - r/2 under
    // the whole track, the rest colour from the thumb's place + r/2 over it.
    struct Case
    {
        double value;
        bool enabled;
        // A value of -1 means there is no probe on that side. Each case has at least one real
        // probe, which the height check after the loop relies on.
        int valueX, restX; // probes left and right of the thumb
    };
    // The thumb's centre lies at 9 + value * 182, so it is 100 at 0.5 and the probes at 60 and 140
    // are well clear of it. At 0.0 the thumb ends near 18, left of the probe at 30; at 1.0 it
    // starts near 181, right of the probe at 150.
    const Case cases[] = {
        { 0.5, true, 60, 140 },
        { 0.5, false, 60, 140 },
        { 0.0, true, -1, 30 }, // at the minimum only the thumb's left half shows the value
        { 1.0, true, 150, -1 }, // at the maximum the rest hides under the thumb
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + (c.enabled ? " enabled" : " disabled"));
        LookedSlider s (juce::Slider::LinearHorizontal, c.value, c.enabled);
        const auto image = paintOf (s.slider);
        const juce::Colour value (c.enabled ? SxSliderLookAndFeel::valueColour : SxSliderLookAndFeel::disabledValueColour);
        const juce::Colour rest (c.enabled ? SxSliderLookAndFeel::restColour : SxSliderLookAndFeel::disabledRestColour);

        for (const int y : { 13, 14 })
        {
            if (c.valueX >= 0)
            {
                EXPECT_EQ (image.getPixelAt (c.valueX, y), value) << c.valueX << "," << y;
            }
            if (c.restX >= 0)
            {
                EXPECT_EQ (image.getPixelAt (c.restX, y), rest) << c.restX << "," << y;
            }
        }
        // The rows directly above and below the track must still show the background, which fixes
        // its height at exactly the rows 13 and 14.
        EXPECT_EQ (image.getPixelAt (c.valueX >= 0 ? c.valueX : c.restX, 12), background) << "two pixels high";
        EXPECT_EQ (image.getPixelAt (c.valueX >= 0 ? c.valueX : c.restX, 15), background);
    }

    // The colours themselves, as given.
    EXPECT_EQ (juce::Colour (SxSliderLookAndFeel::valueColour), juce::Colour (79, 195, 212));
    EXPECT_EQ (juce::Colour (SxSliderLookAndFeel::restColour), juce::Colour (168, 173, 176));
    EXPECT_EQ (juce::Colour (SxSliderLookAndFeel::disabledValueColour), juce::Colour (28, 112, 131));
    EXPECT_EQ (juce::Colour (SxSliderLookAndFeel::disabledRestColour), juce::Colour (115, 120, 122));
}

TEST (SxSliderLookAndFeel, TheThumbIsTheHalfSizePictureAtTheValue)
{
    const auto thumb = corvane::getInterfaceImage ("ui_slider_thumb_phone");
    ASSERT_TRUE (thumb.isValid());
    // Twice the 19 pixels at which the thumb is drawn.
    EXPECT_EQ (thumb.getWidth(), 38);

    for (const bool enabled : { true, false })
    {
        // The picture alone at 19 x 19 over the background, half transparent when disabled.
        juce::Image expected (juce::Image::ARGB, 19, 19, true);
        {
            juce::Graphics g (expected);
            g.fillAll (background);
            // The opacity is set after the background fill, so it affects the picture alone and
            // the result stays opaque.
            g.setOpacity (enabled ? 1.0f : 0.5f);
            g.drawImage (thumb, { 0.0f, 0.0f, 19.0f, 19.0f }, juce::RectanglePlacement::stretchToFit);
        }

        for (const double value : { 0.0, 0.3, 1.0 })
        {
            SCOPED_TRACE (juce::String (value) + (enabled ? " enabled" : " disabled"));
            LookedSlider s (juce::Slider::LinearHorizontal, value, enabled);
            const auto image = paintOf (s.slider);
            const float centre = s.slider.getPositionOfValue (value);
            // The picture is centred on the value's position and its corner truncated to whole
            // pixels. For 0.3 the centre is 9 + 0.3 * 182 = 63.6, so left is 54; top is 5.5 cut to
            // 5.
            const int left = (int) (centre - 9.5f), top = (int) (15.0f - 9.5f);

            // Counts the expected pixels that differ from the background. Without it an empty
            // picture would match an empty slider and the comparison would prove nothing.
            int differing = 0;
            for (int y = 0; y < 19; ++y)
            {
                // The reference has no track, and the track can shine through the thumb when it is
                // half transparent or at its soft edge.
                if (top + y == 13 || top + y == 14)
                    continue; // the track's rows under the thumb
                for (int x = 0; x < 19; ++x)
                {
                    ASSERT_TRUE (close (image.getPixelAt (left + x, top + y), expected.getPixelAt (x, y))) << x << "," << y;
                    differing += expected.getPixelAt (x, y) != background ? 1 : 0;
                }
            }
            EXPECT_GT (differing, 100) << "the picture shows";
        }
    }

    // A vertical slider: a value-coloured line down the middle, r wide; the thumb at its place.
    LookedSlider vertical (juce::Slider::LinearVertical, 0.25);
    const auto image = paintOf (vertical.slider);
    // One probe row lies above the thumb and one below it. Both expect the value colour, so unlike
    // the horizontal track this line has no second colour.
    for (const int y : { 20, 180 })
    {
        // The line is 7 wide around x = 15, from 11.5 to 18.5. Columns 12 and 17 are inside it, 10
        // and 19 outside.
        EXPECT_EQ (image.getPixelAt (12, y), juce::Colour (SxSliderLookAndFeel::valueColour)) << y;
        EXPECT_EQ (image.getPixelAt (17, y), juce::Colour (SxSliderLookAndFeel::valueColour)) << y;
        EXPECT_EQ (image.getPixelAt (10, y), background) << y;
        EXPECT_EQ (image.getPixelAt (19, y), background) << y;
    }
    const int thumbTop = (int) (vertical.slider.getPositionOfValue (0.25) - 9.5f);
    // Column 8 is outside the line but inside the thumb, which spans about 5 to 24, so a colour
    // other than the background here has to come from the thumb.
    EXPECT_NE (image.getPixelAt (8, thumbTop + 9), background);
}

TEST (SxSliderLookAndFeel, BarsFillUpToTheValueInTheThumbColour)
{
    for (const bool enabled : { true, false })
    {
        LookedSlider s (juce::Slider::LinearBar, 0.5, enabled);
        const auto image = paintOf (s.slider);
        // The framework's button colour of the thumb colour (saturation 0.9), at half
        // saturation when disabled.
        const auto expected = juce::Colour (0xff3366cc).withMultipliedSaturation (enabled ? 1.0f : 0.5f).withMultipliedSaturation (0.9f);
        // At 0.5 the fill ends in the middle of the 200 pixels, so 20 lies inside it and 180
        // beyond it.
        EXPECT_EQ (image.getPixelAt (20, 15), expected) << enabled;
        EXPECT_EQ (image.getPixelAt (180, 15), background) << enabled;
    }

    // Text boxes: 11-point, centred, and wheel turns are left to the slider.
    LookedSlider s (juce::Slider::LinearHorizontal, 0.5);
    // The caller owns the label the look creates, hence the unique_ptr.
    std::unique_ptr<juce::Label> box (corvane::getSharedSliderLookAndFeel()->createSliderTextBox (s.slider));
    ASSERT_NE (dynamic_cast<SxSliderLabelComp*> (box.get()), nullptr);
    EXPECT_EQ (box->getFont().getHeight(), 11.0f);
    EXPECT_EQ (box->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (corvane::getSharedSliderLookAndFeel()->findColour (juce::ColourSelector::labelTextColourId), juce::Colours::white);
}

TEST (SxScrollerLookAndFeel, ABareThumbWithoutTrackOrArrows)
{
    SxScrollerLookAndFeel look;
    const juce::Colour thumbColour (0xff8090a0), barColour (0xff101010);

    struct Case
    {
        bool vertical;
        int thumbStart, thumbSize;
    };
    // The two cases use different thumb places and sizes, so swapped axes or a fixed position
    // would show.
    for (const auto c : { Case { true, 40, 60 }, Case { false, 30, 50 } })
    {
        SCOPED_TRACE (c.vertical ? "vertical" : "horizontal");
        juce::ScrollBar bar (c.vertical);
        bar.setColour (juce::ScrollBar::thumbColourId, thumbColour);
        bar.setColour (juce::ScrollBar::backgroundColourId, barColour);
        const int w = c.vertical ? 16 : 200, h = c.vertical ? 200 : 16;
        bar.setSize (w, h);

        juce::Image image (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (image);
            look.drawScrollbar (g, bar, 0, 0, w, h, c.vertical, c.thumbStart, c.thumbSize, false, false);
        }
        // Along the bar; across it (0 .. 16).
        const auto at = [&] (int along, int across)
        { return c.vertical ? image.getPixelAt (across, along) : image.getPixelAt (along, across); };

        // Indent 1 at a thickness of 16, the thumb 1 further in: from 2 to 14 across,
        // thumbStart + 2 to thumbStart + thumbSize - 2 along.
        EXPECT_EQ (at (c.thumbStart - 5, 8), barColour) << "no track";
        EXPECT_EQ (at (c.thumbStart + c.thumbSize + 5, 8), barColour);
        // For the vertical case the thumb covers 42 to 98 along the bar. The probes before and
        // after it are at 35 and 105, and this one is in its middle at 70.
        EXPECT_EQ (at (c.thumbStart + c.thumbSize / 2, 5), thumbColour) << "the near half, unshaded";
        EXPECT_EQ (at (c.thumbStart + c.thumbSize / 2, 0), barColour) << "inside the indent";

        // The far half is shaded by up to 0x10 black.
        const auto shaded = at (c.thumbStart + c.thumbSize / 2, 12);
        EXPECT_LT (shaded.getRed(), thumbColour.getRed());
        // Black at an alpha of 0x10 takes about 128 * 16 / 255 = 8 from the red value of 0x80. The
        // limit of 0x0a leaves a little room for rounding.
        EXPECT_GE (shaded.getRed(), thumbColour.getRed() - 0x0a);
        EXPECT_EQ (shaded.getAlpha(), 255);

        // An empty thumb draws only the background.
        juce::Image empty (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (empty);
            look.drawScrollbar (g, bar, 0, 0, w, h, c.vertical, c.thumbStart, 0, false, false);
        }
        // Samples the middle line in steps of 7 along the whole bar, which is close enough to
        // catch a thumb of a few pixels.
        for (int along = 0; along < 200; along += 7)
            ASSERT_EQ (c.vertical ? empty.getPixelAt (8, along) : empty.getPixelAt (along, 8), barColour) << along;
    }

    // No arrows, no default thickness; the thumb at least twice the thickness.
    juce::Image arrows (juce::Image::ARGB, 16, 16, true);
    {
        juce::Graphics g (arrows);
        juce::ScrollBar bar (true);
        look.drawScrollbarButton (g, bar, 16, 16, 0, true, true, true);
    }
    // The image started out cleared, so a transparent pixel means the button call drew nothing
    // there.
    EXPECT_EQ (arrows.getPixelAt (8, 8), juce::Colours::transparentBlack);
    juce::ScrollBar tall (true), wide (false);
    tall.setSize (12, 300);
    wide.setSize (300, 10);
    EXPECT_EQ (look.getDefaultScrollbarWidth(), 0);
    // The thickness is the width of a vertical bar and the height of a horizontal one. The minimum
    // thumb is 2 * 12 = 24, and the button size is the thickness plus 2: 14 and 12.
    EXPECT_EQ (look.getMinimumScrollbarThumbSize (tall), 24);
    EXPECT_EQ (look.getScrollbarButtonSize (tall), 14);
    EXPECT_EQ (look.getScrollbarButtonSize (wide), 12);
}

TEST (SxPainters, FillAndTwoLineFrames)
{
    ColorComponent fill;
    fill.setSize (6, 4);
    EXPECT_EQ (paintOf (fill).getPixelAt (3, 2), juce::Colours::transparentBlack) << "nothing until a colour is set";
    fill.colour = juce::Colour (0xff336699);
    // The last column and row of the 6 x 4 component, so the fill has to reach the far corner.
    EXPECT_EQ (paintOf (fill).getPixelAt (5, 3), juce::Colour (0xff336699));

    const juce::Colour white (0xffffffff), turquoise (0xff4ebfd0);
    WhiteTurquoiseBorderComponent thin ("frame");
    WhiteTurquoiseThickBorderComponent thick;
    thin.setSize (12, 10);
    thick.setSize (12, 10);
    EXPECT_EQ (thin.getName(), "frame");

    struct Probe
    {
        int x, y;
        juce::Colour thinColour, thickColour;
    };
    // Read from the edge inwards, the thin frame is one white ring and one turquoise ring, the
    // thick one two of each. At (2, 2) the thin frame has ended while the thick one turns
    // turquoise, and (4, 4) is inside both. The probes at (11, 9) and (10, 8) repeat the first
    // rings at the opposite corner.
    const Probe probes[] = {
        { 0, 0, white, white },
        { 11, 9, white, white },
        { 1, 1, turquoise, white },
        { 10, 8, turquoise, white },
        { 2, 2, juce::Colours::transparentBlack, turquoise },
        { 3, 5, juce::Colours::transparentBlack, turquoise },
        { 4, 4, juce::Colours::transparentBlack, juce::Colours::transparentBlack },
        { 6, 0, white, white },
        { 6, 1, turquoise, white },
    };
    const auto thinImage = paintOf (thin), thickImage = paintOf (thick);
    for (const auto& p : probes)
    {
        EXPECT_EQ (thinImage.getPixelAt (p.x, p.y), p.thinColour) << "thin " << p.x << "," << p.y;
        EXPECT_EQ (thickImage.getPixelAt (p.x, p.y), p.thickColour) << "thick " << p.x << "," << p.y;
    }
}

TEST (CategoryImageListButton, ShowsTheCategorysFirstPictureUnderShadowAndBorder)
{
    const juce::String pack = "Corvane_Thumbnail_Grains";
    const auto names = SxContentPack::getItemNames (pack, false);
    ASSERT_FALSE (names.isEmpty());
    // The cache is shared by the whole process, so an earlier test may have filled it. Removing
    // the entry makes the button put the picture there itself.
    corvane::NamedImageCache::getInstance().removeFromCacheByName (names[0]);

    CategoryImageListButton button;
    button.setSize (110, 110);
    button.setItems ({});
    EXPECT_EQ (button.getNumChildComponents(), 0) << "an empty list builds nothing";
    EXPECT_EQ (button.button, nullptr);

    button.setItems ({ { "Grain", pack } });
    ASSERT_NE (button.button, nullptr);
    ASSERT_EQ (button.getNumChildComponents(), 3);
    // Child order is drawing order: the picture's button at the back, then the shadow, then the
    // border in front.
    EXPECT_EQ (button.getChildComponent (0), button.button);
    EXPECT_EQ (button.button->getName(), "ImageButtonClosed");
    // An inset of 2 on each side: 110 - 2 * 2 = 106. The shadow has the same bounds, while the
    // border covers the full 110.
    EXPECT_EQ (button.button->getBounds(), juce::Rectangle<int> (2, 2, 106, 106));
    auto* shadow = dynamic_cast<juce::ImageComponent*> (button.getChildComponent (1));
    auto* border = dynamic_cast<juce::ImageComponent*> (button.getChildComponent (2));
    ASSERT_NE (shadow, nullptr);
    ASSERT_NE (border, nullptr);
    EXPECT_EQ (shadow->getBounds(), juce::Rectangle<int> (2, 2, 106, 106));
    EXPECT_EQ (border->getName(), "TempImageComp");
    EXPECT_EQ (border->getBounds(), juce::Rectangle<int> (0, 0, 110, 110));
    bool clicks = true, childClicks = true;
    border->getInterceptsMouseClicks (clicks, childClicks);
    // The border lies in front of the button over its whole area, so it has to let clicks through.
    EXPECT_FALSE (clicks);

    // The picture was decoded once and kept under its name: a second button of the
    // category shows the very same image.
    const auto cached = corvane::NamedImageCache::getInstance().getFromName (names[0]);
    ASSERT_TRUE (cached.isValid());
    // Comparing two juce::Image objects asks whether they share the same pixel data, not whether
    // they look alike. A second decoding of the same picture would therefore fail here.
    EXPECT_EQ (button.button->getNormalImage(), cached);
    CategoryImageListButton second;
    second.setSize (110, 110);
    second.setItems ({ { "Other", pack } });
    EXPECT_EQ (second.button->getNormalImage(), cached);

    // On screen: the picture at 0.9 in the inner square, under the stretched shadow and
    // the stretched border (artwork of 110 and 108 pixels).
    const auto shadowArt = corvane::getInterfaceImage ("shadow-image-list");
    const auto borderArt = corvane::getInterfaceImage ("ImageListBorder");
    ASSERT_TRUE (shadowArt.isValid() && borderArt.isValid());
    juce::Image expected (juce::Image::ARGB, 110, 110, true);
    {
        juce::Graphics g (expected);
        // The reduced opacity applies to the picture alone; it is restored before the shadow and
        // the border are drawn over it.
        g.setOpacity (0.9f);
        g.drawImage (cached, { 2.0f, 2.0f, 106.0f, 106.0f }, juce::RectanglePlacement::stretchToFit);
        g.setOpacity (1.0f);
        g.drawImage (shadowArt, { 2.0f, 2.0f, 106.0f, 106.0f }, juce::RectanglePlacement::stretchToFit);
        g.drawImage (borderArt, { 0.0f, 0.0f, 110.0f, 110.0f }, juce::RectanglePlacement::stretchToFit);
    }
    const auto shown = paintOf (button);
    // The inner square covers 2 to 107. Two points are well inside it, (3, 60) is just within its
    // left edge, and (0, 0) and (108, 108) lie outside, where only the border can draw.
    for (const auto& p : { juce::Point<int> (55, 55), juce::Point<int> (20, 30), juce::Point<int> (3, 60), juce::Point<int> (0, 0), juce::Point<int> (108, 108) })
        EXPECT_TRUE (close (shown.getPixelAt (p.x, p.y), expected.getPixelAt (p.x, p.y))) << p.x << "," << p.y;
}
