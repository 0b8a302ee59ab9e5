#pragma once

#include "widgets/SxCallbacks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A flat dark combo look with grey arrows; with font preview every pop-up item
// is drawn in the typeface it names.
class SxComboBoxLookAndFeel : public juce::LookAndFeel_V2
{
public:
    SxComboBoxLookAndFeel();

    // The look's own colour for filling bubbles.
    static constexpr int bubbleColourId = 0x1000af0;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // The installed font of that typeface name (the last one, ignoring case) at
    // height 15, or the default font when none has it.
    static juce::Font findPreviewFont (const juce::String& typefaceName);

    bool fontPreview = false;
};

// A dark combo box whose chosen item is shown in the typeface it names.
class SxComboBox : public juce::ComboBox,
                   public SxUpdateComponent,
                   private juce::ComboBox::Listener
{
public:
    SxComboBox (const juce::String& name, int popupValue, bool fontPreview);
    ~SxComboBox() override;

    // Selects the item and shows it in its own typeface at height 17; the first
    // selection after construction sends no change message, and the same id
    // with the same text does nothing.
    void setSelectedId (int itemId, juce::NotificationType notification = juce::sendNotificationAsync);

    void update() override {}

    juce::Label* getTextLabel() const noexcept { return textLabel; }

    // Kept for the callers; the framework's box has no such setting.
    const int popupValue;
    const bool fontPreview;
    int lastSelectedId = 0;
    int currentValue = 0;

private:
    friend class SxComboBoxLookAndFeel;

    void applyItemFont (const juce::String& text);
    void comboBoxChanged (juce::ComboBox*) override;

    juce::Label* textLabel = nullptr;
    std::unique_ptr<SxComboBoxLookAndFeel> look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxComboBox)
};

namespace corvane
{
// Every installed font at height 15, found once per process (the search is slow).
const juce::Array<juce::Font>& getInstalledFonts();
} // namespace corvane

// Slider drawing of the same family that no look installs; t is the thumb
// radius of the look in use.
namespace corvane
{
// The 38 x 38 marker picture at a third of its size, centred on the thumb.
void drawMarkerSliderThumb (juce::Graphics&, const juce::Image& marker, int x, int y, int width, int height, float sliderPos, juce::Slider::SliderStyle, juce::Slider&);
// A 46 x 46 picture at half its size, its corner offset from the thumb point.
void drawPictureSliderThumb (juce::Graphics&, const juce::Image& picture, int x, int y, int width, int height, float sliderPos, juce::Slider::SliderStyle, juce::Slider&, int thumbRadius);
// A grey rounded track, the part up to the value lighter on horizontal sliders.
void drawGreySliderTrack (juce::Graphics&, int x, int y, int width, int height, float sliderPos, juce::Slider::SliderStyle, juce::Slider&, int thumbRadius);
} // namespace corvane
