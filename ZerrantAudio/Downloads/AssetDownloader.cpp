#include "ZerrantAudio/Downloads/AssetDownloader.h"

#include "Platform/Files/AtomicFile.h"

#include <system_error>

namespace zerrant::AssetDownloader {

namespace fs = std::filesystem;

namespace {

bool isHttp(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

void requireSuccess(const platform::HttpResponse& response, const std::string& description)
{
    if (!isAcceptedStatus(response.status))
        throw Error(description, response.status);
}

// Deletes a received file that was not moved away.
struct ReceivedFile {
    fs::path path;
    ~ReceivedFile()
    {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
};

} // namespace

void atomicDataWriter(const std::string& bytes, const fs::path& destination)
{
    platform::writeFileAtomically(destination, bytes);
}

void replacingFileMover(const fs::path& temporary, const fs::path& destination)
{
    if (fs::exists(fs::symlink_status(destination)))
        fs::remove(destination);
    fs::rename(temporary, destination);
}

fs::path ensure(const Descriptor& descriptor, const platform::HubClient& hub, const AppLogger& logger)
{
    const auto& destination = descriptor.destinationURL;
    if (descriptor.skipIfExists && fs::is_regular_file(destination))
        return destination;
    fs::create_directories(destination.parent_path());
    logger.info("Downloading " + descriptor.description + "\u2026");
    if (!isHttp(descriptor.remoteURL))
        throw Error(descriptor.description, -1);
    // One name per destination, so what a cut-short download kept is found
    // and continued by the next.
    ReceivedFile received{destination.parent_path() / ("." + destination.filename().string() + ".download")};
    platform::DownloadOptions options;
    options.resumable = true;
    const auto response = hub.download(descriptor.remoteURL, received.path, options);
    requireSuccess(response, descriptor.description);
    if (const auto* store = std::get_if<DataStore>(&descriptor.transferMode))
        (*store)(platform::readFile(received.path), destination);
    else
        std::get<FileMover>(descriptor.transferMode)(received.path, destination);
    logger.info("Cached " + descriptor.description + " at " + destination.string());
    return destination;
}

std::string fetchData(const std::string& url, const std::string& description, const platform::HubClient& hub,
    const AppLogger& logger)
{
    logger.debug("Fetching " + description + " from " + url);
    if (!isHttp(url))
        throw Error(description, -1);
    const auto response = hub.fetch(url);
    requireSuccess(response, description);
    return response.body;
}

} // namespace zerrant::AssetDownloader
