/*
 * Builds one page of sample widgets and, on request, opens a single pop-up over it. The page
 * registers itself as the ToolkitHost before it makes any widget, then wires a layer with three
 * tab pages into the tab controller and the tool row. The rows are given addresses of the page's
 * own value fields, and the tab and tool controllers hold pointers to its layer and manager, so
 * the destructor takes things apart in a fixed order. A caller constructs the page, puts it on the
 * desktop and then calls show with one word.
 */
#pragma once

// The second gallery page: tabs, tool row, chips, choosers, frames, buttons,
// and on request one of the pop-ups, dialogs or alerts opened over them.

#include "GalleryTeardown.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/ColourBytes.h"
#include "widgets/GenericImageList.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxAlertComponent.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxMainLookAndFeel.h"
#include "widgets/SxNamingDialog.h"
#include "widgets/SxPainters.h"
#include "widgets/SxPanelComponent.h"
#include "widgets/SxPopoverComboBox.h"
#include "widgets/SxPreferenceComponent.h"
#include "widgets/SxSliderRows.h"
#include "widgets/SxTabs.h"
#include "widgets/SxToolTabController.h"
#include "widgets/ToolkitHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace gallery
{
// A tool button with a plain round icon, since the tool artwork is not linked.
class IconTool : public SxTool
{
public:
    IconTool (const juce::String& name, juce::Colour colour) : SxTool (name, makeIcon (colour), makeIcon (colour), makeIcon (colour.brighter()))
    {
        setTooltip ("Moves the picture around when it is larger than the window.");
        // Made with plain new; addAndMakeVisible takes no ownership, so the destructor has to free
        // it.
        auto* label = new juce::Label ({}, name + " options");
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setBounds (0, 2, 200, 22);
        optionsPanel->addAndMakeVisible (label);
        optionsPanel->setSize (220, 27);
    }

    // Runs before the SxTool part is destroyed, so optionsPanel can still be reached and its label
    // freed here.
    ~IconTool() override { optionsPanel->deleteAllChildren(); }

private:
    static juce::Image makeIcon (juce::Colour colour)
    {
        // The last argument clears the image to transparent, so the corners outside the circle
        // show what lies behind. The circle sits centred: 6 + 36 + 6 = 48.
        juce::Image icon (juce::Image::ARGB, 48, 48, true);
        juce::Graphics g (icon);
        g.setColour (colour);
        g.fillEllipse (6.0f, 6.0f, 36.0f, 36.0f);
        return icon;
    }
};

// A pop-up menu's items drawn with a look-and-feel, as its menu window would.
class MenuPreview : public juce::Component
{
public:
    explicit MenuPreview (juce::LookAndFeel& lookToUse) : look (lookToUse) { setSize (200, 6 * 24 + 9); }

    void paint (juce::Graphics& g) override
    {
        look.drawPopupMenuBackground (g, getWidth(), getHeight());

        // The five flags stand in the same order as the matching arguments of drawPopupMenuItem;
        // keep them so, as the table below fills them by position.
        struct Item
        {
            const char* text;
            bool separator, active, highlighted, ticked, submenu;
            const char* shortcut;
        };

        const Item items[] = {
            { "Open Image", false, true, false, false, false, "Ctrl+O" },
            { "Save Preset", false, true, true, false, false, "" },
            { "Show Tooltips", false, true, false, true, false, "" },
            { "", true, true, false, false, false, "" },
            { "Crop (disabled)", false, false, false, false, false, "" },
            { "Effects", false, true, false, false, true, "" },
        };

        // Rows stack by a running y: the first three items start at 0, 24 and 48, the separator at
        // 72, then the last two at 81 and 105, since a separator takes 9 pixels instead of 24.
        int y = 0;
        for (const auto& item : items)
        {
            const int h = item.separator ? 9 : 24;
            // The two nulls are the icon and the text colour override, so the look-and-feel picks
            // the colours itself.
            look.drawPopupMenuItem (g, { 0, y, getWidth(), h }, item.separator, item.active, item.highlighted, item.ticked, item.submenu, item.text, item.shortcut, nullptr, nullptr);
            y += h;
        }
    }

private:
    // Held by reference, so the look-and-feel must outlive the preview. The page's look is a
    // member, which is still there while the destructor body runs.
    juce::LookAndFeel& look;
};

// The page's constructor names tab pages 0, 1 and 2, and show ("tab") presses strip button 2, so
// change this count together with those.
class PagedLayer : public Layer
{
public:
    int getTabPageCount() const override { return 3; }
    bool getTabPageFlag() const override { return true; }
};

// Host, callback target and owner in one. It overrides none of the methods of the two callback
// interfaces, so choices made in the combo box or the naming dialog end in the base versions. Most
// widgets are held by raw pointer as child components; the tooltip window, the Pan and Zoom tools
// and the layer have their own release steps.
class ToolkitTwoPage : public juce::Component,
                       public corvane::ToolkitHost,
                       public SxPopoverComboBoxCallback,
                       public SxNamingDialogCallback
{
public:
    ToolkitTwoPage()
    {
        // An opaque component must cover its whole area; paint does so by filling with a solid
        // colour.
        setOpaque (true);
        setLookAndFeel (&look);
        // Done before any widget is made, so code that asks for the host finds this page. Until
        // the tools are created further down, getPanTool returns null and getTools returns two
        // null pointers.
        corvane::setToolkitHost (this);

        // The effect panel at the right, 256 wide, as the grain chooser expects.
        effectPanel = new SxComponent ("effectControlComponent");
        effectPanel->setComponentID ("effectControlComponent");
        addAndMakeVisible (effectPanel);
        // The right edge falls at 824 + 256 = 1080, which leaves a 20 pixel margin in the 1100
        // wide page.
        effectPanel->setBounds (824, 70, 256, 560);

        // Added first so that it lies behind the strip and the tabs. It must have its parent
        // before the expression is applied, since that reads the parent's size: here it gives 0,
        // 0, 256, 560.
        auto* effectFill = new ColorComponent();
        effectFill->colour = juce::Colour (38, 38, 38);
        effectPanel->addAndMakeVisible (effectFill);
        corvane::setBoundsFromExpression (*effectFill, "0, 0, left + parent.width, top + parent.height");

        strip = new SxTabSegmentController();
        strip->centred = false;
        effectPanel->addAndMakeVisible (strip);
        strip->setBounds (0, 0, 256, 34);
        tabs = new SxMainTabController();
        effectPanel->addAndMakeVisible (tabs);
        // The strip's 34 pixels and these 526 fill the panel's height of 560.
        tabs->setBounds (0, 34, 256, 526);
        // The strip and the tab controller point at each other, so neither may be replaced without
        // setting both links again.
        tabs->tabStrip = strip;
        strip->owner = tabs;

        layer.createUI();
        const auto pages = layer.getTabPages();
        pages[0]->setName ("Basic");
        pages[1]->setName ("Grain");
        pages[2]->setName ("Toning");

        auto* strength = new SxLabelSlider ("brightnessSlider", nullptr, "Brightness", false);
        // The row gets the address of a page member, not a copy of the number. The members already
        // have their starting values here, because they are initialised before the constructor
        // body runs.
        strength->setValuePointer (&brightness);
        pages[0]->addControl (strength, false);

        // The row is handed the page's tone array, and the large chip further down is handed the
        // same four bytes.
        toneRow = new SxColorChipSelectionSlider ("toneColorSlider", nullptr, "Tone Strength", tone, false, false);
        toneRow->setValuePointer (&toneStrength);
        toneRow->picker->setTooltip ("Click to choose the tone colour.");
        pages[0]->addControl (toneRow, false);

        grainRow = new SxLabelImageListSlider ("grainImageListSlider", nullptr, "Grain Strength", "Corvane_Thumbnail_Grains", "Grain", false, false, "0, 0, left + parent.width, top + parent.height", true, true, false);
        grainRow->setValuePointer (&grain);
        pages[0]->addControl (grainRow, false);

        // Runs after the rows and their value pointers are in place. The Toning page goes through
        // it too, though it has no rows.
        for (auto* page : pages)
        {
            page->relayout();
            page->update();
        }

        tabs->layer = &layer;
        for (auto* page : pages)
            tabs->addTab (page);
        tabs->layoutTabStrip();
        tabs->selectTab (0, false);

        // The tool row with two main tools and the layer's spotlight tool.
        panTool = std::make_unique<IconTool> ("Pan", juce::Colour (0xffa8adb0));
        zoomTool = std::make_unique<IconTool> ("Zoom", juce::Colour (0xff8a8e90));
        // This tool is handed to the layer, and layer.deleteTools() in the destructor releases it;
        // Pan and Zoom belong to the page's own unique_ptrs.
        layer.addTool (new IconTool ("Spotlight", juce::Colour (0xff4fc3d4)));
        manager.appendLayer (&layer);
        manager.selectLayer (&layer, true);
        toolRow = new SxToolTabController (&manager);
        addAndMakeVisible (toolRow);
        toolRow->setBounds (20, 40, 500, 30);
        // Comes after the tools exist and the layer is selected, as the row is to show both the
        // host's tools and the layer's.
        toolRow->refreshTools (true, true);

        auto* frame = new SxPanelComponent (false, false);
        frame->setTitle ("Select Color");
        addAndMakeVisible (frame);
        frame->setBounds (20, 100, 320, 160);
        frame->buildPanel();

        const auto addCaption = [this] (const juce::String& text, int x, int y)
        {
            auto* label = new juce::Label ({}, text);
            label->setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.6f));
            label->setFont (juce::Font (12.0f));
            addAndMakeVisible (label);
            label->setBounds (x, y, 400, 18);
        };

        addCaption ("SxToolTabController: tools at 0, 39, 78, divider 120, options 140", 20, 18);
        addCaption ("SxPanelComponent 320 x 160", 20, 80);
        addCaption ("Buttons", 360, 80);
        addCaption ("Colour chips, painters", 360, 200);
        addCaption ("SxPopoverComboBox target", 20, 280);
        // Starts at 690, well left of the panel: captions are 400 wide, so this one ends at 1090,
        // while one starting at 824 would run past the page's 1100.
        addCaption ("Effect panel (256 wide): SxTabSegmentController + SxMainTabController", 690, 48);

        auto* ok = new SxRoundRectangleButton ("savePresetDoneButton", "Ok", {}, 3, corvane::argbBytes (255, 79, 195, 212), corvane::argbBytes (255, 79, 195, 212), corvane::argbBytes (255, 81, 196, 212), corvane::argbBytes (255, 61, 176, 192));
        addAndMakeVisible (ok);
        ok->setBounds (360, 105, 71, 22);
        auto* cancel = new SxRoundRectangleButton ("cancelPresetDoneButton", "Cancel", {}, 3, corvane::argbBytes (255, 75, 75, 75), corvane::argbBytes (255, 75, 75, 75), corvane::argbBytes (255, 79, 195, 212), corvane::argbBytes (255, 59, 59, 59));
        addAndMakeVisible (cancel);
        cancel->setBounds (440, 105, 71, 22);
        auto* done = new SxThreeImageButton ("savePreferenceDoneButton", "Done", false);
        addAndMakeVisible (done);
        done->setBounds (360, 140, 92, 23);
        auto* active = new SxThreeImageButton ("renderButton", "Render", true);
        addAndMakeVisible (active);
        active->setBounds (460, 140, 92, 23);

        juce::Image icon (juce::Image::ARGB, 40, 40, true);
        {
            // The inner block ends the Graphics object before the image is passed to the button.
            // The frame is centred in the 40 x 40 icon: 8 + 24 + 8 across and 10 + 20 + 10 down.
            juce::Graphics g (icon);
            g.setColour (juce::Colours::white);
            g.drawRect (8, 10, 24, 20, 3);
        }
        auto* menuButton = new SxMainMenuButton ("cropButton", icon, "Crop the picture.");
        addAndMakeVisible (menuButton);
        menuButton->setTopLeftPosition (570, 137);

        auto* chip = new SxLabelColorPicker ("backgroundColorChip", "Background Color", background, false, false);
        chip->picker->setShowAlpha (true);
        // Drops any positioner the chip has, so that the fixed bounds below are not worked out
        // again from an expression.
        chip->setPositioner (nullptr);
        addAndMakeVisible (chip);
        chip->setBounds (360, 225, 120, 35);
        chip->update();

        auto* bigChip = new SxLabelColorPicker ("largeChip", "Large Chip", tone, true, false);
        bigChip->setPositioner (nullptr);
        addAndMakeVisible (bigChip);
        bigChip->setBounds (480, 215, 200, 60);
        bigChip->update();

        auto* thin = new WhiteTurquoiseBorderComponent ("TempImageComp");
        addAndMakeVisible (thin);
        thin->setBounds (700, 220, 40, 40);
        auto* thick = new WhiteTurquoiseThickBorderComponent();
        addAndMakeVisible (thick);
        thick->setBounds (750, 220, 40, 40);

        popoverTarget = new juce::TextButton ("Open...");
        addAndMakeVisible (popoverTarget);
        popoverTarget->setBounds (20, 300, 100, 24);
        popover = new SxPopoverComboBox ("openProjectImageComboBox", 100, 150, true);
        // Added without being made visible; it stays hidden until show ("popover") opens it at the
        // target button.
        addChildComponent (popover);
        popover->callback = this;
        for (auto text : { "Open Image", "Open Project", "Recent", "Samples", "Help" })
            popover->addItem (text);
        // The item is found by its text, so this has to follow the loop that adds it.
        popover->setItemEnabled ("Help", false);
    }

    ~ToolkitTwoPage() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        // The tooltip window is a child of this page but owned by a unique_ptr, and it uses the
        // page's look. Releasing it now takes it out of the children before they are deleted
        // below.
        tooltipWindow.reset();

        // Each exitModalState call takes the front component out of the modal state, so the loop
        // ends when none is left.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);

        // The order matters from here: the tab controller lets go of the pages before the layer
        // releases them, and the tool row is deleted while the tools and the manager it uses still
        // exist. Deleting the row also removes it from the page's children.
        tabs->clearTabs();
        delete toolRow;
        layer.releaseUI();
        layer.deleteTools();
        // The layer is declared after the manager and so is destroyed first; without this the
        // manager would be left holding a pointer to a dead layer.
        manager.detachLayer (&layer);
        panTool.reset();
        zoomTool.reset();
        corvane::setToolkitHost (nullptr);
        deleteChildrenInOrder (*this);
        // The look is a member and dies after this body, so the page must stop using it first.
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff262626)); }

    // ToolkitHost
    juce::Component* getMainComponent() override { return this; }
    // Keeps the flag for getModalBeepFlag. The false means the component does not take keyboard
    // focus, and c must not be null.
    void enterModal (juce::Component* c, int beep) override
    {
        beepFlag = beep;
        c->enterModalState (false);
    }
    juce::Component* exitModal (juce::Component* c) override
    {
        // Accepts null and components that are not modal. The false lets a component that lies
        // under another modal one count as modal too.
        if (c != nullptr && c->isCurrentlyModal (false))
            c->exitModalState (1);
        // Gives the modal component that is now in front, or null when there is none.
        return juce::Component::getCurrentlyModalComponent();
    }
    int getModalBeepFlag() override { return beepFlag; }
    juce::Component* getPanelParent() override { return effectPanel; }
    std::vector<SxTool*> getTools() override { return { panTool.get(), zoomTool.get() }; }
    SxTool* getPanTool() override { return panTool.get(); }

    // Opens one pop-up, dialog or alert over the page.
    void show (const juce::String& what)
    {
        // Words are matched exactly, with case, and an unknown one opens nothing. The dialogs and
        // alerts made with new are not stored in the page; the other branches drive widgets the
        // constructor has already built, so they rely on its pointers being set.
        if (what == "naming")
            new SxNamingDialog ("PresetSaveDialog", this, "Save Preset");
        else if (what == "alert")
            new SxAlertComponent ("ExceededLayers", "Too Many Layers", "You have reached the most layers a picture can hold. Remove a layer before you add another one.", nullptr);
        else if (what == "plugin")
            new SxPluginAlertComponent ("pluginQuitAlert", "Apply Changes?", "Apply the effect to the picture before you quit?", nullptr);
        else if (what == "popover")
            popover->showPopover (popoverTarget);
        else if (what == "chip")
            toneRow->picker->triggerClick();
        else if (what == "grain")
            grainRow->imageList->clickMainButton();
        else if (what == "preferences")
            showPreferences();
        else if (what == "tab")
            strip->buttonClicked (strip->buttons[2]);
        else if (what == "menu")
            showMenu();
        else if (what == "tooltip")
            showTooltip();
    }

