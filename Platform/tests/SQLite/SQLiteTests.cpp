/*
 * Exercises the SQLite wrapper against real databases, in memory where the content may vanish and
 * in a temporary folder where files and reopening matter. Values go in through bound parameters
 * and come back as variants, so a comparison covers the kind of a value as well as its content.
 * The checks also cover errors and their codes, nested transactions, foreign keys and the way
 * paths and identifiers are handled. Each test opens its own database, so none depends on
 * another's tables.
 */
#include "Platform/SQLite/SQLiteDatabase.h"
#include "Platform/SQLite/SQLiteError.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

using namespace platform;

namespace {

using platform::testsupport::TemporaryFolder;

// The table name becomes part of the SQL text, since a parameter cannot stand for an identifier; a
// name that needs quoting must arrive quoted. count(*) yields one row even for an empty table, so
// at(0) finds it.
int64_t count(SQLiteDatabase& database, const char* table)
{
    auto rows = database.query(std::string("SELECT count(*) FROM ") + table);
    return std::get<int64_t>(rows.at(0).at(0));
}

} // namespace

TEST(SQLite, EveryValueKindRoundTripsThroughBoundParameters)
{
    auto database = SQLiteDatabase::inMemory();
    // A column without a declared type converts nothing on storage, so what is read back has the
    // kind that was bound.
    database.execute("CREATE TABLE item (value)");
    // Values chosen to expose a lossy path. The integer is one past 2^53 in size and would change
    // if it went through a double. The length 40 keeps the text beyond its zero byte, where a C
    // string would stop. The empty blob and the empty string must come back as themselves, neither
    // as NULL nor as each other.
    const std::vector<SQLiteValue> values{nullptr,
        int64_t{-9007199254740993},
        2.5,
        std::string("line\nwith 'quotes' and \"more\" and \0 byte", 40),
        std::vector<uint8_t>{0, 255, 7},
        std::vector<uint8_t>{},
        std::string()};
    for (const auto& value : values)
        database.execute("INSERT INTO item (value) VALUES (?)", {value});

    auto rows = database.query("SELECT value FROM item ORDER BY rowid");
    ASSERT_EQ(rows.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(rows[i].at(0), values[i]) << "row " << i;
}

TEST(SQLite, TextThatLooksLikeSqlStaysData)
{
    auto database = SQLiteDatabase::inMemory();
    database.execute("CREATE TABLE person (name TEXT)");
    // Pasted between quotes, this text would close the literal and drop the table. Bound, it is
    // stored and compared as a whole.
    const std::string hostile = "x'); DROP TABLE person; --";
    database.execute("INSERT INTO person (name) VALUES (?)", {hostile});

    auto rows = database.query("SELECT name FROM person WHERE name = ?", {hostile});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<std::string>(rows[0][0]), hostile);
    EXPECT_EQ(count(database, "person"), 1);
}

TEST(SQLite, RefusesMoreThanOneStatementButAllowsTrailingComments)
{
    auto database = SQLiteDatabase::inMemory();
    database.execute("CREATE TABLE t (a)");
    try {
        // The error has to come from prepare itself, before any step, so neither the insert nor
        // the drop takes effect: the table is still there and holds 0 rows.
        database.prepare("INSERT INTO t VALUES (1); DROP TABLE t");
        FAIL() << "a second statement was accepted";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_MISUSE);
    }
    EXPECT_EQ(count(database, "t"), 0);
    EXPECT_NO_THROW(database.execute("INSERT INTO t VALUES (1); -- a note\n  "));
    EXPECT_EQ(count(database, "t"), 1);
}

