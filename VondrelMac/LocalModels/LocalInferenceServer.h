#pragma once

#include "VondrelCore/AI/TextGenerationProvider.h"
#include "VondrelMac/LocalModels/ServerState.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace vondrel {

// The local text-generation server (llama-server on the loopback interface).
// This build finds an installed executable and keeps the lifecycle state;
// installing the executable, starting the process and answering requests
// arrive with the local-model subsystem, until then those operations fail.
// The blocking operations run on background tasks; the state is guarded.
class LocalInferenceServer : public TextGenerationProvider {
public:
    static constexpr int port = 8847;

    LocalInferenceServer() = default;
    ~LocalInferenceServer() override = default;

    ServerState state() const;
    void setState(ServerState state);

    // The executable to run: the installed copy under the support folder when
    // it is executable, else the first executable system-wide install.
    virtual std::optional<std::filesystem::path> serverBinaryURL() const;
    // Installs the executable; throws on failure.
    virtual void downloadServerBinary();
    // Starts the server with the model and waits until it is ready; throws
    // ServerError or the platform's error.
    virtual void start(const std::string& modelID, const std::filesystem::path& modelURL, int contextSize, int gpuLayers);
    // Stops the server and waits for it; never fails.
    virtual void stopServer();

    std::string generate(const std::string& system, const std::string& prompt, int maxTokens) override;

    static std::filesystem::path binDirectory();

private:
    mutable std::mutex mutex_;
    ServerState state_ = ServerState::stopped();
};

} // namespace vondrel
