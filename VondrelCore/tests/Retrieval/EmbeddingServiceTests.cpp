#include "VondrelCore/Retrieval/BertTextEmbedder.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"

#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Hub/HubError.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/Testing/TinyBert.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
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
