/*
 * Builds the colour selector panel and the history strip in a hosted panel area and checks them
 * through clicks and direct calls. One fixture holds the three-colour history, the colour bytes
 * and the recording listener that the panels share, so an action on a panel is verified by reading
 * those back. The selector's change messages are queued: checks made before they are delivered see
 * the direct effect of an action, and checks after it see what the selector's own report added.
 * The strip reports to an owner instead, which is recorded as an ordered list of calls.
 */
#include "RowTestSupport.h"
#include "library/host/PanelTestHost.h"
#include "library/panels/SxButtonVariants.h"
#include "library/panels/SxColorPalettes.h"
#include "library/panels/SxColorSelectorPro.h"
#include "library/panels/SxColourSelectorBase.h"
#include "library/panels/SxLabelSliderPro.h"
#include "widgets/ColorHistoryAddon.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxNamingDialog.h"
#include "widgets/SxPopoverComboBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using corvane::argbBytes;
using corvane::test::PanelHostFixture;
using corvane::test::runMessageLoopUntil;
using Colours = std::vector<juce::uint32>;

namespace
{
// Keeps the source pointers, not just a count, so a test can also check which component was named
// as the one that changed.
struct Listener : SxControlChangedCallback
{
    void controlChanged (juce::Component* source) override { sources.push_back (source); }
    std::vector<juce::Component*> sources;
};

// Records the calls in order. The chosen colours go in a list of their own, so the nth "chosen"
// entry belongs to the nth colour.
struct Owner : ColorHistoryComponentOwner
{
    void addColorRequested() override { calls.add ("add"); }
    void removeColorRequested() override { calls.add ("remove"); }
    void colorChosen (juce::uint32 colour) override
    {
        calls.add ("chosen");
        chosen.push_back (colour);
    }
    juce::StringArray calls;
    Colours chosen;
};

// Looks at direct children only and needs both the name and the type to match, so a component of
// the same name that is no button is passed over. It returns null when nothing fits; several tests
// dereference the result at once and so depend on the exact name.
juce::Button* findButton (juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
        if (child->getName() == name)
            if (auto* button = dynamic_cast<juce::Button*> (child))
                return button;

    return nullptr;
}

struct HistoryPanelFixture : PanelHostFixture
{
    HistoryPanelFixture()
    {
        // The arguments run alpha, red, green, blue. The second colour has alpha 0 on purpose: the
        // chip test needs it to tell the stored colour from the opaque one that the selector
        // reports.
        history.colours = { argbBytes (255, 200, 0, 0), argbBytes (0, 0, 200, 0), argbBytes (255, 0, 0, 200) };
    }

    // The selector's change messages have all arrived.
    static void deliver (SxColorSelectorPro& panel) { panel.selector->dispatchPendingMessages(); }

    SxColorSelectorPro* makePro (juce::uint8* colourBytes)
    {
        auto* panel = new SxColorSelectorPro ("colorSelectorPro", &history, &listener, colourBytes, SxColourSelectorBase::showColourspace | SxColourSelectorBase::showColourAtTop, 4, 7);
        // A safe pointer becomes null when a test deletes the panel itself, so the destructor can
        // delete it in either case. It holds one component: a second call replaces it, and the
        // earlier panel must be deleted by the test.
        watched = panel;
        panelArea.addAndMakeVisible (panel);
        return panel;
    }

    // Copies the four bytes as a whole instead of casting the pointer, which would break alignment
    // and aliasing rules. The result is directly comparable with what argbBytes returns.
    juce::uint32 read (const juce::uint8* bytes) const
    {
        juce::uint32 value;
        std::memcpy (&value, bytes, 4);
        return value;
    }

    // The destructor's body runs before the members are destroyed, so the panel goes while the
    // history, listener and colour bytes it was given still exist.
    ~HistoryPanelFixture() override { delete watched.getComponent(); }

    corvane::test::TempHome home;
    ColorHistoryAddon history;
    Listener listener;
    juce::uint8 colour[4] = { 255, 255, 255, 255 };
    juce::Component::SafePointer<juce::Component> watched;
};
} // namespace

