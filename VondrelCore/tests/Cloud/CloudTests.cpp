/*
 * Covers two users of one setting, the configured cloud folder: the account status shown to the
 * user and the store that makes folders in the container. CloudKitSync asks a resolver for the
 * status and announces the answer on the GUI thread, so tests turn the event loop until the
 * refresh reports that it is done. The setting is global and kept in a file, so a test environment
 * moves that file to a temporary folder before the first test, and a guard object clears the
 * setting after each use.
 */
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "VondrelCore/Cloud/CloudFolder.h"
#include "VondrelCore/Cloud/CloudKitSync.h"
#include "VondrelCore/Cloud/iCloudDriveStore.h"
#include "VondrelCore/Testing/TestApplication.h"
#include "VondrelCore/Threading/MainThread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace vondrel;
using Status = CloudKitSync::Status;
using StoreError = iCloudDriveStore::StoreError;

namespace {

// Answers what a test tells it to; can hold its answer back until released.
class ScriptedResolver final : public CloudKitSync::AccountResolver {
public:
    // Blocks while the answer is held back, so the thread that is to call release() must not be
    // the one waiting here.
    CKAccountStatus accountStatus() override
    {
        std::unique_lock lock(mutex_);
        // Waiting gives up the lock, which lets release() in. Testing `held_` covers both a
        // wake-up without cause and a release that came before the wait.
        released_.wait(lock, [&] { return !held_; });
        if (failure_)
            throw std::runtime_error(*failure_);
        return answer_;
    }
    // Takes a plain number so that tests can also give values outside the enum, such as 5 and -1.
    // An earlier failure is cleared, as it would otherwise win over the answer.
    void answer(int raw)
    {
        std::lock_guard lock(mutex_);
        answer_ = static_cast<CKAccountStatus>(raw);
        failure_.reset();
    }
    // The failure lasts until the next answer().
    void fail(std::string text)
    {
        std::lock_guard lock(mutex_);
        failure_ = std::move(text);
    }
    void hold()
    {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        // Notified after the lock is given up, so the woken thread does not run straight into a
        // locked mutex.
        released_.notify_all();
    }

private:
    // Guards the fields below, which the test sets on one thread while the resolver may be asked
    // on another.
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    CKAccountStatus answer_ = CKAccountStatus::available;
    std::optional<std::string> failure_;
};

// A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
void refreshAndWait(CloudKitSync& sync)
{
    bool done = false;
    sync.refresh([&] { done = true; });
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return done; }));
}

// The settings file of these tests lives in a folder of their own, never in
// the user's; QSettings fixes its folder on first use, hence before any test.
class PrivateSettingsFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The folder comes first because the variable needs its path. TearDown goes the other way
        // round.
        folder_ = std::make_unique<platform::testsupport::TemporaryFolder>();
        environment_ = std::make_unique<platform::testsupport::ScopedEnvironment>("XDG_CONFIG_HOME", folder_->path().string());
    }
    void TearDown() override
    {
        environment_.reset();
        folder_.reset();
    }

private:
    std::unique_ptr<platform::testsupport::TemporaryFolder> folder_;
    std::unique_ptr<platform::testsupport::ScopedEnvironment> environment_;
};

// Registering in an initializer puts this ahead of the test run. GoogleTest owns and deletes the
// environment; the variable exists only so that the initializer runs.
[[maybe_unused]] auto* const privateSettingsFolder = ::testing::AddGlobalTestEnvironment(new PrivateSettingsFolder);

// Sets the cloud folder setting for one test and removes it afterwards.
class ConfiguredCloudFolder {
public:
    explicit ConfiguredCloudFolder(const std::optional<std::filesystem::path>& folder)
    {
        CloudFolder::setConfigured(folder);
    }
    // Clears the setting and does not bring back an earlier value, so these objects must not be
    // nested.
    ~ConfiguredCloudFolder() { CloudFolder::setConfigured(std::nullopt); }
};

} // namespace

TEST(CloudKitSync, StatusLabels)
{
    const std::tuple<Status, const char*, bool> cases[] = {
        {Status::unknown(), "Checking iCloud status…", false},
        {Status::ok(), "iCloud connected", true},
        {Status::signedOut(), "Sign in to iCloud to sync recordings", false},
        {Status::restricted(), "iCloud access restricted on this device", false},
        {Status::temporarilyUnavailable(), "iCloud temporarily unavailable", false},
        {Status::error("disk on fire"), "iCloud error: disk on fire", false},
    };
    for (const auto& [status, label, connected] : cases) {
        EXPECT_EQ(status.label(), label);
        EXPECT_EQ(status.isConnected(), connected) << label;
    }
    // Two errors are equal only if their texts are, and an error never equals a status of another
    // kind.
    EXPECT_EQ(Status::error("a"), Status::error("a"));
    EXPECT_NE(Status::error("a"), Status::error("b"));
    EXPECT_NE(Status::error(""), Status::unknown());
    EXPECT_EQ(Status::ok(), Status::ok());
}

