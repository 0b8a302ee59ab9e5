// The main interface as products whose switches answer differently build it.

#include "UiTestSupport.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxCheckbox.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/SxPopoverComboBox.h"
#include "widgets/SxTabs.h"
#include "widgets/SxToolTabController.h"

#include <gtest/gtest.h>

using namespace corvane::test;

namespace
{
// Each test sets only the fields it is about; the defaults describe the plain stand-alone build.
// VariantComponent copies the whole set, so it must be complete before a component or window is
// made from it: a later change to the test's own copy reaches nothing.
struct Switches
{
    int hostMode = 0;
    bool manualRedraw = false;
    bool toolTabs = false;
    bool presetPanelBeside = false;
    bool multiLayer = false;
    bool projects = false;
    // A second app (presets beside the panel) or a second effect (multi-layer).
    bool secondApp = false;
    bool secondEffect = false;
    // A stand-in for the layers panel of the split effect panel.
    bool layerPanel = false;
};

// The product with its switches answering as the test says.
class VariantComponent : public UiComponent
{
public:
    // The host mode is a plain field of the base class and not a virtual answer like the others,
    // so it is set here, ahead of the build that the tests start by hand.
    explicit VariantComponent (const Switches& s) : switches (s) { hostMode = s.hostMode; }

    bool supportsManualRedraw() const override { return switches.manualRedraw; }
    bool usesToolTabs() const override { return switches.toolTabs; }
    bool presetPanelBesideEffectPanel() const override { return switches.presetPanelBeside; }
    bool isMultiLayerMode() const override { return switches.multiLayer; }
    bool supportsProjects() const override { return switches.projects; }

    void createEffects() override
    {
        // The base call comes first so that the product's own effect keeps index 0 and the extra
        // one lands at index 1, which the layer test passes to showEffectControls.
        UiComponent::createEffects();

        if (switches.secondEffect)
            addEffect (std::make_unique<ToolPanelLayer>());

        if (switches.secondApp)
        {
            addApp ("Second App", juce::Image (juce::Image::ARGB, 128, 128, true));
            addEffect (std::make_unique<InvertLayer>());
        }
    }

    juce::Component* createLayerController() override
    {
        return switches.layerPanel ? new juce::Component() : nullptr;
    }

    // The two choosers only count and do not call the base class, so whatever it would open stays
    // closed. The randomise and fetch overrides count and then forward, because the tests also
    // look at what those calls do.
    void chooseAndOpenPicture() override { ++pictureChoosers; }
    void randomizeEffect() override
    {
        ++randomizeRequests;
        UiComponent::randomizeEffect();
    }
    void chooseAndOpenProject() override { ++projectChoosers; }
    bool fetchRenderedImage() override
    {
        ++fetches;
        return UiComponent::fetchRenderedImage();
    }

    juce::Component* getSplitter() const { return reinterpret_cast<juce::Component*> (layerSplitter); }
    juce::Component* getLayerPanel() const { return layerController; }
    SxToolTabController* getToolRow() const { return toolTabController; }
    SxLabel* getTitleLabel() const { return effectTitleLabel; }
    SxMainTabController* getTabPages() const { return mainTabController; }

    Switches switches;
    // Running totals that are not reset, so a test states the sum so far: the fetches go 0, 1, 1,
    // 2 in the manual redraw test.
    int pictureChoosers = 0, projectChoosers = 0, fetches = 0, randomizeRequests = 0;
};

// The variant's whole interface in a window, at the size the build gives (1024 x 768).
struct VariantWindow
{
    explicit VariantWindow (const Switches& s, const std::function<void (corvane::SettingsFile&)>& beforeBuild = {})
        : window ("test", juce::Colours::black, juce::DocumentWindow::allButtons, true), component (s)
    {
        // The settings have to exist before beforeBuild can write to them, and beforeBuild has to
        // run before the build, which takes its starting state from the stored values. The
        // tooltips come last, since they go on finished components and replace some text the build
        // gave.
        component.initialiseSettings();
        if (beforeBuild)
            beforeBuild (*component.getUserSettings());
        component.buildUserInterface();
        component.setUpToolTips();
        window.setContentNonOwned (&component, true);
        window.setVisible (true);
    }

