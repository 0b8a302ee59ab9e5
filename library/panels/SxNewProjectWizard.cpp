/*
 * Builds the new project dialog, keeps its choices in fields and user settings, and hands the
 * result to the owner. buildWizard restores the stored choices and creates the controls, which
 * then report to controlChanged. That method updates the fields and, for most choices, ends in
 * commonTail, which refreshes the tip display and saves. A chosen or dropped picture takes the
 * same road as the New Project button. Owner calls may delete the wizard, so code that continues
 * after them checks a SafePointer first, and the closing flag stops late reports from acting.
 */
#include "SxNewProjectWizard.h"

#include "DeferredDelete.h"
#include "SegmentController.h"
#include "SxColorChipRows.h"
#include "SxNewProjectSizeControls.h"
#include "effects/RandomSources.h"
#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"
#include "image/PictureLoading.h"
#include "image/SxContentPack.h"
#include "widgets/GenericImageList.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/SxRoundedComponent.h"
#include "widgets/ToolkitHost.h"

using corvane::setBoundsFromExpression;
using corvane::setComponentName;

namespace
{
const juce::Colour captionColour (250, 250, 250);

// Only red, green and blue are stored, from colour[1] to colour[3]. colour[0] has no key and
// starts at 255 on each build.
constexpr const char* redKey = "newProjectWizardImageColor.red";
constexpr const char* greenKey = "newProjectWizardImageColor.green";
constexpr const char* blueKey = "newProjectWizardImageColor.blue";

juce::Label* addLabel (juce::Component& parent, const juce::String& name, const juce::String& text, float fontHeight, juce::Justification justification, const juce::String& bounds)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (fontHeight));
    label->setColour (juce::Label::textColourId, captionColour);
    label->setJustificationType (justification);
    label->setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (label);
    setBoundsFromExpression (*label, bounds);
    return label;
}

// The name serves both as the component's name and as the key of the picture, which is stretched
// to the bounds given.
void addStepNumber (juce::Component& parent, const juce::String& name, juce::Rectangle<int> bounds)
{
    auto* step = new SxImageComponent (name);
    step->setImage (corvane::getInterfaceImageOrStandIn (name, 48, 48, juce::Colour (0xff4a90d9), corvane::StandIn::rounded), juce::RectanglePlacement::stretchToFit);
    step->setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (step);
    step->setBounds (bounds);
}

corvane::SettingsFile* settingsFile() { return corvane::getUserSettings(); }

// Does nothing without a settings file. Saving is requested separately, in storeColourAndTexture.
void store (const char* key, const juce::var& value)
{
    if (auto* settings = settingsFile())
        settings->setValue (key, value);
}

int readInt (const char* key, int defaultValue)
{
    auto* settings = settingsFile();
    return settings != nullptr ? settings->getIntValue (key, defaultValue) : defaultValue;
}
} // namespace

// Takes the data only. The controls do not exist until buildWizard runs, so methods that can be
// called earlier check for null or isBuilt.
SxNewProjectWizard::SxNewProjectWizard (SxNewProjectWizardOwner* wizardOwner, std::vector<juce::Image> pictures, const juce::String& link, juce::StringArray captions)
    : SxComponent ({}), owner (wizardOwner), tipPictures (std::move (pictures)), url (link), tipCaptions (std::move (captions))
{
    resetState();
}

SxNewProjectWizard::~SxNewProjectWizard()
{
    // Whatever road ends the wizard, the document view forgets it.
    if (auto* view = documentView.getComponent())
        view->removeMouseListener (this);

    stopTimer (doneTimerId);
    // Passing false leaves the components where they are instead of moving them to their final
    // places.
    animator.cancelAllAnimations (false);

    // With the callback list empty, the picture row can no longer call into this wizard while it
    // is being deleted.
    if (customImage != nullptr)
        customImage->callbacks.clear();

    for (auto* child : getChildren())
        child->setPositioner (nullptr);

    deleteAllChildren();
}

