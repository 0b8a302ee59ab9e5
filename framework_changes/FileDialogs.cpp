#include "FileDialogs.h"

#include "WindowSystemPaints.h"

#include "platform/FileMoves.h"
#include "platform/MessageBoxes.h"
#include "platform/ModalLoop.h"

#include <string_view>

namespace corvane
{
namespace
{
    const std::vector<FileDialogType>& saveTypes()
    {
        static const std::vector<FileDialogType> types {
            { "JPG", "*.jpg;*.JPG;*.JPEG;*.jpeg" },
            { "PNG", "*.png;*.PNG" },
            { "TIFF", "*.tiff;*.tif;*.TIFF" },
        };
        return types;
    }

    // The first word found (case-sensitive, in this order) decides.
    const FileDialogType* findSingleEntry (const juce::String& wildcard)
    {
        static const std::pair<const char*, FileDialogType> singles[] = {
            { "zhp", { "Project", "*.zhp" } },
            { "zrp", { "Project", "*.zrp" } },
            { "zpl", { "Color Palette", "*.zpl" } },
            { "zepp", { "Project", "*.zepp" } },
            { "binproj", { "Bin Project", "*.binproj" } },
            { "*.*", { "Anything", "*.*" } },
        };

        for (const auto& [word, type] : singles)
            if (wildcard.contains (word))
                return &type;

        return nullptr;
    }

    // Shows the files of one dialog type; switched when the user picks another type.
    class TypeFilter : public juce::FileFilter
    {
    public:
        TypeFilter() : juce::FileFilter ({}) {}

        void setPatterns (const juce::String& patterns)
        {
            filter = std::make_unique<juce::WildcardFileFilter> (patterns.replaceCharacter (',', ';'), "*", juce::String());
        }

        bool isFileSuitable (const juce::File& file) const override { return filter == nullptr || filter->isFileSuitable (file); }
        bool isDirectorySuitable (const juce::File&) const override { return true; }

    private:
        std::unique_ptr<juce::WildcardFileFilter> filter;
    };

    // What the toolkit's browser takes for a folder (File::isDirectory: one bit of the mode,
    // which sockets and block devices carry too) but is none.
    bool looksLikeFolder (const juce::File& file)
    {
        return file.isDirectory() && ! platform::isFolder (file);
    }

    // The toolkit's browser opens whatever File::isDirectory calls a folder. A name given
    // twice (Return in the name box, a double click in the list) is chosen here instead
    // when it is no folder, as any file's name is; one picked in the list fills the name box
    // as a file's does.
    class Browser : public juce::FileBrowserComponent
    {
    public:
        Browser (int browserFlags, const juce::File& initial, const juce::FileFilter* typeFilter, std::function<void (const juce::File&)> chosen)
            : juce::FileBrowserComponent (browserFlags, initial, typeFilter, nullptr), onChosen (std::move (chosen))
        {
        }

        void fileDoubleClicked (const juce::File& file) override
        {
            if (looksLikeFolder (file))
                onChosen (file);
            else
                juce::FileBrowserComponent::fileDoubleClicked (file);
        }

        void selectionChanged() override
        {
            juce::FileBrowserComponent::selectionChanged();
            if (const auto picked = getHighlightedFile(); looksLikeFolder (picked))
                setFileName (picked.getFileName());
        }

    private:
        const std::function<void (const juce::File&)> onChosen;
    };

