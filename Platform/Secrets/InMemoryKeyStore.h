#pragma once

#include "Platform/Secrets/KeyStore.h"
#include "Platform/Secrets/KeyStoreError.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

// A key store that lives in memory, for tests of the code that uses keys.
// Saves can be made to fail on purpose.
class InMemoryKeyStore final : public KeyStore {
public:
    std::optional<std::string> read(const std::string& service, const std::string& account) override;
    void save(const std::string& value, const std::string& service, const std::string& account) override;

    // Every later save throws a KeyStoreError of this kind and status; nullopt restores saving.
    void failSaves(std::optional<std::pair<KeyStoreError::Kind, int>> failure);
    int saveCount() const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> items_;
    std::optional<std::pair<KeyStoreError::Kind, int>> failure_;
    int saves_ = 0;
};

} // namespace platform