private:
    void showPreferences()
    {
        auto* preferences = new SxPreferenceComponent();
        preferences->setName ("preferenceDialog");
        addAndMakeVisible (preferences);
        // The size comes first because the x expression reads the component's own width. On a 1100
        // wide page x is 550 - 225 = 325, and y = -236 with a height of 235 puts the dialog just
        // above the top edge.
        preferences->setSize (450, 235);
        corvane::setBoundsFromExpression (*preferences, "(parent.width / 2) - (width / 2), -236, left+450, top+235");
        // With the positioner gone, the expression cannot pull the dialog back while the animation
        // moves it.
        preferences->setPositioner (nullptr);
        // The target y is -236 + 235 - 25 = -26, so the dialog slides down in 300 ms and its top
        // 26 pixels stay out of view.
        animator.animateComponent (preferences, preferences->getBounds().withY (preferences->getY() + preferences->getHeight() - 25), 1.0f, 300, false, 0.5, 0.5, 10);
        enterModal (preferences, 1);
    }

    // A menu window needs a focused application; its items are drawn here instead.
    void showMenu()
    {
        auto* preview = new MenuPreview (look);
        addAndMakeVisible (preview);
        // The button ends at 300 + 24 = 324, so the preview starts at 20, 328.
        preview->setTopLeftPosition (popoverTarget->getX(), popoverTarget->getBottom() + 4);
    }

    void showTooltip()
    {
        // Given the page as parent, the tip is drawn inside it and so appears in a snapshot of the
        // page.
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 50);
        tooltipWindow->setLookAndFeel (&look);
        // Shown directly, with no wait for the mouse to hover. displayTip takes a screen position,
        // hence the conversion; the point lies over the tool row.
        tooltipWindow->displayTip (localPointToGlobal (juce::Point<int> (80, 50)), "Moves the picture around when it is larger than the window. Drag with the mouse or use the arrow keys; the hand shows where the picture can go.");
    }

    // Declared first and so destroyed last, after the members below.
    SxMainLookAndFeel look;
    EaseComponentAnimator animator;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    int beepFlag = 0;
    juce::Component* effectPanel = nullptr;
    SxTabSegmentController* strip = nullptr;
    SxMainTabController* tabs = nullptr;
    SxToolTabController* toolRow = nullptr;
    SxColorChipSelectionSlider* toneRow = nullptr;
    SxLabelImageListSlider* grainRow = nullptr;
    SxPopoverComboBox* popover = nullptr;
    juce::TextButton* popoverTarget = nullptr;
    std::unique_ptr<SxTool> panTool, zoomTool;
    LayerManager manager;
    PagedLayer layer;
    float brightness = 0.55f, toneStrength = 0.4f, grain = 0.7f;
    juce::uint8 tone[4] = { 255, 135, 206, 250 };
    juce::uint8 background[4] = { 0, 255, 255, 255 };
};

} // namespace gallery
