#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/Hub/HubClient.h"
#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <variant>

// One file (an asset) fetched from a URL into a fixed path, unless it is
// already there. Through the Hub client, as every model download: each
// redirect hop passes the program's request hook, the token goes where the
// client lets it, and a file download cut short continues where it stopped.
namespace zerrant::AssetDownloader {

// Stores received bytes at the destination.
using DataStore = std::function<void(const std::string& bytes, const std::filesystem::path& destination)>;
// Moves a received temporary file to the destination.
using FileMover = std::function<void(const std::filesystem::path& temporary, const std::filesystem::path& destination)>;

// The body in memory (DataStore) or in a temporary file (FileMover). Make
// one with dataMode or fileMode: the two callback types accept each other's
// functions (a path and a text convert into one another).
using TransferMode = std::variant<DataStore, FileMover>;
inline TransferMode dataMode(DataStore store) { return TransferMode(std::in_place_index<0>, std::move(store)); }
inline TransferMode fileMode(FileMover move) { return TransferMode(std::in_place_index<1>, std::move(move)); }

struct Descriptor {
    std::string description; // names the asset in logs and errors ("us_lexicon_cache.json")
    std::string remoteURL;
    std::filesystem::path destinationURL;
    bool skipIfExists = true;
    TransferMode transferMode;
};

enum class ErrorKind {
    invalidResponse
};

// "Unexpected response (status 404) while downloading us_lexicon_cache.json";
// the status is −1 when the answer was not HTTP.
class Error : public platform::KindedError<Error, ErrorKind> {
public:
    Error(const std::string& description, int statusCode)
        : KindedError(ErrorKind::invalidResponse, description,
            "Unexpected response (status " + std::to_string(statusCode) + ") while downloading " + description)
        , statusCode_(statusCode)
    {
    }
    int statusCode() const { return statusCode_; }
    static constexpr platform::RawValueTable<ErrorKind, 1> kindNames{"AssetDownloader.Error", {{
                                                                                                  {ErrorKind::invalidResponse, "invalidResponse"},
                                                                                              }}};

private:
    int statusCode_;
};

// 200 … 299.
inline bool isAcceptedStatus(int status) { return status >= 200 && status <= 299; }

// Written aside, then renamed into place.
void atomicDataWriter(const std::string& bytes, const std::filesystem::path& destination);
// Removes what is at the destination, then moves the file there.
void replacingFileMover(const std::filesystem::path& temporary, const std::filesystem::path& destination);

// The destination, fetched first unless skipIfExists finds a file there.
// The body arrives in a file beside the destination that a failed or
// cancelled fetch keeps, so the next one resumes it. Throws Error for a
// status outside 200 … 299 (nothing is stored), the client's errors, or the
// callback's.
std::filesystem::path ensure(const Descriptor& descriptor, const platform::HubClient& hub, const AppLogger& logger);
// The body of a 2xx answer.
std::string fetchData(const std::string& url, const std::string& description, const platform::HubClient& hub,
    const AppLogger& logger);

} // namespace zerrant::AssetDownloader