// Width and height in pixels for modes 0 (square), 1 (tall) and 2 (wide). Any other number also
// gives the wide size, so an unknown stored mode still yields a usable one. Mode 3, custom, is
// handled by the callers and not asked for here.
juce::Point<int> SxNewProjectWizard::presetSize (int mode)
{
    switch (mode)
    {
        case 0:
            return { 3000, 3000 };
        case 1:
            return { 2376, 3360 };
        default:
            return { 3360, 2376 };
    }
}

// Puts the fields back to start values, which buildWizard then replaces with the stored choices.
// It forgets the child pointers without deleting the children.
void SxNewProjectWizard::resetState()
{
    backgroundMode = 1;
    sizeMode = 2;
    colour[0] = colour[1] = colour[2] = colour[3] = 255;
    width = 4000;
    height = 2500;
    textureName = "sketch00";

    // Picks a random tip. With 5 pictures, 0.5 gives 2.5 and so tip 2, while 1.0 would give 5 and
    // is limited to 4. Without pictures the index is 0.
    const auto count = (int) tipPictures.size();
    currentTip = count > 0 ? juce::jlimit (0, count - 1, (int) (corvane::randomFloat() * (float) count)) : 0;
    clearChildPointers();
}

void SxNewProjectWizard::clearChildPointers()
{
    separator = nullptr;
    container = nullptr;
    backgroundSegmentControl = nullptr;
    customImage = nullptr;
    colorPicker = nullptr;
    imageList = nullptr;
    tipCaptionLabel = nullptr;
    pageControls = {};
    tipPictureArea = nullptr;
    sizeBoxContainer = nullptr;
    startRow = nullptr;
    squareButton = tallButton = wideButton = customButton = nullptr;
    imageSizeLabel = widthLabel = heightLabel = nullptr;
    widthBox = heightBox = nullptr;
    doneButton = nullptr;
}