TEST(SQLite, ErrorsCarryTheReasonAndTheCode)
{
    auto database = SQLiteDatabase::inMemory();
    database.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL)");

    struct Case {
        const char* sql;
        std::vector<SQLiteValue> parameters;
        int primaryCode;
        const char* inMessage;
    };
    // Primary codes are compared because SQLite can report a finer extended code, such as one for
    // NOT NULL, whose low byte is SQLITE_CONSTRAINT. The last two entries cover two values for one
    // placeholder and a text with no statement in it.
    const Case cases[] = {
        {"SELEKT 1", {}, SQLITE_ERROR, "syntax error"},
        {"SELECT * FROM missing", {}, SQLITE_ERROR, "no such table: missing"},
        {"INSERT INTO t (name) VALUES (?)", {nullptr}, SQLITE_CONSTRAINT, "NOT NULL"},
        {"INSERT INTO t (name) VALUES (?)", {std::string("a"), std::string("b")}, SQLITE_RANGE, "bind 2 values"},
        {"   ", {}, SQLITE_MISUSE, "holds none"},
    };
    for (const auto& c : cases) {
        try {
            database.execute(c.sql, c.parameters);
            ADD_FAILURE() << "no error for " << c.sql;
        } catch (const SQLiteError& error) {
            EXPECT_EQ(error.primaryResultCode(), c.primaryCode) << c.sql;
            EXPECT_NE(std::string(error.what()).find(c.inMessage), std::string::npos) << error.what();
        }
    }
}

TEST(SQLite, ReadingAColumnNeedsARowAndAValidIndex)
{
    auto database = SQLiteDatabase::inMemory();
    auto statement = database.prepare("SELECT 1, 'a'");
    // A column can be read only while the statement stands on a row: not before the first step,
    // nor after the step that returned false. reset() makes the statement ready to run again.
    EXPECT_THROW(statement.column(0), SQLiteError);
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.columnInt64(0), 1);
    EXPECT_EQ(statement.columnText(1), "a");
    EXPECT_THROW(statement.column(2), SQLiteError);
    EXPECT_FALSE(statement.step());
    EXPECT_THROW(statement.column(0), SQLiteError);
    statement.reset();
    EXPECT_TRUE(statement.step());
}

TEST(SQLite, TransactionsCommitOrRollBackAsAWhole)
{
    auto database = SQLiteDatabase::inMemory();
    database.execute("CREATE TABLE t (a)");

    database.transaction([&] {
        database.execute("INSERT INTO t VALUES (1)");
        database.execute("INSERT INTO t VALUES (2)");
    });
    EXPECT_EQ(count(database, "t"), 2);

    EXPECT_THROW(database.transaction([&] {
        database.execute("INSERT INTO t VALUES (3)");
        throw std::runtime_error("stop");
    }),
        std::runtime_error);
    EXPECT_EQ(count(database, "t"), 2);
    // The exception must not leave the transaction open, or later statements would silently become
    // part of it.
    EXPECT_FALSE(database.isInTransaction());

    // An inner failure caught by the outer body undoes only the inner part.
    const int64_t result = database.transaction([&] {
        database.execute("INSERT INTO t VALUES (4)");
        try {
            database.transaction([&] {
                database.execute("INSERT INTO t VALUES (5)");
                database.execute("INSERT INTO missing VALUES (6)");
            });
        } catch (const SQLiteError&) {
        }
        // Counted before the outer commit: 1, 2 and 4 are there, while 5 went with the failed
        // insert into the missing table. The body's return value is passed out by transaction().
        return count(database, "t");
    });
    EXPECT_EQ(result, 3);
    auto rows = database.query("SELECT a FROM t ORDER BY a");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::get<int64_t>(rows[2][0]), 4);
}

TEST(SQLite, ForeignKeysAreEnforced)
{
    auto database = SQLiteDatabase::inMemory();
    database.execute("CREATE TABLE parent (id TEXT PRIMARY KEY)");
    database.execute("CREATE TABLE child (parent TEXT REFERENCES parent(id) ON DELETE SET NULL)");
    database.execute("INSERT INTO parent VALUES ('p')");
    database.execute("INSERT INTO child VALUES ('p')");
    EXPECT_THROW(database.execute("INSERT INTO child VALUES ('nobody')"), SQLiteError);
    database.execute("DELETE FROM parent WHERE id = ?", {std::string("p")});
    // Only the deleted parent row counts; the child row that ON DELETE SET NULL changes is not
    // included.
    EXPECT_EQ(database.changes(), 1);
    auto rows = database.query("SELECT parent FROM child");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(rows[0][0]));
}

