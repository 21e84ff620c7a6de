/*
 * Builds application states over one settings store and checks what a setting reads at start, what
 * it writes when assigned and which other parts it drives. A test typically fills the store,
 * builds a state with makeState(), changes a setting, then compares the state with the raw keys. A
 * second makeState() over the same store plays a restart, so a value meant to be read at start
 * must be stored before the state is built. The login tests also call startUp(), where the stored
 * switch meets the autostart entry. One of them puts FakeLoginItem in place of the real entry, so
 * that absent, current and stale entries can be paired with a folder that refuses changes.
 */
#include "VondrelMac/tests/State/AppStateFixture.h"

#include "VondrelCore/AI/ClaudeClient.h"
#include "VondrelCore/AI/EmailDraftService.h"
#include "VondrelCore/AI/EnhanceService.h"
#include "VondrelCore/Notifications/NotificationCenter.h"
#include "VondrelCore/Onboarding/OnboardingFlow.h"
#include "VondrelMac/Network/NetworkInterceptor.h"
#include "VondrelMac/Menus/MenuCommands.h"
#include "VondrelMac/Recording/RecordingArea.h"
#include "VondrelMac/Updates/CheckForUpdatesViewModel.h"
#include "Platform/Files/AtomicFile.h"

using namespace vondrel;
using namespace vondrel::test;

using AppStateSettings = AppStateTest;

TEST_F(AppStateSettings, EmptyStoreGivesTheDefaultsAndWritesOnlyLanguageAndOfflineMode)
{
    auto state = makeState();
    EXPECT_EQ(state->settings().accentColorName(), "coral");
    EXPECT_FALSE(state->settings().autoRecordMeetings());
    EXPECT_FALSE(state->settings().launchAtLogin());
    EXPECT_FALSE(state->onboarding().hasCompletedOnboarding());
    EXPECT_FALSE(state->settings().isOfflineMode());
    EXPECT_EQ(state->settings().transcriptionTier(), TranscriptionTier::best);
    EXPECT_EQ(state->settings().aiSummaryModel(), AISummaryModel::localBest);
    EXPECT_EQ(state->settings().recordingMode(), RecordingMode::saveRecording);
    EXPECT_EQ(state->settings().transcriptionLanguage(), TranscriptionLanguage::english);
    EXPECT_TRUE(state->settings().cleanFillerWords());
    EXPECT_EQ(state->settings().themeMode(), ThemeMode::system);
    EXPECT_EQ(state->settings().userName(), "Dana");
    EXPECT_EQ(state->recording().audioLevels(), std::vector<float>(30, 0.0f));
    EXPECT_EQ(state->recording().captureMode(), CaptureMode::mic);
    EXPECT_EQ(state->knowledge().chatScope(), ChatScope::thisMeeting);
    // The offline diarizer is made at start; its models load on first need.
    EXPECT_EQ(state->processing().diarizationEngine(), zerrantDiarizer);
    EXPECT_FALSE(zerrantDiarizer->modelsReady());
    EXPECT_FALSE(state->processing().zerrantDiarizerReady());
    EXPECT_FALSE(state->processing().zerrantDiarizerFailed());

    // Presence is checked on its own, so that the false read next is a stored one and not just a
    // missing key.
    EXPECT_TRUE(settings->contains("vondrel.offlineMode"));
    EXPECT_FALSE(settings->boolean("vondrel.offlineMode"));
    EXPECT_EQ(settings->string("Vondrel.transcriptionLanguage"), "en");
    // These settings were read above with their default values, yet their keys must stay absent: a
    // start does not turn a default into a stored choice.
    for (const char* key : {"vondrel.themeMode", "vondrel.transcriptionTier", "vondrel.aiSummaryModel",
             "vondrel.recordingMode", "vondrel.cleanFillerWords", "vondrel.accentColor", "vondrel.userName"})
        EXPECT_FALSE(settings->contains(key)) << key;
}

