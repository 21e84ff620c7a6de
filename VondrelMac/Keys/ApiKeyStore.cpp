/*
 * Looks a provider's key up in three places and moves one found in the last, a text file, to the
 * second, the key store. A look-up ends at the first place that yields a key, so a set environment
 * variable leaves the store and the file untouched. Moving an old key and saving a typed one share
 * one order: store first, delete the file second, so a failed store loses nothing. No key is kept
 * in a member, so each call reads afresh.
 */
#include "VondrelMac/Keys/ApiKeyStore.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Files/Folders.h"
#include "Platform/Hub/HubClient.h"
#include "Platform/Secrets/KeyStoreError.h"

#include <QString>
#include <QStringDecoder>

#include <cstdlib>

namespace vondrel {

namespace fs = std::filesystem;

ApiKeyStore::ApiKeyStore(std::shared_ptr<platform::KeyStore> keyStore)
    : ApiKeyStore(std::move(keyStore), Options{})
{
}

ApiKeyStore::ApiKeyStore(std::shared_ptr<platform::KeyStore> keyStore, Options options)
    : keyStore_(std::move(keyStore))
    , options_(std::move(options))
{
    // Filled in here so that loadKey can call it unchecked; calling an empty std::function throws
    // std::bad_function_call.
    if (!options_.environment) {
        options_.environment = [](const char* name) -> std::optional<std::string> {
            if (const char* value = std::getenv(name))
                return std::string(value);
            return std::nullopt;
        };
    }
}

std::optional<std::string> ApiKeyStore::keychainRead(const std::string& account) const
{
    return keyStore_->read(options_.service, account);
}

void ApiKeyStore::keychainSave(const std::string& key, const std::string& account) const
{
    keyStore_->save(key, options_.service, account);
}

void ApiKeyStore::serveHubToken() const
{
    // The item is read when the source is called, not here, so a token stored after this call can
    // still be found.
    platform::HubClient::setTokenSource([reader = *this] { return reader.keychainRead(hubTokenAccount); },
        "the secret store under service " + options_.service + ", account " + hubTokenAccount);
}

fs::path ApiKeyStore::applicationSupportFolder() const
{
    if (options_.supportFolder)
        return *options_.supportFolder;
    return platform::applicationSupportDirectory() / "Vondrel";
}

std::optional<std::string> ApiKeyStore::loadKey(Provider provider) const
{
    // A variable that is set but empty counts as unset, and the look-up goes on to the store.
    if (auto value = options_.environment(environmentVariable(provider)); value && !value->empty())
        return value;
    if (auto stored = keychainRead(account(provider)))
        return stored;

    const fs::path file = applicationSupportFolder() / keyFileName(provider);
    std::string content;
    try {
        content = platform::readFile(file);
    } catch (const platform::FileError&) {
        return std::nullopt;
    }
    // Text that is not valid UTF-8 is neither stored nor deleted. hasError() tells about the
    // conversion just made, so it is asked after `text` is built.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(QByteArrayView(content.data(), static_cast<qsizetype>(content.size())));
    if (utf8.hasError())
        return std::nullopt;
    const std::string key = text.trimmed().toStdString();
    if (key.empty())
        return std::nullopt;
    try {
        keychainSave(key, account(provider));
    } catch (const platform::KeyStoreError&) {
        // The file keeps serving the key; the move is tried at the next look-up.
        return key;
    }
    // A file that cannot be deleted does no harm to the result: the next look-up meets the stored
    // item before it gets to the file.
    std::error_code ignored;
    fs::remove(file, ignored);
    return key;
}

bool ApiKeyStore::saveKey(Provider provider, const std::string& typed) const
{
    const std::string key = trimmed(typed);
    if (key.empty())
        return false;
    // Throws when storing fails, before the removal below, so the older file is still there. Left
    // behind after a success, that file would bring the old key back once the stored item is gone.
    keychainSave(key, account(provider));
    std::error_code ignored;
    fs::remove(applicationSupportFolder() / keyFileName(provider), ignored);
    return true;
}

const char* ApiKeyStore::environmentVariable(Provider provider)
{
    return provider == Provider::anthropic ? "ANTHROPIC_API_KEY" : "OPENAI_API_KEY";
}

const char* ApiKeyStore::account(Provider provider)
{
    return provider == Provider::anthropic ? "anthropic-api-key" : "openai-api-key";
}

const char* ApiKeyStore::keyFileName(Provider provider)
{
    return provider == Provider::anthropic ? "anthropic-key.txt" : "openai-key.txt";
}

std::string ApiKeyStore::trimmed(const std::string& text)
{
    return QString::fromStdString(text).trimmed().toStdString();
}

} // namespace vondrel
