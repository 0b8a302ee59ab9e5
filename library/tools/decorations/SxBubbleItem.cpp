/*
 * Draws a bubble's text into a copy of its picture and runs the editor that changes it. The text,
 * colour, font index and alignment are the model: a widget callback stores its change there and
 * calls renderText, which starts again from the plain picture and has the canvas redraw the
 * bubble's region. updateEditorControls goes the other way and shows the model in the widgets. The
 * font combo box belongs to the item and moves from one editor to the next, so it must be taken
 * out of an editor before that editor is deleted.
 */
#include "library/tools/decorations/SxBubbleItem.h"

#include "effects/RandomSources.h"
#include "framework_changes/FittedText.h"
#include "framework_changes/NamedImageCache.h"
#include "framework_changes/RelativeLayout.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPropertySet.h"
#include "image/SxResourceCatalog.h"
#include "library/filters/geometry/StoredNumbers.h"
#include "library/panels/SegmentController.h"
#include "library/panels/SxComboBox.h"
#include "library/tools/CanvasToolSupport.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxImageComponents.h"

#include <algorithm>

namespace
{
// The constructor draws from these with a fixed count of 8 and a top index of 7; a change in the
// number of entries must be made there too.
const char* const greetings[] = { "Aha!", "Yes!", "Huh?", "Hey", "Hi", "Whats Up?", "Cool Beans", "Sup?" };

// A picture of the decoration catalogue, decoded once through the framework's cache.
juce::Image decorationPicture (const char* name)
{
    // When the catalogue has no data for the name, the result is a null image, not an error.
    int size = 0;
    const char* data = findFunStuffImage (name, size);
    return data != nullptr && size > 0 ? corvane::NamedImageCache::getInstance().getFromMemory (data, size) : juce::Image();
}

SxImageComponent* addPicture (juce::Component& parent, const char* name, const juce::Image& picture, int width, int height, float relativeX, float relativeY)
{
    auto* component = new SxImageComponent (name);
    component->setImage (picture, juce::RectanglePlacement::stretchToFit);
    // Clicks pass through to the button or control that the picture lies on.
    component->setInterceptsMouseClicks (false, false);
    component->setSize (width, height);
    // The parent comes before the centring, because setCentreRelative works from the parent's
    // size. The parent must have its own bounds by then, and the picture its size.
    parent.addAndMakeVisible (component);
    component->setCentreRelative (relativeX, relativeY);
    return component;
}

juce::Label* addLabel (juce::Component& parent, const char* name, const char* text, int x, int y, int width, int height)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::left);
    label->setInterceptsMouseClicks (false, false);
    label->setBounds (x, y, width, height);
    parent.addAndMakeVisible (label);
    return label;
}
} // namespace

//==============================================================================
void SxBubbleLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    juce::LookAndFeel_V2::drawPopupMenuBackground (g, width, height);
}

void SxBubbleLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    juce::LookAndFeel_V2::drawPopupMenuUpDownArrow (g, width, height, isScrollUpArrow);
}

void SxBubbleLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        // Two lines of one pixel, dark above light, around the middle of the row: in a row 10
        // high, 4 pixels are skipped and the lines fall on rows 4 and 5.
        auto r = area.reduced (5, 0);
        r.removeFromTop (r.getHeight() / 2 - 1);
        g.setColour (juce::Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // A colour passed in for the entry wins over the look's text colour, but the highlight colour
    // below replaces both on an active entry under the mouse.
    auto colour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area.reduced (1));
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }
    g.setColour (isActive ? colour : colour.withMultipliedAlpha (0.3f));

    // Each font name in its own typeface, from the process-wide list.
    auto font = SxComboBoxLookAndFeel::findPreviewFont (text);
    // Caps the text height at the row height divided by 1.3, so a row of 26 allows 20. Smaller
    // fonts keep their size.
    const float itemHeight = (float) area.getHeight();
    if (font.getHeight() > itemHeight / 1.3f)
        font.setHeight (itemHeight / 1.3f);
    g.setFont (font);

    // The column for the icon or tick is 1.25 times the row height. A row 20 high gives a column
    // 25 wide, and the margin of 4 on each side leaves a box of 17 by 12. The text starts after
    // the column whether or not there is an icon.
    const int left = area.getHeight() * 5 / 4;
    auto iconArea = area.withWidth (left).reduced (area.getHeight() / 5).toFloat();
    if (icon != nullptr)
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    else if (isTicked)
        g.fillPath (getTickShape (1.0f), getTickShape (1.0f).getTransformToScaleToFit (iconArea, true));

    g.drawFittedText (text, area.getX() + left, area.getY(), area.getWidth() - left - 4, area.getHeight(), juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font.withHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, area.getX() + left, area.getY(), area.getWidth() - left - 4, area.getHeight(), juce::Justification::centredRight, true);
    }

    if (hasSubMenu)
    {
        // The arrow is scaled by the font's ascent and not by the row, so it shrinks along with
        // the capped text.
        const float arrowH = 0.6f * font.getAscent();
        const float x = (float) area.getRight() - itemHeight * 0.6f;
        const float halfH = (float) area.getCentreY();
        juce::Path arrow;
        arrow.addTriangle (x, halfH - arrowH * 0.5f, x, halfH + arrowH * 0.5f, x + arrowH * 0.6f, halfH);
        g.fillPath (arrow);
    }
}