// Of the four strings only "transcribeOnly" is a raw value of its setting; the other three fall
// back to the default. The two kinds of fallback differ in the store: the language key is
// overwritten with "en", while the tier key keeps the unmatched "Balanced".
TEST_F(AppStateSettings, StoredStringsMustMatchARawValueExactly)
{
    settings->setString("vondrel.transcriptionTier", "Balanced");
    settings->setString("vondrel.aiSummaryModel", "GPT-4o");
    settings->setString("vondrel.recordingMode", "transcribeOnly");
    settings->setString("Vondrel.transcriptionLanguage", "English");
    auto state = makeState();
    EXPECT_EQ(state->settings().transcriptionTier(), TranscriptionTier::best);
    EXPECT_EQ(state->settings().aiSummaryModel(), AISummaryModel::localBest);
    EXPECT_EQ(state->settings().recordingMode(), RecordingMode::transcribeOnly);
    EXPECT_EQ(state->settings().transcriptionLanguage(), TranscriptionLanguage::english);
    EXPECT_EQ(settings->string("Vondrel.transcriptionLanguage"), "en") << "the recognised language is written back";
    EXPECT_EQ(settings->string("vondrel.transcriptionTier"), "Balanced") << "the tier is never written back at start";

    // A new state is needed here because the language is taken from the store at start; the one
    // built above would not show the changed key.
    settings->setString("Vondrel.transcriptionLanguage", "auto");
    EXPECT_EQ(makeState()->settings().transcriptionLanguage(), TranscriptionLanguage::automatic);
}

TEST_F(AppStateSettings, ThemeComesFromItsKeyElseFromTheLegacyDarkFlag)
{
    // One row is a start: the two stored keys, the theme that must result, and the text the theme
    // key must hold afterwards, where nullopt means that the key is still absent.
    struct Case {
        std::optional<std::string> theme;
        std::optional<bool> prefersDark;
        ThemeMode expected;
        std::optional<std::string> written;
    };
    // A theme string that matches wins over the flag: "Day" with the dark flag set stays light.
    // One that does not match gives way to the flag and is replaced: "dark" with the flag false
    // becomes light and is stored as "Day". Without a flag there is nothing to convert from, so
    // "Dusk" reads as the system theme and stays in the store as it was.
    const Case cases[] = {
        {"Night", std::nullopt, ThemeMode::dark, "Night"},
        {"Day", true, ThemeMode::light, "Day"},
        {"night", true, ThemeMode::dark, "Night"},
        {"dark", false, ThemeMode::light, "Day"},
        {std::nullopt, false, ThemeMode::light, "Day"},
        {std::nullopt, std::nullopt, ThemeMode::system, std::nullopt},
        {"Dusk", std::nullopt, ThemeMode::system, "Dusk"},
    };
    for (const auto& c : cases) {
        // The rows share one store, so both keys are cleared first; otherwise a row with nullopt
        // would inherit the value of the row before it.
        settings->remove("vondrel.themeMode");
        settings->remove("vondrel.prefersDarkMode");
        if (c.theme)
            settings->setString("vondrel.themeMode", *c.theme);
        if (c.prefersDark)
            settings->setBoolean("vondrel.prefersDarkMode", *c.prefersDark);
        auto state = makeState();
        EXPECT_EQ(state->settings().themeMode(), c.expected) << c.theme.value_or("-");
        EXPECT_EQ(settings->string("vondrel.themeMode"), c.written) << c.theme.value_or("-");
        EXPECT_EQ(settings->contains("vondrel.prefersDarkMode"), c.prefersDark.has_value()) << "the legacy key stays";
    }
}

// Without the key the setting is true, so an absent key must not be read as false. The last check
// shows that reading the default leaves the key absent.
TEST_F(AppStateSettings, FillerWordCleaningIsReadOnlyWhenItsKeyExists)
{
    settings->setBoolean("vondrel.cleanFillerWords", false);
    EXPECT_FALSE(makeState()->settings().cleanFillerWords());
    settings->remove("vondrel.cleanFillerWords");
    EXPECT_TRUE(makeState()->settings().cleanFillerWords());
    EXPECT_FALSE(settings->contains("vondrel.cleanFillerWords"));
}

TEST_F(AppStateSettings, UserNameIsTheStoredNameElseTheFirstWordOfTheFullName)
{
    // Leading and repeated blanks are skipped before the first word is taken. A full name of
    // nothing but blanks has no first word and gives "there".
    fullName = "   Dana    Katherine  Scully ";
    EXPECT_EQ(makeState()->settings().userName(), "Dana");
    fullName = "   ";
    EXPECT_EQ(makeState()->settings().userName(), "there");
    settings->setString("vondrel.userName", "");
    EXPECT_EQ(makeState()->settings().userName(), "");
}

