/*
 * Decides where tests keep downloaded public models, lets one process at a time use that folder,
 * and sorts Hub trouble from real faults. The lock creates the same folder that publicModelsFolder
 * names and holds it from construction to destruction. hubUnavailable turns a caught exception
 * into a reason to skip, or nothing.
 */
#include "Platform/Hub/Testing/PublicHub.h"

#include "Platform/Files/FileError.h"
#include "Platform/Hub/HubClient.h"
#include "Platform/Hub/HubError.h"
#include "Platform/Net/HttpError.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform::testsupport {

namespace fs = std::filesystem;

fs::path publicModelsFolder()
{
    if (const char* folder = std::getenv("VONDREL_PUBLIC_MODELS"); folder && *folder)
        return folder;
    return HubClient::defaultDownloadBase();
}

PublicModelsLock::PublicModelsLock()
{
    const fs::path folder = publicModelsFolder();
    fs::create_directories(folder);
    const fs::path file = folder / ".vondrel-test-downloads.lock";
    // Close-on-exec keeps the descriptor out of programs a test starts; an inherited copy would
    // hold the flock after this object has closed its own.
    descriptor_ = ::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor_ < 0)
        throw FileError(file, "Cannot open the download lock (" + FileError::systemReason(errno) + ")");
    while (::flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

PublicModelsLock::~PublicModelsLock()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::optional<std::string> hubUnavailable(const std::exception& error)
{
    if (const auto network = networkFailure(error))
        return std::string("the Hub did not answer: ") + network->what();
    if (const auto* hub = dynamic_cast<const HubError*>(&error)) {
        switch (hub->kind()) {
        case HubError::Kind::authorizationRequired:
        case HubError::Kind::notFound:
        case HubError::Kind::rateLimited:
            return std::string("the Hub refused: ") + hub->what();
        case HubError::Kind::unexpectedStatus:
            if (hub->status() >= 500)
                return std::string("the Hub failed: ") + hub->what();
            break;
        default:
            break;
        }
        // A Hub error of another kind is final: errors nested in it are not looked at.
        return std::nullopt;
    }
    try {
        // Does nothing when no error is nested, so control falls through to the empty result.
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        return hubUnavailable(inner);
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace platform::testsupport
