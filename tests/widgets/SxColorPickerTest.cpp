/*
 * Follows a colour from the user's click to the bytes that store it, first for a colour chip in a
 * slider row and then for the preferences panel. A click on the chip opens a modal call-out with a
 * selector; each change passes through the picker to its row, which writes four bytes owned by the
 * caller and then tells a listener. While the call-out is open, the host also routes document
 * clicks to the picker. The preferences tests work on a real settings file, so their fixture
 * deletes it before and after each test.
 */
#include "widgets/SxColorPicker.h"
#include "ToolkitTestHost.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxCheckbox.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxPreferenceComponent.h"
#include "widgets/SxSliderLookAndFeel.h"
#include "widgets/SxSliderRows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using corvane::argbBytes;
using corvane::test::flushMessageQueue;
using corvane::test::runMessageLoopUntil;
using corvane::test::TestWindow;
using corvane::test::ToolkitTestHost;

namespace
{
// Copied with memcpy because a byte array need not be aligned for a 32-bit read.
juce::uint32 read (const juce::uint8* bytes)
{
    juce::uint32 value;
    std::memcpy (&value, bytes, 4);
    return value;
}

// Hears the row and notes what the model held at that moment.
struct ToneListener : SxControlChangedCallback
{
    explicit ToneListener (const juce::uint8* model) : bytes (model) {}
    void controlChanged (juce::Component* source) override
    {
        // The model is read during the call, so a row that told its listener before writing would
        // leave the old colour here.
        seen.push_back (read (bytes));
        sources.add (source);
    }
    const juce::uint8* bytes;
    std::vector<juce::uint32> seen;
    juce::Array<juce::Component*> sources;
};

// Deletes the panel on Ctrl+Z, as undo rebuilds the effect panel.
struct UndoKey : juce::KeyListener
{
    std::function<void()> undo;
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        if (key == juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0) && undo)
        {
            // This may delete the component that has the keyboard, so true is returned right after
            // to stop the key from travelling further.
            undo();
            return true;
        }
        return false;
    }
};

// Puts a chip row in a panel above a document view. The row is a raw pointer because one test
// deletes it early; such a test must set it to null, which makes the delete in the destructor
// harmless.
struct ChipFixture : ::testing::Test
{
    ChipFixture()
    {
        window.addAndMakeVisible (view);
        view.setBounds (0, 350, 800, 250);
        host.documentView = &view;

        window.addAndMakeVisible (panel);
        panel.setBounds (20, 20, 256, 60);
        row = new SxColorChipSelectionSlider ("toneColorSlider", nullptr, "Tone Color", tone, false, false);
        panel.addAndMakeVisible (row);
        row->colorListener = &listener;
        row->setValuePointer (&strength);
        // The pointers alone show nothing; update copies the model's values into the controls.
        row->update();
    }

    ~ChipFixture() override
    {
        delete row;
        // A loop rather than a single check, since modal components can be stacked.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
    }

    // A failed assertion here leaves only this helper, not the test that called it.
    void openChip (juce::int64 time)
    {
        corvane::test::click (window, *row->picker, { 10, 10 }, time);
        ASSERT_NE (row->picker->callOutBox, nullptr);
    }

    // The framework selector's colour space: its largest child that is no slider.
    juce::Component& colourSpace()
    {
        // Size is judged by height alone. The selector must have at least one child that is no
        // slider, as the result is dereferenced.
        juce::Component* best = nullptr;
        for (auto* child : row->picker->selector->getChildren())
            if (dynamic_cast<juce::Slider*> (child) == nullptr && (best == nullptr || child->getHeight() > best->getHeight()))
                best = child;
        return *best;
    }

    TestWindow window { 800, 600 };
    ToolkitTestHost host { window };
    corvane::test::FakeDocumentView view;
    juce::Component panel;
    // Stored as alpha, red, green, blue: opaque, then 200, 160, 100. It is declared before the
    // listener, which keeps a pointer to it.
    juce::uint8 tone[4] = { 255, 200, 160, 100 };
    float strength = 0.3f;
    ToneListener listener { tone };
    SxColorChipSelectionSlider* row = nullptr;
};
} // namespace