    ~VariantWindow()
    {
        // The component is shut down while still in its window and then detached. Members are
        // destroyed in reverse order, so the component goes before the window, which must not hold
        // it as content by then.
        component.shutdown();
        window.clearContentComponent();
    }

    juce::Component* find (const juce::String& id) { return component.findChildWithID (id); }

    juce::Component& child (const juce::String& id)
    {
        auto* found = find (id);
        jassert (found != nullptr);
        return *found;
    }

    // Looks one level deeper than child: the parts of the split panel are children of the effect
    // panel, and a lookup from the main component searches direct children only.
    juce::Component& panelPart (const juce::String& id)
    {
        auto* found = child ("effectControlComponent").findChildWithID (id);
        jassert (found != nullptr);
        return *found;
    }

    bool openPicture (const TempFolder& folder)
    {
        // The wait starts only if the file opened. True means that the rendering has ended too, so
        // a test can read layers and tools without racing it.
        return component.openFile (writePicture (folder.file ("in.png"), 64, 48), false)
               && runMessageLoopUntil ([this]
                                       { return ! component.isRendering(); },
                                       hangGuardMs);
    }

    juce::DocumentWindow window;
    VariantComponent component;
};

// Gives a marker text for a component that is no tooltip client, so that it does not compare equal
// to one whose tooltip is empty.
juce::String tooltipOf (juce::Component& component)
{
    auto* client = dynamic_cast<juce::TooltipClient*> (&component);
    return client != nullptr ? client->getTooltip() : juce::String ("(no tooltip)");
}

// What every variant keeps of the plain build.
void expectSameWindow (VariantWindow& ui)
{
    // An ASSERT in a helper leaves only the helper, and the calling test goes on. The top bar's
    // height of 33 is what later tests subtract: 768 - 33 = 735 for the effect panel.
    ASSERT_EQ (ui.component.getLocalBounds(), juce::Rectangle<int> (0, 0, 1024, 768));
    EXPECT_EQ (ui.child ("topBar").getBounds(), juce::Rectangle<int> (0, 0, 1024, 33));
    EXPECT_EQ (ui.child ("productsButton").getX(), 898);
}
} // namespace

//==============================================================================
TEST (MainInterfaceVariants, HostModesApplyToThePhoto)
{
    struct Case
    {
        int hostMode;
        const char* tooltip;
        bool getPhotoShown;
    };

    const Case cases[] = {
        { 2, "Apply your image back to Host.", false },
        { 9, "Apply your image back to Host.", false },
        { 10, "Apply your image back to Host.", false },
        { 3, "Apply your image back to Aperture.", false },
        { 4, "Apply your image back to Lightroom.", false },
        { 8, "Apply your image back to Photos.", false },
        { 7, "", true },
    };

    for (const auto& c : cases)
    {
        // Made anew for each case and declared before the window, so that it is destroyed after it
        // and is still in place while the component shuts down.
        TempHome home;
        Switches switches;
        switches.hostMode = c.hostMode;
        VariantWindow ui (switches);
        expectSameWindow (ui);

        auto* apply = dynamic_cast<SxRoundRectangleButton*> (ui.find ("savePhotoButton"));
        // The save button's id stays the same in these modes, with other words and colours on it.
        // The cast gives null for another type, and a failed ASSERT ends the whole test, not just
        // this case.
        ASSERT_NE (apply, nullptr) << c.hostMode;
        EXPECT_EQ (apply->caption, "Apply to Photo");
        EXPECT_EQ (apply->getBounds(), juce::Rectangle<int> (15, 5, 130, 24));
        EXPECT_EQ (apply->borderColour, corvane::argbBytesFromColour (juce::Colour (0xff4fc3d4)));
        EXPECT_EQ (apply->fillColourDown, corvane::argbBytesFromColour (juce::Colour (0xff313131)));
        // The tooltip set-up gives the save button its own text afterwards.
        EXPECT_EQ (tooltipOf (*apply), "Save your image or project");
        EXPECT_EQ (ui.child ("getPhotoButton").isVisible(), c.getPhotoShown) << c.hostMode;
        EXPECT_EQ (ui.child ("cropButton").isVisible(), c.getPhotoShown) << c.hostMode;
    }

    // Before the tooltip set-up the apply button carries the host's name.
    TempHome home;
    Switches switches;
    switches.hostMode = 4;
    // No VariantWindow here, because its constructor runs the tooltip set-up that overwrites this
    // text. The steps needed are done by hand, including the shutdown at the end.
    VariantComponent component (switches);
    component.initialiseSettings();
    component.buildUserInterface();
    EXPECT_EQ (tooltipOf (*component.findChildWithID ("savePhotoButton")), "Apply your image back to Lightroom.");
    component.shutdown();
}

