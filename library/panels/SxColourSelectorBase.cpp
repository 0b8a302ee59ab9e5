/*
 * Holds one colour both as a packed value and as hue, saturation and brightness, and keeps
 * sliders, a colour square, a hue strip and a preview in step with it. User input ends in
 * setCurrentColour, setHue or setSV, which return early when nothing changes and otherwise call
 * updateControls. That method pushes the state to the parts that exist and sends the change
 * message. Sections are created once, from the flags, so a part that was not asked for stays null
 * and is tested for before use.
 */
#include "SxColourSelectorBase.h"

namespace
{
const juce::Colour backgroundColour (52, 52, 52);
constexpr int labelTextColourId = 0x1007001;

// Inside the margin, never empty.
juce::Rectangle<int> innerArea (const juce::Component& c, int edge)
{
    // At least 1 px each way, because pick and mouseDrag divide by these sizes. A width of 20 with
    // an edge of 12 would otherwise give -4.
    return { edge, edge, juce::jmax (1, c.getWidth() - 2 * edge), juce::jmax (1, c.getHeight() - 2 * edge) };
}
} // namespace

//==============================================================================
SxColourSelectorBase::ColourComponentSlider::ColourComponentSlider (const juce::String& name) : juce::Slider (name)
{
    // Steps of 1 keep each slider on a whole byte value.
    setRange (0.0, 255.0, 1.0);
}

juce::String SxColourSelectorBase::ColourComponentSlider::getTextFromValue (double value)
{
    return juce::String ((int) value);
}

double SxColourSelectorBase::ColourComponentSlider::getValueFromText (const juce::String& text)
{
    // Leading digits count and the rest is ignored: "12abc" gives 12, and text without a number
    // gives 0.
    return (double) text.trim().getIntValue();
}

//==============================================================================
SxColourSelectorBase::ColourSpaceMarker::ColourSpaceMarker()
{
    // The marker lies on top of the view, so clicks on it must fall through for a drag to start
    // there.
    setInterceptsMouseClicks (false, false);
    setSize (14, 14);
}

void SxColourSelectorBase::ColourSpaceMarker::paint (juce::Graphics& g)
{
    // The 1.5 px inset leaves room for half of the 2.5 px stroke, which would otherwise be cut off
    // at the edge. The white ring inside the dark one keeps the marker visible on light and dark
    // colours.
    const auto ring = getLocalBounds().toFloat().reduced (1.5f);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawEllipse (ring, 2.5f);
    g.setColour (juce::Colours::white);
    g.drawEllipse (ring.reduced (1.5f), 1.2f);
}

SxColourSelectorBase::HueSelectorMarker::HueSelectorMarker()
{
    setInterceptsMouseClicks (false, false);
}

void SxColourSelectorBase::HueSelectorMarker::paint (juce::Graphics& g)
{
    // Two small wedges pointing in from the strip's sides.
    const float w = (float) getWidth(), mid = (float) getHeight() * 0.5f, size = juce::jmin (7.0f, mid);
    // At a height of 14, mid and size are both 7, so each wedge spans the full height and reaches
    // 7 px inwards, the width HueSelectorComp::paint leaves free at each side.
    juce::Path wedges;
    wedges.addTriangle (0.0f, mid - size, size, mid, 0.0f, mid + size);
    wedges.addTriangle (w, mid - size, w - size, mid, w, mid + size);
    g.setColour (juce::Colours::white.withAlpha (0.85f));
    g.fillPath (wedges);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (wedges, juce::PathStrokeType (1.0f));
}

