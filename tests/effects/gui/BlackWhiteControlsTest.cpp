/*
 * Checks that the controls of the black-and-white effects edit the right parameters and report
 * each edit to the owner once. The fixture's connect() ties an effect to a FakeOwner and builds
 * its page; tests then find rows by component name, act on them, and compare parameters, sliders
 * and the owner's counters. Setting up can itself be counted, so forget() clears the counters just
 * before the action under test. The spotlight tools live apart from the page, in a strip that
 * createTools() hands to the caller, and several tests follow what happens to the active tool as
 * strips and effects come and go.
 */
#include "../../widgets/WidgetTestSupport.h"
#include "../EffectTestSupport.h"

#include "effects/LayerManager.h"
#include "widgets/GenericImageList.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxSliderRows.h"
#include "widgets/SxTabs.h"

#include <gtest/gtest.h>

using namespace corvane::test;

namespace
{
// The main component as the effect sees it: counts undo steps and render requests, and
// switches tools on and off as the real one does.
class FakeOwner : public LayerCallback,
                  public LayerManagerCallback
{
public:
    // The picture is borrowed and must outlive this object.
    explicit FakeOwner (SxImageRgbaBytes* p) : picture (p) {}

    SxImageRgbaBytes* getSourceImage() override { return picture; }
    void layerSettingsChanged() override { ++undoSteps; }
    void layersChanged (bool, const SxPixelRect*) override { ++renderRequests; }

    void activateTool (SxTool* tool) override
    {
        // Logged before the early return below, so asking again for the active tool still leaves
        // an entry.
        activations.push_back (tool);

        if (tool == active)
            return;

        // The old tool is switched off before the new one is switched on, so two tools are not
        // active together. Until this call returns, active still names the old one.
        if (active != nullptr)
            active->setToolActive (false);

        active = tool;

        // A null tool means that no tool is active; the old one has been switched off by then.
        if (tool != nullptr)
            tool->setToolActive (true);
    }

    SxImageRgbaBytes* picture;
    int undoSteps = 0, renderRequests = 0;
    SxTool* active = nullptr;
    std::vector<SxTool*> activations;
};

// Searches depth first and returns the first descendant that has both the type and the name, or
// null. The root itself is not tested. A component with the right name but another type does not
// match, yet its children are still searched.
template <typename Type>
Type* findNamed (juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (auto* match = dynamic_cast<Type*> (child); match != nullptr && child->getName() == name)
            return match;

        if (auto* found = findNamed<Type> (*child, name))
            return found;
    }

    return nullptr;
}

// Lists slider rows in child order. It does not go down into a row once found, so sliders nested
// inside one, such as the green and blue weights, add no names of their own.
void collectRowNames (juce::Component& root, juce::StringArray& names)
{
    for (auto* child : root.getChildren())
    {
        if (dynamic_cast<SxSlider*> (child) != nullptr)
            names.add (child->getName());
        else
            collectRowNames (*child, names);
    }
}

enum class Effect
{
    plain,
    corvane,
    infrared
};

std::unique_ptr<BlackWhite> makeEffect (Effect kind)
{
    switch (kind)
    {
        case Effect::corvane:
            return std::make_unique<CorvaneBlackWhite>();
        case Effect::infrared:
            return std::make_unique<CorvaneInfrared>();
        // Leaves the switch for the shared return below, which gives the function a result on
        // every path.
        case Effect::plain:
            break;
    }

    return std::make_unique<BlackWhite>();
}

class BlackWhiteControls : public testing::Test
{
protected:
    // The effect connected to the owner, with its page built.
    std::unique_ptr<BlackWhite> connect (std::unique_ptr<BlackWhite> layer)
    {
        // The callback and the manager are set before the page is built, so an edit made through
        // any control already has an owner to reach.
        layer->setLayerCallback (&owner);
        layer->setManager (&manager);
        layer->createUI();
        return layer;
    }

    // Needs a page to exist, so connect() must have run on the layer.
    SxMainTabComponent& pageOf (BlackWhite& layer) { return *layer.getTabPages().front(); }

    // The name must be on the page with this type or one derived from it; the default finds any
    // kind of slider row. The check is an EXPECT because ASSERT returns without a value, which a
    // function returning a reference cannot do.
    template <typename Type = SxSlider>
    Type& row (BlackWhite& layer, const char* name)
    {
        auto* found = findNamed<Type> (pageOf (layer), name);
        EXPECT_NE (found, nullptr) << name;
        return *found;
    }

