#pragma once

// Test support for the local models: a fresh data folder, GGUF files, the
// Hub and its CDN on their real host names, llama.cpp's release host, the
// fake llama-server executable, and the application state over them.

#include "VondrelMac/tests/State/AppStateFixture.h"
#include "VondrelMac/App/ProgramEnvironment.h"

#include "Platform/Archive/Testing/ZipWriter.h"
#include "Platform/Crypto/Sha256.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Log/Logging.h"
#include "Platform/Net/Testing/LoopbackServer.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Values/Json.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/LocalModels/MacHardwareInfo.h"
#include "VondrelMac/LocalModels/ServerBinaryInstaller.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vondrel::test {

inline std::filesystem::path fakeLlamaServer() { return FAKE_LLAMA_SERVER; }

// The model repository the hub's stand-in serves in the download and API tests.
inline const std::string kHubRepo = "bartowski/Phi-4-mini-instruct-GGUF";

// "GGUF" and then `size` - 4 bytes of filler.
inline std::string ggufFile(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 37 + i / 1013) % 251);
    bytes.replace(0, 4, "GGUF");
    return bytes;
}

// Every entry of a folder, hidden ones included, sorted; none when it is missing.
inline std::vector<std::string> folderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The data folders of the program ($XDG_DATA_HOME) start empty for the test.
struct FreshDataFolder {
    platform::testsupport::TemporaryFolder folder;
    platform::testsupport::ScopedEnvironment home{"XDG_DATA_HOME", folder.path().string()};
};

// Keeps the "Vondrel: " lines logged while it lives.
class LogLines {
public:
    LogLines()
        : sink_([this](const platform::LogRecord& record) {
            if (record.message.starts_with("Vondrel: ")) {
                std::lock_guard lock(mutex_);
                lines_.push_back(record.message);
            }
        })
    {
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    platform::ScopedLogSink sink_;
};

// The Hub's model-info and download endpoints on https://huggingface.co, whose
// downloads redirect to a CDN host, as the real Hub's do.
class HubStandIn {
public:
    static constexpr const char* cdnHost = "cdn-lfs.huggingface.co";

    struct File {
        std::string content;
        // Sent as the Content-Disposition file name.
        std::optional<std::string> suggestedName;
        // Another status is answered by the Hub itself.
        int status = 200;
        // The CDN sends this many bytes and holds the rest back until release().
        std::optional<size_t> stallAfter;
    };

    HubStandIn()
    {
        hub.get("/api/models/(.+)", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            const auto it = listings_.find(request.matches[1]);
            if (it == listings_.end()) {
                response.status = 404;
                response.set_content(R"({"error":"Repository not found"})", "application/json");
                return;
            }
            response.status = it->second.first;
            response.set_content(it->second.second, "application/json");
        });
        hub.get("/(.+)/resolve/main/(.+)", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            const std::string path = std::string(request.matches[1]) + "/" + std::string(request.matches[2]);
            const auto it = files_.find(path);
            if (it == files_.end() || it->second.status != 200) {
                response.status = it == files_.end() ? 404 : it->second.status;
                response.set_content("Entry not found", "text/plain");
                return;
            }
            response.set_redirect("https://" + std::string(cdnHost) + "/files/" + path, 302);
        });
        cdn.get("/files/(.+)", [this](const httplib::Request& request, httplib::Response& response) {
            File file;
            {
                std::lock_guard lock(mutex_);
                file = files_.at(request.matches[1]);
            }
            response.set_header("ETag", "\"" + std::to_string(file.content.size()) + "\"");
            if (file.suggestedName)
                response.set_header("Content-Disposition", "attachment; filename=\"" + *file.suggestedName + "\"");
            if (!file.stallAfter || request.has_header("Range")) {
                response.set_content(file.content, "application/octet-stream");
                return;
            }
            const size_t stall = *file.stallAfter;
            response.set_content_provider(file.content.size(), "application/octet-stream",
                [this, content = file.content, stall](size_t offset, size_t length, httplib::DataSink& sink) {
                    if (offset >= stall) {
                        while (!released_)
                            if (cdn.stopping().waitFor(std::chrono::milliseconds(10)))
                                return false;
                    }
                    const size_t end = offset < stall ? std::min(offset + length, stall) : offset + length;
                    sink.write(content.data() + offset, std::min<size_t>(end - offset, 64 * 1024));
                    return true;
                });
        });
    }

    void serveFile(const std::string& repoID, const std::string& fileName, File file)
    {
        std::lock_guard lock(mutex_);
        files_[repoID + "/" + fileName] = std::move(file);
    }
    void serveListing(const std::string& repoID, int status, std::string body)
    {
        std::lock_guard lock(mutex_);
        listings_[repoID] = {status, std::move(body)};
    }
    // A listing of files with sizes, as the Hub gives it.
    static std::string listing(const std::vector<std::pair<std::string, std::optional<int64_t>>>& files)
    {
        platform::Json siblings = platform::Json::array();
        for (const auto& [name, size] : files) {
            platform::Json sibling = {{"rfilename", name}};
            if (size)
                sibling["size"] = *size;
            siblings.push_back(sibling);
        }
        return platform::writeJson({{"id", "repo"}, {"siblings", siblings}});
    }
    // Lets held-back transfers go on.
    void release() { released_ = true; }

    platform::LoopbackServer hub{{.security = platform::LoopbackServer::Security::tls, .hostNames = {"huggingface.co"}}};
    platform::LoopbackServer cdn{{.security = platform::LoopbackServer::Security::tls, .hostNames = {cdnHost}}};