TEST_F (HistoryPanelFixture, ThePanelsLayOutTheirChipsRowsAndButtons)
{
    auto* pro = makePro (colour);
    EXPECT_EQ (pro->getBounds(), juce::Rectangle<int> (0, 0, 300, 298));
    EXPECT_EQ (pro->selector->getBounds(), juce::Rectangle<int> (10, 0, 290, 200));
    EXPECT_TRUE (pro->selector->notifyOnEveryChange);
    // Must stop the test on failure, since the loop below indexes chips 0 to 13.
    ASSERT_EQ (pro->chips.size(), 14);
    EXPECT_EQ (pro->redRow->getBounds(), juce::Rectangle<int> (0, 220, 300, 23));
    // Rows follow each other at 28 pixels: red at 220, green at 248, blue at 276.
    EXPECT_EQ (pro->blueRow->getY(), 276);
    EXPECT_FALSE (pro->redRow->isPercentMode());
    EXPECT_EQ (findButton (*pro, "addColorButton")->getBounds(), juce::Rectangle<int> (250, 149, 35, 44));
    // The remove button reaches past the panel's edge; its picture is drawn for that.
    EXPECT_EQ (pro->removeButton->getBounds(), juce::Rectangle<int> (273, 147, 35, 44));
    EXPECT_EQ (pro->loadButton->getBounds(), juce::Rectangle<int> (265, 176, 35, 44));
    EXPECT_FALSE (pro->removeButton->isEnabled());

    Owner owner;
    auto* strip = new ColorHistoryComponent ("history", &history, &owner);
    // No bounds are set here or in makePro, so the sizes checked are those the panels give
    // themselves.
    panelArea.addAndMakeVisible (strip);
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, 0, 300, 198));
    EXPECT_EQ (findButton (*strip, "addColorButton")->getPosition(), juce::Point<int> (245, -10));
    EXPECT_EQ (strip->removeButton->getPosition(), juce::Point<int> (273, -10));
    EXPECT_EQ (strip->loadButton->getPosition(), juce::Point<int> (263, 19));

    // Refers to a panel's own chip array and the corner where its grid starts, so that one loop
    // can check both grids.
    struct Origin
    {
        juce::Array<SxColorButton*>& chips;
        juce::Point<int> start;
    };

    for (const auto& panel : { Origin { pro->chips, { 10, 160 } }, Origin { strip->chips, { 0, 0 } } })
    {
        for (int i = 0; i < 14; ++i)
        {
            // Seven chips to a row, 26 pixels apart across and 28 down. Chip 9 is in column 2 of
            // row 1: at x 10 + 52 = 62, y 160 + 28 = 188 in the selector panel, and at 52, 28 in
            // the strip.
            EXPECT_EQ (panel.chips[i]->getBounds(), juce::Rectangle<int> (panel.start.x + 26 * (i % 7), panel.start.y + 28 * (i / 7), 23, 23)) << i;
            // A history of three leaves the rest of the chips clear.
            EXPECT_EQ (panel.chips[i]->fillColour, corvane::colourFromArgbBytes (i < 3 ? history.colours[(size_t) i] : 0u));
        }
    }

    // Only the strip listens to the history, and leaves it when it goes.
    EXPECT_EQ (history.listener, strip);
    // Deleted here and not at the end of the fixture, because the next check needs the strip gone
    // while the history is still alive.
    delete strip;
    EXPECT_EQ (history.listener, nullptr);
}

TEST_F (HistoryPanelFixture, TheButtonsPicturesAreDrawnInsideBothPanels)
{
    Owner owner;
    auto* strip = new ColorHistoryComponent ("history", &history, &owner);
    panelArea.addAndMakeVisible (strip);
    // Declared after the owner, so it is destroyed first and the strip never outlives the owner it
    // points to. The fixture takes care of the other panel.
    std::unique_ptr<juce::Component> stripOwner (strip);
    auto* pro = makePro (colour);

    // The effect panel's width and the panel area's.
    for (const int width : { 256, 300 })
    {
        panelArea.setSize (width, panelArea.getHeight());

        for (auto* panel : std::initializer_list<juce::Component*> { pro, strip })
        {
            std::vector<juce::Rectangle<int>> inks;
            for (const auto* name : { "addColorButton", "removeColorButton", "loadColorButton" })
            {
                auto* button = findButton (*panel, name);
                ASSERT_NE (button, nullptr) << name;
                // The button's bounds would not do for this check: the remove button spans x 273
                // to 308 in a panel 300 wide. What counts is where its picture lands, which must
                // stay two pixels clear of each edge.
                inks.push_back (corvane::test::inkBounds (*button));
                ASSERT_FALSE (inks.back().isEmpty()) << name;
                EXPECT_TRUE (panel->getLocalBounds().reduced (2).contains (inks.back())) << name << " drawn at " << inks.back().toString() << " at " << width;
            }

            // The minus stays right of the plus, apart from it.
            EXPECT_GT (inks[1].getX(), inks[0].getRight());
        }
    }
}