//==============================================================================
SxColourSelectorBase::ColourSpaceView::ColourSpaceView (SxColourSelectorBase& o, float& hueRef, float& saturationRef, float& brightnessRef, int edgeSize)
    : owner (o), hue (hueRef), saturation (saturationRef), brightness (brightnessRef), edge (edgeSize)
{
    addAndMakeVisible (marker);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

void SxColourSelectorBase::ColourSpaceView::paint (juce::Graphics& g)
{
    const auto area = innerArea (*this, edge);
    // The picture is drawn at half size and stretched: a 160 by 120 area needs 80 by 60 pixels, a
    // quarter of the work.
    const int width = juce::jmax (1, area.getWidth() / 2), height = juce::jmax (1, area.getHeight() / 2);

    // Only size and hue affect the pixels. Saturation and brightness merely move the marker, so
    // the picture survives those changes.
    if (picture.isNull() || picture.getWidth() != width || picture.getHeight() != height || pictureHue != hue)
    {
        picture = juce::Image (juce::Image::RGB, width, height, false);
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            // The top row has full brightness and the last row none: a height of 3 gives 1, 0.5
            // and 0. A single row or column skips the division by zero.
            const float value = height > 1 ? 1.0f - (float) y / (float) (height - 1) : 1.0f;
            auto* row = pixels.getLinePointer (y);

            for (int x = 0; x < width; ++x)
            {
                const float sat = width > 1 ? (float) x / (float) (width - 1) : 0.0f;
                const auto c = juce::Colour (hue, sat, value, (juce::uint8) 255);
                auto* p = row + x * pixels.pixelStride;
                p[0] = c.getBlue();
                p[1] = c.getGreen();
                p[2] = c.getRed();
            }
        }

        pictureHue = hue;
        ++pictureBuilds;
    }

    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    g.drawImage (picture, area.toFloat(), juce::RectanglePlacement::stretchToFit);
}

void SxColourSelectorBase::ColourSpaceView::resized()
{
    picture = {};
    moveMarker();
}

void SxColourSelectorBase::ColourSpaceView::moveMarker()
{
    const auto area = innerArea (*this, edge).toFloat();
    // The inverse of pick. With a 100 by 100 area and an edge of 7, saturation 0.25 and brightness
    // 0.75 put the centre at 32, 32.
    marker.setCentrePosition (juce::roundToInt (area.getX() + saturation * area.getWidth()),
                              juce::roundToInt (area.getY() + (1.0f - brightness) * area.getHeight()));
}

void SxColourSelectorBase::ColourSpaceView::updateIfNeeded()
{
    // The marker is a child that moves by itself, so only a new hue needs the square repainted.
    if (pictureHue != hue)
    {
        picture = {};
        repaint();
    }

    moveMarker();
}

void SxColourSelectorBase::ColourSpaceView::pick (juce::Point<float> at)
{
    const auto area = innerArea (*this, edge).toFloat();
    // Values may fall outside 0 to 1 when the drag leaves the square; setSV clamps them, so the
    // marker stops at the edge. The forced notification comes on mouseUp.
    owner.setSV ((at.x - (float) edge) / area.getWidth(), 1.0f - (at.y - (float) edge) / area.getHeight(), false);
}

void SxColourSelectorBase::ColourSpaceView::mouseDown (const juce::MouseEvent& e) { pick (e.position); }
void SxColourSelectorBase::ColourSpaceView::mouseDrag (const juce::MouseEvent& e) { pick (e.position); }
void SxColourSelectorBase::ColourSpaceView::mouseUp (const juce::MouseEvent&) { owner.updateControls (true); }

//==============================================================================
SxColourSelectorBase::HueSelectorComp::HueSelectorComp (SxColourSelectorBase& o, float& hueRef, int edgeSize)
    : owner (o), hue (hueRef), edge (edgeSize)
{
    addAndMakeVisible (marker);
}

void SxColourSelectorBase::HueSelectorComp::paint (juce::Graphics& g)
{
    // The wedges of the marker take the sides.
    const auto area = getLocalBounds().toFloat().reduced (7.0f, (float) edge);
    juce::ColourGradient gradient (juce::Colour (0.0f, 1.0f, 1.0f, 1.0f), 0.0f, area.getY(), juce::Colour (0.0f, 1.0f, 1.0f, 1.0f), 0.0f, area.getBottom(), false);

    // Within each sixth of the hue circle only one channel changes, so stops at the sixths let
    // plain blending give the right hues between them. Both ends are red.
    for (int i = 1; i < 6; ++i)
        gradient.addColour (i / 6.0, juce::Colour ((float) i / 6.0f, 1.0f, 1.0f, 1.0f));

    g.setGradientFill (gradient);
    g.fillRect (area);
}