TEST(CloudKitSync, RefreshTurnsEachAnswerIntoAStatus)
{
    testsupport::application();
    auto resolver = std::make_shared<ScriptedResolver>();
    CloudKitSync sync(resolver);
    // Constructing does not ask the resolver; the status is unknown until the first refresh.
    EXPECT_EQ(sync.status(), Status::unknown());
    EXPECT_EQ(sync.labelText(), QString("Checking iCloud status…"));
    EXPECT_FALSE(sync.isConnected());

    // The numbers are cast to CKAccountStatus. 0 to 4 each have their own status, while 5 and -1
    // stand for values the code does not know and must end as an error.
    const std::pair<int, Status> answers[] = {
        {0, Status::error("could not determine")},
        {1, Status::ok()},
        {2, Status::restricted()},
        {3, Status::signedOut()},
        {4, Status::temporarilyUnavailable()},
        {5, Status::error("unknown CKAccountStatus")},
        {-1, Status::error("unknown CKAccountStatus")},
    };
    for (const auto& [raw, expected] : answers) {
        resolver->answer(raw);
        refreshAndWait(sync);
        EXPECT_EQ(sync.status(), expected) << "answer " << raw;
    }
    // An exception from the resolver becomes an error status with the exception's text.
    resolver->fail("The network went away.");
    refreshAndWait(sync);
    EXPECT_EQ(sync.status().label(), "iCloud error: The network went away.");

    // A failure is not final: the next good answer replaces it.
    resolver->answer(1);
    refreshAndWait(sync);
    EXPECT_TRUE(sync.isConnected());
    EXPECT_EQ(sync.labelText(), QString("iCloud connected"));
}

TEST(CloudKitSync, TheOldStatusStaysUntilTheAnswerAndEveryAnswerIsAnnounced)
{
    testsupport::application();
    auto resolver = std::make_shared<ScriptedResolver>();
    CloudKitSync sync(resolver);
    resolver->answer(3);
    // Settles the old status before the handlers are connected, so `announced` holds only what the
    // second refresh causes.
    refreshAndWait(sync);

    std::vector<std::string> announced;
    // Old and new status are the same here, so both handlers see one label; the test is about the
    // order and number of the signals.
    QObject::connect(&sync, &CloudKitSync::statusAboutToChange,
        [&] { announced.push_back("will:" + sync.status().label()); });
    QObject::connect(&sync, &CloudKitSync::statusChanged, [&] { announced.push_back("did:" + sync.status().label()); });
    resolver->hold();
    bool done = false;
    // Asked from another thread: the answer still lands on the GUI thread.
    std::thread([&] { sync.refresh([&] { done = isMainThread(); }); }).join();
    // Gives queued events a chance to run, for 50 ms at most, so that an early change of status
    // would show.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(sync.status(), Status::signedOut()) << "a refresh does not reset the status";
    resolver->release();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return done; }));
    EXPECT_EQ(sync.status(), Status::signedOut());
    // Set and announced again although unchanged.
    EXPECT_EQ(announced,
        (std::vector<std::string>{"will:Sign in to iCloud to sync recordings",
            "did:Sign in to iCloud to sync recordings"}));
}

TEST(CloudKitSync, TheDefaultResolverReadsTheCloudFolderSetting)
{
    testsupport::application();
    platform::testsupport::TemporaryFolder folder;
    auto sync = std::make_unique<CloudKitSync>(std::make_shared<CloudKitSync::DefaultAccountResolver>());
    // Asked directly to see the raw answer, while `sync` shows the status made from it.
    CloudKitSync::DefaultAccountResolver resolver;

    {
        // Each block has its own guard, which clears the setting before the next block sets it.
        ConfiguredCloudFolder none(std::nullopt);
        EXPECT_EQ(resolver.accountStatus(), CKAccountStatus::noAccount);
        refreshAndWait(*sync);
        EXPECT_EQ(sync->status().label(), "Sign in to iCloud to sync recordings");
    }
    {
        // A relative path counts as no folder at all, so the answer is the same as for an empty
        // setting.
        ConfiguredCloudFolder relative(std::filesystem::path("relative/cloud"));
        EXPECT_EQ(resolver.accountStatus(), CKAccountStatus::noAccount);
    }
    {
        // An absolute path that does not exist is treated as a folder away for now, such as an
        // unmounted drive, and not as a missing account.
        ConfiguredCloudFolder missing(folder.path() / "unmounted");
        EXPECT_EQ(resolver.accountStatus(), CKAccountStatus::temporarilyUnavailable);
    }
    {
        ConfiguredCloudFolder present(folder.path());
        EXPECT_EQ(resolver.accountStatus(), CKAccountStatus::available);
        refreshAndWait(*sync);
        EXPECT_EQ(sync->status(), Status::ok());
    }
}