//==============================================================================
SxBubbleItem::SxBubbleItem() : fonts (corvane::getInstalledFonts()), fontComboBox (std::make_unique<SxComboBox> ("textFontComboBox", 250, true))
{
    // fonts is declared before fontComboBox and is already filled here. Combo box ids are the font
    // index plus 1, because JUCE keeps id 0 for no selection; each conversion between the two adds
    // or takes off that 1.
    currentSelectedFont = randomFontIndex();

    for (int i = 0; i < fonts.size(); ++i)
        fontComboBox->addItem (fonts.getReference (i).getTypefaceName(), i + 1);
    selectFontEntry();

    // The draw is cut to a whole number: 0.5 gives index 4, "Hi". The limit at 7 covers a product
    // that rounds up to 8.
    text = greetings[std::clamp ((int) (8.0f * corvane::randomFloat()), 0, 7)];
}

SxBubbleItem::~SxBubbleItem()
{
    // Runs before the base class is destroyed, so the combo box and the icons are gone from the
    // editor before the base class lets go of it.
    detachFontComboBox();
    fontComboBox.reset();
    alignmentIcons.clear();
}

int SxBubbleItem::randomFontIndex() const
{
    // An empty list must leave here, as the clamp below would otherwise get -1 as its upper limit.
    if (fonts.isEmpty())
        return 0;
    return std::clamp ((int) (corvane::randomFloat() * (float) (fonts.size() - 1)), 0, fonts.size() - 1);
}

juce::Font SxBubbleItem::getFontAt (int index) const
{
    if (fonts.isEmpty())
        return {};
    return fonts[juce::isPositiveAndBelow (index, fonts.size()) ? index : 0];
}

void SxBubbleItem::detachFontComboBox()
{
    if (fontComboBox != nullptr)
        if (auto* parent = fontComboBox->getParentComponent())
            parent->removeChildComponent (fontComboBox.get());
}

void SxBubbleItem::selectFontEntry()
{
    // Sent without notification, so showing the model's font does not come back through
    // comboBoxChanged and start a render.
    if (fontComboBox != nullptr && ! fonts.isEmpty())
        fontComboBox->setSelectedId (juce::jlimit (0, fonts.size() - 1, currentSelectedFont) + 1, juce::dontSendNotification);
}

//==============================================================================
void SxBubbleItem::copyFrom (const SxFunItem& other)
{
    if (&other == this)
        return;

    // The whole look of the text, so that the copy's first edit renders what it shows.
    if (auto* bubble = dynamic_cast<const SxBubbleItem*> (&other))
    {
        // Set ahead of the base copy, so that an editor built during it fills its widgets from the
        // other bubble's values.
        alignmentMode = bubble->alignmentMode;
        textBox = bubble->textBox;
        text = bubble->text;
        textColour = bubble->textColour;
        currentSelectedFont = bubble->currentSelectedFont;
    }

    detachFontComboBox();
    SxFunItem::copyFrom (other);

    if (auto* bubble = dynamic_cast<const SxBubbleItem*> (&other))
    {
        // The fresh editor drew a font of its own; the copy shows the other's.
        currentSelectedFont = bubble->currentSelectedFont;
        selectFontEntry();
        // The editor shows its text at height 40, whatever size the text has in the picture.
        if (textEditor != nullptr)
            textEditor->applyFontToAllText (getFontAt (currentSelectedFont).withHeight (40.0f));

        // The copy receives its own clone of the rendered pixels and can show the text at once,
        // without a render.
        if (bubble->renderedImage != nullptr)
            renderedImage.reset (bubble->renderedImage->clone());
    }
}

