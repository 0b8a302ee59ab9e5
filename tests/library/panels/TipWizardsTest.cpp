// The shown-once hints on the program's real main window.

#include "library/host/LibraryTestHost.h"
#include "library/panels/SxTipWizards.h"
#include "widgets/ToolkitTestHost.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

using corvane::test::LibraryHost;
using corvane::test::LibraryHostFixture;

namespace
{
struct HintFixture : LibraryHostFixture
{
    // A failed assertion in SetUp makes GoogleTest skip the test body, so the hints are never
    // tried without an open picture.
    void SetUp() override
    {
        LibraryHostFixture::SetUp();
        ASSERT_TRUE (host.openPicture());
    }

    // The fallback is true, so a key that was never written reads true. A false result therefore
    // means that a value has been stored.
    bool keyReads (const juce::String& key) { return host.main().getUserSettings()->getBoolValue (key, true); }

    // Gone, and nothing left modal.
    bool closed (juce::Component::SafePointer<juce::Component>& hint)
    {
        // The hint is taken by reference because its SafePointer turns null when the component is
        // deleted, which may happen some messages after the closing input. The lambda has to see
        // that change while the loop runs.
        return host.runUntil ([&hint]
                              { return hint == nullptr && juce::Component::getCurrentlyModalComponent() == nullptr; });
    }

    // A point of the main component far from any hint.
    juce::Point<float> corner() { return { 3.0f, 3.0f }; }

    // Odd on both sides, so that halving has to round: 301 / 2 gives 150 and 201 / 2 gives 100,
    // the hint size the tests expect.
    juce::Image picture { juce::Image::ARGB, 301, 201, true };
};

// A component of the main component that a tip can point at.
struct Target : juce::Component
{
    // The parent doesn't own the target. A target that goes out of scope removes itself from the
    // parent in the JUCE component destructor.
    Target (juce::Component& parent, juce::Rectangle<int> bounds)
    {
        parent.addAndMakeVisible (this);
        setBounds (bounds);
    }
};
} // namespace

TEST_F (HintFixture, ASingleHintShowsOnceAtHalfSizeAndClosesOnARelease)
{
    auto& main = host.main();
    // The hint deletes itself when it closes, so the test holds it through a SafePointer and never
    // deletes it.
    juce::Component::SafePointer<juce::Component> hint (SxSingleWizardController::show (picture, "intro", false, false, 0, false));
    ASSERT_NE (hint, nullptr);

    // An odd size loses its last pixel; with no offset the hint sits on the bottom edge.
    EXPECT_EQ (hint->getParentComponent(), &main);
    // Centred across: half the main width minus half of the 150 px hint. Its top is 100 px, its
    // own height, above the bottom edge.
    EXPECT_EQ (hint->getBounds(), juce::Rectangle<int> (main.getWidth() / 2 - 75, main.getHeight() - 100, 150, 100));
    EXPECT_TRUE (hint->isCurrentlyModal (false));
    EXPECT_EQ (main.entered.back().component, hint.getComponent());
    EXPECT_EQ (main.entered.back().beep, 1);
    // The key is already false while the hint is still open, so a hint counts as shown from its
    // opening and not from its closing.
    EXPECT_FALSE (keyReads ("SxSingleWizardShouldOpen_intro"));

    // Due no more, unless forced.
    EXPECT_EQ (SxSingleWizardController::show (picture, "intro", false, false, 0, false), nullptr);

    host.click (*hint);
    EXPECT_TRUE (closed (hint));
    EXPECT_TRUE (main.areMainControlsEnabled());
}

