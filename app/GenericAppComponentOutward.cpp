// What faces outward: the share menu the save button opens, sending the picture to
// the maker's other programs, the maker's web pages, the support mail, the
// newsletter request and the about box.

#include "GenericAppComponent.h"

#include "app/CrashReports.h"
#include "app/EmailSignupDialog.h"
#include "app/PictureSaving.h"
#include "app/ThreadedActivityWindow.h"
#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"
#include "platform/Launcher.h"
#include "platform/PlatformFolders.h"
#include "platform/ReplacingFile.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxAlertComponent.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxInputCloseComponent.h"
#include "widgets/SxRoundedComponent.h"
#include "widgets/ToolkitHost.h"

namespace
{
// These ids link buildShareMenu, which gives them to its buttons, with the switch in
// shareItemChosen. New ones must stay out of 100 to 199: that range is taken for programs to send
// to before the switch is reached.
enum ShareItem
{
    saveItem = 0,
    saveProjectItem = 1,
    savePresetItem = 2,
    shareHookItem = 3,
    productInfoItem = 4,
    productsPageItem = 5,
    followUsItem = 8,
    newsletterPageItem = 9,
    supportMailItem = 10,
    newsletterDialogItem = 11,
};

// Writes the rendered picture as a PNG file beside the user's pictures on the
// activity window's worker.
class SendPictureActivity : public ThreadedActivityWindow
{
public:
    // The picture is kept by reference, so the caller must keep it alive until the activity is
    // gone; the base name and resolution are copies.
    SendPictureActivity (GenericAppComponent& o, SxImageRgbaBytes& p, const juce::String& base, juce::Point<float> res)
        : ThreadedActivityWindow (o, "Saving..."), picture (p), baseName (base), resolution (res)
    {
    }

    // The outcome is left in target, written and writeError, which the caller reads once runThread
    // has returned.
    void work() override
    {
        // A folder that could not be made fails the write, which tells why.
        const auto folder = corvane::getSendToPictureFolder();
        (void) folder.createDirectory();
        // Set before the write, so it names a file even when writing fails; only the written flag
        // tells whether the file is good to use.
        target = corvane::nextSendToPictureFile (folder, baseName);
        written = corvane::writePictureFile (picture, target, {}, resolution.x, resolution.y, &writeError) == corvane::PictureWriteResult::written;
    }

    SxImageRgbaBytes& picture;
    const juce::String baseName;
    const juce::Point<float> resolution;
    juce::File target;
    bool written = false;
    int writeError = 0;
};
} // namespace

//==============================================================================
void GenericAppComponentLayers::createShareController()
{
    // Later calls keep the existing panel along with whatever it holds.
    if (shareController != nullptr)
        return;

    shareController = std::make_unique<SxProShareController> (this);
    // The height is provisional: buildShareMenu sizes the panel to its contents before it is
    // shown.
    shareController->setBounds (0, 0, SxProShareController::panelWidth, 1640);
}

