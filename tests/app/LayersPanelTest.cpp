// The panels of the multi-layer and category configuration, shown by a product
// whose switches answer on: the layers panel with its rows, and the categories.

#include "UiTestSupport.h"

#include "effects/LayerFactory.h"
#include "image/ContentPackBuilder.h"
#include "image/ContentPackOverride.h"
#include "presets/Confirm.h"
#include "presets/LayersPanel.h"
#include "presets/PresetCategories.h"
#include "support/SpecialFiles.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/SxScroller.h"
#include "widgets/SxSlider.h"

#include <gtest/gtest.h>

using namespace corvane::test;

namespace
{
// The product with every switch of the multi-layer configuration on.
class MultiLayerComponent : public UiComponent
{
public:
    // The five overrides below switch on what the tests exercise: rows in a layers panel, category
    // tiles, the optional Projects category, and the question before a crop. The limit of 10
    // counts effect layers, not the picture at the bottom of the stack, so a full stack reports 11
    // layers.
    bool isMultiLayerMode() const override { return true; }
    bool usesPresetCategories() const override { return true; }
    bool listsProjectsCategory() const override { return projects; }
    bool cropClearsLayers() const override { return true; }
    int getMaxLayerCount() const override { return 10; }
    std::vector<juce::String> getAppNames() override
    {
        // The extra name is appended to the base class's list, so the product's own app keeps its
        // place and the list grows by one.
        auto names = UiComponent::getAppNames();
        if (secondApp)
            names.push_back ("Second");
        return names;
    }

    // Opening over unsaved work keeps it unsaved, without a native question.
    corvane::platform::Answer askToSaveChanges() override { return corvane::platform::Answer::no; }

    // Usable once buildUserInterface has made the controller. A cast to a reference throws
    // std::bad_cast when the controller is of another kind, so a wrong configuration ends the test
    // at once instead of passing on a null pointer.
    LayerController& panel() const { return dynamic_cast<LayerController&> (*layerController); }

    // Empty unless a test fills packNames, which has to happen in the window's beforeBuild step if
    // the panels are to see the names while they are built.
    juce::StringArray getPresetPackNames() const override { return packNames; }

    // Copied from the window's constructor argument before the settings are initialised, so the
    // panels are built with the final answer.
    bool projects = false;
    juce::StringArray packNames;
    // A second app name makes the preset panel show its app row.
    bool secondApp = false;
};

// Puts the product in a real desktop window and drives it as a user would. The tests open a
// picture, add layers, send mouse events and then read back the stack, the rows or the rendered
// pixels. Rendering and animation run through the message loop, so results are read after one of
// the waiting methods.
struct MultiLayerWindow
{
    // The order matters: beforeBuild runs when the settings exist but the panels do not, so a test
    // can write a stored choice or create preset folders that the panels then find while being
    // built.
    explicit MultiLayerWindow (bool projects = false, const std::function<void (MultiLayerComponent&)>& beforeBuild = {})
        : window ("test", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        component.projects = projects;
        component.initialiseSettings();
        if (beforeBuild)
            beforeBuild (component);
        component.buildUserInterface();
        component.setUpToolTips();
        component.setSize (1024, 768);
        // The window does not take ownership, because the component is a member of this struct.
        // The second argument makes the window take its size from the 1024 by 768 content.
        window.setContentNonOwned (&component, true);
        window.setVisible (true);
    }

    // The component is shut down and taken out of the window while both still exist. Members are
    // destroyed in reverse order, so the component goes before the window, which must not hold a
    // pointer to it by then.
    ~MultiLayerWindow()
    {
        component.shutdown();
        window.clearContentComponent();
    }

    bool waitForRenders()
    {
        // Runs the message loop instead of sleeping, since the end of a render is seen through
        // messages. The result is false when the guard time passes first, which lets a test fail
        // instead of hanging.
        return runMessageLoopUntil ([this]
                                    { return ! component.isRendering(); },
                                    hangGuardMs);
    }

    bool openPicture (const TempFolder& folder)
    {
        // Writes a 64 by 48 PNG into the folder and opens it. The wait is skipped when opening
        // fails, so false means either a failed open or a render that did not finish.
        return component.openFile (writePicture (folder.file ("in.png"), 64, 48), false) && waitForRenders();
    }

