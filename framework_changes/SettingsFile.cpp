#include "SettingsFile.h"

#include "image/SafeXml.h"
#include "image/Utf8Text.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformFolders.h"
#include "platform/ReplacingFile.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>
#include <set>
#include <unordered_map>

namespace corvane
{
namespace
{
    const char* const fileTag = "PROPERTIES";
    const char* const valueTag = "VALUE";
    const char* const nameAttribute = "name";
    const char* const valueAttribute = "val";

    void showSetAsideMessage (const juce::File& damaged, const juce::File& keptAs)
    {
        const auto text = keptAs == juce::File()
                              ? "The settings file \"" + damaged.getFullPathName()
                                    + "\" could not be read. It is left as it is and will not be changed; "
                                      "the program starts with default settings."
                              : "The settings file \"" + damaged.getFullPathName()
                                    + "\" could not be read. It was kept as \""
                                    + (keptAs.getParentDirectory() == damaged.getParentDirectory() ? keptAs.getFileName() : keptAs.getFullPathName())
                                    + "\" and the program starts with default settings.";

        std::cerr << text << std::endl;
        platform::showMessageBoxAsync ("Settings", text, platform::MessageIcon::warning);
    }

    std::mutex noticeLock;
    SetAsideNotice currentNotice;

    void tellSetAside (const juce::File& damaged, const juce::File& keptAs)
    {
        SetAsideNotice notice;
        {
            const std::scoped_lock lock (noticeLock);
            notice = currentNotice;
        }

        if (notice)
            notice (damaged, keptAs);
        else
            showSetAsideMessage (damaged, keptAs);
    }

    SaveFailureNotice currentSaveNotice;
    // The files whose last save failed: their next failure is not told again.
    std::set<juce::String> failingFiles;

    void tellSaveFailure (const juce::File& file, int errorNumber)
    {
        SaveFailureNotice notice;
        {
            const std::scoped_lock lock (noticeLock);
            if (! failingFiles.insert (file.getFullPathName()).second)
                return;
            notice = currentSaveNotice;
        }

        if (notice)
        {
            notice (file, errorNumber);
            return;
        }

        const auto text = describeSaveFailure (file, errorNumber);
        std::cerr << text << std::endl;
        platform::showMessageBoxAsync ("Settings", text, platform::MessageIcon::warning);
    }

