/*
 * Stores images and byte blocks under text keys in SQLite files in the product folder. The calls
 * that take a database name each open their own connection, which creates a missing file and
 * table, and close it on return. writeBlob() scrambles a copy of the bytes before insertBlob(),
 * and readBlob() applies the same scramble after selectBlob() to restore them; the two SQL helpers
 * themselves handle the bytes as stored. Writers return SQLite result codes, while readers report
 * failure as false or an empty result.
 */
#include "image/SxImageStore.h"

#include "framework_changes/SafeUtf8.h"
#include "image/XorScramble.h"
#include "platform/PlatformFolders.h"

#include <sqlite3.h>

#include <limits>
#include <memory>

namespace
{
constexpr const char* productName = "Corvane Black & White";

// Declare a Connection before its Statements: destruction then finalises them first, and
// sqlite3_close refuses to close a connection with statements still open.
struct ConnectionCloser
{
    void operator() (sqlite3* db) const { sqlite3_close (db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinaliser
{
    void operator() (sqlite3_stmt* statement) const { sqlite3_finalize (statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinaliser>;

// Opens (creating when missing) the database and makes sure the table exists; null for
// names that are refused or a file that cannot be opened.
Connection open (const juce::String& table, const juce::String& databaseName)
{
    if (! SxImageStore::isValidTableName (table) || ! SxImageStore::isValidDatabaseName (databaseName))
        return nullptr;

    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2 (SxImageStore::getDatabasePath (databaseName).getFullPathName().toRawUTF8(),
                                        &raw,
                                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                        nullptr);
    // SQLite usually hands back a handle even when opening fails, so it is wrapped before the
    // result is checked and gets closed either way.
    Connection db (raw);
    if (result != SQLITE_OK)
        return nullptr;

    SxImageStore::createTable (db.get(), table); // an existing table is fine
    return db;
}

Statement prepare (sqlite3* db, const juce::String& sql, int& result)
{
    sqlite3_stmt* raw = nullptr;
    result = sqlite3_prepare_v2 (db, sql.toRawUTF8(), -1, &raw, nullptr);
    return Statement (result == SQLITE_OK ? raw : nullptr);
}

// The key is parameter 1 in every statement here that takes one. SQLITE_TRANSIENT makes SQLite
// copy the text, so the string need not outlive the call.
int bindKey (sqlite3_stmt* statement, const juce::String& key)
{
    return sqlite3_bind_text (statement, 1, key.toRawUTF8(), -1, SQLITE_TRANSIENT);
}

// Steps once and finalises; the finalisation carries the step's error, if any.
int stepOnce (Statement statement)
{
    sqlite3_step (statement.get());
    // release() gives up ownership first; otherwise the deleter would finalise the statement a
    // second time.
    return sqlite3_finalize (statement.release());
}

juce::Image decodeStoredImage (const void* data, size_t size)
{
    // The format is detected from the bytes, and unrecognised data gives an invalid image.
    return juce::ImageFileFormat::loadFrom (data, size);
}
} // namespace

namespace SxImageStore
{
// SQL cannot bind a table name as a parameter, so names are joined into the statement text
// unquoted and must pass this check first. "img_1" passes; "1img" and "my-table" do not.
bool isValidTableName (const juce::String& table)
{
    const auto isLetter = [] (juce::juce_wchar c)
    { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (table.isEmpty() || ! isLetter (table[0]))
        return false;
    for (auto c : table)
        if (! isLetter (c) && ! (c >= '0' && c <= '9'))
            return false;
    return true;
}

bool isValidDatabaseName (const juce::String& name)
{
    // Separators and the two dot names would lead getChildFile to another folder. Dots within a
    // name, as in "a..b", are fine.
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\")
           && ! name.containsChar (0);
}

juce::File getDatabasePath (const juce::String& name)
{
    if (! isValidDatabaseName (name))
        return {};
    return corvane::platform::getProductFolder (productName).getChildFile (name);
}

int createTable (sqlite3* db, const juce::String& table)
{
    if (! isValidTableName (table))
        return SQLITE_MISUSE;
    // There is no IF NOT EXISTS, so an existing table gives an error code, which open() ignores.
    // The primary key is what makes a second insert of the same key fail.
    const auto sql = "CREATE TABLE " + table + "(key TEXT PRIMARY KEY, value BLOB)";
    return sqlite3_exec (db, sql.toRawUTF8(), nullptr, nullptr, nullptr);
}

// A missing key returns SQLITE_OK with found false, so callers must look at found as well as the
// result. A NULL or zero-length value also counts as not found.
int selectBlob (sqlite3* db, const juce::String& table, const juce::String& key, juce::MemoryBlock& out, bool& found)
{
    found = false;
    if (! isValidTableName (table))
        return SQLITE_MISUSE;

    int result = SQLITE_OK;
    auto statement = prepare (db, "SELECT value FROM " + table + " WHERE key = ?", result);
    if (statement == nullptr)
        return result;
    if ((result = bindKey (statement.get(), key)) != SQLITE_OK)
        return result;

    if (sqlite3_step (statement.get()) == SQLITE_ROW)
    {
        const void* bytes = sqlite3_column_blob (statement.get(), 0);
        const int size = sqlite3_column_bytes (statement.get(), 0);
        if (bytes != nullptr && size > 0)
        {
            // The column pointer is valid only until the statement is stepped or finalised, so the
            // bytes are copied out now.
            out.replaceAll (bytes, (size_t) size);
            found = true;
        }
    }
    // The step's own result was only compared with SQLITE_ROW; finalising returns its error, if
    // there was one.
    return sqlite3_finalize (statement.release());
}

// An existing key is not overwritten: the insert fails with a constraint error and the old value
// stays. To replace a value, remove the key first.
int insertBlob (sqlite3* db, const juce::String& table, const juce::String& key, const void* data, size_t size)
{
    // sqlite3_bind_blob takes the length as an int, so larger blocks are refused before the cast
    // below.
    if (! isValidTableName (table) || size > (size_t) std::numeric_limits<int>::max())
        return SQLITE_MISUSE;

    int result = SQLITE_OK;
    auto statement = prepare (db, "INSERT INTO " + table + "(key, value) VALUES(?, ?)", result);
    if (statement == nullptr)
        return result;
    if ((result = bindKey (statement.get(), key)) != SQLITE_OK
        || (result = sqlite3_bind_blob (statement.get(), 2, data, (int) size, SQLITE_TRANSIENT)) != SQLITE_OK)
        return result;
    return stepOnce (std::move (statement));
}

juce::StringArray getKeys (const juce::String& table, const juce::String& databaseName)
{
    juce::StringArray keys;
    auto db = open (table, databaseName);
    if (db == nullptr)
        return keys;

    int result = SQLITE_OK;
    // In table order; selecting the key alone would walk the key's index in sorted order.
    auto statement = prepare (db.get(), "SELECT * FROM " + table, result);
    if (statement == nullptr)
        return keys;

    // An error ends the loop just as the last row does, so the keys read up to then are returned.
    while (sqlite3_step (statement.get()) == SQLITE_ROW)
    {
        // A NULL key (allowed by a text primary key) names nothing.
        if (const auto* text = sqlite3_column_text (statement.get(), 0))
            keys.add (corvane::stringFromUntrustedUtf8 (reinterpret_cast<const char*> (text),
                                                        (size_t) sqlite3_column_bytes (statement.get(), 0)));
    }
    return keys;
}

int countKeys (const juce::String& table, const juce::String& databaseName)
{
    // Reads every key to count them; rows with a NULL key are left out.
    return getKeys (table, databaseName).size();
}

bool readBlob (juce::MemoryBlock& out, const juce::String& key, const juce::String& table, const juce::String& databaseName)
{
    auto db = open (table, databaseName);
    if (db == nullptr)
        return false;

    // Work happens in a local block, so out changes only when the key was found.
    juce::MemoryBlock bytes;
    bool found = false;
    selectBlob (db.get(), table, key, bytes, found);
    if (! found)
        return false;

    corvane::xorScrambleBuffer (corvane::imageStoreScrambleByte, bytes.getData(), (std::int64_t) bytes.getSize());
    out.swapWith (bytes);
    return true;
}

juce::Image loadImage (const juce::String& key, const juce::String& table, const juce::String& databaseName)
{
    juce::MemoryBlock bytes;
    if (! readBlob (bytes, key, table, databaseName))
        return {};
    return decodeStoredImage (bytes.getData(), bytes.getSize());
}

// SQLITE_CANTOPEN also stands for a refused table or database name.
int writeBlob (const void* data, size_t size, const juce::String& key, const juce::String& table, const juce::String& databaseName)
{
    auto db = open (table, databaseName);
    if (db == nullptr)
        return SQLITE_CANTOPEN;

    // The scramble works in place and the caller's data is const, hence the copy.
    juce::MemoryBlock copy (data, size);
    corvane::xorScrambleBuffer (corvane::imageStoreScrambleByte, copy.getData(), (std::int64_t) copy.getSize());
    return insertBlob (db.get(), table, key, copy.getData(), copy.getSize());
}

int storeImage (const juce::Image& image, const juce::String& key, const juce::String& table, const juce::String& databaseName)
{
    if (! image.isValid())
        return SQLITE_MISUSE;

    // The starting capacity is a guess of a quarter byte per pixel, 200000 bytes for 1000 x 800;
    // the stream grows when the PNG needs more.
    juce::MemoryOutputStream png ((size_t) image.getWidth() * (size_t) image.getHeight() / 4);
    if (! juce::PNGImageFormat().writeImageToStream (image, png))
        return SQLITE_ERROR;
    return writeBlob (png.getData(), png.getDataSize(), key, table, databaseName);
}

int removeKey (const juce::String& key, const juce::String& table, const juce::String& databaseName)
{
    auto db = open (table, databaseName);
    if (db == nullptr)
        return SQLITE_CANTOPEN;

    int result = SQLITE_OK;
    auto statement = prepare (db.get(), "DELETE FROM " + table + " WHERE key = ?", result);
    if (statement == nullptr)
        return result;
    if ((result = bindKey (statement.get(), key)) != SQLITE_OK)
        return result;
    // Deleting a key that does not exist also gives SQLITE_OK.
    return stepOnce (std::move (statement));
}

} // namespace SxImageStore
