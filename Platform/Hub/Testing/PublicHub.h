#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

// For the tests that run the public models a user downloads: where they are
// kept between test processes, one download at a time, and which failures
// mean the Hub is out of reach (the test skips) rather than a fault.
namespace platform::testsupport {

// The download base the real-model tests share: VONDREL_PUBLIC_MODELS when
// set (tools/test keeps it in the build folder, so a second run downloads
// nothing), else the Hub client's default folder.
std::filesystem::path publicModelsFolder();

// Holds the folder's lock file while alive: two test processes fetching the
// same repository wait for each other instead of both downloading it.
class PublicModelsLock {
public:
    PublicModelsLock();
    ~PublicModelsLock();
    PublicModelsLock(const PublicModelsLock&) = delete;
    PublicModelsLock& operator=(const PublicModelsLock&) = delete;

private:
    int descriptor_ = -1;
};

// Why `error` (or an error nested in it) says the Hub cannot be used here:
// no answer (no route, no name, a timeout, a dropped connection), or a
// refusal (401, 403, 404, 429, a server error). Nothing for any other
// failure, which is the program's own.
std::optional<std::string> hubUnavailable(const std::exception& error);

} // namespace platform::testsupport
