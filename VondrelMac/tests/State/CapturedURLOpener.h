/*
 * Stands in for the desktop in tests: a call to open either throws the configured failure or
 * records the URL and returns the configured answer. One mutex guards the record, so it can be
 * read while another thread opens URLs.
 */
#pragma once

#include "VondrelCore/AI/URLOpening.h"

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vondrel::test {

// Takes the URLs the program opens in place of the desktop.
class CapturedURLOpener : public URLOpening {
public:
    bool open(const std::string& url) override
    {
        std::lock_guard lock(mutex);
        if (failure)
            throw std::runtime_error(*failure);
        urls.push_back(url);
        return taken;
    }
    std::vector<std::string> urlsSoFar() const
    {
        std::lock_guard lock(mutex);
        return urls;
    }
    void forget()
    {
        std::lock_guard lock(mutex);
        urls.clear();
    }
    // When set, open throws with this text before it records anything. Set it before other threads
    // call open, as the assignment takes no lock.
    std::optional<std::string> failure;
    // What open returns; a URL answered with false is recorded all the same.
    bool taken = true;

private:
    mutable std::mutex mutex;
    std::vector<std::string> urls;
};

} // namespace vondrel::test
