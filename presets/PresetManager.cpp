/*
 * Builds and runs a sliding panel with a row of effect tiles, an optional row of app tiles above
 * it and a strip of presets below. buildPanel creates the components on first use; later calls
 * just reload the strip for the selected tile. Clicks come back through tileChosen and
 * buttonClicked and go out to the callback, which also supplies the apps, effects and current
 * layer. Tile indexes are positions in the callback's lists, so the tiles must be rebuilt when
 * those lists change. Sliding swaps the panel's layout expression for an animation, and a timer
 * puts an expression back when the slide is over.
 */
#include "PresetManager.h"

#include "effects/Layer.h"
#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"
#include "platform/PlatformFolders.h"
#include "widgets/ColourBytes.h"
#include "widgets/ImageListParts.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxComponent.h"
#include "widgets/SxScroller.h"
#include "widgets/ToolkitHost.h"

#include <utility>

using corvane::setBoundsFromExpression;

namespace
{
// The tile waiting for its row to finish scrolling into the middle; one per
// process, read by timers 350 and 351.
int pendingEffectIndex = 0;
int pendingAppIndex = 0;

// Both the slide animation and the timers that end it use this value. A shorter timer would put
// the layout expression back while the panel is still moving.
constexpr int slideMilliseconds = 150;
// The arrow sits in its parent's bottom-left corner: in a parent 800 high it spans y 767 to 797,
// which leaves 3 pixels below it.
const juce::String upArrowLayout ("0, parent.height - 33, left + 41, top + 30");

juce::Image art (const juce::String& name, int width, int height)
{
    return corvane::getInterfaceImageOrStandIn (name, width, height, juce::Colour (0xff6a6a6a), corvane::StandIn::rounded);
}

// Callers append a folder name straight after the result, so the trailing separator has to be
// there.
juce::String separated (const juce::File& folder)
{
    return folder.getFullPathName() + juce::File::getSeparatorString();
}

void clearLayout (juce::Component& component)
{
    component.setPositioner (nullptr);
}

// Walks the whole tree below the parent, because layouts are set on nested components too, such as
// the tile scroller inside its frame. The parent's own positioner is left alone.
void dropLayouts (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        child->setPositioner (nullptr);
        dropLayouts (*child);
    }
}
} // namespace

// No child is made here. The component pointers are filled by buildPanel, which is why the public
// methods test them or build the panel first.
PresetManager::PresetManager() = default;

PresetManager::~PresetManager()
{
    for (auto id : { slidDownTimerId, slidUpTimerId, pendingEffectTimerId, pendingAppTimerId })
        stopTimer (id);

    // False leaves the components where they are instead of jumping them to their final bounds,
    // which would set off another layout during destruction.
    slideAnimator.cancelAllAnimations (false);

    if (upArrowButton != nullptr)
    {
        // The arrow lives in the main component and can outlast this panel, so it must stop
        // sending clicks here.
        upArrowButton->removeListener (this);

        // Never placed: no main component took it.
        if (upArrowButton->getParentComponent() == nullptr)
            delete upArrowButton.getComponent();
    }

    // Layout expressions would be evaluated once more while the children go.
    dropLayouts (*this);
    deleteAllChildren();
}

//==============================================================================
bool PresetManager::hasAppRow()
{
    // Gives the app row to hosts outside modes 2, 7, 9 and 10 that offer two or more apps; a
    // single app leaves nothing to choose. buildPanel and addEffectTiles both ask this, so the
    // answer has to be the same for both or the tile images will not match the rest of the panel.
    if (callback == nullptr || callback->isHostMode (7))
        return false;

    if (callback->isHostMode (2) || callback->isHostMode (9) || callback->isHostMode (10))
        return false;

    return callback->getAppNames().size() >= 2;
}

std::vector<juce::String> PresetManager::getEffectNames()
{
    // The order is that of getCurrentAppEffects, so tile 2 stands for effects[2] in
    // showEffectPresets. Dropping or sorting names here would make a tile show another effect's
    // presets. Captions use getTypeName, while the preset folder is named by getEffectName.
    std::vector<juce::String> names;

    if (callback != nullptr)
        for (auto* layer : callback->getCurrentAppEffects())
            names.push_back (layer->getTypeName());

    return names;
}

