// The crop as the main component runs it: the panel in its box at the crop button,
// Apply, Escape and the unedited picture it always cuts from.

#include "UiTestSupport.h"

#include "presets/CropPanel.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxScrollingSegmentController.h"

#include "support/ResourceLimits.h"
#include <gtest/gtest.h>
#include <optional>

using namespace corvane::test;

namespace
{
// Every pixel tells its place: red and green the low bytes of x and y, blue the
// high bits of both.
juce::File writePlacePicture (const juce::File& file, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x & 255), (juce::uint8) (y & 255), (juce::uint8) (((x >> 8) << 4) | (y >> 8))));

    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

juce::Point<int> placeOf (const SxRgbaPixel& p)
{
    return { ((p.b >> 4) << 8) | p.r, ((p.b & 15) << 8) | p.g };
}

juce::Point<int> placeOf (juce::Colour inverted)
{
    // The test effect inverts red and green and puts its level in blue.
    return { 255 - inverted.getRed(), 255 - inverted.getGreen() };
}

class CropComponent : public UiComponent
{
public:
    CropController* panel() const { return getCropPanel(); }
    const float* frame() const { return cropFrame; }
    int mode() const { return cropAspectMode; }
};

struct CropWindow
{
    CropWindow()
        : window ("test", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        component.initialiseSettings();
        component.buildUserInterface();
        component.setUpToolTips();
        component.setSize (1024, 601);
        // Without a drawn title bar the window is the component's size.
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (&component, true);
        window.setVisible (true);
    }

    ~CropWindow()
    {
        component.shutdown();
        window.clearContentComponent();
    }

    bool waitForRenders()
    {
        return runMessageLoopUntil ([this]
                                    { return ! component.isRendering(); },
                                    hangGuardMs);
    }

    bool open (const juce::File& file) { return component.openFile (file, false) && waitForRenders(); }

    juce::Button& cropButton() { return dynamic_cast<juce::Button&> (*component.findChildWithID ("cropButton")); }

    CropController& openPanel()
    {
        component.buttonClicked (&cropButton());
        jassert (component.panel() != nullptr);
        return *component.panel();
    }

    void chooseSquare()
    {
        auto& segments = *component.panel()->segmentController;
        segments.buttonClicked (segments.buttons[1]);
    }

    void apply()
    {
        auto* panel = component.panel();
        panel->buttonClicked (panel->applyButton);
    }

    juce::DocumentWindow window;
    CropComponent component;
};
} // namespace

TEST (Crop, SquareOfAWidePictureIsCutAtItsPlaceAndExported)
{
    TempHome home;
    TempFolder folder;
    CropWindow ui;
    auto& component = ui.component;
    ASSERT_TRUE (ui.open (writePlacePicture (folder.file ("wide.png"), 1000, 500)));

    auto& panel = ui.openPanel();
    // The panel fills two thirds of the shorter side, in its box, modal.
    EXPECT_EQ (panel.getWidth(), 400);
    EXPECT_EQ (panel.getHeight(), 400);
    ASSERT_NE (component.getCropCallOutBox(), nullptr);
    EXPECT_EQ (panel.getParentComponent(), component.getCropCallOutBox());
    EXPECT_TRUE (component.getCropCallOutBox()->isCurrentlyModal (false));
    EXPECT_FALSE (component.areMainControlsEnabled());
    EXPECT_EQ (panel.insideComponent->imageRect.getIntBounds(), juce::Rectangle<int> (20, 59, 352, 176));

    ui.chooseSquare();
    ui.apply();

    EXPECT_EQ (component.panel(), nullptr);
    EXPECT_EQ (component.getCropCallOutBox(), nullptr);
    ASSERT_TRUE (ui.waitForRenders());
    // Once the first render of the cut picture is in, nothing is modal.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (component.areMainControlsEnabled());

    auto* picture = component.getFullPicture();
    ASSERT_NE (picture, nullptr);
    EXPECT_GE (picture->getWidth(), 399);
    EXPECT_LE (picture->getWidth(), 400);
    EXPECT_GE (picture->getHeight(), 399);
    EXPECT_LE (picture->getHeight(), 400);
    const auto origin = placeOf (*picture->getLinePointer (0));
    EXPECT_NEAR (origin.x, 300, 1);
    EXPECT_NEAR (origin.y, 50, 1);
    EXPECT_EQ (placeOf (picture->getLinePointer (picture->getHeight() - 1)[picture->getWidth() - 1]),
               origin + juce::Point<int> (picture->getWidth() - 1, picture->getHeight() - 1));

    // The frame and mode are kept for the next crop.
    EXPECT_EQ (component.mode(), 1);
    EXPECT_NEAR (component.frame()[0], 0.3f, 0.01f);
    EXPECT_NEAR (component.frame()[3], 0.9f, 0.01f);

    component.saveTarget = folder.file ("out.png");
    ASSERT_TRUE (component.saveImage());
    const auto written = corvane::loadImage (folder.file ("out.png"));
    ASSERT_TRUE (written.isValid());
    EXPECT_EQ (written.getWidth(), picture->getWidth());
    EXPECT_EQ (written.getHeight(), picture->getHeight());
    EXPECT_EQ (placeOf (written.getPixelAt (0, 0)), juce::Point<int> (origin.x & 255, origin.y & 255));
}

