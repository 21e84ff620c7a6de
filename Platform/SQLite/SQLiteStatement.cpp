/*
 * Carries one prepared statement through its cycle: bind values, step to a row, read its columns,
 * reset and start again. hasRow_ links these stages: step() sets it, while binding, resetting or
 * finishing clears it, and the column readers refuse to work without it. Failures go through
 * fail(), which adds the SQL text and throws. The statement handle is owned and finalized here,
 * whereas the database handle is only borrowed, for error details.
 */
#include "Platform/SQLite/SQLiteStatement.h"

#include "Platform/SQLite/SQLiteError.h"

#include <sqlite3.h>

#include <utility>

namespace platform {

SQLiteStatement::SQLiteStatement(sqlite3* database, sqlite3_stmt* statement, std::string sql)
    : database_(database)
    , statement_(statement)
    , sql_(std::move(sql))
{
}

// The source is left with null handles; finalizing a null statement does nothing, so its
// destructor has no effect.
SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : database_(std::exchange(other.database_, nullptr))
    , statement_(std::exchange(other.statement_, nullptr))
    , sql_(std::move(other.sql_))
    , hasRow_(std::exchange(other.hasRow_, false))
{
}

SQLiteStatement& SQLiteStatement::operator=(SQLiteStatement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(statement_);
        database_ = std::exchange(other.database_, nullptr);
        statement_ = std::exchange(other.statement_, nullptr);
        sql_ = std::move(other.sql_);
        hasRow_ = std::exchange(other.hasRow_, false);
    }
    return *this;
}

SQLiteStatement::~SQLiteStatement() { sqlite3_finalize(statement_); }

void SQLiteStatement::fail(const std::string& doing, int code) const
{
    std::string message = "SQLite could not " + doing;
    // Range and misuse errors are mostly raised by this class itself, without a failed SQLite
    // call, so the connection's message could describe some earlier, unrelated error.
    if (database_ && code != SQLITE_MISUSE && code != SQLITE_RANGE)
        message += ": " + std::string(sqlite3_errmsg(database_));
    message += " (code " + std::to_string(code) + ") in: " + sql_;
    throw SQLiteError(message, code);
}

int SQLiteStatement::parameterCount() const { return sqlite3_bind_parameter_count(statement_); }

// A statement that has been stepped must be reset before new values are bound; SQLite otherwise
// answers SQLITE_MISUSE, which is thrown here.
SQLiteStatement& SQLiteStatement::bind(int index, const SQLiteValue& value)
{
    if (index < 1 || index > parameterCount())
        fail("bind parameter " + std::to_string(index) + " of " + std::to_string(parameterCount()), SQLITE_RANGE);
    hasRow_ = false;
    int code = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(value)) {
        code = sqlite3_bind_null(statement_, index);
    } else if (auto* integer = std::get_if<int64_t>(&value)) {
        code = sqlite3_bind_int64(statement_, index, *integer);
    } else if (auto* real = std::get_if<double>(&value)) {
        code = sqlite3_bind_double(statement_, index, *real);
    } else if (auto* text = std::get_if<std::string>(&value)) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the value may be
        // destroyed right afterwards, as the temporary vector in the initializer-list bindAll()
        // is. The explicit size keeps embedded null bytes.
        code = sqlite3_bind_text64(statement_, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
        const auto& blob = std::get<std::vector<uint8_t>>(value);
        // A null pointer would bind NULL; an empty blob stays a blob.
        static const uint8_t empty = 0;
        code = sqlite3_bind_blob64(statement_, index, blob.empty() ? &empty : blob.data(), blob.size(),
            SQLITE_TRANSIENT);
    }
    if (code != SQLITE_OK)
        fail("bind parameter " + std::to_string(index), code);
    return *this;
}