// Fills the panel if it is not built yet, sizes it and shows it in a modal call-out pointing at
// the anchor. createShareController must have run before, otherwise nothing happens.
void GenericAppComponentLayers::buildShareMenu (juce::Component* anchor)
{
    // A call-out that still exists means the menu is open, so a second request is ignored.
    if (shareController == nullptr || anchor == nullptr || shareCallOut != nullptr)
        return;

    auto& panel = *shareController;
    // The project button and the list of programs are decided only while building; a panel that
    // still reports itself built is shown again with the buttons it has.
    if (! panel.isBuilt())
    {
        panel.createScroller();
        panel.addSection ("Save");
        panel.addTargetButton ("Save", corvane::getInterfaceImageOrStandIn ("share_save", 64, 64, juce::Colour (0xff4fc3d4)), saveItem);
        if (showsProjectInShareMenu())
            panel.addTargetButton ("Save Project", corvane::getInterfaceImageOrStandIn ("share_save", 64, 64, juce::Colour (0xff4fc3d4)), saveProjectItem);
        panel.addTargetButton ("Save Preset", corvane::getInterfaceImageOrStandIn ("share_preset", 64, 64, juce::Colour (0xff4fc3d4)), savePresetItem);

        panel.addSection ("Social");
        panel.addTargetButton ("Follow Us", corvane::getInterfaceImageOrStandIn ("share_fb", 64, 64, juce::Colour (0xff3b5998)), followUsItem);
        panel.addTargetButton ("Newsletter Signup", corvane::getInterfaceImageOrStandIn ("share_newsletter", 64, 64, juce::Colour (0xff4fc3d4)), newsletterPageItem);
        panel.addTargetButton ("Email Support", corvane::getInterfaceImageOrStandIn ("share_contact", 64, 64, juce::Colour (0xff4fc3d4)), supportMailItem);

        if (sendToAppController != nullptr)
        {
            const auto programs = sendToAppController->getPrograms();
            if (! programs.empty())
            {
                panel.addSection ("Send To...");
                // The id carries the program's place in the list: the third one gets firstItemId +
                // 2. shareItemChosen must find these ids within 100 to 199 to treat them as
                // programs.
                for (size_t i = 0; i < programs.size(); ++i)
                    panel.addTargetButton (programs[i].name, programs[i].icon, SxProShareSendToAppController::firstItemId + (int) i);
            }
        }
    }

    // The panel is as high as its buttons need, up to maxPanelHeight.
    panel.setSize (SxProShareController::panelWidth, juce::jmin (SxProShareController::maxPanelHeight, panel.getNextY()));

    auto* window = corvane::getMainWindow();
    // The anchor's bounds are relative to its parent, so the conversion starts from the parent.
    // With no main window the area is in screen coordinates, and the box gets a null window.
    const auto area = window != nullptr ? window->getLocalArea (anchor->getParentComponent(), anchor->getBounds())
                                        : anchor->getScreenBounds();

    // The box shows the panel but does not own it: shareController does, and shareDialogClosed
    // takes the panel back when the box goes.
    shareCallOut.reset (new SxCallOutBox (panel, area, window, false));
    shareCallOut->dismissListener = this;
    // Its choices save or send the picture it was opened over.
    enterModal (shareCallOut.get(), 0);
    corvane::holdOpensWhileModal (*shareCallOut.get());
}

// Closes the menu, then carries out the choice: program ids are looked up in sendToAppController,
// the others go through the switch, and an unknown id does nothing.
void GenericAppComponentLayers::shareItemChosen (int itemId)
{
    // Comes first so that the dialogs and message boxes of the chosen action do not open while the
    // call-out is still modal.
    shareDialogClosed();

    // Without a controller these ids fall through to the switch and end in its default case.
    if (sendToAppController != nullptr && itemId >= 100 && itemId <= 199)
    {
        const auto program = sendToAppController->getProgramForItem (itemId);
        // An empty file means the id gave no program. The result of sending is not needed here,
        // since the function shows its own failures.
        if (program != juce::File())
            sendPictureToProgram (program);
        return;
    }

    switch (itemId)
    {
        case saveItem:
            saveImage();
            break;
        case saveProjectItem:
            saveProject();
            break;
        case savePresetItem:
            showSavePresetDialog();
            break;
        case shareHookItem:
            shareItemHook();
            break;
        case followUsItem:
            openUrl (corvane::maker::socialPageUrl);
            break;
        case newsletterPageItem:
            openUrl (corvane::maker::getPageUrl ("/newsletter-signup.html"));
            break;
        case supportMailItem:
            openSupportMail();
            break;
        case productInfoItem:
            showProductInfo();
            break;
        case productsPageItem:
            openProductsPage();
            break;
        case newsletterDialogItem:
            showNewsletterSignupDialog();
            break;
        default:
            break;
    }
}