TEST(iCloudDriveStore, EnsureFolderMakesTheWholePathOnceAndIgnoresStraySlashes)
{
    platform::testsupport::TemporaryFolder container;
    const iCloudDriveStore store(container.path());
    EXPECT_TRUE(store.isAvailable());
    EXPECT_FALSE(iCloudDriveStore(container.path() / "absent").isAvailable());

    const auto expected = container.path() / "Documents" / "Vondrel" / "Backups";
    EXPECT_EQ(store.ensureFolder("Documents/Vondrel/Backups"), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    // Empty parts and "." are dropped. The leading slash must go before joining, since
    // std::filesystem lets an absolute right-hand path replace the left one, which would lose the
    // container.
    for (const char* path :
        {"Documents/Vondrel/Backups", "/Documents//Vondrel/Backups/", "Documents/./Vondrel/Backups"})
        EXPECT_EQ(store.ensureFolder(path), expected) << path;
    EXPECT_EQ(store.backupsFolder(), expected);
    EXPECT_EQ(store.recordingsFolder(), container.path() / "Documents" / "Vondrel" / "Recordings");
    EXPECT_EQ(store.modelsFolder(), container.path() / "Documents" / "Vondrel" / "Models");
    EXPECT_TRUE(std::filesystem::is_directory(container.path() / "Documents" / "Vondrel" / "Models"));

    // Followed literally, this path would end beside the container. It is refused, and the next
    // check shows that nothing was made there.
    EXPECT_THROW(store.ensureFolder("Documents/../../escape"), StoreError);
    EXPECT_FALSE(std::filesystem::exists(container.path().parent_path() / "escape"));

    // The store must look at the disk each time and not remember that it once made the folder.
    std::filesystem::remove_all(expected);
    EXPECT_EQ(store.backupsFolder(), expected) << "a folder gone missing is made again";
    EXPECT_TRUE(std::filesystem::is_directory(expected));
}

TEST(iCloudDriveStore, FoldersThatCannotBeMadeFailWithTheSystemsText)
{
    platform::testsupport::TemporaryFolder container;
    const iCloudDriveStore store(container.path());
    // The stream is a temporary, so the file is written and closed by the end of this line.
    std::ofstream(container.path() / "Documents") << "a file in the way";
    // In the first path the file stands where a parent folder is needed; in the second it is the
    // requested folder itself.
    for (const char* path : {"Documents/Vondrel/Backups", "Documents"}) {
        try {
            store.ensureFolder(path);
            // Unlike FAIL, this does not leave the test, so the second path is still tried.
            ADD_FAILURE() << "made " << path;
        } catch (const StoreError& error) {
            EXPECT_EQ(error.kind(), StoreError::Kind::directoryCreationFailed);
            EXPECT_FALSE(error.description().empty());
            EXPECT_EQ(error.what(), error.description());
        }
    }
}

TEST(iCloudDriveStore, ErrorsCompareByCaseAndText)
{
    EXPECT_EQ(StoreError::directoryCreationFailed("Permission denied"),
        StoreError::directoryCreationFailed("Permission denied"));
    EXPECT_FALSE(StoreError::directoryCreationFailed("a") == StoreError::directoryCreationFailed("b"));
    EXPECT_EQ(StoreError::iCloudUnavailable(), StoreError::iCloudUnavailable());
    EXPECT_FALSE(StoreError::iCloudUnavailable() == StoreError::directoryCreationFailed(""));
}

TEST(iCloudDriveStore, TheContainerIsTheConfiguredCloudFolder)
{
    testsupport::application();
    platform::testsupport::TemporaryFolder cloud;
    {
        ConfiguredCloudFolder none(std::nullopt);
        try {
            iCloudDriveStore::withContainerIdentifier(std::nullopt);
            FAIL() << "a container without a cloud folder";
        } catch (const StoreError& error) {
            EXPECT_EQ(error, StoreError::iCloudUnavailable());
        }
    }
    ConfiguredCloudFolder configured(cloud.path());
    // Without an identifier the container is the cloud folder itself; with one it is a folder
    // inside, named with dots turned into tildes.
    EXPECT_EQ(iCloudDriveStore::withContainerIdentifier(std::nullopt).containerURL(), cloud.path());
    EXPECT_EQ(iCloudDriveStore::withContainerIdentifier("iCloud.test.vondrel").containerURL(),
        cloud.path() / "iCloud~test~vondrel");
    // None of these names a single folder inside the cloud folder: ".." leads out of it and "a/b"
    // goes two levels down.
    for (const char* bad : {"", "..", "a/b"})
        EXPECT_THROW(iCloudDriveStore::withContainerIdentifier(std::string(bad)), StoreError) << bad;
}