// The name is also the key that buttonClicked compares, so renaming a button means changing both
// places. When both image names are equal the image is fetched once and the button looks the same
// while pressed. A null parent leaves the button unattached and the caller has to place it, as is
// done for the up arrow.
juce::ImageButton* PresetManager::addImageButton (juce::Component* parent, const juce::String& name, const juce::String& normal, const juce::String& down, int artWidth, int artHeight, bool preserveProportions)
{
    auto* button = new juce::ImageButton (name);
    const auto up = art (normal, artWidth, artHeight);
    const auto pressed = down == normal ? up : art (down, artWidth, artHeight);
    const auto clear = juce::Colours::transparentBlack;
    button->setImages (false, true, preserveProportions, up, 1.0f, clear, up, 1.0f, clear, pressed, 1.0f, clear);
    button->addListener (this);

    if (parent != nullptr)
        parent->addAndMakeVisible (button);

    return button;
}

// Centres a row that is narrower than its frame and otherwise lets the scroller fill the frame.
// Content 300 wide in a frame 800 wide gives a scroller 300 wide at x 250; content 1000 wide gives
// one 800 wide that scrolls. The choice is made from the widths at the time of the call, so it
// must be repeated when either width changes.
void PresetManager::placeTileScroller (SxScroller& scroller, const juce::Component& content, const juce::Component& frame, int height)
{
    const juce::String h (height);

    if (content.getWidth() < frame.getWidth())
        setBoundsFromExpression (scroller, "(parent.width / 2) - (width / 2), 0, left + " + juce::String (content.getWidth()) + ", top + " + h);
    else
        setBoundsFromExpression (scroller, "0, 0, left + parent.width, top + " + h);
}

// Needs the content, frame, scroller and both arrows to exist, and any earlier effectTiles to be
// deleted already, because the pointer is overwritten here. buildPanel calls it for the first row
// and buildEffectTiles for later ones.
void PresetManager::addEffectTiles()
{
    const bool appRow = hasAppRow();
    const bool hostMode = callback != nullptr && callback->isHostMode (7);
    const juce::String suffix = hostMode ? "" : (appRow ? "_mac_multi" : "_mac");

    effectTiles = new PresetSegmentController (true);
    tileContent->addAndMakeVisible (effectTiles);
    effectTiles->setName ("presetSegmentController");
    setBoundsFromExpression (*effectTiles, "0, 0, left + parent.width, top + parent.height");
    effectTiles->callback = this;

    const auto names = getEffectNames();

    for (size_t i = 0; i < names.size(); ++i)
    {
        // The last tile takes a different image from the others: with three effects, tiles 0 and 1
        // use the "-l" image and tile 2 the one without it.
        const bool last = i + 1 == names.size();
        const juce::String base = last ? "butn-style-bar" : "butn-style-bar-l";
        const auto normal = art (base + suffix, 214, 56);
        const auto active = art (base + "-active" + suffix, 214, 56);
        effectTiles->addTile (normal, normal, active, names[i]);
    }

    effectTiles->buildTiles();
    effectTiles->toFront (false);

    // The controller's layout follows its parent, so sizing the content sizes the tile row as
    // well. Five tiles of 107 pixels give a content width of 535.
    const int contentWidth = effectTiles->getTileWidth() * (int) names.size();
    tileContent->setBounds (0, 0, contentWidth, tileRowHeight);
    tileContent->setVisible (true);

    // A row that fits has nothing to scroll to, so the arrows go. A wider row is not handled here:
    // the scroller keeps its bounds, and buildEffectTiles widens it where needed.
    if (contentWidth < tileFrame->getWidth())
    {
        placeTileScroller (*tileScroller, *tileContent, *tileFrame, tileRowHeight);
        leftArrowButton->setVisible (false);
        rightArrowButton->setVisible (false);
    }
}