TEST_F (HistoryPanelFixture, APanelBuiltForAColourOtherThanWhiteReportsItOnce)
{
    for (const bool white : { true, false })
    {
        // Only the third byte differs between the two rounds, which is enough to make the colour
        // something other than white.
        juce::uint8 bytes[4] = { 255, 255, white ? (juce::uint8) 255 : (juce::uint8) 10, 255 };
        listener.sources.clear();
        auto* pro = makePro (bytes);
        deliver (*pro);
        EXPECT_EQ (listener.sources.size(), white ? 0u : 1u);
        // The next round's makePro overwrites the fixture's pointer, so this panel has to go now.
        delete pro;
    }
}

TEST_F (HistoryPanelFixture, ARowChangeTruncatesIntoTheColourAndTheSelectorReportsIt)
{
    auto* pro = makePro (colour);
    // Enabled by hand, since a new panel starts with it disabled and the check below would
    // otherwise prove nothing.
    pro->removeButton->setEnabled (true);

    // The value is set silently and the end of the drag is called directly, so the drag's end
    // alone causes what follows. 100.7 becomes 100; rounding would have given 101.
    pro->redRow->slider->setValue (100.7, juce::dontSendNotification);
    pro->redRow->sliderDragEnded (pro->redRow->slider);
    EXPECT_EQ (read (colour), argbBytes (255, 100, 255, 255));
    EXPECT_EQ (pro->selector->getCurrentColour(), juce::Colour (100, 255, 255));
    EXPECT_FALSE (pro->removeButton->isEnabled());

    // The bytes and the selector already have the new colour at this point. Delivery adds the
    // single report to the listener and must not alter the bytes again.
    deliver (*pro);
    ASSERT_EQ (listener.sources.size(), 1u);
    EXPECT_EQ (listener.sources[0], pro);
    EXPECT_EQ (read (colour), argbBytes (255, 100, 255, 255));
    EXPECT_EQ (pro->red, 100.0f);
}

TEST_F (HistoryPanelFixture, AChipsColourTravelsThroughTheSelectorWhichGivesItFullAlpha)
{
    auto* pro = makePro (colour);
    clickOn (*pro->chips[1], { 5, 5 });
    // Before delivery the bytes hold the chip's colour exactly as stored, alpha 0 included, and
    // the listener has already heard of it once. The selector's message then brings the second
    // report.
    EXPECT_EQ (read (colour), argbBytes (0, 0, 200, 0));
    EXPECT_EQ (listener.sources.size(), 1u);
    EXPECT_TRUE (pro->removeButton->isEnabled());

    // The selector shows no alpha: its report writes the colour back opaque, and
    // the chip's choice keeps the remove button.
    deliver (*pro);
    EXPECT_EQ (read (colour), argbBytes (255, 0, 200, 0));
    EXPECT_EQ (listener.sources.size(), 2u);
    EXPECT_TRUE (pro->removeButton->isEnabled());
    EXPECT_EQ (pro->green, 200.0f);
    EXPECT_EQ (pro->greenRow->slider->getValue(), 200.0);

    // A selector change of its own disables it.
    pro->selector->setCurrentColour (juce::Colours::orange, false);
    deliver (*pro);
    EXPECT_FALSE (pro->removeButton->isEnabled());
}

TEST_F (HistoryPanelFixture, AddAndRemoveEditTheHistoryWhileTheChipsWaitForAnUpdate)
{
    auto* pro = makePro (colour);
    clickOn (*findButton (*pro, "addColorButton"), { 5, 5 });
    // The selector's white goes in at the front, ahead of the red that was there. Chip 0 still
    // shows that red until update copies the history to the chips.
    EXPECT_EQ (history.colours[0], argbBytes (255, 255, 255, 255));
    EXPECT_TRUE (pro->removeButton->isEnabled());
    EXPECT_EQ (pro->chips[0]->fillColour, juce::Colour (200, 0, 0));

    pro->update();
    EXPECT_EQ (pro->chips[0]->fillColour, juce::Colours::white);

    clickOn (*pro->removeButton, { 5, 5 });
    // Removing takes out the white that was just added, so the former first colour is first again.
    EXPECT_EQ (history.colours[0], argbBytes (255, 200, 0, 0));
    EXPECT_FALSE (pro->removeButton->isEnabled());
}