SQLiteStatement& SQLiteStatement::bindAll(const std::vector<SQLiteValue>& values)
{
    // Checked before anything is bound, so a wrong count leaves the earlier bindings untouched.
    if (static_cast<int>(values.size()) != parameterCount())
        fail("bind " + std::to_string(values.size()) + " values to " + std::to_string(parameterCount()) + " parameters",
            SQLITE_RANGE);
    // Vector positions start at 0 and SQLite parameters at 1: values[0] goes to parameter 1.
    for (size_t i = 0; i < values.size(); ++i)
        bind(static_cast<int>(i) + 1, values[i]);
    return *this;
}

SQLiteStatement& SQLiteStatement::bindAll(std::initializer_list<SQLiteValue> values)
{
    return bindAll(std::vector<SQLiteValue>(values));
}

bool SQLiteStatement::step()
{
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) {
        hasRow_ = true;
        return true;
    }
    hasRow_ = false;
    if (code == SQLITE_DONE)
        return false;
    // Read before the reset, while the connection still describes the failed step. If it reports
    // no error, the step's own code is used, so the exception does not carry SQLITE_OK.
    const int extended = sqlite3_extended_errcode(database_);
    // Leave the statement reusable after a failed step.
    sqlite3_reset(statement_);
    fail("run a statement", extended != SQLITE_OK ? extended : code);
}

void SQLiteStatement::run()
{
    while (step()) { }
}

void SQLiteStatement::reset()
{
    hasRow_ = false;
    sqlite3_reset(statement_);
}

// Parameters that are not bound again afterwards read as NULL.
void SQLiteStatement::clearBindings()
{
    hasRow_ = false;
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

int SQLiteStatement::columnCount() const { return sqlite3_column_count(statement_); }

std::string SQLiteStatement::columnName(int index) const
{
    if (index < 0 || index >= columnCount())
        fail("name column " + std::to_string(index), SQLITE_RANGE);
    return sqlite3_column_name(statement_, index);
}

void SQLiteStatement::checkColumn(int index) const
{
    // SQLite leaves column reads without a current row undefined, so they are stopped here.
    if (!hasRow_)
        fail("read a column: no row is ready", SQLITE_MISUSE);
    if (index < 0 || index >= columnCount())
        fail("read column " + std::to_string(index) + " of " + std::to_string(columnCount()), SQLITE_RANGE);
}

SQLiteValue SQLiteStatement::column(int index) const
{
    checkColumn(index);
    // The stored type is asked for before any value is read, because reading a column as another
    // type can convert it and make the type unreliable.
    switch (sqlite3_column_type(statement_, index)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(statement_, index);
    case SQLITE_FLOAT: return sqlite3_column_double(statement_, index);
    case SQLITE_TEXT: return columnText(index);
    case SQLITE_BLOB: return columnBlob(index);
    default: return nullptr;
    }
}

bool SQLiteStatement::isNull(int index) const
{
    checkColumn(index);
    return sqlite3_column_type(statement_, index) == SQLITE_NULL;
}

// SQLite converts other types: NULL reads as 0 and the text "12" as 12. Use isNull() to tell NULL
// from a real 0.
int64_t SQLiteStatement::columnInt64(int index) const
{
    checkColumn(index);
    return sqlite3_column_int64(statement_, index);
}

double SQLiteStatement::columnDouble(int index) const
{
    checkColumn(index);
    return sqlite3_column_double(statement_, index);
}

std::string SQLiteStatement::columnText(int index) const
{
    checkColumn(index);
    // The text must be fetched before its size: fetching may convert the value, and the size then
    // counts the converted bytes. The integer 42 gives "42" and size 2.
    const auto* text = sqlite3_column_text(statement_, index);
    const int size = sqlite3_column_bytes(statement_, index);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : std::string();
}

std::vector<uint8_t> SQLiteStatement::columnBlob(int index) const
{
    checkColumn(index);
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, index));
    const int size = sqlite3_column_bytes(statement_, index);
    // SQLite returns a null pointer for an empty blob as well as for NULL, so both come back as an
    // empty vector.
    return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

std::vector<SQLiteValue> SQLiteStatement::row() const
{
    std::vector<SQLiteValue> values;
    const int count = columnCount();
    values.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        values.push_back(column(i));
    return values;
}

} // namespace platform