    class FileDialogContent : public juce::Component,
                              private juce::FileBrowserListener
    {
    public:
        FileDialogContent (const juce::File& current, const juce::String& wildcard, bool save, bool warn)
            : types (getFileDialogTypes (save, wildcard)),
              defaultExtension (getFileDialogDefaultExtension (save, wildcard)),
              isSave (save),
              warnAboutOverwriting (warn)
        {
            const int preselected = getPreselectedFileDialogType (save, current, wildcard);
            filter.setPatterns (types[(size_t) juce::jlimit (1, (int) types.size(), preselected) - 1].patterns);

            const int browserFlags = (save ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode)
                                     | juce::FileBrowserComponent::canSelectFiles;
            // A suggested name that is no folder starts in its own folder, whatever it is.
            const bool suggestsName = looksLikeFolder (current);
            browser = std::make_unique<Browser> (browserFlags, suggestsName ? current.getParentDirectory() : current, &filter, [this] (const juce::File& file)
                                                 { confirm (file); });
            if (suggestsName)
                browser->setFileName (current.getFileName());
            browser->addListener (this);
            addAndMakeVisible (*browser);

            // The name box is the first to take the keyboard: a name typed as the dialog
            // opens goes into it, and Return opens or saves that file. It keeps Escape
            // to itself, so the dialog is closed from there.
            for (auto* child : browser->getChildren())
            {
                if (auto* box = dynamic_cast<juce::TextEditor*> (child))
                {
                    box->setExplicitFocusOrder (1);
                    box->onEscapeKey = [this]
                    { close (0); };

                    // A path typed with a "/" leads into what it names when the browser takes
                    // that for a folder, and empties the name box after.
                    box->onReturnKey = [this, box, open = box->onReturnKey]
                    {
                        const auto typed = browser->getSelectedFile (0);
                        if (box->getText().containsChar ('/') && looksLikeFolder (typed))
                            showInItsFolder (typed);
                        else if (open != nullptr)
                            open();
                    };
                }
            }

            for (size_t i = 0; i < types.size(); ++i)
                typeBox.addItem (types[i].name + " (" + types[i].patterns + ")", (int) i + 1);
            typeBox.setSelectedId (juce::jlimit (1, (int) types.size(), preselected), juce::dontSendNotification);
            typeBox.onChange = [this]
            {
                filter.setPatterns (types[(size_t) typeBox.getSelectedId() - 1].patterns);
                browser->refresh();
            };
            addAndMakeVisible (typeBox);

            okButton.setButtonText (save ? "Save" : "Open");
            okButton.onClick = [this]
            { confirm (browser->getSelectedFile (0)); };
            cancelButton.onClick = [this]
            { close (0); };
            addAndMakeVisible (okButton);
            addAndMakeVisible (cancelButton);

            setSize (640, 480);
        }

        ~FileDialogContent() override { browser->removeListener (this); }

        void parentHierarchyChanged() override
        {
            // The window would keep the focus itself, where keys reach nothing; without
            // wanting it, it hands the focus to the name box whenever it is given it.
            if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
                window->setWantsKeyboardFocus (false);
        }

        void resized() override
        {
            auto area = getLocalBounds().reduced (8);
            auto bottom = area.removeFromBottom (28);
            cancelButton.setBounds (bottom.removeFromRight (90));
            bottom.removeFromRight (8);
            okButton.setBounds (bottom.removeFromRight (90));
            bottom.removeFromRight (8);
            typeBox.setBounds (bottom);
            area.removeFromBottom (8);
            browser->setBounds (area);
        }

        juce::File chosen;

    private:
        void selectionChanged() override {}
        void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
        void fileDoubleClicked (const juce::File& file) override { confirm (file); }

        // A path typed into the path box leads into what it names when the browser takes
        // that for a folder: it goes to the folder that holds it, as for any file there.
        void browserRootChanged (const juce::File& root) override
        {
            if (looksLikeFolder (root))
                browser->setRoot (root.getParentDirectory());
        }

        // As the browser shows a file whose path is typed into the name box: its folder, its
        // name in the name box.
        void showInItsFolder (const juce::File& file)
        {
            browser->setRoot (file.getParentDirectory());
            browser->setFileName (file.getFileName());
        }

        void confirm (juce::File file)
        {
            if (file == juce::File() || platform::isFolder (file))
                return;

            if (isSave)
            {
                if (file.getFileExtension().isEmpty() && defaultExtension.isNotEmpty())
                    file = file.withFileExtension (defaultExtension);

                if (warnAboutOverwriting && file.exists()
                    && platform::askOkCancel (file.getFileName(),
                                              file.getFileName() + " already exists.\nDo you want to replace it?",
                                              platform::MessageIcon::warning)
                           != platform::Answer::ok)
                    return;
            }
            else if (! file.exists())
            {
                // Anything there but a folder is chosen: its opening says what it is.
                return;
            }

            chosen = file;
            close (1);
        }

        void close (int result)
        {
            if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
                window->exitModalState (result);
        }

        const std::vector<FileDialogType> types;
        const juce::String defaultExtension;
        const bool isSave, warnAboutOverwriting;
        TypeFilter filter;
        std::unique_ptr<Browser> browser;
        juce::ComboBox typeBox;
        juce::TextButton okButton, cancelButton { "Cancel" };
    };
} // namespace

std::vector<FileDialogType> getFileDialogTypes (bool isSaveDialog, const juce::String& wildcard)
{
    if (const auto* single = findSingleEntry (wildcard))
        return { *single };

    if (isSaveDialog)
        return saveTypes();

    auto types = saveTypes();
    types.insert (types.begin(), { "All", "*.jpg;*.JPG;*.JPEG;*.jpeg;*.png;*.PNG;*.tiff;*.tif;*.TIFF" });
    return types;
}

int getPreselectedFileDialogType (bool isSaveDialog, const juce::File& suggestedFile, const juce::String& wildcard)
{
    if (! isSaveDialog || findSingleEntry (wildcard) != nullptr)
        return 1;

    const auto extension = suggestedFile.getFileExtension().toLowerCase();
    if (extension == ".jpg" || extension == ".jpeg")
        return 1;
    if (extension == ".tiff" || extension == ".tif")
        return 3;
    return 2;
}

juce::String getFileDialogDefaultExtension (bool isSaveDialog, const juce::String& wildcard)
{
    if (! isSaveDialog)
        return "png";

    juce::StringArray tokens;
    tokens.addTokens (wildcard, ";,", "\"'");
    tokens.trim();
    tokens.removeEmptyStrings();

    if (tokens.size() == 1 && tokens[0].removeCharacters ("*.").isNotEmpty())
        return tokens[0].fromFirstOccurrenceOf (".", false, false);

    return "png";
}

void joinRelativePath (const std::string& base, std::string& path)
{
    std::string relative;
    relative.reserve (path.size());
    for (size_t i = 0; i < path.size(); ++i)
    {
        if (path[i] != '\\')
        {
            relative += path[i];
            continue;
        }

        relative += '/';
        if (i + 1 < path.size() && path[i + 1] == '\\')
            ++i;
    }

    // "." and ".." only as whole steps: ".hidden" and "..x" are names.
    const auto startsWithStep = [&relative] (size_t dots)
    { return relative.size() >= dots && relative.compare (0, dots, dots == 1 ? "." : "..") == 0 && (relative.size() == dots || relative[dots] == '/'); };

    std::string joined = base;
    std::string_view rest = relative;

    if (startsWithStep (2))
    {
        // Up one folder; a base without a "/" before its last name stays as it is.
        const auto last = joined.find_last_not_of ('/');
        if (last != std::string::npos)
            if (const auto slash = joined.rfind ('/', last); slash != std::string::npos)
                joined.erase (slash);
        rest.remove_prefix (2);
    }
    else if (startsWithStep (1))
    {
        rest.remove_prefix (1);
    }

    if (! rest.empty())
    {
        const bool baseEndsWithSlash = ! joined.empty() && joined.back() == '/';
        if (rest.front() == '/')
        {
            if (baseEndsWithSlash)
                rest.remove_prefix (1);
        }
        else if (! joined.empty() && ! baseEndsWithSlash)
        {
            joined += '/';
        }

        joined += rest;
    }

    path = std::move (joined);
}

juce::File showFileDialog (const juce::String& title,
                           const juce::File& currentFileOrFolder,
                           const juce::String& wildcard,
                           bool isSaveDialog,
                           bool warnAboutOverwriting)
{
    FileDialogContent content (currentFileOrFolder, wildcard, isSaveDialog, warnAboutOverwriting);

    juce::DialogWindow::LaunchOptions options;
    options.content.setNonOwned (&content);
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour (0xff303030);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;

    int result = 0;
    {
        const platform::ScopedFocusReturn focus;
        {
            const std::unique_ptr<juce::DialogWindow> window (options.create());
            result = platform::runModalLoop (*window);
        }

        // Whatever the caller does next, the window shows again what the dialog covered.
        // The window system's reports of the focus are handled with it: the toolkit gives
        // the focus that comes back to the window itself, so the component that had it
        // takes it back only after them.
        paintUncoveredAreasNow();
    }

    return result != 0 ? content.chosen : juce::File();
}

} // namespace corvane
