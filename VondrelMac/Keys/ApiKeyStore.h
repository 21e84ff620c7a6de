#pragma once

#include "Platform/Secrets/KeyStore.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vondrel {

// The two cloud API keys: where each is looked up, in order (environment
// variable, the secret store, then an older plain-text key file, which is
// moved into the secret store), and how a typed key is stored. There is no
// plain-text fallback: without a secret store, saving fails.
class ApiKeyStore {
public:
    enum class Provider {
        anthropic,
        openAI
    };

    static constexpr const char* defaultService = "duz.tolvane.vondrel";
    // The secret store's account of the Hugging Face Hub's access token.
    static constexpr const char* hubTokenAccount = "huggingface";

    // Reads one environment variable; nothing when unset.
    using Environment = std::function<std::optional<std::string>(const char* name)>;

    struct Options {
        // The process environment when empty.
        Environment environment;
        // The application support folder's "Vondrel" when absent.
        std::optional<std::filesystem::path> supportFolder;
        // The secret store's service name of the two items; tests use their own.
        std::string service = defaultService;
    };

    explicit ApiKeyStore(std::shared_ptr<platform::KeyStore> keyStore);
    ApiKeyStore(std::shared_ptr<platform::KeyStore> keyStore, Options options);

    // The secret store's item of the account, or nothing on any failure.
    std::optional<std::string> keychainRead(const std::string& account) const;
    // Throws platform::KeyStoreError.
    void keychainSave(const std::string& key, const std::string& account) const;

    // Has every Hub download that is given no token of its own read the Hub
    // token's item of this store (after the environment's variables), until
    // another store is served or platform::HubClient::setTokenSource({}); a
    // copy of this object does the reading, so it may go first.
    void serveHubToken() const;

    // The folder of the older key files ("Vondrel" in the application support folder).
    std::filesystem::path applicationSupportFolder() const;

    // The key of the provider: a non-empty environment variable as it is, else
    // the stored item, else the trimmed content of the key file, which is
    // then stored and the file deleted (the file stays when storing fails).
    std::optional<std::string> loadKey(Provider provider) const;
    std::optional<std::string> loadAnthropicKey() const { return loadKey(Provider::anthropic); }
    std::optional<std::string> loadOpenAIKey() const { return loadKey(Provider::openAI); }

    // Stores a typed key; returns false (and stores nothing) when nothing is
    // left after trimming; throws platform::KeyStoreError. On success the
    // provider's key file, if any, is deleted.
    bool saveKey(Provider provider, const std::string& typed) const;

    static const char* environmentVariable(Provider provider);
    static const char* account(Provider provider);
    static const char* keyFileName(Provider provider);
    // White space and line breaks off both ends.
    static std::string trimmed(const std::string& text);

private:
    std::shared_ptr<platform::KeyStore> keyStore_;
    Options options_;
};

} // namespace vondrel
