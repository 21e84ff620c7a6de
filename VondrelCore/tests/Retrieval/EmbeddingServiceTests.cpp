#include "VondrelCore/Retrieval/BertTextEmbedder.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Hub/HubError.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/Testing/TinyBert.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

using namespace vondrel;

namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

using platform::testsupport::LoopbackHub;

class EmbeddingServiceTest : public testing::Test {
protected:
    platform::TemporaryFolder scratch{"vondrel-embedding-"};
    fs::path model = platform::testsupport::TinyBert().write(scratch.path() / "tiny-bert");
    const std::vector<std::string> texts{"the team will review the budget", "", "launch date next week"};
};

} // namespace

TEST_F(EmbeddingServiceTest, RefusesToEmbedBeforeLoading)
{
    EmbeddingService service(model.string());
    EXPECT_FALSE(service.isLoaded());
    for (const auto& call : std::vector<std::function<void()>>{[&] { service.embed("the team"); },
             [&] { service.embedBatch(texts); }, [&] { service.embedBatch({}); }}) {
        try {
            call();
            ADD_FAILURE() << "embedded before loading";
        } catch (const EmbeddingError& error) {
            EXPECT_EQ(error, EmbeddingError::modelNotLoaded());
            EXPECT_STREQ(error.what(), "Embedding model not loaded. Call loadModel() first.");
        }
    }
}

TEST_F(EmbeddingServiceTest, LoadsALocalFolderWithoutTheNetwork)
{
    // The folder's path also reads as an id the Hub would be asked for.
    LoopbackHub hub;
    hub.addFolder(model.string(), model);
    std::atomic<int> loads{0};
    EmbeddingService service(model.string(), {.hub = hub.client(scratch.path() / "hub"), .loader = [&](const fs::path& folder) {
        ++loads;
        return loadBertTextEmbedder(folder);
    }});
    service.loadModel();
    service.loadModel();
    EXPECT_TRUE(service.isLoaded());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(hub.requestCount(), 0u);

    const auto batch = service.embedBatch(texts);
    ASSERT_EQ(batch.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(batch[i], service.embed(texts[i])) << texts[i];
        EXPECT_EQ(batch[i].size(), 8u);
    }
    EXPECT_NE(batch[0], batch[2]);
    EXPECT_TRUE(service.embedBatch({}).empty());
}

TEST_F(EmbeddingServiceTest, FetchesAHubIdOnceAndThenWorksOffline)
{
    const std::string repo = "vondrel-tests/tiny-bert";
    const fs::path base = scratch.path() / "hub";
    std::vector<float> fetched;
    {
        LoopbackHub hub;
        hub.addFolder(repo, model);
        EmbeddingService service(repo, {.hub = hub.client(base)});
        service.loadModel();
        EXPECT_GT(hub.requestCount(), 0u);
        fetched = service.embed("the budget");
        EXPECT_EQ(readBytes(base / "models" / repo / "model.safetensors"), readBytes(model / "model.safetensors"));
    }
    // The server is gone: the complete copy serves on its own.
    EmbeddingService offline(repo, {.hub = std::make_shared<const platform::HubClient>(
                                        platform::HubClient::Options{.downloadBase = base, .endpoint = "http://127.0.0.1:9"})});
    offline.loadModel();
    EXPECT_EQ(offline.embed("the budget"), fetched);
    const auto local = EmbeddingService::fromModelURL(model);
    local->loadModel();
    EXPECT_EQ(local->embed("the budget"), fetched);
}

TEST_F(EmbeddingServiceTest, AFailedLoadCanBeRetried)
{
    const std::string repo = "vondrel-tests/tiny-bert";
    LoopbackHub hub;
    hub.addFolder(repo, model);
    hub.setListingStatus(404); // as for a repository that is not there
    hub.setFileStatus(404);
    EmbeddingService service(repo, {.hub = hub.client(scratch.path() / "hub")});
    EXPECT_THROW(service.loadModel(), platform::HubError);
    EXPECT_FALSE(service.isLoaded());
    EXPECT_THROW(service.embed("the team"), EmbeddingError);

    hub.setListingStatus(200);
    hub.setFileStatus(200);
    service.loadModel();
    EXPECT_TRUE(service.isLoaded());
    EXPECT_EQ(service.embed("the team").size(), 8u);
}

