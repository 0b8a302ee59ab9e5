// Shows the panel library's building blocks, one page each, to look at them. Not a test.
//   panel_gallery --page simple|buttons|chips|segments|number|combo|dialogs|picker|slidein|rows|strip
//                        |colours|history|palettes|pro|wizard|tips|canvas|newproject|settings
//                 [--seconds N] [--shot file.png]

#include "GalleryTeardown.h"
#include "effects/BrushDabs.h"
#include "effects/SxTool.h"
#include "framework_changes/RelativeLayout.h"
#include "library/panels/EditableNumber.h"
#include "library/panels/SegmentController.h"
#include "library/panels/SxBrushSizeSlider.h"
#include "library/panels/SxButtonVariants.h"
#include "library/panels/SxColorChipRows.h"
#include "library/panels/SxColorChipSliderRows.h"
#include "library/panels/SxColorPalettes.h"
#include "library/panels/SxColorPickerWithHistory.h"
#include "library/panels/SxColorSelectorPro.h"
#include "library/panels/SxColourSelectorBase.h"
#include "library/panels/SxComboBox.h"
#include "library/panels/SxCustomImageComponent.h"
#include "library/panels/SxDrawOnCanvas.h"
#include "library/panels/SxImageListSliderRows.h"
#include "library/panels/SxImageListVariants.h"
#include "library/panels/SxInfoWizardController.h"
#include "library/panels/SxLabelSliderPro.h"
#include "library/panels/SxLabelledImageLists.h"
#include "library/panels/SxNewProjectWizard.h"
#include "library/panels/SxOffsetControl.h"
#include "library/panels/SxPreferenceController.h"
#include "library/panels/SxSimpleComponents.h"
#include "library/panels/SxSlideInComponent.h"
#include "library/panels/SxSliderRowVariants.h"
#include "library/panels/SxSmallDialogs.h"
#include "library/panels/SxTabController.h"
#include "library/panels/SxTextPropertyComponent.h"
#include "library/panels/SxTipWizards.h"
#include "library/panels/SxToolLayoutController.h"
#include "library/panels/SxTransparentColorPicker.h"
#include "widgets/ColorHistoryAddon.h"
#include "widgets/ColourBytes.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxLabel.h"
#include "widgets/SxLayoutComponent.h"
#include "widgets/SxSliderLookAndFeel.h"
#include "widgets/ToolkitHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace
{
// State the built pieces point into: rows get addresses such as &model.values[0] instead of
// numbers of their own. The page holds it by value and deletes the pieces in its destructor body,
// so those addresses outlive every piece the page owns.
struct Model
{
    juce::uint8 colours[6][4] = { { 255, 220, 60, 60 }, { 255, 60, 220, 60 }, { 255, 60, 60, 220 }, { 255, 240, 240, 240 }, { 255, 20, 20, 20 }, { 255, 200, 160, 40 } };
    // Zero here only until the page's constructor fills it. The tints below also stay zero until
    // the rows page sets them, before it hands out their addresses.
    juce::uint32 swatches[7] = {};
    int quality = 1;
    int style = 0;
    float values[8] = { 0.2f, 0.5f, 0.8f, 0.35f, 0.6f, 0.45f, 0.7f, 0.25f };
    juce::uint32 tints[2] = {};
    float angle = -0.6f, distance = 0.7f;
    juce::uint8 brushColour[4] = { 255, 70, 140, 210 };
    juce::uint8 proColour[4] = { 255, 220, 150, 40 };
    // The numbers are in each row's own scale: the first is an opacity in the slider's default
    // range, the second a brush size that needs the range of 1 to 400 set in buildPro.
    float proValues[3] = { 0.45f, 120.0f, 0.3f };
    int tab = 1;
};

// Plain thumbnails made at start-up: the gallery reads no content pack.
struct GalleryPictures
{
    // Builds six PNG files in memory with hues a sixth of the circle apart, then lays out the
    // parallel arrays of pointers, names and sizes that the image lists take. The pointers lead
    // into this object's own vectors, so it must stay where it was built: a copy would still point
    // into the original.
    GalleryPictures()
    {
        for (int i = 0; i < 6; ++i)
        {
            juce::Image image (juce::Image::ARGB, 64, 64, true);
            juce::Graphics g (image);
            g.setGradientFill (juce::ColourGradient (juce::Colour::fromHSV ((float) i / 6.0f, 0.6f, 0.9f, 1.0f), 0, 0, juce::Colour::fromHSV ((float) i / 6.0f, 0.8f, 0.4f, 1.0f), 64, 64, false));
            g.fillAll();
            // The encoded PNG goes into the block, not raw pixels. getMemoryBlock returns just the
            // bytes written, so the block's size is the length of the PNG.
            juce::MemoryOutputStream out;
            juce::PNGImageFormat().writeImageToStream (image, out);
            blocks.push_back (out.getMemoryBlock());
            texts.push_back ("Texture-" + std::to_string (i + 1));
        }

        // A second pass, after both vectors have stopped growing. A short text such as "Texture-1"
        // may be stored inside the string object itself, so a c_str() taken during the first loop
        // could dangle once push_back moved the strings to a larger buffer.
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            data.push_back (blocks[i].getData());
            names.push_back (texts[i].c_str());
            sizes.push_back ((int) blocks[i].getSize());
        }
    }

    // The length shared by the data, names and sizes arrays, which must keep the same order and
    // number of entries.
    int count() const { return (int) blocks.size(); }

    std::vector<juce::MemoryBlock> blocks;
    std::vector<std::string> texts;
    std::vector<const void*> data;
    std::vector<const char*> names;
    std::vector<int> sizes;
};