void PresetManager::buildPanel()
{
    // On a panel that is already built this is a refresh of the strip. The selected index can be
    // negative when no tile is selected, and jmax turns that into the first effect.
    if (effectTiles != nullptr && strip != nullptr)
    {
        showEffectPresets (juce::jmax (0, effectTiles->getSelectedIndex()));
        return;
    }

    const bool hostMode = callback != nullptr && callback->isHostMode (7);
    const bool appRow = hasAppRow();
    const juce::String rowHeight (tileRowHeight);

    // 1. Background.
    background = new SxColorComponent();
    background->setColour (corvane::argbBytesFromColour (juce::Colour (hostMode ? 0xff343434 : 0xff4d4d4d)));
    // Added first so that it lies behind the siblings that follow; children added later are drawn
    // on top.
    addAndMakeVisible (background);
    setBoundsFromExpression (*background, "0, 0, left + parent.width, top + parent.height");

    if (appRow)
    {
        auto* appBar = new SxColorComponent();
        appBar->setColour (corvane::argbBytesFromColour (juce::Colour (0xff414141)));
        background->addAndMakeVisible (appBar);
        setBoundsFromExpression (*appBar, "0, 0, left + parent.width, top + 30");
    }

    // 2. Inside component.
    insideComponent = new SxComponent ({});
    // Component IDs are what layout expressions use to name a sibling: the arrows below refer to
    // "scrollerParent", so that ID must stay as it is.
    insideComponent->setComponentID ("mainInsideComponent");
    addAndMakeVisible (insideComponent);
    setBoundsFromExpression (*insideComponent, appRow ? "0, 30, left + parent.width, top + parent.height" : "0, 0, left + parent.width, top + parent.height");

    // 3. Tile-row frame.
    tileFrame = new SxComponent ({});
    tileFrame->setComponentID ("scrollerParent");
    insideComponent->addAndMakeVisible (tileFrame);
    // Without an app row the frame leaves 60 pixels on the left and 110 on the right for the
    // buttons: a panel 1000 wide gives a frame from x 60 to 890. With an app row those margins
    // belong to the app row's frame, and the tiles take the full width.
    setBoundsFromExpression (*tileFrame, (appRow ? "0, 0, left + parent.width, top + " : "60, 0, left + parent.width-60-110, top + ") + rowHeight);

    // 4. Tile scroller.
    tileScroller = new SxScroller ("PresetScroller");
    tileFrame->addAndMakeVisible (tileScroller);
    tileScroller->addMouseListener (this, true);
    tileScroller->setComponentID ("PresetScrollerComponent");
    tileScroller->setInterceptsMouseClicks (true, true);
    setBoundsFromExpression (*tileScroller, "0, 0, left + parent.width, top + " + rowHeight);
    tileScroller->setScrollBarsShown (false, true);
    tileScroller->horizontal = true;
    tileScroller->dragScrolling = true;
    // From here on scroll changes arrive in scrollerMoved, which shows and hides the arrows.
    tileScroller->callback = this;

    // 5. Tile content.
    tileContent = new SxDeleteChildrenComponent ({});
    // The width of 32 is provisional; addEffectTiles sets the real one once the tiles are built.
    tileContent->setBounds (0, 0, 32, tileRowHeight);
    tileContent->setVisible (true);

    // 6. Row background.
    auto* rowBackground = new juce::ImageComponent();
    const juce::String barName = hostMode ? "butn-style-bar-stretch" : (appRow ? "butn-style-bar-stretch_mac_multiApps" : "butn-style-bar-stretch_mac");
    rowBackground->setImage (art (barName, 100, 54), juce::RectanglePlacement::stretchToFit);
    // The image spans the whole row, so it has to let clicks through to what lies around the
    // tiles.
    rowBackground->setInterceptsMouseClicks (false, false);
    insideComponent->addAndMakeVisible (rowBackground);
    setBoundsFromExpression (*rowBackground, "0, 0, left + parent.width, top + " + rowHeight);

    // 7. Arrows beside the frame.
    leftArrowButton = addImageButton (insideComponent, "leftArrowButton", "tool_arrowL", "tool_arrowL-down", 48, 48, true);
    // Both arrows hang on the frame's edges. With an app row the frame fills the parent, which
    // puts this arrow at x -30 and the right one at the parent's width, both outside the clipped
    // area.
    setBoundsFromExpression (*leftArrowButton, "scrollerParent.left - 30, 0, left + 30, top + " + rowHeight);
    // The row starts at its left end, so there is nothing to go back to; scrollerMoved shows the
    // arrow once the view has moved.
    leftArrowButton->setVisible (false);
    rightArrowButton = addImageButton (insideComponent, "rightArrowButton", "tool_arrowR", "tool_arrowR-down", 48, 48, true);
    setBoundsFromExpression (*rightArrowButton, "scrollerParent.right, 0, left + 30, top + " + rowHeight);

    // 8. The preset strip; it stays empty until an effect is selected.
    strip = createStrip();
    insideComponent->addAndMakeVisible (strip);
    strip->callback = this;
    strip->setOpaque (true);
    setBoundsFromExpression (*strip, "0, " + rowHeight + ", left + parent.width, top + 113");
    // The roots must be known before rebuildList runs. Outside multi-layer mode the layer folder
    // is an empty File.
    strip->setPresetRoots (juce::File (getEffectPresetsRoot()), juce::File (getLayerPresetFolder()), callback != nullptr && callback->isMultiLayerMode());
    strip->rebuildList();

    // 9, 10. Effect tiles and the content's size.
    addEffectTiles();

    // 11. The content scrolls in the tile scroller.
    tileScroller->setViewedComponent (tileContent, true);
    // The row background was added after the frame and would cover the tiles, so the frame is
    // raised above it here.
    tileScroller->toFront (false);
    tileFrame->toFront (false);
    // The horizontal bar stays enabled for scrolling, but with no thickness it is not seen and
    // takes no height from the tiles.
    tileScroller->setScrollBarThickness (0);
    // The tiles lie over the content and take the mouse first. Listening to the content and its
    // nested children lets a drag that starts on a tile reach the scroller.
    tileContent->addMouseListener (tileScroller, true);

    // 12. Multi-layer products show a caption instead of the tiles.
    if (callback != nullptr && callback->isMultiLayerMode() && showsMultiLayerCaption())
    {
        // The tiles are hidden, not left out: effectTiles must still exist, because
        // selectEffectTile uses it and buildPanel tests it to see whether the panel is built.
        tileFrame->setVisible (false);
        auto* label = new juce::Label ("PRESETS", "PRESETS");
        label->setFont (juce::Font (15.0f, juce::Font::plain));
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, juce::Colour (67, 67, 67));
        insideComponent->addAndMakeVisible (label);
        setBoundsFromExpression (*label, "parent.width / 2 - 40, 0, left + 80, 30");
    }

    // 13. Hide arrow.
    {
        const juce::String arrow = appRow ? "ui_arrow-down" : "ui_arrow_down_grey";
        auto* hide = addImageButton (this, "presetArrowDownButton", arrow, arrow, 82, 60, false);
        hide->setTooltip ("Click to hide the Style Browser.");
        setBoundsFromExpression (*hide, appRow ? "0, 0, left + 41, top + 30" : "0, -1, left + 41, top + 30");
    }

    // 14. App row.
    if (appRow && buildsAppTiles())
    {
        const auto appNames = callback->getAppNames();

        // The app row's frame sits in the background component, level with the 30 pixel bar, and
        // so above the inside component, which starts at y 30.
        appRowFrame = new SxColorComponent();
        appRowFrame->setColour (corvane::argbBytesFromColour (juce::Colour (0xff4d4d4d)));
        appRowFrame->setComponentID ("appSelectionScrollerParent");
        background->addAndMakeVisible (appRowFrame);
        setBoundsFromExpression (*appRowFrame, "60, 0, left + parent.width-60-110, top + 30");

        appScroller = new SxScroller ("appSelectionScroller");
        appScroller->setComponentID ("appSelectionScroller");
        appRowFrame->addAndMakeVisible (appScroller);
        setBoundsFromExpression (*appScroller, "0, 0, left + parent.width, top + 30");
        appScroller->setScrollBarsShown (false, true);
        appScroller->horizontal = true;
        appScroller->addMouseListener (this, true);
        appScroller->callback = this;

        appTiles = new PresetSegmentController (true);
        appTiles->setName ("appSelectionSegmentController");
        appTiles->selectedCaptionColour = juce::Colour (0xff484848);
        appTiles->unselectedCaptionColour = juce::Colour (0xffffffff);
        // The width is set by hand at 89 pixels a tile, so three apps make a row of 267.
        // placeTileScroller below reads this width to decide whether to centre the row.
        appTiles->setBounds (0, 0, 89 * (int) appNames.size(), 30);
        appTiles->callback = this;

        for (size_t i = 0; i < appNames.size(); ++i)
        {
            const juce::String base = i + 1 == appNames.size() ? "tab-app-name-r" : "tab-app-name-l";
            const auto normal = art (base, 178, 60);
            appTiles->addTile (normal, normal, art (base + "-active", 178, 60), appNames[i]);
        }

        appTiles->buildTiles();
        appTiles->toFront (false);
        appScroller->setViewedComponent (appTiles, true);
        appScroller->setScrollBarThickness (0);
        placeTileScroller (*appScroller, *appTiles, *appRowFrame, 30);
    }

    // 15. Up arrow, in the main component's bottom-left corner.
    upArrowButton = addImageButton (nullptr, "upArrowButton", "ui_arrow-up", "ui_arrow-up", 82, 60, false);
    upArrowButton->setTooltip ("Click to show the Style Browser.");
    placeUpArrow (true);

    // 16 - 18. Save, edit and randomize buttons (images swapped with the app row).
    const auto stateImages = [appRow] (const juce::String& name)
    { return appRow ? std::pair<juce::String, juce::String> (name + "-down", name) : std::pair<juce::String, juce::String> (name, name + "-down"); };

    auto images = stateImages ("tool_save-preset");
    addPresetButton = addImageButton (this, "addPresetButton", images.first, images.second, 88, 88, false);
    setBoundsFromExpression (*addPresetButton, "parent.width - 103, -8, left + 44, top + 44");
    addPresetButton->setTooltip ("Save Preset. This saves the current settings to a file located in the 'Style Browser' and allows you to apply the settings to future projects.");

    images = stateImages ("tool_delete-preset");
    removePresetButton = addImageButton (this, "removePresetButton", images.first, images.second, 88, 88, true);
    setBoundsFromExpression (*removePresetButton, "parent.width - 55, -8, left + 44, top + 44");
    removePresetButton->setTooltip ("Blue delete icons will appear on the preset thumbnails in the 'Style Browser'- use them to delete. If you delete a default preset (one that came with the app), go to the File menu in Preferences and choose 'Rebuild Default Presets'.");

    images = stateImages ("tool_random-style");
    randomizeEffectButton = addImageButton (this, "randomizeEffectButton", images.first, images.second, 88, 88, true);
    setBoundsFromExpression (*randomizeEffectButton, "parent.width - 150, -8, left + 44, top + 44");
    randomizeEffectButton->setTooltip ("Randomizes the settings. This feature keeps the chosen 'Style' and varies the adjust settings.");
    randomizeEffectButton->toFront (false);
    randomizeEffectButton->setVisible (false);
}

