#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A secret that could not be stored. `status` is the store's own error code
// (a libsecret or D-Bus error code; negative when the store was not reachable).
class KeyStoreError : public std::runtime_error {
public:
    enum class Kind {
        updateFailed, // the existing item could not be changed
        saveFailed,   // the missing item could not be added
    };

    KeyStoreError(Kind kind, int status, std::string detail = {});

    Kind kind() const { return kind_; }
    int status() const { return status_; }
    // The store's own explanation, for the log; not part of what().
    const std::string& detail() const { return detail_; }

private:
    Kind kind_;
    int status_;
    std::string detail_;
};

} // namespace platform
