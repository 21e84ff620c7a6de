/*
 * Keeps secrets in a map under service and account together, with one mutex guarding the items,
 * the save counter and the failure that saves can be told to report.
 */
#include "Platform/Secrets/InMemoryKeyStore.h"

namespace platform {

std::optional<std::string> InMemoryKeyStore::read(const std::string& service, const std::string& account)
{
    std::lock_guard lock(mutex_);
    auto it = items_.find({service, account});
    if (it == items_.end())
        return std::nullopt;
    return it->second;
}

void InMemoryKeyStore::save(const std::string& value, const std::string& service, const std::string& account)
{
    std::lock_guard lock(mutex_);
    // Counted before the failure check, so refused saves count too; they leave the old value in
    // place.
    ++saves_;
    if (failure_)
        throw KeyStoreError(failure_->first, failure_->second);
    items_[{service, account}] = value;
}

void InMemoryKeyStore::failSaves(std::optional<std::pair<KeyStoreError::Kind, int>> failure)
{
    std::lock_guard lock(mutex_);
    failure_ = failure;
}

int InMemoryKeyStore::saveCount() const
{
    std::lock_guard lock(mutex_);
    return saves_;
}

} // namespace platform
