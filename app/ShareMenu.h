#pragma once

#include "widgets/SxComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SxScroller;

// What the share panel reports to its owner (the main component).
class SxProShareDialogCallback
{
public:
    virtual ~SxProShareDialogCallback() = default;
    virtual void shareHook() {}
    virtual void shareItemChosen (int itemId) = 0;
    virtual void shareDialogClosed() = 0;
};

// The share menu's scrolling panel: titled sections with rows of icon and name,
// each row reporting its item id. Built anew at every opening, torn down by reset.
class SxProShareController : public SxComponent,
                             public juce::Button::Listener
{
public:
    explicit SxProShareController (SxProShareDialogCallback* callback);
    ~SxProShareController() override;

    struct ProShareObject
    {
        juce::String name { "Blank" };
        juce::Image icon;
        int id = 0;
    };

    virtual void addSection (const juce::String& title);
    virtual void addTargetButton (const juce::String& name, const juce::Image& icon, int id);
    virtual void reset();
    virtual void createScroller();

    bool isBuilt() const noexcept { return built; }
    int getNextY() const noexcept { return nextY; }
    const std::vector<std::unique_ptr<ProShareObject>>& getItems() const noexcept { return items; }
    // The row button of an item id; null when the menu has no such row.
    juce::Button* findRowButton (int id) const;
    // The section titles in order.
    juce::StringArray getSectionTitles() const;

    void buttonClicked (juce::Button*) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void visibilityChanged() override;

    static constexpr int panelWidth = 280;
    static constexpr int maxPanelHeight = 450;

private:
    SxProShareDialogCallback* callback;
    std::vector<std::unique_ptr<ProShareObject>> items;
    // Every part the content shows; deleted before the content and the scroller.
    std::vector<std::unique_ptr<juce::Component>> parts;
    std::vector<juce::Button*> rowButtons;
    juce::StringArray sectionTitles;
    std::unique_ptr<SxScroller> scroller;
    std::unique_ptr<juce::Component> content;

    int rowHeight = 32, rowGap = 8, margin = 20, nextY = 8;
    bool built = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxProShareController)
};