    // Leaves the active tool alone: only what has been counted and logged is cleared, not the
    // state of the strip.
    void forget()
    {
        owner.undoSteps = 0;
        owner.renderRequests = 0;
        owner.activations.clear();
    }

    ScopedGrainPack grains;
    ScopedSharedSpotlights spotlights;
    // Declared before owner, whose initialiser takes its pointer; members are built in this order
    // and destroyed in reverse, so the owner never outlasts its picture.
    Picture picture = makePicture (400, 200, { 255, 90, 120, 150 });
    FakeOwner owner { picture.get() };
    LayerManager manager;

    // The manager keeps reporting to owner, which is declared before it and so is destroyed after
    // it.
    BlackWhiteControls() { manager.setCallback (&owner); }
};

using Weights = std::array<float, 3>;

} // namespace

//==============================================================================
TEST_F (BlackWhiteControls, MovingOneWeightMakesTheOtherTwoShareTheRest)
{
    struct Case
    {
        int moved; // 0 red, 1 green, 2 blue
        Weights before;
        float to;
        Weights after;
    };

    // In the first case red goes to 0.5, which leaves 0.5 for green and blue; they stand at 0.2 to
    // 0.6, so they get 0.125 and 0.375. The weights before a move need not add up to 1, as the
    // rows with 0.4 and two zeros show.
    const Case cases[] = {
        { 0, { 0.2f, 0.2f, 0.6f }, 0.5f, { 0.5f, 0.125f, 0.375f } },
        { 0, { 0.3f, 0.1f, 0.6f }, 1.0f, { 1.0f, 0.0f, 0.0f } },
        // 0 / 0: both shares count as 0.01, so the two end up equal.
        { 0, { 0.4f, 0.0f, 0.0f }, 0.6f, { 0.6f, 0.2f, 0.2f } },
        // A share raised to 0.01 in the first pass is brought back into proportion.
        { 0, { 0.4f, 0.0f, 0.5f }, 0.5f, { 0.5f, 0.005f, 0.5f * 0.5f / 0.505f } },
        { 1, { 0.2f, 0.2f, 0.6f }, 0.5f, { 0.125f, 0.5f, 0.375f } },
        { 1, { 0.3f, 0.1f, 0.6f }, 1.0f, { 0.0f, 1.0f, 0.0f } },
        { 1, { 0.0f, 0.4f, 0.0f }, 0.6f, { 0.2f, 0.6f, 0.2f } },
        { 2, { 0.2f, 0.2f, 0.6f }, 0.5f, { 0.25f, 0.25f, 0.5f } },
        { 2, { 0.1f, 0.3f, 0.6f }, 1.0f, { 0.0f, 0.0f, 1.0f } },
        { 2, { 0.0f, 0.0f, 0.4f }, 0.6f, { 0.2f, 0.2f, 0.6f } },
    };

    auto layer = connect (std::make_unique<BlackWhite>());
    auto& weights = row<SxRGBSlider> (*layer, "redGreenBlueSlider");
    // Same order as the moved index and as fields below: red, green, blue. The red slider is the
    // row's plain slider member.
    SxSliderBase* sliders[] = { weights.slider, weights.greenSlider, weights.blueSlider };
    float* fields[] = { &layer->parameters.redColorOutsideStrength, &layer->parameters.greenColorOutsideStrength, &layer->parameters.blueColorOutsideStrength };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "weight " << c.moved << " to " << c.to << " from " << c.before[0] << ", " << c.before[1] << ", " << c.before[2]);

        for (int i = 0; i < 3; ++i)
            *fields[i] = c.before[(size_t) i];

        // Brings the sliders to the weights written straight into the fields, so the move below
        // starts from the case's values.
        layer->updateUI();
        forget();

        // As at the end of a drag: the slider writes its field, then the layer hears of it.
        sliders[c.moved]->setValue (c.to, juce::sendNotificationSync);

        // The notification was synchronous, so the other two weights have been worked out by now
        // and no message loop is needed.
        for (int i = 0; i < 3; ++i)
        {
            // The fields are held to 1e-5, while the sliders get 0.006, which leaves room for a
            // slider that rounds what it shows.
            EXPECT_NEAR (*fields[i], c.after[(size_t) i], 1.0e-5f) << "weight " << i;
            // The other sliders show the new weights.
            EXPECT_NEAR (sliders[i]->getValue(), c.after[(size_t) i], 0.006) << "slider " << i;
        }

        // Three sliders change but the user moved one. If the two that follow sent notifications
        // of their own, these counts would be higher.
        EXPECT_EQ (owner.undoSteps, 1);
        EXPECT_EQ (owner.renderRequests, 1);
    }
}