TEST (MainInterfaceVariants, ManualRedrawSwitchAndRenderButton)
{
    TempHome home;
    Switches switches;
    switches.manualRedraw = true;
    VariantWindow ui (switches);
    auto& component = ui.component;
    auto& settings = *component.getUserSettings();

    auto* checkbox = dynamic_cast<SxCheckbox*> (ui.find ("renderingModeCheckbox"));
    auto* render = dynamic_cast<SxRoundRectangleButton*> (ui.find ("renderButton"));
    ASSERT_NE (checkbox, nullptr);
    ASSERT_NE (render, nullptr);

    // Right of the save button, the render button right of the switch.
    EXPECT_EQ (checkbox->getBounds(), juce::Rectangle<int> (82 + 50 + 20, 4, 30, 24));
    EXPECT_EQ (render->getBounds(), juce::Rectangle<int> (152 + 30 + 5, 6, 75, 20));
    EXPECT_EQ (render->caption, "Render");
    EXPECT_EQ (tooltipOf (*render), "Render the project. (Ctrl/Cmd R)");
    EXPECT_TRUE (tooltipOf (*checkbox->button).startsWith ("Controls how rendering is handled."));
    EXPECT_TRUE (checkbox->isVisible());
    EXPECT_FALSE (checkbox->isChecked());
    EXPECT_FALSE (render->isVisible());

    struct Step
    {
        bool manualAfter;
        int fetchesAfter;
    };

    // Each click flips the setting; switching back to automatic fetches the result.
    for (const auto s : { Step { true, 0 }, Step { false, 1 }, Step { true, 1 } })
    {
        // Called directly in place of a mouse click. Setting, check mark and render button have to
        // change together, but the fetch count rises only on the way back to automatic: 0 after
        // the first click, 1 after the second and still 1 after the third.
        checkbox->buttonClicked (checkbox->button);
        EXPECT_EQ (corvane::settings::manualRedraw.read (settings), s.manualAfter);
        EXPECT_EQ (checkbox->isChecked(), s.manualAfter);
        EXPECT_EQ (render->isVisible(), s.manualAfter);
        EXPECT_EQ (component.fetches, s.fetchesAfter);
    }

    // Manual mode is on after three clicks, so this fetch comes from the button alone and takes
    // the count from 1 to 2.
    component.buttonClicked (render);
    EXPECT_EQ (component.fetches, 2);
}

TEST (MainInterfaceVariants, ManualRedrawStartsAsStored)
{
    TempHome home;
    Switches switches;
    switches.manualRedraw = true;
    // The value has to be stored before the build; check mark and button then start in manual mode
    // without a click. In fresh settings, as the test above shows, they start the other way.
    VariantWindow ui (switches, [] (corvane::SettingsFile& settings)
                      { corvane::settings::manualRedraw.write (settings, true); });

    EXPECT_TRUE (dynamic_cast<SxCheckbox&> (ui.child ("renderingModeCheckbox")).isChecked());
    EXPECT_TRUE (ui.child ("renderButton").isVisible());
}

