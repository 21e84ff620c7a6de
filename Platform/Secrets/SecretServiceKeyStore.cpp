/*
 * Reads and writes secrets through libsecret's blocking calls, with one schema for look-up and
 * store so that both address an item by the same two attributes. Reading and saving share the same
 * look-up. A look-up error is logged and gives an empty result, whereas a refused save is logged
 * and thrown as KeyStoreError.
 */
#include "Platform/Secrets/SecretServiceKeyStore.h"

#include "Platform/Log/LogSubsystem.h"
#include "Platform/Log/Logger.h"
#include "Platform/Secrets/KeyStoreError.h"

#include <libsecret/secret.h>

namespace platform {

namespace {

const SecretSchema* schema()
{
    // The null name ends the attribute list. The variadic libsecret calls below must pass names
    // and values that match it, closed by a nullptr of their own.
    static const SecretSchema value = {
        "duz.tolvane.vondrel.Secret",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &value;
}

const Logger& logger()
{
    static const Logger value(logSubsystem, "Secrets");
    return value;
}

// Owns the GError a libsecret call may fill in, so that every way out of the calling function, a
// throw included, frees it.
struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
};

struct LookupResult {
    std::optional<std::string> value;
    bool failed = false;
};

LookupResult lookup(const std::string& service, const std::string& account)
{
    ErrorHolder holder;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &holder.error, "service", service.c_str(), "account",
        account.c_str(), nullptr);
    if (holder.error) {
        logger().notice("Secret lookup failed for ", account, ": ", holder.error->message);
        return {std::nullopt, true};
    }
    if (!secret)
        return {};
    LookupResult result;
    if (g_utf8_validate(secret, -1, nullptr))
        result.value = std::string(secret);
    // The result holds its own copy by now; secret_password_free wipes libsecret's buffer before
    // releasing it, which a plain g_free would not do.
    secret_password_free(secret);
    return result;
}

} // namespace

std::optional<std::string> SecretServiceKeyStore::read(const std::string& service, const std::string& account)
{
    return lookup(service, account).value;
}

void SecretServiceKeyStore::save(const std::string& value, const std::string& service, const std::string& account)
{
    // The service replaces an item with the same attributes in one call; the
    // look-up only tells an update from an addition in the error we report.
    const auto existing = lookup(service, account);
    const auto kind = existing.value ? KeyStoreError::Kind::updateFailed : KeyStoreError::Kind::saveFailed;
    const std::string label = service + " " + account;

    ErrorHolder holder;
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
        nullptr, &holder.error, "service", service.c_str(), "account", account.c_str(), nullptr);
    if (stored && !holder.error)
        return;
    // A refusal without a GError has no code to pass on, so it is reported as -1.
    const int status = holder.error ? holder.error->code : -1;
    // Copied into a string because the GError that owns the message is freed when the throw
    // unwinds holder.
    const std::string detail = holder.error ? holder.error->message : "the Secret Service refused the item";
    logger().error("Secret save failed for ", account, ": ", detail);
    throw KeyStoreError(kind, status, detail);
}

} // namespace platform
