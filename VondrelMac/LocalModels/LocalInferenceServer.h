#pragma once

#include "Platform/Concurrency/Clock.h"
#include "Platform/Net/HttpClient.h"
#include "VondrelCore/AI/TextGenerationProvider.h"
#include "VondrelMac/LocalModels/ServerState.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class ChildProcess;
}

namespace vondrel {

// Text generation on this computer: llama-server run as a child process on
// the loopback interface with one GGUF model. Each start takes a free port
// from the kernel and a fresh key that every chat request carries, waits
// until the server's health endpoint says it is ready, and notices when the
// process ends on its own. Starts and stops run one at a time; the blocking
// operations run on background tasks and the state is guarded, so the
// interface can read it from the GUI thread.
//
// The key never shows on the server's command line (every local user can
// read that): the server reads it from a file only this user can read,
// removed when the server stops. The server is killed when this program
// ends, however it ends; one that outlived an earlier run all the same (left
// by an older version, or still ending) is found through the pid file each
// start leaves beside the key file, named
// "llama-server-<this program's pid>-<n>.pid" and holding the server's pid
// and its start time in clock ticks after boot, as /proc shows them; a
// start ends the servers whose program is gone, and a stop removes its file.
class LocalInferenceServer : public TextGenerationProvider {
public:
    struct Options {
        // The health wait's clock; the system clock when null.
        std::shared_ptr<platform::Clock> clock;
        // Reads a setting (the release location and digests of the install);
        // none: the default location and no digest.
        std::function<std::optional<std::string>(std::string_view key)> setting;
        // Installed copies tried after the downloaded one.
        std::vector<std::filesystem::path> fallbackExecutables = {"/usr/local/bin/llama-server", "/usr/bin/llama-server"};
        // The port of a start; a free loopback port from the kernel when empty.
        std::function<int()> choosePort;
        // The machine field of uname that picks the release archive; this
        // machine's when empty.
        std::string machine;
        // How long a stopped server may take to end before it is killed.
        std::chrono::milliseconds stopGracePeriod = std::chrono::seconds(5);
        // HttpClient::shared() when null.
        std::shared_ptr<const platform::HttpClient> http;
        // Where the key and pid files go; "run" in the program's support
        // folder when empty.
        std::filesystem::path runFolder;
    };

    static constexpr std::chrono::seconds healthTimeout{120};

    LocalInferenceServer();
    explicit LocalInferenceServer(Options options);
    // Terminates a running server without waiting for it (its pid file
    // stays until the next start has seen it end).
    ~LocalInferenceServer() override;

    ServerState state() const;
    void setState(ServerState state);
    // Whether a downloaded llama-server file exists in the bin folder (set
    // at construction and by an install).
    bool serverBinaryAvailable() const;
    void setServerBinaryAvailable(bool value);
    // The port, model file and model of the current or last start.
    int port() const;
    std::optional<std::filesystem::path> modelFilePath() const;
    std::optional<std::string> currentModelID() const;

    // The executable to run: the downloaded copy when it is executable, else
    // the first executable fallback.
    virtual std::optional<std::filesystem::path> serverBinaryURL() const;
    // Where serverBinaryURL looks, in its order.
    std::vector<std::filesystem::path> serverBinaryLocations() const;
    // The setting that holds the digest an install checks on this machine.
    std::string serverDigestKey() const;
    // A digest is set there, so that an install may be tried.
    virtual bool hasServerDigest() const;
    // What is missing while no server is installed: where it was looked
    // for, and the setting that lets it be installed.
    std::string missingEngineText() const;
    // The same in one sentence with the one step that mends it, for a
    // meeting's page and the first run; where it is looked for is in
    // Settings → Models and the README.
    static constexpr const char* engineMissingSentence = "The local inference engine, llama-server, is not installed: "
                                                         "install your distribution's llama.cpp package, which provides it.";
    // Neither installed nor installable: no model can start.
    bool engineUnavailable() const { return !serverBinaryURL() && !hasServerDigest(); }
    // Installs llama-server from the release archive (ServerBinaryInstaller)
    // into the bin folder; throws ServerError (noDigest, with
    // missingEngineText, before anything is downloaded), HttpError or FileError.
    virtual void downloadServerBinary();
    // Ends the servers left by crashed runs of this program, stops a running
    // server, then starts one with the model and waits until it is ready. Throws ServerError (noBinary, startupTimeout,
    // inferenceError), ProcessError when it cannot be launched, and
    // CancellationError when the task is cancelled during the wait (the
    // process is then ended and the state is `stopped`).
    virtual void start(const std::string& modelID, const std::filesystem::path& modelURL, int contextSize, int gpuLayers);
    // Terminates the server (killed after the grace period) and waits for
    // it; never fails.
    virtual void stopServer();

    // Throws ServerError (notRunning, inferenceError) or HttpError.
    std::string generate(const std::string& system, const std::string& prompt, int maxTokens) override;

    static std::filesystem::path binDirectory();
    // The processors this process may run on, less 2, at least 4.
    static int threadCount(int processors);
    static int availableProcessors();
    static int freeLoopbackPort();
    // The server's command line after the program name.
    static std::vector<std::string> arguments(const std::filesystem::path& model, int port, int contextSize, int gpuLayers,
        int threads, const std::filesystem::path& apiKeyFile);
    // Ends the servers recorded in `runFolder` by programs that are gone
    // (terminated, killed after `grace`) and removes their files. A pid
    // whose process started at another time is someone else's: left alone.
    static void endAbandonedServers(const std::filesystem::path& runFolder, std::chrono::milliseconds grace);

private:
    struct Shared;
    void stopLocked();
    // The key and pid files of this object's server.
    std::filesystem::path runFile(const char* extension) const;
    void removeRunFiles() const;
    void waitForHealth(const std::shared_ptr<platform::ChildProcess>& process, int port);

    Options options_;
    // Tells this object's run files from those of others in the same process.
    uint64_t serial_ = 0;
    // Held for the whole of a start or a stop.
    std::mutex operations_;
    std::shared_ptr<Shared> shared_;
};

} // namespace vondrel