TEST_F(AppStateSettings, EveryAssignmentWritesThroughAndSurvivesARestart)
{
    {
        // The inner scope ends this state before the store is looked at, so the values further
        // down can come only from what the assignments wrote.
        auto state = makeState();
        state->settings().setOfflineMode(true);
        state->settings().setThemeMode(ThemeMode::dark);
        state->settings().setAccentColorName("mint");
        state->settings().setAutoRecordMeetings(true);
        state->settings().setLaunchAtLogin(true);
        state->settings().setUserName("Fox");
        state->settings().setTranscriptionTier(TranscriptionTier::fast);
        state->settings().setTranscriptionLanguage(TranscriptionLanguage::japanese);
        state->settings().setAISummaryModel(AISummaryModel::gpt4oMini);
        state->settings().setCleanFillerWords(false);
        state->settings().setRecordingMode(RecordingMode::transcribeOnly);
    }
    // Stored forms are not always the enumerator names: the dark theme is kept as "Night" and
    // Japanese as "ja". Changing such a text would make settings already stored unreadable, since
    // they are matched exactly.
    EXPECT_EQ(settings->string("vondrel.themeMode"), "Night");
    EXPECT_EQ(settings->string("vondrel.aiSummaryModel"), "gpt4oMini");
    EXPECT_EQ(settings->string("Vondrel.transcriptionLanguage"), "ja");

    auto state = makeState();
    EXPECT_TRUE(state->settings().isOfflineMode());
    EXPECT_EQ(state->settings().themeMode(), ThemeMode::dark);
    EXPECT_EQ(state->settings().accentColorName(), "mint");
    EXPECT_EQ(state->settings().accentColor(), QColor("#3DBA8F"));
    EXPECT_TRUE(state->settings().autoRecordMeetings());
    EXPECT_TRUE(state->settings().launchAtLogin());
    EXPECT_EQ(state->settings().userName(), "Fox");
    EXPECT_EQ(state->settings().transcriptionTier(), TranscriptionTier::fast);
    EXPECT_EQ(state->settings().transcriptionLanguage(), TranscriptionLanguage::japanese);
    EXPECT_EQ(state->settings().aiSummaryModel(), AISummaryModel::gpt4oMini);
    EXPECT_FALSE(state->settings().cleanFillerWords());
    EXPECT_EQ(state->settings().recordingMode(), RecordingMode::transcribeOnly);
    // The manager was not told directly in this second run; it has the flag because the new state
    // passed on the stored one.
    EXPECT_TRUE(manager->isOfflineMode());
}

TEST_F(AppStateSettings, AssigningTheSameValueStillRunsTheEffects)
{
    auto state = makeState();
    state->settings().setAISummaryModel(AISummaryModel::sonnet);
    keys->save("sk-1", "duz.tolvane.vondrel", "anthropic-api-key");
    // Called for its effect: it makes the Claude client that the repeated assignment below has to
    // drop. The ASSERT that follows makes sure there was a client, as the later check for none
    // would otherwise prove nothing.
    state->ai().activeLLMClient();
    ASSERT_TRUE(state->ai().claudeClient());
    // The model is already sonnet. A setter that returned early on an equal value would keep the
    // client, and with it whatever it was built from.
    state->settings().setAISummaryModel(AISummaryModel::sonnet);
    EXPECT_FALSE(state->ai().claudeClient());
    EXPECT_FALSE(state->ai().enhanceService());
    EXPECT_FALSE(state->ai().emailDraftService());

    // The flag is set by hand, so no model has to be loaded. Assigning the current language must
    // clear it again, just as a change of language would.
    state->processing().setWhisperLoaded(true);
    state->settings().setTranscriptionLanguage(state->settings().transcriptionLanguage());
    EXPECT_FALSE(state->processing().whisperLoaded());

    // Removing the key behind the state's back makes the write visible: the state still holds
    // "coral", and assigning that same name has to put the key back.
    settings->remove("vondrel.accentColor");
    state->settings().setAccentColorName(state->settings().accentColorName());
    EXPECT_EQ(settings->string("vondrel.accentColor"), "coral");
}