PresetImageList* PresetManager::createStrip()
{
    return new PresetImageList ("presetImageList", false);
}

// Replaces the tiles after the current app's effects have changed. Where no panel exists yet
// buildPanel makes everything, tiles included.
void PresetManager::buildEffectTiles()
{
    if (tileContent == nullptr)
    {
        buildPanel();
        return;
    }

    if (effectTiles != nullptr)
    {
        // The layout goes first so that its expression is not evaluated again while the component
        // is being deleted. Deleting a component also takes it out of its parent.
        effectTiles->setPositioner (nullptr);
        delete effectTiles;
        effectTiles = nullptr;
    }

    addEffectTiles();

    // The previous row may have been short and its scroller centred at that row's width. A row
    // that now fills the frame needs the full width back.
    if (tileContent->getWidth() >= tileFrame->getWidth())
        setBoundsFromExpression (*tileScroller, "0, 0, left + parent.width, top + " + juce::String (tileScroller->getHeight()));

    // Tiles and strip both exist at this point, so this takes the early branch and loads the strip
    // for the new row.
    buildPanel();
}

// Selects the tile and loads its presets without telling the callback; a click goes through
// tileChosen instead, which does tell it.
void PresetManager::selectEffectTile (int index)
{
    if (effectTiles == nullptr || strip == nullptr)
        buildPanel();

    effectTiles->selectTile (index);
    showEffectPresets (index);
}