TEST (MainInterfaceVariants, ToolTabsLayout)
{
    for (const bool manualRedraw : { false, true })
    {
        TempHome home;
        TempFolder folder;
        Switches switches;
        switches.toolTabs = true;
        switches.manualRedraw = manualRedraw;
        VariantWindow ui (switches);
        auto& component = ui.component;
        expectSameWindow (ui);

        struct Case
        {
            const char* id;
            // Added to the left end of the button row at 512 - 25 - 320 = 167. The crop button
            // gets 167 + 320 = 487 and so sits centred on 512; steps of 60 leave 10 between
            // buttons 50 wide.
            int offset;
        };

        // Around the middle of the whole width: (1024 / 2 - 25) - 320 + offset.
        const Case cases[] = {
            { "cropButton", 320 },
            { "zoomInButton", 260 },
            { "undoButton", 200 },
            { "redoButton", 140 },
            { "zoomOutButton", 80 },
            { "originalButton", 20 },
        };

        for (const auto& c : cases)
            EXPECT_EQ (ui.child (c.id).getBounds(), juce::Rectangle<int> (167 + c.offset, 1, 50, 30)) << c.id;

        // The pan tool lives in the tool row, not on the top bar.
        auto* pan = component.getPanTool();
        ASSERT_NE (pan, nullptr);
        EXPECT_EQ (ui.find ("panTool"), nullptr);
        EXPECT_EQ (component.getTools(), std::vector<SxTool*> { pan });
        // Compared as the expression and not as bounds. In a parent 1024 wide the offsets would
        // mean x 307 without the manual redraw switch and x 367 with it.
        EXPECT_EQ (corvane::getBoundsExpression (*pan), "(parent.width / 2 - 25) - 320 + " + juce::String (manualRedraw ? 200 : 140) + ", 1, left + 50, top + 30");

        auto& bar = ui.child ("subToolBarComp");
        auto& strip = ui.child ("subToolInsideControlComponent");
        EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 33, 1024, 30));
        EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (50, 33, 1024 - 50, 30));
        EXPECT_TRUE (bar.isVisible());
        EXPECT_TRUE (strip.isVisible());

        auto* row = component.getToolRow();
        ASSERT_NE (row, nullptr);
        EXPECT_EQ (row->getParentComponent(), &strip);
        EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (4, 0, 1024 - 50, 30));
        EXPECT_FALSE (row->isEnabled());

        // The artwork this layout has no place for is there, out of sight.
        for (const auto* id : { "icon_Mtab_info", "icon_Mtab_zendri", "icon_vert_divider" })
        {
            auto* art = bar.findChildWithID (id);
            ASSERT_NE (art, nullptr) << id;
            EXPECT_FALSE (art->isVisible()) << id;
        }

        // A shown effect fills the row: the pan tool first; the strip keeps the row.
        ASSERT_TRUE (ui.openPicture (folder));
        // Opening the picture shows the effect, which moves the pan tool into the row and makes it
        // active. A child count of 1 shows that the strip still holds only that row and that none
        // was added beside it.
        EXPECT_EQ (pan->getParentComponent(), row);
        EXPECT_TRUE (row->isEnabled());
        EXPECT_EQ (strip.getNumChildComponents(), 1);
        EXPECT_EQ (component.getActiveTool(), pan);

        // A decoration tool switches the row off and on with its selection.
        component.setToolTabsEnabled (false);
        EXPECT_FALSE (row->isEnabled());
        EXPECT_NE (row->blocker, nullptr);
        component.setToolTabsEnabled (true);
        EXPECT_TRUE (row->isEnabled());
        EXPECT_EQ (row->blocker, nullptr);
    }
}

