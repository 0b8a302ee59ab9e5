#include "SettingsFile.h"

#include "image/SafeXml.h"
#include "image/Utf8Text.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformFolders.h"
#include "platform/ReplacingFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace corvane
{
namespace
{
    const char* const fileTag = "PROPERTIES";
    const char* const valueTag = "VALUE";
    const char* const nameAttribute = "name";
    const char* const valueAttribute = "val";

    // What a notice nobody replaced says: on standard error, and in a box that does not wait.
    void tellByDefault (const juce::String& text)
    {
        std::cerr << text << std::endl;
        platform::showMessageBoxAsync ("Settings", text, platform::MessageIcon::warning);
    }

    std::mutex noticeLock;
    SetAsideNotice currentNotice;

    void tellSetAside (const juce::File& damaged, const juce::File& keptAs, SetAsideReason why)
    {
        SetAsideNotice notice;
        {
            const std::scoped_lock lock (noticeLock);
            notice = currentNotice;
        }

        if (notice)
            notice (damaged, keptAs, why);
        else
            tellByDefault (describeSetAside (damaged, keptAs, why));
    }

    ReadFailureNotice currentReadNotice;
    // The files whose read failure was told: the colour history opens its file anew at
    // every save, which would tell it again each time.
    std::set<juce::String> unreadFiles;

    void tellReadFailure (const juce::File& file, int errorNumber)
    {
        ReadFailureNotice notice;
        {
            const std::scoped_lock lock (noticeLock);
            if (! unreadFiles.insert (file.getFullPathName()).second)
                return;
            notice = currentReadNotice;
        }

        if (notice)
        {
            notice (file, errorNumber);
            return;
        }

        tellByDefault (describeReadFailure (file, errorNumber));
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

        tellByDefault (describeSaveFailure (file, errorNumber));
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

void setReadFailureNotice (ReadFailureNotice notice)
{
    const std::scoped_lock lock (noticeLock);
    currentReadNotice = std::move (notice);
}

juce::String describeSetAside (const juce::File& file, const juce::File& keptAs, SetAsideReason why)
{
    const auto what = why == SetAsideReason::tooLarge
                          ? "is too large to be a settings file (more than " + juce::String (SettingsFile::maxFileSize / (1024 * 1024)) + " MB)"
                          : juce::String ("is damaged");

    if (keptAs == juce::File())
        return "The settings file \"" + file.getFullPathName() + "\" " + what
               + ". It is left as it is and will not be changed; the program starts with default settings.";

    const auto keptName = keptAs.getParentDirectory() == file.getParentDirectory() ? keptAs.getFileName() : keptAs.getFullPathName();
    return "The settings file \"" + file.getFullPathName() + "\" " + what + ". It was kept as \"" + keptName
           + "\" and the program starts with default settings.";
}

juce::String describeReadFailure (const juce::File& file, int errorNumber)
{
    return "The settings file \"" + file.getFullPathName() + "\" could not be read: " + platform::describeWriteError (errorNumber)
           + ". It is left as it is and will not be changed; the program starts with default settings.";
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

    // Only a file is moved: a device or a pipe there is no damaged settings file.
    struct stat info = {};
    if (::lstat (damaged.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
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
    // The framework's layout, written here: its writer indents every level of a value
    // that is XML two spaces deeper, so a value nested n levels deep would take space in
    // proportion to n squared. Such a value goes on the line of its VALUE instead; white
    // space between elements is no part of it, to either reader.
    juce::MemoryOutputStream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<" << fileTag;

    if (pairs.size() == 0)
    {
        out << "/>\r\n";
        return out.toUTF8();
    }

    out << ">\r\n";
    const auto& keys = pairs.getAllKeys();
    const auto& values = pairs.getAllValues();

    for (int i = 0; i < pairs.size(); ++i)
    {
        out << "  <" << valueTag;
        const auto lineStart = out.getPosition();
        out << ' ' << nameAttribute << "=\"";
        writeXmlEscaped (out, keys[i], true);
        out << '"';

        // A value that is XML is kept as such, as the framework's writer does.
        if (const auto child = parseUntrustedXml (values[i]))
        {
            out << '>' << xmlOneLineElementText (*child) << "</" << valueTag << ">\r\n";
            continue;
        }

        // The framework's writer breaks the line before an attribute when what it wrote of
        // the others is longer than 60 characters, and indents it under the first.
        if (out.getPosition() - lineStart > 60)
            out << "\r\n        ";

        out << ' ' << valueAttribute << "=\"";
        writeXmlEscaped (out, values[i], true);
        out << "\"/>\r\n";
    }

    out << "</" << fileTag << ">\r\n";
    return out.toUTF8();
}

namespace
{
    // The bytes of the regular file at the path (none of one larger than limit, which holds
    // no settings: tooLarge); nothing, errorNumber 0, when no regular file is there. It is
    // looked at before it is opened: a pipe would wait for a writer, /dev/zero never ends.
    std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 limit, int& errorNumber, bool& tooLarge)
    {
        errorNumber = 0;
        tooLarge = false;
        const auto path = file.getFullPathName();
        struct stat info = {};
        if (::stat (path.toRawUTF8(), &info) != 0)
        {
            // Nothing there is no failure; anything else (a loop of links, a folder that may
            // not be searched) keeps what may be there from being read.
            if (errno != ENOENT && errno != ENOTDIR)
                errorNumber = errno;
            return std::nullopt;
        }
        if (! S_ISREG (info.st_mode))
            return std::nullopt;

        const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
        {
            errorNumber = errno;
            return std::nullopt;
        }

        juce::MemoryBlock bytes;
        const bool regular = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode);
        tooLarge = regular && info.st_size > limit;
        if (regular && ! tooLarge)
        {
            const auto wanted = (size_t) info.st_size;
            bytes.setSize (wanted);
            size_t got = 0;
            while (got < wanted)
            {
                const auto n = ::read (fd, static_cast<char*> (bytes.getData()) + got, wanted - got);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    errorNumber = errno;
                if (n <= 0)
                    break;
                got += (size_t) n;
            }
            bytes.setSize (got);
        }
        ::close (fd);

        if (! regular || errorNumber != 0)
            return std::nullopt;
        return bytes;
    }
} // namespace

void SettingsFile::read()
{
    bool tooLarge = false;
    const auto bytes = readRegularFile (file, maxFileSize, readError, tooLarge);

    // A file that cannot be read may be whole: it is left as it is and never saved over.
    if (readError != 0)
    {
        saveDelayMs = -1;
        tellReadFailure (file, readError);
        return;
    }

    // Nothing there, or something that is no file (a save says what), or an empty file,
    // which holds nothing the user could want back.
    if (! bytes.has_value() || (bytes->isEmpty() && ! tooLarge))
        return;

    std::optional<juce::StringPairArray> pairs;

    if (! tooLarge)
        pairs = parse (bytes->getData(), bytes->getSize());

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

    tellSetAside (file, setAside, tooLarge ? SetAsideReason::tooLarge : SetAsideReason::damaged);
}

bool SettingsFile::save()
{
    const juce::ScopedLock sl (getLock());
    stopTimer();

    // A file that could not be read or moved aside is never saved over: nothing to tell
    // beyond what its reading told.
    if (saveDelayMs < 0)
    {
        saveError = readError;
        return false;
    }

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