// Three conditions are kept apart: no choice made (nullopt, no key), no calendar enabled (an empty
// set, stored as an empty list), and a list of ids. Storing the empty set by removing the key
// would turn the second into the first after a restart.
TEST_F(AppStateSettings, EnabledCalendarsAreStoredAsAListOrRemoved)
{
    auto state = makeState();
    state->calendar().loadEnabledCalendarIDs();
    EXPECT_EQ(state->calendar().enabledCalendarIDs(), std::nullopt);

    state->calendar().setEnabledCalendarIDs(std::set<std::string>{});
    EXPECT_EQ(settings->stringArray("Vondrel.enabledCalendarIDs"), std::vector<std::string>{});
    state->calendar().setEnabledCalendarIDs(std::set<std::string>{"work", "home"});
    // The ids are loaded by an explicit call, not by building the state, so the fresh state has to
    // call loadEnabledCalendarIDs() before they can be compared.
    auto fresh = makeState();
    fresh->calendar().loadEnabledCalendarIDs();
    // The outer parentheses keep the comma between the two ids from splitting the macro's
    // arguments.
    EXPECT_EQ(fresh->calendar().enabledCalendarIDs(), (std::set<std::string>{"home", "work"}));

    state->calendar().setEnabledCalendarIDs(std::nullopt);
    EXPECT_FALSE(settings->contains("Vondrel.enabledCalendarIDs"));
}

// The flag lives in four places: the setting, its stored key, the manager and the interceptor. The
// test starts from a stored true and goes through off, on and off again, by the toggle and then by
// the plain setter, because both ways have to reach the interceptor.
TEST_F(AppStateSettings, OfflineToggleKeepsStoreManagerAndInterceptorInStep)
{
    settings->setBoolean("vondrel.offlineMode", true);
    auto state = makeState();
    // The interceptor is asked through a static call, so its flag belongs to the process and not
    // to this state. Building a state therefore has to set it from the store, whatever it held
    // before.
    EXPECT_TRUE(NetworkInterceptor::isOfflineMode()) << "the interceptor starts with the stored flag";
    EXPECT_TRUE(manager->isOfflineMode());

    state->settings().toggleOfflineMode();
    EXPECT_FALSE(state->settings().isOfflineMode());
    EXPECT_FALSE(settings->boolean("vondrel.offlineMode"));
    EXPECT_FALSE(manager->isOfflineMode());
    EXPECT_FALSE(NetworkInterceptor::isOfflineMode());

    state->settings().toggleOfflineMode();
    EXPECT_TRUE(settings->boolean("vondrel.offlineMode"));
    EXPECT_TRUE(manager->isOfflineMode());
    EXPECT_TRUE(NetworkInterceptor::isOfflineMode());

    state->settings().setOfflineMode(false);
    EXPECT_FALSE(NetworkInterceptor::isOfflineMode()) << "every change of the setting reaches the interceptor";
}

TEST_F(AppStateSettings, ModelActivationRequestNeedsATextModelID)
{
    auto state = makeState();
    const std::string model = downloadedModel("phi");
    auto& center = NotificationCenter::defaultCenter();
    // None of these three posts may start a model: the first has no modelID, the second has a
    // number instead of a text, and the third has a usable id under another notification name.
    center.post("Vondrel.modelActivationRequested", {});
    center.post("Vondrel.modelActivationRequested", {{"modelID", 42}});
    center.post("Vondrel.somethingElse", {{"modelID", QString::fromStdString(model)}});
    // An activation could still be under way after post() returns, so the check for no starts
    // counts only once the background work has ended. The same wait below lets the one expected
    // start arrive.
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    EXPECT_TRUE(server->startsSoFar().empty());

    center.post("Vondrel.modelActivationRequested", {{"modelID", QString::fromStdString(model)}});
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    // ASSERT, because the next line indexes the first start. The alert text is added to the
    // failure, as it may say why the model did not start.
    ASSERT_EQ(server->startsSoFar().size(), 1u) << state->sheets().alertMessage().value_or("no alert");
    EXPECT_EQ(server->startsSoFar()[0].modelID, model);
}

