#pragma once

#include "VondrelCore/Threading/BackgroundTasks.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace vondrel {

class SettingsStore;

// The program's self-update check: it reads the update feed named by the
// setting "vondrel.updateFeedURL" (an RSS feed whose items carry enclosures
// with a version attribute) and reports whether a newer version than the
// running one exists. It downloads and installs nothing. Without a feed URL
// it reports that updates are not configured.
class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    // Fetches a URL's body; blocking, throws on failure. The program's HTTP
    // client by default.
    using Fetch = std::function<std::string(const std::string& url)>;

    Updater(SettingsStore& settings, std::string currentVersion, Fetch fetch = {}, QObject* parent = nullptr);
    ~Updater() override;

    // Made unstarted; a started updater that is not checking can check.
    void start();
    bool isStarted() const { return started_; }
    bool canCheckForUpdates() const { return started_ && !checking_; }

    // Checks in the background and reports through checkFinished().
    void checkForUpdates();

    struct FeedEntry {
        std::string version;
        std::string url;
    };
    // The entry with the highest version of an update feed; nothing when the
    // feed holds no versioned enclosure. Throws std::runtime_error for a feed
    // that is not well-formed XML.
    static std::optional<FeedEntry> latestEntry(const std::string& feed);
    // Compares dotted versions number by number ("0.10" is after "0.9"); a
    // missing part counts as 0.
    static int compareVersions(const std::string& a, const std::string& b);

signals:
    void canCheckForUpdatesChanged();
    // The outcome of a check, as a sentence for the user; `isProblem` when
    // the check could not tell (no feed, or the feed could not be read),
    // not when it found this version or a newer one.
    void checkFinished(const QString& message, bool isProblem);

private:
    void setChecking(bool checking);

    SettingsStore& settings_;
    std::string currentVersion_;
    Fetch fetch_;
    bool started_ = false;
    bool checking_ = false;
    BackgroundTasks background_;
};

} // namespace vondrel
