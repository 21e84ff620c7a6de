#pragma once

#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

namespace vondrel::test {

// The offline diarizer's tiny models served by a loopback hub, fetched into
// a data folder of the test's own, with no token from the machine.
struct TinyDiarizerHub {
    using ScopedEnvironment = platform::testsupport::ScopedEnvironment;

    TinyDiarizerHub() { zerrant::testsupport::OfflineDiarizerTinyModels::serveRepository(hub); }

    std::filesystem::path modelsFolder() const { return data.path() / "ZerrantAudio" / "Models"; }

    platform::testsupport::LoopbackHub hub;
    platform::testsupport::TemporaryFolder data;
    ScopedEnvironment registry{"REGISTRY_URL", hub.baseUrl()};
    ScopedEnvironment modelRegistry{"MODEL_REGISTRY_URL", std::nullopt};
    ScopedEnvironment dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnvironment token1{"HF_TOKEN", std::nullopt};
    ScopedEnvironment token2{"HUGGING_FACE_HUB_TOKEN", std::nullopt};
    ScopedEnvironment token3{"HUGGINGFACEHUB_API_TOKEN", std::nullopt};
};

} // namespace vondrel::test
