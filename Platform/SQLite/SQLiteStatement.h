#pragma once

#include "Platform/SQLite/SQLiteValue.h"

#include <initializer_list>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// One prepared SQL statement. Values reach it only as bound parameters
// (1-based, "?" or "?NNN"); the SQL text itself is fixed when it is
// prepared. Must not outlive the database it came from.
class SQLiteStatement {
public:
    SQLiteStatement(SQLiteStatement&& other) noexcept;
    SQLiteStatement& operator=(SQLiteStatement&& other) noexcept;
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;
    ~SQLiteStatement();

    int parameterCount() const;
    // Throws SQLiteError for an index outside 1...parameterCount().
    SQLiteStatement& bind(int index, const SQLiteValue& value);
    // Binds parameters 1, 2, ... in order; the count must match exactly.
    SQLiteStatement& bindAll(const std::vector<SQLiteValue>& values);
    SQLiteStatement& bindAll(std::initializer_list<SQLiteValue> values);

    // Runs to the next row: true when a row is ready to read, false when the
    // statement is done. Throws SQLiteError on failure.
    bool step();
    // Steps to completion, dropping any rows.
    void run();
    // Makes the statement ready to run again; bindings are kept.
    void reset();
    void clearBindings();

    int columnCount() const;
    std::string columnName(int index) const;
    // Columns of the current row, 0-based. Throws SQLiteError when no row is
    // ready or the index is out of range.
    SQLiteValue column(int index) const;
    bool isNull(int index) const;
    int64_t columnInt64(int index) const;
    double columnDouble(int index) const;
    std::string columnText(int index) const;
    std::vector<uint8_t> columnBlob(int index) const;
    // The whole current row.
    std::vector<SQLiteValue> row() const;

private:
    friend class SQLiteDatabase;
    SQLiteStatement(sqlite3* database, sqlite3_stmt* statement, std::string sql);
    void checkColumn(int index) const;
    [[noreturn]] void fail(const std::string& doing, int code) const;

    sqlite3* database_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    std::string sql_;
    bool hasRow_ = false;
};

} // namespace platform