// The wizard needs its size before this call, because the container takes the current width and
// height once and does not follow later changes. Meant to run once per wizard: a second run would
// add another set of children beside the first.
void SxNewProjectWizard::buildWizard()
{
    resetState();

    if (auto* host = corvane::getToolkitHost())
    {
        // Listening to the document view lets mouseUp close the wizard on a click beside it.
        // Without a host there is no such listener.
        documentView = host->getDocumentView();
        if (auto* view = documentView.getComponent())
            view->addMouseListener (this, false);
    }

    container = new SxRoundedComponent ("projectWizardContainer", 4.5f, false, false, true, true);
    container->footerHeight = 40;
    container->rebuildShapes();
    addAndMakeVisible (container);
    container->setBounds (0, 0, getWidth(), getHeight());

    backgroundMode = readInt (backgroundModeKey, 1);
    sizeMode = readInt (sizeModeKey, 2);
    // Only the custom mode reads the stored numbers; a preset takes its size from presetSize,
    // whatever the custom keys hold.
    if (sizeMode == 3)
    {
        width = readInt (customWidthKey, 2000);
        height = readInt (customHeightKey, 2000);
    }
    else
    {
        const auto size = presetSize (sizeMode);
        width = size.x;
        height = size.y;
    }
    // Limited before the cast, which would otherwise wrap: a stored 300 becomes 255 here, not 44.
    colour[1] = (juce::uint8) juce::jlimit (0, 255, readInt (redKey, 255));
    colour[2] = (juce::uint8) juce::jlimit (0, 255, readInt (greenKey, 255));
    colour[3] = (juce::uint8) juce::jlimit (0, 255, readInt (blueKey, 255));
    if (auto* settings = settingsFile())
        textureName = settings->getValue (textureKey, "sketch01");
    else
        textureName = "sketch01";

    // The four parts of a bounds string are left, top, right and bottom. In a parent 800 px wide
    // this title runs from 250 to 550, centred.
    auto* title = addLabel (*this, "projectWizardMainLabel", "Welcome to " + corvane::getProductName(), 30.0f, juce::Justification::centred, "(parent.width / 2) - (300 / 2), 35, left + 300, top + 40");
    // The product's name is longer than the title's 300 px: narrowed, not cut.
    title->setMinimumHorizontalScale (0.5f);

    // Has no drawing of its own: the wizard paints it, and the tip picture area too, in
    // paintComponent.
    separator = new SxPaintComponent ("underScoreSeperatorComponent", this);
    container->addAndMakeVisible (separator);
    setBoundsFromExpression (*separator, "60, 80, parent.width - 60, top + 10");

    auto* tips = new SxRoundedComponent ("tipsContainer", 4.5f, false, true, false, false);
    tips->outlineThickness = 1.5f;
    tips->plainBody = true;
    tips->rebuildShapes();
    container->addAndMakeVisible (tips);
    setBoundsFromExpression (*tips, "55, 100, left + 400, top + 300");

    tipPictureArea = new SxPaintComponent ("tipsPaintContainer", this);
    tips->addAndMakeVisible (tipPictureArea);
    setBoundsFromExpression (*tipPictureArea, "3, 3, parent.width - 3, parent.height - 3");

    // A StringArray gives an empty string for an index out of range, so a picture without a
    // caption shows blank text.
    tipCaptionLabel = addLabel (*this, "tipsCaptionLabel", tipCaptions[currentTip], 14.0f, juce::Justification::topLeft, "72, 405, left + 350, top + 80");
    tipCaptionLabel->setMinimumHorizontalScale (1.0f);

    addLabel (*this, "createProjectLabel", "Create a New Project", 20.0f, juce::Justification::centred, "468, 100, left + 190, top + 23");
    addStepNumber (*this, "open_circle_1", { 468, 150, 41, 41 });

    // The control is given the address of backgroundMode. controlChanged reads that field and does
    // not ask the control, so it must already hold the new mode when the report arrives.
    backgroundSegmentControl = new SxLabelSegmentController ("backgroundImageSegmentControl", "Choose a Background Style", &backgroundMode, false, false);
    backgroundSegmentControl->listener = this;
    // The order fixes the mode numbers: Image is 0, Color 1 and Paper 2. Moving an entry would
    // change the meaning of stored modes.
    for (const auto* text : { "Image", "Color", "Paper" })
        backgroundSegmentControl->addSegments (text, 1);
    addAndMakeVisible (backgroundSegmentControl);
    backgroundSegmentControl->setBounds (521, 140, 225, 53);
    backgroundSegmentControl->setDefaultTooltip ({});
    backgroundSegmentControl->buildSegments();
    backgroundSegmentControl->setSelectedSegment (backgroundMode);
    backgroundSegmentControl->label->setFont (juce::Font (14.0f));
    backgroundSegmentControl->label->setTopLeftPosition (0, -4);

    // The three background editors share this one place. All are added hidden, and the mode
    // decides which one shows.
    const juce::String editorBounds = "757, 145, left + 53, top + 53";

    customImage = new SxCustomImageComponent ("customImageComponent", {});
    setComponentName (*customImage, "customImageComponent");
    customImage->callbacks.push_back (this);
    customImage->captionLabel->setVisible (false);
    setBoundsFromExpression (*customImage->imageButton, "0, 0, left + parent.width, top + parent.height");
    addChildComponent (customImage);
    setBoundsFromExpression (*customImage, editorBounds);

    // Works on the colour array itself. Its change report matches no branch in controlChanged and
    // so falls through to commonTail, which stores the three colour values.
    colorPicker = new SxColorPickerStandAlone ("backgroundColorPicker", {}, colour, false);
    setComponentName (*colorPicker, "backgroundColorPicker");
    colorPicker->pickers[0]->borderColour = juce::Colours::white;
    colorPicker->listener = this;
    addChildComponent (colorPicker);
    setBoundsFromExpression (*colorPicker, editorBounds);

    imageList = new GenericImageList (false, true, "473, 115, left + 360, top + 350", false);
    setComponentName (*imageList, "imageList");
    imageList->setSource ("Thumbnail_ScrapbookPapers", {});
    imageList->columns = 4;
    imageList->showSelectionBorder = true;
    imageList->showNumbers = false;
    imageList->insetTiles = true;
    imageList->title = "Background";
    imageList->setSize (50, 50);
    imageList->callback = this;
    addChildComponent (imageList);
    setBoundsFromExpression (*imageList, editorBounds);
    // The items are built after the options are set, and the stored paper is selected once there
    // are items to find it in.
    imageList->rebuild();
    imageList->selectByName (textureName);

    // Shows the editor of the restored mode. A number other than 1 or 2 falls to the picture
    // editor.
    if (backgroundMode == 1)
        colorPicker->setVisible (true);
    else if (backgroundMode == 2)
        imageList->setVisible (true);
    else
        customImage->setVisible (true);

    addStepNumber (*this, "open_circle_2", { 468, 250, 41, 41 });
    addLabel (*this, "projectSizeLabel", "Choose Project Size (or Drag Image Here)", 14.0f, juce::Justification::left, "518, 220, left + 290, top + 23");

    // The tile's constructor leaves its component name empty, so it is given here. The wizard
    // itself tells the tiles apart by pointer.
    const auto addSizeButton = [this] (const char* caption, const char* name, const char* bounds)
    {
        auto* button = new SxNewProjectImageSizeButton (caption, this);
        setComponentName (*button, name);
        addAndMakeVisible (button);
        setBoundsFromExpression (*button, bounds);
        button->setSelected (false, true);
        return button;
    };

    squareButton = addSizeButton ("Square", "squareImageSizeButton", "528, 250, left + 55, top + 55");
    tallButton = addSizeButton ("Tall", "tallImageSizeButton", "593, 245, left + 55, top + 75");
    wideButton = addSizeButton ("Wide", "wideImageSizeButton", "658, 250, left + 75, top + 55");
    customButton = addSizeButton ("Custom", "customImageSizeButton", "745, 250, left + 65, top + 60");

    // Sits 60 px lower in custom mode, at 403 instead of 343, to leave room for the size boxes,
    // which end at 391. moveStartRow uses the same two heights.
    startRow = new SxComponent ({});
    startRow->setInterceptsMouseClicks (false, true);
    addAndMakeVisible (startRow);
    setBoundsFromExpression (*startRow, sizeMode == 3 ? "462, 403, parent.width, top + 45" : "462, 343, parent.width, top + 45");
    addStepNumber (*startRow, "open_circle_3", { 5, 3, 41, 41 });
    addLabel (*startRow, "startNewProjectLabel", "Click the New Project button to start ... ", 14.0f, juce::Justification::left, "55, 10, left + 290, top + 23");

    // Covers the whole wizard and lies above the tiles, so it must let clicks through itself and
    // take them only in its children.
    sizeBoxContainer = new SxComponent ({});
    sizeBoxContainer->setInterceptsMouseClicks (false, true);
    addChildComponent (sizeBoxContainer);
    setBoundsFromExpression (*sizeBoxContainer, "0, 0, left + parent.width, top + parent.height");
    sizeBoxContainer->setVisible (sizeMode == 3);

    imageSizeLabel = addLabel (*sizeBoxContainer, "customSizeLabel", "Image Size", 12.0f, juce::Justification::left, "518, 340, left + 190, top + 23");
    widthLabel = addLabel (*sizeBoxContainer, "widthLabel", "Width : ", 12.0f, juce::Justification::left, "528, 370, left + 190, top + 23");

    const auto addSizeBox = [this] (int value, const char* name, const char* bounds)
    {
        auto* box = new SxNewProjectTextBoxItem (juce::String (value), this);
        setComponentName (*box, name);
        // The box needs the wizard to read and clear presetSizeChosen when it loses the focus.
        box->wizard = this;
        box->buildBox();
        sizeBoxContainer->addAndMakeVisible (box);
        setBoundsFromExpression (*box, bounds);
        return box;
    };

    widthBox = addSizeBox (width, "widthTextEditor", "573, 371, left + 90, top + 20");
    heightLabel = addLabel (*sizeBoxContainer, "heightLabel", "Height : ", 12.0f, juce::Justification::left, "668, 370, left + 190, top + 23");
    heightBox = addSizeBox (height, "heightTextEditor", "718, 371, left + 90, top + 20");

    pageControls.build (*this, (int) tipPictures.size(), currentTip, this, -180, 65, "60, parent.height - 65, left + 41, top + 30", "390, parent.height - 65, left + 41, top + 30");

    // The name matters: controlChanged knows the link and open buttons by name alone, as their
    // pointers are not kept.
    const auto addButton = [this] (const char* name, const char* caption, bool activeLook, const char* bounds)
    {
        auto* button = new SxThreeImageButton (name, caption, activeLook);
        addAndMakeVisible (button);
        setBoundsFromExpression (*button, bounds);
        button->addListener (this);
        return button;
    };

    doneButton = addButton ("projectWizardDoneButton", "New Project", true, "parent.width - 150, parent.height - 63, left + 90, top + 25");
    addButton ("urlButton", "More Info...", false, "parent.width - 400, parent.height - 63, left + 90, top + 25");
    addButton ("openProjectButton", "Open Project", false, "parent.width - 253, parent.height - 63, left + 90, top + 25");

    // Told last, so the owner finds every control in place.
    if (owner != nullptr)
        owner->newProjectWizardBuilt (this);
}