TEST_F (HistoryPanelFixture, TheStripLeavesEveryActionToItsOwner)
{
    Owner owner;
    auto* strip = new ColorHistoryComponent ("history", &history, &owner);
    // The fixture deletes the strip after the local owner has gone. By then the strip's owner
    // pointer is null, as the end of this test sets it.
    watched = strip;
    panelArea.addAndMakeVisible (strip);
    const auto before = history.colours;

    clickOn (*strip->chips[2], { 5, 5 });
    // Chip 9 lies beyond the three stored colours, yet its click is still reported, with the
    // colour 0.
    clickOn (*strip->chips[9], { 5, 5 });
    // The buttons overlap: points that only one of them covers.
    clickOn (*findButton (*strip, "addColorButton"), { 5, 20 });
    EXPECT_TRUE (strip->removeButton->isEnabled());
    // The remove button starts at x 273, y -10 in the strip, so this point is at x 280, y 5, above
    // the load button's top edge at 19.
    clickOn (*strip->removeButton, { 7, 15 });
    EXPECT_FALSE (strip->removeButton->isEnabled());

    EXPECT_EQ (owner.calls, juce::StringArray ({ "chosen", "chosen", "add", "remove" }));
    EXPECT_EQ (owner.chosen, (Colours { argbBytes (255, 0, 0, 200), 0u }));
    EXPECT_EQ (history.colours, before);

    // A null owner is not called.
    strip->owner = nullptr;
    // Nothing is compared afterwards: the step passes if the click returns without using the null
    // owner.
    clickOn (*strip->chips[0], { 5, 5 });
}

TEST_F (HistoryPanelFixture, PalettesAreSavedAndLoadedFromBothPanels)
{
    Owner owner;
    auto* strip = new ColorHistoryComponent ("history", &history, &owner);
    panelArea.addAndMakeVisible (strip);
    auto* pro = makePro (colour);

    // The menu under the load button offers both.
    clickOn (*pro->loadButton, { 15, 20 });
    ASSERT_NE (pro->paletteMenu, nullptr);
    ASSERT_EQ (pro->paletteMenu->items.size(), 2u);
    EXPECT_EQ (pro->paletteMenu->items[0].text, "Load Palette");
    EXPECT_EQ (pro->paletteMenu->items[1].text, "Save Palette");
    clickOn (*pro->paletteMenu->items[1].button, { 10, 10 });

    // Saving asks for a name, and the name reaches the palette writer.
    SxNamingDialog* dialog = nullptr;
    // The dialog is a direct child of the window, not of the panel that opened it.
    for (auto* child : window.getChildren())
        if (auto* d = dynamic_cast<SxNamingDialog*> (child))
            dialog = d;
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->callback, pro);
    // The name is not typed into the dialog. The test deletes it and makes the callback itself,
    // with null in the dialog's place.
    delete dialog;

    pro->nameEntered ("Warm", nullptr);
    // Reads the file back, so writer and reader must agree on all three colours, the one with
    // alpha 0 included.
    EXPECT_EQ (corvane::readColorPalette (corvane::getColorPaletteFile ("Warm")), history.colours);
    strip->nameEntered ("Cool", nullptr);
    EXPECT_TRUE (corvane::getColorPaletteFile ("Cool").existsAsFile());

    // A chosen palette replaces the history; the chips show it.
    const Colours palette { argbBytes (255, 1, 2, 3) };
    pro->paletteChosen ("Warm", palette);
    EXPECT_EQ (history.colours, palette);
    // Unlike adding a colour, choosing a palette refreshes the chips without a call to update.
    EXPECT_EQ (pro->chips[0]->fillColour, juce::Colour (1, 2, 3));
    strip->paletteChosen ("Cool", { argbBytes (255, 4, 5, 6) });
    EXPECT_EQ (strip->chips[0]->fillColour, juce::Colour (4, 5, 6));

    // "Load Palette" opens the list with the panel as receiver.
    strip->itemChosen (nullptr, 0);
    SxColorPaletteList* list = nullptr;
    for (auto* child : window.getChildren())
        if (auto* l = dynamic_cast<SxColorPaletteList*> (child))
            list = l;
    ASSERT_NE (list, nullptr);
    // "Warm" was saved by one panel and "Cool" by the other, and the list shows both. Another
    // palette in the same place would break this count.
    EXPECT_EQ (list->names.size(), 2);
    // The list goes before the strip that is its receiver, and the strip before its local owner.
    delete list;
    delete strip;
}
