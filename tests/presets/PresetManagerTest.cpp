/*
 * Tests the preset panel against a fake owner that supplies the effects and records what the panel
 * asks of it. The fixture places the panel just below a window's bottom edge, builds it and gives
 * its animator a clock moved by hand. A tile choice travels from the tile row to the panel and on
 * to the owner, either at once or after a timer when the row has to scroll. A slide has two steps
 * that tests run in order: the animation is finished first, then the matching timer callback fixes
 * the resting position and stores the state.
 */
#include "presets/PresetManager.h"
#include "effects/Layer.h"
#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxScroller.h"
#include "widgets/ToolkitTestHost.h"

#include <gtest/gtest.h>

using corvane::test::ManualClock;
using corvane::test::TestWindow;
using corvane::test::ToolkitTestHost;

namespace
{
// The two names differ on purpose: tile captions use the type name, while the preset folder uses
// the effect name with " Presets" added. A mix-up of the two would show in the tests.
struct NamedEffect : Layer
{
    explicit NamedEffect (const juce::String& name) : typeName (name) {}
    juce::String getTypeName() const override { return typeName; }
    juce::String getEffectName() const override { return typeName + " Presets"; }
    juce::String typeName;
};

// The main component's side, recording what the panel asks of it.
struct FakeOwner : PresetManagerCallback
{
    bool isBusy() const override { return false; }
    bool presetChosen (const juce::File&) override { return false; }
    void presetDeleted (const juce::File&) override {}
    void randomizeEffect() override { ++randomized; }
    void effectTileChosen (int index) override { chosen.push_back (index); }
    std::vector<juce::Image> getAppIcons() override { return {}; }
    std::vector<juce::String> getAppNames() override { return { "Corvane Black & White" }; }
    void selectApp (int, bool, bool) override {}
    void selectAppByName (const juce::String&, bool, bool) override {}
    void categoryChosen() override {}

    std::vector<Layer*> getCurrentAppEffects() override
    {
        std::vector<Layer*> layers;
        for (auto* effect : effects)
            layers.push_back (effect);
        return layers;
    }

    // The second effect is the current one. OwnedArray returns null for an index out of range, so
    // with a single effect there is no current layer.
    Layer* getCurrentEffectLayer() override { return effects[1]; }
    juce::String getProductName() const override { return "Corvane Black & White"; }
    void showSavePresetDialog() override { ++saveDialogs; }

    void setEffects (const juce::StringArray& names)
    {
        // Clearing deletes the old effects, so layer pointers handed out earlier become invalid.
        // After a change the panel must rebuild its tiles before it uses them again.
        effects.clear();
        for (auto& name : names)
            effects.add (new NamedEffect (name));
    }

    juce::OwnedArray<NamedEffect> effects;
    std::vector<int> chosen;
    int randomized = 0, saveDialogs = 0;
};

// The panel as the main component places it: just below the bottom edge of a
// window standing in for the main component.
struct PanelFixture : ::testing::Test
{
    // The panel is built inside the constructor, so the window's width and the effects have to be
    // passed in; setting them in a derived fixture's body would be too late.
    explicit PanelFixture (int width = 1000, const juce::StringArray& effects = { "Black & White", "Corvane B&W", "Infrared" })
        : window (width, 700), host (window)
    {
        host.openSettings();
        owner.setEffects (effects);
        panel = std::make_unique<PresetManager>();
        corvane::setComponentName (*panel, "presetControlComponent");
        window.addAndMakeVisible (*panel);
        corvane::setBoundsFromExpression (*panel, "0, parent.height, left + parent.width, top + 140");
        panel->setCallback (&owner);
        panel->buildPanel();
        // The animator reads the time from the fixture's clock, so slides advance only when a test
        // moves it. The clock and the owner are declared before the panel and therefore outlive
        // it.
        panel->getSlideAnimator().setClock (clock.function());
    }

    // The arrow is a child of the window and is not deleted with the panel. Its pointer has to be
    // fetched while the panel still exists; the safe pointer then turns null should the arrow
    // disappear in the meantime.
    ~PanelFixture() override
    {
        // The up arrow belongs to the main component.
        juce::Component::SafePointer<juce::Component> upArrow (panel->getUpArrow());
        panel.reset();
        delete upArrow.getComponent();
    }

    // Ends the running slide as the animator's timer would.
    void finishSlide()
    {
        // The clock is moved first, since the callback works out the position from the time it
        // reads. This ends the movement only: the panel's own timers for the end of a slide are
        // called separately by the tests.
        clock.now += 200;
        panel->getSlideAnimator().timerCallback();
    }

