/*
 * Checks how model containers are built, configured, written to disk and reopened, using real
 * containers over an in-memory store or a SQLite file. Tests that touch the disk create a
 * DataFolder first; it redirects XDG_DATA_HOME, so the default store path falls inside a temporary
 * folder. Inner scopes carry meaning here: they let go of one container or database before the
 * same file is opened again or the folder is inspected. Failures are told apart by type:
 * ModelStoreError when the store refuses by its own rules, SQLiteError when the file itself can't
 * be opened.
 */
#include "Platform/SQLite/SQLiteDatabase.h"
#include "Platform/SQLite/SQLiteError.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "VondrelCore/Entities/Company.h"
#include "VondrelCore/Entities/Recording.h"
#include "VondrelCore/Entities/Transcript.h"
#include "VondrelCore/Entities/TranscriptSegment.h"
#include "VondrelCore/Entities/VondrelModelContainer.h"
#include "VondrelCore/Persistence/ModelStoreError.h"
#include "VondrelCore/Version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>

using namespace vondrel;
using Database = ModelConfiguration::CloudKitDatabase;
using platform::Uuid;

namespace {

// Points the data folder at a fresh temporary folder for one test.
class DataFolder {
public:
    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path storeFile() const { return folder_.path() / "Vondrel" / "default.store"; }

private:
    // Must stay declared before environment_, whose initialiser reads this folder's path.
    // Destruction runs in reverse, so the environment guard goes while the folder still exists.
    platform::testsupport::TemporaryFolder folder_;
    platform::testsupport::ScopedEnvironment environment_{"XDG_DATA_HOME", folder_.path().string()};
};

} // namespace

TEST(ModelContainer, EveryBuildGivesANewContainerOverTheOneSchema)
{
    // Needed for the on-disk container below and must be in place before makeContainer runs, or
    // the store would land in the user's real data folder.
    DataFolder folder;
    auto first = VondrelModelContainer::makeInMemoryContainer();
    auto second = VondrelModelContainer::makeInMemoryContainer();
    auto onDisk = VondrelModelContainer::makeContainer(VondrelModelContainer::CloudKitMode::disabled());
    EXPECT_NE(first, second);
    EXPECT_NE(first->store(), second->store());
    // These compare pointers, so a schema that is equal but built a second time would fail.
    EXPECT_EQ(first->schema(), VondrelModelContainer::schema());
    EXPECT_EQ(onDisk->schema(), first->schema());
    EXPECT_EQ(onDisk->configuration().schema, first->schema());
    EXPECT_EQ(VondrelModelContainer::schema()->version(), (Schema::Version{1, 0, 0}));
    EXPECT_EQ(VondrelModelContainer::schema()->version().toString(), "1.0.0");

    // The names are compared as a sequence, so reordering the schema's entities fails here just as
    // adding or dropping one does.
    std::vector<std::string> order;
    for (const auto* entity : VondrelModelContainer::schema()->entities())
        order.push_back(entity->name);
    EXPECT_EQ(order,
        (std::vector<std::string>{"Recording", "Transcript", "TranscriptSegment", "Speaker", "Note", "Template",
            "Folder", "Tag", "Person", "Company"}));
    EXPECT_EQ(VondrelCore::version, "0.1.0");

    // Different store pointers could still lead to shared data, so an object put into one
    // container is looked for in the other.
    first->mainContext().insert(std::make_shared<Company>(Uuid::random(), "Acme", std::nullopt));
    EXPECT_TRUE(second->mainContext().fetch<Company>().empty());
}

TEST(ModelContainer, TheSchemaIsBuiltOnceWhenThreadsRaceForIt)
{
    // One slot per thread: each thread writes its own index and all are joined before the reads,
    // so no lock is needed.
    std::vector<const Schema*> seen(8);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing i while earlier threads may
    // not have read it yet.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = VondrelModelContainer::schema().get(); });
    for (auto& thread : threads)
        thread.join();
    for (const auto* schema : seen)
        EXPECT_EQ(schema, VondrelModelContainer::schema().get());
}

TEST(ModelContainer, CloudModesBecomeTheStoresCloudDatabase)
{
    using Mode = VondrelModelContainer::CloudKitMode;
    const std::pair<Mode, Database> cases[] = {
        {Mode::automatic(), Database::automatic()},
        {Mode::disabled(), Database::none()},
        {Mode::explicitContainer("iCloud.test.vondrel"), Database::privateDatabase("iCloud.test.vondrel")},
        {Mode::explicitContainer(""), Database::privateDatabase("")},
    };
    for (const auto& [mode, database] : cases) {
        const auto configuration = VondrelModelContainer::onDiskConfiguration(mode);
        EXPECT_EQ(configuration.cloudKitDatabase, database);
        EXPECT_FALSE(configuration.isStoredInMemoryOnly);
        EXPECT_TRUE(configuration.allowsSave);
        EXPECT_EQ(configuration.name, std::nullopt);
        EXPECT_EQ(configuration.groupContainer, ModelConfiguration::GroupContainer::automatic);
    }
    // Being in memory is a flag of its own, separate from the cloud setting, which stays automatic
    // here.
    const auto inMemory = VondrelModelContainer::inMemoryConfiguration();
    EXPECT_TRUE(inMemory.isStoredInMemoryOnly);
    EXPECT_EQ(inMemory.cloudKitDatabase, Database::automatic());

    // The checks above look at configurations; from here a container is really opened on disk, so
    // the data folder is redirected first.
    DataFolder folder;
    auto container = VondrelModelContainer::makeContainer(Mode::explicitContainer("iCloud.test.vondrel"));
    EXPECT_EQ(container->configuration().cloudKitDatabase, Database::privateDatabase("iCloud.test.vondrel"));
    // Naming a cloud container is recorded in the configuration but starts no sync, and the
    // description must still mention the name.
    EXPECT_FALSE(container->isCloudSyncActive());
    EXPECT_NE(container->cloudSyncDescription().find("iCloud.test.vondrel"), std::string::npos);
}

