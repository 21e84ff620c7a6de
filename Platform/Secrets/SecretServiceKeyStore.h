#pragma once

#include "Platform/Secrets/KeyStore.h"

#include <string>

namespace platform {

// Secrets kept by the desktop's Secret Service (GNOME Keyring, KWallet...)
// through libsecret, as items with the attributes "service" and "account" in
// the default collection. Calls are synchronous; a locked collection may make
// the service ask the user to unlock it.
class SecretServiceKeyStore final : public KeyStore {
public:
    std::optional<std::string> read(const std::string& service, const std::string& account) override;
    void save(const std::string& value, const std::string& service, const std::string& account) override;
};

} // namespace platform