// The meeting point of all controls, also called by the wizard itself to act as if one had been
// used. Branches that return skip commonTail; the others, and sources without a branch, end in it.
// Reports before the build or after closing has begun are dropped.
void SxNewProjectWizard::controlChanged (juce::Component* source)
{
    if (source == nullptr || closing || ! isBuilt())
        return;

    const auto tipCount = (int) tipPictures.size();
    // Without tips the upper limit would be -1, so jmax makes it 0.
    currentTip = juce::jlimit (0, juce::jmax (0, tipCount - 1), currentTip);
    const auto name = source->getName();

    if (name == "rightButton" || name == "leftButton")
    {
        const bool forward = name == "rightButton";
        // The tips do not wrap round. With 5 tips, forward stops at index 4 and back at 0; with
        // none, both do nothing.
        if (forward ? currentTip >= tipCount - 1 : currentTip == 0)
            return;

        currentTip += forward ? 1 : -1;
        tipCaptionLabel->setText (tipCaptions[currentTip], juce::dontSendNotification);
    }
    else if (name == "openProjectButton")
    {
        // Nothing of the wizard is used after this call, since the owner may have deleted it.
        if (owner != nullptr)
            owner->openProjectChosen (this);
        return;
    }
    else if (name == "urlButton")
    {
        if (auto* host = corvane::getToolkitHost())
            host->openUrl (url);
        return;
    }
    else if (source == squareButton || source == tallButton || source == wideButton)
    {
        // The numbers match the modes of presetSize.
        chooseSize (static_cast<SxNewProjectImageSizeButton*> (source), source == squareButton ? 0 : source == tallButton ? 1
                                                                                                                          : 2);
    }
    else if (source == customButton)
    {
        chooseSize (customButton, 3);
    }
    else if (source == widthBox || source == heightBox)
    {
        // A value below 1 keeps the one before; the boxes then show the stored numbers again.
        const auto typedWidth = widthBox->label->getText().getIntValue();
        // Both boxes are read whichever one reported. Empty text or letters read as 0, so "1200"
        // and an empty height set the width to 1200 and leave the height alone.
        const auto typedHeight = heightBox->label->getText().getIntValue();
        if (typedWidth >= 1)
            width = typedWidth;
        if (typedHeight >= 1)
            height = typedHeight;

        store (customWidthKey, width);
        store (customHeightKey, height);
        // Goes through the Custom tile, which selects mode 3, refreshes the boxes and runs
        // commonTail. The return keeps that tail from running twice.
        controlChanged (customButton);
        return;
    }
    else if (source == backgroundSegmentControl)
    {
        colorPicker->setVisible (false);
        imageList->setVisible (false);
        customImage->setVisible (false);

        if (backgroundMode == 0)
        {
            // Not stored: reopening shows the last style that was not a picture.
            customImage->setVisible (true);
            // Cancelling the chooser leads to customImageCancelled, which goes back to the colour
            // style when there is no picture.
            if (! customImage->hasImage)
                customImage->openImageChooser();
            return;
        }

        store (backgroundModeKey, backgroundMode);
        (backgroundMode == 2 ? static_cast<juce::Component*> (imageList) : colorPicker)->setVisible (true);
    }
    else if (source == doneButton)
    {
        // A copy the owner takes over, so it stays valid after the wizard is gone. Colour, texture
        // and picture path are all filled in, whatever the mode.
        auto settings = std::make_unique<SxNewProjectSettings>();
        settings->width = width;
        settings->height = height;
        settings->backgroundMode = backgroundMode;
        std::copy (std::begin (colour), std::end (colour), settings->colour);
        settings->textureName = textureName;
        settings->imagePath = imagePath;

        // The owner may delete the wizard while starting the project; closing is left out in that
        // case.
        const SafePointer<SxNewProjectWizard> self (this);
        if (owner != nullptr)
            owner->newProjectChosen (std::move (settings));

        if (self != nullptr)
            closeWizard();
        return;
    }

    commonTail();
}

