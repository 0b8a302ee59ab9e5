#include "framework_changes/FileDialogs.h"
#include "support/SpecialFiles.h"
#include "support/TempHome.h"
#include "support/XInput.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

using corvane::FileDialogType;

TEST (FileDialogs, PictureTypeLists)
{
    const std::vector<FileDialogType> save {
        { "JPG", "*.jpg;*.JPG;*.JPEG;*.jpeg" },
        { "PNG", "*.png;*.PNG" },
        { "TIFF", "*.tiff;*.tif;*.TIFF" },
    };
    EXPECT_EQ (corvane::getFileDialogTypes (true, "*.jpg;*.jpeg;*.png;*.tif"), save);

    auto open = save;
    open.insert (open.begin(), { "All", "*.jpg;*.JPG;*.JPEG;*.jpeg;*.png;*.PNG;*.tiff;*.tif;*.TIFF" });
    EXPECT_EQ (corvane::getFileDialogTypes (false, "*.jpg;*.jpeg;*.png;*.tiff;*.tif"), open);
    // The caller's text does not shape the list.
    EXPECT_EQ (corvane::getFileDialogTypes (false, "*.gif"), open);
}

TEST (FileDialogs, SingleEntryWordsInTheirOrder)
{
    const std::pair<const char*, FileDialogType> cases[] = {
        { "*.zhp;", { "Project", "*.zhp" } },
        { "*.zrp", { "Project", "*.zrp" } },
        { "*.zpl;*.zhp", { "Project", "*.zhp" } }, // "zhp" is tried first
        { "*.zpl", { "Color Palette", "*.zpl" } },
        { "*.zepp", { "Project", "*.zepp" } },
        { "*.binproj", { "Bin Project", "*.binproj" } },
        { "*.*", { "Anything", "*.*" } },
    };

    for (const auto& [wildcard, entry] : cases)
    {
        for (bool save : { false, true })
        {
            EXPECT_EQ (corvane::getFileDialogTypes (save, wildcard), std::vector<FileDialogType> { entry }) << wildcard;
            EXPECT_EQ (corvane::getPreselectedFileDialogType (save, juce::File ("/x/a.tif"), wildcard), 1) << wildcard;
        }
    }

    // The search is case-sensitive.
    EXPECT_EQ (corvane::getFileDialogTypes (true, "*.ZHP").size(), 3u);
}

TEST (FileDialogs, PreselectionByTheSuggestedFile)
{
    const std::pair<const char*, int> save[] = {
        { "/x/a.jpg", 1 },
        { "/x/a.JPEG", 1 },
        { "/x/a.png", 2 },
        { "/x/a.TIF", 3 },
        { "/x/a.tiff", 3 },
        { "/x/a.bmp", 2 },
        { "/x/a", 2 },
        { "/x.y/a", 2 },
    };
    for (const auto& [path, index] : save)
    {
        EXPECT_EQ (corvane::getPreselectedFileDialogType (true, juce::File (path), "*.jpg;*.jpeg;*.png;*.tif"), index) << path;
        EXPECT_EQ (corvane::getPreselectedFileDialogType (false, juce::File (path), "*.jpg;*.jpeg;*.png;*.tiff;*.tif"), 1) << path;
    }
}

TEST (FileDialogs, DefaultExtension)
{
    EXPECT_EQ (corvane::getFileDialogDefaultExtension (true, "*.jpg;*.jpeg;*.png;*.tif"), "png");
    EXPECT_EQ (corvane::getFileDialogDefaultExtension (true, "*.zhp;"), "zhp");
    EXPECT_EQ (corvane::getFileDialogDefaultExtension (false, "*.zhp;"), "png");
    EXPECT_EQ (corvane::getFileDialogDefaultExtension (true, " *.tif , "), "tif");
    EXPECT_EQ (corvane::getFileDialogDefaultExtension (true, "*.*"), "png");
    EXPECT_EQ (corvane::getFileDialogDefaultExtension (true, ""), "png");
}