TEST_F (BlackWhiteControls, EachRowEditsItsOwnFieldOverTheTablesRange)
{
    struct Binding
    {
        const char* name;
        // A pointer to member lets one loop set, read and compare whichever field a row is bound
        // to.
        float BlackWhiteParameters::*field;
        float value;
    };

    const Binding bindings[] = {
        { "saturationOutsideSlider", &BlackWhiteParameters::saturationOutsideStrength, 0.31f },
        { "toneStrengthSlider", &BlackWhiteParameters::toneColorStrength, 0.42f },
        { "brightnessSlider", &BlackWhiteParameters::brightnessStrength, -0.37f },
        { "contrastOutsideSlider", &BlackWhiteParameters::contrastOutsideStrength, 0.66f },
        { "blurOutsideSlider", &BlackWhiteParameters::blurOutsideStrength, -0.58f },
        { "brightnessOutsideSlider", &BlackWhiteParameters::brightnessOutsideStrength, 0.12f },
        { "grainImageListSlider", &BlackWhiteParameters::grainStrength, 0.83f },
    };

    // CorvaneBlackWhite is left out because its page has no brightnessSlider, which the loop over
    // bindings needs.
    for (const auto kind : { Effect::plain, Effect::infrared })
    {
        auto layer = connect (makeEffect (kind));
        const auto& table = layer->getParameterTable();

        for (const auto& b : bindings)
        {
            SCOPED_TRACE (b.name);
            auto& control = row (*layer, b.name);
            // A start away from the new value: a random one within a slider step of it
            // would make the edit no change at all.
            layer->parameters.*b.field = 0.25f;
            layer->updateUI();
            // Taken after the reset to 0.25 and before the edit, so that any other bound field
            // that moves shows up in the comparison below.
            const auto before = layer->parameters;
            forget();

            control.slider->setValue (b.value, juce::sendNotificationSync);

            EXPECT_NEAR (layer->parameters.*b.field, b.value, 1.0e-6f);
            // Nothing else moved.
            for (const auto& other : bindings)
            {
                if (other.field != b.field)
                {
                    EXPECT_EQ (layer->parameters.*other.field, before.*other.field) << other.name;
                }
            }

            EXPECT_EQ (owner.undoSteps, 1);
            EXPECT_EQ (owner.renderRequests, 1);

            // The range is the table's, and the model is shown again without a notification.
            for (const auto& entry : table.rows)
            {
                // Table rows are matched by the field they point to, not by name. The type comes
                // first, so number is compared only for number rows.
                if (entry.type == corvane::ParameterType::number && entry.number == b.field)
                {
                    EXPECT_EQ (control.slider->getMinimum(), entry.minValue);
                    EXPECT_EQ (control.slider->getMaximum(), entry.maxValue);
                }
            }

            layer->parameters.*b.field = 0.25f;
            layer->updateUI();
            // The undo count stays at the 1 from the edit above: showing 0.25 must not be taken
            // for a second edit.
            EXPECT_NEAR (control.slider->getValue(), 0.25, 1.0e-6);
            EXPECT_EQ (owner.undoSteps, 1);
        }

        // The colour chip writes the tone colour's bytes, then counts as an edit.
        auto& tone = row<SxColorChipSelectionSlider> (*layer, "toneStrengthSlider");
        forget();
        // Calls the picker's handler directly, with the colour packed in one word. The bytes are
        // alpha, red, green, blue, so this is an opaque green: red 10, green 200, blue 30.
        tone.colorChanged (tone.picker, SxRgbaPixel (255, 10, 200, 30).toWord());
        EXPECT_EQ (layer->parameters.toneColor, SxRgbaPixel (255, 10, 200, 30));
        EXPECT_EQ (owner.undoSteps, 1);
        EXPECT_EQ (owner.renderRequests, 1);
    }
}

