#pragma once

#include "framework_changes/ModalReleaseHook.h"
#include "presets/PresetImageList.h"
#include "presets/PresetManagerCallback.h"
#include "presets/PresetSegmentController.h"
#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxCallbacks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SxColorComponent;
class SxComponent;
class SxScroller;

// The preset panel along the bottom edge of the main component: a row of effect
// tiles, the preset strip of the selected effect and its buttons. It slides up and
// down; the owner places it just below its own bottom edge, sets the callback and
// calls buildPanel.
class PresetManager : public juce::Component,
                      public PresetImageListCallback,
                      public PresetSegmentControllerCallback,
                      public juce::Button::Listener,
                      public juce::MultiTimer,
                      public SxScrollerCallback,
                      public corvane::ModalReleaseHook
{
public:
    PresetManager();
    ~PresetManager() override;

    void setCallback (PresetManagerCallback* newCallback) { callback = newCallback; }

    virtual void selectAppTile (int index);
    // Selects every effect tile whose caption matches, ignoring case.
    virtual void selectEffectTileByName (const juce::String& name);
    // "<user application data>/<product name>/EffectPresets/", with the separator.
    virtual juce::String getEffectPresetsRoot();
    // The current effect's folder below the root; needs an effect layer in the stack.
    virtual juce::String getCurrentEffectPresetFolder();
    virtual juce::String getLayerPresetFolder();
    virtual void addRenderedPreview (juce::File preset, SxImageRgbaBytes* preview);
    // The display names of the current app's effects: the tile captions.
    virtual std::vector<juce::String> getEffectNames();
    // Replaces the effect tiles (after an app change), then buildPanel.
    virtual void buildEffectTiles();
    // Builds everything the first time; later only points the strip at the
    // selected tile's effect.
    virtual void buildPanel();
    virtual void selectEffectTile (int index);

    // The width part of the panel's layout, kept when the panel slides.
    juce::String widthExpression { "left + parent.width" };

    void setAppTitle (const juce::String& name);
    void clearRenderedPreviews();
    bool hasAppRow();

    // The main controls' enable switch. Unlike the framework's, it leaves the panel
    // itself (and so the strip) enabled: the strip must keep working while it is
    // the modal component in its edit mode.
    void setEnabled (bool shouldBeEnabled);
    bool acceptsTileChoices() const noexcept { return enabled; }
    // The same switch reaching the strip too.
    void setEnabledIncludingStrip (bool shouldBeEnabled);

    // The strip's edit mode and its highlight border.
    bool isStripInEditMode() const;
    bool isStripHighlightShown() const;
    void hideStripHighlight();
    void toggleStripEditMode();

    // The app menu's result: item n selects app n - 1; 0 (dismissed) does nothing.
    void appMenuChosen (int result);

    // Slides the panel up onto the bottom edge, or down below it; ignored while a
    // slide runs.
    void showPanel();
    void hidePanel();

    // From the strip. A choice without a picture, or one the owner dropped, is false.
    bool presetChosen (const juce::File& preset) override;
    void presetDeleted (const juce::File& preset) override;
    bool isPictureLoaded() override;

    void tileChosen (int index, PresetSegmentController* row, juce::Button* tile) override;
    void scrollerMoved (SxScroller* scroller, const juce::Rectangle<int>& visibleArea) override;
    void resized() override;
    void inputAttemptWhenModal() override;
    void mouseUpAttemptWhenModal() override;
    void buttonClicked (juce::Button*) override;
    void timerCallback (int timerId) override;

    PresetImageList* getStrip() const noexcept { return strip; }
    PresetSegmentController* getEffectTiles() const noexcept { return effectTiles; }
    PresetSegmentController* getAppTiles() const noexcept { return appTiles; }
    SxScroller* getTileScroller() const noexcept { return tileScroller; }
    juce::ImageButton* getUpArrow() const noexcept { return upArrowButton; }
    EaseComponentAnimator& getSlideAnimator() noexcept { return slideAnimator; }

    enum TimerIds
    {
        slidDownTimerId = 200,
        slidUpTimerId = 201,
        pendingEffectTimerId = 350,
        pendingAppTimerId = 351,
    };

    static constexpr int tileRowHeight = 28;

protected:
    PresetManagerCallback* callback = nullptr;

    //==============================================================================
    // What the category panel builds differently.
    // The strip of the first build; the panel then places, roots and fills it.
    virtual PresetImageList* createStrip();
    // Whether a shown app row holds app tiles (the category panel puts a button there).
    virtual bool buildsAppTiles() { return true; }
    // Whether the multi-layer caption replaces the tile row.
    virtual bool showsMultiLayerCaption() { return true; }
    // The further control that setEnabled switches with the others.
    void setFurtherButton (juce::Component* button) noexcept { extraButton = button; }

private:
    // A listened-to image button; added to parent when one is given.
    juce::ImageButton* addImageButton (juce::Component* parent, const juce::String& name, const juce::String& normal, const juce::String& down, int artWidth, int artHeight, bool preserveProportions);
    void addEffectTiles();
    void placeTileScroller (SxScroller& scroller, const juce::Component& content, const juce::Component& frame, int height);
    // In the main component's bottom-left corner, in front of everything or just
    // behind the panel.
    void placeUpArrow (bool inFront);
    void setOpenedSetting (bool opened);
    void chooseApp (int index);
    // Points the strip at the effect of that tile and reads its folder again.
    void showEffectPresets (int index);

    SxColorComponent* background = nullptr;
    SxComponent* insideComponent = nullptr;
    SxComponent* tileFrame = nullptr;
    SxScroller* tileScroller = nullptr;
    juce::Component* tileContent = nullptr;
    juce::ImageButton* leftArrowButton = nullptr;
    juce::ImageButton* rightArrowButton = nullptr;
    // The strip of the selected effect's presets.
    PresetImageList* strip = nullptr;
    PresetSegmentController* effectTiles = nullptr;
    PresetSegmentController* appTiles = nullptr;
    SxColorComponent* appRowFrame = nullptr;
    SxScroller* appScroller = nullptr;
    juce::Component* extraButton = nullptr;
    // A child of the main component, which deletes it.
    juce::Component::SafePointer<juce::ImageButton> upArrowButton;
    juce::ImageButton* addPresetButton = nullptr;
    juce::ImageButton* removePresetButton = nullptr;
    juce::ImageButton* randomizeEffectButton = nullptr;
    EaseComponentAnimator slideAnimator;
    bool enabled = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