private:
    std::mutex mutex_;
    std::map<std::string, File> files_;
    std::map<std::string, std::pair<int, std::string>> listings_;
    std::atomic<bool> released_{false};
};

// llama.cpp's release downloads on https://github.com.
class ReleaseStandIn {
public:
    static constexpr const char* releasePath = "/ggml-org/llama.cpp/releases/download/b5233/";

    ReleaseStandIn()
    {
        server.get(std::string(releasePath) + "(.+)", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            const auto it = archives_.find(request.matches[1]);
            if (it == archives_.end()) {
                response.status = 404;
                response.set_content("<html><body>Not Found</body></html>", "text/html");
                return;
            }
            response.set_content(it->second, "application/zip");
        });
    }

    void serve(const std::string& archiveName, std::string bytes)
    {
        std::lock_guard lock(mutex_);
        archives_[archiveName] = std::move(bytes);
    }
    // The archive's page then answers 404 with an error page.
    void withdraw(const std::string& archiveName)
    {
        std::lock_guard lock(mutex_);
        archives_.erase(archiveName);
    }

    platform::LoopbackServer server{{.security = platform::LoopbackServer::Security::tls, .hostNames = {"github.com"}}};

private:
    std::mutex mutex_;
    std::map<std::string, std::string> archives_;
};

// A zip archive written by `fill`, as bytes.
inline std::string zipArchive(const std::function<void(platform::testsupport::ZipWriter&)>& fill)
{
    platform::testsupport::TemporaryFolder scratch;
    const auto path = scratch / "archive.zip";
    platform::testsupport::ZipWriter writer(path);
    fill(writer);
    writer.close();
    return platform::readFile(path);
}

// A release archive that holds the fake server as build/bin/llama-server.
inline std::string fakeServerRelease()
{
    const std::string executable = platform::readFile(fakeLlamaServer());
    return zipArchive([&](platform::testsupport::ZipWriter& zip) {
        zip.folder("build/").folder("build/bin/").file("build/bin/llama-server", executable, 0755);
    });
}

// The application state over the program's own local model services: the
// release host on loopback serves the fake llama-server, the data folders
// start empty, and the free disk space is 40 GB. The test brings the Hub.
class ProgramModelsTest : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        const std::string processor = ServerBinaryInstaller::processorName(MacHardwareInfo::machine());
        const std::string release = fakeServerRelease();
        releaseHost.serve(ServerBinaryInstaller::archiveName(processor), release);
        settings->setString(ServerBinaryInstaller::digestKey(processor), platform::sha256Hex(release));
    }

    std::unique_ptr<AppState> makeProgramState()
    {
        AppStateEnvironment environment;
        environment.settings = settings;
        environment.keyStore = keys;
        environment.keyOptions.environment = [](const char*) -> std::optional<std::string> { return std::nullopt; };
        environment.keyOptions.supportFolder = folder / "support";
        environment.accountFullName = [] { return std::string("Dana Scully"); };
        environment.makeLocalModelManager = [this] {
            LocalModelManager::Options options;
            options.detectHardware = detectHardware;
            options.freeDiskBytes = [](const std::filesystem::path&) { return std::optional<uint64_t>(uint64_t(40) << 30); };
            return std::make_shared<LocalModelManager>(options);
        };
        environment.makeTranscriptionEngine = [this] { return whisper; };
        environment.retrievalFolder = folder / "support";
        return std::make_unique<AppState>(programEnvironment(std::move(environment)));
    }

    FreshDataFolder data;
    ReleaseStandIn releaseHost;
    // This computer as the manager reads it; the real one when empty.
    std::function<MacHardwareInfo()> detectHardware;
};

} // namespace vondrel::test