TEST_F (HintFixture, AForcedCentredHintFadesInAndClosesOnInputOutside)
{
    auto& main = host.main();
    main.getUserSettings()->setValue ("SxSingleWizardShouldOpen_tools", juce::String());
    auto* shown = SxSingleWizardController::show (picture, "tools", true, true, 40, true);
    ASSERT_NE (shown, nullptr);
    juce::Component::SafePointer<juce::Component> hint (shown);
    // Centred on the 100 px height of the halved picture; the 40 passed above has no part in the
    // result.
    EXPECT_EQ (hint->getY(), (main.getHeight() - 100) / 2);

    corvane::test::ManualClock clock;
    // The test's clock replaces the animator's before any time is read from it here, so the fade
    // moves only when the test advances the clock and calls the timer by hand. The hint starts
    // fully transparent, and one step of 1000 is enough to end the fade at full opacity.
    shown->animator.setClock (clock.function());
    EXPECT_EQ (hint->getAlpha(), 0.0f);
    clock.now += 1000;
    shown->animator.timerCallback();
    EXPECT_EQ (hint->getAlpha(), 1.0f);

    // The click goes to the main component outside the hint. The hint is modal, so this input
    // still reaches it as an attempt to use something else, and that closes it.
    host.click (main, corner());
    EXPECT_TRUE (closed (hint));
}

TEST_F (HintFixture, AVeiledHintCoversTheMainComponentUntilAPress)
{
    auto& main = host.main();
    juce::Component::SafePointer<juce::Component> hint (SxWizardController::show (picture, "veil", false));
    ASSERT_NE (hint, nullptr);
    EXPECT_EQ (hint->getBounds(), main.getLocalBounds());
    EXPECT_TRUE (hint->isCurrentlyModal (false));
    EXPECT_FALSE (keyReads ("SxWizardControllerShouldOpen_veil"));
    EXPECT_EQ (SxWizardController::show (picture, "veil", false), nullptr);

    // The veil darkens; the picture's frame is grey.
    EXPECT_LT (LibraryHost::pixelOf (*hint, 2, 2).getBrightness(), 0.3f);

    // The veil covers the whole main component, so even this corner far from the picture belongs
    // to the hint and the press lands on the hint itself.
    host.click (*hint, corner());
    EXPECT_TRUE (closed (hint));
}

TEST_F (HintFixture, ATipChainShowsEachTipAfterTheLastClosedAndWritesTheKeyAtItsEnd)
{
    auto& main = host.main();
    // The arrow positions expected below come from these bounds. The first target spans y 200 to
    // 230 with its centre at x = 300 + 60 / 2 = 330; the second spans x 500 to 560 with its centre
    // at y = 200 + 30 / 2 = 215.
    Target first (main, { 300, 200, 60, 30 });
    Target second (main, { 500, 200, 60, 30 });
    const juce::String key = "SxPopupWizardControllerfirstRun";

    juce::Component::SafePointer<juce::Component> chain (SxPopupWizardController::show ("firstRun", { { "Pick an effect here.", &first, true }, { "Then adjust it.", &second, false } }, false));
    ASSERT_NE (chain, nullptr);
    auto* controller = static_cast<SxPopupWizardController*> (chain.getComponent());
    // The controller is no child of the main component; only its current call-out is. Its lifetime
    // thus has to be tied to the main component in some other way than by parentage, which the
    // last chain test checks.
    EXPECT_EQ (chain->getParentComponent(), nullptr);

    juce::Component::SafePointer<SxWizardCallOutBox> box (controller->getCurrentCallOut());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), &main);
    EXPECT_TRUE (box->isCurrentlyModal (false));
    // Vertical: the arrow points at the bottom or the top of its target.
    const auto tip = box->getArrowTip();
    EXPECT_EQ (tip.x, 330.0f);
    EXPECT_TRUE (tip.y == 230.0f || tip.y == 200.0f) << tip.y;
    auto* label = LibraryHost::find<juce::Label> (*box, "tipLabel");
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Pick an effect here.");
    EXPECT_EQ (&label->getLookAndFeel(), controller->lookAndFeel.get());
    // The label's parent is sized from the measured text, so a longer tip gets a different content
    // width.
    EXPECT_EQ (label->getParentComponent()->getBounds().getWidth(), SxPopupWizardController::measureTip ("Pick an effect here.").x);
    // Written only once the chain has ended.
    EXPECT_TRUE (keyReads (key));

    host.click (main, corner());
    // The next call-out opens only after the old one has closed, and both happen through the
    // message loop. Waiting for both conditions avoids reading the old call-out as the new one.
    ASSERT_TRUE (host.runUntil ([&]
                                { return box == nullptr && controller->getCurrentCallOut() != nullptr; }));
    juce::Component::SafePointer<SxWizardCallOutBox> next (controller->getCurrentCallOut());
    // This tip isn't vertical, so the arrow keeps the target's centre height and touches its left
    // or right edge.
    EXPECT_EQ (next->getArrowTip().y, 215.0f);
    EXPECT_TRUE (next->getArrowTip().x == 560.0f || next->getArrowTip().x == 500.0f);
    EXPECT_TRUE (keyReads (key));

    // Escape closes the last tip, which ends the chain: the controller is deleted with the
    // call-out and the key is written at that point.
    EXPECT_TRUE (host.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (closed (chain));
    EXPECT_EQ (next, nullptr);
    EXPECT_FALSE (keyReads (key));
    EXPECT_TRUE (main.areMainControlsEnabled());

    // The same name with another text is refused: whether a chain is due depends on its name, not
    // on its tips.
    EXPECT_EQ (SxPopupWizardController::show ("firstRun", { { "Again", &first, false } }, false), nullptr);
}

