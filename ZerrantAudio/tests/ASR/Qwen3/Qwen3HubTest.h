#pragma once

#include "ZerrantAudio/Models/ModelRegistry.h"

#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include "Qwen3LogCapture.h"

#include <gtest/gtest.h>

namespace zerrant::testsupport {

// The registry on a loopback hub, the models root in a fresh home, no token.
class Qwen3HubTest : public ::testing::Test {
protected:
    void SetUp() override { ModelRegistry::setBaseURL(hub.baseUrl()); }
    void TearDown() override { ModelRegistry::setBaseURL(std::nullopt); }

    platform::testsupport::TemporaryFolder home;
    platform::testsupport::ScopedEnvironment data{"XDG_DATA_HOME", home.path().string()};
    platform::testsupport::ScopedEnvironment token{"HF_TOKEN", std::nullopt};
    platform::testsupport::LoopbackHub hub;
    Qwen3LogCapture logs;
};

} // namespace zerrant::testsupport