    // Mouse input at a point of a component in the window, through the window's peer.
    void mouse (juce::Component& target, juce::Point<int> local, bool down, juce::int64 time)
    {
        // The peer takes positions relative to the window, so the point is converted first. The
        // desktop's mouse position is moved to the same spot, so that code asking for the global
        // position agrees with the event.
        const auto inWindow = window.getLocalPoint (&target, local).toFloat();
        juce::Desktop::setMousePosition (window.localPointToGlobal (inWindow).roundToInt());
        // A call with down set is a press when the button was up before and a drag when it was
        // already down; a call without it is the release. The caller passes the event time, so
        // gestures have fixed timing however slow the machine is.
        const auto mods = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow, mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    // Slides the effect panel, and the layers panel on it, into view.
    bool openEffectPanel()
    {
        // The panel is parked beyond the right edge while closed. The arrow is clicked just in
        // that case, because a click on an open panel might not leave it open. The slide is over
        // when its right edge meets the component's.
        auto& panel = *component.findChildWithID ("effectControlComponent");
        if (panel.getX() >= component.getWidth())
            component.buttonClicked (dynamic_cast<juce::Button*> (component.findChildWithID ("leftArrowButton")));
        return runMessageLoopUntil ([&]
                                    { return panel.getRight() == component.getWidth(); });
    }

    // Adds layers of the first style until the stack holds count effect layers.
    void addLayersUpTo (int count)
    {
        // Layer 0 is the picture, so the number of effect layers is getNumLayers() - 1. The method
        // only adds: a stack that already holds count or more effects is left as it is, which lets
        // a test call it with 9 and then 10.
        auto& stack = *component.getLayerManager();
        while (stack.getNumLayers() - 1 < count)
            component.addLayerOfStyle (0);
        waitForRenders();
        // The rows slide into their places.
        runMessageLoopUntil ([this]
                             { return ! component.panel().animator.isAnimating(); },
                             hangGuardMs);
    }

    InvertLayer& effectAt (int stackIndex) { return dynamic_cast<InvertLayer&> (*component.getLayerManager()->getLayer (stackIndex)); }

    // The blue of the shown picture: the level of the topmost visible test effect.
    int shownBlue()
    {
        // Reads the first pixel of the top line. The result is -1 when no picture is shown, a
        // value no colour byte can have, so comparing with an expected level fails clearly.
        auto* shown = component.getDocument()->getDisplayedImage();
        return shown != nullptr ? shown->getLinePointer (0)->b : -1;
    }

    // Declared before the component so that it is destroyed after it.
    juce::DocumentWindow window;
    MultiLayerComponent component;
};

// Lists the effect layers from bottom to top and leaves out the picture at index 0. The expected
// orders in the tests read the same way, so the last name belongs to the top row of the list.
juce::StringArray layerNames (LayerManager& stack)
{
    juce::StringArray names;
    for (int i = 1; i < stack.getNumLayers(); ++i)
        names.add (stack.getLayer (i)->getLayerName());
    return names;
}

// Gives the effect at index i the i-th letter and the level 10 * i: A is 10, B is 20, C is 30. The
// blue of the rendered picture then tells which layer is on top. The levels are written straight
// into the layers, so tests that look at pixels call invalidateAll and requestRender afterwards.
void nameLayers (LayerManager& stack)
{
    for (int i = 1; i < stack.getNumLayers(); ++i)
    {
        stack.getLayer (i)->setLayerName (juce::String::charToString ((juce::juce_wchar) ('A' + i - 1)));
        dynamic_cast<InvertLayer&> (*stack.getLayer (i)).level = 10 * i;
    }
}

// Returns the first item with exactly this text, or null. The pointer leads into the box's own
// list, so it must not be kept after that list changes.
SxPopoverComboBox::Item* itemNamed (SxPopoverComboBox& box, const juce::String& text)
{
    for (auto& item : box.items)
        if (item.text == text)
            return &item;
    return nullptr;
}
} // namespace

//==============================================================================
TEST (LayersPanel, RowsFollowTheStackUpToTheLimit)
{
    TempHome home;
    TempFolder folder;
    MultiLayerWindow ui;
    ASSERT_TRUE (ui.openPicture (folder));
    auto& panel = ui.component.panel();
    auto& stack = *ui.component.getLayerManager();

    EXPECT_EQ (panel.getComponentID(), "layerContainer");
    ASSERT_NE (panel.scroller, nullptr);
    // Compared with the stack instead of a fixed number, because opening a picture may already
    // bring effect layers with it.
    ASSERT_EQ ((int) panel.getRows().size(), stack.getNumLayers() - 1);
    EXPECT_TRUE (panel.addLayerButton->isEnabled());

    // Nine is one short of the limit and ten reaches it, so the two steps check both sides of the
    // point where the add button switches off.
    ui.addLayersUpTo (9);
    EXPECT_TRUE (panel.addLayerButton->isEnabled());
    ui.addLayersUpTo (10);
    ASSERT_EQ (panel.getRows().size(), 10u);
    // The tenth layer fills the panel.
    EXPECT_FALSE (panel.addLayerButton->isEnabled());

    // One row per effect layer, in stack order, each 41 high; the top layer at the top.
    for (size_t i = 0; i < panel.getRows().size(); ++i)
    {
        auto* row = panel.getRows()[i];
        // Row i belongs to stack layer i + 1, since the picture at index 0 has no row. A higher
        // index means a smaller y, because the list is drawn with the top layer first.
        EXPECT_EQ (row->layer, stack.getLayer ((int) i + 1));
        EXPECT_EQ (row->getTotalHeight(), 41);
        if (i > 0)
        {
            EXPECT_LT (row->getY(), panel.getRows()[i - 1]->getY());
        }
    }

    // Removing one frees a place; the row below the removed one is selected.
    panel.selectRow (panel.getRows()[5], false, false);
    // Row 5 shows stack layer 6. Once it is removed, the stack holds the picture and nine effects,
    // so 10 layers, and the selection falls to layer 5, the one directly beneath.
    panel.controlChanged (panel.removeLayerButton);
    EXPECT_EQ (panel.getRows().size(), 9u);
    EXPECT_EQ (stack.getNumLayers(), 10);
    EXPECT_TRUE (panel.addLayerButton->isEnabled());
    EXPECT_TRUE (stack.getLayer (5)->isSelected());
    EXPECT_EQ (stack.getSelectedLayers().size(), 1u);
}

// The remove button's minus, as the button draws it, is centred on it across (its
// picture, shared with the colour panels, draws it left of its middle).
TEST (LayersPanel, TheRemoveButtonsMinusIsCentred)
{
    TempHome home;
    MultiLayerWindow ui;
    auto* button = ui.component.panel().removeLayerButton;
    ASSERT_NE (button, nullptr);

    // Both button states are measured, because a picture could be centred in one state and shifted
    // in the other.
    for (const bool down : { false, true })
    {
        SCOPED_TRACE (down ? "pressed" : "up");
        button->setState (down ? juce::Button::buttonDown : juce::Button::buttonNormal);
        const auto drawn = button->createComponentSnapshot (button->getLocalBounds(), true, 1.0f);
        // Collects the horizontal extent of the pixels that are not fully transparent, with right
        // one past the last of them. Pixels 10 to 19 would give 10 and 20 and so a middle of 15.
        // The starting values are crossed, so a button that draws nothing fails the check that
        // left is less than right.
        int left = drawn.getWidth(), right = -1;
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
                if (drawn.getPixelAt (x, y).getAlpha() > 0)
                {
                    left = std::min (left, x);
                    right = std::max (right, x + 1);
                }
        ASSERT_LT (left, right);
        // The tolerance of one pixel leaves room for rounding when the drawn width and the
        // button's width are not both even or both odd.
        EXPECT_NEAR ((left + right) / 2.0, button->getWidth() / 2.0, 1.0) << "drawn from " << left << " to " << right << " on " << button->getWidth();
    }
    button->setState (juce::Button::buttonNormal);
}

// Follows one pair of rows through selection, renaming and hiding. The levels set by nameLayers
// make the last step visible: with both layers shown the blue is 20, with the upper one hidden it
// is 10.
TEST (LayersPanel, SelectingRenamingAndHidingInTheRows)
{
    TempHome home;
    TempFolder folder;
    MultiLayerWindow ui;
    ASSERT_TRUE (ui.openPicture (folder));
    ui.addLayersUpTo (2);
    auto& panel = ui.component.panel();
    auto& stack = *ui.component.getLayerManager();
    nameLayers (stack);
    // The names were changed directly on the layers, so the panel has to be updated before its
    // rows are fetched; row pointers taken earlier could be stale.
    panel.update();
    ASSERT_EQ (panel.getRows().size(), 2u);
    auto* lower = panel.getRows()[0];
    auto* upper = panel.getRows()[1];

    // Ctrl toggles; the plain click on the sole selected row changes nothing.
    panel.selectRow (lower, false, false);
    panel.selectRow (upper, true, false);
    EXPECT_EQ (stack.getSelectedLayers().size(), 2u);
    panel.selectRow (upper, true, false);
    // The second Ctrl click on the upper row takes it out of the selection again and leaves the
    // lower one as the sole selected layer, which the label checks below depend on.
    EXPECT_EQ (stack.getSelectedLayers(), std::vector<Layer*> { lower->layer });

    // The name edits only while the row is selected and is stored as free text.
    auto* label = lower->centreItem->label;
    EXPECT_TRUE (label->isEditableOnSingleClick());
    EXPECT_FALSE (upper->centreItem->label->isEditableOnSingleClick());
    // The synchronous notification runs the label's listeners before setText returns, so the
    // layer's name can be checked on the next line. The text looks like a path to show that it is
    // stored unchanged.
    label->setText ("../not a path", juce::sendNotificationSync);
    EXPECT_EQ (lower->layer->getLayerName(), "../not a path");

    // Hiding the top layer swaps its eye and renders the picture without it.
    stack.invalidateAll();
    // The levels were written behind the stack's back, so the results are invalidated and rendered
    // anew to get a known picture before anything is hidden.
    ui.component.requestRender();
    ASSERT_TRUE (ui.waitForRenders());
    ASSERT_EQ (ui.shownBlue(), 20);
    auto* eye = upper->visibilityToggle;
    const auto shownBefore = eye->getNormalImage();
    // The click is passed to the row directly, without a mouse event. It toggles the layer and
    // starts a render by itself, so the test just waits afterwards.
    upper->controlChanged (eye);
    EXPECT_FALSE (upper->layer->isVisible());
    EXPECT_FALSE (eye->getNormalImage() == shownBefore);
    ASSERT_TRUE (ui.waitForRenders());
    EXPECT_EQ (ui.shownBlue(), 10);
}

TEST (LayersPanel, DraggingARowRestacksTheLayers)
{
    TempHome home;
    TempFolder folder;
    MultiLayerWindow ui;
    ASSERT_TRUE (ui.openPicture (folder));
    ui.addLayersUpTo (3);
    auto& panel = ui.component.panel();
    auto& stack = *ui.component.getLayerManager();
    nameLayers (stack);
    stack.invalidateAll();
    ui.component.requestRender();
    ASSERT_TRUE (ui.waitForRenders());
    panel.update();
    // Ends the sliding of the rows and puts them at their final places, so that the positions used
    // by the mouse events below are settled.
    panel.animator.cancelAllAnimations (true);
    ASSERT_EQ (layerNames (stack), juce::StringArray ("A", "B", "C"));
    ASSERT_EQ (ui.shownBlue(), 30);
    ASSERT_TRUE (ui.openEffectPanel());

    // The top row (C) taken by its grip band and dragged down past the next row.
    auto* top = panel.getRows().back();
    ASSERT_EQ (top->getY(), 0);
    auto& container = *panel.rowContainer;
    // A press at y 5 lies in the grip band, so the drag needs no long press. The pointer goes from
    // 5 to 48, a distance of 43, which is just more than one slot of 42, so C changes places with
    // B and stops above A.
    ui.mouse (container, { 100, 5 }, true, 1000);
    ui.mouse (container, { 100, 6 }, true, 1010);
    ui.mouse (container, { 100, 30 }, true, 1020);
    ui.mouse (container, { 100, 48 }, true, 1030);
    ui.mouse (container, { 100, 48 }, false, 1040);

    EXPECT_EQ (layerNames (stack), juce::StringArray ("A", "C", "B"));
    EXPECT_EQ (panel.getRows()[1]->layer->getLayerName(), "C");
    // The release must end the drag: the panel may not be left dragging with a drag header still
    // in place.
    EXPECT_FALSE (panel.dragging && panel.dragHeader != nullptr);

    // After the delay the changed part of the stack renders again: B is on top now.
    ASSERT_TRUE (panel.isTimerRunning (LayerController::restackRenderTimerId));
    // The restacked layers are rendered after a delay. Calling the timer's callback directly does
    // that work at once, so the test does not depend on how long the delay is.
    panel.timerCallback (LayerController::restackRenderTimerId);
    ASSERT_TRUE (ui.waitForRenders());
    // B has the level 20 and is now the top layer; before the drag it was C with 30.
    EXPECT_EQ (ui.shownBlue(), 20);
}

// Goes through the choices behind the duplicate button: the first copies the selected layer, the
// second resets the layers after a question. The button's list is opened and closed again for the
// enabled checks, while the choices themselves are made by calling itemChosen with their index.
TEST (LayersPanel, DuplicateNeedsExactlyOneRow)
{
    TempHome home;
    TempFolder folder;
    MultiLayerWindow ui;
    ASSERT_TRUE (ui.openPicture (folder));
    ui.addLayersUpTo (2);
    auto& panel = ui.component.panel();
    auto& stack = *ui.component.getLayerManager();
    nameLayers (stack);
    panel.update();

    const auto duplicateEnabled = [&]
    {
        // Opens the list as a click would, reads the state of the entry and closes the list again.
        // The state is read before the call-out box is reset, and the modal state is left so that
        // the next step does not start under an open popup. A missing entry counts as disabled.
        panel.controlChanged (panel.duplicateLayerButton);
        auto* box = panel.getDuplicateChoices();
        jassert (box != nullptr);
        auto* item = itemNamed (*box, "Duplicate Layer");
        const bool enabled = item != nullptr && item->button->isEnabled();
        box->callOutBox.reset();
        ui.component.exitModal (nullptr);
        return enabled;
    };

    panel.selectRow (panel.getRows()[0], false, false);
    // The second argument keeps the first row selected, so two rows are selected now and the copy
    // has no single source.
    panel.selectRow (panel.getRows()[1], true, false);
    EXPECT_FALSE (duplicateEnabled());

    // With one row: a copy named after it sits directly above it.
    panel.selectRow (panel.getRows()[0], false, false);
    EXPECT_TRUE (duplicateEnabled());
    panel.itemChosen (panel.getDuplicateChoices(), 0);
    EXPECT_EQ (layerNames (stack), juce::StringArray ("A", "A copy", "B"));
    ASSERT_EQ (panel.getRows().size(), 3u);
    // The copy of layer 1 takes index 2, and B moves from 2 to 3. The new row points at the
    // inserted layer, which also takes over the selection.
    EXPECT_EQ (panel.getRows()[1]->layer, stack.getLayer (2));
    EXPECT_TRUE (stack.getLayer (2)->isSelected());

    // "Reset Layers?" asks first; Cancel keeps the layers.
    juce::StringArray asked;
    // Stands in for the question box while it is in scope: it notes the title and answers false,
    // which is Cancel. The list of titles shows that the question was asked exactly once.
    corvane::ScopedConfirmAnswerer answer ([&] (const juce::String& title, const juce::String&)
                                           {
                                               asked.add (title);
                                               return false; });
    panel.itemChosen (panel.getDuplicateChoices(), 1);
    EXPECT_EQ (asked, juce::StringArray ("Reset Layers?"));
    EXPECT_EQ (layerNames (stack), juce::StringArray ("A", "A copy", "B"));
}

// Each case builds a fresh window, selects some rows, presses one of them and moves it by dy. With
// 42 per slot E is at y 0, D at 42, C at 84, B at 126 and A at 168. The cases separate a long
// press, which picks the row up, from a quick drag, which scrolls the list.
TEST (LayersPanel, PressesDragsAndTheLongPress)
{
    // Five layers A (bottom) to E (top); the list shows E at y 0, each slot 42 high.
    struct Case
    {
        const char* what;
        // Letters of the rows selected before the press, from the bottom up. The same string is
        // expected after the release.
        const char* selected;
        char pressed;
        bool longPress;
        // Distance of the drag in pixels, positive towards the bottom of the list and so towards
        // lower layers.
        int dy;
        // Expected names from the bottom of the stack to the top.
        const char* order;
        bool rendersAgain;
    };

    // In the first case C goes from y 84 to 129, about the place of B at 126, so it ends below B:
    // A, C, B, D, E. In the second, D moves by just 10 and keeps its slot, but the selected B is
    // drawn up to it, which pushes C down. The stack changes there although the pointer hardly
    // moved.
    const Case cases[] = {
        { "a row held still moves to the slot it is dropped on", "", 'C', true, 45, "ACBDE", true },
        { "a selection gathers into one block around the dragged row", "BD", 'D', true, 10, "ACBDE", true },
        { "an unselected row moves alone", "BD", 'C', true, -42, "ABDCE", true },
        { "a block that keeps its order starts no render", "CD", 'D', true, 10, "ABCDE", false },
        { "a row that keeps its slot starts no render", "", 'E', true, 10, "ABCDE", false },
        { "a quick drag scrolls and selects nothing", "", 'C', false, 45, "ABCDE", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempHome home;
        TempFolder folder;
        MultiLayerWindow ui;
        ASSERT_TRUE (ui.openPicture (folder));
        ui.addLayersUpTo (5);
        auto& panel = ui.component.panel();
        auto& stack = *ui.component.getLayerManager();
        nameLayers (stack);
        panel.update();
        panel.animator.cancelAllAnimations (true);
        ASSERT_TRUE (ui.openEffectPanel());

        // Finds a row by the name of its layer, so the cases can use letters instead of row
        // numbers. A letter without a row gives null. The cast in the last return makes both
        // returns the same pointer type, as the lambda needs.
        const auto rowFor = [&] (char name)
        {
            for (auto* row : panel.getRows())
                if (row->layer->getLayerName() == juce::String::charToString ((juce::juce_wchar) name))
                    return row;
            return (LayerItem*) nullptr;
        };

        // A null row clears the selection that adding the layers may have left. The rows of the
        // case are then added one by one, with the flag that keeps the earlier ones.
        panel.selectRow (nullptr, false, false);
        for (const char* s = c.selected; *s != 0; ++s)
            panel.selectRow (rowFor (*s), true, true);

        auto* pressed = rowFor (c.pressed);
        ASSERT_NE (pressed, nullptr);
        // Twenty pixels down is the middle of a row 41 high, away from the grip band near its top,
        // so the press has to wait for the long press before it can drag.
        const juce::Point<int> start (50, pressed->getY() + 20);
        auto& container = *panel.rowContainer;
        ui.mouse (container, start, true, 1000);
        ASSERT_EQ (panel.pressedRow, pressed);
        ASSERT_TRUE (panel.isTimerRunning (LayerController::longPressTimerId));
        // The long press is triggered by calling its callback, not by waiting. Without that call
        // the drag stays unarmed, and the same movement scrolls the list.
        if (c.longPress)
            panel.timerCallback (LayerController::longPressTimerId);
        EXPECT_EQ (panel.dragArmed, c.longPress);

        // One drag event and the release at the same place are enough; the drop position comes
        // from the total distance, not from the steps between.
        ui.mouse (container, start.translated (0, c.dy), true, 1020);
        ui.mouse (container, start.translated (0, c.dy), false, 1040);

        juce::String order;
        for (const auto& name : layerNames (stack))
            order << name;
        EXPECT_EQ (order, c.order);
        // After the drop the rows must be in the same order as the stack, or a later click would
        // act on the wrong layer.
        for (size_t i = 0; i < panel.getRows().size(); ++i)
            EXPECT_EQ (panel.getRows()[i]->layer, stack.getLayer ((int) i + 1));
        // A render is scheduled when the order of the stack has changed. Gathering C and D, which
        // are neighbours already, leaves the order alone and so starts no timer.
        EXPECT_EQ (panel.isTimerRunning (LayerController::restackRenderTimerId), c.rendersAgain);
        EXPECT_EQ (panel.dragHeader, nullptr);

        // A press that turned into a drag or a scroll selects nothing on release.
        juce::String selected;
        for (auto* layer : stack.getSelectedLayers())
            selected << layer->getLayerName();
        EXPECT_EQ (selected, juce::String (c.selected));
    }
}

TEST (LayersPanel, ADragNearTheEdgeScrollsTheList)
{
    TempHome home;
    TempFolder folder;
    MultiLayerWindow ui;
    ASSERT_TRUE (ui.openPicture (folder));
    ui.addLayersUpTo (10);
    auto& panel = ui.component.panel();
    ASSERT_TRUE (ui.openEffectPanel());

    // A short panel, so that ten rows do not fit.
    panel.setPositioner (nullptr);
    // Ten slots of 42 need about 420 pixels, more than twice the height given to the whole panel
    // here. The check below confirms that the list really is taller than its scroller.
    panel.setSize (panel.getWidth(), 200);
    panel.update();
    panel.animator.cancelAllAnimations (true);
    auto& scroller = *panel.scroller;
    ASSERT_GT (panel.rowContainer->getHeight(), scroller.getHeight());
    // Starting from the very top means that a position above 0 later can come from the drag alone.
    scroller.setViewPosition (0, 0);

    auto* top = panel.getRows().back();
    ASSERT_EQ (top->getY(), 0);
    ui.mouse (*panel.rowContainer, { 50, 20 }, true, 1000);
    panel.timerCallback (LayerController::longPressTimerId);
    // This point is given relative to the scroller, not to the row container, because the
    // container moves while the list scrolls. It lies 3 pixels above the lower edge of the visible
    // part.
    ui.mouse (scroller, { 50, scroller.getHeight() - 3 }, true, 1020);
    EXPECT_GT (scroller.getViewPositionY(), 0);
    // Releases the button so that the drag ends before the window is taken down.
    ui.mouse (scroller, { 50, scroller.getHeight() - 3 }, false, 1040);
}

namespace
{
// A kind of layer that lives under another one.
class TestSubLayer : public InvertLayer,
                     public SubLayer
{
public:
    juce::String getClassName() const override { return "TestSubLayer"; }
    // Makes a new object instead of a copy, so the change counter of a created sub-layer starts at
    // 0 whatever happened to the prototype.
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<TestSubLayer>(); }
    // Counts how often the layer is told of a change; the test compares the count after adding and
    // after hiding.
    void subLayerChanged() override { ++changes; }

    int changes = 0;
};

// Registers the kind for as long as the object lives. The registry gets the address of the member,
// and the destructor's body runs before that member is destroyed, so the registry does not keep a
// pointer to a dead prototype. Declare it before the window, so that the window goes first.
struct ScopedSubLayerKind
{
    ScopedSubLayerKind() { corvane::registerSubLayerPrototype (&prototype); }
    ~ScopedSubLayerKind() { corvane::unregisterLayerPrototype (&prototype); }

    TestSubLayer prototype;
};

// A test effect that differs from InvertLayer in the opacity flag, which is what gives its row a
// slider.
class OpacityLayer : public InvertLayer
{
public:
    OpacityLayer() { hasOpacityControlFlag = true; }
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<OpacityLayer>(); }
};
} // namespace

