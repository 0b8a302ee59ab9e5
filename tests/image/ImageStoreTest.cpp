/*
 * Exercises the SQLite picture store through its static functions and checks the outcome from
 * outside. The fixture prepares one file path per test; the store gets only the bare file name,
 * while the raw query helper opens the full path, so both have to resolve to the same file. This
 * lets a test read what the store wrote with plain SQL, or plant rows without going through the
 * store.
 */
#include "image/SxImageStore.h"
#include "image/XorScramble.h"
#include "platform/PlatformFolders.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace juce
{
// GoogleTest finds this by argument-dependent lookup, so it has to live in the namespace of
// StringArray. The items { "k", "junk" } show as {k|junk} in a failure message.
void PrintTo (const StringArray& strings, std::ostream* out)
{
    *out << "{" << strings.joinIntoString ("|") << "}";
}
} // namespace juce

namespace
{
// Each test gets its own database file in the product folder of the test's home.
class ImageStore : public testing::Test
{
protected:
    void SetUp() override
    {
        // This must be the folder the store itself resolves names against; otherwise rawQuery
        // would look at a different file from the one the store writes.
        folder = corvane::platform::getProductFolder ("Corvane Black & White");
        ASSERT_TRUE (folder.createDirectory());
        // Test names are unique within the fixture, so no two of its tests share a database.
        database = juce::String (testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db";
        path = folder.getChildFile (database);
        // Removes what an earlier run left behind, since the first test relies on the file being
        // absent.
        path.deleteFile();
    }

    // Runs a statement straight on the file, outside the store.
    juce::StringArray rawQuery (const juce::String& sql) const
    {
        // Errors are not reported: a failed open or statement just gives no rows, so an empty
        // result alone does not prove that the statement ran.
        sqlite3* db = nullptr;
        juce::StringArray rows;
        if (sqlite3_open (path.getFullPathName().toRawUTF8(), &db) == SQLITE_OK)
            sqlite3_exec (
                db,
                sql.toRawUTF8(),
                [] (void* context, int columns, char** values, char**)
                {
                    auto& out = *static_cast<juce::StringArray*> (context);
                    for (int i = 0; i < columns; ++i)
                        out.add (values[i] != nullptr ? values[i] : "<null>");
                    // Any value but zero would make SQLite abort the query.
                    return 0;
                },
                &rows,
                nullptr);
        sqlite3_close (db);
        return rows;
    }

    static juce::Image picture()
    {
        juce::Image image (juce::Image::ARGB, 4, 3, true);
        image.setPixelAt (1, 2, juce::Colour (0xff336699));
        return image;
    }

    juce::File folder, path;
    juce::String database;
};
} // namespace

TEST_F (ImageStore, ReadingAMissingDatabaseCreatesItWithTheTable)
{
    EXPECT_FALSE (SxImageStore::loadImage ("k", "t", database).isValid());
    ASSERT_TRUE (path.existsAsFile());
    // SQLite keeps the text of the CREATE statement, so even a change of spacing in the store's
    // SQL fails here.
    EXPECT_EQ (rawQuery ("SELECT sql FROM sqlite_master WHERE type = 'table'"), juce::StringArray ("CREATE TABLE t(key TEXT PRIMARY KEY, value BLOB)"));
    EXPECT_TRUE (SxImageStore::getKeys ("t", database).isEmpty());
}

TEST_F (ImageStore, PicturesRoundTripScrambledUnderBoundKeys)
{
    // The quote in the second key would end a string literal if keys were pasted into the SQL; the
    // third key is not ASCII.
    const juce::String keys[] = { "plain", "it's; DROP TABLE t; --", juce::CharPointer_UTF8 ("gr\xc3\xa4in") };
    for (const auto& key : keys)
        ASSERT_EQ (SxImageStore::storeImage (picture(), key, "t", database), SQLITE_OK) << key;

    // The comparison depends on order: keys come back as they were stored, not sorted, which would
    // put "plain" last.
    EXPECT_EQ (SxImageStore::getKeys ("t", database), juce::StringArray (keys, 3));
    EXPECT_EQ (SxImageStore::countKeys ("t", database), 3);

    const auto loaded = SxImageStore::loadImage (keys[1], "t", database);
    ASSERT_TRUE (loaded.isValid());
    EXPECT_EQ (loaded.getWidth(), 4);
    EXPECT_EQ (loaded.getPixelAt (1, 2), juce::Colour (0xff336699));

    // The stored bytes are the PNG file XOR the store's byte.
    juce::MemoryBlock blob;
    ASSERT_TRUE (SxImageStore::readBlob (blob, "plain", "t", database));
    EXPECT_EQ (static_cast<const char*> (blob.getData())[1], 'P');
    // SQL counts bytes from 1, so substr (value, 2, 3) takes offsets 1 to 3, the letters PNG of
    // the file signature. hex() writes two upper-case digits a byte, hence the padding and
    // upper-casing below.
    const auto stored = rawQuery ("SELECT hex(substr(value, 2, 3)) FROM t WHERE key = 'plain'");
    const juce::uint8 x = corvane::imageStoreScrambleByte;
    EXPECT_EQ (stored, juce::StringArray (juce::String::toHexString ((int) ('P' ^ x)).paddedLeft ('0', 2).toUpperCase() + juce::String::toHexString ((int) ('N' ^ x)).paddedLeft ('0', 2).toUpperCase() + juce::String::toHexString ((int) ('G' ^ x)).paddedLeft ('0', 2).toUpperCase()));

    // An existing key is not replaced; removing takes only that key.
    const char other[] = "other";
    EXPECT_NE (SxImageStore::writeBlob (other, sizeof (other), "plain", "t", database), SQLITE_OK);
    EXPECT_TRUE (SxImageStore::loadImage ("plain", "t", database).isValid());
    EXPECT_EQ (SxImageStore::removeKey (keys[1], "t", database), SQLITE_OK);
    EXPECT_EQ (SxImageStore::getKeys ("t", database), juce::StringArray (keys[0], keys[2]));

    // Filled beforehand so that a failed read can be seen to leave the caller's block as it was.
    auto untouched = juce::MemoryBlock (other, 3);
    EXPECT_FALSE (SxImageStore::readBlob (untouched, keys[1], "t", database));
    EXPECT_EQ (untouched, juce::MemoryBlock (other, 3));
}

TEST_F (ImageStore, UnsafeTableAndDatabaseNamesAreRefused)
{
    ASSERT_EQ (SxImageStore::storeImage (picture(), "k", "t", database), SQLITE_OK);

    // Several names start with a valid "t", so checking only the first character would let them
    // through.
    const juce::String badTables[] = { "t; DROP TABLE t", "", "1t", "t t", "t--", "t\"", "t(", juce::CharPointer_UTF8 ("t\xc3\xa4") };
    for (const auto& table : badTables)
    {
        SCOPED_TRACE (table.toStdString());
        EXPECT_FALSE (SxImageStore::isValidTableName (table));
        EXPECT_TRUE (SxImageStore::getKeys (table, database).isEmpty());
        EXPECT_NE (SxImageStore::removeKey ("k", table, database), SQLITE_OK);
        EXPECT_NE (SxImageStore::storeImage (picture(), "k", table, database), SQLITE_OK);
    }
    // The second entry is the index SQLite itself adds for a TEXT primary key; anything more would
    // be a table made under a refused name.
    EXPECT_EQ (rawQuery ("SELECT name FROM sqlite_master"), juce::StringArray ("t", "sqlite_autoindex_t_1"));
    EXPECT_EQ (SxImageStore::getKeys ("t", database), juce::StringArray ("k"));
    for (const char* table : { "t", "_x", "Grain_Thumbs2" })
        EXPECT_TRUE (SxImageStore::isValidTableName (table)) << table;

    for (const char* name : { "", ".", "..", "../escape.db", "a/b.db", "a\\b.db", "/tmp/x.db" })
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (SxImageStore::isValidDatabaseName (name));
        EXPECT_EQ (SxImageStore::getDatabasePath (name), juce::File());
        EXPECT_NE (SxImageStore::storeImage (picture(), "k", "t", name), SQLITE_OK);
        EXPECT_TRUE (SxImageStore::getKeys ("t", name).isEmpty());
    }
    // This is where "../escape.db" would land if it were resolved from the product folder.
    EXPECT_FALSE (folder.getSiblingFile ("escape.db").exists());
}

TEST_F (ImageStore, NullKeysAndDamagedFilesGiveNothing)
{
    ASSERT_EQ (SxImageStore::storeImage (picture(), "k", "t", database), SQLITE_OK);
    // SQLite allows NULL in a primary key that is not an INTEGER one, so this row does go in, and
    // getKeys has to skip it.
    rawQuery ("INSERT INTO t VALUES (NULL, x'00')");
    rawQuery ("INSERT INTO t VALUES ('junk', x'0102')");
    EXPECT_EQ (SxImageStore::getKeys ("t", database), juce::StringArray ("k", "junk"));
    EXPECT_FALSE (SxImageStore::loadImage ("junk", "t", database).isValid());

    const auto broken = folder.getChildFile ("broken.db");
    // SQLite reads the file header lazily, so opening such a file can succeed and the error show
    // only at the first statement.
    ASSERT_TRUE (broken.replaceWithText ("this is not a database, just some text long enough to look like one"));
    EXPECT_TRUE (SxImageStore::getKeys ("t", "broken.db").isEmpty());
    EXPECT_FALSE (SxImageStore::loadImage ("k", "t", "broken.db").isValid());
}
