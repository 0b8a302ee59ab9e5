/*
 * Builds a row of image buttons from the added records, with a divider and a panel that shows the
 * current record's options component. Records come in first; buildToolBar then makes one button a
 * record, named with the record's index, and buttonClicked reads that index back to select or
 * toggle. The records own the options components and the tool panel only borrows one at a time, so
 * it is emptied before it is deleted. The toolkit host is told which tool is active, with null for
 * none.
 */
#include "SxToolLayoutController.h"

#include "effects/SxTool.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"
#include "widgets/ToolkitHost.h"

namespace
{
void activate (SxTool* tool)
{
    if (auto* host = corvane::getToolkitHost())
        host->activateTool (tool);
}
} // namespace

SxToolLayoutController::SxToolLayoutController() : SxComponent ({}) {}

SxToolLayoutController::~SxToolLayoutController()
{
    releaseShownOptions();

    // Positioners go before the children, so that no layout expression is evaluated against
    // components that are already being deleted.
    for (auto* child : getChildren())
        child->setPositioner (nullptr);

    deleteAllChildren();
}

void SxToolLayoutController::releaseShownOptions()
{
    if (toolPanel != nullptr)
        toolPanel->removeAllChildren();
}

void SxToolLayoutController::addRecord (SxToolLayoutComponent* record)
{
    // The array deletes its entries, so a record may be added only once.
    if (record != nullptr)
        records.add (record);
}

void SxToolLayoutController::addTool (const juce::String& name, juce::Component* options, SxTool* tool)
{
    auto* record = new SxToolLayoutComponent();
    record->tool = tool;
    record->options.reset (options);
    record->name = name;

    if (tool != nullptr)
    {
        record->image1 = tool->getButtonImage (0);
        record->image2 = tool->getButtonImage (1);
        record->image3 = tool->getButtonImage (2);
    }

    addRecord (record);
}

void SxToolLayoutController::showLook (juce::ImageButton& button, const SxToolLayoutComponent& record, bool selected)
{
    // Selection swaps the first and third image between the normal and the pressed state; the
    // second is the hover image either way. The first flag is false so that the button keeps its
    // bounds instead of taking the image's size.
    const auto& normal = selected ? record.image3 : record.image1;
    const auto& down = selected ? record.image1 : record.image3;
    button.setImages (false, true, true, normal, 0.9f, {}, record.image2, 1.0f, {}, down, 1.0f, {});
}

SxImageButton* SxToolLayoutController::buttonFor (const SxToolLayoutComponent* record) const
{
    // indexOf gives -1 for an unknown record, and a record added since the last buildToolBar has
    // an index past the buttons; both end in null.
    const int index = records.indexOf (record);
    return juce::isPositiveAndBelow (index, buttons.size()) ? buttons[index] : nullptr;
}

void SxToolLayoutController::buildToolBar()
{
    if (records.isEmpty())
        return;

    releaseShownOptions();

    if (inside != nullptr)
    {
        for (auto* child : inside->getChildren())
            child->setPositioner (nullptr);

        corvane::deleteLaidOut (inside);
    }

    // With the panel null, the selectTool call below only records the choice, and the empty button
    // list keeps buttonFor from returning a deleted button.
    toolPanel = nullptr;
    buttons.clear();

    if (current == nullptr)
        selectTool (records.getFirst());

    inside = new SxComponent ({});
    inside->setComponentID ("insideComponent");
    addAndMakeVisible (inside);

    auto* mainTools = new SxComponent ({});
    mainTools->setComponentID ("mainToolsComponent");
    inside->addAndMakeVisible (mainTools);
    mainTools->setSize (1000, 50);

    int x = 0, widestOptions = 0;

    for (int i = 0; i < records.size(); ++i)
    {
        auto* record = records[i];
        auto* button = new SxImageButton (juce::String (i));
        mainTools->addAndMakeVisible (button);
        button->setBounds (x, 0, record->image1.getWidth() / 2, record->image1.getHeight() / 2);

        if (record->tool != nullptr)
            button->setTooltip (record->tool->getTooltip());

        showLook (*button, *record, record == current);
        button->addListener (this);
        buttons.add (button);
        x += button->getWidth() + 5;

        // The panel gets the width of the widest options component, so selectTool can swap them
        // without a new layout. They need their width before this runs.
        if (record->options != nullptr)
            widestOptions = juce::jmax (widestOptions, record->options->getWidth());
    }

    // Three images 100 px wide give buttons at 0, 55 and 110 and x = 165, the last gap included;
    // the divider then stands at 170 and the tool panel at 180.
    mainTools->setBounds (0, 0, x, getHeight());
    const int mainWidth = mainTools->getWidth();

    auto* divider = new SxImageComponent ({});
    divider->setImage (corvane::getInterfaceImage ("tool_divider-line"), juce::RectanglePlacement::stretchToFit);
    inside->addAndMakeVisible (divider);
    divider->setBounds (mainWidth + 5, 4, 2, 19);

    toolPanel = new SxComponent ("currentToolComponent");
    inside->addAndMakeVisible (toolPanel);
    corvane::setBoundsFromExpression (*toolPanel, juce::String (mainWidth + 15) + ", 0, left + " + juce::String (widestOptions) + ", top + parent.height");

    if (current != nullptr && current->options != nullptr)
    {
        toolPanel->addAndMakeVisible (*current->options);
        current->options->setTopLeftPosition (0, 0);
    }

    // With mainWidth 165 and a panel 200 wide, the left edge lies 82 + 100 = 182 px left of the
    // parent's middle and the width is 165 + 15 + 200 = 380.
    const int panelWidth = toolPanel->getWidth();
    corvane::setBoundsFromExpression (*inside, "(parent.width / 2) - " + juce::String (mainWidth / 2 + panelWidth / 2) + ", 0, left + " + juce::String (mainWidth + 15 + panelWidth) + ", top + parent.height");
}

void SxToolLayoutController::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    // getIntValue gives 0 for a name that is not a number, so the button itself is compared too;
    // otherwise a foreign button would pass for the first tool.
    const int index = button->getName().getIntValue();

    if (! juce::isPositiveAndBelow (index, records.size()) || button != buttons[index])
        return;

    if (records[index] == current)
        toggleCurrentTool();
    else
        selectTool (records[index]);
}

void SxToolLayoutController::selectTool (SxToolLayoutComponent* record)
{
    if (record == nullptr || record == current)
        return;

    if (current != nullptr)
    {
        if (auto* previous = buttonFor (current))
            showLook (*previous, *current, false);

        current->selected = false;
    }

    current = record;
    current->selected = true;

    if (toolPanel == nullptr)
        return;

    toolPanel->removeAllChildren();

    if (current->options != nullptr)
    {
        toolPanel->addAndMakeVisible (*current->options);
        current->options->setTopLeftPosition (0, 0);
    }

    activate (current->tool);

    if (auto* button = buttonFor (current))
        showLook (*button, *current, true);

    // toggleCurrentTool may have hidden the panel when it switched the previous tool off.
    toolPanel->setVisible (true);
}

void SxToolLayoutController::toggleCurrentTool()
{
    if (current == nullptr)
        return;

    auto* button = buttonFor (current);
    // Read before activate changes it: the look, the tool and the panel's visibility all follow
    // this one value.
    const bool active = current->tool != nullptr && current->tool->isToolActive();

    if (button != nullptr)
        showLook (*button, *current, ! active);

    activate (active ? nullptr : current->tool);

    if (toolPanel != nullptr)
        toolPanel->setVisible (! active);
}