SxFunItem* SxBubbleItem::createInstance() const { return new SxBubbleItem(); }

void SxBubbleItem::createEditor()
{
    // A rebuilt editor deletes the old one, which must not take the combo box along.
    detachFontComboBox();
    // The icons sit on the old editor's alignment control but belong to this item. They go first,
    // and fillEditor then adds three new ones.
    alignmentIcons.clear();
    SxFunItem::createEditor();
}

void SxBubbleItem::fillEditor (SxComponent* c)
{
    if (c == nullptr)
        return;

    textEditor = new juce::TextEditor ("SxBubbleItemTextEditor");
    textEditor->setBounds (8, 10, 304, 176);
    textEditor->setTextToShowWhenEmpty ("Bubble Text....", juce::Colour (105, 105, 105));
    textEditor->setMultiLine (true, true);
    // The editor keeps the text colour current at each insertion, and the panel has no
    // parent (so the framework's default look) until the call-out shows it over the
    // main window's white text boxes: the colour is fixed here instead.
    textEditor->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    textEditor->addListener (this);
    // Set without a change message, so filling the editor does not set off a render.
    textEditor->setText (text, false);
    c->addAndMakeVisible (textEditor);

    // Added before the colour, date and alignment controls, which lie over it and must come later
    // to be drawn on top.
    auto* bar = new SxImageComponent ({});
    bar->setImage (SxResourceCatalog::getInstance().getImage ("ui_butn-bar"), juce::RectanglePlacement::stretchToFit);
    bar->setBounds (0, 194, 320, 44);
    c->addAndMakeVisible (bar);

    addLabel (*c, "textFontLabel", "Text Font : ", 5, 245, 72, 17);

    lookAndFeel = std::make_unique<SxBubbleLookAndFeel>();
    fontComboBox->setBounds (74, 240, 240, 26);
    // The same box is registered again with each new editor. JUCE's listener list holds a listener
    // once, so comboBoxChanged still runs once per change.
    fontComboBox->addListener (this);
    c->addAndMakeVisible (fontComboBox.get());

    addLabel (*c, "SxLabelColorPickerLabel", "Text Color : ", 5, 205, 80, 17);

    colorPicker = new SxColorPicker ("SxBubbleItemColorPicker", juce::Colours::white, juce::Colours::white, false, false);
    colorPicker->setBounds (74, 201, 26, 25);
    colorPicker->callback = this;
    c->addAndMakeVisible (colorPicker);
    // Replaced by textColour when updateEditorControls runs at the end of this method.
    colorPicker->setColor (corvane::argbBytes (255, 135, 206, 250));

    dateButton = new SxThreeImageButton ("SxBubbleItemDateButton", {}, false);
    dateButton->setBounds (134, 201, 59, 25);
    dateButton->addListener (this);
    c->addAndMakeVisible (dateButton);
    addPicture (*dateButton, "", decorationPicture ("butn_calender"), 25, 20, 0.5f, 0.5f);

    alignmentControl = new SegmentController (true);
    alignmentControl->setName ("componentSegController");
    alignmentControl->setBounds (223, 200, 95, 27);
    alignmentControl->callback = this;
    // The three segments stand for left, centre and right in that order, and their index is used
    // directly as alignmentMode.
    alignmentControl->addSegments (" ", 3);
    c->addAndMakeVisible (alignmentControl);
    alignmentControl->buildSegments();

    const struct
    {
        const char* name;
        float x;
    } icons[] = { { "align_left", 0.16f }, { "align_center", 0.48f }, { "align_right", 0.82f } };
    // x is a fraction of the control's width: at 95 pixels the centres fall at 15, 46 and 78. The
    // icons are added after buildSegments so that they lie above what the control already holds.
    for (const auto& icon : icons)
        alignmentIcons.add (addPicture (*alignmentControl, "", decorationPicture (icon.name), 16, 16, icon.x, 0.52f));

    // A new editor starts in a newly drawn font.
    currentSelectedFont = randomFontIndex();
    selectFontEntry();
    // The new draw has overwritten currentSelectedFont, so a caller that wants to keep a font must
    // set it again once the editor is built, as copyFrom does. With no fonts nothing is selected,
    // and getFontAt falls back to the default font.
    textEditor->applyFontToAllText (getFontAt (fontComboBox->getSelectedId() - 1).withHeight (40.0f));
    updateEditorControls();
}