TEST_F (HintFixture, TipsPlaceThemselvesOnTheirOwnSidesOnly)
{
    auto& main = host.main();
    const int w = main.getWidth(), h = main.getHeight();

    struct Case
    {
        juce::Rectangle<int> target;
        bool vertical;
        juce::Point<float> arrow;
    };

    // Below wins a tie for a vertical tip, right for any other; near an edge the
    // other side of the pair is taken.
    const Case cases[] = {
        { { 300, 200, 60, 30 }, true, { 330.0f, 230.0f } },
        { { 300, h - 40, 60, 30 }, true, { 330.0f, (float) h - 40.0f } },
        { { 300, 200, 60, 30 }, false, { 360.0f, 215.0f } },
        { { w - 70, 200, 60, 30 }, false, { (float) w - 70.0f, 215.0f } },
    };

    for (const auto& c : cases)
    {
        Target target (main, c.target);
        // All cases share one name, so they are forced; otherwise a key stored by an earlier case
        // could stop a later chain from opening.
        juce::Component::SafePointer<juce::Component> chain (SxPopupWizardController::show ("placement", { { "A tip", &target, c.vertical } }, true));
        ASSERT_NE (chain, nullptr);
        auto* box = static_cast<SxPopupWizardController*> (chain.getComponent())->getCurrentCallOut();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getArrowTip(), c.arrow) << c.target.toString() << (c.vertical ? " vertical" : "");
        EXPECT_TRUE (main.getLocalBounds().contains (box->getBounds()));

        // The chain has to be gone before the next round, since the target it points at is
        // destroyed at the end of this one.
        box->dismiss();
        EXPECT_TRUE (closed (chain));
    }
}