// One gallery page, and at the same time the host that the toolkit's pieces call back. It owns
// what it makes with new by way of the component tree: pieces hang under the page or under
// panelArea, and the destructor deletes both sets. Members held by value are children too and have
// to be taken out of the tree first.
class PanelPage : public juce::Component,
                  public corvane::ToolkitHost,
                  public SxPaintComponentCallback,
                  public SxSlideInComponentCallback
{
public:
    // Prepares only what the pieces rely on: the host, the panel area, the swatches and the
    // markers. The chosen page is made later by build(), when the window exists.
    explicit PanelPage (const juce::String& which) : page (which)
    {
        // A promise to JUCE that paint() covers every pixel, which it keeps by filling with a
        // colour of full alpha. A translucent page colour would break it.
        setOpaque (true);
        // Set before any piece is made, since the pieces reach the page through this one global
        // pointer. One page at a time can be the host, and the destructor clears it.
        corvane::setToolkitHost (this);
        addAndMakeVisible (panelArea);
        panelArea.setBounds (500, 0, 300, 480);

        for (int i = 0; i < 7; ++i)
            model.swatches[i] = corvane::argbBytes (255, (juce::uint8) (36 * i), (juce::uint8) (255 - 30 * i), 128);

        // The wizards centre themselves left of the effect panel and above the preset strip.
        for (auto* marker : { &effectPanelMarker, &presetStripMarker })
            addChildComponent (marker);
        // The markers were added without being made visible: they have a name and a place in the
        // tree but draw nothing.
        corvane::setComponentName (effectPanelMarker, "effectControlComponent");
        corvane::setComponentName (presetStripMarker, "presetControlComponent");
    }

    // Shared by paint() and the badges of the simple page, so that the corners of a badge blend
    // into what lies behind them.
    static inline const juce::Colour pageColour { 0xff262626 };

    // Static, so main can size the window before anything is built. The new project wizard, for
    // one, reaches 60 + 880 = 940 across and 50 + 520 = 570 down, which fits 1000 by 640 but not
    // 800 by 480.
    static bool isLargePage (const juce::String& which) { return juce::StringArray ("wizard", "tips", "canvas", "newproject").contains (which); }

    // The order matters: detach the look, delete the dialog, clear the host, take the value
    // members out of the tree, then delete what is left. Looks, tools, pictures and model are
    // still alive throughout, because members are destroyed only after this body has run.
    ~PanelPage() override
    {
        hueSlider.setLookAndFeel (nullptr);
        // Deleting a component also takes it out of its parent, so the sweeps below cannot meet
        // the dialog again. On pages other than the canvas one the pointer is null and nothing
        // happens. The mask it was given is a member and is released later.
        delete canvasDialog.release();
        // The pieces deleted below run their destructors with no host set, and the global pointer
        // does not outlast the page.
        corvane::setToolkitHost (nullptr);
        // The members are children too; only what the page made goes, the page's own
        // pieces first: some of them own what they put into the panel area.
        removeChildComponent (&panelArea);
        // Only the combo page adds this slider; elsewhere it is not a child and the call does
        // nothing.
        removeChildComponent (&hueSlider);
        removeChildComponent (&effectPanelMarker);
        removeChildComponent (&presetStripMarker);
        gallery::deleteChildrenInOrder (*this);
        // The panel area was detached above but keeps its own children, so it needs a sweep of its
        // own. A piece deleted from the page may already have taken some of them along.
        gallery::deleteChildrenInOrder (panelArea);
    }

    // Built once the page is on screen, since some pieces open over it.
    void build()
    {
        // A name that matches no branch builds nothing, and the window shows just the title. To be
        // called once: a second call would add another set of pieces over the first.
        if (page == "simple")
            buildSimple();
        else if (page == "buttons")
            buildButtons();
        else if (page == "chips")
            buildChips();
        else if (page == "segments")
            buildSegments();
        else if (page == "number")
            add (new EditableNumber ("+0", nullptr), { 40, 40, 50, 20 });
        else if (page == "combo")
            buildCombo();
        else if (page == "dialogs")
            buildDialogs();
        else if (page == "picker")
            buildPicker();
        else if (page == "slidein")
            buildSlideIn();
        else if (page == "wizard")
            buildInfoWizard();
        else if (page == "tips")
            buildTips();
        else if (page == "canvas")
            buildCanvas();
        else if (page == "newproject")
            buildNewProject();
        else if (page == "settings")
            buildSettings();
        else if (page == "rows")
            buildRows();
        else if (page == "strip")
            buildStrip();
        else if (page == "colours")
            buildColours();
        else if (page == "history")
            buildHistory();
        else if (page == "palettes")
            buildPalettes();
        else if (page == "pro")
            buildPro();
    }

    void resized() override
    {
        // Both markers have no thickness and lie on the outer edges. On a page of 1000 by 640 this
        // one is at x = 1000 with a height of 640 and the other at y = 640 with a width of 1000,
        // so they take no room from the page.
        effectPanelMarker.setBounds (getWidth(), 0, 0, getHeight());
        presetStripMarker.setBounds (0, getHeight(), getWidth(), 0);
    }

    void paint (juce::Graphics& g) override
    {
        // The title is drawn from y = 4 to y = 24. Pieces placed on the left of the page have to
        // start below that, as the rows page does at 26.
        g.fillAll (pageColour);
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.setFont (13.0f);
        g.drawText ("Panel library: " + page, 20, 4, 400, 20, juce::Justification::left);
    }

    void paintComponent (SxPaintComponent*, juce::Graphics& g) override { g.fillAll (juce::Colour (0xff3a5a7a)); }
    // The page keeps no pointer to the slide-in panel, so it has nothing to drop when the panel
    // closes.
    void slideInClosed (SxSlideInComponent*) override {}
    void slideInDismissed (SxSlideInComponent*) override {}

    juce::Component* getMainComponent() override { return this; }
    juce::String getProductName() const override { return "Corvane Black & White"; }
    // Pieces that ask for a panel parent land here and not on the page itself, which is why the
    // destructor sweeps two components.
    juce::Component* getPanelParent() override { return &panelArea; }
    // Enters the modal state without taking the keyboard focus. No callback is passed and deletion
    // on dismissal is not asked for, so leaving the modal state does not delete the component.
    void enterModal (juce::Component* c, int) override { c->enterModalState (false); }
    // Ends the modal state of c with result 1 and returns the component that is modal after that,
    // or null when there is none. A null c changes nothing and only asks who is modal now.
    juce::Component* exitModal (juce::Component* c) override
    {
        if (c != nullptr)
            c->exitModalState (1);
        return juce::Component::getCurrentlyModalComponent();
    }

private:
    template <typename ComponentType>
    ComponentType* add (ComponentType* c, juce::Rectangle<int> bounds)
    {
        // The piece gets its parent before its bounds, so a resized() that looks at the parent
        // finds one. From here on the page owns the piece.
        addAndMakeVisible (c);
        c->setBounds (bounds);
        return c;
    }

    void buildSimple()
    {
        add (new SxPaintComponent ("tipsPanel", this), { 20, 40, 120, 60 });
        add (new SxBorderComponent (juce::Colours::orange), { 160, 40, 120, 60 });
        auto* bar = add (new ScColorVerticalBar(), { 300, 40, 40, 60 });
        bar->setColor (corvane::argbBytes (255, 79, 195, 212));
        // A badge's corners show its background colour: the page's, as its owner would set.
        for (auto bounds : { juce::Rectangle<int> (360, 40, 20, 20), juce::Rectangle<int> (400, 40, 40, 40) })
            add (new SxNotificationCircleComponent(), bounds)->setColor (corvane::argbBytesFromColour (pageColour));
    }

    void buildButtons()
    {
        // The hold-to-compare button shows the pictures its owner gives it.
        auto* original = add (new SxOriginalButton ("originalButton"), { 20, 40, 44, 44 });
        const auto normal = corvane::getInterfaceImage ("icon-original"), down = corvane::getInterfaceImage ("icon-original-down");
        // The leading false keeps the 44 by 44 bounds given above instead of taking the picture's
        // size. The normal picture is passed for the hover state too, so only pressing the button
        // changes it.
        original->setImages (false, true, true, normal, 1.0f, {}, normal, 1.0f, {}, down, 1.0f, {});
        add (new SxRightArrowThreeImageButton ("nextButton", "Next"), { 80, 40, 120, 27 });
        add (new SxColorButton ("white", juce::Colours::white, juce::Colour (0xff000000), true), { 220, 40, 23, 23 });
        add (new SxColorButton ("black", juce::Colours::black, juce::Colours::white, true), { 250, 40, 23, 23 });
        add (new SxTransparencyColorButton ("none"), { 280, 40, 23, 23 });
        auto* notify = add (new SxNotifyButton ("presetsButton", corvane::getInterfaceImage ("butn_edit"), "Presets"), { 320, 40, 51, 30 });
        notify->setNumber (3);
        auto* tabs = add (new SxCircleTabsComponent (4), { 20, 100, 200, 20 });
        tabs->build();
        tabs->selectTab (1);
        auto* tiles = add (new SxTiledButtons (true), { 20, 140, 460, 60 });
        for (auto caption : { "Crease", "Fold", "Tear" })
        {
            const auto picture = corvane::getInterfaceImageOrStandIn ("box_small", 84, 84, juce::Colour (0xff505050));
            tiles->addButton (picture, picture, picture, caption);
        }
        // Laid out once, when the three tiles are in.
        tiles->layoutTiles();
    }

    void buildChips()
    {
        auto* c = model.colours;
        auto* area = add (new SxComponent ({}), { 20, 40, 310, 300 });
        int y = 0;
        // addRow moves y on by the height plus 4, so these rows start at 0, 54 and 108.
        addRow (*area, new SxLabelFiveColorPickers ("five", "Five Colors", c[0], c[1], c[2], c[3], c[4], false), y, 50);
        addRow (*area, new SxLabelSixColorPickers ("six", "Six Colors", c[0], c[1], c[2], c[3], c[4], c[5], false), y, 50);
        addRow (*area, new SxLabelSevenColorButton ("swatch", "Seven Swatches", model.swatches), y, 50);
        auto* standAloneArea = add (new SxComponent ({}), { 360, 40, 60, 40 });
        standAloneArea->addAndMakeVisible (new SxColorPickerStandAlone ("background", {}, c[5], false));
    }

    void buildSegments()
    {
        auto* quality = add (new SxLabelSegmentController ("imageQualitySegmentController", "Image Quality", &model.quality, false, false), { 20, 40, 258, 50 });
        for (auto choice : { "Low", "Medium", "High" })
            quality->addSegments (choice, 1);
        // Built after the loop has added its three choices, and updated last.
        quality->buildSegments();
        quality->update();
        auto* crease = add (new SxLabelSegmentController ("bulbStyleSegment", "Crease Style", &model.style, true, true), { 20, 110, 258, 30 });
        // Here the segments come from one comma-separated text instead of separate calls.
        crease->setSegmentsFromString ("Crease,Fold");
    }

    void buildCombo()
    {
        auto* area = add (new SxComponent ({}), { 20, 40, 300, 24 });
        int y = 0;
        auto* row = addRow (*area, new SxLabelComboBox ("textFontComboBox", "Font", nullptr, 250), y, 24);
        juce::StringArray names = juce::Font::findAllTypefaceNames();
        // Ids start at 1 because a JUCE combo box uses 0 for "nothing selected". At most twelve
        // fonts are listed, fewer if the system has fewer.
        for (int i = 0; i < juce::jmin (12, names.size()); ++i)
            row->addItem (names[i], i + 1);
        row->setSelectedId (1);

        hueSlider.setSliderStyle (juce::Slider::LinearHorizontal);
        hueSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The slider does not own its look, so the destructor takes it off again while both still
        // exist.
        hueSlider.setLookAndFeel (&hueLook);
        addAndMakeVisible (hueSlider);
        hueSlider.setBounds (20, 100, 300, 40);
    }

    void buildDialogs()
    {
        auto* first = new SxColorButton ("toolA", juce::Colours::grey, juce::Colours::white, true);
        auto* second = new SxColorButton ("toolB", juce::Colours::darkgrey, juce::Colours::white, true);
        auto* tools = add (new SxComponent ({}), { 20, 300, 260, 60 });
        tools->addAndMakeVisible (new SxToolHoldingComponent ("brushTools", "Brush", first, second));
        // Neither this dialog nor the message below is kept or passed to add(). Whatever of them
        // still sits under the page or the panel area at the end goes with the destructor's
        // sweeps.
        new SxTextEditSimpleDialog ("bubbleTextDialog", nullptr, "Bubble text", juce::Font (16.0f), true);
        new SxAlertFadeMessage ("signedUp", "Thank you", nullptr, 400, &panelArea);
    }

    void buildPicker()
    {
        // The two pickers start at different alphas: 0x00 is a fully transparent red, while 0x80
        // in the next one is 128 of 255, about half transparent. They also differ in the last
        // flag.
        add (new SxTransparentColorPicker ("bubbleColor", juce::Colour (0x00ff0000), juce::Colours::white, true, false), { 20, 40, 23, 23 });
        add (new SxTransparentColorPicker ("shadowColor", juce::Colour (0x80ff8000), juce::Colours::white, true, true), { 60, 40, 23, 23 });
    }

    void buildSlideIn()
    {
        auto* panel = new SxSlideInComponent ("optionsPanel", this);
        auto* content = new EditableNumber ("12", nullptr);
        // The content gets its bounds before the panel receives it, and is not added to the page
        // here.
        content->setBounds (20, 20, 50, 20);
        panel->showPanel ("Options", content, "Close");
    }

    // A picture of a page for the wizards: a gradient with its number.
    static juce::Image makePicture (int width, int height, juce::Colour colour, const juce::String& text)
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (colour, 0.0f, 0.0f, colour.darker (0.8f), (float) width, (float) height, false));
        g.fillAll();
        g.setColour (juce::Colours::white);
        // The text grows with the picture: a height of 460 gives 57.5, 300 gives 37.5 and 120
        // gives 15.
        g.setFont ((float) height / 8.0f);
        g.drawText (text, image.getBounds(), juce::Justification::centred);
        return image;
    }

    void buildInfoWizard()
    {
        std::vector<juce::Image> pages;
        for (int i = 0; i < 3; ++i)
            pages.push_back (makePicture (680, 460, juce::Colour::fromHSV ((float) i / 3.0f, 0.5f, 0.7f, 1.0f), "Page " + juce::String (i + 1)));

        // The size passed here is that of the pictures made above, 680 by 460; change the two
        // together.
        auto* wizard = SxInfoWizardController::show (pages, "gallery", true, "infoPage", 680.0f, 460.0f);
        auto* editor = new juce::TextEditor ("emailEditor");
        editor->setTextToShowWhenEmpty ("your e-mail address", juce::Colours::grey);
        auto* submit = new juce::TextButton ("Sign Up");
        wizard->setSignUpComponents (editor, submit, nullptr, nullptr);
        // Positioned after the wizard has received them. The field ends at x = 400 and the button
        // starts at 410, both near the foot of the 460 high page.
        editor->setBounds (200, 380, 200, 24);
        submit->setBounds (410, 380, 80, 24);
    }

    void buildTips()
    {
        // Kept in a variable because the tip below takes this button as its target; the second
        // button is not tied to a tip.
        auto* target = add (new juce::TextButton ("Effects"), { 600, 120, 90, 26 });
        add (new juce::TextButton ("Presets"), { 300, 420, 90, 26 });
        SxSingleWizardController::show (makePicture (600, 120, juce::Colour (0xff3a6ea5), "Drag a photo here"), "gallery", true, false, 20, false);
        // The picture hint is modal; the tip chain shows once it is dismissed.
        SxPopupWizardController::show ("gallery", { { "Choose one of the three effects here, then shape it with the sliders.", target, false } }, true);
    }

    void buildCanvas()
    {
        // Held by the page because the dialog is given only the plain pointer. As a member
        // declared before canvasDialog, the mask is released after the dialog in any case.
        canvasMask.reset (SxImageAlphaByte::create (1400, 500));
        canvasMask->fill (255);
        canvasDialog = std::make_unique<SxDrawCanvasDialogComponent> ("drawDialog", nullptr);
        SxDrawing drawing (1);
        // Draws a wave as one stroke of 121 points. x runs from 80 to 80 + 120 * 4.5 = 620 and y
        // stays between 65 and 185. The sine covers 10 radians, a little over one and a half
        // waves.
        for (int i = 0; i <= 120; ++i)
            drawing[0].push_back (SxPathPoint (80.0f + (float) i * 4.5f, 125.0f + 60.0f * std::sin ((float) i / 12.0f), 1.0f));
        canvasDialog->showDialog (drawing, canvasMask.get(), "Sign Here");
        canvasDialog->canvas->redrawStrokes();
    }

    void buildNewProject()
    {
        std::vector<juce::Image> tips;
        // Runs parallel to tips: caption i belongs to picture i, so both are filled in the same
        // loop.
        juce::StringArray captions;
        for (int i = 0; i < 3; ++i)
        {
            tips.push_back (makePicture (400, 300, juce::Colour::fromHSV (0.55f + (float) i * 0.1f, 0.4f, 0.6f, 1.0f), "Tip " + juce::String (i + 1)));
            captions.add ("Tip " + juce::String (i + 1) + ": pictures can be dragged onto the size tiles.");
        }

        auto* wizard = add (new SxNewProjectWizard (nullptr, tips, "https://zendriworks.example", captions), { 60, 50, 880, 520 });
        // Built after add(), when the wizard already has its parent and its size of 880 by 520.
        wizard->buildWizard();
    }

    void buildSettings()
    {
        auto* preferences = add (new SxPreferenceController(), { 20, 40, 300, 230 });
        // As with the new project wizard, the interface is built once the component has its parent
        // and bounds.
        preferences->buildInterface();
        auto* rowArea = add (new SxComponent ({}), { 340, 40, 300, 60 });
        auto* row = new SxCustomImageComponent ({}, "Background Image");
        rowArea->addAndMakeVisible (row);
        auto* property = add (new SxTextPropertyComponent ("Texture", 200, false), { 340, 120, 300, 25 });
        property->setText ("papers/sketch01.jpg");
    }

    // Each row in a holder of its own, since a row fills its parent's width.
    template <typename Row>
    Row* addRow (juce::Component& column, Row* row, int& y, int height)
    {
        auto* holder = new SxComponent ({});
        column.addAndMakeVisible (holder);
        holder->setBounds (0, y, column.getWidth(), height);
        holder->addAndMakeVisible (row);
        // The row already has its parent here, but nothing bound after addRow returns is in place
        // yet. Callers that then set value pointers or ranges call update() again for that reason.
        row->update();
        y += height + 4;
        return row;
    }

    void buildRows()
    {
        // The rows page fills two columns. The left one uses 394 for its nine rows and 36 for the
        // gaps, 430 of the 450 available; the right one restarts y at 0 directly in panelArea and
        // needs 416 of its 480. A new row has to fit in what is left.
        auto& m = model;
        // Set before the rows are made, since several share these two colours by address: the
        // first goes to the glow, split toning, shadow and light rows, the second to split toning,
        // paper tint and light.
        m.tints[0] = corvane::argbBytes (255, 200, 120, 60);
        m.tints[1] = corvane::argbBytes (255, 60, 120, 200);
        auto* left = add (new SxComponent ({}), { 10, 26, 300, 450 });
        int y = 0;

        auto* three = addRow (*left, new SxLabelThreeSliders ("creaseRow", this, "Depth", "Crinkle", "Width"), y, 44);
        three->setValuePointer (&m.values[0]);
        three->bindSecondSlider (&m.values[1]);
        three->bindThirdSlider (&m.values[2]);
        // addRow updated the row before its three values were bound, so it is updated again to
        // show 0.2, 0.5 and 0.8.
        three->update();
        auto* two = addRow (*left, new SxLabelTwoSliders ("sizeRow", this, "Size", "Softness"), y, 44);
        two->setValuePointer (&m.values[3]);
        two->bindSecondSlider (&m.values[4]);
        two->update();
        addRow (*left, new SxBlackAndWhiteButtonSlider ("tone", this, "Tone"), y, 44);
        addRow (*left, new SxLabelSliderButton ("amount", this, "Amount", "Reset"), y, 23);
        addRow (*left, new SxHueSelectionSlider ("hue", this, "Hue"), y, 67);
        addRow (*left, new SxColorChipDualSelectionSlider ("glow", this, "Glow", "Spread", &m.tints[0], false), y, 44);
        addRow (*left, new SxTwoColorChipSelectionSlider ("toning", this, "Split Toning", &m.tints[0], &m.tints[1], false), y, 44);
        // The lists get plain pointers into the page's pictures. The vectors behind them do not
        // change after the constructor, so the pointers hold for as long as the page does.
        addRow (*left, new SxColorChipImageListSlider ("paper", this, "Paper Tint", &m.tints[1], pictures.count(), pictures.data.data(), pictures.names.data(), pictures.sizes.data(), "Papers", false), y, 60);
        // The brush slider takes the bounds its owner gives it.
        auto* brush = addRow (*left, new SxBrushSizeSlider ("brushSize", this), y, 24);
        brush->setBounds (brush->getParentComponent()->getLocalBounds());

        y = 0;
        addRow (panelArea, new SxLabelRoundSlider ("angle", this, "Angle"), y, 40);
        auto* shadow = addRow (panelArea, new SxLabelSliderColorPickerRoundSlider ("shadow", this, "Shadow", &m.tints[0], false), y, 54);
        // The shadow and light rows are bound to the same angle in the model. Only the shadow
        // binds a distance as well.
        shadow->offsetControl->setAngleBinding (&m.angle);
        shadow->offsetControl->setDistanceBinding (&m.distance);
        shadow->update();
        auto* light = addRow (panelArea, new SxLabelSliderDualColorPickerRoundSlider ("light", this, "Light", &m.tints[0], &m.tints[1], false), y, 54);
        // Set before the angle is bound and the row updated, so that both happen in this mode.
        light->offsetControl->rimMode = true;
        light->offsetControl->setAngleBinding (&m.angle);
        light->update();
        addRow (panelArea, new SxLabelImageList ("textureList", "Texture", pictures.count(), pictures.data.data(), pictures.names.data(), pictures.sizes.data(), "Textures", false, false, {}, true, true), y, 60);
        addRow (panelArea, new SxLabelDualImageList ("paperList", "Paper", pictures.count(), pictures.data.data(), pictures.names.data(), pictures.sizes.data(), "Papers", "Edge", pictures.count(), pictures.data.data(), pictures.names.data(), pictures.sizes.data(), "Edges", false, false, {}), y, 60);
        addRow (panelArea, new SxLabelImageListTwoSliders ("brushRow", this, "Size", "Flow", pictures.count(), pictures.data.data(), pictures.names.data(), pictures.sizes.data(), "Brushes", false), y, 60);
        addRow (panelArea, new SxLabelDualImageListSlider ("pattern", this, "Pattern", pictures.count(), pictures.data.data(), pictures.names.data(), pictures.sizes.data(), "Patterns", pictures.count(), pictures.data.data(), pictures.names.data(), pictures.sizes.data(), "Masks", false), y, 60);
    }

    void buildStrip()
    {
        auto* strip = add (new SxHorizontalMobileImageList ("strip"), { 20, 40, 50, 50 });
        strip->setMemorySource (pictures.count(), pictures.data.data(), pictures.names.data(), pictures.sizes.data());
        strip->popUp = true;
        strip->title = "Textures";
        // The source and the two fields above are set first, and the list is clicked open only
        // after the rebuild.
        strip->rebuild();
        strip->clickMainButton();
    }

    void fillHistory()
    {
        // Emptied first, so a second call gives the same list and not a longer one.
        history.colours.clear();

        for (int i = 0; i < 20; ++i)
            history.colours.push_back (corvane::argbBytesFromColour (juce::Colour::fromHSV ((float) i / 20.0f, 0.7f, 0.9f, 1.0f)));

        // Twenty colours, 18 degrees of hue apart, are followed by seven zero entries to make 27.
        history.colours.resize (27, 0);
    }

    void buildColours()
    {
        // Filled before the selectors exist, since the second one is given the history's address.
        fillHistory();
        auto* selector = add (new SxColourSelectorBase (SxColourSelectorBase::showColourspace | SxColourSelectorBase::showSliders | SxColourSelectorBase::showColourAtTop | SxColourSelectorBase::showAlphaChannel, 4, 7), { 20, 30, 300, 300 });
        // The look is a member of the page and the selector goes in the destructor body, so the
        // look outlives its user.
        selector->setLookAndFeel (&sliderLook);
        // Less than full alpha, to give the alpha channel something to show. The selector in the
        // panel area is made without the alpha flag.
        selector->setCurrentColour (juce::Colour (40, 160, 220).withAlpha (0.7f), false);

        auto* holder = new SxComponent ({});
        panelArea.addAndMakeVisible (holder);
        holder->setBounds (0, 20, 300, 298);
        holder->addAndMakeVisible (new SxColorSelectorPro ("colorSelectorPro", &history, nullptr, model.proColour, SxColourSelectorBase::showColourspace | SxColourSelectorBase::showColourAtTop, 4, 7));
    }

    void buildHistory()
    {
        fillHistory();
        auto* row = new SxLabelColorPickerWithColorHistory ("HandTintBrushColorPicker", "Brush Color", &history, model.brushColour, 1, false);
        auto* holder = add (new SxComponent ({}), { 20, 30, 250, 200 });
        holder->addAndMakeVisible (row);
        // Sets the label directly and without telling listeners, so the page can show a palette's
        // name without one being loaded here.
        row->paletteLabel->setText (juce::String (SxLabelColorPickerWithColorHistory::paletteLabelPrefix) + "Autumn", juce::dontSendNotification);
        // Calls the click handler itself for the fourth chip. Button::triggerClick would post a
        // message and act only later; this way the change is made before build() returns.
        row->buttonClicked (row->chips[3]);

        // Uses the same history object as the row on the left.
        auto* strip = new ColorHistoryComponent ("historyStrip", &history, nullptr);
        auto* stripHolder = new SxComponent ({});
        panelArea.addAndMakeVisible (stripHolder);
        stripHolder->setBounds (10, 40, 280, 198);
        stripHolder->addAndMakeVisible (strip);
    }

    void buildPalettes()
    {
        // Paired by index with the names below; the loop's five passes need five of each.
        const juce::Colour bases[] = { juce::Colours::orange, juce::Colours::teal, juce::Colours::purple, juce::Colours::olive, juce::Colours::crimson };
        const char* names[] = { "Autumn", "Sea", "Dusk", "Moss", "Embers" };

        for (int p = 0; p < 5; ++p)
        {
            ColorHistoryAddon palette;
            // Nine shades a palette: the hue turns by 0.03 a step, 0.24 in all, while the
            // brightness climbs from 0.4 to 0.4 + 0.06 * 8 = 0.88.
            for (int i = 0; i < 9; ++i)
                palette.colours.push_back (corvane::argbBytesFromColour (bases[p].withRotatedHue ((float) i * 0.03f).withBrightness (0.4f + 0.06f * (float) i)));
            // Writes real files, which is why main gives this page a home folder of its own. A new
            // page that writes files has to be added to the list there.
            corvane::writeColorPaletteFiles (corvane::getColorPaletteFile (names[p]), palette);
        }

        (new SxColorPaletteList())->showList (nullptr);
    }

    void buildPro()
    {
        auto* left = add (new SxComponent ({}), { 20, 30, 300, 200 });
        int y = 0;
        auto* opacity = addRow (*left, new SxLabelSliderPro ("manualBrushOpacitySlider02", this, "Brush Opacity"), y, 34);
        opacity->setValuePointer (&model.proValues[0]);
        opacity->update();
        auto* size = addRow (*left, new SxProBrushSizeSlider ("manualBrushSizeSlider02", this, "Brush Size"), y, 34);
        // The range comes before the binding, because the bound value of 120 lies far outside the
        // 0 to 1 that the opacity row uses.
        size->setRange (1.0, 400.0, 1.0);
        size->setValuePointer (&model.proValues[1]);
        size->update();
        auto* red = addRow (*left, new SxLabelSliderPro ("redSlider", this, "Red"), y, 34);
        red->setRange (0.0, 255.0, 0.0);
        // This row has no value pointer. Its number is set by hand after the range and after
        // addRow's update, without notifying listeners. The interval of 0 above leaves the slider
        // without steps.
        red->setValue (180.0, juce::dontSendNotification);

        auto* tabs = new SxTabController (&model.tab, "toolEffectTabController");
        // The three rows above end before y = 30 + 3 * 38 = 144, so the tabs can start at 160 over
        // the empty foot of that column.
        auto* tabHolder = add (new SxComponent ({}), { 20, 160, 300, 200 });
        tabHolder->addAndMakeVisible (tabs);
        // Done after the tabs are in their holder, because the expression reads parent.width. With
        // a holder 300 wide it gives a strip from 0, 0 to 300, 20.
        corvane::setBoundsFromExpression (*tabs, "0, 0, left + parent.width, top + 20");
        tabs->buildTabs (3, 6, 4);

        for (int t = 0; t < 3; ++t)
        {
            // Page t gets t + 1 rows, so the three pages hold one, two and three. That makes it
            // visible which page is open.
            for (int i = 0; i <= t; ++i)
            {
                auto* rowOnPage = new SxLabelSliderPro ("tab" + juce::String (t) + "Row" + juce::String (i), this, "Page " + juce::String (t + 1));
                rowOnPage->setSize (300, 34);
                tabs->tabs[t]->appendControl (rowOnPage, false);
            }
            tabs->tabs[t]->relayout();
        }

        tabs->update();
        // Runs one fade-in tick by hand instead of waiting for the timer, once the pages are
        // filled and updated.
        tabs->timerCallback (SxTabController::fadeInTimerId);

        for (int i = 0; i < 3; ++i)
        {
            juce::Image images[3];
            for (int k = 0; k < 3; ++k)
            {
                images[k] = juce::Image (juce::Image::ARGB, 60, 60, true);
                juce::Graphics g (images[k]);
                // One hue per tool and one brightness per picture: 0.5, 0.7 and 0.9. The image
                // starts out transparent, so only the circle shows.
                g.setColour (juce::Colour::fromHSV ((float) i / 3.0f, 0.5f, 0.5f + 0.2f * (float) k, 1.0f));
                g.fillEllipse (6.0f, 6.0f, 48.0f, 48.0f);
            }
            // The array owns the tools and the bar gets plain pointers. The bar is deleted in the
            // page's destructor body, before the array is destroyed.
            galleryTools.add (new SxTool ("tool" + juce::String (i), images[0], images[1], images[2]));
        }

        auto* bar = add (new SxToolLayoutController(), { 0, 420, 500, 50 });
        for (int i = 0; i < 3; ++i)
        {
            auto* options = new SxLabelSliderPro ("options" + juce::String (i), this, "Option " + juce::String (i + 1));
            options->setSize (200 + 30 * i, 34);
            // Without a positioner nothing recomputes the row's bounds, so the size set next
            // holds: widths of 200, 230 and 260, all 34 high.
            options->setPositioner (nullptr);
            options->setSize (200 + 30 * i, 34);
            options->update();
            bar->addTool ("tool" + juce::String (i), options, galleryTools[i]);
        }
        // Called once, after the three tools have been added under the ids they were made with.
        bar->buildToolBar();
    }

    juce::String page;
    // Members go in reverse order, after the destructor body has deleted the pieces that point at
    // them. Anything new that a piece refers to belongs here as a member, not as a local of its
    // build method.
    ColorHistoryAddon history;
    SxSliderLookAndFeel sliderLook;
    juce::OwnedArray<SxTool> galleryTools;
    GalleryPictures pictures;
    Model model;
    juce::Component effectPanelMarker, presetStripMarker;
    corvane::Retained<SxImageAlphaByte> canvasMask;
    std::unique_ptr<SxDrawCanvasDialogComponent> canvasDialog;
    juce::Component panelArea;
    // Declared before the slider that uses it, so the slider is destroyed first.
    SxHueSelectSliderLookAndFeel hueLook;
    juce::Slider hueSlider;
};
} // namespace