TEST_F (ChipFixture, RowShowsTheModelAndLaysOutItsChip)
{
    EXPECT_EQ (row->getBounds().getHeight(), 44);
    EXPECT_EQ (row->picker->getName(), "toneColorSliderColor");
    // The row is 256 wide and the chip 44, so the chip starts at x 211 and stops one pixel short
    // of the right edge.
    EXPECT_EQ (row->picker->getBounds(), juce::Rectangle<int> (256 - 1 - 44, 16, 44, 23));
    EXPECT_EQ (row->label->getText(), "Tone Color");
    EXPECT_EQ (row->picker->colour, juce::Colour (200, 160, 100));
    EXPECT_DOUBLE_EQ (row->slider->getValue(), 0.3);
}

TEST (SxColorSelector, TheComponentNamesAreReadableOnTheBubble)
{
    // Painted as the chip's call-out shows it: with the sliders' look, over the
    // bubble's dark fill.
    SxColorSelector selector;
    selector.setLookAndFeel (corvane::getSharedSliderLookAndFeel());
    selector.setSize (300, 300);
    juce::Image image (juce::Image::RGB, 300, 300, true);
    {
        // The braces end the Graphics object before the pixels are read.
        juce::Graphics g (image);
        g.fillAll (juce::Colour (58, 58, 58));
        selector.paintEntireComponent (g, false);
    }

    for (auto* slider : selector.getComponentSliders())
    {
        // A hidden slider has no caption on the picture to measure.
        if (! slider->isVisible())
            continue;
        SCOPED_TRACE (slider->getName().toStdString());
        // "Red:" and the others are drawn right-aligned before their slider.
        float darkest = 1.0f, brightest = 0.0f;
        // Scans the strip left of the slider, leaving out the last 8 pixels. The fill of 58 out of
        // 255 is a brightness of about 0.23, under the 0.3 limit, and the caption must rise above
        // 0.8.
        for (int y = slider->getY(); y < slider->getBottom(); ++y)
            for (int x = 0; x < slider->getX() - 8; ++x)
            {
                const auto b = image.getPixelAt (x, y).getBrightness();
                darkest = juce::jmin (darkest, b);
                brightest = juce::jmax (brightest, b);
            }
        EXPECT_LT (darkest, 0.3f) << "background";
        EXPECT_GT (brightest, 0.8f) << "caption";
    }
    // The look and feel is shared and outlives this test, so the selector lets go of it before
    // being destroyed.
    selector.setLookAndFeel (nullptr);
}