TEST (FileDialogs, RelativePathsJoinOntoTheBase)
{
    struct Case
    {
        const char* base;
        const char* relative;
        const char* joined;
    };

    const Case cases[] = {
        { "/home/ann/photos", "raw/a.jpg", "/home/ann/photos/raw/a.jpg" },
        { "/home/ann/photos/", "raw/a.jpg", "/home/ann/photos/raw/a.jpg" },
        { "", "raw/a.jpg", "raw/a.jpg" },
        { "C:/photos", "raw\\a.jpg", "C:/photos/raw/a.jpg" },
        { "C:/photos", "raw\\\\a.jpg", "C:/photos/raw/a.jpg" }, // a doubled backslash is one "/"
        { "/home/ann/photos", "../music/b.mp3", "/home/ann/music/b.mp3" },
        { "/home/ann/photos//", "..\\music", "/home/ann/music" },
        { "/home/ann/photos", "..", "/home/ann" },
        { "/photos", "../a.jpg", "/a.jpg" },
        { "photos", "../a.jpg", "photos/a.jpg" }, // no "/" before the last name: kept
        { "/", "../a.jpg", "/a.jpg" },
        { "/home/ann", "./a.jpg", "/home/ann/a.jpg" },
        { "/home/ann", ".", "/home/ann" },
        { "/home/ann", "/a.jpg", "/home/ann/a.jpg" },
        { "/home/ann/", "/a.jpg", "/home/ann/a.jpg" },
        // Names that only begin with dots are names.
        { "/home/ann", ".hidden", "/home/ann/.hidden" },
        { "/home/ann", "..x/a.jpg", "/home/ann/..x/a.jpg" },
    };

    for (const auto& c : cases)
    {
        std::string path = c.relative;
        corvane::joinRelativePath (c.base, path);
        EXPECT_EQ (path, c.joined) << c.base << " + " << c.relative;
    }
}

TEST (FileDialogs, TheFocusComesBackWhenTheDialogCloses)
{
    // The window the user works in: its main part, which takes the keys, and a text box
    // in it that holds the keyboard focus.
    juce::DocumentWindow window ("main", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    juce::Component main;
    main.setWantsKeyboardFocus (true);
    main.setSize (400, 300);
    juce::TextEditor box;
    box.setBounds (20, 20, 200, 24);
    main.addAndMakeVisible (box);
    window.setContentNonOwned (&main, true);
    window.setVisible (true);
    window.toFront (true);
    ASSERT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                     {
                                                         box.grabKeyboardFocus();
                                                         return box.hasKeyboardFocus (false); }));

    // Cancels the dialog once it is up, as its Cancel button would.
    struct Canceller : juce::Timer
    {
        void timerCallback() override
        {
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent()))
            {
                seen = true;
                dialog->exitModalState (0);
            }
        }
        bool seen = false;
    } canceller;
    canceller.startTimer (10);

    EXPECT_EQ (corvane::showFileDialog ("Image Selection", {}, "*.jpg;*.png", false, false), juce::File());
    canceller.stopTimer();
    ASSERT_TRUE (canceller.seen);

    // The window has the focus again, and the box its keys: what is typed reaches it
    // without a click (X11 would have handed the focus to the root window).
    EXPECT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                     { return window.getPeer()->isFocused() && box.hasKeyboardFocus (false); },
                                                     corvane::test::hangGuardMs));
    ASSERT_TRUE (corvane::test::x11::pressKey (XK_k));
    EXPECT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                     { return box.getText() == "k"; }));
    main.removeChildComponent (&box);
    window.clearContentComponent();
}

namespace
{
// Presses keys on the display's keyboard once a file dialog is up and has the X focus,
// as a person would; closes the dialog itself past the hang guard.
struct DialogKeys : juce::Timer
{
    explicit DialogKeys (std::vector<unsigned long> k) : keys (std::move (k)) { startTimer (10); }

    void timerCallback() override
    {
        auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
        if (dialog == nullptr)
            return;

        // A window manager gives a new window the focus; the keys then come from the
        // display's keyboard, before anything in the dialog is clicked.
        if (! typed && corvane::test::x11::askForFocus (*dialog))
        {
            typed = true;
            for (auto key : keys)
                pressed = corvane::test::x11::pressKey (key) && pressed;
        }

        if (juce::Time::getMillisecondCounter() > deadline)
        {
            timedOut = true;
            dialog->exitModalState (0);
        }
    }

    const std::vector<unsigned long> keys;
    bool typed = false, pressed = true, timedOut = false;
    const juce::uint32 deadline = juce::Time::getMillisecondCounter() + (juce::uint32) corvane::test::hangGuardMs;
};
} // namespace

TEST (FileDialogs, EscapeClosesTheDialogAsCancel)
{
    corvane::test::TempFolder folder;
    const auto suggested = folder.file ("suggested.jpg");
    ASSERT_TRUE (suggested.replaceWithText ("x"));

    // The name box has the keys as the dialog opens (and a suggested name in it).
    for (const bool save : { false, true })
    {
        SCOPED_TRACE (save ? "save" : "open");
        DialogKeys keys ({ XK_Escape });
        const auto chosen = corvane::showFileDialog ("Dialog", suggested, "*.jpg;*.png", save, false);
        keys.stopTimer();
        ASSERT_TRUE (keys.typed);
        EXPECT_TRUE (keys.pressed);
        EXPECT_FALSE (keys.timedOut) << "Escape left the dialog open";
        EXPECT_EQ (chosen, juce::File());
    }
}