void PresetManager::showEffectPresets (int index)
{
    if (strip == nullptr || callback == nullptr)
        return;

    // The list is fetched anew and the index checked against it, since it may have changed after
    // the tiles were built. An index outside the list, or an empty entry, leaves the strip as it
    // was.
    const auto effects = callback->getCurrentAppEffects();

    if (! juce::isPositiveAndBelow (index, (int) effects.size()) || effects[(size_t) index] == nullptr)
        return;

    // The name tells the strip which effect's folder to read, so it must be set before
    // rebuildList.
    strip->setName (effects[(size_t) index]->getEffectName());
    strip->setPresetRoots (juce::File (getEffectPresetsRoot()), juce::File (getLayerPresetFolder()), callback->isMultiLayerMode());
    strip->rebuildList();
}

void PresetManager::selectEffectTileByName (const juce::String& name)
{
    if (effectTiles == nullptr || strip == nullptr)
        buildPanel();

    // Compares without regard to case and does not stop at a match: if tiles 1 and 3 have the same
    // caption, both are selected in turn and 3 remains. With no match the selection stays as it
    // was.
    const auto captions = effectTiles->getCaptions();

    for (int i = 0; i < captions.size(); ++i)
        if (captions[i].equalsIgnoreCase (name))
            selectEffectTile (i);
}

// Shows an app as selected and rebuilds the effect tiles for it. It does not switch the app: the
// tiles come from the callback's current effects, so the callback must already be on the new app.
void PresetManager::selectAppTile (int index)
{
    if (appTiles == nullptr)
        return;

    appTiles->selectTile (index);

    if (callback != nullptr)
    {
        const auto names = callback->getAppNames();
        if (juce::isPositiveAndBelow (index, (int) names.size()))
            setAppTitle (names[(size_t) index]);
    }

    buildEffectTiles();

    if (auto* tile = appTiles->getTile (index))
    {
        // Puts the tile's middle at the middle of the view: a tile at x 267, 89 wide, in a view
        // 200 wide gives 267 + 44.5 - 100, cut to 211.
        const auto x = (int) ((float) tile->getX() + (float) tile->getWidth() * 0.5f - (float) appScroller->getViewWidth() * 0.5f);
        appScroller->scrollToAnimated (x, 0, false, true);
    }
}