TEST (Crop, ASquareFrameGivesASquareFile)
{
    TempHome home;
    TempFolder folder;
    CropWindow ui;
    auto& component = ui.component;

    struct Case
    {
        int width, height;
        bool dragged; // a corner drag after choosing "Square", else the centred square
        CropFractions stored; // all zero: none; else a remembered, not quite square frame
    };
    const Case cases[] = {
        { 1600, 1067, false, {} },
        { 1067, 1600, false, {} },
        { 1600, 1067, true, {} },
        { 637, 419, true, {} },
        { 318, 212, false, {} },
        { 1000, 500, false, { 0.1f, 0.2f, 0.6f, 0.7f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + (c.dragged ? ", dragged" : ""));
        ASSERT_TRUE (ui.open (writePlacePicture (folder.file ("square.png"), c.width, c.height)));
        auto& panel = ui.openPanel();
        ui.chooseSquare();
        auto& frame = *panel.insideComponent;
        if (c.dragged)
        {
            // The bottom-right corner, dragged up and in by an odd step, through the window.
            const auto mouse = [&] (juce::Point<int> at, juce::ModifierKeys buttons, juce::int64 time)
            {
                auto* peer = ui.window.getPeer();
                juce::ModifierKeys::currentModifiers = buttons;
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (frame.localPointToGlobal (at).toFloat()), buttons, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
            };
            const auto corner = juce::Point<float> (frame.cropRect.right, frame.cropRect.bottom).roundToInt();
            const auto before = frame.cropRect;
            mouse (corner, juce::ModifierKeys::leftButtonModifier, 5000);
            mouse (corner - juce::Point<int> (37, 23), juce::ModifierKeys::leftButtonModifier, 5100);
            mouse (corner - juce::Point<int> (37, 23), {}, 5200);
            EXPECT_NE (frame.cropRect.right, before.right);
        }
        if (c.stored.right > 0.0f)
            panel.setCropFrame (c.stored.left, c.stored.top, c.stored.right, c.stored.bottom, 1);
        ui.apply();
        ASSERT_TRUE (ui.waitForRenders());

        auto* picture = component.getFullPicture();
        ASSERT_NE (picture, nullptr);
        EXPECT_EQ (picture->getWidth(), picture->getHeight());
        EXPECT_LT (picture->getWidth(), std::min (c.width, c.height));

        component.saveTarget = folder.file ("square-out.png");
        ASSERT_TRUE (component.saveImage());
        const auto written = corvane::loadImage (component.saveTarget);
        EXPECT_EQ (written.getWidth(), picture->getWidth());
        EXPECT_EQ (written.getHeight(), picture->getWidth());
    }
}

TEST (Crop, PanelSideComesFromTheMainWindow)
{
    TempHome home;
    TempFolder folder;
    CropWindow ui;
    ASSERT_TRUE (ui.open (writePlacePicture (folder.file ("wide.png"), 1000, 500)));

    // A 1200 x 900 window whose title bar takes part of its height.
    ui.window.setUsingNativeTitleBar (false);
    ui.window.setSize (1200, 900);
    ASSERT_LT (ui.component.getHeight(), 900);

    auto& panel = ui.openPanel();
    EXPECT_EQ (panel.getWidth(), 600);
    EXPECT_EQ (panel.getHeight(), 600);
    ui.component.closeCropPanel();
}

TEST (Crop, UndoAfterACropHasNothingToGoBackTo)
{
    TempHome home;
    TempFolder folder;
    CropWindow ui;
    auto& component = ui.component;
    ASSERT_TRUE (ui.open (writePlacePicture (folder.file ("wide.png"), 300, 200)));

    // An edit before the crop.
    component.effect->level = 40;
    component.effect->settingsChanged();
    ASSERT_TRUE (component.getUndoHistory().canUndo());

    ui.openPanel();
    ui.chooseSquare();
    ui.apply();
    ASSERT_TRUE (ui.waitForRenders());

    // The crop starts over: history reset, the effect back at its defaults.
    EXPECT_FALSE (component.getUndoHistory().canUndo());
    auto* cropped = component.getFullPicture();
    const int width = cropped->getWidth();
    component.undo();
    ASSERT_TRUE (ui.waitForRenders());
    EXPECT_EQ (component.getFullPicture(), cropped);
    EXPECT_EQ (component.getFullPicture()->getWidth(), width);
}

TEST (Crop, EscapeChangesNothing)
{
    TempHome home;
    TempFolder folder;
    CropWindow ui;
    auto& component = ui.component;
    ASSERT_TRUE (ui.open (writePlacePicture (folder.file ("wide.png"), 1000, 500)));

    // A crop first, so there is a frame to remember.
    ui.openPanel();
    ui.chooseSquare();
    ui.apply();
    ASSERT_TRUE (ui.waitForRenders());
    component.effect->level = 70;
    component.effect->settingsChanged();

    auto* picture = component.getFullPicture();
    const auto undoSteps = component.getUndoHistory().getCurrentIndex();
    const float frameBefore[4] = { component.frame()[0], component.frame()[1], component.frame()[2], component.frame()[3] };

    // The reopened panel shows the remembered frame and mode; a new frame is
    // dragged, then Escape.
    auto& panel = ui.openPanel();
    CropFractions shown;
    int mode = -1;
    panel.getCropFrame (shown, mode);
    EXPECT_EQ (mode, 1);
    EXPECT_NEAR (shown.left, frameBefore[0], 1.0e-4f);
    EXPECT_NEAR (shown.bottom, frameBefore[3], 1.0e-4f);
    panel.insideComponent->setAspectMode (0);
    panel.insideComponent->setCropFractions (0.0f, 0.0f, 0.5f, 0.5f);

    ASSERT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return component.panel() == nullptr; }));

    EXPECT_EQ (component.getCropCallOutBox(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (component.areMainControlsEnabled());
    EXPECT_FALSE (component.isRendering());
    EXPECT_EQ (component.getFullPicture(), picture);
    EXPECT_EQ (component.effect->level.load(), 70);
    EXPECT_EQ (component.getUndoHistory().getCurrentIndex(), undoSteps);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (component.frame()[i], frameBefore[i]);

    // The box dismissed by a click outside ends the same way.
    ui.openPanel();
    component.getCropCallOutBox()->mouseUpAttemptWhenModal();
    EXPECT_EQ (component.panel(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (component.getFullPicture(), picture);
}

TEST (Crop, OpeningAPictureForgetsTheFrame)
{
    TempHome home;
    TempFolder folder;
    CropWindow ui;
    auto& component = ui.component;
    ASSERT_TRUE (ui.open (writePlacePicture (folder.file ("a.png"), 400, 300)));
    ui.openPanel();
    ui.chooseSquare();
    ui.apply();
    ASSERT_TRUE (ui.waitForRenders());

    ASSERT_TRUE (ui.open (writePlacePicture (folder.file ("b.png"), 300, 400)));
    auto& panel = ui.openPanel();
    CropFractions shown;
    int mode = -1;
    panel.getCropFrame (shown, mode);
    EXPECT_EQ (mode, 0);
    EXPECT_NEAR (shown.left, 0.0f, 1.0e-5f);
    EXPECT_NEAR (shown.right, 1.0f, 1.0e-5f);
    component.closeCropPanel();
}

TEST (Crop, AlwaysCutsFromTheUneditedPictureOrFallsBackToTheOpenedOne)
{
    for (const bool copyMissing : { false, true })
    {
        SCOPED_TRACE (copyMissing);
        TempHome home;
        TempFolder folder;
        CropWindow ui;
        auto& component = ui.component;
        ASSERT_TRUE (ui.open (writePlacePicture (folder.file ("wide.png"), 1000, 500)));

        // First crop: the left half.
        ui.openPanel().setCropFrame (0.0f, 0.0f, 0.5f, 1.0f, 0);
        ui.apply();
        ASSERT_TRUE (ui.waitForRenders());
        ASSERT_NEAR (component.getFullPicture()->getWidth(), 500, 1);

        if (copyMissing)
        {
            component.waitForOriginalPictureFile();
            ASSERT_TRUE (component.getOriginalPictureFile().deleteFile());
        }

        // The right half of the uncropped picture, when the copy is there; without
        // it the current (cropped) picture is framed instead.
        ui.openPanel().setCropFrame (0.5f, 0.0f, 1.0f, 1.0f, 0);
        ui.apply();
        ASSERT_TRUE (ui.waitForRenders());
        auto* picture = component.getFullPicture();
        const auto origin = placeOf (*picture->getLinePointer (0));
        if (copyMissing)
        {
            EXPECT_NEAR (picture->getWidth(), 250, 1);
            EXPECT_NEAR (origin.x, 250, 1);
        }
        else
        {
            EXPECT_NEAR (picture->getWidth(), 500, 1);
            EXPECT_NEAR (origin.x, 500, 1);
        }
    }
}

// A picture whose unedited copy cannot be written (sides the raw form cannot hold, a
// full disk) is cropped from memory, never from the copy an earlier picture left, and
// the user is told the copy is missing.
TEST (Crop, APictureWhoseCopyCannotBeWrittenIsCutFromMemory)
{
    struct Case
    {
        const char* name;
        int width, height;
        rlim_t fileSizeLimit; // 0: none
    };
    // The second picture's copy needs 4 bytes a pixel: 1.2 MB for the disk case.
    const Case cases[] = { { "too wide", 70000, 3, 0 }, { "full disk", 600, 500, 200000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempHome home;
        TempFolder folder;
        CropWindow ui;
        auto& component = ui.component;
        ASSERT_TRUE (ui.open (writePlacePicture (folder.file ("first.png"), 300, 200)));
        component.waitForOriginalPictureFile();
        ASSERT_TRUE (component.getOriginalPictureFile().existsAsFile());

        // The second picture in a colour of its own, then the disk fills up meanwhile.
        juce::Image blue (juce::Image::RGB, c.width, c.height, false);
        blue.clear (blue.getBounds(), juce::Colours::blue);
        const auto second = folder.file ("second.png");
        {
            juce::FileOutputStream out (second);
            juce::PNGImageFormat().writeImageToStream (blue, out);
        }

        component.failures.clear();
        bool opened = false;
        {
            std::optional<corvane::test::ScopedFileSizeLimit> diskFull;
            if (c.fileSizeLimit > 0)
                diskFull.emplace (c.fileSizeLimit);
            opened = ui.open (second);
            component.waitForOriginalPictureFile();
        }
        ASSERT_TRUE (opened);

        // The earlier picture's copy is gone, and the user hears of the missing one.
        EXPECT_FALSE (component.getOriginalPictureFile().exists());
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return ! component.failures.isEmpty(); },
                                          hangGuardMs));
        EXPECT_EQ (component.failures, juce::StringArray ("The unedited copy of \"second.png\" could not be written to \"" + component.getOriginalPictureFile().getFullPathName() + "\"; it is kept in memory for the crop instead."));

        // Two crops: each cuts from the second picture as it was opened (the first one
        // was 300 x 200 and red), so the second, of the whole width, is as wide as it
        // and not half as wide, as a cut from the first crop would be. The fractions
        // come back from the panel a rounding off.
        for (const float right : { 0.5f, 1.0f })
        {
            ui.openPanel().setCropFrame (0.0f, 0.0f, right, 1.0f, 0);
            ui.apply();
            ASSERT_TRUE (ui.waitForRenders());
            auto* picture = component.getFullPicture();
            EXPECT_NEAR (picture->getWidth(), (int) ((float) c.width * right), 1) << right;
            EXPECT_NEAR (picture->getHeight(), c.height, 1) << right;
            const auto corner = *picture->getLinePointer (0);
            EXPECT_EQ (corner.b, 255) << right;
            EXPECT_EQ (corner.r, 0) << right;
        }
    }
}

TEST (Crop, NothingToCropWithoutAPicture)
{
    TempHome home;
    CropWindow ui;
    ui.component.buttonClicked (&ui.cropButton());
    EXPECT_EQ (ui.component.panel(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (Crop, AFrameUnderOnePixelIsRefused)
{
    TempHome home;
    TempFolder folder;
    CropWindow ui;
    auto& component = ui.component;
    ASSERT_TRUE (ui.open (writePlacePicture (folder.file ("wide.png"), 1000, 500)));
    auto* picture = component.getFullPicture();

    // Zero wide, zero high, and a frame wholly outside the picture.
    const CropFractions frames[] = { { 0.5f, 0.1f, 0.5f, 0.9f }, { 0.1f, 0.4f, 0.9f, 0.4f }, { 1.2f, 0.0f, 1.5f, 1.0f } };
    auto& panel = ui.openPanel();
    for (const auto& f : frames)
    {
        panel.insideComponent->setCropFractions (f.left, f.top, f.right, f.bottom);
        ui.apply();
        EXPECT_EQ (component.panel(), &panel);
        EXPECT_EQ (component.getFullPicture(), picture);
        EXPECT_TRUE (component.getCropCallOutBox()->isCurrentlyModal (false));
    }

    // A frame reaching past the picture is clamped to it.
    panel.insideComponent->setCropFractions (0.25f, -0.2f, 0.75f, 1.3f);
    ui.apply();
    ASSERT_TRUE (ui.waitForRenders());
    EXPECT_NEAR (component.getFullPicture()->getWidth(), 500, 1);
    EXPECT_EQ (component.getFullPicture()->getHeight(), 500);
}

TEST (Crop, ApplyWaitsForARunningRender)
{
    TempHome home;
    TempFolder folder;
    CropWindow ui;
    auto& component = ui.component;
    ASSERT_TRUE (ui.open (writePlacePicture (folder.file ("wide.png"), 600, 400)));

    ui.openPanel();
    ui.chooseSquare();

    // A render holding the working picture while the crop replaces it.
    auto& effect = *component.effect;
    effect.hold();
    const int started = effect.started.load();
    effect.setNeedsRender (true);
    component.requestRender();
    ASSERT_TRUE (component.isRendering());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return effect.started.load() > started; }));

    // Raised while the render's unseen blocker and the crop box are both modal: the
    // toolkit brings the modal pop-ups to the front, and must find them in this window.
    ui.window.toFront (false);
    EXPECT_TRUE (component.getCropCallOutBox()->isCurrentlyModal (false));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent()->getTopLevelComponent(), &ui.window);

    ui.apply();
    effect.release();
    ASSERT_TRUE (ui.waitForRenders());
    // A square of the frame's pixels: about 0.8 of the height.
    EXPECT_NEAR (component.getFullPicture()->getWidth(), 320, 4);
    EXPECT_NEAR (component.getFullPicture()->getWidth(), component.getFullPicture()->getHeight(), 4);
    EXPECT_EQ (component.getDocument()->getDisplayedImage()->getWidth(), component.getWorkingPicture()->getWidth());
}
