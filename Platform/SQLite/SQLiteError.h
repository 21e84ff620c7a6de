#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A failed SQLite call: what we were doing, SQLite's own message and its
// (extended) result code.
class SQLiteError : public std::runtime_error {
public:
    SQLiteError(const std::string& message, int resultCode)
        : std::runtime_error(message)
        , resultCode_(resultCode)
    {
    }
    // SQLite's extended result code (SQLITE_CONSTRAINT_UNIQUE, ...), or
    // SQLITE_MISUSE for a call this wrapper refuses on its own.
    int resultCode() const { return resultCode_; }
    // The primary code (the low byte): SQLITE_CONSTRAINT, SQLITE_BUSY, ...
    int primaryResultCode() const { return resultCode_ & 0xFF; }

private:
    int resultCode_;
};

} // namespace platform
