/*
 * Owns an SQLite connection and runs SQL on it. Both ways of creating a database go through
 * open(), which sets up the connection or throws with no handle left open. SQL then passes through
 * prepare(); execute() and query() add binding and stepping on top of it, and the transaction
 * scopes send their own BEGIN, SAVEPOINT and COMMIT through execute(). Nested scopes share
 * transactionDepth_, which tells each one whether it is the outermost. A moved-from database has a
 * null handle: prepare() refuses it and close() ignores it.
 */
#include "Platform/SQLite/SQLiteDatabase.h"

#include "Platform/SQLite/SQLiteError.h"

#include <sqlite3.h>

#include <cctype>
#include <utility>

namespace platform {

namespace {

constexpr int kBusyTimeoutMilliseconds = 5000;

bool onlyWhitespace(const char* text)
{
    // The cast matters because isspace() is undefined for negative char values, which non-ASCII
    // bytes can be. Empty text counts as whitespace, so a lone statement passes.
    for (; *text; ++text)
        if (!std::isspace(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

} // namespace

SQLiteDatabase::SQLiteDatabase(const std::filesystem::path& file, OpenMode mode)
{
    int flags = SQLITE_OPEN_FULLMUTEX;
    switch (mode) {
    case OpenMode::readWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case OpenMode::readWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case OpenMode::readOnly: flags |= SQLITE_OPEN_READONLY; break;
    }
    // The path is kept as the caller gave it; only SQLite sees the "./" form, so ":memory:" opens
    // as the file "./:memory:".
    file_ = file;
    // SQLite takes a name that starts with "file:" for a URI (it is built
    // to, here) and ":memory:" for no file at all; "./" keeps a relative
    // path a plain file name.
    open(file.is_relative() ? "./" + file.string() : file.string(), flags);
}

SQLiteDatabase SQLiteDatabase::inMemory()
{
    SQLiteDatabase database;
    database.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
    return database;
}

void SQLiteDatabase::open(const std::string& target, int flags)
{
    // No SQLITE_OPEN_URI: the constructor keeps file names from reading as
    // URIs, so query parameters in a path cannot change how it opens.
    const int code = sqlite3_open_v2(target.c_str(), &handle_, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails, and that handle must still be
    // closed. The message belongs to the handle, so it is copied before close(); a null handle
    // leaves only the generic text for the code.
    if (code != SQLITE_OK) {
        std::string reason = handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(code);
        const int extended = handle_ ? sqlite3_extended_errcode(handle_) : code;
        close();
        throw SQLiteError("SQLite could not open " + target + ": " + reason, extended);
    }
    sqlite3_extended_result_codes(handle_, 1);
    sqlite3_busy_timeout(handle_, kBusyTimeoutMilliseconds);
    // Foreign key enforcement is a setting of each connection, not of the file, so it is turned on
    // at every open. When this throws out of the file constructor, the destructor does not run,
    // hence the explicit close().
    try {
        execute("PRAGMA foreign_keys = ON");
    } catch (...) {
        close();
        throw;
    }
}

void SQLiteDatabase::close() noexcept
{
    // With sqlite3_close_v2 a connection that still has unfinalized statements lingers until the
    // last of them is finalized, instead of refusing to close.
    if (handle_)
        sqlite3_close_v2(handle_);
    handle_ = nullptr;
}

SQLiteDatabase::SQLiteDatabase(SQLiteDatabase&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr))
    , file_(std::move(other.file_))
    , transactionDepth_(std::exchange(other.transactionDepth_, 0))
{
}

SQLiteDatabase& SQLiteDatabase::operator=(SQLiteDatabase&& other) noexcept
{
    // Without this check, self-assignment would close the very connection it is meant to keep.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        file_ = std::move(other.file_);
        transactionDepth_ = std::exchange(other.transactionDepth_, 0);
    }
    return *this;
}

SQLiteDatabase::~SQLiteDatabase() { close(); }

SQLiteStatement SQLiteDatabase::prepare(std::string_view sql)
{
    if (!handle_)
        throw SQLiteError("SQLite could not prepare a statement: the database is closed", SQLITE_MISUSE);
    // The view need not end in a null byte, so it is copied. The tail pointer set below points
    // into this copy, which must therefore live until the tail has been checked.
    const std::string text(sql);
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int code = sqlite3_prepare_v3(handle_, text.c_str(), static_cast<int>(text.size() + 1), 0, &statement, &tail);
    if (code != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw SQLiteError("SQLite could not prepare a statement: " + std::string(sqlite3_errmsg(handle_)) + " (code "
                + std::to_string(sqlite3_extended_errcode(handle_)) + ") in: " + text,
            sqlite3_extended_errcode(handle_));
    }
    // Empty text or a lone comment compiles without error but yields no statement.
    if (!statement)
        throw SQLiteError("SQLite could not prepare a statement: the text holds none: " + text, SQLITE_MISUSE);
    // Wrapped before the tail is examined, so that the throw below finalizes the statement through
    // its destructor.
    SQLiteStatement prepared(handle_, statement, text);
    if (tail && !onlyWhitespace(tail)) {
        // Only comments may follow; anything SQLite would run is refused.
        sqlite3_stmt* extra = nullptr;
        // Compiling the tail shows what it holds: after "SELECT 1; -- note" there is no statement
        // and the call succeeds, while "SELECT 1; SELECT 2" yields an extra one and is refused.
        // Nothing in the tail is run.
        const int tailCode = sqlite3_prepare_v3(handle_, tail, -1, 0, &extra, nullptr);
        sqlite3_finalize(extra);
        if (tailCode != SQLITE_OK || extra)
            throw SQLiteError("SQLite runs one statement at a time; refused: " + text, SQLITE_MISUSE);
    }
    return prepared;
}

void SQLiteDatabase::execute(std::string_view sql, std::initializer_list<SQLiteValue> parameters)
{
    execute(sql, std::vector<SQLiteValue>(parameters));
}

void SQLiteDatabase::execute(std::string_view sql, const std::vector<SQLiteValue>& parameters)
{
    auto statement = prepare(sql);
    statement.bindAll(parameters);
    statement.run();
}

std::vector<std::vector<SQLiteValue>> SQLiteDatabase::query(std::string_view sql,
    std::initializer_list<SQLiteValue> parameters)
{
    return query(sql, std::vector<SQLiteValue>(parameters));
}

std::vector<std::vector<SQLiteValue>> SQLiteDatabase::query(std::string_view sql,
    const std::vector<SQLiteValue>& parameters)
{
    auto statement = prepare(sql);
    statement.bindAll(parameters);
    std::vector<std::vector<SQLiteValue>> rows;
    // row() copies the values out, so the result stays valid after the statement is finalized. A
    // failing step throws and drops the rows gathered so far.
    while (statement.step())
        rows.push_back(statement.row());
    return rows;
}

// Gives 0 for a closed connection, and also before its first successful insert.
int64_t SQLiteDatabase::lastInsertRowId() const { return handle_ ? sqlite3_last_insert_rowid(handle_) : 0; }

int64_t SQLiteDatabase::changes() const { return handle_ ? sqlite3_changes64(handle_) : 0; }

std::string SQLiteDatabase::quoteIdentifier(std::string_view name)
{
    std::string quoted = "\"";
    for (char c : name) {
        // Each quote is written twice: the name a"b becomes "a""b".
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    quoted += '"';
    return quoted;
}

SQLiteDatabase::TransactionScope::TransactionScope(SQLiteDatabase& database)
    : database_(database)
    , depth_(database.transactionDepth_)
{
    // The outermost scope takes the write lock at once, so waiting for another writer happens here
    // and not halfway through the body. With a depth of 1, the scope opens the savepoint "nested1"
    // instead.
    if (depth_ == 0)
        database_.execute("BEGIN IMMEDIATE");
    else
        database_.execute("SAVEPOINT " + quoteIdentifier("nested" + std::to_string(depth_)));
    // Raised only after the SQL succeeded: if it throws, the scope's destructor does not run and
    // nothing would lower the count again.
    ++database_.transactionDepth_;
}

void SQLiteDatabase::TransactionScope::commit()
{
    // RELEASE only folds the inner changes into the enclosing transaction; they last only if the
    // outermost COMMIT succeeds. If either statement throws, done_ stays false and the destructor
    // rolls back.
    if (depth_ == 0)
        database_.execute("COMMIT");
    else
        database_.execute("RELEASE " + quoteIdentifier("nested" + std::to_string(depth_)));
    done_ = true;
    --database_.transactionDepth_;
}

SQLiteDatabase::TransactionScope::~TransactionScope()
{
    if (done_)
        return;
    // Lowered before the rollback, so the depth stays right even when the rollback fails.
    --database_.transactionDepth_;
    try {
        if (depth_ == 0) {
            database_.execute("ROLLBACK");
        } else {
            const auto name = quoteIdentifier("nested" + std::to_string(depth_));
            // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes
            // it.
            database_.execute("ROLLBACK TO " + name);
            database_.execute("RELEASE " + name);
        }
    } catch (...) {
        // SQLite may already have rolled the transaction back itself (after
        // a full disk, say); the caller's own error is the one that matters.
    }
}

} // namespace platform
