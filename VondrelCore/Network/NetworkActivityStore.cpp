/*
 * Keeps a log of network requests in an SQLite table and links the records through two running
 * hashes. A new request is classified, hashed onto the last stored record and inserted; then the
 * counters move and observers are told, with old rows pruned every so many inserts. Reads of
 * entries go through select, which rebuilds them from rows, while the counters are cached for one
 * local day and recounted when the day changes. When the database can't be opened the object still
 * works, but records nothing and reads as empty.
 */
#include "VondrelCore/Network/NetworkActivityStore.h"

#include "Platform/Crypto/Sha256.h"
#include "Platform/Files/Folders.h"
#include "Platform/Log/Logger.h"
#include "Platform/SQLite/SQLiteDatabase.h"
#include "VondrelCore/Network/NetworkLogChain.h"
#include "VondrelCore/Network/NetworkLogExport.h"
#include "VondrelCore/Support/LogSubsystem.h"

#include <QCoreApplication>

#include <charconv>
#include <ctime>

namespace vondrel {

namespace {

const platform::Logger& activityStoreLogger()
{
    static const platform::Logger value(logSubsystem, "NetworkActivityStore");
    return value;
}

// The order is a contract: entryFromRow reads these columns by index and record binds its values
// in the same order, so a change here must be made in all three places. The sequence column is
// left out because SQLite assigns it.
constexpr const char* kColumns = "id, timestamp, host, path, method, categoryRaw, bytesSent, bodyHash, chainHash, "
                                 "responseStatus, notSent, isAnomaly, recordChainHash, failure";

// Metadata key: the last sequence number written before the record chain
// existed; later records must carry it.
constexpr const char* kRecordChainAfterKey = "recordChainAfterSequence";

// Timestamps are stored as whole nanoseconds; the cast drops anything finer than Date's own tick.
platform::Date dateFromNanoseconds(int64_t count)
{
    return platform::Date(std::chrono::duration_cast<platform::Date::duration>(std::chrono::nanoseconds(count)));
}

// A row edited by hand may hold another type than the column's: it reads as
// the value it stands for, so a changed record shows (and fails the chain)
// instead of hiding the whole log.
int64_t integer(const platform::SQLiteValue& value)
{
    if (const auto* number = std::get_if<int64_t>(&value))
        return *number;
    // The fraction is cut off, so 2.9 reads as 2.
    if (const auto* real = std::get_if<double>(&value))
        return int64_t(*real);
    // Text, bytes and NULL all read as 0.
    return 0;
}

std::string text(const platform::SQLiteValue& value)
{
    if (const auto* string = std::get_if<std::string>(&value))
        return *string;
    if (const auto* number = std::get_if<int64_t>(&value))
        return std::to_string(*number);
    if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&value))
        return std::string(bytes->begin(), bytes->end());
    // NULL and real numbers read as empty. For the failure column this undoes record, which stores
    // an empty failure as NULL.
    return {};
}

NetworkLogEntry entryFromRow(const std::vector<platform::SQLiteValue>& row)
{
    NetworkLogEntry entry;
    // An unreadable id becomes a default Uuid, so the row still appears in the log.
    entry.id = platform::Uuid::fromString(text(row[0])).value_or(platform::Uuid());
    entry.timestamp = dateFromNanoseconds(integer(row[1]));
    entry.host = text(row[2]);
    entry.path = text(row[3]);
    entry.method = text(row[4]);
    entry.categoryRaw = text(row[5]);
    entry.bytesSent = integer(row[6]);
    entry.bodyHash = text(row[7]);
    entry.chainHash = text(row[8]);
    entry.responseStatus = integer(row[9]);
    entry.notSent = text(row[10]);
    entry.isAnomaly = integer(row[11]) != 0;
    // NULL leaves the hash unset, which keeps a record that has none apart from one whose stored
    // hash is an empty string.
    if (!std::holds_alternative<std::nullptr_t>(row[12]))
        entry.recordChainHash = text(row[12]);
    entry.failure = text(row[13]);
    return entry;
}

// A local calendar date moved by `days`, at the same local time.
platform::Date addingLocalDays(platform::Date date, int days)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The day may fall below 1 or past the month's end, and mktime carries it over: 3 March minus
    // 5 days is 26 February in an ordinary year.
    local.tm_mday += days;
    local.tm_isdst = -1;
    // The calendar fields hold whole seconds, so the fraction is set aside here and added back to
    // the result.
    const auto sub = date - std::chrono::system_clock::from_time_t(seconds);
    return std::chrono::system_clock::from_time_t(std::mktime(&local)) + sub;
}

} // namespace