// Runs after a choice as well as on a dismissal, and may be called with no menu open: each half
// checks its own pointer.
void GenericAppComponentLayers::shareDialogClosed()
{
    if (auto* box = shareCallOut.get())
    {
        // Cleared before the modal state ends, so that closing the box cannot report back into
        // this function halfway through.
        box->dismissListener = nullptr;
        exitModal (box);
        // The box may be the one reporting its dismissal; it may be deleted from there.
        shareCallOut.reset();
    }

    if (shareController != nullptr)
    {
        // The panel outlives the box, so it must not stay attached to an old parent when the next
        // call-out takes it.
        if (auto* parent = shareController->getParentComponent())
            parent->removeChildComponent (shareController.get());
        // This is the panel's own reset method, not the smart pointer's: the object stays and is
        // used for the next menu.
        shareController->reset();
    }
}

//==============================================================================
juce::File GenericAppComponentLayers::getSendToProgramsFolder() const
{
    return corvane::platform::getGlobalProgramsFolder().getChildFile ("ZendriWorks Software");
}

// Renders at full size, writes the result on a worker and starts the program with the file's path.
// Returns true only when the program was started; each failure is shown to the user before false
// is returned.
bool GenericAppComponentLayers::sendPictureToProgram (const juce::File& program)
{
    const juce::String title ("Send To");

    if (fullPicture == nullptr)
    {
        showFailure (title, "There is no picture to send.");
        return false;
    }

    // The render leaves its result in fullRenderPicture. It is moved into a local, which keeps the
    // pixels alive while the worker writes them; null means there was no result.
    renderFullResolution();
    auto rendered = std::move (fullRenderPicture);
    if (rendered == nullptr)
    {
        showFailure (title, "The image could not be saved.");
        return false;
    }

    // A picture without a file name still needs a base for the new file's name.
    auto baseName = pictureFile.getFileNameWithoutExtension();
    if (baseName.isEmpty())
        baseName = "Untitled";

    juce::File written;
    int writeError = 0;
    {
        // The block ends the activity, and with it the reference to the rendered picture, before
        // any failure message is shown. Only the file or the error code is carried out.
        SendPictureActivity activity (*this, *rendered, baseName, getPictureResolution());
        activity.setStatusMessageNow ("Saving...");
        activity.runThread (juce::Thread::Priority::normal);
        if (activity.written)
            written = activity.target;
        else
            writeError = activity.writeError;
    }

    // The file was filled in only after a successful write, so an empty one means failure, with
    // the cause in writeError.
    if (written == juce::File())
    {
        showFailure (title, "The image could not be saved in \"" + corvane::getSendToPictureFolder().getFullPathName() + "\": " + corvane::platform::describeWriteError (writeError) + ".");
        return false;
    }

    // Remembered before the launch: the file exists from here on, even if the program does not
    // start.
    lastSentPicture = written;

    // Checked again: the file may have changed since the menu listed it.
    const auto own = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // The order matters: the launch is tried only if the program still passes the check. The
    // picture's path is its single argument.
    if (! corvane::isOfferableProgram (program, own) || ! corvane::platform::launchProgram (program, { written.getFullPathName() }))
    {
        showFailure (title, "\"" + program.getFileNameWithoutExtension() + "\" could not be started. The image was saved as \"" + written.getFullPathName() + "\".");
        return false;
    }

    return true;
}

//==============================================================================
bool GenericAppComponentLayers::openUrl (const juce::String& url)
{
    if (corvane::platform::openUrl (url))
        return true;

    // Without a program to open it the user still gets the address, to paste into
    // one by hand.
    if (corvane::platform::isWebOrMailLink (url))
    {
        // For mail only the bare address is copied: "mailto:name?subject=x" gives "name". A web
        // address is copied whole, with its query.
        const bool mail = url.startsWithIgnoreCase ("mailto:");
        const auto address = mail ? url.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf ("?", false, false) : url;
        juce::SystemClipboard::copyTextToClipboard (address);
        showFailure (mail ? "Email" : "Web Page",
                     juce::String (mail ? "No mail program could be started to write the mail." : "No web browser could be started to show the page.")
                         + " The address is copied to the clipboard:\n" + address);
    }

    // A link that is neither web nor mail gets here without a message and leaves the clipboard
    // alone.
    return false;
}

void GenericAppComponentLayers::showProductInfo()
{
    const auto url = getProductInfoUrl();
    if (url.isNotEmpty())
        openUrl (url);
}

