/*
 * Checks how SortformerModels::load() fetches, caches and repairs a model, against a hub served
 * from this process. SetUp() points the registry at that hub and publishes a tiny bundle, load()
 * downloads into a temporary folder, and the tests count requests and read log lines to see which
 * path was taken. A damaged model is fetched once more, while network and configuration errors are
 * passed on at once.
 */
#include "ZerrantAudio/Diarizer/Streaming/SortformerDiarizer.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerError.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerModels.h"
#include "ZerrantAudio/Downloads/DownloadTypes.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Testing/SortformerTestSupport.h"

#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Log/Logging.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zerrant;
using platform::testsupport::ScopedEnvironment;
using platform::testsupport::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

const std::string repo = "ZerrantInference/diar-streaming-sortformer-coreml";
const std::string bundle = "Sortformer_v2.1.mlmodelc";

class SortformerLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        ModelRegistry::setBaseURL(hub->baseUrl());
        serve(testsupport::TinySortformer{});
    }
    // The base URL is global, so it must be put back for tests that run later in the same process.
    void TearDown() override { ModelRegistry::setBaseURL(std::nullopt); }

    void serve(const testsupport::TinySortformer& model)
    {
        TemporaryFolder build;
        model.write(build.path() / bundle);
        // The old files go first, so that a file absent from the new bundle is not still served.
        // The build folder disappears on return, so the hub cannot depend on it afterwards.
        hub->remove(repo);
        hub->addFolder(repo, build.path() / bundle, bundle);
    }
    SortformerModels load(const SortformerConfig& config = SortformerConfig::defaultConfig())
    {
        return SortformerModels::load(config, models.path(), platform::ComputeUnits::all);
    }
    fs::path cache() const { return models.path() / "sortformer"; }
    // Counts requests for one file of the bundle, which stands for the number of download
    // attempts.
    size_t modelFetches() const { return hub->fileRequests(repo, bundle + "/model.pt"); }

    // Held by pointer so that a test can take the server down halfway.
    std::unique_ptr<platform::testsupport::LoopbackHub> hub = std::make_unique<platform::testsupport::LoopbackHub>();
    TemporaryFolder models;
    // Unset for the test, so that a token in the environment has no influence.
    ScopedEnvironment token{"HF_TOKEN", std::nullopt};
    std::vector<std::string> log;
    platform::ScopedLogSink sink{[this](const platform::LogRecord& record) {
        if (record.category == "SortformerModels" || record.category == "DownloadUtils")
            log.push_back(record.message);
    }};
    // Matches a prefix because several messages end in a duration, a path or an error text.
    bool logged(const std::string& prefix) const
    {
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(prefix); });
    }
};

} // namespace

TEST_F(SortformerLoading, DownloadsOnceThenLoadsFromTheCacheAlone)
{
    auto first = load();
    EXPECT_EQ(modelFetches(), 1u);
    EXPECT_TRUE(fs::exists(cache() / bundle / "coremldata.bin"));
    EXPECT_GE(first.compilationDuration, 0);
    EXPECT_TRUE(logged("Downloading Sortformer models from HuggingFace from bundle: Sortformer_v2.1.mlmodelc..."));
    EXPECT_TRUE(logged("Sortformer models loaded from HuggingFace in "));

    // The registry address now leads nowhere, so the next load succeeds only if the cache is
    // enough.
    hub.reset(); // the registry is gone
    SortformerDiarizer diarizer;
    diarizer.initialize(load());
    EXPECT_TRUE(diarizer.isAvailable());
    EXPECT_TRUE(diarizer.process(testsupport::tone(300, 1.1, 16000), std::nullopt).has_value());
}

TEST_F(SortformerLoading, ADamagedCacheIsFetchedAgainExactlyOnce)
{
    load();
    // Without this file the bundle is still there but fails to load, which triggers deletion and a
    // second download.
    fs::remove(cache() / bundle / "coremldata.bin");
    load();
    EXPECT_EQ(modelFetches(), 2u);
    EXPECT_TRUE(logged("First load failed: "));
    EXPECT_TRUE(logged("Successfully deleted corrupted cache at "));

    // A registry that keeps serving a broken model: two attempts, the
    // second one's error.
    TemporaryFolder build;
    testsupport::TinySortformer{}.write(build.path() / bundle);
    fs::remove(build.path() / bundle / "coremldata.bin");
    hub->remove(repo);
    hub->addFolder(repo, build.path() / bundle, bundle);
    // The repaired cache would load, so it is removed to force a download.
    fs::remove_all(cache());
    EXPECT_THROW(load(), DownloadUtils::ModelFileError);
    // Two earlier fetches plus two attempts here; the second failure is not retried.
    EXPECT_EQ(modelFetches(), 4u);
}

TEST_F(SortformerLoading, NetworkFailuresKeepTheCache)
{
    fs::create_directories(cache());
    // The temporary stream closes at the end of the statement, so the file is on disk before
    // load() runs. It would vanish if the cache were wiped.
    std::ofstream(cache() / "sentinel") << "kept";
    hub->setFileStatus(503);
    EXPECT_THROW(load(), DownloadUtils::HuggingFaceDownloadError);
    EXPECT_TRUE(fs::exists(cache() / "sentinel"));
    EXPECT_FALSE(logged("First load failed: "));
}

TEST_F(SortformerLoading, AConfigurationWithoutVariantSendsNothing)
{
    auto config = SortformerConfig::defaultConfig();
    config.modelVariant.reset();
    try {
        load(config);
        ADD_FAILURE();
    } catch (const SortformerError& error) {
        EXPECT_STREQ(error.what(), "Failed to load Sortformer model: Unsupported Sortformer configuration");
    }
    // The variant is checked after the first log line but before any request.
    EXPECT_EQ(hub->requestCount(), 0u);
    EXPECT_TRUE(logged("Loading Sortformer models from HuggingFace..."));
    EXPECT_FALSE(logged("Downloading Sortformer models"));
}