TEST_F(AppStateSettings, InputDeviceChangesReachTheStatesObservers)
{
    auto state = makeState();
    QObject devices;
    int redraws = 0;
    QObject::connect(&state->recording(), &RecordingArea::inputDevicesChanged, [&] { ++redraws; });
    // The signal to forward is passed in, so any QObject can play the device list. A new object
    // has an empty name, so the setObjectName() below really changes it and emits exactly one
    // signal.
    state->recording().forwardInputDeviceChanges(&devices, &QObject::objectNameChanged);
    devices.setObjectName("list changed");
    EXPECT_EQ(redraws, 1);
}

TEST_F(AppStateSettings, TheCloudAccountCheckReadsTheStatesOwnSettings)
{
    const std::filesystem::path cloud = folder / "Cloud";
    std::filesystem::create_directories(cloud);
    for (const bool configured : {true, false}) {
        // Both rounds use the same store, so the second has to remove the path that the first one
        // set. The state is built after that, so that it starts with the settings of its own
        // round.
        if (configured)
            settings->setString("vondrel.cloudFolderPath", cloud.string());
        else
            settings->remove("vondrel.cloudFolderPath");
        auto state = makeState();
        bool checked = false;
        state->onboarding().flow().checkICloud([&] { checked = true; });
        // The result comes through a callback, so the event loop is turned until it has run.
        // iCloudOK() is read only after that, and the ASSERT stops the test if the answer never
        // came.
        ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return checked; }));
        EXPECT_EQ(state->onboarding().flow().iCloudOK(), configured) << (configured ? "a cloud folder" : "none");
    }
}

TEST_F(AppStateSettings, LaunchAtLoginFollowsTheAutostartEntryAndFallsBackOffWhenItCannotBeWritten)
{
    const auto entry = autostartFolder() / "vondrel.desktop";
    {
        auto state = makeState();
        state->startUp();
        EXPECT_FALSE(std::filesystem::exists(entry));
        state->settings().setLaunchAtLogin(true);
        EXPECT_TRUE(std::filesystem::exists(entry));
        state->settings().setLaunchAtLogin(false);
        EXPECT_FALSE(std::filesystem::exists(entry));
        // Leaves the switch on and the entry on disk for the next block, which starts the program
        // from another path.
        state->settings().setLaunchAtLogin(true);
    }
    // The program moved since: the next start writes the entry for where it is now.
    programPath = "/usr/local/bin/vondrel";
    {
        auto state = makeState();
        state->startUp();
        // Only startUp() has run in this block, so the new path in the Exec line shows that a
        // start with the switch on rewrites an existing entry and not just a missing one.
        const std::string text = platform::readFile(entry);
        EXPECT_NE(text.find("Exec=\"/usr/local/bin/vondrel\""), std::string::npos) << text;
        EXPECT_FALSE(state->sheets().alertMessage());
    }

    std::filesystem::remove_all(autostartFolder());
    // With a plain file where the folder belongs, no entry can be created inside it. The temporary
    // stream is closed at the end of this statement, so the file is complete before the state
    // starts. The stored switch is still on from before, so startUp() has an entry to bring back
    // and fails.
    std::ofstream(autostartFolder()) << "a file where the folder goes";
    auto state = makeState();
    int changes = 0;
    QObject::connect(&state->settings(), &SettingsArea::launchAtLoginChanged, [&] { ++changes; });
    state->startUp();
    EXPECT_TRUE(state->sheets().alertMessage()) << "start-up cannot bring the entry back";
    EXPECT_FALSE(state->settings().launchAtLogin());
    // The alert and the counter are cleared so that the checks below see only what the switch
    // itself causes, not what start-up left behind.
    state->sheets().setAlertMessage(std::nullopt);
    changes = 0;
    state->settings().setLaunchAtLogin(true);
    EXPECT_TRUE(state->sheets().alertMessage());
    EXPECT_FALSE(state->settings().launchAtLogin());
    EXPECT_FALSE(settings->boolean("vondrel.launchAtLogin"));
    // The setting is off before and after the attempt, yet one signal must come: the control the
    // user just turned on has to be told to go back.
    EXPECT_EQ(changes, 1) << "the switch hears that it is off again";
}

