/*
 * Puts the network log into a form QML can show: a list of rows, filter chips with counts, and an
 * export in two steps. Changes in the store refresh the chips through a signal, while the rows
 * stay as they are until reload() runs, which a change of filter does by itself. The store is held
 * weakly and looked up anew by each method, so with no store the screen shows no rows and an "All"
 * chip of 0.
 */
#include "VondrelMac/Network/NetworkActivityScreen.h"

#include "Platform/Files/AtomicFile.h"
#include "VondrelCore/Network/NetworkActivityStore.h"

#include <QDateTime>
#include <QVariantMap>

namespace vondrel {

namespace {

QString utf8Text(std::string_view value)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

// The keys are the role names the QML rows read, so renaming one here breaks its binding there.
// "category" holds the raw text as recorded, while the name and icon come from the parsed
// category.
QVariantMap row(const NetworkLogEntry& entry)
{
    const NetworkCategory category = entry.category();
    const auto time = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(entry.timestamp.time_since_epoch()).count());
    return {
        {"id", QString::fromStdString(entry.id.toString())},
        {"host", utf8Text(entry.host)},
        {"path", utf8Text(entry.path)},
        {"method", utf8Text(entry.method)},
        {"category", utf8Text(entry.categoryRaw)},
        {"categoryName", utf8Text(displayName(category))},
        {"iconName", utf8Text(iconName(category))},
        {"bytesSent", qint64(entry.bytesSent)},
        {"bodyHash", utf8Text(entry.bodyHash)},
        {"chainHash", utf8Text(entry.chainHash)},
        {"responseStatus", int(entry.responseStatus)},
        {"notSent", utf8Text(entry.notSent)},
        {"failure", utf8Text(entry.failure)},
        {"isAnomaly", entry.isAnomaly},
        {"time", time.toString(QStringLiteral("HH:mm:ss"))},
    };
}

} // namespace

NetworkActivityScreen::NetworkActivityScreen(QObject* parent)
    : QObject(parent)
    , entries_(new IdentifiedListModel(this))
{
}

QObject* NetworkActivityScreen::store() const
{
    return store_;
}

NetworkActivityStore* NetworkActivityScreen::activityStore() const
{
    // Null when no store is set, when the store has been destroyed, or when the object set is of
    // another type; callers test for it.
    return qobject_cast<NetworkActivityStore*>(store_.data());
}

void NetworkActivityScreen::setStore(QObject* store)
{
    if (store_ == store)
        return;
    // Without this the former store, if still alive, would go on triggering chipsChanged here.
    if (store_)
        disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (auto* log = activityStore())
        connect(log, &NetworkActivityStore::entriesChanged, this, &NetworkActivityScreen::chipsChanged);
    // isAvailable shares this signal, so its bindings are read again only when the store is
    // replaced.
    emit storeChanged();
    emit chipsChanged();
}

void NetworkActivityScreen::setSelectedCategory(const QString& raw)
{
    if (selectedCategory_ == raw)
        return;
    selectedCategory_ = raw;
    emit selectedCategoryChanged();
    reload();
}

bool NetworkActivityScreen::isAvailable() const
{
    const auto* log = activityStore();
    return log && log->isAvailable();
}

void NetworkActivityScreen::reload()
{
    QVariantList rows;
    if (const auto* log = activityStore()) {
        // Empty text, the "All" chip's value, is meant to match no category, and then the whole
        // log is listed.
        const auto category = fromRawValue<NetworkCategory>(selectedCategory_.toStdString());
        for (const auto& entry : category ? log->entries(*category) : log->allEntries())
            rows.push_back(row(entry));
    }
    entries_->setItems(rows);
}

QVariantList NetworkActivityScreen::chips() const
{
    const auto* log = activityStore();
    QVariantList chips;
    chips.push_back(QVariantMap{{"raw", QString()}, {"label", QStringLiteral("All")}, {"count", log ? qint64(log->totalCount()) : 0}});
    if (!log)
        return chips;
    for (const NetworkCategory category : allCases<NetworkCategory>) {
        // Categories without records get no chip.
        const auto count = qint64(log->entries(category).size());
        if (count > 0)
            chips.push_back(QVariantMap{{"raw", utf8Text(rawValue(category))}, {"label", utf8Text(displayName(category))}, {"count", count}});
    }
    return chips;
}

bool NetworkActivityScreen::prepareExport()
{
    const auto* log = activityStore();
    // Each call replaces what an earlier one took, also with nothing when there is no store or no
    // export.
    preparedExport_ = log ? log->exportJSON() : std::nullopt;
    return preparedExport_.has_value();
}

QString NetworkActivityScreen::writePreparedExport(const QUrl& file)
{
    if (!preparedExport_ || !file.isLocalFile())
        return QStringLiteral("Nothing to export.");
    try {
        platform::writeFileAtomically(file.toLocalFile().toStdString(), *preparedExport_);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    // Dropped only after the write succeeded: after an error the same export is still held, and
    // the user can try another place.
    preparedExport_.reset();
    return {};
}

} // namespace vondrel
