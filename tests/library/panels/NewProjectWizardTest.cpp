// The new-project wizard on the program's real main window.

#include "image/ContentPackBuilder.h"
#include "library/host/LibraryTestHost.h"
#include "library/panels/SegmentController.h"
#include "library/panels/SxColorChipRows.h"
#include "library/panels/SxNewProjectSizeControls.h"
#include "library/panels/SxNewProjectWizard.h"
#include "widgets/GenericImageList.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

using corvane::test::LibraryHost;
using corvane::test::LibraryHostFixture;

namespace
{
// Keeps the three kinds of callback apart, so a test can tell closing from opening a project. It
// takes ownership of the settings, which therefore outlive the wizard, while the wizard pointers
// serve just for comparison.
struct WizardOwner : SxNewProjectWizardOwner
{
    void newProjectChosen (std::unique_ptr<SxNewProjectSettings> settings) override { chosen.push_back (std::move (settings)); }
    void newProjectWizardClosed (SxNewProjectWizard* wizard) override { closed.push_back (wizard); }
    void openProjectChosen (SxNewProjectWizard* wizard) override { openProject.push_back (wizard); }

    std::vector<std::unique_ptr<SxNewProjectSettings>> chosen;
    std::vector<SxNewProjectWizard*> closed, openProject;
};

// The selected size tiles as "STWC", a dash for each one not selected.
juce::String selectedTiles (const SxNewProjectWizard& w)
{
    juce::String shown;
    for (const auto& [tile, letter] : { std::pair { w.squareButton, "S" }, std::pair { w.tallButton, "T" }, std::pair { w.wideButton, "W" }, std::pair { w.customButton, "C" } })
        shown << (tile->selected ? letter : "-");
    return shown;
}

juce::MemoryBlock pngOf (juce::Colour colour)
{
    // The picture is encoded in memory, so a content pack can be filled without touching the disk.
    juce::Image image (juce::Image::RGB, 8, 8, false);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

struct NewProjectFixture : LibraryHostFixture
{
    void SetUp() override
    {
        LibraryHostFixture::SetUp();
        // A failed assertion here ends the set-up, and gtest then skips the test body.
        ASSERT_TRUE (host.openPicture());
    }

    // Puts a new wizard on the main window and hands back a reference that is valid until the
    // wizard is deleted. The fixture does not own it: after closeWizard() it goes away through the
    // message loop. A test may build a second one once gone() has confirmed the end of the first.
    // With tipCount 0 the wizard gets empty picture and caption lists.
    SxNewProjectWizard& build (int tipCount = 3)
    {
        std::vector<juce::Image> tips;
        juce::StringArray captions;
        for (int i = 0; i < tipCount; ++i)
        {
            tips.push_back (juce::Image (juce::Image::RGB, 40, 30, true));
            captions.add ("Tip " + juce::String (i));
        }

        auto* made = new SxNewProjectWizard (&owner, tips, "https://zendriworks.example/create.html", captions);
        wizard = made;
        host.main().addAndMakeVisible (made);
        made->setBounds (20, 20, 880, 520);
        made->buildWizard();
        // From here the animations follow the fixture's clock, which moves when a test moves it,
        // so layouts in mid-animation stay put.
        made->animator.setClock (clock.function());
        return *made;
    }

    // Runs every animation of the wizard to its end.
    void finishAnimations()
    {
        // One jump of the clock and one tick by hand take the place of real waiting.
        clock.now += 1000;
        wizard->animator.timerCallback();
    }

    juce::var stored (const char* key) { return host.main().getUserSettings()->getValue (key); }

    // The segment index is also the background mode: 0 asks for a picture, 1 shows the colour
    // picker and 2 shows the paper list.
    void clickSegment (int index) { host.triggerClick (*wizard->backgroundSegmentControl->controller->buttons[index]); }

    void commitInBox (SxNewProjectTextBoxItem& box, const juce::String& text)
    {
        // Sets the text without a change notification and calls the Return handler directly, so
        // the commit is complete when this returns and no message loop has to run.
        box.startEditing();
        box.editor->setText (text, false);
        box.textEditorReturnKeyPressed (*box.editor);
    }

    bool gone()
    {
        // The safe pointer turns null when the wizard is deleted. Once this has returned true, a
        // reference from build() must not be used any more.
        return host.runUntil ([this]
                              { return wizard == nullptr; });
    }

    WizardOwner owner;
    corvane::test::ManualClock clock;
    juce::Component::SafePointer<SxNewProjectWizard> wizard;
    // Declared before folder, whose initialiser reads it.
    corvane::test::TempFolder temporary;
    juce::File folder { temporary.get() };
};
} // namespace

TEST_F (NewProjectFixture, WithNothingStoredAWideWhiteColourProjectIsOffered)
{
    auto& w = build();

    EXPECT_EQ (w.backgroundMode, 1);
    // Size mode 2 is the wide format, 3360 by 2376; mode 3, met in the next tests, is the custom
    // one.
    EXPECT_EQ (w.sizeMode, 2);
    EXPECT_EQ (w.width, 3360);
    EXPECT_EQ (w.height, 2376);
    // Four bytes as hex without gaps; with every byte at ff the result is the same in any byte
    // order.
    EXPECT_EQ (juce::String::toHexString (w.colour, 4, 0), "ffffffff");
    EXPECT_EQ (w.textureName, "sketch01");
    EXPECT_EQ (w.startRow->getY(), 343);
    EXPECT_TRUE (w.colorPicker->isVisible());
    EXPECT_FALSE (w.imageList->isVisible());
    EXPECT_FALSE (w.customImage->isVisible());
    EXPECT_FALSE (w.sizeBoxContainer->isVisible());
    EXPECT_EQ (w.backgroundSegmentControl->controller->getSelectedSegment(), 1);
    EXPECT_EQ (LibraryHost::find<juce::Label> (w, "projectWizardMainLabel")->getText(), "Welcome to Corvane Black & White");
    EXPECT_EQ (w.squareButton->getBounds(), juce::Rectangle<int> (528, 250, 55, 55));
    // Every size tile starts unselected; the stored size shows in the numbers alone.
    EXPECT_EQ (selectedTiles (w), "----");
    EXPECT_EQ (w.customImage->getBounds(), juce::Rectangle<int> (757, 145, 53, 53));
    EXPECT_EQ (w.customImage->imageButton->getBounds(), juce::Rectangle<int> (0, 0, 53, 53));
    EXPECT_FALSE (w.customImage->captionLabel->isVisible());

    // The page dots of three tips, and an arrow on each side.
    EXPECT_EQ (LibraryHost::find (w, "wizardPageHolderComp")->getWidth(), 47);
    // The caption is compared with the current tip, whichever it is, so the test does not settle
    // which tip is shown first.
    EXPECT_EQ (w.tipCaptionLabel->getText(), "Tip " + juce::String (w.currentTip));
}

TEST_F (NewProjectFixture, SquareAfterCustomStoresItsSizeAsTheCustomOne)
{
    auto& w = build();

    host.click (*w.customButton);
    EXPECT_EQ (selectedTiles (w), "---C");
    EXPECT_EQ ((int) stored (SxNewProjectWizard::sizeModeKey), 3);
    finishAnimations();
    EXPECT_TRUE (w.sizeBoxContainer->isVisible());
    // The start row moves down 60 pixels, from 343 to 403, while the size boxes are shown, and
    // goes back when they are hidden.
    EXPECT_EQ (w.startRow->getY(), 403);
    EXPECT_EQ (w.widthBox->label->getText(), "3360");

    host.click (*w.squareButton);
    EXPECT_EQ (selectedTiles (w), "S---");
    EXPECT_TRUE (w.presetSizeChosen);
    // Square writes its 3000 by 3000 over the custom size as well, which is why the next click on
    // Custom fills the boxes with 3000 and not with the earlier 3360 by 2376.
    EXPECT_EQ ((int) stored (SxNewProjectWizard::customWidthKey), 3000);
    EXPECT_EQ ((int) stored (SxNewProjectWizard::customHeightKey), 3000);
    finishAnimations();
    EXPECT_FALSE (w.sizeBoxContainer->isVisible());
    EXPECT_EQ (w.startRow->getY(), 343);

    host.click (*w.customButton);
    EXPECT_EQ (w.widthBox->label->getText(), "3000");
    EXPECT_EQ (w.heightBox->label->getText(), "3000");

    // Built again with Custom stored, no tile is selected either.
    w.closeWizard();
    // From here w is dangling. The size mode is in the main window's settings, so it outlasts the
    // first wizard and the second one reads it.
    ASSERT_TRUE (gone());
    auto& again = build();
    EXPECT_EQ (again.sizeMode, 3);
    EXPECT_EQ (selectedTiles (again), "----");
}

TEST_F (NewProjectFixture, TypingChoosesCustomAndASizeBelowOneKeepsThePreviousOne)
{
    auto& w = build();
    host.click (*w.tallButton);
    host.click (*w.customButton);
    // Tall is the wide format with its sides swapped, and Custom takes over the size in force, so
    // the boxes start at 2376 by 3360.
    EXPECT_EQ (w.widthBox->label->getText(), "2376");
    EXPECT_EQ (w.heightBox->label->getText(), "3360");
    // A preset chosen while the boxes still show: typing brings Custom back.
    host.click (*w.squareButton);
    EXPECT_EQ (w.width, 3000);

    struct Case
    {
        const char* typed;
        int width;
    };

    // The cases share one wizard and their order matters: 1234 is accepted first, then 0 and -5
    // are refused and must leave that 1234 in place. The height is 3360 throughout, the number
    // Custom put in its box, and not the 3000 of Square.
    for (const auto& c : { Case { "1234", 1234 }, Case { "0", 1234 }, Case { "-5", 1234 } })
    {
        SCOPED_TRACE (c.typed);
        commitInBox (*w.widthBox, c.typed);
        EXPECT_EQ (w.width, c.width);
        EXPECT_EQ (w.height, 3360);
        EXPECT_EQ ((int) stored (SxNewProjectWizard::customWidthKey), c.width);
        EXPECT_EQ ((int) stored (SxNewProjectWizard::customHeightKey), 3360);
        EXPECT_EQ (w.sizeMode, 3);
        EXPECT_TRUE (w.customButton->selected);
        EXPECT_FALSE (w.squareButton->selected);
        // Both boxes show the stored numbers again.
        EXPECT_EQ (w.widthBox->label->getText(), juce::String (c.width));
        EXPECT_EQ (w.heightBox->label->getText(), "3360");
    }
}

TEST_F (NewProjectFixture, ADroppedPictureEndsTheWizardWithItsPath)
{
    auto& w = build();
    // Extensions match in either case, and the last one decides: x.jpg.bak counts as a .bak file
    // and is refused.
    EXPECT_TRUE (w.isInterestedInFileDrag ({ "/p/x.JPG" }));
    EXPECT_TRUE (w.isInterestedInFileDrag ({ "/p/x.tiff" }));
    EXPECT_FALSE (w.isInterestedInFileDrag ({ "/p/x.jpg.bak" }));

    // Of several dropped files the first is taken. Its path is handed on as given, with background
    // mode 0 and the size the wizard was showing.
    w.filesDropped ({ "/p/photo.jpg", "/p/second.png" }, 10, 10);

    ASSERT_EQ (owner.chosen.size(), 1u);
    EXPECT_EQ (owner.chosen[0]->backgroundMode, 0);
    EXPECT_EQ (owner.chosen[0]->imagePath, "/p/photo.jpg");
    EXPECT_EQ (owner.chosen[0]->width, 3360);
    // The owner is told and the wizard hidden within the drop itself, while the object still
    // exists; the deletion follows later from the message loop.
    EXPECT_EQ (owner.closed, std::vector<SxNewProjectWizard*> { &w });
    EXPECT_FALSE (w.isVisible());
    EXPECT_TRUE (gone());
}

TEST_F (NewProjectFixture, TheImageStyleAsksForAPictureAndFallsBackToColourWhenCancelled)
{
    auto& main = host.main();
    auto& w = build();
    // Leaves the default first. Otherwise a fallback to mode 1 could not be told from never having
    // left it, neither in the wizard nor in the settings.
    clickSegment (2);
    EXPECT_EQ ((int) stored (SxNewProjectWizard::backgroundModeKey), 2);
    EXPECT_TRUE (w.imageList->isVisible());

    // This hook answers in place of the file chooser; an empty File means that the user cancelled.
    main.chooseFile = [] (const juce::File&)
    { return juce::File(); };
    clickSegment (0);
    // The answer reaches the wizard through the message loop, so the mode is not back at 1 as soon
    // as the click returns.
    ASSERT_TRUE (host.runUntil ([&]
                                { return w.backgroundMode == 1; }));
    EXPECT_EQ (main.openChooserTitles.size(), 1);
    EXPECT_EQ (w.backgroundSegmentControl->controller->getSelectedSegment(), 1);
    EXPECT_TRUE (w.colorPicker->isVisible());
    EXPECT_EQ ((int) stored (SxNewProjectWizard::backgroundModeKey), 1);

    // A chosen picture ends the wizard through the done timer.
    juce::Image picture (juce::Image::RGB, 30, 20, false);
    picture.clear (picture.getBounds(), juce::Colours::orange);
    const auto file = folder.getChildFile ("own.png");
    {
        // The inner block closes the stream, so the whole picture is on disk before the wizard is
        // given the file.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }
    main.chooseFile = [file] (const juce::File&)
    { return file; };
    clickSegment (0);
    ASSERT_TRUE (gone());
    // "Image" is never stored.
    EXPECT_EQ ((int) stored (SxNewProjectWizard::backgroundModeKey), 1);
    // The wizard is gone by now, so what it chose is read from the settings the owner kept.
    ASSERT_EQ (owner.chosen.size(), 1u);
    EXPECT_EQ (owner.chosen[0]->backgroundMode, 0);
    EXPECT_EQ (owner.chosen[0]->imagePath, file.getFullPathName());
}

TEST_F (NewProjectFixture, APaperIsNamedFromThePackAndAThumbnailBeyondItKeepsTheTexture)
{
    corvane::ContentPackBuilder builder (1);
    // Each paper goes in twice under one name, as the full picture and as its thumbnail, and the
    // list counts it as one item.
    for (const auto* name : { "paperA.jpg", "paperB.jpg" })
    {
        builder.addItem ("ScrapbookPapers", name, pngOf (juce::Colours::beige));
        builder.addItem ("Thumbnail_ScrapbookPapers", name, pngOf (juce::Colours::tan));
    }
    ASSERT_TRUE (host.usePack (builder));

    auto& w = build();
    clickSegment (2);
    EXPECT_EQ (w.imageList->itemCount, 2);

    // Index 1 is the second paper; its name is stored without the .jpg extension.
    w.imageChosen (w.imageList, 1);
    EXPECT_EQ (w.textureName, "paperB");
    EXPECT_EQ (stored (SxNewProjectWizard::textureKey).toString(), "paperB");

    // The list has two items, so index 7 matches no paper and the texture stays as it was.
    w.imageChosen (w.imageList, 7);
    EXPECT_EQ (w.textureName, "paperB");
}

TEST_F (NewProjectFixture, TipsPageWithTheArrowsAndNoTipsLeaveBothArrowsOff)
{
    auto& w = build();
    w.currentTip = 0;
    // Any other source refreshes the arrows; the left one does nothing on the first tip.
    w.controlChanged (w.colorPicker);
    // Calling the handler directly goes round the button's disabled state, so it is the handler's
    // own lower limit that holds the tip at 0.
    w.controlChanged (w.pageControls.leftButton);
    EXPECT_EQ (w.currentTip, 0);
    EXPECT_FALSE (w.pageControls.leftButton->isEnabled());
    EXPECT_TRUE (w.pageControls.rightButton->isEnabled());

    host.triggerClick (*w.pageControls.rightButton);
    EXPECT_EQ (w.currentTip, 1);
    EXPECT_EQ (w.tipCaptionLabel->getText(), "Tip 1");
    EXPECT_TRUE (w.pageControls.leftButton->isEnabled());
    host.triggerClick (*w.pageControls.rightButton);
    EXPECT_FALSE (w.pageControls.rightButton->isEnabled());
    // With three tips the last index is 2, so a further click to the right must not move on.
    host.triggerClick (*w.pageControls.rightButton);
    EXPECT_EQ (w.currentTip, 2);

    w.closeWizard();
    ASSERT_TRUE (gone());

    // With no tips currentTip is still 0, an index that matches nothing, so the caption, the
    // arrows and the painting must each cope with the empty lists.
    auto& empty = build (0);
    EXPECT_EQ (empty.currentTip, 0);
    EXPECT_FALSE (empty.pageControls.leftButton->isEnabled());
    EXPECT_FALSE (empty.pageControls.rightButton->isEnabled());
    host.triggerClick (*empty.pageControls.rightButton);
    EXPECT_EQ (empty.tipCaptionLabel->getText(), "");
    // Nothing to draw in the tip area.
    const auto snapshot = empty.createComponentSnapshot (empty.getLocalBounds());
    EXPECT_TRUE (snapshot.isValid());
}

TEST_F (NewProjectFixture, AClickOnTheDocumentViewClosesAndOpenProjectOrMoreInfoDoNot)
{
    auto& main = host.main();
    auto& w = build();

    host.triggerClick (*LibraryHost::find<juce::Button> (w, "openProjectButton"));
    host.triggerClick (*LibraryHost::find<juce::Button> (w, "urlButton"));
    EXPECT_EQ (owner.openProject, std::vector<SxNewProjectWizard*> { &w });
    EXPECT_TRUE (main.openedUrls.contains ("https://zendriworks.example/create.html"));
    EXPECT_TRUE (owner.closed.empty());
    EXPECT_TRUE (w.isVisible());

    auto& view = host.document();
    // Lies 4 pixels in from the left and bottom edges of the view, where the click has to reach
    // the view and not the wizard.
    const juce::Point<float> free (4.0f, (float) view.getHeight() - 4.0f);
    host.click (view, free);
    EXPECT_EQ (owner.closed, std::vector<SxNewProjectWizard*> { &w });
    ASSERT_TRUE (gone());

    // A wizard deleted without closing leaves the view no listener.
    auto& deleted = build();
    delete &deleted;
    // A listener left behind would be called here after its deletion. The count of 1 comes from
    // the first wizard alone.
    host.click (view, free);
    EXPECT_EQ (owner.closed.size(), 1u);
}