void SxColourSelectorBase::HueSelectorComp::resized() { updateIfNeeded(); }

void SxColourSelectorBase::HueSelectorComp::updateIfNeeded()
{
    const auto area = innerArea (*this, edge).toFloat();
    const int markerHeight = 14;
    // Centres the marker on the hue: with an edge of 7, a height of 200 and hue 0.5, its top is at
    // 7 + 100 - 7 = 100.
    marker.setBounds (0, juce::roundToInt (area.getY() + hue * area.getHeight()) - markerHeight / 2, getWidth(), markerHeight);
}

void SxColourSelectorBase::HueSelectorComp::mouseDown (const juce::MouseEvent& e) { mouseDrag (e); }

void SxColourSelectorBase::HueSelectorComp::mouseDrag (const juce::MouseEvent& e)
{
    const auto area = innerArea (*this, edge).toFloat();
    // setHue clamps the result. The bottom gives hue 1, the same red as 0, but h keeps the
    // difference and the marker stays at the bottom.
    owner.setHue ((e.position.y - (float) edge) / area.getHeight(), false);
}

void SxColourSelectorBase::HueSelectorComp::mouseUp (const juce::MouseEvent&) { owner.updateControls (true); }

//==============================================================================
SxColourSelectorBase::SwatchComponent::SwatchComponent (SxColourSelectorBase& o, int swatchIndex) : owner (o), index (swatchIndex) {}

void SxColourSelectorBase::SwatchComponent::paint (juce::Graphics& g)
{
    const auto c = owner.getSwatchColour (index);
    // Both check colours are overlaid with the swatch, so the pattern shows through only when the
    // colour is translucent.
    g.fillCheckerBoard (getLocalBounds().toFloat(), 6.0f, 6.0f, juce::Colour (221, 221, 221).overlaidWith (c), juce::Colours::white.overlaidWith (c));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRect (getLocalBounds());
}

void SxColourSelectorBase::SwatchComponent::mouseDown (const juce::MouseEvent&)
{
    juce::PopupMenu menu;
    menu.addItem (1, "Use this swatch as the current colour");
    menu.addSeparator();
    menu.addItem (2, "Set this swatch to the current colour");

    // The menu answers later, and resized may have deleted this swatch by then, so the callback
    // checks the pointer first.
    const juce::Component::SafePointer<SwatchComponent> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [self] (int item)
                        {
                            if (self != nullptr)
                                self->menuItemChosen (item); });
}

// Dismissing the menu gives 0, which matches neither branch.
void SxColourSelectorBase::SwatchComponent::menuItemChosen (int item)
{
    if (item == 1)
    {
        owner.setCurrentColour (owner.getSwatchColour (index), false);
    }
    else if (item == 2)
    {
        const auto current = owner.getCurrentColour();

        if (owner.getSwatchColour (index) != current)
        {
            owner.setSwatchColour (index, current);
            repaint();
        }
    }
}

//==============================================================================
SxColourSelectorBase::SxColourSelectorBase (int sectionFlags, int gap, int gapAroundColourSpace)
    : flags (sectionFlags), edgeGap (gap)
{
    // The square and strip below are built on h, s and v, so these must match the colour first.
    colour.getHSB (h, s, v);

    if ((flags & showSliders) != 0)
    {
        const char* const names[] = { "red", "green", "blue", "alpha" };

        // All four sliders are made even without the alpha section, where the last one stays
        // hidden. Code elsewhere can therefore test sliders[0] alone and then use every index.
        for (int i = 0; i < 4; ++i)
        {
            sliders[i] = std::make_unique<ColourComponentSlider> (names[i]);
            addChildComponent (*sliders[i]);
            sliders[i]->setVisible (i < 3 || (flags & showAlphaChannel) != 0);
            sliders[i]->addListener (this);
        }
    }

    if ((flags & showColourspace) != 0)
    {
        colourSpace = std::make_unique<ColourSpaceView> (*this, h, s, v, gapAroundColourSpace);
        hueSelector = std::make_unique<HueSelectorComp> (*this, h, gapAroundColourSpace);
        addAndMakeVisible (*colourSpace);
        addAndMakeVisible (*hueSelector);
    }

    notifyOnEveryChange = false;
    updateControls (false);
}

