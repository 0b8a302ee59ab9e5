/*
 * Steps the application through its own interface, one action per tick. A tick passes its gates in
 * a fixed order: pause or a busy host, the wait count, a pending crop, and then an action, either
 * the next id from a queue that is refilled when it runs dry or a random choice in alternate mode.
 * Targets are looked up in the component tree each time they are needed, so no widget pointer is
 * kept from tick to tick and a missing target makes the step do nothing. The queue, waitTicks and
 * cropPending carry the state between ticks.
 */
#include "library/tools/addons/TestAutomatedAddon.h"

#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/RandomSources.h"
#include "presets/CropPanel.h"
#include "presets/PresetImageList.h"
#include "presets/PresetManager.h"
#include "presets/PresetManagerCallback.h"
#include "widgets/SxSlider.h"
#include "widgets/SxTabs.h"
#include "widgets/ToolkitHost.h"

#include <algorithm>

namespace
{
// The first component below root, depth first, that is of the type and passes the test.
template <typename Type, typename Test>
Type* findBelow (juce::Component& root, Test&& test)
{
    // Each child is tested before its own children are searched, and root itself is not tested.
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && test (*typed))
            return typed;
        if (auto* found = findBelow<Type> (*child, test))
            return found;
    }
    return nullptr;
}

// trunc (r x n) for a random r in [0, 1), kept below n.
int randomIndex (int n)
{
    // The product can round up to n when r is just below 1, hence the upper limit. With n = 5, r =
    // 0.5 gives 2.5 and so 2. n must be at least 1, because std::clamp needs its limits in order;
    // the callers return early on an empty list.
    return std::clamp ((int) (corvane::randomFloat() * (float) n), 0, n - 1);
}

// The children from the last to the first, then the same below each of them in that
// order.
void collectBelow (juce::Component& component, std::vector<juce::Component*>& out)
{
    const auto& children = component.getChildren();
    // out may already hold entries from the calls above, so this call's own children start here.
    const auto first = out.size();
    for (int i = children.size(); --i >= 0;)
        out.push_back (children.getUnchecked (i));

    // Taken before the recursion, which appends to out: the loop must visit just this component's
    // children. Indices are used because the appending can move the vector's storage. For children
    // A, B with C inside B, the result is B, A, C.
    const auto last = out.size();
    for (auto i = first; i < last; ++i)
        collectBelow (*out[i], out);
}
} // namespace

TestAutomatedAddon::TestAutomatedAddon() = default;
TestAutomatedAddon::~TestAutomatedAddon() = default;

void TestAutomatedAddon::buildActionList (std::vector<int>& list)
{
    // The assignment replaces whatever the list held. Ids 12 and 13 have no case in performAction
    // and pass as idle steps that are still counted; 14 and 15 have cases but are not in this
    // round.
    list = { 2, 2, 4, 3, 5, 12, 4, 13, 6, 4, 7, 8, 2, 3, 2, 6, 4, 4, 2, 0, 1 };
    // A separate vector, because extraActions clears its argument and would wipe the round above.
    std::vector<int> extra;
    extraActions (extra);
    list.insert (list.end(), extra.begin(), extra.end());
}

void TestAutomatedAddon::extraActions (std::vector<int>& list)
{
    list.clear();
}

void TestAutomatedAddon::takeAction (int id)
{
    performAction (id);
}

void TestAutomatedAddon::tick()
{
    // Without a toolkit host the render check is skipped, and only paused holds the tick back.
    const auto* main = corvane::getToolkitHost();
    if (paused || (main != nullptr && main->isBusy()))
        return;

    // A wait tick uses up the whole tick and is not counted as an action. Ticks turned away above
    // do not shorten the wait.
    if (waitTicks > 0)
    {
        --waitTicks;
        return;
    }

    if (cropPending)
    {
        // Cleared before the attempt, so a crop without a panel is given up after one try instead
        // of holding up the queue.
        cropPending = false;
        applyCrop();
        return;
    }

    if (alternateMode)
    {
        performAlternateAction();
    }
    else
    {
        // Refilled only when empty, so a round is finished before a new one is built.
        if (actionQueue.empty())
            buildActionList (actionQueue);

        // Checked again, since an override of buildActionList may leave the list empty.
        if (! actionQueue.empty())
        {
            // The id leaves the queue before the action runs, so an override that edits the queue
            // sees just the remaining ids.
            const int id = actionQueue.front();
            actionQueue.erase (actionQueue.begin());
            takeAction (id);
        }
    }

    // Reached by action ticks alone. A crop therefore counts once: its apply step returned further
    // up.
    ++actionCount;
    if (countLabel != nullptr)
        countLabel->setText ("Testing Action Count : " + juce::String (actionCount), juce::dontSendNotification);
}

//==============================================================================
void TestAutomatedAddon::showAction (const juce::String& text)
{
    if (actionLabel != nullptr)
        actionLabel->setText (text, juce::dontSendNotification);
}

void TestAutomatedAddon::clickButton (const juce::String& name)
{
    // The match is on the component name, not on the button's text. triggerClick posts a message,
    // so the button's handler runs after the current tick has returned.
    if (auto* main = corvane::getMainComponent())
        if (auto* button = findBelow<juce::Button> (*main, [&name] (juce::Button& b)
                                                    { return b.getName() == name; }))
            button->triggerClick();
}

