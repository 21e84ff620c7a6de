#include "Platform/Files/AtomicFile.h"
#include "Platform/SQLite/SQLiteDatabase.h"
#include "Platform/SQLite/SQLiteError.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "VondrelCore/Backup/BackupSnapshot.h"
#include "VondrelCore/Entities/Company.h"
#include "VondrelCore/Entities/Folder.h"
#include "VondrelCore/Entities/Note.h"
#include "VondrelCore/Entities/Person.h"
#include "VondrelCore/Entities/Recording.h"
#include "VondrelCore/Entities/Speaker.h"
#include "VondrelCore/Entities/Tag.h"
#include "VondrelCore/Entities/Template.h"
#include "VondrelCore/Entities/Transcript.h"
#include "VondrelCore/Entities/TranscriptSegment.h"
#include "VondrelCore/Entities/VondrelModelContainer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>

using namespace vondrel;
using namespace std::chrono;
using platform::Json;
using platform::Uuid;

namespace {

platform::Date utc(year_month_day day, hours hour = hours{12}, minutes minute = minutes{0})
{
    return sys_days{day} + hour + minute;
}

Uuid uuid(const char* text) { return *Uuid::fromString(text); }

// A payload with one of everything, dates on whole seconds.
SnapshotPayload samplePayload()
{
    const Uuid company = uuid("11111111-1111-4111-8111-111111111111");
    const Uuid parent = uuid("22222222-2222-4222-8222-222222222222");
    return SnapshotPayload{
        3,
        utc(2024y / March / 5, hours{14}, minutes{7}),
        {{uuid("33333333-3333-4333-8333-333333333333"),
            "Q3 / planning",
            utc(2024y / March / 4),
            1805.5,
            std::filesystem::path("/home/ada/Recordings/a b.wav"),
            "iosMic",
            "ready",
            "raw",
            std::nullopt,
            {{uuid("44444444-4444-4444-8444-444444444444"), 0.0, 2.5, "Hello \"there\"", 0.875, 1}}}},
        {{uuid("55555555-5555-4555-8555-555555555555"), "Ada", std::nullopt, {}, company}},
        {{company, "Acme", "acme.test"}},
        {{uuid("66666666-6666-4666-8666-666666666666"), "1:1", "Summarise", "## Notes", true}},
        {{uuid("77777777-7777-4777-8777-777777777777"), "Me", "#E85D4D", true}},
        {{parent, "Work", std::nullopt}, {uuid("88888888-8888-4888-8888-888888888888"), "Clients", parent}},
        {{uuid("99999999-9999-4999-8999-999999999999"), "urgent", "red"}},
    };
}

class Backups : public ::testing::Test {
protected:
    platform::testsupport::TemporaryFolder container;
    BackupSnapshot backup{std::make_shared<iCloudDriveStore>(container.path())};
    platform::testsupport::ScopedEnvironment timeZone{"TZ", "UTC0"};

    std::filesystem::path backupsFolder() const { return container.path() / "Documents" / "Vondrel" / "Backups"; }
    Json readJson(const std::filesystem::path& file) const { return platform::parseJson(platform::readFile(file)); }
};

} // namespace

TEST(BackupWeek, IdentifiersUseTheIsoWeekYearInTheCurrentTimeZone)
{
    struct Case {
        const char* timeZone;
        platform::Date date;
        const char* week;
    };
    const Case cases[] = {
        {"UTC0", utc(2021y / January / 3), "2020-W53"}, // a Sunday
        {"UTC0", utc(2021y / January / 4), "2021-W01"}, // the Monday after
        {"UTC0", utc(2024y / December / 30), "2025-W01"},
        {"UTC0", utc(2027y / January / 1), "2026-W53"},
        {"UTC0", utc(2008y / December / 29), "2009-W01"},
        {"UTC0", utc(2010y / January / 3), "2009-W53"},
        {"UTC0", utc(2024y / June / 15), "2024-W24"},
        // Late Sunday in UTC is already Monday in Tokyo, still Sunday in New York.
        {"JST-9", utc(2021y / January / 3, hours{23}, minutes{30}), "2021-W01"},
        {"EST5", utc(2021y / January / 4, hours{3}), "2020-W53"},
        {"EST5", utc(2021y / January / 4, hours{5}), "2021-W01"},
    };
    for (const auto& c : cases) {
        platform::testsupport::ScopedEnvironment timeZone("TZ", c.timeZone);
        EXPECT_EQ(BackupSnapshot::weekIdentifier(c.date), c.week)
            << c.timeZone << " " << platform::formatIso8601(c.date);
    }
}

