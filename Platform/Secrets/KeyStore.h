#pragma once

#include <optional>
#include <string>

namespace platform {

// A store of small secrets (API keys), one per service and account. Saving
// replaces the secret of an existing item and adds the item when it is
// missing; there is no delete.
class KeyStore {
public:
    virtual ~KeyStore() = default;

    // The secret as UTF-8 text, or nothing when the item is missing, the
    // store cannot be reached, or the data is not valid UTF-8.
    virtual std::optional<std::string> read(const std::string& service, const std::string& account) = 0;

    // Throws KeyStoreError when the secret could not be stored.
    virtual void save(const std::string& value, const std::string& service, const std::string& account) = 0;
};

} // namespace platform