void PresetManager::setAppTitle (const juce::String&)
{
    // Only a titled panel background shows it; this panel's is a plain colour.
}

//==============================================================================
juce::String PresetManager::getEffectPresetsRoot()
{
    const auto product = callback != nullptr ? callback->getProductName() : juce::String();
    return separated (corvane::platform::getProductFolder (product).getChildFile ("EffectPresets"));
}

juce::String PresetManager::getCurrentEffectPresetFolder()
{
    // Gives the effect's own folder in single-layer mode, such as the root followed by Blur and a
    // separator. In multi-layer mode, or with no current layer, it is the root itself.
    const auto root = getEffectPresetsRoot();

    if (callback == nullptr || callback->isMultiLayerMode())
        return root;

    // Without an effect layer in the stack there is no current effect folder.
    auto* layer = callback->getCurrentEffectLayer();
    return layer != nullptr ? root + layer->getEffectName() + juce::File::getSeparatorString() : root;
}

juce::String PresetManager::getLayerPresetFolder()
{
    if (callback == nullptr || ! callback->isMultiLayerMode())
        return {};

    return separated (corvane::platform::getProductFolder (callback->getProductName()).getChildFile ("Layer_Presets"));
}

void PresetManager::addRenderedPreview (juce::File preset, SxImageRgbaBytes* preview)
{
    if (strip != nullptr)
        strip->addRenderedPreview (preset, preview);
}

void PresetManager::clearRenderedPreviews()
{
    if (strip != nullptr)
        strip->clearRenderedPreviews();
}

//==============================================================================
void PresetManager::setEnabled (bool shouldBeEnabled)
{
    // Before buildPanel there is nothing to switch.
    for (auto* control : std::initializer_list<juce::Component*> { effectTiles, addPresetButton, removePresetButton, randomizeEffectButton, extraButton, appTiles })
        if (control != nullptr)
            control->setEnabled (shouldBeEnabled);

    enabled = shouldBeEnabled;
}

void PresetManager::setEnabledIncludingStrip (bool shouldBeEnabled)
{
    setEnabled (shouldBeEnabled);
    if (strip != nullptr)
        strip->setEnabled (shouldBeEnabled);
}

bool PresetManager::isStripInEditMode() const
{
    return strip != nullptr && strip->isInEditMode();
}

bool PresetManager::isStripHighlightShown() const
{
    return strip != nullptr && strip->isHighlightShown();
}

void PresetManager::hideStripHighlight()
{
    if (strip != nullptr)
        strip->hideHighlight();
}

void PresetManager::toggleStripEditMode()
{
    if (strip != nullptr)
        strip->showEditDecorations();
}

void PresetManager::appMenuChosen (int result)
{
    // Menu ids start at 1 because 0 means that the menu was dismissed, so id 3 stands for app 2.
    if (result > 0)
        chooseApp (result - 1);
}

bool PresetManager::presetChosen (const juce::File& preset)
{
    // The picture test also covers a null callback, so it must stay on the left of the call.
    // Without a picture the choice is refused with false.
    return isPictureLoaded() && callback->presetChosen (preset);
}

bool PresetManager::isPictureLoaded()
{
    return callback != nullptr && callback->getSourceImage() != nullptr;
}

void PresetManager::presetDeleted (const juce::File& preset)
{
    if (callback != nullptr)
        callback->presetDeleted (preset);
}