TEST (FileDialogs, ANameTypedAsTheDialogOpensIsOpenedByReturn)
{
    corvane::test::TempFolder folder;
    ASSERT_TRUE (folder.file ("other.jpg").replaceWithText ("x"));
    ASSERT_TRUE (folder.file ("typed.jpg").replaceWithText ("x"));

    DialogKeys typist ({ XK_t, XK_y, XK_p, XK_e, XK_d, XK_period, XK_j, XK_p, XK_g, XK_Return });

    const auto chosen = corvane::showFileDialog ("Image Selection", folder.get(), "*.jpg;*.png", false, false);
    typist.stopTimer();
    ASSERT_TRUE (typist.typed);
    EXPECT_TRUE (typist.pressed);
    EXPECT_EQ (chosen, folder.file ("typed.jpg"));
}

namespace
{
template <typename Type>
Type* findDescendant (juce::Component& component)
{
    if (auto* found = dynamic_cast<Type*> (&component))
        return found;
    for (auto* child : component.getChildren())
        if (auto* found = findDescendant<Type> (*child))
            return found;
    return nullptr;
}

// Once a file dialog is up: puts a name into its name box and takes Return there as many
// times as given, or puts a path into its path box, all as the boxes' own handlers take
// them, and at once. A dialog still up then has chosen nothing: it is closed as Cancel, with
// the folder it shows kept.
struct DialogEntry : juce::Timer
{
    DialogEntry (juce::String name, int r, juce::String path, juce::File picked = {})
        : nameText (std::move (name)), returns (r), pathText (std::move (path)), pick (std::move (picked))
    {
        startTimer (10);
    }

    void timerCallback() override
    {
        auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
        auto* browser = dialog != nullptr ? findDescendant<juce::FileBrowserComponent> (*dialog) : nullptr;
        auto* nameBox = browser != nullptr ? findDescendant<juce::TextEditor> (*browser) : nullptr;
        if (nameBox == nullptr)
            return;

        // A file picked in the list, once the list has read its folder.
        auto* list = findDescendant<juce::FileListComponent> (*browser);
        if (pick != juce::File() && (list == nullptr || list->directoryContentsList.isStillLoading()))
            return;

        stopTimer();
        entered = true;
        startedIn = browser->getRoot();
        if (pathText.isNotEmpty())
            if (auto* pathBox = findDescendant<juce::ComboBox> (*browser))
                pathBox->setText (pathText, juce::sendNotificationSync);
        if (nameText.isNotEmpty())
            nameBox->setText (nameText);
        if (pick != juce::File())
            list->setSelectedFile (pick);
        for (int i = 0; i < returns && dialog->isCurrentlyModal(); ++i)
            nameBox->onReturnKey();

        if (dialog->isCurrentlyModal())
        {
            shown = browser->getRoot();
            dialog->exitModalState (0);
        }
    }

    const juce::String nameText;
    const int returns;
    const juce::String pathText;
    const juce::File pick;
    bool entered = false;
    juce::File startedIn, shown; // the folder shown first, and the one a dialog that chose nothing showed
};
} // namespace