TEST (MainInterfaceVariants, PresetPanelBesideTheEffectPanel)
{
    struct Case
    {
        int hostMode;
        bool secondApp;
        // With the app row the height is 140 + 30 = 170. Mode 2 stays at 140 even with a second
        // app, while mode 4 gets the row like the stand-alone build.
        int presetHeight;
    };

    // The app row makes the panel higher, except in the hosts without one.
    const Case cases[] = {
        { 0, false, 140 },
        { 0, true, 170 },
        { 2, true, 140 },
        { 4, true, 170 },
    };

    for (const auto& c : cases)
    {
        TempHome home;
        Switches switches;
        switches.presetPanelBeside = true;
        switches.hostMode = c.hostMode;
        switches.secondApp = c.secondApp;
        VariantWindow ui (switches);
        auto& presets = dynamic_cast<PresetManager&> (ui.child ("presetControlComponent"));

        // Before they slide in, both panels wait just outside the window: the presets at y 768,
        // its bottom edge, and the effect panel at x 1024, its right edge. The presets already
        // leave out the effect panel's 256, so they are 768 wide.
        EXPECT_EQ (presets.getBounds(), juce::Rectangle<int> (0, 768, 1024 - 256, c.presetHeight)) << c.hostMode;
        EXPECT_EQ (ui.child ("effectControlComponent").getBounds(), juce::Rectangle<int> (1024, 33, 256, 768 - 33)) << c.hostMode;

        if (c.secondApp && c.hostMode != 2)
        {
            ASSERT_NE (presets.getAppTiles(), nullptr);
            EXPECT_EQ (presets.getAppTiles()->getSelectedIndex(), ui.component.getCurrentAppIndex());
        }
    }

    // Both panels slid in: the preset panel keeps clear of the effect panel, which
    // reaches the bottom edge.
    TempHome home;
    Switches switches;
    switches.presetPanelBeside = true;
    VariantWindow ui (switches);
    // The timers are fired by hand so that the test does not wait for them. The initialisation
    // comes first, and the later steps are taken only if their timer is running by then.
    ui.component.timerCallback (GenericAppComponent::initialisationTimerId);
    for (int id : { (int) GenericAppComponent::effectPanelOpenedTimerId })
        if (ui.component.isTimerRunning (id))
            ui.component.timerCallback (id);
    auto& presets = dynamic_cast<PresetManager&> (ui.child ("presetControlComponent"));
    if (presets.isTimerRunning (PresetManager::slidUpTimerId))
    {
        // Cancelling with true puts the sliding components at their final places, so the callback
        // that ends the slide meets a finished animation.
        presets.getSlideAnimator().cancelAllAnimations (true);
        presets.timerCallback (PresetManager::slidUpTimerId);
    }

    EXPECT_EQ (presets.getBounds(), juce::Rectangle<int> (0, 768 - 140, 1024 - 256, 140));
    EXPECT_EQ (ui.child ("effectControlComponent").getBounds(), juce::Rectangle<int> (1024 - 256, 33, 256, 768 - 33));

    // The window grows: both follow.
    ui.component.setSize (1224, 800);
    // At 1224 x 800 the presets come to y 660 and width 968, and the effect panel to x 968 and
    // height 767. The presets' height and the effect panel's width stay fixed.
    EXPECT_EQ (presets.getBounds(), juce::Rectangle<int> (0, 800 - 140, 1224 - 256, 140));
    EXPECT_EQ (ui.child ("effectControlComponent").getBounds(), juce::Rectangle<int> (1224 - 256, 33, 256, 800 - 33));
}