// Handles clicks from both tile rows and tells them apart by comparing the row with effectTiles. A
// tile out of the middle is scrolled there first, and the switch then waits on a timer; otherwise
// it happens at once.
void PresetManager::tileChosen (int index, PresetSegmentController* row, juce::Button* tile)
{
    if (! enabled || row == nullptr || tile == nullptr)
        return;

    const bool effectRow = row == effectTiles;
    auto* scroller = effectRow ? tileScroller : appScroller;
    const auto timerId = effectRow ? pendingEffectTimerId : pendingAppTimerId;

    bool scrolling = false;

    if (scroller != nullptr)
    {
        const auto* content = scroller->getViewedComponent();
        // The scroll position is measured in the content's coordinates, and an effect tile is
        // nested deeper than that, so its corner is converted. A tile at x 642, 107 wide, in a
        // view 830 wide gives 642 + 53.5 - 415, cut to 280.
        const auto tileX = content != nullptr ? content->getLocalPoint (tile, juce::Point<int>()).x : tile->getX();
        const auto x = (int) ((float) tileX + (float) tile->getWidth() * 0.5f - (float) scroller->getViewWidth() * 0.5f);
        scrolling = scroller->scrollToAnimated (x, 0, false, true);
    }

    // Drops a switch still waiting from an earlier click in the same row, so that the older tile
    // cannot take over after this one.
    stopTimer (timerId);

    if (scrolling)
    {
        // Switch once the tile has arrived: the scroll takes 400 ms.
        (effectRow ? pendingEffectIndex : pendingAppIndex) = index;
        startTimer (timerId, 400);
        return;
    }

    if (effectRow)
    {
        if (callback != nullptr)
            callback->effectTileChosen (index);
    }
    else
    {
        chooseApp (index);
    }
}

void PresetManager::chooseApp (int index)
{
    if (callback != nullptr)
        callback->selectApp (index, false, true);
}

void PresetManager::scrollerMoved (SxScroller* scroller, const juce::Rectangle<int>& visibleArea)
{
    // The app row's scroller reports here as well, but it has no arrows.
    if (scroller != tileScroller || tileContent == nullptr)
        return;

    // With content 1070 wide and a view of 830, x 0 shows the right arrow alone; at x 240 the view
    // ends at 1070, so the right arrow goes and the left one is shown.
    rightArrowButton->setVisible (visibleArea.getX() + visibleArea.getWidth() < tileContent->getWidth());
    leftArrowButton->setVisible (visibleArea.getX() != 0);
}

void PresetManager::resized()
{
    // The expressions follow the parent's size but cannot change from the centred form to the
    // full-width form, so the form is chosen again after a resize.
    if (tileContent != nullptr && tileScroller != nullptr)
        placeTileScroller (*tileScroller, *tileContent, *tileFrame, tileScroller->getHeight());

    if (appTiles != nullptr && appScroller != nullptr)
        placeTileScroller (*appScroller, *appTiles, *appRowFrame, appScroller->getHeight());
}

//==============================================================================
void PresetManager::placeUpArrow (bool inFront)
{
    if (upArrowButton == nullptr)
        return;

    // The panel's own parent comes first, because the arrow can be ordered behind the panel only
    // as its sibling. A panel without a parent falls back on the main component; if that is
    // missing too, the arrow stays unplaced.
    auto* main = getParentComponent();
    if (main == nullptr)
        main = corvane::getMainComponent();
    if (main == nullptr)
        return;

    auto& arrow = *upArrowButton.getComponent();
    main->addChildComponent (arrow);
    setBoundsFromExpression (arrow, upArrowLayout);

    // Adding a child it already has leaves its place among the others. The closed
    // panel's arrow goes over the document view, which reaches down over it; under the
    // open panel it takes none of the strip's clicks.
    if (inFront)
        arrow.toFront (false);
    else if (getParentComponent() == main)
        arrow.toBehind (this);

    // Hidden under the open panel, not only transparent: a quick click's release
    // flashes the pressed arrow, and the button's timer ticks until the arrow has
    // painted once, which a transparent one never does.
    arrow.setVisible (inFront);
}

void PresetManager::showPanel()
{
    // A click during a slide is ignored; starting from half-way bounds would end the panel in the
    // wrong place.
    if (slideAnimator.isAnimating (this))
        return;

    // The layout expression would pull the panel back to its old place during the slide, so it is
    // removed until the timer sets the new one.
    clearLayout (*this);
    // The slide goes one pixel beyond the resting place, which the timer then corrects. In a
    // parent 800 high, a panel 167 high moves from y 800 to 632 and is laid out at 633.
    slideAnimator.animateComponent (this, getBounds().translated (0, -getHeight() - 1), 1.0f, slideMilliseconds, false, 0.5, 0.5, 1);
    startTimer (slidUpTimerId, slideMilliseconds);

    if (upArrowButton != nullptr)
        upArrowButton->setAlpha (0.0f);
    // Called after the alpha is cleared, so the arrow is both transparent and hidden under the
    // open panel. The fade at the end of hidePanel's slide brings it back.
    placeUpArrow (false);

    // Modal state lets a click outside the panel close it. hidePanel leaves it again under the
    // same condition, so the two tests must stay alike.
    if (callback != nullptr && callback->isHostMode (7))
        corvane::enterModal (this, 1);
}