    bool openedSetting() { return corvane::settings::presetManagerOpened.read (*host.settings); }

    // Searches depth first by component name and returns null when nothing matches. A child is
    // tested before its own descendants, so with duplicate names the first one on that path wins.
    // The lambda is held in a std::function because it has to call itself.
    juce::Component* child (const juce::String& name)
    {
        std::function<juce::Component*(juce::Component&)> find = [&] (juce::Component& parent) -> juce::Component*
        {
            for (auto* c : parent.getChildren())
            {
                if (c->getName() == name)
                    return c;
                if (auto* found = find (*c))
                    return found;
            }
            return nullptr;
        };
        return find (*panel);
    }

    TestWindow window;
    ToolkitTestHost host;
    FakeOwner owner;
    ManualClock clock;
    std::unique_ptr<PresetManager> panel;
};

// Eight effects in a window so narrow that the tile row must scroll.
struct NarrowPanelFixture : PanelFixture
{
    // The frame of the tile row is 170 pixels narrower than the window, which leaves 20 here for
    // eight tiles of 107 pixels, 856 in all.
    NarrowPanelFixture() : PanelFixture (190, { "A", "B", "C", "D", "E", "F", "G", "H" }) {}
};
} // namespace

TEST_F (PanelFixture, TileRowIsCentredWithoutArrowsWhenNarrowerThanItsFrame)
{
    auto* tiles = panel->getEffectTiles();
    ASSERT_NE (tiles, nullptr);
    EXPECT_EQ (tiles->getCaptions(), (juce::StringArray { "Black & White", "Corvane B&W", "Infrared" }));

    // Half the first tile image's width: 321 pixels for three effects.
    const int tileWidth = corvane::getInterfaceImageOrStandIn ("butn-style-bar-l_mac", 214, 56, {}).getWidth() / 2;
    EXPECT_EQ (tileWidth, 107);
    EXPECT_EQ (tiles->getTileWidth(), tileWidth);

    auto* scroller = panel->getTileScroller();
    auto* frame = scroller->getParentComponent();
    EXPECT_EQ (frame->getWidth(), 1000 - 170);
    EXPECT_EQ (scroller->getViewedComponent()->getWidth(), 3 * tileWidth);
    EXPECT_EQ (scroller->getWidth(), 3 * tileWidth);
    // A tolerance of one pixel is needed because 321 is odd: in a frame of 830 the row cannot be
    // centred exactly on 415.
    EXPECT_NEAR (scroller->getBounds().getCentreX(), frame->getWidth() / 2, 1);
    EXPECT_FALSE (child ("leftArrowButton")->isVisible());
    EXPECT_FALSE (child ("rightArrowButton")->isVisible());

    // Still centred after the window is resized.
    window.setSize (800, 700);
    EXPECT_NEAR (scroller->getBounds().getCentreX(), frame->getWidth() / 2, 1);

    // The randomize button exists but is never shown; the up arrow sits in the
    // main component's bottom-left corner.
    EXPECT_FALSE (child ("randomizeEffectButton")->isVisible());
    ASSERT_NE (panel->getUpArrow(), nullptr);
    EXPECT_EQ (panel->getUpArrow()->getParentComponent(), &window);
    // The arrow is 30 pixels high and starts 33 above the bottom, which leaves a gap of 3 beneath
    // it.
    EXPECT_EQ (panel->getUpArrow()->getBounds(), juce::Rectangle<int> (0, 700 - 33, 41, 30));
}

TEST_F (PanelFixture, TileChoiceWithoutScrollSwitchesAtOnceUnlessDisabled)
{
    auto* tiles = panel->getEffectTiles();

    tiles->buttonClicked (tiles->getTile (2));
    EXPECT_EQ (owner.chosen, std::vector<int> { 2 });
    EXPECT_FALSE (panel->isTimerRunning (PresetManager::pendingEffectTimerId));

    // Disabled: the tiles and buttons follow, the panel itself stays enabled.
    panel->setEnabled (false);
    EXPECT_FALSE (panel->acceptsTileChoices());
    EXPECT_FALSE (tiles->isEnabled());
    EXPECT_FALSE (child ("addPresetButton")->isEnabled());
    EXPECT_FALSE (child ("removePresetButton")->isEnabled());
    // The panel keeps its own enabled state, because in JUCE a disabled parent disables its
    // children as well, and the hide arrow has to stay usable.
    EXPECT_TRUE (panel->isEnabled());
    EXPECT_TRUE (child ("presetArrowDownButton")->isEnabled());

    // The choice is tried directly on the panel and through the tile row, so both ways in must be
    // refused. The owner's list stays at the one earlier choice.
    panel->tileChosen (0, tiles, tiles->getTile (0));
    tiles->buttonClicked (tiles->getTile (1));
    EXPECT_EQ (owner.chosen, std::vector<int> { 2 });

    panel->setEnabled (true);
    tiles->buttonClicked (tiles->getTile (0));
    EXPECT_EQ (owner.chosen, (std::vector<int> { 2, 0 }));
}

