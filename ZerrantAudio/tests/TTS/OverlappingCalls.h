#pragma once

#include "Platform/Hub/Testing/LoopbackHub.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zerrant::testsupport {

// Three calls of `call` that overlap for certain: the first is held at the
// hub's `file`, the other two start while it is, and the file is let go once
// both of them wait for the first (`waiting()` counts them) or show that they
// do not: one has returned, or has asked for the file itself. Returns how
// many calls returned without an exception.
inline int overlappingCalls(platform::testsupport::LoopbackHub& hub, const std::string& repo, const std::string& file,
    const std::function<size_t()>& waiting, const std::function<void()>& call)
{
    std::atomic<int> succeeded{0};
    std::atomic<int> returned{0};
    const auto caller = [&] {
        try {
            call();
            ++succeeded;
        } catch (...) {
        }
        ++returned;
    };
    hub.holdFile(repo, file);
    const auto asked = hub.fileRequests(repo, file);
    std::vector<std::thread> callers;
    callers.emplace_back(caller);
    while (hub.fileRequests(repo, file) == asked && returned == 0)
        std::this_thread::yield();
    if (returned == 0) {
        callers.emplace_back(caller);
        callers.emplace_back(caller);
        while (waiting() < 2 && returned == 0 && hub.fileRequests(repo, file) == asked + 1)
            std::this_thread::yield();
    } else {
        ADD_FAILURE() << "the first call never asked for " << file;
    }
    hub.releaseFile(repo, file);
    for (auto& thread : callers)
        thread.join();
    return succeeded;
}

} // namespace zerrant::testsupport