TEST_F (HintFixture, TipsOfGoneTargetsAreSkippedAndAnEmptyChainOnlyWritesItsKey)
{
    auto& main = host.main();
    Target kept (main, { 300, 200, 60, 30 });
    // Held by a pointer so that it can be deleted while the chain that refers to it is running.
    auto gone = std::make_unique<Target> (main, juce::Rectangle<int> (100, 100, 40, 40));

    juce::Component::SafePointer<juce::Component> chain (SxPopupWizardController::show ("skips", { { "First", &kept, false }, { "Second", gone.get(), false }, { "Third", &kept, true } }, false));
    ASSERT_NE (chain, nullptr);
    auto* controller = static_cast<SxPopupWizardController*> (chain.getComponent());
    // The first tip is on screen when the second one's target dies. The chain must notice this
    // when it moves on, and go from index 0 straight to 2.
    gone.reset();

    controller->getCurrentCallOut()->dismiss();
    ASSERT_TRUE (host.runUntil ([&]
                                { return controller->getCurrentIndex() == 2; }));
    EXPECT_EQ (LibraryHost::find<juce::Label> (*controller->getCurrentCallOut(), "tipLabel")->getText(), "Third");
    controller->getCurrentCallOut()->dismiss();
    EXPECT_TRUE (closed (chain));

    // With no tips there is nothing to open, so the result is null and nothing becomes modal, but
    // the key is written as if the chain had run to its end.
    EXPECT_EQ (SxPopupWizardController::show ("nothing", {}, false), nullptr);
    EXPECT_FALSE (keyReads ("SxPopupWizardControllernothing"));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // A chain that is not due still counts as shown; a forced one runs anyway.
    main.getUserSettings()->setValue ("SxPopupWizardControllerdone", juce::String());
    EXPECT_EQ (SxPopupWizardController::show ("done", { { "Tip", &kept, false } }, false), nullptr);
    juce::Component::SafePointer<juce::Component> forced (SxPopupWizardController::show ("done", { { "Tip", &kept, false } }, true));
    ASSERT_NE (forced, nullptr);
    static_cast<SxPopupWizardController*> (forced.getComponent())->getCurrentCallOut()->dismiss();
    EXPECT_TRUE (closed (forced));
}

// This test builds its own small main component instead of using the fixture, because it has to
// delete that component in the middle of the test.
TEST (TipWizards, AChainGoesWithTheMainComponentItShowsOver)
{
    // Like the program's main component, it deletes its children (the open call-out).
    auto main = std::make_unique<SxComponent> ("main");
    main->setSize (600, 400);
    corvane::test::ToolkitTestHost host (*main);
    juce::Component target;
    main->addAndMakeVisible (target);
    target.setBounds (100, 100, 50, 20);

    juce::Component::SafePointer<juce::Component> chain (SxPopupWizardController::show ("quit", { { "Tip", &target, false } }, true));
    ASSERT_NE (chain, nullptr);
    juce::Component::SafePointer<juce::Component> box (static_cast<SxPopupWizardController*> (chain.getComponent())->getCurrentCallOut());
    ASSERT_NE (box, nullptr);
    // The target lives on the stack. It must leave the main component first, or the main component
    // would delete it along with its other children.
    main->removeChildComponent (&target);
    main.reset();
    // Both are checked without running the message loop, so the chain must go during the deletion
    // itself. A chain that outlived its main component would be left without a place for its next
    // call-out.
    EXPECT_EQ (box, nullptr);
    EXPECT_EQ (chain, nullptr);
}

TEST (TipWizards, TheTipLookDrawsTheTextAsWrappedLines)
{
    SxPopupWizardControllerLookAndFeel look;
    juce::Label label ("tipLabel", "one two three four five six seven eight nine ten");
    label.setLookAndFeel (&look);
    label.setBorderSize ({ 5, 5, 5, 5 });
    label.setFont (juce::Font (15.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setSize (120, 80);

    const auto image = label.createComponentSnapshot (label.getLocalBounds());
    // A row has ink when one pixel is both not fully transparent and brighter than half, which the
    // white text gives and the empty background doesn't.
    const auto rowHasInk = [&image] (int y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0 && image.getPixelAt (x, y).getBrightness() > 0.5f)
                return true;
        return false;
    };

    // Lines of 15 px text one under the other, the first from the top, none beyond
    // the text.
    for (const int y : { 5, 20, 35, 50 })
        EXPECT_TRUE (rowHasInk (y)) << y;
    // Four lines of 15 px below the 5 px border end at 5 + 4 * 15 = 65, so row 70 is below the
    // text but still inside the 80 px label.
    EXPECT_FALSE (rowHasInk (70));
    label.setLookAndFeel (nullptr);
}