void TestAutomatedAddon::perform (int commandId)
{
    // Calls the main component's own perform directly, with no command manager choosing a target.
    // Unlike a button click, the command is carried out within this tick.
    if (auto* target = dynamic_cast<juce::ApplicationCommandTarget*> (corvane::getMainComponent()))
        target->perform (juce::ApplicationCommandTarget::InvocationInfo (commandId));
}

void TestAutomatedAddon::performAction (int id)
{
    // Null when there is no main component or it lacks this interface; case 4 then changes the
    // label and nothing else.
    auto* callback = dynamic_cast<PresetManagerCallback*> (corvane::getMainComponent());

    switch (id)
    {
        case 0:
            showAction ("Image Save Hires");
            perform (savePictureCommand);
            break;
        case 1:
            showAction ("Image Load");
            break;
        case 2:
            clickPreset();
            break;
        case 3:
            showAction ("Randomized Global");
            clickButton ("randomizeButton");
            break;
        case 4:
            showAction ("Randomized Local");
            if (callback != nullptr)
                callback->randomizeEffect();
            break;
        case 5:
            showAction ("Crop");
            // The click below is handled later, so the crop panel cannot be up yet. The flag makes
            // the next free tick call applyCrop.
            cropPending = true;
            clickButton ("cropButton");
            break;
        case 6:
            moveSlider (true);
            break;
        case 7:
            showAction ("Undo");
            perform (undoCommand);
            break;
        case 8:
            showAction ("Redo");
            perform (redoCommand);
            break;
        case 14:
            showAction ("Zoom In");
            clickButton ("zoomInButton");
            break;
        case 15:
            showAction ("Zoom Out");
            clickButton ("zoomOutButton");
            break;
        // Ids without a case end here and leave the label showing the previous action.
        default:
            break;
    }
}

void TestAutomatedAddon::performAlternateAction()
{
    // The draw is cut to a whole number from 0 to 99: 0.499 gives 49 and saves, 0.5 gives 50 and
    // moves a slider.
    if ((int) (corvane::randomFloat() * 100.0f) < 50)
    {
        showAction ("Image Save Hires");
        clickButton ("savePhotoButton");
    }
    else
    {
        // No fallback to the effect layer here: without a selected layer this step does nothing.
        moveSlider (false);
    }
}

//==============================================================================
void TestAutomatedAddon::clickPreset()
{
    auto* main = corvane::getMainComponent();
    auto* panel = main != nullptr ? findBelow<PresetManager> (*main, [] (PresetManager&)
                                                              { return true; })
                                  : nullptr;
    auto* strip = panel != nullptr ? panel->getStrip() : nullptr;
    if (strip == nullptr || strip->getButtons().empty())
        return;

    const auto& buttons = strip->getButtons();
    const int index = randomIndex ((int) buttons.size());
    buttons[(size_t) index]->triggerClick();

    // The same index is used for the buttons and the files, so the label names the clicked preset
    // as long as both lists keep the same order. An index past the end of the files gives an empty
    // name.
    const auto files = strip->findEffectPresetFiles ({});
    const auto name = index < files.size() ? files.getReference (index).getFileNameWithoutExtension() : juce::String();
    showAction ("Clicking Preset : " + name);
}

void TestAutomatedAddon::moveSlider (bool effectLayerFallback)
{
    auto* callback = dynamic_cast<PresetManagerCallback*> (corvane::getMainComponent());
    auto* effect = callback != nullptr ? callback->getCurrentEffectLayer() : nullptr;
    auto* manager = effect != nullptr ? effect->getManager() : nullptr;
    if (manager == nullptr)
        return;

    // The selected layer comes first; the manager's effect layer stands in for it only when the
    // caller allows that.
    auto* layer = manager->getSelectedLayer();
    if (layer == nullptr && effectLayerFallback)
        layer = manager->getEffectLayer();
    if (layer == nullptr)
        return;

    const auto pages = layer->getTabPages();
    if (pages.empty() || pages.front() == nullptr)
        return;

    std::vector<juce::Component*> below;
    collectBelow (*pages.front(), below);

    // Sliders are numbered in the order of collectBelow, last child first, so the index shown in
    // the label does not count from the top of the page.
    std::vector<SxSliderBase*> sliders;
    for (auto* c : below)
        if (auto* slider = dynamic_cast<SxSliderBase*> (c))
            sliders.push_back (slider);

    if (sliders.empty())
        return;

    const int index = randomIndex ((int) sliders.size());
    // The value is drawn from [0, 1), and the listeners are to be told asynchronously, not inside
    // this call.
    sliders[(size_t) index]->setValue (corvane::randomFloat(), juce::sendNotificationAsync);
    showAction ("Moved Slider : " + juce::String (index));
}

void TestAutomatedAddon::applyCrop()
{
    // A crop that was refused left no panel to apply.
    auto* main = corvane::getMainComponent();
    // Controllers without an apply button are passed over in the search, so applyButton needs no
    // further check below.
    auto* panel = main != nullptr ? findBelow<CropController> (*main, [] (CropController& c)
                                                               { return c.applyButton != nullptr; })
                                  : nullptr;
    if (panel != nullptr)
        panel->applyButton->triggerClick();
}