SxColourSelectorBase::~SxColourSelectorBase()
{
    for (auto& slider : sliders)
        if (slider != nullptr)
            slider->removeListener (this);
}

// Applied to colours coming in and going out, so without the alpha section half-transparent red is
// treated as opaque red.
juce::Colour SxColourSelectorBase::withShownAlpha (juce::Colour c) const
{
    return (flags & showAlphaChannel) != 0 ? c : c.withAlpha ((juce::uint8) 255);
}

int SxColourSelectorBase::shownSliderCount() const { return (flags & showAlphaChannel) != 0 ? 4 : 3; }

juce::Colour SxColourSelectorBase::getCurrentColour() const { return withShownAlpha (colour); }

void SxColourSelectorBase::setCurrentColour (juce::Colour newColour, bool notify)
{
    newColour = withShownAlpha (newColour);

    // Ends the loop with the sliders, whose delayed callbacks bring back the colour they were just
    // given. It also protects the hue: getHSB on a grey would reset h to 0.
    if (newColour == colour)
        return;

    colour = newColour;
    colour.getHSB (h, s, v);
    updateControls (notify);
}

void SxColourSelectorBase::setHue (float newHue, bool notify)
{
    newHue = juce::jlimit (0.0f, 1.0f, newHue);

    // Compares h and not the colour, because on a grey or black a new hue leaves the colour
    // unchanged while the square and marker still have to follow.
    if (newHue == h)
        return;

    h = newHue;
    colour = juce::Colour (h, s, v, colour.getAlpha());
    updateControls (notify);
}

void SxColourSelectorBase::setSV (float newSaturation, float newBrightness, bool notify)
{
    newSaturation = juce::jlimit (0.0f, 1.0f, newSaturation);
    newBrightness = juce::jlimit (0.0f, 1.0f, newBrightness);

    if (newSaturation == s && newBrightness == v)
        return;

    s = newSaturation;
    v = newBrightness;
    colour = juce::Colour (h, s, v, colour.getAlpha());
    updateControls (notify);
}

void SxColourSelectorBase::updateControls (bool notify)
{
    if (sliders[0] != nullptr)
    {
        const juce::uint8 bytes[4] = { colour.getRed(), colour.getGreen(), colour.getBlue(), colour.getAlpha() };

        for (int i = 0; i < 4; ++i)
            sliders[i]->setValue ((double) bytes[i], juce::sendNotificationAsync);
    }

    // The square and the strip are created together, so one test covers both.
    if (colourSpace != nullptr)
    {
        colourSpace->updateIfNeeded();
        hueSelector->updateIfNeeded();
    }

    if ((flags & showColourAtTop) != 0)
        repaint (previewArea);

    // notifyOnEveryChange overrides a false notify, so listeners then also hear of changes during
    // a drag.
    if (notify || notifyOnEveryChange)
        sendChangeMessage();
}

// With a count of 0, resized reserves no room for swatches and creates none.
int SxColourSelectorBase::getNumSwatches() { return 0; }

juce::Colour SxColourSelectorBase::getSwatchColour (int) { return juce::Colours::black; }

void SxColourSelectorBase::setSwatchColour (int, juce::Colour) {}

void SxColourSelectorBase::sliderValueChanged (juce::Slider*)
{
    if (sliders[0] == nullptr)
        return;

    const auto byte = [this] (int i)
    { return (juce::uint8) juce::jlimit (0, 255, (int) sliders[i]->getValue()); };

    // The order must follow the slider names: red, green, blue, alpha. A hidden alpha slider does
    // no harm to the result, as setCurrentColour makes the colour opaque.
    setCurrentColour (juce::Colour (byte (0), byte (1), byte (2), byte (3)), false);
}