void GenericAppComponentLayers::openProductsPage()
{
    openUrl (corvane::maker::getPageUrl ("/products.html"));
}

void GenericAppComponentLayers::openSupportMail()
{
    openUrl (corvane::maker::getSupportMailUrl (getProductName(), juce::SystemStats::getOperatingSystemName()));
}

// The request is held in a member so that it outlives this call; a new sign-up replaces the
// previous request object. The address is not checked here, so callers must sort out empty input,
// as the dialog's callback does.
void GenericAppComponentLayers::sendNewsletterSignup (const juce::String& email, std::function<void (bool)> done)
{
    newsletterRequest = std::make_unique<corvane::maker::WebRequest> (corvane::maker::getNewsletterRequestUrl (email, getProductName()),
                                                                      getNewsletterTimeoutMs(),
                                                                      std::move (done));
}

void GenericAppComponentLayers::showNewsletterSignupDialog()
{
    // One dialog at a time: an open one is a direct child of this component and is found by its
    // name.
    if (findChildWithName (newsletterDialogName) != nullptr)
        return;

    // Adds itself to this component and deletes itself when it is done.
    new SxEmailSignupDialog ([this] (const juce::String& email)
                             {
                                 // Nothing is sent for an empty box.
                                 if (email.trim().isNotEmpty())
                                     sendNewsletterSignup (email); });
}

