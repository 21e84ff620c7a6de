#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Models/ModelRegistry.h"

#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Log/Logging.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace zerrant;
namespace fs = std::filesystem;

// A folder inside a Repo's own sub-folder lands below the target without
// the sub-folder's path; its siblings stay on the registry.
TEST(RepoSubdirectoryDownloads, FolderLandsBelowTheTargetWithoutTheSubFolder)
{
    platform::testsupport::LoopbackHub hub;
    platform::testsupport::TemporaryFolder target;
    platform::testsupport::ScopedEnvironment token{"HF_TOKEN", std::nullopt};
    platform::ScopedLogSink quiet{[](const platform::LogRecord&) {}, platform::LogLevel::fault};
    ModelRegistry::setBaseURL(hub.baseUrl());
    const std::string repo = "ZerrantInference/StyleTTS-2-coreml";
    hub.add(repo, "iteration_3/compiled/b.mlmodelc/model.pt", "module");
    hub.add(repo, "iteration_3/compiled/b.mlmodelc/weights/w.bin", "weights");
    hub.add(repo, "iteration_3/compiled/b.mlmodelc/empty.txt", "");
    hub.add(repo, "iteration_3/compiled/c.mlmodelc/model.pt", "other");
    hub.add(repo, "b.mlmodelc/model.pt", "root copy");

    DownloadUtils::downloadRepoSubdirectory(Repo::styletts2, "b.mlmodelc", target.path());
    ModelRegistry::setBaseURL(std::nullopt);

    const struct {
        const char* path;
        bool present;
    } cases[] = {{"b.mlmodelc/model.pt", true}, {"b.mlmodelc/weights/w.bin", true}, {"b.mlmodelc/empty.txt", true},
        {"c.mlmodelc", false}, {"iteration_3", false}};
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(target.path() / c.path), c.present) << c.path;
    std::ifstream module(target.path() / "b.mlmodelc/model.pt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(module), {}), "module");
    EXPECT_EQ(hub.fileRequests(repo, "b.mlmodelc/model.pt"), 0u);
}
