#pragma once

#include <juce_graphics/juce_graphics.h>

struct sqlite3;

// A key/value store of encoded pictures in SQLite files in the product's folder: one
// table per collection, "(key TEXT PRIMARY KEY, value BLOB)", the blobs XOR-scrambled.
// Every call opens its own connection and closes it again. Table names must be plain
// identifiers and database names plain file names; anything else is refused (empty
// results, SQLITE_MISUSE) before SQLite sees it. Keys are always bound parameters.
namespace SxImageStore
{
bool isValidTableName (const juce::String& table);
bool isValidDatabaseName (const juce::String& name);

// "<user application data>/<product name>/<name>"; a nonexistent file for a name that is
// not a plain file name.
juce::File getDatabasePath (const juce::String& name);

juce::StringArray getKeys (const juce::String& table, const juce::String& databaseName);
int countKeys (const juce::String& table, const juce::String& databaseName);

// The unscrambled blob of the key; false and out untouched when there is none.
bool readBlob (juce::MemoryBlock& out, const juce::String& key, const juce::String& table, const juce::String& databaseName);
juce::Image loadImage (const juce::String& key, const juce::String& table, const juce::String& databaseName);

// These answer the SQLite result code; an existing key is not replaced.
int writeBlob (const void* data, size_t size, const juce::String& key, const juce::String& table, const juce::String& databaseName);
int storeImage (const juce::Image& image, const juce::String& key, const juce::String& table, const juce::String& databaseName);
int removeKey (const juce::String& key, const juce::String& table, const juce::String& databaseName);

// Statement steps on an open connection; the table must already be validated.
int createTable (sqlite3* db, const juce::String& table);
int selectBlob (sqlite3* db, const juce::String& table, const juce::String& key, juce::MemoryBlock& out, bool& found);
int insertBlob (sqlite3* db, const juce::String& table, const juce::String& key, const void* data, size_t size);
} // namespace SxImageStore
