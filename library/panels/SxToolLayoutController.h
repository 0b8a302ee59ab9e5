#pragma once

#include "widgets/SxComponent.h"

#include <memory>

class SxImageButton;
class SxTool;

// What the tool bar keeps of one tool: the tool (not owned), its options panel
// (owned: it goes with the record), its name and button images.
class SxToolLayoutComponent
{
public:
    virtual ~SxToolLayoutComponent() = default;

    SxTool* tool = nullptr;
    std::unique_ptr<juce::Component> options;
    juce::String name;
    bool selected = false;
    juce::Image image1, image2, image3;
};

// A horizontal tool bar: a button for each registered canvas tool, a divider, and
// the current tool's options panel beside it. A click on a tool's button makes it
// the current and active tool; a click on the current tool's button switches it
// off, the next one on again.
class SxToolLayoutController : public SxComponent,
                               public juce::Button::Listener
{
public:
    SxToolLayoutController();
    ~SxToolLayoutController() override;

    // Takes the record over.
    virtual void addRecord (SxToolLayoutComponent* record);
    // The options panel becomes the new record's.
    virtual void addTool (const juce::String& name, juce::Component* options, SxTool* tool);
    virtual void toggleCurrentTool();
    virtual void selectTool (SxToolLayoutComponent* record);
    // Lays the bar out anew; the first tool becomes current when none is. Without
    // tools there is nothing to lay out.
    virtual void buildToolBar();

    void buttonClicked (juce::Button*) override;

    juce::OwnedArray<SxToolLayoutComponent> records;
    juce::Array<SxImageButton*> buttons;
    SxToolLayoutComponent* current = nullptr;
    SxComponent* inside = nullptr;
    SxComponent* toolPanel = nullptr;

private:
    SxImageButton* buttonFor (const SxToolLayoutComponent* record) const;
    static void showLook (juce::ImageButton& button, const SxToolLayoutComponent& record, bool selected);
    // The shown options panel belongs to its record: it leaves the tool panel
    // before the tool panel goes.
    void releaseShownOptions();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxToolLayoutController)
};