// Switched off in the desktop's start-up settings while the program was
// not running: the next start follows that, leaving the entry as the
// desktop wrote it, and stays so after another start; the switch turned on
// again in the program writes the entry afresh.
TEST_F(AppStateSettings, ALoginEntryTheDesktopTurnedOffStaysOffAtStart)
{
    const auto entry = autostartFolder() / "vondrel.desktop";
    {
        auto state = makeState();
        state->startUp();
        state->settings().setLaunchAtLogin(true);
    }
    // Hidden=true in a desktop entry makes the desktop treat the entry as deleted although the
    // file is there, so the existence of the file alone does not say that autostart is on.
    const std::string turnedOff = platform::readFile(entry) + "Hidden=true\n";
    platform::writeFileAtomically(entry, turnedOff);
    // The two starts begin differently. The first finds the stored switch on and has to turn it
    // off because of the entry; the second finds it off already and must not remove or rewrite the
    // file, which is why its full text is compared.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        auto state = makeState();
        state->startUp();
        EXPECT_FALSE(state->settings().launchAtLogin());
        EXPECT_FALSE(settings->boolean("vondrel.launchAtLogin"));
        EXPECT_EQ(platform::readFile(entry), turnedOff);
        EXPECT_FALSE(state->sheets().alertMessage());
    }
    auto state = makeState();
    state->startUp();
    state->settings().setLaunchAtLogin(true);
    EXPECT_TRUE(state->settings().launchAtLogin());
    EXPECT_EQ(platform::readFile(entry).find("Hidden=true"), std::string::npos);
}

namespace {

// A login entry that is there or not, current or left by a program that
// moved, in a folder that can be changed or not.
class FakeLoginItem : public LoginItem {
public:
    // A stale entry is present but does not count as current: it has to be rewritten when the
    // switch is turned on and removed when it is turned off.
    enum class Entry {
        absent,
        current,
        stale
    };
    FakeLoginItem(Entry entry, bool writable)
        : entry(entry)
        , writable(writable)
    {
    }
    // Returns nothing on success and the message on failure, in which case the entry is left as it
    // was. It is const in the interface, so the entry it changes is mutable.
    std::optional<std::string> apply(bool enabled) const override
    {
        const Entry wanted = enabled ? Entry::current : Entry::absent;
        // This comes before the look at writable: when the entry is already as wanted, a read-only
        // folder is no failure. Absent with enabled false succeeds there, while stale with enabled
        // true goes on and fails.
        if (entry == wanted)
            return std::nullopt;
        if (!writable)
            return enabled ? "The login item could not be written: read-only" : "The login item could not be removed: read-only";
        entry = wanted;
        return std::nullopt;
    }
    bool isPresent() const override { return entry != Entry::absent; }
    mutable Entry entry;
    // Open to the test, which changes it together with entry while a running state holds the same
    // object, as if the disk had changed underneath the program.
    bool writable;
};

} // namespace

