#pragma once

#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Log/Logging.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace zerrant::testsupport {

// The tiny diarizer repository on a loopback hub, an empty models folder,
// no registry token, and every log line kept.
class OfflineDiarizerHubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ModelRegistry::setBaseURL(hub.baseUrl());
        // The loopback server plays the Hub itself, where the token may go.
        hubEndpoint.emplace("HF_ENDPOINT", hub.baseUrl());
        OfflineDiarizerTinyModels::serveRepository(hub);
    }
    void TearDown() override
    {
        ModelRegistry::setBaseURL(std::nullopt);
        hubEndpoint.reset();
    }

    std::filesystem::path repoFolder() const { return models.path() / "speaker-diarization"; }
    // Lines starting with `prefix`.
    size_t logged(const std::string& prefix) const
    {
        std::lock_guard lock(mutex);
        return static_cast<size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
    }

    platform::testsupport::LoopbackHub hub;
    platform::testsupport::TemporaryFolder models;
    platform::testsupport::ScopedEnvironment token1{"HF_TOKEN", std::nullopt};
    platform::testsupport::ScopedEnvironment token2{"HUGGING_FACE_HUB_TOKEN", std::nullopt};
    platform::testsupport::ScopedEnvironment token3{"HUGGINGFACEHUB_API_TOKEN", std::nullopt};
    std::optional<platform::testsupport::ScopedEnvironment> hubEndpoint;
    mutable std::mutex mutex;
    std::vector<std::string> lines;
    platform::ScopedLogSink sink{[this](const platform::LogRecord& record) {
        std::lock_guard lock(mutex);
        lines.push_back(record.message);
    }};
};

} // namespace zerrant::testsupport