TEST_F (BlackWhiteControls, ThePageHoldsTheRowsOfEachEffect)
{
    const juce::StringArray all { "redGreenBlueSlider", "saturationOutsideSlider", "toneStrengthSlider", "brightnessSlider", "contrastOutsideSlider", "blurOutsideSlider", "brightnessOutsideSlider", "grainImageListSlider" };
    // A copy, so removing the brightness row leaves the full list intact for the other two
    // effects.
    auto withoutBrightness = all;
    withoutBrightness.removeString ("brightnessSlider");

    const std::pair<Effect, juce::StringArray> expectations[] = {
        { Effect::plain, all },
        { Effect::corvane, withoutBrightness },
        { Effect::infrared, all },
    };

    for (const auto& [kind, expected] : expectations)
    {
        auto layer = connect (makeEffect (kind));
        SCOPED_TRACE (layer->getTypeName());
        ASSERT_EQ (layer->getTabPages().size(), 1u);
        auto& page = pageOf (*layer);

        EXPECT_EQ (page.getName(), "Adjust");
        // The button is held through a pointer that can be empty, so this stops the test before
        // the name is read through it.
        ASSERT_NE (page.tabButton.getComponent(), nullptr);
        EXPECT_EQ (page.tabButton->getName(), "");

        juce::StringArray names;
        collectRowNames (page, names);
        // The comparison covers order as well as content, so moving a row on the page fails here
        // too.
        EXPECT_EQ (names, expected);

        // Captions come from the table; the two-sided rows put the negative one left.
        if (auto* brightness = findNamed<SxNegativeToOneLabelSlider> (page, "brightnessSlider"))
        {
            EXPECT_EQ (findNamed<juce::Label> (*brightness, "SxNegativeToOneLabelSliderLabel")->getText(), "Darken");
            EXPECT_EQ (findNamed<juce::Label> (*brightness, "SxNegativeToOneLabelSliderLabel2")->getText(), "Brighten");
        }

        auto& blur = row<SxNegativeToOneLabelSlider> (*layer, "blurOutsideSlider");
        EXPECT_EQ (findNamed<juce::Label> (blur, "SxNegativeToOneLabelSliderLabel")->getText(), "Soften");
        EXPECT_EQ (findNamed<juce::Label> (blur, "SxNegativeToOneLabelSliderLabel2")->getText(), "Sharpen");
        EXPECT_EQ (row<SxLabelImageListSlider> (*layer, "grainImageListSlider").imageList->title, "Grain");
    }

    // Neither connected nor given a page: tab names must be available without either. Indexes on
    // both sides of the range, 3 and -1, give an empty name.
    BlackWhite layer;
    const std::pair<int, const char*> tabNames[] = { { 0, "Adjust" }, { 1, "Filter" }, { 2, "Grain" }, { 3, "" }, { -1, "" } };
    for (const auto& [index, name] : tabNames)
        EXPECT_EQ (layer.getTabName (index), name) << index;
}

TEST_F (BlackWhiteControls, ADragIsOneUndoStepAndOneRender)
{
    // Declared before the layer, so the layer and its page are destroyed first and the window
    // last.
    TestWindow window (300, 700);
    auto layer = connect (std::make_unique<BlackWhite>());
    auto& page = pageOf (*layer);
    window.addAndMakeVisible (page);
    page.setBounds (0, 0, 256, 700);
    // The slider must have its final size before any position is worked out, because
    // getPositionOfValue depends on its width.
    page.relayout();

    auto& contrast = *row (*layer, "contrastOutsideSlider").slider;
    layer->parameters.contrastOutsideStrength = 0.2f;
    layer->updateUI();
    forget();

    const int y = contrast.getHeight() / 2;
    // Turns a slider value into a point in the slider's own coordinates, halfway down, rounded to
    // a whole pixel.
    const auto at = [&] (double v)
    { return juce::Point<int> ((int) std::round (contrast.getPositionOfValue (v)), y); };

    window.press (contrast, at (0.2), 1000);
    window.drag (contrast, at (0.4), 1050);
    window.drag (contrast, at (0.7), 1100);
    // Nothing is written or told while the thumb moves.
    EXPECT_EQ (layer->parameters.contrastOutsideStrength, 0.2f);
    window.release (contrast, at (0.7), 1150);

    // The thumb lands on whole pixels, so the value can miss 0.7 by a little; 0.02 allows for
    // that.
    EXPECT_NEAR (layer->parameters.contrastOutsideStrength, 0.7f, 0.02f);
    // The field is already written, but the owner may hear of it only through the message queue,
    // so the test waits for the first report.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return owner.undoSteps > 0; }));
    // Lets whatever is still queued arrive before counting. Without this, a second report for the
    // same drag could come too late to be noticed.
    ASSERT_TRUE (flushMessageQueue());
    EXPECT_EQ (owner.undoSteps, 1);
    EXPECT_EQ (owner.renderRequests, 1);
}