void PresetManager::hidePanel()
{
    if (slideAnimator.isAnimating (this))
        return;

    clearLayout (*this);
    // The reverse of showPanel: from y 633 the panel moves 168 down to 801, and the timer lays it
    // out at 800, just below the parent's edge.
    slideAnimator.animateComponent (this, getBounds().translated (0, getHeight() + 1), 1.0f, slideMilliseconds, false, 0.5, 0.5, 0);
    startTimer (slidDownTimerId, slideMilliseconds);

    if (callback != nullptr && callback->isHostMode (7))
        corvane::exitModal (this);
}

void PresetManager::setOpenedSetting (bool opened)
{
    // Runs from the timers at the end of a slide, so the stored value tells where the panel came
    // to rest. Without user settings nothing is stored.
    if (auto* settings = corvane::getUserSettings())
    {
        corvane::settings::presetManagerOpened.write (*settings, opened);
        settings->save();
    }
}

void PresetManager::inputAttemptWhenModal()
{
    // The press merely arms the hook and keeps the usual JUCE response; closing the panel is left
    // to mouseUpAttemptWhenModal.
    armModalReleaseHook (*this);
    juce::Component::inputAttemptWhenModal();
}

void PresetManager::mouseUpAttemptWhenModal()
{
    // Modal only in host mode: a click outside closes the panel.
    hidePanel();
}

void PresetManager::timerCallback (int timerId)
{
    // JUCE timers repeat until stopped, and each of these is meant to run once for each start.
    stopTimer (timerId);

    switch (timerId)
    {
        case slidDownTimerId:
            // The top edge goes to the parent's bottom edge and the height is kept. As an
            // expression it also keeps the closed panel out of view when the parent is resized.
            setBoundsFromExpression (*this, "0, parent.height, " + widthExpression + ", top + " + juce::String (getHeight()));
            setOpenedSetting (false);
            // Placed before the fade, which keeps the bounds it starts with.
            placeUpArrow (true);
            if (upArrowButton != nullptr)
                slideAnimator.fadeIn (upArrowButton, 300);
            break;

        case slidUpTimerId:
            setBoundsFromExpression (*this, "0, parent.height - " + juce::String (getHeight()) + ", " + widthExpression + ", top + " + juce::String (getHeight()));
            setOpenedSetting (true);
            break;

        case pendingEffectTimerId:
            if (callback != nullptr)
                callback->effectTileChosen (pendingEffectIndex);
            break;

        case pendingAppTimerId:
            // Goes the same way as the app menu, through chooseApp, so that both ways of picking
            // an app reach the callback alike.
            chooseApp (pendingAppIndex);
            break;

        default:
            break;
    }
}

void PresetManager::buttonClicked (juce::Button* button)
{
    // Buttons are told apart by component name, so the strings must match those given to
    // addImageButton.
    const auto name = button->getName();

    if (name == "changeAppButton")
    {
        if (callback == nullptr)
            return;

        juce::PopupMenu menu;
        int id = 1;
        for (const auto& appName : callback->getAppNames())
            menu.addItem (id++, appName);

        if (auto* window = corvane::getMainWindow())
            menu.setLookAndFeel (&window->getLookAndFeel());

        // The menu answers later, when the panel may already be deleted. The safe pointer turns
        // null in that case and the choice is dropped.
        juce::Component::SafePointer<PresetManager> self (this);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button),
                            [self] (int result)
                            {
                                if (self != nullptr)
                                    self->appMenuChosen (result);
                            });
    }
    else if (name == "presetArrowDownButton")
    {
        hidePanel();
    }
    else if (name == "upArrowButton")
    {
        showPanel();
    }
    else if (name == "addPresetButton")
    {
        if (callback != nullptr)
            callback->showSavePresetDialog();
    }
    else if (name == "removePresetButton")
    {
        if (strip != nullptr)
        {
            // The flag is set before the decorations are shown, so the strip already knows that
            // this button started the edit; toggleStripEditMode leaves it untouched.
            strip->editFromRemoveButton = true;
            strip->showEditDecorations();
        }
    }
    else if (name == "randomizeEffectButton")
    {
        if (callback != nullptr)
            callback->randomizeEffect();
    }
    else if (name == "leftArrowButton")
    {
        if (tileScroller != nullptr)
            tileScroller->scrollToAnimated (0, 0, false, true);
    }
    else if (name == "rightArrowButton")
    {
        // Heads for the end of the row, not one tile further: the target is the content's full
        // width, beyond the last offset that still fills the view.
        if (tileScroller != nullptr && tileScroller->getViewedComponent() != nullptr)
            tileScroller->scrollToAnimated (tileScroller->getViewedComponent()->getWidth(), 0, false, true);
    }
}
