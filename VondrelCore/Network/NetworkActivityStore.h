#pragma once

#include "Platform/Concurrency/Clock.h"
#include "Platform/SQLite/SQLiteValue.h"
#include "VondrelCore/Network/NetworkEndpoints.h"
#include "VondrelCore/Network/NetworkLogEntry.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class SQLiteDatabase;
}

namespace vondrel {

// The network activity log: a hash-chained list of records in a database
// file of its own ("NetworkActivityLog.store" beside the entity store). Lives
// on the GUI thread: every call and every signal happens there; the request
// interceptor posts its records to it. When the file cannot be opened (or
// holds another schema version) the store works without it: it records
// nothing, answers empty lists and says so through isAvailable.
class NetworkActivityStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The network log belongs to the application state")
    Q_PROPERTY(int todayRequestCount READ todayRequestCountValue NOTIFY countersChanged)
    Q_PROPERTY(bool hasAnomalies READ hasAnomalies NOTIFY countersChanged)
    Q_PROPERTY(QString lastAnomalyMessage READ lastAnomalyMessageText NOTIFY countersChanged)
    Q_PROPERTY(bool isAvailable READ isAvailable CONSTANT)

public:
    static constexpr std::string_view schemaVersion = "1.0.0";
    static constexpr int64_t maximumEntries = 10'000;
    static constexpr int maximumAgeDays = 30;
    static constexpr int insertsPerPrune = 100;

    struct Options {
        // Default: "NetworkActivityLog.store" in the program's data folder.
        std::optional<std::filesystem::path> file;
        // Default: the real clock. Days are local days of the process's time zone.
        std::shared_ptr<platform::Clock> clock;
        NetworkEndpoints endpoints = NetworkEndpoints::standard();
        // The export's "appVersion"; default: the application's version, "unknown" when unset.
        std::optional<std::string> appVersion;
    };

    explicit NetworkActivityStore(QObject* parent = nullptr);
    explicit NetworkActivityStore(Options options, QObject* parent = nullptr);
    ~NetworkActivityStore() override;

    static std::filesystem::path defaultFile();

    bool isAvailable() const;
    const NetworkEndpoints& endpoints() const { return options_.endpoints; }
    void setEndpoints(NetworkEndpoints endpoints) { options_.endpoints = std::move(endpoints); }

    // Records one request: an unknown host (or a redirect that ended on one,
    // `finalHost`) turns the category into anomaly. bytesSent is the body's
    // length when a body is given; `failure` says why a failed request
    // failed. Nothing (and none) without a database.
    std::optional<NetworkLogEntry> record(std::string_view host, std::string_view path, std::string_view method,
        NetworkCategory category, std::optional<std::string_view> body, int64_t bytesSent, int64_t responseStatus,
        std::string_view notSent, std::string_view finalHost = {}, std::string_view failure = {});
    // A request offline mode refused, with the category it would have had.
    std::optional<NetworkLogEntry> recordBlocked(std::string_view host, std::string_view path, std::string_view method,
        NetworkCategory category);

    // Newest first: by timestamp, then by insertion order.
    std::vector<NetworkLogEntry> allEntries() const;
    std::vector<NetworkLogEntry> entries(NetworkCategory category) const;
    // The records made since the start of the current local day.
    std::vector<NetworkLogEntry> todayEntries() const;
    int64_t totalCount() const;
    // The whole log as JSON; none when encoding fails.
    std::optional<std::string> exportJSON() const;

    void clearAll();
    void prune();
    void refreshCounters();

    bool isKnownHost(std::string_view host) const { return options_.endpoints.isKnownHost(host); }
    static std::string sha256Hex(std::string_view bytes);

    // Checks both chains over the stored records in insertion order (see
    // firstBrokenLink): the link text of host, path, method, category, bytes
    // sent and body hash, and the record chain over every stored field.
    // Records of a log written before the record chain are held to the
    // first chain only. Returns the first record that breaks them.
    std::optional<NetworkLogEntry> verifyChain() const;

    // Records of today: after midnight counted afresh until
    // refreshIfDayChanged (or a record) keeps the new count. Never signals.
    int64_t todayRequestCount() const;
    bool hasAnomalies() const { return hasAnomalies_; }
    const std::optional<std::string>& lastAnomalyMessage() const { return lastAnomalyMessage_; }

    Q_INVOKABLE void refreshIfDayChanged();

signals:
    void countersChanged();
    // A record was added or records were removed.
    void entriesChanged();

private:
    void open();
    platform::Date now() const;
    platform::Date startOfDay(platform::Date date) const;
    std::vector<NetworkLogEntry> select(std::string_view where, const std::vector<platform::SQLiteValue>& parameters,
        std::string_view order) const;
    int todayRequestCountValue() const { return int(todayRequestCount()); }
    // Throws on a failed query.
    int64_t countSince(platform::Date day) const;
    QString lastAnomalyMessageText() const;

    Options options_;
    std::unique_ptr<platform::SQLiteDatabase> database_;
    std::string lastChainHash_;
    std::string lastRecordChainHash_;
    // Records up to this sequence number were written without a record chain hash.
    int64_t recordChainAfterSequence_ = 0;
    int insertsSincePrune_ = 0;
    int64_t todayRequestCount_ = 0;
    platform::Date countedDay_{};
    bool hasAnomalies_ = false;
    std::optional<std::string> lastAnomalyMessage_;
};

} // namespace vondrel
