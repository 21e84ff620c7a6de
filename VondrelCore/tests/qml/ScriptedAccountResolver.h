#pragma once

#include "VondrelCore/Cloud/CloudKitSync.h"

#include <mutex>
#include <optional>
#include <string>

// An account resolver that answers what the test last told it, or throws.
class ScriptedAccountResolver final : public vondrel::CloudKitSync::AccountResolver {
public:
    vondrel::CKAccountStatus accountStatus() override;

    void answer(vondrel::CKAccountStatus status);
    void fail(std::string message);

private:
    std::mutex mutex_;
    vondrel::CKAccountStatus answer_ = vondrel::CKAccountStatus::couldNotDetermine;
    std::optional<std::string> failure_;
};