//==============================================================================
TEST (MainInterfaceVariants, SplitEffectPanelParts)
{
    for (const bool secondEffect : { false, true })
    {
        TempHome home;
        Switches switches;
        switches.multiLayer = true;
        switches.secondEffect = secondEffect;
        VariantWindow ui (switches);
        auto& component = ui.component;
        auto& panel = ui.child ("effectControlComponent");
        expectSameWindow (ui);
        ASSERT_EQ (panel.getHeight(), 768 - 33);

        // No layers panel: the parts keep the places the build gave them, the
        // splitter across the middle of the panel.
        EXPECT_EQ (component.getLayerPanel(), nullptr);
        auto* splitter = component.getSplitter();
        ASSERT_NE (splitter, nullptr);
        EXPECT_EQ (splitter->getParentComponent(), &panel);
        // In 735 of height a bar of 8 in the middle starts at (735 - 8) / 2 = 363, rounded down.
        // The part below starts where the bar ends, at 371, and takes the remaining 364.
        EXPECT_EQ (splitter->getBounds(), juce::Rectangle<int> (0, 363, 256, 8));

        auto& part = ui.panelPart ("effectControlComponent");
        // The lower part carries the same id as the panel that holds it. The two lookups find
        // different components because each searches one level only.
        EXPECT_NE (&part, &panel);
        EXPECT_EQ (part.getBounds(), juce::Rectangle<int> (0, 371, 256, 735 - 371));

        auto* titleBar = dynamic_cast<SxColorComponent*> (part.findChildWithID ("effectTabSegmentTitleBar"));
        ASSERT_NE (titleBar, nullptr);
        EXPECT_EQ (titleBar->getBounds(), juce::Rectangle<int> (0, 0, 256, 30));
        EXPECT_EQ (titleBar->colour, corvane::argbBytesFromColour (juce::Colour (0xff4d4d4d)));

        auto* label = component.getTitleLabel();
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getParentComponent(), &part);
        // From x 2 to the fixed right edge the label is 298 wide, more than the panel's 256: its
        // width does not follow the panel.
        EXPECT_EQ (label->getText(), "ADJUST");
        // The right edge is absolute: 300.
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (2, 3, 298, 23));
        EXPECT_EQ (component.getTabPages()->getBounds(), juce::Rectangle<int> (0, 35, 256, part.getHeight() - 35));

        auto* randomize = part.findChildWithID ("randomizeEffectButton");
        ASSERT_NE (randomize, nullptr);
        // The button is higher than the title bar: starting at y -7 and 44 high, it has its middle
        // at 15, which is also the middle of the 30 high bar.
        EXPECT_EQ (randomize->getBounds(), juce::Rectangle<int> (256 - 50, -7, 44, 44));
        EXPECT_EQ (tooltipOf (*randomize), "Randomizes the settings. This feature keeps the chosen 'Style' and varies the adjust settings.");
        // Hidden when the app has one effect only.
        EXPECT_EQ (randomize->isVisible(), secondEffect);
        // The top bar's randomize button gives way to it.
        EXPECT_FALSE (ui.child ("randomizeButton").isVisible());

        // Without a layers panel nothing is laid out or stored on a resize.
        component.setSize (1024, 700);
        EXPECT_FALSE (component.getUserSettings()->containsKey (corvane::settings::layerSplitterBarSize.name));
        EXPECT_FALSE (component.getUserSettings()->containsKey (corvane::settings::controlSplitterBarSize.name));
    }
}