// Clears all four tiles before selecting one, so that a single tile stays selected. The custom
// mode keeps the present width and height, which after Wide are 3360 and 2376, as the numbers to
// edit from.
void SxNewProjectWizard::chooseSize (SxNewProjectImageSizeButton* button, int mode)
{
    for (auto* tile : { squareButton, tallButton, wideButton, customButton })
        tile->setSelected (false, true);

    button->setSelected (true, true);
    sizeMode = mode;
    store (sizeModeKey, mode);

    if (mode == 3)
    {
        animator.fadeIn (sizeBoxContainer, 400);
        showSizesInBoxes();
        moveStartRow (403);
        return;
    }

    // Set before the boxes fade out: if one being edited loses the focus, its commit would store
    // the typed numbers and switch back to mode 3.
    presetSizeChosen = true;
    const auto size = presetSize (mode);
    width = size.x;
    height = size.y;
    // The custom keys get the preset size too, so they hold the last size in use.
    store (customWidthKey, width);
    store (customHeightKey, height);
    animator.fadeOut (sizeBoxContainer, 400);
    moveStartRow (343);
}

void SxNewProjectWizard::moveStartRow (int y)
{
    animator.animateComponent (startRow, { startRow->getX(), y, getWidth(), 45 }, 1.0f, 300, false, 0.5, 0.5, 2);
}

