/*
 * Fetches the release archive for one processor, checks its digest and puts the server executable
 * and its libraries into the bin folder. install() builds the address from the naming helpers, and
 * wantedEntries() picks what is unpacked. The order matters: the archive is opened only after its
 * digest matches, and files are committed only after all have been read.
 */
#include "VondrelMac/LocalModels/ServerBinaryInstaller.h"

#include "Platform/Archive/ArchiveError.h"
#include "Platform/Archive/ZipArchive.h"
#include "Platform/Crypto/Sha256.h"
#include "Platform/Files/FileError.h"
#include "Platform/Files/ReplacementFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "VondrelMac/LocalModels/ServerError.h"

#include <algorithm>
#include <unistd.h>

namespace vondrel {

namespace fs = std::filesystem;
using platform::ZipEntry;

namespace {

constexpr const char* kExecutableName = "llama-server";

// "libx.so", "libx.so.1", "libx.so.1.2".
bool isSharedLibraryName(std::string_view name)
{
    // Strips numeric suffixes from the end until ".so" shows: "libx.so.1.2" becomes "libx.so.1",
    // then "libx.so", which is accepted. "libx.1" becomes "libx", which has no dot left and is
    // refused.
    while (true) {
        // A bare ".so" has exactly 3 characters and is no library name.
        if (name.ends_with(".so"))
            return name.size() > 3;
        const size_t dot = name.rfind('.');
        // The trailing dot of "libx.so." must be caught here, because all_of is true for an empty
        // range and would take the missing number as valid.
        if (dot == std::string_view::npos || dot + 1 == name.size())
            return false;
        const std::string_view number = name.substr(dot + 1);
        if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        name = name.substr(0, dot);
    }
}

// The safe name matters because install() joins the entry's file name to the bin folder.
bool isInstallable(const ZipEntry& entry) { return entry.kind == ZipEntry::Kind::file && entry.hasSafeName(); }

} // namespace

std::string ServerBinaryInstaller::digestKey(std::string_view processor)
{
    return "vondrel.llamaServerDigest." + std::string(processor);
}

std::string ServerBinaryInstaller::processorName(std::string_view machine)
{
    // The condition groups as (arm64 or aarch64) ? "arm64" : "x64", so "x86_64" and an empty text
    // both give "x64".
    return machine.find("arm64") != std::string_view::npos || machine.find("aarch64") != std::string_view::npos ? "arm64" : "x64";
}

std::string ServerBinaryInstaller::archiveName(std::string_view processor)
{
    // For "x64" this gives "llama-b5233-bin-ubuntu-x64.zip".
    return "llama-" + std::string(releaseTag) + "-bin-ubuntu-" + std::string(processor) + ".zip";
}

std::string ServerBinaryInstaller::downloadURL(std::string_view releaseURL, std::string_view processor)
{
    std::string url(releaseURL);
    if (!url.ends_with('/'))
        url += '/';
    return url + std::string(releaseTag) + "/" + archiveName(processor);
}

std::vector<ZipEntry> ServerBinaryInstaller::wantedEntries(const std::vector<ZipEntry>& entries)
{
    // The first match fixes the folder: with "build/bin/llama-server", a library in "build/bin" is
    // taken and one in "build/lib" is not.
    const auto server = std::find_if(entries.begin(), entries.end(),
        [](const ZipEntry& entry) { return isInstallable(entry) && entry.fileName() == kExecutableName; });
    if (server == entries.end())
        return {};
    std::vector<ZipEntry> wanted;
    for (const ZipEntry& entry : entries)
        if (isInstallable(entry) && entry.folder() == server->folder() && isSharedLibraryName(entry.fileName()))
            wanted.push_back(entry);
    // Last, because install() commits files in this order.
    wanted.push_back(*server);
    return wanted;
}

fs::path ServerBinaryInstaller::install(const Request& request)
{
    std::error_code ec;
    fs::create_directories(request.binDirectory, ec);
    if (ec)
        throw platform::FileError(request.binDirectory, "Could not create the folder (" + ec.message() + ")");
    // Tested before the download, so a missing digest costs no network traffic.
    if (!request.expectedDigest || request.expectedDigest->empty())
        throw ServerError(ServerError::Kind::noDigest);

    // The archive lives in a folder of its own that goes on every way out.
    const platform::TemporaryFolder work("vondrel-llama-server-");
    const fs::path archive = work / archiveName(request.processor);
    const auto http = request.http ? request.http : platform::HttpClient::shared();
    const platform::HttpResponse response
        = http->download(platform::HttpRequest::get(downloadURL(request.releaseURL, request.processor)), archive);
    // An error page never reaches the file.
    if (!response.isSuccess())
        throw ServerError(ServerError::Kind::downloadFailed,
            "the release server answered with status " + std::to_string(response.status) + ".");
    if (platform::sha256HexOfFile(archive) != *request.expectedDigest)
        throw ServerError(ServerError::Kind::checksumMismatch);

    // Every wanted entry is read whole before any file is put in place.
    std::vector<std::unique_ptr<platform::ReplacementFile>> files;
    // Only archive errors become binaryNotFound; a FileError from writing passes through
    // unchanged.
    try {
        const platform::ZipArchive zip(archive);
        for (const ZipEntry& entry : wantedEntries(zip.entries())) {
            const bool executable = entry.fileName() == kExecutableName;
            auto file = std::make_unique<platform::ReplacementFile>(request.binDirectory / entry.fileName());
            zip.read(entry, [&](std::string_view piece) { file->write(piece); });
            file->setPermissions(executable ? 0755 : 0644);
            files.push_back(std::move(file));
        }
    } catch (const platform::ArchiveError&) {
        throw ServerError(ServerError::Kind::binaryNotFound);
    }
    // wantedEntries() returns either nothing or a list with the executable in it, so an empty list
    // means that none was found.
    if (files.empty())
        throw ServerError(ServerError::Kind::binaryNotFound);
    // The libraries first: the executable appears once they are there.
    for (auto& file : files)
        file->commit();

    const fs::path installed = request.binDirectory / kExecutableName;
    if (::access(installed.c_str(), X_OK) != 0)
        throw ServerError(ServerError::Kind::binaryNotFound);
    return installed;
}

} // namespace vondrel
