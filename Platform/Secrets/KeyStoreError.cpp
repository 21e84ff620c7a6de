/*
 * Builds the what() text from kind and status alone, so updateFailed with status 5 reads "Keychain
 * update failed (status 5)"; the detail is stored beside it.
 */
#include "Platform/Secrets/KeyStoreError.h"

namespace platform {

namespace {

std::string describe(KeyStoreError::Kind kind, int status)
{
    const char* prefix = kind == KeyStoreError::Kind::updateFailed ? "Keychain update failed (status " : "Keychain save failed (status ";
    return prefix + std::to_string(status) + ")";
}

} // namespace

KeyStoreError::KeyStoreError(Kind kind, int status, std::string detail)
    : std::runtime_error(describe(kind, status))
    , kind_(kind)
    , status_(status)
    , detail_(std::move(detail))
{
}

} // namespace platform
