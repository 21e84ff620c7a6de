/*
 * Replies to account queries from a script guarded by one mutex, so a test can change it while
 * another thread asks; a failure outranks the stored answer until answer() clears it.
 */
#include "ScriptedAccountResolver.h"

#include <stdexcept>

using vondrel::CKAccountStatus;

CKAccountStatus ScriptedAccountResolver::accountStatus()
{
    std::lock_guard lock(mutex_);
    if (failure_)
        throw std::runtime_error(*failure_);
    return answer_;
}

void ScriptedAccountResolver::answer(CKAccountStatus status)
{
    std::lock_guard lock(mutex_);
    answer_ = status;
    failure_.reset();
}

void ScriptedAccountResolver::fail(std::string message)
{
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
}