// Takes one sub-layer through its life: chosen from the popup, shown as a sub-row, hidden, kept
// when the rows are rebuilt, and removed. Calls to update and the remove button may replace the
// row objects, so lower is fetched again from getRows after them.
TEST (LayersPanel, SubRowsUnderTheirLayer)
{
    ScopedSubLayerKind kind;
    TempHome home;
    TempFolder folder;
    MultiLayerWindow ui;
    ASSERT_TRUE (ui.openPicture (folder));
    ui.addLayersUpTo (2);
    auto& panel = ui.component.panel();
    auto& stack = *ui.component.getLayerManager();
    nameLayers (stack);
    panel.update();
    auto* lower = panel.getRows()[0];
    auto* upper = panel.getRows()[1];
    panel.selectRow (lower, false, false);

    // The chooser offers the kind; choosing it puts a sub-row under the selected row.
    panel.controlChanged (panel.addSubLayerButton.get());
    ASSERT_NE (panel.subLayerPopup.get(), nullptr);
    juce::Component entry;
    // The component carries nothing but this name, so the panel has to recognise the choice by it.
    // That saves looking up the real entry inside the popup.
    entry.setName ("gSubLayerEffectRegistry0");
    panel.controlChanged (&entry);
    EXPECT_EQ (panel.subLayerPopup.get(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    ASSERT_EQ (lower->subRows.size(), 1u);
    auto* sub = lower->subRows.front();
    auto* subLayer = dynamic_cast<TestSubLayer*> (sub->layer);
    ASSERT_NE (subLayer, nullptr);
    EXPECT_EQ (lower->layer->getSubLayers(), std::vector<Layer*> { subLayer });
    // Adding the sub-layer tells it once. Hiding it below brings the count to 2.
    EXPECT_EQ (subLayer->changes, 1);
    // The new sub-row takes over the selection, so its parent is no longer selected. The popup
    // must be gone as well, and with it the modal state.
    EXPECT_EQ (panel.getSelectedRow(), sub);
    EXPECT_FALSE (lower->layer->isSelected());

    // 41 for the row and 26 for each sub-row; the row above moves up to make room.
    panel.animator.cancelAllAnimations (true);
    // 41 + 26 = 67. The row above is still 41 high and starts at 0, so with the gap of 1 the lower
    // row stays at 42; it is the lower row that grows downwards in the list.
    EXPECT_EQ (lower->getTotalHeight(), 67);
    EXPECT_EQ (lower->getHeight(), 67);
    EXPECT_EQ (upper->getY(), 0);
    EXPECT_EQ (lower->getY(), 42);
    // Placing the row a second time must give the same height, so the 26 of the sub-row is not
    // added twice.
    lower->placeWithTotalHeight();
    EXPECT_EQ (lower->getHeight(), 67);

    // The sub-row's eye hides the sub-layer alone and tells it; hiding the parent
    // dims the sub-row's eye.
    const auto shownImage = sub->visibilityToggle->getNormalImage();
    sub->controlChanged (sub->visibilityToggle);
    EXPECT_FALSE (subLayer->isVisible());
    EXPECT_TRUE (lower->layer->isVisible());
    EXPECT_EQ (subLayer->changes, 2);
    EXPECT_FALSE (sub->visibilityToggle->getNormalImage() == shownImage);
    // The sub-layer is shown again before the parent is hidden. The changed eye further down can
    // then come from the parent alone.
    sub->controlChanged (sub->visibilityToggle);
    lower->controlChanged (lower->visibilityToggle);
    EXPECT_FALSE (lower->layer->isVisible());
    EXPECT_FALSE (sub->visibilityToggle->getNormalImage() == shownImage);
    // Brings the parent back, so that the rest of the test runs with visible layers.
    lower->controlChanged (lower->visibilityToggle);

    // Rebuilt rows keep the sub-row.
    panel.update();
    // The update built new rows, so the old pointer is replaced before use.
    lower = panel.getRows()[0];
    ASSERT_EQ (lower->subRows.size(), 1u);
    EXPECT_EQ (lower->subRows.front()->getName(), "SubLayer0");
    EXPECT_EQ (lower->getTotalHeight(), 67);

    // Removing with the sub-row selected removes only it and selects its parent.
    panel.selectRow (lower->subRows.front(), false, false);
    panel.controlChanged (panel.removeLayerButton);
    // The picture and the two effects remain. With a sub-row selected the remove button must not
    // take the parent layer away, and the parent's row shrinks from 67 back to 41.
    EXPECT_EQ (stack.getNumLayers(), 3);
    lower = panel.getRows()[0];
    EXPECT_TRUE (lower->layer->getSubLayers().empty());
    EXPECT_TRUE (lower->subRows.empty());
    EXPECT_TRUE (lower->layer->isSelected());
    EXPECT_EQ (lower->getTotalHeight(), 41);

    // Without a selected row a chosen kind adds nothing (the chooser closes all the same).
    panel.selectRow (nullptr, false, false);
    // With nothing selected there is no parent to put a sub-layer under, so the choice is dropped.
    // The popup still has to close, or its modal state would block the window.
    panel.controlChanged (panel.addSubLayerButton.get());
    panel.controlChanged (&entry);
    EXPECT_EQ (panel.subLayerPopup.get(), nullptr);
    for (auto* row : panel.getRows())
        EXPECT_TRUE (row->subRows.empty());
}

// Separates the two moments of a slider drag: the slider's value follows the mouse, while the
// layer's opacity is written after the release. Writing it during the drag would change the layer
// at each movement.
TEST (LayersPanel, OpacityIsWrittenWhenTheSliderIsReleased)
{
    // Declared before the window so that it is still there while the window and the layer made
    // from it are destroyed.
    OpacityLayer prototype;
    TempHome home;
    TempFolder folder;
    MultiLayerWindow ui;
    ASSERT_TRUE (ui.openPicture (folder));
    auto& panel = ui.component.panel();
    ASSERT_TRUE (ui.openEffectPanel());

    auto* plain = panel.getRows().back();
    // This row's layer does not ask for an opacity control, so no slider is made and the pointer
    // stays null.
    EXPECT_EQ (plain->opacitySlider, nullptr);

    auto* layer = ui.component.createLayer (&prototype);
    layer->setOpacity (1.0f);
    // The row is added by hand at position 0 for a layer made from the prototype, since the add
    // button offers registered styles and this one is not registered.
    auto* row = panel.addLayerRow (layer, 0);
    ASSERT_NE (row, nullptr);
    panel.animator.cancelAllAnimations (true);
    auto* slider = row->opacitySlider;
    ASSERT_NE (slider, nullptr);
    EXPECT_EQ (slider->getBounds(), juce::Rectangle<int> (192, 15, 33, 14));
    EXPECT_DOUBLE_EQ (slider->getValue(), 1.0);

    // Dragged to the left: the value follows, the layer waits for the release.
    ui.mouse (*slider, { 20, 7 }, true, 1000);
    // The positions left of 0 lie outside the slider, which is 33 wide. Events keep going to the
    // component that was pressed, so the drag goes on there. In total the mouse moves 120 pixels
    // to the left.
    ui.mouse (*slider, { -40, 7 }, true, 1020);
    ui.mouse (*slider, { -100, 7 }, true, 1040);
    EXPECT_LT (slider->getValue(), 0.9);
    EXPECT_FLOAT_EQ (layer->getOpacity(), 1.0f);
    ui.mouse (*slider, { -100, 7 }, false, 1060);
    // The release's change message is posted.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return layer->getOpacity() < 0.9f; }));
    // The layer must get the slider's final value, narrowed to float, and not one from the middle
    // of the drag.
    EXPECT_FLOAT_EQ (layer->getOpacity(), (float) slider->getValue());
}

// Without a picture there is no stack to work on: the add button opens no list, and the remove
// button returns without touching the empty rows.
TEST (LayersPanel, NothingWithoutAPicture)
{
    TempHome home;
    MultiLayerWindow ui;
    auto& panel = ui.component.panel();
    EXPECT_TRUE (panel.getRows().empty());
    panel.controlChanged (panel.addLayerButton);
    EXPECT_EQ (panel.getAddChoices(), nullptr);
    panel.controlChanged (panel.removeLayerButton);
    EXPECT_TRUE (panel.getRows().empty());
}

// Runs the crop once with Cancel and once with OK. The question is asked and the crop panel closes
// in both runs; the answer decides whether the picture is replaced.
TEST (LayersPanel, CropAsksBeforeClearingTheLayers)
{
    for (const bool ok : { false, true })
    {
        SCOPED_TRACE (ok);
        TempHome home;
        TempFolder folder;
        MultiLayerWindow ui;
        ASSERT_TRUE (ui.openPicture (folder));
        // Kept as a pointer for comparison after the crop: the same object means that the picture
        // was left alone.
        auto* picture = ui.component.getFullPicture();

        juce::StringArray asked;
        corvane::ScopedConfirmAnswerer answer ([&] (const juce::String& title, const juce::String&)
                                               {
                                                   asked.add (title);
                                                   return ok; });
        ui.component.buttonClicked (dynamic_cast<juce::Button*> (ui.component.findChildWithID ("cropButton")));
        auto* crop = ui.component.getCropPanel();
        ASSERT_NE (crop, nullptr);
        // The frame covers half the width and half the height from the top left corner, so 32 by
        // 24 of the 64 by 48 picture. It has to differ from the whole picture for the crop to have
        // something to do.
        crop->setCropFrame (0.0f, 0.0f, 0.5f, 0.5f, 0);
        crop->buttonClicked (crop->applyButton);

        EXPECT_EQ (asked, juce::StringArray ("Crop Image?"));
        EXPECT_EQ (ui.component.getCropPanel(), nullptr);
        // One line covers both runs: after Cancel the pointer is unchanged, after OK a new picture
        // has taken its place.
        EXPECT_EQ (ui.component.getFullPicture() == picture, ! ok);
        ASSERT_TRUE (ui.waitForRenders());
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}

//==============================================================================
TEST (PresetCategories, TilesAreTheCategoryFolders)
{
    struct Case
    {
        bool projects;
        juce::StringArray folders;
        juce::StringArray tiles;
    };

    // An empty root yields the single tile "User Presets". Names are compared without regard to
    // case, and numbers by value, so "B 9" comes before "b 10" although the character 1 sorts
    // before 9. The non-ASCII name is given as UTF-8 bytes through CharPointer_UTF8, because a
    // plain char string is expected to be ASCII.
    const Case cases[] = {
        { false, {}, { "User Presets" } },
        { false, { "b 10", "B 9", "a" }, { "a", "B 9", "b 10" } },
        // The strip's order: digits before other characters, multi-byte letters first.
        { false, { "a 1", "a1", "b", juce::CharPointer_UTF8 ("\xc3\xa4") }, { juce::CharPointer_UTF8 ("\xc3\xa4"), "a1", "a 1", "b" } },
        // Projects first even when it would sort later, and created when missing.
        { true, { "Zebra", "Alpha" }, { "Projects", "Alpha", "Zebra" } },
        { true, { "Alpha", "Projects" }, { "Projects", "Alpha" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folders.joinIntoString (","));
        TempFolder root;
        // Creates the folders in the order of the case, which differs from the expected one in
        // several cases, so the order of creation cannot produce the result.
        for (const auto& name : c.folders)
            root.file (name).createDirectory();

        const auto folders = corvane::categories::getCategoryFolders (root.get(), c.projects);
        EXPECT_EQ (corvane::categories::getCategoryNames (folders), c.tiles);
        if (c.projects)
        {
            // Holds for both cases with projects on, including the one where the folder was not
            // there before the call.
            EXPECT_TRUE (root.file ("Projects").isDirectory());
        }
    }

    // With three categories the valid indices are 0 to 2. Values beyond either end give 0, the
    // first tile, and a valid one is returned unchanged.
    EXPECT_EQ (corvane::categories::validCategoryIndex (99, 3), 0);
    EXPECT_EQ (corvane::categories::validCategoryIndex (-1, 3), 0);
    EXPECT_EQ (corvane::categories::validCategoryIndex (2, 3), 2);
}

TEST (PresetCategories, StripFilesAndWhatAClickOpens)
{
    TempFolder root;
    // Two folders whose names differ in case get the same three files, so different results can
    // come from the folder's name alone. The .jpg is expected in none of the lists.
    for (const auto& folder : { "Projects", "projects" })
    {
        root.file (folder).createDirectory();
        root.file (folder).getChildFile ("one.pre").replaceWithText ("x");
        root.file (folder).getChildFile ("two.zhp").replaceWithText ("x");
        root.file (folder).getChildFile ("two.jpg").replaceWithText ("x");
    }

    struct Case
    {
        const char* folder;
        bool listsProjects;
        juce::StringArray names;
    };

    std::vector<Case> cases {
        { "Projects", true, { "one.pre", "two.zhp" } },
        { "Projects", false, { "one.pre" } },
        // Only the exact name holds projects.
        { "projects", true, { "one.pre" } },
    };
    // Only a folder holds presets: a socket or a block device at its name holds none.
    for (const auto& kind : corvane::test::everyFileKind())
        if (corvane::test::makeFileKind (kind, root.file (kind.what)))
        {
            // A folder gets a preset and must list it; the other kinds must give an empty list.
            // Kinds that cannot be created where the test runs are left out by the condition
            // above.
            if (kind.isFolder())
                root.file (kind.what).getChildFile ("one.pre").replaceWithText ("x");
            cases.push_back ({ kind.what, false, kind.isFolder() ? juce::StringArray ("one.pre") : juce::StringArray() });
        }

    for (const auto& c : cases)
    {
        juce::StringArray names;
        for (const auto& f : corvane::categories::findCategoryPresetFiles (root.file (c.folder), c.listsProjects, "zhp"))
            names.add (f.getFileName());
        // Sorted so that the order in which the file system returns the files does not matter.
        names.sort (true);
        EXPECT_EQ (names, c.names) << c.folder << " " << c.listsProjects;
    }

    using corvane::categories::opensAsProject;
    // Three things must come together: the folder is named exactly "Projects", the product lists
    // projects, and the file has the project extension. The three refusals below each change one
    // of them.
    EXPECT_TRUE (opensAsProject (root.file ("Projects/two.zhp"), true, "zhp"));
    EXPECT_FALSE (opensAsProject (root.file ("Projects/one.pre"), true, "zhp"));
    EXPECT_FALSE (opensAsProject (root.file ("Projects/two.zhp"), false, "zhp"));
    EXPECT_FALSE (opensAsProject (root.file ("projects/two.zhp"), true, "zhp"));
}

TEST (PresetCategories, TheProductShowsItsCategories)
{
    struct Case
    {
        bool projects;
        int stored;
        juce::StringArray tiles;
    };

    const Case cases[] = {
        { false, 0, { "User Presets" } },
        // A stale stored choice falls back to the first tile.
        { false, 99, { "User Presets" } },
        { true, 99, { "Projects" } },
    };

    for (const auto& c : cases)
    {
        TempHome home;
        // The choice is written before the interface is built, because the panel reads it then.
        // With one tile the stored 99 is out of range and becomes 0, so the tile and the current
        // category agree.
        MultiLayerWindow ui (c.projects, [&] (MultiLayerComponent& component)
                             { corvane::settings::lastPresetCategory.write (*component.getUserSettings(), c.stored); });
        auto* panel = dynamic_cast<PresetManagerCategory*> (ui.component.getPresetPanel());
        ASSERT_NE (panel, nullptr);
        ASSERT_NE (panel->getEffectTiles(), nullptr);
        EXPECT_EQ (panel->getEffectTiles()->getCaptions(), c.tiles);
        EXPECT_EQ (panel->getEffectTiles()->getSelectedIndex(), 0);
        EXPECT_EQ (panel->getCurrentCategory(), c.tiles[0]);
    }
}

namespace
{
// Gives each file as folder/name, so a test sees which category it came from as well as which file
// it is. A panel without a strip gives an empty list.
juce::StringArray stripFiles (PresetManagerCategory& panel)
{
    juce::StringArray names;
    if (auto* strip = panel.getStrip())
        for (const auto& file : strip->getPresetFiles())
            names.add (file.getParentDirectory().getFileName() + "/" + file.getFileName());
    return names;
}

// Searches the direct children by component name and returns the first match or null. Unlike
// findChildWithID it looks at the name, not at the ID.
juce::Component* childNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}
} // namespace

TEST (PresetCategories, TheStripShowsTheChosenCategory)
{
    TempHome home;
    TempFolder folder;
    MultiLayerWindow ui (false, [] (MultiLayerComponent& component)
                         {
                             // The files are created before the panel is built, so the tiles come
                             // from these folders. notes.txt and p.zhp are there to be left out of
                             // the strip.
                             const auto root = corvane::categories::getCategoryRoot (component.getProductName());
                             for (const auto* name : { "Beta/b.pre", "Alpha/a.pre", "Alpha/notes.txt", "Projects/p.zhp", "Projects/p.pre" })
                             {
                                 root.getChildFile (name).getParentDirectory().createDirectory();
                                 root.getChildFile (name).replaceWithText ("x");
                             } });
    ASSERT_TRUE (ui.openPicture (folder));
    auto* panel = dynamic_cast<PresetManagerCategory*> (ui.component.getPresetPanel());
    ASSERT_NE (panel, nullptr);
    ASSERT_NE (panel->getCategoryStrip(), nullptr);
    auto& tiles = *panel->getEffectTiles();
    const auto root = panel->getCategoryRoot();

    // This product does not list projects, so "Projects" is an ordinary folder here and stands
    // last by its name alone. The strip starts with the first tile, Alpha.
    EXPECT_EQ (tiles.getCaptions(), juce::StringArray ("Alpha", "Beta", "Projects"));
    EXPECT_EQ (stripFiles (*panel), juce::StringArray ("Alpha/a.pre"));

    // A chosen tile points the strip, the preset saves and the stored choice at its folder.
    panel->tileChosen (1, &tiles, tiles.getTile (1));
    // One click changes four things together: the selected tile, the files in the strip, the
    // folder new presets go to and the stored index. If one of them lagged behind, a preset could
    // be saved into a category that is not shown.
    EXPECT_EQ (tiles.getSelectedIndex(), 1);
    EXPECT_EQ (stripFiles (*panel), juce::StringArray ("Beta/b.pre"));
    EXPECT_EQ (juce::File (panel->getCurrentEffectPresetFolder()), root.getChildFile ("Beta"));
    EXPECT_EQ (corvane::settings::lastPresetCategory.read (*ui.component.getUserSettings()), 1);

    // Projects are listed only by a product that lists them.
    panel->selectCategoryByName ("Projects");
    EXPECT_EQ (tiles.getSelectedIndex(), 2);
    EXPECT_EQ (stripFiles (*panel), juce::StringArray ("Projects/p.pre"));

    // The tile row: no caption over it, narrower for the buttons, arrows with a hover
    // image; the randomize button stays hidden.
    auto& inside = *panel->findChildWithID ("mainInsideComponent");
    auto* frame = inside.findChildWithID ("scrollerParent");
    ASSERT_NE (frame, nullptr);
    EXPECT_TRUE (frame->isVisible());
    EXPECT_EQ (frame->getX(), 60);
    // The row starts at 60 and is 210 narrower than the space around it, which leaves 150 on its
    // right.
    EXPECT_EQ (frame->getWidth(), inside.getWidth() - 210);
    EXPECT_EQ (childNamed (inside, "PRESETS"), nullptr);
    auto* arrow = dynamic_cast<juce::ImageButton*> (childNamed (inside, "rightArrowButton"));
    ASSERT_NE (arrow, nullptr);
    EXPECT_FALSE (arrow->getOverImage() == arrow->getNormalImage());
    EXPECT_FALSE (arrow->getDownImage() == arrow->getOverImage());
    ASSERT_NE (childNamed (*panel, "randomizeEffectButton"), nullptr);
    EXPECT_FALSE (childNamed (*panel, "randomizeEffectButton")->isVisible());
    // With a single app there is nothing to change to, so the button is not made.
    EXPECT_EQ (panel->getChangeAppButton(), nullptr);
}

// A second app name would normally bring a row of app tiles. The category panel has a button in
// its place, so getAppTiles must be null while the button exists.
TEST (PresetCategories, AnAppRowBecomesTheChangeAppButton)
{
    TempHome home;
    MultiLayerWindow ui (false, [] (MultiLayerComponent& component)
                         { component.secondApp = true; });
    auto* panel = dynamic_cast<PresetManagerCategory*> (ui.component.getPresetPanel());
    ASSERT_NE (panel, nullptr);
    auto* button = panel->getChangeAppButton();
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getName(), "changeAppButton");
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (50, 3, 120, 22));
    EXPECT_EQ (panel->getAppTiles(), nullptr);

    auto& inside = *panel->findChildWithID ("mainInsideComponent");
    auto* frame = inside.findChildWithID ("scrollerParent");
    ASSERT_NE (frame, nullptr);
    EXPECT_EQ (frame->getX(), 30);
    // 30 on the left and 60 less in width leave an equal 30 on the right.
    EXPECT_EQ (frame->getWidth(), inside.getWidth() - 60);

    // It follows the panel's switch with the other controls.
    panel->setEnabled (false);
    EXPECT_FALSE (button->isEnabled());
    panel->setEnabled (true);
    EXPECT_TRUE (button->isEnabled());

    // An opaque grey body inside a cyan line, darker grey and a grey line when pressed.
    auto* round = dynamic_cast<SxRoundRectangleButton*> (button);
    ASSERT_NE (round, nullptr);
    // The colours are stored as ARGB bytes, so they are converted before they are compared.
    EXPECT_EQ (corvane::colourFromArgbBytes (round->borderColour), juce::Colour (0xff4fc3d4));
    EXPECT_EQ (corvane::colourFromArgbBytes (round->borderColourDown), juce::Colour (0xff818181));
    EXPECT_EQ (corvane::colourFromArgbBytes (round->fillColour), juce::Colour (0xff313131));
    EXPECT_EQ (corvane::colourFromArgbBytes (round->fillColourDown), juce::Colour (0xff3b3b3b));

    juce::Image drawn (juce::Image::ARGB, button->getWidth(), button->getHeight(), true);
    {
        // The inner block ends the Graphics object before pixels are read, so that the drawing is
        // finished by then. The two false arguments draw the button neither hovered nor pressed.
        juce::Graphics g (drawn);
        round->paintButton (g, false, false);
    }
    EXPECT_EQ (drawn.getPixelAt (4, 3), juce::Colour (0xff313131));
    // Half the line lies inside the edge: cyan over the grey.
    const auto edge = drawn.getPixelAt (0, 11);
    EXPECT_EQ (edge.getAlpha(), 255);
    // The mean of line and body: red (79 + 49) / 2 = 64, green (195 + 49) / 2 = 122, blue (212 +
    // 49) / 2 = 130. The tolerance of 2 takes up rounding in the blending. The opaque body beneath
    // keeps the alpha at 255.
    EXPECT_NEAR (edge.getRed(), (0x4f + 0x31) / 2, 2);
    EXPECT_NEAR (edge.getGreen(), (0xc3 + 0x31) / 2, 2);
    EXPECT_NEAR (edge.getBlue(), (0xd4 + 0x31) / 2, 2);
}

// Saves, reopens, replaces and picks projects. Saving and opening are put off by timers; the test
// checks that the right timer runs and then calls its callback itself, so nothing depends on real
// time.
TEST (PresetCategories, ASavedProjectShowsInProjectsAndReopens)
{
    TempHome home;
    TempFolder folder;
    MultiLayerWindow ui (true);
    ASSERT_TRUE (ui.openPicture (folder));
    ui.addLayersUpTo (2);
    nameLayers (*ui.component.getLayerManager());
    ASSERT_TRUE (ui.waitForRenders());
    auto* panel = dynamic_cast<PresetManagerCategory*> (ui.component.getPresetPanel());
    ASSERT_NE (panel, nullptr);
    ASSERT_EQ (panel->getCurrentCategory(), "Projects");
    ASSERT_TRUE (stripFiles (*panel).isEmpty());

    juce::StringArray asked;
    // Captured by reference, so the test changes the answer from Cancel to OK half way through
    // without a new answerer.
    bool replace = false;
    auto* view = ui.component.getDocument();
    ASSERT_NE (view, nullptr);
    corvane::ScopedConfirmAnswerer answer ([&] (const juce::String& title, const juce::String&)
                                           {
                                               asked.add (title);
                                               // The question is asked over the plain arrow.
                                               EXPECT_EQ (view->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
                                               return replace; });

    // The name is taken, and a moment later the project is written and listed.
    panel->nameEntered ("Trip", nullptr);
    ASSERT_TRUE (panel->isTimerRunning (PresetManagerCategory::saveProjectTimerId));
    panel->timerCallback (PresetManagerCategory::saveProjectTimerId);
    const auto project = panel->getCategoryRoot().getChildFile ("Projects/Trip.zhp");
    ASSERT_TRUE (project.existsAsFile());
    EXPECT_EQ (stripFiles (*panel), juce::StringArray ("Projects/Trip.zhp"));
    // The name was still free, so no question may have been asked.
    EXPECT_TRUE (asked.isEmpty());

    // A click on it opens it again after a moment, with the layers it was saved with.
    ui.component.getLayerManager()->getLayer (1)->setLayerName ("changed");
    // The layer was renamed after the save, so getting A and B back shows that the layers come
    // from the file and not from memory. Unsaved work does not stop the opening, because the
    // component answers that question with no.
    EXPECT_TRUE (panel->presetChosen (project));
    ASSERT_TRUE (panel->isTimerRunning (PresetManagerCategory::openProjectTimerId));
    panel->timerCallback (PresetManagerCategory::openProjectTimerId);
    ASSERT_TRUE (ui.waitForRenders());
    EXPECT_TRUE (ui.component.failures.isEmpty()) << ui.component.failures.joinIntoString ("\n");
    EXPECT_EQ (layerNames (*ui.component.getLayerManager()), juce::StringArray ("A", "B"));

    // A taken name asks first: Cancel brings the naming dialog back later, OK saves.
    view->setMouseCursor (juce::MouseCursor::CrosshairCursor);
    panel->nameEntered ("Trip", nullptr);
    EXPECT_EQ (asked, juce::StringArray ("Replace Project?"));
    EXPECT_FALSE (panel->isTimerRunning (PresetManagerCategory::saveProjectTimerId));
    EXPECT_TRUE (panel->isTimerRunning (PresetManagerCategory::projectNameAgainTimerId));
    // Stopped so that the naming dialog does not open during the rest of the test.
    panel->stopTimer (PresetManagerCategory::projectNameAgainTimerId);
    replace = true;
    panel->nameEntered ("Trip", nullptr);
    EXPECT_TRUE (panel->isTimerRunning (PresetManagerCategory::saveProjectTimerId));
    panel->timerCallback (PresetManagerCategory::saveProjectTimerId);
    // Replacing writes to the same file, so the strip still lists one entry.
    EXPECT_EQ (stripFiles (*panel), juce::StringArray ("Projects/Trip.zhp"));

    // Two clicks before the open: the second is opened.
    const auto other = panel->getCategoryRoot().getChildFile ("Projects/Other.zhp");
    ASSERT_TRUE (project.copyFileTo (other));
    EXPECT_TRUE (panel->presetChosen (project));
    EXPECT_TRUE (panel->presetChosen (other));
    // There is one static place for the waiting file, so the later click overwrites the earlier
    // one. The timer is stopped afterwards, so neither project is opened here.
    EXPECT_EQ (PresetManagerCategory::pendingProjectFile, other);
    panel->stopTimer (PresetManagerCategory::openProjectTimerId);
}

// Builds a pack with a single preset in the category Beta and lets the product pick at random. The
// category folders are created empty, so the pack's preset is the one set out to be picked, and
// the panel must move from Alpha to Beta.
TEST (PresetCategories, ARandomPackPresetShowsItsCategory)
{
    TempHome home;
    TempFolder folder;

    SxPropertySet preset;
    // The keys of a layer end in its number, counted from 1, so a preset with one layer uses the
    // ending 1.
    preset.setInt ("LayerCount", 1);
    preset.setString ("ClassName1", "InvertLayer");
    preset.setString ("EffectDictionary1", "");
    const auto text = preset.toXml()->toString();
    corvane::ContentPackBuilder builder (1);
    builder.addItem ("Beta", "Beta\\Cool.pre", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    // Declared before the pack scope below, so the file is deleted after that scope has ended.
    juce::TemporaryFile packFile (".bin");
    ASSERT_TRUE (builder.writeTo (packFile.getFile()));
    SxContentPack::ScopedPackFile pack (packFile.getFile());

    MultiLayerWindow ui (false, [] (MultiLayerComponent& component)
                         {
                             // The pack name equals one of the folder names, which lets the panel
                             // match the picked preset to a tile.
                             component.packNames = { "Beta" };
                             const auto root = corvane::categories::getCategoryRoot (component.getProductName());
                             for (const auto* name : { "Alpha", "Beta" })
                                 root.getChildFile (name).createDirectory(); });
    ASSERT_TRUE (ui.openPicture (folder));
    auto* panel = dynamic_cast<PresetManagerCategory*> (ui.component.getPresetPanel());
    ASSERT_NE (panel, nullptr);
    ASSERT_EQ (panel->getCurrentCategory(), "Alpha");
    const auto layers = ui.component.getLayerManager()->getNumLayers();

    ui.component.selectRandomEffect();
    ASSERT_TRUE (ui.waitForRenders());
    EXPECT_EQ (panel->getCurrentCategory(), "Beta");
    // The preset's one layer is added to the stack and does not replace the layers already there.
    EXPECT_EQ (ui.component.getLayerManager()->getNumLayers(), layers + 1);
}

TEST (PresetCategories, AProjectSaveRefusesBlankNamesAndReportsAFailedWrite)
{
    TempHome home;
    TempFolder folder;
    MultiLayerWindow ui (true);
    ASSERT_TRUE (ui.openPicture (folder));
    ASSERT_TRUE (ui.waitForRenders());
    auto* panel = dynamic_cast<PresetManagerCategory*> (ui.component.getPresetPanel());
    ASSERT_NE (panel, nullptr);
    ASSERT_EQ (panel->getCurrentCategory(), "Projects");
    const auto projects = panel->getCategoryRoot().getChildFile ("Projects");

    // As the preset save: an alert for an empty name and for a name no file can take.
    const std::pair<const char*, const char*> refused[] = {
        { "", "Please type a name for the project." },
        { "   ", "Please type a name for the project." },
        { "..", "\"..\" cannot be used as the name of a project." },
        { "a/b", "\"a/b\" cannot be used as the name of a project." },
    };
    for (const auto& [name, alert] : refused)
    {
        // A refused name must not start the save timer. The alerts are cleared after each round,
        // so the comparison sees the one alert of this name.
        panel->nameEntered (name, nullptr);
        EXPECT_FALSE (panel->isTimerRunning (PresetManagerCategory::saveProjectTimerId)) << name;
        EXPECT_EQ (ui.component.failures, juce::StringArray (alert)) << name;
        ui.component.failures.clear();
    }
    // Counts files and folders alike, so a refusal may not leave even a folder behind.
    EXPECT_EQ (projects.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // A write that fails is reported once the overlay is gone.
    const auto blocked = projects.getChildFile ("Blocked.zhp");
    // A folder that is not empty sits where the project file should go, so the file cannot be
    // written there. The name counts as taken, and the answerer below agrees to replace it, which
    // lets the save get as far as the write.
    ASSERT_TRUE (blocked.createDirectory());
    ASSERT_TRUE (blocked.getChildFile ("inside").replaceWithText ("x"));
    corvane::ScopedConfirmAnswerer answer ([] (const juce::String&, const juce::String&)
                                           { return true; });
    panel->nameEntered ("Blocked", nullptr);
    ASSERT_TRUE (panel->isTimerRunning (PresetManagerCategory::saveProjectTimerId));
    panel->timerCallback (PresetManagerCategory::saveProjectTimerId);
    // The failed save must leave the folder in place, and the alert names the full path of the
    // file that could not be written.
    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_EQ (ui.component.failures, juce::StringArray ("The project could not be saved as \"" + blocked.getFullPathName() + "\"."));
}
