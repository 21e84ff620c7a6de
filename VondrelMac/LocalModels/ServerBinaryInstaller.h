#pragma once

#include "Platform/Archive/ZipEntry.h"
#include "Platform/Net/HttpClient.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// Installs llama-server from a llama.cpp release archive: the archive is
// downloaded, its SHA-256 digest compared with the expected one, and only
// the executable and the shared libraries beside it are taken from it.
class ServerBinaryInstaller {
public:
    static constexpr std::string_view releaseTag = "b5233";
    static constexpr std::string_view defaultReleaseURL = "https://github.com/ggml-org/llama.cpp/releases/download/";
    // Settings: the release download location, and the expected digest of
    // each processor's archive (64 lower-case hexadecimal digits).
    static constexpr std::string_view releaseURLKey = "vondrel.llamaServerReleaseURL";
    static std::string digestKey(std::string_view processor);

    // "arm64" for a machine field naming a 64-bit ARM processor, else "x64".
    static std::string processorName(std::string_view machine);
    static std::string archiveName(std::string_view processor);
    // The release location (a "/" is added when it has none), the tag and
    // the archive's name.
    static std::string downloadURL(std::string_view releaseURL, std::string_view processor);

    // The entries that are installed: the first regular file named exactly
    // "llama-server" under a safe name, and the shared libraries (".so",
    // ".so.N") beside it, the executable last. None without an executable.
    static std::vector<platform::ZipEntry> wantedEntries(const std::vector<platform::ZipEntry>& entries);

    struct Request {
        std::filesystem::path binDirectory;
        std::string releaseURL;
        std::string processor;
        // Without one nothing is downloaded.
        std::optional<std::string> expectedDigest;
        // HttpClient::shared() when null.
        std::shared_ptr<const platform::HttpClient> http;
    };

    // Installs into the bin folder and returns the executable's path. Each
    // file is put in place whole (0755 for the executable, 0644 for
    // libraries) once every wanted entry has been read; the downloaded
    // archive is always deleted. Throws ServerError (checksumMismatch: no
    // digest, an error status, another digest; binaryNotFound: no sound
    // archive or no executable in it), HttpError or FileError.
    static std::filesystem::path install(const Request& request);
};

} // namespace vondrel
