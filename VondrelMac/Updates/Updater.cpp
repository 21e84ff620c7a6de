/*
 * Runs one update check at a time and reports its result as a sentence. A check starts on the
 * caller's thread, where the feed's address is read, then fetches, parses and compares in a
 * background task. The result goes back through the main thread, which clears the checking flag
 * and emits the signals. The started and checking flags together decide whether a new check may
 * begin.
 */
#include "VondrelMac/Updates/Updater.h"

#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelCore/Threading/MainThreadCall.h"

#include "Platform/Net/HttpClient.h"

#include <QXmlStreamReader>

#include <sstream>
#include <stdexcept>

namespace vondrel {

namespace {

// "0.10.2" becomes {0, 10, 2}. std::stoll stops at the first non-digit, so "3b" counts as 3; a
// part without a leading number, or one too large for long long, counts as 0.
std::vector<long long> versionParts(const std::string& version)
{
    std::vector<long long> parts;
    std::stringstream stream(version);
    std::string part;
    while (std::getline(stream, part, '.')) {
        try {
            parts.push_back(std::stoll(part));
        } catch (const std::exception&) {
            parts.push_back(0);
        }
    }
    return parts;
}

} // namespace

Updater::Updater(SettingsStore& settings, std::string currentVersion, Fetch fetch, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , currentVersion_(std::move(currentVersion))
    , fetch_(std::move(fetch))
{
    if (!fetch_) {
        fetch_ = [](const std::string& url) {
            const auto response = platform::HttpClient::shared()->send(platform::HttpRequest::get(url));
            // An error status becomes an exception, so the body of an error page is never parsed
            // as a feed.
            if (!response.isSuccess())
                throw std::runtime_error("the update feed answered with status " + std::to_string(response.status));
            return response.body;
        };
    }
}

Updater::~Updater()
{
    background_.cancelAll();
}

void Updater::start()
{
    started_ = true;
    emit canCheckForUpdatesChanged();
}

void Updater::setChecking(bool checking)
{
    checking_ = checking;
    emit canCheckForUpdatesChanged();
}

void Updater::checkForUpdates()
{
    // Requests before start() or during a running check are dropped without a checkFinished().
    if (!canCheckForUpdates())
        return;
    const auto url = settings_.string(SettingsKeys::updateFeedURL);
    // Reported directly, without entering the checking state or starting a task.
    if (!url || url->empty()) {
        emit checkFinished(QStringLiteral("Updates are not configured: no update feed is set."), true);
        return;
    }
    setChecking(true);
    // The address is copied into the task, which therefore needs neither the local `url` nor the
    // settings store.
    background_.start("Update check", [this, feedURL = *url] {
        QString message;
        bool isProblem = false;
        try {
            const auto latest = latestEntry(fetch_(feedURL));
            if (latest && compareVersions(latest->version, currentVersion_) > 0) {
                // One arg() call with three strings replaces all the places in a single pass, so a
                // "%20" in the address is not taken for a place marker, as it could be in chained
                // calls.
                message = QString("Vondrel %1 is available (you have %2): %3")
                              .arg(QString::fromStdString(latest->version), QString::fromStdString(currentVersion_),
                                  QString::fromStdString(latest->url));
            } else {
                message = QString("Vondrel %1 is the newest version.").arg(QString::fromStdString(currentVersion_));
            }
        } catch (const std::exception& error) {
            message = QString("Couldn't check for updates: %1").arg(QString::fromUtf8(error.what()));
            isProblem = true;
        }
        // The lambda refers to the task's locals, so it has to run before the task ends. Checking
        // is cleared first, so that a slot on checkFinished() can already start another check.
        callOnMainThread(this, [&] {
            setChecking(false);
            emit checkFinished(message, isProblem);
        });
    });
}

std::optional<Updater::FeedEntry> Updater::latestEntry(const std::string& feed)
{
    QXmlStreamReader xml(QByteArray::fromStdString(feed));
    std::optional<FeedEntry> latest;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("enclosure"))
            continue;
        FeedEntry entry;
        // name() leaves out a namespace prefix, so a prefixed version attribute matches too.
        for (const auto& attribute : xml.attributes()) {
            if (attribute.name() == QLatin1String("version"))
                entry.version = attribute.value().toString().trimmed().toStdString();
            else if (attribute.name() == QLatin1String("url"))
                entry.url = attribute.value().toString().toStdString();
        }
        // Feed order does not matter; of entries with equal versions the first is kept.
        if (!entry.version.empty() && (!latest || compareVersions(entry.version, latest->version) > 0))
            latest = entry;
    }
    // The loop also ends on a parse error, so a feed cut off halfway throws even if it already
    // yielded an entry.
    if (xml.hasError())
        throw std::runtime_error("The update feed is not valid XML: " + xml.errorString().toStdString());
    return latest;
}

int Updater::compareVersions(const std::string& a, const std::string& b)
{
    auto left = versionParts(a);
    auto right = versionParts(b);
    const size_t size = std::max(left.size(), right.size());
    // Padding with zeros makes "1.4" equal to "1.4.0" and lower than "1.4.1".
    left.resize(size, 0);
    right.resize(size, 0);
    for (size_t i = 0; i < size; ++i)
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    return 0;
}

} // namespace vondrel