// At start-up and at each change of the switch, the stored switch says
// what is on disk after the attempt: an entry that cannot be removed keeps
// it on, one that cannot be written keeps it off, an older entry that
// cannot be rewritten keeps it on. A failure is told when the user asks;
// at start-up only once, not at every start.
TEST_F(AppStateSettings, TheLoginSwitchIsWhatIsOnDiskAndAFailureIsToldOnce)
{
    using Entry = FakeLoginItem::Entry;
    struct Case {
        bool wanted;
        Entry entry;
        bool writable;
        bool switchAfter;
        bool failure;
    };
    // All twelve combinations of wish, entry and folder. Four fail, all in a read-only folder
    // where the entry differs from the wish. For example, wanted on with a stale entry fails but
    // ends on, because the old entry is still there; wanted on with no entry fails and ends off.
    const Case cases[] = {
        {true, Entry::absent, true, true, false},
        {true, Entry::absent, false, false, true},
        {true, Entry::current, true, true, false},
        {true, Entry::current, false, true, false},
        {true, Entry::stale, true, true, false},
        {true, Entry::stale, false, true, true},
        {false, Entry::absent, true, false, false},
        {false, Entry::absent, false, false, false},
        {false, Entry::current, true, false, false},
        {false, Entry::current, false, true, true},
        {false, Entry::stale, true, false, false},
        {false, Entry::stale, false, true, true},
    };
    for (const bool atStartUp : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(atStartUp ? "start-up" : "the switch") + ", wanted " + (c.wanted ? "on" : "off")
                + ", entry " + std::to_string(static_cast<int>(c.entry)) + (c.writable ? ", writable" : ", read-only"));
            // The store is shared by all rounds. A note left by an earlier round that its failure
            // was told would silence the start-up alert this round expects.
            settings->remove("vondrel.loginItemFailureTold");
            // The item is shared and not owned by one state, so it outlives the state and serves
            // as the same disk for the second start further down.
            auto item = std::make_shared<FakeLoginItem>(c.entry, c.writable);
            const auto start = [&] {
                auto environment = makeEnvironment();
                environment.loginItem = item;
                auto state = std::make_unique<AppState>(std::move(environment));
                state->startUp();
                return state;
            };
            // Yields a state that has made exactly one attempt at the case, either in startUp() or
            // through the switch. As the lambda returns a value, it can use EXPECT but not ASSERT,
            // which returns without one.
            auto state = [&] {
                if (atStartUp) {
                    settings->setBoolean("vondrel.launchAtLogin", c.wanted);
                    return start();
                }
                // The switch stands opposite to what is asked, with no entry change to make.
                settings->setBoolean("vondrel.launchAtLogin", !c.wanted);
                // Stored switch and entry agree here, so the start itself has nothing to do and
                // gives no alert. Only then is the entry of the case put in place. Wanted off,
                // stale and read-only thus starts quietly with a current entry, and the failure
                // comes from setLaunchAtLogin(false) alone.
                item->entry = c.wanted ? Entry::absent : Entry::current;
                item->writable = true;
                auto started = start();
                item->entry = c.entry;
                item->writable = c.writable;
                EXPECT_FALSE(started->sheets().alertMessage());
                started->settings().setLaunchAtLogin(c.wanted);
                return started;
            }();
            EXPECT_EQ(state->settings().launchAtLogin(), c.switchAfter);
            EXPECT_EQ(settings->boolean("vondrel.launchAtLogin"), c.switchAfter);
            EXPECT_EQ(item->isPresent(), c.switchAfter) << "the switch says what is on disk";
            // ASSERT, because the branch below dereferences the message. Its text must also name
            // the state the switch ended in, not the one that was asked for.
            ASSERT_EQ(state->sheets().alertMessage().has_value(), c.failure);
            if (c.failure) {
                EXPECT_NE(state->sheets().alertMessage()->find(c.switchAfter ? "stays on" : "stays off"), std::string::npos)
                    << *state->sheets().alertMessage();
            }

            // The next start, over the same disk: the switch still agrees, and nothing already told is told again.
            state.reset();
            // After most failures the corrected switch agrees with the entry, so there is nothing
            // left to fail. A stale read-only entry still cannot be rewritten, and there the
            // silence depends on the failure having been told before.
            state = start();
            EXPECT_EQ(state->settings().launchAtLogin(), c.switchAfter);
            EXPECT_EQ(item->isPresent(), c.switchAfter);
            EXPECT_FALSE(state->sheets().alertMessage()) << *state->sheets().alertMessage();
            // Asked again by the user, a failure is told again.
            if (c.failure) {
                // With a stale entry and on wanted, the switch is already on, so this assigns the
                // same value. It must still try the entry again and report the failure.
                state->settings().setLaunchAtLogin(c.wanted);
                EXPECT_TRUE(state->sheets().alertMessage());
            }
        }
    }
}

