/*
 * Gives the card tests control over keys and calendars of a running program state, and builds
 * second states to show what a restart would find. keyStore() can be handed out before the state
 * exists; the other calls work on the state, settings and clock that attach() stores, so it has to
 * come first. The second states share the settings and the clock but get a key store of their own.
 */
#include "VondrelMac/tests/qml/CardsTestSupport.h"

#include "Platform/Calendar/IcsCalendar.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Secrets/InMemoryKeyStore.h"
#include "Platform/Secrets/KeyStoreError.h"
#include "Platform/Secrets/SecretServiceKeyStore.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Calendar/CalendarArea.h"
#include "VondrelMac/App/ProgramEnvironment.h"
#include "VondrelMac/Keys/ApiKeyStore.h"
#include "VondrelMac/Settings/SettingsArea.h"
#include "VondrelMac/State/AppState.h"

#include <QCoreApplication>
#include <QVariantMap>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace vondrel {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Serves the program's key reads and saves from memory, or from the real
// Secret Service under a service name of this process, so parallel test
// programs in the same session never share items.
class CardsTestSupport::SwitchableKeyStore final : public platform::KeyStore {
public:
    std::optional<std::string> read(const std::string& service, const std::string& account) override
    {
        // With the Secret Service in use, the caller's service name is replaced by this process's
        // own; memory keeps the caller's.
        return secret ? secret->read(secretService, account) : memory->read(service, account);
    }
    void save(const std::string& value, const std::string& service, const std::string& account) override
    {
        if (secret)
            secret->save(value, secretService, account);
        else
            memory->save(value, service, account);
    }

    std::shared_ptr<platform::InMemoryKeyStore> memory = std::make_shared<platform::InMemoryKeyStore>();
    // Null means keys are served from memory; setting it switches both reads and saves over.
    std::shared_ptr<platform::SecretServiceKeyStore> secret;
    std::string secretService;
};

CardsTestSupport::CardsTestSupport()
    : keys_(std::make_shared<SwitchableKeyStore>())
{
}

CardsTestSupport::~CardsTestSupport() = default;

std::shared_ptr<platform::KeyStore> CardsTestSupport::keyStore() const { return keys_; }

void CardsTestSupport::attach(AppState& state, std::shared_ptr<SettingsStore> settings, std::shared_ptr<platform::Clock> clock)
{
    // Only a pointer is kept, so the state has to outlive the calls made here.
    state_ = &state;
    settings_ = std::move(settings);
    clock_ = std::move(clock);
}

// ---- Keys -------------------------------------------------------------------------------------

void CardsTestSupport::resetKeys()
{
    // A new store drops the saved keys and also any failure set by failKeySaves.
    keys_->memory = std::make_shared<platform::InMemoryKeyStore>();
    keys_->secret.reset();
    AIArea& ai = state_->ai();
    ai.setAPIKeyInput({});
    ai.setOpenAIAPIKeyInput({});
    // Loaded only after the store has been emptied, so the area takes up the missing keys. The
    // banner is hidden last, so that holds whatever the load did to it.
    ai.loadAPIKeys();
    ai.setShowAPIKeyBanner(false);
}

void CardsTestSupport::failKeySaves(bool fail)
{
    // Applies to the memory store in use now, not to the Secret Service.
    keys_->memory->failSaves(fail ? std::optional(std::pair(platform::KeyStoreError::Kind::saveFailed, -1)) : std::nullopt);
}

QString CardsTestSupport::storedKey(bool openAI) const
{
    const ApiKeyStore& store = state_->ai().apiKeyStore();
    return QString::fromStdString((openAI ? store.loadOpenAIKey() : store.loadAnthropicKey()).value_or(""));
}

bool CardsTestSupport::useSecretService()
{
    // Without a session bus there is no Secret Service to reach; the keys stay in memory and the
    // caller is told by false.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus)
        return false;
    keys_->secret = std::make_shared<platform::SecretServiceKeyStore>();
    keys_->secretService = "duz.tolvane.vondrel.qmltests." + platform::Uuid::random().toString();
    return true;
}

QVariantMap CardsTestSupport::keysOfNewState()
{
    // Opens a store of its own under the same service name, so a key it finds was really saved to
    // the Secret Service and not remembered by the first state. useSecretService() must have
    // chosen that name before.
    auto state = makeState(std::make_shared<platform::SecretServiceKeyStore>(), keys_->secretService);
    state->ai().loadAPIKeys();
    return {{"claudeKey", QString::fromStdString(state->ai().loadAnthropicKey().value_or(""))},
            {"hasAPIKey", state->ai().hasAPIKey()}};
}