void SxBubbleItem::updateEditorControls()
{
    if (colorPicker != nullptr)
    {
        colorPicker->setColor (textColour.toWord());
        colorPicker->repaint();
    }

    selectFontEntry();

    if (textEditor != nullptr)
    {
        // Asks for a change message, which leads to textEditorTextChanged and from there back
        // here. That circle ends because setText does nothing when the editor already holds the
        // same text.
        textEditor->setText (text, true);
        textEditor->applyFontToAllText (getFontAt (currentSelectedFont).withHeight (40.0f));
    }
}

void SxBubbleItem::updateAlignmentControl()
{
    if (alignmentControl != nullptr)
        alignmentControl->setSelectedSegment (alignmentMode);
}

SxPathPoint SxBubbleItem::getDefaultSize()
{
    return sizeForHeight (200.0f * getViewImageScale());
}

SxImageRgbaBytes* SxBubbleItem::getImage() { return renderedImage != nullptr ? renderedImage.get() : image; }

//==============================================================================
void SxBubbleItem::renderText()
{
    // Dropped before the check, so that without a picture to draw on getImage goes back to the
    // plain one.
    renderedImage.reset();

    if (image == nullptr || image->isEmpty())
        return;

    juce::Image drawn;
    // Every render starts from the plain picture, so earlier text does not show under the new one.
    image->toJuceImage (drawn);

    {
        // The inner block destroys the Graphics before the pixels are read below, so that a
        // context that buffers its drawing has finished.
        juce::Graphics g (drawn);
        g.setOpacity (1.0f);
        // The alpha of textColour is left out: the text is drawn opaque whatever that value is.
        g.setColour (juce::Colour (textColour.r, textColour.g, textColour.b));

        // 1 centres and 2 aligns right; every other value, including an odd one from a stored
        // file, aligns left.
        const auto across = alignmentMode == 1 ? juce::Justification::horizontallyCentred : alignmentMode == 2 ? juce::Justification::right
                                                                                                               : juce::Justification::left;
        const auto font = getFontAt (currentSelectedFont).withHeight (225.0f);

        // Nothing chose a text box: the whole picture.
        const auto box = textBox.isSentinel() ? SxDirtyRect { 0.0f, 0.0f, (float) image->getWidth() - 1.0f, (float) image->getHeight() - 1.0f } : textBox;
        // The box edges are inclusive, hence the + 1. A picture 400 wide gives edges 0 and 399 and
        // w = 400; the 5% margin then starts the text 20 pixels in and leaves it 360.
        const auto w = (float) (int) (box.right - box.left + 1.0f), h = (float) (int) (box.bottom - box.top + 1.0f);

        juce::GlyphArrangement glyphs;
        corvane::addFittedTextWithLineSpacing (glyphs, font, text, box.left + 0.05f * w, box.top + 0.05f * h, 0.9f * w, 0.9f * h, across | juce::Justification::top, 8, 1.0f, 0.85f);
        glyphs.draw (g);
    }

    renderedImage.reset (new SxImageRgbaBytes (drawn));
    // Comes after the new picture is stored, so that getImage already returns it when the region
    // is redrawn.
    corvane::canvas::renderRegionNow (getBounds(), 0);
}

void SxBubbleItem::handleClick (const juce::MouseEvent&)
{
    // The editor is built on the first click. It has to exist before updateAlignmentControl, and
    // before the first render too, because building it draws the font that the render uses.
    if (! editorBuilt)
        createEditor();

    updateAlignmentControl();
    if (renderedImage == nullptr)
        renderText();
    openCallOut();
}

void SxBubbleItem::closeEditor()
{
    if (auto* box = callOutBox.get())
    {
        // The listener is cleared first, so that dismissing the box does not call back while the
        // editor is being closed here.
        box->dismissListener = nullptr;
        box->dismiss();
    }
    callOutBox.reset();

    refreshEditor();
    updateEditorControls();
    editorClosed();

    // Does nothing if the panel is not a child of the main component at this point. The panel is
    // just taken out, not deleted, and can be opened again.
    if (auto* main = corvane::getMainComponent(); main != nullptr && editorPanel != nullptr)
        main->removeChildComponent (editorPanel.get());
}