// The input source comes back as it was left, whichever control chose it:
// the pickers (a plain assignment from QML) and the recording menu's items.
TEST_F(AppStateSettings, TheInputSourceComesBackAsItWasLeft)
{
    enum class Control {
        picker,
        menu
    };
    struct Case {
        Control control;
        CaptureMode chosen;
    };
    const Case cases[] = {
        {Control::picker, CaptureMode::systemAudio},
        {Control::picker, CaptureMode::mic},
        {Control::menu, CaptureMode::systemAudio},
        {Control::menu, CaptureMode::mic},
    };
    EXPECT_EQ(makeState()->recording().captureMode(), CaptureMode::mic) << "the microphone before any choice";
    for (const Case& c : cases) {
        const std::string chosen(rawValue(c.chosen));
        SCOPED_TRACE(std::string(c.control == Control::picker ? "picker: " : "menu: ") + chosen);
        // The other source first, so that the choice changes something.
        const CaptureMode other = c.chosen == CaptureMode::mic ? CaptureMode::systemAudio : CaptureMode::mic;
        {
            auto state = makeState();
            state->recording().setCaptureMode(other);
            if (c.control == Control::picker) {
                // Sets the mode by name, as QML does, with the raw value as text. Qt accepts an
                // undeclared property name by adding a dynamic property, which would leave the
                // mode unchanged; the ASSERT below would notice that.
                state->recording().setProperty("captureMode", QString::fromStdString(chosen));
            } else {
                CheckForUpdatesViewModel updates(nullptr);
                MenuCommands commands(*state, &updates, {});
                commands.trigger(c.chosen == CaptureMode::mic ? "microphone" : "systemAudio");
            }
            ASSERT_EQ(state->recording().captureMode(), c.chosen);
        }
        // The state that made the choice is gone by now, so the mode can come only from the store.
        // Both sources are tested, because the microphone alone would also pass as the default.
        EXPECT_EQ(makeState()->recording().captureMode(), c.chosen) << "after a restart";
    }
    settings->setString("vondrel.captureMode", "speakers");
    EXPECT_EQ(makeState()->recording().captureMode(), CaptureMode::mic) << "an unknown source reads as the microphone";
}

TEST_F(AppStateSettings, TheMCPSheetAndTheTabsReadTheirTextsThroughTheSettingsArea)
{
    auto state = makeState();
    const auto script = folder / "server" / "index.js";
    settings->setString("vondrel.mcpServerPath", script.string());
    auto setup = state->settings().mcpSetup();
    EXPECT_EQ(setup["status"].toString(), "notFound");
    EXPECT_EQ(setup["serverScriptPath"].toString().toStdString(), script.string());

    std::filesystem::create_directories(script.parent_path());
    // An empty file is enough: the status changes because the script now exists, not because of
    // what it contains.
    platform::writeFileAtomically(script, "");
    setup = state->settings().mcpSetup();
    EXPECT_EQ(setup["status"].toString(), "ready") << "looked up afresh";
    EXPECT_EQ(setup["statusText"].toString(), "Ready to connect");
    EXPECT_TRUE(setup["desktopConfig"].toString().contains(QString::fromStdString(script.string())));
    EXPECT_TRUE(setup["startCommand"].toString().startsWith("node "));

    // The path contains a tab character. The status is then "unusable" and not "notFound", and the
    // map leaves out the configuration and both commands, so there is no text to copy with such a
    // path in it.
    settings->setString("vondrel.mcpServerPath", "/srv/a\tb/index.js");
    setup = state->settings().mcpSetup();
    EXPECT_EQ(setup["status"].toString(), "unusable");
    EXPECT_FALSE(setup.contains("desktopConfig") || setup.contains("claudeCodeCommand") || setup.contains("startCommand"));

    QStringList ids;
    for (const auto& tab : state->settings().property("settingsTabs").toList())
        ids << tab.toMap()["id"].toString();
    EXPECT_EQ(ids, QStringList({"general", "models", "recording", "privacy", "about"}));
}

TEST_F(AppStateSettings, OfflineModeBlocksOnlyACloudSummaryModel)
{
    auto state = makeState();
    struct Case {
        bool offline;
        AISummaryModel model;
        bool blocked;
    };
    const Case cases[] = {
        {false, AISummaryModel::haiku, false},
        {false, AISummaryModel::localBest, false},
        {true, AISummaryModel::localBest, false},
        {true, AISummaryModel::localFast, false},
        {true, AISummaryModel::haiku, true},
        {true, AISummaryModel::gpt4oMini, true},
    };
    for (const auto& c : cases) {
        // The state is reused for all rows, so both values are set each time. Blocking takes both
        // conditions: haiku is free while online, localBest is free even offline, and haiku
        // offline is blocked.
        state->settings().setOfflineMode(c.offline);
        state->settings().setAISummaryModel(c.model);
        EXPECT_EQ(state->settings().offlineBlocksSummaryModel(), c.blocked)
            << c.offline << " " << rawValue(c.model);
    }
}