// Sets label and editor alike, because the wizard reads the label while the user types in the
// editor. Neither call sends a change message, so this cannot start another commit.
void SxNewProjectWizard::showSizesInBoxes()
{
    for (auto [box, value] : { std::pair (widthBox, width), std::pair (heightBox, height) })
    {
        box->label->setText (juce::String (value), juce::dontSendNotification);
        box->editor->setText (juce::String (value), false);
    }
}

void SxNewProjectWizard::commonTail()
{
    pageControls.showPage (currentTip);
    tipPictureArea->repaint();
    storeColourAndTexture();
}

// Also saves what was stored earlier in the same pass, such as size and background mode, so those
// steps do not save for themselves.
void SxNewProjectWizard::storeColourAndTexture()
{
    store (redKey, (int) colour[1]);
    store (greenKey, (int) colour[2]);
    store (blueKey, (int) colour[3]);
    store (textureKey, textureName);

    if (auto* settings = settingsFile())
        settings->saveIfNeeded();
}

// The index comes from the thumbnail pack but is looked up in the paper pack, so both need the
// same order.
void SxNewProjectWizard::imageChosen (GenericImageList*, int index)
{
    const auto names = SxContentPack::getItemNames ("ScrapbookPapers", false);

    // A thumbnail beyond the papers keeps the texture.
    if (juce::isPositiveAndBelow (index, names.size()))
        textureName = names[index];

    storeColourAndTexture();
}