bool CardsTestSupport::offlineModeOfNewState()
{
    return makeState(std::make_shared<platform::InMemoryKeyStore>(), ApiKeyStore::defaultService)->settings().isOfflineMode();
}

// Builds a state as a new start of the program would, over the same settings and clock, so
// whatever was saved there is found again.
std::unique_ptr<AppState> CardsTestSupport::makeState(std::shared_ptr<platform::KeyStore> keyStore, const std::string& service)
{
    const fs::path root = folder_.path().toStdString();
    AppStateEnvironment environment;
    environment.settings = settings_;
    environment.keyStore = std::move(keyStore);
    // Reports every variable as unset, so a key in the machine's environment cannot pass for a
    // stored one.
    environment.keyOptions.environment = [](const char*) { return std::optional<std::string>(); };
    environment.keyOptions.supportFolder = root / "support";
    environment.keyOptions.service = service;
    environment.accountFullName = [] { return std::string("Dana Scully"); };
    environment.clock = clock_;
    environment.retrievalFolder = root / "support";
    environment.networkLogFile = root / "support" / "NetworkActivityLog.store";
    environment.liveTemporaryFolder = root / "live";
    fs::create_directories(root / "live");
    return std::make_unique<AppState>(programEnvironment(std::move(environment)));
}

// ---- Calendars --------------------------------------------------------------------------------

bool CardsTestSupport::launchCalendar()
{
    state_->calendar().loadCalendarsAtLaunch();
    // False means the background work was not finished within ten seconds.
    return state_->waitForBackgroundWork(10s);
}

QString CardsTestSupport::phaseAfterRestart()
{
    auto state = makeState(std::make_shared<platform::InMemoryKeyStore>(), ApiKeyStore::defaultService);
    state->calendar().loadCalendarsAtLaunch();
    state->waitForBackgroundWork(10s);
    // Read before the loop is stopped, and the loop is stopped before this short-lived state goes
    // away.
    const QString phase = state->calendar().calendarBannerPhaseText();
    state->calendar().stopCalendarLoop();
    return phase;
}

void CardsTestSupport::listCalendars(const QVariantList& calendars)
{
    std::vector<CalendarInfo> listed;
    for (const QVariant& entry : calendars) {
        const QVariantMap calendar = entry.toMap();
        // Missing entries become empty texts, and the list is set directly without reading any
        // calendar file.
        listed.push_back({calendar.value("id").toString().toStdString(), calendar.value("title").toString().toStdString(),
                          calendar.value("color").toString().toStdString()});
    }
    state_->calendar().setAvailableCalendars(std::move(listed));
}

void CardsTestSupport::setCalendarChoice(const QVariant& ids)
{
    // No choice at all is different from an empty list: null clears the choice, while an empty
    // list stores one with no calendar in it.
    if (!ids.isValid() || ids.isNull()) {
        state_->calendar().setEnabledCalendarIDs(std::nullopt);
        return;
    }
    std::set<std::string> chosen;
    for (const QString& id : ids.toStringList())
        chosen.insert(id.toStdString());
    state_->calendar().setEnabledCalendarIDs(std::move(chosen));
}

QVariant CardsTestSupport::storedCalendarIDs() const
{
    const auto ids = settings_->stringArray("Vondrel.enabledCalendarIDs");
    // Null reports that nothing is stored, which a test can tell apart from an empty stored list.
    if (!ids)
        return QVariant::fromValue(nullptr);
    QStringList list;
    for (const auto& id : *ids)
        list << QString::fromStdString(id);
    // Sorted so that a test can compare against a fixed order.
    list.sort();
    return list;
}

void CardsTestSupport::resetCalendar()
{
    CalendarArea& calendar = state_->calendar();
    // The loop is stopped and running work given time to finish first, or a late result could fill
    // in again what is cleared below.
    calendar.stopCalendarLoop();
    state_->waitForBackgroundWork(10s);
    calendar.setCalendarBannerPhase(std::nullopt);
    calendar.setCalendarAuthorized(false);
    calendar.setAvailableCalendars({});
    calendar.setEnabledCalendarIDs(std::nullopt);
    calendar.setUpcomingEvents({});
    // Removed and not set to false, so the settings look as if the card had never been answered.
    settings_->remove(SettingsKeys::calendarAccessGranted);
    settings_->remove(SettingsKeys::calendarCardDismissed);
}

} // namespace vondrel