// Looks at direct children only, by exact name, and gives the first match or null.
juce::Component* GenericAppComponentLayers::findChildWithName (const juce::String& name) const
{
    for (auto* child : getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}

//==============================================================================
bool GenericAppComponentLayers::askToSendCrashReport()
{
    return corvane::platform::askOkCancel (corvane::crashreports::questionTitle, corvane::crashreports::questionText, corvane::platform::MessageIcon::none)
           == corvane::platform::Answer::ok;
}

// Returns true only once an upload request has been created. On every earlier return, done is
// dropped without being called from here, so the caller must act on the false itself.
bool GenericAppComponentLayers::offerCrashReports (std::function<void (bool)> done)
{
    namespace reports = corvane::crashreports;

    corvane::SettingsFile record (reports::getRecordFile(), 0);
    auto offered = record.getValue (reports::offeredNamesKey);
    const auto fresh = reports::takeNewDumps (corvane::platform::getCrashDumpFolder(), offered);
    if (fresh.isEmpty())
        return false;

    // Asked once per dump, whatever the answer.
    record.setValue (reports::offeredNamesKey, offered);
    // Saved before the question appears, so a program that ends while it is open does not ask
    // about the same dumps again.
    record.save();

    if (! askToSendCrashReport())
        return false;

    // The dump holds the program's memory: it goes only to the checked site root,
    // which is https outside the tests.
    const auto upload = corvane::maker::getCrashReportUpload (fresh.getFirst(), getProductName(), reports::describeSystem());
    // However many dumps are new, there is one question and only the first is uploaded. An empty
    // upload means there is nothing to send.
    if (upload.isEmpty())
        return false;

    // Held in a member for the same reason as the newsletter request, and given the same timeout.
    crashReportRequest = std::make_unique<corvane::maker::WebRequest> (upload, getNewsletterTimeoutMs(), std::move (done));
    return true;
}

//==============================================================================
void GenericAppComponentLayers::showAboutBox()
{
    if (findChildWithID (aboutBoxName) != nullptr)
        return;

    // Closes (deletes itself) on a click outside; its children go with it.
    auto* box = new SxInputCloseComponent (aboutBoxName);
    // The check at the top searches by component ID, so without this a second box could open over
    // the first.
    box->setComponentID (aboutBoxName);
    addAndMakeVisible (box);
    // Centres a 400 by 197 box in the space left of the effect controls and above the presets.
    // With those edges at 1000 and 700, it runs from 300, 252 to 700, 449.
    corvane::setBoundsFromExpression (*box, "((effectControlComponent.left) / 2) - 200, ((presetControlComponent.top) / 2) - 98, left + 400, top + 197");

    auto* rounded = new SxRoundedComponent ("aboutBoxRounded", 4.5f, false, false, true, false);
    rounded->setComponentID ("aboutBoxRounded");
    box->addAndMakeVisible (rounded);
    corvane::setBoundsFromExpression (*rounded, "0, 0, left + parent.width, top + parent.height");

    auto* icon = new SxImageComponent ("aboutBoxIcon");
    icon->setImage (corvane::applicationIconImage(), juce::RectanglePlacement::stretchToFit);
    // Clicks pass through the icon to the card behind it; the labels below are set the same way.
    icon->setInterceptsMouseClicks (false, false);
    rounded->addAndMakeVisible (icon);
    corvane::setBoundsFromExpression (*icon, "34, 33, left + 130, top + 130");

    // The fixed text is used only when there is no application object to ask.
    const auto version = juce::JUCEApplicationBase::getInstance() != nullptr ? juce::JUCEApplicationBase::getInstance()->getApplicationVersion()
                                                                             : juce::String ("2.6.5");
    // The three arrays run in parallel: one index picks a line's text, its starting height and its
    // component name.
    const juce::String lines[] = { getProductName(), "Version " + version, "by " + getMakerName() };
    const float heights[] = { 20.0f, 14.0f, 14.0f };
    const char* names[] = { "aboutBoxName", "aboutBoxVersion", "aboutBoxMaker" };

    // The card is drawn 30 pixels inside the box (its shadow has the rest): the texts
    // end 10 pixels short of its right edge, each at the largest size that fits.
    constexpr int textLeft = 180, textRight = 400 - 30 - 10;

    for (int i = 0; i < 3; ++i)
    {
        auto* label = new juce::Label (names[i], lines[i]);
        label->setComponentID (names[i]);
        label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        label->setInterceptsMouseClicks (false, false);
        // Keeps the label from squeezing its text sideways, which leaves the fitting to the font
        // loop below.
        label->setMinimumHorizontalScale (1.0f);

        juce::Font font (heights[i], i == 0 ? juce::Font::bold : juce::Font::plain);
        // The text area is 360 - 180 = 180 pixels wide, less the label's borders: with 5 on each
        // side, 170 remain.
        const auto room = (float) (textRight - textLeft - label->getBorderSize().getLeftAndRight());
        // Shrinks in half-pixel steps and stops at 8 even if the text is still too wide. The 20
        // pixel product name can take 24 steps at most.
        while (font.getHeight() > 8.0f && font.getStringWidthFloat (lines[i]) > room)
            font.setHeight (font.getHeight() - 0.5f);
        label->setFont (font);

        rounded->addAndMakeVisible (label);
        // The rows start at 55, 85 and 115 and are 24 high, which leaves 6 pixels between them.
        label->setBounds (textLeft, 55 + i * 30, textRight - textLeft, 24);
    }
}

//==============================================================================
void GenericAppComponentLayers::createNotificationObject()
{
    if (advertisement != nullptr)
        return;

    const auto folder = corvane::platform::getUserApplicationDataFolder().getChildFile ("Application Support").getChildFile (getProductName());
    advertisement = std::make_unique<SxAdvertisementClass> (this, folder, getBundleIdentifier());
    // Added without being made visible, and given an empty area until checkNotifications places
    // it.
    addChildComponent (*advertisement);
    corvane::setBoundsFromExpression (*advertisement, "0, 0, 0, 0");
}

// setUpNewImage calls this once the stored save count is above 5. The object is made on the first
// call, and its anchor is worked out from the current width each time: a width of 1000 puts it at
// 500, 34, one pixel in size.
void GenericAppComponentLayers::checkNotifications()
{
    if (! supportsNotifications())
        return;

    createNotificationObject();

    // The anchor the notification's box points at: the middle of the top edge.
    corvane::setBoundsFromExpression (*advertisement, juce::String (getWidth() / 2) + ", 34, left + 1, top + 1");
    // Comes after the placing, so that a notification shown by the check points at the current
    // position.
    advertisement->checkNotifications();
}