void SxBubbleItem::handleButton (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == dateButton)
    {
        if (textEditor != nullptr)
        {
            // JUCE counts months from 0, so January needs the + 1, and the fifth of that month
            // starts with 1-5. The insertion sends a change message, and textEditorTextChanged
            // then stores and renders the text.
            const auto today = clock();
            textEditor->insertTextAtCaret (juce::String::formatted ("%d-%d-%d", today.getMonth() + 1, today.getDayOfMonth(), today.getYear()));
            textEditor->repaint();
        }
    }
    else if (button->getName() == "sxQuorvelFunCloseButton")
    {
        // fillEditor does not make this button, so it is recognised by its name instead of by a
        // pointer.
        closeEditor();
    }
}

//==============================================================================
void SxBubbleItem::comboBoxChanged (juce::ComboBox* box)
{
    if (box == nullptr)
        return;

    // Turns the id back into an index. With nothing selected the id is 0, the index would be -1,
    // and the first font is taken.
    currentSelectedFont = juce::isPositiveAndBelow (box->getSelectedId() - 1, fonts.size()) ? box->getSelectedId() - 1 : 0;
    if (textEditor != nullptr)
        textEditor->applyFontToAllText (getFontAt (currentSelectedFont).withHeight (40.0f));
    renderText();
}

void SxBubbleItem::colorChanged (juce::Button*, juce::uint32 colour)
{
    // Colours cross as the bytes alpha, red, green, blue in memory, read as one word.
    const auto chosen = SxRgbaPixel::fromWord (colour);
    // An unchanged colour stops here. That saves a render and also ends the round if the picker
    // reports the colour set by updateEditorControls.
    if (chosen == textColour)
        return;

    textColour = chosen;
    updateEditorControls();
    renderText();
}

void SxBubbleItem::segmentChanged (int index, juce::Component* controller)
{
    if (controller == alignmentControl)
        alignmentMode = index;
    renderText();
}

void SxBubbleItem::textEditorTextChanged (juce::TextEditor& editor)
{
    // Line breaks are not kept in the model: "a", Return, "b" is stored as "ab".
    // updateEditorControls then puts "ab" into the editor, which sends one more change; that one
    // finds equal text and the exchange ends.
    text = editor.getText().removeCharacters ("\r\n");
    renderText();
    refreshEditor();
    updateEditorControls();
}

//==============================================================================
void SxBubbleItem::load (const SxPropertySet& set, const LayerSettingsOptions& options)
{
    // The base class loads first, so that a font drawn by an editor built during it is replaced by
    // the stored one below.
    SxFunItem::load (set, options);

    // An index saved on another machine's font list may not exist here.
    const int font = corvane::readStoredWhole (set, "currentSelectedFont", 0);
    currentSelectedFont = juce::isPositiveAndBelow (font, fonts.size()) ? font : 0;
    // Not limited to 0 to 2, as renderText treats unknown values as left. A missing entry also
    // gives left, while a new bubble starts centred.
    alignmentMode = corvane::readStoredWhole (set, "alignmentMode", 0);
    // A missing entry keeps the current text, such as the greeting from the constructor.
    text = set.getValue ("text", text);

    // Limited before the cast to a byte, which would wrap: a stored 300 becomes 255 and not 44.
    const auto byte = [&set] (const char* key)
    { return (std::uint8_t) std::clamp (corvane::readStoredWhole (set, key, 0), 0, 255); };
    textColour = SxRgbaPixel (byte ("textColorAlpha"), byte ("textColorRed"), byte ("textColorGreen"), byte ("textColorBlue"));

    updateEditorControls();
    refreshEditor();
}

void SxBubbleItem::save (SxPropertySet& set, const LayerSettingsOptions& options) const
{
    SxFunItem::save (set, options);
    // The font is stored as its place in this machine's list and not by name, which is why load
    // checks the range. The keys here must match those that load reads.
    set.setInt ("currentSelectedFont", currentSelectedFont);
    set.setInt ("alignmentMode", alignmentMode);
    set.setString ("text", text);
    set.setInt ("textColorRed", textColour.r);
    set.setInt ("textColorGreen", textColour.g);
    set.setInt ("textColorBlue", textColour.b);
    set.setInt ("textColorAlpha", textColour.a);
}