TEST_F (NarrowPanelFixture, TileChoiceThatScrollsWaitsForTimer350AndTheLastChoiceWins)
{
    auto* tiles = panel->getEffectTiles();
    auto* scroller = panel->getTileScroller();
    ASSERT_GT (scroller->getViewedComponent()->getWidth(), scroller->getParentComponent()->getWidth());

    tiles->buttonClicked (tiles->getTile (5));
    // Nothing reaches the owner while the row is easing to the chosen tile; the choice is held
    // until the pending timer fires.
    EXPECT_TRUE (owner.chosen.empty());
    EXPECT_TRUE (panel->isTimerRunning (PresetManager::pendingEffectTimerId));
    EXPECT_TRUE (scroller->isTimerRunning (SxScroller::easeTimerId));

    // A second choice within the wait replaces the pending one.
    tiles->buttonClicked (tiles->getTile (7));
    EXPECT_TRUE (owner.chosen.empty());

    panel->timerCallback (PresetManager::pendingEffectTimerId);
    // One entry, not two: tile 5 was overwritten by tile 7 and never reported.
    EXPECT_EQ (owner.chosen, std::vector<int> { 7 });
    EXPECT_FALSE (panel->isTimerRunning (PresetManager::pendingEffectTimerId));
}

TEST_F (NarrowPanelFixture, ArrowsFollowTheVisibleArea)
{
    auto* scroller = panel->getTileScroller();
    const int contentWidth = scroller->getViewedComponent()->getWidth();
    // The width of the visible part, 190 - 170. With a content width of 856 the last case starts
    // at 836, where the view ends exactly at the content's right edge and the right arrow goes.
    const int view = 20;

    struct Case
    {
        int x;
        bool left, right;
    };

    for (const auto& c : { Case { 0, false, true }, Case { 10, true, true }, Case { contentWidth - view, true, false } })
    {
        SCOPED_TRACE (c.x);
        panel->scrollerMoved (scroller, { c.x, 0, view, 28 });
        EXPECT_EQ (child ("leftArrowButton")->isVisible(), c.left);
        EXPECT_EQ (child ("rightArrowButton")->isVisible(), c.right);
    }

    // Another scroller's movement is not the tile row's.
    SxScroller other ("other");
    panel->scrollerMoved (&other, { 0, 0, view, 28 });
    // The last case left the left arrow visible. A position of 0 from the tile row would have
    // hidden it, so it stays only because the other scroller is ignored.
    EXPECT_TRUE (child ("leftArrowButton")->isVisible());
}

TEST_F (PanelFixture, SlidesUpAndDownByItsHeightAndRemembersTheState)
{
    auto* upArrow = panel->getUpArrow();
    EXPECT_EQ (panel->getY(), 700);

    panel->showPanel();
    auto& animator = panel->getSlideAnimator();
    // The slide covers 141 pixels, one more than the panel's height: from 700 to 559. The timer
    // callback afterwards sets the resting position at 560.
    EXPECT_EQ (animator.getComponentDestination (panel.get()), juce::Rectangle<int> (0, 700 - 141, 1000, 140));
    EXPECT_TRUE (panel->isTimerRunning (PresetManager::slidUpTimerId));
    EXPECT_EQ (upArrow->getAlpha(), 0.0f);

    // Requests during the slide are ignored.
    panel->hidePanel();
    panel->showPanel();
    EXPECT_EQ (animator.getComponentDestination (panel.get()), juce::Rectangle<int> (0, 700 - 141, 1000, 140));
    // Had the hide request been accepted, this timer would be running beside the one for the slide
    // up.
    EXPECT_FALSE (panel->isTimerRunning (PresetManager::slidDownTimerId));

    finishSlide();
    panel->timerCallback (PresetManager::slidUpTimerId);
    // The resting place is kept as an expression relative to the parent, not as fixed numbers.
    // That is why the panel follows the window later: at a height of 600 its top becomes 460.
    EXPECT_EQ (corvane::getBoundsExpression (*panel), "0, parent.height - 140, left + parent.width, top + 140");
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 560, 1000, 140));
    EXPECT_TRUE (openedSetting());

    // Resting on the edge, it follows the window.
    window.setSize (900, 600);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 460, 900, 140));

    // The hide arrow slides it down below the edge.
    panel->buttonClicked (dynamic_cast<juce::Button*> (child ("presetArrowDownButton")));
    // Again 141 pixels, from 460 to 601; the callback then settles it at 600, just below the edge.
    EXPECT_EQ (animator.getComponentDestination (panel.get()), juce::Rectangle<int> (0, 601, 900, 140));
    finishSlide();
    panel->timerCallback (PresetManager::slidDownTimerId);
    EXPECT_EQ (corvane::getBoundsExpression (*panel), "0, parent.height, left + parent.width, top + 140");
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 600, 900, 140));
    EXPECT_FALSE (openedSetting());
    EXPECT_TRUE (animator.isAnimating (upArrow)); // fading in
    EXPECT_EQ (upArrow->getBounds(), juce::Rectangle<int> (0, 600 - 33, 41, 30));

    // The settings file on disk holds the state.
    juce::MemoryBlock bytes;
    // The earlier check read the setting from memory. Parsing the file itself shows that the state
    // was also written out.
    ASSERT_TRUE (host.settings->getFile().loadFileAsData (bytes));
    const auto onDisk = corvane::SettingsFile::parse (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (onDisk.has_value());
    EXPECT_EQ ((*onDisk)["PresetManagerOpened"], "0");
}