TEST (MainInterfaceVariants, SplitEffectPanelLayoutStoresTheProportions)
{
    TempHome home;
    Switches switches;
    switches.multiLayer = true;
    switches.layerPanel = true;
    // Negative sizes are shares of the whole in a JUCE stretchable layout, so -0.4 asks for two
    // fifths of the panel's height. They are written before the build so that it finds them as on
    // a later start.
    VariantWindow ui (switches, [] (corvane::SettingsFile& settings)
                      {
                          // Stored by an earlier run.
                          corvane::settings::layerSplitterBarSize.write (settings, -0.4);
                          corvane::settings::controlSplitterBarSize.write (settings, -0.6); });
    auto& component = ui.component;
    auto& settings = *component.getUserSettings();
    auto& panel = ui.child ("effectControlComponent");
    auto* layers = component.getLayerPanel();
    ASSERT_NE (layers, nullptr);
    EXPECT_EQ (layers->getComponentID(), "layerContainer");
    auto& splitter = *component.getSplitter();
    auto& part = ui.panelPart ("effectControlComponent");

    // Top to bottom over the whole panel.
    const auto expectStacked = [&] (int layersHeight)
    {
        // The three parts must cover the panel without a gap: with 568 of height and 300 for the
        // layers, the bar takes 300 to 308 and the part below the last 260.
        const int height = panel.getHeight();
        EXPECT_EQ (layers->getBounds(), juce::Rectangle<int> (0, 0, 256, layersHeight));
        EXPECT_EQ (splitter.getBounds(), juce::Rectangle<int> (0, layersHeight, 256, 8));
        EXPECT_EQ (part.getBounds(), juce::Rectangle<int> (0, layersHeight + 8, 256, height - layersHeight - 8));
    };

    // A window resize lays the parts out at about the stored proportions and
    // stores them again (taken before the panel follows the window: close).
    component.setSize (1024, 601);
    ASSERT_EQ (panel.getHeight(), 601 - 33);
    // The height is taken as it came out and compared only loosely with 0.4 * 568 = 227.2; the
    // stricter checks then build on the real value.
    const int layersHeight = layers->getHeight();
    EXPECT_NEAR (layersHeight, 0.4 * 568, 8);
    expectStacked (layersHeight);
    EXPECT_NEAR (corvane::settings::layerSplitterBarSize.read (settings), -layersHeight / 568.0, 0.01);
    EXPECT_NEAR (corvane::settings::controlSplitterBarSize.read (settings), -(568.0 - layersHeight - 8) / 568.0, 0.01);

    // Dragging the splitter lays the panel out again and stores the new sizes.
    component.getLayerPanelLayout().setItemPosition (1, 300);
    // Setting the position changes only the layout's numbers; hasBeenMoved is what the bar calls
    // after a drag, and it leads to the layout and the storing. Item 1 is the splitter, so 300 is
    // the height left for the layers.
    dynamic_cast<juce::StretchableLayoutResizerBar&> (splitter).hasBeenMoved();
    expectStacked (300);
    EXPECT_DOUBLE_EQ (corvane::settings::layerSplitterBarSize.read (settings), -300.0 / 568);
    EXPECT_DOUBLE_EQ (corvane::settings::controlSplitterBarSize.read (settings), -(568.0 - 308) / 568);

    // The panel's own resize lays out without storing; a move does nothing.
    corvane::settings::layerSplitterBarSize.write (settings, -0.5);
    // The -0.5 just written is a marker, since storing would replace it with about -0.35. The new
    // position of 200 gives the two calls something to apply: the move leaves the layers at 300,
    // and the resize brings them to 200.
    component.getLayerPanelLayout().setItemPosition (1, 200);
    component.componentMovedOrResized (panel, true, false);
    expectStacked (300);
    component.componentMovedOrResized (panel, false, true);
    expectStacked (200);
    EXPECT_EQ (corvane::settings::layerSplitterBarSize.read (settings), -0.5);
}

TEST (MainInterfaceVariants, SplitEffectPanelShowsANewLayerPerEffect)
{
    TempHome home;
    TempFolder folder;
    Switches switches;
    switches.multiLayer = true;
    switches.secondEffect = true;
    VariantWindow ui (switches);
    auto& component = ui.component;
    ASSERT_TRUE (ui.openPicture (folder));
    auto& stack = *component.getLayerManager();

    const int layersBefore = stack.getNumLayers();
    const auto& effects = component.getApps()[(size_t) component.getCurrentAppIndex()].effects;

    // Each choice adds a fresh randomised copy on top and shows its controls, even
    // of the effect already shown.
    for (int round = 1; round <= 2; ++round)
    {
        component.showEffectControls (1, false);
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return ! component.isRendering(); },
                                          hangGuardMs));
        ASSERT_EQ (stack.getNumLayers(), layersBefore + round);
        auto* added = stack.getLayer (stack.getNumLayers() - 1);
        // The layer must be a copy and not the app's own effect object, otherwise the second round
        // could not add another one with values of its own.
        EXPECT_NE (added, effects[1]);
        EXPECT_EQ (added->getTypeName(), "With Tools");
        EXPECT_EQ (stack.getSelectedLayer(), added);
        EXPECT_EQ (component.getTabPages()->layer, added);
        EXPECT_EQ (component.getTitleLabel()->getText(), "ADJUST : With Tools");
    }

    // The effect part's randomize button asks for a random setting through the
    // preset panel, as the panel's own button does.
    // It randomises the one selected layer, not the first effect: the layers below
    // the selected one stay rendered.
    auto* middle = stack.getLayer (stack.getNumLayers() - 2);
    stack.selectLayer (middle, true);
    // The render that the selection starts has to be over before the marks are cleared, or it
    // could still change them. With all marks false, one that is true after the click comes from
    // the randomise request.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! component.isRendering(); },
                                      hangGuardMs));
    for (int i = 0; i < stack.getNumLayers(); ++i)
        stack.getLayer (i)->setNeedsRender (false);
    {
        // The render the click starts waits for the stack, so it cannot take the marks
        // before they are read.
        const auto held = stack.lockStack();
        component.buttonClicked (dynamic_cast<juce::Button*> (ui.panelPart ("effectControlComponent").findChildWithID ("randomizeEffectButton")));
        EXPECT_EQ (component.randomizeRequests, 1);
        // The layer under the selected one was there before the two rounds and keeps its rendered
        // result. Only the selected one has to be marked for the request to have gone to the right
        // place.
        EXPECT_FALSE (stack.getLayer (stack.getNumLayers() - 3)->needsRender());
        EXPECT_TRUE (middle->needsRender());
    }
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return ! component.isRendering(); },
                                      hangGuardMs));
}