TEST(SQLite, AFileKeepsWhatWasCommittedAcrossConnections)
{
    TemporaryFolder folder;
    const auto file = folder.path() / "store.sqlite";
    {
        SQLiteDatabase database(file);
        database.execute("CREATE TABLE t (a REAL)");
        database.transaction([&] { database.execute("INSERT INTO t VALUES (?)", {1.25}); });
        try {
            database.transaction([&] {
                database.execute("INSERT INTO t VALUES (?)", {9.0});
                throw std::runtime_error("abandon");
            });
        } catch (const std::runtime_error&) {
        }
    }
    // The first connection was closed at the end of the block above, so this one sees only what
    // reached the file: 1.25, and not the abandoned 9.0.
    SQLiteDatabase reopened(file, SQLiteDatabase::OpenMode::readOnly);
    auto rows = reopened.query("SELECT a FROM t");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<double>(rows[0][0]), 1.25);
    EXPECT_THROW(reopened.execute("INSERT INTO t VALUES (2)"), SQLiteError);
}

TEST(SQLite, ARelativePathAlwaysNamesAFile)
{
    // Names SQLite could take for a URI or for a private in-memory database.
    TemporaryFolder folder;
    const auto previous = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back at the end, while the
    // folder still exists.
    std::filesystem::current_path(folder.path());
    for (const std::string name : {"file:notes.sqlite?mode=memory", ":memory:"}) {
        SCOPED_TRACE(name);
        {
            // Braces matter here: with parentheses the line would declare a function that takes a
            // path called name.
            SQLiteDatabase database{std::filesystem::path(name)};
            database.execute("CREATE TABLE IF NOT EXISTS t (a)");
            database.execute("INSERT INTO t VALUES (1)");
        }
        EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / name));
        // A second connection finding the row shows that the data went to the file; a private
        // in-memory database would have been lost with the first.
        SQLiteDatabase reopened{std::filesystem::path(name)};
        EXPECT_EQ(count(reopened, "t"), 1);
    }
    std::filesystem::current_path(previous);
}

TEST(SQLite, OpeningWhatCannotBeOpenedFailsWithThePath)
{
    TemporaryFolder folder;
    const auto missing = folder.path() / "no-such-folder" / "store.sqlite";
    try {
        SQLiteDatabase database(missing);
        FAIL() << "opened a file in a missing folder";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.primaryResultCode(), SQLITE_CANTOPEN);
        EXPECT_NE(std::string(error.what()).find(missing.string()), std::string::npos);
    }
    // readWrite opens only what exists, unlike the default mode, which created store.sqlite in an
    // earlier test. The check below makes sure that no empty file is left behind.
    EXPECT_THROW(SQLiteDatabase(folder.path() / "absent.sqlite", SQLiteDatabase::OpenMode::readWrite), SQLiteError);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "absent.sqlite"));
}

TEST(SQLite, QuotesIdentifiers)
{
    EXPECT_EQ(SQLiteDatabase::quoteIdentifier("Template"), "\"Template\"");
    // A quote inside the name is doubled, so it cannot end the identifier early: a"b becomes
    // "a""b".
    EXPECT_EQ(SQLiteDatabase::quoteIdentifier("a\"b"), "\"a\"\"b\"");
    auto database = SQLiteDatabase::inMemory();
    database.execute("CREATE TABLE " + SQLiteDatabase::quoteIdentifier("Template") + " (a)");
    EXPECT_EQ(count(database, "\"Template\""), 0);
}