void SxColourSelectorBase::sliderDragEnded (juce::Slider*) { updateControls (true); }

void SxColourSelectorBase::resized()
{
    const int shown = shownSliderCount();
    const int numSwatches = getNumSwatches();
    // Eight swatches to a row, rounded up: 9 swatches give (9 + 7) / 8 = 2 rows, so 44 px plus the
    // gap.
    const int swatchSpace = numSwatches <= 0 ? 0 : edgeGap + 22 * ((numSwatches + 7) / 8);
    // Capped at 30 percent of the height. Four sliders with a gap of 4 ask for 92 px, but a height
    // of 200 allows 60, which makes each row 15 px.
    const int sliderSpace = (flags & showSliders) == 0 ? 0 : juce::jmin (22 * shown + edgeGap, proportionOfHeight (0.3f));
    const int topSpace = (flags & showColourAtTop) != 0 ? juce::jmin (30 + 2 * edgeGap, proportionOfHeight (0.2f)) : edgeGap;

    previewArea = { edgeGap, edgeGap, getWidth() - 2 * edgeGap, topSpace - 2 * edgeGap };
    int y = topSpace;

    if (colourSpace != nullptr)
    {
        // A fixed section: the square keeps its size whatever the selector's.
        colourSpace->setBounds (squareX, 0, squareWidth, squareHeight);
        hueSelector->setBounds (getWidth() - hueStripWidth, 0, hueStripWidth, squareHeight);
        // Replaces the preview strip set above with a column at the left, since the square starts
        // at the top.
        previewArea = { 0, 7, 30, squareHeight - 14 };
        // Sliders and swatches are stacked up from the bottom: a height of 200, 60 px of sliders,
        // no swatches and a gap of 4 start them at 136.
        y = getHeight() - sliderSpace - swatchSpace - edgeGap;
    }

    if (sliders[0] != nullptr)
    {
        const int sliderHeight = juce::jmax (4, sliderSpace / shown);

        for (int i = 0; i < shown; ++i)
        {
            sliders[i]->setBounds (proportionOfWidth (0.2f), y, proportionOfWidth (0.72f), sliderHeight - 2);
            y += sliderHeight;
        }
    }

    if (numSwatches > 0)
    {
        y += edgeGap;

        // Swatches are rebuilt only when their number changes; a plain resize just moves them.
        if (swatchComponents.size() != numSwatches)
        {
            swatchComponents.clear();

            for (int i = 0; i < numSwatches; ++i)
                addAndMakeVisible (swatchComponents.add (new SwatchComponent (*this, i)));
        }

        // Leaves 8 px at each side: a width of 216 gives columns of 25 px, and each swatch is 4 px
        // narrower.
        const int swatchWidth = (getWidth() - 16) / 8;
        int x = 8;

        for (int i = 0; i < numSwatches; ++i)
        {
            swatchComponents[i]->setBounds (x + 2, y + 2, swatchWidth - 4, 18);

            if ((i + 1) % 8 == 0)
            {
                x = 8;
                y += 22;
            }
            else
            {
                x += swatchWidth;
            }
        }
    }
}

void SxColourSelectorBase::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    if ((flags & showColourAtTop) != 0)
    {
        const auto current = getCurrentColour();
        g.fillCheckerBoard (previewArea.toFloat(), 10.0f, 10.0f, juce::Colour (221, 221, 221).overlaidWith (current), juce::Colours::white.overlaidWith (current));
    }

    if (sliders[0] != nullptr)
    {
        g.setColour (findColour (labelTextColourId));
        g.setFont (11.0f);

        for (int i = 3; i >= 0; --i)
        {
            const auto& slider = *sliders[i];

            // The name is drawn in the space left of the slider, ending 8 px before it. A hidden
            // alpha slider gets no label.
            if (slider.isVisible() && slider.getAlpha() > 0.0f)
                g.drawText (slider.getName() + ":", 0, slider.getY(), slider.getX() - 8, slider.getHeight(), juce::Justification::centredRight, false);
        }
    }
}