//==============================================================================
TEST_F (BlackWhiteControls, ChoosingTheCurrentGrainAgainIsNoEdit)
{
    auto layer = connect (std::make_unique<BlackWhite>());
    auto* list = row<SxLabelImageListSlider> (*layer, "grainImageListSlider").imageList;
    const auto names = corvane::getGrainTextureNames();
    // The indexes used below rest on this: 0 and 1 are the two grains, 2 is just past the end.
    ASSERT_EQ (names, juce::StringArray ({ "Grain-01", "Grain-02" }));

    {
        // Parameters are copied, changed and set back as a whole, so the layer learns of the new
        // grain name through setParameters.
        BlackWhiteParameters p = layer->getParameters();
        p.grainFileName = "Grain-01";
        layer->setParameters (p);
    }
    // A render's hold on the loaded texture.
    const auto held = layer->getGrainTexture();
    ASSERT_NE (held, nullptr);
    // Cleared so that the flag, when read again, tells only of what imageChosen did.
    layer->setNeedsRender (false);
    forget();

    // The list repeats the current choice; other lists and indexes are not the grain's.
    GenericImageList otherList (false, false, {}, false);
    layer->imageChosen (list, 0);
    // Index 1 would mean Grain-02 if it came from the layer's own list, so this shows that the
    // sender is compared and not just the index.
    layer->imageChosen (&otherList, 1);
    layer->imageChosen (list, 2);
    layer->imageChosen (list, -1);

    EXPECT_EQ (layer->getParameters().grainFileName, "Grain-01");
    EXPECT_EQ (owner.undoSteps, 0);
    EXPECT_EQ (owner.renderRequests, 0);
    EXPECT_FALSE (layer->needsRender());
    // The same object, not merely an equal one: choosing the current grain must not load the
    // texture again.
    EXPECT_EQ (layer->getGrainTexture().get(), held.get());

    layer->imageChosen (list, 1);

    EXPECT_EQ (layer->getParameters().grainFileName, "Grain-02");
    EXPECT_EQ (owner.undoSteps, 1);
    EXPECT_EQ (owner.renderRequests, 1);
    EXPECT_TRUE (layer->needsRender());
    // The render that still holds the old texture keeps it whole.
    EXPECT_EQ (held->getWidth(), 64);
    // Because held still keeps the first texture alive, the new one cannot be given the same
    // address, so comparing the pointers below is a sound test.
    const auto next = layer->getGrainTexture();
    ASSERT_NE (next, nullptr);
    EXPECT_NE (next.get(), held.get());
}

//==============================================================================
TEST_F (BlackWhiteControls, SpotlightButtonsFollowTheListAndItsLimit)
{
    auto layer = connect (std::make_unique<BlackWhite>());
    // The caller owns the strip, and the tool is its child, so deleting the strip deletes the tool
    // as well.
    std::unique_ptr<juce::Component> strip (layer->createTools());
    ASSERT_NE (strip, nullptr);
    EXPECT_EQ (strip->getWidth(), 370);
    EXPECT_EQ (strip->getHeight(), 28);

    auto* tool = dynamic_cast<SxEllipseTool*> (layer->getDefaultTool());
    ASSERT_NE (tool, nullptr);
    EXPECT_EQ (tool->getParentComponent(), strip.get());
    EXPECT_EQ (tool->getName(), "ellipseTool");
    auto* add = findNamed<juce::ImageButton> (*strip, "addEllipseTool");
    auto* remove = findNamed<juce::ImageButton> (*strip, "removeEllipseTool");
    ASSERT_NE (add, nullptr);
    ASSERT_NE (remove, nullptr);

    // Asks the layer for its spotlights each time, so the buttons' states are checked against the
    // real list.
    const auto count = [&]
    { return (int) layer->copyEllipses().size(); };

    EXPECT_TRUE (add->isEnabled());
    EXPECT_FALSE (remove->isEnabled());

    // Four is the limit. Each click adds one spotlight and counts as one edit with one render.
    for (int n = 1; n <= 4; ++n)
    {
        forget();
        layer->buttonClicked (add);
        ASSERT_EQ (count(), n);
        EXPECT_EQ (owner.undoSteps, 1);
        EXPECT_EQ (owner.renderRequests, 1);
        EXPECT_TRUE (remove->isEnabled());
        // The new one is the only one selected.
        const auto list = layer->copyEllipses();
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ (list[i].selected, i + 1 == list.size()) << i;
    }

    EXPECT_FALSE (add->isEnabled());
    forget();
    // Goes straight to the handler, past the disabled button: the limit must hold there too, with
    // no spotlight added and no edit reported.
    layer->controlChanged (add);
    EXPECT_EQ (count(), 4);
    EXPECT_EQ (owner.undoSteps, 0);
    EXPECT_EQ (owner.renderRequests, 0);

    for (int n = 3; n >= 0; --n)
    {
        layer->buttonClicked (remove);
        ASSERT_EQ (count(), n);
        EXPECT_TRUE (add->isEnabled());
        // Removing stays possible down to the last spotlight: enabled at 3, 2 and 1, disabled at
        // 0. Adding is open again from the first removal on.
        EXPECT_EQ (remove->isEnabled(), n > 0);
    }

    // Spotlights changed elsewhere (a loaded preset) show on the next refresh.
    setEllipses (*layer, { makeEllipse (10, 10, 5, 5), makeEllipse (20, 20, 5, 5), makeEllipse (30, 30, 5, 5), makeEllipse (40, 40, 5, 5) });
    layer->updateUI();
    // The four set directly bring the list from empty to its limit, so both buttons must flip
    // without a click.
    EXPECT_FALSE (add->isEnabled());
    EXPECT_TRUE (remove->isEnabled());

    layer->releaseUI();
    // The strip still exists here; after releaseUI the layer no longer offers its tool, even
    // though the component is alive.
    EXPECT_EQ (layer->getDefaultTool(), nullptr);
}