// A name where anything but a folder stands is that file's name, however it is given (in the
// name box, as a path there, suggested, picked in the list) and whatever stands there: only a folder is opened as
// one, so a socket or a block device, which the toolkit's browser took for folders, is chosen,
// and its opening or saving then says what it is. A path in the path box shows the folder it
// names, or else the one that holds what it names.
TEST (FileDialogs, OnlyAFolderIsOpenedAsOne)
{
    corvane::test::TempFolder folder;
    const auto sub = folder.file ("sub");
    ASSERT_TRUE (sub.createDirectory());

    enum class Road
    {
        named,
        namedByPath,
        suggested,
        pathBox,
        picked
    };
    struct Case
    {
        const char* what;
        bool save;
        Road road;
    };
    const Case roads[] = {
        { "opened, named", false, Road::named },
        { "saved, named", true, Road::named },
        { "saved, named by a path", true, Road::namedByPath },
        { "saved, suggested", true, Road::suggested },
        { "saved, in the path box", true, Road::pathBox },
        { "opened, picked in the list", false, Road::picked },
        { "saved, picked in the list", true, Road::picked },
    };

    const auto& kinds = corvane::test::everyFileKind();
    for (size_t k = 0; k < kinds.size(); ++k)
    {
        const auto file = sub.getChildFile ("k" + juce::String ((int) k) + ".jpg");
        if (! corvane::test::makeFileKind (kinds[k], file))
            continue;

        for (const auto& road : roads)
        {
            SCOPED_TRACE (juce::String (kinds[k].what) + ", " + road.what);
            // A path leads to the file's folder, with its name in the name box; Return again
            // chooses it.
            juce::String name;
            int returns = 1;
            if (road.road == Road::named)
                name = file.getFileName();
            else if (road.road == Road::namedByPath)
            {
                name = "sub/" + file.getFileName();
                returns = 2;
            }
            else if (road.road == Road::pathBox)
                returns = 0;

            // What the dialog starts in, and the folder it shows when it chooses nothing (none
            // when it chooses the file).
            // A pick starts from a new name of the files' type (a save dialog lists its type's
            // files only), which a folder picked once leaves as it is: saved, or not opened.
            auto start = folder.get();
            if (road.road == Road::named)
                start = sub;
            else if (road.road == Road::suggested)
                start = file;
            else if (road.road == Road::picked)
                start = sub.getChildFile ("new.jpg");
            juce::File shown;
            if (kinds[k].isFolder() && road.road != Road::picked)
                shown = file;
            else if (road.road == Road::pathBox || (road.road == Road::picked && kinds[k].isFolder() && ! road.save))
                shown = sub;
            const auto expected = road.road == Road::picked && kinds[k].isFolder() ? start : file;

            DialogEntry entry (name, returns, road.road == Road::pathBox ? file.getFullPathName() : juce::String(), road.road == Road::picked ? file : juce::File());
            const auto chosen = corvane::showFileDialog ("Dialog", start, "*.jpg;*.png", road.save, false);
            entry.stopTimer();
            ASSERT_TRUE (entry.entered);
            // A suggested name starts in its folder, unless it is a folder itself.
            const bool inItsFolder = road.road == Road::picked || (road.road == Road::suggested && ! kinds[k].isFolder());
            EXPECT_EQ (entry.startedIn.getFullPathName(), (inItsFolder ? sub : start).getFullPathName());
            EXPECT_EQ (chosen.getFullPathName(), shown == juce::File() ? expected.getFullPathName() : juce::String());
            EXPECT_EQ (entry.shown.getFullPathName(), shown.getFullPathName());
        }
    }
}

// Saving over a file asks first, and the question's warning sign is drawn whole inside
// its box, clear of the edges (the framework's look drew it over the box's top-left
// corner, where the window's edges cut it off). Read from the screen.
TEST (FileDialogs, TheReplaceQuestionShowsItsSignInsideItsBox)
{
    corvane::test::TempFolder folder;
    const auto taken = folder.file ("taken.jpg");
    ASSERT_TRUE (taken.replaceWithText ("x"));

    // Return in the dialog, whose name box holds the taken name; then reads the question
    // off the screen once it is drawn and cancels it, and closes the dialog.
    struct Answerer : juce::Timer
    {
        Answerer() { startTimer (10); }

        void timerCallback() override
        {
            auto* modal = juce::Component::getCurrentlyModalComponent();
            if (auto* question = dynamic_cast<juce::AlertWindow*> (modal))
            {
                box = question->getScreenBounds();
                const auto screen = corvane::test::x11::grabScreen (box.expanded (40));
                for (int y = 0; y < screen.getHeight(); ++y)
                    for (int x = 0; x < screen.getWidth(); ++x)
                        if (const auto c = screen.getPixelAt (x, y); c.getRed() > c.getGreen() + 40 && c.getRed() > c.getBlue() + 40)
                            sign = sign.getUnion (juce::Rectangle<int> (x, y, 1, 1) + box.expanded (40).getPosition());
                // Not drawn yet: read again on the next turn.
                if (! sign.isEmpty())
                    question->exitModalState (0);
            }
            else if (auto* dialog = dynamic_cast<juce::DialogWindow*> (modal))
            {
                if (! box.isEmpty())
                    dialog->exitModalState (0);
                else if (! pressed && corvane::test::x11::askForFocus (*dialog))
                    pressed = corvane::test::x11::pressKey (XK_Return);
            }

            if (juce::Time::getMillisecondCounter() > deadline && modal != nullptr)
                modal->exitModalState (0);
        }

        juce::Rectangle<int> box, sign;
        bool pressed = false;
        const juce::uint32 deadline = juce::Time::getMillisecondCounter() + (juce::uint32) corvane::test::hangGuardMs;
    } answerer;

    EXPECT_EQ (corvane::showFileDialog ("Save Image Location", taken, "*.jpg;*.jpeg;*.png;*.tif", true, true), juce::File());
    answerer.stopTimer();
    ASSERT_TRUE (answerer.pressed);
    ASSERT_FALSE (answerer.box.isEmpty()) << "no question";
    ASSERT_FALSE (answerer.sign.isEmpty()) << "no sign";
    EXPECT_TRUE (answerer.box.reduced (4).contains (answerer.sign)) << "sign at " << answerer.sign.toString() << " in the box at " << answerer.box.toString();
}