// Reads the options, moves the home folder if the page may write, starts JUCE, shows the page for
// the asked time and takes it down in order. The page lives in an inner scope so that it is gone
// before the framework shuts down.
int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // An option given last without its value reads one past the end, where StringArray returns an
    // empty string: no seconds, no picture or no page name. None of these is reported.
    const int seconds = args.contains ("--seconds") ? args[args.indexOf ("--seconds") + 1].getIntValue() : 3;
    const auto shot = args.contains ("--shot") ? args[args.indexOf ("--shot") + 1] : juce::String();
    const auto which = args.contains ("--page") ? args[args.indexOf ("--page") + 1] : juce::String ("simple");

    // The colour pages may write palettes and the colour history: into a home of
    // their own, never the user's.
    const auto galleryHome = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("panel-gallery-home");
    if (juce::StringArray { "colours", "history", "palettes", "pro" }.contains (which))
    {
        // Starts from an empty folder, so palettes from an earlier run do not turn up in this one.
        galleryHome.deleteRecursively();
        galleryHome.createDirectory();
        setenv ("HOME", galleryHome.getFullPathName().toRawUTF8(), 1);
        // Set as well because a value already in the user's environment would take precedence over
        // the .config folder under HOME. Both have to be in place before anything looks up a
        // settings folder.
        setenv ("XDG_CONFIG_HOME", galleryHome.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    // START_JUCE_APPLICATION normally provides this function. The gallery has its own main and no
    // application object, so it returns null.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return nullptr; };
    // The variable has the namespace's name, but a name in front of :: is looked up without regard
    // to variables, so juce:: below still means the namespace.
    juce::ScopedJuceInitialiser_GUI juce;

    {
        PanelPage page (which);
        page.setBounds (0, 0, PanelPage::isLargePage (which) ? 1000 : 800, PanelPage::isLargePage (which) ? 640 : 480);
        page.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        page.setVisible (true);
        // Messages are handled for 300 ms so that the window can appear before build() opens
        // pieces over it. The 1200 ms after it let timers and animations run before the picture is
        // taken.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        page.build();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1200);

        if (shot.isNotEmpty())
        {
            // The snapshot draws the page and its children. A piece that opened in a window of its
            // own is not in it.
            auto image = page.createComponentSnapshot (page.getLocalBounds());
            // getChildFile takes an absolute path as it is, so --shot may be given either way.
            juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (shot));
            // FileOutputStream continues at the end of an existing file, so without this the new
            // PNG would be appended to the old one.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }

        // The 300 and 1200 ms already spent count towards the time asked for: 3 seconds leave 1500
        // ms. The lower limit matters, since a negative time makes this loop run until a quit
        // message; --seconds 1 would give -500.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmax (0, seconds * 1000 - 1500));

        // Each call ends one modal state, so the next query finds the component beneath it, until
        // none is left. No piece is then still modal when the page is destroyed.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);

        page.removeFromDesktop();
    }

    // Panels that delete themselves go before the framework does.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    return 0;
}
