#pragma once

#include "Platform/SQLite/SQLiteStatement.h"
#include "Platform/SQLite/SQLiteValue.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

struct sqlite3;

namespace platform {

// One connection to an SQLite database, on disk or in memory. Foreign keys
// are enforced. The connection is serialised by SQLite, but a transaction
// belongs to the connection, not to a thread: callers that share one
// connection across threads guard their transactions themselves.
class SQLiteDatabase {
public:
    enum class OpenMode {
        readWriteCreate, // the file is created when missing
        readWrite,
        readOnly,
    };

    // Opens (or creates) a database file; the folder must exist. Throws
    // SQLiteError.
    explicit SQLiteDatabase(const std::filesystem::path& file, OpenMode mode = OpenMode::readWriteCreate);
    // A private database that lives in memory and ends with the connection.
    static SQLiteDatabase inMemory();

    SQLiteDatabase(SQLiteDatabase&& other) noexcept;
    SQLiteDatabase& operator=(SQLiteDatabase&& other) noexcept;
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;
    ~SQLiteDatabase();

    // Prepares exactly one statement; text after it (a second statement)
    // is refused, so that no caller can slip extra SQL in.
    SQLiteStatement prepare(std::string_view sql);
    // Prepares, binds and runs one statement to completion.
    void execute(std::string_view sql, std::initializer_list<SQLiteValue> parameters = {});
    void execute(std::string_view sql, const std::vector<SQLiteValue>& parameters);
    // Prepares, binds and returns every row.
    std::vector<std::vector<SQLiteValue>> query(std::string_view sql,
        std::initializer_list<SQLiteValue> parameters = {});
    std::vector<std::vector<SQLiteValue>> query(std::string_view sql, const std::vector<SQLiteValue>& parameters);

    int64_t lastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int64_t changes() const;
    bool isInTransaction() const { return transactionDepth_ > 0; }
    const std::filesystem::path& file() const { return file_; }

    // Runs `body` in a transaction: committed when it returns, rolled back
    // when it throws (the exception then goes on). Nested calls become
    // savepoints, so an inner failure caught by the outer body undoes only
    // the inner part.
    template <typename Body>
    auto transaction(Body&& body) -> std::invoke_result_t<Body&>
    {
        TransactionScope scope(*this);
        if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
            body();
            scope.commit();
        } else {
            auto result = body();
            scope.commit();
            return result;
        }
    }

    // "name" with inner quotes doubled, for identifiers the program itself
    // defines (table and column names); values always go through binding.
    static std::string quoteIdentifier(std::string_view name);

private:
    SQLiteDatabase() = default;
    void open(const std::string& target, int flags);
    void close() noexcept;

    class TransactionScope {
    public:
        explicit TransactionScope(SQLiteDatabase& database);
        ~TransactionScope();
        void commit();

    private:
        SQLiteDatabase& database_;
        int depth_;
        bool done_ = false;
    };

    sqlite3* handle_ = nullptr;
    std::filesystem::path file_;
    int transactionDepth_ = 0;
};

} // namespace platform