TEST_F (ChipFixture, SelectorChangesReachTheModelLiveWhileTheCallOutIsOpen)
{
    openChip (1000);
    auto* box = row->picker->callOutBox.get();
    EXPECT_TRUE (box->isCurrentlyModal());
    EXPECT_TRUE (box->passDocumentClicks);
    EXPECT_EQ (row->picker->selector->getParentComponent(), box);
    EXPECT_EQ (row->picker->selector->getBounds().getWidth(), 300);
    // While the call-out is open the host sends document clicks to this picker; closing has to
    // clear the pointer again, as checked at the end.
    EXPECT_EQ (host.intercept, row->picker);

    auto& space = colourSpace();
    corvane::test::click (window, space, { space.getWidth() / 5, space.getHeight() / 4 }, 2000);
    // The selector announces its changes through the message queue, so nothing has arrived yet
    // when the click returns.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! listener.seen.empty(); }));

    const auto picked = row->picker->selector->getCurrentColour();
    EXPECT_EQ (listener.seen.back(), corvane::argbBytesFromColour (picked));
    EXPECT_EQ (tone[0], 255); // no alpha unless asked for
    EXPECT_EQ (listener.sources.getFirst(), row);
    EXPECT_EQ (row->picker->colour, picked);
    // Picking a colour must leave the row's strength value alone.
    EXPECT_DOUBLE_EQ (row->slider->getValue(), 0.3);
    EXPECT_NE (row->picker->callOutBox, nullptr);

    window.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (row->picker->callOutBox, nullptr);
    EXPECT_EQ (host.intercept, nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

// The key listener deletes the row, and with it the picker and its open call-out, while the key
// press is still being handled.
TEST_F (ChipFixture, UndoWhileOpenDeletesTheRowSafely)
{
    UndoKey undo;
    undo.undo = [this]
    {
        delete row;
        row = nullptr;
    };
    window.addKeyListener (&undo);

    openChip (1000);
    window.peer().handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ (row, nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (host.intercept, nullptr);

    // Ending the modal state is not enough: the box must also be gone from the window's children.
    for (auto* child : window.getChildren())
        EXPECT_EQ (dynamic_cast<SxCallOutBox*> (child), nullptr);

    ASSERT_TRUE (flushMessageQueue());
    // The listener is a local object and the window outlives it, so it has to be taken off here.
    window.removeKeyListener (&undo);
}

TEST_F (ChipFixture, PickingFromThePicture)
{
    // No picture: a click on the view counts as outside and changes nothing.
    openChip (1000);
    corvane::test::click (window, view, { 50, 50 }, 2000);
    ASSERT_TRUE (flushMessageQueue());
    EXPECT_EQ (row->picker->callOutBox, nullptr);
    EXPECT_TRUE (listener.seen.empty());
    EXPECT_EQ (read (tone), argbBytes (255, 200, 160, 100));

    // On the picture the colour under the pointer is taken and the call-out stays.
    host.picture = { 0, 0, 200, 100 };
    // The click at (50, 50) falls inside the 200 by 100 picture and takes this colour; the one at
    // (500, 50) further down is past its right edge.
    host.pictureColour = juce::Colour (10, 120, 230);
    openChip (3000);
    corvane::test::click (window, view, { 50, 50 }, 4000);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! listener.seen.empty(); }));
    EXPECT_EQ (read (tone), argbBytes (255, 10, 120, 230));
    EXPECT_NE (row->picker->callOutBox, nullptr);

    // Beside the picture it closes.
    corvane::test::click (window, view, { 500, 50 }, 5000);
    ASSERT_TRUE (flushMessageQueue());
    EXPECT_EQ (row->picker->callOutBox, nullptr);
    // Three clicks landed on the view, and none of them was passed on to its tool.
    EXPECT_EQ (view.toolReleases, 0);
}

TEST_F (ChipFixture, UnboundRowsWriteAndTellNothing)
{
    // The model pointer is null, so there is nowhere to write, and the listener must not hear of a
    // change that was not stored.
    SxColorChipSelectionSlider unbound ("colorSlider", nullptr, "Color", nullptr, false, false);
    ToneListener heard (tone);
    unbound.colorListener = &heard;
    unbound.colorChanged (unbound.picker, argbBytes (255, 1, 2, 3));
    unbound.update();
    EXPECT_TRUE (heard.seen.empty());

    SxLabelColorPicker labelled ("chip", "Chip", nullptr, false, false);
    labelled.listener = &heard;
    labelled.colorChanged (labelled.picker, argbBytes (255, 1, 2, 3));
    EXPECT_TRUE (heard.seen.empty());

    // A bound labelled chip tells only about real changes.
    juce::uint8 colour[4] = { 255, 1, 2, 3 };
    ToneListener bound (colour);
    SxLabelColorPicker chip ("chip", "Chip", colour, false, false);
    chip.listener = &bound;
    // The same colour as the model already holds, so it stays silent. Only the next call, with 4,
    // 5, 6, leaves an entry.
    chip.colorChanged (chip.picker, argbBytes (255, 1, 2, 3));
    chip.colorChanged (chip.picker, argbBytes (255, 4, 5, 6));
    EXPECT_EQ (bound.seen, std::vector<juce::uint32> { argbBytes (255, 4, 5, 6) });
}

