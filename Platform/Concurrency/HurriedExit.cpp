#include "Platform/Concurrency/HurriedExit.h"

#include <csignal>
#include <map>
#include <mutex>

#include <pthread.h>
#include <unistd.h>

namespace platform {

namespace {

struct Registry {
    // Held from the start of a hurried exit to the end of the process.
    std::mutex mutex;
    unsigned long long next = 0;
    std::map<unsigned long long, std::function<void()>> finishes;
};

// Never destroyed: a hurried exit may run while static objects go.
Registry& registry()
{
    static Registry* const value = new Registry();
    return *value;
}

} // namespace

FinishBeforeHurriedExit::FinishBeforeHurriedExit(std::function<void()> finish)
{
    auto& all = registry();
    std::lock_guard lock(all.mutex);
    number_ = all.next++;
    all.finishes.emplace(number_, std::move(finish));
}

FinishBeforeHurriedExit::~FinishBeforeHurriedExit()
{
    auto& all = registry();
    std::lock_guard lock(all.mutex);
    all.finishes.erase(number_);
}

void exitInAHurry(int signal)
{
    auto& all = registry();
    // Never released: what registered waits in its destructor, and a second
    // hurried exit here, until the process has ended.
    all.mutex.lock();
    for (auto& [number, finish] : all.finishes) {
        try {
            finish();
        } catch (...) {
            // What could not be finished is left as it is; the end comes all the same.
        }
    }
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    // Delivered to this thread before raise() returns; its default action
    // ends the process. Signals whose default is not to end it still end it.
    ::raise(signal);
    ::_exit(128 + signal);
}

} // namespace platform