TEST_F(Backups, AnEmptyStoreGivesEmptyListsUnderEveryKey)
{
    auto store = VondrelModelContainer::makeInMemoryContainer();
    const auto before = system_clock::now();
    const auto payload = BackupSnapshot::makePayload(store->mainContext(), 7);
    EXPECT_GE(payload.createdAt, before);
    EXPECT_EQ(payload.schemaVersion, 7);
    EXPECT_EQ(payload, (SnapshotPayload{7, payload.createdAt, {}, {}, {}, {}, {}, {}, {}}));

    const auto file = backup.write(payload, utc(2021y / January / 3));
    EXPECT_EQ(file, backupsFolder() / "vondrel-metadata-2020-W53.json");
    const auto json = readJson(file);
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys,
        (std::vector<std::string>{"companies", "createdAt", "folders", "people", "recordings", "schemaVersion",
            "speakers", "tags", "templates"}));
    for (const char* list : {"companies", "folders", "people", "recordings", "speakers", "tags", "templates"})
        EXPECT_EQ(json[list], Json::array()) << list;
}

TEST_F(Backups, ThePayloadFoldsRelationshipsIntoIdentifiersAndLists)
{
    auto container = VondrelModelContainer::makeInMemoryContainer();
    auto& context = container->mainContext();
    auto company = std::make_shared<Company>(Uuid::random(), "Acme", std::nullopt);
    auto withCompany
        = std::make_shared<Person>(Uuid::random(), "Ada", "ada@acme.test", std::vector<std::string>{"A"}, company);
    auto alone = std::make_shared<Person>(Uuid::random(), "Bob", std::nullopt, std::vector<std::string>{}, nullptr);
    auto parent = std::make_shared<Folder>(Uuid::random(), "Work", nullptr);
    auto child = std::make_shared<Folder>(Uuid::random(), "Clients", parent);

    auto full = std::make_shared<Recording>(Uuid::random(), "Full", utc(2024y / May / 1), 60, std::nullopt,
        RecordingSource::macSystem, RecordingStatus::ready);
    full->setNote(std::make_shared<Note>(Uuid::random(), "raw", "enhanced", nullptr));
    auto transcript = std::make_shared<Transcript>(Uuid::random(), "en");
    const auto second = std::make_shared<TranscriptSegment>(Uuid::random(), 4, 6, "two", 0.5, 1);
    const auto first = std::make_shared<TranscriptSegment>(Uuid::random(), 0, 4, "one", 0.25, 0);
    transcript->setSegments({second, first});
    full->setTranscript(transcript);
    auto bare = std::make_shared<Recording>(Uuid::random(), "Bare", utc(2024y / May / 2), 5, std::nullopt,
        RecordingSource::upload, RecordingStatus::failed);
    auto rawOnly = std::make_shared<Recording>(Uuid::random(), "Raw", utc(2024y / May / 3), 5, std::nullopt,
        RecordingSource::iosMic, RecordingStatus::diarizing);
    rawOnly->setNote(std::make_shared<Note>(Uuid::random(), "just typed", std::nullopt, nullptr));
    for (const std::shared_ptr<PersistentModel>& model :
        std::vector<std::shared_ptr<PersistentModel>>{withCompany, alone, child, full, bare, rawOnly})
        context.insert(model);
    context.insert(std::make_shared<Speaker>(Uuid::random(), "Me", "mint", true));
    context.insert(std::make_shared<Tag>(Uuid::random(), "urgent", "red"));
    context.insert(std::make_shared<Template>(Uuid::random(), "1:1", "p", "s", false));
    // Notes and transcripts of no recording are not in a snapshot.
    context.insert(std::make_shared<Note>(Uuid::random(), "orphan", std::nullopt, nullptr));

    const auto payload = BackupSnapshot::makePayload(context, 1);
    ASSERT_EQ(payload.recordings.size(), 3u);
    const auto& fullRecord = payload.recordings[0];
    EXPECT_EQ(fullRecord.id, full->id());
    EXPECT_EQ(fullRecord.source, "macSystem");
    EXPECT_EQ(fullRecord.status, "ready");
    EXPECT_EQ(fullRecord.rawNotes, "raw");
    EXPECT_EQ(fullRecord.enhancedNotes, "enhanced");
    ASSERT_EQ(fullRecord.transcriptSegments.size(), 2u);
    EXPECT_EQ(fullRecord.transcriptSegments[0], (SnapshotTranscriptSegment{second->id(), 4, 6, "two", 0.5, 1}))
        << "the collection's order is kept";
    EXPECT_EQ(payload.recordings[1].rawNotes, std::nullopt);
    EXPECT_TRUE(payload.recordings[1].transcriptSegments.empty());
    EXPECT_EQ(payload.recordings[2].rawNotes, "just typed");
    EXPECT_EQ(payload.recordings[2].enhancedNotes, std::nullopt);

    ASSERT_EQ(payload.people.size(), 2u);
    EXPECT_EQ(payload.people[0], (SnapshotPerson{withCompany->id(), "Ada", "ada@acme.test", {"A"}, company->id()}));
    EXPECT_EQ(payload.people[1].companyID, std::nullopt);
    // Inserting the child brought its parent along, so the child comes first.
    ASSERT_EQ(payload.folders.size(), 2u);
    EXPECT_EQ(payload.folders[0], (SnapshotFolder{child->id(), "Clients", parent->id()}));
    EXPECT_EQ(payload.folders[1], (SnapshotFolder{parent->id(), "Work", std::nullopt}));
    EXPECT_EQ(payload.companies.size(), 1u);
    EXPECT_EQ(payload.speakers.size(), 1u);
    EXPECT_EQ(payload.tags.size(), 1u);
    EXPECT_EQ(payload.templates.size(), 1u);

    // In the file, absent values leave no key and lists are always there.
    const auto json = readJson(backup.write(payload, payload.createdAt));
    EXPECT_FALSE(json["recordings"][1].contains("rawNotes"));
    EXPECT_FALSE(json["recordings"][1].contains("enhancedNotes"));
    EXPECT_FALSE(json["recordings"][1].contains("audioFileURL"));
    EXPECT_EQ(json["recordings"][1]["transcriptSegments"], Json::array());
    EXPECT_TRUE(json["recordings"][2].contains("rawNotes"));
    EXPECT_FALSE(json["recordings"][2].contains("enhancedNotes"));
    EXPECT_FALSE(json["people"][1].contains("companyID"));
    EXPECT_FALSE(json["people"][1].contains("email"));
    EXPECT_EQ(json["people"][1]["aliases"], Json::array());
    EXPECT_FALSE(json["folders"][1].contains("parentFolderID"));
}

