#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

#include <filesystem>
#include <memory>

namespace platform {
class Clock;
class KeyStore;
}

namespace vondrel {

class AppState;
class SettingsStore;

// The home cards' tests: the program's key store, which a test can empty,
// make fail or point at the session's real Secret Service, and .ics
// calendars read through the program's calendar source with its consent.
class CardsTestSupport : public QObject {
    Q_OBJECT
public:
    CardsTestSupport();
    ~CardsTestSupport() override;

    // The key store the program is made with.
    std::shared_ptr<platform::KeyStore> keyStore() const;
    void attach(AppState& state, std::shared_ptr<SettingsStore> settings, std::shared_ptr<platform::Clock> clock);

    // ---- Keys ----------------------------------------------------------------------------
    // An empty in-memory store, both inputs empty, no key flags, no card.
    Q_INVOKABLE void resetKeys();
    Q_INVOKABLE void failKeySaves(bool fail);
    // What the program's store holds for the provider; empty for none.
    Q_INVOKABLE QString storedKey(bool openAI) const;
    // The real Secret Service of the test session, under a service name of
    // this process; false (and nothing changes) without a D-Bus session.
    Q_INVOKABLE bool useSecretService();
    // The Claude key a newly made state reads from the Secret Service after
    // loading its keys, and whether it then counts one as stored.
    Q_INVOKABLE QVariantMap keysOfNewState();
    // The offline switch as a new program on the same settings reads it.
    Q_INVOKABLE bool offlineModeOfNewState();

    // ---- Calendars -----------------------------------------------------------------------
    // Starts the calendar as at launch over the calendar files (none is
    // fine); consent as stored.
    Q_INVOKABLE bool launchCalendar();
    // Lists these calendars ({id, title, color} as colour text) without the source.
    Q_INVOKABLE void listCalendars(const QVariantList& calendars);
    // Sets the enabled calendar ids; null for none (every calendar).
    Q_INVOKABLE void setCalendarChoice(const QVariant& ids);
    // The calendar phase a newly made state over the same settings shows at launch.
    Q_INVOKABLE QString phaseAfterRestart();
    // The stored enabled ids: null when the key is absent.
    Q_INVOKABLE QVariant storedCalendarIDs() const;
    // No consent, calendars, choice, events, loop or card.
    Q_INVOKABLE void resetCalendar();

private:
    class SwitchableKeyStore;
    std::unique_ptr<AppState> makeState(std::shared_ptr<platform::KeyStore> keyStore, const std::string& service);

    std::shared_ptr<SwitchableKeyStore> keys_;
    AppState* state_ = nullptr;
    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<platform::Clock> clock_;
    QTemporaryDir folder_;
};

} // namespace vondrel
