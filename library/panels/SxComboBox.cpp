/*
 * Paints a dark combo box with its pop-up menu and keeps the chosen item in the typeface its text
 * names. The box owns its look; when the constructor installs it, the framework asks the look for
 * a text label, and the look hands that label to the box, which later changes its font. A
 * selection made in code passes through setSelectedId, a pick from the pop-up arrives in
 * comboBoxChanged, and both keep lastSelectedId and currentValue in step. The preview fonts come
 * from one list shared by the whole process. The slider functions at the end are separate and keep
 * no state.
 */
#include "SxComboBox.h"

#include "framework_changes/SxMainWindowLookAndFeel.h"

namespace
{
const juce::Colour grey65 (65, 65, 65);
} // namespace

const juce::Array<juce::Font>& corvane::getInstalledFonts()
{
    // Filled on the first call, while C++ makes other threads wait, so the search is not repeated.
    // A font installed later does not appear in the list.
    static const juce::Array<juce::Font> fonts = []
    {
        juce::Array<juce::Font> found;
        juce::Font::findFonts (found);

        for (auto& font : found)
            font.setHeight (15.0f);

        return found;
    }();

    return fonts;
}

//==============================================================================
SxComboBoxLookAndFeel::SxComboBoxLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, grey65);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (119, 119, 119));
    setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    setColour (juce::ComboBox::arrowColourId, juce::Colour (180, 180, 180));
}

juce::Font SxComboBoxLookAndFeel::findPreviewFont (const juce::String& typefaceName)
{
    const auto& fonts = corvane::getInstalledFonts();

    for (int i = fonts.size(); --i >= 0;)
        if (fonts.getReference (i).getTypefaceName().equalsIgnoreCase (typefaceName))
            return fonts.getReference (i);

    return {};
}

void SxComboBoxLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>& tip, const juce::Rectangle<float>& body)
{
    juce::Path p;
    // The allowed area is the body joined with a 1 x 1 square at the tip, so the arrow has room to
    // reach a tip outside the body. Its base is at most 15 wide and at most a fifth of either
    // side: a body of 100 x 40 gives min (15, 20, 8) = 8.
    p.addBubble (body.reduced (0.5f), body.getUnion (juce::Rectangle<float> (tip.x, tip.y, 1.0f, 1.0f)), tip, 5.0f, juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f));

    g.setColour (bubble.findColour (bubbleColourId));
    g.fillPath (p);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.strokePath (p, juce::PathStrokeType (2.0f));
}

void SxComboBoxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void SxComboBoxLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String&, const juce::Drawable* icon, const juce::Colour* textColour)
{
    SxMainWindowLookAndFeel::MenuItemColours itemColours;
    itemColours.text = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    // The constructor does not set this colour, so the LookAndFeel_V2 default applies unless a
    // caller sets another.
    itemColours.highlightedText = findColour (juce::PopupMenu::highlightedTextColourId);
    itemColours.highlightFill = findColour (juce::PopupMenu::highlightedBackgroundColourId);
    itemColours.insetHighlight = true;

    // itemColours.font only points at this local, so it has to live until the draw call below
    // returns.
    const auto preview = fontPreview ? findPreviewFont (text) : juce::Font();

    if (fontPreview)
        itemColours.font = &preview;

    // Shortcut texts are not shown in these menus.
    SxMainWindowLookAndFeel::drawDarkPopupMenuItem (*this, g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, {}, icon, itemColours);
}

juce::Font SxComboBoxLookAndFeel::getPopupMenuFont() { return juce::Font (13.0f); }

void SxComboBoxLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const float w = (float) width, h = (float) height;
    // The base lies at y1 and the tip at y2, with a width that depends on the height alone. For
    // 100 x 20 pointing up, the base runs from x 44 to 56 at y 12 and the tip is at 50, 6.
    const float y1 = isScrollUpArrow ? 0.6f * h : 0.3f * h;
    const float y2 = isScrollUpArrow ? 0.3f * h : 0.6f * h;

    juce::Path arrow;
    arrow.addTriangle (w / 2.0f - 0.3f * h, y1, w / 2.0f + 0.3f * h, y1, w / 2.0f, y2);
    g.setColour (juce::Colour (0, 255, 255));
    g.fillPath (arrow);
}

void SxComboBoxLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    // The font may take at most the row height divided by 1.3: a row of 13 shrinks it to 10, a row
    // of 20 allows about 15.4 and leaves it at 13.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    // Without a standard height the font decides: 13 * 1.3 = 16.9 gives a row of 17, and the width
    // is then the text plus 34.
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (font.getHeight() * 1.3f);
    idealWidth = font.getStringWidth (text) + idealHeight * 2;
}

void SxComboBoxLookAndFeel::drawComboBox (juce::Graphics& g, int, int, bool, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));

    // A disabled box shows its background without arrows.
    if (! box.isEnabled())
        return;

    const float bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
    juce::Path arrows;
    // The corners are fractions of the button area. In a 20 x 20 button at the origin the upper
    // tip is at 10, 5 with its base at y 9, and the lower tip at 10, 15 with its base at y 11.
    arrows.addTriangle (bx + 0.5f * bw, by + 0.25f * bh, bx + 0.7f * bw, by + 0.45f * bh, bx + 0.3f * bw, by + 0.45f * bh);
    arrows.addTriangle (bx + 0.5f * bw, by + 0.75f * bh, bx + 0.7f * bw, by + 0.55f * bh, bx + 0.3f * bw, by + 0.55f * bh);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrows);
}

juce::Font SxComboBoxLookAndFeel::getComboBoxFont (juce::ComboBox&) { return juce::Font (13.0f); }

juce::Label* SxComboBoxLookAndFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    // The combo box takes ownership of the returned label and asks for a new one whenever its look
    // changes, so textLabel has to be replaced on each call.
    auto* label = new juce::Label ({}, {});

    // The box's label is private to the framework: ours keeps hold of it.
    if (auto* own = dynamic_cast<SxComboBox*> (&box))
        own->textLabel = label;

    return label;
}

void SxComboBoxLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // What lies to the right of the label becomes the arrow area: a 100 x 24 box gets a label of
    // 79 x 22 from 1, 1, which leaves 20 pixels for the arrows.
    label.setBounds (1, 1, box.getWidth() + 3 - box.getHeight(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, box.findColour (juce::ComboBox::textColourId));
}

//==============================================================================
SxComboBox::SxComboBox (const juce::String& name, int popup, bool preview)
    : juce::ComboBox (name), popupValue (popup), fontPreview (preview), look (std::make_unique<SxComboBoxLookAndFeel>())
{
    look->fontPreview = fontPreview;
    setColour (juce::ComboBox::backgroundColourId, grey65);
    setColour (juce::ComboBox::textColourId, juce::Colours::white);
    setColour (SxComboBoxLookAndFeel::bubbleColourId, grey65);
    // This makes the framework replace its label through createComboBoxTextBox. The base class is
    // complete by now, so the cast there finds an SxComboBox and textLabel is set before the
    // constructor ends.
    setLookAndFeel (look.get());
    addListener (this);
}

SxComboBox::~SxComboBox()
{
    removeListener (this);
    // look is destroyed after this body, and a component must not keep a pointer to a look that is
    // gone.
    setLookAndFeel (nullptr);
}

void SxComboBox::applyItemFont (const juce::String& text)
{
    if (textLabel != nullptr)
        textLabel->setFont (juce::Font (text, text, 17.0f));
}

// Hides the framework's method, which is not virtual: a call through a juce::ComboBox reference
// does not come here.
void SxComboBox::setSelectedId (int itemId, juce::NotificationType notification)
{
    juce::String text;

    // An id that no item has, such as 0 for no selection, leaves the text empty.
    for (int i = 0; i < getNumItems(); ++i)
        if (getItemId (i) == itemId)
            text = getItemText (i);

    // The text is compared as well because an item may have been replaced under the same id, and
    // the label then needs the new text and font.
    if (itemId == lastSelectedId && textLabel != nullptr && textLabel->getText() == text)
        return;

    applyItemFont (text);
    const int previous = lastSelectedId;
    // Stored before the framework call, so that a comboBoxChanged caused by it finds the id
    // already known and returns.
    lastSelectedId = itemId;
    currentValue = itemId;
    // previous is 0 on a new box and again after id 0 was selected, so the next selection is
    // silent in both cases. On a new box, 3 sends nothing and a following 5 uses the caller's
    // notification.
    juce::ComboBox::setSelectedId (itemId, previous == 0 ? juce::dontSendNotification : notification);
    repaint();
}