TEST_F (PanelFixture, ButtonsByName)
{
    struct Case
    {
        const char* name;
        int randomized, saveDialogs;
        bool slides;
    };

    const Case cases[] = {
        { "randomizeEffectButton", 1, 0, false },
        { "addPresetButton", 0, 1, false },
        { "removePresetButton", 0, 0, false },
        { "upArrowButton", 0, 0, true },
        { "somethingElse", 0, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        owner.randomized = owner.saveDialogs = 0;
        // Stops a slide left over from the previous case, so the animation check sees only what
        // this button started. Passing false leaves the components where they are instead of
        // jumping to their destinations.
        panel->getSlideAnimator().cancelAllAnimations (false);

        // A temporary button of that name, as the main component hands over.
        juce::TextButton button (c.name);
        panel->buttonClicked (&button);
        EXPECT_EQ (owner.randomized, c.randomized);
        EXPECT_EQ (owner.saveDialogs, c.saveDialogs);
        EXPECT_EQ (panel->getSlideAnimator().isAnimating (panel.get()), c.slides);
    }
}

TEST_F (PanelFixture, SelectEffectTileByNameIgnoresCase)
{
    auto* tiles = panel->getEffectTiles();

    panel->selectEffectTileByName ("INFRARED");
    EXPECT_EQ (tiles->getSelectedIndex(), 2);

    panel->selectEffectTileByName ("corvane b&w");
    EXPECT_EQ (tiles->getSelectedIndex(), 1);

    panel->selectEffectTileByName ("Sepia");
    // An unknown name keeps the current selection instead of clearing it.
    EXPECT_EQ (tiles->getSelectedIndex(), 1);

    // Selecting by name tells nobody: the owner already shows that effect.
    EXPECT_TRUE (owner.chosen.empty());
}

TEST_F (PanelFixture, RebuildingTheTilesFollowsTheOwnersEffects)
{
    owner.setEffects ({ "Only" });
    panel->buildEffectTiles();

    auto* tiles = panel->getEffectTiles();
    EXPECT_EQ (tiles->getCaptions(), juce::StringArray { "Only" });
    // The owner now has no second effect and so no current layer; the selection falls on the first
    // tile.
    EXPECT_EQ (tiles->getSelectedIndex(), 0);
    EXPECT_EQ (panel->getTileScroller()->getViewedComponent()->getWidth(), tiles->getTileWidth());

    // A second build only keeps what is there.
    panel->buildPanel();
    // The same pointer shows that the tile row was not created anew, so pointers held to it stay
    // valid across a repeated build.
    EXPECT_EQ (panel->getEffectTiles(), tiles);
}

TEST_F (PanelFixture, PresetFoldersUnderTheProductFolder)
{
    const auto sep = juce::File::getSeparatorString();
    const auto root = panel->getEffectPresetsRoot();
    EXPECT_TRUE (root.endsWith (sep + "Corvane Black & White" + sep + "EffectPresets" + sep)) << root;
    // The folder comes from the current layer's effect name, here the second effect, and not from
    // its tile caption. Like the root, it ends in a separator, so a file name can be appended
    // directly.
    EXPECT_EQ (panel->getCurrentEffectPresetFolder(), root + "Corvane B&W Presets" + sep);
    EXPECT_EQ (panel->getLayerPresetFolder(), juce::String());
}