TEST_F (BlackWhiteControls, AnActiveSpotlightToolStaysActiveAcrossEffects)
{
    auto first = connect (std::make_unique<BlackWhite>());
    // Both effects report to the same owner, so a tool one of them leaves active would be seen by
    // the other.
    auto second = connect (std::make_unique<CorvaneInfrared>());

    std::unique_ptr<juce::Component> strip (first->createTools());
    auto* firstTool = first->getDefaultTool();
    ASSERT_NE (firstTool, nullptr);

    // The user switches the spotlight tool on, then picks another effect.
    owner.activateTool (firstTool);
    // Must come before the strip is deleted: it makes the owner drop the tool, which would
    // otherwise remain in active as a pointer to a destroyed component.
    first->releaseUI();
    EXPECT_EQ (owner.active, nullptr);
    EXPECT_EQ (first->getDefaultTool(), nullptr);
    strip.reset();

    strip.reset (second->createTools());
    auto* secondTool = second->getDefaultTool();
    ASSERT_NE (secondTool, nullptr);
    // Nobody asked for this tool by hand. createTools switched it on because the spotlight tool
    // was active when the first effect was released, so that choice outlives the controls.
    EXPECT_EQ (owner.active, secondTool);
    EXPECT_TRUE (secondTool->isToolActive());
    ASSERT_FALSE (owner.activations.empty());
    EXPECT_EQ (owner.activations.back(), secondTool);

    // Switched off, it stays off on the way back.
    owner.activateTool (nullptr);
    // With no tool active at the time of release, there is nothing for the next strip to switch
    // back on.
    second->releaseUI();
    strip.reset (first->createTools());
    EXPECT_EQ (owner.active, nullptr);
    EXPECT_FALSE (first->getDefaultTool()->isToolActive());
    // The last request is still the null one from above, so building the new strip asked for no
    // tool at all.
    EXPECT_EQ (owner.activations.back(), nullptr);

    // The owner may empty its strip before the effect lets go of its controls.
    strip.reset();
    // The tool went with the strip and the layer was not told by a call, yet it must give null
    // here and not the old pointer.
    EXPECT_EQ (first->getDefaultTool(), nullptr);
    // Both calls must cope with tool controls that are already gone: releasing them and refreshing
    // afterwards may not touch the deleted strip.
    first->releaseUI();
    first->updateUI();
}

TEST_F (BlackWhiteControls, AToolsChangeIsAnEditOfTheEffect)
{
    auto layer = connect (std::make_unique<BlackWhite>());
    std::unique_ptr<juce::Component> strip (layer->createTools());
    forget();

    // Stands for the tool reporting that a spotlight was changed by hand; the layer must pass it
    // on just as it does a slider's edit.
    layer->toolChanged (layer->getDefaultTool());

    EXPECT_EQ (owner.undoSteps, 1);
    EXPECT_EQ (owner.renderRequests, 1);
}