TEST_F(Backups, TheFileIsPrettySortedIsoDatedAndEscapesSlashes)
{
    const auto file = backup.write(samplePayload(), utc(2024y / March / 5));
    const auto text = platform::readFile(file);
    EXPECT_NE(text.find("\n  \"createdAt\" : \"2024-03-05T14:07:00Z\",\n"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("audioFileURL" : "file:\/\/\/home\/ada\/Recordings\/a%20b.wav")"), std::string::npos);
    EXPECT_NE(text.find(R"("title" : "Q3 \/ planning")"), std::string::npos);
    EXPECT_NE(text.find(R"("id" : "33333333-3333-4333-8333-333333333333")"), std::string::npos);
    EXPECT_NE(text.find(R"("schemaVersion" : 3)"), std::string::npos);
    // Keys of a recording in ascending order.
    const char* order[] = {"audioFileURL", "duration", "enhancedNotes", "id", "rawNotes",
        "source", "startedAt", "status", "title", "transcriptSegments"};
    size_t position = text.find("\"recordings\"");
    for (const char* key : order) {
        if (std::string(key) == "enhancedNotes")
            continue; // absent in the sample
        const auto next = text.find("\"" + std::string(key) + "\" :", position);
        ASSERT_NE(next, std::string::npos) << key;
        position = next;
    }
}

TEST_F(Backups, ASnapshotReadsBackAsWritten)
{
    const auto payload = samplePayload();
    const auto file = backup.write(payload, payload.createdAt);
    EXPECT_EQ(backup.read(file), payload);

    auto fractional = payload;
    fractional.createdAt += milliseconds(750);
    fractional.recordings[0].startedAt += milliseconds(250);
    EXPECT_EQ(backup.read(backup.write(fractional, fractional.createdAt)), payload) << "fractions are dropped";
}

TEST_F(Backups, OneFilePerWeekAndTheLaterWriteOfAWeekWins)
{
    auto first = samplePayload();
    auto second = samplePayload();
    second.schemaVersion = 4;
    auto lastWeek = samplePayload();
    lastWeek.schemaVersion = 1;
    backup.write(lastWeek, utc(2024y / February / 25));
    const auto monday = backup.write(first, utc(2024y / February / 26));
    const auto sunday = backup.write(second, utc(2024y / March / 3, hours{23}));
    EXPECT_EQ(monday, sunday);
    EXPECT_EQ(backup.read(monday).schemaVersion, 4);
    EXPECT_EQ(backup.read(backupsFolder() / "vondrel-metadata-2024-W08.json").schemaVersion, 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(backupsFolder()), {}), 2);
}

TEST_F(Backups, ANumberJsonCannotHoldFailsTheWriteAndKeepsTheWeeksFile)
{
    const auto date = utc(2024y / March / 5);
    const auto file = backup.write(samplePayload(), date);
    const auto before = platform::readFile(file);
    auto broken = samplePayload();
    broken.recordings[0].duration = std::nan("");
    try {
        backup.write(broken, date);
        FAIL() << "wrote a NaN";
    } catch (const BackupSnapshot::Error& error) {
        EXPECT_EQ(error.kind(), BackupSnapshot::Error::Kind::writeFailed);
        EXPECT_NE(std::string(error.what()).find("non-finite"), std::string::npos) << error.what();
    }
    EXPECT_EQ(platform::readFile(file), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(backupsFolder()), {}), 1);
}