TEST_F(EmbeddingServiceTest, OverlappingLoadsShareOneLoad)
{
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool open = false;
    } gate;
    std::atomic<int> loads{0};
    EmbeddingService service(model.string(), {.loader = [&](const fs::path& folder) {
        ++loads;
        std::unique_lock lock(gate.mutex);
        gate.entered = true;
        gate.changed.notify_all();
        gate.changed.wait(lock, [&] { return gate.open; });
        return loadBertTextEmbedder(folder);
    }});
    std::thread first([&] { service.loadModel(); });
    {
        std::unique_lock lock(gate.mutex);
        gate.changed.wait(lock, [&] { return gate.entered; });
    }
    // The first load is running: a second waits for it instead of loading.
    EXPECT_THROW(service.embed("the team"), EmbeddingError);
    std::thread second([&] { service.loadModel(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard lock(gate.mutex);
        gate.open = true;
    }
    gate.changed.notify_all();
    first.join();
    second.join();
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(service.isLoaded());
}

namespace {

// A load that waits until the test opens it, or until the load's own task is
// cancelled, as a download does.
struct CancellableLoad {
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0; // loads started
    int cancelled = 0;
    bool open = false;

    std::shared_ptr<const TextEmbedder> operator()(const fs::path& folder)
    {
        const auto token = platform::currentCancellationToken();
        const auto wake = token.onCancel([this] {
            std::lock_guard lock(mutex);
            changed.notify_all();
        });
        {
            std::unique_lock lock(mutex);
            ++entered;
            changed.notify_all();
            changed.wait(lock, [&] { return open || token.isCancelled(); });
            if (!open) {
                ++cancelled;
                changed.notify_all();
                throw platform::CancellationError();
            }
        }
        return loadBertTextEmbedder(folder);
    }

    // Waits for `done`; false when it does not come within a minute, which
    // only a caller stuck behind the load would cause.
    bool await(const std::function<bool()>& done)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(1), done);
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// A caller on a task of its own, which the test may cancel; `ended` is
// signalled through the load's condition so the test can wait for it.
struct Caller {
    Caller(EmbeddingService& service, CancellableLoad& load)
        : task([&service, &load, this] {
            try {
                service.loadModel();
            } catch (...) {
                outcome = std::current_exception();
            }
            std::lock_guard lock(load.mutex);
            ended = true;
            load.changed.notify_all();
        })
    {
    }
    bool cancelledOut() const
    {
        try {
            if (outcome)
                std::rethrow_exception(outcome);
        } catch (const platform::CancellationError&) {
            return true;
        } catch (...) {
        }
        return false;
    }

    std::exception_ptr outcome;
    bool ended = false; // guarded by the load's mutex
    platform::Task task;
};

} // namespace

TEST_F(EmbeddingServiceTest, ACancelledWaiterEndsOnlyItsOwnWait)
{
    // The first caller starts the load; the second, whose recording is
    // deleted, is cancelled while waiting. The load goes on for the first.
    CancellableLoad load;
    EmbeddingService service(model.string(), {.loader = std::ref(load)});
    Caller first(service, load);
    ASSERT_TRUE(load.await([&] { return load.entered == 1; }));
    Caller second(service, load);
    second.task.cancel();
    const bool secondEnded = load.await([&] { return second.ended; });
    EXPECT_TRUE(secondEnded) << "the cancelled caller waited for the load";
    load.release();
    first.task.join();
    second.task.join();

    EXPECT_TRUE(second.cancelledOut());
    EXPECT_EQ(first.outcome, nullptr);
    EXPECT_EQ(load.cancelled, 0);
    EXPECT_EQ(load.entered, 1);
    EXPECT_TRUE(service.isLoaded());
}

TEST_F(EmbeddingServiceTest, TheCallerThatStartedTheLoadMayLeaveWhileOthersWait)
{
    // The caller that started the load is cancelled: the one still waiting
    // gets the model, never the other's cancellation.
    CancellableLoad load;
    EmbeddingService service(model.string(), {.loader = std::ref(load)});
    Caller starter(service, load);
    ASSERT_TRUE(load.await([&] { return load.entered == 1; }));
    Caller waiter(service, load);
    // Time for the waiter to join the running load (were it later, it would
    // start a load of its own and the checks below hold all the same).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    starter.task.cancel();
    ASSERT_TRUE(load.await([&] { return starter.ended; }));
    load.release();
    starter.task.join();
    waiter.task.join();

    EXPECT_TRUE(starter.cancelledOut());
    EXPECT_EQ(waiter.outcome, nullptr);
    EXPECT_TRUE(service.isLoaded());
}

TEST_F(EmbeddingServiceTest, ALoadNobodyWaitsForStopsAndALaterCallLoadsAfresh)
{
    CancellableLoad load;
    EmbeddingService service(model.string(), {.loader = std::ref(load)});
    {
        Caller only(service, load);
        ASSERT_TRUE(load.await([&] { return load.entered == 1; }));
        only.task.cancel();
        ASSERT_TRUE(load.await([&] { return load.cancelled == 1; })) << "the abandoned load went on";
        only.task.join();
        EXPECT_TRUE(only.cancelledOut());
    }
    EXPECT_FALSE(service.isLoaded());

    // A caller already cancelled does not start a load.
    platform::CancellationToken cancelled;
    cancelled.cancel();
    {
        const platform::ScopedCancellationToken scope(cancelled);
        EXPECT_THROW(service.loadModel(), platform::CancellationError);
    }
    load.release();
    service.loadModel();
    EXPECT_TRUE(service.isLoaded());
    EXPECT_EQ(load.entered, 2);
}
