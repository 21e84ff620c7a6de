#include "Platform/ML/BlasThreads.h"

#include "Platform/DSP/Blas.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

namespace {

struct Owner {
    std::mutex mutex;
    std::optional<int> setting; // read from the library at first use
    std::list<int> caps;

    int settingLocked()
    {
        if (!setting)
            setting = blas::threadCount();
        return *setting;
    }

    // The library's count only changes when the figure does: a set of the
    // same count still wakes the pool's threads.
    void applyLocked()
    {
        int count = settingLocked();
        for (const int cap : caps)
            count = std::min(count, cap);
        if (blas::threadCount() != count)
            blas::setThreadCount(count);
    }
};

// Never destroyed: a cap may end after the statics have gone.
Owner& owner()
{
    static Owner* const instance = new Owner;
    return *instance;
}

void requirePositive(int count, const char* what)
{
    if (count < 1)
        throw std::invalid_argument(std::string(what) + " needs at least one BLAS thread, not " + std::to_string(count));
}

} // namespace

int blasThreadSetting()
{
    Owner& o = owner();
    std::lock_guard lock(o.mutex);
    return o.settingLocked();
}

void setBlasThreadSetting(int count)
{
    requirePositive(count, "The program");
    Owner& o = owner();
    std::lock_guard lock(o.mutex);
    o.setting = count;
    o.applyLocked();
}

BlasThreadCap::BlasThreadCap(int limit)
{
    requirePositive(limit, "A cap");
    Owner& o = owner();
    std::lock_guard lock(o.mutex);
    entry_ = o.caps.insert(o.caps.end(), limit);
    o.applyLocked();
}

BlasThreadCap::~BlasThreadCap()
{
    Owner& o = owner();
    std::lock_guard lock(o.mutex);
    o.caps.erase(entry_);
    o.applyLocked();
}

void BlasThreadCap::setLimit(int limit)
{
    requirePositive(limit, "A cap");
    Owner& o = owner();
    std::lock_guard lock(o.mutex);
    if (*entry_ == limit)
        return;
    *entry_ = limit;
    o.applyLocked();
}

} // namespace platform
