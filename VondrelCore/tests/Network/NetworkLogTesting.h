#pragma once

#include "Platform/Concurrency/ManualClock.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Log/Logging.h"
#include "Platform/SQLite/SQLiteDatabase.h"
#include "Platform/Values/Date.h"
#include "VondrelCore/Network/NetworkActivityStore.h"

#include "VondrelCore/Testing/TestApplication.h"

#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vondrel::test {

// Local days are those of one fixed zone, whatever the machine's.
inline void useFixedTimeZone()
{
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
}

// 2025-01-31T12:00:00Z, 13:00 in the fixed zone.
inline platform::Date networkLogEpoch() { return *platform::parseIso8601("2025-01-31T12:00:00Z"); }

// A store in a scratch folder on a hand-driven clock.
struct NetworkLogFixture {
    platform::TemporaryFolder folder;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(networkLogEpoch());

    NetworkLogFixture()
    {
        useFixedTimeZone();
        if (!QCoreApplication::instance())
            vondrel::testsupport::application();
    }

    std::filesystem::path file() const { return folder.path() / "NetworkActivityLog.store"; }

    std::unique_ptr<NetworkActivityStore> makeStore(NetworkEndpoints endpoints = NetworkEndpoints::standard())
    {
        NetworkActivityStore::Options options;
        options.file = file();
        options.clock = clock;
        options.endpoints = std::move(endpoints);
        options.appVersion = "1.2.3";
        return std::make_unique<NetworkActivityStore>(std::move(options));
    }

    // A second connection, for tests that reach past the store.
    platform::SQLiteDatabase database() const { return platform::SQLiteDatabase(file()); }
};

// Collects the log lines written while it lives.
class LogLines {
public:
    LogLines()
        : sink_([this](const platform::LogRecord& record) {
            std::lock_guard lock(mutex_);
            lines_.push_back(record.message);
        })
    {
    }
    bool contains(const std::string& text) const
    {
        std::lock_guard lock(mutex_);
        for (const auto& line : lines_)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    platform::ScopedLogSink sink_;
};

} // namespace vondrel::test
