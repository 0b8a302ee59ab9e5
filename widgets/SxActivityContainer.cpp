/*
 * Shows a small card with a status text and a picture that a timer turns. The card only forwards
 * start, stop, still and visibility calls; the indicator holds the step and turns by replacing its
 * own component transform, not by drawing a rotated picture. Running and showing are independent,
 * so a hidden indicator keeps ticking until it is stopped. Artwork is looked up by name, and plain
 * drawings take its place when it is missing.
 */
#include "SxActivityContainer.h"

#include "widgets/InterfaceImages.h"

namespace
{
constexpr int cardWidth = 236, cardHeight = 169;
constexpr int indicatorSize = 130;

// Drawn once when the program carries no indicator pictures: twelve spokes fading
// round the circle, so the turn is visible.
juce::Image makeStandInIndicator (bool still)
{
    juce::Image image (juce::Image::ARGB, indicatorSize, indicatorSize, true);
    juce::Graphics g (image);
    const auto centre = (float) indicatorSize * 0.5f;

    for (int i = 0; i < 12; ++i)
    {
        // The turning version runs from 0.15 at spoke 0 to 1.0 at spoke 11; the still one is even,
        // since it has no direction to show.
        const auto alpha = still ? 0.6f : 0.15f + 0.85f * (float) i / 11.0f;
        g.setColour (juce::Colours::white.withAlpha (alpha));
        juce::Path spoke;
        spoke.addRoundedRectangle (centre - 5.0f, 12.0f, 10.0f, 34.0f, 5.0f);
        g.fillPath (spoke, juce::AffineTransform::rotation ((float) i * juce::MathConstants<float>::twoPi / 12.0f, centre, centre));
    }

    return image;
}

juce::Image indicatorImage (const char* name, bool still)
{
    auto image = corvane::getInterfaceImage (name);
    if (image.isValid())
        return image;

    // Both are drawn at the first missing picture and then shared by later indicators, as copies
    // of a juce::Image refer to the same pixels.
    static const juce::Image turning = makeStandInIndicator (false);
    static const juce::Image stillOne = makeStandInIndicator (true);
    return still ? stillOne : turning;
}
} // namespace

//==============================================================================
ActivityIndicator::ActivityIndicator()
    : spinnerImage (indicatorImage ("Activity_Indicator", false)),
      stillImage (indicatorImage ("Activity_Indicator_Still", true))
{
    setInterceptsMouseClicks (false, false);
}

ActivityIndicator::~ActivityIndicator()
{
    stopTimer();
}

void ActivityIndicator::start()
{
    // The old transform stays until the first tick, 50 ms later, sets the angle back to zero.
    step = 0;
    startTimer (50);
}

void ActivityIndicator::stop()
{
    stopTimer();
}

void ActivityIndicator::setShowStill (bool shouldShowStill)
{
    showStill = shouldShowStill;
    repaint();
}

void ActivityIndicator::paint (juce::Graphics& g)
{
    const auto& image = showStill ? stillImage : spinnerImage;
    g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void ActivityIndicator::timerCallback()
{
    // The timer keeps running but the step is held, so turning resumes from the same angle.
    if (showStill)
        return;

    // A component's transform works in its parent's coordinates, so the pivot needs the position
    // too: bounds of 65, 15, 100, 100 give (115, 65).
    const float x = (float) getX() + (float) getWidth() * 0.5f;
    const float y = (float) getY() + (float) getHeight() * 0.5f;
    // The angle is absolute, so rounding does not build up: step 4 is a quarter turn, and step 15
    // (337.5 degrees) is followed by 0.
    setTransform (juce::AffineTransform::rotation ((float) step * 0.3926991f, x, y));

    if (++step > 15)
        step = 0;
}

//==============================================================================
SxActivityContainer::SxActivityContainer()
    : SxComponent ({})
{
    const auto image = corvane::getInterfaceImage ("activity-window2");
    if (image.isValid())
        setSize (image.getWidth() / 2, image.getHeight() / 2);
    else
        setSize (cardWidth, cardHeight);

    // Added first so that it lies behind the text and the indicator. It is kept even without a
    // picture, because getCardBounds() reads its bounds.
    background = new juce::ImageComponent();
    background->setImage (image, juce::RectanglePlacement::stretchToFit);
    background->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (background);
    background->setBounds (getLocalBounds());

    titleLabel = new juce::Label ("SxActivityContainerTitleLabel", {});
    titleLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    titleLabel->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (titleLabel);
    titleLabel->setSize (300, 23);
    // Centring uses the label's size, so that is set first. At 236 x 169 the centre is (118, 135),
    // and the 300 px label overhangs the card equally on both sides.
    titleLabel->setCentrePosition ((int) ((float) getWidth() * 0.5f), (int) ((float) getHeight() * 0.8f));

    indicator = new ActivityIndicator();
    addAndMakeVisible (indicator);
    indicator->setBounds (65, 15, 100, 100);
}

SxActivityContainer::~SxActivityContainer()
{
    deleteAllChildren();
}

void SxActivityContainer::paint (juce::Graphics& g)
{
    // Stand-in for a missing card picture.
    if (! background->getImage().isValid())
    {
        g.setColour (juce::Colour (0xe0303030));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
    }
}

void SxActivityContainer::setTitle (const juce::String& title)
{
    titleLabel->setText (title, juce::sendNotification);
}

juce::String SxActivityContainer::getTitle() const
{
    return titleLabel->getText();
}

void SxActivityContainer::startIndicator() { indicator->start(); }
void SxActivityContainer::stopIndicator() { indicator->stop(); }
void SxActivityContainer::setIndicatorImageVariant (bool still) { indicator->setShowStill (still); }
void SxActivityContainer::hideIndicator() { indicator->setVisible (false); }
void SxActivityContainer::showIndicator() { indicator->setVisible (true); }