    void noteSaved (const juce::File& file)
    {
        const std::scoped_lock lock (noticeLock);
        failingFiles.erase (file.getFullPathName());
    }
} // namespace

void setSetAsideNotice (SetAsideNotice notice)
{
    const std::scoped_lock lock (noticeLock);
    currentNotice = std::move (notice);
}

void setSaveFailureNotice (SaveFailureNotice notice)
{
    const std::scoped_lock lock (noticeLock);
    currentSaveNotice = std::move (notice);
}

juce::String describeSaveFailure (const juce::File& file, int errorNumber)
{
    return "The settings could not be saved to \"" + file.getFullPathName() + "\": " + platform::describeWriteError (errorNumber) + ".";
}

juce::File setDamagedFileAside (const juce::File& file)
{
    // A link stays, to be written through: the file it leads to is the damaged one.
    const auto damaged = file.isSymbolicLink() ? platform::followLinks (file) : file;
    if (damaged == juce::File())
        return {};

    auto target = damaged.getSiblingFile (damaged.getFileName() + ".damaged");

    for (int n = 2; target.exists(); ++n)
    {
        if (n > 1000)
            return {};

        target = damaged.getSiblingFile (damaged.getFileName() + ".damaged " + juce::String (n));
    }

    return damaged.moveFileTo (target) ? target : juce::File();
}

//==============================================================================
SettingsFile::SettingsFile (const juce::File& fileToUse, int millisecondsBeforeSaving)
    : file (fileToUse), saveDelayMs (millisecondsBeforeSaving)
{
    read();
}

SettingsFile::~SettingsFile()
{
    stopTimer();
    saveIfNeeded();
}

std::optional<juce::StringPairArray> SettingsFile::parse (const void* data, size_t size)
{
    // XML holds no NUL, not even as a reference. Read as text it would become a
    // replacement character, and an element name holding one another name: the value
    // would be lost without a word.
    if (size > 0 && std::memchr (data, 0, size) != nullptr)
        return std::nullopt;

    const auto root = parseUntrustedXml (stringFromUntrustedUtf8 (data, size));

    if (root == nullptr || ! root->hasTagName (fileTag))
        return std::nullopt;

    // The table's own setter searches linearly, which would make a file of many
    // values take quadratic time: the pairs are gathered through a hash index and
    // handed over in one go (a later value of a name replaces the earlier one).
    juce::StringPairArray pairs (false);
    auto& keys = const_cast<juce::StringArray&> (pairs.getAllKeys());
    auto& values = const_cast<juce::StringArray&> (pairs.getAllValues());
    std::unordered_map<juce::String, int> index;

    for (auto* e : root->getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            continue;

        const auto value = e->getFirstChildElement() != nullptr
                               ? xmlOneLineElementText (*e->getFirstChildElement())
                               : e->getStringAttribute (valueAttribute);

        const auto [position, isNew] = index.try_emplace (name, keys.size());

        if (isNew)
        {
            keys.add (name);
            values.add (value);
        }
        else
        {
            values.set (position->second, value);
        }
    }

    return pairs;
}

juce::String SettingsFile::createText (const juce::StringPairArray& pairs)
{
    juce::XmlElement doc (fileTag);
    const auto& keys = pairs.getAllKeys();
    const auto& values = pairs.getAllValues();

    // Appending walks the child list each time: a file of many values is built from
    // its end by prepending, which keeps writing linear.
    for (int i = pairs.size(); --i >= 0;)
    {
        auto* e = new juce::XmlElement (valueTag);
        doc.prependChildElement (e);
        e->setAttribute (nameAttribute, keys[i]);

        // A value that is XML is kept as such, as the framework's writer does.
        if (auto child = parseUntrustedXml (values[i]))
            e->addChildElement (child.release());
        else
            e->setAttribute (valueAttribute, values[i]);
    }

    return doc.toString();
}

void SettingsFile::read()
{
    if (! file.existsAsFile())
        return;

    // An empty file holds nothing the user could want back.
    if (file.getSize() == 0)
        return;

    std::optional<juce::StringPairArray> pairs;

    if (file.getSize() <= maxFileSize)
    {
        juce::MemoryBlock bytes;
        if (file.loadFileAsData (bytes))
            pairs = parse (bytes.getData(), bytes.getSize());
    }

    if (pairs.has_value())
    {
        const juce::ScopedLock sl (getLock());
        getAllProperties() = *pairs;
        return;
    }

    setAside = setDamagedFileAside (file);

    // Saving over a file that could not be moved would lose it.
    if (setAside == juce::File())
        saveDelayMs = -1;

    tellSetAside (file, setAside);
}

bool SettingsFile::save()
{
    const juce::ScopedLock sl (getLock());
    stopTimer();

    // A file that could not be moved aside is never saved over: nothing to tell.
    if (saveDelayMs < 0)
        return false;

    const auto text = createText (getAllProperties());
    errno = 0;

    if (! file.getParentDirectory().createDirectory()
        || ! platform::replaceFileContent (file, text.toRawUTF8(), text.getNumBytesAsUTF8()))
    {
        saveError = errno != 0 ? errno : EIO;
        tellSaveFailure (file, saveError);
        return false;
    }

    saveError = 0;
    needsWriting = false;
    noteSaved (file);
    return true;
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock sl (getLock());
    return ! needsWriting || save();
}

bool SettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock sl (getLock());
    return needsWriting;
}

int SettingsFile::getSaveError() const
{
    const juce::ScopedLock sl (getLock());
    return saveError;
}

void SettingsFile::propertyChanged()
{
    const juce::ScopedLock sl (getLock());
    needsWriting = true;

    if (saveDelayMs > 0)
        startTimer (saveDelayMs);
    else if (saveDelayMs == 0)
        save();
}

void SettingsFile::timerCallback()
{
    saveIfNeeded();
}

//==============================================================================
std::unique_ptr<SettingsFile> openProductPropertiesFile (const juce::String& productName,
                                                         const juce::String& fileName)
{
    const auto file = platform::getProductFolder (productName).getChildFile (fileName + ".plist");
    return std::make_unique<SettingsFile> (file, 3000);
}

std::unique_ptr<SettingsFile> openMainSettingsFile (const juce::String& productName)
{
    return openProductPropertiesFile (productName, productName);
}

} // namespace corvane
