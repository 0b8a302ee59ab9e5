#pragma once

#include "image/SxDirtyRect.h"
#include "image/SxRgbaPixel.h"
#include "image/SxSmartPtr.h"
#include "library/tools/decorations/SxFunItem.h"

#include <functional>
#include <memory>

class SegmentController;
class SxColorPicker;
class SxComboBox;
class SxImageComponent;
class SxImageRgbaBytes;
class SxThreeImageButton;

// A pop-up menu look whose entries show in the typeface they name.
class SxBubbleLookAndFeel : public juce::LookAndFeel_V2
{
public:
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;
};

// A speech bubble: a decoration whose picture is a bubble with text drawn into it.
// Its editor (in a call-out over the bubble) edits the text, the system font, the
// text colour and the alignment; every edit renders the text into a copy of the
// bubble picture, which the bubble then shows.
class SxBubbleItem : public SxFunItem,
                     public juce::ComboBox::Listener,
                     public SxColorPickerCallback,
                     public juce::Button::Listener,
                     public SegmentControllerCallback,
                     public juce::TextEditor::Listener
{
public:
    // A random font and greeting.
    SxBubbleItem();
    ~SxBubbleItem() override;

    void copyFrom (const SxFunItem& other) override;
    SxFunItem* createInstance() const override;
    void createEditor() override;
    SxPathPoint getEditorSize() const override { return { 340.0f, 330.0f }; }
    void fillEditor (SxComponent* content) override;
    // 200 x the view's picture scale high.
    SxPathPoint getDefaultSize() override;
    void handleButton (juce::Button* button) override;
    // Opens the editor over the bubble (rendering the text first when it has none yet).
    void handleClick (const juce::MouseEvent& event) override;
    void load (const SxPropertySet& set, const LayerSettingsOptions& options) override;
    void save (SxPropertySet& set, const LayerSettingsOptions& options) const override;
    juce::String getTypeName() const override { return "BubbleItem"; }
    // The rendered bubble when there is one, else the plain picture.
    SxImageRgbaBytes* getImage() override;

    using SxFunItem::load;
    using SxFunItem::save;

    virtual void updateAlignmentControl();
    // Draws the text into a copy of the picture and renders the bubble's region;
    // nothing without a picture.
    virtual void renderText();
    virtual void closeEditor();
    // Shows the model in the editor's widgets that exist so far.
    void updateEditorControls();

    void comboBoxChanged (juce::ComboBox*) override;
    void colorChanged (juce::Button* picker, juce::uint32 colour) override;
    void segmentChanged (int index, juce::Component* controller) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void buttonClicked (juce::Button* button) override { handleButton (button); }

    // The font at the index; an index outside the list reads as the first font, no
    // fonts at all as the default font.
    juce::Font getFontAt (int index) const;
    SxImageRgbaBytes* getRenderedImage() const { return renderedImage.get(); }
    SxComboBox* getFontComboBox() const { return fontComboBox.get(); }

    //==============================================================================
    std::unique_ptr<SxBubbleLookAndFeel> lookAndFeel;
    int currentSelectedFont = 0;
    int alignmentMode = 1;
    SxRgbaPixel textColour { 255, 0, 0, 0 };
    juce::String text;
    // Where the text goes in the picture (picture pixels); the empty marker means the
    // whole picture.
    SxDirtyRect textBox = SxDirtyRect::unset();
    juce::TextEditor* textEditor = nullptr;
    SxColorPicker* colorPicker = nullptr;
    SxThreeImageButton* dateButton = nullptr;
    SegmentController* alignmentControl = nullptr;
    juce::Array<juce::Font> fonts;
    // Today, for the date button.
    std::function<juce::Time()> clock = []
    { return juce::Time::getCurrentTime(); };

private:
    int randomFontIndex() const;
    // The combo box sits in the editor, whose holder would delete it with itself.
    void detachFontComboBox();
    void selectFontEntry();

    corvane::Retained<SxImageRgbaBytes> renderedImage;
    std::unique_ptr<SxComboBox> fontComboBox;
    // The alignment pictures on the segment buttons, which do not delete them.
    juce::OwnedArray<SxImageComponent> alignmentIcons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxBubbleItem)
};