//==============================================================================
TEST (MainInterfaceVariants, ProjectChoices)
{
    struct Case
    {
        int hostMode;
        const char* button;
        const char* box; // none: the plain command runs
        int index;
        int pictureChoosers, projectChoosers;
        // The save choices do not act at once but start one of two timers, so they show up as a
        // running timer and not in the counters. A 0 means that neither may run.
        int timer;
    };

    const Case cases[] = {
        { 0, "getPhotoButton", "openProjectImageComboBox", 0, 1, 0, 0 },
        { 0, "getPhotoButton", "openProjectImageComboBox", 1, 0, 1, 0 },
        { 2, "savePhotoButton", "saveProjectImageComboBox", 0, 0, 0, GenericAppComponent::saveImageChoiceTimerId },
        { 2, "savePhotoButton", "saveProjectImageComboBox", 1, 0, 0, GenericAppComponent::saveProjectChoiceTimerId },
        // The host modes open no projects; stand-alone saves without choosing.
        { 7, "getPhotoButton", nullptr, 0, 1, 0, 0 },
        { 0, "savePhotoButton", nullptr, 0, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        TempHome home;
        Switches switches;
        switches.projects = true;
        switches.hostMode = c.hostMode;
        VariantWindow ui (switches);
        auto& component = ui.component;
        auto& button = ui.child (c.button);
        const auto label = juce::String (c.button) + " " + juce::String (c.index);

        component.controlChanged (&button);

        auto* box = juce::String (c.button) == "getPhotoButton" ? component.getOpenChoices() : component.getSaveChoices();
        if (c.box == nullptr)
        {
            EXPECT_EQ (box, nullptr) << label;
        }
        else
        {
            ASSERT_NE (box, nullptr) << label;
            EXPECT_EQ (box->getName(), c.box);
            ASSERT_EQ (box->items.size(), 2u);
            const bool opening = juce::String (c.box).startsWith ("open");
            EXPECT_EQ (box->items[0].text, opening ? "Open Image" : "Save Image");
            EXPECT_EQ (box->items[1].text, opening ? "Open Project" : "Save Project");
            EXPECT_EQ (box->listWidth, 100);
            EXPECT_EQ (box->maxListHeight, 150);
            ASSERT_NE (box->callOutBox, nullptr);
            EXPECT_TRUE (box->callOutBox->isCurrentlyModal());

            // A choice closes the list.
            box->buttonClicked (box->items[(size_t) c.index].button.get());
            EXPECT_EQ (box->callOutBox, nullptr);
            EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        }

        // Stands outside the branches, so that plain commands and choices from a list are held to
        // the same counts.
        EXPECT_EQ (component.pictureChoosers, c.pictureChoosers) << label;
        EXPECT_EQ (component.projectChoosers, c.projectChoosers) << label;
        for (int id : { (int) GenericAppComponent::saveImageChoiceTimerId, (int) GenericAppComponent::saveProjectChoiceTimerId })
        {
            EXPECT_EQ (component.isTimerRunning (id), id == c.timer) << label << " timer " << id;
            // Stopped before the message loop can fire it, so that no saving begins in the test.
            component.stopTimer (id);
        }
    }
}