//==============================================================================
namespace
{
// Reads the saved file itself rather than the settings in memory. A missing file, unreadable XML
// or an unknown key all give an empty string, which matches none of the expected values.
juce::String settingInFile (const juce::File& file, const juce::String& key)
{
    if (auto xml = juce::parseXML (file))
        for (auto* value : xml->getChildIterator())
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");
    return {};
}

struct PreferencesFixture : ::testing::Test
{
    PreferencesFixture()
    {
        // A file left from an earlier run would hide the defaults, so it goes before the settings
        // are opened, and the panel is built last because it reads them.
        settingsFile().deleteFile();
        host.openSettings();
        preferences = std::make_unique<SxPreferenceComponent>();
        window.addAndMakeVisible (*preferences);
        preferences->setBounds (0, 0, 450, 235);
    }

    ~PreferencesFixture() override
    {
        // The panel goes before the settings it uses, and the settings before the file, so that a
        // late save cannot bring the file back.
        preferences.reset();
        host.settings.reset();
        settingsFile().deleteFile();
    }

    // Has to name the same file that the host's settings are written to.
    static juce::File settingsFile() { return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Corvane Black & White/Corvane Black & White.plist"); }

    TestWindow window { 500, 300 };
    ToolkitTestHost host { window };
    std::unique_ptr<SxPreferenceComponent> preferences;
};
} // namespace

TEST_F (PreferencesFixture, FreshProfileDefaultsAndLayout)
{
    auto& p = *preferences;
    EXPECT_TRUE (p.useImageLocationBox->isChecked());
    EXPECT_FALSE (p.lastSavedLocationBox->isChecked());
    EXPECT_TRUE (p.showTooltipsBox->isChecked());
    // White with alpha 0, so a fresh profile has a fully transparent background colour.
    EXPECT_EQ (read (p.backgroundColour), argbBytes (0, 255, 255, 255));
    EXPECT_EQ (p.colourRow->picker->getColor(), argbBytes (0, 255, 255, 255));
    EXPECT_TRUE (p.colourRow->picker->showAlpha);

    EXPECT_EQ (p.useImageLocationBox->getBounds(), juce::Rectangle<int> (25, 55, 180, 15));
    EXPECT_EQ (p.lastSavedLocationBox->getBounds(), juce::Rectangle<int> (25, 73, 180, 15));
    EXPECT_EQ (p.showTooltipsBox->getBounds(), juce::Rectangle<int> (25, 100, 180, 15));
    // The row keeps its chip where it was placed and grows to the left for its caption.
    EXPECT_EQ (p.colourRow->getRight(), 290);
    EXPECT_EQ (p.colourRow->getY(), 52);
    EXPECT_EQ (p.colourRow->getHeight(), 35);
    EXPECT_GE (p.colourRow->getWidth(), 120);
    {
        // The caption as painted: whole, so nothing bright on the row's first columns.
        juce::Image image (juce::Image::RGB, p.colourRow->getWidth(), p.colourRow->getHeight(), true);
        juce::Graphics g (image);
        p.colourRow->paintEntireComponent (g, false);
        // Stays at -1 if nothing bright is found, so a caption that is not painted at all fails
        // the check too.
        int firstBright = -1;
        // Goes column by column from the left and leaves out the last 30, where the chip is drawn.
        for (int x = 0; x < image.getWidth() - 30 && firstBright < 0; ++x)
            for (int y = 0; y < 23; ++y)
                if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                {
                    firstBright = x;
                    break;
                }
        EXPECT_GE (firstBright, 2) << "the caption is cut at the row's edge";
    }

    juce::Component* rebuild = nullptr;
    juce::Component* done = nullptr;
    for (auto* child : p.getChildren())
    {
        // The two buttons are looked up by component name among the panel's children.
        if (child->getName() == "rebuildButton")
            rebuild = child;
        if (child->getName() == "savePreferenceDoneButton")
            done = child;
    }
    ASSERT_NE (rebuild, nullptr);
    ASSERT_NE (done, nullptr);
    EXPECT_EQ (rebuild->getBounds(), juce::Rectangle<int> (128, 163, 193, 31));
    EXPECT_EQ (done->getBounds(), juce::Rectangle<int> (179, 202, 92, 23));

    // A transparent chip shown with its alpha is a black and white checkerboard.
    auto* chip = p.colourRow->picker;
    juce::Image image (juce::Image::RGB, chip->getWidth(), chip->getHeight(), true);
    {
        juce::Graphics g (image);
        chip->paintButton (g, false, false);
    }
    // Collects the distinct colours, skipping 3 pixels at each edge to leave out the frame. White
    // at alpha 0 adds no tint, so exactly black and white remain.
    std::set<juce::uint32> inside;
    for (int y = 3; y < chip->getHeight() - 3; ++y)
        for (int x = 3; x < chip->getWidth() - 3; ++x)
            inside.insert (image.getPixelAt (x, y).getARGB());
    EXPECT_EQ (inside, (std::set<juce::uint32> { 0xff000000, 0xffffffff }));

    corvane::test::click (window, *done, { 10, 10 }, 1000);
    corvane::test::click (window, *rebuild, { 10, 10 }, 2000);
    // The done button reports to the host as a control, while the rebuild button only raises the
    // rebuild count.
    EXPECT_EQ (host.controlSources, juce::Array<juce::Component*> { done });
    EXPECT_EQ (host.rebuilds, 1);
}

TEST_F (PreferencesFixture, LocationBoxesActAsRadioButtonsAndSaveAtOnce)
{
    auto& p = *preferences;

    // The second round clicks a box that is already checked. A plain checkbox would switch off;
    // this one has to stay on.
    for (int round = 0; round < 2; ++round)
    {
        corvane::test::click (window, *p.lastSavedLocationBox, { 5, 5 }, 1000 + round * 1000);
        EXPECT_TRUE (p.lastSavedLocationBox->isChecked()) << round;
        EXPECT_FALSE (p.useImageLocationBox->isChecked()) << round;
        EXPECT_FALSE (host.useImageLocation);
        // The file is read straight after the click, so the panel must save with each change and
        // not when it closes.
        EXPECT_EQ (settingInFile (settingsFile(), "useImageLocation"), "0");
    }

    corvane::test::click (window, *p.useImageLocationBox, { 5, 5 }, 5000);
    EXPECT_TRUE (p.useImageLocationBox->isChecked());
    EXPECT_FALSE (p.lastSavedLocationBox->isChecked());
    EXPECT_EQ (settingInFile (settingsFile(), "useImageLocation"), "1");

    corvane::test::click (window, *p.showTooltipsBox, { 5, 5 }, 6000);
    EXPECT_FALSE (host.tooltipsShown);
    EXPECT_EQ (settingInFile (settingsFile(), "showToolTips"), "0");

    // A colour chosen with the chip lands in the file as four numbers.
    p.colourRow->colorChanged (p.colourRow->picker, argbBytes (128, 10, 20, 30));
    // The bytes 128, 10, 20, 30 are alpha first, so red is stored as 10 and alpha as 128.
    EXPECT_EQ (settingInFile (settingsFile(), "backgroundColor.red"), "10");
    EXPECT_EQ (settingInFile (settingsFile(), "backgroundColor.green"), "20");
    EXPECT_EQ (settingInFile (settingsFile(), "backgroundColor.blue"), "30");
    EXPECT_EQ (settingInFile (settingsFile(), "backgroundColor.alpha"), "128");

    // Opened again, the panel shows what was stored.
    SxPreferenceComponent reopened;
    // The second panel is built while the first still exists, and both tooltips off and the new
    // colour must come back from the stored settings.
    EXPECT_TRUE (reopened.useImageLocationBox->isChecked());
    EXPECT_FALSE (reopened.showTooltipsBox->isChecked());
    EXPECT_EQ (read (reopened.backgroundColour), argbBytes (128, 10, 20, 30));
}