TEST_F(Backups, AFolderThatCannotBeMadeFailsWithTheStoresError)
{
    std::ofstream(container.path() / "Documents") << "in the way";
    try {
        backup.write(samplePayload(), utc(2024y / March / 5));
        FAIL() << "wrote past a file in the way";
    } catch (const iCloudDriveStore::StoreError& error) {
        EXPECT_EQ(error.kind(), iCloudDriveStore::StoreError::Kind::directoryCreationFailed);
    }
}

TEST_F(Backups, ReadingFollowsTheFileRules)
{
    const auto file = backup.write(samplePayload(), utc(2024y / March / 5));
    const Json good = readJson(file);
    const auto variant = [&](const std::function<void(Json&)>& change) {
        Json json = good;
        change(json);
        const auto path = container.path() / "variant.json";
        platform::writeFileAtomically(path, json.dump());
        return path;
    };

    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        bool readable;
    };
    const Case cases[] = {
        {"no speakers", [](Json& j) { j.erase("speakers"); }, true},
        {"null speakers", [](Json& j) { j["speakers"] = nullptr; }, true},
        {"an unknown key", [](Json& j) { j["comment"] = "ignored"; }, true},
        {"a null optional", [](Json& j) { j["people"][0]["email"] = nullptr; }, true},
        {"no tags", [](Json& j) { j.erase("tags"); }, false},
        {"no recordings", [](Json& j) { j.erase("recordings"); }, false},
        {"no aliases", [](Json& j) { j["people"][0].erase("aliases"); }, false},
        {"a bad UUID", [](Json& j) { j["tags"][0]["id"] = "nope"; }, false},
        {"a date as a number", [](Json& j) { j["createdAt"] = 731340000; }, false},
        {"a date without time", [](Json& j) { j["createdAt"] = "2024-03-05"; }, false},
        {"a string for a number", [](Json& j) { j["recordings"][0]["duration"] = "long"; }, false},
        {"a fraction for an integer", [](Json& j) { j["schemaVersion"] = 1.5; }, false},
        {"a URL that is none", [](Json& j) { j["recordings"][0]["audioFileURL"] = "http://[bad"; }, false},
        {"a list that is an object", [](Json& j) { j["folders"] = Json::object(); }, false},
    };
    for (const auto& c : cases) {
        const auto path = variant(c.change);
        if (c.readable) {
            EXPECT_NO_THROW(backup.read(path)) << c.what;
            continue;
        }
        try {
            backup.read(path);
            ADD_FAILURE() << "read " << c.what;
        } catch (const BackupSnapshot::Error& error) {
            EXPECT_EQ(error.kind(), BackupSnapshot::Error::Kind::readFailed) << c.what;
        }
    }
    EXPECT_TRUE(backup.read(variant([](Json& j) { j.erase("speakers"); })).speakers.empty());

    for (const auto& unreadable : {container.path() / "missing.json", variant([](Json&) {})}) {
        if (unreadable.filename() == "variant.json")
            platform::writeFileAtomically(unreadable, std::string("{ not json"));
        EXPECT_THROW(backup.read(unreadable), BackupSnapshot::Error) << unreadable;
    }
}

TEST_F(Backups, AFailedFetchStopsThePayload)
{
    platform::testsupport::TemporaryFolder data;
    platform::testsupport::ScopedEnvironment dataHome("XDG_DATA_HOME", data.path().string());
    auto container = VondrelModelContainer::makeContainer(VondrelModelContainer::CloudKitMode::disabled());
    {
        platform::SQLiteDatabase database(data.path() / "Vondrel" / "default.store");
        database.execute("DROP TABLE \"Tag\"");
    }
    EXPECT_THROW(BackupSnapshot::makePayload(container->mainContext(), 1), platform::SQLiteError);
}