TEST(ModelContainer, TheInMemoryStoreWritesNothingToDisk)
{
    DataFolder folder;
    {
        auto container = VondrelModelContainer::makeInMemoryContainer();
        container->mainContext().insert(std::make_shared<Company>(Uuid::random(), "Acme", std::nullopt));
        EXPECT_EQ(container->mainContext().fetch<Company>().size(), 1u);
    }
    // Checked after the container's scope has ended, so a file written while closing would be
    // caught as well.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(ModelContainer, TheOnDiskStoreKeepsObjectsAcrossContainers)
{
    DataFolder folder;
    const Uuid id = Uuid::random();
    {
        // This scope ends before the store is reopened, so what is read later has to come from the
        // file and not from objects still in memory.
        auto container = VondrelModelContainer::makeContainer(VondrelModelContainer::CloudKitMode::disabled());
        auto recording = std::make_shared<Recording>(id, "Kickoff", platform::dateFromSecondsSinceReferenceDate(1e8),
            42, std::filesystem::path("/audio/kickoff.wav"),
            RecordingSource::macSystem, RecordingStatus::transcribing);
        auto transcript = std::make_shared<Transcript>(Uuid::random(), "en");
        // The two segments differ in each value, so a swap shows up later: the first has
        // confidence 0.5 and speaker 1, the second 0.75 and speaker 0.
        transcript->setSegments({std::make_shared<TranscriptSegment>(Uuid::random(), 0, 2, "first", 0.5, 1),
            std::make_shared<TranscriptSegment>(Uuid::random(), 2, 4, "second", 0.75, 0)});
        recording->setTranscript(transcript);
        // Just the recording is inserted; the transcript and its segments must be stored because
        // they hang from it.
        container->mainContext().insert(recording);
        // Changed after the insert and with no explicit save. Reading back ready instead of
        // transcribing proves that later changes to an inserted object reach the file.
        recording->setStatus(RecordingStatus::ready);
    }
    ASSERT_TRUE(std::filesystem::exists(folder.storeFile()));

    // Opened with another cloud mode than the one that wrote it: the mode must not change which
    // file is used or hide its contents.
    auto reopened = VondrelModelContainer::makeContainer(VondrelModelContainer::CloudKitMode::automatic());
    auto recordings = reopened->mainContext().fetch<Recording>();
    ASSERT_EQ(recordings.size(), 1u);
    const auto& recording = recordings[0];
    EXPECT_EQ(recording->id(), id);
    EXPECT_EQ(recording->title(), "Kickoff");
    EXPECT_EQ(recording->startedAt(), platform::dateFromSecondsSinceReferenceDate(1e8));
    EXPECT_EQ(recording->audioFileURL(), std::filesystem::path("/audio/kickoff.wav"));
    EXPECT_EQ(recording->source(), RecordingSource::macSystem);
    EXPECT_EQ(recording->status(), RecordingStatus::ready);
    ASSERT_NE(recording->transcript(), nullptr);
    const auto segments = recording->transcript()->segments();
    // Fatal on purpose, as are the checks on the recording count and the transcript: the lines
    // after them index or dereference the result.
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0]->text(), "first");
    EXPECT_EQ(segments[1]->confidence(), 0.75);
    EXPECT_EQ(segments[0]->speakerLocalID(), 1);
}

TEST(ModelContainer, AStoreOfAnotherSchemaVersionIsRefused)
{
    DataFolder folder;
    // The returned container is not kept, so the store file is created and released before it is
    // edited directly below.
    VondrelModelContainer::makeContainer(VondrelModelContainer::CloudKitMode::disabled());
    {
        // The scope closes this connection before makeContainer opens the file again.
        platform::SQLiteDatabase database(folder.storeFile());
        database.execute("UPDATE \"Z_METADATA\" SET \"value\" = ? WHERE \"key\" = ?",
            {std::string("2.0.0"), std::string("schemaVersion")});
    }
    try {
        VondrelModelContainer::makeContainer(VondrelModelContainer::CloudKitMode::disabled());
        // Reached when nothing was thrown. An exception of another type isn't caught below and
        // fails the test too.
        FAIL() << "opened a store of schema version 2.0.0";
    } catch (const ModelStoreError& error) {
        EXPECT_NE(std::string(error.what()).find("2.0.0"), std::string::npos) << error.what();
    }
}

TEST(ModelContainer, FailuresToOpenReachTheCaller)
{
    DataFolder folder;
    // SQLite can't open a directory as a database, which gives a failure that doesn't depend on
    // file permissions.
    std::filesystem::create_directories(folder.storeFile()); // a folder where the file should be
    EXPECT_THROW(VondrelModelContainer::makeContainer(VondrelModelContainer::CloudKitMode::disabled()),
        platform::SQLiteError);
}

TEST(ModelContainer, AStoreThatAllowsNoSavingRefusesChanges)
{
    // Built by hand because allowsSave has to be changed before the container is constructed.
    auto configuration = VondrelModelContainer::inMemoryConfiguration();
    configuration.allowsSave = false;
    ModelContainer container(VondrelModelContainer::schema(), configuration);
    EXPECT_THROW(container.mainContext().insert(std::make_shared<Company>(Uuid::random(), "Acme", std::nullopt)),
        ModelStoreError);
    // The refused object must not linger in the context after the exception.
    EXPECT_TRUE(container.mainContext().fetch<Company>().empty());
}