void SxNewProjectWizard::customImageChosen (juce::File file, SxImageRgbaBytes*)
{
    // Clearing the row reports an empty file: that is no choice.
    if (file == juce::File() || closing)
        return;

    backgroundMode = 0;
    imagePath = file.getFullPathName();
    // The project is started from the timer, after this callback has returned, because doing so
    // may delete the picture row that is still calling. The wizard is hidden meanwhile.
    startTimer (doneTimerId, 0);
    setVisible (false);
}

// Sets the mode itself and then acts as if the segment had been clicked, which swaps the editors
// and stores mode 1.
void SxNewProjectWizard::selectColourBackground()
{
    backgroundMode = 1;
    backgroundSegmentControl->setSelectedSegment (1);
    controlChanged (backgroundSegmentControl);
}

void SxNewProjectWizard::customImageCancelled()
{
    // With a picture already in the row, cancelling keeps that picture and the present mode.
    if (customImage == nullptr || customImage->hasImage)
        return;

    selectColourBackground();
}

void SxNewProjectWizard::customImageRemoved()
{
    if (customImage != nullptr)
        selectColourBackground();
}

bool SxNewProjectWizard::isInterestedInFileDrag (const juce::StringArray& files) { return corvane::anyHasPictureFileEnding (files); }

// A drop counts as choosing a picture and pressing New Project in one step, with the width and
// height then in force.
void SxNewProjectWizard::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;

    backgroundMode = 0;
    imagePath = files[0];
    controlChanged (doneButton);
}

void SxNewProjectWizard::timerCallback (int timerId)
{
    if (timerId != doneTimerId)
        return;

    // The timer would repeat, so it is stopped before the project is started.
    stopTimer (doneTimerId);
    controlChanged (doneButton);
}

// Gets the wizard's own clicks as well as those of the document view, so the component's name
// decides whether to close.
void SxNewProjectWizard::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != nullptr && e.eventComponent->getName() == "GenericAppDocument")
        closeWizard();
}

void SxNewProjectWizard::paintComponent (SxPaintComponent* component, juce::Graphics& g)
{
    if (component == separator)
    {
        g.setColour (juce::Colour::greyLevel (0.83f));
        // As long as the wizard is wide, but clipped to the separator, which leaves 60 px free at
        // each side.
        g.drawLine (0.0f, 0.0f, (float) getWidth(), 0.0f, 3.0f);
    }
    else if (component == tipPictureArea && juce::isPositiveAndBelow (currentTip, (int) tipPictures.size()))
    {
        g.drawImage (tipPictures[(size_t) currentTip], component->getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
}

// Moves editing to the other size box. When neither has the focus, nothing happens.
void SxNewProjectWizard::switchSizeEditor()
{
    if (widthBox == nullptr || heightBox == nullptr)
        return;

    if (widthBox->editor->hasKeyboardFocus (true))
        heightBox->startEditing();
    else if (heightBox->editor->hasKeyboardFocus (true))
        widthBox->startEditing();
}

void SxNewProjectWizard::closeWizard()
{
    if (closing)
        return;

    // Set before the owner is called, so that a nested call to close returns at once and the owner
    // is told only once.
    closing = true;
    stopTimer (doneTimerId);

    // Done here as well as in the destructor, because deletion comes later and the view should not
    // report clicks until then.
    if (auto* view = documentView.getComponent())
        view->removeMouseListener (this);

    const SafePointer<SxNewProjectWizard> self (this);
    if (owner != nullptr)
        owner->newProjectWizardClosed (this);

    if (self == nullptr)
        return;

    // The children go with the wizard, from the message loop: the click that closed it
    // may still be running in one of them.
    setVisible (false);
    corvane::deleteAsync (this);
}
