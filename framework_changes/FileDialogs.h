#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace corvane
{
// The file dialogs of the program. Whatever wildcard text the caller gives, a dialog
// offers a fixed list of picture types (one list for opening, one for saving), or a
// single entry when the text names a project, a palette or everything ("*.*").

struct FileDialogType
{
    juce::String name;
    // Separated by ";".
    juce::String patterns;

    bool operator== (const FileDialogType&) const = default;
};

std::vector<FileDialogType> getFileDialogTypes (bool isSaveDialog, const juce::String& wildcard);

// The entry shown first, counted from 1: in a save dialog the type of the suggested
// file's extension ("PNG" for any other), in an open dialog "All".
int getPreselectedFileDialogType (bool isSaveDialog, const juce::File& suggestedFile, const juce::String& wildcard);

// Added to a name typed without extension: "png", unless a save dialog's text holds
// exactly one usable pattern.
juce::String getFileDialogDefaultExtension (bool isSaveDialog, const juce::String& wildcard);

// Shows the dialog modally and returns the chosen file, or an invalid File when it was
// cancelled. In a save dialog a name without extension gets the default extension, and
// replacing an existing file is confirmed first when asked for.
juce::File showFileDialog (const juce::String& title,
                           const juce::File& currentFileOrFolder,
                           const juce::String& wildcard,
                           bool isSaveDialog,
                           bool warnAboutOverwriting);

// Joins a relative path onto a base path, the result replacing the relative path:
// backslashes become "/" (a doubled one a single "/"), a leading ".." step takes the
// base's last name off, a leading "." step is dropped, and the join never doubles a
// "/". A path that begins with "/" is appended as it is. Nothing calls it.
void joinRelativePath (const std::string& base, std::string& path);

} // namespace corvane
