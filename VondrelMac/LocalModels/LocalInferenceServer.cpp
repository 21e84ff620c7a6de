#include "VondrelMac/LocalModels/LocalInferenceServer.h"

#include "Platform/Files/Folders.h"
#include "VondrelMac/LocalModels/ServerError.h"

#include <unistd.h>

namespace vondrel {

namespace fs = std::filesystem;

namespace {
bool isExecutableFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}
} // namespace

ServerState LocalInferenceServer::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

void LocalInferenceServer::setState(ServerState state)
{
    std::lock_guard lock(mutex_);
    state_ = std::move(state);
}

fs::path LocalInferenceServer::binDirectory()
{
    return platform::vondrelSupportDirectory() / "bin";
}

std::optional<fs::path> LocalInferenceServer::serverBinaryURL() const
{
    for (const fs::path& candidate : {binDirectory() / "llama-server", fs::path("/usr/local/bin/llama-server"),
             fs::path("/usr/bin/llama-server")})
        if (isExecutableFile(candidate))
            return candidate;
    return std::nullopt;
}

void LocalInferenceServer::downloadServerBinary()
{
    throw std::runtime_error("Downloading llama-server is not available in this build yet.");
}

void LocalInferenceServer::start(const std::string&, const fs::path&, int, int)
{
    stopServer();
    if (!serverBinaryURL())
        throw ServerError(ServerError::Kind::noBinary);
    throw std::runtime_error("Starting llama-server is not available in this build yet.");
}

void LocalInferenceServer::stopServer()
{
    setState(ServerState::stopped());
}

std::string LocalInferenceServer::generate(const std::string&, const std::string&, int)
{
    if (state().kind != ServerState::Kind::running)
        throw ServerError(ServerError::Kind::notRunning);
    throw TextGenerationUnavailableError("Local generation is not available in this build yet.");
}

} // namespace vondrel