void SxComboBox::comboBoxChanged (juce::ComboBox*)
{
    // A pick from the pop-up goes round our setSelectedId.
    const int id = getSelectedId();

    if (id == lastSelectedId)
        return;

    applyItemFont (getText());
    lastSelectedId = id;
    currentValue = id;
}

//==============================================================================
namespace corvane
{
void drawMarkerSliderThumb (juce::Graphics& g, const juce::Image& marker, int x, int y, int width, int height, float sliderPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    float cx = 0.0f, cy = 0.0f;

    if (style == juce::Slider::LinearHorizontal)
    {
        cx = sliderPos;
        cy = (float) y + (float) height * 0.5f;
    }
    else if (style == juce::Slider::LinearVertical)
    {
        cx = (float) x + (float) width * 0.5f;
        cy = sliderPos;
    }
    else
    {
        // Other styles get no marker.
        return;
    }

    // The width gives both sides, so the marker is drawn square: 38 becomes about 12.7. At
    // sliderPos 50 in a 20 high area from y 0 its corner falls at about 43.7, 3.7.
    const float side = (float) marker.getWidth() / 3.0f;
    g.setOpacity (slider.isEnabled() ? 1.0f : 0.5f);
    g.drawImage (marker, { cx - side * 0.5f, cy - side * 0.5f, side, side });
}

void drawPictureSliderThumb (juce::Graphics& g, const juce::Image& picture, int x, int y, int width, int height, float sliderPos, juce::Slider::SliderStyle style, juce::Slider&, int thumbRadius)
{
    // With a thumb radius of 10, f is 8 and the corner lies 12 to the left of the thumb point and
    // 14 above it.
    const float f = (float) (thumbRadius - 2);
    const bool horizontal = style == juce::Slider::LinearHorizontal;
    const float px = horizontal ? sliderPos : (float) x + (float) width * 0.5f;
    const float py = horizontal ? (float) y + (float) height * 0.5f : sliderPos;

    g.setOpacity (1.0f);
    g.drawImage (picture, { px - f - 4.0f, py - f - 6.0f, (float) picture.getWidth() * 0.5f, (float) picture.getHeight() * 0.5f });
}

void drawGreySliderTrack (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, juce::Slider::SliderStyle style, juce::Slider& slider, int thumbRadius)
{
    // The track's thickness: a radius of 8 gives 6, which in a height of 20 starts 7 below the
    // top.
    const float w = (float) (thumbRadius - 2);
    const juce::Colour grey44 (44, 44, 44), grey52 (52, 52, 52), grey200 (200, 200, 200), grey100 (100, 100, 100);
    const bool horizontal = slider.isHorizontal();

    juce::Rectangle<float> track;

    if (horizontal)
        track = { (float) x, (float) y + ((float) height - w) * 0.5f, (float) width, w };
    else
        track = { (float) x + ((float) width - w) * 0.5f, (float) y, w, (float) height };

    juce::Path outline;
    outline.addRoundedRectangle (track, 5.0f);
    g.setGradientFill (juce::ColourGradient (grey52, track.getX(), track.getY(), grey44, track.getX(), track.getBottom(), false));
    g.fillPath (outline);
    g.strokePath (outline, juce::PathStrokeType (0.5f));

    // isHorizontal is also true for bar and multi-thumb styles, which keep the plain track.
    if (horizontal && style == juce::Slider::LinearHorizontal)
    {
        // The limits keep the lighter part inside the track: on a track from 10 to 110, a position
        // of 130 ends at 110.
        const auto value = track.withRight (juce::jlimit (track.getX(), track.getRight(), sliderPos));
        // The path is reused, so the last stroke below goes round the value part on
        // LinearHorizontal sliders and round the whole track on others.
        outline.clear();
        outline.addRoundedRectangle (value, 5.0f);
        g.setGradientFill (juce::ColourGradient (grey100, value.getX(), value.getY(), grey200, value.getX(), value.getBottom(), false));
        g.fillPath (outline);
    }

    g.setColour (juce::Colour (0x4c000000));
    g.strokePath (outline, juce::PathStrokeType (0.5f));
}
} // namespace corvane