NetworkActivityStore::NetworkActivityStore(QObject* parent)
    : NetworkActivityStore(Options{}, parent)
{
}

NetworkActivityStore::NetworkActivityStore(Options options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
{
    // Must be set before refreshCounters, which reads the time; now() uses the clock without a
    // check.
    if (!options_.clock)
        options_.clock = platform::Clock::system();
    try {
        open();
        refreshCounters();
    } catch (const std::exception& error) {
        // A null database_ is the sign the other methods go by. The exception ends here, so a log
        // that can't be opened does not keep the object from being built.
        database_.reset();
        activityStoreLogger().error("Vondrel: Failed to create NetworkActivityStore container: ", error.what());
    }
}

NetworkActivityStore::~NetworkActivityStore() = default;

std::filesystem::path NetworkActivityStore::defaultFile()
{
    return platform::vondrelSupportDirectory() / "NetworkActivityLog.store";
}

void NetworkActivityStore::open()
{
    const auto file = options_.file.value_or(defaultFile());
    // A bare file name has no folder to create.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    // Held locally until the setup below has succeeded, so a throw leaves database_ null rather
    // than pointing at a half-prepared log.
    auto database = std::make_unique<platform::SQLiteDatabase>(file);
    database->transaction([&] {
        database->execute("CREATE TABLE IF NOT EXISTS metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        const auto version = database->query("SELECT value FROM metadata WHERE key = 'schemaVersion'");
        if (version.empty()) {
            // A new file has neither a version nor the table. A table without a version is of
            // unknown layout, so it is refused instead of being stamped with the current version.
            const auto tables = database->query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'entries'");
            if (!tables.empty())
                throw std::runtime_error("the log's table has no schema version");
            database->execute("INSERT INTO metadata (key, value) VALUES ('schemaVersion', ?)", {std::string(schemaVersion)});
        } else if (text(version[0][0]) != schemaVersion) {
            // There is no conversion between versions. The columns added further down are found by
            // looking for them, under the same version.
            throw std::runtime_error("unsupported schema version " + text(version[0][0]));
        }
        database->execute("CREATE TABLE IF NOT EXISTS entries ("
                          "sequence INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL, timestamp INTEGER NOT NULL, "
                          "host TEXT NOT NULL, path TEXT NOT NULL, method TEXT NOT NULL, categoryRaw TEXT NOT NULL, "
                          "bytesSent INTEGER NOT NULL, bodyHash TEXT NOT NULL, chainHash TEXT NOT NULL, "
                          "responseStatus INTEGER NOT NULL, notSent TEXT NOT NULL, isAnomaly INTEGER NOT NULL, "
                          "recordChainHash TEXT, failure TEXT)");
        // Serves the range checks on timestamp made for today's entries, today's count and the age
        // limit.
        database->execute("CREATE INDEX IF NOT EXISTS entriesByTimestamp ON entries (timestamp)");
        // A log written before the record chain gains its column; what it
        // holds stays checked by the first chain alone.
        const auto columns = database->query("SELECT 1 FROM pragma_table_info('entries') WHERE name = 'recordChainHash'");
        if (columns.empty()) {
            database->execute("ALTER TABLE entries ADD COLUMN recordChainHash TEXT");
            // Writes down where the older records end. With rows up to sequence 40 it stores "40",
            // and AUTOINCREMENT numbers later rows above that; an empty table stores "0".
            database->execute(std::string("INSERT OR REPLACE INTO metadata (key, value) SELECT '") + kRecordChainAfterKey
                + "', CAST(COALESCE(MAX(sequence), 0) AS TEXT) FROM entries");
        }
        // A log written before failures were kept gains their column: its
        // records failed in no words they could hold.
        if (database->query("SELECT 1 FROM pragma_table_info('entries') WHERE name = 'failure'").empty())
            database->execute("ALTER TABLE entries ADD COLUMN failure TEXT");
        const auto after = database->query(
            "SELECT value FROM metadata WHERE key = ?", {std::string(kRecordChainAfterKey)});
        // Unreadable, it counts as none: every record is then held to both chains.
        recordChainAfterSequence_ = 0;
        if (!after.empty()) {
            const std::string value = text(after[0][0]);
            // from_chars leaves its target alone when it can't read a number, so the 0 set above
            // stands.
            std::from_chars(value.data(), value.data() + value.size(), recordChainAfterSequence_);
        }
    });
    database_ = std::move(database);
}

bool NetworkActivityStore::isAvailable() const
{
    return database_ != nullptr;
}

// The store takes its times from here, so a clock given in the options governs timestamps, day
// limits and pruning alike.
platform::Date NetworkActivityStore::now() const
{
    return options_.clock->wallNow();
}

// Seconds and fractions are dropped, so two times on one local day give equal results.
// refreshIfDayChanged depends on that equality.
platform::Date NetworkActivityStore::startOfDay(platform::Date date) const
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    localtime_r(&seconds, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

std::string NetworkActivityStore::sha256Hex(std::string_view bytes)
{
    return platform::sha256Hex(bytes);
}

// Returns nothing only when there is no database. An entry whose insert failed is still returned
// and counted, so a result does not prove that the record was stored.
std::optional<NetworkLogEntry> NetworkActivityStore::record(std::string_view host, std::string_view path,
    std::string_view method, NetworkCategory category, std::optional<std::string_view> body, int64_t bytesSent,
    int64_t responseStatus, std::string_view notSent, std::string_view finalHost, std::string_view failure)
{
    if (!database_)
        return std::nullopt;
    // Must come before the insert. A recount after it would already include the new row, and the
    // increment further down would count it twice.
    refreshIfDayChanged();

    NetworkLogEntry entry;
    // A request without a body gets the hash of empty text, the same as one with an empty body.
    entry.bodyHash = sha256Hex(body.value_or(std::string_view()));
    const bool known = isKnownHost(host);
    // A redirect that ended somewhere unknown is as unexpected as asking there.
    const bool endedUnknown = !finalHost.empty() && !isKnownHost(finalHost);
    const bool anomaly = !known || endedUnknown;
    // Overrides whatever category the caller gave, blocked included: a blocked request to an
    // unknown host is stored as an anomaly, and its notSent note still names the original
    // category.
    if (anomaly)
        category = NetworkCategory::anomaly;

    entry.id = platform::Uuid::random();
    entry.timestamp = now();
    entry.host = host;
    entry.path = path;
    entry.method = method;
    entry.setCategory(category);
    // The size of a given body wins; the bytesSent argument counts just when no body was passed.
    entry.bytesSent = body ? int64_t(body->size()) : bytesSent;
    // Computed while the fields below, such as responseStatus and failure, are still unset. Moving
    // it changes what the function is given.
    entry.chainHash = chainHash(lastChainHash_, entry);
    entry.responseStatus = responseStatus;
    entry.notSent = notSent;
    entry.isAnomaly = anomaly;
    entry.failure = failure;
    // Computed last, once the other fields are filled in. Moved up, it would be handed an
    // unfinished entry.
    entry.recordChainHash = recordChainHash(lastRecordChainHash_, entry);

    try {
        database_->execute(std::string("INSERT INTO entries (") + kColumns
                + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {entry.id.toString(), storedTimestamp(entry.timestamp), entry.host, entry.path, entry.method,
                entry.categoryRaw, entry.bytesSent, entry.bodyHash, entry.chainHash, entry.responseStatus, entry.notSent,
                int64_t(entry.isAnomaly), *entry.recordChainHash,
                entry.failure.empty() ? platform::SQLiteValue(nullptr) : platform::SQLiteValue(entry.failure)});
        // Only a stored record may be linked to: a lost one would leave the
        // next record pointing at nothing, a break that no one made.
        lastChainHash_ = entry.chainHash;
        lastRecordChainHash_ = *entry.recordChainHash;
    } catch (const std::exception& error) {
        activityStoreLogger().error("Vondrel: Failed to save a network log record: ", error.what());
    }
    ++todayRequestCount_;
    if (anomaly) {
        // Names the host that was unexpected: the final one when a known host redirected to an
        // unknown one, otherwise the host asked for. The path belongs to the host asked for, so
        // the warning leaves it out in the redirect case.
        const std::string unexpected(endedUnknown && known ? finalHost : host);
        hasAnomalies_ = true;
        lastAnomalyMessage_ = "Unexpected network request to " + unexpected;
        activityStoreLogger().warning("Vondrel: ANOMALY \u2014 unexpected network request to ", unexpected, endedUnknown && known ? "" : path);
    }
    // Spreads the cost of pruning over many inserts. prune recounts and emits its own signals, so
    // observers hear twice on such a call.
    if (++insertsSincePrune_ >= insertsPerPrune) {
        insertsSincePrune_ = 0;
        prune();
    }
    emit countersChanged();
    emit entriesChanged();
    return entry;
}

std::optional<NetworkLogEntry> NetworkActivityStore::recordBlocked(std::string_view host, std::string_view path,
    std::string_view method, NetworkCategory category)
{
    // The record's category becomes blocked, so the category the request would have had survives
    // only in this note.
    const std::string note = "Request blocked by Offline Mode (original: " + std::string(displayName(category)) + ")";
    return record(host, path, method, NetworkCategory::blocked, std::nullopt, 0, 0, note);
}

// The where and order texts are pasted into the statement, so they must be fixed strings from the
// code; values go in through parameters. A failed read is logged and gives an empty list, just
// like an empty log.
std::vector<NetworkLogEntry> NetworkActivityStore::select(std::string_view where,
    const std::vector<platform::SQLiteValue>& parameters, std::string_view order) const
{
    if (!database_)
        return {};
    std::string sql = std::string("SELECT ") + kColumns + " FROM entries";
    if (!where.empty())
        sql.append(" WHERE ").append(where);
    sql.append(" ORDER BY ").append(order);
    try {
        std::vector<NetworkLogEntry> entries;
        for (const auto& row : database_->query(sql, parameters))
            entries.push_back(entryFromRow(row));
        return entries;
    } catch (const std::exception& error) {
        activityStoreLogger().error("Vondrel: Failed to read the network log: ", error.what());
        return {};
    }
}

namespace {
// The sequence settles equal timestamps, so of two records with the same time the later insert
// comes first.
constexpr std::string_view kNewestFirst = "timestamp DESC, sequence DESC";
}

std::vector<NetworkLogEntry> NetworkActivityStore::allEntries() const
{
    return select({}, {}, kNewestFirst);
}

std::vector<NetworkLogEntry> NetworkActivityStore::entries(NetworkCategory category) const
{
    // Compares the stored text itself, not the category an entry derives from it.
    return select("categoryRaw = ?", {std::string(rawValue(category))}, kNewestFirst);
}

std::vector<NetworkLogEntry> NetworkActivityStore::todayEntries() const
{
    // A record made exactly at midnight belongs to the new day.
    return select("timestamp >= ?", {storedTimestamp(startOfDay(now()))}, kNewestFirst);
}

int64_t NetworkActivityStore::totalCount() const
{
    if (!database_)
        return 0;
    try {
        return integer(database_->query("SELECT COUNT(*) FROM entries")[0][0]);
    } catch (const std::exception&) {
        // Zero also stands for a failed count. In prune that makes the excess negative, so nothing
        // is removed on the strength of it.
        return 0;
    }
}

std::optional<std::string> NetworkActivityStore::exportJSON() const
{
    NetworkLogExport log;
    log.exportDate = now();
    // The version from the options wins, then the one the Qt application carries, then "unknown".
    if (options_.appVersion) {
        log.appVersion = *options_.appVersion;
    } else {
        const QString version = QCoreApplication::applicationVersion();
        log.appVersion = version.isEmpty() ? "unknown" : version.toStdString();
    }
    for (const auto& entry : allEntries())
        log.entries.push_back(NetworkLogExportEntry::from(entry));
    // Counted from the exported list rather than by a second query, so the number matches the
    // entries beside it. Without a database the export is valid with a count of 0.
    log.entryCount = int64_t(log.entries.size());
    try {
        return log.encoded();
    } catch (const std::exception& error) {
        activityStoreLogger().error("Vondrel: Failed to encode the network log: ", error.what());
        return std::nullopt;
    }
}

void NetworkActivityStore::clearAll()
{
    if (!database_)
        return;
    try {
        // Deleting rows does not reset AUTOINCREMENT, so new records still get numbers above
        // recordChainAfterSequence_ and are not taken for older ones.
        database_->execute("DELETE FROM entries");
    } catch (const std::exception& error) {
        activityStoreLogger().error("Vondrel: Failed to clear the network log: ", error.what());
    }
    // With the rows gone the next record has no predecessor, so both chains start again from an
    // empty hash.
    lastChainHash_.clear();
    lastRecordChainHash_.clear();
    todayRequestCount_ = 0;
    countedDay_ = startOfDay(now());
    hasAnomalies_ = false;
    lastAnomalyMessage_.reset();
    emit countersChanged();
    emit entriesChanged();
}

void NetworkActivityStore::prune()
{
    if (!database_)
        return;
    try {
        database_->transaction([&] {
            // The age limit is applied first and the size limit then works on what is left. Days
            // are moved on the local calendar, so a daylight saving change does not shift the
            // cutoff's time of day.
            const platform::Date cutoff = addingLocalDays(now(), -maximumAgeDays);
            database_->execute("DELETE FROM entries WHERE timestamp < ?", {storedTimestamp(cutoff)});
            const int64_t excess = totalCount() - maximumEntries;
            // With three rows more than maximumEntries left, the three oldest go. A negative LIMIT
            // means no limit in SQLite, so without this check a log below the maximum would be
            // emptied.
            if (excess > 0)
                database_->execute("DELETE FROM entries WHERE sequence IN (SELECT sequence FROM entries "
                                   "ORDER BY timestamp ASC, sequence ASC LIMIT ?)",
                    {excess});
        });
    } catch (const std::exception& error) {
        activityStoreLogger().error("Vondrel: Failed to prune the network log: ", error.what());
    }
    // The removed rows may have held the last anomaly or some of today's requests, so both are
    // read again from the table.
    refreshCounters();
    emit entriesChanged();
}

// Needs an open database and lets errors through; both callers check the pointer first and catch.
int64_t NetworkActivityStore::countSince(platform::Date day) const
{
    return integer(database_->query("SELECT COUNT(*) FROM entries WHERE timestamp >= ?", {storedTimestamp(day)})[0][0]);
}

void NetworkActivityStore::refreshCounters()
{
    // Set before the database check, so the day is known even without a log.
    countedDay_ = startOfDay(now());
    if (!database_)
        return;
    try {
        todayRequestCount_ = countSince(countedDay_);
        // Looks at the whole log, not just today, and stops at the first row found.
        hasAnomalies_ = !database_->query("SELECT 1 FROM entries WHERE isAnomaly != 0 LIMIT 1").empty();
    } catch (const std::exception& error) {
        activityStoreLogger().error("Vondrel: Failed to count the network log: ", error.what());
    }
    emit countersChanged();
}

void NetworkActivityStore::refreshIfDayChanged()
{
    // Tests for a different day rather than a later one, so a clock set back over midnight also
    // brings a recount.
    if (startOfDay(now()) != countedDay_)
        refreshCounters();
}

int64_t NetworkActivityStore::todayRequestCount() const
{
    // A reader gets today's count but changes nothing and announces nothing:
    // refreshIfDayChanged keeps the count and tells the observers.
    const platform::Date today = startOfDay(now());
    // The cached count holds for the day it was taken. After midnight, until something refreshes
    // it, the rows are counted afresh.
    if (today == countedDay_ || !database_)
        return todayRequestCount_;
    try {
        return countSince(today);
    } catch (const std::exception& error) {
        activityStoreLogger().error("Vondrel: Failed to count the network log: ", error.what());
        return 0;
    }
}

std::optional<NetworkLogEntry> NetworkActivityStore::verifyChain() const
{
    if (!database_)
        return std::nullopt;
    // How many of the remaining rows date from before the record chain. If the marker is 40 and
    // the ten oldest rows were pruned, this is 30. When the count fails it stays 0, which treats
    // no record as older.
    size_t legacyCount = 0;
    try {
        legacyCount = size_t(integer(database_->query(
            "SELECT COUNT(*) FROM entries WHERE sequence <= ?", {recordChainAfterSequence_})[0][0]));
    } catch (const std::exception& error) {
        activityStoreLogger().error("Vondrel: Failed to read the network log: ", error.what());
    }
    // The sequence is the order in which the hashes were linked. Timestamps follow the wall clock,
    // which can be set back, so sorting by them could report a break where there is none.
    return firstBrokenLink(select({}, {}, "sequence ASC"), legacyCount);
}

QString NetworkActivityStore::lastAnomalyMessageText() const
{
    return lastAnomalyMessage_ ? QString::fromStdString(*lastAnomalyMessage_) : QString();
}

} // namespace vondrel
